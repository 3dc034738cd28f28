#pragma once

#include "service_host.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>
#include <vector>

// The framework's switches "INSTALL", "UNINSTALL", "SILENT" (with or without "/" or "-",
// any case).
struct TService_Switches {
    bool Install = false;
    bool Uninstall = false;
    bool Silent = false;
};
TService_Switches Parse_Service_Switches(const QStringList& params);

// True while the machine is going down (a stop then is the shutdown event).
bool Is_System_Shutting_Down();

// Writes or removes the unit file; prints the confirmation unless silent. Exit code.
int Install_Service(TDRXQVHeadOfficeSrvr& service, const TService_Switches& switches);

// One service per INI file: an flock on a lock file, which the kernel drops when the process
// ends. Every file of the list that can be opened is locked; one held by another process means
// another instance.
class TInstance_Lock {
public:
    explicit TInstance_Lock(const QStringList& lock_files);
    ~TInstance_Lock();
    TInstance_Lock(const TInstance_Lock&) = delete;
    TInstance_Lock& operator=(const TInstance_Lock&) = delete;

    bool Acquired() const { return !fds_.empty(); }
    bool Held_Elsewhere() const { return held_elsewhere_; }
    QString File() const { return file_; }

private:
    void Release();

    std::vector<int> fds_;
    bool held_elsewhere_ = false;
    QString file_;
};

// The lock files of an INI, in the order tried: beside the INI, then under $XDG_RUNTIME_DIR,
// /run and /tmp with a name made from the INI's canonical path.
QStringList Instance_Lock_Files(const QString& ini_file);

// Runs the service object on its own thread and hands it the control events.
class TService_Runner : public QObject {
    Q_OBJECT
public:
    explicit TService_Runner(TDRXQVHeadOfficeSrvr& service);
    ~TService_Runner() override;

    void Start();
    void Stop();
    void Pause();
    void Continue();

    std::function<bool()> Shutdown_Probe = Is_System_Shutting_Down;
    QThread* Service_Thread() { return &thread_; }

signals:
    void Finished(int exit_code);

private:
    template <typename Fn>
    void On_Service_Thread(Fn&& fn);

    TDRXQVHeadOfficeSrvr& service_;
    QThread thread_;
    bool running_ = false;
    bool paused_ = false;
};

// Service mode: the whole life of the process.
int Run_Service_Application(int argc, char** argv);
