/*
 * Runs receipts, invoices and the links between them through the relinking functions and checks
 * what ends up in the tables. Each test builds its environment first, inserts rows as raw SQL,
 * makes the call, then reads the tables back with fresh queries. The rows start with marker values
 * such as -1 and 7, so a column the call left alone can be told from one it recalculated.
 * Whole-table counts are compared, which relies on each case having an environment of its own. The
 * fixture's parameter repeats every test over two database paths.
 */
#include "foundation/money/inv_rct_links.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Absorbs floating-point noise only. It is far below the half unit that the relinking itself
// forgives, so a result off by one hundredth still fails.
constexpr double Eps = 1e-9;

// Fixed notation with two decimals keeps the number valid inside SQL text, with no exponent and no
// locale separator: 49.6 becomes 49.60. Test amounts with more than two decimals would be rounded
// here before they reach the table.
QString Num(double v)
{
    return QString::number(v, 'f', 2);
}

// The first column of the first row; invalid when there is no row.
QVariant Value(const QString& sql)
{
    TDRXQVQuery q;
    q.SQL.SetText(sql);
    q.Open();
    if (q.IsEmpty()) return {};
    return q.Fields(0).Value();
}

// RCT_COVERED starts at -1 and RCT_ACC_TRAN at 7, which the checks later read as "not touched".
// The default account 40 and walk-in branch 6 come back negated in the remainder link. The closing
// semicolon lets several rows be joined into one script.
QString Receipt_Row(int type, int branch, int no, double amount, int status, int account = 40, int walkin = 6)
{
    return QString("insert into ZU_RECEIPTS (RCT_TYPE, RCT_BRANCH_NO, RCT_NO, RCT_ACCOUNT_NO, RCT_WALKIN_BRANCH, "
                   "RCT_AMOUNT, RCT_COVERED, RCT_STATUS, RCT_ACC_TRAN) values (%1, %2, %3, %4, %5, %6, -1, %7, 7);")
        .arg(type).arg(branch).arg(no).arg(account).arg(walkin).arg(Num(amount)).arg(status);
}

// INV_TOTAL_PAID starts at -1 and INV_ACC_TRAN at 7, so an invoice still holding them was not
// recalculated or marked.
QString Invoice_Row(int type, int branch, int no, double total, int status)
{
    return QString("insert into ZU_INVOICES (INV_TYPE, INV_BRANCH_NO, INVOICE_NO, INVOICE_TOTAL, INV_TOTAL_PAID, "
                   "INV_STATUS, INV_ACC_TRAN) values (%1, %2, %3, %4, -1, %5, 7);")
        .arg(type).arg(branch).arg(no).arg(Num(total)).arg(status);
}

// The receipt type is fixed at 1. An invoice type of 0 makes the row a remainder link, the part of
// a receipt no invoice has taken; its branch and number then hold the negated walk-in branch and
// account.
QString Link_Row(int rct_branch, int rct_no, int inv_type, int inv_branch, int inv_no, double amount)
{
    return QString("insert into ZU_INV_RCT_LINK (LNK_RCT_TYPE, LNK_RCT_BRANCH_NO, LNK_RCT_NO, LNK_INV_TYPE, "
                   "LNK_INV_BRANCH_NO, LNK_INVOICE_NO, LNK_AMOUNT) values (1, %1, %2, %3, %4, %5, %6);")
        .arg(rct_branch).arg(rct_no).arg(inv_type).arg(inv_branch).arg(inv_no).arg(Num(amount));
}

// Every row of the tables the relinking writes (date-time columns left out: the ODBC test
// driver cannot deliver them).
QStringList Snapshot()
{
    // Each select has to end with its table name, because the last word of the text becomes the
    // prefix of its rows. A where or order by clause at the end would break that.
    const QStringList selects{
        "select LNK_RCT_TYPE, LNK_RCT_BRANCH_NO, LNK_RCT_NO, LNK_INV_TYPE, LNK_INV_BRANCH_NO, LNK_INVOICE_NO, "
        "LNK_AMOUNT from ZU_INV_RCT_LINK",
        "select RCT_TYPE, RCT_BRANCH_NO, RCT_NO, RCT_ACCOUNT_NO, RCT_WALKIN_BRANCH, RCT_AMOUNT, RCT_COVERED, "
        "RCT_STATUS, RCT_ACC_TRAN from ZU_RECEIPTS",
        "select INV_TYPE, INV_BRANCH_NO, INVOICE_NO, INVOICE_TOTAL, INV_TOTAL_PAID, INV_STATUS, INV_ACC_TRAN "
        "from ZU_INVOICES",
        "select CRQ_NUMBER, CRQ_TERMINAL, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, CRQ_PARAM2, CRQ_PARAM3, "
        "CRQ_RETRIES from ZU_COMM_REQ"};
    QStringList rows;
    for (const QString& sql : selects) {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            // Null is written out as a word so that a column changing between null and an empty
            // string shows up as a difference.
            for (int i = 0; i < q.FieldCount(); ++i)
                values << (q.Fields(i).IsNull() ? QString("null") : q.Fields(i).AsString());
            rows << sql.section(' ', -1) + ": " + values.join('|');
        }
    }
    // The selects give no order, so rows are sorted to make two snapshots comparable even if
    // deleted rows were inserted again in another sequence.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Carries the database path as the test parameter. Tests ask for a new environment per case, since
// the cases reuse the same keys and would otherwise collide.
class LinkPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    std::unique_ptr<TDb_Env> New_Env(const QByteArray& extra_ini = {})
    {
        return std::make_unique<TDb_Env>(GetParam(), extra_ini);
    }
};

}  // namespace

// Receipt (1, 2, 10) linked to invoices (1, 2, 101), (1, 2, 102), ... one link each.
TEST_P(LinkPaths, ReceiptCases)
{
    struct TCase {
        const char* name;
        double amount;
        int status;
        std::vector<double> links;
        // Remainder link present before the call. The call must replace or remove it, except on a
        // closed receipt: 5.00 becomes 0.60 in the second case and the 0.40 of the first
        // disappears.
        std::optional<double> old_remainder;
        bool recalc_invoices;
        int want_status;
        double want_covered;
        std::optional<double> want_remainder;
        // Counts links to real invoices only; the remainder link is checked separately.
        int want_links;
        bool invoices_recalculated;
        double want_result;
    };
    // The amount left is the receipt less its links. 50 + 49.60 leaves 0.40, within half a unit,
    // so the receipt counts as covered by its full 100 and 0 is returned. 60 + 39.40 leaves 0.60,
    // which stays open as a remainder. 90 + 60 exceeds 100, so all links go and the whole 100 is
    // left over. Negative receipts mirror this: -50 with -20 leaves -30, while -80 goes past -50
    // and drops the link. Status 3 keeps its status, its covered value and its old remainder.
    const std::vector<TCase> cases{
        {"covered within half a unit", 100, 1, {50, 49.60}, 0.40, false, 2, 100, {}, 2, false, 0},
        {"short by more than half a unit", 100, 1, {60, 39.40}, 5.00, false, 1, 99.40, 0.60, 2, false, 0.60},
        {"invoices hold more than the receipt", 100, 2, {90, 60}, {}, false, 1, 0, 100, 0, true, 100},
        {"recalculated invoices on request", 100, 1, {100}, {}, true, 2, 100, {}, 1, true, 0},
        {"negative receipt covered", -50, 1, {-50.3}, {}, false, 2, -50, {}, 1, false, 0},
        {"negative receipt short", -50, 1, {-20}, {}, false, 1, -20, -30, 1, false, -30},
        {"negative receipt over-allocated", -50, 1, {-80}, {}, false, 1, 0, -50, 0, true, -50},
        {"closed receipt keeps its links but those of 0", 100, 3, {0, 30}, 70.00, false, 3, -1, 70, 1, false, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = New_Env();
        QString setup = Receipt_Row(1, 2, 10, c.amount, c.status);
        for (size_t i = 0; i < c.links.size(); ++i) {
            const int invoice = 101 + static_cast<int>(i);
            // Each invoice totals 1000, well above its link, so recalculating it never finds it
            // over-paid and cannot start a second round of dropped links.
            setup += Invoice_Row(1, 2, invoice, 1000, 11) + Link_Row(2, 10, 1, 2, invoice, c.links[i]);
        }
        if (c.old_remainder) setup += Link_Row(2, 10, 0, -6, -40, *c.old_remainder);
        env->Exec_Raw(setup);

        // The accounting mark is off and requests are suppressed, so the differences between cases
        // come from the amounts, the status and the recalculation flag.
        EXPECT_NEAR(Update_Rct_Links(1, 2, 10, false, c.recalc_invoices, true), c.want_result, Eps);

        EXPECT_EQ(Value("select RCT_STATUS from ZU_RECEIPTS where RCT_NO = 10").toInt(), c.want_status);
        EXPECT_NEAR(Value("select RCT_COVERED from ZU_RECEIPTS where RCT_NO = 10").toDouble(), c.want_covered, Eps);
        EXPECT_EQ(Value("select count(*) from ZU_INV_RCT_LINK where LNK_INV_TYPE <> 0").toInt(), c.want_links);
        EXPECT_EQ(Value("select count(*) from ZU_INV_RCT_LINK where LNK_INV_TYPE = 0").toInt(),
                  c.want_remainder ? 1 : 0);
        if (c.want_remainder) {
            TDRXQVQuery q;
            q.SQL.SetText("select LNK_RCT_TYPE, LNK_RCT_BRANCH_NO, LNK_RCT_NO, LNK_INV_BRANCH_NO, LNK_INVOICE_NO, "
                          "LNK_AMOUNT from ZU_INV_RCT_LINK where LNK_INV_TYPE = 0");
            q.Open();
            EXPECT_EQ(q.FieldByName("LNK_RCT_TYPE").AsInteger(), 1);
            EXPECT_EQ(q.FieldByName("LNK_RCT_BRANCH_NO").AsInteger(), 2);
            EXPECT_EQ(q.FieldByName("LNK_RCT_NO").AsInteger(), 10);
            EXPECT_EQ(q.FieldByName("LNK_INV_BRANCH_NO").AsInteger(), -6);  // the walk-in branch negated
            EXPECT_EQ(q.FieldByName("LNK_INVOICE_NO").AsInteger(), -40);    // the account negated
            EXPECT_NEAR(q.FieldByName("LNK_AMOUNT").AsFloat(), *c.want_remainder, Eps);
        }
        for (size_t i = 0; i < c.links.size(); ++i) {
            const QString where = QString(" where INVOICE_NO = %1").arg(101 + static_cast<int>(i));
            const double paid = Value("select INV_TOTAL_PAID from ZU_INVOICES" + where).toDouble();
            // A sum over no rows is null, hence the coalesce: an invoice whose links were dropped
            // must show 0 paid. The remainder link does not enter the sum, as its invoice number
            // is -40. Invoices that were not recalculated still hold -1.
            const double linked = Value("select coalesce(sum(LNK_AMOUNT), 0) from ZU_INV_RCT_LINK where LNK_INVOICE_NO = " +
                                        QString::number(101 + static_cast<int>(i))).toDouble();
            EXPECT_NEAR(paid, c.invoices_recalculated ? linked : -1, Eps) << "invoice " << 101 + i;
        }
        EXPECT_EQ(Value("select count(*) from ZU_COMM_REQ").toInt(), 0);
    }
}

// Invoice (1, 2, 50) linked to receipts (1, 2, 201), (1, 2, 202), ... each of the link's amount.
TEST_P(LinkPaths, InvoiceCases)
{
    // The links double as the amounts of the receipts, so each receipt is exactly covered before
    // the call. links_deleted tells whether the call had to drop them and recalculate those
    // receipts.
    struct TCase {
        const char* name;
        int status;
        double total;
        std::vector<double> links;
        int want_status;
        double want_paid;
        double want_result;
        bool links_deleted;
    };
    // The tens digit of the status follows the payment and the units digit is kept: 21 becomes 11
    // when 200 of 500 is paid, and 12 becomes 22 at 499.70. Unlike a receipt, a nearly paid
    // invoice keeps the exact sum and returns the 0.30 still missing. Receipts of 300 + 250 exceed
    // 500, so the links go, paid falls to 0 and 500 is returned. Status 32 is left alone and
    // returns 0.
    const std::vector<TCase> cases{
        {"partly paid", 21, 500, {200}, 11, 200, 300, false},
        {"paid within half a unit", 12, 500, {300, 199.70}, 22, 499.70, 0.30, false},
        {"closed", 32, 500, {200}, 32, -1, 0, false},
        {"receipts hold more than the invoice", 25, 500, {300, 250}, 15, 0, 500, true},
        {"credit invoice partly paid", 10, -100, {-60}, 10, -60, -40, false},
        {"credit invoice over-paid", 20, -100, {-150}, 10, 0, -100, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = New_Env();
        QString setup = Invoice_Row(1, 2, 50, c.total, c.status);
        for (size_t i = 0; i < c.links.size(); ++i) {
            const int receipt = 201 + static_cast<int>(i);
            setup += Receipt_Row(1, 2, receipt, c.links[i], 2) + Link_Row(2, receipt, 1, 2, 50, c.links[i]);
        }
        env->Exec_Raw(setup);

        EXPECT_NEAR(Update_Inv_Links(1, 2, 50, true), c.want_result, Eps);

        EXPECT_EQ(Value("select INV_STATUS from ZU_INVOICES").toInt(), c.want_status);
        EXPECT_NEAR(Value("select INV_TOTAL_PAID from ZU_INVOICES").toDouble(), c.want_paid, Eps);
        EXPECT_EQ(Value("select count(*) from ZU_INV_RCT_LINK where LNK_INV_TYPE <> 0").toInt(),
                  c.links_deleted ? 0 : static_cast<int>(c.links.size()));
        for (size_t i = 0; i < c.links.size(); ++i) {
            SCOPED_TRACE(201 + i);
            const QString where = QString(" from ZU_RECEIPTS where RCT_NO = %1").arg(201 + static_cast<int>(i));
            // A receipt that lost its link is recalculated: uncovered, its whole amount left over.
            EXPECT_EQ(Value("select RCT_STATUS" + where).toInt(), c.links_deleted ? 1 : 2);
            EXPECT_NEAR(Value("select RCT_COVERED" + where).toDouble(), c.links_deleted ? 0 : -1, Eps);
        }
        // Every receipt that lost its link must have gained one remainder link; where the links
        // stayed, none may appear.
        EXPECT_EQ(Value("select count(*) from ZU_INV_RCT_LINK where LNK_INV_TYPE = 0").toInt(),
                  c.links_deleted ? static_cast<int>(c.links.size()) : 0);
    }
}

TEST_P(LinkPaths, PlantAndHeadOffice)
{
    // BRANCH comes before the section header because keys after [CONCRETE] belong to that section.
    // The branch is 5 here too, so these cases show that a plant marks the row instead of queuing
    // a request, even for a record of branch 0.
    const QByteArray plant = "BRANCH=5\n[CONCRETE]\nPLANT=3\n";
    struct TCase {
        const char* name;
        QByteArray ini;
        bool invoice;        // else the receipt
        const char* is_company;
        bool no_request;
        bool accounting_mark;
        int want_op;         // 0: no request
        int want_acc_tran;   // 7: untouched
    };
    // At a plant a receipt gets -1 when marked and -2 when not, while an invoice gets -1.
    // Elsewhere the 7 stays, and a record of another branch queues operation 201 for a receipt or
    // 203 for an invoice, unless requests are suppressed or the invoice's branch is its own
    // company.
    const std::vector<TCase> cases{
        {"receipt at a plant, marked", plant, false, "F", false, true, 0, -1},
        {"receipt at a plant, unmarked", plant, false, "F", false, false, 0, -2},
        {"receipt of another branch", "BRANCH=5\n", false, "F", false, false, 201, 7},
        {"receipt of another branch, no request", "BRANCH=5\n", false, "F", true, false, 0, 7},
        {"receipt of the own branch", "", false, "F", false, false, 0, 7},
        {"invoice at a plant", plant, true, "F", false, false, 0, -1},
        {"invoice of another branch", "BRANCH=5\n", true, "F", false, false, 203, 7},
        {"invoice of another branch, no request", "BRANCH=5\n", true, "F", true, false, 0, 7},
        {"invoice of a branch that is its own company", "BRANCH=5\n", true, "T", false, false, 0, 7},
        {"invoice of the own branch", "", true, "F", false, false, 0, 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = New_Env(c.ini);
        // Branch 0: a request for it is never held back for its due time.
        env->Exec_Raw(Receipt_Row(1, 0, 10, 100, 1) + Invoice_Row(1, 0, 50, 100, 11) + Link_Row(0, 10, 1, 0, 50, 100) +
                      QString("insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE) values (0, '%1', 9);")
                          .arg(c.is_company));

        if (c.invoice) Update_Inv_Links(1, 0, 50, c.no_request);
        else Update_Rct_Links(1, 0, 10, c.accounting_mark, false, c.no_request);

        const QString acc_tran = c.invoice ? "select INV_ACC_TRAN from ZU_INVOICES" : "select RCT_ACC_TRAN from ZU_RECEIPTS";
        EXPECT_EQ(Value(acc_tran).toInt(), c.want_acc_tran);
        // The link of 100 covers both records in full, so the status must change from 1 to 2, or
        // from 11 to 21, whether or not a request is queued.
        EXPECT_EQ(Value(c.invoice ? "select INV_STATUS from ZU_INVOICES" : "select RCT_STATUS from ZU_RECEIPTS").toInt(),
                  c.invoice ? 21 : 2);
        TDRXQVQuery q;
        q.SQL.SetText("select CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, CRQ_PARAM2, CRQ_PARAM3 from ZU_COMM_REQ");
        q.Open();
        // A fatal assertion, since the field checks below need a current row to read.
        ASSERT_EQ(q.RecordCount(), c.want_op ? 1 : 0);
        if (c.want_op) {
            EXPECT_EQ(q.FieldByName("CRQ_STATION").AsInteger(), 0);
            EXPECT_EQ(q.FieldByName("CRQ_OP_CODE").AsInteger(), c.want_op);
            EXPECT_EQ(q.FieldByName("CRQ_PARAM1").AsString(), "1");
            EXPECT_EQ(q.FieldByName("CRQ_PARAM2").AsString(), "0");
            EXPECT_EQ(q.FieldByName("CRQ_PARAM3").AsString(), c.invoice ? "50" : "10");
        }
    }
}

TEST_P(LinkPaths, CompanyAndFactoryBranch)
{
    auto env = New_Env();
    env->Exec_Raw(
        "insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE) values (1, 'T', 9);"
        "insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE) values (2, 'F', 1);"
        "insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE) values (3, NULL, 1);"
        "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, FACTORY_BRANCH_RELATION) values (100, 2);"
        "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, FACTORY_BRANCH_RELATION) values (101, 0);"
        "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, FACTORY_BRANCH_RELATION) values (102, NULL);"
        "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, FACTORY_BRANCH_RELATION) values (103, 7);"
        "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, FACTORY_BRANCH_RELATION) values (104, -1);");

    // Branch 1 is a company and yields itself, not its code 9. Branch 2 yields its company code 1,
    // and a null flag on branch 3 is treated like 'F'. Branch 7 has no row and yields 0.
    const std::vector<std::pair<int, int>> companies{{1, 1}, {2, 1}, {3, 1}, {7, 0}};
    for (const auto& [branch, company] : companies) EXPECT_EQ(Get_Company_Of_Branch(branch), company) << branch;

    struct TCase {
        int customer;
        bool found;
        int branch;
        int company;
    };
    // A null relation reads as branch 0. Customer 103 points to branch 7, which has no row, so the
    // branch is still returned but with company 0. A customer without a row returns false.
    const std::vector<TCase> cases{
        {100, true, 2, 1}, {101, true, 0, 0}, {102, true, 0, 0}, {103, true, 7, 0}, {104, true, -1, 0}, {999, false, 0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.customer);
        // Starting both outputs at 55 proves they are written on every path, including the one
        // that returns false, where they must be 0.
        int branch = 55;
        int company = 55;
        EXPECT_EQ(Get_Cust_Factory_Branch(c.customer, branch, company), c.found);
        EXPECT_EQ(branch, c.branch);
        EXPECT_EQ(company, c.company);
    }
}

// Receipt (1, 0, 1) of 100 linked to invoices 5 (60), 6 (0) and 7 (110) of branch 3; an
// update of invoice 7 fails deep inside the relinking.
TEST_P(LinkPaths, FailurePartWayLeavesEveryTableAsItWas)
{
    struct TCase {
        const char* name;
        std::function<void()> run;
    };
    // The links add up to 170 against a receipt of 100, so the first run drops them all. In the
    // second, invoice 5 holds 60 against a total of 50 and drops its link; the receipt is left
    // with 110, still over 100, and so reaches invoice 7 as well.
    const std::vector<TCase> cases{
        {"receipt import", [] { Update_Rct_Links(1, 0, 1, false, true, false); }},
        // invoice 5 drops its links, the receipt then drops its own, and invoice 7 fails
        {"invoice import", [] { Update_Inv_Links(1, 3, 5, false); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = New_Env("BRANCH=5\n");
        // In SQLite, raise(abort) undoes only the failing statement and leaves the transaction
        // open. Changes made before invoice 7 therefore disappear only if the relinking rolls them
        // back itself.
        env->Exec_Raw(Receipt_Row(1, 0, 1, 100, 1) + Invoice_Row(1, 3, 5, 50, 11) + Invoice_Row(1, 3, 6, 10, 11) +
                      Invoice_Row(1, 3, 7, 110, 11) + Link_Row(0, 1, 1, 3, 5, 60) + Link_Row(0, 1, 1, 3, 6, 0) +
                      Link_Row(0, 1, 1, 3, 7, 110) +
                      "create trigger FAIL_7 before update on ZU_INVOICES when new.INVOICE_NO = 7 "
                      "begin select raise(abort, 'injected'); end;");
        const QStringList before = Snapshot();

        try {
            c.run();
            ADD_FAILURE() << "no failure raised";
        } catch (const EDrxError& e) {
            EXPECT_TRUE(e.Message().contains("injected")) << e.Message().toStdString();
        }
        EXPECT_EQ(Snapshot(), before);
        // A depth other than 0 would mean the failed run left a transaction level open, and later
        // work would be nested inside it.
        EXPECT_EQ(Main_Db_Object->Transaction_Depth, 0);

        // The connection is usable again, and the same run now goes through.
        env->Exec_Raw("drop trigger FAIL_7;");
        c.run();
        // Both runs end alike: receipt open, no invoice links, the whole 100 as remainder and
        // invoice 7 at 0 paid. The receipt belongs to branch 0 while the environment is set to 5,
        // which accounts for request 201.
        EXPECT_EQ(Value("select RCT_STATUS from ZU_RECEIPTS").toInt(), 1);
        EXPECT_EQ(Value("select count(*) from ZU_INV_RCT_LINK where LNK_INV_TYPE <> 0").toInt(), 0);
        EXPECT_NEAR(Value("select LNK_AMOUNT from ZU_INV_RCT_LINK where LNK_INV_TYPE = 0").toDouble(), 100, Eps);
        EXPECT_EQ(Value("select INV_TOTAL_PAID from ZU_INVOICES where INVOICE_NO = 7").toInt(), 0);
        EXPECT_EQ(Value("select CRQ_OP_CODE from ZU_COMM_REQ").toInt(), 201);
    }
}

// The generator makes the path's name the test suffix. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Both, LinkPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
