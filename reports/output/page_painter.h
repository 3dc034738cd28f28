#pragma once

// What the paged outputs (PDF writer, printer) share: the page layout of a report's format and
// painting every page onto a paged device.

#include "reports/engine/report_pages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QString>

class QPagedPaintDevice;

// The format's page in mm, no margins (the painter offsets by them); a size wider than high is
// a landscape page.
QPageLayout Report_Page_Layout(const TPage_Format& format, QPageSize::SizeMatchPolicy match);

// Begins a painter on the device and paints all pages, the whole sequence `passes` times, with
// a new page between pages. False with the reason when the device fails.
bool Paint_Report_Pages(QPagedPaintDevice& device, const TReport_Pages& pages, int passes,
                        QString& error);
