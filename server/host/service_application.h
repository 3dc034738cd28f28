#pragma once

#include "instance_lock.h"
#include "service_host.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <functional>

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
