#include "module_factories.h"

QObject* frm_rep_Manage = nullptr;

namespace {
TModule_Factory screen_engine, report_manager, dm_values, truck_client;
TMain_Window_Hook mail_start, daily_mail_timer;

std::unique_ptr<QObject> Make(const TModule_Factory& f, QObject* owner)
{
    return f ? f(owner) : nullptr;
}
}  // namespace

void Set_Screen_Engine_Factory(TModule_Factory factory) { screen_engine = std::move(factory); }
void Set_Report_Manager_Factory(TModule_Factory factory) { report_manager = std::move(factory); }
void Set_Dm_Values_Factory(TModule_Factory factory) { dm_values = std::move(factory); }
void Set_Truck_Client_Factory(TModule_Factory factory) { truck_client = std::move(factory); }

std::unique_ptr<QObject> Make_Screen_Engine(QObject* owner) { return Make(screen_engine, owner); }
std::unique_ptr<QObject> Make_Report_Manager(QObject* owner) { return Make(report_manager, owner); }
std::unique_ptr<QObject> Make_Dm_Values(QObject* owner) { return Make(dm_values, owner); }
std::unique_ptr<QObject> Make_Truck_Client(QObject* owner) { return Make(truck_client, owner); }

void Set_Mail_Start_Hook(TMain_Window_Hook hook) { mail_start = std::move(hook); }
void Run_Mail_Start_Hook(TFrm_Wolk_Main& main)
{
    if (mail_start) mail_start(main);
}
void Set_Daily_Mail_Timer_Hook(TMain_Window_Hook hook) { daily_mail_timer = std::move(hook); }
void Run_Daily_Mail_Timer_Hook(TFrm_Wolk_Main& main)
{
    if (daily_mail_timer) daily_mail_timer(main);
}

void Reset_Module_Factories()
{
    screen_engine = report_manager = dm_values = truck_client = nullptr;
    mail_start = daily_mail_timer = nullptr;
    frm_rep_Manage = nullptr;
    FrmManagScreen = nullptr;
    Dm_Values = nullptr;
}
