#pragma once

// Delivery-ticket printing: the print format and printer of a ticket chosen by its site type,
// item group and company, its print queries built from the format's table definitions, and the
// report run once for the original and once for the copies. The first print query carries the
// calculated field "Source_Or_Copy": the translated "Original" or "Copy".

#include "foundation/util/drx_error.h"

#include <QString>

#include <functional>
#include <memory>

class TDRXQVQuery;

// A ticket print that failed: the report and the printer it was for (empty when not chosen yet;
// the printer "(report printer)" when the report printer takes it), the message is the reason.
class EShip_Dock_Print_Error : public EDrxError {
public:
    EShip_Dock_Print_Error(const QString& Report_Name, const QString& Printer_Name, const QString& Reason)
        : EDrxError(Reason), Report(Report_Name), Printer(Printer_Name) {}
    QString Report;
    QString Printer;
};

// What a ticket print resumes and tells: with Original_Done the original (accepted by an earlier
// print) is not run again. Submitting hears the job name of each run before it goes to the
// printer, Accepted of each run the printer accepted, All_Done after the print's last run.
// In_Flight: the name an earlier print gave the run now due without hearing it accepted; when
// the printer holds a job of that name, that run counts as accepted and is not sent again
// (when the printer cannot tell, the print fails). A file output is written again instead: it
// replaces the same file whole.
struct TShip_Dock_Print_Steps {
    bool Original_Done = false;
    QString In_Flight;
    std::function<void(const QString& Job_Name)> Submitting;
    std::function<void(bool All_Done)> Accepted;
};

// What one ticket print holds while it runs (one ticket prints at a time): its three print
// queries, the copy text, and the first query's own calculation handler that
// Ship_Dock_Calc_Fields calls on. Its end releases the queries (Free_Tbl_Qry).
struct TShip_Dock_Print_Slots {
    std::unique_ptr<TDRXQVQuery> Qry1, Qry2, Qry3;
    QString Copy_Text;
    std::function<void(TDRXQVQuery&)> Kept_Calc_Fields;

    TShip_Dock_Print_Slots();
    ~TShip_Dock_Print_Slots();
    TShip_Dock_Print_Slots(const TShip_Dock_Print_Slots&) = delete;
    TShip_Dock_Print_Slots& operator=(const TShip_Dock_Print_Slots&) = delete;
};

// The slots of the ticket printing now; null between tickets.
extern std::unique_ptr<TShip_Dock_Print_Slots> Ship_Dock_Print_Slots;

// Finds the ticket's format and builds and opens its print queries in new slots. False when
// the ticket (with its ZU_SITES row) is not found, then nothing is built; otherwise whether the
// first print query has rows. Copies: NUM_OF_COPIES; Printer_Number: the mapping's, raised by
// the selection row's and the format's when above 0; Format_Table: TICKET_PRINT_TBL. The copy
// text is "Copy" with Copy_Flag, else "Original". Errors raise (the slots stay to be released).
bool Prepare_Ship_Dock_Print(int Plant, int Shd_Number, int& Copies, bool Copy_Flag, int& Printer_Number,
                             int& Format_Table);

// The first print query's calculation handler: "Source_Or_Copy" becomes the copy text, then
// the query's own handler runs.
void Ship_Dock_Calc_Fields(TDRXQVQuery& Data_Set);

// Prints the ticket: the original (mode 0, 1 copy) unless the printer key is "NONE", then the
// copies (onto a file output: one file per copy, "-copy" + n before the extension). The printer
// is Printer_Name, or the INI value CONCRETE/key + number, else CONCRETE/key (key
// "SHIP_DOCK_PRINTER" when none is given); fewer than 3 characters: the report printer; "DEF":
// GENERAL/DEFAULT_PRINTER. A design request runs the report in design mode when
// GENERAL/DESIGN_MODE begins with "T". A ticket not found prints nothing and gives false.
// Otherwise it returns only when every run was printed: any failure, while preparing or in a run
// (a missing project or report, a printer not found, a job refused), raises
// EShip_Dock_Print_Error, the print queries released.
bool Print_Ship_Dock(int Plant, int Shd_Number, int Mode, int Default_Copies, bool Design,
                     const QString& Printer_Name, const QString& Printer_Key, int Printer_Number,
                     const TShip_Dock_Print_Steps& Steps = {});

// The report run of the ticket printing (Print_Rep_3_Qry's arguments). Tests put a recording
// one in its place; empty: back to Print_Rep_3_Qry.
using TShip_Dock_Report_Runner =
    std::function<void(TDRXQVQuery* Qry1, TDRXQVQuery* Qry2, TDRXQVQuery* Qry3, const QString& Rep_Name,
                       const QString& Rep_Type, int Obj_No, int Rep_No, int Mode, int Copies,
                       const QString& Output_Name)>;
void Set_Ship_Dock_Report_Runner(TShip_Dock_Report_Runner Runner);

// The job name of one run of a ticket's print: "ticket P/N original" or "... copies", then the
// moment in UTC to the millisecond, so that no other run gives it.
QString Ship_Dock_Job_Name(int Plant, int Shd_Number, bool Copies);
