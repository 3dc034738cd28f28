#pragma once

#include "server/host/module_factories.h"

#include <memory>

// While it lives the main window and the data modules make none of the other subsystems'
// modules (screen engine, report manager, values module, truck client) and start no mail;
// then the defaults again.
class TBare_Server {
public:
    TBare_Server()
    {
        const TModule_Factory none = [](QObject*) { return std::unique_ptr<QObject>(); };
        Set_Screen_Engine_Factory(none);
        Set_Report_Manager_Factory(none);
        Set_Dm_Values_Factory(none);
        Set_Truck_Client_Factory(none);
        Set_Mail_Start_Hook([](TFrm_Wolk_Main&) {});
    }
    ~TBare_Server() { Reset_Module_Factories(); }
    TBare_Server(const TBare_Server&) = delete;
    TBare_Server& operator=(const TBare_Server&) = delete;
};
