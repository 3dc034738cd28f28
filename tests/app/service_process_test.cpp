// The real executable as a child process: the service in the foreground and its signals.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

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
        if (Read_Log(path).contains(line)) return true;
        QThread::msleep(20);
    }
    return false;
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
    f.close();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(QV_WOLK_EXE), {ini});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(Wait_For_Line(log, "Service Started : DRXQVHeadOfficeSrvr"));

    ::kill(static_cast<pid_t>(child.processId()), SIGUSR1);
    ASSERT_TRUE(Wait_For_Line(log, "Service Paused"));
    ::kill(static_cast<pid_t>(child.processId()), SIGUSR2);
    ASSERT_TRUE(Wait_For_Line(log, "Service Continued"));
    ::kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QStringList lines = Read_Log(log);
    EXPECT_EQ(lines.last(), "Service Stopped : DRXQVHeadOfficeSrvr");
    EXPECT_LT(lines.indexOf("Service Paused"), lines.indexOf("Service Continued"));
}
