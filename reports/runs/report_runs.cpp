#include "reports/runs/report_runs.h"

QString Report_Printer_Name;
bool Print_To_Pdf_Request = false;
