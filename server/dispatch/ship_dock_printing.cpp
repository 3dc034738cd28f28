#include "ship_dock_printing.h"

#include "ship_dock_services.h"

#include "reports/tickets/ship_dock_print.h"

void Install_Ship_Dock_Printing()
{
    Set_Print_Ship_Dock_Hook([](const TPrint_Ship_Dock_Request& r) {
        Print_Ship_Dock(r.Plant, r.Number, r.Mode, r.Copies, r.Design, r.Printer_Name, r.Printer_Key,
                        r.Printer_Index);
    });
}
