/*
 * Sends the pricing and printing of a delivery ticket to an installed function or, while none is
 * installed, to the built-in routine. Both hooks are process-wide and are looked at on each call,
 * so installing or emptying one takes effect from the next call.
 */
#include "ship_dock_services.h"

#include "ship_dock_pricing.h"

#include "reports/tickets/ship_dock_print.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

TCalc_Ship_Dock_Fn& Calc_Hook()
{
    // Built on the first call, so a hook can be set even while other static objects are being
    // constructed.
    static TCalc_Ship_Dock_Fn fn;
    return fn;
}

TPrint_Ship_Dock_Fn& Print_Hook()
{
    static TPrint_Ship_Dock_Fn fn;
    return fn;
}

void Print_With_Ticket_Report(const TPrint_Ship_Dock_Request& r)
{
    const TShip_Dock_Print_Steps steps{
        .Original_Done = r.Original_Done, .In_Flight = r.In_Flight, .Submitting = r.Submitting, .Accepted = r.Accepted};
    // A false result becomes an exception, because callers take a normal return to mean the
    // printer accepted the ticket.
    if (!Print_Ship_Dock(r.Plant, r.Number, r.Mode, r.Copies, r.Design, r.Printer_Name, r.Printer_Key,
                         r.Printer_Index, steps))
        throw EShip_Dock_Print_Error(QString(), QString(),
                                     u"ticket "_s + QString::number(r.Plant) + u"/"_s + QString::number(r.Number) +
                                         u" not found with its site (ZU_SITES)"_s);
}

}  // namespace

void Set_Calc_Ship_Dock_Hook(TCalc_Ship_Dock_Fn fn)
{
    Calc_Hook() = std::move(fn);
}

void Do_Perform_Calc_Ship_dock(int plant, int number, bool raise_zero_status)
{
    if (Calc_Hook()) {
        Calc_Hook()(plant, number, raise_zero_status);
        return;
    }
    Price_Ship_Dock(plant, number, raise_zero_status);
}

void Set_Print_Ship_Dock_Hook(TPrint_Ship_Dock_Fn fn)
{
    Print_Hook() = std::move(fn);
}

void Print_Ship_Dock_Request(const TPrint_Ship_Dock_Request& request)
{
    if (Print_Hook()) {
        Print_Hook()(request);
        return;
    }
    Print_With_Ticket_Report(request);
}
