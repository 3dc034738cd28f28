#pragma once

// The report manager: the report definitions (ZU_REP_DEF) of one object (a table definition,
// a screen's query or a string grid) listed, added, updated and deleted; the shown definition
// printed, designed or printed as PDF, and the object's query exported into a workbook. This
// object holds the state and the rules without widgets: its window (reports/ui) shows Fields,
// writes the texts typed back into them and calls the handlers. Without a window (the service)
// an opening is answered by the UI port.

#include "foundation/db/query.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A string grid as plain values: the header cells, then the rows of cells.
struct TStg_Values {
    QStringList Header;
    QList<QStringList> Rows;
};

// The picture of Img_Excel_Status: Img_Enabled_False, Img_Green_Light, Img_Red_On.
enum class TExcel_Status { No_File, Ready, Running };

// The enabled state of each button.
struct TRep_Manage_Buttons {
    bool bt_new = true;
    bool Bt_add = true;
    bool bt_del = true;
    bool bt_design = true;
    bool bt_print = true;
    bool bt_print_pdf = true;
    bool Bt_Descicion = true;
    bool Bt_Execl = true;
    bool btn_export_excel = true;
    bool Bt_Exit = true;
};

// What the window shows; the edits' texts are written back by the window as they are typed.
struct TRep_Manage_Fields {
    QString Caption;
    QString Edt_Description;
    QString Edt_Name;
    QString Edt_Excel_File_Path;
    QString Edt_From_Row = QStringLiteral("1");
    QString Edt_From_Col = QStringLiteral("1");
    QString SELECT_GROUP;
    QString Lb_Select_GRoup = QStringLiteral("(Empty)");
    QString Edt_dest;
    QString Bt_add_Caption = QStringLiteral("Update");
    QString bt_del_Caption = QStringLiteral("Delete");
    TRep_Manage_Buttons Enabled;
    bool Edits_Enabled = true;  // the edits take input (read-only while false)
    TExcel_Status Excel_Status = TExcel_Status::No_File;
    bool Pb_Excel_Visible = false;
    QString Open_Dialog_File;  // the workbook dialog's file name
};

// A file dialog's settings.
struct TFile_Question {
    QString Title;
    QString Folder;
    QString Filter;          // "Excel Workbook (*.xlsx)"
    QString Default_Suffix;  // without the dot
    QString File_Name;       // proposed
};

// What the manager asks of its window.
class TRep_Manage_Ui {
public:
    virtual ~TRep_Manage_Ui() = default;
    // Fields changed: show them.
    virtual void Show_Fields() = 0;
    // The group selector's code (Fields.SELECT_GROUP) looked up: its description into
    // Fields.Lb_Select_GRoup.
    virtual void Group_Tran() = 0;
    virtual void Repaint() = 0;
    // The save and the open dialog: the chosen file, empty when cancelled.
    virtual QString Ask_Save_File(const TFile_Question& question) = 0;
    virtual QString Ask_Open_File(const TFile_Question& question) = 0;
    // The decision window over the query's rows, modally.
    virtual void Show_Decision(const TDRXQVQuery& qry) = 0;
    virtual void Close() = 0;
};

// One run of the shown definition: Print_Rep_Qry's arguments when By_Sql_Text, else
// Print_Rep_Master_Detail's.
struct TRep_Manage_Run {
    TDRXQVQuery* Qry = nullptr;
    TDRXQVQuery* Qry_Det = nullptr;
    bool By_Sql_Text = false;
    QString Sql_Text;
    QString Rep_Name;
    QString Rep_Type;
    int Obj_No = 0;
    int Rep_No = 0;
    int Mode = 0;
    int Copies = 0;
    QString Output_Name;
};
// Tests put a recording runner in place of the report runs; empty: the report runs again.
using TRep_Manage_Runner = std::function<void(const TRep_Manage_Run&)>;
void Set_Rep_Manage_Runner(TRep_Manage_Runner runner);

// The window is in adding mode (one per process).
extern bool Rep_New_Mode;

class Tfrm_rep_Manage : public QObject {
    Q_OBJECT
public:
    // Runs FormCreate.
    explicit Tfrm_rep_Manage(QObject* owner = nullptr);
    ~Tfrm_rep_Manage() override;

    bool Enable_Btn = false;          // editing and design allowed for the shown definition
    bool Manag_Athorization = false;  // the user holds "REP_MANAGE"
    QString Stg_Desc_Sql;             // string-grid reports: the SQL whose range marker describes them
    QString Rep_Type;
    int Rep_Obj_No = 0;
    QPointer<TDRXQVQuery> Rep_Qry;      // the query the reports run on (not owned, but for "S")
    QPointer<TDRXQVQuery> Rep_Qry_det;  // may be null
    TStg_Values Rep_Stg;                // the grid of an "S" report
    int Stg_User_No = 0;                // its rows' run number in ZU_STRING_GRID

    // Declared first: the form's data sets, opened in this order by FormCreate.
    TDRXQVQuery Qry_ZUGROUPS{this};
    TDRXQVQuery QRY_SELECT_REP{this};

    TRep_Manage_Fields Fields;
    // The window while it is shown (it sets and clears this).
    TRep_Manage_Ui* Ui = nullptr;

    // Opens the manager over a type and object for the query (and detail query) its reports
    // run on: the window, modally, on the desktop.
    void Report_Manage(const QString& rep_type, int obj_no, TDRXQVQuery* qry, TDRXQVQuery* qry_det);
    // The same over a string grid: type "S", the scratch query built from the grid.
    void Report_Manage_Stg(int obj_no, const TStg_Values& grid, const QString& desc_sql);

    void FormCreate();
    void FormShow();
    void QRY_SELECT_REPAfterOpen();
    void QRY_SELECT_REPAfterScroll();
    void Bt_NewClick();
    void Bt_ADDClick();
    void Bt_DelClick();
    void Bt_DesignClick();
    void Bt_PrintClick();
    void bt_print_pdfClick();
    void Bt_ExeclClick();
    void btn_export_excelClick();
    void Bt_DescicionClick();
    void Edt_Excel_File_PathDblClick();
    void Edt_Excel_File_PathChange();
    void Bt_ExitClick();

    // The grid's rows into ZU_STRING_GRID under a new run number (one transaction) and
    // Rep_Qry a new query over them with the text fields Col_0 .. Col_(n-1) labelled by the
    // header (and tagged 1 .. n, so a workbook export writes them).
    void Build_Rep_Qry_from_Stg(const TStg_Values& grid);
    void StgCalcFields(TDRXQVQuery& data_set);

    // The proposed name of "Export to Excel": the description's safe name (else "Report"),
    // "_", today as yyyy-mm-dd, ".xlsx".
    QString Export_File_Name() const;

private:
    void Reopen_List();
    void Show();
    void Run_Shown(int mode, int copies);
    void Enable_All_Controls(bool enabled);
    void Show_Fields();
    void Leave_New_Mode();

    std::unique_ptr<TDRXQVQuery> stg_qry_;
    bool opening_list_ = false;
};

// The text without the characters file names may not hold (control characters, " * / : < >
// ? \ |), trimmed; "Report" when nothing is left.
QString Rep_Safe_File_Name(const QString& text);

// The manager of the process: the last one made that still lives; null when none.
Tfrm_rep_Manage* Rep_Manage();

// The window of the desktop, shown modally over the manager; without one an opening goes to
// the UI port (the service answers Cancel). An empty function removes it.
using TRep_Manage_Window_Fn = std::function<void(Tfrm_rep_Manage&)>;
void Set_Rep_Manage_Window(TRep_Manage_Window_Fn show);

// The table runtime's Report_Manage call (dictionary/runtime/report_hooks.h) opens the
// process's manager; its table-report call runs Prepare_And_Execute_Table_Report.
void Install_Rep_Manage_Hooks();
