/*
 * Tests the module that answers which time frame a moment falls in and how much of an addition a
 * plant gets then. Create_Dm_additions reads the tables into buffered queries, later calls answer
 * from that snapshot, and Free_Dm_additions drops it, so a test inserts its rows before creating
 * the module unless it checks staleness. A look-up first probes the queries and the connection,
 * and reopens them within the same call if the probe fails. For time frames 0 means no match and a
 * match gives the frame's code plus one; -1 means that no answer is available.
 */
#include "pricing/contracts/dm_additions.h"

#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

namespace {

using namespace Qt::StringLiterals;

// One ZU_TIME_FRAMES row; the defaults cover every moment of 2024.
struct TFrame {
    // Tests set these members with designated initializers, which must follow the order of
    // declaration, so moving a member breaks them.
    int prd = 1;
    int from_month = 1, to_month = 12;
    int from_day = 1, to_day = 31;
    // Minutes since midnight: 1439 is 23 * 60 + 59, the last minute of the day.
    int from_min = 0, to_min = 1439;
    // The period bounds are day numbers kept as text, so that a test can also put the SQL word
    // NULL into the insert.
    const char* from_period = "0";
    const char* to_period = "100000";  // "NULL" for an empty end
    const char* sun = "T";
    const char* mon = "T";
    const char* tue = "T";
    const char* wed = "T";
    const char* thu = "T";
    const char* fri = "T";
    const char* sat = "T";
    // With code 0 a matching frame answers 0 + 1 = 1, which is the result the cases below expect
    // for a match.
    int code = 0;
};

// 2024-01-04 is a Thursday.
TDateTime At(int month, int day, int hour = 12, int min = 0, int sec = 0)
{
    return Encode_Date_Time(2024, month, day, hour, min, sec);
}

class DmAdditions : public ::testing::Test {
protected:
    // The module is global and keeps its snapshot, so one left by an earlier test would answer
    // from that test's rows. Freeing it in TearDown also happens while env still exists, as
    // members are destroyed later.
    void SetUp() override { Free_Dm_additions(); }
    void TearDown() override { Free_Dm_additions(); }

    void Add_Frame(const TFrame& f)
    {
        // Each arg call fills the lowest-numbered marker left, so the calls must stay in the order
        // of the columns. The rising frame_id gives the frames ids in the order a test adds them.
        env.Exec_Raw(
            u"insert into ZU_TIME_FRAMES (TFD_PRD_ID, TFD_ID, TFD_STRAT_MONTH, TFD_END_MONTH, TFD_START_DAY, "
            "TFD_END_DAY, TFD_START_TIME, TFD_END_TIME, TFD_START_PERIOD, TFD_END_PERIOD, TFD_SUN_ACTIVE, "
            "TFD_MON_ACTIVE, TFD_TUE_ACTIVE, TFD_WED_ACTIVE, TFD_THU_ACTIVE, TFD_FRI_ACTIVE, TFD_SAT_ACTIVE, "
            "TFD_PERIOD_CODE) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, '%11', '%12', '%13', '%14', '%15', "
            "'%16', '%17', %18)"_s.arg(f.prd).arg(++frame_id).arg(f.from_month).arg(f.to_month).arg(f.from_day)
                .arg(f.to_day).arg(f.from_min).arg(f.to_min).arg(QLatin1String(f.from_period))
                .arg(QLatin1String(f.to_period)).arg(QLatin1String(f.sun)).arg(QLatin1String(f.mon))
                .arg(QLatin1String(f.tue)).arg(QLatin1String(f.wed)).arg(QLatin1String(f.thu))
                .arg(QLatin1String(f.fri)).arg(QLatin1String(f.sat)).arg(f.code));
    }
    void Add_Plant(int plant, int period_def, int zone)
    {
        env.Exec_Raw(u"insert into ZU_BR_PL (B_P_NUM, B_P_PERIOD_DEF_ID, B_P_ZONE) values (%1, %2, %3)"_s.arg(plant)
                         .arg(period_def).arg(zone));
    }
    // Code, plants, zones, period definition, quantity.
    void Add_Addition(int code, int from_plant, int to_plant, int from_zone, int to_zone, int period, double qnt)
    {
        env.Exec_Raw(u"insert into ZU_AUTO_ADDITIONS (AAD_ADDITION_CODE, AAD_FROM_PLANT, AAD_TO_PLANT, "
                     "AAD_FROM_ZONE, AAD_TO_ZONE, AAD_PERIOD_ID, AAD_ADDITION_QNT, AAD_ADDITION_DESC) values "
                     "(%1, %2, %3, %4, %5, %6, %7, 'Night')"_s.arg(code).arg(from_plant).arg(to_plant).arg(from_zone)
                         .arg(to_zone).arg(period).arg(qnt));
    }
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }

    TDb_Env env;
    int frame_id = 0;
};

struct TFrame_Case {
    const char* name;
    TFrame frame;
    TDateTime at;
    int want;
};

// Every bound is compared separately and both ends belong to the frame. A case has one frame and
// one moment, so its result depends on that frame alone.
TEST_F(DmAdditions, EachBoundOfAFrameIsInclusiveAndTestedOnItsOwn)
{
    // 22:00 to 23:59. Seconds are dropped before the comparison: 23:59:59 is minute 1439 and
    // matches, while 21:59:59 is minute 1319 and does not.
    const TFrame night{.from_min = 1320, .to_min = 1439};
    // A range does not wrap around the year. December passes the start (12 >= 11) but fails the
    // end (12 > 2), and January passes the end but fails the start, so neither matches.
    const TFrame winter{.from_month = 11, .to_month = 2};
    // The days apply within every month the frame covers, so the cases take them from March and
    // November.
    const TFrame days_24_26{.from_day = 24, .to_day = 26};
    const TFrame thursday{.sun = "F", .mon = "F", .tue = "F", .wed = "F", .thu = "T", .fri = "F", .sat = "F"};
    // The weekday flag is case-sensitive: a lower-case t counts as inactive.
    const TFrame thursday_lower{.sun = "F", .mon = "F", .tue = "F", .wed = "F", .thu = "t", .fri = "F", .sat = "F"};
    // The fraction is the time of day, .5 being noon. Unlike the minute bounds, this comparison
    // sees seconds, so one second past the end is outside.
    const TFrame span{.from_period = "45296.5", .to_period = "45297.5"};  // 2024-01-05 12:00 to 01-06 12:00
    // A missing end does not mean an open period: the frame matches nothing.
    const TFrame open_end{.to_period = "NULL"};
    const TFrame_Case cases[] = {
        {.name = "night at 23:59:59", .frame = night, .at = At(1, 4, 23, 59, 59), .want = 1},
        {.name = "night at 22:00:00", .frame = night, .at = At(1, 4, 22, 0, 0), .want = 1},
        {.name = "night at 21:59:59", .frame = night, .at = At(1, 4, 21, 59, 59), .want = 0},
        {.name = "night at 00:00", .frame = night, .at = At(1, 5, 0, 0, 0), .want = 0},
        {.name = "months 11-2 in December", .frame = winter, .at = At(12, 1), .want = 0},
        {.name = "months 11-2 in January", .frame = winter, .at = At(1, 4), .want = 0},
        {.name = "days 24-26 on the 24th", .frame = days_24_26, .at = At(3, 24), .want = 1},
        {.name = "days 24-26 on the 26th", .frame = days_24_26, .at = At(11, 26), .want = 1},
        {.name = "days 24-26 on the 23rd", .frame = days_24_26, .at = At(3, 23), .want = 0},
        {.name = "days 24-26 on the 27th", .frame = days_24_26, .at = At(3, 27), .want = 0},
        {.name = "Thursday flag on a Thursday", .frame = thursday, .at = At(1, 4), .want = 1},
        {.name = "Thursday flag on a Tuesday", .frame = thursday, .at = At(1, 2), .want = 0},
        {.name = "lower-case t on a Thursday", .frame = thursday_lower, .at = At(1, 4), .want = 0},
        {.name = "span at its start", .frame = span, .at = At(1, 5, 12), .want = 1},
        {.name = "span at its end", .frame = span, .at = At(1, 6, 12), .want = 1},
        {.name = "span a second after", .frame = span, .at = At(1, 6, 12, 0, 1), .want = 0},
        {.name = "empty end of period", .frame = open_end, .at = At(1, 4), .want = 0},
    };
    for (const TFrame_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The snapshot of the case before must go first, or Create_Dm_additions would not read the
        // frame inserted below.
        Free_Dm_additions();
        env.Exec_Raw(u"delete from ZU_TIME_FRAMES"_s);
        Add_Frame(c.frame);
        EXPECT_EQ(Create_Dm_additions().get_time_frame(1, c.at), c.want);
    }
}

TEST_F(DmAdditions, TheFirstMatchingFrameOfTheDefinitionGivesItsCodePlusOne)
{
    Add_Frame({.prd = 2, .code = 8});                              // another definition
    Add_Frame({.from_min = 0, .to_min = 360, .code = 3});          // not at noon
    Add_Frame({.code = 4});
    Add_Frame({.code = 0});
    Add_Frame({.prd = 3, .code = 0});
    Add_Frame({.prd = 3, .code = 4});
    TDm_additions& dm = Create_Dm_additions();
    // Three frames belong to definition 1. At noon the first is over, since 720 > 360, so the
    // second gives 4 + 1 = 5. At 5:00, minute 300, the first one matches and gives 3 + 1 = 4.
    EXPECT_EQ(dm.get_time_frame(1, At(1, 4)), 5);
    EXPECT_EQ(dm.get_time_frame(1, At(1, 4, 5)), 4);
    // The first match wins, not the highest code: code 0 comes before code 4. Adding one keeps it
    // apart from the 0 that means no frame.
    EXPECT_EQ(dm.get_time_frame(3, At(1, 4)), 1);
    EXPECT_EQ(dm.get_time_frame(2, At(1, 4)), 9);
    EXPECT_EQ(dm.get_time_frame(7, At(1, 4)), 0);
}

// A plant without a definition and an unknown plant both answer -1, whereas a plant whose
// definition has no frame for the moment answers 0.
TEST_F(DmAdditions, PlantTimeFrameFollowsThePlantsDefinition)
{
    Add_Plant(1, 0, 1);  // no definition
    Add_Plant(2, 4, 1);
    Add_Frame({.prd = 4, .from_min = 1320, .to_min = 1439, .code = 6});
    TDm_additions& dm = Create_Dm_additions();
    struct {
        int plant;
        TDateTime at;
        int want;
    } const cases[] = {
        {.plant = 2, .at = At(1, 4, 23), .want = 7},
        {.plant = 2, .at = At(1, 4, 12), .want = 0},
        {.plant = 1, .at = At(1, 4, 23), .want = -1},
        {.plant = 9, .at = At(1, 4, 23), .want = -1},  // not a plant
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plant);
        int plant = c.plant;
        TDateTime at = c.at;
        EXPECT_EQ(dm.get_time_frame_for_plant(plant, at), c.want);
    }
}

// Plant 3 lies in zone 7. An addition counts when plant and zone are within its ranges and, if it
// names a period definition, a frame of that definition covers the moment; period 0 sets no time
// limit.
TEST_F(DmAdditions, AdditionQuantityChecksRangesAndPeriod)
{
    Add_Plant(3, 0, 7);
    Add_Addition(10, 1, 5, 7, 7, 0, 2.5);
    Add_Addition(11, 4, 5, 0, 9, 0, 1);     // other plants
    Add_Addition(12, 1, 5, 8, 9, 0, 1);     // other zones
    Add_Addition(13, 1, 5, 0, 9, 6, 4.25);  // nights only
    Add_Frame({.prd = 6, .from_min = 1320, .to_min = 1439});
    TDm_additions& dm = Create_Dm_additions();
    struct {
        int code;
        int hour;
        double want;
    } const cases[] = {
        {.code = 10, .hour = 12, .want = 2.5}, {.code = 11, .hour = 12, .want = 0}, {.code = 12, .hour = 12, .want = 0},
        {.code = 13, .hour = 23, .want = 4.25}, {.code = 13, .hour = 12, .want = 0}, {.code = 99, .hour = 12, .want = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A zone of -1 asks the module to look up the plant's zone. The result comes back through
        // the same variable, so it is set again for each case.
        int plant = 3, zone = -1, code = c.code;
        TDateTime at = At(1, 4, c.hour);
        EXPECT_EQ(dm.get_addition_qnt(plant, zone, code, at), c.want);
        EXPECT_EQ(zone, 7);  // looked up and handed back
    }
    int plant = 3, zone = 8, code = 12;  // a zone given is used as it stands
    TDateTime at = At(1, 4);
    // Code 12 covers zones 8 to 9. It gave 0 for the plant's own zone 7 above, so getting 1 here
    // shows that the passed zone is not replaced.
    EXPECT_EQ(dm.get_addition_qnt(plant, zone, code, at), 1);
    EXPECT_EQ(zone, 8);
    int missing = 44;
    zone = -1;
    code = 10;
    EXPECT_EQ(dm.get_addition_qnt(missing, zone, code, at), 0);
    // For an unknown plant the look-up hands back zone 0, so the caller's -1 does not remain.
    EXPECT_EQ(zone, 0);
}

TEST_F(DmAdditions, RowsAddedAfterCreationAreSeenAfterAReopen)
{
    Add_Plant(3, 0, 1);
    Create_Dm_additions();
    // Inserted after the module has read its tables, so the first answer is 0 until the module is
    // freed and created again.
    Add_Addition(20, 1, 5, 0, 9, 0, 3);
    int plant = 3, zone = 1, code = 20;
    TDateTime at = At(1, 4);
    EXPECT_EQ(Dm_additions->get_addition_qnt(plant, zone, code, at), 0);
    Free_Dm_additions();
    EXPECT_EQ(Create_Dm_additions().get_addition_qnt(plant, zone, code, at), 3);
}

TEST_F(DmAdditions, FailedCreationAnswersNotAvailable)
{
    env.Exec_Raw(u"drop table ZU_TIME_FRAMES"_s);
    // Creation does not throw on a missing table: it still returns the module, with both flags
    // false, and the look-ups answer -1.
    TDm_additions& dm = Create_Dm_additions();
    EXPECT_FALSE(dm.created_OK);
    EXPECT_FALSE(dm.db_connection_ok);
    int plant = 1, zone = 1, code = 1;
    TDateTime at = At(1, 4);
    EXPECT_EQ(dm.get_time_frame(1, at), -1);
    EXPECT_EQ(dm.get_time_frame_for_plant(plant, at), -1);
    EXPECT_EQ(dm.get_addition_qnt(plant, zone, code, at), -1);
    const QStringList errors = Errors();
    // One message for the creation and none for the three calls after it.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Failed to create DM additions:"_L1)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("ZU_TIME_FRAMES"_L1)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(" Code : 9995"_L1)) << errors[0].toStdString();
}

TEST_F(DmAdditions, AFailedProbeReopensTheQueriesInTheSameCall)
{
    Add_Plant(2, 4, 1);
    TDm_additions& dm = Create_Dm_additions();
    // Added after creation, so an answer of 2 (code 1 plus one) can only come from queries that
    // were opened again.
    Add_Frame({.prd = 4, .code = 1});
    dm.qry_plants.Close();  // the probe fails on it
    int plant = 2;
    TDateTime at = At(1, 4);
    EXPECT_EQ(dm.get_time_frame_for_plant(plant, at), 2);  // the reopened snapshot
    EXPECT_TRUE(dm.db_connection_ok);
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Failed to checking DM additions:"_L1)) << errors[0].toStdString();
}

// The buffered rows outlive their connection: the probe has to look at the connection itself.
TEST_F(DmAdditions, AConnectionLostBetweenCallsFailsTheProbe)
{
    Add_Plant(2, 4, 1);
    TDm_additions& dm = Create_Dm_additions();
    Add_Frame({.prd = 4, .code = 1});
    int plant = 2;
    TDateTime at = At(1, 4);

    // The rows buffered at creation lack the new frame, so the 2 below proves a reread and not
    // merely a successful call.
    env.Reconnect();  // as the heartbeat does after a loss
    EXPECT_EQ(dm.get_time_frame_for_plant(plant, at), 2);  // reopened on the new connection
    EXPECT_TRUE(dm.db_connection_ok);
    QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Failed to checking DM additions:"_L1)) << errors[0].toStdString();

    env.Disconnect();
    EXPECT_EQ(dm.get_time_frame_for_plant(plant, at), -1);  // no answer from the old rows
    EXPECT_FALSE(dm.created_OK);
    errors = Errors();
    // One message from the reconnect, then two from the call without a connection: the failed
    // probe and the failed reopening.
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[1].startsWith("Failed to checking DM additions:"_L1)) << errors[1].toStdString();
    EXPECT_TRUE(errors[2].startsWith("Failed to fixing DM additions:"_L1)) << errors[2].toStdString();
}

TEST_F(DmAdditions, AFailedReopenLeavesTheModuleUnavailable)
{
    TDm_additions& dm = Create_Dm_additions();
    dm.qry_plants.Close();
    // The closed query makes the probe fail, and the dropped table makes the reopening fail. The
    // time frames are still intact, yet get_time_frame answers -1, as the module is available as a
    // whole or not at all.
    env.Exec_Raw(u"drop table ZU_AUTO_ADDITIONS"_s);
    EXPECT_EQ(dm.get_time_frame(1, At(1, 4)), -1);
    EXPECT_FALSE(dm.created_OK);
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[1].startsWith("Failed to fixing DM additions:"_L1)) << errors[1].toStdString();
    EXPECT_TRUE(errors[1].endsWith(" Code : 9995"_L1));
}

// The server's callers run on the job thread, not on the application's.
TEST_F(DmAdditions, CreatedOnAnotherThreadTheApplicationStillOwnsIt)
{
    QObject* owner = nullptr;
    // Qt refuses a parent that lives in another thread, so creation on a worker thread needs care
    // to end up under the application object. Joining before the comparison makes the write to
    // owner visible here.
    std::thread job([&owner] { owner = Create_Dm_additions().parent(); });
    job.join();
    EXPECT_EQ(owner, QCoreApplication::instance());
}

}  // namespace
