/*
 * Checks the default transport price per quantity unit, which is the whole transport amount
 * divided by the quantity. One table of cases runs through Calc_Def_Trans_Price, and each case
 * rewrites contract 7, its line and two INI settings before the call. The item leads to the
 * transport group and the group to the line, while plant and truck type may come from the INI.
 * Where a link in that chain is not found, the price is 0.
 */
#include "pricing/price/unit_prices.h"

#include "pricing/price/ship_dock_price.h"

#include "foundation/config/ini_config.h"
#include "foundation/params/code_tables.h"

#include "tests/pricing/price/trans_contract_rows.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::StringLiterals;
using namespace trans_rows;

// 20.00 per quantity unit at every distance; at least 8 units, no partial-load charge.
const TLine Flat_Min_8{.min_qnt = 8, .partial_cost = -1, .d = {20, 20, 20, 20}};

class DefTransPrice : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        Round_Item_Price = true;
        // B30 is carried in transport group 3, the group of contract 7's lines.
        env.Exec_Raw(u"insert into ZU_ITEMS (ITEM_CODE, ITM_TRNS_GRP_C) values ('B30', 3), ('B40', 4)"_s);
    }
    void TearDown() override { Reset_Code_Table_Caches(); }

    // Dereferences both pools, so they must have been created before the call; the fixture itself
    // leaves them null.
    double Price(const QString& item, int plant, int trn_contract, int distance, double quantity)
    {
        return Calc_Def_Trans_Price(item, plant, trn_contract, 100, 0, 1, 0, 0, distance, Value_Date, *pool, *trn_pool,
                                    quantity);
    }

    TDb_Env env;
    std::unique_ptr<Contract_array> pool;
    std::unique_ptr<Trn_Contract_array> trn_pool;
};

TEST_F(DefTransPrice, PriceIsTheTransportAmountPerQuantityUnit)
{
    // A case names only what differs from the defaults, which together price 133 for 8 units. Most
    // zero prices come from one broken link: B40 belongs to group 4 while the line is for group 3,
    // and B99 has no item row at all. A quantity of 0 must give 0 and not a division by it.
    struct TCase {
        const char* name;
        int mode = 1;
        TLine line = Example;
        QString item = u"B30"_s;
        int plant = 5;
        int trn_contract = 7;
        int distance = 25;
        double quantity = 8;
        QString ini_plant = {};       // CONCRETE/PLANT
        QString ini_truck_type = {};  // GENERAL/DEF_TRUCK_TYPE
        double want;
    };
    const TCase cases[] = {
        {.name = "progressive, 189 / 8", .mode = 0, .want = 23.625},
        {.name = "band, 133 / 8", .mode = 1, .want = 16.625},
        // The minimum switch is off: 6.5 x 20.00, not the line minimum's 8 x 20.00.
        {.name = "below the line minimum", .line = Flat_Min_8, .quantity = 6.5, .want = 20.00},
        {.name = "quantity 0", .quantity = 0, .want = 0},
        {.name = "unset truck type is 2", .line = {.truck = 2, .d = {20, 20, 20, 20}}, .want = 20},
        {.name = "line only for truck type 3, type unset", .line = {.truck = 3, .d = {20, 20, 20, 20}}, .want = 0},
        {.name = "line only for truck type 3, type 3",
         .line = {.truck = 3, .d = {20, 20, 20, 20}},
         .ini_truck_type = u"3"_s,
         .want = 20},
        {.name = "transport contract 0", .trn_contract = 0, .want = 0},
        {.name = "transport contract without a row", .trn_contract = 8, .want = 0},
        {.name = "item of another transport group", .item = u"B40"_s, .want = 0},
        {.name = "item without a row", .item = u"B99"_s, .want = 0},
        {.name = "plant 0 is the INI plant",
         .line = {.plant = 5, .d = {20, 20, 20, 20}},
         .plant = 0,
         .ini_plant = u"5"_s,
         .want = 20},
        {.name = "plant 0 with another INI plant",
         .line = {.plant = 5, .d = {20, 20, 20, 20}},
         .plant = 0,
         .ini_plant = u"6"_s,
         .want = 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Contract and line are deleted each time, so a line for another truck type or plant
        // cannot answer for the case that follows.
        env.Exec_Raw(u"delete from ZU_TRANS_CONT; delete from ZU_TRANS_CONT_LNS"_s);
        Add_Contract(env, {.mode = c.mode});
        Add_Line(env, c.line);
        // Both settings are written in every case, also where the case leaves them unset, so that
        // the plant or truck type of an earlier case does not carry over.
        Put_INI(u"CONCRETE"_s, u"PLANT"_s, c.ini_plant);
        Put_INI(u"GENERAL"_s, u"DEF_TRUCK_TYPE"_s, c.ini_truck_type);
        // Fresh pools: a contract opened for one case stays in its slot.
        pool = std::make_unique<Contract_array>();
        trn_pool = std::make_unique<Trn_Contract_array>();
        EXPECT_DOUBLE_EQ(Price(c.item, c.plant, c.trn_contract, c.distance, c.quantity), c.want);
    }
}

}  // namespace
