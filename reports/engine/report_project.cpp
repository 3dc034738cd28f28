#include "reports/engine/report_project.h"

const TReport_View* TReport_Def::Find_View(const QString&) const { return nullptr; }
const TReport_Def* TReport_Project::Find_Report(const QString&) const { return nullptr; }
TReport_Project Load_Report_Project(const QString& path)
{
    throw EReport_Project_Error(QStringLiteral("not a report project of this system: ") + path);
}
void Save_Report_Project(const TReport_Project&, const QString&) {}
