/*
 * Carries out the life cycle of the service: start builds the main window object, pause and
 * continue switch its three loop timers, and stop or shutdown frees it. DRXFormCreated tells these
 * steps whether there is a window to act on. TService_Runner calls the handlers on the service
 * thread, so the window is created and freed there, and its timers are switched there as well, as
 * Qt requires.
 */
#include "service_host.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"

#include <QThread>

QString Restart_Bat_File;

TDRXQVHeadOfficeSrvr::TDRXQVHeadOfficeSrvr()
{
    ServiceCreate();
}

TDRXQVHeadOfficeSrvr::~TDRXQVHeadOfficeSrvr() = default;

void TDRXQVHeadOfficeSrvr::ServiceCreate()
{
    DRXFormCreated = false;
}

void TDRXQVHeadOfficeSrvr::ServiceStart(bool& Started)
{
    Started = true;
    // A repeated start keeps the existing window and still reports success.
    if (DRXFormCreated) return;
    try {
        Write_Log(QStringLiteral("Service Started : ") + Name());
        main_window_ = std::make_unique<TFrm_Wolk_Main>(this);
        Frm_Wolk_Main = main_window_.get();
        main_window_->run_as_service = true;
        Run_As_Service = true;
        main_window_->QV_WOLK_Service = this;
        main_window_->ShowmeTimer.start();
        // Set before the batch file lookup: an exception there is logged, but the window still
        // counts as created and a later ShutDown frees it.
        DRXFormCreated = true;

        Restart_Bat_File = Native_Path(Get_Ini(QStringLiteral("general"), QStringLiteral("Batch_Location")) +
                                       QStringLiteral("\\restartWOLK.bat"));
        // The result is only logged; a missing file does not affect the start.
        if (File_Exists(Restart_Bat_File))
            Write_Log(QStringLiteral("Restart Service Batch File found : ") + Restart_Bat_File);
        else
            Write_Log(QStringLiteral("Restart Service Batch File NOT found : ") + Restart_Bat_File);
    } catch (const std::exception& e) {
        Write_Err_Log(QStringLiteral("Exception TQV Head office App Service.ServiceStart : ") +
                          Exception_Text(e),
                      9991);
    }
}

// Does nothing without a window. Starting a QTimer that already runs begins its interval anew, so
// a repeated call with true postpones the next tick.
void TDRXQVHeadOfficeSrvr::Switch_Timers(bool enabled)
{
    TFrm_Wolk_Main* w = main_window_.get();
    if (!w) return;
    for (QTimer* t : {&w->Timer_General, &w->Timer1, &w->Truck_tracking_timer}) {
        if (enabled) t->start();
        else t->stop();
    }
}

// Returns true when there is no window, so stopping a service that never came up succeeds.
bool TDRXQVHeadOfficeSrvr::ShutDown()
{
    if (!DRXFormCreated) return true;
    bool result = true;
    try {
        Switch_Timers(false);
        // Sleeps on the service thread itself, so its event loop delivers nothing meanwhile. The
        // default is 2000 ms; 0 skips the wait.
        if (Shutdown_Wait_Ms > 0) QThread::msleep(static_cast<unsigned long>(Shutdown_Wait_Ms));
        // If InitializeMail has run, the window's destroyed signal calls Release_Mail_Object from
        // within this reset, so the time given to queued mails adds to the stop.
        main_window_.reset();
    } catch (const std::exception& e) {
        Write_Err_Log(QStringLiteral("Exception TQV Head office App Service.ServiceStop : ") +
                          Exception_Text(e),
                      9991);
        result = false;
    }
    // Cleared after an exception too: the first stop is refused, but a second one returns true at
    // once and lets the runner end.
    DRXFormCreated = false;
    return result;
}

void TDRXQVHeadOfficeSrvr::ServiceStop(bool& Stopped)
{
    Stopped = ShutDown();
    if (Stopped) Write_Log(QStringLiteral("Service Stopped : ") + Name());
    else Write_Log(QStringLiteral("Service Could not be Stopped : ") + Name());
}

void TDRXQVHeadOfficeSrvr::ServiceShutdown()
{
    // The result is dropped, since a machine going down does not wait for a refusal.
    ShutDown();
}

void TDRXQVHeadOfficeSrvr::ServicePause(bool& Paused)
{
    // Reported as true even without a window, so the runner then counts as paused and accepts a
    // continue request.
    Paused = true;
    if (!DRXFormCreated || !main_window_) return;
    main_window_->Loop_Held = true;
    Switch_Timers(false);
    main_window_->Log_srv(QStringLiteral("Service Paused"));
}

void TDRXQVHeadOfficeSrvr::ServiceContinue(bool& Continued)
{
    Continued = true;
    if (!DRXFormCreated || !main_window_) return;
    main_window_->Loop_Held = false;
    // Before the initialisation the main loop stays off: the initialisation starts it.
    if (main_window_->Loop_Armed) Switch_Timers(true);
    main_window_->Log_srv(QStringLiteral("Service Continued"));
}

void TDRXQVHeadOfficeSrvr::ServiceAfterInstall()
{
    Write_Log(QStringLiteral("installed Service Name: ") + Name());
    Write_Log(QStringLiteral("installed Service Display Name: ") + DisplayName());
}

void TDRXQVHeadOfficeSrvr::ServiceAfterUninstall()
{
    Write_Log(QStringLiteral("Uninstalled Service Name: ") + Name());
    Write_Log(QStringLiteral("Uninstalled Service Display Name: ") + DisplayName());
}
