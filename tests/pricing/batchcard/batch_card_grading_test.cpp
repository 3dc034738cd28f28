/*
 * Checks grading in two stages. Get_GRD works on one item: it finds the supplier through the book,
 * reads that supplier's test results, and derives density, sieve values and unit factors.
 * calc_grading then works on the card: it mixes the aggregates' passing by their share of the
 * quantity, compares the blend with the limits of the mix or the item, and adds up weights,
 * volumes and deviations. BatchCardGrading covers the first stage with items made by hand,
 * BatchCardBlend the second, mostly on computed cards whose quantities must exist before grading.
 */
#include "tests/support/batch_card_fixture.h"

#include "foundation/db/db_error.h"

#include <memory>
#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

constexpr int Sand = 40;
constexpr int Cement = 10;
constexpr int Sand_Supp = 501;
constexpr int Sand_Supp_Plant = 2;
// The same number appears as 3150 in the SQL that defines this table, so the two must change
// together.
constexpr int Screens = 3150;

// Gives each test one card in m3 and kg, which the unit factors are worked out against, and a
// source for sand, without which its test results would have no supplier to be matched by.
class BatchCardGrading : public TBatch_Card_Fixture {
protected:
    void SetUp() override
    {
        TBatch_Card_Fixture::SetUp();
        card.Item_Unit_Code = 3;       // m3
        card.Item_def_weigh_unit = 1;  // kg
        Add_Source(env, Card_Book, Sand, Sand_Supp, Sand_Supp_Plant, 45);
    }
    // An item of the card for a material of the fixture, in kg, with its book.
    TBatch_card_item Material(int rm, QChar type, int grades)
    {
        TBatch_card_item it(&card);
        it.Raw_mat_code = rm;
        it.Raw_Mat_Batched_RM_code = rm;
        it.Batch_Book_item = Card_Book;
        it.RM_TYPE = type;
        it.Count_Of_Grades = grades;
        it.Raw_mat_usage_unit_code = 1;
        it.RM_Density_volume_unit = 4;
        it.RM_Density_weigh_unit = 1;
        return it;
    }
    // Days count back from Card_Day, so a negative number puts the test after it.
    void Add_Sand_Test(double days_before, std::vector<double> pass, double density, int supp = Sand_Supp) const
    {
        Add_Test_Result(env, {.rm = Sand, .date = Card_Day - days_before, .density = density, .pass = std::move(pass),
                              .supp = supp, .supp_plant = Sand_Supp_Plant});
    }

    // Items from Material keep this card's address, so it has to outlive them.
    TBatch_card card;
};

TEST_F(BatchCardGrading, TestsOfTheLastDaysAreAveragedOtherwiseTheLatestCounts)
{
    Add_Sand_Test(2, {88}, 2.40);
    Add_Sand_Test(5, {92}, 2.60);
    Add_Sand_Test(9, {70}, 2.00);
    // Not this material's tests: another supplier, another grade type, after the date.
    Add_Sand_Test(1, {10}, 9, 777);
    Add_Test_Result(env, {.rm = Sand, .date = Card_Day - 1, .density = 9, .pass = {10}, .type = 1,
                          .supp = Sand_Supp, .supp_plant = Sand_Supp_Plant});
    Add_Sand_Test(-1, {10}, 9);
    struct TCase {
        const char* name;
        TDateTime at;
        int days;
        double want_pass;
        double want_density;
    };
    // Seven days back takes the tests of days 2 and 5: (88 + 92) / 2 = 90. Ten days also takes day
    // 9: 250 / 3, rounded to 83.33. With no test inside the days the latest one up to the date
    // counts alone, so 20 days later it is the one of the day after Card_Day, with 10.
    const TCase cases[] = {
        {.name = "7 days back", .at = Card_Day, .days = 7, .want_pass = 90, .want_density = 2.50},
        {.name = "the latest alone", .at = Card_Day, .days = 0, .want_pass = 88, .want_density = 2.40},
        {.name = "10 days back", .at = Card_Day, .days = 10, .want_pass = 83.33, .want_density = 2.33},
        {.name = "every test older than the days", .at = Card_Day + 20, .days = 7, .want_pass = 10,
         .want_density = 9},
        {.name = "at an earlier date", .at = Card_Day - 3, .days = 3, .want_pass = 92, .want_density = 2.60},
    };
    for (const TCase& c : cases) {
        TBatch_card_item sand = Material(Sand, u'A', 1);
        sand.Get_GRD(c.at, c.days);
        EXPECT_EQ(sand.SUPP, Sand_Supp) << c.name;
        EXPECT_DOUBLE_EQ(sand.GRD_PASS[0], c.want_pass) << c.name;
        EXPECT_DOUBLE_EQ(sand.Density, c.want_density) << c.name;
    }
}

TEST_F(BatchCardGrading, AnAggregateGetsWhatStaysOnEachSieveAndItsActiveScreen)
{
    env.Exec_Raw(u"insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3150, 'TRAN TABLE', 3150);"
                 "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values "
                 "(3150, 1, 'CALC_FACTOR', 2, 1, 6)"_s);
    for (int p = 0; p < 6; ++p)
        Insert_Code_Line(Screens, p, u"sieve "_s + QString::number(p), Pack({{1, QString::number(p + 1)}}));
    // Position 5 is beyond the card's grades: neither read nor written.
    Add_Sand_Test(2, {10.004, 40, 60, 90, 100, 55}, 2.6);
    TBatch_card_item sand = Material(Sand, u'A', 5);
    sand.itm_Screens_tbl = Screens;
    // A value to be found again: the item has 5 grades, positions 0 to 4, although the test result
    // holds a sixth number.
    sand.GRD_PASS[5] = 7;
    sand.GRD_REMAIN[5] = 7;
    sand.Get_GRD(Card_Day, 0);

    const std::vector<double> want_pass = {10, 40, 60, 90, 100};
    // What stays on a sieve is the next position's passing less its own, 40 - 10 = 30 for the
    // first, and 0 for the last. The 10.004 read from the test is rounded to 10.
    const std::vector<double> want_remain = {30, 20, 30, 10, 0};
    for (size_t p = 0; p < want_pass.size(); ++p) {
        EXPECT_DOUBLE_EQ(sand.GRD_PASS[p], want_pass[p]) << p;
        EXPECT_DOUBLE_EQ(sand.GRD_REMAIN[p], want_remain[p]) << p;
    }
    EXPECT_DOUBLE_EQ(sand.GRD_PASS[5], 7);
    EXPECT_DOUBLE_EQ(sand.GRD_REMAIN[5], 7);
    // Positions 0 and 2 both keep 30, the largest share, and the later one is expected.
    EXPECT_EQ(sand.Active_Screen, 2);
    EXPECT_DOUBLE_EQ(sand.Itm_Total_Pass, 300);
    EXPECT_DOUBLE_EQ(sand.Itm_Fineness_modulus, 10 * 1 + 40 * 2 + 60 * 3 + 90 * 4 + 100 * 5);
    // Upwards, the passing is divided by a count that is 1 at the active screen: 60 / 1 at
    // position 2, 100 / 3 at position 4. Downwards, it is the part that does not pass, with the
    // count starting at position 3: (100 - 90) / 1 there, (100 - 10) / 4 at position 0.
    EXPECT_DOUBLE_EQ(sand.Impact_on_screen_Up[2], 60);
    EXPECT_DOUBLE_EQ(sand.Impact_on_screen_Up[4], 100.0 / 3);
    EXPECT_DOUBLE_EQ(sand.Impact_on_Screen_Down[3], 10);
    EXPECT_DOUBLE_EQ(sand.Impact_on_Screen_Down[0], 90.0 / 4);
}

TEST_F(BatchCardGrading, AMaterialThatIsNoAggregateKeepsNothingOnTheSieves)
{
    Add_Source(env, Card_Book, Cement, 500, 1, 380);
    Add_Test_Result(env, {.rm = Cement, .date = Card_Day - 1, .density = 3.1, .pass = {100, 100}, .supp = 500,
                          .supp_plant = 1});
    TBatch_card_item cement = Material(Cement, u'C', 2);
    cement.GRD_REMAIN = {5, 5, 5};
    cement.Get_GRD(Card_Day, 0);
    EXPECT_DOUBLE_EQ(cement.GRD_REMAIN[0], 0);
    EXPECT_DOUBLE_EQ(cement.GRD_REMAIN[1], 0);
    // Only the item's two grades are cleared; the third position keeps its 5.
    EXPECT_DOUBLE_EQ(cement.GRD_REMAIN[2], 5);
    // Far above any sum of passings an aggregate has here, so such materials sort behind the
    // aggregates in the card's grading list. The density is still taken from the test.
    EXPECT_DOUBLE_EQ(cement.Itm_Total_Pass, 999999);
    EXPECT_DOUBLE_EQ(cement.Density, 3.1);
}

// Only the density falls back to a fixed value, replacing even the 2.7 set before. The sieve
// values and their total are left as the caller had them.
TEST_F(BatchCardGrading, WithoutTestsTheDensityIsOneAndTheGradationStays)
{
    TBatch_card_item sand = Material(Sand, u'A', 2);
    sand.GRD_PASS = {30, 80};
    sand.GRD_REMAIN = {50, 20};
    sand.Itm_Total_Pass = 110;
    sand.Density = 2.7;
    sand.Get_GRD(Card_Day, 7);
    EXPECT_DOUBLE_EQ(sand.Density, 1);
    EXPECT_DOUBLE_EQ(sand.GRD_PASS[1], 80);
    EXPECT_DOUBLE_EQ(sand.GRD_REMAIN[0], 50);
    EXPECT_DOUBLE_EQ(sand.Itm_Total_Pass, 110);
}

TEST_F(BatchCardGrading, UnitFactorsTurnTheMaterialsUnitIntoTheCardsOnce)
{
    struct TCase {
        const char* name;
        int usage_unit;
        bool volumetric;
        int density_volume = 4;
        int density_weigh = 1;
        // A factor of 0 means not worked out yet; the last case shows that other values are kept.
        double volume_factor = 0;
        double weigh_factor = 0;
        double want_volume;
        double want_weigh;
    };
    // The volume factor turns the density's volume unit into the card's, the weigh factor the
    // material's unit into the card's weight: a tonne is 1000 kg.
    const TCase cases[] = {
        // Density per litre: a litre is a thousandth of the card's m3.
        {.name = "kg", .usage_unit = 1, .volumetric = false, .want_volume = 0.001, .want_weigh = 1},
        {.name = "t", .usage_unit = 2, .volumetric = false, .want_volume = 0.001, .want_weigh = 1000},
        // Density in kg per m3: a litre weighs a thousandth of it.
        {.name = "l", .usage_unit = 4, .volumetric = true, .density_volume = 3, .want_volume = 0.001,
         .want_weigh = 0.001},
        {.name = "set already", .usage_unit = 1, .volumetric = false, .volume_factor = 5, .weigh_factor = 7,
         .want_volume = 5, .want_weigh = 7},
    };
    for (const TCase& c : cases) {
        TBatch_card_item it = Material(Cement, u'C', 0);
        it.Raw_mat_usage_unit_code = c.usage_unit;
        it.RM_Is_Volumetric = c.volumetric;
        it.RM_Density_volume_unit = c.density_volume;
        it.RM_Density_weigh_unit = c.density_weigh;
        it.Rm_Volume_Factor = c.volume_factor;
        it.RM_weigh_factor = c.weigh_factor;
        it.Get_GRD(Card_Day, 0);
        EXPECT_DOUBLE_EQ(it.Rm_Volume_Factor, c.want_volume) << c.name;
        EXPECT_DOUBLE_EQ(it.RM_weigh_factor, c.want_weigh) << c.name;
    }
}

TEST_F(BatchCardGrading, TheSupplierComesFromTheBooksSource)
{
    Add_Source(env, Card_Book, Cement, 500, 1, 380);
    // The neighbouring book's source must not be taken for either call below.
    Add_Source(env, Card_Book + 1, Cement, 600, 2, 400);
    TBatch_card_item cement = Material(Cement, u'C', 0);
    cement.Calc_Supp_And_Supp_Plant(Card_Book);
    EXPECT_EQ(cement.SUPP, 500);
    EXPECT_EQ(cement.SUPP_PLANT, 1);
    EXPECT_DOUBLE_EQ(cement.Def_unit_price, 380);
    // A book without a source clears what the first call found. Here the argument decides,
    // although the item's own book is still Card_Book.
    cement.Calc_Supp_And_Supp_Plant(Card_Book + 2);
    EXPECT_EQ(cement.SUPP, 0);
    EXPECT_EQ(cement.SUPP_PLANT, 0);
    EXPECT_DOUBLE_EQ(cement.Def_unit_price, 0);
}


// The blend of a computed card against its mix's grading limits.
class BatchCardBlend : public TBatch_Cost_Fixture {
protected:
    void SetUp() override
    {
        TBatch_Cost_Fixture::SetUp();
        // Comes after the base SetUp, which prepares the database these rows go into.
        Load_Grading(env);
    }
};

TEST_F(BatchCardBlend, TheSpecialMixsBlendAgainstItsLimitsAndTheCardTotals)
{
    const auto card = Special_Card();
    card->Grd_Calc_Back = 7;
    card->calc_grading(false);

    EXPECT_EQ(card->Screens_tbl, Grading_Screens);
    EXPECT_EQ(card->gradation_type, 1);
    EXPECT_EQ(card->Design_type, QChar(u'C'));
    EXPECT_EQ(card->Count_Of_Grades, 3);
    EXPECT_DOUBLE_EQ(Item(*card, 40).GRD_PASS[0], 90);
    EXPECT_DOUBLE_EQ(Item(*card, 40).Density, 2.5);
    struct TPosition {
        QString desc;
        double accept, pass, min, max, opt, weight, opt_diff;
    };
    const TPosition want[] = {{u"4"_s, 5, 40, 30, 50, 35, 2, 10},
                              {u"8"_s, 5, 60, 50, 70, 65, 1, -5},
                              {u"16"_s, 2, 100, 95, 100, 100, 1, 0}};
    for (int p = 0; p < 3; ++p) {
        const TPosition& w = want[p];
        EXPECT_EQ(card->Grd_Desc[p], w.desc) << p;
        EXPECT_DOUBLE_EQ(card->OPT_diff_Accept[p], w.accept) << p;
        // At the first sieve sand passes 90 and makes up 6464 of 14544 kg of aggregate, which
        // gives 40. The deviation is the distance from the optimum times the weight: (40 - 35) x 2
        // = 10.
        EXPECT_DOUBLE_EQ(card->GRD_PASS_card[p], w.pass) << p;
        EXPECT_DOUBLE_EQ(card->Min_Grd[p], w.min) << p;
        EXPECT_DOUBLE_EQ(card->Max_Grd[p], w.max) << p;
        EXPECT_DOUBLE_EQ(card->Opt_Grd[p], w.opt) << p;
        EXPECT_DOUBLE_EQ(card->Grd_Value[p], w.weight) << p;
        EXPECT_DOUBLE_EQ(card->OPT_diff[p], w.opt_diff) << p;
    }
    // Aggregates by rising total passing, then the others by their key.
    const int order[] = {50, 40, 10, 20, 30, 60};
    ASSERT_EQ(card->Card_List_By_Grading->Count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(card->Card_List_By_Grading->Object(i)->Raw_mat_code, order[i]) << i;
        // Grd_Pos is the item's index in the grading list, so list and items must agree.
        EXPECT_EQ(Item(*card, order[i]).Grd_Pos, i) << order[i];
    }

    // The totals start from 0 on every call.
    for (int call = 0; call < 2; ++call) {
        EXPECT_DOUBLE_EQ(card->Total_Agregate_qnt, 14544) << call;
        EXPECT_EQ(card->No_Of_Aggregates, 2) << call;
        // Deviations add up without their sign: 10 + 5 + 0. Fineness adds what does not pass, 60 +
        // 40 + 0, and the ratio is 1296 kg of water to 2400 kg of cement, without the ash.
        EXPECT_DOUBLE_EQ(card->Total_Diff_From_Opt, 15) << call;
        EXPECT_DOUBLE_EQ(card->Fineness_modulus, 100) << call;
        EXPECT_DOUBLE_EQ(card->Total_Pass, 200) << call;
        EXPECT_NEAR(card->water_cement_ratio, 0.54, 1e-12) << call;
        EXPECT_NEAR(card->Total_Kg, 19072, 1e-9) << call;
        EXPECT_NEAR(card->Total_Volume, 8.3456, 1e-9) << call;
        card->calc_grading(false);
    }
}

// Two aggregates give (600 x 80 + 400 x 30) / 1000 = 60, the cement staying out, and the result is
// held between 0 and 100. Within the limits the distance from the optimum is multiplied by the
// weight, (60 - 65) x 2 = -10. Outside them 1000000 takes the weight's place: (40 - 65) x 1000000.
// Limits of 0 count too, so only a passing of 0 lies within them.
TEST_F(BatchCardBlend, ThePassIsTheAggregatesShareLimitedAndWeighedByTheLimits)
{
    struct TPart {
        QChar type;
        double total, pass;
    };
    struct TCase {
        const char* name;
        std::vector<TPart> parts;
        double min = 0, max = 0, opt = 0, weight = 0;
        double want_pass, want_opt_diff, want_diff;
    };
    const TCase cases[] = {
        {.name = "two aggregates", .parts = {{u'A', 600, 80}, {u'A', 400, 30}, {u'C', 300, 100}}, .min = 50,
         .max = 70, .opt = 65, .weight = 2, .want_pass = 60, .want_opt_diff = -10, .want_diff = 10},
        {.name = "above 100", .parts = {{u'A', 1000, 105}}, .min = 90, .max = 100, .opt = 95, .weight = 1,
         .want_pass = 100, .want_opt_diff = 5, .want_diff = 5},
        {.name = "below 0", .parts = {{u'A', 1000, -3}}, .max = 10, .weight = 1, .want_pass = 0, .want_opt_diff = 0,
         .want_diff = 0},
        {.name = "outside the limits", .parts = {{u'A', 1000, 40}}, .min = 50, .max = 70, .opt = 65, .weight = 2,
         .want_pass = 40, .want_opt_diff = -25000000, .want_diff = 25000000},
        {.name = "no limits", .parts = {{u'A', 1000, 60}}, .want_pass = 60, .want_opt_diff = 60000000,
         .want_diff = 60000000},
        {.name = "no limits, nothing passes", .parts = {{u'A', 1000, 0}}, .want_pass = 0, .want_opt_diff = 0,
         .want_diff = 0},
    };
    for (const TCase& c : cases) {
        TBatch_card card;
        card.Screens_tbl = Grading_Screens;
        card.Count_Of_Grades = 1;
        // With a list already present, calc_grading works with the limits and item values set
        // here; these cards have no mix to load them from.
        card.Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();
        card.Min_Grd[0] = c.min;
        card.Max_Grd[0] = c.max;
        card.Opt_Grd[0] = c.opt;
        card.Grd_Value[0] = c.weight;
        int rm = 1;
        for (const TPart& part : c.parts) {
            TBatch_card_item& it = Add_Card_Item(card, {.rm = rm++, .total = part.total});
            it.RM_TYPE = part.type;
            it.GRD_PASS[0] = part.pass;
            it.Density = 1;
        }
        card.calc_grading(false);
        EXPECT_DOUBLE_EQ(card.GRD_PASS_card[0], c.want_pass) << c.name;
        EXPECT_DOUBLE_EQ(card.OPT_diff[0], c.want_opt_diff) << c.name;
        EXPECT_DOUBLE_EQ(card.Total_Diff_From_Opt, c.want_diff) << c.name;
        EXPECT_DOUBLE_EQ(card.Fineness_modulus, 100 - c.want_pass) << c.name;
        EXPECT_DOUBLE_EQ(card.Total_Pass, c.want_pass) << c.name;
    }
}

// Water is measured in litres: 150 fill 0.15 m3 and weigh 150 x 1.2 = 180 kg. Cement is weighed,
// so its volume is 300 x 0.001 / 3 = 0.1 m3. The water-cement ratio uses weights, 180 / 300 = 0.6,
// where the bare quantities would give 0.5.
TEST_F(BatchCardBlend, AVolumetricMaterialWeighsItsDensity)
{
    TBatch_card card;
    card.Screens_tbl = Grading_Screens;
    card.Count_Of_Grades = 3;
    card.Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();
    TBatch_card_item& water = Add_Card_Item(card, {.rm = 30, .total = 150});
    water.RM_TYPE = u'W';
    water.RM_Is_Volumetric = true;
    water.Rm_Volume_Factor = 0.001;
    water.RM_weigh_factor = 1;
    water.Density = 1.2;
    TBatch_card_item& cement = Add_Card_Item(card, {.rm = 10, .total = 300});
    cement.RM_TYPE = u'C';
    cement.Rm_Volume_Factor = 0.001;
    cement.RM_weigh_factor = 1;
    cement.Density = 3;
    card.calc_grading(false);
    EXPECT_NEAR(card.Total_Volume, 0.15 + 0.1, 1e-12);
    EXPECT_NEAR(card.Total_Kg, 180 + 300, 1e-12);
    EXPECT_NEAR(card.water_cement_ratio, 0.6, 1e-12);
    // Without aggregates the blend is not graded.
    EXPECT_DOUBLE_EQ(card.Total_Pass, 0);
    EXPECT_DOUBLE_EQ(card.Fineness_modulus, 0);
}

TEST_F(BatchCardBlend, TheHighestMixVersionsLimitsCountWhateverItsDate)
{
    env.Exec_Raw(u"update ZU_BBK_MIX_TICKETS set BBM_GRD_SPEC = 11 where BBM_CUST_CODE = 0 and BBM_VER_NO = 2;"
                 "update ZU_BBK_MIX_TICKETS set BBM_GRD_SPEC = 12 where BBM_CUST_CODE = 0 and BBM_VER_NO = 3"_s);
    auto card = New_Card();
    card->SilentMode = true;
    ASSERT_EQ(card->Calc_qnt(), 0);
    // The quantities come from version 2, while the limits expected below are those of
    // specification 12, which belongs to version 3.
    EXPECT_EQ(card->C_Ver, 2);
    card->calc_grading(false);
    const double want_min[] = {0, 20, 90}, want_max[] = {20, 40, 100}, want_opt[] = {10, 30, 95};
    for (int p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(card->Min_Grd[p], want_min[p]) << p;
        EXPECT_DOUBLE_EQ(card->Max_Grd[p], want_max[p]) << p;
        EXPECT_DOUBLE_EQ(card->Opt_Grd[p], want_opt[p]) << p;
        EXPECT_DOUBLE_EQ(card->Grd_Value[p], 3) << p;
    }
}

TEST_F(BatchCardBlend, WithoutMixLimitsTheItemsLatestOnesUpToTheDateCount)
{
    // For 30MPA in book 7 the row dated Card_Day wins, specification 11 with a maximum of 50. The
    // row a hundredth of a day later is past the date, and the one in book 8 belongs to another
    // book. 40MPA has only specification 12, with 20.
    env.Exec_Raw(u"insert into ZU_ITEM_SPECS (ITS_BBK_NO, ITS_ITEM_CODE, ITS_DATE, ITS_SPEC_CODE) values "
                 "(7, '30MPA', %1, 12), (7, '30MPA', %2, 11), (7, '30MPA', %3, 12), (8, '30MPA', %2, 12), "
                 "(7, '40MPA', %1, 12)"_s.arg(Sql_Num(Encode_Date(2024, 1, 1)), Sql_Num(Card_Day),
                                               Sql_Num(Card_Day + 0.01)));
    struct TCase {
        const char* item;
        double want_max0;
    };
    // 30MPA's versions have limits 0; 40MPA has no version; 50MPA no limits at all.
    for (const TCase& c : {TCase{"30MPA", 50}, TCase{"40MPA", 20}, TCase{"50MPA", 0}}) {
        auto card = New_Card(QString::fromLatin1(c.item));
        // Set by hand, because the limits are fetched directly here and not through calc_grading.
        card->Count_Of_Grades = 3;
        card->Get_Max_Min_Opt_Grd();
        EXPECT_DOUBLE_EQ(card->Max_Grd[0], c.want_max0) << c.item;
    }
}

TEST_F(BatchCardBlend, AMixWithoutLimitsKeepsNoneOfTheCardsEarlierMix)
{
    // Customer 100's mix has limits 11; the general mix recomputed on the same card has none.
    const auto card = Special_Card();
    // The first grading fills the limits; without it the zeros below would prove nothing.
    card->calc_grading(false);
    ASSERT_DOUBLE_EQ(card->Max_Grd[0], 50);
    card->Cust_code = 0;
    ASSERT_EQ(card->Calc_qnt(), 0);
    card->calc_grading(false);
    for (int p = 0; p < 3; ++p) {
        EXPECT_DOUBLE_EQ(card->Min_Grd[p], 0) << p;
        EXPECT_DOUBLE_EQ(card->Max_Grd[p], 0) << p;
        EXPECT_DOUBLE_EQ(card->Opt_Grd[p], 0) << p;
        EXPECT_DOUBLE_EQ(card->Grd_Value[p], 0) << p;
    }
    // With all limits at 0 a passing blend lies outside them, and each percent counts 1000000.
    EXPECT_GE(card->Total_Diff_From_Opt, 1000000);
}

TEST_F(BatchCardBlend, AfterADatabaseErrorTheNextGradingBuildsItsListAgain)
{
    for (const char* table : {"ZU_RAW_TEST_RES", "ZU_GRD_SPEC"}) {
        const QString name = QString::fromLatin1(table);
        // Special_Card puts the customer's mix and its book in place again on each round, so the
        // rows of the round before have to go first.
        env.Exec_Raw(u"delete from ZU_BBK_MIX_COMP where BBC_CUST_CODE = 100; delete from ZU_BBK_MIX_TICKETS where "
                     "BBM_CUST_CODE = 100; delete from ZU_MODIF_BOOKS; delete from ZU_MODIF_TICKETS; "
                     "delete from ZU_MODIF_OPERATIONS"_s);
        const auto card = Special_Card();
        card->Grd_Calc_Back = 7;
        // Renaming makes the reads of this table fail while its rows are kept for the second
        // attempt.
        env.Exec_Raw(u"alter table %1 rename to %1_AWAY"_s.arg(name));
        EXPECT_THROW(card->calc_grading(false), EDb_Error) << table;
        env.Exec_Raw(u"alter table %1_AWAY rename to %1"_s.arg(name));
        // A half-built list left on the card would pass for a finished one. The second call must
        // therefore start over and reach the full results on the same card.
        card->calc_grading(false);
        ASSERT_NE(card->Card_List_By_Grading, nullptr) << table;
        EXPECT_EQ(card->Card_List_By_Grading->Count(), 6) << table;
        EXPECT_DOUBLE_EQ(card->GRD_PASS_card[0], 40) << table;
        EXPECT_DOUBLE_EQ(card->Max_Grd[0], 50) << table;
        EXPECT_DOUBLE_EQ(card->Total_Diff_From_Opt, 15) << table;
        card->close(true);
        EXPECT_EQ(card->Card_List_By_Grading, nullptr) << table;
    }
}

TEST_F(BatchCardBlend, AScreensTableOfMoreThanThirteenLinesUsesTheFirstThirteen)
{
    // Positions 3 to 13 join the three lines already there, making fourteen. Sizes double from 4
    // at position 0, so the last one used, position 12, is 16384; the line left out is logged once
    // and raises no error.
    Add_Screens(3, 13);
    TBatch_card card;
    card.Item_Code = u"30MPA"_s;
    card.Batch_book = Card_Book;
    card.calc_grading(false);
    EXPECT_EQ(card.Count_Of_Grades, Batch_Card_Grades);
    EXPECT_EQ(card.Grd_Desc[12], u"16384"_s);
    EXPECT_DOUBLE_EQ(card.OPT_diff_Accept[12], 2);
    EXPECT_EQ(env.Error_Log().filter(u"Get_Count_Of_Grades"_s).size(), 1);
}

}  // namespace
