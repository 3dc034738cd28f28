#pragma once

// The window tour's windows of the table screens.

#include <QWidget>

#include <memory>

// "grid:1301": the demo Customers' grid with the detail panel of its current row.
std::unique_ptr<QWidget> Make_Customers_Grid_Window();
void Register_Dictionary_Windows();
