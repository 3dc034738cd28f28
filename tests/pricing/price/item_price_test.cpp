/*
 * Prices ticket lines against rows written to a test database and checks the result code, price,
 * base price, payment term and contract that come back. The fixture fills the tables for each
 * test, and its helper hands a case to the calculation together with a pool of contract slots, so
 * what one call loads is there for the next. The tests share that pool between calls, and all of
 * them depend on a global rounding switch that has to be put back after use. Tests that count SQL
 * statements run on the native path alone. The last ones work without price rows and check slot
 * choice and the reading of the switch.
 */
#include "pricing/price/item_price.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

using namespace Qt::StringLiterals;

// Version 1 of every price list starts on 2024-01-01; prices are asked on 2024-03-01 and the
// clock stands in June, so the loaded versions stay valid.
const TDateTime Version_Day = Encode_Date(2024, 1, 1);
const TDateTime Price_Day = Encode_Date_Time(2024, 3, 1, 12, 0, 0);
// The walk-in list row in ZU_BR_PL is inserted with this number written out, so the two must
// change together.
constexpr int Plant = 4;
// Handed in as the term before the call. The rows below use terms of 20, 30 and 45, so an answer
// of 5 means the calculation set none.
constexpr int Untouched_Term = 5;

// One row of ZU_PRICE_LIST. The defaults give a line without discount, base contract or term of
// its own, so an entry names just what differs.
struct TLine {
    int contract;
    // Pasted between quotes into the SQL, so a quote must be doubled here: O''K is stored as O'K,
    // the code the price case asks for.
    const char* item;
    double price = 0;
    int type = 0;
    double discount = 0;
    int base_cont = 0;
    int terms = 0;
};

struct TContract {
    int number;
    // Serves lines that name no base contract themselves. Contract 2's X1 line has base_cont 0 and
    // is priced off contract 3; contract 4 has base 0, but its X2 line names 5.
    int base = 0;
    int terms = 0;
    const char* auto_index = "F";
    int index_type = 0;
    int index_percent = 0;
};

// Mode 1 prices the item through base_item, mode 2 through its rows in ZU_ITEMS_INCLUDE.
struct TItem {
    const char* code;
    int mode;
    const char* base_item = "";
    // Base item quantity per unit asked: 3 of M1R2 are 6 of A, 6 x 25 = 150. With 0 the quantity
    // asked drops out, so 7 of M1R0 cost one B300, 300.
    double ratio = 0;
};

// Builds the inserts for items that have no price line of their own. The C chain probes the depth
// limit: from C1 to C40 there are 40 items counting both ends, which still gets a price, and from
// C0 there are 41, which does not.
QString Item_Rows()
{
    QString sql;
    // SELF points at itself and LA and LB at each other, so following base items never reaches a
    // price line; the cases expect 99 for the first and 100 for the pair.
    const TItem items[] = {
        {.code = "M1R0", .mode = 1, .base_item = "B300", .ratio = 0},
        {.code = "M1R2", .mode = 1, .base_item = "A", .ratio = 2},
        {.code = "SELF", .mode = 1, .base_item = "SELF"},
        {.code = "KIT", .mode = 2},
        {.code = "EMPTYKIT", .mode = 2},
        {.code = "LA", .mode = 1, .base_item = "LB"},
        {.code = "LB", .mode = 1, .base_item = "LA"},
    };
    for (const TItem& i : items)
        sql += u"insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC) values "
               "('%1', %2, '%3', %4);"_s.arg(QLatin1String(i.code)).arg(i.mode).arg(QLatin1String(i.base_item))
                   .arg(i.ratio);
    // C0 .. C39 each priced as the next one; C40 has its own line.
    for (int i = 0; i < 40; ++i)
        sql += u"insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC) values "
               "('C%1', 1, 'C%2', 1);"_s.arg(i).arg(i + 1);
    // Of these rows just the first adds to KIT's price: 4 x 1 x 25 = 100. NOLINE has no price
    // line, and counting the 'X' row would give 200.
    sql += u"insert into ZU_ITEMS_INCLUDE values ('KIT', 'S', 'A', 1), ('KIT', 'S', 'NOLINE', 1), "
           "('KIT', 'X', 'A', 1);"_s;
    return sql;
}

class ItemPrice : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        // The switch is global and outlives a test, so the fixture does not rely on what ran
        // before.
        Round_Item_Price = true;
        const TContract contracts[] = {
            {.number = 1, .terms = 30},
            {.number = 2, .base = 3},
            {.number = 3},
            {.number = 4, .auto_index = "T", .index_type = 7, .index_percent = 10000},
            {.number = 5},
            {.number = 6, .base = 7, .terms = 20},
            {.number = 7},
            {.number = 8, .base = 3},
            {.number = 12},
            {.number = 13},
            {.number = 14},
        };
        // The item R is priced at its contract's own number, 12, 13 or 14, so the price alone
        // tells which contract was read.
        const TLine lines[] = {
            {.contract = 1, .item = "P10004", .price = 10.004},
            {.contract = 1, .item = "P0625", .price = 0.625},
            {.contract = 1, .item = "B300", .price = 300},
            {.contract = 1, .item = "A", .price = 25},
            {.contract = 1, .item = "C40", .price = 7},
            {.contract = 1, .item = "O''K", .price = 3},
            {.contract = 2, .item = "X1", .type = 1, .discount = 10},
            {.contract = 3, .item = "X1", .price = 100},
            {.contract = 4, .item = "X2", .type = 2, .discount = 5, .base_cont = 5},
            {.contract = 5, .item = "X2", .price = 100},
            {.contract = 7, .item = "T45", .price = 2, .terms = 45},
            {.contract = 8, .item = "X1", .type = 1, .discount = 120},
            {.contract = 12, .item = "R", .price = 12},
            {.contract = 13, .item = "R", .price = 13},
            {.contract = 14, .item = "R", .price = 14},
        };
        QString sql;
        for (const TContract& c : contracts)
            sql += u"insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, "
                   "CTR_INDEX_TYPE, CTR_INDEX_PERCENT, CTR_PAYMENT_TERMS) values (%1, '%2', 0, %3, %4, %5, %6);"_s
                       .arg(c.number).arg(QLatin1String(c.auto_index)).arg(c.base).arg(c.index_type)
                       .arg(c.index_percent).arg(c.terms);
        // The index columns of the line are fixed at 0, which leaves contract 4's own index
        // settings as the source for the indexed case.
        for (const TLine& l : lines)
            sql += u"insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                   "PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, "
                   "PRC_INDEX_PERCENT) values (%1, 1, %2, 0, '%3', %4, %5, %6, %7, %8, 0, 0);"_s.arg(l.contract)
                       .arg(Version_Day, 0, 'f', 6).arg(QLatin1String(l.item)).arg(l.price, 0, 'g', 15).arg(l.type)
                       .arg(l.discount).arg(l.base_cont).arg(l.terms);
        // Both values of index 7 start before the pricing day, so the indexed case has a change
        // from 100 to 110 to work with.
        sql += u"insert into ZU_INDEX_VALUES values (7, %1, 100), (7, %2, 110);"_s.arg(Version_Day, 0, 'f', 6)
                   .arg(Encode_Date(2024, 2, 1), 0, 'f', 6);
        sql += Item_Rows();
        // Site 5 is filed under branch 9, the number its case passes as walkin, while sites 3 and
        // 4 are under 0. Site 4 holds contract 0, which leaves the choice to customer 100's
        // contract 12.
        sql += u"insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, BA_CONTRACT_NUMBER) values (100, 12);"
               "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT) values "
               "(0, 100, 3, 13), (0, 100, 4, 0), (9, 100, 5, 13);"
               "insert into ZU_BR_PL (B_P_NUM, B_P_WALK_IN_PRICE_LIST) values (4, 14);"_s;
        env.Exec_Raw(sql);
    }
    void TearDown() override { Round_Item_Price = true; }

    struct TAnswer {
        int result;
        double price;
        double base;
        int term;
        int contract;
    };
    // Runs one calculation with plant and day fixed. The contract goes in and comes back through
    // the same field, because the calculation may replace it with one it looked up.
    TAnswer Price(Contract_array& pool, int contract, const QString& item, double qnt, bool index = true,
                  bool parts = true, Price_Detail_List* details = nullptr, int walkin = 0, int customer = 0,
                  int site = 0)
    {
        // A price or base of -1 in an answer means the call left it alone, as for SELF; EMPTYKIT
        // expects 0, which shows a write.
        TAnswer a{.result = -1, .price = -1, .base = -1, .term = Untouched_Term, .contract = contract};
        a.result = Calc_Item_Price_For_Ticket(walkin, customer, site, a.contract, Plant, item, Price_Day, pool, qnt,
                                              a.price, a.base, a.term, index, parts, details);
        return a;
    }

    TDb_Env env{GetParam()};
    TManual_Clock clock{Encode_Date(2024, 6, 1)};  // after the environment, which resets the clock hook
};

struct TPrice_Case {
    const char* name;
    int contract = 1;
    const char* item;
    double qnt;
    bool index = true;
    bool parts = true;
    bool round = true;
    int result;
    double price = 0;
    double base = 0;
    int term = Untouched_Term;
    bool native_only = false;  // the ODBC test driver delivers no DATETIME columns: no version start, no index
};

// Runs the same cases with ten slots and with one. With a single slot a contract and its base
// contract must share it, so a price may not depend on both staying loaded.
TEST_P(ItemPrice, PricesFromLinesBaseItemsPartsAndDiscountsAlikeWithOneSlotAndWithTen)
{
    // The unit is rounded first and the quantity applied after: 10.004 becomes 10.00, times 8 is
    // 80.00, against 80.032 unrounded. Half a cent goes to the even neighbour: 0.625 becomes 0.62,
    // times 8 is 4.96, where rounding up would give 5.04. Type 1 takes a percentage off, so 120
    // off 100 gives -20; type 2 takes an amount, 100 - 5 = 95. With the index, 756 is 8 units at
    // 94.50.
    const TPrice_Case cases[] = {
        {.name = "unit rounded before the quantity", .item = "P10004", .qnt = 8, .result = 2, .price = 80.00,
         .base = 10.004, .term = 30},
        {.name = "a return", .item = "P0625", .qnt = -8, .result = 2, .price = -4.96, .base = 0.625, .term = 30},
        {.name = "item code with a quote", .item = "O'K", .qnt = 2, .result = 2, .price = 6, .base = 3, .term = 30},
        {.name = "no rounding", .item = "P10004", .qnt = 8, .round = false, .result = 2, .price = 80.032,
         .base = 10.004, .term = 30},
        {.name = "half a cent to even", .item = "P0625", .qnt = 8, .result = 2, .price = 4.96, .base = 0.625,
         .term = 30},
        {.name = "type 1 off the base contract", .contract = 2, .item = "X1", .qnt = 10, .result = 2, .price = 900,
         .base = 90},
        {.name = "type 1 above 100 as computed", .contract = 8, .item = "X1", .qnt = 10, .result = 2, .price = -200,
         .base = -20},
        {.name = "type 2 with index", .contract = 4, .item = "X2", .qnt = 8, .result = 2, .price = 756, .base = 95,
         .native_only = true},
        {.name = "type 2 without index", .contract = 4, .item = "X2", .qnt = 8, .index = false, .result = 2,
         .price = 760, .base = 95},
        {.name = "base item, ratio 0", .item = "M1R0", .qnt = 7, .result = 2, .price = 300, .base = 300, .term = 30},
        {.name = "base item, ratio 2", .item = "M1R2", .qnt = 3, .result = 2, .price = 150, .base = 25, .term = 30},
        {.name = "base item is the item", .item = "SELF", .qnt = 1, .result = 99, .price = -1, .base = -1},
        {.name = "parts, switch on", .item = "KIT", .qnt = 4, .result = 0, .price = 100, .base = 25, .term = 30},
        {.name = "parts, switch off", .item = "KIT", .qnt = 4, .parts = false, .result = 99, .price = 100,
         .base = 25, .term = 30},
        {.name = "parts item without parts", .item = "EMPTYKIT", .qnt = 4, .result = 100, .price = 0, .base = 0},
        {.name = "40 base items deep", .item = "C1", .qnt = 2, .result = 2, .price = 14, .base = 7, .term = 30},
        {.name = "41 base items deep", .item = "C0", .qnt = 2, .result = 100, .price = -1, .base = -1},
        {.name = "base items in a loop", .item = "LA", .qnt = 2, .result = 100, .price = -1, .base = -1},
        {.name = "term of the base contract's line", .contract = 6, .item = "T45", .qnt = 1, .result = 2,
         .price = 2, .base = 2, .term = 45},
    };
    for (const int slot_count : {10, 1}) {
        // One pool serves a whole pass, so later cases also meet slots filled by earlier ones; the
        // next pass starts empty.
        Contract_array pool(slot_count);
        for (const TPrice_Case& c : cases) {
            if (c.native_only && GetParam() != TDb_Path::Native) continue;
            SCOPED_TRACE(QString(u"%1 slot(s): "_s.arg(slot_count) + QLatin1String(c.name)).toStdString());
            // Set for each case, since the one before may have switched rounding off.
            Round_Item_Price = c.round;
            const TAnswer a = Price(pool, c.contract, QLatin1String(c.item), c.qnt, c.index, c.parts);
            EXPECT_EQ(a.result, c.result);
            EXPECT_DOUBLE_EQ(a.price, c.price);
            EXPECT_DOUBLE_EQ(a.base, c.base);
            EXPECT_EQ(a.term, c.term);
            // The contract asked for comes back even where the price was taken from a base
            // contract.
            EXPECT_EQ(a.contract, c.contract);
        }
    }
}

struct TResolve_Case {
    const char* name;
    int walkin = 0;
    int customer = 100;
    int site = 0;
    // 0 means none given. 55 has no row in ZU_CONTRACTS and is expected to be looked up in the
    // same way.
    int contract = 0;
    int want_contract;
    int result = 2;
    double price = 0;
};

// An existing contract stands, even beside a site that has another. Otherwise the site's contract
// is taken, then the customer's; for a walk-in without a site the plant's list wins, although
// customer 100 has contract 12.
TEST_P(ItemPrice, ResolvesTheContractFromTheSiteTheCustomerOrThePlantsWalkInList)
{
    const TResolve_Case cases[] = {
        {.name = "missing contract, customer's", .contract = 55, .want_contract = 12, .price = 12},
        {.name = "missing contract, site without one", .site = 4, .contract = 55, .want_contract = 12, .price = 12},
        {.name = "site's", .site = 3, .want_contract = 13, .price = 13},
        {.name = "given contract stands", .site = 3, .contract = 14, .want_contract = 14, .price = 14},
        {.name = "walk-in takes the plant's list", .walkin = 9, .want_contract = 14, .price = 14},
        {.name = "walk-in site's", .walkin = 9, .site = 5, .want_contract = 13, .price = 13},
        {.name = "none anywhere", .customer = 200, .want_contract = 0, .result = 100, .price = -1},
    };
    Contract_array pool;
    for (const TResolve_Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TAnswer a = Price(pool, c.contract, u"R"_s, 1, true, true, nullptr, c.walkin, c.customer, c.site);
        EXPECT_EQ(a.contract, c.want_contract);
        EXPECT_EQ(a.result, c.result);
        EXPECT_DOUBLE_EQ(a.price, c.price);
    }
}

// Repeated pricing of the same line is added up in one record, and what could not be priced leaves
// none.
TEST_P(ItemPrice, DetailRecordsTheLinesPricedOnTopNotTheBaseContractsOrMissingParts)
{
    Contract_array pool;
    Price_Detail_List details;
    Price(pool, 2, u"X1"_s, 10, true, true, &details);
    Price(pool, 2, u"X1"_s, 10, true, true, &details);
    Price(pool, 1, u"KIT"_s, 4, true, true, &details);
    Price(pool, 1, u"LA"_s, 1, true, true, &details);

    // Four calls leave two records: X1 once for both calls, and part A of KIT. Contract 3's line,
    // NOLINE and the LA loop add nothing.
    ASSERT_EQ(details.Count(), 2);
    const TMyItem& x1 = *details.Object(0);
    EXPECT_EQ(x1.ITEM_CODE_I, u"X1"_s);
    EXPECT_EQ(x1.ref_type_2, 0);
    EXPECT_EQ(x1.ref_code_2, 2);
    EXPECT_DOUBLE_EQ(x1.Quantity, 20);
    // Amounts are in hundredths: two calls at 900.00 make 1800.00.
    EXPECT_EQ(x1.Amount_Net, 180000);
    // This stays at contract 3's 100.00, not the 90.00 left after the discount.
    EXPECT_EQ(x1.Unit_price_base, 10000);  // the base contract's base
    // The kit shows up as its part: 4 x 1 of A at 25.00 is 100.00, with A's own unit price as
    // base.
    const TMyItem& part = *details.Object(1);
    EXPECT_EQ(details.Text(1), u"A"_s);
    EXPECT_EQ(part.ref_code_2, 1);
    EXPECT_DOUBLE_EQ(part.Quantity, 4);
    EXPECT_EQ(part.Amount_Net, 10000);
    EXPECT_EQ(part.Unit_price_base, 2500);
}

TEST_P(ItemPrice, MissingPartsAndDiscountsAbove100AreTraced)
{
    // Must come before the first price call, or that call's lines would miss the file read below.
    Put_INI(u"GENERAL"_s, u"LOG_PCALC"_s, env.Path(u"pcalc.log"_s));
    Contract_array pool;
    Price(pool, 1, u"KIT"_s, 4);
    Price(pool, 1, u"KIT"_s, 4, true, false);
    Price(pool, 8, u"X1"_s, 10);
    // An ordinary discount of 10 as a counterexample: it must add no line to the two expected.
    Price(pool, 2, u"X1"_s, 10);

    const QStringList lines = Log_Messages(env.Read_Lines(u"pcalc.log"_s));
    // Step lines are written for ordinary pricing as well, so they are dropped here and what
    // remains are the warnings.
    QStringList traced;
    for (const QString& l : lines)
        if (!l.startsWith(u"Price_calc_r_start"_s) && !l.startsWith(u"Price_calc_r-after"_s)) traced << l;
    // Stops the test on a wrong count, since the next checks index both entries.
    ASSERT_EQ(traced.size(), 2) << traced.join(u'\n').toStdString();
    EXPECT_TRUE(traced[0].contains(u"KIT"_s) && traced[0].contains(u"NOLINE"_s)) << traced[0].toStdString();
    EXPECT_TRUE(traced[1].contains(u"X1"_s) && traced[1].contains(u"120"_s)) << traced[1].toStdString();
    // These two compare whole messages, so a change to the wording or number format of the step
    // lines breaks them.
    EXPECT_TRUE(lines.contains(u"Price_calc_r-after recursion2 1,A,0,2,P:100/100"_s));
    EXPECT_TRUE(lines.contains(u"Price_calc_r_start 1,KIT,No"_s));
}

INSTANTIATE_TEST_SUITE_P(Paths, ItemPrice, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return Db_Path_Name(info.param); });

// A name of its own lets these tests be instantiated for the native path alone, with the same rows
// and helper.
class ItemPriceNative : public ItemPrice {};

TEST_P(ItemPriceNative, ContractsKeptInThePoolRunNoContractStatements)
{
    Contract_array pool;
    Price(pool, 2, u"X1"_s, 10);
    // Created after the first call, whose loading of contracts 2 and 3 is not to be counted.
    TStatement_Trace trace;
    const TAnswer a = Price(pool, 2, u"X1"_s, 10);
    EXPECT_DOUBLE_EQ(a.price, 900);
    EXPECT_EQ(trace.Count(u"ZU_PRICE_LIST"_s), 0) << trace.Statements().join(u'\n').toStdString();
    EXPECT_EQ(trace.Count(u"ZU_CONTRACT_ADDITIONS"_s), 0);
}

TEST_P(ItemPriceNative, TheLeastRecentlyUsedSlotIsReused)
{
    Contract_array pool(3);
    Price(pool, 2, u"X1"_s, 10);  // contracts 2 and 3
    Price(pool, 1, u"A"_s, 1);    // the third slot
    Price(pool, 2, u"X1"_s, 10);  // 2 and 3 used again: 1 is now the oldest
    Price(pool, 12, u"R"_s, 1);   // takes the slot of 1
    TStatement_Trace trace;
    // Needs both 2 and 3, so the eviction of either would show up as a read of ZU_PRICE_LIST.
    Price(pool, 2, u"X1"_s, 10);
    EXPECT_EQ(trace.Count(u"ZU_PRICE_LIST"_s), 0) << trace.Statements().join(u'\n').toStdString();
    // Slots count from 1. The numbers are sorted because which slot holds which contract is not
    // part of the check.
    QList<int> held;
    for (int i = 1; i <= pool.Count(); ++i) held << pool[i].Contract_No;
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (QList<int>{2, 3, 12}));
}

TEST_P(ItemPriceNative, KeptLookupsAreAskedOnceAndOnlyAPoolThatKeepsThemMissesALaterChange)
{
    // Site 3 of customer 100 resolves to contract 13; M1R0 is priced as B300 (contract 1).
    const auto ask = [&](Contract_array& pool) {
        // Contract 0 forces the lookup through site 3; a given contract would bypass it.
        const TAnswer site = Price(pool, 0, u"R"_s, 1, true, true, nullptr, 0, 100, 3);
        const TAnswer item = Price(pool, 1, u"M1R0"_s, 7);
        return std::pair{site.contract, item.price};
    };
    Contract_array kept;
    kept.Keep_Lookups();
    Contract_array fresh;
    EXPECT_EQ(ask(kept), std::pair(13, 300.0));
    EXPECT_EQ(ask(fresh), std::pair(13, 300.0));
    {
        // The block ends the trace before the rows are changed below.
        TStatement_Trace trace;
        EXPECT_EQ(ask(kept), std::pair(13, 300.0));
        EXPECT_EQ(trace.Count(u"ZU_SITES"_s), 0) << trace.Statements().join(u'\n').toStdString();
        EXPECT_EQ(trace.Count(u"ZU_ITEMS"_s), 0);
        EXPECT_EQ(trace.Count(u"from ZU_CONTRACTS"_s), 0);
    }

    // Changes both lookups at once: the site now leads to 14, and M1R0, still at ratio 0, costs
    // one A, 25.
    env.Exec_Raw(u"update ZU_SITES set SITE_CONTRACT = 14 where SITE_ACCOUNT_NO = 100 and SITE_NUMBER = 3;"
                 "update ZU_ITEMS set ITM_BASE_ITEM_PRC = 'A' where ITEM_CODE = 'M1R0'"_s);
    EXPECT_EQ(ask(kept), std::pair(13, 300.0));   // the run's own view
    EXPECT_EQ(ask(fresh), std::pair(14, 25.0));   // a pool that does not keep them reads them again
    // A new pool that keeps lookups sees the new rows, so what is kept belongs to the pool and not
    // to the process.
    Contract_array next_run;
    next_run.Keep_Lookups();
    EXPECT_EQ(ask(next_run), std::pair(14, 25.0));
}

INSTANTIATE_TEST_SUITE_P(Paths, ItemPriceNative, ::testing::Values(TDb_Path::Native),
                         [](const auto& info) { return Db_Path_Name(info.param); });

// With 40 held twice, the higher slot is the answer. For an unknown contract the lowest empty slot
// is taken, and once none is empty, the slot with the highest Hit_Counter.
TEST(TrnContractSlot, TheSlotHoldingTheContractElseAnEmptyOne)
{
    Trn_Contract_array pool;
    pool[3].Contract_No = 40;
    pool[7].Contract_No = 40;
    pool[1].Contract_No = 41;
    EXPECT_EQ(Find_Trn_Contract_Slot(pool, 40), 7);
    EXPECT_EQ(Find_Trn_Contract_Slot(pool, 41), 1);
    EXPECT_EQ(Find_Trn_Contract_Slot(pool, 42), 2);
    // Fills each slot with a number from 51 up, so 42 finds neither a match nor an empty slot.
    for (int i = 1; i <= pool.Count(); ++i) pool[i].Contract_No = 50 + i;
    pool[6].Hit_Counter = 999999999;
    EXPECT_EQ(Find_Trn_Contract_Slot(pool, 42), 6);
}

// A slot not used yet counts as a new module (no contract, the oldest); choosing a slot makes
// only the module chosen.
TEST(ContractSlot, UnusedSlotsCountAsNewModules)
{
    Contract_array pool;
    // Unused slots count as holding contract 0, so all of them match and the last is returned; an
    // unknown contract gets the first instead.
    EXPECT_EQ(Find_Contract_Slot(pool, 0), pool.Count());
    EXPECT_EQ(Find_Contract_Slot(pool, 40), 1);
    pool[4].Contract_No = 40;
    EXPECT_EQ(Find_Contract_Slot(pool, 40), 4);
    EXPECT_EQ(Find_Contract_Slot(pool, 41), 1);
    // Indexing slot 4 made its module; the searches before it must not have made any.
    for (int i = 1; i <= pool.Count(); ++i) EXPECT_EQ(pool.Made(i) != nullptr, i == 4) << i;

    Contract_array three(3);
    three[1].Contract_No = 50;
    three[2].Contract_No = 51;
    three[2].Hit_Counter = 999999999;
    // The unused slot 3 is preferred even to slot 2 with its huge counter. Once 3 is filled, slot
    // 2 is the one to reuse.
    EXPECT_EQ(Find_Contract_Slot(three, 52), 3);
    three[3].Contract_No = 52;
    EXPECT_EQ(Find_Contract_Slot(three, 53), 2);
}

TEST(RoundItemPrice, ReadFromTheIniDefaultOn)
{
    struct TCase {
        const char* value;
        bool want;
    };
    // A null value stands for a file without the key, not for an empty entry.
    const TCase cases[] = {{.value = nullptr, .want = true}, {.value = "F", .want = false}, {.value = "T", .want = true}};
    TTemp_Env env;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        env.Write_Ini(c.value ? QByteArray("[CONCRETE]\nROUND_ITEM_PRICE=") + c.value + "\n" : QByteArray());
        // Starts from the opposite, so the check passes only if the call really wrote the switch.
        Round_Item_Price = !c.want;
        Init_Round_Item_Price();
        EXPECT_EQ(Round_Item_Price, c.want);
    }
    // Back to the default for tests that run later in the same process.
    Round_Item_Price = true;
}

}  // namespace
