#pragma once

// Killing the service at a chosen line of its log: inotify events of a folder, the lines of a log
// file as they come, and the seed that chooses the line.

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>

// Events of the files in one folder (inotify); the kernel keeps them until they are read.
class TFolder_Events {
public:
    TFolder_Events(const QString& folder, uint32_t mask) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (fd_ < 0 || inotify_add_watch(fd_, QFile::encodeName(folder).constData(), mask) < 0)
            ADD_FAILURE() << "no inotify watch on " << folder.toStdString();
    }
    ~TFolder_Events() { ::close(fd_); }
    TFolder_Events(const TFolder_Events&) = delete;
    TFolder_Events& operator=(const TFolder_Events&) = delete;

    // Hands each event's file name to on_event, until it returned true (then true, once the
    // events read with it were handed on too) or until the time is out (then false); an expired
    // deadline hands on what has come.
    bool Wait(const QDeadlineTimer& deadline, const std::function<bool(const QString&)>& on_event)
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            bool done = false;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len > 0 && on_event(QFile::decodeName(e->name))) done = true;
            }
            if (done) return true;
            if (n > 0) continue;
            pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
            const qint64 left = deadline.remainingTime();
            if (left == 0 || ::poll(&p, 1, int(left)) <= 0) return false;
        }
    }

private:
    int fd_;
};

// The lines of a log file as they come.
class TRun_Log {
public:
    // From the log's present end on.
    TRun_Log(const QString& folder, const QString& name)
        : path_(folder + u'/' + name), name_(name), events_(folder, IN_MODIFY), read_(QFileInfo(path_).size())
    {
    }
    // Waits for a line that contains the text.
    bool Wait_For(const QString& text, const QDeadlineTimer& deadline)
    {
        return events_.Wait(deadline, [&](const QString& name) {
            if (name != name_) return false;
            QFile f(path_);
            if (!f.open(QIODevice::ReadOnly) || !f.seek(read_)) return false;
            const QByteArray added = f.readAll();
            const qsizetype end = added.lastIndexOf('\n') + 1;
            read_ += end;
            return QString::fromUtf8(added.left(end)).contains(text);
        });
    }

private:
    QString path_, name_;
    TFolder_Events events_;
    qint64 read_;
};


// QV_KILL_SEED when set (to run a failure again), else a random one.
inline int Kill_Seed()
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("QV_KILL_SEED", &ok);
    return ok ? given : int(std::random_device{}() & 0x7fffffff);
}

// Starts the service program on the INI, waits for a line with text in the log file (folder +
// log_name, read from its present end) and kills the service (SIGKILL); whether the line came.
inline bool Kill_Service_After_Line(const QString& program, const QString& ini, const QString& folder,
                                    const QString& log_name, const QString& text, int timeout_ms)
{
    TRun_Log log(folder, log_name);
    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedChannels);
    service.start(program, {ini});
    if (!service.waitForStarted()) {
        ADD_FAILURE() << "the service did not start: " << program.toStdString();
        return false;
    }
    const bool reached = log.Wait_For(text, QDeadlineTimer(timeout_ms));
    ::kill(pid_t(service.processId()), SIGKILL);
    EXPECT_TRUE(service.waitForFinished(timeout_ms));
    return reached;
}
