/*
 * Drives the server's main loop by hand: a cycle is one call of Timer_GeneralTimer, and the manual
 * clock moves between calls. The tests put recorders or small lambdas into the job table in place
 * of real jobs, and then read the outcome from counters, log files, the INI file and the database.
 * They cover when jobs become due, how the loop notices a lost database and recovers, what a
 * failing job leaves behind, and how the watchdog frees a blocked loop.
 */
#include "server/host/dm_drx.h"
#include "server/host/module_factories.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <limits>

#include "tests/support/db_env.h"
#include "tests/support/bare_server.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <limits>

#include <sqlite3.h>

#include <cstdio>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

class MainLoop : public ::testing::Test {
protected:
    const TBare_Server bare;  // made before the main window, freed after it
    // The settings are written first, so the window is built with its log already directed into
    // the test folder.
    void SetUp() override
    {
        Reset_Job_Table();
        Write_Settings("");
        main = std::make_unique<TFrm_Wolk_Main>();
        main->Create_Data_Modules();
    }
    // The window is destroyed while the environment still exists. Recorders in the job table
    // capture the fixture, so the table must be emptied before the fixture goes.
    void TearDown() override
    {
        main.reset();
        Reset_Job_Table();
        Reset_Module_Factories();
    }

    // Replaces the whole INI file, which also removes whatever the server stored there since the
    // last call. The log key is appended straight to base_ini and so belongs to the section that
    // text ends with.
    void Write_Settings(const QByteArray& concrete)
    {
        env.Write_Ini(base_ini + "LOG_WOLK=" + env.Path("wolk.log").toUtf8() + "\n[Concrete]\n" + concrete);
    }

    // Cycles one second apart; `cycle` numbers them from 1.
    void Cycles(int n)
    {
        for (int i = 0; i < n; ++i) {
            // Counted before the call so that recorders see the current number. The clock moves
            // after the call, so the first cycle runs exactly at the time a test has set.
            ++cycle;
            main->Timer_GeneralTimer();
            clock.Advance_Secs(1);
        }
    }

    // A job that records the cycles it ran in.
    std::vector<int>& Record(int code)
    {
        Set_Job_Operation(code, [this, code](TFrm_Wolk_Main&) { runs[code].push_back(cycle); });
        return runs[code];
    }

    QStringList Wolk_Lines() const { return Log_Messages(env.Read_Lines("wolk.log")); }
    QStringList Error_Lines() const { return Log_Messages(env.Error_Log()); }
    // Picks the job names out of the "[BEG] " lines, whose prefix is six characters long. A due
    // job without an operation writes no such line and does not appear.
    QStringList Started_Jobs() const
    {
        QStringList out;
        for (const QString& l : Wolk_Lines())
            if (l.startsWith("[BEG] ")) out << l.mid(6);
        return out;
    }

    // Removes the leading date and time from console entries, so that tests can compare whole
    // texts.
    static QStringList Texts(const TLog_List& list)
    {
        static const QRegularExpression stamp(QStringLiteral("^\\S+ \\d+:\\d+:\\d+\\.\\d+:"));
        QStringList out;
        for (QString l : list.Items()) out << l.remove(stamp);
        return out;
    }

    std::vector<int> Ship_Dock_Statuses() const
    {
        TDRXQVQuery q;
        q.SQL.SetText("select SHD_STATUS from ZU_SHIP_DOCK order by SHD_NUMBER");
        q.Open();
        std::vector<int> out;
        for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName("SHD_STATUS").AsInteger());
        return out;
    }

    TDb_Env env;
    // Keeps the environment's original INI text as the base for later rewrites; it must be
    // declared after env, which it reads from.
    const QByteArray base_ini = env.Read_File("QV_WOLK.INI");
    TManual_Clock clock{Encode_Date_Time(2024, 3, 5, 10, 0, 0)};
    std::unique_ptr<TFrm_Wolk_Main> main;
    int cycle = 0;
    std::map<int, std::vector<int>> runs;
};

std::unique_ptr<TObj_Dispatcher> Dispatcher(int number, bool central)
{
    auto d = std::make_unique<TObj_Dispatcher>();
    d->Dispatcher = number;
    d->on_central_db = central;
    return d;
}

}  // namespace

// The expected cycles follow from counters that start at 0, rise by one per cycle and restart at 1
// after a run. Ticket creation and communication status need a counter greater than the frequency:
// with 10 the first run is cycle 12 and the next 23. Work plans and the batch operation need just
// an equal one: with 20 they run in cycles 21 and 41, with 3 in cycles 4 and 7.
TEST_F(MainLoop, JobFrequenciesCountHealthyCycles)
{
    struct {
        const char* name;
        int code;
        std::function<void(TFrm_Wolk_Main&)> setup;
        int cycles;
        std::vector<int> runs;
    } cases[] = {
        {"ticket creation, Freq_do_shd 10", 99974, {}, 23, {12, 23}},
        {"work plans, Freq_DO_IMP_EXP 0", 99979, [](TFrm_Wolk_Main& m) { m.Freq_DO_IMP_EXP = 0; }, 3, {1, 2, 3}},
        {"work plans, Freq_DO_IMP_EXP 20", 99979, {}, 41, {21, 41}},
        {"communication status, Freq_Do_Check_Comm 25", 99977, {}, 27, {27}},
        {"batch operation, Freq_General 3", 99970,
         [](TFrm_Wolk_Main& m) { m.WOLK_BATCH_OPERATION = 4; m.Freq_General = 3; }, 7, {4, 7}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window starts its counters at 0; with the old one the cases would depend on their
        // order.
        main = std::make_unique<TFrm_Wolk_Main>();
        main->Create_Data_Modules();
        cycle = 0;
        Reset_Job_Table();
        runs.clear();
        if (c.setup) c.setup(*main);
        // Taken after runs was cleared, since clearing would leave an earlier reference dangling.
        const std::vector<int>& ran = Record(c.code);
        Cycles(c.cycles);
        EXPECT_EQ(ran, c.runs);
    }
}

// With frequency 3 the batch operation is due in cycle 4. Nothing is configured, so nothing runs
// or is logged, but the counter restarts at 1 as after a real run.
TEST_F(MainLoop, BatchOperationMinusOneRunsNothingButResetsItsCounter)
{
    main->Freq_General = 3;
    const std::vector<int>& ran = Record(99970);
    Cycles(4);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(main->counter_General, 1);
    EXPECT_TRUE(Wolk_Lines().filter("Exec OPER:").isEmpty());

    int seen = 0;
    Set_Job_Operation(99970, [&](TFrm_Wolk_Main& m) { seen = m.WOLK_BATCH_OPERATION; });
    main->WOLK_BATCH_OPERATION = 5;
    // Three more cycles reach cycle 7, the next one in which the operation is due.
    Cycles(3);
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(main->counter_General, 1);
    EXPECT_EQ(Wolk_Lines().filter("Exec OPER:"), QStringList{"Exec OPER:5"});
}

// Releasing a ticket turns its negative status positive, -3 into 3 and -4 into 4; a ticket with
// status 2 is left alone.
TEST_F(MainLoop, TicketReleaseFollowsTicketCreation)
{
    env.Exec_Raw("insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_STATUS) values (1, 1, -3);"
                 "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_STATUS) values (1, 2, 2);");
    // The counter is 0 in the first cycle and 1 in the second, so with frequency 0 the job is due
    // from the second cycle on.
    main->Freq_do_shd = 0;

    // Not yet due in the first cycle (the test is ">").
    Cycles(1);
    EXPECT_EQ(Ship_Dock_Statuses(), (std::vector<int>{-3, 2}));
    // Due: the release runs as its own job, also while ticket creation has no operation.
    Cycles(1);
    EXPECT_EQ(main->Counter_Do_shd, 1);
    EXPECT_EQ(Ship_Dock_Statuses(), (std::vector<int>{3, 2}));
    EXPECT_EQ(Started_Jobs(), (QStringList{"STL5"}));

    env.Exec_Raw("update ZU_SHIP_DOCK set SHD_STATUS = -4 where SHD_NUMBER = 2;");
    Record(99974);
    Cycles(1);
    EXPECT_EQ(Ship_Dock_Statuses(), (std::vector<int>{3, 4}));
    // Once ticket creation has an operation, its name appears before the release, which shows the
    // order within the cycle.
    EXPECT_EQ(Started_Jobs(), (QStringList{"STL5", "do_shd", "STL5"}));
    EXPECT_TRUE(Wolk_Lines().contains("[END] STL5 (0.0 sec)"));

    // No pending ticket: the release runs and takes no write lock.
    const TCommit_Counter commits(*Main_Db_Object);
    Cycles(1);
    EXPECT_EQ(Started_Jobs(), (QStringList{"STL5", "do_shd", "STL5", "do_shd", "STL5"}));
    EXPECT_EQ(commits.Count(), 0);
    EXPECT_EQ(Ship_Dock_Statuses(), (std::vector<int>{3, 4}));
}

// Calls the timer directly instead of through Cycles, whose fixed step of one second could not
// come as close to the limit.
TEST_F(MainLoop, ExchangeRunsWhenMoreThanThreeSecondsHavePassed)
{
    const std::vector<int>& ran = Record(99978);
    main->Timer_GeneralTimer();
    const TDateTime first = Now();
    clock.Advance_Ms(2900);
    main->Timer_GeneralTimer();
    EXPECT_EQ(ran.size(), 1u);
    // The skipped cycle leaves the time of the last run alone, so the two steps add up: 2900 + 200
    // = 3100 ms.
    EXPECT_EQ(main->Run_Every_3sec_LastRun, first);
    clock.Advance_Ms(200);
    main->Timer_GeneralTimer();
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(main->Run_Every_3sec_LastRun, Now());
}

// The window opens after 22:00:00, so that second itself is still too early. The interval is
// inclusive: 89 days since the last run are too few, 90 are enough.
TEST_F(MainLoop, BlockingWindowAndInterval)
{
    struct {
        int h, n, s;
        int last_days_ago;  // 0: never ran
        bool runs;
    } cases[] = {
        {21, 59, 59, 0, false},
        {22, 0, 0, 0, false},
        {22, 0, 1, 0, true},
        {22, 30, 0, 89, false},
        {22, 30, 0, 90, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1:%2:%3, last %4").arg(c.h).arg(c.n).arg(c.s).arg(c.last_days_ago).toStdString());
        const TDateTime now = Encode_Date_Time(2024, 3, 5, c.h, c.n, c.s);
        clock.Set(now);
        QByteArray ini = "BLOCK_INACTIVE_CLIENTS_AND_TRUCKS=TRUE\n";
        // The last run is stored as a day number in text form, so subtracting days gives the
        // wanted age directly.
        const QString last = c.last_days_ago ? Float_To_Str(now - c.last_days_ago) : QString();
        if (c.last_days_ago) ini += "BLOCK_INACTIVE_CLIENTS_AND_TRUCKS_LASTTIME=" + last.toUtf8() + "\n";
        // Also removes the run date that an earlier case may have stored.
        Write_Settings(ini);
        Reset_Job_Table();
        QStringList seen;
        // The operations read the stored date from inside the job, which is the one moment that
        // shows whether it was written before or after the run.
        for (int code : {99980, 99981})
            Set_Job_Operation(code, [&seen](TFrm_Wolk_Main&) {
                seen << Get_Ini("CONCRETE", "BLOCK_INACTIVE_CLIENTS_AND_TRUCKS_LASTTIME");
            });
        main->Timer_GeneralTimer();
        const QString stored = Get_Ini("CONCRETE", "BLOCK_INACTIVE_CLIENTS_AND_TRUCKS_LASTTIME");
        if (c.runs) {
            // The run date is stored before the jobs run.
            EXPECT_EQ(seen, (QStringList{Float_To_Str(now), Float_To_Str(now)}));
            EXPECT_EQ(stored, Float_To_Str(now));
        } else {
            EXPECT_TRUE(seen.isEmpty());
            // Get_Ini gives an asterisk for this key when it is not set; a cycle that blocks
            // nothing must leave the date as it was.
            EXPECT_EQ(stored, c.last_days_ago ? last : QString("*"));
        }
    }
}

TEST_F(MainLoop, UnsetBlockingKeyBecomesFalseAfterTenAndBlocksNothing)
{
    const std::vector<int>& clients = Record(99980);
    clock.Set(Encode_Date_Time(2024, 3, 5, 21, 0, 0));
    main->Timer_GeneralTimer();
    // Outside the window the loop does not even write the default for the missing key.
    EXPECT_FALSE(env.Read_File("QV_WOLK.INI").contains("BLOCK_INACTIVE_CLIENTS_AND_TRUCKS"));

    clock.Set(Encode_Date_Time(2024, 3, 5, 22, 30, 0));
    main->Timer_GeneralTimer();
    // The first cycle inside the window stores FALSE, so blocking stays off until someone turns it
    // on.
    EXPECT_TRUE(env.Read_File("QV_WOLK.INI").contains("BLOCK_INACTIVE_CLIENTS_AND_TRUCKS=FALSE\n"));
    EXPECT_TRUE(clients.empty());
    EXPECT_EQ(Get_Ini("CONCRETE", "BLOCK_INACTIVE_CLIENTS_AND_TRUCKS_LASTTIME"), "*");
}

// The daily jobs depend on the date of the last healthy cycle, not on a counter. Dispatcher 7 is
// not on the central database and is skipped in both dispatcher jobs.
TEST_F(MainLoop, NewDayJobsRunOnTheFirstHealthyCycleOfADay)
{
    main->lst_controlled_dispatchers.Add("4", Dispatcher(4, true));
    main->lst_controlled_dispatchers.Add("7", Dispatcher(7, false));
    main->lst_controlled_dispatchers.Add("9", Dispatcher(9, true));
    QStringList calls;
    for (int code : {99973, 99976})
        Set_Dispatcher_Operation(code, [&calls, code](TFrm_Wolk_Main&, int d) {
            calls << QString("%1:%2").arg(code).arg(d);
        });
    Record(99971);
    Record(99972);
    // One above the frequency makes the dispatcher timer job due in the first cycle, so its place
    // behind the daily jobs can be checked.
    main->counter_Activate_Order = main->Freq_Activate_Order + 1;

    // No stored H_Last_Cycle: the daily jobs run at once.
    const TDateTime first = Now();
    Cycles(1);
    EXPECT_EQ(Started_Jobs(), (QStringList{"ReCalc_Inv_Rct_Debit", "ReCalc_Open_Trn_Debit",
                                           "dispatcher_daily_oper", "dispatcher_timer_oper"}));
    EXPECT_EQ(calls, (QStringList{"99973:4", "99973:9", "99976:4", "99976:9"}));
    EXPECT_EQ(main->H_Last_Cycle, first);
    // The date is also written to the INI file, where it outlives the window.
    EXPECT_EQ(Get_Ini("Concrete", "H_Last_Cycle"), Float_To_Str(first));

    clock.Set(Encode_Date_Time(2024, 3, 5, 23, 59, 59));
    Cycles(1);
    // One second before midnight is still the same day, so the second cycle adds no run.
    EXPECT_EQ(runs[99971], std::vector<int>{1});

    // The next day, also after the server was down over midnight.
    clock.Set(Encode_Date_Time(2024, 3, 6, 7, 30, 0));
    Cycles(1);
    EXPECT_EQ(runs[99971], (std::vector<int>{1, 3}));
    EXPECT_EQ(runs[99972], (std::vector<int>{1, 3}));
    // Two dispatchers on two days make four calls.
    EXPECT_EQ(calls.filter("99973:").size(), 4);
}

TEST_F(MainLoop, FailedProbeSlowsTheLoopAndTheNextCycleRebuilds)
{
    const std::vector<int>& ran = Record(99979);
    main->Freq_DO_IMP_EXP = 0;
    Cycles(1);
    const TDateTime healthy = main->H_Last_Cycle;
    // A mark to show that the failed cycle clears the field.
    main->Edit1 = "x";

    // The database check depends on this table, so dropping it makes the check fail while the
    // connection itself stays open.
    env.Exec_Raw("DROP TABLE ZU_BR_PL");
    Cycles(1);
    EXPECT_EQ(DM_DRX, nullptr);
    // Ten times the normal interval of 1000 ms, until the modules have been rebuilt.
    EXPECT_EQ(main->Timer_General.interval(), 10000);
    EXPECT_TRUE(main->Edit1.isEmpty());
    EXPECT_TRUE(Error_Lines().contains("DB_Not_OK Code : 3002"));
    // The time in the last line is that of the last healthy cycle, not of the failed one.
    EXPECT_EQ(Wolk_Lines().mid(Wolk_Lines().size() - 2),
              (QStringList{"Heartbeat, DB Failed ,H_LAST_Cycle",
                           "Heartbeat, DB NOT OK,H_LAST_Cycle:" + Date_Time_To_Str(healthy)}));

    env.Exec_Raw("CREATE TABLE ZU_BR_PL (B_P_NUM INTEGER, B_P_IS_COMPANY CHAR(1))");
    Cycles(1);
    EXPECT_NE(DM_DRX, nullptr);
    EXPECT_EQ(main->Timer_General.interval(), 1000);
    EXPECT_TRUE(Wolk_Lines().contains("Heartbeat, ReBuild DM,H_LAST_Cycle"));
    // The rebuilding cycle runs no jobs. The work plans continue in cycle 4, the first healthy
    // one.
    EXPECT_EQ(ran, std::vector<int>{1});

    Cycles(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
    EXPECT_FALSE(main->Global_In_Timer);
}

TEST_F(MainLoop, SlowIntervalOfAHugeTimerStaysPositive)
{
    // Ten times this value is 4,000,000,000, more than the int maximum of 2,147,483,647. Without a
    // limit the interval would wrap to a negative number.
    main->H_Timer = 400000000;
    env.Exec_Raw("DROP TABLE ZU_BR_PL");
    Cycles(1);
    EXPECT_EQ(main->Timer_General.interval(), std::numeric_limits<int>::max());
}

TEST_F(MainLoop, RemovedDatabaseFileIsNoticedAndRetriedUntilItIsBack)
{
    const std::vector<int>& ran = Record(99979);
    main->Freq_DO_IMP_EXP = 0;
    Cycles(1);
    // An open SQLite connection can go on working with a deleted file, so the loop has to look at
    // the file itself to notice the loss.
    ASSERT_TRUE(QFile::remove(env.Db_File()));

    Cycles(1);
    EXPECT_EQ(DM_DRX, nullptr);
    EXPECT_EQ(Wolk_Lines().filter("Heartbeat, DB OK").size(), 1);
    EXPECT_TRUE(Wolk_Lines().contains("Heartbeat, DB Failed ,H_LAST_Cycle"));
    EXPECT_EQ(Error_Lines().filter(QRegularExpression("^Failed on DataBase check routine:.* Code : 8003$")).size(), 1);

    Cycles(4);
    // SQLite by default creates a missing file on opening. An empty one here would look like a
    // database that is back but has no tables.
    EXPECT_FALSE(QFile::exists(env.Db_File()));  // never created empty
    EXPECT_TRUE(Wolk_Lines().contains("Heartbeat, Connections Not Open,H_LAST_Cycle"));
    EXPECT_EQ(Wolk_Lines().filter("Heartbeat, DB OK").size(), 1);
    EXPECT_EQ(ran, std::vector<int>{1});

    TDb_Env::Create_Database(env.Db_File());
    // The first cycle only restores the connection; the second is healthy and runs jobs again.
    Cycles(2);
    EXPECT_EQ(Wolk_Lines().filter("Heartbeat, DB OK").size(), 2);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(MainLoop, ReplacedDatabaseFileIsOpenedAfresh)
{
    Cycles(1);
    const QString fresh = env.Path("restored.db");
    TDb_Env::Create_Database(fresh);
    {
        // Fills the new file through a separate connection, so the server's own connection does
        // not notice it before the exchange.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(fresh.toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (77, 'Restored')", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    // Renaming puts the new file under the old path in one step. The path exists throughout, and
    // the open connection still belongs to the old file.
    ASSERT_EQ(::rename(fresh.toUtf8().constData(), env.Db_File().toUtf8().constData()), 0);

    Cycles(1);
    EXPECT_EQ(DM_DRX, nullptr);
    Cycles(2);
    EXPECT_EQ(Wolk_Lines().last(), "Heartbeat, DB OK,H_LAST_Cycle");
    TDRXQVQuery q;
    q.SQL.SetText("select B_P_NAME from ZU_BR_PL where B_P_NUM = 77");
    q.Open();
    // Row 77 exists only in the restored file, so finding it proves that the query reads the new
    // one.
    EXPECT_EQ(q.RecordCount(), 1);
}

TEST_F(MainLoop, ClosedConnectionsReconnectWithoutRunningJobs)
{
    const std::vector<int>& ran = Record(99979);
    main->Freq_DO_IMP_EXP = 0;
    // Only the flag changes, which is enough to send the cycle into its reconnecting branch.
    Main_Db_Object->Connections_are_open = false;
    Cycles(1);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(Main_Db_Object->Connections_are_open);
    // The reconnecting cycle does not count as healthy: the last line still shows date 0, and jobs
    // start with the cycle after it.
    EXPECT_EQ(Wolk_Lines(), (QStringList{"Heartbeat, Connections Not Open,H_LAST_Cycle",
                                         "Heartbeat, Connections ReConnected,H_LAST_Cycle",
                                         "Heartbeat, DB NOT OK,H_LAST_Cycle:" + Date_Time_To_Str(0)}));
    Cycles(1);
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST_F(MainLoop, FailingJobsAreLoggedWithTheirCodeAndTheCycleGoesOn)
{
    // This job needs a counter greater than its frequency, so -1 makes it due in the first cycle;
    // for the other two 0 is enough.
    main->Freq_Do_Check_Comm = -1;
    main->Freq_DO_IMP_EXP = 0;
    main->Freq_General = 0;
    main->WOLK_BATCH_OPERATION = 2;
    // Throws something that is not an exception object, so the runner needs a catch-all; the error
    // log then says "Unknown exception".
    Set_Job_Operation(99977, [](TFrm_Wolk_Main&) { throw 42; });
    Set_Job_Operation(99979, [](TFrm_Wolk_Main&) { throw EDrxError("disk full"); });
    const std::vector<int>& batch = Record(99970);
    const TDateTime at = Now();
    Cycles(1);

    // The batch operation still runs although two other jobs of the same cycle failed.
    EXPECT_EQ(batch, std::vector<int>{1});
    const QStringList lines = Wolk_Lines();
    const int beg = lines.indexOf("[BEG] Process_truck_work_plan");
    ASSERT_GE(beg, 0);
    EXPECT_EQ(lines.mid(beg, 3),
              (QStringList{"[BEG] Process_truck_work_plan",
                           "QV_WOLK ERROR: Process_truck_work_plan " + Date_Time_To_Str(at),
                           "[END] Process_truck_work_plan (0.0 sec)"}));
    // Anything a job throws gets the error lines and its end line.
    const int comm = lines.indexOf("[BEG] Timer_Comm_StatusTimer");
    ASSERT_GE(comm, 0);
    EXPECT_EQ(lines.mid(comm, 3),
              (QStringList{"[BEG] Timer_Comm_StatusTimer",
                           "QV_WOLK ERROR: Timer_Comm_StatusTimer " + Date_Time_To_Str(at),
                           "[END] Timer_Comm_StatusTimer (0.0 sec)"}));
    EXPECT_EQ(Error_Lines(),
              (QStringList{"QV_WOLK ERROR: Timer_Comm_StatusTimer | Exception: Unknown exception Code : 99977",
                           "QV_WOLK ERROR: Process_truck_work_plan | Exception: disk full Code : 99979"}));
    EXPECT_FALSE(main->Global_In_Timer);
    // The counter restarts after a failure too, so the failed job waits for its normal turn.
    EXPECT_EQ(main->counter_Do_Check_Comm, 1);
}

TEST_F(MainLoop, JobRunnerWarnsAboutSlowJobs)
{
    struct {
        double secs;
        QString end;
        bool warned;
    } cases[] = {{29.9, "[END] slow (29.9 sec)", false}, {31.4, "[END] slow (31.4 sec)", true}};
    for (const auto& c : cases) {
        main->lbx_console_detailed.Clear();
        // A slow job still counts as a success; the result is false only when the job throws. The
        // job moves the clock itself, which gives an exact duration.
        EXPECT_TRUE(main->TryRunProcessSafely("slow", [&] { clock.Advance_Secs(c.secs); }, 99978));
        QStringList expected{"[BEG] slow", c.end};
        if (c.warned) expected << QString::fromUtf8("\u26A0 PERFORMANCE WARNING: \"slow\" exceeded 30s (31.4 sec)");
        EXPECT_EQ(Texts(main->lbx_console_detailed), expected);
    }
    // The log file escapes the sign.
    EXPECT_TRUE(Wolk_Lines().contains("<9888> PERFORMANCE WARNING: \"slow\" exceeded 30s (31.4 sec)"));
    EXPECT_FALSE(main->TryRunProcessSafely("bad", [] { throw EDrxError("x"); }, 99970));
}

// The error line gives the name and text of the failed query, with the two SQL lines joined by a
// blank and the password value replaced by asterisks.
TEST_F(MainLoop, FailedStatementOfAJobIsLoggedWithItsQueryWithoutPasswords)
{
    EXPECT_FALSE(main->TryRunProcessSafely("link", [] {
        TDRXQVQuery q;
        q.Name = "Q_LINK";
        q.SQL.Add("select 'Password=s3cret;' as P");
        q.SQL.Add("from NO_TABLE");
        q.Open();
    }, 99970));
    const QStringList lines = Error_Lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("QV_WOLK ERROR: link | Exception: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" | Query: Q_LINK | SQL: select 'Password=***;' as P from NO_TABLE Code : 99970"))
        << lines[0].toStdString();
}

TEST_F(MainLoop, WatchdogFreesTheLoopAfter101Ticks)
{
    // Set by hand to imitate a cycle that did not come to its end.
    main->Global_In_Timer = true;
    main->counter_Do_Check_Comm = 7;
    for (int i = 0; i < 100; ++i) main->Timer1Timer();
    EXPECT_TRUE(main->Global_In_Timer);
    EXPECT_EQ(main->w_dog_counter, 100);
    EXPECT_EQ(main->Status_Panels[1], Date_To_Str(Now()));
    EXPECT_EQ(main->Status_Panels[2], Time_To_Str(Now()));

    main->Timer1Timer();
    EXPECT_FALSE(main->Global_In_Timer);
    EXPECT_EQ(main->w_dog_counter, 0);
    // The counters are set to their frequencies. That makes jobs due at once where an equal
    // counter is enough, and one cycle later where it must be greater. The communication check
    // keeps its 7.
    EXPECT_EQ(main->Counter_Do_shd, main->Freq_do_shd);
    EXPECT_EQ(main->counter_Activate_Order, main->Freq_Activate_Order);
    EXPECT_EQ(main->counter_DO_IMP_EXP, main->Freq_DO_IMP_EXP);
    EXPECT_EQ(main->counter_General, main->Freq_General);
    EXPECT_EQ(main->counter_Do_Check_Comm, 7);
    EXPECT_EQ(Error_Lines(), QStringList{"QV_WOLK WDOG EVENT Code : 9999"});

    // Work plans and the batch operation are due at once, ticket creation one cycle later.
    main->WOLK_BATCH_OPERATION = 1;
    // Marks the day as already handled, so the daily jobs stay out of the following cycles.
    main->H_Last_Cycle = Now();
    const std::vector<int>& plans = Record(99979);
    const std::vector<int>& batch = Record(99970);
    const std::vector<int>& tickets = Record(99974);
    Cycles(2);
    EXPECT_EQ(plans, std::vector<int>{1});
    EXPECT_EQ(batch, std::vector<int>{1});
    EXPECT_EQ(tickets, std::vector<int>{2});
}

// An error in the heartbeat lies outside the job runner. It is shown as a message, and the loop
// mark stays set while the running mark is cleared.
TEST_F(MainLoop, FailingHeartbeatLeavesTheLoopIdleUntilTheWatchdog)
{
    TMessage_Capture messages;
    const std::vector<int>& ran = Record(99979);
    main->Freq_DO_IMP_EXP = 0;
    Set_Dm_Values_Factory([](QObject*) -> std::unique_ptr<QObject> { throw EDrxError("no values"); });
    // Without its modules the next cycle has to build them, which calls the throwing factory.
    main->Free_Dm_Drx();
    Cycles(1);
    EXPECT_EQ(messages.lines, QStringList{"no values"});
    EXPECT_TRUE(main->Global_In_Timer);
    EXPECT_FALSE(main->Cycle_Running);

    // Repairing the cause is not enough: the next cycle still finds the loop mark set and runs
    // nothing until 101 watchdog ticks have cleared it.
    Set_Dm_Values_Factory({});
    Cycles(1);
    EXPECT_TRUE(ran.empty());
    for (int i = 0; i < 101; ++i) main->Timer1Timer();
    Cycles(1);
    EXPECT_EQ(ran, std::vector<int>{3});
}

// Shows why two marks exist. The watchdog may clear Global_In_Timer during a long job, but
// Cycle_Running stays set until the cycle ends and turns a nested call away.
TEST_F(MainLoop, RunningMarkBlocksANestedCycle)
{
    main->Freq_DO_IMP_EXP = 0;
    int calls = 0;
    Set_Job_Operation(99979, [&](TFrm_Wolk_Main& m) {
        ++calls;
        // The job lets events through: the watchdog fires, then a main-loop tick.
        for (int i = 0; i < 101; ++i) m.Timer1Timer();
        EXPECT_FALSE(m.Global_In_Timer);
        m.Timer_GeneralTimer();
    });
    Cycles(1);
    EXPECT_EQ(calls, 1);
    // A nested cycle that got through would have written a second heartbeat line.
    EXPECT_EQ(Wolk_Lines().filter("Heartbeat, DB OK").size(), 1);
    EXPECT_FALSE(main->Cycle_Running);
    Cycles(1);
    EXPECT_EQ(calls, 2);
}

TEST_F(MainLoop, CycleReadsEndWithTheCycleAndAJobsWriteIsCommittedAtOnce)
{
    sqlite3* h = Main_Db_Object->Sqlite_Native_Handle();
    main->Freq_do_shd = 0;
    main->Freq_DO_IMP_EXP = 0;
    const char* count = "select count(*) from ZU_BR_PL where B_P_NUM in (77, 79)";
    // Starting at -1 keeps "the job did not run" apart from a count of 0.
    int seen_by_writer = -1, seen_after = -1;
    Set_Job_Operation(99974, [&](TFrm_Wolk_Main&) {
        Exec_Sql("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (77, 'p')");
        // Counts through a connection of its own, so 1 means that the insert was already committed
        // while the job was still running.
        seen_by_writer = env.Int_Seen_Outside(count);
    });
    // The work-plan job runs after it in the cycle and sees the row another process wrote.
    Set_Job_Operation(99979, [&](TFrm_Wolk_Main&) {
        // Ticket creation is not due in the first cycle, so the value is still -1 there and no
        // outside row is written.
        if (seen_by_writer == 1) env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (79, 'q')");
        seen_after = Sql_Value(count).toInt();
    });
    Cycles(1);
    // SQLite reports autocommit when no transaction is open on the connection, so the cycle has
    // left none behind.
    EXPECT_TRUE(sqlite3_get_autocommit(h));
    Cycles(1);
    EXPECT_EQ(seen_by_writer, 1);
    // Both rows are visible. A read transaction kept open from earlier in the cycle would hide the
    // outside row or block its writing.
    EXPECT_EQ(seen_after, 2);
    EXPECT_TRUE(sqlite3_get_autocommit(h));

    // A job that fails inside a transaction leaves none open either.
    Set_Job_Operation(99974, [](TFrm_Wolk_Main&) {
        // The exception leaves the scope without a commit, so the transaction is rolled back and
        // row 78 must not be visible from outside.
        TScoped_Transaction tx(*Main_Db_Object);
        Exec_Sql("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (78, 'p')");
        throw EDrxError("failed in the middle");
    });
    Cycles(1);
    EXPECT_TRUE(sqlite3_get_autocommit(h));
    EXPECT_EQ(env.Int_Seen_Outside("select count(*) from ZU_BR_PL where B_P_NUM = 78"), 0);
    EXPECT_FALSE(main->Global_In_Timer);
}
