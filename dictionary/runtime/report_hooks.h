#pragma once

// What the table runtime uses of the reports library, which it may not call: the print and
// range buttons of a screen's query and the report manager's opening. The reports library
// installs them; until then no button is made and the manager does not open.

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class QWidget;
class TDRXQVQuery;

// The print button (Tzuprint) over a query, its optional detail query, a report type and an
// object number, made as a child of parent.
using TPrint_Button_Maker = std::function<QWidget*(QWidget* parent, TDRXQVQuery* qry, TDRXQVQuery* qry_det,
                                                   const QString& rep_type, int obj_no)>;
// An empty function removes it.
void Set_Print_Button_Maker(TPrint_Button_Maker maker);
// Null while no maker is installed.
QWidget* Make_Print_Button(QWidget* parent, TDRXQVQuery* qry, TDRXQVQuery* qry_det, const QString& rep_type,
                           int obj_no);

// The range button (TZUQBF) over a query, its optional detail query, a type and an object
// number, made as a child of parent; the same form as the print button's.
using TRange_Button_Maker = TPrint_Button_Maker;
// An empty function removes it.
void Set_Range_Button_Maker(TRange_Button_Maker maker);
// Null while no maker is installed.
QWidget* Make_Range_Button(QWidget* parent, TDRXQVQuery* qry, TDRXQVQuery* qry_det, const QString& type, int obj_no);

// The report manager of the process opened over the definitions of a type and object, for
// the query (and detail query) its reports run on.
using TReport_Manage_Fn =
    std::function<void(const QString& rep_type, int obj_no, TDRXQVQuery* qry, TDRXQVQuery* qry_det)>;
// An empty function removes it.
void Set_Report_Manage_Hook(TReport_Manage_Fn hook);
// False when no hook is installed (nothing opens); the hook's errors are raised.
bool Run_Report_Manage(const QString& rep_type, int obj_no, TDRXQVQuery* qry, TDRXQVQuery* qry_det);

// The report of a table definition (report type "T") run over the definition's query with the
// "[&n]" values (Prepare_And_Execute_Table_Report).
using TTable_Report_Fn =
    std::function<void(int TableId, int Mode, const QString& Rep_Desc, QVariantList& Params)>;
// An empty function removes it.
void Set_Table_Report_Hook(TTable_Report_Fn hook);
// False when no hook is installed (nothing runs); the hook's errors are raised.
bool Run_Table_Report(int TableId, int Mode, const QString& Rep_Desc, QVariantList& Params);

// The range definition window over a table's query, before the table's grid opens it: shown
// modally, or with silent set closed unshown as if a selection was made. The answer is the
// window's Range_was_selected: open the query only then.
struct TRange_Window_Request {
    int Table_Id = 0;
    TDRXQVQuery* Qry = nullptr;
    bool By_Filter = false;
    bool Silent = false;
};
using TRange_Window_Fn = std::function<bool(const TRange_Window_Request& request)>;
// An empty function removes it.
void Set_Range_Window_Hook(TRange_Window_Fn hook);
// None while no hook is installed (no window can be shown: the service).
std::optional<bool> Run_Range_Window(const TRange_Window_Request& request);
