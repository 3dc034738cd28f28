/*
 * Tests the service around the main window: its start, pause, continue, stop and shutdown calls,
 * the runner that makes them on a thread of its own, the lock that keeps two servers off one INI,
 * and the systemd unit. A start creates the window with only its start timer armed; the main
 * loop's timers begin once that timer's handler has initialised the window, and a pause given
 * earlier must still hold then. Results are read mostly from the general log, the timers' states
 * and globals such as Frm_Wolk_Main.
 */
#include "server/host/service_application.h"
#include "server/host/service_host.h"
#include "server/host/systemd_unit.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/clock.h"

#include "tests/support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct TService_Fixture : ::testing::Test {
    // Declared before the service and so destroyed after it: the folder and its log are still
    // there while the service goes down.
    TTemp_Env env;
    TDRXQVHeadOfficeSrvr service;
    void SetUp() override
    {
        // The restart batch file is looked up in this folder, so a test decides whether it is
        // found by writing it or not.
        env.Write_Ini("[general]\nBatch_Location=" + env.Dir().toUtf8() + "\n");
        // Keeps stops and shutdowns in these tests from waiting.
        service.Shutdown_Wait_Ms = 0;
    }
    // Reads the log again on each call, so the list covers everything since the test began.
    QStringList Messages() const { return Log_Messages(env.General_Log()); }
};

}  // namespace

// A second start reports success but keeps the first window, and the log has one start line for
// the two calls.
TEST_F(TService_Fixture, StartCreatesOneMainWindowWithItsStartTimerArmed)
{
    bool started = false;
    service.ServiceStart(started);
    EXPECT_TRUE(started);
    TFrm_Wolk_Main* first = Frm_Wolk_Main;
    ASSERT_NE(first, nullptr);
    service.ServiceStart(started);
    EXPECT_TRUE(started);
    EXPECT_EQ(Frm_Wolk_Main, first);
    EXPECT_TRUE(service.DRXFormCreated);
    EXPECT_TRUE(first->run_as_service);
    EXPECT_TRUE(Run_As_Service);
    EXPECT_EQ(first->QV_WOLK_Service, &service);
    EXPECT_TRUE(first->ShowmeTimer.isActive());
    EXPECT_TRUE(first->ShowmeTimer.isSingleShot());
    // The initialisation is put off by 15 seconds and happens once, so that the start call can
    // return at once.
    EXPECT_EQ(first->ShowmeTimer.interval(), 15000);
    // These four wait for the initialisation and must not tick before it.
    for (QTimer* t : {&first->Timer_General, &first->Timer1, &first->Truck_tracking_timer, &first->TimerLaunchCalc})
        EXPECT_FALSE(t->isActive());
    EXPECT_EQ(Messages().filter("Service Started : ").size(), 1);
    EXPECT_EQ(Messages().first(), "Service Started : DRXQVHeadOfficeSrvr");
}

TEST_F(TService_Fixture, RestartBatchFileIsOnlyLookedUp)
{
    env.Write_File("restartWOLK.bat", "echo restart\n");
    bool started = false;
    service.ServiceStart(started);
    EXPECT_EQ(Restart_Bat_File, env.Dir() + "/restartWOLK.bat");
    // Entry 0 is the start line, so the result of the lookup is entry 1.
    EXPECT_EQ(Messages()[1], "Restart Service Batch File found : " + Restart_Bat_File);
}

// No event loop runs here, so the 15 second timer cannot fire and the window is freed without ever
// being initialised. The complete log fixes the order: the release lines come before the stop
// line.
TEST_F(TService_Fixture, StopBeforeTheStartTimerFreesTheWindow)
{
    bool started = false, stopped = false;
    service.ServiceStart(started);
    service.ServiceStop(stopped);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(service.DRXFormCreated);
    EXPECT_EQ(Frm_Wolk_Main, nullptr);
    EXPECT_EQ(Messages(), (QStringList{"Service Started : DRXQVHeadOfficeSrvr",
                                       "Restart Service Batch File NOT found : " + Restart_Bat_File,
                                       "WOLK Pre Release Operations", "WOLK Released",
                                       "Service Stopped : DRXQVHeadOfficeSrvr"}));
}

// A stop with no window still succeeds and logs its line. A pause then also reports success but
// logs nothing, so the count stays at 1.
TEST_F(TService_Fixture, StopWithoutAWindowReportsSuccess)
{
    bool stopped = false;
    service.ServiceStop(stopped);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(Messages(), QStringList{"Service Stopped : DRXQVHeadOfficeSrvr"});
    bool paused = false;
    service.ServicePause(paused);
    EXPECT_TRUE(paused);
    EXPECT_EQ(Messages().size(), 1);
}

TEST_F(TService_Fixture, PauseAndContinueSwitchExactlyThreeTimers)
{
    bool ok = false;
    service.ServiceStart(ok);
    TFrm_Wolk_Main& w = *service.Main_Window();
    w.Loop_Armed = true;  // as after the initialisation
    // TimerLaunchCalc is started as the control: a pause must leave it running.
    for (QTimer* t : {&w.Timer_General, &w.Timer1, &w.Truck_tracking_timer, &w.TimerLaunchCalc}) t->start();
    service.ServicePause(ok);
    EXPECT_FALSE(w.Timer_General.isActive());
    EXPECT_FALSE(w.Timer1.isActive());
    EXPECT_FALSE(w.Truck_tracking_timer.isActive());
    EXPECT_TRUE(w.TimerLaunchCalc.isActive());
    EXPECT_TRUE(w.ShowmeTimer.isActive());
    // Stopped by hand, so a continue that wrongly restarted it would show.
    w.TimerLaunchCalc.stop();
    service.ServiceContinue(ok);
    EXPECT_TRUE(w.Timer_General.isActive());
    EXPECT_TRUE(w.Timer1.isActive());
    EXPECT_TRUE(w.Truck_tracking_timer.isActive());
    EXPECT_FALSE(w.TimerLaunchCalc.isActive());
    // Skips the start line and the batch file line.
    EXPECT_EQ(Messages().mid(2), (QStringList{"Service Paused", "Service Continued"}));
    // Frees the window as a stop does, but writes no "Service Stopped" line.
    service.ServiceShutdown();
    EXPECT_FALSE(service.DRXFormCreated);
    EXPECT_EQ(Messages().filter("Service Stopped").size(), 0);
}

// A pause is a state that outlives the initialisation. With Pause alone the loop stays still, and
// a Continue lets it run whether it comes before or after the initialisation.
TEST(ServicePauseAtStart, PauseHoldsTheMainLoopFromTheFirstMoment)
{
    enum TEvent { Pause, Continue };
    struct {
        const char* name;
        std::vector<TEvent> before_init, after_init;
        bool loop_runs;
    } cases[] = {
        {.name = "pause before the start timer", .before_init = {Pause}, .after_init = {}, .loop_runs = false},
        {.name = "continue after it", .before_init = {Pause}, .after_init = {Continue}, .loop_runs = true},
        {.name = "pause and continue before it", .before_init = {Pause, Continue}, .after_init = {}, .loop_runs = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and service for each case, so no pause carries over from the one before.
        TTemp_Env env;
        // SQLite cannot create a file in a folder that does not exist, so the initialisation runs
        // without a database and must still complete.
        env.Write_File("db.def", "Provider=SQLite\nData Source=" + env.Path("no such folder/x.db").toUtf8() + "\n");
        env.Write_Ini("[general]\ntranfile=" QV_SOURCE_DIR "/demo/demo_translation.txt\ndb_def=" +
                      env.Path("db.def").toUtf8() + "\n");
        TDRXQVHeadOfficeSrvr service;
        service.Shutdown_Wait_Ms = 0;
        bool ok = false;
        service.ServiceStart(ok);
        TFrm_Wolk_Main& w = *service.Main_Window();
        const auto send = [&](TEvent e) {
            if (e == Pause) service.ServicePause(ok);
            else service.ServiceContinue(ok);
        };
        for (TEvent e : c.before_init) send(e);
        // Nothing runs before the initialisation.
        EXPECT_FALSE(w.Timer_General.isActive());
        EXPECT_FALSE(w.Timer1.isActive());
        // Calls the start timer's handler directly in place of waiting 15 seconds.
        w.ShowmeTimerTimer();
        ASSERT_TRUE(w.Allready_After_Create);
        for (TEvent e : c.after_init) send(e);
        EXPECT_EQ(w.Timer_General.isActive(), c.loop_runs);
        EXPECT_EQ(w.Timer1.isActive(), c.loop_runs);
    }
}

TEST(InstanceLock, OneHolderPerFileWithFallbackWhenTheFolderIsNotWritable)
{
    TTemp_Env env;
    // Only the folder "run" is created, so the first path cannot be locked and the second has to
    // serve.
    const QStringList files{env.Path("no such folder/QV_WOLK.INI.lock"), env.Path("run/QV_WOLK.INI-x.lock")};
    QDir().mkpath(env.Path("run"));
    {
        const TInstance_Lock first(files);
        ASSERT_TRUE(first.Acquired());
        EXPECT_EQ(first.File(), files[1]);
        const TInstance_Lock second(files);
        EXPECT_FALSE(second.Acquired());
        // Tells a lock held by another owner from one that could not be created at all.
        EXPECT_TRUE(second.Held_Elsewhere());
    }
    // The first holder's scope has ended, which must have released the file.
    const TInstance_Lock after(files);
    EXPECT_TRUE(after.Acquired());
}

// A service started by systemd and one started from a login shell see different runtime
// folders: the first free file of each list differs, the shared one must still keep them apart.
TEST(InstanceLock, ListsThatDifferInTheirFirstFreeFileStillMeet)
{
    TTemp_Env env;
    QDir().mkpath(env.Path("user"));
    QDir().mkpath(env.Path("tmp"));
    const QString shared = env.Path("tmp/QV_WOLK.INI-x.lock");
    const TInstance_Lock service({env.Path("no such folder/QV_WOLK.INI.lock"), shared});
    ASSERT_TRUE(service.Acquired());
    // Its own first file is free, but holding that alone is not enough: the lock must go on to the
    // shared file, find it taken and give up.
    const TInstance_Lock shell({env.Path("user/QV_WOLK.INI-x.lock"), shared});
    EXPECT_FALSE(shell.Acquired());
    EXPECT_TRUE(shell.Held_Elsewhere());
    EXPECT_EQ(shell.File(), shared);
}

// One INI must give the same lock files however its path is spelled, here directly, through "/./"
// and through a symbolic link. Otherwise two servers could run on the same settings.
TEST(InstanceLock, FilesFollowTheIniCanonicalPath)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    QFile::link(env.Ini_Path(), env.Path("other.ini"));
    env.Write_File("second/QV_WOLK.INI", "[GENERAL]\n");
    const QStringList files = Instance_Lock_Files(env.Ini_Path());
    ASSERT_GE(files.size(), 2);
    EXPECT_EQ(files.first(), QFileInfo(env.Ini_Path()).canonicalFilePath() + ".lock");
    // The path starts with a slash, so section 0 is empty and sections 0 to 1 of "/tmp/x" give
    // "/tmp".
    EXPECT_EQ(files.last().section('/', 0, 1), "/tmp");
    EXPECT_EQ(Instance_Lock_Files(env.Dir() + "/./QV_WOLK.INI"), files);
    EXPECT_EQ(Instance_Lock_Files(env.Path("other.ini")), files);
    // The same file name in another folder must give another lock, so the name has to depend on
    // the whole path.
    EXPECT_NE(Instance_Lock_Files(env.Path("second/QV_WOLK.INI")).last(), files.last());
}

TEST(ServiceSwitches, Table)
{
    // A switch may be bare or start with a slash or a dash, in either case of letters. Other
    // parameters, such as an INI name, set nothing.
    struct { QStringList params; bool install, uninstall, silent; } cases[] = {
        {{}, false, false, false},
        {{"INSTALL"}, true, false, false},
        {{"/install", "/silent"}, true, false, true},
        {{"-UNINSTALL"}, false, true, false},
        {{"my.ini"}, false, false, false},
    };
    for (const auto& c : cases) {
        const TService_Switches s = Parse_Service_Switches(c.params);
        EXPECT_EQ(s.Install, c.install);
        EXPECT_EQ(s.Uninstall, c.uninstall);
        EXPECT_EQ(s.Silent, c.silent);
    }
}

TEST_F(TService_Fixture, InstallWritesTheUnitAndUninstallRemovesIt)
{
    // Sends the unit into the test folder, so the machine's own services are not touched.
    qputenv("QV_SYSTEMD_UNIT_DIR", env.Path("units").toUtf8());
    env.Write_Ini("[GENERAL]\nSERVICE_USER=nobody\n");
    const QString cwd = QDir::currentPath();
    // The unit must name this folder as its WorkingDirectory. The current directory belongs to the
    // whole process, so it is put back right after the call.
    QDir::setCurrent(env.Dir());
    EXPECT_EQ(Install_Service(service, {true, false, true}), 0);
    QDir::setCurrent(cwd);
    const QString unit = env.Path("units/DRXQVHeadOfficeSrvr.service");
    const QString text = QString::fromUtf8(env.Read_File("units/DRXQVHeadOfficeSrvr.service"));
    EXPECT_TRUE(text.contains("Description=QV Head Office APP SRVR\n"));
    EXPECT_TRUE(text.contains("Restart=on-failure\n"));
    EXPECT_TRUE(text.contains("ExecStart=" + env.Exe_Path() + " " + env.Ini_Path() + "\n"));
    EXPECT_TRUE(text.contains("User=nobody\n"));
    EXPECT_TRUE(text.contains("WorkingDirectory=" + env.Dir() + "\n"));
    EXPECT_EQ(Install_Service(service, {false, true, true}), 0);
    EXPECT_FALSE(QFileInfo::exists(unit));
    // With the unit gone, a second uninstall returns 1 and logs nothing, as the exact list below
    // shows.
    EXPECT_EQ(Install_Service(service, {false, true, true}), 1);
    EXPECT_EQ(Messages(), (QStringList{"installed Service Name: DRXQVHeadOfficeSrvr",
                                       "installed Service Display Name: QV Head Office APP SRVR",
                                       "Uninstalled Service Name: DRXQVHeadOfficeSrvr",
                                       "Uninstalled Service Display Name: QV Head Office APP SRVR"}));
    qunsetenv("QV_SYSTEMD_UNIT_DIR");
}

// SERVICE_USER decides first, then SUDO_USER, then the user running the installation. An unknown
// user refuses the installation.
TEST_F(TService_Fixture, InstallRunsAsTheInstallingUserAndNeverAsRootUnlessAsked)
{
    qputenv("QV_SYSTEMD_UNIT_DIR", env.Path("units").toUtf8());
    const QByteArray sudo_user = qgetenv("SUDO_USER");
    // The last case depends on who runs the tests: root with neither setting nor SUDO_USER must be
    // refused, while an ordinary user may install.
    const bool root = ::geteuid() == 0;
    struct {
        QString setting, sudo_user;
        int rc;
        QString user;
    } cases[] = {
        {.setting = "", .sudo_user = "nobody", .rc = 0, .user = "nobody"},
        {.setting = "SERVICE_USER=root", .sudo_user = "nobody", .rc = 0, .user = "root"},
        {.setting = "SERVICE_USER=no such user", .sudo_user = "", .rc = 1, .user = ""},
        // Installed by root itself: root only when the setting says so.
        {.setting = "", .sudo_user = "", .rc = root ? 1 : 0, .user = ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.toStdString() + "/" + c.sudo_user.toStdString());
        // Removes the unit of the case before, so the checks below cannot pass or fail on an old
        // file.
        QFile::remove(env.Path("units/DRXQVHeadOfficeSrvr.service"));
        env.Write_Ini("[GENERAL]\n" + c.setting.toUtf8() + "\n");
        qputenv("SUDO_USER", c.sudo_user.toUtf8());
        EXPECT_EQ(Install_Service(service, {true, false, true}), c.rc);
        // An empty expected user means whoever runs the tests, so the name is not checked.
        if (c.rc == 0 && !c.user.isEmpty())
            EXPECT_TRUE(env.Read_File("units/DRXQVHeadOfficeSrvr.service").contains("\nUser=" + c.user.toUtf8() + "\n"));
        if (c.rc != 0) EXPECT_FALSE(QFileInfo::exists(env.Path("units/DRXQVHeadOfficeSrvr.service")));
    }
    qputenv("SUDO_USER", sudo_user);
    qunsetenv("QV_SYSTEMD_UNIT_DIR");
}

// A percent sign is doubled in both lines, since systemd expands specifiers in both, but a dollar
// sign only in ExecStart, where variables are expanded. So "/opt/$HOME" becomes "/opt/$$HOME" in
// the command and stays as it is in WorkingDirectory.
TEST(SystemdUnit, ExecStartIsQuotedAndWorkingDirectoryTakenAsItStands)
{
    // In the shell form systemd turns $$0 and $$@ into $0 and $@. The shell then takes the first
    // argument after its script as $0, the executable, and the rest as $@, the INI path. The exec
    // replaces the shell, so the server itself is the process systemd watches.
    struct {
        QString dir, exec_start, working_dir;
    } cases[] = {
        {.dir = "/opt/qv", .exec_start = "/opt/qv/QV_WOLK \"/opt/qv/my ini\"", .working_dir = "/opt/qv"},
        {.dir = "/opt/my dir", .exec_start = "\"/opt/my dir/QV_WOLK\" \"/opt/my dir/my ini\"", .working_dir = "/opt/my dir"},
        {.dir = "/opt/50%", .exec_start = "/opt/50%%/QV_WOLK \"/opt/50%%/my ini\"", .working_dir = "/opt/50%%"},
        {.dir = "/opt/$HOME", .exec_start = "/opt/$$HOME/QV_WOLK \"/opt/$$HOME/my ini\"", .working_dir = "/opt/$HOME"},
        // systemd refuses such an executable path; the shell gets it as an argument.
        {.dir = "/opt/a\"b",
         .exec_start = R"(/bin/sh -c "exec \"$$0\" \"$$@\"" "/opt/a\"b/QV_WOLK" "/opt/a\"b/my ini")",
         .working_dir = "/opt/a\"b"},
        {.dir = "/opt/a\\b",
         .exec_start = R"(/bin/sh -c "exec \"$$0\" \"$$@\"" "/opt/a\\b/QV_WOLK" "/opt/a\\b/my ini")",
         .working_dir = "/opt/a\\b"},
    };
    for (const auto& c : cases) {
        const QStringList lines =
            Service_Unit_Text({.display_name = "D", .exe_path = c.dir + "/QV_WOLK", .working_dir = c.dir,
                               .ini_path = c.dir + "/my ini"})
                .split('\n');
        // Compares whole lines, so extra text after the expected command would fail.
        EXPECT_TRUE(lines.contains("ExecStart=" + c.exec_start)) << c.dir.toStdString();
        EXPECT_TRUE(lines.contains("WorkingDirectory=" + c.working_dir)) << c.dir.toStdString();
    }
}

TEST(SystemdUnit, StopWaitsForTheLongestJob)
{
    const QStringList lines =
        Service_Unit_Text({.display_name = "D", .exe_path = "/opt/qv/QV_WOLK", .working_dir = "/opt/qv"}).split('\n');
    EXPECT_TRUE(lines.contains("TimeoutStopSec=120"));
    // systemd creates this folder under its runtime root, and %t stands for that root, so the
    // variable below points the server to a folder that exists while it runs.
    EXPECT_TRUE(lines.contains("RuntimeDirectory=DRXQVHeadOfficeSrvr"));
    EXPECT_TRUE(lines.contains("Environment=XDG_RUNTIME_DIR=%t/DRXQVHeadOfficeSrvr"));
}

TEST(SystemdUnit, SystemdAcceptsTheUnitInAnAwkwardFolder)
{
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    // The tool is not on every machine, so the test is skipped where it is missing.
    if (analyze.isEmpty()) GTEST_SKIP() << "no systemd-analyze";
    TTemp_Env env;
    // The first folder needs quoting and a doubled percent sign; the second also has double
    // quotes, which calls for the shell form.
    for (const QString folder : {"my dir 50%", "it's \"here\" 50%"}) {
        const QString dir = env.Path(folder);
        // The verification looks for the executable, so a small script stands there and is made
        // executable below.
        env.Write_File(folder + "/QV_WOLK", "#!/bin/sh\n");
        QFile(dir + "/QV_WOLK").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QString error;
        ASSERT_TRUE(Install_Service_Unit(env.Path("units"), "DRXQVHeadOfficeSrvr",
                                         {.display_name = "QV Head Office APP SRVR",
                                          .exe_path = dir + "/QV_WOLK",
                                          .working_dir = dir,
                                          .ini_path = dir + "/QV_WOLK.INI",
                                          .user = "nobody"},
                                         &error))
            << error.toStdString();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(analyze, {"verify", Service_Unit_File(env.Path("units"), "DRXQVHeadOfficeSrvr")});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << folder.toStdString() << ": " << p.readAll().toStdString();
    }
}

// Of 160 lines the list keeps the last 150, numbers 11 to 160, and the selection sits on the last
// index, 149. The log file is not cut: 160 lines plus one from each of the other two lists make
// 162.
TEST(MainWindowLogs, DesktopListsHoldAtMost150Lines)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    // The parts 9, 5, 3 and 7 ms show that the time is written without leading zeros, as
    // "9:5:3.7", while the date has them.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 9, 5, 3, 7));
    TFrm_Wolk_Main w;
    for (int i = 1; i <= 160; ++i) w.Log_srv(QStringLiteral("line %1").arg(i));
    w.Log_System("beat");
    w.Log_Srv_Detailed("timing");
    EXPECT_EQ(w.lbx_console.Count(), 149 + 1);
    EXPECT_EQ(w.lbx_console.Items().first(), "05/03/2025 9:5:3.7:line 11");
    EXPECT_EQ(w.lbx_console.ItemIndex(), 149);
    EXPECT_EQ(w.lbx_system_log.Items(), QStringList{"05/03/2025 9:5:3.7:beat"});
    EXPECT_EQ(w.lbx_console_detailed.Items(), QStringList{"05/03/2025 9:5:3.7:timing"});
    EXPECT_EQ(Log_Messages(env.General_Log()).size(), 162);
}

TEST(MainWindowLogs, ServiceModeWritesOnlyTheLog)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\nLOG_WOLK=" + env.Path("wolk.log").toUtf8() + "\n");
    TFrm_Wolk_Main w;
    // With this flag the console list stays empty. The line goes to the file that LOG_WOLK names
    // for "WOLK", and the general log gets nothing.
    w.run_as_service = true;
    w.Log_srv("there are 2 plants", "WOLK");
    EXPECT_EQ(w.lbx_console.Count(), 0);
    EXPECT_EQ(Log_Messages(env.Read_Lines("wolk.log")), QStringList{"there are 2 plants"});
    EXPECT_TRUE(env.General_Log().isEmpty());
}

TEST_F(TService_Fixture, RunnerRunsTheWindowOnTheServiceThread)
{
    TService_Runner runner(service);
    // Replaces the check for a system shutdown, so the outcome does not depend on the machine.
    runner.Shutdown_Probe = [] { return false; };
    QSignalSpy finished(&runner, &TService_Runner::Finished);
    runner.Start();
    ASSERT_NE(Frm_Wolk_Main, nullptr);
    // The timer must belong to the service thread, because a Qt timer fires in the thread it lives
    // in.
    EXPECT_EQ(Frm_Wolk_Main->ShowmeTimer.thread(), runner.Service_Thread());
    runner.Pause();
    runner.Pause();  // a second pause is not passed on
    runner.Continue();
    runner.Stop();
    // Stop returns only after the end has been signalled, so no waiting is needed here.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].toInt(), 0);
    // The service has to come back to this thread, where the fixture destroys it.
    EXPECT_EQ(service.thread(), QThread::currentThread());
    const QStringList m = Messages();
    EXPECT_EQ(m.filter("Service Paused").size(), 1);
    EXPECT_EQ(m.last(), "Service Stopped : DRXQVHeadOfficeSrvr");
}

// The same Stop call takes the shutdown path when the probe says the system is going down: the
// window is released, but no "Service Stopped" line follows.
TEST_F(TService_Fixture, StopDuringSystemShutdownIsTheShutdownEvent)
{
    TService_Runner runner(service);
    runner.Shutdown_Probe = [] { return true; };
    runner.Start();
    runner.Stop();
    EXPECT_FALSE(service.DRXFormCreated);
    EXPECT_EQ(Messages().filter("Service Stopped").size(), 0);
    EXPECT_EQ(Messages().last(), "WOLK Released");
}
