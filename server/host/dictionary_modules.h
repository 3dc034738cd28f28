#pragma once

// Installs the factories of the dictionary data module (Dm_Values) and of the screen engine
// (FrmManagScreen), which the initialisation and every rebuild of the data modules call.
void Install_Dictionary_Modules();
