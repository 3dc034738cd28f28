/*
 * Saves a report project for hand editing and supplies something to edit where there is nothing.
 * Design_Report falls back to Default_Report_Name when the wanted report is missing, building it
 * if needed from the query bound to connection 1, then writes the project and opens it. That query
 * must be bound before the call if a generated table is to have columns. Copy_Default_Project
 * works separately, on files alone.
 */
#include "reports/runs/report_design.h"

#include "reports/runs/rep_connections.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/native_path.h"
#include "foundation/util/debug_services.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

TReport_Def Default_Table_Report(const TDRXQVQuery* Query)
{
    TReport_Def def;
    def.Name = Default_Report_Name;
    def.Page.Paper = u"A4"_s;
    const QString view = u"V1"_s;
    TReport_View v;
    v.Name = view;
    v.Connection = Rep_Connection_Name(1);
    def.Views.push_back(v);

    const QStringList fields = Query ? Query->FieldNames() : QStringList();
    // Equal columns over the printable width, a quarter each for four fields. The lower limit of 1
    // avoids dividing by zero when there is no query or no field.
    const double width = def.Page.Printable().width() / std::max<qsizetype>(1, fields.size());
    TReport_Band header, detail;
    header.Kind = TBand_Kind::PageHeader;
    header.Height = 7;
    detail.Kind = TBand_Kind::Detail;
    detail.View = view;
    detail.Height = 5;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        TReport_Text text;
        text.Box = QRectF(i * width, 0, width, 5);
        text.Text = fields[i];
        text.Font.Bold = true;
        // The element is stored as a copy, so the same object can go on to become the detail text.
        header.Elements.push_back(text);
        // Field NAME becomes the placeholder {V1.NAME}, tied to the view set on the detail band.
        text.Text = u'{' + view + u'.' + fields[i] + u'}';
        text.Font.Bold = false;
        detail.Elements.push_back(text);
    }
    TReport_Line rule;
    rule.From = {0, 6};
    rule.To = {def.Page.Printable().width(), 6};
    header.Elements.push_back(rule);
    def.Bands.push_back(std::move(header));
    def.Bands.push_back(std::move(detail));
    return def;
}

void Design_Report(TReport_Project& Project, const QString& Project_Path, const QString& Rep_Name)
{
    QString name = Rep_Name;
    if (!Project.Find_Report(name)) {
        Show_Or_Log_Msg(Translate(u"After Designing Save Your Report as "_s) + name);
        name = Default_Report_Name;
        if (!Project.Find_Report(name))
            Project.Reports.push_back(Default_Table_Report(Rep_Connection_Query(Rep_Connection_Name(1))));
    }
    Debug_Msg(u"Before Design report "_s + name);
    // Without a Yes no file is written or opened, but a default report added above stays in the
    // Project object.
    if (!Current_Ui_Port().Confirm(Translate(u" Save ? "_s))) return;
    Save_Report_Project(Project, Project_Path);
    Open_In_Explorer(QFileInfo(Project_Path).absoluteFilePath());
}

void Copy_Default_Project(const QString& Folder, const QString& Project_Path)
{
    const QString source = Resolve_Path(Folder + Native_Path(Trim_Both(Get_Ini(u"GENERAL"_s, u"REP_DEFAULT_PROJECT"_s))));
    Debug_Msg(Project_Path + u"  -> "_s + source);
    bool copied = false;
    if (QFile::exists(source)) {
        // QFile::copy refuses to overwrite, so the target goes first, and only once the source is
        // known to exist.
        QFile::remove(Project_Path);
        copied = QFile::copy(source, Project_Path);
    }
    Debug_Msg(copied ? u"success"_s : u"Fail"_s);
}
