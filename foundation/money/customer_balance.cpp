/*
 * Brings the stored balance columns of customers in line with their documents. One select returns
 * a row per customer with the old columns and six document sums; the loop combines them in memory,
 * takes the credit limit from the liens when that is switched on, and writes the row back. The
 * select text, the parameter binding and the row loop share the rule that a code of 0 or less
 * means no customer filter. The updates run on the select's own connection inside a batch
 * transaction, so an error part way leaves the earlier customers recalculated.
 */
#include "customer_balance.h"

#include "round_amount.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/date_time.h"
#include "foundation/log/debug_messages.h"
#include "foundation/db/debug_query.h"

#include <cmath>

namespace {

const QString General = QStringLiteral("GENERAL");

// Looks at the first character alone, ignoring case, so "T", "true" and "Tak" all pass for 'T'. An
// empty value gives false, which makes the letter tested decide the default: a switch tested
// against 'F' is on when empty, one tested against 'T' is off.
bool First_Letter_Is(const QString& value, char upper)
{
    return !value.isEmpty() && value[0].toUpper() == QLatin1Char(upper);
}

double Round_Cents(double value)
{
    return Round_Amount(QStringLiteral("R"), value, 0.01);
}

// The customers with their stored balance columns and the six sums of their documents.
// Invoices count after the opening date, credit receipts from the opening date on; a customer
// without an opening date counts every document. Only debit invoices depend on their branch.
// A paid amount or a cheque's connection that is null counts as 0.
QString Balance_Select(int customer_code, bool deposit_active, TDateTime now, TDateTime ack)
{
    // The two dates go into the statement as text, while the customer code stays a parameter that
    // the caller binds.
    const QString now_sql = Db_Trn_Sql_Date(now);
    const QString ack_sql = Db_Trn_Sql_Date(ack);
    // With deposits active, a cheque that has a connection above 0 counts while its due date lies
    // after the acknowledgement date, and one with connection 0 or null counts whatever its due
    // date. A negative connection meets neither half and is left out. Without deposits the due
    // date alone decides.
    const QString cheque_rule =
        deposit_active ? QStringLiteral("and ((COALESCE(L.RCTL_NO_CONNECTION, 0) > 0 and L.RCTL_DUE_DATE > %1) "
                                        "or COALESCE(L.RCTL_NO_CONNECTION, 0) = 0)").arg(ack_sql)
                       : QStringLiteral("and L.RCTL_DUE_DATE > %1").arg(ack_sql);
    // The sums are separate subqueries because joining invoices and receipts to the customer in
    // one go would multiply their rows and inflate the totals. COALESCE turns the null sum of a
    // customer without documents into 0. Invoice types 10 to 20 and above 29 enter no sum.
    // DUE_DEBIT and TOTAL_DELAYED_CHEQUE ignore the opening date; DUE_DEBIT takes the unpaid part
    // of overdue invoices with a status below 20, the range Update_Inv_Links leaves once an
    // invoice is covered.
    QString sql = QStringLiteral(
        "select C.SUPPLIER_CUSTOMER_CODE, C.OPENING_BALANCE_DATE, C.DEBIT_OPENING_BALANCE, "
        "C.DEBIT_DELAYED_CHEQUE, C.DEBIT_INVOICE_RECEIPT, C.MAXIMUM_CREDIT, "
        "COALESCE((select SUM(I.INVOICE_TOTAL) from ZU_INVOICES I "
        "join ZU_BR_PL B on B.B_P_NUM = I.INV_BRANCH_NO "
        "where I.INV_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and I.INV_WALKIN_BRANCH = 0 "
        "and I.INV_TYPE < 10 and (C.OPENING_BALANCE_DATE is null or I.INVOICE_DATE > C.OPENING_BALANCE_DATE) "
        "and B.B_P_AUTHORIZED_DEALED > 0), 0) as DEBIT_INV, "
        "COALESCE((select SUM(I.INVOICE_TOTAL) from ZU_INVOICES I "
        "where I.INV_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and I.INV_WALKIN_BRANCH = 0 "
        "and I.INV_TYPE >= 21 and I.INV_TYPE <= 29 "
        "and (C.OPENING_BALANCE_DATE is null or I.INVOICE_DATE > C.OPENING_BALANCE_DATE)), 0) as CREDIT_INV, "
        "COALESCE((select SUM(R.RCT_AMOUNT) from ZU_RECEIPTS R "
        "where R.RCT_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and R.RCT_WALKIN_BRANCH = 0 "
        "and R.RCT_TYPE = 1 and (C.OPENING_BALANCE_DATE is null or R.RCT_DATE >= C.OPENING_BALANCE_DATE)), 0) "
        "as CREDIT_RCT, "
        "COALESCE((select SUM(R.RCT_AMOUNT) from ZU_RECEIPTS R "
        "where R.RCT_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and R.RCT_WALKIN_BRANCH = 0 "
        "and R.RCT_TYPE = 2 and (C.OPENING_BALANCE_DATE is null or R.RCT_DATE > C.OPENING_BALANCE_DATE)), 0) "
        "as DEBIT_RCT, "
        "COALESCE((select SUM(I.INVOICE_TOTAL - COALESCE(I.INV_TOTAL_PAID, 0)) from ZU_INVOICES I "
        "where I.INV_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and I.INV_WALKIN_BRANCH = 0 "
        "and I.INV_TYPE < 10 and I.INV_STATUS < 20 and I.INVOICE_DUE_DATE < %1), 0) as DUE_DEBIT, "
        "COALESCE((select SUM(L.RCTL_AMOUNT) from ZU_RECEIPTS R "
        "join ZU_RCT_LINE_CASHTRN L on L.RCTL_BRANCH_NO = R.RCT_BRANCH_NO and L.RCTL_NO = R.RCT_NO "
        "where R.RCT_ACCOUNT_NO = C.SUPPLIER_CUSTOMER_CODE and R.RCT_WALKIN_BRANCH = 0 "
        "and R.RCT_TYPE = 1 and L.RCTL_TYPE = 1 and L.RCTL_STATUS >= 0 %2), 0) as TOTAL_DELAYED_CHEQUE "
        "from ZU_SUP_CUS C")
                      .arg(now_sql, cheque_rule);
    // The caller binds CUSTOMER_CODE under the same test; the two must change together, or a
    // parameter is bound that the text does not have.
    if (customer_code > 0) sql += QStringLiteral(" where C.SUPPLIER_CUSTOMER_CODE = :CUSTOMER_CODE");
    return sql;
}

// The credit limit from the customer's liens; false when the customer has none.
bool Lien_Credit_Limit(int customer_code, TDateTime today, double& limit)
{
    TDRXQVQuery q;
    // Inactive liens and those whose date is not after today add 0 but are still counted. A
    // customer with an active lien of 5000 and an inactive one of 3000 gets 5000; with the
    // inactive one alone the limit becomes 0 and the result is still true.
    q.SQL.SetText(QStringLiteral("select COUNT(*) as LIEN_COUNT, "
                                 "SUM(case when LN_ACTIVE = 'T' and LN_ACTIVE_DATE > %1 "
                                 "then LN_CALC_AMOUNT else 0 end) as LIEN_AMOUNT "
                                 "from ZU_LIENS where LN_CUST_CODE = :CUSTOMER_CODE")
                      .arg(Db_Trn_Sql_Date(today)));
    q.ParamByName(QStringLiteral("CUSTOMER_CODE")).SetAsInteger(customer_code);
    q.Open();
    // An aggregate without grouping returns a row even when no lien matches, so the count has to
    // tell the two cases apart. On false the limit is left untouched.
    if (q.FieldByName(QStringLiteral("LIEN_COUNT")).AsInteger() <= 0) return false;
    limit = q.FieldByName(QStringLiteral("LIEN_AMOUNT")).AsFloat();
    return true;
}

// Has the same five parameters as Update_Marked_Sql, so one block of bindings serves both. This
// one leaves CST_XMT_STATUS as it stands.
const QString Update_Sql = QStringLiteral(
    "update ZU_SUP_CUS set DEBIT_INVOICE_RECEIPT = :DEBIT_INVOICE_RECEIPT, DEBIT_DUE_BALANCE = :DEBIT_DUE_BALANCE, "
    "DEBIT_DELAYED_CHEQUE = :DEBIT_DELAYED_CHEQUE, MAXIMUM_CREDIT = :MAXIMUM_CREDIT "
    "where SUPPLIER_CUSTOMER_CODE = :CUSTOMER_CODE");
const QString Update_Marked_Sql = QStringLiteral(
    "update ZU_SUP_CUS set DEBIT_INVOICE_RECEIPT = :DEBIT_INVOICE_RECEIPT, DEBIT_DUE_BALANCE = :DEBIT_DUE_BALANCE, "
    "DEBIT_DELAYED_CHEQUE = :DEBIT_DELAYED_CHEQUE, MAXIMUM_CREDIT = :MAXIMUM_CREDIT, CST_XMT_STATUS = 0 "
    "where SUPPLIER_CUSTOMER_CODE = :CUSTOMER_CODE");

// The update as the trace shows it, with its values (all finite) in the text.
QString Update_Trace(bool moved, double balance, double due, double cheques, double credit, int code)
{
    // Built apart from the two update statements, so a change to their columns has to be repeated
    // here. The text goes to the debug output and is not executed.
    return QStringLiteral("update ZU_SUP_CUS set DEBIT_INVOICE_RECEIPT = ") + Db_Trn_Sql_float(balance) +
           QStringLiteral(", DEBIT_DUE_BALANCE = ") + Db_Trn_Sql_float(due) +
           QStringLiteral(", DEBIT_DELAYED_CHEQUE = ") + Db_Trn_Sql_float(cheques) +
           QStringLiteral(", MAXIMUM_CREDIT = ") + Db_Trn_Sql_float(credit) +
           (moved ? QStringLiteral(", CST_XMT_STATUS = 0") : QString()) +
           QStringLiteral(" where SUPPLIER_CUSTOMER_CODE = ") + QString::number(code);
}

}  // namespace

void ReCalc_Inv_Rct_Debit(int customer_code)
{
    if (First_Letter_Is(Get_Ini(General, QStringLiteral("LOCAL_DB")), 'T')) return;

    const bool deposit_active = !First_Letter_Is(Get_Ini(General, QStringLiteral("DEPOSIT_ACTIVE")), 'F');
    const bool lien_active = First_Letter_Is(Get_Ini(General, QStringLiteral("LIEN_ACTIVE")), 'T');
    const int ack_days = Get_Ini_Int(General, QStringLiteral("NUMBER_OF_DAYS_FOR_DEPOSIT_ACK"), 3, true);
    // The clock is read once, so the whole run measures against the same moment. Run on the 10th
    // at 14:00 with 3 days, today is the 10th at midnight and ack the 7th; a cheque due on the 8th
    // still counts as delayed.
    const TDateTime now = Now();
    const TDateTime today = Begin_Of_Day(now);
    const TDateTime ack = today - ack_days;

    TDRXQVQuery total_qry;
    total_qry.Name = QStringLiteral("Total_Qry");
    total_qry.SQL.SetText(Balance_Select(customer_code, deposit_active, now, ack));
    if (customer_code > 0) total_qry.ParamByName(QStringLiteral("CUSTOMER_CODE")).SetAsInteger(customer_code);
    const QString select_text = total_qry.SQL.Text();
    // Written before the query is opened, so the log holds the statement even when opening it
    // fails.
    Write_Log(QStringLiteral("ReCalc_Inv_Rct_Debit Query : ") + select_text, QStringLiteral("DebugSQL"));
    Debug_Msg(QStringLiteral("Before Open Total_Qry"));
    Debug_Msg(select_text);
    // A select that cannot be opened is reported with its text and no customer is written. Errors
    // inside the loop below take the other path and are rethrown.
    try {
        total_qry.Open();
    } catch (const std::exception&) {
        Tables_Error(select_text);
        return;
    }
    Debug_Msg(QStringLiteral("after Open Total_Qry"));
    Debug_Show_Query(total_qry);

    // The fields are looked up once; they give the values of the current row as the loop moves on.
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
    update_qry.SetConnection(total_qry.Connection());
    TBatch_Transaction batch(*total_qry.Connection());
    try {
        for (total_qry.First(); !total_qry.Eof(); total_qry.Next()) {
            const int code = code_fld.AsInteger();
            // A number that is not finite names its field, and the customer is left as it is.
            QString bad_field;
            // Remembers the first field that is not finite and passes the value through, so the
            // arithmetic needs no checks of its own. If DEBIT_INV is NaN, the balance turns NaN
            // too, but the error line still names DEBIT_INV.
            auto finite = [&](double value, const QString& field) {
                if (bad_field.isEmpty() && !std::isfinite(value)) bad_field = field;
                return value;
            };
            auto read = [&](const TField& field) { return finite(field.AsFloat(), field.FieldName()); };

            const double opening = read(opening_fld);
            // Debit documents raise what the customer owes, credit documents lower it. With an
            // opening balance of 100, invoices 1000, debit receipts 50, credit invoices 200 and
            // credit receipts 600, sums is 250 and the balance 350.
            double sums = read(debit_inv_fld);
            sums += read(debit_rct_fld);
            sums -= read(credit_inv_fld);
            sums -= read(credit_rct_fld);
            const double due = read(due_debit_fld);
            const double cheques = Round_Cents(read(cheques_fld));
            double credit_limit = read(stored_credit_fld);
            // A customer without lien rows keeps the stored limit, which is then rounded and
            // written back.
            if (lien_active) {
                double lien_limit = 0;
                if (Lien_Credit_Limit(code, today, lien_limit))
                    credit_limit = finite(lien_limit, QStringLiteral("LN_CALC_AMOUNT"));
            }
            const double balance = opening + Round_Cents(sums);
            // The results are checked again under the names of the columns they go to, because
            // finite inputs can still overflow when they are added.
            const double new_balance = finite(Round_Cents(balance), QStringLiteral("DEBIT_INVOICE_RECEIPT"));
            const double new_due = finite(Round_Cents(due), QStringLiteral("DEBIT_DUE_BALANCE"));
            const double new_cheques = finite(Round_Cents(cheques), QStringLiteral("DEBIT_DELAYED_CHEQUE"));
            const double new_credit = finite(Round_Cents(credit_limit), QStringLiteral("MAXIMUM_CREDIT"));
            // Tested before any statement for this customer, so no column is half updated; the
            // loop goes on with the next one.
            if (!bad_field.isEmpty()) {
                Write_Err_Log(QStringLiteral("ReCalc_Inv_Rct_Debit: customer %1: %2 is not a finite number, "
                                             "the customer is not recalculated")
                                  .arg(code)
                                  .arg(bad_field),
                              0);
                continue;
            }
            // Compares with the columns as stored before this update. A balance going from 350.00
            // to 351.00 does not count as moved, one going to 351.01 does. The due balance takes
            // no part in the test, and the row is written in either case.
            const bool moved = std::fabs(stored_balance_fld.AsFloat() - balance) > 1 ||
                               std::fabs(stored_cheques_fld.AsFloat() - cheques) > 1 ||
                               std::fabs(stored_credit_fld.AsFloat() - credit_limit) > 1;

            // The text can differ from row to row, so it is set first and the parameters are bound
            // to it afresh.
            update_qry.SQL.SetText(moved ? Update_Marked_Sql : Update_Sql);
            update_qry.ParamByName(QStringLiteral("DEBIT_INVOICE_RECEIPT")).SetAsFloat(new_balance);
            update_qry.ParamByName(QStringLiteral("DEBIT_DUE_BALANCE")).SetAsFloat(new_due);
            update_qry.ParamByName(QStringLiteral("DEBIT_DELAYED_CHEQUE")).SetAsFloat(new_cheques);
            update_qry.ParamByName(QStringLiteral("MAXIMUM_CREDIT")).SetAsFloat(new_credit);
            update_qry.ParamByName(QStringLiteral("CUSTOMER_CODE")).SetAsInteger(code);
            if (Debug_Mode == 0) Debug_Msg(Update_Trace(moved, new_balance, new_due, new_cheques, new_credit, code));
            batch.Next_Row();
            update_qry.ExecSQL();
        }
    } catch (...) {
        // Customers do not depend on one another, so those already updated are worth keeping. The
        // original exception then goes on to the caller.
        batch.Commit_Before_Error();
        throw;
    }
    // Needed after the loop for the rows written since the batch last committed.
    batch.Commit();
}
