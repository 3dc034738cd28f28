#pragma once

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"

#include <QObject>

#include <functional>
#include <memory>

class TFrm_Wolk_Main;

// Modules of other subsystems that the server creates without knowing them: each subsystem
// installs its factory; until then nothing is created there.
using TModule_Factory = std::function<std::unique_ptr<QObject>(QObject* owner)>;

void Set_Screen_Engine_Factory(TModule_Factory factory);   // FrmManagScreen (a TFrmManagScreen)
void Set_Report_Manager_Factory(TModule_Factory factory);  // frm_rep_Manage
void Set_Dm_Values_Factory(TModule_Factory factory);       // Dm_Values (a TDm_Values)
void Set_Truck_Client_Factory(TModule_Factory factory);    // truck_trk_client

std::unique_ptr<QObject> Make_Screen_Engine(QObject* owner);
std::unique_ptr<QObject> Make_Report_Manager(QObject* owner);
std::unique_ptr<QObject> Make_Dm_Values(QObject* owner);
std::unique_ptr<QObject> Make_Truck_Client(QObject* owner);

// The process-wide instances (not owned here); Dm_Values and FrmManagScreen are declared by
// the dictionary.
extern QObject* frm_rep_Manage;

// Mail start-up of the initialisation (installed by the mail subsystem): runs when code table
// 1050 has lines.
using TMain_Window_Hook = std::function<void(TFrm_Wolk_Main&)>;
void Set_Mail_Start_Hook(TMain_Window_Hook hook);
void Run_Mail_Start_Hook(TFrm_Wolk_Main& main);
// The daily production mail timer (installed by the mail subsystem).
void Set_Daily_Mail_Timer_Hook(TMain_Window_Hook hook);
void Run_Daily_Mail_Timer_Hook(TFrm_Wolk_Main& main);

void Reset_Module_Factories();  // tests
