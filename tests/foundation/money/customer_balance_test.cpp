/*
 * Exercises ReCalc_Inv_Rct_Debit, which works out a customer's balance, due debit, delayed cheques
 * and credit limit from invoices, receipts, cheque lines and liens and stores them in ZU_SUP_CUS.
 * A test typically inserts rows with the fixture's builders, runs the calculation for one customer
 * or for all, and reads the result with Row. Table-driven tests give each case its own customer,
 * numbered from 1 in case order, so the loop that checks must walk the cases in the same order as
 * the loop that inserts. Settings come from the ini file, which Set_General can rewrite between
 * runs.
 */
#include "foundation/money/customer_balance.h"

#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The clock stands at 10:00, while Today is midnight of the same day. A row dated between the two,
// such as Today + 0.25 (06:00), therefore shows which of them a condition compares with.
const TDateTime Opening = Encode_Date(2024, 1, 1);
const TDateTime Today = Encode_Date(2024, 3, 5);
const TDateTime Clock_Start = Encode_Date_Time(2024, 3, 5, 10, 0, 0);
// A TDateTime counts days, so an hour is 1/24.
const TDateTime Hour = 1.0 / 24;

// SQLite reads 9e999 as an infinite REAL.
QString N(double v)
{
    if (std::isinf(v)) return v > 0 ? QStringLiteral("9e999") : QStringLiteral("-9e999");
    return QString::number(v, 'g', 15);
}

// An empty optional is written as SQL null, not as 0, which lets a test override columns that
// default to zero.
template <class T>
QString N(const std::optional<T>& v)
{
    return v ? N(*v) : QStringLiteral("null");
}

// The defaults describe an invoice that counts in the balance but not in the due debit: debit
// type, dealing branch, no walk-in branch, dated a day after opening, unpaid and due in 30 days. A
// test changes only what it is about. Designated initialisers must follow the order of these
// members.
struct TInvoice {
    int type = 1;
    int branch = 1;
    int account = 0;
    int walkin = 0;
    double date = Opening + 1;
    double due = Today + 30;
    double total = 0;
    std::optional<double> paid = 0.0;
    int status = 0;
};

// Type 1 lowers the balance and type 2 raises it. The amount is 0 by default, so a receipt can
// serve merely to carry cheque lines.
struct TReceipt {
    int type = 1;
    int account = 0;
    int walkin = 0;
    double date = Opening + 1;
    double amount = 0;
};

// As it stands, a line that can count as a delayed cheque. Type 2 or status -1 takes it out,
// whatever its due date.
struct TCheque {
    int type = 1;
    double amount = 0;
    int status = 0;
    double due = Today;
    std::optional<int> no_connection = 0;
};

// Row fills this by position. Customers are created with xmt 1, and the calculation sets it to 0
// when it marks one as changed.
struct TCustomer_Row {
    double balance, due, cheques, credit;
    int xmt;
};

// Branch 1 deals with customers, branch 2 does not.
class CustomerBalance : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_AUTHORIZED_DEALED) values (1, 1), (2, 0);");
    }

    // Starts from the original settings each time, so keys from an earlier call do not pile up.
    void Set_General(const QByteArray& keys) { env.Write_Ini(base_ini + keys); }

    // Stored columns: the balance as given, cheques 0, the credit limit, export mark 1.
    void Customer(int code, double opening_balance, double stored_balance = 0, double max_credit = 0,
                  double stored_cheques = 0)
    {
        // The opening balance is input to the calculation, while the stored balance stands for the
        // result of an earlier run, against which the new one is compared. In the last arg call
        // the stored cheques come before the credit limit, the reverse of the parameter order.
        env.Exec_Raw(QStringLiteral("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, OPENING_BALANCE_DATE, "
                                    "DEBIT_OPENING_BALANCE, DEBIT_INVOICE_RECEIPT, DEBIT_DUE_BALANCE, "
                                    "DEBIT_DELAYED_CHEQUE, MAXIMUM_CREDIT, CST_XMT_STATUS) "
                                    "values (%1, %2, %3, %4, 0, %5, %6, 1);")
                         .arg(code)
                         .arg(N(Opening), N(opening_balance), N(stored_balance), N(stored_cheques), N(max_credit)));
    }

    void Add(const TInvoice& i)
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_INVOICES (INV_TYPE, INV_BRANCH_NO, INVOICE_NO, INV_ACCOUNT_NO, "
                                    "INV_WALKIN_BRANCH, INVOICE_DATE, INVOICE_DUE_DATE, INVOICE_TOTAL, "
                                    "INV_TOTAL_PAID, INV_STATUS) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10);")
                         .arg(i.type)
                         .arg(i.branch)
                         .arg(++doc_no)
                         .arg(i.account)
                         .arg(i.walkin)
                         .arg(N(i.date), N(i.due), N(i.total), N(i.paid))
                         .arg(i.status));
    }

    // Returns the receipt's number (branch 1).
    int Add(const TReceipt& r)
    {
        // Kept in a variable because the caller needs it: Add_Line ties a cheque to its receipt by
        // this number and branch 1.
        const int no = ++doc_no;
        env.Exec_Raw(QStringLiteral("insert into ZU_RECEIPTS (RCT_TYPE, RCT_BRANCH_NO, RCT_NO, RCT_ACCOUNT_NO, "
                                    "RCT_WALKIN_BRANCH, RCT_DATE, RCT_AMOUNT) values (%1, 1, %2, %3, %4, %5, %6);")
                         .arg(r.type)
                         .arg(no)
                         .arg(r.account)
                         .arg(r.walkin)
                         .arg(N(r.date), N(r.amount)));
        return no;
    }

    void Add_Line(int receipt_no, const TCheque& c)
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_RCT_LINE_CASHTRN (RCTL_BRANCH_NO, RCTL_NO, RCTL_LINE, RCTL_TYPE, "
                                    "RCTL_AMOUNT, RCTL_STATUS, RCTL_DUE_DATE, RCTL_NO_CONNECTION) "
                                    "values (1, %1, %2, %3, %4, %5, %6, %7);")
                         .arg(receipt_no)
                         .arg(++doc_no)
                         .arg(c.type)
                         .arg(N(c.amount))
                         .arg(c.status)
                         .arg(N(c.due), N(c.no_connection)));
    }

    void Lien(int customer, double amount, const char* active, double active_date)
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_LIENS (LN_ID, LN_CUST_CODE, LN_CALC_AMOUNT, LN_ACTIVE, "
                                    "LN_ACTIVE_DATE) values (%1, %2, %3, '%4', %5);")
                         .arg(++doc_no)
                         .arg(customer)
                         .arg(N(amount), QLatin1String(active), N(active_date)));
    }

    static TCustomer_Row Row(int code)
    {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select * from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = %1").arg(code));
        q.Open();
        // A function that returns a value cannot use the ASSERT macros, so a missing customer is
        // reported here and reading goes on.
        EXPECT_EQ(q.RecordCount(), 1) << code;
        return {q.FieldByName("DEBIT_INVOICE_RECEIPT").AsFloat(), q.FieldByName("DEBIT_DUE_BALANCE").AsFloat(),
                q.FieldByName("DEBIT_DELAYED_CHEQUE").AsFloat(), q.FieldByName("MAXIMUM_CREDIT").AsFloat(),
                q.FieldByName("CST_XMT_STATUS").AsInteger()};
    }

    // Members are initialised in this order, and it matters: base_ini is read through env, and the
    // manual clock has to come after the environment, which resets the clock.
    TDb_Env env;
    const QByteArray base_ini = env.Read_File("QV_WOLK.INI");
    TManual_Clock clock{Clock_Start};
    // One counter for invoices, receipts, cheque lines and liens, so no number occurs twice in a
    // test.
    int doc_no = 0;
};

}  // namespace

TEST_F(CustomerBalance, BalanceCountsInvoicesAndReceiptsByKindDateAndBranch)
{
    // Far above the case numbers, so that this customer's invoice cannot land on one of the cases.
    const int other = 999;
    // Each customer opens with 1000. Debit invoices and debit receipts count strictly after the
    // opening date, whereas an ordinary receipt counts on that date too, giving 1000 - 200 = 800.
    // The dealing-branch condition applies to debit invoices but not to credit ones: type 21 of
    // branch 2 still lowers the balance to 950. Documents of a walk-in branch do not count.
    struct TCase {
        const char* name;
        std::function<void(int)> add;
        double balance;
    } cases[] = {
        {"debit invoice after the opening date", [&](int c) { Add(TInvoice{.account = c, .total = 500}); }, 1500},
        {"debit invoice on the opening date", [&](int c) { Add(TInvoice{.account = c, .date = Opening, .total = 500}); }, 1000},
        {"debit invoice of a branch not dealing", [&](int c) { Add(TInvoice{.branch = 2, .account = c, .total = 500}); }, 1000},
        {"debit invoice of a walk-in branch", [&](int c) { Add(TInvoice{.account = c, .walkin = 3, .total = 500}); }, 1000},
        {"another customer's invoice", [&](int) { Add(TInvoice{.account = other, .total = 500}); }, 1000},
        {"credit invoice 21 of a branch not dealing", [&](int c) { Add(TInvoice{.type = 21, .branch = 2, .account = c, .total = 50}); }, 950},
        {"credit invoice 29", [&](int c) { Add(TInvoice{.type = 29, .account = c, .total = 50}); }, 950},
        {"credit invoice on the opening date", [&](int c) { Add(TInvoice{.type = 21, .account = c, .date = Opening, .total = 50}); }, 1000},
        {"invoice types 15 and 30 count nowhere",
         [&](int c) {
             // Both are added to the same customer, so either type slipping in would move the
             // balance by 50, or by 100 together.
             Add(TInvoice{.type = 15, .account = c, .total = 50});
             Add(TInvoice{.type = 30, .account = c, .total = 50});
         },
         1000},
        {"receipt on the opening date", [&](int c) { Add(TReceipt{.account = c, .date = Opening, .amount = 200}); }, 800},
        {"receipt before the opening date", [&](int c) { Add(TReceipt{.account = c, .date = Opening - 1, .amount = 200}); }, 1000},
        {"receipt of a walk-in branch", [&](int c) { Add(TReceipt{.account = c, .walkin = 3, .amount = 200}); }, 1000},
        {"debit receipt on the opening date", [&](int c) { Add(TReceipt{.type = 2, .account = c, .date = Opening, .amount = 70}); }, 1000},
        {"debit receipt after the opening date", [&](int c) { Add(TReceipt{.type = 2, .account = c, .amount = 70}); }, 1070},
        {"the sum is rounded, not each part",
         [&](int c) {
             // Together the two parts make 0.008, which rounds to 0.01. Rounded one by one they
             // would both become 0 and leave 1000.
             Add(TInvoice{.account = c, .total = 0.004});
             Add(TReceipt{.type = 2, .account = c, .amount = 0.004});
         },
         1000.01},
    };
    int code = 0;
    for (const TCase& c : cases) {
        Customer(++code, 1000);
        c.add(code);
    }
    Customer(other, 0);

    ReCalc_Inv_Rct_Debit(0);

    code = 0;
    for (const TCase& c : cases) EXPECT_DOUBLE_EQ(Row(++code).balance, c.balance) << c.name;
}

TEST_F(CustomerBalance, DueDebitIsTheUnpaidPartOfDebitInvoicesDueBeforeNow)
{
    Customer(1, 1000, 1000);
    const double before_opening = Opening - 10;  // outside the balance, not outside the due debit
    // Due an hour before the clock's 10:00, so already overdue on the same day; 500 - 120 = 380
    // remain unpaid.
    Add(TInvoice{.account = 1, .date = before_opening, .due = Clock_Start - Hour, .total = 500, .paid = 120});
    // Counts in full although branch 2 does not deal, because that condition concerns the balance
    // and not the due debit. Status 19 is still open, while the same kind of invoice with status
    // 20, two lines below, is left out.
    Add(TInvoice{.branch = 2, .account = 1, .date = before_opening, .due = Today - 5, .total = 40, .status = 19});
    Add(TInvoice{.account = 1, .date = before_opening, .due = Clock_Start + Hour, .total = 1000});
    Add(TInvoice{.account = 1, .date = before_opening, .due = Today - 5, .total = 1000, .status = 20});
    Add(TInvoice{.account = 1, .walkin = 3, .date = before_opening, .due = Today - 5, .total = 1000});
    Add(TInvoice{.type = 21, .account = 1, .date = before_opening, .due = Today - 5, .total = 1000});

    ReCalc_Inv_Rct_Debit(1);

    const TCustomer_Row row = Row(1);
    // 380 + 40. The invoice due an hour from now, the one of the walk-in branch and the credit
    // invoice add nothing.
    EXPECT_DOUBLE_EQ(row.due, 420);
    EXPECT_DOUBLE_EQ(row.balance, 1000);
    EXPECT_EQ(row.xmt, 1);  // a change of the due debit alone does not mark
}

TEST_F(CustomerBalance, DelayedChequesByDepositTrackingAndAckDays)
{
    Customer(1, 0);
    // Dated before the opening date to keep both receipts out of the balance; their cheques are
    // judged by the due date instead.
    const int receipt = Add(TReceipt{.account = 1, .date = Opening - 1});
    const int debit_receipt = Add(TReceipt{.type = 2, .account = 1, .date = Opening - 1});
    // The amounts are powers of two, so a sum shows exactly which lines were counted: 141 can only
    // be 1 + 4 + 8 + 128.
    Add_Line(receipt, {.amount = 1, .due = Today - 2, .no_connection = 1});
    Add_Line(receipt, {.amount = 2, .due = Today - 3, .no_connection = 1});
    Add_Line(receipt, {.amount = 4, .due = Today - 30, .no_connection = 0});
    Add_Line(receipt, {.amount = 8, .due = Today + 5, .no_connection = 0});
    Add_Line(receipt, {.type = 2, .amount = 16, .due = Today + 5});
    Add_Line(receipt, {.amount = 32, .status = -1, .due = Today + 5});
    Add_Line(debit_receipt, {.amount = 64, .due = Today + 5});
    Add_Line(receipt, {.amount = 128, .due = Today - 3 + 0.25, .no_connection = 1});  // after Ack, before Now - 3

    // A line with no_connection 1 counts while it is due after midnight of the acknowledgement
    // day, by default three days back: Today - 2 counts, Today - 3 does not. With the setting at 1
    // the limit moves to Today - 1 and drops 1 and 128; at 5 it lets 2 in as well. A line with 0
    // counts if it is due in the future, and also when long overdue unless DEPOSIT_ACTIVE is
    // false, which removes the 4. A missing key means active.
    struct {
        QByteArray ini;
        double cheques;
    } cases[] = {
        {"", 1 + 4 + 8 + 128},
        {"DEPOSIT_ACTIVE=True\n", 1 + 4 + 8 + 128},
        {"DEPOSIT_ACTIVE=False\n", 1 + 8 + 128},
        {"DEPOSIT_ACTIVE=f\n", 1 + 8 + 128},
        {"NUMBER_OF_DAYS_FOR_DEPOSIT_ACK=1\n", 4 + 8},
        {"DEPOSIT_ACTIVE=F\nNUMBER_OF_DAYS_FOR_DEPOSIT_ACK=5\n", 1 + 2 + 8 + 128},
    };
    for (const auto& c : cases) {
        Set_General(c.ini);
        ReCalc_Inv_Rct_Debit(1);
        EXPECT_DOUBLE_EQ(Row(1).cheques, c.cheques) << c.ini.toStdString();
    }
}

TEST_F(CustomerBalance, LiensSetTheCreditLimitWhenActive)
{
    Customer(1, 0, 0, 5000);
    // With liens active the limit becomes the sum of the active liens dated after midnight today:
    // 300 + 20 = 320. The 400 dated exactly at midnight and the inactive 500 are left out.
    Lien(1, 300, "T", Today + 10);
    Lien(1, 20, "T", Today + 0.25);  // after Today, before Now
    Lien(1, 400, "T", Today);
    Lien(1, 500, "F", Today + 10);
    // Has a lien, but no active one, so the limit drops to 0. Customer 3, without a lien of either
    // kind, keeps 5000.
    Customer(2, 0, 0, 5000);
    Lien(2, 500, "F", Today + 10);
    Customer(3, 0, 0, 5000);  // no liens

    struct {
        QByteArray ini;
        double credit1, credit2;
        int xmt1, xmt2;
    } cases[] = {
        {"", 5000, 5000, 1, 1},
        {"LIEN_ACTIVE=F\n", 5000, 5000, 1, 1},
        {"LIEN_ACTIVE=True\n", 320, 0, 0, 0},
        {"LIEN_ACTIVE=t\n", 320, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // An earlier round may have changed the limits and marks, so each setting starts from the
        // same state.
        env.Exec_Raw("update ZU_SUP_CUS set MAXIMUM_CREDIT = 5000, CST_XMT_STATUS = 1;");
        Set_General(c.ini);
        ReCalc_Inv_Rct_Debit(0);
        const std::string name = c.ini.toStdString();
        EXPECT_DOUBLE_EQ(Row(1).credit, c.credit1) << name;
        EXPECT_DOUBLE_EQ(Row(2).credit, c.credit2) << name;
        EXPECT_EQ(Row(1).xmt, c.xmt1) << name;
        EXPECT_EQ(Row(2).xmt, c.xmt2) << name;
        EXPECT_DOUBLE_EQ(Row(3).credit, 5000) << name;
        EXPECT_EQ(Row(3).xmt, 1) << name;
    }
}

TEST_F(CustomerBalance, MarkedOnlyWhenABalanceMovesByMoreThanOne)
{
    // The difference must exceed one in either direction: from 100.00 to 99.00 is exactly one and
    // does not mark, to 98.90 does. Delayed cheques follow the same rule separately from the
    // balance.
    struct {
        const char* name;
        double opening_balance;
        double cheque;
        int xmt;
    } cases[] = {
        {"100.00 -> 100.80", 100.80, 0, 1},
        {"100.00 -> 101.20", 101.20, 0, 0},
        {"100.00 -> 99.00", 99.00, 0, 1},
        {"100.00 -> 98.90", 98.90, 0, 0},
        {"cheques 0 -> 1.00", 100, 1.00, 1},
        {"cheques 0 -> 1.50", 100, 1.50, 0},
    };
    int code = 0;
    for (const auto& c : cases) {
        Customer(++code, c.opening_balance, 100);
        // The receipt has amount 0, so just the cheque total moves and the balance stays at 100.
        if (c.cheque != 0) Add_Line(Add(TReceipt{.account = code}), {.amount = c.cheque, .due = Today + 5});
    }

    ReCalc_Inv_Rct_Debit(0);

    code = 0;
    for (const auto& c : cases) {
        const TCustomer_Row row = Row(++code);
        EXPECT_EQ(row.xmt, c.xmt) << c.name;
        // The new figures are stored even when the change is too small to mark the customer.
        EXPECT_DOUBLE_EQ(row.balance, c.opening_balance) << c.name;
        EXPECT_DOUBLE_EQ(row.cheques, c.cheque) << c.name;
    }
}

TEST_F(CustomerBalance, NothingOnALocalCopyOfTheDatabase)
{
    Customer(1, 1000);
    // On a local copy the stored 0 and the mark 1 both remain. Otherwise the balance goes from 0
    // to 1000, a change large enough to clear the mark. A missing key means that the database is
    // not local.
    struct {
        QByteArray ini;
        double balance;
    } cases[] = {
        {"LOCAL_DB=True\n", 0},
        {"LOCAL_DB=t\n", 0},
        {"LOCAL_DB=False\n", 1000},
        {"", 1000},
    };
    for (const auto& c : cases) {
        env.Exec_Raw("update ZU_SUP_CUS set DEBIT_INVOICE_RECEIPT = 0, CST_XMT_STATUS = 1;");
        Set_General(c.ini);
        ReCalc_Inv_Rct_Debit(0);
        EXPECT_DOUBLE_EQ(Row(1).balance, c.balance) << c.ini.toStdString();
        EXPECT_EQ(Row(1).xmt, c.balance == 0 ? 1 : 0) << c.ini.toStdString();
    }
}

TEST_F(CustomerBalance, OneCustomerOrAllWithZeroOrLess)
{
    Customer(7, 10);
    Customer(8, 20);
    // With code 7, customer 8 keeps the 0 it was reset to. Zero and a negative code both select
    // all customers.
    struct {
        int code;
        double balance7, balance8;
    } cases[] = {{7, 10, 0}, {0, 10, 20}, {-1, 10, 20}};
    for (const auto& c : cases) {
        env.Exec_Raw("update ZU_SUP_CUS set DEBIT_INVOICE_RECEIPT = 0;");
        ReCalc_Inv_Rct_Debit(c.code);
        EXPECT_DOUBLE_EQ(Row(7).balance, c.balance7) << c.code;
        EXPECT_DOUBLE_EQ(Row(8).balance, c.balance8) << c.code;
    }
}

TEST_F(CustomerBalance, SelectionThatCannotOpenIsReportedAndNothingIsUpdated)
{
    Customer(1, 1000);
    // The calculation's selection reads this table, so it can no longer be opened. That failure is
    // logged with the statement's text and does not leave the function as an exception.
    env.Exec_Raw("drop table ZU_RCT_LINE_CASHTRN;");
    Value_Err_Msg_Mode = 1;

    EXPECT_NO_THROW(ReCalc_Inv_Rct_Debit(0));

    const QStringList errors = env.Error_Log();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().contains("from ZU_SUP_CUS C")) << errors.last().toStdString();
    EXPECT_DOUBLE_EQ(Row(1).balance, 0);
}

TEST_F(CustomerBalance, StatementGoesToTheDebugSqlLogAndTheTrace)
{
    Customer(7, 10);
    Set_General("LOG_DebugSQL=" + env.Path("debugsql.log").toUtf8() + "\n");
    TMessage_Capture msgs;
    // A global switch, turned on only around the call and put back to -1 so that later tests do
    // not trace.
    Debug_Mode = 0;

    ReCalc_Inv_Rct_Debit(7);
    Debug_Mode = -1;

    // Five lines are expected in a fixed order: a note before opening, the select, a note after
    // opening, the select again with the prefix DB#0:, and the update of the one customer.
    ASSERT_EQ(msgs.lines.size(), 5) << msgs.lines.join('\n').toStdString();
    const QString select = msgs.lines[1];
    EXPECT_EQ(msgs.lines[0], "Before Open Total_Qry");
    EXPECT_TRUE(select.startsWith("select C.SUPPLIER_CUSTOMER_CODE"));
    // The two dates are treated differently: the present moment keeps its 10:00, while the
    // acknowledgement date counts from midnight, three days back by default.
    EXPECT_TRUE(select.contains("< " + Float_To_Str(Clock_Start) + ")")) << "Now with its time of day";
    EXPECT_TRUE(select.contains("> " + Float_To_Str(Today - 3))) << "Ack";
    EXPECT_EQ(msgs.lines[2], "after Open Total_Qry");
    EXPECT_EQ(msgs.lines[3], "DB#0:" + select);
    EXPECT_TRUE(msgs.lines[4].startsWith("update ZU_SUP_CUS set DEBIT_INVOICE_RECEIPT = 10, ")) << msgs.lines[4].toStdString();
    EXPECT_EQ(Log_Messages(env.Read_Lines("debugsql.log")), QStringList{"ReCalc_Inv_Rct_Debit Query : " + select});
}

TEST_F(CustomerBalance, DocumentsWithNullColumnsStillCount)
{
    // Nulls must not make a sum null or drop a row. A null paid amount is taken as 0, so 500 is
    // due.
    struct TCase {
        const char* name;
        std::function<void(int)> add;
        double balance, due, cheques;
    } cases[] = {
        {"overdue invoice whose paid amount is null counts as unpaid",
         [&](int c) { Add(TInvoice{.account = c, .due = Today - 5, .total = 500, .paid = std::nullopt}); },
         1500, 500, 0},
        {"customer without an opening date counts every document",
         [&](int c) {
             // Without an opening date there is no lower limit, so even documents from 400 days
             // before Opening count: 1000 + 500 - 50 - 200 + 70 = 1320.
             env.Exec_Raw(QStringLiteral("update ZU_SUP_CUS set OPENING_BALANCE_DATE = null "
                                         "where SUPPLIER_CUSTOMER_CODE = %1;").arg(c));
             Add(TInvoice{.account = c, .date = Opening - 400, .total = 500});
             Add(TInvoice{.type = 21, .account = c, .total = 50});
             Add(TReceipt{.account = c, .date = Opening - 400, .amount = 200});
             Add(TReceipt{.type = 2, .account = c, .amount = 70});
         },
         1000 + 500 - 50 - 200 + 70, 0, 0},
        {"cheque line whose connection is null counts as not connected",
         [&](int c) {
             // Due 30 days ago, so it counts only because null is treated like 0 and deposit
             // tracking is active by default. Treated as 1 it would be past the acknowledgement
             // day.
             Add_Line(Add(TReceipt{.account = c, .date = Opening - 1}),
                      {.amount = 40, .due = Today - 30, .no_connection = std::nullopt});
         },
         1000, 0, 40},
    };
    int code = 0;
    for (const TCase& c : cases) {
        Customer(++code, 1000, 1000);
        c.add(code);
    }

    ReCalc_Inv_Rct_Debit(0);

    code = 0;
    for (const TCase& c : cases) {
        const TCustomer_Row row = Row(++code);
        EXPECT_DOUBLE_EQ(row.balance, c.balance) << c.name;
        EXPECT_DOUBLE_EQ(row.due, c.due) << c.name;
        EXPECT_DOUBLE_EQ(row.cheques, c.cheques) << c.name;
    }
}

TEST_F(CustomerBalance, PaidAmountAndChequeConnectionDefaultToZero)
{
    // Both inserts leave out the column being checked, so what is read back is the table's own
    // default: zero and not null.
    env.Exec_Raw("insert into ZU_INVOICES (INV_TYPE, INV_BRANCH_NO, INVOICE_NO, INVOICE_TOTAL) values (1, 1, 1, 500);"
                  "insert into ZU_RCT_LINE_CASHTRN (RCTL_BRANCH_NO, RCTL_NO, RCTL_LINE, RCTL_AMOUNT) values (1, 1, 1, 40);");
    for (const char* sql : {"select INV_TOTAL_PAID from ZU_INVOICES", "select RCTL_NO_CONNECTION from ZU_RCT_LINE_CASHTRN"}) {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        EXPECT_FALSE(q.Fields(0).IsNull()) << sql;
        EXPECT_EQ(q.Fields(0).AsFloat(), 0) << sql;
    }
}

// 1e308 is finite, but its hundredths are not.
TEST_F(CustomerBalance, NumberThatIsNotFiniteSkipsTheCustomerWithAnErrorLine)
{
    // Liens are off by default, and the case with the infinite lien amount would then find nothing
    // to reject.
    Set_General("LIEN_ACTIVE=T\n");
    // The field is the name expected in that customer's error line. The cases spoil one input
    // each, except the last, in which the inputs are finite and the resulting balance cannot be
    // rounded to hundredths.
    struct TCase {
        const char* field;
        std::function<void(int)> add;
    } cases[] = {
        {"DEBIT_INV", [&](int c) { Add(TInvoice{.account = c, .total = HUGE_VAL}); }},
        {"CREDIT_RCT", [&](int c) { Add(TReceipt{.account = c, .amount = HUGE_VAL}); }},
        {"DUE_DEBIT", [&](int c) { Add(TInvoice{.account = c, .date = Opening - 1, .due = Today - 1, .total = HUGE_VAL}); }},
        {"TOTAL_DELAYED_CHEQUE", [&](int c) { Add_Line(Add(TReceipt{.account = c, .date = Opening - 1}), {.amount = HUGE_VAL}); }},
        {"LN_CALC_AMOUNT", [&](int c) { Lien(c, HUGE_VAL, "T", Today + 10); }},
        {"DEBIT_OPENING_BALANCE",
         [&](int c) {
             env.Exec_Raw(QStringLiteral("update ZU_SUP_CUS set DEBIT_OPENING_BALANCE = 9e999 "
                                         "where SUPPLIER_CUSTOMER_CODE = %1;").arg(c));
         }},
        {"DEBIT_INVOICE_RECEIPT", [&](int c) { Add(TInvoice{.account = c, .total = 1e308}); }},
    };
    int code = 0;
    for (const TCase& c : cases) {
        Customer(++code, 1000);
        c.add(code);
    }
    // Comes after the spoiled customers, so its correct balance shows that skipping one does not
    // end the run.
    const int good = ++code;
    Customer(good, 1000);
    Value_Err_Msg_Mode = 1;

    EXPECT_NO_THROW(ReCalc_Inv_Rct_Debit(0));

    const QStringList errors = env.Error_Log();
    EXPECT_EQ(errors.size(), std::size(cases)) << errors.join('\n').toStdString();
    code = 0;
    for (const TCase& c : cases) {
        const TCustomer_Row row = Row(++code);
        // The opening balance is 1000, so a stored 0 together with the mark 1 shows that the row
        // was not updated, not even in part.
        EXPECT_DOUBLE_EQ(row.balance, 0) << c.field;
        EXPECT_EQ(row.xmt, 1) << c.field;
        // The colon closes the number, so that customer 1 would not also match customer 10.
        const QString customer = QStringLiteral("customer %1:").arg(code);
        EXPECT_EQ(errors.filter(customer).size(), 1) << c.field;
        EXPECT_TRUE(errors.filter(customer).join("").contains(c.field)) << errors.join('\n').toStdString();
    }
    EXPECT_DOUBLE_EQ(Row(good).balance, 1000);
    EXPECT_EQ(Row(good).xmt, 0);
}

TEST_F(CustomerBalance, DailyRunCommitsInBatchesOfAtMost500Customers)
{
    // The recursive query generates the codes 1 to 1201, one more than a round number, which
    // leaves an incomplete last batch.
    env.Exec_Raw(QStringLiteral("with recursive N(I) as (select 1 union all select I + 1 from N where I < 1201) "
                                "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, OPENING_BALANCE_DATE, "
                                "DEBIT_OPENING_BALANCE, CST_XMT_STATUS) select I, %1, 10, 1 from N;")
                     .arg(N(Opening)));
    int commits = 0;
    {
        // The inner block ends the counting before the checking query below is run.
        TCommit_Counter counter(env);
        ReCalc_Inv_Rct_Debit(0);
        commits = counter.Count();
    }

    // 1201 customers make two batches of 500 and one of 201. The query that follows confirms that
    // the incomplete batch was written too.
    EXPECT_EQ(commits, 3);
    TDRXQVQuery q;
    q.SQL.SetText("select COUNT(*) from ZU_SUP_CUS where DEBIT_INVOICE_RECEIPT = 10 and CST_XMT_STATUS = 0");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1201);
}

// Batching changes no outcome: the customers written before an error keep their new values.
TEST_F(CustomerBalance, ErrorKeepsTheCustomersWrittenBeforeIt)
{
    for (int code = 1; code <= 4; ++code) Customer(code, 100 * code);
    // Makes the database refuse the update of customer 3, so the error strikes in the middle of a
    // batch with two customers already written.
    env.Exec_Raw("create trigger REFUSE_3 before update on ZU_SUP_CUS when new.SUPPLIER_CUSTOMER_CODE = 3 "
                 "begin select raise(abort, 'customer 3 refused'); end;");

    // An error while updating reaches the caller, unlike a selection that cannot be opened.
    EXPECT_THROW(ReCalc_Inv_Rct_Debit(0), EDrxError);

    EXPECT_DOUBLE_EQ(Row(1).balance, 100);
    EXPECT_DOUBLE_EQ(Row(2).balance, 200);
    // Its turn would have come after customer 3, so it was not reached and keeps the old 0.
    EXPECT_DOUBLE_EQ(Row(4).balance, 0);
    // The transaction open at the time of the error must have been ended, or later work on this
    // connection would still run inside it.
    EXPECT_EQ(env.Db().Transaction_Depth, 0);
}
