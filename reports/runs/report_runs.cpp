/*
 * Carries a report from its queries to a printer, a file, the preview or the designer. The
 * Print_Rep_* entry points collect their queries and hand them to Run_Bound, which registers them
 * as numbered connections and then enters Run_Report_Project. That function chooses the output,
 * loads the project, lays the report out and passes the pages to the chosen engine. It reads its
 * data from whatever connections are registered, so the binding has to come first. An exception
 * during the run ends in the error log unless a TReport_Failures_Raise is active.
 */
#include "reports/runs/report_runs.h"

#include "reports/engine/report_layout.h"
#include "reports/engine/report_project.h"
#include "reports/output/printer_backend.h"
#include "reports/output/report_outputs.h"
#include "reports/runs/rep_connections.h"
#include "reports/runs/report_design.h"
#include "reports/runs/report_output_choice.h"
#include "reports/runs/report_printing.h"
#include "reports/runs/report_ui.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"
#include "foundation/util/general_routines.h"

#include <QDir>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

QString Report_Printer_Name;
bool Print_To_Pdf_Request = false;

namespace {

QString Effective_Report_Name(const QString& Rep_Name, const QString& Rep_Type, int Obj_No, int Rep_No)
{
    // An explicit name wins; an empty one is built from the numbers, so type T, object 12 and
    // number 1 give ZU_T_12_1.
    return Rep_Name.isEmpty() ? Rep_Report_Name(Rep_Type, Obj_No, Rep_No) : Rep_Name;
}

QString Project_Path(const QString& Rep_Type, int Obj_No)
{
    return Resolve_Path(Rep_Folder() + Rep_Project_File_Name(Rep_Type, Obj_No));
}

void Write_File_Output(const TReport_Pages& pages, const TReport_Output& out)
{
    // Form feeds matter to the text engine alone. The default branch also takes System and
    // Port_Printer, so a caller has to sort those out first or they end up as a PDF at out.File.
    switch (out.Engine) {
    case TReport_Engine::Text: Write_Report_Text(pages, Resolve_Path(out.File), out.Form_Feeds); break;
    case TReport_Engine::Html: Write_Report_Html(pages, Resolve_Path(out.File)); break;
    default: Write_Report_Pdf(pages, Resolve_Path(out.File)); break;
    }
}

// The dialog's file destination by the file's extension; a name of no file output is a PDF.
void Write_Chosen_File(const TReport_Pages& pages, const QString& file_name)
{
    TReport_Output out = Choose_Report_Output(file_name, 0);
    // The user asked for a file, so a name that resolves to a printer must not print. File is
    // refilled from Name because Write_File_Output takes its path from File.
    if (out.Engine == TReport_Engine::System || out.Engine == TReport_Engine::Port_Printer) {
        out.Engine = TReport_Engine::Pdf;
        out.File = Native_Path(out.Name);
    }
    Write_File_Output(pages, out);
}

// Modes 1 and 2 on the system engine. Without a desktop to ask (the service, or no dialog
// installed) the report prints at once on the printer the dialog would preselect.
void Run_Setup_Dialog(const TReport_Pages& pages, const QString& name, int copies)
{
    TReport_Ui* ui = Report_Ui();
    if (!ui) {
        const QString preselected = Preselected_Report_Printer();
        const QString printed_on = Print_Report_Pages(pages, preselected, copies, name, preselected);
        // Only a run that gave back a printer name is logged as printed.
        if (!printed_on.isEmpty())
            Write_Log(u"Report "_s + name + u" printed on "_s + printed_on + u" without its setup dialog"_s);
        return;
    }
    TReport_Setup setup;
    setup.Report_Name = name;
    // The setup borrows the caller's pages by pointer, so a dialog must not keep it beyond this
    // call.
    setup.Pages = &pages;
    setup.Copies = copies;
    if (!ui->Setup_Dialog(setup)) return;
    switch (setup.Destination) {
    case TReport_Destination::Preview: ui->Preview(pages, name); break;
    case TReport_Destination::File: Write_Chosen_File(pages, setup.File_Name); break;
    case TReport_Destination::Printer:
        // The PDF pseudo-printer with a file name writes straight to that file; with a blank name
        // it goes through Print_Report_Pages like the other printers.
        if (setup.Printer == Pdf_Printer_Name && !setup.File_Name.trimmed().isEmpty())
            Write_Report_Pdf(pages, Resolve_Path(Native_Path(setup.File_Name.trimmed())));
        else
            Print_Report_Pages(pages, setup.Printer, setup.Copies, name, setup.Printer);
        break;
    }
}

// Connections bound for one Print_Rep_* call; a run's exception goes to the error log.
void Run_Bound(const std::vector<std::pair<int, TDRXQVQuery*>>& queries, const QString& Desc,
               const QString& Rep_Name, const QString& Rep_Type, int Obj_No, int Rep_No, int Mode, int Copies,
               const QString& Output_Name)
{
    // Declared outside both try blocks, so that what the first one binds is still there for the
    // run in the second.
    TRep_Connection_Scope connections;
    const auto bind_all = [&] {
        for (const auto& [n, query] : queries) connections.Bind(Rep_Connection_Name(n), query);
    };
    try {
        bind_all();
    } catch (const EDrxError&) {
        // A connection of that name left behind by another run.
        connections.Free();
        // This call's own partial bindings go first, then the leftovers by name. If the second
        // bind_all fails too, its exception goes to the caller unlogged, since it is thrown
        // outside the try around the run.
        Free_Rep_Connections();
        bind_all();
    }
    try {
        Run_Report_Project(Rep_Name, Rep_Type, Desc, Obj_No, Rep_No, Mode, Copies, Output_Name);
    } catch (...) {
        // With a TReport_Failures_Raise active the caller gets the exception itself and nothing is
        // logged here. Otherwise the error stops here, and the caller cannot tell a failed run
        // from a good one.
        if (TReport_Failures_Raise::Active()) throw;
        Write_Err_Log(u"Report "_s + Effective_Report_Name(Rep_Name, Rep_Type, Obj_No, Rep_No) + u" of "_s +
                          Project_Path(Rep_Type, Obj_No) + u": "_s + Current_Exception_Log_Text(),
                      0);
    }
}

}  // namespace

void Print_Rep_Qry(TDRXQVQuery* Qry, const QString& Sql_Text, const QString& Rep_Name, const QString& Rep_Type,
                   int Obj_No, int Rep_No, int Mode, int Copies, const QString& Output_Name)
{
    // The range description comes from Sql_Text, not from the query's own SQL, and later becomes
    // the report's parameters.
    Run_Bound({{1, Qry}}, Get_Qry_Range_Desc(Sql_Text), Rep_Name, Rep_Type, Obj_No, Rep_No, Mode, Copies,
              Output_Name);
}

void Print_Rep_Master_Detail(TDRXQVQuery* Master, TDRXQVQuery* Detail, const QString& Rep_Name,
                             const QString& Rep_Type, int Obj_No, int Rep_No, int Mode, int Copies,
                             const QString& Output_Name)
{
    std::vector<std::pair<int, TDRXQVQuery*>> queries{{1, Master}};
    // A null Detail leaves connection 2 unbound.
    if (Detail) queries.emplace_back(2, Detail);
    Run_Bound(queries, Master ? Get_Qry_Range_Desc(Master->SQL.Text()) : QString(), Rep_Name, Rep_Type, Obj_No,
              Rep_No, Mode, Copies, Output_Name);
}

void Print_Rep_3_Qry(TDRXQVQuery* Qry1, TDRXQVQuery* Qry2, TDRXQVQuery* Qry3, const QString& Rep_Name,
                     const QString& Rep_Type, int Obj_No, int Rep_No, int Mode, int Copies,
                     const QString& Output_Name)
{
    std::vector<std::pair<int, TDRXQVQuery*>> queries;
    TDRXQVQuery* const all[] = {Qry1, Qry2, Qry3};
    // A query that is null or has five characters of SQL or fewer is left out, but the others keep
    // their position: with Qry2 missing, Qry1 and Qry3 are still connections 1 and 3.
    for (int n = 1; n <= 3; ++n)
        if (all[n - 1] && all[n - 1]->SQL.Text().size() > 5) queries.emplace_back(n, all[n - 1]);
    Run_Bound(queries, QString(), Rep_Name, Rep_Type, Obj_No, Rep_No, Mode, Copies, Output_Name);
}

// The mode decides how far a run goes: 0 to 2 lay out and output the report, 3 opens the designer,
// above 3 only loads the project if it can be opened, and below 0 stops after loading.
void Run_Report_Project(const QString& Rep_Name, const QString& Rep_Type, const QString& Desc, int Obj_No,
                        int Rep_No, int Mode, int Copies, const QString& Output_Name)
{
    Remember_Report_Printer();
    const TReport_Output out = Choose_Report_Output(Output_Name, Mode);
    // From here on the mode is the one the output choice returned, not the argument.
    const int mode = out.Mode;
    const QString name = Effective_Report_Name(Rep_Name, Rep_Type, Obj_No, Rep_No);
    const QString folder = Rep_Folder();
    const QString path = Project_Path(Rep_Type, Obj_No);
    // the folder that projects and images must stay inside
    const QString own_folder = Resolve_Path(folder.isEmpty() ? QDir::currentPath() + u'/' : folder);

    TReport_Data data;
    data.Connections = Rep_Connection_Queries();
    data.Params = Rep_Description_Params(Desc);
    data.Image_Dir = own_folder;

    if (!File_Can_Open(path)) {
        if (mode < 3) {
            Tell_Run_Failure(Translate(u"Not Found"_s) + u' ' + path);
            return;
        }
        // Mode 3 and above go on after the message. The later steps test the file again instead of
        // counting on the copied default.
        Show_Or_Log_Msg(Translate(u"Not Found"_s) + u"  "_s + path);
        Copy_Default_Project(folder, path);
    }

    // Kept to the end of the function because the print call at the bottom asks it about the
    // printer it could not select.
    TRun_Printer_Selection printer;
    if (out.Engine == TReport_Engine::System) printer.Select(out.Name);

    if (mode == 3) {
        // Design on a project that is still missing starts a new one.
        TReport_Project project;
        project.Path = path;
        if (File_Can_Open(path)) project = Load_Report_Project(path, own_folder);
        Design_Report(project, path, name);
        return;
    }
    if (mode > 3) {
        // The loaded project is dropped, so these modes produce no output.
        if (File_Can_Open(path)) Load_Report_Project(path, own_folder);
        return;
    }
    const TReport_Project project = Load_Report_Project(path, own_folder);
    if (mode < 0) return;

    const TReport_Def* report = project.Find_Report(name);
    if (!report) {
        Tell_Run_Failure(Translate(u"Not found"_s) + (mode == 0 ? u" "_s : u"  "_s) + name);
        return;
    }
    const TReport_Pages pages = Layout_Report(*report, data);
    // The file engines write the pages once and take no account of Copies; a caller that needs
    // several files has to run the report several times.
    switch (out.Engine) {
    case TReport_Engine::Text:
    case TReport_Engine::Html:
    case TReport_Engine::Pdf: Write_File_Output(pages, out); break;
    case TReport_Engine::Port_Printer: Print_Report_Pages(pages, out.Name, Copies, name, out.Name); break;
    case TReport_Engine::System:
        // Without the dialog the printer argument stays empty. The name passed after the report
        // name is the printer reported as unselected, or out.Name when there is none.
        if (Opens_Setup_Dialog(out)) Run_Setup_Dialog(pages, name, Copies);
        else
            Print_Report_Pages(pages, QString(), Copies, name,
                               printer.Unselected_Report_Printer().isEmpty() ? out.Name
                                                                             : printer.Unselected_Report_Printer(),
                               printer.Told_Missing());
        break;
    }
}
