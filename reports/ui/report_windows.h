#pragma once

// The windows of the reports library for the window tour (foundation/widgets/window_registry.h):
//   decision:T:1101  the decision window over the demo customers, rows by CUSTOMERS_STATUS with
//                    the sum of MAXIMUM_CREDIT, built.
//   rep_manage:T:1101  the report manager over the demo customers' codes and names (fields
//                    tagged 1 and 2) with the definitions of table 1101.
//   shortcut         the shortcut designer for the demo window FrmDemo's button Bt_Save.
void Register_Reports_Windows();
