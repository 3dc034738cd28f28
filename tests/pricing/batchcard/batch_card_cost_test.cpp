/*
 * Checks how a card's quantities become money. An item finds its supplier through its book, takes
 * the latest general price up to the date or else the source's default, adds the plant's
 * surcharge, and multiplies by the total quantity turned into stock units. Calc_Cost adds up the
 * items into Total_Cost. Quantities must be there first, so the tests run Calc_qnt or set totals
 * by hand before costing, and save only afterwards.
 */
#include "tests/support/batch_card_fixture.h"

#include <cmath>
#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

using BatchCardCost = TBatch_Cost_Fixture;

TEST_F(BatchCardCost, EachMaterialCostsItsLatestPriceWithThePlantsSurchargeInStockUnits)
{
    const auto card = Special_Card();
    card->Calc_Cost(true);
    struct TCase {
        int rm;
        double cost;
        double unit_price;
    };
    // Cement (400 + 20) x 2400 kg / 1000; ash at its default price; water has no source; sand and
    // gravel per t of their stock unit; plasticizer per kg.
    for (const TCase& c : {TCase{10, 1008, 420}, TCase{20, 120, 150}, TCase{30, 0, 0}, TCase{40, 323.2, 50},
                           TCase{50, 484.8, 60}, TCase{60, 256, 8}}) {
        // Worked for two of them: sand is 6464 kg, or 6.464 t at 50, which makes 323.2;
        // plasticizer stays in kg, 32 at 8, which makes 256.
        EXPECT_NEAR(Item(*card, c.rm).COST, c.cost, 1e-9) << c.rm;
        EXPECT_DOUBLE_EQ(Item(*card, c.rm).Unit_price, c.unit_price) << c.rm;
    }
    EXPECT_NEAR(card->Total_Cost, 2192, 1e-9);
    EXPECT_NEAR(card->Total_Cost / card->Prod_qnt, 274, 1e-9);
}

TEST_F(BatchCardCost, TheGeneralMixCostsLessWithoutTheBook)
{
    auto card = New_Card();
    card->SilentMode = true;
    ASSERT_EQ(card->Calc_qnt(), 0);
    card->Calc_Cost(true);
    // The 8 less than the special card's 2192 lies in the sand and gravel, which cost 800 together
    // here and 808 there.
    EXPECT_NEAR(card->Total_Cost, 2184, 1e-9);
    EXPECT_NEAR(card->Total_Cost / card->Prod_qnt, 273, 1e-9);
}

TEST_F(BatchCardCost, TheUnitPriceFollowsTheSourceTheDateAndTheUsageFactor)
{
    // Material 65 of supplier 600/1: a general price 50 and plant 1's 5 on 2000.
    Add_Source(env, Card_Book, 65, 600, 1, 40);
    // The price is a base plus a surcharge: 50 + 5 = 55, or 40 + 5 = 45 when the default stands in
    // for a missing general price. Before both price dates only the default 40 is left. The 2000
    // kg count as 2 t, either by the factor 1/1000 or, when a factor is 0, by the units, so 55
    // gives 110.
    struct TCase {
        const char* name;
        int factor_m = 0, factor_d = 0, stock_unit = 0;
        bool no_raw_mat = false;
        bool general_price;
        int plant;
        TDateTime at;
        double want_price, want_cost;
    };
    const TCase cases[] = {
        {.name = "factor 1/1000", .factor_m = 1, .factor_d = 1000, .stock_unit = 1, .general_price = true,
         .plant = 1, .at = Card_Day, .want_price = 55, .want_cost = 110},
        {.name = "kg into t", .factor_m = 0, .factor_d = 0, .stock_unit = 2, .general_price = true, .plant = 1,
         .at = Card_Day, .want_price = 55, .want_cost = 110},
        {.name = "a factor without divisor takes the units", .factor_m = 1, .factor_d = 0, .stock_unit = 2,
         .general_price = true, .plant = 1, .at = Card_Day, .want_price = 55, .want_cost = 110},
        {.name = "no general price: the default", .factor_m = 1, .factor_d = 1000, .stock_unit = 1,
         .general_price = false, .plant = 1, .at = Card_Day, .want_price = 45, .want_cost = 90},
        {.name = "another plant has no surcharge", .factor_m = 1, .factor_d = 1000, .stock_unit = 1,
         .general_price = true, .plant = 3, .at = Card_Day, .want_price = 50, .want_cost = 100},
        {.name = "before the prices", .factor_m = 1, .factor_d = 1000, .stock_unit = 1, .general_price = true,
         .plant = 1, .at = Encode_Date(2023, 12, 31), .want_price = 40, .want_cost = 80},
        // Without its row the factors and units are 0: the quantity is taken as it stands.
        {.name = "no raw-material row", .no_raw_mat = true, .general_price = true, .plant = 1, .at = Card_Day,
         .want_price = 55, .want_cost = 110000},
    };
    for (const TCase& c : cases) {
        env.Exec_Raw(u"delete from ZU_RAW_PRICE where RMP_RAW_MAT_CODE = 65;"
                     "update ZU_RAW_MAT set RM_USAGE_FACTOR_M = %1, RM_USAGE_FACTOR_D = %2, RM_STOCK_UNIT = %3 "
                     "where RM_CODE = 65"_s.arg(c.factor_m)
                         .arg(c.factor_d)
                         .arg(c.stock_unit));
        // The row is not put back and the update above cannot recreate it, so this case has to
        // stay the last one.
        if (c.no_raw_mat) env.Exec_Raw(u"delete from ZU_RAW_MAT where RM_CODE = 65"_s);
        // Plant 0 marks the general price; the next line's price belongs to one plant and is added
        // on top.
        if (c.general_price) Add_Price(env, 600, 65, 0, Encode_Date(2024, 1, 1), 50);
        Add_Price(env, 600, 65, Card_Plant, Encode_Date(2024, 1, 1), 5);
        TBatch_card card;
        TBatch_card_item& it = Add_Card_Item(card, {.rm = 65, .total = 2000});
        // The item's own book differs from the one passed to Get_Cost, and supplier 600 of the
        // item's book must still be found.
        it.Batch_Book_item = Card_Book;
        it.Get_Cost(c.plant, Card_Book + 1, c.at);
        EXPECT_EQ(it.SUPP, 600) << c.name;
        EXPECT_DOUBLE_EQ(it.Unit_price, c.want_price) << c.name;
        EXPECT_NEAR(it.COST, c.want_cost, 1e-9) << c.name;
    }
}

TEST_F(BatchCardCost, NoPlantNoCost)
{
    auto card = New_Card();
    card->Plant_no = 0;
    Add_Card_Item(*card, {.rm = 10, .total = 2400});
    // A leftover value that Calc_Cost must reset to 0 even though it computes nothing without a
    // plant.
    card->Total_Cost = 99;
    card->Calc_Cost(true);
    EXPECT_EQ(card->Total_Cost, 0);
    // Nothing is looked up or changed.
    TBatch_card_item& cement = Item(*card, 10);
    cement.COST = 7;
    cement.Get_Cost(-1, Card_Book, Card_Day);
    EXPECT_EQ(cement.COST, 7);
    EXPECT_EQ(cement.Unit_price, 0);
    EXPECT_EQ(cement.SUPP, 0);
}

TEST_F(BatchCardCost, EveryMaterialCountsAlsoThePartOfOneSplitOverSilos)
{
    auto card = New_Card();
    Add_Card_Item(*card, {.rm = 10, .total = 2400});
    // The second silo's part of the cement, and an item without a material.
    auto part = std::make_unique<TBatch_card_item>(card.get());
    part->Raw_mat_code = 10;
    part->Batch_Book_item = Card_Book;
    part->Total_qnt = 1000;
    card->Card_List->Add(u"10_2"_s, std::move(part));
    auto none = std::make_unique<TBatch_card_item>(card.get());
    none->Total_qnt = 500;
    // A cost standing in an item without a material must not reach the total: 1008 + 420 is 1428,
    // with this item it would be 1431.
    none->COST = 3;
    card->Card_List->Add(u"0"_s, std::move(none));
    card->Calc_Cost(true);
    EXPECT_NEAR(card->Card_List->Find(u"10_2"_s)->COST, 420, 1e-9);
    EXPECT_NEAR(card->Total_Cost, 1008 + 420, 1e-9);
}

// The card as the screens' totals run it: the recipe of one unit, its costs, saved under the
// stamp, then deleted by it.
TEST_F(BatchCardCost, TheTotalsSequenceSavesOneUnitsCostsUnderItsStamp)
{
    // A row under another stamp, which must survive both rounds; the count of 1 at the end is this
    // one.
    env.Exec_Raw(u"insert into ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME, MCT_ITEM_CODE, MCT_RM_CODE) values "
                 "(1, 734501, '30MPA', 10)"_s);
    for (const int stamp : {0, -3}) {
        TBatch_card card;
        card.Plant_no = Card_Plant;
        card.Item_Code = u"30MPA"_s;
        card.Date_time = stamp;
        card.Batch_book = Card_Book;
        card.Cust_code = 0;
        card.Mix_Plant = 0;
        card.Mix_Batch_Unit = 0;
        card.Calc_datetime = Card_Day;
        card.Prod_qnt = 1;
        // The order matters: costs are worked out from the quantities, and saving writes both.
        ASSERT_EQ(card.Calc_qnt(), 0) << stamp;
        card.Calc_Cost(true);
        EXPECT_EQ(card.Save_batch_card(false, false), 0) << stamp;

        const QString where = u" from ZU_TEMP_MIX_COMP where MCT_DATETIME = %1"_s.arg(stamp);
        // Each entry reads code:quantity:cost, in the order the rows were saved. Cement is 300 kg
        // at 420 per t, so 126; the six costs add up to 273.
        EXPECT_EQ(Sql_Value(u"select group_concat(printf('%d:%g:%g', MCT_RM_CODE, MCT_REAL_QNT, MCT_COST), ' ') from "
                            "(select *"_s + where + u" order by rowid)"_s)
                      .toString(),
                  u"10:300:126 20:100:15 30:180:0 40:800:40 50:1000:60 60:4:32"_s)
            << stamp;
        EXPECT_NEAR(Sql_Value(u"select sum(MCT_COST)"_s + where).toDouble(), 273, 1e-9) << stamp;
        env.Exec_Raw(u"delete"_s + where);
        EXPECT_EQ(Sql_Value(u"select count(*)"_s + where).toInt(), 0) << stamp;
        card.close(false);
    }
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP"_s).toInt(), 1);
}

// The demo database: plant 1's book 7 prices a m3 of 30MPA at 273.00.
TEST(BatchCardDemo, ThirtyMpaAtPlantOneCostsItsDemoPrice)
{
    // Cached code tables can outlast a test. Resetting them here and at the end keeps this test's
    // separate database and the fixtures' from reading each other's lines.
    Reset_Code_Table_Caches();
    TDb_Env env;
    env.Exec_Raw(Demo_Sql());
    TBatch_card card;
    card.Plant_no = Card_Plant;
    card.Item_Code = u"30MPA"_s;
    card.Batch_book = Card_Book;
    card.Prod_qnt = 1;
    ASSERT_EQ(card.Calc_qnt(), 0);
    card.Calc_Cost(true);
    card.Save_batch_card(false, false);
    EXPECT_EQ(QString::number(card.Total_Cost, 'f', 2), u"273.00"_s);
    // Date_time was not set, so the rows are found under stamp 0.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP where MCT_DATETIME = 0"_s).toInt(), 6);
    // With true, closing also removes the rows the card saved: six before, none after.
    card.close(true);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP"_s).toInt(), 0);
    Reset_Code_Table_Caches();
}

}  // namespace
