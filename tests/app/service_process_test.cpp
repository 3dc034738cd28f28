// The real executable as a child process: the service in the foreground and its signals.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Yields the text after the first "->" of each log line, so "12:00->Service Paused" becomes
// "Service Paused". Lines without an arrow, such as the "Created by" header and the empty piece
// after the last newline, drop out. A file that cannot be opened gives an empty list, which lets
// callers poll before the child has created its log.
QStringList Read_Log(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const int at = line.indexOf("->");
        if (at >= 0) out << QString::fromUtf8(line.mid(at + 2));
    }
    return out;
}

// Polls the log until a line appears (the child writes it asynchronously).
bool Wait_For_Line(const QString& path, const QString& line, int timeout_ms = 20000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!deadline.hasExpired()) {
        // The match is on a whole entry, not on a part of one, so a line the child has only half
        // written does not count yet.
        if (Read_Log(path).contains(line)) return true;
        QThread::msleep(20);
    }
    return false;
}

// An INI in a fresh folder whose general log is general.log there.
struct TService_Folder {
    // dir must stay declared before log and ini, because their initializers call it and members
    // are initialized in declaration order. The folder and its files go when the struct is
    // destroyed, so it has to outlive the children started on it.
    QTemporaryDir dir;
    QString log = dir.filePath("general.log");
    QString ini = dir.filePath("QV_WOLK.INI");
    TService_Folder()
    {
        // The QFile is local, so it is flushed and closed when the constructor ends, before any
        // child can be given the path. The text ends inside [GENERAL], so a test can append
        // further keys to that section.
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write("[GENERAL]\nLOG_DRX_QV=" + log.toUtf8() + "\nLOG_DRX_ERR=" + dir.filePath("err.log").toUtf8() + "\n");
    }
    void Start(QProcess& child) const
    {
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QStringLiteral(QV_WOLK_EXE), {ini});
        child.waitForStarted();
    }
    // Counts whole-line matches over the complete log, so the starts of all processes run on this
    // folder add up.
    int Count(const QString& line) const { return static_cast<int>(Read_Log(log).count(line)); }
};

// The child must be running: processId() is 0 for one that is not, and kill() with 0 signals the
// caller's whole process group.
void Send(QProcess& child, int sig)
{
    ::kill(static_cast<pid_t>(child.processId()), sig);
}

}  // namespace

TEST(ServiceProcess, StartPauseContinueStop)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("general.log");
    const QString ini = dir.filePath("QV_WOLK.INI");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[GENERAL]\nLOG_DRX_QV=" + log.toUtf8() + "\nLOG_DRX_ERR=" + dir.filePath("err.log").toUtf8() + "\n");
    // Closing flushes the buffered text to disk, which has to happen before the child reads the
    // INI.
    f.close();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(QV_WOLK_EXE), {ini});
    ASSERT_TRUE(child.waitForStarted());
    // No signal goes out before this line is in the log: the default action of SIGUSR1 is to end
    // the process, so one that came before the service handles it would kill the child.
    ASSERT_TRUE(Wait_For_Line(log, "Service Started : DRXQVHeadOfficeSrvr"));

    ::kill(static_cast<pid_t>(child.processId()), SIGUSR1);
    ASSERT_TRUE(Wait_For_Line(log, "Service Paused"));
    ::kill(static_cast<pid_t>(child.processId()), SIGUSR2);
    ASSERT_TRUE(Wait_For_Line(log, "Service Continued"));
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(20000));
    // Qt reports CrashExit for a process that a signal ended, so NormalExit shows that the service
    // handled SIGTERM and returned by itself.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QStringList lines = Read_Log(log);
    EXPECT_EQ(lines.last(), "Service Stopped : DRXQVHeadOfficeSrvr");
    EXPECT_LT(lines.indexOf("Service Paused"), lines.indexOf("Service Continued"));
    QFile written(log);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The header is read from the raw file because Read_Log drops lines without an arrow.
    EXPECT_EQ(written.readLine(), "Created by :" QV_WOLK_EXE " V 1.0.0.0\n");
}

TEST(ServiceProcess, InstallWritesTheUnitWithItsIniAndLogsThere)
{
    TService_Folder folder;
    QFile f(folder.ini);
    // Append keeps the log settings that the folder's constructor wrote; the key lands in the same
    // [GENERAL] section.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("SERVICE_USER=nobody\n");
    f.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_SYSTEMD_UNIT_DIR", folder.dir.filePath("units"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(folder.dir.path());
    child.start(QStringLiteral(QV_WOLK_EXE), {"INSTALL", "/SILENT", folder.ini});
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    QFile unit(folder.dir.filePath("units/DRXQVHeadOfficeSrvr.service"));
    ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(unit.readAll());
    // The newline on both sides pins the complete line, so extra arguments or a longer path would
    // fail the check.
    EXPECT_TRUE(text.contains("\nExecStart=" QV_WOLK_EXE " " + folder.ini + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nUser=nobody\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nWorkingDirectory=" + folder.dir.path() + "\n")) << text.toStdString();
    EXPECT_EQ(folder.Count("installed Service Name: DRXQVHeadOfficeSrvr"), 1);
}

TEST(ServiceProcess, SecondInstanceOnTheSameIniEndsAtOnce)
{
    TService_Folder folder;
    const QString started = "Service Started : DRXQVHeadOfficeSrvr";
    QProcess first;
    folder.Start(first);
    ASSERT_TRUE(Wait_For_Line(folder.log, started));

    QProcess second;
    folder.Start(second);
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_EQ(folder.Count("Service not started: another instance runs with " + folder.ini), 1);
    EXPECT_EQ(folder.Count(started), 1);
    EXPECT_EQ(first.state(), QProcess::Running);

    // The kernel releases the lock of a killed process: the next start runs.
    Send(first, SIGKILL);
    // Waiting here makes sure the killed process is gone before the third one starts on the same
    // INI.
    ASSERT_TRUE(first.waitForFinished(20000));
    QProcess third;
    folder.Start(third);
    // Wait_For_Line would return at once, since the first instance's start line is still in the
    // log; the third start shows only as a second occurrence.
    QDeadlineTimer deadline(20000);
    while (folder.Count(started) < 2 && !deadline.hasExpired()) QThread::msleep(20);
    EXPECT_EQ(folder.Count(started), 2);
    Send(third, SIGTERM);
    ASSERT_TRUE(third.waitForFinished(20000));
    EXPECT_EQ(third.exitCode(), 0);
}

TEST(ServiceProcess, HangupStopsCleanly)
{
    TService_Folder folder;
    QProcess child;
    folder.Start(child);
    ASSERT_TRUE(Wait_For_Line(folder.log, "Service Started : DRXQVHeadOfficeSrvr"));
    Send(child, SIGHUP);
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(Read_Log(folder.log).last(), "Service Stopped : DRXQVHeadOfficeSrvr");
}
