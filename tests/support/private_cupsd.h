#pragma once

// A cupsd of the test's own: its configuration, spool, cache, state, logs and socket in a
// temporary folder, never the system's. Its queues are raw queues on a small backend of the
// folder's own program folder that writes each job's document, whole, into the folder "out" as
// "<queue>-<job id>-<copies>.pdf". From the first Start to its end CUPS_SERVER names its socket.
// Where cupsd cannot run (not installed, no user "lp" for a root process, refused to start)
// Start is false and Skip_Reason says why: the test skips with it, it never passes silently.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

class TPrivate_Cupsd {
public:
    struct TJob {
        QString File;
        QString Queue;
        int Id = 0;
        int Copies = 0;
    };

    TPrivate_Cupsd();
    ~TPrivate_Cupsd();
    TPrivate_Cupsd(const TPrivate_Cupsd&) = delete;
    TPrivate_Cupsd& operator=(const TPrivate_Cupsd&) = delete;

    // Starts the server (again after Stop, with its queues) and waits until its socket answers.
    bool Start();
    QString Skip_Reason() const { return skip_reason_; }
    // The server ends; its socket answers no more (CUPS_SERVER still names it).
    void Stop();

    // A queue that accepts jobs; returns its name. lpadmin, cupsreject and cupsaccept run on
    // this server; a failure is a test failure with their output.
    QString Add_Queue(const QString& name);
    void Set_Default(const QString& name);
    void Reject(const QString& name);
    void Accept(const QString& name);

    // The jobs printed, oldest first, once the server has no job left to do.
    std::vector<TJob> Printed_Jobs() const;
    QStringList Printed_Files() const;

    QString Socket() const;
    QString Folder() const { return dir_.path(); }

private:
    void Write_Setup();
    void Admin(const QString& program, const QStringList& arguments);
    void Wait_Until_Idle() const;

    QTemporaryDir dir_;
    QProcess cupsd_;
    bool set_up_ = false;
    bool server_set_ = false;
    QByteArray previous_server_;
    bool had_server_ = false;
    QString skip_reason_;
};
