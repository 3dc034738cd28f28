/*
 * Checks how a TDm_trn_Contracts module loads a transport contract, chooses its version by date,
 * falls back from an exact line to more general ones and works out the index factor. Helpers
 * insert contracts, lines, ranges and index values; Open or Find then sets the request and runs
 * the module, and the tests look at the result code, the current record and the statements sent.
 * Find changes the key it is given to that of the line found, so a key has to be set again before
 * it is reused as the same request. Some contracts also need a range row that matches the line.
 */
#include "pricing/contracts/dm_trn_contracts.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

constexpr TDateTime Load_Time = 46000;  // the clock while a test runs

// A 0 in a line's key stands for all plants, all item groups or all truck types.
struct TKey {
    int plant, group, truck;
};

// There is no SetUp: the member initialisers prepare each test, and Start is called only to change
// the database path.
class DmTrnContracts : public ::testing::Test {
protected:
    void Add_Contract(int number, int calc_mode = 0, int index_type = 0, int index_percent = 0)
    {
        env->Exec_Raw(u"insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT) "
                     "values (%1, %2, %3, %4)"_s.arg(number).arg(calc_mode).arg(index_type).arg(index_percent));
    }
    void Add_Line(int contract, int ver, TDateTime date, TKey k)
    {
        env->Exec_Raw(u"insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, "
                     "TRCL_TRUCK_TYPE) values (%1, %2, %3, %4, %5, %6)"_s.arg(contract).arg(ver)
                         .arg(Float_To_Str(date, u"."_s)).arg(k.plant).arg(k.group).arg(k.truck));
    }
    // A range row repeats the full key and version of the line it belongs to; there is no other
    // link between the two.
    void Add_Range(int contract, int ver, TKey k, int range)
    {
        env->Exec_Raw(u"insert into ZU_TRANS_CONT_RNG (TRCR_NUMBER, TRCR_VER, TRCR_PLANT, TRCR_ITEM_GRP, TRCR_TRUCK_TYPE, "
                     "TRCR_RANGE) values (%1, %2, %3, %4, %5, %6)"_s.arg(contract).arg(ver).arg(k.plant).arg(k.group)
                         .arg(k.truck).arg(range));
    }
    void Add_Index(int code, TDateTime date, double value)
    {
        env->Exec_Raw(u"insert into ZU_INDEX_VALUES (INXV_CODE, INXV_DATE, INXV_VALUE) values (%1, %2, %3)"_s.arg(code)
                         .arg(Float_To_Str(date, u"."_s)).arg(Float_To_Str(value, u"."_s)));
    }
    static bool Open(TDm_trn_Contracts& dm, int contract, TDateTime date)
    {
        dm.Contract_No_Req = contract;
        dm.Value_Date = date;
        return dm.OpenDm();
    }
    // The result; the request keys become the line's.
    static int Find(TDm_trn_Contracts& dm, int contract, TKey& k, int range = 0, TDateTime date = 105)
    {
        dm.Contract_No_Req = contract;
        dm.Value_Date = date;
        // Filled by the search and then dropped. The three key fields, in contrast, are passed
        // straight from the caller's key, which is how the changes reach the test.
        int calc_mode = -1;
        return dm.Find(dm.contract, dm.Price_List, k.plant, k.group, k.truck, range, calc_mode);
    }

    void Start(TDb_Path path)
    {
        clock.reset();
        env.reset();
        env = std::make_unique<TDb_Env>(path);
        clock.emplace(Load_Time);  // after the environment, which resets the clock hook
    }

    // Must stay ahead of the clock: members are created in this order, and the environment would
    // otherwise reset the clock hook after the clock was set.
    std::unique_ptr<TDb_Env> env = std::make_unique<TDb_Env>();
    std::optional<TManual_Clock> clock{Load_Time};
};

// ---------------------------------------------------------------------------------------------
// The fall-backs.

struct TFind_Case {
    const char* name;
    const char* break_down = "";
    std::vector<TKey> lines;
    TKey request;
    int expected;
    // The key as it must stand after the search. In the case without a result that is the request
    // itself, unchanged.
    TKey found = {0, 0, 0};
};

// The order of the steps for plant 17, group 3, truck 2 and a break-down of 10 is 17/3/2, 0/3/2,
// 17/3/0, 10/3/0, 0/3/0 and last 0/0/0, with results 0 to 5. All plants with the right truck type
// thus come before the plant itself with any truck type. The group is given up only in the last
// step.
const TFind_Case Find_Cases[] = {
    {.name = "exact", .lines = {{5, 3, 2}, {0, 0, 0}}, .request = {5, 3, 2}, .expected = 0, .found = {5, 3, 2}},
    {.name = "all plants, the truck type", .lines = {{0, 3, 2}, {5, 3, 0}}, .request = {5, 3, 2}, .expected = 1, .found = {0, 3, 2}},
    {.name = "the plant, every truck type", .lines = {{0, 3, 0}, {5, 3, 0}}, .request = {5, 3, 2}, .expected = 2, .found = {5, 3, 0}},
    {.name = "plant group",
     .break_down = "10",
     .lines = {{10, 3, 0}},
     .request = {17, 3, 2},
     .expected = 3,
     .found = {10, 3, 0}},
    {.name = "no break-down: no plant group", .lines = {{10, 3, 0}}, .request = {17, 3, 2}, .expected = 99, .found = {17, 3, 2}},
    {.name = "group of every plant", .lines = {{10, 3, 0}, {0, 3, 0}}, .request = {17, 3, 2}, .expected = 4, .found = {0, 3, 0}},
    {.name = "general line", .lines = {{0, 4, 0}, {0, 0, 0}}, .request = {17, 3, 2}, .expected = 5, .found = {0, 0, 0}},
};

TEST_F(DmTrnContracts, FallBacks)
{
    int contract = 0;
    for (const TFind_Case& c : Find_Cases) {
        SCOPED_TRACE(c.name);
        Put_INI(u"Concrete"_s, u"Plant_Break_Down"_s, QString::fromLatin1(c.break_down));
        Add_Contract(++contract);
        for (const TKey& k : c.lines) Add_Line(contract, 1, 100, k);
        TDm_trn_Contracts dm;
        // A copy, because the search overwrites it and the table is constant.
        TKey k = c.request;
        EXPECT_EQ(Find(dm, contract, k), c.expected);
        EXPECT_EQ(k.plant, c.found.plant);
        EXPECT_EQ(k.group, c.found.group);
        EXPECT_EQ(k.truck, c.found.truck);
    }
}

// A request met before makes its own line current again; the lines filtered, or loaded again
// after another contract, are searched afresh.
TEST_F(DmTrnContracts, ARequestMetBeforeFindsItsLineInTheLinesAsTheyAreNow)
{
    Put_INI(u"Concrete"_s, u"Plant_Break_Down"_s, QString());
    Add_Contract(1);
    Add_Line(1, 1, 100, {0, 3, 0});
    Add_Line(1, 1, 100, {0, 0, 0});
    TDm_trn_Contracts dm;
    // Takes the key by value, so every call starts from the full request, and returns the step
    // together with the item group of the record now current.
    const auto found = [&dm](TKey k) {
        const int step = Find(dm, 1, k);
        return std::pair{step, dm.Price_List.FieldByName(u"TRCL_ITEM_GRP"_s).AsInteger()};
    };
    // The two requests alternate, so in the second pass each one finds the cursor on the other's
    // line and has to move it back.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(found({5, 3, 2}), std::pair(4, 3));
        EXPECT_EQ(found({5, 7, 2}), std::pair(5, 0));
    }
    // Hides the line that answered this request before. The search must fall through to the
    // general line and not return to a remembered record; once the filter is lifted, the old
    // answer is right again.
    dm.Price_List.SetFilter(u"TRCL_ITEM_GRP = 0"_s);
    dm.Price_List.SetFiltered(true);
    EXPECT_EQ(found({5, 3, 2}), std::pair(5, 0));
    dm.Price_List.SetFiltered(false);
    EXPECT_EQ(found({5, 3, 2}), std::pair(4, 3));

    env->Exec_Raw(u"delete from ZU_TRANS_CONT_LNS where TRCL_ITEM_GRP = 3"_s);
    TKey other{5, 3, 2};
    // Failing to load contract 2 makes the module give up the lines of contract 1. Only then is
    // contract 1 read again, and the deletion above becomes visible.
    EXPECT_EQ(Find(dm, 2, other), 100);
    EXPECT_EQ(found({5, 3, 2}), std::pair(5, 0));
}

// A module forgotten after loads and searches is as a new one: its values, its queries closed,
// and the next load and search, also of the contract it held.
TEST_F(DmTrnContracts, AForgottenModuleIsAsANewOne)
{
    Put_INI(u"Concrete"_s, u"Plant_Break_Down"_s, QString());
    Add_Contract(1);
    Add_Line(1, 1, 100, {0, 3, 0});
    Add_Line(1, 2, 110, {5, 3, 0});
    // Calculation mode 2 needs ranges, so this contract also opens the range query, which Forget
    // has to close.
    Add_Contract(2, 2);
    Add_Line(2, 1, 100, {0, 0, 0});
    Add_Range(2, 1, {0, 0, 0}, 1);
    const auto values = [](const TDm_trn_Contracts& dm) {
        return std::vector<double>{double(dm.B_Contract_No), double(dm.B_Actual_Ver), dm.B_From_Date, dm.B_To_Date,
                                   double(dm.Account_no_req), double(dm.Site_no_req), double(dm.Contract_No_Req),
                                   dm.Value_Date, double(dm.Contract_No), double(dm.Active_Ver), dm.From_Date,
                                   dm.To_Date, double(dm.Hit_Counter)};
    };
    TDm_trn_Contracts used;
    for (int search = 0; search < 3; ++search) {
        TKey k{5, 3, 2};
        EXPECT_EQ(Find(used, 1, k, 0, 120), 2);
    }
    TKey ranged{5, 3, 2};
    EXPECT_EQ(Find(used, 2, ranged, 1, 120), 5);
    used.Forget();
    TDm_trn_Contracts fresh;
    EXPECT_EQ(values(used), values(fresh));
    // This pointer must still lead to the module itself after Forget. It is checked apart from the
    // values because it differs between two modules by nature.
    EXPECT_EQ(used.Dm_Trn_Contracts, &used);
    for (const TDRXQVQuery* q : {&used.contract, &used.Price_List, &used.Next_Ver_PL, &used.Trn_Rngs})
        EXPECT_FALSE(q->Active()) << q->Name.toStdString();

    struct TSearch {
        int contract;
        TKey key;
        int range;
    };
    // The first request comes twice, so the modules are compared both while loading and while
    // answering from what they hold. Contract 2 follows with a range.
    for (const TSearch& s : {TSearch{1, {5, 3, 2}, 0}, TSearch{1, {5, 3, 2}, 0}, TSearch{2, {5, 3, 2}, 1}}) {
        SCOPED_TRACE(s.contract);
        TStatement_Trace trace;
        TKey k = s.key;
        const int result = Find(used, s.contract, k, s.range, 120);
        const QStringList statements = trace.Statements();
        trace.Clear();
        TKey f = s.key;
        EXPECT_EQ(result, Find(fresh, s.contract, f, s.range, 120));
        EXPECT_EQ(statements, trace.Statements());
        EXPECT_EQ(values(used), values(fresh));
        EXPECT_EQ(std::tuple(k.plant, k.group, k.truck), std::tuple(f.plant, f.group, f.truck));
    }
}

TEST_F(DmTrnContracts, MissingContractOrLine)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, {0, 0, 0});
    TDm_trn_Contracts dm;
    TKey k{5, 3, 2};
    EXPECT_EQ(Find(dm, 2, k), 100);
    EXPECT_EQ(dm.Contract_No, 0);
    // Contract 1 exists, so the result is 99 and not 100: it loads without a version and simply
    // has no lines.
    EXPECT_EQ(Find(dm, 1, k, 0, 90), 99);  // no line dated so early
    EXPECT_EQ(dm.Active_Ver, 0);
}

// ---------------------------------------------------------------------------------------------
// Range mode.

TEST_F(DmTrnContracts, RangeRowOfTheLine)
{
    Add_Contract(1, 12);
    Add_Line(1, 1, 100, {5, 3, 0});
    Add_Range(1, 1, {5, 3, 0}, 2);
    Add_Range(1, 1, {0, 3, 0}, 3);
    TDm_trn_Contracts dm;

    TKey k{5, 3, 2};
    EXPECT_EQ(Find(dm, 1, k, 2), 2);
    EXPECT_EQ(dm.Trn_Rngs.FieldByName(u"TRCR_RANGE"_s).AsInteger(), 2);

    // Set again because the search before has turned truck type 2 into the 0 of the line.
    k = {5, 3, 2};
    EXPECT_EQ(Find(dm, 1, k, 3), 99);  // range 3 exists for another line only
    // The line was found and only its range is missing, so the key has already become the line's
    // although the result is 99.
    EXPECT_EQ(k.plant, 5);
    EXPECT_EQ(k.truck, 0);
}

TEST_F(DmTrnContracts, RangeModeWithoutRangesIsNotPriceable)
{
    Add_Contract(1, 2);
    Add_Line(1, 1, 100, {0, 0, 0});
    TDm_trn_Contracts dm;
    // A contract in range mode that has no range rows does not load at all, unlike one without a
    // version in force; Find therefore gives 100 even though a general line exists.
    EXPECT_FALSE(Open(dm, 1, 105));
    TKey k{5, 3, 2};
    EXPECT_EQ(Find(dm, 1, k), 100);
}

TEST_F(DmTrnContracts, RangesAreReadAgainWhileTheRestIsCached)
{
    Add_Contract(1, 12);
    Add_Line(1, 1, 100, {0, 0, 0});
    Add_Range(1, 1, {0, 0, 0}, 1);
    TDm_trn_Contracts dm;
    ASSERT_TRUE(Open(dm, 1, 105));
    // Added after the load, so the module can know this range only by reading the range table
    // again.
    Add_Range(1, 1, {0, 0, 0}, 2);

    TStatement_Trace trace;
    TKey k{5, 3, 2};
    // Day 106 is still inside the loaded version, so contract and lines come from memory. The one
    // statement allowed is the one that reads the ranges.
    EXPECT_EQ(Find(dm, 1, k, 2, 106), 5);
    EXPECT_EQ(trace.Statements().size(), 1) << trace.Statements().join(u"\n"_s).toStdString();
    EXPECT_EQ(trace.Count(u"ZU_TRANS_CONT_RNG"_s), 1);
}

// ---------------------------------------------------------------------------------------------
// Versions: the latest-dated line on or before the value date.

struct TVersion_Case {
    const char* name;
    TDateTime warm_date;
    TDateTime value_date;
    int expected_ver;
};

TEST_F(DmTrnContracts, VersionIsTheSameCachedAndFresh)
{
    // The warm date decides which window the module holds when the real question comes. Day 109.99
    // still belongs to version 1 and 110 exactly to version 2. A load before the first version
    // must also end its window at 100, or the question for day 100 would still find none.
    const TVersion_Case cases[] = {
        {.name = "inside the first", .warm_date = 101, .value_date = 109.99, .expected_ver = 1},
        {.name = "exactly at the next date", .warm_date = 101, .value_date = 110, .expected_ver = 2},
        {.name = "before the first", .warm_date = 90, .value_date = 95, .expected_ver = 0},
        {.name = "the first after none", .warm_date = 90, .value_date = 100, .expected_ver = 1},
        {.name = "loaded on the second, asked before it", .warm_date = 115, .value_date = 105, .expected_ver = 1},
        {.name = "loaded on the second, asked before every line", .warm_date = 115, .value_date = 95,
         .expected_ver = 0},
    };
    for (TDb_Path path : {TDb_Path::Native, TDb_Path::Odbc}) {
        Start(path);
        Add_Contract(1);
        // One contract is enough for all cases here, since they differ only in the dates asked
        // for; each case makes new modules.
        Add_Line(1, 1, 100, {0, 0, 0});
        Add_Line(1, 2, 110, {0, 0, 0});
        for (const TVersion_Case& c : cases) {
            SCOPED_TRACE(std::string(Db_Path_Name(path)) + ": " + c.name);
            TDm_trn_Contracts fresh;
            ASSERT_TRUE(Open(fresh, 1, c.value_date));
            EXPECT_EQ(fresh.Active_Ver, c.expected_ver);
            TDm_trn_Contracts warm;
            ASSERT_TRUE(Open(warm, 1, c.warm_date));
            ASSERT_TRUE(Open(warm, 1, c.value_date));
            EXPECT_EQ(warm.Active_Ver, c.expected_ver);
        }
    }
}

TEST_F(DmTrnContracts, TwoVersionsFromTheSameDayTakeTheHigher)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, {0, 0, 0});
    Add_Line(1, 2, 100, {0, 0, 0});
    Add_Line(1, 2, 100, {5, 0, 0});
    TDm_trn_Contracts dm;
    ASSERT_TRUE(Open(dm, 1, 105));
    EXPECT_EQ(dm.Active_Ver, 2);
    // Both lines of version 2 and not the one of version 1, although all three carry the same
    // date.
    EXPECT_EQ(dm.Price_List.RecordCount(), 2);
}

TEST_F(DmTrnContracts, ValueDateInsideTheWindowRunsNoStatement)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, {0, 0, 0});
    Add_Line(1, 2, 110, {0, 0, 0});
    TDm_trn_Contracts dm;
    ASSERT_TRUE(Open(dm, 1, 101));
    EXPECT_DOUBLE_EQ(dm.To_Date, 110);
    TStatement_Trace trace;
    // Asks for another date than the load did, but one before 110, so nothing has to be read.
    EXPECT_TRUE(Open(dm, 1, 109.5));
    EXPECT_EQ(trace.Statements().size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Index factor: version from day 100.

TEST_F(DmTrnContracts, IndexFactor)
{
    struct TCase {
        const char* name;
        int code;
        int share;
        bool base_value;
        double expected;
    };
    // From 200 to 210 is a rise of 5 percent: 1.05 at full share, and 1 + 0.05 * 0.01 = 1.0005 at
    // a share of 100. Without a value from before the version began there is nothing to compare
    // with, and the factor stays 1.
    const TCase cases[] = {
        {.name = "full share", .code = 1, .share = 10000, .base_value = true, .expected = 1.05},
        {.name = "hundredth share", .code = 2, .share = 100, .base_value = true, .expected = 1.0005},
        {.name = "not indexed", .code = 0, .share = 10000, .base_value = true, .expected = 1},
        {.name = "no base value", .code = 3, .share = 10000, .base_value = false, .expected = 1},
    };
    int contract = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Add_Contract(++contract, 0, c.code, c.share);
        Add_Line(contract, 1, 100.5, {0, 0, 0});
        if (c.code > 0) {
            // The time of day counts here. The version begins at 100.5, so the base is the value
            // from 100.25 and not the one from 100.75; asked at 120.6, the current value is that
            // from 120.5. Taking either 999 would spoil the factor visibly, for example 999 / 200
            // = 4.995.
            if (c.base_value) Add_Index(c.code, 100.25, 200);
            Add_Index(c.code, 100.75, 999);  // after the version began, before the date asked
            Add_Index(c.code, 120.5, 210);
            Add_Index(c.code, 120.75, 999);  // later in the day asked for
        }
        TDm_trn_Contracts dm;
        // Loading is enough before the factor is asked for; no line has to be searched first.
        ASSERT_TRUE(Open(dm, contract, 121));
        EXPECT_DOUBLE_EQ(dm.calc_auto_index(120.6), c.expected);
    }
}

}  // namespace
