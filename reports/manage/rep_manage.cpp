/*
 * Keeps the state and rules behind managing stored report definitions. An opening records the
 * type, object and queries, then shows the window; FormShow reads the matching ZU_REP_DEF rows, so
 * those values must be set first. The row under the list's cursor is copied into Fields, the edits
 * are written from Fields back to the table, and the list is read again after a change.
 * Rep_New_Mode decides whether the two edit buttons insert and undo, or update and delete.
 * Printing and design pass the shown row to the report runs, while the workbook export works
 * straight on the object's query.
 */
#include "reports/manage/rep_manage.h"

#include "reports/runs/report_runs.h"

#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/user_rights.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/display_format.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/qry_to_excel.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/open_datasets.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// Bt_NewClick returns at once while this is true, so FormShow clears it before it may call
// Bt_NewClick for an empty list. Without that, closing the window while adding would carry the
// mode into the next opening.
bool Rep_New_Mode = false;

namespace {

TRep_Manage_Runner runner;
TRep_Manage_Window_Fn window;
// Becomes null by itself when the manager it points to is destroyed, so Rep_Manage() does not hand
// out a stale pointer.
QPointer<Tfrm_rep_Manage> instance;

const QString Empty_Group_Label = u"(Empty)"_s;

// A set runner replaces both kinds of run. Otherwise the SQL text route leaves Qry_Det unused, and
// the master-detail route leaves Sql_Text unused.
void Run(const TRep_Manage_Run& run)
{
    if (runner) {
        runner(run);
        return;
    }
    if (run.By_Sql_Text)
        Print_Rep_Qry(run.Qry, run.Sql_Text, run.Rep_Name, run.Rep_Type, run.Obj_No, run.Rep_No, run.Mode, run.Copies,
                      run.Output_Name);
    else
        Print_Rep_Master_Detail(run.Qry, run.Qry_Det, run.Rep_Name, run.Rep_Type, run.Obj_No, run.Rep_No, run.Mode,
                                run.Copies, run.Output_Name);
}

// An edit's integer; def when it is not a number.
int Edit_Int(const QString& text, int def)
{
    return Str_To_Int_Def(Trim_Both(text), def);
}

// The type and object of a statement on ZU_REP_DEF bound.
void Bind_Object(TDRXQVQuery& q, const QString& rep_type, int obj_no)
{
    // The statement's text must already be set and contain both :REP_TYPE and :REP_OBJ_NO. REP_NO
    // is left to the callers, since the list and the MAX statement cover all numbers of the
    // object.
    q.ParamByName(u"REP_TYPE"_s).SetAsString(rep_type);
    q.ParamByName(u"REP_OBJ_NO"_s).SetAsInteger(obj_no);
}

// The definition's edited values bound.
void Bind_Edits(TDRXQVQuery& q, const TRep_Manage_Fields& f)
{
    q.ParamByName(u"REP_DESC"_s).SetAsString(f.Edt_Description);
    q.ParamByName(u"REP_NAME"_s).SetAsString(f.Edt_Name);
    q.ParamByName(u"REP_EXCEL_FNAME"_s).SetAsString(f.Edt_Excel_File_Path);
    // Cleared or non-numeric edits are stored as row 1, column 1 and group 0. Group 0 is the value
    // that QRY_SELECT_REPAfterScroll treats as open to each holder of the manage right.
    q.ParamByName(u"REP_START_ROW"_s).SetAsInteger(Edit_Int(f.Edt_From_Row, 1));
    q.ParamByName(u"REP_START_COL"_s).SetAsInteger(Edit_Int(f.Edt_From_Col, 1));
    q.ParamByName(u"REP_RES_GROUP"_s).SetAsInteger(Edit_Int(f.SELECT_GROUP, 0));
}

// The output name when the definition names no file: CONCRETE/GENERAL_PRINTER, "DEF" for
// GENERAL/DEFAULT_PRINTER; not set ("*") gives none.
QString Default_Output_Name()
{
    const QString printer = Trim_Both(Get_Ini(u"CONCRETE"_s, u"GENERAL_PRINTER"_s));
    if (printer == u"*"_s) return QString();
    // "DEF" is the one value that leads on to the second setting: with "DEF" here and "Office"
    // there the result is "Office". Other texts, an empty one included, are returned as they are.
    if (printer != u"DEF"_s) return printer;
    const QString def = Trim_Both(Get_Ini(u"GENERAL"_s, u"DEFAULT_PRINTER"_s));
    return def == u"*"_s ? QString() : def;
}

// The file name with its extension replaced (or added) in its last part.
QString With_Extension(const QString& file_name, const QString& extension)
{
    // A dot counts as an extension just when it follows the last separator. "/a.b/list" has its
    // last slash at 4 and its dot at 2, so it becomes "/a.b/list.xlsx", while "list.old.xls"
    // becomes "list.old.xlsx". With neither present both are -1 and the extension is added.
    const qsizetype slash = std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\'));
    const qsizetype dot = file_name.lastIndexOf(u'.');
    return (dot > slash ? file_name.left(dot) : file_name) + extension;
}

QString Documents_Folder()
{
    return qEnvironmentVariable("HOME") + u"/Documents"_s;
}

}  // namespace

void Set_Rep_Manage_Runner(TRep_Manage_Runner r) { runner = std::move(r); }
void Set_Rep_Manage_Window(TRep_Manage_Window_Fn show) { window = std::move(show); }
Tfrm_rep_Manage* Rep_Manage() { return instance.data(); }

QString Rep_Safe_File_Name(const QString& text)
{
    static const QString forbidden = u"\"*/:<>?\\|"_s;
    QString safe;
    for (const QChar c : Trim_Both(text))
        if (c.unicode() > 31 && !forbidden.contains(c)) safe += c;
    // Removing characters can leave blanks at the ends: "* Sales *" is " Sales " after the loop,
    // so it is trimmed a second time. The emptiness test has to come after this, or a text such as
    // "* *" would give a blank name.
    safe = Trim_Both(safe);
    return safe.isEmpty() ? u"Report"_s : safe;
}

Tfrm_rep_Manage::Tfrm_rep_Manage(QObject* owner) : QObject(owner)
{
    setObjectName(u"frm_rep_Manage"_s);
    Qry_ZUGROUPS.setObjectName(u"Qry_ZUGROUPS"_s);
    Qry_ZUGROUPS.Name = u"Qry_ZUGROUPS"_s;
    Qry_ZUGROUPS.SQL.SetText(u"SELECT * from ZUGROUPS"_s);
    QRY_SELECT_REP.setObjectName(u"QRY_SELECT_REP"_s);
    QRY_SELECT_REP.Name = u"QRY_SELECT_REP"_s;
    // GROUP_NAME is looked up, not stored: it is the GROUPNAME of the ZUGROUPS row whose GROUPID
    // equals the definition's REP_RES_GROUP.
    QRY_SELECT_REP.Add_Lookup_Field(u"GROUP_NAME"_s, TField_Class::Text, 50, u"REP_RES_GROUP"_s, &Qry_ZUGROUPS,
                                    u"GROUPID"_s, u"GROUPNAME"_s);
    // Scrolling by the user refreshes Fields through here. During Reopen_List the handler stays
    // silent, because that method calls it itself once the open handler has run.
    QRY_SELECT_REP.AfterScroll = [this](TDRXQVQuery&) {
        if (!opening_list_) QRY_SELECT_REPAfterScroll();
    };
    instance = this;
    FormCreate();
}

Tfrm_rep_Manage::~Tfrm_rep_Manage()
{
    // The handler captures this, so it is taken off before Close; a scroll raised by closing would
    // otherwise run on a manager that is being destroyed.
    QRY_SELECT_REP.AfterScroll = nullptr;
    QRY_SELECT_REP.Close();
    QRY_SELECT_REP.Free_Lookup_Fields();
}

void Tfrm_rep_Manage::FormCreate()
{
    // Without open connections the manager is still made, but Manag_Athorization stays false and
    // the data sets are not opened here.
    if (!Main_Db_Object || !Main_Db_Object->Connections_are_open) return;
    Manag_Athorization = Check_User_Right(u"REP_MANAGE"_s);
    Fields.Enabled.bt_new = Manag_Athorization;
    // These buttons need a shown definition, so they start disabled; the list's handlers set them
    // once rows are known.
    Fields.Enabled.Bt_add = Fields.Enabled.bt_del = Fields.Enabled.bt_design = false;
    Fields.Enabled.Bt_Descicion = Fields.Enabled.Bt_Execl = Fields.Enabled.bt_print = false;
    Open_Datasets_Of(*this);
}

void Tfrm_rep_Manage::Show_Fields()
{
    // Ui is null while no window is shown; changes then stay in Fields alone.
    if (Ui) Ui->Show_Fields();
}

void Tfrm_rep_Manage::Enable_All_Controls(bool enabled)
{
    // With true this ignores rights and the list's contents, so a caller must set the restricted
    // buttons afterwards, as FormShow does through Reopen_List, or put back a saved state, as the
    // workbook export does.
    Fields.Edits_Enabled = enabled;
    TRep_Manage_Buttons& b = Fields.Enabled;
    b.bt_new = b.Bt_add = b.bt_del = b.bt_design = b.bt_print = b.bt_print_pdf = enabled;
    b.Bt_Descicion = b.Bt_Execl = b.btn_export_excel = b.Bt_Exit = enabled;
}

void Tfrm_rep_Manage::Show()
{
    if (window) window(*this);
    else Current_Ui_Port().Show_Window(objectName());
}

void Tfrm_rep_Manage::Report_Manage(const QString& rep_type, int obj_no, TDRXQVQuery* qry, TDRXQVQuery* qry_det)
{
    Rep_Type = rep_type;
    Rep_Obj_No = obj_no;
    Rep_Qry = qry;
    Rep_Qry_det = qry_det;
    // Run_Shown takes a non-empty text as the sign of a grid report. A text left from an earlier
    // grid opening would send this object's reports down the SQL text route.
    Stg_Desc_Sql.clear();
    Show();
}

void Tfrm_rep_Manage::Report_Manage_Stg(int obj_no, const TStg_Values& grid, const QString& desc_sql)
{
    Rep_Type = u"S"_s;
    Rep_Obj_No = obj_no;
    Rep_Stg = grid;
    // A detail query of an earlier opening has nothing to do with the grid.
    Rep_Qry_det = nullptr;
    // Sets Rep_Qry, so it must come before Show, whose window prints from that query. With an
    // empty desc_sql the reports run over the same query by the master-detail route.
    Build_Rep_Qry_from_Stg(grid);
    Stg_Desc_Sql = desc_sql;
    Show();
}

void Tfrm_rep_Manage::FormShow()
{
    // Everything is enabled first, then Reopen_List and, for an empty list, Bt_NewClick turn off
    // what the rights or the missing rows do not allow. The reverse order would undo those limits.
    Enable_All_Controls(true);
    Rep_New_Mode = false;
    Fields.Bt_add_Caption = Translate(u"Update"_s);
    Fields.bt_del_Caption = Translate(u"Delete"_s);
    Fields.Caption = Translate(u"Report Management"_s);
    // For type "T" the object number is a table id, so the table's description can go into the
    // caption. When no such table is found, the general caption stays.
    if (Rep_Type == u"T"_s) {
        TDRXQVQuery q;
        q.Name = u"Qry_Table_Desc"_s;
        q.SQL.SetText(u" select TABLEDESCRIPTION from ZUTBLDEF where TABLEID= :TABLEID"_s);
        q.ParamByName(u"TABLEID"_s).SetAsInteger(Rep_Obj_No);
        q.Open();
        if (!q.IsEmpty())
            Fields.Caption = Translate(u"Report Management for :"_s) + Field_Text(q, u"TABLEDESCRIPTION"_s);
    }
    Reopen_List();
    if (QRY_SELECT_REP.IsEmpty()) Bt_NewClick();
    Show_Fields();
}

void Tfrm_rep_Manage::Reopen_List()
{
    QRY_SELECT_REP.Close();
    QRY_SELECT_REP.SQL.SetText(u" Select * from ZU_REP_DEF  WHERE REP_TYPE=:REP_TYPE AND REP_OBJ_NO=:REP_OBJ_NO"_s);
    Bind_Object(QRY_SELECT_REP, Rep_Type, Rep_Obj_No);
    {
        // The scroll handler follows the open handler, as on the platform.
        opening_list_ = true;
        // The guard clears the flag even when Open throws; a flag left set would keep later
        // scrolling from refreshing Fields.
        const auto done = qScopeGuard([this] { opening_list_ = false; });
        QRY_SELECT_REP.Open();
    }
    // The order matters: the open handler switches design off, and the scroll handler then allows
    // it again according to the user's rights. An empty list skips the second step, so design
    // stays off.
    QRY_SELECT_REPAfterOpen();
    if (!QRY_SELECT_REP.IsEmpty()) QRY_SELECT_REPAfterScroll();
}

void Tfrm_rep_Manage::QRY_SELECT_REPAfterOpen()
{
    const bool rows = !QRY_SELECT_REP.IsEmpty();
    Fields.Enabled.bt_print = rows;
    // Without a definition there is nothing to print as PDF either.
    Fields.Enabled.bt_print_pdf = rows;
    Fields.Enabled.Bt_Descicion = rows;
    Fields.Enabled.bt_design = false;
    Show_Fields();
}

void Tfrm_rep_Manage::QRY_SELECT_REPAfterScroll()
{
    if (!QRY_SELECT_REP.Active() || QRY_SELECT_REP.IsEmpty()) return;
    Fields.Edt_Description = Trim_Both(Field_Text(QRY_SELECT_REP, u"REP_DESC"_s));
    Fields.Edt_Name = Trim_Both(Field_Text(QRY_SELECT_REP, u"REP_NAME"_s));
    Fields.Edt_Excel_File_Path = Trim_Both(Field_Text(QRY_SELECT_REP, u"REP_EXCEL_FNAME"_s));
    Fields.Open_Dialog_File = Fields.Edt_Excel_File_Path;

    // The output target is the definition's workbook, or the configured printer when it names
    // none. Run_Shown passes this text on as Output_Name.
    Fields.Edt_dest = Fields.Edt_Excel_File_Path;
    if (Fields.Edt_dest.isEmpty()) Fields.Edt_dest = Default_Output_Name();

    Fields.Edt_From_Row = QString::number(QRY_SELECT_REP.FieldByName(u"REP_START_ROW"_s).AsInteger());
    Fields.Edt_From_Col = QString::number(QRY_SELECT_REP.FieldByName(u"REP_START_COL"_s).AsInteger());
    Fields.Excel_Status = Fields.Edt_Excel_File_Path.isEmpty() ? TExcel_Status::No_File : TExcel_Status::Ready;

    const int group = QRY_SELECT_REP.FieldByName(u"REP_RES_GROUP"_s).AsInteger();
    Fields.SELECT_GROUP = QString::number(group);
    // The label is looked up by the window from SELECT_GROUP, so the code has to be set before
    // this call. Without a window the label keeps its earlier text.
    if (Ui) Ui->Group_Tran();

    // Two conditions apply: the manage right, and membership in the definition's group unless that
    // is 0. With group 5, a user who has the right but fails Check_User_Group(5) can still print
    // the definition but not update, delete or design it.
    Enable_Btn = Manag_Athorization && (group == 0 || Check_User_Group(group));
    Fields.Enabled.bt_new = Manag_Athorization;
    Fields.Enabled.Bt_add = Fields.Enabled.bt_del = Fields.Enabled.bt_design = Enable_Btn;
    // Names of up to three characters leave the export button off: "a.x" has 3 and does not count,
    // "a.xls" has 5 and does.
    Fields.Enabled.Bt_Execl = Fields.Edt_Excel_File_Path.size() > 3;
    Show_Fields();
}

void Tfrm_rep_Manage::Bt_NewClick()
{
    // A second click must not wipe what has been typed for the new definition.
    if (Rep_New_Mode) return;
    Rep_New_Mode = true;
    Fields.Bt_add_Caption = Translate(u"Add"_s);
    Fields.bt_del_Caption = Translate(u"Undo"_s);
    // A new definition has no group yet, so the manage right alone decides here. The list's cursor
    // is not moved, which lets undo refill the edits from the current row.
    Fields.Enabled.Bt_add = Fields.Enabled.bt_del = Manag_Athorization;
    Fields.Enabled.bt_new = false;
    Fields.Edt_Description.clear();
    Fields.Edt_Name.clear();
    Fields.Edt_Excel_File_Path.clear();
    Edt_Excel_File_PathChange();
    // No workbook named yet.
    Fields.Enabled.Bt_Execl = false;
    Fields.Edt_From_Row = Fields.Edt_From_Col = u"1"_s;
    Fields.SELECT_GROUP = u"0"_s;
    Fields.Lb_Select_GRoup = Empty_Group_Label;
    Show_Fields();
}

void Tfrm_rep_Manage::Leave_New_Mode()
{
    // Restores the mode and the captions but no enabled states; callers follow with the scroll
    // handler or Reopen_List, which set those.
    Rep_New_Mode = false;
    Fields.Bt_add_Caption = Translate(u"Update"_s);
    Fields.bt_del_Caption = Translate(u"Delete"_s);
}

void Tfrm_rep_Manage::Bt_ADDClick()
{
    if (Rep_New_Mode) {
        TDRXQVQuery next;
        next.Name = u"Qry_Max_Rep"_s;
        next.SQL.SetText(u" Select MAX(REP_NO) as MAX_REP FROM ZU_REP_DEF WHERE REP_TYPE=:REP_TYPE AND REP_OBJ_NO=:REP_OBJ_NO"_s);
        Bind_Object(next, Rep_Type, Rep_Obj_No);
        next.Open();
        // Numbers run separately for each type and object: with 1, 2 and 5 stored the next is 6.
        // Gaps are not refilled, but deleting the highest frees its number, so without 5 the next
        // is 3.
        const int rep_no = next.FieldByName(u"MAX_REP"_s).AsInteger() + 1;

        TDRXQVQuery insert;
        insert.Name = u"Qry_Add_Rep"_s;
        insert.SQL.SetText(
            u"Insert Into ZU_REP_DEF (REP_TYPE,REP_OBJ_NO,REP_NO,REP_DESC,REP_NAME,REP_EXCEL_FNAME,REP_START_ROW,"
            "REP_START_COL,REP_RES_GROUP) VALUES (:REP_TYPE,:REP_OBJ_NO,:REP_NO,:REP_DESC,:REP_NAME,:REP_EXCEL_FNAME,"
            ":REP_START_ROW,:REP_START_COL,:REP_RES_GROUP)"_s);
        Bind_Object(insert, Rep_Type, Rep_Obj_No);
        insert.ParamByName(u"REP_NO"_s).SetAsInteger(rep_no);
        Bind_Edits(insert, Fields);
        insert.ExecSQL();

        // Reached when the insert did not throw; after a failure the adding mode and the typed
        // texts remain, so the user can try again.
        Leave_New_Mode();
        Fields.Enabled.bt_new = Fields.Enabled.bt_del = Enable_Btn;
    } else {
        if (!QRY_SELECT_REP.Active() || QRY_SELECT_REP.IsEmpty()) return;
        TDRXQVQuery update;
        update.Name = u"Qry_Update_Rep"_s;
        update.SQL.SetText(
            u"Update ZU_REP_DEF set REP_DESC=:REP_DESC, REP_NAME=:REP_NAME, REP_EXCEL_FNAME=:REP_EXCEL_FNAME, "
            "REP_START_ROW=:REP_START_ROW, REP_START_COL=:REP_START_COL, REP_RES_GROUP=:REP_RES_GROUP "
            "where REP_TYPE=:REP_TYPE AND REP_OBJ_NO=:REP_OBJ_NO AND REP_NO=:REP_NO"_s);
        Bind_Edits(update, Fields);
        Bind_Object(update, Rep_Type, Rep_Obj_No);
        // The key comes from the list's current row, not from the edits, so an update cannot
        // renumber a definition or move it to another object.
        update.ParamByName(u"REP_NO"_s).SetAsInteger(QRY_SELECT_REP.FieldByName(u"REP_NO"_s).AsInteger());
        // Another user may have deleted it since the list was read.
        if (update.ExecSQL() == 0) Show_Or_Log_Msg(Translate(u"Report definition not found"_s));
    }
    // Read again even when the update matched no row, so that a definition deleted elsewhere
    // disappears from the list.
    Reopen_List();
    Show_Fields();
}

void Tfrm_rep_Manage::Bt_DelClick()
{
    if (Rep_New_Mode) {
        // With an empty list there is no definition to go back to, so the edits are cleared and
        // the adding mode stays on. If the user then adds with the cleared numbers, Bind_Edits
        // stores row 1, column 1 and group 0.
        if (QRY_SELECT_REP.IsEmpty()) {
            Fields.Edt_Description.clear();
            Fields.Edt_Name.clear();
            Fields.SELECT_GROUP.clear();
            Fields.Lb_Select_GRoup = Translate(u"Empty"_s);
            Fields.Edt_From_Row.clear();
            Fields.Edt_From_Col.clear();
        } else {
            // Undo ends the adding: the shown definition is back, and a following "Add" would
            // otherwise store it a second time.
            Leave_New_Mode();
            QRY_SELECT_REPAfterScroll();
        }
        Show_Fields();
        return;
    }
    if (!QRY_SELECT_REP.Active() || QRY_SELECT_REP.IsEmpty()) return;
    // The data module, and this manager with it, may be rebuilt while the question is open.
    const QPointer<Tfrm_rep_Manage> self(this);
    if (Current_Ui_Port().Confirm(Translate(u"DELETE Report definitions ?!"_s), TUi_Buttons::Ok_Cancel,
                                  TUi_Icon::Warning) != TUi_Answer::Ok ||
        !self)
        return;
    TDRXQVQuery del;
    del.Name = u"Qry_Delete_Rep"_s;
    del.SQL.SetText(u" DELETE from ZU_REP_DEF  Where REP_TYPE=:REP_TYPE AND REP_OBJ_NO=:REP_OBJ_NO AND REP_NO=:REP_NO"_s);
    Bind_Object(del, Rep_Type, Rep_Obj_No);
    del.ParamByName(u"REP_NO"_s).SetAsInteger(QRY_SELECT_REP.FieldByName(u"REP_NO"_s).AsInteger());
    del.ExecSQL();
    Reopen_List();
    Rep_New_Mode = false;
    Fields.bt_del_Caption = Translate(u"Delete"_s);
    if (!QRY_SELECT_REP.IsEmpty()) {
        Fields.Enabled.bt_del = Enable_Btn;
        Fields.Bt_add_Caption = Translate(u"Update"_s);
    } else {
        Fields.Enabled.bt_del = false;
        // Deleting the last definition leads straight into adding, as opening an empty list does.
        // Rep_New_Mode has to be false by now, or Bt_NewClick would return without doing anything.
        Bt_NewClick();
    }
    Show_Fields();
}

void Tfrm_rep_Manage::Run_Shown(int mode, int copies)
{
    if (!QRY_SELECT_REP.Active() || QRY_SELECT_REP.IsEmpty()) return;
    TRep_Manage_Run run;
    // Both pointers are guarded, so a query destroyed since the opening is passed on as null.
    run.Qry = Rep_Qry.data();
    run.Qry_Det = Rep_Qry_det.data();
    run.By_Sql_Text = !Stg_Desc_Sql.isEmpty();
    run.Sql_Text = Stg_Desc_Sql;
    // The name and number come from the stored row, so unsaved edits do not change which report
    // runs. The output name below is taken from Fields and does follow what is in the window.
    run.Rep_Name = Field_Text(QRY_SELECT_REP, u"REP_NAME"_s);
    run.Rep_Type = Rep_Type;
    run.Obj_No = Rep_Obj_No;
    run.Rep_No = QRY_SELECT_REP.FieldByName(u"REP_NO"_s).AsInteger();
    run.Mode = mode;
    run.Copies = copies;
    run.Output_Name = Fields.Edt_dest;
    Run(run);
}

// Design passes mode 3 with 0 copies, print mode 2 with 1 copy; Run_Shown hands both on unchanged.
void Tfrm_rep_Manage::Bt_DesignClick() { Run_Shown(3, 0); }

void Tfrm_rep_Manage::Bt_PrintClick() { Run_Shown(2, 1); }

void Tfrm_rep_Manage::bt_print_pdfClick()
{
    Print_To_Pdf_Request = true;
    // The request is a flag outside this object. The guard clears it even when the run throws or
    // no definition is shown, so a later ordinary print does not inherit it.
    const auto clear = qScopeGuard([] { Print_To_Pdf_Request = false; });
    Bt_PrintClick();
}

void Tfrm_rep_Manage::Bt_ExeclClick()
{
    // The export needs the object's query already open; it does not open it. The shown definition
    // contributes just the path and the starting row and column.
    if (!Rep_Qry) {
        Show_Or_Log_Msg(Translate(u"Query not Created"_s));
        return;
    }
    if (!Rep_Qry->Active()) {
        Show_Or_Log_Msg(Translate(u"Query not Active"_s));
        return;
    }
    const QString file_name = Trim_Both(Fields.Edt_Excel_File_Path);
    if (file_name.isEmpty()) {
        Show_Or_Log_Msg(Translate(u"No Excel file name"_s));
        return;
    }
    const QString path = Resolve_Path(Native_Path(file_name));
    if (QFile::exists(path) && !QFile::remove(path)) {
        Current_Ui_Port().Show_Message(file_name + Translate(u" is opened. Please close it and try again!"_s));
        return;
    }
    {
        // Creating an empty file shows before the long export whether the path can be written. The
        // inner scope closes it again before QRY_TO_EXCEL uses the same path.
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly)) {
            Current_Ui_Port().Show_Message(file_name + Translate(u" can not be created"_s));
            return;
        }
    }

    // The buttons come back as they were: enabling them all would open editing and design to
    // a user the definition's group keeps out.
    const TRep_Manage_Buttons before = Fields.Enabled;
    const bool edits_before = Fields.Edits_Enabled;
    // The export runs inside this call, so the running state is set, shown and repainted before it
    // starts.
    Fields.Excel_Status = TExcel_Status::Running;
    Enable_All_Controls(false);
    Show_Fields();
    if (Ui) Ui->Repaint();
    // Runs on each way out from here, exceptions included, so a failed export does not leave the
    // window locked.
    const auto done = qScopeGuard([&] {
        Fields.Excel_Status = TExcel_Status::Ready;
        Fields.Enabled = before;
        Fields.Edits_Enabled = edits_before;
        Fields.Pb_Excel_Visible = false;
        Show_Fields();
    });
    const QString description = Get_Qry_Range_Desc(Rep_Qry->SQL.Text());
    // The workbook goes where the empty file was made; a failed export (shown by the export)
    // leaves no empty file behind.
    if (!QRY_TO_EXCEL(*Rep_Qry, path, description, Edit_Int(Fields.Edt_From_Row, 1), Edit_Int(Fields.Edt_From_Col, 1)))
        QFile::remove(path);
}

QString Tfrm_rep_Manage::Export_File_Name() const
{
    const TDateTime today = Date();
    // A description of "Sales: Q1" gives the base "Sales Q1", because the colon is dropped. One
    // made up of forbidden characters alone ends as "Report", the same as an empty one.
    const QString base = Fields.Edt_Description.isEmpty() ? u"Report"_s : Rep_Safe_File_Name(Fields.Edt_Description);
    return base + u'_' + Four_Digit_Year(today) + u'-' + Two_Digit_Month(today) + u'-' + Two_Digit_Day(today) +
           u".xlsx"_s;
}

void Tfrm_rep_Manage::btn_export_excelClick()
{
    // The data module, and this manager with it, may be rebuilt while the dialog is open.
    const QPointer<Tfrm_rep_Manage> self(this);
    // Closes the window on cancel as well as after an export. The pointer is tested before Ui
    // because Ui belongs to an object that may be gone by then.
    const auto close = qScopeGuard([this, self] {
        if (self && Ui) Ui->Close();
    });
    if (!Ui) return;
    const QString chosen = Ui->Ask_Save_File({.Title = u"Save Excel File"_s,
                                              .Folder = Documents_Folder(),
                                              .Filter = u"Excel Workbook (*.xlsx)"_s,
                                              .Default_Suffix = u"xlsx"_s,
                                              .File_Name = Export_File_Name()});
    if (!self || chosen.isEmpty()) return;
    // The chosen name gets the workbook extension whatever was typed: "jan.xls" becomes
    // "jan.xlsx". Bt_ExeclClick reads the path from Fields, so it must be set first; the stored
    // definition is not changed by this.
    Fields.Edt_Excel_File_Path = With_Extension(chosen, u".xlsx"_s);
    Edt_Excel_File_PathChange();
    Bt_ExeclClick();
}

void Tfrm_rep_Manage::Bt_DescicionClick()
{
    if (Ui && Rep_Qry) Ui->Show_Decision(*Rep_Qry);
}

void Tfrm_rep_Manage::Edt_Excel_File_PathDblClick()
{
    if (!Ui) return;
    const QPointer<Tfrm_rep_Manage> self(this);
    const QString chosen = Ui->Ask_Open_File({.Title = QString(),
                                              .Folder = QString(),
                                              .Filter = u"Excel Workbook (*.xlsx);;All files (*)"_s,
                                              .Default_Suffix = u"xlsx"_s,
                                              .File_Name = Fields.Open_Dialog_File});
    if (!self || chosen.isEmpty()) return;
    // The path stays in the edit until the definition is added or updated; a scroll or reopening
    // of the list before that brings back the stored one. Cancelling the dialog changes nothing.
    Fields.Edt_Excel_File_Path = chosen;
    Fields.Open_Dialog_File = chosen;
    Edt_Excel_File_PathChange();
}

void Tfrm_rep_Manage::Edt_Excel_File_PathChange()
{
    // Just the status picture follows the path here. Bt_Execl keeps the state last given by the
    // scroll handler or Bt_NewClick.
    Fields.Excel_Status = Fields.Edt_Excel_File_Path.isEmpty() ? TExcel_Status::No_File : TExcel_Status::Ready;
    Show_Fields();
}

void Tfrm_rep_Manage::Bt_ExitClick()
{
    if (Ui) Ui->Close();
}

void Tfrm_rep_Manage::Build_Rep_Qry_from_Stg(const TStg_Values& grid)
{
    Rep_Stg = grid;
    // The run number is the time of day as a fraction of a day, scaled: noon is 0.5 and gives
    // 50000000. It does not exceed 100000000, which fits an int, and it moves on by one about
    // every 0.86 ms.
    Stg_User_No = static_cast<int>(Round(Time_Of(Now()) * 100000000.0));
    {
        TScoped_Transaction tx(*Main_Db_Object);
        TDRXQVQuery del;
        del.Name = u"Qry_Stg_Delete"_s;
        // The number depends on the time of day alone, so it can come back on another day. Rows
        // still stored under it are removed first, or the query would return them along with the
        // new ones.
        del.SQL.SetText(u" Delete From ZU_STRING_GRID  Where USER_NO=:USER_NO"_s);
        del.ParamByName(u"USER_NO"_s).SetAsInteger(Stg_User_No);
        del.ExecSQL();
        TDRXQVQuery insert;
        insert.Name = u"Qry_Stg_Insert"_s;
        insert.SQL.SetText(u" Insert Into ZU_STRING_GRID (USER_NO,LINE_NO) VALUES(:USER_NO,:LINE_NO)"_s);
        // Just the line numbers are stored, three rows giving 1, 2 and 3. The cells stay in
        // Rep_Stg and reach the query through its calculated fields.
        for (int line = 1; line <= grid.Rows.size(); ++line) {
            insert.ParamByName(u"USER_NO"_s).SetAsInteger(Stg_User_No);
            insert.ParamByName(u"LINE_NO"_s).SetAsInteger(line);
            insert.ExecSQL();
        }
        tx.Commit();
    }

    auto q = std::make_unique<TDRXQVQuery>();
    q->Name = u"Rep_Stg_Qry"_s;
    q->SQL.SetText(u"Select * from ZU_STRING_GRID WHERE USER_NO=:USER_NO"_s);
    q->ParamByName(u"USER_NO"_s).SetAsInteger(Stg_User_No);
    for (int c = 0; c < grid.Header.size(); ++c) {
        const QString name = u"Col_"_s + QString::number(c);
        q->Add_Calculated_Field(name, TField_Class::Text, 50);
        Set_Calc_Field_Label(*q, name, grid.Header.at(c));
    }
    // Set before Open so that the rows read by it already get their cells. The handler captures
    // this, and the manager owns the query through stg_qry_, so the query does not outlive it.
    q->OnCalcFields = [this](TDRXQVQuery& data_set) { StgCalcFields(data_set); };
    q->Open();
    for (int c = 0; c < grid.Header.size(); ++c) q->FieldByName(u"Col_"_s + QString::number(c)).Tag = c + 1;
    // The query of the previous opening goes now: nothing runs on it any more.
    stg_qry_ = std::move(q);
    // Replacing stg_qry_ destroys the earlier query and clears a Rep_Qry that pointed to it, so
    // Rep_Qry is set afterwards. If building fails before that, the earlier query is still in
    // place.
    Rep_Qry = stg_qry_.get();
}

void Tfrm_rep_Manage::StgCalcFields(TDRXQVQuery& data_set)
{
    const int row = data_set.FieldByName(u"LINE_NO"_s).AsInteger() - 1;
    const QStringList cells = row >= 0 && row < Rep_Stg.Rows.size() ? Rep_Stg.Rows.at(row) : QStringList();
    for (int c = 0; c < Rep_Stg.Header.size(); ++c)
        data_set.FieldByName(u"COL_"_s + QString::number(c)).SetAsString(cells.value(c));
}

void Install_Rep_Manage_Hooks()
{
    // The manager is looked up at each call rather than captured, so the hook still works after
    // the manager has been rebuilt. With none alive the caller gets an exception.
    Set_Report_Manage_Hook([](const QString& rep_type, int obj_no, TDRXQVQuery* qry, TDRXQVQuery* qry_det) {
        Tfrm_rep_Manage* manager = Rep_Manage();
        if (!manager) throw EDrxError(u"The report manager is not created"_s);
        manager->Report_Manage(rep_type, obj_no, qry, qry_det);
    });
    Set_Table_Report_Hook([](int TableId, int Mode, const QString& Rep_Desc, QVariantList& Params) {
        Prepare_And_Execute_Table_Report(TableId, Mode, Rep_Desc, Params);
    });
}
