/*
 * Runs the work-plan housekeeping against a test database and checks what it closes, archives,
 * deletes and withdraws from tracking. Apart from the test of archive serials, each test inserts
 * live rows, calls Process_truck_work_plan directly or through an installed job, and compares the
 * rows left and archived with short texts such as "3:1". TWork_Plan_Env supplies the database, a
 * settable clock and a client that records withdrawals. Truck_Tracking_Mode and the job table
 * outlive a single test, so the environment restores the first and the tests that install jobs
 * reset the second.
 */
#include "server/trucks/work_plans.h"

#include "server/host/dm_drx.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"
#include "server/trucks/trck_client.h"

#include "foundation/db/query.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Dates count in days with the time as the fraction, so Today is midnight, Today - 1 is the
// midnight before, and adding 0.25 gives 06:00.
const TDateTime Today = Encode_Date(2026, 6, 15);
const TDateTime Yesterday = Today - 1;

// Records the withdrawals with the archive rows that another connection sees at each call.
class TFake_Client : public TTrck_Client {
public:
    explicit TFake_Client(QString db_file) : db_file_(std::move(db_file)) {}
    void start_trip(int, int, bool) override {}
    void remove_truck_2_truck_server(int truck) override
    {
        // Stays -1 when the connection cannot be opened or the count fails, so that failure cannot
        // pass for an empty archive.
        int seen = -1;
        {
            // A connection of its own sees only committed rows, which is what makes the count tell
            // whether the housekeeping had already committed. The inner block ends the life of the
            // handle and the query before removeDatabase, since Qt requires that no object still
            // uses a connection when it is removed; the name is then free for the next call.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fake_tracking");
            db.setDatabaseName(db_file_);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec("select count(*) from ZU_TRC_WORK_PLAN_HIST") && q.next()) seen = q.value(0).toInt();
            }
        }
        QSqlDatabase::removeDatabase("fake_tracking");
        withdrawn.push_back(truck);
        committed_at_call.push_back(seen);
    }
    std::vector<int> withdrawn;
    std::vector<int> committed_at_call;

private:
    QString db_file_;
};

// One work-plan row; the other columns carry fixed values that the archive copies.
struct TPlan_Row {
    int truck = 3;
    int serial = 0;
    TDateTime date = Today;
    int status = 100;
    int gps = 0;
};

// A database at today 10:00 under tracking mode 2, with a tracking client.
struct TWork_Plan_Env {
    explicit TWork_Plan_Env(TDb_Path path = TDb_Path::Native) : env(path), client(env.Db_File())
    {
        // The old mode is saved before it is overwritten; a test that wants another mode sets it
        // after construction, and the destructor still brings back the value from before.
        saved_mode = Truck_Tracking_Mode;
        Truck_Tracking_Mode = 2;
    }
    ~TWork_Plan_Env() { Truck_Tracking_Mode = saved_mode; }

    void Add(const TPlan_Row& r) const
    {
        // Dates are written with 17 significant digits so that a double survives the trip through
        // text unchanged. The four times are offsets from the row's own date: planned from +0.25
        // to +0.75, actual from +0.3 to +0.7. They all differ, so a swapped column shows up in the
        // archive. The driver name ends in two blanks on purpose.
        env.Exec_Raw(QStringLiteral("insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_DATE, TWP_STATUS,"
                                    " TWP_GPS_CODE, TWP_DISPATCHER, TWP_CHECKIN_PLANT, TWP_PLANT, TWP_TRANSPORTER,"
                                    " TWP_DRIVER_CODE, TWP_DRIVER_NAME, TWP_SCHDLD_START_DATETIME,"
                                    " TWP_SCHDLD_END_DATETIME, TWP_START_DATETIME, TWP_END_DATETIME, TWP_TRIPS,"
                                    " TWP_TOTAL_QTY) values (%1, %2, %3, %4, %5, 7, 5, 6, 4, 11, 'Dan  ', %6, %7,"
                                    " %8, %9, 3, 12.5)")
                         .arg(r.truck)
                         .arg(r.serial)
                         .arg(r.date, 0, 'g', 17)
                         .arg(r.status)
                         .arg(r.gps)
                         .arg(r.date + 0.25, 0, 'g', 17)
                         .arg(r.date + 0.75, 0, 'g', 17)
                         .arg(r.date + 0.3, 0, 'g', 17)
                         .arg(r.date + 0.7, 0, 'g', 17));
    }

    // Every row of a table, a text per row, in key order.
    static QStringList Dump(const QString& table, const QString& order)
    {
        TDRXQVQuery q;
        q.SQL.SetText("select * from " + table + " order by " + order);
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields(i).AsString();
            out << values.join('|');
        }
        return out;
    }
    static QStringList Plans() { return Dump("ZU_TRC_WORK_PLAN", "TWP_TRUCK_ID, TWP_SERIAL"); }
    static QStringList History() { return Dump("ZU_TRC_WORK_PLAN_HIST", "TWPH_TRUCK_ID, TWPH_DATE, TWPH_SERIAL"); }

    // Truck and serial of each archive row, "3:1".
    static QStringList Archived()
    {
        TDRXQVQuery q;
        q.SQL.SetText("select TWPH_TRUCK_ID, TWPH_SERIAL from ZU_TRC_WORK_PLAN_HIST"
                      " order by TWPH_TRUCK_ID, TWPH_SERIAL");
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString() + ":" + q.Fields(1).AsString();
        return out;
    }
    // Truck and status of each work-plan row left, "3:5".
    static QStringList Left()
    {
        TDRXQVQuery q;
        q.SQL.SetText("select TWP_TRUCK_ID, TWP_STATUS from ZU_TRC_WORK_PLAN order by TWP_TRUCK_ID, TWP_SERIAL");
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) out << q.Fields(0).AsString() + ":" + q.Fields(1).AsString();
        return out;
    }

    // Must stay declared before client, because members are built in declaration order and client
    // takes its file name from env.
    TDb_Env env;
    // The 10.0 keeps the division in floating point; 10 / 24 would be 0 and put the clock at
    // midnight.
    TManual_Clock clock{Today + 10.0 / 24};
    TFake_Client client;
    int saved_mode = 0;
};

// Gives a TEST_F direct use of one fresh environment. The table-driven tests build a
// TWork_Plan_Env per case instead, so that rows and withdrawals of one case do not reach the next.
class WorkPlans : public ::testing::Test, protected TWork_Plan_Env {};

TEST(WorkPlanCases, HousekeepingArchivesClosedRowsAndWithdrawsTodaysTrackedTrucks)
{
    struct TCase {
        const char* name;
        std::vector<TPlan_Row> rows;
        // Withdrawal needs all of this together: a tracking mode that is on, a client, a GPS code
        // and a closed row of today. The cases take these away one at a time and expect the
        // archiving to go on unchanged.
        int tracking_mode = 2;
        bool with_client = true;
        QStringList want_archived;
        QStringList want_left = {};
        std::vector<int> want_withdrawn = {};
        bool want_write = true;  // a write transaction: only with a row to close, archive or delete
    };
    const int yesterday_serial = Day_Number(Yesterday);
    const int today_serial = Day_Number(Today);
    // An open dated row of yesterday is closed and archived, but an open current row (serial 0) of
    // yesterday stays, as does a dated row from exactly today's midnight. Status 99 is still open,
    // 100 is archived, and 101 is deleted without an archive row. Archive serials start at 1 for
    // each truck and day: truck 3 has two rows of yesterday and gets 3:1 and 3:2, while truck 8
    // starts again at 8:1.
    const TCase cases[] = {
        {.name = "dated row of yesterday 10:00, status 5",
         .rows = {{.serial = yesterday_serial, .date = Yesterday + 10.0 / 24, .status = 5, .gps = 7}},
         .want_archived = {"3:1"}},
        {.name = "current row closed today, GPS code 7",
         .rows = {{.gps = 7}}, .want_archived = {"3:1"}, .want_withdrawn = {3}},
        {.name = "current row closed today, GPS code 7, tracking off",
         .rows = {{.gps = 7}}, .tracking_mode = 0, .want_archived = {"3:1"}},
        {.name = "current row closed today, GPS code 7, no client",
         .rows = {{.gps = 7}}, .with_client = false, .want_archived = {"3:1"}},
        {.name = "current row closed today without GPS code", .rows = {{}}, .want_archived = {"3:1"}},
        {.name = "two rows of one truck and day",
         .rows = {{.serial = 0, .date = Yesterday + 0.7},
                  {.serial = yesterday_serial, .date = Yesterday + 0.2, .status = 5},
                  {.truck = 8, .date = Yesterday}},
         .want_archived = {"3:1", "3:2", "8:1"}},
        {.name = "started planned row of today, status 101",
         .rows = {{.serial = today_serial, .status = 101, .gps = 7}}, .want_archived = {}},
        {.name = "open rows of today stay",
         .rows = {{.status = 20, .gps = 7}, {.truck = 8, .serial = today_serial, .status = 5}},
         .want_archived = {}, .want_left = {"3:20", "8:5"}, .want_write = false},
        {.name = "current row of yesterday, dated row from today's midnight, status 99",
         .rows = {{.date = Yesterday, .status = 5},
                  {.truck = 8, .serial = today_serial, .date = Today, .status = 5},
                  {.truck = 9, .status = 99}},
         .want_archived = {}, .want_left = {"3:5", "8:5", "9:99"}, .want_write = false},
        {.name = "closed dated row of yesterday", .rows = {{.serial = yesterday_serial, .date = Yesterday}},
         .want_archived = {"3:1"}},
    };
    // Native only: the ODBC test driver delivers no DATETIME columns, and today's rows are
    // told by their TWP_DATE.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWork_Plan_Env t;
        // Has to follow the construction of t, which sets the mode to 2.
        Truck_Tracking_Mode = c.tracking_mode;
        for (const TPlan_Row& r : c.rows) t.Add(r);
        // Set up after the rows are inserted, to measure the run alone.
        const TCommit_Counter commits(t.env);
        Process_truck_work_plan(c.with_client ? &t.client : nullptr);
        EXPECT_EQ(commits.Count() > 0, c.want_write);
        EXPECT_EQ(t.Archived(), c.want_archived);
        EXPECT_EQ(t.Left(), c.want_left);
        EXPECT_EQ(t.client.withdrawn, c.want_withdrawn);
        // A withdrawal follows the commit.
        for (const int seen : t.client.committed_at_call) EXPECT_EQ(seen, int(c.want_archived.size()));
    }
}

TEST_F(WorkPlans, ArchiveRowCopiesTheWorkPlan)
{
    // Open and dated yesterday, so the run itself has to close the row before it can archive it.
    Add({.truck = 3, .serial = Day_Number(Yesterday), .date = Yesterday + 10.0 / 24, .status = 5});
    Process_truck_work_plan(&client);
    TDRXQVQuery q;
    q.SQL.SetText("select * from ZU_TRC_WORK_PLAN_HIST");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    const TDateTime d = Yesterday + 10.0 / 24;
    EXPECT_DOUBLE_EQ(q.FieldByName("TWPH_DATE").AsDateTime(), d);
    EXPECT_EQ(q.FieldByName("TWPH_TRUCK_ID").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("TWPH_DISPATCHER").AsInteger(), 7);
    EXPECT_EQ(q.FieldByName("TWPH_CHECKIN_PLANT").AsInteger(), 5);
    // The value comes from TWP_PLANT, which the archive keeps under a different name.
    EXPECT_EQ(q.FieldByName("TWPH_CHECKOUT_PLANT").AsInteger(), 6);
    // The archive numbers its rows itself: this is the first for the truck and day, so 1 and not
    // the Day_Number that the live row carries.
    EXPECT_EQ(q.FieldByName("TWPH_SERIAL").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("TWPH_TRANSPORTER").AsInteger(), 4);
    EXPECT_EQ(q.FieldByName("TWPH_DRIVER_CODE").AsInteger(), 11);
    // The live row holds this name with two trailing blanks, which must be gone here.
    EXPECT_EQ(q.FieldByName("TWPH_DRIVER_NAME").Value().toString(), "Dan");
    EXPECT_DOUBLE_EQ(q.FieldByName("TWPH_SCHDLD_START_DATETIME").AsDateTime(), d + 0.25);
    EXPECT_DOUBLE_EQ(q.FieldByName("TWPH_SCHDLD_END_DATETIME").AsDateTime(), d + 0.75);
    EXPECT_DOUBLE_EQ(q.FieldByName("TWPH_START_DATETIME").AsDateTime(), d + 0.3);
    EXPECT_DOUBLE_EQ(q.FieldByName("TWPH_END_DATETIME").AsDateTime(), d + 0.7);
    EXPECT_EQ(q.FieldByName("TWPH_TRIPS").AsInteger(), 3);
    EXPECT_DOUBLE_EQ(q.FieldByName("TWPH_TOTAL_QTY").AsFloat(), 12.5);
}

TEST_F(WorkPlans, NextHistSerialCountsTheTrucksRowsOfThatDay)
{
    // Truck 3 has serials 1 and 4 yesterday, the latter about nine seconds before midnight, and 9
    // at today's midnight. This puts rows on both edges of the day.
    env.Exec_Raw(QStringLiteral("insert into ZU_TRC_WORK_PLAN_HIST (TWPH_TRUCK_ID, TWPH_DATE, TWPH_SERIAL) values"
                                " (3, %1, 1), (3, %2, 4), (3, %3, 9), (8, %4, 7)")
                     .arg(Yesterday, 0, 'g', 17)
                     .arg(Today - 0.0001, 0, 'g', 17)
                     .arg(Today, 0, 'g', 17)
                     .arg(Yesterday + 0.5, 0, 'g', 17));
    struct TCase {
        int truck;
        TDateTime day;
        int want;
    };
    // The result is the highest serial of the truck and day plus one, not the number of rows plus
    // one: yesterday truck 3 has two rows but gets 4 + 1 = 5. The time within the day argument
    // does not matter, midnight belongs to the day it starts, and a truck or day without rows gets
    // 1.
    const TCase cases[] = {
        {.truck = 3, .day = Yesterday + 0.5, .want = 5},
        {.truck = 3, .day = Yesterday, .want = 5},
        {.truck = 3, .day = Today + 0.9, .want = 10},
        {.truck = 3, .day = Yesterday - 1, .want = 1},
        {.truck = 8, .day = Yesterday + 0.1, .want = 8},
        {.truck = 9, .day = Yesterday, .want = 1},
    };
    for (const TCase& c : cases) EXPECT_EQ(Next_Hist_Serial(c.truck, c.day), c.want) << c.truck << " " << c.day;
}

// The closing statements bind their dates, on both paths.
TEST(WorkPlanClosing, DailyCloseAtHalfPastMidnightLeavesTheLastMinuteOfYesterdayOpen)
{
    for (const TDb_Path path : {TDb_Path::Native, TDb_Path::Odbc}) {
        SCOPED_TRACE(Db_Path_Name(path));
        TWork_Plan_Env t(path);
        // At 00:30 the daily close must take the row of 23:58 but not that of 23:59. Truck 3 shows
        // that older dated rows are closed too, and truck 4 that a current row with serial 0 is
        // left alone whatever its age.
        t.clock.Set(Today + 0.5 / 24);
        t.Add({.truck = 1, .serial = Day_Number(Yesterday), .date = Yesterday + Encode_Time(23, 59, 0), .status = 5});
        t.Add({.truck = 2, .serial = Day_Number(Yesterday), .date = Yesterday + Encode_Time(23, 58, 0), .status = 5});
        t.Add({.truck = 3, .serial = Day_Number(Yesterday) - 1, .date = Yesterday - 1, .status = 5});
        t.Add({.truck = 4, .serial = 0, .date = Yesterday - 1, .status = 5});
        Reset_Job_Table();
        Install_Work_Plan_Jobs();
        const TDispatcher_Operation daily = Dispatcher_Operation(99973);
        ASSERT_TRUE(daily);
        TFrm_Wolk_Main main;
        daily(main, 7);
        EXPECT_EQ(t.Left(), (QStringList{"1:5", "2:100", "3:100", "4:5"}));
        // The daily operation only changes the status; moving rows to the archive is left to the
        // housekeeping below.
        EXPECT_TRUE(t.Archived().isEmpty());

        // With the clock still at 00:30, the housekeeping draws its line at midnight, so it also
        // closes and archives the 23:59 row that the daily close had left open.
        Process_truck_work_plan(&t.client);
        EXPECT_EQ(t.Archived(), (QStringList{"1:1", "2:1", "3:1"}));
        EXPECT_EQ(t.Left(), QStringList{"4:5"});
        Reset_Job_Table();
    }
}

// Truck 3 has a dated row of yesterday (closed by the run), 4 a started planned row of today
// (status 101), 8 an open current row, 9 a current row closed today with GPS code 7. A row
// that cannot be archived, or whose delete fails, stays live and is reported, and the others
// are archived; a failure of the run itself undoes it whole. The next run archives what is left.
TEST(WorkPlanFailures, RowThatCannotBeArchivedStaysLiveAndTheOthersGoOn)
{
    struct TCase {
        const char* name;
        const char* trigger;
        bool want_raise = false;
        QStringList want_archived = {};
        QStringList want_left = {};
        bool want_error_line = false;
        QStringList want_archived_after = {"3:1", "9:1"};
        QStringList want_left_after = {"8:20"};
    };
    // In SQLite, raise(abort) undoes the failing statement but leaves the transaction open, so the
    // run can go on with other rows. When the delete of truck 3 is refused, its archive row must
    // vanish as well, or the truck would be in both tables. Truck 3 keeps status 100, so the
    // closing survives the failed archiving. Truck 8, closed only while truck 3 is being archived,
    // must wait for the next run: it may be neither archived nor deleted unarchived in this one.
    const TCase cases[] = {
        {.name = "archive insert of truck 3 refused",
         .trigger = "create trigger refuse before insert on ZU_TRC_WORK_PLAN_HIST when new.TWPH_TRUCK_ID = 3"
                    " begin select raise(abort, 'refused'); end",
         .want_archived = {"9:1"}, .want_left = {"3:100", "8:20"}, .want_error_line = true},
        {.name = "delete of truck 3 refused",
         .trigger = "create trigger refuse before delete on ZU_TRC_WORK_PLAN when old.TWP_TRUCK_ID = 3"
                    " begin select raise(abort, 'refused'); end",
         .want_archived = {"9:1"}, .want_left = {"3:100", "8:20"}, .want_error_line = true},
        {.name = "truck 8 closed by another application during the run",
         .trigger = "create trigger refuse after insert on ZU_TRC_WORK_PLAN_HIST when new.TWPH_TRUCK_ID = 3"
                    " begin update ZU_TRC_WORK_PLAN set TWP_STATUS = 100 where TWP_TRUCK_ID = 8; end",
         .want_archived = {"3:1", "9:1"}, .want_left = {"8:100"},
         .want_archived_after = {"3:1", "8:1", "9:1"}, .want_left_after = {}},
        {.name = "delete of the started rows refused",
         .trigger = "create trigger refuse before delete on ZU_TRC_WORK_PLAN when old.TWP_STATUS > 100"
                    " begin select raise(abort, 'refused'); end",
         .want_raise = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWork_Plan_Env t;
        const int yesterday_serial = Day_Number(Yesterday);
        t.Add({.truck = 3, .serial = yesterday_serial, .date = Yesterday + 0.4, .status = 5});
        t.Add({.truck = 4, .serial = Day_Number(Today), .status = 101, .gps = 7});
        t.Add({.truck = 8, .status = 20});
        t.Add({.truck = 9, .gps = 7});
        t.env.Exec_Raw(c.trigger);
        // Taken before the run as full rows, so the raising case can prove that even the closing
        // of truck 3, from status 5 to 100, was undone.
        const QStringList plans = t.Plans();

        if (c.want_raise) {
            EXPECT_ANY_THROW(Process_truck_work_plan(&t.client));
            EXPECT_EQ(t.Plans(), plans);
            EXPECT_TRUE(t.History().isEmpty());
            EXPECT_TRUE(t.client.withdrawn.empty());
        } else {
            EXPECT_NO_THROW(Process_truck_work_plan(&t.client));
            EXPECT_EQ(t.Archived(), c.want_archived);
            EXPECT_EQ(t.Left(), c.want_left);
            EXPECT_EQ(t.client.withdrawn, std::vector<int>{9});
        }
        const QStringList errors = Log_Messages(t.env.Error_Log());
        EXPECT_EQ(errors.size(), c.want_error_line ? 1 : 0) << errors.join('\n').toStdString();
        if (c.want_error_line && !errors.isEmpty()) {
            // The serial reported is that of the live row, and the same text is expected whether
            // the insert or the delete was refused. Only the start is compared, since the rest
            // depends on the error.
            EXPECT_TRUE(errors[0].startsWith("Failed to write to ZU_TRC_WORK_PLAN_HIST truck:3,serial:" +
                                              QString::number(yesterday_serial) + " : "))
                << errors[0].toStdString();
        }

        t.env.Exec_Raw("drop trigger refuse");
        Process_truck_work_plan(&t.client);
        EXPECT_EQ(t.Archived(), c.want_archived_after);
        EXPECT_EQ(t.Left(), c.want_left_after);
        // The client has recorded both runs, so a single 9 means that truck 9 was not withdrawn
        // twice, and after a run that raised, that the withdrawal was made up for by the second.
        EXPECT_EQ(t.client.withdrawn, std::vector<int>{9});
    }
}

// Housekeeping runs with every exchange run: a row refused in each of them is reported once
// while it stays refused, and again once it has been archived and a later row is refused.
TEST(WorkPlanFailures, RowRefusedInEveryRunIsReportedOnce)
{
    TWork_Plan_Env t;
    t.Add({.truck = 3});
    t.Add({.truck = 9});
    const QString refuse = "create trigger refuse before insert on ZU_TRC_WORK_PLAN_HIST when new.TWPH_TRUCK_ID = 3"
                           " begin select raise(abort, 'refused'); end";
    t.env.Exec_Raw(refuse);
    // The first run archives truck 9 and reports truck 3; the other two meet the same refusal and
    // must add no line.
    for (int run = 0; run < 3; ++run) Process_truck_work_plan(&t.client);
    EXPECT_EQ(t.Archived(), QStringList{"9:1"});
    EXPECT_EQ(t.Left(), QStringList{"3:100"});
    EXPECT_EQ(Log_Messages(t.env.Error_Log()).size(), 1) << t.env.Error_Log().join('\n').toStdString();

    t.env.Exec_Raw("drop trigger refuse");
    // Archiving truck 3 must also end the silence about it. The row added next has the same truck
    // and serial as the one reported before, yet its refusal has to bring the log to two lines,
    // and the second run after that must not make it three.
    Process_truck_work_plan(&t.client);
    t.Add({.truck = 3});
    t.env.Exec_Raw(refuse);
    Process_truck_work_plan(&t.client);
    Process_truck_work_plan(&t.client);
    EXPECT_EQ(t.Archived(), (QStringList{"3:1", "9:1"}));
    EXPECT_EQ(t.Left(), QStringList{"3:100"});
    EXPECT_EQ(Log_Messages(t.env.Error_Log()).size(), 2) << t.env.Error_Log().join('\n').toStdString();
}

TEST_F(WorkPlans, JobUsesTheTrackingClientOfTheMainObject)
{
    Reset_Job_Table();
    Install_Work_Plan_Jobs();
    const TJob_Operation job = Job_Operation(99979);
    ASSERT_TRUE(job);
    TFrm_Wolk_Main main;
    Add({.truck = 3, .gps = 7});
    // Without a client the row is still archived, although its GPS code would call for a
    // withdrawal.
    job(main);  // no client yet
    EXPECT_EQ(Archived(), QStringList{"3:1"});

    auto owned = std::make_unique<TFake_Client>(env.Db_File());
    // The raw pointer is kept because ownership moves to main, which holds the client until the
    // end of the test.
    TFake_Client* tracking = owned.get();
    main.truck_trk_client = std::move(owned);
    Add({.truck = 4, .gps = 7});
    job(main);
    // The same job object now finds the client, so it looks it up in main at each call. Truck 3,
    // archived before there was a client, is not withdrawn afterwards.
    EXPECT_EQ(tracking->withdrawn, std::vector<int>{4});
    Reset_Job_Table();
}

// A database file of an older schema gains the archive and the work-plan columns it copies.
TEST_F(WorkPlans, OlderDatabaseFileIsHousekeptAfterTheUpgrade)
{
    env.Exec_Raw("drop table ZU_TRC_WORK_PLAN_HIST;"
                 "alter table ZU_TRC_WORK_PLAN drop column TWP_DATE;"
                 "alter table ZU_TRC_WORK_PLAN drop column TWP_CHECKIN_PLANT;"
                 "alter table ZU_TRC_WORK_PLAN drop column TWP_SCHDLD_START_DATETIME;"
                 "alter table ZU_TRC_WORK_PLAN drop column TWP_SCHDLD_END_DATETIME;"
                 "alter table ZU_TRC_WORK_PLAN drop column TWP_START_DATETIME;"
                 "alter table ZU_TRC_WORK_PLAN drop column TWP_END_DATETIME;"
                 "alter table ZU_TRC_WORK_PLAN drop column TWP_TOTAL_QTY;");
    env.Reconnect();
    Upgrade_Db_Schema();
    // This insert names all the dropped columns, so it already depends on the upgrade having
    // restored them.
    Add({.truck = 3, .serial = Day_Number(Yesterday), .date = Yesterday, .status = 5});
    Process_truck_work_plan(nullptr);
    EXPECT_EQ(Archived(), QStringList{"3:1"});
}

}  // namespace
