#pragma once

// The printer backend on Qt's print support (CUPS).

#include "reports/engine/report_pages.h"

class QPrinter;

// Prints the pages on a printer that is set up with its queue (or output file): full page in
// the report's page size, the copies by the printer where it makes them, otherwise the pages
// painted that many times. Raises EDrxError naming the printer on failure.
void Print_Report_On_Printer(QPrinter& printer, const TReport_Pages& pages, int copies);
