#pragma once

#include <QWidget>

#include <memory>

// The windows of the reports library in the window tour (app/tour/window_registry.h):
//   decision:T:1101  the decision window over the demo customers, rows by CUSTOMERS_STATUS with
//                    the sum of MAXIMUM_CREDIT, built.
//   rep_manage:T:1101  the report manager over the demo customers' codes and names (fields
//                    tagged 1 and 2) with the definitions of table 1101.
//   qbf:T:1101       the range definition window of the demo customers.
//   select_range:T:1101:1  the range entry window of the demo customers' range 1.
//   shortcut         the shortcut designer for the demo window FrmDemo's button Bt_Save.
void Register_Reports_Windows();

// "rep_manage:T:1101": the manager over the demo customers' codes and names (fields tagged 1
// and 2), not modal.
std::unique_ptr<QWidget> Make_Rep_Manage_Demo_Window();
// "qbf:T:1101": the definition window of the demo's customers (table 1101) over
// "select * from ZU_SUP_CUS".
std::unique_ptr<QWidget> Make_Define_Range_Demo_Window();
// "select_range:T:1101:1": the entry window of the demo customers' range 1.
std::unique_ptr<QWidget> Make_Select_Range_Demo_Window();
