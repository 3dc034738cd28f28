#include "tests/support/batch_card_fixture.h"

#include <vector>

using namespace batch_card_fixture;
using namespace Qt::StringLiterals;

namespace {

constexpr int Sand = 40;
constexpr int Cement = 10;
constexpr int Sand_Supp = 501;
constexpr int Sand_Supp_Plant = 2;
constexpr int Screens = 3150;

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
    void Add_Sand_Test(double days_before, std::vector<double> pass, double density, int supp = Sand_Supp) const
    {
        Add_Test_Result(env, {.rm = Sand, .date = Card_Day - days_before, .density = density, .pass = std::move(pass),
                              .supp = supp, .supp_plant = Sand_Supp_Plant});
    }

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
    sand.GRD_PASS[5] = 7;
    sand.GRD_REMAIN[5] = 7;
    sand.Get_GRD(Card_Day, 0);

    const std::vector<double> want_pass = {10, 40, 60, 90, 100};
    const std::vector<double> want_remain = {30, 20, 30, 10, 0};
    for (size_t p = 0; p < want_pass.size(); ++p) {
        EXPECT_DOUBLE_EQ(sand.GRD_PASS[p], want_pass[p]) << p;
        EXPECT_DOUBLE_EQ(sand.GRD_REMAIN[p], want_remain[p]) << p;
    }
    EXPECT_DOUBLE_EQ(sand.GRD_PASS[5], 7);
    EXPECT_DOUBLE_EQ(sand.GRD_REMAIN[5], 7);
    EXPECT_EQ(sand.Active_Screen, 2);
    EXPECT_DOUBLE_EQ(sand.Itm_Total_Pass, 300);
    EXPECT_DOUBLE_EQ(sand.Itm_Fineness_modulus, 10 * 1 + 40 * 2 + 60 * 3 + 90 * 4 + 100 * 5);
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
    EXPECT_DOUBLE_EQ(cement.GRD_REMAIN[2], 5);
    EXPECT_DOUBLE_EQ(cement.Itm_Total_Pass, 999999);
    EXPECT_DOUBLE_EQ(cement.Density, 3.1);
}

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
        double volume_factor = 0;
        double weigh_factor = 0;
        double want_volume;
        double want_weigh;
    };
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
    Add_Source(env, Card_Book + 1, Cement, 600, 2, 400);
    TBatch_card_item cement = Material(Cement, u'C', 0);
    cement.Calc_Supp_And_Supp_Plant(Card_Book);
    EXPECT_EQ(cement.SUPP, 500);
    EXPECT_EQ(cement.SUPP_PLANT, 1);
    EXPECT_DOUBLE_EQ(cement.Def_unit_price, 380);
    cement.Calc_Supp_And_Supp_Plant(Card_Book + 2);
    EXPECT_EQ(cement.SUPP, 0);
    EXPECT_EQ(cement.SUPP_PLANT, 0);
    EXPECT_DOUBLE_EQ(cement.Def_unit_price, 0);
}

}  // namespace
