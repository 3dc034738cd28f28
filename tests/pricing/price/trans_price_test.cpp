/*
 * Checks the transport charge calculation and the rule that spares one small load per order, both
 * against rows written into a test database. The price tests write a contract and a line, run
 * Calc_Trans_Price through Calc and compare what comes back, including values the call must leave
 * alone. The pools keep a contract once it is opened, so a test that rewrites rows has to take new
 * pools before the next call. The partial-load tests insert tickets and then ask against one
 * cache, where the total and the mark kept from one question decide the next answer.
 */
#include "pricing/price/trans_price.h"

#include "pricing/price/ship_dock_price.h"

#include "foundation/params/code_tables.h"
#include "foundation/util/date_time.h"

#include "tests/pricing/price/trans_contract_rows.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using namespace trans_rows;

// What one call is given (outputs are seeded with junk so that every write shows).
struct TCall {
    // Designated initializers have to follow the declaration order, so moving a field here breaks
    // the calls that name it in the old place.
    int distance = 0;
    int group = 3;
    double quantity = 8;
    TDateTime arrival = 0, departure = 0;
    // -1 asks for the missing quantity to be worked out from the line minimum. From 0 up the value
    // is taken as given, so 0 means that nothing is charged for a partial load.
    double partial_qnt = -1;
    // -1 asks for the minutes between arrival and departure less the allowance. From 0 up the
    // value is charged as it stands, with no allowance taken off.
    int wait_minutes = -1;
    int contract = 0;
    // When off, the line minimum is ignored: 6.5 units stay 6.5, and partial_qnt and min_qnt keep
    // what they held before the call.
    bool min_switch = true;
};

struct TOut {
    bool result = false;
    int group = 0, truck_type = 0, contract = 0;
    double quantity = 0, partial_qnt = 0;
    // A 77 found here after the call means that the output was not written, so a test can tell an
    // untouched value from a real 0.
    double trans_amount = 77, partial_amount = 77, wait_amount = 77;
    double trans_base = 77, partial_base = 77, wait_base = 77;
    int wait_minutes = 0, min_qnt = 77;
    // Starts as true, since false is what a call without a partial load has to write.
    bool partial_flag = true;
};

TDateTime At(int hour, int min, int sec = 0)
{
    // A TDateTime counts days, so the time is added as a fraction of one: 12:00 adds 0.5.
    return Value_Date + Encode_Time(hour, min, sec);
}

class TransPrice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The caches are shared by the whole process while each test has its own database, so
        // tables read by an earlier test must be dropped before the first lookup.
        Reset_Code_Table_Caches();
        Round_Item_Price = true;
        // Describes how a line of table 311 is cut up: ITEM_CODE from position 1, ITEM_PART from
        // 11 and ITEM_WAIT from 21, each 10 characters wide. The Pack calls in the tests write
        // their texts at these same positions, so the two must be changed together.
        env.Exec_Raw(u"insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (311, 'TRAN TABLE', 311);"
                     "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values"
                     " (311, 1, 'ITEM_CODE', 4, 1, 10), (311, 2, 'ITEM_PART', 4, 11, 10),"
                     " (311, 3, 'ITEM_WAIT', 4, 21, 10);"_s);
    }
    void TearDown() override
    {
        Reset_Code_Table_Caches();
        // One test switches the rounding off; without this, tests that run later in the same
        // process would see unrounded amounts.
        Round_Item_Price = true;
    }

    void Add_Contract(const TContract& c) { trans_rows::Add_Contract(env, c); }
    void Add_Line(const TLine& l) { trans_rows::Add_Line(env, l); }
    // A customer contract with one price line per item.
    void Add_Price_Contract(int number, const std::vector<std::pair<QString, double>>& prices)
    {
        env.Exec_Raw(u"insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BASE_CONT, CTR_PAYMENT_TERMS) values (%1, 0, 30)"_s
                         .arg(number));
        for (const auto& [item, price] : prices)
            env.Exec_Raw(u"insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, "
                         "PRC_ITEM_PRICE, PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, "
                         "PRC_INDEX) values (%1, 1, %2, 0, '%3', %4, 0, 0, 0, 0, 0)"_s.arg(number).arg(Line_Date)
                             .arg(item).arg(price));
    }

    // Fills the in/out values first, because the function reads and overwrites the same variables:
    // the wanted group goes in and the key of the line found comes out. The transport contract is
    // fixed at 7 and the plant at 5. Truck type 2 is asked for, so a 0 found there afterwards was
    // taken from the line.
    TOut Calc(const TCall& c)
    {
        TOut o;
        o.group = c.group;
        o.truck_type = 2;
        o.contract = c.contract;
        o.quantity = c.quantity;
        o.partial_qnt = c.partial_qnt;
        o.wait_minutes = c.wait_minutes;
        o.result = Calc_Trans_Price(c.distance, 7, 5, o.group, o.truck_type, o.contract, o.quantity, Value_Date,
                                    c.arrival, c.departure, *trn_pool, *pool, o.partial_qnt, o.trans_amount,
                                    o.partial_amount, o.wait_amount, o.trans_base, o.partial_base, o.wait_base,
                                    o.wait_minutes, o.min_qnt, o.partial_flag, c.min_switch);
        return o;
    }

    // Fresh pools, as a new price run has (nothing loaded).
    void New_Run()
    {
        trn_pool = std::make_unique<Trn_Contract_array>();
        pool = std::make_unique<Contract_array>();
    }
    // Contract 7 and its lines written anew.
    void Replace_Contract(const TContract& c, const TLine& l)
    {
        // Rows of ZU_TRANS_CONT_RNG are not deleted here, so a test that loops over several range
        // tables would have to clear them itself.
        env.Exec_Raw(u"delete from ZU_TRANS_CONT; delete from ZU_TRANS_CONT_LNS"_s);
        // Needed along with the new rows: a pool that had already opened contract 7 would go on
        // pricing with the old ones.
        New_Run();
        Add_Contract(c);
        Add_Line(l);
    }

    // Declared before the pools, so it is constructed ahead of them and destroyed after them.
    TDb_Env env;
    std::unique_ptr<Trn_Contract_array> trn_pool = std::make_unique<Trn_Contract_array>();
    std::unique_ptr<Contract_array> pool = std::make_unique<Contract_array>();
};

TEST_F(TransPrice, AmountFollowsTheModesFormula)
{
    // Mode 0 adds up the bands the distance runs through, mode 1 applies only the band it falls
    // in. A distance equal to a limit still belongs to the band that ends there: progressive at 10
    // stops after 40 + (40 + 10) = 90, without the 16 that opens the next part. Distances beyond
    // the last limit are priced too, not refused. Without an index the base equals the amount.
    struct {
        const char* name;
        int mode;
        TLine line;
        int distance;
        double quantity;
        double want;
    } const cases[] = {
        // 40 + (40 + 10) + 16 + (40 + 10) + 8 + (20 + 5)
        {.name = "progressive, 25", .mode = 0, .line = Example, .distance = 25, .quantity = 8, .want = 189},
        // 1 x 8 + 0.5 x 25 x 8 + 1 x 25
        {.name = "band, 25", .mode = 1, .line = Example, .distance = 25, .quantity = 8, .want = 133},
        {.name = "band, on the first limit", .mode = 1, .line = Example, .distance = 10, .quantity = 8, .want = 90},
        {.name = "progressive, on the first limit", .mode = 0, .line = Example, .distance = 10, .quantity = 8,
         .want = 90},
        {.name = "progressive, 0", .mode = 0, .line = Example, .distance = 0, .quantity = 8, .want = 40},
        {.name = "progressive, on the last limit", .mode = 0, .line = Distinct, .distance = 30, .quantity = 10,
         .want = 180},
        {.name = "progressive, beyond the last limit", .mode = 0, .line = Distinct, .distance = 35, .quantity = 10,
         .want = 260},
        {.name = "band, beyond the last limit", .mode = 1, .line = Distinct, .distance = 35, .quantity = 10,
         .want = 320},
        {.name = "band, in RNG1", .mode = 1, .line = Distinct, .distance = 15, .quantity = 10, .want = 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replace_Contract({.mode = c.mode}, c.line);
        const TOut o = Calc({.distance = c.distance, .quantity = c.quantity});
        EXPECT_TRUE(o.result);
        EXPECT_DOUBLE_EQ(o.trans_amount, c.want);
        EXPECT_DOUBLE_EQ(o.trans_base, c.want);
    }
}

TEST_F(TransPrice, RangeModeTakesTheRowOfTheDistance)
{
    // Mode 2 reads its costs from ZU_TRANS_CONT_RNG instead of the line's own rates. For distance
    // 25 the row with range 25 applies, 4 x 8 + 15 = 47; the row for 20 would give 9 x 8 + 9 = 81.
    // The line is still needed, as it supplies the keys by which the range rows are found.
    Add_Contract({.mode = 2});
    Add_Line({});
    env.Exec_Raw(u"insert into ZU_TRANS_CONT_RNG (TRCR_NUMBER, TRCR_VER, TRCR_PLANT, TRCR_ITEM_GRP, TRCR_TRUCK_TYPE, "
                 "TRCR_RANGE, TRCR_UNIT_COST, TRCR_FIXED_COST) values (7, 1, 0, 3, 0, 20, 9, 9), "
                 "(7, 1, 0, 3, 0, 25, 4, 15)"_s);
    const TOut o = Calc({.distance = 25, .quantity = 8});
    EXPECT_TRUE(o.result);
    EXPECT_DOUBLE_EQ(o.trans_amount, 47);
    EXPECT_EQ(o.group, 3);
    EXPECT_EQ(o.truck_type, 0);  // the line's keys
}

TEST_F(TransPrice, AnUnknownModeDigitIsReportedAndGivesNoAmount)
{
    // Must exist before the call, so that the message reported during it is collected.
    TMessage_Capture messages;
    Add_Contract({.mode = 3});
    Add_Line({.wait_cost = 60});
    // The transport amount is set to 0 and the result is false, yet the call does not stop there:
    // 30 minutes at 60 an hour still give a waiting amount of 30.
    const TOut o = Calc({.distance = 25, .wait_minutes = 30});
    EXPECT_FALSE(o.result);
    EXPECT_EQ(o.trans_amount, 0);
    EXPECT_EQ(o.trans_base, 0);
    EXPECT_EQ(o.wait_amount, 30);  // the rest of the charges still runs
    EXPECT_EQ(messages.lines,
              QStringList{u"Wrong Calc. type for transportation , [Contract/Plant/Item Group/Truck Type] : [7/5/3/0]"_s});
}

TEST_F(TransPrice, NoLineGivesZerosAndMinutesMinusOne)
{
    Add_Contract({});
    // The only line is for group 4, so asking for group 3 finds the contract but no line. Each
    // amount and base must then be cleared from 77 to 0. The given partial quantity 2 is cleared
    // as well, and the given 40 minutes become -1, while the quantity keeps its 8.
    Add_Line({.group = 4, .d = {5}});
    {
        const TOut o = Calc({.group = 3, .partial_qnt = 2, .wait_minutes = 40});
        EXPECT_FALSE(o.result);
        EXPECT_EQ(o.trans_amount, 0);
        EXPECT_EQ(o.partial_amount, 0);
        EXPECT_EQ(o.wait_amount, 0);
        EXPECT_EQ(o.trans_base, 0);
        EXPECT_EQ(o.partial_base, 0);
        EXPECT_EQ(o.wait_base, 0);
        EXPECT_EQ(o.partial_qnt, 0);
        EXPECT_EQ(o.wait_minutes, -1);
        EXPECT_FALSE(o.partial_flag);
        EXPECT_EQ(o.quantity, 8);
    }
    env.Exec_Raw(u"delete from ZU_TRANS_CONT"_s);  // no contract at all
    // The contract was opened by the call above, so only fresh pools make the next call notice
    // that its row is gone.
    New_Run();
    const TOut o = Calc({.group = 4});
    EXPECT_FALSE(o.result);
    EXPECT_EQ(o.wait_minutes, -1);
}

TEST_F(TransPrice, MinimumQuantityAndPartialLoad)
{
    // A load below the minimum of 8 is handled in one of two ways, chosen by partial_cost. With -1
    // the quantity itself is raised: 6.5 becomes 8 and 8 x 10 = 80 is charged, with no partial
    // amount. With 20 the quantity stays at 6.5, which costs 65, and the missing 1.5 units cost
    // 1.5 x 20 = 30 on top. The missing quantity is reported both ways. The expected 8 - 7.9 is
    // written as a subtraction because its double differs from the literal 0.1 by more than
    // EXPECT_DOUBLE_EQ allows.
    struct {
        const char* name;
        double partial_cost;
        double quantity;
        bool min_switch;
        double want_quantity, want_partial, want_partial_amount, want_partial_base, want_amount;
        bool want_flag;
        int want_min_qnt;
    } const cases[] = {
        {.name = "charged as the minimum", .partial_cost = -1, .quantity = 6.5, .min_switch = true,
         .want_quantity = 8, .want_partial = 1.5, .want_partial_amount = 0, .want_partial_base = 0, .want_amount = 80,
         .want_flag = true, .want_min_qnt = 8},
        {.name = "charge per missing unit", .partial_cost = 20, .quantity = 6.5, .min_switch = true,
         .want_quantity = 6.5, .want_partial = 1.5, .want_partial_amount = 30, .want_partial_base = 20,
         .want_amount = 65, .want_flag = true, .want_min_qnt = 8},
        {.name = "7.9 is raised", .partial_cost = -1, .quantity = 7.9, .min_switch = true, .want_quantity = 8,
         .want_partial = 8 - 7.9, .want_partial_amount = 0, .want_partial_base = 0, .want_amount = 80,
         .want_flag = true, .want_min_qnt = 8},
        {.name = "8.0 is not", .partial_cost = -1, .quantity = 8, .min_switch = true, .want_quantity = 8,
         .want_partial = 0, .want_partial_amount = 0, .want_partial_base = 0, .want_amount = 80, .want_flag = false,
         .want_min_qnt = 8},
        {.name = "full load with a charge per unit", .partial_cost = 20, .quantity = 9, .min_switch = true,
         .want_quantity = 9, .want_partial = 0, .want_partial_amount = 0, .want_partial_base = 0, .want_amount = 90,
         .want_flag = false, .want_min_qnt = 8},
        {.name = "minimum switch off", .partial_cost = -1, .quantity = 6.5, .min_switch = false,
         .want_quantity = 6.5, .want_partial = -1, .want_partial_amount = 0, .want_partial_base = 0,
         .want_amount = 65, .want_flag = false, .want_min_qnt = 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replace_Contract({}, {.min_qnt = 8, .partial_cost = c.partial_cost, .d = {10}});
        const TOut o = Calc({.quantity = c.quantity, .min_switch = c.min_switch});
        EXPECT_TRUE(o.result);
        EXPECT_DOUBLE_EQ(o.quantity, c.want_quantity);
        EXPECT_DOUBLE_EQ(o.partial_qnt, c.want_partial);
        EXPECT_DOUBLE_EQ(o.partial_amount, c.want_partial_amount);
        EXPECT_DOUBLE_EQ(o.partial_base, c.want_partial_base);
        EXPECT_DOUBLE_EQ(o.trans_amount, c.want_amount);
        EXPECT_EQ(o.partial_flag, c.want_flag);
        EXPECT_EQ(o.min_qnt, c.want_min_qnt);
    }
}

TEST_F(TransPrice, AGivenPartialQuantityIsUsedAsItStands)
{
    Add_Contract({});
    // By itself this line would give a missing quantity of 8 - 6.5 = 1.5 and a charge of 30. The
    // two calls show that a given 0 or 1 takes the place of that 1.5, so the second charge is 1 x
    // 20.
    Add_Line({.min_qnt = 8, .partial_cost = 20, .d = {10}});
    const TOut spared = Calc({.quantity = 6.5, .partial_qnt = 0});  // the load spared in the run
    EXPECT_EQ(spared.partial_qnt, 0);
    EXPECT_EQ(spared.partial_amount, 0);
    EXPECT_FALSE(spared.partial_flag);
    const TOut given = Calc({.quantity = 6.5, .partial_qnt = 1});
    EXPECT_DOUBLE_EQ(given.partial_amount, 20);
    EXPECT_TRUE(given.partial_flag);
}

TEST_F(TransPrice, NothingToCarryStillPricesTheWaiting)
{
    // Quantity 0 skips the transport and partial-load steps altogether. That is why account 600
    // does not replace contract 500, and why partial_qnt stays at -1 instead of becoming the full
    // 8 missing units. The waiting is still charged: 45 minutes at 60 an hour are 45.
    Add_Contract({.account_no = 600});
    Add_Line({.min_qnt = 8, .partial_cost = 20, .d = {10}, .wait_cost = 60});
    const TOut o = Calc({.quantity = 0, .arrival = At(10, 0), .departure = At(10, 45), .contract = 500});
    EXPECT_FALSE(o.result);
    EXPECT_EQ(o.trans_amount, 0);
    EXPECT_EQ(o.partial_qnt, -1);
    EXPECT_EQ(o.partial_amount, 0);
    EXPECT_FALSE(o.partial_flag);
    EXPECT_EQ(o.min_qnt, 77);       // the switch is off for the rest
    EXPECT_EQ(o.contract, 500);     // the item contract is not replaced
    EXPECT_EQ(o.wait_minutes, 45);
    EXPECT_DOUBLE_EQ(o.wait_amount, 45);
}

TEST_F(TransPrice, WaitingMinutesAndAmount)
{
    // Without given minutes the charge covers the stay less wait_base less wait_unit x quantity:
    // 90 - 30 - 3 x 8 = 36 minutes, and 36 / 60 x 120 = 72. Stay and allowance are each rounded to
    // whole minutes with halves going to the even number, so 19.5 becomes 20 but 22.5 becomes 22.
    // The stay of 19.5 minutes is tried from two start times, since the day fractions may leave
    // different binary remainders. A result of 0 minutes also clears the base.
    struct {
        const char* name;
        int wait_base, wait_unit;
        double quantity;
        TDateTime arrival, departure;
        int given_minutes;
        int want_minutes;
        double want_amount, want_base;
    } const cases[] = {
        // 90 - 30 - 24
        {.name = "the worked example", .wait_base = 30, .wait_unit = 3, .quantity = 8, .arrival = At(10, 0),
         .departure = At(11, 30), .given_minutes = -1, .want_minutes = 36, .want_amount = 72, .want_base = 120},
        {.name = "allowance 19.5 goes to 20", .wait_base = 30, .wait_unit = 3, .quantity = 6.5, .arrival = At(10, 0),
         .departure = At(11, 30), .given_minutes = -1, .want_minutes = 40, .want_amount = 80, .want_base = 120},
        {.name = "allowance 22.5 goes to 22", .wait_base = 30, .wait_unit = 3, .quantity = 7.5, .arrival = At(10, 0),
         .departure = At(11, 30), .given_minutes = -1, .want_minutes = 38, .want_amount = 76, .want_base = 120},
        {.name = "a stay of 19.5 minutes is 20", .wait_base = 0, .wait_unit = 0, .quantity = 8, .arrival = At(10, 0),
         .departure = At(10, 19, 30), .given_minutes = -1, .want_minutes = 20, .want_amount = 40, .want_base = 120},
        {.name = "19.5 minutes from 00:08", .wait_base = 0, .wait_unit = 0, .quantity = 8, .arrival = At(0, 8),
         .departure = At(0, 27, 30), .given_minutes = -1, .want_minutes = 20, .want_amount = 40, .want_base = 120},
        {.name = "a stay of 22.5 minutes is 22", .wait_base = 0, .wait_unit = 0, .quantity = 8, .arrival = At(10, 0),
         .departure = At(10, 22, 30), .given_minutes = -1, .want_minutes = 22, .want_amount = 44, .want_base = 120},
        {.name = "within the allowance", .wait_base = 30, .wait_unit = 3, .quantity = 8, .arrival = At(10, 0),
         .departure = At(10, 54), .given_minutes = -1, .want_minutes = 0, .want_amount = 0, .want_base = 0},
        {.name = "departure before arrival", .wait_base = 0, .wait_unit = 0, .quantity = 8, .arrival = At(11, 0),
         .departure = At(10, 0), .given_minutes = -1, .want_minutes = 0, .want_amount = 0, .want_base = 0},
        {.name = "no departure", .wait_base = 0, .wait_unit = 0, .quantity = 8, .arrival = -0.5, .departure = 0,
         .given_minutes = -1, .want_minutes = 0, .want_amount = 0, .want_base = 0},
        {.name = "given 0", .wait_base = 0, .wait_unit = 0, .quantity = 8, .arrival = At(10, 0),
         .departure = At(11, 30), .given_minutes = 0, .want_minutes = 0, .want_amount = 0, .want_base = 0},
        {.name = "given 45", .wait_base = 30, .wait_unit = 3, .quantity = 8, .arrival = At(10, 0),
         .departure = At(11, 30), .given_minutes = 45, .want_minutes = 45, .want_amount = 90, .want_base = 120},
    };
    // In the case without a departure the arrival is -0.5, so plain subtraction would give a stay
    // of half a day. The expected 0 therefore depends on the check for a departure of 0, not on
    // the order of the two times.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replace_Contract({}, {.d = {1}, .wait_base = c.wait_base, .wait_unit = c.wait_unit, .wait_cost = 120});
        const TOut o = Calc({.quantity = c.quantity, .arrival = c.arrival, .departure = c.departure,
                             .wait_minutes = c.given_minutes});
        EXPECT_EQ(o.wait_minutes, c.want_minutes);
        EXPECT_DOUBLE_EQ(o.wait_amount, c.want_amount);
        EXPECT_DOUBLE_EQ(o.wait_base, c.want_base);
    }
}

TEST_F(TransPrice, IndexMovesAmountsButNotBases)
{
    // Factor 1 + (210 - 200) x 10000 / (10000 x 200) = 1.05.
    env.Exec_Raw(u"insert into ZU_INDEX_VALUES (INXV_CODE, INXV_DATE, INXV_VALUE) values (4, %1, 200), (4, %2, 210)"_s
                     .arg(Line_Date).arg(Value_Date - 1));
    Add_Contract({.index_type = 4, .index_percent = 10000});
    // A partial cost of 20 keeps the quantity at 6.5, so the transport amount before the index is
    // 1.265 x 6.5 = 8.2225.
    Add_Line({.min_qnt = 8, .partial_cost = 20, .d = {1.265}, .wait_cost = 120});
    // The given 36 minutes cost 36 / 60 x 120 = 72, and the index makes that 75.6. The waiting
    // base stays at the hourly rate of 120, just as the partial base stays at 20 per unit.
    const TCall call{.quantity = 6.5, .wait_minutes = 36};  // A = 8.2225
    const TOut o = Calc(call);
    EXPECT_DOUBLE_EQ(o.trans_base, 8.22);        // R(8.2225)
    EXPECT_DOUBLE_EQ(o.trans_amount, 8.63);      // R(8.633625)
    EXPECT_DOUBLE_EQ(o.partial_amount, 31.5);    // 20 x 1.5 x 1.05, not rounded
    EXPECT_DOUBLE_EQ(o.partial_base, 20);
    EXPECT_DOUBLE_EQ(o.wait_amount, 75.6);
    EXPECT_DOUBLE_EQ(o.wait_base, 120);

    // The pools are not renewed, so this also shows that the flag counts at the time of each call
    // and not when the contract is opened.
    Round_Item_Price = false;
    const TOut raw = Calc(call);
    EXPECT_DOUBLE_EQ(raw.trans_base, 8.2225);
    EXPECT_DOUBLE_EQ(raw.trans_amount, 8.2225 * 1.05);
}

TEST_F(TransPrice, AHalfCentOfTheDecimalAmountGoesAwayFromZero)
{
    // The rounding has to work on the decimal value and not on the stored double: 2.675 is held
    // slightly below itself and would otherwise drop to 2.67. The exact half 0.125 tells the
    // direction, since rounding to even would give 0.12. 6.0125 lies below the half cent and must
    // stay at 6.01.
    struct {
        double rate, quantity, want;
    } const cases[] = {
        {.rate = 1.205, .quantity = 5, .want = 6.03},  // 6.025, as a double just below
        {.rate = 0.125, .quantity = 1, .want = 0.13},
        {.rate = 2.675, .quantity = 1, .want = 2.68},
        {.rate = 1.2025, .quantity = 5, .want = 6.01},  // 6.0125
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        Replace_Contract({}, {.d = {c.rate}});
        const TOut o = Calc({.quantity = c.quantity});
        EXPECT_DOUBLE_EQ(o.trans_base, c.want);
        EXPECT_DOUBLE_EQ(o.trans_amount, c.want);
    }
}

TEST_F(TransPrice, TransportAsAnItemIsPricedUnderTheItemContract)
{
    // The code line is stored under the transport group, here 3, and names one item each for the
    // transport, the partial load and the waiting.
    Insert_Code_Line(311, 3, u"mixer"_s, Pack({{1, u"TRN"_s}, {11, u"PART"_s}, {21, u"WAIT"_s}}));
    // Both contracts price the same three items differently, so each amount shows which contract
    // was used.
    Add_Price_Contract(500, {{u"TRN"_s, 2.5}, {u"PART"_s, 4}, {u"WAIT"_s, 50}});
    Add_Price_Contract(600, {{u"TRN"_s, 3}, {u"PART"_s, 5}, {u"WAIT"_s, 60}});
    // With 10 added to the mode, the formula's result is a count of units and the item's price is
    // the money: 6.5 x 2.5 = 16.25 under contract 500 and 6.5 x 3 = 19.5 under 600. The base is
    // then the item price. What moves the second case to contract 600 is its account number, not
    // its mode.
    struct {
        const char* name;
        TContract contract;
        int want_contract;
        double want_amount, want_base, want_partial, want_wait;
    } const cases[] = {
        // The formula counts 6.5 units of TRN; partial 1.5 PART; 36 minutes are 0.6 hours of WAIT.
        {.name = "under the given contract", .contract = {.mode = 10}, .want_contract = 500, .want_amount = 16.25,
         .want_base = 2.5, .want_partial = 6, .want_wait = 30},
        {.name = "under the transport contract's account", .contract = {.mode = 11, .account_no = 600},
         .want_contract = 600, .want_amount = 19.5, .want_base = 3, .want_partial = 7.5, .want_wait = 36},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Costs of 0 leave the prices of the partial load and the waiting to their items. A
        // partial cost of 0 does not raise the quantity as -1 does, so 6.5 units are counted and
        // 1.5 are missing.
        Replace_Contract(c.contract, {.min_qnt = 8, .partial_cost = 0, .d = {1}, .wait_cost = 0});
        const TOut o = Calc({.quantity = 6.5, .wait_minutes = 36, .contract = 500});
        EXPECT_TRUE(o.result);
        EXPECT_EQ(o.contract, c.want_contract);
        EXPECT_DOUBLE_EQ(o.trans_amount, c.want_amount);
        EXPECT_DOUBLE_EQ(o.trans_base, c.want_base);
        EXPECT_DOUBLE_EQ(o.partial_qnt, 1.5);
        EXPECT_DOUBLE_EQ(o.partial_amount, c.want_partial);
        EXPECT_TRUE(o.partial_flag);
        EXPECT_DOUBLE_EQ(o.wait_amount, c.want_wait);
    }
}

TEST_F(TransPrice, RangeModeAsAnItemPricesTheChargedQuantity)
{
    Insert_Code_Line(311, 3, u"mixer"_s, Pack({{1, u"TRN"_s}}));
    Add_Price_Contract(500, {{u"TRN"_s, 2.5}});
    Add_Contract({.mode = 12});
    // The partial cost of -1 raises 6.5 to 8 before the range row is applied. The row's unit cost
    // of 1 and fixed cost of 0 then give 8 units, and 8 x 2.5 = 20; the unraised load would come
    // to 16.25.
    Add_Line({.min_qnt = 8, .partial_cost = -1});
    env.Exec_Raw(u"insert into ZU_TRANS_CONT_RNG (TRCR_NUMBER, TRCR_VER, TRCR_PLANT, TRCR_ITEM_GRP, TRCR_TRUCK_TYPE, "
                 "TRCR_RANGE, TRCR_UNIT_COST, TRCR_FIXED_COST) values (7, 1, 0, 3, 0, 25, 1, 0)"_s);
    const TOut o = Calc({.distance = 25, .quantity = 6.5, .contract = 500});
    EXPECT_DOUBLE_EQ(o.trans_amount, 20);  // 8 charged units
    EXPECT_DOUBLE_EQ(o.trans_base, 2.5);
}

TEST_F(TransPrice, AccountNumberReplacesTheContractAlsoWithoutItems)
{
    // Mode 0 prices by the line's own rate, 8 x 1 = 8, and involves no item. The caller's contract
    // number is still overwritten with the account number.
    Add_Contract({.mode = 0, .account_no = 600});
    Add_Line({.d = {1}});
    const TOut o = Calc({.contract = 500});
    EXPECT_EQ(o.contract, 600);
    EXPECT_DOUBLE_EQ(o.trans_amount, 8);
}

TEST_F(TransPrice, AnItemWithoutAPriceOrAGroupWithoutItemsGivesZero)
{
    // Group 3 names an item that contract 500 has no price for. Unlike a missing line, neither
    // this nor a group without items makes the result false: the line was found, and only its
    // price is 0.
    Insert_Code_Line(311, 3, u"mixer"_s, Pack({{1, u"NOPRICE"_s}}));
    Add_Price_Contract(500, {{u"TRN"_s, 2.5}});
    Add_Contract({.mode = 10});
    Add_Line({.d = {1}});
    Add_Line({.group = 6, .d = {1}});  // group 6 has no line in table 311
    for (int group : {3, 6}) {
        SCOPED_TRACE(group);
        const TOut o = Calc({.group = group, .contract = 500});
        EXPECT_TRUE(o.result);
        EXPECT_EQ(o.trans_amount, 0);
        EXPECT_EQ(o.trans_base, 0);
    }
}

// The orders of a price run: tickets of ZU_SHIP_DOCK and the run's order cache.
class PartialLoad : public ::testing::Test {
protected:
    struct TTicket {
        int number;
        int order;
        double qnt;
        int day;
        // A value other than 0 says that this load's partial charge was already billed, so it does
        // not count as the spared one.
        double partial_cust = 0;
        int invoice_branch = 0;
    };
    void Add(const TTicket& t)
    {
        env.Exec_Raw(u"insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_ORDER_PLANT, SHD_ORDER_NO, SHD_QNT, SHD_DATE, "
                     "SHD_PARTIAL_TRAN_CUST, SHD_INVOICE_BRANCH) values (1, %1, 1, %2, %3, %4, %5, %6)"_s.arg(t.number)
                         .arg(t.order).arg(t.qnt).arg(Day(t.day)).arg(t.partial_cust).arg(t.invoice_branch));
    }
    // Half a day is added for noon, so tickets of the same day carry exactly the same value and
    // neither is earlier than the other.
    static TDateTime Day(int day) { return Encode_Date(2024, 3, day) + 0.5; }
    // Asks for plant 1 with 8 as the quantity of a full load. The ticket's own quantity is not
    // passed, so the answer rests on the order's total, its earlier tickets and the cache.
    bool Ask(int order, int day, double min_daily = 15)
    {
        return Is_Partial_Load_Ticket(1, order, 8, min_daily, Day(day), cache);
    }

    TDb_Env env;
    // Stands for the memory of one run: one entry per order, keyed by plant and order number, with
    // the total and the mark that a load was spared.
    TOwned_String_List<Torder_rec> cache;
};

TEST_F(PartialLoad, TheFirstSmallLoadOfALargeEnoughOrderIsSparedOnce)
{
    Add({.number = 1, .order = 10, .qnt = 8, .day = 1});
    Add({.number = 2, .order = 10, .qnt = 8, .day = 2});
    Add({.number = 3, .order = 10, .qnt = 3, .day = 3});
    // The total 8 + 8 + 3 = 19 reaches the daily minimum of 15, and both earlier loads are full,
    // so this is the first small one. The answer also sets the mark in the cache, which is why the
    // same question gets a no the second time.
    EXPECT_TRUE(Ask(10, 3));
    EXPECT_FALSE(Ask(10, 3));
    ASSERT_EQ(cache.Count(), 1);
    EXPECT_EQ(cache.Text(0), u"1-10"_s);
    EXPECT_EQ(cache.Object(0)->Order_Total_qnt, 19);
    EXPECT_TRUE(cache.Object(0)->first_partial_removed);
}

TEST_F(PartialLoad, AnEarlierSpareableLoadMeansThisOneIsNotSpared)
{
    // Only an earlier load that is small, not empty, not charged and not cancelled uses up the
    // order's one spared load. The other tickets add up to 8 + 8 + 4 = 20, so the daily minimum of
    // 15 is met whatever the earlier ticket counts for.
    struct {
        const char* name;
        TTicket earlier;
        bool want;
    } const cases[] = {
        {.name = "earlier small load", .earlier = {.number = 1, .order = 0, .qnt = 3, .day = 1}, .want = false},
        {.name = "earlier load was charged", .earlier = {.number = 1, .order = 0, .qnt = 3, .day = 1,
                                                         .partial_cust = 12.5}, .want = true},
        {.name = "earlier load is cancelled", .earlier = {.number = 1, .order = 0, .qnt = 3, .day = 1,
                                                          .invoice_branch = 999999999}, .want = true},
        {.name = "earlier load is full", .earlier = {.number = 1, .order = 0, .qnt = 8, .day = 1}, .want = true},
        {.name = "earlier load is empty", .earlier = {.number = 1, .order = 0, .qnt = 0, .day = 1}, .want = true},
        {.name = "small load on the same day", .earlier = {.number = 1, .order = 0, .qnt = 3, .day = 4},
         .want = true},
    };
    int order = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an order of its own, because the cache lives through the whole loop and a
        // spared order would refuse the next question. Ten ticket numbers per order, such as 210
        // to 219 for order 21, keep the numbers apart.
        ++order;
        TTicket earlier = c.earlier;
        earlier.number = order * 10;
        earlier.order = order;
        Add(earlier);
        Add({.number = order * 10 + 1, .order = order, .qnt = 8, .day = 2});
        Add({.number = order * 10 + 2, .order = order, .qnt = 8, .day = 3});
        Add({.number = order * 10 + 3, .order = order, .qnt = 4, .day = 4});
        EXPECT_EQ(Ask(order, 4), c.want);
    }
}

TEST_F(PartialLoad, AnOrderBelowTheDailyMinimumIsNeverSparedAndItsTotalIsReadOnce)
{
    Add({.number = 1, .order = 30, .qnt = 8, .day = 1});
    Add({.number = 2, .order = 30, .qnt = 3, .day = 2});
    // 8 + 3 = 11 is below 15. The refusal stores the total but leaves the mark unset, so the order
    // has not used up its spared load.
    EXPECT_FALSE(Ask(30, 2));
    Add({.number = 3, .order = 30, .qnt = 8, .day = 3});  // now 19, but the run keeps 11
    EXPECT_FALSE(Ask(30, 2));
    EXPECT_EQ(cache.Object(0)->Order_Total_qnt, 11);
    EXPECT_FALSE(cache.Object(0)->first_partial_removed);

    // An empty cache makes the total be read again, now 8 + 3 + 8 = 19, and the small load of day
    // 2 is spared after all.
    TOwned_String_List<Torder_rec> next_run;
    EXPECT_TRUE(Is_Partial_Load_Ticket(1, 30, 8, 15, Day(2), next_run));
}

TEST_F(PartialLoad, NoOrderOrAnOrderWithoutTickets)
{
    // A plant or order number of 0 is answered before the cache is touched, so no entry is left
    // behind.
    EXPECT_FALSE(Is_Partial_Load_Ticket(0, 30, 8, 15, Day(2), cache));
    EXPECT_FALSE(Is_Partial_Load_Ticket(1, 0, 8, 15, Day(2), cache));
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_FALSE(Ask(40, 2));            // total 0 below 15
    // A different order from the line above, whose total is already cached. 0 is not below a
    // minimum of 0, so the answer is yes even though the order has no ticket.
    EXPECT_TRUE(Ask(41, 2, 0));          // no minimum: the sum of nothing is 0
}

}  // namespace
