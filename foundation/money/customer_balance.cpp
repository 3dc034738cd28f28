#include "customer_balance.h"

#include "round_amount.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/date_time.h"
#include "foundation/util/debug_services.h"

#include <cmath>

namespace {

const QString General = QStringLiteral("GENERAL");

bool First_Letter_Is(const QString& value, char upper)
{
    return !value.isEmpty() && value[0].toUpper() == QLatin1Char(upper);
}

double Round_Cents(double value)
{
    return Round_Amount(QStringLiteral("R"), value, 0.01);
}

// The customers with their stored balance columns and the six sums of their documents.
// Invoices count after the opening date, credit receipts from the opening date on; only debit
// invoices depend on their branch.
QString Balance_Select(int customer_code, bool deposit_active, TDateTime now, TDateTime ack)
{
    const QString now_sql = Db_Trn_Sql_Date(now);
    const QString ack_sql = Db_Trn_Sql_Date(ack);
    const QString cheque_rule =
        deposit_active ? QStringLiteral("and ((L.RCTL_NO_CONNECTION > 0 and L.RCTL_DUE_DATE > %1) "
                                        "or L.RCTL_NO_CONNECTION = 0)").arg(ack_sql)
                       : QStringLiteral("and L.RCTL_DUE_DATE > %1").arg(ack_sql);
    QString sql = QStringLiteral(
        "select C.SUPPLIER_CUSTOMER_CODE, C.OPENING_BALANCE_DATE, C.DEBIT_OPENING_BALANCE, "
        "C.DEBIT_DELAYED_CHEQUE, C.DEBIT_INVOICE_RECEIPT, C.MAXIMUM_CREDIT, "
        "COALESCE((select SUM(I.INVOICE_TOTAL) from ZU_INVOICES I "
        "join ZU_BR_PL B on B.B_P_NUM = I.INV_BRANCH_NO "
        "where I.INV_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and I.INV_WALKIN_BRANCH = 0 "
        "and I.INV_TYPE < 10 and I.INVOICE_DATE > C.OPENING_BALANCE_DATE "
        "and B.B_P_AUTHORIZED_DEALED > 0), 0) as DEBIT_INV, "
        "COALESCE((select SUM(I.INVOICE_TOTAL) from ZU_INVOICES I "
        "where I.INV_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and I.INV_WALKIN_BRANCH = 0 "
        "and I.INV_TYPE >= 21 and I.INV_TYPE <= 29 "
        "and I.INVOICE_DATE > C.OPENING_BALANCE_DATE), 0) as CREDIT_INV, "
        "COALESCE((select SUM(R.RCT_AMOUNT) from ZU_RECEIPTS R "
        "where R.RCT_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and R.RCT_WALKIN_BRANCH = 0 "
        "and R.RCT_TYPE = 1 and R.RCT_DATE >= C.OPENING_BALANCE_DATE), 0) as CREDIT_RCT, "
        "COALESCE((select SUM(R.RCT_AMOUNT) from ZU_RECEIPTS R "
        "where R.RCT_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and R.RCT_WALKIN_BRANCH = 0 "
        "and R.RCT_TYPE = 2 and R.RCT_DATE > C.OPENING_BALANCE_DATE), 0) as DEBIT_RCT, "
        "COALESCE((select SUM(I.INVOICE_TOTAL - I.INV_TOTAL_PAID) from ZU_INVOICES I "
        "where I.INV_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and I.INV_WALKIN_BRANCH = 0 "
        "and I.INV_TYPE < 10 and I.INV_STATUS < 20 and I.INVOICE_DUE_DATE < %1), 0) as DUE_DEBIT, "
        "COALESCE((select SUM(L.RCTL_AMOUNT) from ZU_RECEIPTS R "
        "join ZU_RCT_LINE_CASHTRN L on L.RCTL_BRANCH_NO = R.RCT_BRANCH_NO and L.RCTL_NO = R.RCT_NO "
        "where R.RCT_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and R.RCT_WALKIN_BRANCH = 0 "
        "and R.RCT_TYPE = 1 and L.RCTL_TYPE = 1 and L.RCTL_STATUS >= 0 %2), 0) as TOTAL_DELAYED_CHEQUE "
        "from ZU_SUP_CUS C")
                      .arg(now_sql, cheque_rule);
    if (customer_code > 0) sql += QStringLiteral(" where C.SUPPLIER_CUSTOMER_CODE = :CUSTOMER_CODE");
    return sql;
}

// The credit limit from the customer's liens; false when the customer has none.
bool Lien_Credit_Limit(int customer_code, TDateTime today, double& limit)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select COUNT(*) as LIEN_COUNT, "
                                 "SUM(case when LN_ACTIVE = 'T' and LN_ACTIVE_DATE > %1 "
                                 "then LN_CALC_AMOUNT else 0 end) as LIEN_AMOUNT "
                                 "from ZU_LIENS where LN_CUST_CODE = :CUSTOMER_CODE")
                      .arg(Db_Trn_Sql_Date(today)));
    q.ParamByName(QStringLiteral("CUSTOMER_CODE")).SetAsInteger(customer_code);
    q.Open();
    if (q.FieldByName(QStringLiteral("LIEN_COUNT")).AsInteger() <= 0) return false;
    limit = q.FieldByName(QStringLiteral("LIEN_AMOUNT")).AsFloat();
    return true;
}

}  // namespace

void ReCalc_Inv_Rct_Debit(int customer_code)
{
    if (First_Letter_Is(Get_Ini(General, QStringLiteral("LOCAL_DB")), 'T')) return;

    const bool deposit_active = !First_Letter_Is(Get_Ini(General, QStringLiteral("DEPOSIT_ACTIVE")), 'F');
    const bool lien_active = First_Letter_Is(Get_Ini(General, QStringLiteral("LIEN_ACTIVE")), 'T');
    const int ack_days = Get_Ini_Int(General, QStringLiteral("NUMBER_OF_DAYS_FOR_DEPOSIT_ACK"), 3, true);
    const TDateTime now = Now();
    const TDateTime today = Begin_Of_Day(now);
    const TDateTime ack = today - ack_days;

    TDRXQVQuery total_qry;
    total_qry.Name = QStringLiteral("Total_Qry");
    total_qry.SQL.SetText(Balance_Select(customer_code, deposit_active, now, ack));
    if (customer_code > 0) total_qry.ParamByName(QStringLiteral("CUSTOMER_CODE")).SetAsInteger(customer_code);
    const QString select_text = total_qry.SQL.Text();
    Write_Log(QStringLiteral("ReCalc_Inv_Rct_Debit Query : ") + select_text, QStringLiteral("DebugSQL"));
    Debug_Msg(QStringLiteral("Before Open Total_Qry"));
    Debug_Msg(select_text);
    try {
        total_qry.Open();
    } catch (const std::exception&) {
        Tables_Error(select_text);
        return;
    }
    Debug_Msg(QStringLiteral("after Open Total_Qry"));
    Debug_Show_Query(total_qry);

    TField& code_fld = total_qry.FieldByName(QStringLiteral("SUPPLIER_CUSTOMER_CODE"));
    TField& opening_fld = total_qry.FieldByName(QStringLiteral("DEBIT_OPENING_BALANCE"));
    TField& stored_balance_fld = total_qry.FieldByName(QStringLiteral("DEBIT_INVOICE_RECEIPT"));
    TField& stored_cheques_fld = total_qry.FieldByName(QStringLiteral("DEBIT_DELAYED_CHEQUE"));
    TField& stored_credit_fld = total_qry.FieldByName(QStringLiteral("MAXIMUM_CREDIT"));
    TField& debit_inv_fld = total_qry.FieldByName(QStringLiteral("DEBIT_INV"));
    TField& credit_inv_fld = total_qry.FieldByName(QStringLiteral("CREDIT_INV"));
    TField& credit_rct_fld = total_qry.FieldByName(QStringLiteral("CREDIT_RCT"));
    TField& debit_rct_fld = total_qry.FieldByName(QStringLiteral("DEBIT_RCT"));
    TField& due_debit_fld = total_qry.FieldByName(QStringLiteral("DUE_DEBIT"));
    TField& cheques_fld = total_qry.FieldByName(QStringLiteral("TOTAL_DELAYED_CHEQUE"));

    TDRXQVQuery update_qry;
    for (total_qry.First(); !total_qry.Eof(); total_qry.Next()) {
        const int code = code_fld.AsInteger();
        const double balance = opening_fld.AsFloat() + Round_Cents(debit_inv_fld.AsFloat() + debit_rct_fld.AsFloat() -
                                                                   credit_inv_fld.AsFloat() - credit_rct_fld.AsFloat());
        const double cheques = Round_Cents(cheques_fld.AsFloat());
        double credit_limit = stored_credit_fld.AsFloat();
        if (lien_active) {
            double lien_limit = 0;
            if (Lien_Credit_Limit(code, today, lien_limit)) credit_limit = lien_limit;
        }
        const bool moved = std::fabs(stored_balance_fld.AsFloat() - balance) > 1 ||
                           std::fabs(stored_cheques_fld.AsFloat() - cheques) > 1 ||
                           std::fabs(stored_credit_fld.AsFloat() - credit_limit) > 1;

        update_qry.SQL.SetText(QStringLiteral("update ZU_SUP_CUS set DEBIT_INVOICE_RECEIPT = ") +
                               Db_Trn_Sql_float(Round_Cents(balance)) + QStringLiteral(", DEBIT_DUE_BALANCE = ") +
                               Db_Trn_Sql_float(Round_Cents(due_debit_fld.AsFloat())) +
                               QStringLiteral(", DEBIT_DELAYED_CHEQUE = ") + Db_Trn_Sql_float(Round_Cents(cheques)) +
                               QStringLiteral(", MAXIMUM_CREDIT = ") + Db_Trn_Sql_float(Round_Cents(credit_limit)) +
                               (moved ? QStringLiteral(", CST_XMT_STATUS = 0") : QString()) +
                               QStringLiteral(" where SUPPLIER_CUSTOMER_CODE = :CUSTOMER_CODE"));
        update_qry.ParamByName(QStringLiteral("CUSTOMER_CODE")).SetAsInteger(code);
        Debug_Msg(update_qry.SQL.Text());
        update_qry.ExecSQL();
    }
}
