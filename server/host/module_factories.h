#pragma once

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"

#include <QObject>

#include <functional>
#include <memory>

class TFrm_Wolk_Main;

// The modules of other subsystems that the server's data modules and main window create. By
// default each is the subsystem's own; a factory may be set in place of one (the desktop's
// screen engines carry the control handlers; tests make others or none). An empty factory
// restores the default.
using TModule_Factory = std::function<std::unique_ptr<QObject>(QObject* owner)>;

void Set_Screen_Engine_Factory(TModule_Factory factory);   // FrmManagScreen: a TFrmManagScreen
void Set_Report_Manager_Factory(TModule_Factory factory);  // frm_rep_Manage: a Tfrm_rep_Manage
void Set_Dm_Values_Factory(TModule_Factory factory);       // Dm_Values: a TDm_Values
void Set_Truck_Client_Factory(TModule_Factory factory);    // truck_trk_client: Start_Truck_Client

// The default screen engine factory (the desktop wraps it).
TModule_Factory Dictionary_Screen_Engine_Factory();

std::unique_ptr<QObject> Make_Screen_Engine(QObject* owner);
std::unique_ptr<QObject> Make_Report_Manager(QObject* owner);
std::unique_ptr<QObject> Make_Dm_Values(QObject* owner);
std::unique_ptr<QObject> Make_Truck_Client(QObject* owner);

// The process-wide instances (not owned here); Dm_Values and FrmManagScreen are declared by
// the dictionary.
extern QObject* frm_rep_Manage;

// Mail start-up of the initialisation: runs when code table 1050 has lines. Mail_Start
// (mail_events.h) unless a hook is set; an empty hook restores it.
using TMain_Window_Hook = std::function<void(TFrm_Wolk_Main&)>;
void Set_Mail_Start_Hook(TMain_Window_Hook hook);
void Run_Mail_Start_Hook(TFrm_Wolk_Main& main);

void Reset_Module_Factories();  // tests: the defaults again, and no instances
