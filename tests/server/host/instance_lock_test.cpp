/*
 * Checks that a desktop runs the scheduled jobs only while it holds the instance lock of its INI
 * file. One test goes through two cases, with the lock held by a child process and with it free,
 * and expects opposite results from the same steps. Lock_Desktop_Jobs comes before InitializeForm,
 * because the timers and clients started there depend on its outcome. Fake jobs and hooks record
 * what ran, and the logs are read at the end.
 */
#include "server/host/instance_lock.h"
#include "server/host/module_factories.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"

#include "tests/support/db_env.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Another process that holds a file's flock (flock(1)) until its input is closed.
class TLock_Holder {
public:
    explicit TLock_Holder(const QString& file)
    {
        // The shell starts only after flock has the lock, so its output tells that the lock is
        // taken. It then becomes cat, which stays until its input closes and keeps the lock that
        // long.
        process_.start(QStringLiteral("flock"),
                       {file, QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo held; exec cat")});
        // Stays false if the program cannot start or prints nothing within ten seconds.
        holds_ = process_.waitForReadyRead(10000) && process_.readAll().startsWith("held");
    }
    ~TLock_Holder()
    {
        // End of input lets cat finish, which releases the lock; a process that hangs is killed.
        // The last wait returns only once the process is gone, so the lock is free after the
        // destructor.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished();
    }
    bool Holds() const { return holds_; }

private:
    QProcess process_;
    bool holds_ = false;
};

// The list lines without their time stamps.
QStringList Texts(const TLog_List& list)
{
    // A line such as "x 10:20:30.123:Jobs off" becomes "Jobs off"; a line without a stamp stays
    // whole.
    static const QRegularExpression stamp(QStringLiteral("^\\S+ \\d+:\\d+:\\d+\\.\\d+:"));
    QStringList out;
    for (QString line : list.Items()) out << line.remove(stamp);
    return out;
}

// A desktop beside another instance of its INI opens with every job off; alone it runs them
// and holds the lock, so that a service started after it refuses.
TEST(DesktopInstance, JobsRunOnlyWhereTheLockIsHeld)
{
    const struct {
        const char* what;
        bool other_holds;
    } cases[] = {
        {.what = "another process holds the lock", .other_holds = true},
        {.what = "the lock is free", .other_holds = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool jobs = !c.other_holds;
        TDb_Env env(TDb_Path::Native, "[CONCRETE]\nTRUCK_TRACKING_MODE=2\n");
        const QStringList files = Instance_Lock_Files(env.Ini_Path());
        std::unique_ptr<TLock_Holder> holder;
        if (c.other_holds) {
            holder = std::make_unique<TLock_Holder>(files.first());
            ASSERT_TRUE(holder->Holds());
        }
        Reset_Job_Table();
        // The fakes below write to this list and to the mail counter by reference, so they must
        // not be called after this pass of the loop.
        QStringList ran;
        for (int code : {99978, 99980, 99981})
            Set_Job_Operation(code, [&ran, code](TFrm_Wolk_Main&) { ran << QString::number(code); });
        int mail_starts = 0;
        Set_Mail_Start_Hook([&](TFrm_Wolk_Main&) { ++mail_starts; });
        Set_Truck_Client_Factory([](QObject*) { return std::make_unique<QObject>(); });
        {
            TFrm_Wolk_Main main;
            // Declared after the form, the lock is released before the form is destroyed.
            const auto lock = Lock_Desktop_Jobs(main, env.Ini_Path());
            EXPECT_EQ(lock->Acquired(), jobs);
            EXPECT_EQ(main.Jobs_Off, !jobs);
            EXPECT_EQ(main.Caption, jobs ? "QV App Server HO" : "QV App Server HO - jobs off: another instance runs them");
            const QStringList jobs_off_line{"Jobs off: another instance runs the jobs of " + env.Ini_Path() +
                                            " (it holds " + files.first() + ")"};
            EXPECT_EQ(Texts(main.lbx_console).filter("Jobs off"), jobs ? QStringList() : jobs_off_line);

            main.InitializeForm();
            EXPECT_EQ(main.Timer_General.isActive(), jobs);
            EXPECT_TRUE(main.Timer1.isActive());  // the clock
            EXPECT_EQ(main.Truck_tracking_timer.isActive(), jobs);
            EXPECT_EQ(main.truck_trk_client != nullptr, jobs);
            EXPECT_EQ(mail_starts, jobs ? 1 : 0);

            // One tick runs only the first fake job. The list is cleared afterwards so that the
            // button's two jobs are seen alone, in their order.
            main.Timer_GeneralTimer();
            EXPECT_EQ(ran, jobs ? QStringList{"99978"} : QStringList());
            ran.clear();
            main.btn_optimization_processClick(1);
            EXPECT_EQ(ran, jobs ? (QStringList{"99980", "99981"}) : QStringList());
            // From zero, a double click takes each counter one past its frequency; with the jobs
            // off it leaves them at zero.
            main.Counter_Do_shd = main.counter_DO_IMP_EXP = 0;
            main.SpeedButton2DblClick();
            main.SpeedButton3DblClick();
            EXPECT_EQ(main.Counter_Do_shd, jobs ? main.Freq_do_shd + 1 : 0);
            EXPECT_EQ(main.counter_DO_IMP_EXP, jobs ? main.Freq_DO_IMP_EXP + 1 : 0);

            // The watchdog watches a loop only where one runs.
            for (int i = 0; i < 101; ++i) main.Timer1Timer();
            // The 101 clock ticks pass without a tick of the general timer, and they log one event
            // rather than one for each late tick.
            EXPECT_EQ(Log_Messages(env.Error_Log()).filter("QV_WOLK WDOG EVENT").size(), jobs ? 1 : 0);

            // A service started now finds the lock of whichever instance runs the jobs.
            const TInstance_Lock service(files);
            // When the desktop has the lock, this second attempt comes from the same process, so
            // the lock must count for each opening of the file and not for each process.
            EXPECT_TRUE(service.Held_Elsewhere());
            main.FormClose();
        }
        // In the general log it shares with the service, a desktop without jobs says what it is.
        const QString note = jobs ? "" : " (desktop, jobs off: another instance runs them)";
        const QStringList lines = Log_Messages(env.General_Log());
        EXPECT_EQ(lines.filter(QRegularExpression("^WOLK (Started|Stopped|Pre Release|Released)")),
                  (QStringList{"WOLK Started with :" + env.Ini_Path() + note, "WOLK Stopped" + note,
                               "WOLK Pre Release Operations" + note, "WOLK Released" + note}));
        // Ends the other process, if there was one. The lock can then be taken in both cases,
        // which shows that the desktop kept nothing.
        holder.reset();
        const TInstance_Lock after(files);
        EXPECT_TRUE(after.Acquired());
        Reset_Job_Table();
        Reset_Module_Factories();
    }
}

}  // namespace
