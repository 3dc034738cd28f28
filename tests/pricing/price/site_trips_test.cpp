/*
 * These tests check how distances, trip times and plants are found for a customer's site. Each one
 * fills the site, destination and distance tables with easily told numbers, calls the lookup and
 * compares the return code together with the values. Lookups go from the most specific row to the
 * defaults, so a result often mixes several sources, and the numbers show where each part came
 * from. Recorded trip and return times are averaged into a statistics table, which the trip time
 * lookup then reads. The additions module must be freed before a new database is used, because it
 * keeps data from the last one.
 */
#include "pricing/price/site_trips.h"

#include "foundation/db/query.h"
#include "pricing/contracts/dm_additions.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

constexpr int Plant = 5;
constexpr int Customer = 100;
constexpr int Site = 7;

// Starts each test with an empty set of sites; the helpers add rows for the lookups to find.
class SiteTrips : public ::testing::Test {
protected:
    // The additions module keeps a snapshot of the time frames: each test reads its own.
    void SetUp() override { Free_Dm_additions(); }
    void TearDown() override { Free_Dm_additions(); }

    // A site of the account customer with defaults (customer, carrier, trip) and a mirror.
    void Add_Site(int site, int def_cust, int def_carr, int def_trip, int mirror = 0, const char* split = "F",
                  int account = Customer)
    {
        // The split flag decides whether trip statistics are kept per destination. Passing account
        // 0 creates a site outside the customer, as the mirror test needs.
        env.Exec_Raw(QStringLiteral("insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, "
                                    "SITE_DEFAULT_DIST_CUST, SITE_DEFAULT_DIST_CARR, SITE_DEFAULT_TRIP_TIME, "
                                    "SITE_MIRROR, SITE_SPLIT_TRIP_TIME_CALC) values (0, %1, %2, %3, %4, %5, %6, '%7')")
                         .arg(account).arg(site).arg(def_cust).arg(def_carr).arg(def_trip).arg(mirror)
                         .arg(QLatin1String(split)));
    }
    void Add_Destination(int dest, int def_cust, int def_carr, int def_trip, int mirror = 0)
    {
        // The destination belongs to site 7 of customer 100. A default of 0 means that none is
        // given, and the site's default is used.
        env.Exec_Raw(QStringLiteral("insert into ZU_SITE_DESTINATIONS (DEST_WALKIN_NUM, DEST_ACCOUNT_NUM, "
                                    "DEST_SITE_NUM, DEST_NUMBER, DEST_DEFAULT_DIST_CUST, DEST_DEFAULT_DIST_CARR, "
                                    "DEST_DEFAULT_TRIP_TIME, DEST_MIRROR_SITE) values (0, %1, %2, %3, %4, %5, %6, %7)")
                         .arg(Customer).arg(Site).arg(dest).arg(def_cust).arg(def_carr).arg(def_trip).arg(mirror));
    }
    // Distances (customer, carrier, actual) and times (out, back) of a key and plant.
    void Add_Distance(int account, int site, int dest, int plant, int cust, int carr, int actual, int trip,
                      int back = 0)
    {
        // The values follow the column order of the table, since no column names are given. In a
        // row a distance of -1 stands for a missing value.
        env.Exec_Raw(QStringLiteral("insert into ZU_SITE_DISTANCE values (0, %1, %2, %3, %4, %5, %6, %7, %8, %9)")
                         .arg(account).arg(site).arg(dest).arg(plant).arg(cust).arg(carr).arg(actual).arg(trip)
                         .arg(back));
    }

    TDb_Env env;
};

// Holds the return code and the four output values of one lookup, so a single comparison covers
// them and a failure prints them together.
struct TDistance {
    int result, cust, carr, actual, trip;
    bool operator==(const TDistance&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TDistance& d)
{
    return os << "{" << d.result << ", " << d.cust << ", " << d.carr << ", " << d.actual << ", " << d.trip << "}";
}

// Looks up a site of customer 100. The outputs start at 0, so a -1 in the result was set by the
// lookup.
TDistance Distance(int plant, int site, int dest)
{
    TDistance d{};
    d.result = Get_Site_Distance(plant, 0, Customer, site, dest, d.cust, d.carr, d.actual, d.trip);
    return d;
}

// The code names the source: -2 the plant's own row, -1 when the plant 0 row was used, 0 the
// defaults alone, 1 nothing found.
TEST_F(SiteTrips, DistancesFollowTheOrderOfSources)
{
    Add_Site(1, 11, 12, 13);  // plant-0 row only
    Add_Distance(Customer, 1, 0, 0, 20, 21, 22, 23);
    Add_Site(2, 11, 12, 13);  // the plant's row with a missing carrier, a plant-0 row beside it
    Add_Distance(Customer, 2, 0, Plant, 30, -1, 0, 33);
    Add_Distance(Customer, 2, 0, 0, 40, 41, 42, 43);
    Add_Site(3, 11, 0, 13);   // carrier 0 everywhere: the customer distance
    Add_Distance(Customer, 3, 0, Plant, 50, 0, 52, 0);
    Add_Site(4, 11, 12, 13);  // carrier 0 in the row: the site's default
    Add_Distance(Customer, 4, 0, Plant, 60, 0, 62, 63);
    Add_Site(5, 11, 12, 13);  // defaults only

    EXPECT_EQ(Distance(Plant, 1, 0), (TDistance{-1, 20, 21, 22, 23}));
    // The plant's row gives 30 and 33. Its missing carrier and its actual distance of 0 are filled
    // from the plant 0 row with 41 and 42.
    EXPECT_EQ(Distance(Plant, 2, 0), (TDistance{-1, 30, 41, 42, 33}));
    // Neither the row nor the site has a carrier distance, so the customer's 50 is used for it.
    // The trip time 0 is replaced by the site's 13.
    EXPECT_EQ(Distance(Plant, 3, 0), (TDistance{-2, 50, 50, 52, 13}));
    EXPECT_EQ(Distance(Plant, 4, 0), (TDistance{-2, 60, 12, 62, 63}));
    EXPECT_EQ(Distance(Plant, 5, 0), (TDistance{0, 11, 12, 0, 13}));
    EXPECT_EQ(Distance(Plant, 99, 0), (TDistance{1, -1, -1, 0, -1}));
}

TEST_F(SiteTrips, PlantRowWithAllDistancesSkipsThePlantZeroRow)
{
    Add_Site(Site, 0, 0, 0);
    Add_Distance(Customer, Site, 0, Plant, 30, 31, 32, 0);
    Add_Distance(Customer, Site, 0, 0, 40, 41, 42, 43);
    // The trip time stays 0 although the plant 0 row has 43: a missing trip time alone does not
    // bring that row in.
    EXPECT_EQ(Distance(Plant, Site, 0), (TDistance{-2, 30, 31, 32, 0}));
}

TEST_F(SiteTrips, ThePlantZeroRowFillsOnlyWhatThePlantsRowLacks)
{
    Add_Site(Site, 0, 0, 0);
    Add_Distance(Customer, Site, 0, Plant, 25, -1, 27, 26);
    Add_Distance(Customer, Site, 0, 0, 99, 30, 98, 97);
    // Only the carrier is missing, so 30 is taken over and the other values of the plant 0 row are
    // ignored.
    EXPECT_EQ(Distance(Plant, Site, 0), (TDistance{-1, 25, 30, 27, 26}));
}

TEST_F(SiteTrips, DestinationDefaultsBeatTheSiteAndAMissingMirrorKeepsTheKey)
{
    Add_Site(Site, 11, 12, 13, 900);  // mirror 900 has no row
    Add_Destination(2, 21, 0, 0);
    Add_Distance(Customer, Site, 2, 0, 0, 0, 5, 0);  // the destination's own key, plant 0
    // The customer distance 21 is the destination's default, 12 and 13 come from the site because
    // the destination has 0 there, and 5 comes from the distance row.
    EXPECT_EQ(Distance(Plant, Site, 2), (TDistance{-1, 21, 12, 5, 13}));
}

TEST_F(SiteTrips, AnExistingMirrorGivesKeyAndDefaults)
{
    Add_Site(Site, 11, 12, 13);
    Add_Destination(2, 21, 22, 23, 900);
    // The mirror belongs to account 0, so the distance row below has to be stored under that
    // account and site 900.
    Add_Site(900, 91, 92, 93, 0, "F", 0);
    Add_Distance(0, 900, 0, Plant, 80, 0, 82, 0);
    // The row's zeros are filled with the mirror's defaults 92 and 93, not with the destination's
    // 22 and 23.
    EXPECT_EQ(Distance(Plant, Site, 2), (TDistance{-2, 80, 92, 82, 93}));
}

TEST_F(SiteTrips, TripTimesWithNothingAnywhere)
{
    // Starting at 9 shows that the lookup sets both outputs to 0 even when it finds nothing.
    int trip = 9, back = 9;
    EXPECT_EQ(Get_Trip_Times(Plant, 0, Customer, Site, 0, 46000, trip, back), -1);
    EXPECT_EQ(trip, 0);
    EXPECT_EQ(back, 0);
    Add_Site(Site, 0, 0, 0);
    EXPECT_EQ(Get_Trip_Times(Plant, 0, Customer, Site, 0, 46000, trip, back), -1);
    EXPECT_EQ(trip, 0);
    EXPECT_EQ(back, 0);
}

TEST_F(SiteTrips, TripTimesFromDistanceRowThenDefault)
{
    Add_Site(Site, 0, 0, 25);
    Add_Distance(Customer, Site, 0, Plant, 0, 0, 0, 18, 0);
    int trip = 0, back = 0;
    // Each time is filled on its own: the way out is the row's 18, and the way back, 0 in the row,
    // falls to the site's 25.
    EXPECT_EQ(Get_Trip_Times(Plant, 0, Customer, Site, 0, 46000, trip, back), 0);
    EXPECT_EQ(trip, 18);
    EXPECT_EQ(back, 25);
}

TEST_F(SiteTrips, RecordedSamplesAverageInWholeMinutes)
{
    Add_Site(Site, 0, 0, 0);
    Add_Destination(2, 0, 0, 0);
    // The plant's period definition has one frame, code 2, at every moment: time frame 3.
    env.Exec_Raw(QStringLiteral("insert into ZU_BR_PL (B_P_NUM, B_P_PERIOD_DEF_ID) values (%1, 1)").arg(Plant));
    env.Exec_Raw(QStringLiteral(
        "insert into ZU_TIME_FRAMES (TFD_PRD_ID, TFD_ID, TFD_STRAT_MONTH, TFD_END_MONTH, TFD_START_DAY, TFD_END_DAY, "
        "TFD_START_TIME, TFD_END_TIME, TFD_START_PERIOD, TFD_END_PERIOD, TFD_SUN_ACTIVE, TFD_MON_ACTIVE, "
        "TFD_TUE_ACTIVE, TFD_WED_ACTIVE, TFD_THU_ACTIVE, TFD_FRI_ACTIVE, TFD_SAT_ACTIVE, TFD_PERIOD_CODE) "
        "values (1, 1, 1, 12, 1, 31, 0, 1439, 0, 100000, 'T', 'T', 'T', 'T', 'T', 'T', 'T', 2)"));
    // The samples are given for destination 2 but stored under destination 0, because the site is
    // not split.
    EXPECT_TRUE(Record_Trip_Time(Plant, 0, Customer, Site, 2, 3, 30));
    EXPECT_TRUE(Record_Trip_Time(Plant, 0, Customer, Site, 2, 3, 45));
    EXPECT_TRUE(Record_Return_Time(Plant, 0, Customer, Site, 2, 3, 20));

    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select * from ZU_SITE_DIST_TIME"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);  // without the split flag, kept per site
    EXPECT_EQ(q.FieldByName("SDT_DEST_NUM").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("SDT_TIME_FRAME_ID").AsInteger(), 3);
    // The average is (30 + 45) / 2 = 37.5, cut to 37. The total of 75 is kept beside it, so later
    // averages do not build on the cut value.
    EXPECT_EQ(q.FieldByName("SDT_TRIP_TIME").AsInteger(), 37);
    EXPECT_EQ(q.FieldByName("SDT_TOTAL_TRIP_TIME").AsInteger(), 75);
    EXPECT_EQ(q.FieldByName("SDT_TRIPS").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("SDT_RETURN_TIME").AsInteger(), 20);
    EXPECT_EQ(q.FieldByName("SDT_TRIPS_RETURN").AsInteger(), 1);

    int trip = 0, back = 0;
    // A hit in the statistics returns the time frame it was found under.
    EXPECT_EQ(Get_Trip_Times(Plant, 0, Customer, Site, 0, 46000, trip, back), 3);
    EXPECT_EQ(trip, 37);
    EXPECT_EQ(back, 20);
    // The destination has its own row and no mirror: it looks under its own key.
    EXPECT_EQ(Get_Trip_Times(Plant, 0, Customer, Site, 2, 46000, trip, back), -1);
}

// Uses no fixture, because a separate database environment is needed for each connection path.
TEST(SiteTripsOnBothPaths, AverageUpdateRunsOnEachPath)
{
    for (TDb_Path path : {TDb_Path::Native, TDb_Path::Odbc}) {
        SCOPED_TRACE(Db_Path_Name(path));
        // Freed in each round before the new database is opened, so the second path does not work
        // with data from the first.
        Free_Dm_additions();
        TDb_Env env(path);
        env.Exec_Raw(QStringLiteral("insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER) "
                                    "values (0, 100, 7)"));
        EXPECT_TRUE(Record_Return_Time(Plant, 0, Customer, Site, 0, 0, 30));
        EXPECT_TRUE(Record_Return_Time(Plant, 0, Customer, Site, 0, 0, 45));
        int trip = 0, back = 0;
        EXPECT_EQ(Get_Trip_Times(Plant, 0, Customer, Site, 0, 46000, trip, back), -1);  // no trip anywhere
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select SDT_RETURN_TIME, SDT_TRIPS_RETURN from ZU_SITE_DIST_TIME"));
        q.Open();
        // The two samples give 75 / 2, cut to 37, on both paths.
        EXPECT_EQ(q.FieldByName("SDT_RETURN_TIME").AsInteger(), 37);
        EXPECT_EQ(q.FieldByName("SDT_TRIPS_RETURN").AsInteger(), 2);
    }
    Free_Dm_additions();
}

TEST_F(SiteTrips, SplitSitesKeepStatisticsPerDestinationAndUnknownSitesStoreNothing)
{
    Add_Site(Site, 0, 0, 0, 0, "T");
    EXPECT_TRUE(Record_Trip_Time(Plant, 0, Customer, Site, 2, 0, 30));
    // Site 99 does not exist, so the call returns false and the table still holds one row.
    EXPECT_FALSE(Record_Trip_Time(Plant, 0, Customer, 99, 2, 0, 30));
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select SDT_DEST_NUM from ZU_SITE_DIST_TIME"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("SDT_DEST_NUM").AsInteger(), 2);
}

// One lookup with the plant list before and after it. A list is written as @1#@3#, and a star
// stands for all plants.
struct TPlants_Case {
    const char* rows;  // ZU_SITE_DISTANCE plants of the site
    const char* before;
    bool result;
    const char* after;
};

TEST_F(SiteTrips, SitePlants)
{
    // Plants 1 and 3 have a zone, 2 has none, and 4 is a company without a zone. Plant 3 belongs
    // to company 10.
    env.Exec_Raw(QStringLiteral(
        "insert into ZU_BR_PL (B_P_NUM, B_P_ZONE, B_P_IS_COMPANY, B_P_COMPANY_CODE) values "
        "(1, 1, 'F', 0), (2, 0, 'F', 0), (3, 2, 'F', 10), (4, 0, 'T', 0), (10, 0, 'F', 0)"));
    // A distance for plant 10 brings in plant 3 of that company, so "1, 10" gives @1#@3#. A plant
    // already in the list is not added twice. Plant 4 counts as a company even without a zone, and
    // a row for plant 0 turns the list into a star.
    const TPlants_Case cases[] = {
        {.rows = "0", .before = "*", .result = false, .after = "*"},
        {.rows = "1, 0", .before = "@3#", .result = true, .after = "*"},
        {.rows = "1, 10", .before = "", .result = true, .after = "@1#@3#"},
        {.rows = "1, 10", .before = "@1#", .result = true, .after = "@1#@3#"},
        {.rows = "2, 4", .before = "@9#", .result = true, .after = "@9#@4#"},  // plant 2 has no zone
        {.rows = "2", .before = "@9#", .result = false, .after = "@9#"},
    };
    for (const TPlants_Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // The cases share one site, so the rows of the previous case must go first.
        env.Exec_Raw(QStringLiteral("delete from ZU_SITE_DISTANCE"));
        for (const QString& plant : QString::fromLatin1(c.rows).split(QStringLiteral(", ")))
            Add_Distance(Customer, Site, 0, plant.toInt(), 1, 1, 1, 1);
        QString plants = QString::fromLatin1(c.before);
        // The list is both input and output, and the result tells whether the call changed it.
        EXPECT_EQ(Get_Site_Plants(Customer, 0, Site, plants), c.result);
        EXPECT_EQ(plants.toStdString(), c.after);
    }
}

}  // namespace
