#pragma once

#include "server/host/module_factories.h"

// Installs the factories of the dictionary data module (Dm_Values) and of the screen engine
// (FrmManagScreen), which the initialisation and every rebuild of the data modules call.
void Install_Dictionary_Modules();

// The factory of the screen engine that Install_Dictionary_Modules installs (the desktop wraps
// it so that its engines carry the control handlers).
TModule_Factory Dictionary_Screen_Engine_Factory();
