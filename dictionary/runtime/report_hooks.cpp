/*
 * Keeps one process-wide callback per service, each replaced by its setter and reached through a
 * function that forwards the arguments unchanged. Calls made before installation are not kept for
 * later.
 */
#include "dictionary/runtime/report_hooks.h"

#include <utility>

namespace {
// These start empty, and calling an empty std::function throws std::bad_function_call, so each use
// below tests first.
TPrint_Button_Maker print_button_maker;
TRange_Button_Maker range_button_maker;
TReport_Manage_Fn report_manage;
TRange_Window_Fn range_window;
TTable_Report_Fn table_report;
}  // namespace

void Set_Print_Button_Maker(TPrint_Button_Maker maker) { print_button_maker = std::move(maker); }

QWidget* Make_Print_Button(QWidget* parent, TDRXQVQuery* qry, TDRXQVQuery* qry_det, const QString& rep_type,
                           int obj_no)
{
    return print_button_maker ? print_button_maker(parent, qry, qry_det, rep_type, obj_no) : nullptr;
}

// Both maker types are one alias, so the compiler accepts a print maker here.
void Set_Range_Button_Maker(TRange_Button_Maker maker) { range_button_maker = std::move(maker); }

QWidget* Make_Range_Button(QWidget* parent, TDRXQVQuery* qry, TDRXQVQuery* qry_det, const QString& type, int obj_no)
{
    return range_button_maker ? range_button_maker(parent, qry, qry_det, type, obj_no) : nullptr;
}

void Set_Report_Manage_Hook(TReport_Manage_Fn hook) { report_manage = std::move(hook); }

bool Run_Report_Manage(const QString& rep_type, int obj_no, TDRXQVQuery* qry, TDRXQVQuery* qry_det)
{
    if (!report_manage) return false;
    report_manage(rep_type, obj_no, qry, qry_det);
    return true;
}

void Set_Table_Report_Hook(TTable_Report_Fn hook) { table_report = std::move(hook); }

bool Run_Table_Report(int TableId, int Mode, const QString& Rep_Desc, QVariantList& Params)
{
    if (!table_report) return false;
    // Params goes on by non-const reference, so the hook can change the caller's list.
    table_report(TableId, Mode, Rep_Desc, Params);
    return true;
}

void Set_Range_Window_Hook(TRange_Window_Fn hook) { range_window = std::move(hook); }

std::optional<bool> Run_Range_Window(const TRange_Window_Request& request)
{
    // An optional holding false still tests as true, so callers must check the value as well as
    // its presence.
    if (!range_window) return std::nullopt;
    return range_window(request);
}
