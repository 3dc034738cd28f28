/*
 * Routes the server's transfer and costing calls either to an installed function or to the default
 * routine. Each call has its own static std::function, which starts empty; an empty one tests
 * false and selects the default. The setters replace that shared function for all later calls and
 * take no lock.
 */
#include "transfer_calls.h"

#include "plant_import.h"

#include "transfer/ascii/ascii_import.h"
#include "transfer/xml/xml_export.h"

#include "pricing/price/supp_dock_cost.h"

#include <QVariantList>

namespace {

// The function object is created on first use, so a setter may run during static initialisation of
// another source file.
TExport_Xml_By_Def& Export_Fn()
{
    static TExport_Xml_By_Def fn;
    return fn;
}

TDo_Import& Import_Fn()
{
    static TDo_Import fn;
    return fn;
}

TCalc_Supp_Dock_Cost& Supp_Dock_Cost_Fn()
{
    static TCalc_Supp_Dock_Cost fn;
    return fn;
}

TImport_Received_Ascii& Import_Ascii_Fn()
{
    static TImport_Received_Ascii fn;
    return fn;
}

}  // namespace

void Set_Export_Xml_By_Def(TExport_Xml_By_Def fn)
{
    Export_Fn() = std::move(fn);
}

bool Export_Xml_By_Def(int definition, const QStringList& params, const QString& folder, const QString& file_name)
{
    if (Export_Fn()) return Export_Fn()(definition, params, folder, file_name);
    QVariantList values;
    for (const QString& p : params) values << p;
    // Wrapping the list in a QVariant selects the transfer library's overload; passing params as
    // they are would call this function again without end.
    return Export_Xml_By_Def(definition, QVariant(values), folder, file_name);
}

void Set_Do_Import(TDo_Import fn)
{
    Import_Fn() = std::move(fn);
}

void Do_Import(TFrm_Wolk_Main& wolk)
{
    if (Import_Fn()) {
        Import_Fn()(wolk);
        return;
    }
    Import_Received_Files(wolk);
}

void Set_Calc_Supp_Dock_Cost(TCalc_Supp_Dock_Cost fn)
{
    Supp_Dock_Cost_Fn() = std::move(fn);
}

void Cost_Received_Supp_Dock(int docket_type, int branch, int docket_number)
{
    if (Supp_Dock_Cost_Fn()) {
        Supp_Dock_Cost_Fn()(docket_type, branch, docket_number);
        return;
    }
    Calc_Supp_Dock_Cost(docket_type, branch, docket_number);
}

void Set_Import_Received_Ascii(TImport_Received_Ascii fn)
{
    Import_Ascii_Fn() = std::move(fn);
}

bool Import_Received_Ascii(const QString& table_name, const QString& file_name, int branch, int definition,
                           const QString& params)
{
    if (Import_Ascii_Fn()) return Import_Ascii_Fn()(table_name, file_name, branch, definition, params);
    return Import_Received_Ascii_File(table_name, file_name, branch, definition, params);
}
