#include "ship_dock_services.h"

#include "foundation/log/log_files.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

TCalc_Ship_Dock_Fn& Calc_Hook()
{
    static TCalc_Ship_Dock_Fn fn;
    return fn;
}

TPrint_Ship_Dock_Fn& Print_Hook()
{
    static TPrint_Ship_Dock_Fn fn;
    return fn;
}

QString Ticket_Text(int plant, int number)
{
    return QString::number(plant) + u"/"_s + QString::number(number);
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
    Write_Log(u"No price run installed: "_s + Ticket_Text(plant, number));
}

void Set_Print_Ship_Dock_Hook(TPrint_Ship_Dock_Fn fn)
{
    Print_Hook() = std::move(fn);
}

void Print_Ship_Dock(const TPrint_Ship_Dock_Request& request)
{
    if (Print_Hook()) {
        Print_Hook()(request);
        return;
    }
    Write_Log(u"No ticket printing installed: "_s + Ticket_Text(request.Plant, request.Number));
}
