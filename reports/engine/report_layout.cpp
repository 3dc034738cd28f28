#include "reports/engine/report_layout.h"

TReport_Pages Layout_Report(const TReport_Def& report, const TReport_Data&)
{
    TReport_Pages pages;
    pages.Format = report.Page;
    pages.Pages.resize(1);
    return pages;
}
