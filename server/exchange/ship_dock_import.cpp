#include "ship_dock_import.h"

// Placeholder; the ticket import replaces it.

int Check_Shd_Exist(int, int)
{
    return -1;
}

void Reset_SHD_ERP_LINK(int, int) {}

bool Import_Ship_Dock_File(TFrm_Wolk_Main&, int, int, const QString&)
{
    return false;
}
