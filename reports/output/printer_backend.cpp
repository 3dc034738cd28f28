#include "reports/output/printer_backend.h"

std::unique_ptr<TPrinter_Backend> Make_Qt_Printer_Backend() { return nullptr; }
TPrinter_Backend& Printer_Backend() { throw 0; }
std::unique_ptr<TPrinter_Backend> Set_Printer_Backend(std::unique_ptr<TPrinter_Backend> b) { return b; }
