/*
 * Gives the page, PDF, text and HTML outputs empty bodies: nothing is drawn or written, and a
 * rendered page is a null image.
 */
#include "reports/output/report_outputs.h"

void Paint_Report_Page(QPainter&, const TReport_Pages&, int, double) {}
void Write_Report_Pdf(const TReport_Pages&, const QString&) {}
void Write_Report_Text(const TReport_Pages&, const QString&, bool) {}
void Write_Report_Html(const TReport_Pages&, const QString&) {}
QImage Render_Report_Page(const TReport_Pages&, int, double) { return {}; }
