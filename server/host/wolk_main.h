#pragma once

#include "log_list.h"

#include <QObject>
#include <QString>
#include <QTimer>

// The server's host object in both modes: timers, settings and the on-screen log lists.
// Widgets live in the desktop view, which observes this object.
class TFrm_Wolk_Main : public QObject {
    Q_OBJECT
public:
    explicit TFrm_Wolk_Main(QObject* owner_service = nullptr);
    ~TFrm_Wolk_Main() override;

    // Timers, all disabled when the object is created.
    QTimer ShowmeTimer;           // 15 s, one shot: the initialisation
    QTimer Timer_General;         // main loop
    QTimer Timer1;                // clock and watchdog
    QTimer Truck_tracking_timer;  // truck-tracking client
    QTimer TimerLaunchCalc;       // daily production mail

    // Log lists.
    TLog_List lbx_system_log;        // heartbeat lines
    TLog_List lbx_console;           // server lines
    TLog_List lbx_console_detailed;  // job timing lines

    QString Caption = QStringLiteral("QV App Server HO");
    int Width = 1170;
    int Height = 635;

    bool run_as_service = false;
    QObject* QV_WOLK_Service = nullptr;  // the owning service (not owned here)

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();

    void ShowmeTimerTimer();
    void InitializeForm();

    void Log_System(const QString& text, const QString& category = QString());
    void Log_srv(const QString& text, const QString& category = QString());
    void Log_Srv_Detailed(const QString& text, const QString& category = QString());

    // Timer handlers; the jobs behind them are installed by the scheduler.
    void Timer_GeneralTimer();
    void Timer1Timer();
    void erTimer();
    void TimerLaunchCalcTimer();

signals:
    void Shown();

private:
    void Log_To_List(TLog_List& list, const QString& text, const QString& category);
    bool destroyed_ = false;
};

// The one main window object (owned by the service, or by the desktop entry).
extern TFrm_Wolk_Main* Frm_Wolk_Main;
