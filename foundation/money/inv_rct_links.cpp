/*
 * Keeps receipts, invoices and the link rows between them in agreement after an allocation
 * changes. Update_Rct_Links works from the receipt's side and Update_Inv_Links from the invoice's:
 * each adds up its link rows, compares the sum with the document's amount and writes the status
 * back. When the links hold too much, that side deletes them and calls the other for the documents
 * it was linked to, inside its own transaction. Such a drop removes links to invoices and neither
 * function creates new ones, so the mutual calls come to an end. The two lookups at the end
 * resolve branches and companies.
 */
#include "inv_rct_links.h"

#include "round_amount.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/params/comm_requests.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include <QString>

#include <cmath>
#include <vector>

namespace {

// Amounts within this many currency units count as equal.
constexpr double Tolerance = 0.5;

constexpr int Op_Receipt_Request = 201;
constexpr int Op_Invoice_Request = 203;

double Round_Cents(double value)
{
    return Round_Amount(QStringLiteral("R"), value, 0.01);
}

// A value of 0 stands for the head office, where the writers may send requests to other branches;
// any other value makes them set the accounting columns instead.
int Plant()
{
    return Get_Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("PLANT"), 0, true);
}

int Own_Branch()
{
    return Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("BRANCH"), 0, true);
}

// Both fragments begin with a blank so they can follow a table name directly, and further
// conditions are appended with " and ...". Their parameter names are those Bind_Receipt and
// Bind_Invoice fill.
const QString Rct_Link_Where = QStringLiteral(
    " where LNK_RCT_TYPE = :RCT_TYPE and LNK_RCT_BRANCH_NO = :RCT_BRANCH and LNK_RCT_NO = :RCT_NO");
const QString Inv_Link_Where = QStringLiteral(
    " where LNK_INV_TYPE = :INV_TYPE and LNK_INV_BRANCH_NO = :INV_BRANCH and LNK_INVOICE_NO = :INVOICE_NO");

// Call it after the statement text is set. The selects and updates of ZU_RECEIPTS and the insert
// of the remainder row use the same three names, so it serves them too.
void Bind_Receipt(TDRXQVQuery& q, int type, int branch, int number)
{
    q.ParamByName(QStringLiteral("RCT_TYPE")).SetAsInteger(type);
    q.ParamByName(QStringLiteral("RCT_BRANCH")).SetAsInteger(branch);
    q.ParamByName(QStringLiteral("RCT_NO")).SetAsInteger(number);
}

void Bind_Invoice(TDRXQVQuery& q, int type, int branch, int number)
{
    q.ParamByName(QStringLiteral("INV_TYPE")).SetAsInteger(type);
    q.ParamByName(QStringLiteral("INV_BRANCH")).SetAsInteger(branch);
    q.ParamByName(QStringLiteral("INVOICE_NO")).SetAsInteger(number);
}

// The document's branch goes in twice, as the number the request is made for and as text in the
// document's key.
void Add_Document_Request(int op_code, int type, int branch, int number)
{
    Add_Comm_Request(branch, op_code, QString::number(type), Now(), QString::number(branch),
                     QString::number(number));
}

// The receipt as read; a missing one reads as zeros.
struct TReceipt_Row {
    double Amount = 0;
    int Account = 0;
    int Walkin_Branch = 0;
    int Status = 0;
};

// The receipt's links: the sum allocated to invoices, those invoices, and whether a
// remainder row exists.
struct TReceipt_Links {
    double Sum = 0;
    bool Has_Remainder = false;
    std::vector<TRecordID> Invoices;
};

// The receipt's status and covered amount; Drop_Links when the invoices hold more than it.
struct TReceipt_Class {
    // 1 means that part of the receipt is still open, 2 that it is covered to within the
    // tolerance. Update_Rct_Links treats 3 and above as closed and does not classify such a
    // receipt.
    int Status = 0;
    double Covered = 0;
    bool Drop_Links = false;
};

// The condition must begin with " and"; an empty one deletes every link of the receipt, the
// remainder row included.
void Delete_Receipt_Links(TDRXQVQuery& q, int rct_type, int rct_branch, int rct_no, const QString& condition)
{
    q.SQL.SetText(QStringLiteral("delete from ZU_INV_RCT_LINK") + Rct_Link_Where + condition);
    Bind_Receipt(q, rct_type, rct_branch, rct_no);
    q.ExecSQL();
}

TReceipt_Row Read_Receipt(TDRXQVQuery& q, int rct_type, int rct_branch, int rct_no)
{
    q.SQL.SetText(QStringLiteral("select RCT_AMOUNT, RCT_ACCOUNT_NO, RCT_WALKIN_BRANCH, RCT_STATUS from ZU_RECEIPTS "
                                 "where RCT_TYPE = :RCT_TYPE and RCT_BRANCH_NO = :RCT_BRANCH and RCT_NO = :RCT_NO"));
    Bind_Receipt(q, rct_type, rct_branch, rct_no);
    q.Open();
    TReceipt_Row row;
    if (!q.IsEmpty()) {
        row.Amount = q.FieldByName(QStringLiteral("RCT_AMOUNT")).AsFloat();
        row.Account = q.FieldByName(QStringLiteral("RCT_ACCOUNT_NO")).AsInteger();
        row.Walkin_Branch = q.FieldByName(QStringLiteral("RCT_WALKIN_BRANCH")).AsInteger();
        row.Status = q.FieldByName(QStringLiteral("RCT_STATUS")).AsInteger();
    }
    return row;
}

TReceipt_Links Read_Receipt_Links(TDRXQVQuery& q, int rct_type, int rct_branch, int rct_no)
{
    q.SQL.SetText(QStringLiteral("select LNK_INV_TYPE, LNK_INV_BRANCH_NO, LNK_INVOICE_NO, LNK_AMOUNT from ZU_INV_RCT_LINK") +
                  Rct_Link_Where);
    Bind_Receipt(q, rct_type, rct_branch, rct_no);
    q.Open();
    TReceipt_Links links;
    for (q.First(); !q.Eof(); q.Next()) {
        const int inv_type = q.FieldByName(QStringLiteral("LNK_INV_TYPE")).AsInteger();
        // Type 0 is the remainder row, which is a result of this calculation and not an input.
        // Counted in, a receipt of 1000 with 600 on an invoice and a remainder of 400 would look
        // fully allocated.
        if (inv_type == 0) {
            links.Has_Remainder = true;
            continue;
        }
        links.Sum += q.FieldByName(QStringLiteral("LNK_AMOUNT")).AsFloat();
        TRecordID id;
        id.Rec_TYPE = inv_type;
        id.Rec_BRANCH = q.FieldByName(QStringLiteral("LNK_INV_BRANCH_NO")).AsInteger();
        id.Rec_No = q.FieldByName(QStringLiteral("LNK_INVOICE_NO")).AsInteger();
        links.Invoices.push_back(id);
    }
    q.Close();
    // Rounding removes the residue of adding doubles before the sum is compared and stored.
    links.Sum = Round_Cents(links.Sum);
    return links;
}

// Amount against the sum of its links, mirrored for a receipt of 0 or below.
TReceipt_Class Classify_Receipt(double amount, double sum)
{
    // For a receipt of 1000, links of 1000.50 or more are too much: they are to be dropped and
    // nothing is covered.
    if (amount > 0 ? !(amount > sum - Tolerance) : !(amount < sum + Tolerance)) return {1, 0, true};
    // Links below 999.50 leave the receipt partly open with their sum as the covered amount, so
    // 600 gives status 1 and 600. For a receipt of -1000, links of -600 give status 1 and -600.
    if (amount > 0 ? amount > sum + Tolerance : amount < sum - Tolerance) return {1, sum, false};
    // The covered amount is the receipt's own, not the sum, so a difference within the tolerance
    // disappears: links of 999.70 on 1000 leave 0 open. A receipt of 0 without links also ends
    // here.
    return {2, amount, false};
}

// The row of the part not allocated to invoices: written when it is more than the tolerance,
// else deleted.
void Remainder_Row(TDRXQVQuery& q, int rct_type, int rct_branch, int rct_no, const TReceipt_Row& receipt,
                   double sum, bool has_remainder)
{
    // With a receipt of 1000 and 600 on invoices the row holds 400; after a drop the sum is 0 and
    // it holds the whole 1000.
    if (std::fabs(sum - receipt.Amount) > Tolerance) {
        const double remainder = Round_Cents(receipt.Amount - sum);
        // The flag must match the table: an update without a row would write nothing, and an
        // insert beside an existing row would make a second remainder.
        if (has_remainder) {
            q.SQL.SetText(QStringLiteral("update ZU_INV_RCT_LINK set LNK_AMOUNT = :AMOUNT") + Rct_Link_Where +
                          QStringLiteral(" and LNK_INV_TYPE = 0"));
        } else {
            q.SQL.SetText(QStringLiteral(
                "insert into ZU_INV_RCT_LINK (LNK_RCT_TYPE, LNK_RCT_BRANCH_NO, LNK_RCT_NO, LNK_INV_TYPE, "
                "LNK_INV_BRANCH_NO, LNK_INVOICE_NO, LNK_AMOUNT) "
                "values (:RCT_TYPE, :RCT_BRANCH, :RCT_NO, 0, :INV_BRANCH, :INVOICE_NO, :AMOUNT)"));
            // No invoice stands behind this row, so its invoice key carries the receipt's walk-in
            // branch and account, negated.
            q.ParamByName(QStringLiteral("INV_BRANCH")).SetAsInteger(-receipt.Walkin_Branch);
            q.ParamByName(QStringLiteral("INVOICE_NO")).SetAsInteger(-receipt.Account);
        }
        Bind_Receipt(q, rct_type, rct_branch, rct_no);
        q.ParamByName(QStringLiteral("AMOUNT")).SetAsFloat(remainder);
        q.ExecSQL();
    } else {
        Delete_Receipt_Links(q, rct_type, rct_branch, rct_no, QStringLiteral(" and LNK_INV_TYPE = 0"));
    }
}

// Status and covered amount; at the head office a request for another branch's receipt first,
// at a plant the accounting mark.
void Write_Receipt(TDRXQVQuery& q, int rct_type, int rct_branch, int rct_no, const TReceipt_Class& result,
                   bool accounting_mark, bool no_request)
{
    if (Plant() == 0) {
        // The request is made for receipts of other branches unless the caller suppresses it.
        if (Own_Branch() != rct_branch && !no_request)
            Add_Document_Request(Op_Receipt_Request, rct_type, rct_branch, rct_no);
        q.SQL.SetText(QStringLiteral("update ZU_RECEIPTS set RCT_STATUS = :STATUS, RCT_COVERED = :COVERED "
                                     "where RCT_TYPE = :RCT_TYPE and RCT_BRANCH_NO = :RCT_BRANCH and RCT_NO = :RCT_NO"));
    } else {
        q.SQL.SetText(QStringLiteral("update ZU_RECEIPTS set RCT_STATUS = :STATUS, RCT_COVERED = :COVERED, "
                                     "RCT_ACC_TRAN = :ACC_TRAN "
                                     "where RCT_TYPE = :RCT_TYPE and RCT_BRANCH_NO = :RCT_BRANCH and RCT_NO = :RCT_NO"));
        // Bound here because the head office statement has no such parameter.
        q.ParamByName(QStringLiteral("ACC_TRAN")).SetAsInteger(accounting_mark ? -1 : -2);
    }
    q.ParamByName(QStringLiteral("STATUS")).SetAsInteger(result.Status);
    q.ParamByName(QStringLiteral("COVERED")).SetAsFloat(result.Covered);
    Bind_Receipt(q, rct_type, rct_branch, rct_no);
    q.ExecSQL();
}

}  // namespace

double Update_Rct_Links(int rct_type, int rct_branch, int rct_no, bool accounting_mark,
                        bool recalc_invoices, bool no_request)
{
    TDRXCustomConnection& conn = Main_Connection();
    TScoped_Transaction tx(conn);
    TDRXQVQuery q;
    // The query must use the connection that holds the transaction, or its statements would not be
    // rolled back with it.
    q.SetConnection(&conn);

    // Removed before the links are read, so an invoice linked with amount 0 is neither collected
    // nor recalculated.
    Delete_Receipt_Links(q, rct_type, rct_branch, rct_no, QStringLiteral(" and LNK_AMOUNT = 0"));
    const TReceipt_Row receipt = Read_Receipt(q, rct_type, rct_branch, rct_no);
    // The commit keeps the deletion of the zero rows above, which applies to closed receipts too.
    if (receipt.Status >= 3) {
        tx.Commit();
        return receipt.Amount;
    }

    TReceipt_Links links = Read_Receipt_Links(q, rct_type, rct_branch, rct_no);
    const TReceipt_Class result = Classify_Receipt(receipt.Amount, links.Sum);
    // The delete took the remainder row as well, so the flag is cleared and Remainder_Row inserts
    // a new one. links.Invoices stays filled: it is now the only record of which invoices lost a
    // link and need recalculating below.
    if (result.Drop_Links) {
        Delete_Receipt_Links(q, rct_type, rct_branch, rct_no, QString());
        links.Sum = 0;
        links.Has_Remainder = false;
    }
    Remainder_Row(q, rct_type, rct_branch, rct_no, receipt, links.Sum, links.Has_Remainder);
    // The receipt is written before its invoices are recalculated. An invoice that drops its links
    // recalculates this receipt in turn, and those newer values must be the last ones written.
    Write_Receipt(q, rct_type, rct_branch, rct_no, result, accounting_mark, no_request);

    if (result.Drop_Links || recalc_invoices) {
        for (const TRecordID& inv : links.Invoices)
            Update_Inv_Links(inv.Rec_TYPE, inv.Rec_BRANCH, inv.Rec_No, no_request);
    }
    tx.Commit();
    return receipt.Amount - result.Covered;
}

double Update_Inv_Links(int inv_type, int inv_branch, int invoice_no, bool no_request)
{
    TDRXCustomConnection& conn = Main_Connection();
    TScoped_Transaction tx(conn);
    TDRXQVQuery q;
    q.SetConnection(&conn);
    // Collected while the links still exist, since after a drop the table no longer tells which
    // receipts were involved.
    std::vector<TRecordID> receipts;

    q.SQL.SetText(QStringLiteral("select LNK_RCT_TYPE, LNK_RCT_BRANCH_NO, LNK_RCT_NO, LNK_AMOUNT from ZU_INV_RCT_LINK") +
                  Inv_Link_Where);
    Bind_Invoice(q, inv_type, inv_branch, invoice_no);
    q.Open();
    double sum = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        sum += q.FieldByName(QStringLiteral("LNK_AMOUNT")).AsFloat();
        TRecordID id;
        id.Rec_TYPE = q.FieldByName(QStringLiteral("LNK_RCT_TYPE")).AsInteger();
        id.Rec_BRANCH = q.FieldByName(QStringLiteral("LNK_RCT_BRANCH_NO")).AsInteger();
        id.Rec_No = q.FieldByName(QStringLiteral("LNK_RCT_NO")).AsInteger();
        receipts.push_back(id);
    }
    q.Close();
    sum = Round_Cents(sum);

    q.SQL.SetText(QStringLiteral("select INVOICE_TOTAL, INV_STATUS from ZU_INVOICES "
                                 "where INV_TYPE = :INV_TYPE and INV_BRANCH_NO = :INV_BRANCH and INVOICE_NO = :INVOICE_NO"));
    Bind_Invoice(q, inv_type, inv_branch, invoice_no);
    q.Open();
    double total = 0;
    int status = 0;
    if (!q.IsEmpty()) {
        total = Round_Cents(q.FieldByName(QStringLiteral("INVOICE_TOTAL")).AsFloat());
        status = q.FieldByName(QStringLiteral("INV_STATUS")).AsInteger();
    }
    q.Close();
    // Nothing has been changed at this point, so the commit just ends the transaction.
    if (status >= 30) {
        tx.Commit();
        return 0;
    }

    // The last digit of the status is carried over and the tens tell the coverage: an invoice at
    // 13 becomes 23 when covered and returns to 13 when a receipt is taken off.
    const int units = status % 10;
    int new_status;
    // For a total of 500, links below 499.50 mean partly paid, from 499.50 to below 500.50
    // covered, and from 500.50 too much. A total of 0 or below uses the mirrored comparisons.
    // Unlike a receipt's covered amount, the paid amount stays the actual sum, so 499.70 is stored
    // as such and 0.30 returned.
    if (total > 0 ? sum < total - Tolerance : sum > total + Tolerance) {
        new_status = 10 + units;
    } else if (total > 0 ? sum < total + Tolerance : sum > total - Tolerance) {
        new_status = 20 + units;
    } else {
        new_status = 10 + units;
        sum = 0;
        // The rows go before the receipts are recalculated, so that those no longer add them in.
        // With two receipts of 300 linked to an invoice of 500, both links are deleted, each
        // receipt without other links gets a remainder of 300, and the function returns 500.
        q.SQL.SetText(QStringLiteral("delete from ZU_INV_RCT_LINK") + Inv_Link_Where);
        Bind_Invoice(q, inv_type, inv_branch, invoice_no);
        q.ExecSQL();
        // The receipts' other invoices kept their links, so recalc_invoices is false; they are
        // visited only if such a receipt drops its own links.
        for (const TRecordID& rct : receipts)
            Update_Rct_Links(rct.Rec_TYPE, rct.Rec_BRANCH, rct.Rec_No, false, false, no_request);
    }

    if (Plant() == 0) {
        // A branch that is itself a company gets no request, while one without a row in ZU_BR_PL
        // yields 0 and does. The lookup stands last so that its query runs only when the other
        // conditions hold.
        if (Own_Branch() != inv_branch && !no_request && Get_Company_Of_Branch(inv_branch) != inv_branch)
            Add_Document_Request(Op_Invoice_Request, inv_type, inv_branch, invoice_no);
        q.SQL.SetText(QStringLiteral("update ZU_INVOICES set INV_TOTAL_PAID = :PAID, INV_STATUS = :STATUS "
                                     "where INV_TYPE = :INV_TYPE and INV_BRANCH_NO = :INV_BRANCH and INVOICE_NO = :INVOICE_NO"));
    } else {
        q.SQL.SetText(QStringLiteral("update ZU_INVOICES set INV_TOTAL_PAID = :PAID, INV_STATUS = :STATUS, "
                                     "INV_ACC_TRAN = -1 "
                                     "where INV_TYPE = :INV_TYPE and INV_BRANCH_NO = :INV_BRANCH and INVOICE_NO = :INVOICE_NO"));
    }
    // Both statements name these parameters alike, so one set of bindings follows the choice.
    q.ParamByName(QStringLiteral("PAID")).SetAsFloat(sum);
    q.ParamByName(QStringLiteral("STATUS")).SetAsInteger(new_status);
    Bind_Invoice(q, inv_type, inv_branch, invoice_no);
    q.ExecSQL();

    tx.Commit();
    return total - sum;
}

int Get_Company_Of_Branch(int branch)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select B_P_IS_COMPANY, B_P_COMPANY_CODE from ZU_BR_PL where B_P_NUM = :BRANCH"));
    q.ParamByName(QStringLiteral("BRANCH")).SetAsInteger(branch);
    q.Open();
    if (q.IsEmpty()) return 0;
    // The comparison is exact, so any value other than a capital T leads to the company code.
    if (q.FieldSTRByName(QStringLiteral("B_P_IS_COMPANY")).GetAsString() == QLatin1String("T")) return branch;
    return q.FieldByName(QStringLiteral("B_P_COMPANY_CODE")).AsInteger();
}

bool Get_Cust_Factory_Branch(int customer_code, int& branch, int& company)
{
    // Cleared first, so the caller finds 0 in both when the customer is not found.
    branch = 0;
    company = 0;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral(
        "select FACTORY_BRANCH_RELATION from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = :CUSTOMER"));
    q.ParamByName(QStringLiteral("CUSTOMER")).SetAsInteger(customer_code);
    q.Open();
    if (q.IsEmpty()) return false;
    branch = q.FieldByName(QStringLiteral("FACTORY_BRANCH_RELATION")).AsInteger();
    // A stored value below 1 is handed back in branch as it is, with company left at 0; the result
    // is still true because the customer exists.
    if (branch >= 1) company = Get_Company_Of_Branch(branch);
    return true;
}
