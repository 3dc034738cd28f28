#pragma once

#include "wolk_main.h"

#include <QObject>
#include <QString>

#include <memory>

// Path of the restart batch file looked up at service start (never run by the server).
extern QString Restart_Bat_File;

// The service: creates the main window object at start, switches its timers on pause and
// continue, frees it at stop.
class TDRXQVHeadOfficeSrvr : public QObject {
    Q_OBJECT
public:
    TDRXQVHeadOfficeSrvr();
    ~TDRXQVHeadOfficeSrvr() override;

    static QString Service_Name() { return QStringLiteral("DRXQVHeadOfficeSrvr"); }
    static QString Display_Name() { return QStringLiteral("QV Head Office APP SRVR"); }
    QString Name() const { return Service_Name(); }
    QString DisplayName() const { return Display_Name(); }

    bool DRXFormCreated = false;
    int Shutdown_Wait_Ms = 2000;

    void ServiceCreate();
    void ServiceStart(bool& Started);
    void ServiceStop(bool& Stopped);
    void ServiceShutdown();
    void ServicePause(bool& Paused);
    void ServiceContinue(bool& Continued);
    void ServiceAfterInstall();
    void ServiceAfterUninstall();

    bool ShutDown();

    TFrm_Wolk_Main* Main_Window() const { return main_window_.get(); }

private:
    void Switch_Timers(bool enabled);
    std::unique_ptr<TFrm_Wolk_Main> main_window_;
};
