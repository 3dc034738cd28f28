/*
 * Connects the ticket run's print requests to the report library through a hook, which must be
 * installed before the first request is to be printed this way.
 */
#include "ship_dock_printing.h"

#include "ship_dock_services.h"

#include "reports/tickets/ship_dock_print.h"

using namespace Qt::StringLiterals;

void Install_Ship_Dock_Printing()
{
    Set_Print_Ship_Dock_Hook([](const TPrint_Ship_Dock_Request& r) {
        const TShip_Dock_Print_Steps steps{.Original_Done = r.Original_Done,
                                           .In_Flight = r.In_Flight,
                                           .Submitting = r.Submitting,
                                           .Accepted = r.Accepted};
        // The step callbacks pass through unchanged, so the caller's mark follows the print. A
        // false result becomes an exception with empty report and printer.
        if (!Print_Ship_Dock(r.Plant, r.Number, r.Mode, r.Copies, r.Design, r.Printer_Name, r.Printer_Key,
                             r.Printer_Index, steps))
            throw EShip_Dock_Print_Error(QString(), QString(),
                                         u"ticket "_s + QString::number(r.Plant) + u"/"_s + QString::number(r.Number) +
                                             u" not found with its site (ZU_SITES)"_s);
    });
}
