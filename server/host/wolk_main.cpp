#include "wolk_main.h"

#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/clock.h"

TFrm_Wolk_Main* Frm_Wolk_Main = nullptr;

namespace {
constexpr int Max_Log_List_Lines = 150;
}

TFrm_Wolk_Main::TFrm_Wolk_Main(QObject* owner_service)
    : QV_WOLK_Service(owner_service)
{
    ShowmeTimer.setInterval(15000);
    ShowmeTimer.setSingleShot(true);
    Timer_General.setInterval(1000);
    Timer1.setInterval(6000);
    Truck_tracking_timer.setInterval(10000);
    TimerLaunchCalc.setInterval(10000);

    connect(&ShowmeTimer, &QTimer::timeout, this, [this] { Run_Guarded([this] { ShowmeTimerTimer(); }); });
    connect(&Timer_General, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer_GeneralTimer(); }); });
    connect(&Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Timer1Timer(); }); });
    connect(&Truck_tracking_timer, &QTimer::timeout, this, [this] { Run_Guarded([this] { erTimer(); }); });
    connect(&TimerLaunchCalc, &QTimer::timeout, this, [this] { Run_Guarded([this] { TimerLaunchCalcTimer(); }); });
    FormCreate();
}

TFrm_Wolk_Main::~TFrm_Wolk_Main()
{
    Run_Guarded([this] { FormDestroy(); });
    if (Frm_Wolk_Main == this) Frm_Wolk_Main = nullptr;
}

void TFrm_Wolk_Main::FormCreate()
{
    run_as_service = false;
}

void TFrm_Wolk_Main::FormShow()
{
    if (run_as_service) return;
    ShowmeTimer.start();
    emit Shown();
}

void TFrm_Wolk_Main::FormClose()
{
    Log_srv(QStringLiteral("WOLK Stopped"));
}

void TFrm_Wolk_Main::FormDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    Log_srv(QStringLiteral("WOLK Pre Release Operations"));
    Log_srv(QStringLiteral("WOLK Released"));
}

void TFrm_Wolk_Main::ShowmeTimerTimer()
{
    ShowmeTimer.stop();
    InitializeForm();
}

void TFrm_Wolk_Main::InitializeForm()
{
}

void TFrm_Wolk_Main::Log_To_List(TLog_List& list, const QString& text, const QString& category)
{
    if (!run_as_service) {
        while (list.Count() >= Max_Log_List_Lines) list.Delete_First();
        list.Add(Log_Time_Text(Now()) + ':' + text);
        list.Set_Item_Index(list.Count() - 1);
    }
    Write_Log(text, category);
}

void TFrm_Wolk_Main::Log_System(const QString& text, const QString& category)
{
    Log_To_List(lbx_system_log, text, category);
}

void TFrm_Wolk_Main::Log_srv(const QString& text, const QString& category)
{
    Log_To_List(lbx_console, text, category);
}

void TFrm_Wolk_Main::Log_Srv_Detailed(const QString& text, const QString& category)
{
    Log_To_List(lbx_console_detailed, text, category);
}

void TFrm_Wolk_Main::Timer_GeneralTimer() {}
void TFrm_Wolk_Main::Timer1Timer() {}
void TFrm_Wolk_Main::erTimer() {}
void TFrm_Wolk_Main::TimerLaunchCalcTimer() {}
