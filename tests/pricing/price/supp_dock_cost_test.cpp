/*
 * Tests the costing of supplier dockets against a test database: a run prices the lines, sums them
 * into the docket, works out the transport cost and marks both with negated company and main
 * account numbers. The fixture loads a small set of contracts, prices, trucks and accounts, and
 * answers distance look-ups through a hook, so that amounts can be worked out by hand. A test adds
 * dockets, costs them alone with Cost or together with Calc_In_Bound_Tickets, then reads the rows
 * back. The later tests compare these two ways, which must give the same amounts, and check what
 * is left after errors, nested costing and a changed connection. Closing tests exercise the
 * look-up by text key itself.
 */
#include "pricing/price/supp_dock_cost.h"

#include "pricing/price/item_price.h"
#include "pricing/price/price_run_rows.h"
#include "pricing/price/ticket_services.h"

#include "foundation/db/query.h"
#include "foundation/db/sql_literal.h"
#include "foundation/log/operator_messages.h"
#include "foundation/progress/progress_port.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// The SQL strings below spell the branch as a plain 2 in the inserts, the selects and the run
// conditions, so a change here must be made there as well.
constexpr int Branch = 2;
constexpr int Plant = 5;          // company 50
constexpr int Supplier = 200;     // its own main account; site 1 and site 3 under contract 20
constexpr int Transporter = 300;  // contract 30, whose transport contract is 8
// Prices and transport lines are dated two months before the docket's day, so they are in force
// when it is costed.
const TDateTime Line_Day = Encode_Date(2024, 1, 1);
const TDateTime Docket_Day = Encode_Date_Time(2024, 3, 1, 9, 0, 0);

// One ZU_SUPP_DOCK row of branch 2, with stored values that show every write.
struct TDocket {
    int number = 1;
    int type = 1;
    int plant = Plant;
    int account = Supplier;
    int transporter = Transporter;
    const char* truck = "";
    int site = 1;
    double rm_qnt = 25;
    // 99, 11.11 and 22.22 are amounts no costing here produces: a test that still finds them knows
    // the column was not written. For example, a docket with no distance keeps 22.22 as its
    // transport cost.
    int contract = 99;
    double cost = 11.11;
    double tran_cost = 22.22;
    // 0 means not invoiced, a positive branch means invoiced, and costing writes a negative mark.
    // A docket of plant 5 gets -50, the negated company, and the number becomes the negated main
    // account of the transporter.
    int inv_branch = 0;
    int inv_number = 0;
};

// One line of a docket; 4.50 stored.
struct TLine {
    int line_no = 1;
    const char* item = "CEM1";
    double qnt = 1;
    // In cents, while the docket's own cost is in whole currency units: 450 here adds 4.50 to
    // SPD_COST.
    qint64 cost = 450;
    int inv_branch = 0;
    int inv_number = 0;
};

// SPDL_COST, SPDL_INV_BRANCH, SPDL_INV_NUMBER of a line.
struct TLine_Want {
    qint64 cost;
    int inv_branch;
    int inv_number;
    bool operator==(const TLine_Want&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and prints the three values when a comparison
// fails, instead of the raw bytes of the struct.
void PrintTo(const TLine_Want& w, std::ostream* os)
{
    *os << "{" << w.cost << ", " << w.inv_branch << ", " << w.inv_number << "}";
}

// Contract 20 prices CEM1 at 1.00 and CEM2 at 4.00 (none for NOPRICE); CEM1 is of transport
// group 3. Transport contracts (band rates, limits 10/20/30): 8 has RNG2 15.00 + 0.20 for group 3
// and 12.00 + 0.20 for the rest, 7 (truck T1's) 10.00 + 0.20, 9 a line for truck type 4 only.
// Trucks: T1 (300's, on 7), X1 (another owner's, on 7), T9 (300's, type 5, on 9), T3 (of 310,
// which has no ZU_SUP_CUS row, on 7), T0 (300's, on none). Distances: 25 for plant 5, supplier 200's sites; site 9
// does not exist.
class SuppDockCost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A global that outlives a test, so it is set before each one and the prices do not depend
        // on which test ran earlier.
        Round_Item_Price = true;
        // Main account 0 for 200 and 300 makes them their own main account, while 230 belongs to
        // 210. Account 220 has a site but no ZU_SUP_CUS row on purpose. Accounts 220 and 230 share
        // contract 20 through their site 1, so their lines cost the same as supplier 200's and
        // differ in the mark alone.
        env.Exec_Raw(
            u"insert into ZU_BR_PL (B_P_NUM, B_P_COMPANY_CODE) values (5, 50);"
            "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, MAIN_CUSTOMER_CODE, BA_CONTRACT_NUMBER) values "
            "(200, 0, 0), (230, 210, 0), (300, 0, 30);"
            "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT) values "
            "(0, 200, 1, 20), (0, 200, 3, 20), (0, 220, 1, 20), (0, 230, 1, 20);"
            "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, CTR_PAYMENT_TERMS) "
            "values (20, 'F', 0, 0, 0), (30, 'F', 8, 0, 0);"
            "insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_TRNS_GRP_T) values ('CEM1', 0, 3), ('CEM2', 0, 0), "
            "('NOPRICE', 0, 0);"
            "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_OWNER, TRU_TYPE, TRU_TRANS_CONT) values (1, 'T1', 300, 0, 7), "
            "(2, 'X1', 999, 0, 7), (3, 'T9', 300, 5, 9), (4, 'T3', 310, 0, 7), (5, 'T0', 300, 0, 0);"_s);
        Add_Price(u"CEM1"_s, 1);
        Add_Price(u"CEM2"_s, 4);
        Add_Trans_Contract(8, {{.group = 3, .d = 15}, {.d = 12}});
        Add_Trans_Contract(7, {{.d = 10}});
        Add_Trans_Contract(9, {{.group = 3, .truck_type = 4, .d = 15}});
        // The hook holds this fixture's address, so TearDown has to take it out before the fixture
        // is destroyed. A return of 0 means a distance was found, 1 that there is none.
        Set_Shd_Site_Distance_Hook([this](int plant, int walkin, int customer, int site, int destination, int& cust,
                                          int& carrier, int& actual, int& trip) {
            // Recorded before on_distance runs, so a callback that looks at the list already finds
            // the current look-up in it.
            sites_looked_up.push_back(site);
            if (on_distance) on_distance(site);
            cust = carrier = trip = -1;
            actual = 0;
            // One route is known: plant 5 to supplier 200, without walk-in customer or
            // destination. Dockets of suppliers 220 and 230 get no distance, and neither does site
            // 9.
            if (plant != Plant || walkin != 0 || customer != Supplier || destination != 0 || site == 9) return 1;
            // The two distances differ so that the amount shows which one was used. 25 gives 25 x
            // 15.00 + 25 x 25 x 0.20 = 500.00; 30 would give 525.00.
            cust = 30;
            carrier = 25;
            return 0;
        });
    }
    void TearDown() override { Set_Shd_Site_Distance_Hook({}); }

    // The row is for contract 20 and branch 0, and it prices dockets of branch 2 too. The day goes
    // into the SQL as a number with six decimals.
    void Add_Price(const QString& item, double price) const
    {
        env.Exec_Raw(u"insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                     "PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, "
                     "PRC_INDEX_PERCENT) values (20, 1, %1, 0, '%2', %3, 0, 0, 0, 0, 0, 0)"_s.arg(Line_Day, 0, 'f', 6)
                         .arg(item).arg(price, 0, 'f', 2));
    }
    // A line of a band contract: the RNG2 rates d per unit and 0.20 per unit and distance unit.
    struct TTrans_Line {
        // Group 0 and truck type 0 stand for lines that serve the rest: an item of group 0 takes
        // the 12.00 line of contract 8, an item of group 3 the 15.00 line.
        int group = 0;
        int truck_type = 0;
        double d = 0;
    };
    void Add_Trans_Contract(int number, const std::vector<TTrans_Line>& lines) const
    {
        env.Exec_Raw(u"insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT, "
                     "TRC_DIST_1, TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) values (%1, 1, 0, 0, 10, 20, 30, 0)"_s
                         .arg(number));
        // The rates of the base range, RNG1 and RNG3 are 1.00 per unit with nothing per distance,
        // far from the RNG2 rates. With limits 10/20/30 a distance of 25 falls in RNG2; a cost
        // taken from another range would come out at 25.00 for 25 units and be noticed.
        for (const TTrans_Line& l : lines)
            env.Exec_Raw(u"insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, "
                         "TRCL_TRUCK_TYPE, TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, "
                         "TRCL_BASE_COST_F, TRCL_RNG1_COST_D, TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, "
                         "TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, TRCL_RNG3_COST_D, TRCL_RNG3_COST_U, TRCL_RNG3_COST_F, "
                         "TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST) values (%1, 1, %2, 0, %3, %4, 0, -1, 1, 0, "
                         "0, 1, 0, 0, %5, 0.2, 0, 1, 0, 0, 0, 0, 0)"_s.arg(number).arg(Line_Day, 0, 'f', 6)
                             .arg(l.group).arg(l.truck_type).arg(l.d, 0, 'f', 2));
    }
    // Stores a docket and its lines in the database that is the main one at the time of the call.
    // Without a second argument the docket gets one CEM1 line of quantity 1; an empty vector gives
    // a docket without lines.
    static void Add(const TDocket& d, const std::vector<TLine>& lines = {TLine{}})
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_SUPP_DOCK (SPD_PLANT, SPD_DOCKET_NO, SPD_DOCKET_TYPE, SPD_DATETIME, SPD_ACCOUNT, "
                      "SPD_BRANCH_NO, SPD_SITE, SPD_CONTRACT_NO, SPD_TRANSPORTER, SPD_TRUCK_NO, SPD_RM_QNT, SPD_COST, "
                      "SPD_TRAN_COST, SPD_INV_BRANCH, SPD_INV_NUMBER) values (:P, :N, :T, :D, :A, 2, :S, :C, :TR, "
                      ":TK, :Q, :CO, :TC, :IB, :IN)"_s);
        q.ParamByName(u"P"_s).SetAsInteger(d.plant);
        q.ParamByName(u"N"_s).SetAsInteger(d.number);
        q.ParamByName(u"T"_s).SetAsInteger(d.type);
        q.ParamByName(u"D"_s).SetAsDateTime(Docket_Day);
        q.ParamByName(u"A"_s).SetAsInteger(d.account);
        q.ParamByName(u"S"_s).SetAsInteger(d.site);
        q.ParamByName(u"C"_s).SetAsInteger(d.contract);
        q.ParamByName(u"TR"_s).SetAsInteger(d.transporter);
        // Read as UTF-8 because some truck numbers in the tests have letters beyond ASCII, such as
        // "ä1"; the item codes are plain ASCII.
        q.ParamByName(u"TK"_s).SetAsStringAscii(QString::fromUtf8(d.truck));
        q.ParamByName(u"Q"_s).SetAsFloat(d.rm_qnt);
        q.ParamByName(u"CO"_s).SetAsFloat(d.cost);
        q.ParamByName(u"TC"_s).SetAsFloat(d.tran_cost);
        q.ParamByName(u"IB"_s).SetAsInteger(d.inv_branch);
        q.ParamByName(u"IN"_s).SetAsInteger(d.inv_number);
        q.ExecSQL();
        for (const TLine& l : lines) {
            TDRXQVQuery ins;
            ins.SQL.SetText(u"insert into ZU_SUPP_DOCK_LINES (SPDL_BRANCH, SPDL_DOCKET_NO, SPDL_LINE_NO, SPDL_ITEM_CODE, "
                            "SPDL_QNT, SPDL_COST, SPDL_INV_BRANCH, SPDL_INV_NUMBER) values (2, :N, :L, :I, :Q, :C, :IB, "
                            ":IN)"_s);
            ins.ParamByName(u"N"_s).SetAsInteger(d.number);
            ins.ParamByName(u"L"_s).SetAsInteger(l.line_no);
            ins.ParamByName(u"I"_s).SetAsStringAscii(QString::fromLatin1(l.item));
            ins.ParamByName(u"Q"_s).SetAsFloat(l.qnt);
            ins.ParamByName(u"C"_s).SetAsLargeInt(l.cost);
            ins.ParamByName(u"IB"_s).SetAsInteger(l.inv_branch);
            ins.ParamByName(u"IN"_s).SetAsInteger(l.inv_number);
            ins.ExecSQL();
        }
    }
    // The column name is pasted into the SQL, as a column cannot be a bound parameter. Callers
    // pass fixed names.
    static QVariant Col(int number, const QString& column)
    {
        return Sql_Value(u"select %1 from ZU_SUPP_DOCK where SPD_BRANCH_NO = 2 and SPD_DOCKET_NO = %2"_s.arg(column)
                             .arg(number));
    }
    static int Int(int number, const QString& column) { return Col(number, column).toInt(); }
    static double Float(int number, const QString& column) { return Col(number, column).toDouble(); }
    static TLine_Want Line(int number, int line_no)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from ZU_SUPP_DOCK_LINES where SPDL_BRANCH = 2 and SPDL_DOCKET_NO = :N and "
                      "SPDL_LINE_NO = :L"_s);
        q.ParamByName(u"N"_s).SetAsInteger(number);
        q.ParamByName(u"L"_s).SetAsInteger(line_no);
        q.Open();
        return {q.FieldByName(u"SPDL_COST"_s).AsLargeInt(), Field_Int(q, u"SPDL_INV_BRANCH"_s),
                Field_Int(q, u"SPDL_INV_NUMBER"_s)};
    }
    // The docket and its lines, every column as text.
    static QStringList Rows(int number)
    {
        QStringList values;
        for (const QString& sql : {u"select * from ZU_SUPP_DOCK where SPD_DOCKET_NO = %1"_s,
                                   u"select * from ZU_SUPP_DOCK_LINES where SPDL_DOCKET_NO = %1 order by SPDL_LINE_NO"_s}) {
            TDRXQVQuery q;
            q.SQL.SetText(sql.arg(number));
            q.Open();
            for (q.First(); !q.Eof(); q.Next())
                for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields(i).FieldName() + u"="_s + q.Fields(i).AsString();
        }
        return values;
    }
    // Costs one docket on its own. The type must be the docket's, as the docket is looked for by
    // type, branch and number.
    static void Cost(int number, int type = 1) { Calc_Supp_Dock_Cost(type, Branch, number); }

    // Declared before the database, so the fixed time is in place when the database is set up and
    // outlasts it. June 1 is after the docket day.
    TManual_Clock clock{Encode_Date(2024, 6, 1)};
    TDb_Env env;
    std::vector<int> sites_looked_up;
    // Runs inside the distance look-up, that is, in the middle of a costing. Tests use it to throw
    // there or to start another costing; when empty it is skipped.
    std::function<void(int site)> on_distance;
};

// CEM1 costs 1.00, so the quantity is the amount. 0.125 is 12.5 cents and goes to the even 12,
// 0.375 is 37.5 cents and goes to 38. 0.575 must count as 57.5 and give 58; rounding its binary
// product directly would give 57. Negative amounts mirror the positive ones.
TEST_F(SuppDockCost, LineAmountsAreStoredInCentsHalvesToEvenAndTheDocketSumsThemAsPriced)
{
    const struct {
        double qnt;
        qint64 want_cents;
    // 0.575 x 100 is 57.4999... in binary; the amount stands for 0.575.
    } cases[] = {{0.125, 12}, {0.375, 38}, {-0.125, -12}, {0.575, 58}, {-0.575, -58}};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qnt);
        Add({.number = ++number}, {{.qnt = c.qnt}});
        Cost(number);
        EXPECT_EQ(Line(number, 1).cost, c.want_cents);
        // The docket keeps the amount before it is rounded to cents: 0.125, not 0.12.
        EXPECT_DOUBLE_EQ(Float(number, u"SPD_COST"_s), c.qnt);
    }
}

TEST_F(SuppDockCost, ThreeLinesOfAnEighthAreTwelveCentsEachWhileTheDocketCostsTheirPricedSum)
{
    // The three stored lines come to 36 cents, the docket to 37.5. The docket's cost is therefore
    // summed from the priced amounts, and adding up the stored lines does not give it back.
    Add({}, {{.line_no = 1, .qnt = 0.125}, {.line_no = 2, .qnt = 0.125}, {.line_no = 3, .qnt = 0.125}});
    Cost(1);
    for (const int line_no : {1, 2, 3}) EXPECT_EQ(Line(1, line_no).cost, 12);
    EXPECT_DOUBLE_EQ(Float(1, u"SPD_COST"_s), 0.375);
}

// The docket's cost takes in what each kind of line contributes: the new price, the stored cents
// of an invoiced line (4.00 + 7.00 = 11.00), or the stored cents when there is no price (4.50). A
// line whose code is blank after trimming contributes nothing, although 450 is stored on it.
TEST_F(SuppDockCost, EachLineAddsItsAmountAndIsMarkedUnlessInvoicedOrWithoutItem)
{
    struct TCase {
        const char* name;
        int account = Supplier;
        std::vector<TLine> lines;
        std::vector<TLine_Want> want;  // by line
        double want_cost;
        int want_contract = 20;
    };
    const TCase cases[] = {
        {.name = "invoiced line adds its stored cost, not written",
         .lines = {{.line_no = 1, .item = "CEM2"}, {.line_no = 2, .cost = 700, .inv_branch = 5, .inv_number = 9}},
         .want = {{400, -50, -200}, {700, 5, 9}},
         .want_cost = 11},
        {.name = "empty item code adds nothing, not written",
         .lines = {{.line_no = 1, .item = "  "}, {.line_no = 2, .item = "CEM2"}},
         .want = {{450, 0, 0}, {400, -50, -200}},
         .want_cost = 4},
        {.name = "no price keeps the stored cost, marked",
         .lines = {{.item = "NOPRICE"}},
         .want = {{450, -50, -200}},
         .want_cost = 4.5},
        // The docket's cost as its float literal, of 15 digits.
        {.name = "no price keeps a stored cost of 16 digits",
         .lines = {{.item = "NOPRICE", .cost = 1234567890123456}},
         .want = {{1234567890123456, -50, -200}},
         .want_cost = 12345678901234.6},
        {.name = "main account of the supplier", .account = 230, .lines = {{}}, .want = {{100, -50, -210}},
         .want_cost = 1},
        {.name = "supplier without a ZU_SUP_CUS row", .account = 220, .lines = {{}}, .want = {{100, -50, -220}},
         .want_cost = 1},
        {.name = "blanks around the item code",
         .lines = {{.line_no = 1, .item = " CEM1 ", .qnt = 2}, {.line_no = 2, .item = "CEM2"}},
         .want = {{200, -50, -200}, {400, -50, -200}},
         .want_cost = 6},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a transporter the transport cost plays no part, so the cases differ in their
        // lines and supplier alone.
        Add({.number = ++number, .account = c.account, .transporter = 0}, c.lines);
        Cost(number);
        // Entries of want and lines belong together by position, so a case must list both in the
        // same order.
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(Line(number, c.lines[i].line_no), c.want[i]) << i;
        EXPECT_DOUBLE_EQ(Float(number, u"SPD_COST"_s), c.want_cost);
        EXPECT_EQ(Int(number, u"SPD_CONTRACT_NO"_s), c.want_contract);
    }
}

// Line 1 resolves the supplier's contract from its site; the next lines are priced under it.
TEST_F(SuppDockCost, TheContractResolvedOnTheFirstPricedLineServesTheNextAndIsTheDocketsContract)
{
    Add({}, {{.line_no = 1, .qnt = 2}, {.line_no = 2, .item = "CEM2"}, {.line_no = 3, .item = "CEM2", .qnt = 0.5}});
    // Started after the inserts, so that the statements counted are those of the costing.
    TStatement_Trace trace;
    Cost(1);
    EXPECT_EQ(trace.Count(u"from ZU_SITES"_s), 1);
    EXPECT_EQ(Line(1, 2).cost, 400);
    EXPECT_EQ(Line(1, 3).cost, 200);
    EXPECT_EQ(Int(1, u"SPD_CONTRACT_NO"_s), 20);
    EXPECT_DOUBLE_EQ(Float(1, u"SPD_COST"_s), 8);
}

TEST_F(SuppDockCost, ARunResolvesEachSupplierSiteOnceAndTheNextRunSeesAChangedSite)
{
    Add({.number = 1});
    Add({.number = 2});
    const auto run = [] { Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, false, false); };
    {
        // The block ends the trace before the rows are changed, so the counts belong to the first
        // run. One read for two dockets shows that the second docket used what the first had
        // looked up.
        TStatement_Trace trace;
        run();
        EXPECT_EQ(trace.Count(u"from ZU_SITES"_s), 1) << trace.Statements().join(u'\n').toStdString();
        EXPECT_EQ(trace.Count(u"ITM_PRC_CALC"_s), 1);
    }
    EXPECT_EQ(Int(2, u"SPD_CONTRACT_NO"_s), 20);
    EXPECT_EQ(Line(2, 1).cost, 100);

    // Site 1 moves to contract 21, which prices CEM1 at 2.00.
    env.Exec_Raw(u"insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, "
                 "CTR_PAYMENT_TERMS) values (21, 'F', 0, 0, 0);"
                 "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                 "PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, "
                 "PRC_INDEX_PERCENT) values (21, 1, %1, 0, 'CEM1', 2, 0, 0, 0, 0, 0, 0);"
                 "update ZU_SITES set SITE_CONTRACT = 21 where SITE_ACCOUNT_NO = 200 and SITE_NUMBER = 1"_s
                     .arg(Line_Day, 0, 'f', 6));
    // The first run left -50 marks on the lines, and they are costed again: a negative mark does
    // not count as invoiced. What a run looked up must end with it, or contract 20 and 1.00 would
    // come back here.
    run();
    for (const int number : {1, 2}) {
        EXPECT_EQ(Int(number, u"SPD_CONTRACT_NO"_s), 21);
        EXPECT_EQ(Line(number, 1).cost, 200);
    }
}

// CEM1's transport group 3 makes a docket without truck 500.00 by the transporter's contract,
// 425.00 without the group: a run of twelve reads the group once, the next run the changed one.
TEST_F(SuppDockCost, ARunReadsEachItemsTransportGroupOnceAndTheNextRunSeesAChangedGroup)
{
    // Twelve dockets are above the limit of ten, so this run also takes the path that searches
    // trucks in memory.
    for (int i = 1; i <= 12; ++i) Add({.number = i});
    const auto run = [] { return Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, false); };
    {
        TStatement_Trace trace;
        // The return value is the number of dockets the run costed.
        EXPECT_EQ(run(), 12);
        EXPECT_EQ(trace.Count(u"ITM_TRNS_GRP_T from ZU_ITEMS"_s), 1) << trace.Statements().join(u'\n').toStdString();
    }
    // 25 x 15.00 + 125.00 = 500.00 with group 3; after the change 25 x 12.00 + 125.00 = 425.00.
    for (int i = 1; i <= 12; ++i) EXPECT_DOUBLE_EQ(Float(i, u"SPD_TRAN_COST"_s), 500) << i;

    env.Exec_Raw(u"update ZU_ITEMS set ITM_TRNS_GRP_T = 0 where ITEM_CODE = 'CEM1'"_s);
    EXPECT_EQ(run(), 12);
    for (int i = 1; i <= 12; ++i) EXPECT_DOUBLE_EQ(Float(i, u"SPD_TRAN_COST"_s), 425) << i;
}

// Two kinds of docket are left alone entirely, whatever their lines hold: type 2 and plant 0. An
// invoiced docket still gets a new contract and cost, but keeps its transport cost and invoice.
// Without a transporter the company mark is written all the same and the number becomes 0.
TEST_F(SuppDockCost, DocketsAreSelectedAndWrittenByTheirTypePlantTransporterAndInvoice)
{
    struct TCase {
        const char* name;
        TDocket docket;
        std::vector<TLine> lines = {TLine{}};
        bool untouched = false;
        int want_contract = 20;
        double want_cost = 1;
        // The default of a docket without truck: 500.00 by the transporter's contract 8. A case
        // that expects 22.22 expects the stored amount to stand.
        double want_tran_cost = 500;
        int want_inv_branch = -50;
        int want_inv_number = -Transporter;
    };
    const TCase cases[] = {
        {.name = "type 2", .docket = {.type = 2}, .untouched = true},
        {.name = "plant 0", .docket = {.plant = 0}, .untouched = true},
        {.name = "costed", .docket = {}},
        // Without line 1 the transport group is 0.
        {.name = "no lines", .docket = {}, .lines = {}, .want_contract = 0, .want_cost = 0, .want_tran_cost = 425},
        {.name = "no transporter", .docket = {.transporter = 0}, .want_tran_cost = 22.22, .want_inv_number = 0},
        {.name = "invoiced", .docket = {.inv_branch = 3, .inv_number = 77}, .want_tran_cost = 22.22,
         .want_inv_branch = 3, .want_inv_number = 77},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDocket d = c.docket;
        d.number = ++number;
        Add(d, c.lines);
        const QStringList before = Rows(number);
        // The docket's own type is passed, so the type 2 docket is left alone even when it is
        // asked for by its type.
        Cost(number, d.type);
        if (c.untouched) {
            EXPECT_EQ(Rows(number), before);
            continue;
        }
        EXPECT_EQ(Int(number, u"SPD_CONTRACT_NO"_s), c.want_contract);
        EXPECT_DOUBLE_EQ(Float(number, u"SPD_COST"_s), c.want_cost);
        EXPECT_DOUBLE_EQ(Float(number, u"SPD_TRAN_COST"_s), c.want_tran_cost);
        EXPECT_EQ(Int(number, u"SPD_INV_BRANCH"_s), c.want_inv_branch);
        EXPECT_EQ(Int(number, u"SPD_INV_NUMBER"_s), c.want_inv_number);
    }
}

// Supplier and transporter change from docket to docket of one run: each docket is marked with
// its own main accounts.
TEST_F(SuppDockCost, EachDocketOfARunIsMarkedWithItsOwnMainAccounts)
{
    // The accounts alternate so that a value left over from another docket would show: account 230
    // stands for 210, and transporters 0 and -1 both give 0, next to dockets marked -300.
    const struct {
        int account;
        int transporter;
        int want_line_number;
        int want_docket_number;
    } cases[] = {{200, 300, -200, -300}, {230, 0, -210, 0}, {200, -1, -200, 0}, {230, 300, -210, -300}};
    int number = 0;
    for (const auto& c : cases) Add({.number = ++number, .account = c.account, .transporter = c.transporter});
    EXPECT_EQ(Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, false), 4);
    number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(++number);
        EXPECT_EQ(Line(number, 1).inv_number, c.want_line_number);
        EXPECT_EQ(Int(number, u"SPD_INV_NUMBER"_s), c.want_docket_number);
    }
}

// Without recalculated costs the lines keep their amounts, a docket its contract and cost, and
// an invoiced docket has nothing to write.
TEST_F(SuppDockCost, WithoutRecalculatedCostsAnInvoicedDocketIssuesNoStatement)
{
    // The docket is invoiced but its line is not, and the two are treated separately.
    Add({.number = 1, .inv_branch = 3, .inv_number = 77});
    Add({.number = 2});
    TStatement_Trace trace;
    EXPECT_EQ(Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, false, true, false), 2);
    // The blank at the end keeps updates of ZU_SUPP_DOCK_LINES out of this count.
    EXPECT_EQ(trace.Count(u"update ZU_SUPP_DOCK "_s), 1);
    // Both dockets' lines are marked, also that of the invoiced docket: the invoice on the docket
    // keeps the docket's row from being written, not its line's.
    EXPECT_EQ(trace.Count(u"update ZU_SUPP_DOCK_LINES"_s), 2);
    for (const int number : {1, 2}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(Line(number, 1), (TLine_Want{450, -50, -200}));
        EXPECT_EQ(Int(number, u"SPD_CONTRACT_NO"_s), 99);
        EXPECT_DOUBLE_EQ(Float(number, u"SPD_COST"_s), 11.11);
    }
    EXPECT_DOUBLE_EQ(Float(1, u"SPD_TRAN_COST"_s), 22.22);
    EXPECT_DOUBLE_EQ(Float(2, u"SPD_TRAN_COST"_s), 500);
    EXPECT_EQ(Int(2, u"SPD_INV_NUMBER"_s), -Transporter);
}

TEST_F(SuppDockCost, WithLinesOnlyDocketsThatHaveALineOneAreSelected)
{
    Add({.number = 1});
    // Has a line, but not number 1, which is what the last argument of the run asks for. Without
    // that argument even a docket with no lines is costed.
    Add({.number = 2}, {{.line_no = 2}});
    const QStringList before = Rows(2);
    EXPECT_EQ(Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, true), 1);
    EXPECT_EQ(Line(1, 1).cost, 100);
    EXPECT_EQ(Rows(2), before);
}

TEST_F(SuppDockCost, TransportComesFromTheTransportersTransportContract)
{
    struct TCase {
        const char* name;
        TDocket docket;
        std::vector<TLine> lines = {TLine{}};
        double want_tran_cost;
        int want_inv_number = -Transporter;
    };
    // 25 x 15.00 + 25 x 25 x 0.20 = 500.00 by contract 8; 375.00 by the truck's contract 7.
    const TCase cases[] = {
        {.name = "no truck: the transporter contract's", .docket = {}, .want_tran_cost = 500},
        {.name = "truck of another owner", .docket = {.truck = "X1"}, .want_tran_cost = 500},
        {.name = "the transporter's own truck", .docket = {.truck = "T1"}, .want_tran_cost = 375},
        {.name = "the transporter's own truck on no contract", .docket = {.truck = "T0"}, .want_tran_cost = 500},
        {.name = "own truck without regard to case and trailing blanks", .docket = {.truck = "t1  "},
         .want_tran_cost = 375},
        {.name = "line 1 invoiced: transport group 0", .docket = {},
         .lines = {{.line_no = 1, .inv_branch = 4}, {.line_no = 2}}, .want_tran_cost = 425},
        {.name = "site that does not exist", .docket = {.site = 9}, .want_tran_cost = 22.22},
        {.name = "no line for the truck type", .docket = {.truck = "T9"}, .want_tran_cost = 0},
        {.name = "transporter without a ZU_SUP_CUS row, its truck names a contract",
         .docket = {.transporter = 310, .truck = "T3"}, .want_tran_cost = 22.22, .want_inv_number = -310},
    };
    int number = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDocket d = c.docket;
        d.number = ++number;
        Add(d, c.lines);
        Cost(number);
        EXPECT_DOUBLE_EQ(Float(number, u"SPD_TRAN_COST"_s), c.want_tran_cost);
        EXPECT_EQ(Int(number, u"SPD_INV_NUMBER"_s), c.want_inv_number);
    }
}

// A run of two dockets, the second failing after its line 1 was written: that docket is as it
// was, the first one costed, and the error reaches the caller.
TEST_F(SuppDockCost, AnErrorLeavesItsDocketAsItWasAndTheDocketsBeforeItCosted)
{
    // The sites differ so that each docket needs a distance of its own and the site tells which
    // docket is being costed.
    Add({.number = 1, .site = 1});
    Add({.number = 2, .site = 3});
    const QStringList before[] = {Rows(1), Rows(2)};
    int failed = 0;
    bool line_written = false;
    on_distance = [&](int site) {
        // The first look-up passes, so one docket is finished before the error comes in the
        // second.
        if (sites_looked_up.size() < 2) return;
        // Taken from the site, as the test does not rely on the order in which the run takes the
        // dockets.
        failed = site == 1 ? 1 : 2;
        // Read in the middle of the costing: it proves that the line had been written, so the
        // check below is about undoing a write and not about a write that never happened.
        line_written = Line(failed, 1).inv_branch == -50;
        throw EDrxError(u"contract locked"_s);
    };
    EXPECT_THROW(Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, false), EDrxError);
    // Stops the test here if the callback did not throw, as failed is used as an index below.
    ASSERT_NE(failed, 0);
    EXPECT_TRUE(line_written);
    const int costed = 3 - failed;
    EXPECT_EQ(Rows(failed), before[failed - 1]);
    EXPECT_EQ(Line(costed, 1), (TLine_Want{100, -50, -200}));
    EXPECT_DOUBLE_EQ(Float(costed, u"SPD_COST"_s), 1);
    EXPECT_DOUBLE_EQ(Float(costed, u"SPD_TRAN_COST"_s), 500);
}

// The second docket's row cannot be written: its lines go back with it.
TEST_F(SuppDockCost, ADocketRowThatCannotBeWrittenTakesItsLinesBack)
{
    Add({.number = 1});
    Add({.number = 2});
    const QStringList before[] = {Rows(1), Rows(2)};
    // The first docket passes because no docket is marked yet. Once it carries -50, the condition
    // is true and the next update of a docket row is aborted, after that docket's lines were
    // written.
    env.Exec_Raw(u"create trigger SECOND_DOCKET_LOCKED before update on ZU_SUPP_DOCK "
                 "when exists (select 1 from ZU_SUPP_DOCK where SPD_INV_BRANCH = -50) begin "
                 "select raise(abort, 'docket locked'); end"_s);
    EXPECT_ANY_THROW(Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, false));
    // Whichever docket carries the mark was costed first; the other one must be back to its old
    // rows.
    const int costed = Int(1, u"SPD_INV_BRANCH"_s) == -50 ? 1 : 2;
    const int failed = 3 - costed;
    EXPECT_EQ(Rows(failed), before[failed - 1]);
    EXPECT_EQ(Line(costed, 1), (TLine_Want{100, -50, -200}));
}

// What a progress window was asked to do.
struct TProgress_Calls {
    // Kept apart from the window because the run owns and destroys the window, while the counts
    // are read afterwards.
    int opened = 0;
    std::vector<std::pair<int, QString>> starts;
    int added = 0;
};

class TFake_Progress_Window : public TProgress_Window {
public:
    // Construction counts as opening, so a run that creates no window leaves the count as it was.
    explicit TFake_Progress_Window(TProgress_Calls& calls) : calls_(calls) { ++calls_.opened; }
    void Prg_Start(int total, const QString& status) override { calls_.starts.emplace_back(total, status); }
    void Prg_Add(int count) override { calls_.added += count; }

private:
    TProgress_Calls& calls_;
};

// Above ten dockets the trucks are searched in memory: the same costs as one by one
// (the transport group of "cem1" is CEM1's; its price line is not, as the contract matches
// item codes exactly; a docket without truck number finds no truck, not one without number).
TEST_F(SuppDockCost, ElevenDocketsCostAsOneByOneAndShowAWindowOnlyOnTheDesktop)
{
    // Truck 6 belongs to transporter 300 and is on contract 7. If an empty truck number on a
    // docket matched the missing one here, docket 5 would cost 375.00 instead of 500.00.
    env.Exec_Raw(u"insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_OWNER, TRU_TYPE, TRU_TRANS_CONT) values "
                 "(6, NULL, 300, 0, 7)"_s);
    const char* trucks[] = {"T1", "t1 ", "X1", "T9", "", "nope"};
    const char* items[] = {"CEM1", "cem1", "CEM2 ", "NOPRICE"};
    for (int i = 0; i < 11; ++i)
        Add({.number = i + 1, .truck = trucks[i % 6]}, {{.line_no = 1, .item = items[i % 4]}, {.line_no = 2}});
    for (int i = 1; i <= 11; ++i) Cost(i);
    QStringList one_by_one;
    for (int i = 1; i <= 11; ++i) one_by_one << Rows(i);

    TProgress_Calls calls;
    Set_Progress_Window_Hook([&calls] { return std::make_unique<TFake_Progress_Window>(calls); });
    Run_As_Service = false;
    // Clears what the single costings wrote, so that equal rows prove the run wrote them again.
    // SPDL_COST is left alone because a line without a price keeps its stored cents: set to 0, it
    // would add 0 instead of 4.50.
    env.Exec_Raw(u"update ZU_SUPP_DOCK set SPD_COST = 0, SPD_TRAN_COST = 0, SPD_INV_NUMBER = 0;"
                 "update ZU_SUPP_DOCK_LINES set SPDL_INV_BRANCH = 0, SPDL_INV_NUMBER = 0"_s);
    EXPECT_EQ(Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, false), 11);
    QStringList in_run;
    for (int i = 1; i <= 11; ++i) in_run << Rows(i);
    EXPECT_EQ(in_run, one_by_one);
    EXPECT_EQ(calls.opened, 1);
    EXPECT_EQ(calls.starts, (std::vector<std::pair<int, QString>>{{11, u"Calc. In Bound Tickets"_s}}));
    // The steps reported add up to the total announced at the start.
    EXPECT_EQ(calls.added, 11);

    // As a service the same eleven dockets open no window, so the count checked below stays at 1.
    Run_As_Service = true;
    Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, false);
    Run_As_Service = false;
    // The hook refers to the local counts, so it is removed before they go out of scope.
    Set_Progress_Window_Hook(nullptr);
    EXPECT_EQ(calls.opened, 1);
}

// What one docket costed alone looks up, the next one costed alone reads again: a row changed
// between the two shows in the second. Docket 1 is costed before the change, docket 2 after.
struct TCosted {
    // The cases fill this by position, and Costed returns its values in the same order, so the
    // members must not be reordered on their own.
    qint64 line_cents;
    int line_inv_branch;
    int line_inv_number;
    int contract;
    double tran_cost;
    int inv_branch;
    int inv_number;
    bool operator==(const TCosted&) const = default;
};
void PrintTo(const TCosted& c, std::ostream* os)
{
    *os << "{" << c.line_cents << ", " << c.line_inv_branch << ", " << c.line_inv_number << ", " << c.contract << ", "
        << c.tran_cost << ", " << c.inv_branch << ", " << c.inv_number << "}";
}

struct TChange_Case {
    const char* name;
    const char* truck = "";
    QString change;
    TCosted before;
    TCosted after;
};

// Names the case in test output, in place of the bytes of the whole struct.
void PrintTo(const TChange_Case& c, std::ostream* os)
{
    *os << c.name;
}

const TCosted Base_Costing{100, -50, -200, 20, 500, -50, -300};

// Each case changes the stored rows behind one look-up and expects just the values that hang on it
// to move. The rate of 16.00 gives 25 x 16.00 + 125.00 = 525.00, while a new company moves the
// marks of both the line and the docket. The truck case goes from 375.00 to 500.00, since a truck
// without a contract falls back on the transporter's.
const TChange_Case Change_Cases[] = {
    {.name = "line price",
     .change = u"update ZU_PRICE_LIST set PRC_ITEM_PRICE = 3 where PRC_ITEM = 'CEM1'"_s,
     .before = Base_Costing,
     .after = {300, -50, -200, 20, 500, -50, -300}},
    {.name = "site contract",
     .change = u"insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, "
               "CTR_PAYMENT_TERMS) values (21, 'F', 0, 0, 0);"
               "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE) "
               "select 21, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, 2 from ZU_PRICE_LIST where PRC_NUMBER = 20;"
               "update ZU_SITES set SITE_CONTRACT = 21 where SITE_ACCOUNT_NO = 200 and SITE_NUMBER = 1"_s,
     .before = Base_Costing,
     .after = {200, -50, -200, 21, 500, -50, -300}},
    {.name = "company of the plant",
     .change = u"update ZU_BR_PL set B_P_COMPANY_CODE = 60 where B_P_NUM = 5"_s,
     .before = Base_Costing,
     .after = {100, -60, -200, 20, 500, -60, -300}},
    {.name = "main account of the supplier",
     .change = u"update ZU_SUP_CUS set MAIN_CUSTOMER_CODE = 210 where SUPPLIER_CUSTOMER_CODE = 200"_s,
     .before = Base_Costing,
     .after = {100, -50, -210, 20, 500, -50, -300}},
    {.name = "transport group of the item",
     .change = u"update ZU_ITEMS set ITM_TRNS_GRP_T = 0 where ITEM_CODE = 'CEM1'"_s,
     .before = Base_Costing,
     .after = {100, -50, -200, 20, 425, -50, -300}},
    {.name = "transport contract of the transporter's contract",
     .change = u"update ZU_CONTRACTS set CTR_TRANS_CONT = 7 where CTR_NUMBER = 30"_s,
     .before = Base_Costing,
     .after = {100, -50, -200, 20, 375, -50, -300}},
    {.name = "rate of the transport line",
     .change = u"update ZU_TRANS_CONT_LNS set TRCL_RNG2_COST_D = 16 where TRCL_NUMBER = 8 and TRCL_ITEM_GRP = 3"_s,
     .before = Base_Costing,
     .after = {100, -50, -200, 20, 525, -50, -300}},
    {.name = "transport contract of the truck",
     .truck = "T1",
     .change = u"update ZU_TRUCKS set TRU_TRANS_CONT = 0 where TRU_NO = 'T1'"_s,
     .before = {100, -50, -200, 20, 375, -50, -300},
     .after = Base_Costing},
};

// Takes the data, the hook and the helpers of the fixture and adds the parameter, so the cases
// start from the same rows as the tests above.
class SuppDockCostChange : public SuppDockCost, public ::testing::WithParamInterface<TChange_Case> {
protected:
    static TCosted Costed(int number)
    {
        const TLine_Want line = Line(number, 1);
        return {line.cost,
                line.inv_branch,
                line.inv_number,
                Int(number, u"SPD_CONTRACT_NO"_s),
                Float(number, u"SPD_TRAN_COST"_s),
                Int(number, u"SPD_INV_BRANCH"_s),
                Int(number, u"SPD_INV_NUMBER"_s)};
    }
};

TEST_P(SuppDockCostChange, TheNextDocketCostedAloneSeesTheChangedRow)
{
    const TChange_Case& c = GetParam();
    Add({.number = 1, .truck = c.truck});
    Add({.number = 2, .truck = c.truck});
    Cost(1);
    env.Exec_Raw(c.change);
    Cost(2);
    // Read after both costings: docket 1 must still show the old values, so costing docket 2 did
    // not touch it.
    EXPECT_EQ(Costed(1), c.before);
    EXPECT_EQ(Costed(2), c.after);
}

// GoogleTest accepts letters, digits and underscores in these names, so the blanks of a case name
// are dropped: "line price" becomes "lineprice". The names must still differ after that.
INSTANTIATE_TEST_SUITE_P(Changes, SuppDockCostChange, ::testing::ValuesIn(Change_Cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

// A docket costed while another one is (here from the distance look-up), also after dockets
// costed before, is costed on objects of its own: each docket gets its own quantity's transport
// (25 and 10 units at 20.00).
TEST_F(SuppDockCost, ADocketCostedWithinTheCostingOfAnotherIsCostedOnItsOwn)
{
    Add({.number = 1, .rm_qnt = 25});
    Add({.number = 2, .rm_qnt = 10});
    Add({.number = 3});
    // Costing one docket beforehand means that anything kept from one costing to the next already
    // exists when the nested one starts.
    Cost(3);
    bool inner = false;
    on_distance = [&](int) {
        if (inner) return;
        // Set before the nested call, because costing docket 2 looks up a distance as well and
        // would otherwise start itself again without end.
        inner = true;
        Cost(2);
    };
    Cost(1);
    EXPECT_TRUE(inner);
    // Docket 2 comes to 10 x 15.00 + 10 x 25 x 0.20 = 200.00. If the inner costing had left its
    // quantity behind, docket 1 would show 200.00 too.
    EXPECT_DOUBLE_EQ(Float(1, u"SPD_TRAN_COST"_s), 500);
    EXPECT_DOUBLE_EQ(Float(2, u"SPD_TRAN_COST"_s), 200);
    on_distance = nullptr;
    // Costed once more, now on its own, to show that the nesting left nothing behind.
    Cost(2);
    EXPECT_DOUBLE_EQ(Float(2, u"SPD_TRAN_COST"_s), 200);
}

// A docket costed alone on another database than the dockets before it is costed there: with
// no contract, plant or account rows its line keeps its cents and each party is its own main
// account.
TEST_F(SuppDockCost, ADocketCostedAloneOnAnotherDatabaseIsCostedThere)
{
    Add({.number = 1});
    Cost(1);
    const QStringList first = Rows(1);
    // From here on queries go to this second database, which holds none of the fixture's rows. The
    // docket has the same number as in the first one, so a write to the wrong database would alter
    // docket 1 there.
    TDb_Env other;
    Add({.number = 1});
    Cost(1);
    // Without a company for the plant the branch mark is 0, and without a contract the 4.50 stays.
    EXPECT_EQ(Line(1, 1), (TLine_Want{450, 0, -200}));
    EXPECT_EQ(Int(1, u"SPD_INV_NUMBER"_s), -300);
    EXPECT_DOUBLE_EQ(Float(1, u"SPD_TRAN_COST"_s), 22.22);
    other.Disconnect();
    // Points the queries back to the fixture's database, so that the last check reads the first
    // docket and not the one just costed.
    Main_Db_Object = &env.Db();
    EXPECT_EQ(Rows(1), first);
}

// A docket costed alone after the database object closed and opened its connection again is
// costed on the new connection, as the first one was.
TEST_F(SuppDockCost, ADocketCostedAloneAfterTheConnectionWasOpenedAgainIsCostedOnIt)
{
    Add({.number = 1});
    Add({.number = 2});
    Cost(1);
    // The database object stays the same and gets a new connection, so comparing objects is not
    // enough to notice that anything prepared on the old connection is stale.
    env.Db().Close();
    ASSERT_TRUE(env.Db().Activate_connections());
    // With the new price docket 2 must show 3.00, which proves that it was priced from what the
    // new connection reads.
    env.Exec_Raw(u"update ZU_PRICE_LIST set PRC_ITEM_PRICE = 3 where PRC_ITEM = 'CEM1'"_s);
    Cost(2);
    EXPECT_EQ(Line(1, 1), (TLine_Want{100, -50, -200}));
    EXPECT_EQ(Line(2, 1), (TLine_Want{300, -50, -200}));
    EXPECT_DOUBLE_EQ(Float(2, u"SPD_TRAN_COST"_s), 500);
}

// A docket whose costing failed stays as it was; the next one costs as after no failure.
TEST_F(SuppDockCost, ADocketCostedAloneAfterAFailedOneCostsAsUsual)
{
    Add({.number = 1});
    Add({.number = 2});
    const QStringList before = Rows(1);
    // Fails at the first look-up, in the middle of docket 1, when the costing is furthest from a
    // clean end.
    on_distance = [](int) { throw EDrxError(u"contract locked"_s); };
    EXPECT_THROW(Cost(1), EDrxError);
    on_distance = nullptr;
    EXPECT_EQ(Rows(1), before);
    Cost(2);
    EXPECT_EQ(Line(2, 1), (TLine_Want{100, -50, -200}));
    EXPECT_DOUBLE_EQ(Float(2, u"SPD_TRAN_COST"_s), 500);
}

}  // namespace

namespace {

// A truck and an item as stored, in any case and with trailing blanks, are found the same way
// whether one docket is costed alone (looked up by key) or in a run of twelve (searched in
// memory): truck T1's own contract carries dockets 375.00, and CEM1's transport group makes a
// docket without truck 500.00 by the transporter's contract (425.00 without the group).
TEST_F(SuppDockCost, StoredKeysMatchTrimmedAndWithoutRegardToCaseOnEveryPath)
{
    struct TStored {
        const char* truck;
        const char* item;
    };
    const TStored stored[] = {{"T1", "CEM1"}, {"T1 ", "CEM1 "}, {"t1", "cem1"}};
    for (const TStored& s : stored) {
        // The rows are found by truck id and transport group, since the number and the code are
        // what changes from one pass to the next.
        env.Exec_Raw(u"delete from ZU_SUPP_DOCK; delete from ZU_SUPP_DOCK_LINES;"
                     "update ZU_TRUCKS set TRU_NO = '%1' where TRU_ID = 1;"
                     "update ZU_ITEMS set ITEM_CODE = '%2' where ITM_TRNS_GRP_T = 3"_s.arg(QString::fromLatin1(s.truck),
                                                                                         QString::fromLatin1(s.item)));
        // Odd dockets test the truck look-up, even ones the item's: a truck not found would give
        // 500.00 instead of 375.00, an item not found 425.00 instead of 500.00.
        for (int i = 1; i <= 12; ++i) Add({.number = i, .truck = i % 2 == 1 ? "T1" : ""});
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(std::string("stored '") + s.truck + "', '" + s.item + (alone ? "', one docket" : "', run of 12"));
            // Set to 0 so that amounts of the pass before cannot satisfy the checks.
            env.Exec_Raw(u"update ZU_SUPP_DOCK set SPD_TRAN_COST = 0, SPD_COST = 0"_s);
            if (alone) {
                Cost(1);
                Cost(2);
            } else {
                EXPECT_EQ(Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, false), 12);
            }
            // Alone, dockets 1 and 2 are enough, one of each kind.
            for (int i = 1; i <= (alone ? 2 : 12); ++i) {
                EXPECT_DOUBLE_EQ(Float(i, u"SPD_TRAN_COST"_s), i % 2 == 1 ? 375 : 500) << i;
                EXPECT_DOUBLE_EQ(Float(i, u"SPD_COST"_s), 1) << i;
            }
        }
    }
}

}  // namespace

namespace {

// Two trucks whose numbers compare equal: the same one carries the docket whether it is costed
// alone or in a run (one stored without trailing blanks first, then the lower text), and a
// number that differs only in the case of a letter beyond ASCII is found on both paths. Truck
// 1 (transporter 300's own) gives 375.00; the other owner's truck, or none, 500.00.
TEST_F(SuppDockCost, TrucksWhoseNumbersCompareEqualGiveOneCostOnEveryPath)
{
    // The second truck has another owner and no contract, so choosing it gives 500.00 and choosing
    // truck 1 gives 375.00. Ids 0 and 6 put it on either side of truck 1, as the choice must not
    // depend on the order of the rows. "T1" wins over "T1 " for having no trailing blank, and over
    // "t1" because a capital T sorts lower. A leading blank is part of the number, so " T1" finds
    // nothing.
    struct TCase {
        const char* where;
        QString trucks;  // rows besides truck 1
        QString truck_1;
        const char* docket_truck;
        double cost;
    };
    const TCase cases[] = {
        {.where = "'T1 ' before 'T1'", .trucks = "(0, 'T1 ', 999)", .truck_1 = "T1", .docket_truck = "T1", .cost = 375},
        {.where = "'T1' before 'T1 '", .trucks = "(6, 'T1 ', 999)", .truck_1 = "T1", .docket_truck = "t1", .cost = 375},
        {.where = "'t1' before 'T1'", .trucks = "(0, 't1', 999)", .truck_1 = "T1", .docket_truck = "t1", .cost = 375},
        {.where = "'t1 ' and 'T1 '", .trucks = "(0, 't1 ', 999)", .truck_1 = "T1 ", .docket_truck = "T1", .cost = 375},
        {.where = "case beyond ASCII", .trucks = "(0, 'Z9', 999)", .truck_1 = u"Ä1"_s, .docket_truck = "ä1", .cost = 375},
        {.where = "a leading blank", .trucks = "(0, 'Z9', 999)", .truck_1 = "T1", .docket_truck = " T1", .cost = 500},
    };
    for (const TCase& c : cases) {
        // Removes the second truck of the case before, whichever of the two ids it had, then gives
        // truck 1 its spelling for this case. The number is quoted by Sql_Quote as it may hold
        // letters beyond ASCII.
        env.Exec_Raw(u"delete from ZU_SUPP_DOCK; delete from ZU_SUPP_DOCK_LINES; delete from ZU_TRUCKS where TRU_ID in (0, 6);"
                     "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_OWNER) values "_s + c.trucks + u";"_s +
                     u"update ZU_TRUCKS set TRU_NO = "_s + Sql_Quote(c.truck_1) + u" where TRU_ID = 1"_s);
        for (int i = 1; i <= 12; ++i) Add({.number = i, .truck = c.docket_truck});
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(std::string(c.where) + (alone ? ", one docket" : ", run of 12"));
            env.Exec_Raw(u"update ZU_SUPP_DOCK set SPD_TRAN_COST = 0, SPD_COST = 0"_s);
            if (alone) Cost(1);
            else EXPECT_EQ(Calc_In_Bound_Tickets({u"and SPD_BRANCH_NO= 2"_s}, true, true, false), 12);
            for (int i = 1; i <= (alone ? 1 : 12); ++i) EXPECT_DOUBLE_EQ(Float(i, u"SPD_TRAN_COST"_s), c.cost) << i;
        }
    }
}

}  // namespace

namespace {

// The keyed look-up itself on both paths to the database: the same row for every spelling of
// a key, none for a key that only begins like one or is empty.
class KeyedLookUpOnPath : public ::testing::TestWithParam<TDb_Path> {};

TEST_P(KeyedLookUpOnPath, EverySpellingFindsTheSameRow)
{
    // Uses a database of its own, opened on the path given by the parameter, instead of the
    // fixture above.
    TDb_Env env(GetParam());
    env.Exec_Raw(u"insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_OWNER) values (1, 'T1 ', 10), (2, 't1', 20), (3, 'T1', 30),"
                 "(4, 'ÄB', 40), (5, ' T2', 50)"_s);
    // Three rows compare equal to "T1", and owner 30 must come back for each spelling: "T1 " loses
    // for its trailing blank and "t1" for its higher text. A key of blanks is empty after trimming
    // and finds nothing.
    struct TCase {
        const char* key;
        int owner;  // 0: none
    };
    const TCase cases[] = {
        {"T1", 30}, {"t1", 30}, {"T1  ", 30}, {" T1", 0}, {"T", 0}, {"", 0}, {"   ", 0},
        {"äb", 40}, {"ÄB ", 40}, {"T2", 0}, {" t2", 50},
    };
    TDRXQVQuery q;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.key + "'");
        const bool found = Open_By_Text_Key(q, u"select TRU_NO, TRU_OWNER from ZU_TRUCKS"_s, u"TRU_NO"_s,
                                            QString::fromUtf8(c.key));
        EXPECT_EQ(found, c.owner != 0);
        // Fields are read after a hit only, as there is no row otherwise.
        if (found) {
            EXPECT_EQ(q.FieldByName(u"TRU_OWNER"_s).AsInteger(), c.owner);
        }
    }
    // The same choice made in memory: the index maps a normalised key to a record number, and
    // among the three equal rows it must keep the one the keyed query returned, owner 30.
    Open_All(q, u"select TRU_NO, TRU_OWNER from ZU_TRUCKS"_s);
    const QHash<QString, int> rows = Index_Rows(q, u"TRU_NO"_s);
    q.SetRecNo(rows.value(Text_Key(u"t1"_s)));
    EXPECT_EQ(q.FieldByName(u"TRU_OWNER"_s).AsInteger(), 30);
}

// Runs the test once on each path and names the run after it, so a failure tells which path
// disagrees.
INSTANTIATE_TEST_SUITE_P(Paths, KeyedLookUpOnPath, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
