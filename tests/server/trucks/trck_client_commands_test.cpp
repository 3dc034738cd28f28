/*
 * Feeds numbered server messages through a real UDP link into the client and checks what its
 * command walk leaves in the database. A test sends a message with the peer, which waits for the
 * acknowledgement, then runs exec_server_commands and reads work plan rows, fences or messages
 * back with SQL. Refused status reports are seen through the client's log file. The fixture must
 * write the ini file and fill the tables before the peer attaches and registers.
 */
#include "server/trucks/trck_client.h"

#include "tests/server/trucks/tracking_peer.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

constexpr int Truck = 3;
constexpr int Our_Dispatcher = 4;
constexpr int Other_Dispatcher = 9;

// A client on a real peer, registered, with trucks 3 (dispatcher 4) and 5 (dispatcher 9) in
// ZU_TRUCKS and statuses 1 and 2 in table 3230; the clock stands at 2 March 2026 08:00.
class TrckClientCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the client's log at a file in the test environment; Refusals reads the same file.
        QByteArray ini = env.Read_File(QStringLiteral("QV_WOLK.INI"));
        ini.replace("[GENERAL]\n", "[GENERAL]\nLOG_TR_CLI=" + env.Path(QStringLiteral("tr.log")).toUtf8() + "\n");
        env.Write_Ini(ini + "[CONCRETE]\nDISPATCHER=7\n");
        // The code table caches outlive a test, so they are emptied before and after, and the 3230
        // lines are read from this test's database.
        Reset_Code_Table_Caches();
        env.Exec_Raw(R"(
insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (3, '33'), (5, '55');
insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3230, 1, 'loading', ''), (3230, 2, 'on the way', '');
)");
        // Makes dispatcher 4 the one this client works for; trucks whose current row names
        // dispatcher 9 are foreign to it.
        client.dispatchers_list = {QString::number(Our_Dispatcher)};
        peer.Attach(client);
        ASSERT_TRUE(peer.Register(client));
    }
    void TearDown() override { Reset_Code_Table_Caches(); }

    // One message through the link into the received list, then the walk.
    void Receive(const QStringList& items)
    {
        // A failed assertion leaves this helper but not the calling test, which goes on with its
        // own checks.
        ASSERT_TRUE(peer.Send_Data(client, items));
        client.exec_server_commands();
    }

    // Writes the row with serial 0, which is the truck's current row; planned rows carry a day
    // number as serial. The plant is fixed at 6 so that a report naming another plant shows up as
    // a change.
    static void Current_Row(int truck, int dispatcher, int status)
    {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral(
            "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_DISPATCHER, TWP_PLANT, "
            "TWP_SD_NUMBER) values (:TR, 0, :ST, :DI, 6, 0)"));
        q.ParamByName("TR").SetAsInteger(truck);
        q.ParamByName("ST").SetAsInteger(status);
        q.ParamByName("DI").SetAsInteger(dispatcher);
        q.ExecSQL();
    }
    // The column name goes into the SQL text because a column can't be a parameter. With the
    // defaults it reads the current row of truck 3.
    QVariant Work_Plan(const char* column, int serial = 0, int truck = Truck) const
    {
        return Sql_Value(QStringLiteral("select %1 from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = %2 and TWP_SERIAL = %3")
                             .arg(QLatin1String(column))
                             .arg(truck)
                             .arg(serial));
    }
    // The log grows through the whole test, so callers compare the count before and after a
    // message instead of using it as it is.
    int Refusals() const
    {
        int n = 0;
        for (const QString& line : env.Read_Lines(QStringLiteral("tr.log")))
            if (line.contains(QLatin1String("refused"))) ++n;
        return n;
    }

    // Members are built in this order and destroyed in reverse, so the database environment and
    // the clock exist before the client and outlast it.
    TDb_Env env;
    TManual_Clock clock{Encode_Date_Time(2026, 3, 2, 8, 0, 0)};
    TTrck_Client client;
    TTracking_Peer peer;
};

TEST_F(TrckClientCommands, DayStartTurnsThePlannedRowIntoTheCurrentOneOnce)
{
    // A planned row's serial is the day number of its date, so this value finds the row again
    // after the day start.
    const int today = Day_Number(Now());
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral(
        "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_DATE, TWP_DISPATCHER, TWP_PLANT, "
        "TWP_DRIVER_CODE, TWP_DRIVER_NAME, TWP_GPS_CODE, TWP_GSM_CODE, TWP_SCHDLD_START_DATETIME) "
        "values (3, :SE, 0, :DT, 4, 6, 21, 'Dan', 310, 2, :SS)"));
    q.ParamByName("SE").SetAsInteger(today);
    q.ParamByName("DT").SetAsDateTime(Date());
    q.ParamByName("SS").SetAsDateTime(Encode_Date_Time(2026, 3, 2, 7, 0, 0));
    q.ExecSQL();

    // The time reads as year, month, day, hour, minute: 202603020715 is 2 March 2026 07:15. That
    // differs from the clock's 08:00 and the scheduled 07:00, so the checks can tell the three
    // apart.
    Receive({"CMD=51", "TIME=202603020715", "TR=3", "ST=98"});
    const TDateTime at = Encode_Date_Time(2026, 3, 2, 7, 15, 0);
    EXPECT_EQ(Work_Plan("TWP_STATUS").toInt(), 0);
    // Times count in days, so a tolerance of 1e-6 is about 0.09 seconds, enough for rounding but
    // far below a minute.
    EXPECT_NEAR(Work_Plan("TWP_START_DATETIME").toDouble(), at, 1e-6);
    EXPECT_NEAR(Work_Plan("TWP_LAST_RETURN").toDouble(), at, 1e-6);
    EXPECT_NEAR(Work_Plan("TWP_DATE").toDouble(), Date(), 1e-6);
    EXPECT_NEAR(Work_Plan("TWP_SCHDLD_START_DATETIME").toDouble(), Encode_Date_Time(2026, 3, 2, 7, 0, 0), 1e-6);
    EXPECT_EQ(Work_Plan("TWP_DRIVER_NAME").toString(), QStringLiteral("Dan"));
    EXPECT_EQ(Work_Plan("TWP_GPS_CODE").toInt(), 310);
    EXPECT_EQ(Work_Plan("TWP_DISPATCHER").toInt(), Our_Dispatcher);
    EXPECT_EQ(Work_Plan("TWP_XMT_STATUS").toInt(), 7);
    EXPECT_EQ(Work_Plan("TWP_OUT_OF_PLANT").toString(), QStringLiteral("F"));
    // The planned row is kept, with status 101 in place of 0, and gets the same start time as the
    // current row.
    EXPECT_EQ(Work_Plan("TWP_STATUS", today).toInt(), 101);
    EXPECT_NEAR(Work_Plan("TWP_START_DATETIME", today).toDouble(), at, 1e-6);

    // The planned row is done: a second day start changes nothing.
    Receive({"CMD=51", "TIME=202603020745", "TR=3", "ST=98"});
    // Two rows are the planned one and the current one; a repeated start that inserted again would
    // make three. Both keep 07:15, not 07:45.
    EXPECT_EQ(Sql_Value("select count(*) from ZU_TRC_WORK_PLAN").toInt(), 2);
    EXPECT_NEAR(Work_Plan("TWP_START_DATETIME", today).toDouble(), at, 1e-6);
    EXPECT_NEAR(Work_Plan("TWP_START_DATETIME").toDouble(), at, 1e-6);
}

TEST_F(TrckClientCommands, DayEndClosesTheCurrentRowAtTheReportedTime)
{
    struct TCase {
        const char* time;
        TDateTime end;
    };
    // A time that can't be read falls back to the clock, 08:00. The bad ones are a day that
    // doesn't exist, hour 24 with minute 60, and a text that stops after the year.
    const TCase cases[] = {
        {.time = "TIME=202603021130", .end = Encode_Date_Time(2026, 3, 2, 11, 30, 0)},
        {.time = "TIME=202402301000", .end = Now()},   // 30 February
        {.time = "TIME=202603022460", .end = Now()},
        {.time = "TIME=2026", .end = Now()},
    };
    for (const TCase& c : cases) {
        // Starts every case from a single open row, otherwise the row closed by the case before
        // would still be there.
        Exec_Sql("delete from ZU_TRC_WORK_PLAN");
        Current_Row(Truck, Our_Dispatcher, 3);
        Receive({"CMD=52", QString::fromLatin1(c.time), "TR=3", "ST=99"});
        EXPECT_EQ(Work_Plan("TWP_STATUS").toInt(), 100) << c.time;
        EXPECT_EQ(Work_Plan("TWP_XMT_STATUS").toInt(), 0) << c.time;
        EXPECT_NEAR(Work_Plan("TWP_END_DATETIME").toDouble(), c.end, 1e-6) << c.time;
    }
}

TEST_F(TrckClientCommands, OtherStatusesReachTheTruckCycleOnlyForKnownTrucksOfOurDispatchers)
{
    struct TCase {
        const char* name;
        int truck;
        int dispatcher;   // of its current row; 0: no current row
        int status;
        bool applied;
    };
    // The first case passes and the other four each break one condition: the status is missing
    // from table 3230, the dispatcher is foreign, the current row is missing, or the truck has no
    // row in ZU_TRUCKS.
    const TCase cases[] = {
        {.name = "ours", .truck = 3, .dispatcher = Our_Dispatcher, .status = 2, .applied = true},
        {.name = "status not in 3230", .truck = 3, .dispatcher = Our_Dispatcher, .status = 40, .applied = false},
        {.name = "other dispatcher", .truck = 5, .dispatcher = Other_Dispatcher, .status = 2, .applied = false},
        {.name = "no current row", .truck = 5, .dispatcher = 0, .status = 2, .applied = false},
        {.name = "not in ZU_TRUCKS", .truck = 8, .dispatcher = Our_Dispatcher, .status = 2, .applied = false},
    };
    for (const TCase& c : cases) {
        Exec_Sql("delete from ZU_TRC_WORK_PLAN");
        if (c.dispatcher) Current_Row(c.truck, c.dispatcher, 1);
        const int refusals = Refusals();
        // REF_TYPE=P with REF=P9 names plant 9. An accepted report therefore moves TWP_PLANT from
        // 6 to 9 along with the status, and a refused one leaves both as they were.
        Receive({"CMD=51", "TIME=202603020750", QStringLiteral("TR=%1").arg(c.truck),
                 QStringLiteral("ST=%1").arg(c.status), "REF_TYPE=P", "REF=P9", "LAT=10", "LON=20"});
        // Without a current row there is nothing to read back, so that case rests on the refusal
        // count alone.
        if (c.dispatcher) {
            EXPECT_EQ(Work_Plan("TWP_STATUS", 0, c.truck).toInt(), c.applied ? c.status : 1) << c.name;
            EXPECT_EQ(Work_Plan("TWP_PLANT", 0, c.truck).toInt(), c.applied ? 9 : 6) << c.name;
        }
        EXPECT_EQ(Refusals() - refusals, c.applied ? 0 : 1) << c.name;
    }
}

TEST_F(TrckClientCommands, FenceReportsReplaceTheirNamesake)
{
    // The three rows differ in one key part at a time: the second has another code, the third
    // another site. The report must hit the first and leave its neighbours alone.
    env.Exec_Raw(R"(
insert into ZU_GEO_FENCES (GOF_ACCOUNT_NUM, GOF_WALKIN_NUM, GOF_SITE_NUM, GOF_DEST_NUM, GOF_STATUS_CODE, GOF_CODE,
  GOF_LOCATION_NS, GOF_LOCATION_EW, GOF_FENCE_NS, GOF_FENCE_EW, GOF_FIXED) values
  (0, 0, 7, 0, 1, 2, 11, 12, 13, 14, 'F'),
  (0, 0, 7, 0, 1, 3, 11, 12, 13, 14, 'F'),
  (0, 0, 8, 0, 1, 2, 11, 12, 13, 14, 'F');
)");
    // Joins the stored values into one text, so a single comparison covers position, fence size
    // and the fixed flag.
    const auto fence = [](const QString& key) {
        return Sql_Value(QStringLiteral(
                             "select GOF_LOCATION_NS || '/' || GOF_LOCATION_EW || '/' || GOF_FENCE_NS || '/' || "
                             "GOF_FENCE_EW || '/' || GOF_FIXED from ZU_GEO_FENCES where %1")
                             .arg(key))
            .toString();
    };
    // REF=P7 becomes site 7 with the other numbers 0, HSTYP the status code and GOFID the code.
    // LAT and LON land in the location columns, LATO and LONGO in the fence columns.
    Receive({"CMD=31", "LAT=100", "LON=200", "HSTYP=1", "LATO=5", "LONGO=6", "GOFID=2", "REF=P7", "REF_TYPE=P",
             "FIX=T"});
    // Still three rows, so the report replaced its namesake and did not add a fourth.
    EXPECT_EQ(Sql_Value("select count(*) from ZU_GEO_FENCES").toInt(), 3);
    EXPECT_EQ(fence("GOF_SITE_NUM = 7 and GOF_CODE = 2"), QStringLiteral("100/200/5/6/T"));
    EXPECT_EQ(fence("GOF_SITE_NUM = 7 and GOF_CODE = 3"), QStringLiteral("11/12/13/14/F"));
    EXPECT_EQ(fence("GOF_SITE_NUM = 8"), QStringLiteral("11/12/13/14/F"));

    struct TCase {
        const char* ref;
        const char* lat;
        const char* key;   // where the fence is stored; nullptr: nothing stored
    };
    // In a reference a capital letter opens a number and its small letter closes it: A1203a is
    // account 1203, S4s is site 4. In aA5W the closing letter stands before the opening one, and
    // in S no digits follow, so those parts count as 0 and the fence is still stored.
    const TCase cases[] = {
        {.ref = "REF=A1203aW0wS4sD1d", .lat = "LAT=30", .key = "1203/0/4/1"},
        {.ref = "REF=A1203aW2wS4sD1d", .lat = "LAT=0", .key = nullptr},
        {.ref = "REF=aA5W", .lat = "LAT=30", .key = "0/0/0/0"},
        {.ref = "REF=S", .lat = "LAT=30", .key = "0/0/0/0"},
    };
    for (const TCase& c : cases) {
        Exec_Sql("delete from ZU_GEO_FENCES");
        // The small t in FIX is deliberate: the stored flag is F, while FIX=T above gives T, so
        // the value is case sensitive.
        Receive({"CMD=31", QString::fromLatin1(c.lat), "LON=40", "HSTYP=2", "GOFID=1", QString::fromLatin1(c.ref),
                 "REF_TYPE=D", "FIX=t"});
        const QVariant key = Sql_Value(
            "select GOF_ACCOUNT_NUM || '/' || GOF_WALKIN_NUM || '/' || GOF_SITE_NUM || '/' || GOF_DEST_NUM || '/' || "
            "GOF_FIXED from ZU_GEO_FENCES");
        if (c.key)
            EXPECT_EQ(key.toString(), QString::fromLatin1(c.key) + QStringLiteral("/F")) << c.ref;
        else
            EXPECT_FALSE(key.isValid()) << c.ref;
    }
}

TEST_F(TrckClientCommands, EmergencyCallLeavesAMessage)
{
    // The text repeats the TR value as received. Here 33 is a truck's number in ZU_TRUCKS, not its
    // id, which is 3.
    Receive({"CMD=53", "TR=33"});
    EXPECT_EQ(Sql_Value("select MSG_DESCRIPTION from ZU_MESSAGES where MSG_DESTINATION = 0 and MSG_TYPE = 0").toString(),
              QStringLiteral("Emergency Call From:33"));
}

TEST_F(TrckClientCommands, AMessageThatKeepsFailingIsDroppedAfterFiveTries)
{
    // The trigger aborts inserts into the fence table, so the first message fails on each try
    // while the second one would work.
    env.Exec_Raw("create trigger NO_FENCE before insert on ZU_GEO_FENCES begin select raise(abort, 'no fences'); end;");
    ASSERT_TRUE(peer.Send_Data(client, {"CMD=31", "LAT=1", "LON=2", "HSTYP=1", "GOFID=2", "REF=P7", "REF_TYPE=P"}));
    ASSERT_TRUE(peer.Send_Data(client, {"CMD=53", "TR=33"}));

    // Runs one time less than the limit. With five tries that is four calls that throw, and the
    // emergency call stays unhandled behind the failing message, so ZU_MESSAGES remains empty.
    for (int i = 1; i < TTrck_Client::Max_Msg_Tries; ++i) {
        EXPECT_THROW(client.exec_server_commands(), EDb_Error) << i;
        EXPECT_EQ(Sql_Value("select count(*) from ZU_MESSAGES").toInt(), 0) << i;
    }
    // The fifth failure drops the message instead of throwing, and the same call goes on to the
    // emergency call: one row is written and the received list ends up empty.
    EXPECT_NO_THROW(client.exec_server_commands());
    EXPECT_EQ(Sql_Value("select count(*) from ZU_MESSAGES").toInt(), 1);
    EXPECT_EQ(client.RCV_Buffer.Count(), 0);
    bool logged = false;
    for (const QString& line : env.Error_Log())
        logged = logged || line.contains(QLatin1String("TR_CLI: message 1 dropped after 5 failures"));
    EXPECT_TRUE(logged) << env.Error_Log().join(QLatin1Char('\n')).toStdString();
}

} // namespace
