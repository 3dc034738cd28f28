/*
 * Runs the numbered price commands of the screen engine against demo data and compares the prices
 * they return. A command receives a list of elements, each ended by a comma: a bracketed element
 * is a literal value, a bare one names a field of the row passed along. The engine turns these
 * into plant, contract, site and date, finds the price lines in the database and, for the
 * transport commands 404 and 405, asks a hook for the distance. The later fixtures run commands
 * 414 and 401 over both database paths, mainly to fix how a day number is read.
 */
#include "dictionary/engine/price_commands.h"
#include "dictionary/engine/screen_engine.h"

#include "pricing/price/ticket_services.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/db/vars_array.h"

#include "tests/support/batch_card_fixture.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The demo's rows (order 1/1003 for customer 100 at site 1, contract 1 pricing 30MPA at 320.00,
// transport contract 1 in band mode) under an engine with an average load of 9; the site
// distances come from a fake.
class PriceCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        // Stands in for the site distance service. It notes each plant and site asked for and
        // fills the distances through the reference parameters. Site 0 gets distance 0, and the
        // return value is the status that a test chooses.
        Set_Shd_Site_Distance_Hook([this](int plant, int, int, int site, int, int& cust, int& carrier, int& actual,
                                          int& trip) {
            calls.push_back({plant, site});
            cust = site == 0 ? 0 : cust_distance;
            carrier = site == 0 ? 0 : carrier_distance;
            actual = cust;
            trip = 0;
            return distance_result;
        });
        // Built here and not with the fixture's members, so that the demo rows and the hook are in
        // place before the engine exists.
        engine.emplace();
        order.SQL.SetText(u"select * from ZU_ORDERS where COR_PLANT = 1 and COR_NUMBER = 1003"_s);
        order.Open();
    }
    // The hook captures this fixture, so it is removed before the fixture goes away. A later call
    // would otherwise reach a dead object.
    void TearDown() override { Set_Shd_Site_Distance_Hook({}); }

    double Command(int command, const QString& list) { return engine->Price_Command(command, list, 1102, order); }

    TDb_Env env;
    // Stops the time at 5 March 2025, which keeps a price that depends on today's date the same on
    // any day the tests run.
    TManual_Clock clock{Encode_Date_Time(2025, 3, 5, 9, 30, 0)};
    std::optional<TFrmManagScreen> engine;
    TDRXQVQuery order;
    int cust_distance = 25;
    int carrier_distance = 25;
    int distance_result = -2;
    std::vector<std::pair<int, int>> calls;  // plant, site
};

const QString Contract_Price_List = u"COR_ITEM,COR_PLANT,[0],COR_CUST_CODE,COR_WALKIN_BRANCH,COR_SITE,COR_REQ_DATE,"_s;

// The two arguments fill the third and the eighth element, the contract and the mirror site. The
// other seven are read from the order row.
QString Transport_List(const QString& contract, const QString& mirror_site)
{
    return u"COR_ITEM,COR_PLANT,[%1],COR_CUST_CODE,COR_WALKIN_BRANCH,COR_SITE,COR_DESTINATION,[%2],COR_REQ_DATE,"_s
        .arg(contract, mirror_site);
}

// Command 415 adds up its elements but stops after ten: the list from 1 to 11 gives 55, not 66. An
// empty list gives 0, as do 409 and 499, whatever they are given here.
TEST_F(PriceCommands, SumAndCommandsWithoutAnAdapter)
{
    struct Case {
        int command;
        QString list;
        double want;
    };
    const Case cases[] = {
        {.command = 415, .list = u"[1],[2],[3],"_s, .want = 6},
        {.command = 415, .list = u"[4],"_s, .want = 4},
        {.command = 415, .list = u""_s, .want = 0},
        {.command = 415, .list = u"[1],[2],[3],[4],[5],[6],[7],[8],[9],[10],[11],"_s, .want = 55},
        {.command = 409, .list = u"[1],[2],"_s, .want = 0},
        {.command = 499, .list = u""_s, .want = 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Command(c.command, c.list), c.want) << c.command << " " << c.list.toStdString();
}

TEST_F(PriceCommands, ContractPriceOfTheOrderWithAndWithoutIndexation)
{
    EXPECT_DOUBLE_EQ(Command(402, Contract_Price_List), 320);
    EXPECT_DOUBLE_EQ(Command(403, Contract_Price_List), 320);
}

// With no elements the plant comes from the INI file, the price list from that plant's walk-in
// entry and the date from the clock. Each wrong turn has a price of its own: 66 if plant 1 were
// used, 77 if the line dated 45800, still in the future, were taken.
TEST_F(PriceCommands, EmptyListPricesTheEmptyItemAtTheIniPlantUnderItsWalkInList)
{
    Put_INI(u"CONCRETE"_s, u"PLANT"_s, u"4"_s);
    env.Exec_Raw(u"insert into ZU_BR_PL (B_P_NUM, B_P_WALK_IN_PRICE_LIST) values (4, 14);"
                 "update ZU_BR_PL set B_P_WALK_IN_PRICE_LIST = 15 where B_P_NUM = 1;"
                 "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, "
                 "CTR_PAYMENT_TERMS) values (14, 'F', 0, 0, 0), (15, 'F', 0, 0, 0);"
                 "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                 "PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, "
                 "PRC_INDEX_PERCENT) values (14, 1, 45000, 0, '', 55, 0, 0, 0, 0, 0, 0), "
                 "(15, 1, 45000, 0, '', 66, 0, 0, 0, 0, 0, 0), (14, 1, 45800, 0, '', 77, 0, 0, 0, 0, 0, 0)"_s);
    // Dated now (5 March 2025 = 45721): the line of 45000, not the later one.
    EXPECT_DOUBLE_EQ(Command(402, u""_s), 55);
}

// The cost of a full average load of 9 is divided by 9 again to give a price per unit: 180.00 / 9
// = 20.00 at distance 25, and 90.00 / 9 = 10.00 at distance 0. With status 1 the hook still hands
// back 25, so the command itself has to discard the distance.
TEST_F(PriceCommands, TransportPriceThroughTheCustomerContractPerAverageLoad)
{
    struct Case {
        QString mirror_site;
        int result;  // of the site distance
        double want;
    };
    const Case cases[] = {
        {.mirror_site = u"1"_s, .result = -2, .want = 20.00},  // 9 x 15.00 + 9 x 25 x 0.20 = 180.00
        {.mirror_site = u"1"_s, .result = 0, .want = 20.00},   // defaults only
        {.mirror_site = u"1"_s, .result = 1, .want = 10.00},   // site not known: distance 0
        {.mirror_site = u"0"_s, .result = -1, .want = 10.00},  // 9 x 10.00 at distance 0
    };
    for (const Case& c : cases) {
        distance_result = c.result;
        calls.clear();
        EXPECT_DOUBLE_EQ(Command(404, Transport_List(u"1"_s, c.mirror_site)), c.want) << c.mirror_site.toStdString();
        // The second number is the site the engine must ask about, 0 when the mirror site is 0.
        // Comparing the whole list also shows that the service is asked exactly once per price.
        const std::pair<int, int> want_call{1, c.mirror_site == u"0"_s ? 0 : 1};
        EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{want_call}));
    }
}

// A contract number without a contract behind it gives a price of 0 and does not throw.
TEST_F(PriceCommands, TransportPriceOfAContractThatCannotBeOpenedIsZero)
{
    EXPECT_DOUBLE_EQ(Command(404, Transport_List(u"77"_s, u"1"_s)), 0);
}

TEST_F(PriceCommands, TransportPriceByTheTransportContractUsesTheCarrierDistance)
{
    // Only the customer distance is shortened and the carrier's stays at 25. The unchanged 20.00
    // shows which of the two command 405 uses.
    cust_distance = 5;
    EXPECT_DOUBLE_EQ(Command(405, Transport_List(u"1"_s, u"1"_s)), 20.00);
    EXPECT_DOUBLE_EQ(Command(405, Transport_List(u"0"_s, u"1"_s)), 0);
}

// The load is the divisor of the unit price, so 0 has to be caught first. The empty call list
// shows that the commands stop before asking for a distance.
TEST_F(PriceCommands, NoAverageLoadGivesNoTransportPrice)
{
    engine->avg_truck_size = 0;
    EXPECT_DOUBLE_EQ(Command(404, Transport_List(u"1"_s, u"1"_s)), 0);
    EXPECT_DOUBLE_EQ(Command(405, Transport_List(u"1"_s, u"1"_s)), 0);
    EXPECT_TRUE(calls.empty());
}

// A bracketed text in a numeric place throws and does not count as 0, which would pass for a real
// price. The bad element sits at the second, the ninth and the last place in turn, the ninth being
// the date of a transport list.
TEST_F(PriceCommands, ElementThatIsNotANumberEndsTheCalculation)
{
    EXPECT_THROW(Command(402, u"COR_ITEM,[abc],"_s), EDrxError);
    EXPECT_THROW(Command(404, u"COR_ITEM,COR_PLANT,[1],[1],[0],[1],[1],[1],[x],"_s), EDrxError);
    EXPECT_THROW(Command(415, u"[1],[a],"_s), EDrxError);
}

// A bracketed day counts from 1 January 1900, while the engine's day numbers start two days
// earlier, so 2 is added: 45000 becomes 45002. A date field needs no shift. For any other field
// the database product decides: 0 on SQLite, 2 on SQL Server.
TEST(PriceDateAddedDays, ByElementSourceAndProduct)
{
    struct Case {
        TVar_Source source;
        TDb_Product product;
        int want;
    };
    const Case cases[] = {
        {.source = TVar_Source::Date_Field, .product = TDb_Product::Sqlite, .want = 0},
        {.source = TVar_Source::Date_Field, .product = TDb_Product::Sql_Server, .want = 0},
        {.source = TVar_Source::Bracketed, .product = TDb_Product::Sqlite, .want = 2},
        {.source = TVar_Source::Bracketed, .product = TDb_Product::Sql_Server, .want = 2},
        {.source = TVar_Source::Other_Field, .product = TDb_Product::Sqlite, .want = 0},
        {.source = TVar_Source::Other_Field, .product = TDb_Product::Sql_Server, .want = 2},
    };
    for (const Case& c : cases) EXPECT_EQ(Price_Date_Added_Days(c.source, c.product), c.want);
}


// Command 414 against DEF_TRANS_CONTRACT 7, whose lines dated 45001 and 45003 price 11.00 and
// 33.00 per unit in the base band (distance below 10) and 12.00 from 10 on.
class DefaultTransportCommand : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        Put_INI(u"GENERAL"_s, u"DEF_TRANS_CONTRACT"_s, u"7"_s);
        env.Exec_Raw(u"insert into ZU_ITEMS (ITEM_CODE, ITM_TRNS_GRP_C) values ('30MPA', 0);"
                     "insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT, "
                     "TRC_DIST_1, TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) values (7, 1, 0, 0, 10, 20, 30, 0);"
                     "create table T_DATES (D DATETIME, N REAL);"
                     "insert into T_DATES values (45001.5, 45001.5)"_s);
        // The two versions differ in number, date and base rate, filled in as %1, %2 and %3. The
        // rates 11 and 33 therefore tell which date was used, and 12 tells that the distance left
        // the base band.
        for (const auto& [version, day, rate] : {std::tuple{1, 45001, 11}, std::tuple{2, 45003, 33}})
            env.Exec_Raw(u"insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, "
                         "TRCL_ITEM_GRP, TRCL_TRUCK_TYPE, TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, "
                         "TRCL_BASE_COST_U, TRCL_BASE_COST_F, TRCL_RNG1_COST_D, TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, "
                         "TRCL_RNG2_COST_D, TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, TRCL_RNG3_COST_D, TRCL_RNG3_COST_U, "
                         "TRCL_RNG3_COST_F, TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST) values (7, %1, %2, 0, 0, "
                         "0, 0, -1, %3, 0, 0, 12, 0, 0, 12, 0, 0, 12, 0, 0, 0, 0, 0)"_s.arg(version).arg(day).arg(rate));
        engine.emplace();
        engine->avg_truck_size = 9;
        row.SQL.SetText(u"select * from T_DATES"_s);
        row.Open();
    }

    double Command(const QString& list) { return engine->Price_Command(414, list, 0, row); }

    TDb_Env env{GetParam()};
    std::optional<TFrmManagScreen> engine;
    TDRXQVQuery row;
};

// Day 45002 still falls under the line of 45001, while 45003 meets the later line on its very
// first day. Column N holds 45001.5 and must give 11; with two days added it would be 45003.5 and
// give 33.
TEST_P(DefaultTransportCommand, BracketedDayCountsFrom1900AndARealColumnIsADayNumber)
{
    EXPECT_DOUBLE_EQ(Command(u"[30MPA],[1],[0],[45000],"_s), 11);  // day 45002
    EXPECT_DOUBLE_EQ(Command(u"[30MPA],[1],[0],[45001],"_s), 33);  // day 45003
    // A real column on the embedded database holds day numbers too.
    EXPECT_DOUBLE_EQ(Command(u"[30MPA],[1],[0],N,"_s), 11);
}

// The fifth element is the distance and may be left out, which counts as 0. A distance of 15 lies
// between the limits 10 and 20 and so takes the first range's 12.
TEST_P(DefaultTransportCommand, FourElementsPriceAtDistanceZero)
{
    const double four = Command(u"[30MPA],[1],[0],[45000],"_s);
    EXPECT_DOUBLE_EQ(four, Command(u"[30MPA],[1],[0],[45000],[0],"_s));
    EXPECT_DOUBLE_EQ(Command(u"[30MPA],[1],[0],[45000],[15],"_s), 12);
    EXPECT_THROW(Command(u"[30MPA],[1],[x],[45000],"_s), EDrxError);  // the unused third is still an integer
}

// A DATETIME column holding 45001.5: a day number, used unchanged.
TEST_P(DefaultTransportCommand, DateColumnIsUsedUnchanged)
{
    // Had the two days of a bracketed number been added here, the date would be 45003.5 and the
    // price 33.
    EXPECT_DOUBLE_EQ(Command(u"[30MPA],[1],[0],D,"_s), 11);
}

// Each test of the suite runs once over the native path and once over ODBC, with the path's name
// in the test name. Both have to read dates and reals alike.
INSTANTIATE_TEST_SUITE_P(Paths, DefaultTransportCommand, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

// Command 401 on the one-material mix of "TA" under book 0 (no plant has a book here), with
// general prices of 50 dated 45002 and 999 dated 45003 and plant 1's row of 5 dated 45002.
class TechAdditionsCommand : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        // The caches outlive a test, so they are emptied before the new rows are loaded and again
        // in TearDown.
        Reset_Code_Table_Caches();
        batch_card_fixture::Load_Batch_World(env);
        batch_card_fixture::Load_Tech_Mix(env, 45002);
        // This dearer price starts one day after the mix's other prices, so a date that is off by
        // a day changes the result from 13.75 to 251.
        batch_card_fixture::Add_Price(env, 500, 10, 0, 45003, 999);
        env.Exec_Raw(u"create table T_ROWS (ITEM CHAR(20), D DATETIME, N REAL);"
                     "insert into T_ROWS values ('TA', 45002, 45002)"_s);
        engine.emplace();
        row.SQL.SetText(u"select * from T_ROWS"_s);
        row.Open();
    }
    void TearDown() override { Reset_Code_Table_Caches(); }

    double Command(const QString& list) { return engine->Price_Command(401, list, 0, row); }

    TDb_Env env{GetParam()};
    std::optional<TFrmManagScreen> engine;
    TDRXQVQuery row;
};

// The general price and plant 1's row are added together: 50 + 5 = 55 on day 45002 and 999 + 5 =
// 1004 on day 45003. The fields D and N both hold 45002 and must be used without the two extra
// days, which would bring in the later price.
TEST_P(TechAdditionsCommand, BracketedDayCountsFrom1900AndADateColumnIsThatDay)
{
    struct Case {
        QString list;
        double want;
    };
    const Case cases[] = {
        {.list = u"ITEM,[1],[0],[45000],"_s, .want = 13.75},  // day 45002: 55 x 2000 / 1000 / 8
        {.list = u"ITEM,[1],[0],[45001],"_s, .want = 251},    // day 45003: 1004 x 2000 / 1000 / 8
        {.list = u"ITEM,[1],[0],D,"_s, .want = 13.75},
        {.list = u"ITEM,[1],[0],N,"_s, .want = 13.75},  // a real column on the embedded database: a day number
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Command(c.list), c.want) << c.list.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, TechAdditionsCommand, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
