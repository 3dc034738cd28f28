#pragma once

// What the table runtime uses of the reports library, which it may not call: the print
// button of a screen's query and the report manager's opening. The reports library installs
// both; until then no button is made and the manager does not open.

#include <QString>

#include <functional>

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

// The report manager of the process opened over the definitions of a type and object, for
// the query (and detail query) its reports run on.
using TReport_Manage_Fn =
    std::function<void(const QString& rep_type, int obj_no, TDRXQVQuery* qry, TDRXQVQuery* qry_det)>;
// An empty function removes it.
void Set_Report_Manage_Hook(TReport_Manage_Fn hook);
// False when no hook is installed (nothing opens); the hook's errors are raised.
bool Run_Report_Manage(const QString& rep_type, int obj_no, TDRXQVQuery* qry, TDRXQVQuery* qry_det);
