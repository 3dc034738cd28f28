/*
 * Prints a shipping ticket: the ticket row leads to a print format, a printer number and up to
 * three queries, and the report runs once for the original and again for the copies. Prepare fills
 * the global Ship_Dock_Print_Slots, which both the report run and the calculated-field handler
 * read, so it has to come first. The Steps callbacks tell the caller of each job before it is sent
 * and after it is accepted, so a repeated call can leave out what has already gone. Print failures
 * leave as EShip_Dock_Print_Error, while transient database errors pass unchanged.
 */
#include "reports/tickets/ship_dock_print.h"

#include "reports/output/output_file.h"
#include "reports/output/printer_backend.h"
#include "reports/runs/report_output_choice.h"
#include "reports/runs/report_printing.h"
#include "reports/runs/report_runs.h"

#include "dictionary/runtime/table_query.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/money/inv_rct_links.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/plant_mapping.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/db/debug_query.h"
#include "foundation/db/transient_error.h"
#include "foundation/util/drx_error.h"
#include "foundation/progress/progress_globals.h"

#include <QDateTime>
#include <QVariantList>

#include <utility>

using namespace Qt::StringLiterals;

// There is one set of slots, so one ticket at a time: a new Prepare replaces the set before it.
// Print_Ship_Dock empties it at its end, while Prepare_Ship_Dock_Print leaves it filled for its
// caller.
std::unique_ptr<TShip_Dock_Print_Slots> Ship_Dock_Print_Slots;

namespace {

constexpr int Tbl_Shd_Print_Formats = 121;
constexpr int Tbl_Site_Types = 3209;
const QString Concrete = u"CONCRETE"_s;
const QString Source_Or_Copy = u"Source_Or_Copy"_s;

// Empty until Set_Ship_Dock_Report_Runner installs a function; while it is empty, Run_Report uses
// Print_Rep_3_Qry.
TShip_Dock_Report_Runner& Runner()
{
    static TShip_Dock_Report_Runner fn;
    return fn;
}

// What the ticket's print format gives.
struct TShip_Dock_Format {
    bool Found = false;  // the ticket with its site row
    // The first query is open and has a row. Prepare_Ship_Dock_Print returns this, whereas
    // Print_Ship_Dock looks at Found alone.
    bool Has_Rows = false;
};

struct TTicket_Row {
    int Site_Type = 0;
    QString Item;
    int Phis_Plant = 0;
    int Cust_Code = 0;
};

// The ticket joined with its site; false without either.
bool Read_Ticket(int Plant, int Shd_Number, TTicket_Row& row)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select SITE_TYPE, SHD_ITEM, SHD_PHIS_PLANT, SHD_CUST_CODE from ZU_SHIP_DOCK join ZU_SITES on "
                  "SITE_ACC_BRANCH = SHD_WALKIN_CUST_BR and SITE_ACCOUNT_NO = SHD_CUST_CODE and SITE_NUMBER = SHD_SITE "
                  "where SHD_PLANT = :PL and SHD_NUMBER = :NO"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(Plant);
    q.ParamByName(u"NO"_s).SetAsInteger(Shd_Number);
    q.Open();
    if (q.IsEmpty()) return false;
    row.Site_Type = Field_Int(q, u"SITE_TYPE"_s);
    row.Item = q.FieldSTRByName(u"SHD_ITEM"_s).GetAsString();
    row.Phis_Plant = Field_Int(q, u"SHD_PHIS_PLANT"_s);
    row.Cust_Code = Field_Int(q, u"SHD_CUST_CODE"_s);
    return true;
}

// The company of the customer's factory branch, else of the physical plant.
int Ticket_Company(const TTicket_Row& row)
{
    int branch = 0, company = 0;
    Get_Cust_Factory_Branch(row.Cust_Code, branch, company);
    return company != 0 ? company : Get_Company_Of_Branch(row.Phis_Plant);
}

// The print format of the selection row (its printer number over the mapping's when above 0),
// else of the site type's line.
int Print_Format(int Site_Type, int Item_Group_Type, int& Printer_Number)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select SFS_SHD_PRINT_FORMAT, SFS_SHD_PRINTER_NUMBER from ZU_PRINT_FRMT_SLCT_SHD "
                  "where SFS_SITE_TYPE = :ST and SFS_ITEM_GROUP_TYPE = :GT"_s);
    q.ParamByName(u"ST"_s).SetAsInteger(Site_Type);
    q.ParamByName(u"GT"_s).SetAsInteger(Item_Group_Type);
    q.Open();
    int format = 0;
    if (q.IsEmpty()) {
        // This path leaves Printer_Number as the plant mapping set it.
        Get_Int_Fld(Tbl_Site_Types, Site_Type, u"TICKET_PRINT_FORMAT"_s, format);
        return format;
    }
    format = Field_Int(q, u"SFS_SHD_PRINT_FORMAT"_s);
    if (const int n = Field_Int(q, u"SFS_SHD_PRINTER_NUMBER"_s); n > 0) Printer_Number = n;
    return format;
}

// A print query of a table definition on [plant, ticket number]; false when it was not built.
bool Build_Print_Query(std::unique_ptr<TDRXQVQuery>& Qry, int Table_Id, QVariantList& Params)
{
    // The query object is made before the build, so Qry is not null even when false is returned.
    Qry = std::make_unique<TDRXQVQuery>();
    return BuildSqlTable(*Qry, Table_Id, false, Params, QString());
}

void Open_Print_Query(TDRXQVQuery& Qry)
{
    Qry.Open();
    Debug_Show_Query(Qry);
}

TShip_Dock_Format Prepare(int Plant, int Shd_Number, int& Copies, bool Copy_Flag, int& Printer_Number,
                          int& Format_Table)
{
    Ship_Dock_Print_Slots = std::make_unique<TShip_Dock_Print_Slots>();
    TShip_Dock_Print_Slots& held = *Ship_Dock_Print_Slots;
    // Reset before the ticket is read, so a ticket that is not found leaves zeros rather than the
    // caller's old values.
    Copies = 0;
    Format_Table = 0;
    TTicket_Row ticket;
    if (!Read_Ticket(Plant, Shd_Number, ticket)) return {};

    int item_group_type = 0, logical_plant = 0;
    Get_Plant_Mapping(ticket.Phis_Plant, Ticket_Company(ticket), ticket.Item, Printer_Number, item_group_type,
                      logical_plant);
    const int format = Print_Format(ticket.Site_Type, item_group_type, Printer_Number);

    int tables[3] = {};
    Get_Int_Fld(Tbl_Shd_Print_Formats, format, u"TICKET_PRINT_TBL"_s, tables[0]);
    Get_Int_Fld(Tbl_Shd_Print_Formats, format, u"TICKET_PRINT_TBL_2"_s, tables[1]);
    Get_Int_Fld(Tbl_Shd_Print_Formats, format, u"TICKET_PRINT_TBL_3"_s, tables[2]);
    Get_Int_Fld(Tbl_Shd_Print_Formats, format, u"NUM_OF_COPIES"_s, Copies);
    int format_printer = 0;
    Get_Int_Fld(Tbl_Shd_Print_Formats, format, u"PRINTER_NUMBER"_s, format_printer);
    // The printer number has three sources, each overriding the one before when above 0. If the
    // mapping gives 2, the selection row 5 and the format 0, the result is 5; a format with 7
    // would make it 7.
    if (format_printer > 0) Printer_Number = format_printer;
    // The first table stands for the whole report: it becomes the object number of the report
    // name, and a value above 0 tells the failure message that the format is known.
    Format_Table = tables[0];

    // BuildSqlTable makes each definition current in the dictionary first.
    QVariantList params{QString::number(Plant), QString::number(Shd_Number)};
    // The first query is made whatever its table number, since the calculated field below needs
    // held.Qry1. The other two stay null unless the format names a table for them.
    bool built[3] = {Build_Print_Query(held.Qry1, tables[0], params), false, false};
    if (tables[1] > 0) built[1] = Build_Print_Query(held.Qry2, tables[1], params);
    if (tables[2] > 0) built[2] = Build_Print_Query(held.Qry3, tables[2], params);

    held.Qry1->Add_Calculated_Field(Source_Or_Copy, TField_Class::Text, 50);
    // The handler already on the query is kept, so that Ship_Dock_Calc_Fields can call it as well.
    held.Kept_Calc_Fields = std::exchange(held.Qry1->OnCalcFields, &Ship_Dock_Calc_Fields);
    // Set before the queries are opened, because the handler reads this text when it fills the
    // field.
    held.Copy_Text = Translate(Copy_Flag ? u"Copy"_s : u"Original"_s);

    if (built[0]) Open_Print_Query(*held.Qry1);
    if (built[1]) Open_Print_Query(*held.Qry2);
    if (built[2]) Open_Print_Query(*held.Qry3);
    return {.Found = true, .Has_Rows = held.Qry1->Active() && !held.Qry1->IsEmpty()};
}

void Run_Report(int Format_Table, int Variant, int Mode, int Copies, const QString& Output_Name)
{
    TShip_Dock_Print_Slots& s = *Ship_Dock_Print_Slots;
    // The empty report name makes Print_Rep_3_Qry build one from the type, table and variant:
    // table 45 with variant 2 runs ZU_T_45_2.
    if (Runner())
        Runner()(s.Qry1.get(), s.Qry2.get(), s.Qry3.get(), QString(), u"T"_s, Format_Table, Variant, Mode, Copies,
                 Output_Name);
    else
        Print_Rep_3_Qry(s.Qry1.get(), s.Qry2.get(), s.Qry3.get(), QString(), u"T"_s, Format_Table, Variant, Mode,
                        Copies, Output_Name);
}

bool Is_File_Output(const QString& Output_Name, int Mode)
{
    const TReport_Engine engine = Choose_Report_Output(Output_Name, Mode).Engine;
    return engine == TReport_Engine::Text || engine == TReport_Engine::Html || engine == TReport_Engine::Pdf;
}

// The copies' run. A file output takes no copies: each copy goes to a file of its own beside
// the original's, so none overwrites another.
void Run_Copies(int Format_Table, int Variant, int Mode, int Copies, const QString& Output_Name)
{
    if (!Is_File_Output(Output_Name, Mode)) {
        Run_Report(Format_Table, Variant, Mode, Copies, Output_Name);
        return;
    }
    // Three copies mean three runs of one copy each, with file names made from the numbers 1 to 3.
    for (int copy = 1; copy <= Copies; ++copy)
        Run_Report(Format_Table, Variant, Mode, 1, Copy_File_Name(Output_Name, copy));
}

// The report variant of the plant's company: CONCRETE/"PRINT_SHD_BY_COMPANY_" + company.
int Company_Variant(int Plant)
{
    if (!Print_Shd_By_Company) return 0;
    TDRXQVQuery q;
    q.SQL.SetText(u"select B_P_COMPANY_CODE from ZU_BR_PL where B_P_NUM = :PL"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(Plant);
    q.Open();
    if (q.IsEmpty()) return 0;
    // A plant of company 4 reads its variant from PRINT_SHD_BY_COMPANY_4. With the switch off or
    // no row for the plant, the variant is 0.
    return Get_Ini_Int(Concrete, u"PRINT_SHD_BY_COMPANY_"_s + QString::number(Field_Int(q, u"B_P_COMPANY_CODE"_s)),
                       0, true);
}

QString Concrete_Printer(const QString& Key)
{
    return Trim_Both(Get_Ini(Concrete, Key));
}

// The printer of the ticket: the given name, else the key's by number; "" is the report printer.
QString Ship_Dock_Printer(const QString& Printer_Name, const QString& Printer_Key, int Number)
{
    QString name = Printer_Name;
    if (name.isEmpty()) {
        // Number 3 with the key SHIP_DOCK_PRINTER tries SHIP_DOCK_PRINTER3 first and then
        // SHIP_DOCK_PRINTER. An entry shorter than three characters counts as not set.
        if (Number > 0) name = Concrete_Printer(Printer_Key + QString::number(Number));
        if (name.size() < 3) name = Concrete_Printer(Printer_Key);
        if (name.size() < 3) name.clear();
    }
    // DEF stands for the general default printer, whether it was passed in or read from the
    // settings; at three characters it just passes the length test above.
    if (name == u"DEF"_s) name = Trim_Both(Get_Ini(u"GENERAL"_s, u"DEFAULT_PRINTER"_s));
    return name;
}

// Ends a ticket's print, also when an error leaves it.
struct TSlots_Release {
    ~TSlots_Release() { Ship_Dock_Print_Slots.reset(); }
};

}  // namespace

TShip_Dock_Print_Slots::TShip_Dock_Print_Slots() = default;

TShip_Dock_Print_Slots::~TShip_Dock_Print_Slots()
{
    for (std::unique_ptr<TDRXQVQuery>* q : {&Qry1, &Qry2, &Qry3}) {
        // The try sits inside the loop so that one query failing to free does not keep the others,
        // and because an exception leaving a destructor would end the process.
        try {
            Free_Tbl_Qry(*q);
        } catch (...) {
            Write_Err_Log(u"Ticket print query not released: "_s + Current_Exception_Log_Text(), 0);
        }
    }
}

bool Prepare_Ship_Dock_Print(int Plant, int Shd_Number, int& Copies, bool Copy_Flag, int& Printer_Number,
                             int& Format_Table)
{
    // The slots stay filled after this call, even when it returns false.
    return Prepare(Plant, Shd_Number, Copies, Copy_Flag, Printer_Number, Format_Table).Has_Rows;
}

void Ship_Dock_Calc_Fields(TDRXQVQuery& Data_Set)
{
    TShip_Dock_Print_Slots* held = Ship_Dock_Print_Slots.get();
    if (!held) return;
    if (TField* field = Data_Set.FindField(Source_Or_Copy)) field->SetAsString(held->Copy_Text);
    // The kept handler runs last, so it already finds the copy text in the field.
    if (held->Kept_Calc_Fields) held->Kept_Calc_Fields(Data_Set);
}

bool Print_Ship_Dock(int Plant, int Shd_Number, int Mode, int Default_Copies, bool Design,
                     const QString& Printer_Name, const QString& Printer_Key, int Printer_Number,
                     const TShip_Dock_Print_Steps& Steps)
{
    // A blank key means SHIP_DOCK_PRINTER. The key NONE, in upper or lower case, suppresses the
    // original further down but not the copies.
    const QString key = Trim_Both(Printer_Key).isEmpty() ? u"SHIP_DOCK_PRINTER"_s : Trim_Both(Printer_Key);
    int variant = 0, copies = 0, found_number = 0, format_table = 0;
    // What the failure line names: the report once its format is known, the printer once chosen.
    const auto failed = [&](const QString& reason) {
        // The lambda captures by reference, so the message shows the values reached at the moment
        // of failure. It returns the exception, and the caller has to throw it.
        const QString report = format_table > 0 ? Rep_Report_Name(u"T"_s, format_table, variant) : QString();
        QString printer;
        if (format_table > 0) {
            printer = Ship_Dock_Printer(Printer_Name, key, Printer_Number > 0 ? Printer_Number : found_number);
            if (printer.isEmpty()) printer = u"(report printer)"_s;
        }
        return EShip_Dock_Print_Error(report, printer, reason);
    };
    try {
        variant = Company_Variant(Plant);
        // Declared before Prepare, so the queries are released on each way out, including a ticket
        // that is not found. The slots are already gone when a catch block below runs, so those
        // blocks must not use them.
        TSlots_Release release;
        // An empty first query still prints its empty layout.
        if (!Prepare(Plant, Shd_Number, copies, Design, found_number, format_table).Found) return false;

        const QString printer = Ship_Dock_Printer(Printer_Name, key, Printer_Number > 0 ? Printer_Number : found_number);
        TShip_Dock_Print_Slots& held = *Ship_Dock_Print_Slots;

        if (Design) {
            // A DESIGN_MODE starting with T or t opens the designer through mode 3; otherwise the
            // caller's mode runs once on the chosen printer.
            if (Get_Ini(u"GENERAL"_s, u"DESIGN_MODE"_s).left(1).toUpper() == u"T"_s)
                Run_Report(format_table, variant, 3, 1, QString());
            else
                Run_Report(format_table, variant, Mode, 1, printer);
            return true;
        }
        // From here on Run_Bound rethrows a failed run instead of only logging it, so it reaches
        // the catch blocks below. The design runs above return before this takes effect.
        TReport_Failures_Raise raising;
        // The default applies only when the format gives 0 copies; if both are 0, the original is
        // printed alone.
        if (copies == 0) copies = Default_Copies;
        QString in_flight = Steps.In_Flight;
        // One run under a job name of its own, told before it is sent; none when the printer
        // holds the job an earlier print sent of it.
        const auto run = [&](bool copy_run, int mode, const std::function<void()>& report) {
            const QString name = Ship_Dock_Job_Name(Plant, Shd_Number, copy_run);
            // an earlier name of this run differs only in its moment
            const QString earlier = std::exchange(in_flight, QString());
            // Cutting at the last space leaves plant, number and kind, so an earlier "ticket
            // 3/1204 copies" does not match an original. A file output has no printer job to ask
            // about and is written again.
            if (earlier.startsWith(name.left(name.lastIndexOf(u' ') + 1)) && !Is_File_Output(printer, mode) &&
                Printer_Backend().Job_Submitted(earlier))
                return;
            if (Steps.Submitting) Steps.Submitting(name);
            // Has to stay in scope until report() returns, so that the job goes out under the name
            // just told.
            const TPrint_Job_Name job(name);
            report();
        };
        const bool original = key.toUpper() != u"NONE"_s && !Steps.Original_Done;
        if (original) {
            run(false, 0, [&] { Run_Report(format_table, variant, 0, 1, printer); });
            // The flag says whether the ticket is finished: after the original it is true only
            // when no copies follow. The call is also made when the run was skipped because the
            // printer already holds the job.
            if (Steps.Accepted) Steps.Accepted(copies <= 0);
        }
        held.Copy_Text = Translate(u"Copy"_s);
        if (copies <= 0) return true;
        // Reopened, the calculated field reads the copy text.
        if (held.Qry1->Active()) {
            held.Qry1->Close();
            held.Qry1->Open();
        }
        // With Default_Copies at 0 the copies go out in mode 0; any other value gives mode 1, one
        // of the setup dialog's modes on the system engine.
        const int copies_mode = Default_Copies == 0 ? 0 : 1;
        run(true, copies_mode, [&] { Run_Copies(format_table, variant, copies_mode, copies, printer); });
        if (Steps.Accepted) Steps.Accepted(true);
        return true;
    } catch (const EShip_Dock_Print_Error&) {
        // Passed on untouched, so that the branches below do not wrap it a second time.
        throw;
    } catch (const std::exception& e) {
        // The database's own trouble is no fault of the print.
        if (Is_Transient_Main_Db_Error(e)) throw;
        throw failed(Exception_Text(e));
    } catch (...) {
        throw failed(Current_Exception_Log_Text());
    }
}

void Set_Ship_Dock_Report_Runner(TShip_Dock_Report_Runner Runner_Fn)
{
    Runner() = std::move(Runner_Fn);
}

QString Ship_Dock_Job_Name(int Plant, int Shd_Number, bool Copies)
{
    const QString moment = QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s);
    // The moment has to stay last and free of spaces, because Print_Ship_Dock cuts the name at its
    // last space to compare two runs.
    return u"ticket %1/%2 %3 %4"_s.arg(Plant).arg(Shd_Number).arg(Copies ? u"copies"_s : u"original"_s, moment);
}
