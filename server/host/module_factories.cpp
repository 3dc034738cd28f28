/*
 * Decides which implementation of four modules gets created and which routine starts the mail.
 * Each setter stores a replacement in a file-wide slot; the matching Make_ function, or
 * Run_Mail_Start_Hook, calls it, or the built-in default when the slot is empty. The slots are
 * read at the moment of the call, so a replacement has to be set before the module is made.
 */
#include "module_factories.h"

#include "mail_events.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "reports/manage/rep_manage.h"
#include "server/trucks/trck_client.h"

QObject* frm_rep_Manage = nullptr;

namespace {
TModule_Factory screen_engine, report_manager, dm_values, truck_client;
TMain_Window_Hook mail_start;

// The default stands in for an empty factory only: a factory that is set and returns null passes
// that null on, which lets a caller run without the module.
std::unique_ptr<QObject> Make(const TModule_Factory& f, const TModule_Factory& fallback, QObject* owner)
{
    return f ? f(owner) : fallback(owner);
}
}  // namespace

TModule_Factory Dictionary_Screen_Engine_Factory()
{
    // Owned by the server data module's unique_ptr alone.
    return [](QObject*) -> std::unique_ptr<QObject> { return std::make_unique<TFrmManagScreen>(); };
}

void Set_Screen_Engine_Factory(TModule_Factory factory) { screen_engine = std::move(factory); }
void Set_Report_Manager_Factory(TModule_Factory factory) { report_manager = std::move(factory); }
void Set_Dm_Values_Factory(TModule_Factory factory) { dm_values = std::move(factory); }
void Set_Truck_Client_Factory(TModule_Factory factory) { truck_client = std::move(factory); }

std::unique_ptr<QObject> Make_Screen_Engine(QObject* owner)
{
    return Make(screen_engine, Dictionary_Screen_Engine_Factory(), owner);
}
std::unique_ptr<QObject> Make_Report_Manager(QObject* owner)
{
    // Owned by the server data module's unique_ptr alone.
    return Make(report_manager, [](QObject*) -> std::unique_ptr<QObject> { return std::make_unique<Tfrm_rep_Manage>(); },
                owner);
}
std::unique_ptr<QObject> Make_Dm_Values(QObject* owner)
{
    // Owned by the window's unique_ptr alone, as the kind module is.
    return Make(dm_values, [](QObject*) -> std::unique_ptr<QObject> { return std::make_unique<TDm_Values>(); }, owner);
}
// This default receives the owner; the three defaults above ignore it.
std::unique_ptr<QObject> Make_Truck_Client(QObject* owner) { return Make(truck_client, &Start_Truck_Client, owner); }

void Set_Mail_Start_Hook(TMain_Window_Hook hook) { mail_start = std::move(hook); }
void Run_Mail_Start_Hook(TFrm_Wolk_Main& main)
{
    if (mail_start) mail_start(main);
    else Mail_Start(main);
}

void Reset_Module_Factories()
{
    screen_engine = report_manager = dm_values = truck_client = nullptr;
    mail_start = nullptr;
    // Only the pointers are cleared, nothing is deleted: the instances belong to whoever holds
    // their unique_ptr.
    frm_rep_Manage = nullptr;
    FrmManagScreen = nullptr;
    Dm_Values = nullptr;
}
