/*
 * Checks which contract, price version and price line a TDm_Contracts module settles on, and what
 * it derives from them: transport contract, index factor and automatic additions. The fixture
 * gives each test a fresh database and a fixed clock; its helpers insert rows by raw SQL, then set
 * the module's request fields and call OpenDm or Find. The version, chain, line and index tables
 * run all their cases in one database, so each case takes contract numbers of its own to keep rows
 * apart. Several tests ask one module repeatedly, because what it keeps from an earlier load must
 * not change a later answer.
 */
#include "pricing/contracts/dm_contracts.h"

#include "foundation/config/ini_config.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

constexpr TDateTime Load_Time = 46000;  // the clock while a test runs: later than every version

// The date belongs to the version's lines, not to a table of versions: the tests write it into the
// price line added for that version.
struct TVersion {
    int ver;
    TDateTime date;
};

// A 0 in trans or base means the contract names none. The numbers are relative to the case; the
// test shifts them before inserting.
struct TChain_Link {
    int number, trans, base;
};

class DmContracts : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    // Can be called again inside a test to change the database path; everything inserted before is
    // then gone. The old clock goes before the old environment, and the old environment before the
    // new one is built, so two of them never exist at once.
    void Start(TDb_Path path = TDb_Path::Native)
    {
        clock.reset();
        env.reset();
        env = std::make_unique<TDb_Env>(path);
        clock.emplace(Load_Time);  // after the environment, which resets the clock hook
        Value_Err_Msg_Mode = 1;  // table errors go to the error log
    }
    // The defaults describe a contract without indexing, transport contract or base contract, so a
    // test names only what it is about.
    void Add_Contract(int number, const char* auto_index = "F", int trans = 0, int base = 0, int index_type = 0,
                      int index_percent = 0)
    {
        env->Exec_Raw(u"insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, "
                      "CTR_INDEX_TYPE, CTR_INDEX_PERCENT) values (%1, '%2', %3, %4, %5, %6)"_s.arg(number)
                          .arg(QLatin1String(auto_index)).arg(trans).arg(base).arg(index_type).arg(index_percent));
    }
    // The price follows from the version, so version 2 costs 20. Dates are written with a point as
    // decimal separator because they become numeric literals in the SQL text, where a comma would
    // split the value in two.
    void Add_Line(int contract, int ver, TDateTime date, int branch, const QString& item, int index = 0,
                  int index_percent = 0)
    {
        env->Exec_Raw(u"insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, "
                      "PRC_ITEM_PRICE, PRC_INDEX, PRC_INDEX_PERCENT) values (%1, %2, %3, %4, '%5', %6, %7, %8)"_s
                          .arg(contract).arg(ver).arg(Float_To_Str(date, u"."_s)).arg(branch).arg(item)
                          .arg(ver * 10).arg(index).arg(index_percent));
    }
    void Add_Index(int code, TDateTime date, double value)
    {
        env->Exec_Raw(u"insert into ZU_INDEX_VALUES (INXV_CODE, INXV_DATE, INXV_VALUE) values (%1, %2, %3)"_s
                          .arg(code).arg(Float_To_Str(date, u"."_s)).arg(Float_To_Str(value, u"."_s)));
    }
    // Writes both the link from the contract and the addition itself with quantity 1, so one call
    // is one complete addition. Give each call a new code, or the addition's own row is inserted
    // twice.
    void Add_Addition(int contract, int code)
    {
        env->Exec_Raw(u"insert into ZU_CONTRACT_ADDITIONS (CAD_CONTRACT_ID, CAD_ADDITION_CODE) values (%1, %2)"_s
                          .arg(contract).arg(code));
        env->Exec_Raw(u"insert into ZU_AUTO_ADDITIONS (AAD_ADDITION_CODE, AAD_ADDITION_QNT) values (%1, 1)"_s.arg(code));
    }
    // Sets only the contract and the date. Other request fields keep what the module already
    // holds, which is what lets a second call on the same module test its cached state.
    static bool Open(TDm_Contracts& dm, int contract, TDateTime date)
    {
        dm.Contract_No_Req = contract;
        dm.Value_Date = date;
        return dm.OpenDm();
    }
    // No OpenDm is needed first: the search loads the requested contract itself. The default date
    // 105 falls between the version dates 100 and 110 used throughout. Item and plant are passed
    // as local copies, so the caller's values stay as they were whatever the search does to them.
    static int Find(TDm_Contracts& dm, int contract, int plant, const QString& item, TDateTime date = 105)
    {
        dm.Contract_No_Req = contract;
        dm.Value_Date = date;
        QString i = item;
        int p = plant;
        return dm.Find(dm.contract, dm.Price_List, i, p);
    }

    // Declared before the clock, so it is destroyed after it, the same order that Start keeps.
    std::unique_ptr<TDb_Env> env;
    std::optional<TManual_Clock> clock;
};

// ---------------------------------------------------------------------------------------------
// Versions by date: a module loaded before (warm) answers as a fresh one does.

struct TVersion_Case {
    const char* name;
    std::vector<TVersion> versions;
    // Chosen so that the first load leaves a different version, or a window with another end, than
    // the second question needs.
    TDateTime warm_date;  // the date of an earlier load of the same module
    TDateTime value_date;
    // 0 means that no version is in force yet.
    int expected_ver;
};

// Dates count in days. A moment 0.00005 day (about 4 seconds) before version 2 already takes
// version 2, while 109.9998, about 17 seconds before it, still takes version 1. The date decides
// and not the number: with versions 1, 2 and 3 dated 100, 130 and 120, day 125 belongs to version
// 3, so a window loaded on day 110 has to end at 120 and not at 130.
const TVersion_Case Version_Cases[] = {
    {.name = "within the next version's tolerance",
     .versions = {{1, 100}, {2, 110}},
     .warm_date = 105,
     .value_date = 110 - 0.00005,
     .expected_ver = 2},
    {.name = "exactly at the next version's date",
     .versions = {{1, 100}, {2, 110}},
     .warm_date = 105,
     .value_date = 110,
     .expected_ver = 2},
    {.name = "before the tolerance", .versions = {{1, 100}, {2, 110}}, .warm_date = 105, .value_date = 109.9998, .expected_ver = 1},
    {.name = "numbered out of date order",
     .versions = {{1, 120}, {2, 100}},
     .warm_date = 125,
     .value_date = 105,
     .expected_ver = 2},
    {.name = "a later number dated before the next one",
     .versions = {{1, 100}, {2, 130}, {3, 120}},
     .warm_date = 110,
     .value_date = 125,
     .expected_ver = 3},
    {.name = "no version yet, the first one within tolerance",
     .versions = {{1, 100}},
     .warm_date = 90,
     .value_date = 100 - 0.00005,
     .expected_ver = 1},
    {.name = "no version dated so early", .versions = {{1, 100}, {2, 110}}, .warm_date = 80, .value_date = 90, .expected_ver = 0},
    {.name = "loaded on a later version, asked before it",
     .versions = {{1, 100}, {2, 110}},
     .warm_date = 115,
     .value_date = 105,
     .expected_ver = 1},
    {.name = "loaded on a later version, asked before every version",
     .versions = {{1, 100}, {2, 110}},
     .warm_date = 115,
     .value_date = 90,
     .expected_ver = 0},
};

TEST_F(DmContracts, VersionByDateIsTheSameCachedAndFresh)
{
    for (TDb_Path path : {TDb_Path::Native, TDb_Path::Odbc}) {
        Start(path);
        // Counts from 0 again for each path, because Start has just created an empty database.
        int contract = 0;
        for (const TVersion_Case& c : Version_Cases) {
            SCOPED_TRACE(std::string(Db_Path_Name(path)) + ": " + c.name);
            Add_Contract(++contract);
            for (const TVersion& v : c.versions) Add_Line(contract, v.ver, v.date, 0, u"A"_s);

            TDm_Contracts fresh;
            ASSERT_TRUE(Open(fresh, contract, c.value_date));
            EXPECT_EQ(fresh.Active_Ver, c.expected_ver);
            // Each version of a case has a single line, so more than one record would mean that
            // lines of another version were loaded too. Having no version still counts as a
            // successful load, only with an empty list.
            EXPECT_EQ(fresh.Price_List.RecordCount(), c.expected_ver == 0 ? 0 : 1);

            TDm_Contracts warm;
            ASSERT_TRUE(Open(warm, contract, c.warm_date));
            // The second load on the same module is the one under test: it must notice when the
            // value date has left the window kept from the first, in either direction.
            ASSERT_TRUE(Open(warm, contract, c.value_date));
            EXPECT_EQ(warm.Active_Ver, c.expected_ver);
            // Without a version the list is empty and there is no record to read the number from.
            if (c.expected_ver > 0) {
                EXPECT_EQ(warm.Price_List.FieldByName(u"PRC_VER"_s).AsInteger(), c.expected_ver);
            }
        }
    }
}

TEST_F(DmContracts, UndatedLineOfAVersionDoesNotWidenItsWindow)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, 0, u"B"_s);
    Add_Line(1, 2, 110, 0, u"B"_s);
    // Written out by hand because Add_Line always gives a date. Item A also sorts ahead of B, so
    // the undated line can come first among the lines of version 2.
    env->Exec_Raw(u"insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE) "
                  "values (1, 2, NULL, 0, 'A', 20)"_s);
    TDm_Contracts dm;
    ASSERT_TRUE(Open(dm, 1, 115));
    ASSERT_EQ(dm.Active_Ver, 2);
    // Version 2 starts on 110 by its dated line. If the missing date counted as 0, its window
    // would reach down to day 0 and 105 would wrongly stay with version 2.
    ASSERT_TRUE(Open(dm, 1, 105));
    EXPECT_EQ(dm.Active_Ver, 1);
    EXPECT_EQ(dm.Price_List.RecordCount(), 1);
}

TEST_F(DmContracts, ValueDateInsideTheWindowRunsNoStatement)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, 0, u"A"_s);
    Add_Line(1, 2, 110, 0, u"A"_s);
    TDm_Contracts dm;
    ASSERT_TRUE(Open(dm, 1, 101));
    EXPECT_DOUBLE_EQ(dm.From_Date, 100);
    EXPECT_DOUBLE_EQ(dm.To_Date, 110);

    // Created after the first load, so it records only what the next two calls send to the
    // database.
    TStatement_Trace trace;
    QString item = u"A"_s;
    int plant = 1;
    // Plant 1 has no line of its own and gets the plant-0 line, which is result 2. The search uses
    // the lines already in memory.
    EXPECT_EQ(dm.Find(dm.contract, dm.Price_List, item, plant), 2);
    // Just outside the tolerance before 110, so this is close to the last moment that version 1
    // can still answer from the cache.
    dm.Value_Date = 109.9998;
    EXPECT_TRUE(dm.OpenDm());
    EXPECT_EQ(trace.Statements().size(), 0) << trace.Statements().join(u"\n"_s).toStdString();
    EXPECT_EQ(dm.Active_Ver, 1);
}

TEST_F(DmContracts, NoVersionFindsNoLine)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, 0, u"A"_s);
    TDm_Contracts dm;
    // The contract exists but its first version starts on 100, so the result is 99, no line; 100
    // is kept for a contract that cannot be loaded.
    EXPECT_EQ(Find(dm, 1, 0, u"A"_s, 90), 99);
    EXPECT_EQ(dm.Active_Ver, 0);
    EXPECT_EQ(dm.Hit_Counter, 999999998);
}

// ---------------------------------------------------------------------------------------------
// Transport contract along the base chain.

struct TChain_Case {
    const char* name;
    std::vector<TChain_Link> contracts;  // the first is the one loaded
    int expected_trans;
    // Whether the walk must leave one entry about the chain in the error log.
    bool reported;
};

// The walk stops at the first contract that has a transport contract, the loaded one included. A
// base that does not exist ends it quietly with 0, while a loop is reported. In the last case 1
// leads to 2, 3 and back to 2, so the loop never returns to the start; comparing only with the
// first contract would not end it.
const TChain_Case Chain_Cases[] = {
    {.name = "own", .contracts = {{1, 7, 2}, {2, 9, 0}}, .expected_trans = 7, .reported = false},
    {.name = "base of the base", .contracts = {{1, 0, 2}, {2, 0, 3}, {3, 9, 0}}, .expected_trans = 9, .reported = false},
    {.name = "first met", .contracts = {{1, 0, 2}, {2, 5, 3}, {3, 9, 0}}, .expected_trans = 5, .reported = false},
    {.name = "missing base", .contracts = {{1, 0, 50}}, .expected_trans = 0, .reported = false},
    {.name = "back to itself", .contracts = {{1, 0, 2}, {2, 0, 1}}, .expected_trans = 0, .reported = true},
    {.name = "loop further on", .contracts = {{1, 0, 2}, {2, 0, 3}, {3, 0, 2}}, .expected_trans = 0, .reported = true},
};

TEST_F(DmContracts, TransportContractAlongTheBaseChain)
{
    int offset = 0;
    for (const TChain_Case& c : Chain_Cases) {
        SCOPED_TRACE(c.name);
        offset += 100;
        // Moves the case into its own hundred: in the first case contract 1 becomes 101 and
        // transport contract 7 becomes 107. 0 has to stay 0, as it means none.
        auto number = [&](int n) { return n > 0 ? n + offset : n; };
        for (const TChain_Link& l : c.contracts) Add_Contract(number(l.number), "F", number(l.trans), number(l.base));
        // The log runs on through all cases, so each case is judged by how many entries it adds.
        const qsizetype reports_before = Log_Messages(env->Error_Log()).filter(u"base contract chain"_s).size();
        TDm_Contracts dm;
        ASSERT_TRUE(Open(dm, number(1), 105));
        EXPECT_EQ(dm.Trans_contract_no, number(c.expected_trans));
        const QStringList errors = Log_Messages(env->Error_Log());
        EXPECT_EQ(errors.filter(u"base contract chain"_s).size() - reports_before, c.reported ? 1 : 0)
            << errors.join(u"\n"_s).toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Line search.

struct TLine {
    int branch;
    const char* item;
};

// Results of the search: 0 is a line of the plant itself, 1 of its plant group, 2 a line for all
// plants (branch 0), 10 a mask and 99 nothing. The found line is compared only for results up to
// 10.
struct TFind_Case {
    const char* name;
    const char* break_down = "";
    std::vector<TLine> lines;
    int plant;
    const char* item;
    int expected;
    TLine found = {0, ""};
};

const TFind_Case Find_Cases[] = {
    {.name = "plant line", .lines = {{0, "X"}, {123, "X"}}, .plant = 123, .item = "X", .expected = 0, .found = {123, "X"}},
    {.name = "plant group",
     .break_down = "100",
     .lines = {{0, "X"}, {100, "X"}},
     .plant = 123,
     .item = "X",
     .expected = 1,
     .found = {100, "X"}},
    {.name = "no break-down: all plants", .lines = {{0, "X"}, {100, "X"}}, .plant = 123, .item = "X", .expected = 2, .found = {0, "X"}},
    {.name = "no break-down, no plant-0 line", .lines = {{100, "X"}}, .plant = 123, .item = "X", .expected = 99},
    {.name = "better mask",
     .lines = {{0, "12??5"}, {0, "123?5"}},
     .plant = 5,
     .item = "12345",
     .expected = 10,
     .found = {0, "123?5"}},
    {.name = "mask of another plant ignored",
     .lines = {{7, "123?5"}, {0, "12??5"}},
     .plant = 5,
     .item = "12345",
     .expected = 10,
     .found = {0, "12??5"}},
    {.name = "mask of the plant", .lines = {{0, "12??5"}, {5, "123?5"}}, .plant = 5, .item = "12345", .expected = 10, .found = {5, "123?5"}},
    {.name = "tie goes to the first in key order",
     .lines = {{0, "1?3?5"}, {0, "12??5"}},
     .plant = 5,
     .item = "12345",
     .expected = 10,
     .found = {0, "12??5"}},
    {.name = "only question marks", .lines = {{0, "?????"}}, .plant = 5, .item = "12345", .expected = 99},
    {.name = "trailing blanks of the line", .lines = {{5, "X  "}}, .plant = 5, .item = "X", .expected = 0, .found = {5, "X  "}},
    {.name = "trailing blanks of the item", .lines = {{0, "X"}}, .plant = 5, .item = "X  ", .expected = 2, .found = {0, "X"}},
    {.name = "case counts", .lines = {{5, "x"}, {0, "X"}}, .plant = 5, .item = "X", .expected = 2, .found = {0, "X"}},
    {.name = "of two lines alike without trailing blanks, the first in key order",
     .lines = {{5, "X  "}, {5, "X"}},
     .plant = 5,
     .item = "X",
     .expected = 0,
     .found = {5, "X"}},
};

TEST_F(DmContracts, FindsTheLineForItemAndPlant)
{
    int contract = 0;
    for (const TFind_Case& c : Find_Cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, also when empty, so that the break-down of the case before does not
        // carry over.
        Put_INI(u"Concrete"_s, u"Plant_Break_Down"_s, QString::fromLatin1(c.break_down));
        Add_Contract(++contract);
        for (const TLine& l : c.lines) Add_Line(contract, 1, 100, l.branch, QString::fromLatin1(l.item));
        TDm_Contracts dm;
        // The first search of the loaded lines and the many after it find alike.
        for (int search = 1; search <= 40; ++search) {
            SCOPED_TRACE(search);
            EXPECT_EQ(Find(dm, contract, c.plant, QString::fromLatin1(c.item)), c.expected);
            // A hit leaves 0 here, whichever step found it; a search without a result leaves the
            // large number.
            EXPECT_EQ(dm.Hit_Counter, c.expected <= 10 ? 0 : 999999998);
            if (c.expected <= 10) {
                EXPECT_EQ(dm.Price_List.FieldByName(u"PRC_BRANCH"_s).AsInteger(), c.found.branch);
                EXPECT_EQ(dm.Price_List.FieldByName(u"PRC_ITEM"_s).AsString(), QString::fromLatin1(c.found.item));
            }
            // Moves the cursor off the line where the list has several, so the next search has to
            // position it again and cannot pass by leaving it in place.
            dm.Price_List.Last();
        }
    }
}

// One module searches the lines of the contract it holds now, also after another one was
// searched and the cursor moved.
TEST_F(DmContracts, SearchesTheLinesOfTheContractLoadedNow)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, 5, u"A"_s);
    Add_Line(1, 1, 100, 0, u"B"_s);
    Add_Contract(2);
    Add_Line(2, 1, 100, 5, u"B"_s);
    TDm_Contracts dm;
    // Contract 1 has B only for all plants, hence 2. The same question to contract 2 below gives
    // 0, so an answer remembered from here would show.
    EXPECT_EQ(Find(dm, 1, 5, u"B"_s), 2);
    dm.Price_List.Last();
    EXPECT_EQ(Find(dm, 1, 5, u"A"_s), 0);
    EXPECT_EQ(dm.Price_List.FieldByName(u"PRC_ITEM"_s).AsString(), u"A"_s);
    EXPECT_EQ(Find(dm, 2, 5, u"B"_s), 0);
    EXPECT_EQ(dm.Price_List.FieldByName(u"PRC_NUMBER"_s).AsInteger(), 2);
    // Item A exists only in contract 1; finding it here would mean that the lines searched are
    // still those of the earlier contract.
    EXPECT_EQ(Find(dm, 2, 5, u"A"_s), 99);
    EXPECT_EQ(Find(dm, 1, 5, u"A"_s), 0);
    EXPECT_EQ(dm.Price_List.FieldByName(u"PRC_NUMBER"_s).AsInteger(), 1);
}

// Every value a module holds, as numbers.
std::vector<double> Values(const TDm_Contracts& dm)
{
    // Whole numbers become doubles so that one vector comparison covers everything. A value added
    // to the module has to be added here too, or the test of Forget does not notice when it is
    // left over.
    return {double(dm.B_Contract_No), double(dm.B_Actual_Ver), dm.B_From_Date, dm.B_To_Date, double(dm.auto_index_type),
            double(dm.Walkin_Branch_req), double(dm.Account_no_req), double(dm.Site_no_req), double(dm.Contract_No_Req),
            double(dm.Base_Contract_no_req), dm.Value_Date, double(dm.Walkin_Branch), double(dm.Account_no),
            double(dm.Site_no), double(dm.Contract_No), double(dm.Trans_contract_no), double(dm.Base_Contract_no),
            double(dm.Active_Ver), double(dm.Base_Active_Ver), dm.From_Date, dm.To_Date, double(dm.num_of_auto_add),
            double(dm.Hit_Counter)};
}

// A module forgotten after loads and searches is as a new one: its values, its queries closed,
// and the next load and searches, also of the contract it held.
TEST_F(DmContracts, AForgottenModuleIsAsANewOne)
{
    // Transport contract, index, share, addition and a second version are all filled in, so that
    // the load leaves many values different from those of a new module and Forget has something to
    // clear.
    Add_Contract(1, "T", 7, 0, 4, 50);
    Add_Line(1, 1, 100, 5, u"A"_s);
    Add_Line(1, 2, 110, 0, u"B"_s);
    Add_Addition(1, 3);
    Add_Contract(2);
    Add_Line(2, 1, 100, 0, u"A"_s);
    TDm_Contracts used;
    for (int search = 0; search < 40; ++search) EXPECT_EQ(Find(used, 1, 5, u"A"_s), 0);
    used.Forget();
    TDm_Contracts fresh;
    EXPECT_EQ(Values(used), Values(fresh));
    for (const TDRXQVQuery* q : {&used.contract, &used.Price_List, &used.Next_Ver_PL, &used.Account, &used.Site,
                                 &used.cont_additions})
        EXPECT_FALSE(q->Active()) << q->Name.toStdString();

    struct TSearch {
        int contract, plant;
        QString item;
    };
    // Goes to another contract first, then back to the one held before Forget. Both hits and
    // misses occur: contract 2 has no B, and contract 1 has A for plant 5 but not for plant 3.
    for (const TSearch& s : {TSearch{2, 5, u"A"_s}, TSearch{2, 5, u"B"_s}, TSearch{1, 5, u"A"_s}, TSearch{1, 3, u"A"_s}}) {
        SCOPED_TRACE(s.contract * 100 + s.plant);
        TStatement_Trace trace;
        const int result = Find(used, s.contract, s.plant, s.item);
        const QStringList statements = trace.Statements();
        // One trace serves both modules in turn; without clearing it the second list would also
        // contain the statements of the first.
        trace.Clear();
        EXPECT_EQ(result, Find(fresh, s.contract, s.plant, s.item));
        // Equal results are not enough: data that survived Forget would show here as a statement
        // the used module did not need to run.
        EXPECT_EQ(statements, trace.Statements());
        EXPECT_EQ(Values(used), Values(fresh));
        if (result <= 10) {
            EXPECT_EQ(used.Price_List.RecNo(), fresh.Price_List.RecNo());
        }
    }
}

// The contract of a site, else of the customer (never for a walk-in customer).
TEST_F(DmContracts, ResolvesTheContractFromSiteAndCustomer)
{
    struct TCase {
        const char* name;
        int walkin, customer, site;
        int expected;  // 0: none resolved
    };
    // The walk-in branch is part of the site's key. Site 1 of customer 7 leads to contract 11
    // under branch 0 but to 13 under branch 3. A site contract of 0 counts as none, and only then,
    // or when the site row is missing, does the customer's contract 12 step in.
    const TCase cases[] = {
        {.name = "site's contract", .walkin = 0, .customer = 7, .site = 1, .expected = 11},
        {.name = "site without one: the customer's", .walkin = 0, .customer = 7, .site = 2, .expected = 12},
        {.name = "no site row: the customer's", .walkin = 0, .customer = 7, .site = 9, .expected = 12},
        {.name = "walk-in site's contract", .walkin = 3, .customer = 7, .site = 1, .expected = 13},
        {.name = "walk-in never takes the customer's", .walkin = 3, .customer = 7, .site = 2, .expected = 0},
    };
    for (int n : {11, 12, 13}) Add_Contract(n);
    env->Exec_Raw(u"insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, BA_CONTRACT_NUMBER) values (7, 12)"_s);
    env->Exec_Raw(u"insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT) values "
                  "(0, 7, 1, 11), (0, 7, 2, 0), (3, 7, 1, 13), (3, 7, 2, 0)"_s);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDm_Contracts dm;
        // The contract number is deliberately left unset, so the module has to work it out from
        // these three.
        dm.Walkin_Branch_req = c.walkin;
        dm.Account_no_req = c.customer;
        dm.Site_no_req = c.site;
        dm.Value_Date = 105;
        EXPECT_EQ(dm.OpenDm(), c.expected != 0);
        EXPECT_EQ(dm.Contract_No, c.expected);
        // The number found is also written back into the request field.
        EXPECT_EQ(dm.Contract_No_Req, c.expected);
    }
}

TEST_F(DmContracts, MissingContractIsNotPriceable)
{
    TDm_Contracts dm;
    EXPECT_EQ(Find(dm, 5, 1, u"X"_s), 100);
    EXPECT_EQ(dm.Contract_No, 0);
}

TEST(MatchItemMask, ScoresEqualPositions)
{
    struct TCase {
        const char* item;
        const char* mask;
        int score;
    };
    const TCase cases[] = {
        {.item = "12345", .mask = "12??5", .score = 3},  {.item = "12345", .mask = "123?5", .score = 4},
        {.item = "12345", .mask = "12345", .score = 0},  {.item = "12345", .mask = "13??5", .score = -1},
        {.item = "123", .mask = "12?45", .score = 2},    {.item = "12345", .mask = "?????", .score = 0},
        {.item = "12345", .mask = "?2", .score = 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Match_Item_Mask(QString::fromLatin1(c.item), QString::fromLatin1(c.mask)), c.score)
            << c.item << " / " << c.mask;
}

// ---------------------------------------------------------------------------------------------
// Index factor: version from day 100, index 4 at 100 on day 95 and at `current` on day 105.

struct TIndex_Case {
    // The contract's share counts in ten-thousandths: 10000 passes on the whole change of the
    // index, 100 a hundredth of it. A line_code other than 0 only says that the line carries the
    // index; the test puts in the case's own code.
    const char* name;
    const char* auto_index;
    int contract_share;
    int line_code = 0;
    int line_share = 0;
    double current;
    bool base_value = true;
    double expected;
};

// An index going from 100 to 110 gives 1.1 at full share and 1 + 0.1 * 0.01 = 1.001 at a
// hundredth. The line's own share replaces the contract's: 100 on the line against 10000 on the
// contract gives 1.001. Where the direction is not allowed, the letter is not T, U or D, or the
// base value is missing, the factor is 1.
const TIndex_Case Index_Cases[] = {
    {.name = "full share", .auto_index = "T", .contract_share = 10000, .current = 110, .expected = 1.1},
    {.name = "hundredth share", .auto_index = "T", .contract_share = 100, .current = 110, .expected = 1.001},
    {.name = "line's own index and share",
     .auto_index = "T",
     .contract_share = 10000,
     .line_code = 4,
     .line_share = 100,
     .current = 110,
     .expected = 1.001},
    {.name = "upward only, index fell", .auto_index = "U", .contract_share = 10000, .current = 90, .expected = 1},
    {.name = "upward only, index rose", .auto_index = "U", .contract_share = 10000, .current = 110, .expected = 1.1},
    {.name = "downward only, index fell", .auto_index = "D", .contract_share = 10000, .current = 90, .expected = 0.9},
    {.name = "downward only, index rose", .auto_index = "D", .contract_share = 10000, .current = 110, .expected = 1},
    {.name = "not indexed", .auto_index = "F", .contract_share = 10000, .current = 110, .expected = 1},
    {.name = "empty", .auto_index = "", .contract_share = 10000, .current = 110, .expected = 1},
    {.name = "other letter", .auto_index = "X", .contract_share = 10000, .current = 110, .expected = 1},
    {.name = "no base value", .auto_index = "T", .contract_share = 10000, .current = 110, .base_value = false, .expected = 1},
};

TEST_F(DmContracts, IndexFactor)
{
    int contract = 0;
    for (const TIndex_Case& c : Index_Cases) {
        SCOPED_TRACE(c.name);
        const int code = ++contract;  // an index of its own
        // The code goes either to the contract or to the line, so the case with the line's index
        // cannot pass by reading the contract's.
        Add_Contract(contract, c.auto_index, 0, 0, c.line_code == 0 ? code : 0, c.contract_share);
        Add_Line(contract, 1, 100, 0, u"A"_s, c.line_code == 0 ? 0 : code, c.line_share);
        if (c.base_value) Add_Index(code, 95, 100);
        Add_Index(code, 105, c.current);
        Add_Index(code, 111, 500);  // after the day asked for
        TDm_Contracts dm;
        // Has to come before the factor: it loads the version, whose date 100 picks the base value
        // of day 95, and makes the line current that may carry its own index.
        ASSERT_EQ(Find(dm, contract, 1, u"A"_s), 2);
        EXPECT_DOUBLE_EQ(dm.calc_auto_index(110.75), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Automatic additions.

TEST_F(DmContracts, FailedLoadKeepsNoAdditionsOfThePreviousContract)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, 0, u"A"_s);
    Add_Addition(1, 31);
    Add_Addition(1, 32);
    TDm_Contracts dm;
    ASSERT_TRUE(Open(dm, 1, 105));
    ASSERT_EQ(dm.num_of_auto_add, 2);

    // Contract 2 was never inserted, so the load fails after a good one. The two additions of
    // contract 1 must go as well, or they would be charged under no contract.
    EXPECT_FALSE(Open(dm, 2, 105));
    EXPECT_EQ(dm.Contract_No, 0);
    EXPECT_EQ(dm.num_of_auto_add, 0);
    EXPECT_TRUE(!dm.cont_additions.Active() || dm.cont_additions.IsEmpty());
}

TEST_F(DmContracts, AdditionsThatCannotBeReadAreReported)
{
    Add_Contract(1);
    Add_Line(1, 1, 100, 0, u"A"_s);
    Add_Addition(1, 31);
    // Makes reading the additions fail while contract and lines can still be read. The load then
    // succeeds with no additions, and the single log entry is the only sign of it.
    env->Exec_Raw(u"drop table ZU_AUTO_ADDITIONS"_s);
    TDm_Contracts dm;
    EXPECT_TRUE(Open(dm, 1, 105));
    EXPECT_EQ(dm.Contract_No, 1);
    EXPECT_EQ(dm.num_of_auto_add, 0);
    EXPECT_EQ(Log_Messages(env->Error_Log()).filter(u"automatic additions"_s).size(), 1);
}

}  // namespace
