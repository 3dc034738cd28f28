#pragma once

// The outputs of laid-out pages. File outputs are written whole or not at all (QSaveFile), their
// folder created when missing; a failure raises EDrxError naming the file.

#include "reports/engine/report_pages.h"

#include <QImage>
#include <QString>

class QIODevice;
class QPainter;

// Draws one page; the painter's device is a whole page of Format.Size at the given resolution
// (dots per inch), so the printable area starts at the margins.
void Paint_Report_Page(QPainter& painter, const TReport_Pages& pages, int page_index, double dpi);

void Write_Report_Pdf(const TReport_Pages& pages, const QString& file_name);
// The pages as a PDF document onto a device open for writing; false with the reason.
bool Draw_Report_Pdf(const TReport_Pages& pages, QIODevice& device, QString& error);
// ".TXT" (form feeds between pages) and ".DAT" (none): the text grid in the ANSI code page.
void Write_Report_Text(const TReport_Pages& pages, const QString& file_name, bool form_feeds);
void Write_Report_Html(const TReport_Pages& pages, const QString& file_name);
// A page as a white image of the given resolution.
QImage Render_Report_Page(const TReport_Pages& pages, int page_index, double dpi);
