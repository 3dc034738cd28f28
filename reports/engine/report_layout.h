#pragma once

// One pass from a report and its data views to pages of primitives.

#include "reports/engine/report_pages.h"
#include "reports/engine/report_project.h"
#include "foundation/util/date_time.h"

#include <QHash>
#include <QString>

class TDRXQVQuery;

struct TReport_Data {
    // The open queries by connection name ("RPQueryConnection1"); a view whose connection is
    // missing here has no rows. The queries are walked (their current row moves).
    QHash<QString, TDRXQVQuery*> Connections;
    // Report parameters by name: ZU_DESCRIPTION, ZU_DESCRIPTION1, ...
    QHash<QString, QString> Params;
    QString Image_Dir;           // native folder that image files are relative to
    TDateTime Today = 0;         // {Today}; 0: the clock's date
};

// The band rules and placeholders of REPORT_FORMAT.md. An unknown view or field, an image that
// cannot be read and a bar code the symbology refuses each write one log line per run
// ("Report <name>: unknown field H.XYZ") and print nothing.
TReport_Pages Layout_Report(const TReport_Def& report, const TReport_Data& data);
