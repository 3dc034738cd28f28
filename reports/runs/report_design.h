#pragma once

// Design mode of a report run: the report (or the generated "ZU_DEF_REP") is offered for
// saving, and a saved project opens with the desktop's handler (a text editor is the designer).

#include "reports/engine/report_project.h"

#include <QString>

class TDRXQVQuery;

inline const QString Default_Report_Name = QStringLiteral("ZU_DEF_REP");

// "ZU_DEF_REP": a table of every column of the query on "RPQueryConnection1" (view "V1"): a
// page header with the field names and a detail band with one text per field.
TReport_Def Default_Table_Report(const TDRXQVQuery* Query);

// Mode 3 on an opened project: a missing report is told and replaced by "ZU_DEF_REP" (made when
// the project has none); " Save ? " Yes writes the project over Project_Path and opens it.
void Design_Report(TReport_Project& Project, const QString& Project_Path, const QString& Rep_Name);

// The default project GENERAL/REP_DEFAULT_PROJECT of the folder copied over the missing
// project, with the debug lines of the copy.
void Copy_Default_Project(const QString& Folder, const QString& Project_Path);
