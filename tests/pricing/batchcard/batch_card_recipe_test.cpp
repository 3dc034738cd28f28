/*
 * Tests Calc_qnt, which turns an item's mix into a batch card. It picks the active version, lists
 * the materials with their quantity per unit, works out those dosed against others, multiplies by
 * the production quantity, saves the card unless it is silent, and then walks the items for
 * negative and zero totals. Rows and card settings have to be in place before the call, and the
 * tests read the items, saved rows and logs after it. The result is 0 for success, 99 without an
 * active version and 98 when a base item cannot be loaded. The closing test repeats the lookups
 * over both database paths.
 */
#include "tests/support/batch_card_fixture.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"

#include <optional>
#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

// Expected quantities of one material: base as the recipe states it, real per unit after dosing
// against other materials, and total for the production. For the plasticizer all three differ: 1,
// 4 and 32.
struct TWant_Item {
    int rm;
    double base;
    double real;
    double total;
};

class BatchCardRecipe : public TBatch_Card_Fixture {
protected:
    // The list is keyed by the material code as text. A missing item, or a card without a list,
    // throws with the code in the message, so the test fails there and never follows a null
    // pointer.
    static const TBatch_card_item& Item(const TBatch_card& card, int rm)
    {
        const TBatch_card_item* it = card.Card_List ? card.Card_List->Find(QString::number(rm)) : nullptr;
        if (!it) throw std::runtime_error("no item " + std::to_string(rm));
        return *it;
    }
    // Keeps the order of the list, so a comparison checks the order as well as the content. The
    // card must already have its list.
    static std::vector<int> Codes(const TBatch_card& card)
    {
        std::vector<int> codes;
        for (const auto& e : *card.Card_List) codes.push_back(e.Object->Raw_mat_code);
        return codes;
    }
    // Error-log lines that mention the text.
    QStringList Errors_With(const QString& text) const { return env.Error_Log().filter(text); }
};

TEST_F(BatchCardRecipe, TheActiveVersionGivesEveryMaterialItsQuantityPerUnitAndForTheProduction)
{
    auto card = New_Card();
    ASSERT_EQ(card->Calc_qnt(), 0);
    // Version 3 is dated exactly at the calculation time: not yet active, so no cement 320.
    EXPECT_EQ(card->C_Ver, 2);
    EXPECT_EQ(card->W_order_code, 3);
    EXPECT_EQ(Codes(*card), (std::vector<int>{10, 20, 30, 40, 50, 60}));
    // The total is the real quantity times 8 units. Base times 8 would give the same for the plain
    // materials, but 8 instead of 32 for material 60.
    const TWant_Item want[] = {
        {.rm = 10, .base = 300, .real = 300, .total = 2400}, {.rm = 20, .base = 100, .real = 100, .total = 800},
        {.rm = 30, .base = 180, .real = 180, .total = 1440}, {.rm = 40, .base = 800, .real = 800, .total = 6400},
        {.rm = 50, .base = 1000, .real = 1000, .total = 8000},
        // Dosed against cement and ash: 1 x (300 + 100) x 1/100.
        {.rm = 60, .base = 1, .real = 4, .total = 32},
    };
    for (const TWant_Item& w : want) {
        const TBatch_card_item& it = Item(*card, w.rm);
        EXPECT_DOUBLE_EQ(it.Base_Qnt, w.base) << w.rm;
        EXPECT_DOUBLE_EQ(it.Real_qnt, w.real) << w.rm;
        EXPECT_DOUBLE_EQ(it.Total_qnt, w.total) << w.rm;
    }
    // Base_qnt_total follows the dosed quantity, 4 x 8, although Base_Qnt stays at 1. Relative_qnt
    // is the sum it was dosed against, 300 + 100.
    EXPECT_DOUBLE_EQ(Item(*card, 60).Base_qnt_total, 32);
    EXPECT_DOUBLE_EQ(Item(*card, 60).Relative_qnt, 400);
    EXPECT_DOUBLE_EQ(Item(*card, 10).Base_qnt_total, 2400);
}

TEST_F(BatchCardRecipe, TheComputedCardIsSavedUnlessSilentAndLogged)
{
    Log_Calc_Mix();
    // Silent comes first; the rows of the saving pass would otherwise already be there when it
    // expects none.
    for (const bool silent : {true, false}) {
        auto card = New_Card();
        card->SilentMode = silent;
        ASSERT_EQ(card->Calc_qnt(), 0);
        // The filter lists the identifying columns, so a count of six also confirms that plant,
        // customer, site, item and version were written as expected.
        const int rows = Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP where MCT_PLANT_NO = 1 and "
                                   "MCT_DATETIME = 734501 and MCT_BOOK_NO = 7 and MCT_CUST_CODE = 0 and "
                                   "MCT_SITE_NUMBER = 0 and MCT_ITEM_CODE = '30MPA' and MCT_MIX_PLANT = 0 and "
                                   "MCT_MIX_BATCH_UNIT = 0 and MCT_VER_NO = 2"_s)
                             .toInt();
        EXPECT_EQ(rows, silent ? 0 : 6) << silent;
    }
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_TEMP_MIX_COMP where MCT_RM_CODE = 10"_s);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // The column names do not follow the item's fields: MCT_QNT holds the quantity per unit and
    // MCT_REAL_QNT the total for the production, 300 x 8.
    EXPECT_DOUBLE_EQ(Field_Float(q, u"MCT_BASE_QNT"_s), 300);
    EXPECT_DOUBLE_EQ(Field_Float(q, u"MCT_QNT"_s), 300);
    EXPECT_DOUBLE_EQ(Field_Float(q, u"MCT_REAL_QNT"_s), 2400);
    // A false Modif_Type is stored as the text F.
    EXPECT_EQ(q.FieldByName(u"MCT_MODIF_TYPE"_s).AsString(), u"F"_s);
    EXPECT_EQ(Field_Int(q, u"MCT_MAX_DIFF_UP"_s), 3);
    EXPECT_EQ(Field_Int(q, u"MCT_MAX_DIFF_DOWN"_s), 2);
    q.SQL.SetText(u"select * from ZU_TEMP_MIX_COMP where MCT_RM_CODE = 60"_s);
    q.Open();
    EXPECT_EQ(Field_Int(q, u"MCT_RELATED_RM"_s), 1);
    EXPECT_EQ(Field_Int(q, u"MCT_FACTOR_MULT"_s), 1);
    EXPECT_EQ(Field_Int(q, u"MCT_FACTOR_DIV"_s), 100);

    const QStringList log = Calc_Mix_Log();
    // Both passes have written to the log by now, so the search runs from the end to reach the
    // lines of the second card.
    const qsizetype at = log.lastIndexOf(
        u"Calc_Total_qnt:Item=30MPA,load#:734501,Batch book:7,Calc_qty=8,Ret_Qty=0,Ret_SHD_total_Qty=0"_s);
    ASSERT_GE(at, 0) << log.join(u"\n"_s).toStdString();
    // Guards the access to the following line, which describes the first material of that card: 0
    // is its position in the list and 10 its code.
    ASSERT_LT(at + 1, log.size());
    EXPECT_EQ(log[at + 1], u"RM#0:10,Base_Qty:300,modif_Qty:0,Qty_total:2400,Ret_Qty:0"_s);
    EXPECT_TRUE(log.contains(u"Calc_qnt1:Item=30MPA,load#:734501,Batch book:7,Calc_qty=8,Ret_Qty=0,Ret_SHD_total_Qty=0"_s));
}

// The quote has to survive both the reading of the mix and the saving of the card. In the check it
// is doubled, as SQL requires inside a literal.
TEST_F(BatchCardRecipe, AnItemCodeWithAQuoteLoadsAndSaves)
{
    Add_Mix(env, {.item = u"30'MPA"_s, .active = Encode_Date(2024, 1, 1), .components = {{.rm = 10, .qnt = 300}}});
    auto card = New_Card(u"30'MPA"_s);
    ASSERT_EQ(card->Calc_qnt(), 0);
    EXPECT_DOUBLE_EQ(Item(*card, 10).Total_qnt, 2400);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP where MCT_ITEM_CODE = '30''MPA'"_s).toInt(), 1);
}

TEST_F(BatchCardRecipe, ItemsCarryTheirMaterialsAttributesAndTheCardItsItemsUnit)
{
    // A linked code changes what the material is batched as. The item is still listed under 10 but
    // its batched code becomes 11, while water, which has no link, is batched under its own code
    // 30.
    env.Exec_Raw(u"update ZU_RAW_MAT set RM_LINKED_RM_CODE = 11, RM_REPLACE = 20 where RM_CODE = 10"_s);
    auto card = New_Card();
    card->Screens_tbl = 3150;
    ASSERT_EQ(card->Calc_qnt(), 0);
    EXPECT_EQ(card->Item_Unit_Code, 3);
    EXPECT_EQ(card->item_desc, u"Concrete 30 MPa"_s);
    EXPECT_EQ(card->Item_unit_code_desc.trimmed(), u"m3"_s);
    EXPECT_EQ(card->Item_def_weigh_unit, 1);
    EXPECT_EQ(card->Item_def_weigh_Unit_desc.trimmed(), u"kg"_s);

    const TBatch_card_item& cement = Item(*card, 10);
    EXPECT_EQ(cement.Owner, card.get());
    EXPECT_EQ(cement.Raw_Mat_desc, u"cement"_s);
    EXPECT_EQ(cement.Raw_Mat_Batched_RM_code, 11);
    EXPECT_EQ(cement.Rm_Replace, 20);
    EXPECT_EQ(cement.RM_TYPE, QChar(u'C'));
    EXPECT_EQ(cement.Rm_Relativity_Group, 1);
    EXPECT_EQ(cement.Rm_Modif_grp, 1);
    EXPECT_EQ(cement.Raw_mat_usage_unit_code, 1);
    EXPECT_EQ(cement.raw_mat_usage_unit_desc.trimmed(), u"kg"_s);
    EXPECT_EQ(cement.RM_Density_volume_unit, 4);
    EXPECT_EQ(cement.RM_Density_weigh_unit, 1);
    EXPECT_FALSE(cement.RM_Is_Volumetric);
    EXPECT_EQ(cement.Max_diff_up, 3);
    EXPECT_EQ(cement.Max_diff_down, 2);
    EXPECT_EQ(cement.Bu_Silo_percent, 100);
    EXPECT_EQ(cement.Batch_Book_item, Card_Book);
    EXPECT_EQ(cement.itm_Screens_tbl, 3150);
    EXPECT_EQ(cement.Mdo_modif_Mask, u"30MPA"_s);
    EXPECT_EQ(Item(*card, 30).RM_TYPE, QChar(u'W'));
    EXPECT_EQ(Item(*card, 30).Raw_Mat_Batched_RM_code, 30);
    const TBatch_card_item& plasticizer = Item(*card, 60);
    EXPECT_EQ(plasticizer.Related_Rm_Grp, 1);
    EXPECT_EQ(plasticizer.factor_mult, 1);
    EXPECT_EQ(plasticizer.factor_div, 100);
    // The group names no codes, so the nine places of the list hold 0 and the dosing goes by the
    // relativity group instead. That is how cement and ash make up the 400 in the first test.
    EXPECT_EQ(plasticizer.Related_rm_codes_list, u"#0#0#0#0#0#0#0#0#0#"_s);
    // The lookup goes by the batched code 11, not by the material code 10; cement is first in the
    // list.
    EXPECT_EQ(card->get_index_of_batched_RM(11), 0);
}

// The date is exclusive for a mix: at version 3's own date version 2 still counts, and a second
// later version 3 does. The versions of a modification book differ in this, as they are active
// from the date itself.
TEST_F(BatchCardRecipe, AVersionIsActiveStrictlyAfterItsDate)
{
    struct TCase {
        const char* name;
        TDateTime at;
        int want_result;
        int want_ver = 0;
        double want_cement = 0;
    };
    const TCase cases[] = {
        {.name = "at version 3's date", .at = Card_Day, .want_result = 0, .want_ver = 2, .want_cement = 300},
        {.name = "a second later", .at = Card_Day + 1 / Secs_Per_Day, .want_result = 0, .want_ver = 3,
         .want_cement = 320},
        {.name = "before version 2", .at = Encode_Date(2023, 6, 1), .want_result = 0, .want_ver = 1,
         .want_cement = 280},
        {.name = "before every version", .at = Encode_Date(2023, 1, 1), .want_result = 99},
    };
    for (const TCase& c : cases) {
        auto card = New_Card();
        card->Calc_datetime = c.at;
        EXPECT_EQ(card->Calc_qnt(), c.want_result) << c.name;
        // Without an active version there is nothing further to compare, and looking up an item
        // could throw.
        if (c.want_result != 0) continue;
        EXPECT_EQ(card->C_Ver, c.want_ver) << c.name;
        EXPECT_DOUBLE_EQ(Item(*card, 10).Base_Qnt, c.want_cement) << c.name;
    }
}

TEST_F(BatchCardRecipe, ACalculationWithoutADateTakesNow)
{
    // Holds the present at a date when version 1 is the active one, so the version shows that the
    // clock was used.
    const TManual_Clock clock(Encode_Date(2023, 6, 1));
    auto card = New_Card();
    // 0 means no date was given. The calculation writes the time it took back to the card, where
    // the check below reads it.
    card->Calc_datetime = 0;
    ASSERT_EQ(card->Calc_qnt(), 0);
    EXPECT_DOUBLE_EQ(card->Calc_datetime, Encode_Date(2023, 6, 1));
    EXPECT_EQ(card->C_Ver, 1);
}

// The trim is an amount per unit and comes off the base itself. With one water item 180 - 10
// leaves 170, or 1360 for 8 units. With 100 and 50 a trim of 30 is shared as 20 and 10, which
// leaves 80 and 40, or 640 and 320.
TEST_F(BatchCardRecipe, TrimWaterIsTakenOffTheWaterItemsInProportion)
{
    Add_Raw_Mat(env, {.code = 31, .desc = u"recycled water"_s, .group = 3});
    Add_Mix(env, {.item = u"TWOWATER"_s, .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 10, .qnt = 300}, {.rm = 30, .qnt = 100}, {.rm = 31, .qnt = 50}}});
    struct TCase {
        const char* name;
        QString item;
        double trim;
        std::vector<TWant_Item> want;
    };
    const TCase cases[] = {
        {.name = "one water item", .item = u"30MPA"_s, .trim = 10,
         .want = {{.rm = 30, .base = 170, .real = 170, .total = 1360}, {.rm = 10, .base = 300, .real = 300, .total = 2400}}},
        {.name = "two water items", .item = u"TWOWATER"_s, .trim = 30,
         .want = {{.rm = 30, .base = 80, .real = 80, .total = 640}, {.rm = 31, .base = 40, .real = 40, .total = 320}}},
    };
    for (const TCase& c : cases) {
        auto card = New_Card(c.item);
        card->Trim_water_per_unit = c.trim;
        ASSERT_EQ(card->Calc_qnt(), 0) << c.name;
        for (const TWant_Item& w : c.want) {
            EXPECT_DOUBLE_EQ(Item(*card, w.rm).Base_Qnt, w.base) << c.name << " " << w.rm;
            EXPECT_DOUBLE_EQ(Item(*card, w.rm).Real_qnt, w.real) << c.name << " " << w.rm;
            EXPECT_DOUBLE_EQ(Item(*card, w.rm).Total_qnt, w.total) << c.name << " " << w.rm;
        }
    }
}

TEST_F(BatchCardRecipe, ABaseItemAddsItsMaterialsAfterTheItemsOwnAndItsQuantitiesWin)
{
    // Water is in this mix and in the base item's, with 190 here and 180 there, to show which one
    // wins; material 65 is in this mix alone.
    Add_Mix(env, {.item = u"30MPAP"_s, .active = Encode_Date(2024, 1, 1), .base_item = u"30MPA"_s,
                  .components = {{.rm = 30, .qnt = 190}, {.rm = 65, .qnt = 2}}});
    auto card = New_Card(u"30MPAP"_s);
    ASSERT_EQ(card->Calc_qnt(), 0);
    EXPECT_EQ(Codes(*card), (std::vector<int>{30, 65, 10, 20, 40, 50, 60}));
    // Water keeps the place of the item's own row, first in the list, but takes the base item's
    // 180.
    EXPECT_DOUBLE_EQ(Item(*card, 30).Base_Qnt, 180);
    EXPECT_DOUBLE_EQ(Item(*card, 30).Total_qnt, 1440);
    EXPECT_DOUBLE_EQ(Item(*card, 65).Total_qnt, 16);
    EXPECT_DOUBLE_EQ(Item(*card, 60).Total_qnt, 32);
    // The card's version is its own item's; the base item fills the weighing order left at 0.
    EXPECT_EQ(card->C_Ver, 1);
    EXPECT_EQ(card->W_order_code, 3);
    // The mask starts as the code of the mix whose row created the item. Water therefore carries
    // 30MPAP although its quantity came from 30MPA, and cement, which the base item added, carries
    // 30MPA.
    EXPECT_EQ(Item(*card, 30).Mdo_modif_Mask, u"30MPAP"_s);
    EXPECT_EQ(Item(*card, 10).Mdo_modif_Mask, u"30MPA"_s);
}

// The two codes tell where the load stopped: 99 when the card's own item has no active version, 98
// when that version was found but its base item had none. A version dated after the calculation
// counts as missing.
TEST_F(BatchCardRecipe, AMissingVersionGives99AndAFailingBaseItem98)
{
    Add_Mix(env, {.item = u"NOBASE"_s, .active = Encode_Date(2024, 1, 1), .base_item = u"GONE"_s,
                  .components = {{.rm = 10, .qnt = 300}}});
    Add_Mix(env, {.item = u"LATER"_s, .active = Encode_Date(2025, 1, 1), .components = {{.rm = 10, .qnt = 300}}});
    struct TCase {
        const char* name;
        QString item;
        int want;
    };
    const TCase cases[] = {
        {.name = "no mix at all", .item = u"GONE"_s, .want = 99},
        {.name = "only a later version", .item = u"LATER"_s, .want = 99},
        {.name = "a base item without a version", .item = u"NOBASE"_s, .want = 98},
    };
    for (const TCase& c : cases) {
        auto card = New_Card(c.item);
        EXPECT_EQ(card->Calc_qnt(), c.want) << c.name;
        // Nothing is computed; the rows of the card are not saved.
        EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TEMP_MIX_COMP"_s).toInt(), 0) << c.name;
        card->close(true);
    }
}

TEST_F(BatchCardRecipe, BaseItemsThatReturnToAnItemEndTheChainWith98AndOneReport)
{
    // The two mixes name each other as base item, so following them would never end unless the
    // load notices that an item is already in the chain.
    Add_Mix(env, {.item = u"30MPAX"_s, .active = Encode_Date(2024, 1, 1), .base_item = u"30MPAY"_s,
                  .components = {{.rm = 10, .qnt = 300}}});
    Add_Mix(env, {.item = u"30MPAY"_s, .active = Encode_Date(2024, 1, 1), .base_item = u"30MPAX"_s,
                  .components = {{.rm = 30, .qnt = 180}}});
    auto card = New_Card(u"30MPAX"_s);
    EXPECT_EQ(card->Calc_qnt(), 98);
    const QStringList reports = Errors_With(u"Load_Mix_From_Book"_s);
    // The chain is reported once as a whole, not once for each level that fails on the way back.
    ASSERT_EQ(reports.size(), 1) << reports.join(u"\n"_s).toStdString();
    EXPECT_TRUE(reports[0].contains(u"30MPAX -> 30MPAY -> 30MPAX"_s)) << reports[0].toStdString();
    // The next calculation of the card starts a fresh chain.
    card->Item_Code = u"30MPA"_s;
    // The chain must have been cleared after the failure, or items left in it could stop this load
    // too.
    EXPECT_EQ(card->Calc_qnt(), 0);
    EXPECT_EQ(Codes(*card).size(), 6u);
}

// The shortfall is converted through the densities. In REPL, -20 / 2.00 is -10 by volume, which is
// -25 of material 72 at 2.50, so 72 falls from 50 to 25 and 71 ends at 0. In REPL2, 72 has a
// volume of 10 / 2.50 = 4 to give: it ends at 0, and the remaining 6 x 2.00 stay on 71 as -12.
TEST_F(BatchCardRecipe, ANegativeTotalMovesByVolumeToTheReplacement)
{
    Log_Calc_Mix();
    // With the present held at Card_Day, the test results dated three days earlier are in the past
    // and the one dated a day later is in the future.
    const TManual_Clock clock(Card_Day);
    Add_Raw_Mat(env, {.code = 71, .desc = u"slag"_s, .group = 1, .replace = 72});
    Add_Raw_Mat(env, {.code = 72, .desc = u"filler"_s, .group = 1});
    Add_Test_Result(env, {.rm = 71, .date = Card_Day - 3, .density = 2.00});
    Add_Test_Result(env, {.rm = 72, .date = Card_Day - 3, .density = 2.50});
    // A test of another grade type, and one after now, are not this material's density.
    Add_Test_Result(env, {.rm = 72, .date = Card_Day - 1, .density = 9, .type = 1});
    Add_Test_Result(env, {.rm = 72, .date = Card_Day + 1, .density = 9});
    Add_Mix(env, {.item = u"REPL"_s, .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 71, .qnt = -20}, {.rm = 72, .qnt = 50}}});
    Add_Item(env, u"REPL"_s, 3);
    Add_Mix(env, {.item = u"REPL2"_s, .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 71, .qnt = -20}, {.rm = 72, .qnt = 10}}});
    Add_Item(env, u"REPL2"_s, 3);
    struct TWant {
        int rm;
        double total;
    };
    struct TCase {
        const char* name;
        QString item;
        bool keep_zero;
        std::vector<TWant> want;
    };
    const TCase cases[] = {
        {.name = "the replacement absorbs it", .item = u"REPL"_s, .keep_zero = true,
         .want = {{71, 0}, {72, 25}}},
        {.name = "the replacement is used up", .item = u"REPL2"_s, .keep_zero = true,
         .want = {{71, -12}, {72, 0}}},
        // The walk has passed the replaced item when it becomes 0; it reaches the replacement.
        {.name = "passed zero stays", .item = u"REPL"_s, .keep_zero = false, .want = {{71, 0}, {72, 25}}},
        {.name = "later zero goes", .item = u"REPL2"_s, .keep_zero = false, .want = {{71, -12}}},
    };
    for (const TCase& c : cases) {
        auto card = New_Card(c.item);
        // One unit makes the totals equal to the recipe quantities, which keeps the volumes easy
        // to follow.
        card->Prod_qnt = 1;
        card->Keep_Zero_qty = c.keep_zero;
        ASSERT_EQ(card->Calc_qnt(), 0) << c.name;
        // A wrong count has to stop the test here, because the loop below takes the items by
        // position.
        ASSERT_EQ(card->Card_List->Count(), static_cast<int>(c.want.size())) << c.name;
        for (size_t k = 0; k < c.want.size(); ++k) {
            EXPECT_EQ(card->Card_List->Object(static_cast<int>(k))->Raw_mat_code, c.want[k].rm) << c.name;
            EXPECT_DOUBLE_EQ(card->Card_List->Object(static_cast<int>(k))->Total_qnt, c.want[k].total) << c.name;
        }
    }
    // The card is saved before the walk: the last card's rows hold the totals before the move.
    EXPECT_DOUBLE_EQ(Sql_Value(u"select MCT_REAL_QNT from ZU_TEMP_MIX_COMP where MCT_ITEM_CODE = 'REPL2' and "
                               "MCT_RM_CODE = 71"_s).toDouble(), -20);
    const QStringList log = Calc_Mix_Log();
    EXPECT_TRUE(log.contains(u"replace->RM#0:71,Replace:72,Total_Qty:-20,Density:2"_s)) << log.join(u"\n"_s).toStdString();
    // The log shows the replacement's quantity before the move, 50 and 10, not the 25 and 0 that
    // remain afterwards.
    EXPECT_TRUE(log.contains(u"With   ->RM#1:72,Total_Qty:50,Density:2.5"_s));
    EXPECT_TRUE(log.contains(u"With   ->RM#1:72,Total_Qty:10,Density:2.5"_s));
}

// A density of 0 offers no way to turn a quantity into a volume. Both totals then stay as they
// were, -20 and 50, the calculation still returns 0, and the error log gets one entry.
TEST_F(BatchCardRecipe, AReplacementWithoutADensityMovesNothingAndIsReported)
{
    const TManual_Clock clock(Card_Day);
    Add_Raw_Mat(env, {.code = 71, .desc = u"slag"_s, .group = 1, .replace = 72});
    Add_Raw_Mat(env, {.code = 72, .desc = u"filler"_s, .group = 1});
    Add_Test_Result(env, {.rm = 71, .date = Card_Day - 3, .density = 2.00});
    Add_Test_Result(env, {.rm = 72, .date = Card_Day - 3, .density = 0.001});  // rounds to 0
    Add_Mix(env, {.item = u"REPL"_s, .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 71, .qnt = -20}, {.rm = 72, .qnt = 50}}});
    Add_Item(env, u"REPL"_s, 3);
    auto card = New_Card(u"REPL"_s);
    card->Prod_qnt = 1;
    ASSERT_EQ(card->Calc_qnt(), 0);
    EXPECT_DOUBLE_EQ(Item(*card, 71).Total_qnt, -20);
    EXPECT_DOUBLE_EQ(Item(*card, 72).Total_qnt, 50);
    EXPECT_EQ(Errors_With(u"is not replaced by 72"_s).size(), 1);
}

// Material 65 has 0 in the recipe itself, so its total is 0 from the start, unlike the zeros that
// a replacement leaves behind during the walk.
TEST_F(BatchCardRecipe, AZeroMaterialStaysUnlessZeroQuantitiesAreDropped)
{
    Add_Mix(env, {.item = u"ZERO"_s, .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 10, .qnt = 300}, {.rm = 65, .qnt = 0}}});
    for (const bool keep : {true, false}) {
        auto card = New_Card(u"ZERO"_s);
        card->Keep_Zero_qty = keep;
        ASSERT_EQ(card->Calc_qnt(), 0);
        EXPECT_EQ(Codes(*card), keep ? (std::vector<int>{10, 65}) : (std::vector<int>{10})) << keep;
    }
}

TEST_F(BatchCardRecipe, RelatedCodesMatchWholeBatchedCodes)
{
    // The group lists the codes 12 and 15, and these decide what is counted: (100 + 200) x 1/100
    // gives 3 per unit and 24 for 8 units. Counting the 1000 of material 112 as well would give 13
    // per unit.
    Insert_Code_Line(Tbl_Related_Raw_Mat_Groups, 2, u"related 2"_s, Pack({{1, u"12"_s}, {7, u"15"_s}}));
    for (const int code : {12, 15, 112}) Add_Raw_Mat(env, {.code = code, .desc = u"binder"_s, .group = 2});
    Add_Raw_Mat(env, {.code = 61, .desc = u"retarder"_s, .group = 5, .relative_mat_grp = 2, .relative_m = 1,
                      .relative_d = 100});
    Add_Mix(env, {.item = u"CODES"_s, .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 12, .qnt = 100}, {.rm = 15, .qnt = 200}, {.rm = 61, .qnt = 1},
                                 {.rm = 112, .qnt = 1000}}});
    auto card = New_Card(u"CODES"_s);
    ASSERT_EQ(card->Calc_qnt(), 0);
    EXPECT_DOUBLE_EQ(Item(*card, 61).Real_qnt, 3);
    EXPECT_DOUBLE_EQ(Item(*card, 61).Total_qnt, 24);
    // The codes stand between # signs, with unused places at 0, so a whole code can be told from a
    // part of a longer one.
    EXPECT_EQ(Item(*card, 61).Related_rm_codes_list, u"#12#15#0#0#0#0#0#0#0#"_s);
}

// A divisor of 0 does not fail the calculation. The material gets 0 instead of a division by zero,
// and the report names the material with its ratio.
TEST_F(BatchCardRecipe, ARatioWithoutDivisorDosesNothingAndIsReported)
{
    Add_Raw_Mat(env, {.code = 62, .desc = u"accelerator"_s, .group = 5, .relative_mat_grp = 1, .relative_m = 1,
                      .relative_d = 0});
    Add_Mix(env, {.item = u"DIV0"_s, .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 10, .qnt = 300}, {.rm = 62, .qnt = 1}}});
    auto card = New_Card(u"DIV0"_s);
    ASSERT_EQ(card->Calc_qnt(), 0);
    const TBatch_card_item& accelerator = Item(*card, 62);
    EXPECT_DOUBLE_EQ(accelerator.Real_qnt, 0);
    EXPECT_DOUBLE_EQ(accelerator.Total_qnt, 0);
    EXPECT_DOUBLE_EQ(accelerator.Base_qnt_total, 0);
    EXPECT_EQ(Errors_With(u"raw material 62 has a dosing ratio of 1/0"_s).size(), 1);
}

TEST_F(BatchCardRecipe, MaterialsDosedAgainstEachOtherTakeTheOneInProgressAsItStands)
{
    // 63 is dosed against group 4 (64 and 66), 64 against group 3 (63).
    for (const int line : {3, 4}) Insert_Code_Line(Tbl_Related_Raw_Mat_Groups, line, u"none"_s, Pack({{1, u"0"_s}}));
    // relative_grp is the group a material belongs to, relative_mat_grp the one it is dosed
    // against. Each of 63 and 64 thus needs the other's quantity first.
    Add_Raw_Mat(env, {.code = 63, .desc = u"first"_s, .group = 5, .relative_grp = 3, .relative_mat_grp = 4,
                      .relative_m = 1, .relative_d = 1});
    Add_Raw_Mat(env, {.code = 64, .desc = u"second"_s, .group = 5, .relative_grp = 4, .relative_mat_grp = 3,
                      .relative_m = 1, .relative_d = 1});
    Add_Raw_Mat(env, {.code = 66, .desc = u"third"_s, .group = 5, .relative_grp = 4});
    // 63 is listed first, so its calculation starts first and asks for 64, which asks for 63
    // again. That one is in progress and counts as 0, so 64 gets 0. Back in 63 the sum is 0 + 100
    // from material 66, which gives 100 per unit. These figures depend on the order of the
    // components.
    Add_Mix(env, {.item = u"CYCLE"_s, .active = Encode_Date(2024, 1, 1),
                  .components = {{.rm = 63, .qnt = 1}, {.rm = 64, .qnt = 1}, {.rm = 66, .qnt = 100}}});
    auto card = New_Card(u"CYCLE"_s);
    ASSERT_EQ(card->Calc_qnt(), 0);
    EXPECT_DOUBLE_EQ(Item(*card, 64).Real_qnt, 0);  // 63 was in progress, still at 0
    EXPECT_DOUBLE_EQ(Item(*card, 63).Real_qnt, 100);
    EXPECT_DOUBLE_EQ(Item(*card, 63).Total_qnt, 800);
    // The circle is reported once, although the calculation itself ends with 0.
    EXPECT_EQ(Errors_With(u"calc_related_rm"_s).size(), 1);
}

TEST_F(BatchCardRecipe, ADatabaseErrorReachesTheCallerAndTheCardStaysUsable)
{
    // Renaming the table away makes the load fail with a real database error. It gets its name
    // back before the second call, which must succeed on the same card, with six items and nothing
    // left over from the failed load.
    env.Exec_Raw(u"alter table ZU_BBK_MIX_COMP rename to ZU_BBK_MIX_COMP_AWAY"_s);
    auto card = New_Card();
    EXPECT_THROW(card->Calc_qnt(), EDb_Error);
    env.Exec_Raw(u"alter table ZU_BBK_MIX_COMP_AWAY rename to ZU_BBK_MIX_COMP"_s);
    EXPECT_EQ(card->Calc_qnt(), 0);
    EXPECT_EQ(Codes(*card).size(), 6u);
    card->close(true);
    // After close the card has no list, so an item taken from it earlier must not be used any
    // more.
    EXPECT_EQ(card->Card_List, nullptr);
}

TEST_F(BatchCardRecipe, AnotherCalculationReplacesTheItemsAndTheGradingList)
{
    auto card = New_Card();
    ASSERT_EQ(card->Calc_qnt(), 0);
    // The grading list points at items that belong to Card_List. The second calculation replaces
    // those items, so a list kept from before would point at items that are gone; it has to be
    // dropped with them.
    card->Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();
    card->Card_List_By_Grading->Add(u"10000000"_s, card->Card_List->Object(0));
    ASSERT_EQ(card->Calc_qnt(), 0);
    EXPECT_EQ(card->Card_List_By_Grading, nullptr);
    EXPECT_EQ(Codes(*card).size(), 6u);
}

}  // namespace

namespace {

// Parameterised by database path, with the database opened in the test itself, since the shared
// fixture brings its own.
class BatchCardRecipePaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override { Reset_Code_Table_Caches(); }
    void TearDown() override { Reset_Code_Table_Caches(); }
};

}  // namespace

// Both paths: the bound date keeps a version dated at the calculation time inactive, and the
// bound item code finds its mix and its tests.
TEST_P(BatchCardRecipePaths, TheBoundDateAndItemCodeFindTheActiveVersionAndTheTests)
{
    TDb_Env env(GetParam());
    Load_Batch_World(env);
    // Dated a day before the date that is bound below, so the result is eligible whether or not
    // the comparison includes the date itself.
    Add_Test_Result(env, {.rm = 40, .date = Card_Day - 1, .density = 2.6, .pass = {88}});
    auto card = New_Batch_Card();
    card->SilentMode = true;
    ASSERT_EQ(card->Calc_qnt(), 0);
    // Version 3 is dated at this very time, so a bound date that compared as later than the stored
    // one would give 3.
    EXPECT_EQ(card->C_Ver, 2);
    TBatch_card_item& sand = *card->Card_List->Find(u"40"_s);
    // The number of grades is set by hand, to match the single passing value of the test result,
    // before Get_GRD fills the density and the values.
    sand.Count_Of_Grades = 1;
    sand.Get_GRD(Card_Day, 0);
    EXPECT_DOUBLE_EQ(sand.Density, 2.6);
    EXPECT_DOUBLE_EQ(sand.GRD_PASS[0], 88);
    card->close(false);
}

// Runs the test once for each path and puts the path's name into the test name.
INSTANTIATE_TEST_SUITE_P(Paths, BatchCardRecipePaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
