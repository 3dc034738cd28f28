/*
 * Carries out what a user does to rows of a table view: opening or printing sub-tables, deleting,
 * asking parameters again and opening windows on a row's object. Sub-table work starts from a
 * ZUKNFLDDEF row, whose SELECTID leads to the definition to show and whose LOOKUP_SQL_1 is turned
 * into parameter values from the current row of the caller's query. The functions keep no state of
 * their own but rely on the globals Current_User, Dm_Values, Tbl_Sql_Info_List and Debug_Mode. A
 * caller must therefore have its query open and on the intended row before calling.
 */
#include "dictionary/views/view_tbl_actions.h"

#include "dictionary/engine/shared_lists.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/rules/frm_view_tbl_rules.h"
#include "dictionary/runtime/batch_tables.h"
#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/table_query.h"
#include "dictionary/runtime/totals.h"
#include "dictionary/views/frm_data.h"
#include "dictionary/views/frm_exec_sql.h"
#include "dictionary/views/frm_get_tbl_params.h"
#include "dictionary/views/frm_sort_group_entry_obj.h"
#include "foundation/db/debug_query.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/db/vars_array.h"
#include "foundation/log/debug_messages.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/std_controls.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QWidget>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What a sub-table field definition (ZUKNFLDDEF) gives.
struct TSub_Table_Field {
    // The TABLEID of the sub-table; with REPORTP it also selects the report, as REP_OBJ_NO and
    // REP_NO in ZU_REP_DEF.
    int SELECTID = 0;
    QString LOOKUP_SQL_1;
    int REPORTP = 0;
    int SELECTTOP = 0;
    int SELECTLEFT = 0;
    int SELECTHEIGHT = 0;
    int SELECTWIDTH = 0;
};

// A missing row gives nullopt rather than a struct of zeros, so callers can stop instead of going
// on with definition 0.
std::optional<TSub_Table_Field> Read_Sub_Table_Field(int kind, int field)
{
    TDRXQVQuery q;
    q.SQL.SetText(u" Select * from ZUKNFLDDEF WHERE KINDID=:KINDID AND FIELDID=:FIELDID"_s);
    q.ParamByName(u"KINDID"_s).SetAsInteger(kind);
    q.ParamByName(u"FIELDID"_s).SetAsInteger(field);
    q.Open();
    if (q.IsEmpty()) return std::nullopt;
    auto i = [&q](const QString& name) { return q.FieldByName(name).AsInteger(); };
    return TSub_Table_Field{.SELECTID = i(u"SELECTID"_s),
                            .LOOKUP_SQL_1 = q.FieldByName(u"LOOKUP_SQL_1"_s).AsString(),
                            .REPORTP = i(u"REPORTP"_s),
                            .SELECTTOP = i(u"SELECTTOP"_s),
                            .SELECTLEFT = i(u"SELECTLEFT"_s),
                            .SELECTHEIGHT = i(u"SELECTHEIGHT"_s),
                            .SELECTWIDTH = i(u"SELECTWIDTH"_s)};
}

// TABLETYPE, TABLEDESCRIPTION and KINDID of a definition (empty and 0 when it does not exist).
struct TSub_Table_Def {
    QString TABLETYPE;
    QString TABLEDESCRIPTION;
    int KINDID = 0;
};

// A missing definition leaves TABLETYPE empty, which Open_Sub_Table treats as an ordinary table
// with KINDID 0.
TSub_Table_Def Read_Sub_Table_Def(int table)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"Select * from ZUTBLDEf WHERE TABLEID=:TABLEID"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(table);
    q.Open();
    if (q.IsEmpty()) return {};
    return {.TABLETYPE = q.FieldByName(u"TABLETYPE"_s).AsString(),
            .TABLEDESCRIPTION = q.FieldByName(u"TABLEDESCRIPTION"_s).AsString(),
            .KINDID = q.FieldByName(u"KINDID"_s).AsInteger()};
}

// REP_NAME of the table report of a sub-table; empty without one.
QString Sub_Table_Report_Name(int table, int report)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"Select * from ZU_REP_DEF WHERE REP_TYPE = 'T' and REP_OBJ_NO = :OBJ and REP_NO = :REP"_s);
    q.ParamByName(u"OBJ"_s).SetAsInteger(table);
    q.ParamByName(u"REP"_s).SetAsInteger(report);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(u"REP_NAME"_s).AsString();
}

// An empty name gives 0 without touching the row; a name that is given is looked up in the query.
int Row_Int(TDRXQVQuery& row, const QString& field_name)
{
    return field_name.isEmpty() ? 0 : row.FieldByName(field_name).AsInteger();
}

// Only Yes counts as consent; any other answer leaves the data as it is.
bool Ask_Delete()
{
    return Current_Ui_Port().Confirm(u"Delete The Record?!"_s, TUi_Buttons::Yes_Cancel) == TUi_Answer::Yes;
}

}  // namespace

void Open_Sub_Table(int kind, int field, int table, TDRXQVQuery& dataset)
{
    // 1, 2.
    const std::optional<TSub_Table_Field> sub = Read_Sub_Table_Field(kind, field);
    if (!sub) return;
    const TSub_Table_Def def = Read_Sub_Table_Def(sub->SELECTID);

    // 3.
    QVariantList vars;
    // Built before the type is examined because all three ways of opening need the values. Note
    // that table is the definition dataset shows, not the sub-table's SELECTID.
    Build_Vars_Array(sub->LOOKUP_SQL_1, table, dataset, vars);

    // 4.
    if (def.TABLETYPE.toUpper() != u"EXEC SQL"_s) {
        // The type is compared in upper case, so "Exec Sql" does not come here but every type
        // other than that statement type does.
        Current_Ui_Port().Show_Table_View({.Tbl_Def_No = sub->SELECTID,
                                           .db_Id = def.KINDID,
                                           .Var_Arr = vars,
                                           .Qbf_Before = false,
                                           .Special_Top = sub->SELECTTOP,
                                           .Special_Left = sub->SELECTLEFT,
                                           .Special_Width = sub->SELECTWIDTH,
                                           .Special_Height = sub->SELECTHEIGHT});
        return;
    }

    // 5.
    if (Current_User != 0) {
        // Declining also ends at the return below, so a user other than 0 does not reach the
        // dialog with the visible SQL.
        if (Current_Ui_Port().Confirm(Translate(u"Are You Sure ?!"_s), TUi_Buttons::Ok_Cancel) == TUi_Answer::Ok)
            Exec_Tbl_Sql(def.KINDID, sub->SELECTID, vars);
        return;
    }

    // 6. The dialog releases itself when it closes.
    auto* dialog = new Tfrm_Exec_Sql();
    // All fields are set before exec(), which blocks until the dialog closes; the pointer must not
    // be used after that.
    dialog->Var_Arr = vars;
    dialog->Tbl_Def_No = sub->SELECTID;
    dialog->Db_Id = def.KINDID;
    dialog->Visible_Sql = true;
    dialog->lb_Sql_Descriptiom->Set_Caption(def.TABLEDESCRIPTION);
    dialog->exec();
}

void Print_Marked_Sub_Tables(TDRXQVQuery& MyQry, QWidget* Pn3, int Tbl_Def_No)
{
    if (!Pn3 || !MyQry.Active()) return;

    // The marked buttons' sub-tables, read once for all rows.
    struct TMarked {
        TSub_Table_Field field;
        QString REP_NAME;
    };
    std::vector<TMarked> marked;
    // Only direct children of the panel are searched, so a button nested in another container is
    // not printed. A button whose name does not parse, or whose field definition is gone, is
    // skipped and the others still print.
    for (QPushButton* button : Pn3->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!Has_Print_Mark(button->text())) continue;
        int kind = 0;
        int field = 0;
        if (!Parse_Sub_Table_Button(button->objectName(), kind, field)) continue;
        const std::optional<TSub_Table_Field> sub = Read_Sub_Table_Field(kind, field);
        if (!sub) continue;
        marked.push_back({*sub, Sub_Table_Report_Name(sub->SELECTID, sub->REPORTP)});
    }
    if (marked.empty()) return;

    // The loop moves the caller's own query and does not return to the row that was current
    // before. Reports come out row by row: 3 rows with 2 marked buttons run 6 reports, both for
    // row one first.
    MyQry.First();
    const int rows = MyQry.RecordCount();
    for (int i = 0; i < rows; ++i) {
        for (const TMarked& m : marked) {
            QVariantList vars;
            Build_Vars_Array(m.field.LOOKUP_SQL_1, Tbl_Def_No, MyQry, vars);
            Run_Table_Report(m.field.SELECTID, 0, m.REP_NAME, vars);
        }
        MyQry.Next();
    }
}

bool Delete_Db_Row(TDRXQVQuery& MyQry)
{
    if (!Ask_Delete()) return false;
    // An error here leaves the function as an exception, so true is returned only after Delete()
    // has come back.
    MyQry.Delete();
    return true;
}

bool Delete_Tran_Line(int Tbl_Def_No)
{
    if (!Ask_Delete()) return false;
    // Without Dm_Values, an open query or a current line, has_row is false and the || below stops
    // there, so the null pointer is not followed. The line id is copied out because it is needed
    // for both the search and the delete.
    TDRXQVQuery* lines = Dm_Values ? &Dm_Values->QryValues : nullptr;
    const bool has_row = lines && lines->Active() && !lines->IsEmpty();
    const int line_id = has_row ? lines->FieldByName(u"LINEID"_s).AsInteger() : 0;
    if (!has_row || !Dm_Values->FindValuesRecordBySql(Tbl_Def_No, line_id, QString(), QString())) {
        Show_Or_Log_Msg(u"Can Not Find The Record !"_s);
        return false;
    }
    // The delete goes by id, not through QryValues, so the lines have to be read again for the
    // deleted one to disappear.
    Delete_Values_Line(Tbl_Def_No, line_id);
    Dm_Values->ExecQryValues(Tbl_Def_No);
    return true;
}

bool Show_Params_Form(TFrm_Get_Tbl_Params& dialog, int Db_id, int TableId, const QString& SqlText,
                      QVariantList& vars)
{
    // result_vars starts with the same values as start_vars, so it holds the old answers until the
    // dialog changes it. The caller's vars are written only after acceptance.
    dialog.TblDEfId = TableId;
    dialog.Db_id = Db_id;
    dialog.SqlText = SqlText;
    dialog.start_vars = vars;
    dialog.result_vars = vars;
    if (dialog.Show_Modal() != QDialog::Accepted) return false;
    vars = dialog.result_vars;
    return true;
}

bool Ask_Params_Again(TDRXQVQuery& MyQry, TParams_Again& p, TFrm_Get_Tbl_Params& dialog)
{
    if (!Tbl_Sql_Info_List) return false;
    // The cache is keyed by definition and user together, so an entry made for another user is not
    // found.
    const auto entry = Tbl_Sql_Info_List->find(TTbl_Sql_Info_Key{p.Tbl_Def_No, Current_User});
    if (entry == Tbl_Sql_Info_List->end() || !entry->second) return false;

    // Work is done on a copy: cancelling, or a failure to build the SQL, leaves p.Var_Arr with the
    // previous values.
    QVariantList vars = p.Var_Arr;
    if (!Show_Params_Form(dialog, MyQry.GetDatabaseNumber(), p.Tbl_Def_No, entry->second->SqlText, vars))
        return false;

    if (p.Tbl_build_no > 0) Save_Total_Res(p.Tbl_build_no, vars);

    // As the grid build prepares it; the query's record, and so its grid, stay.
    MyQry.Close();
    // MyQry is already closed here, so a false result leaves it closed, while totals saved above
    // stay saved.
    if (!BuildSqlTable(MyQry, p.Tbl_Def_No, false, vars, p.FinalConditions)) return false;
    if (!p.Range_Marker.isEmpty()) MyQry.SQL.SetText(MyQry.SQL.Text() + u" /*O_"_s + p.Range_Marker + u"_O*/"_s);
    p.Var_Arr = vars;
    try {
        // p.Var_Arr already holds the new answers at this point and keeps them even when opening
        // fails.
        MyQry.Open();
    } catch (const std::exception&) {
        Show_Or_Log_Msg(MyQry.SQL.Text());
        return false;
    }
    return true;
}

QWidget* Open_Object_Data(int object_type, const QString& branch_field, const QString& number_field,
                          TDRXQVQuery& row, int tbl_view_id)
{
    // Both columns are read before the window is created, so an error in a read leaves no window
    // behind.
    const int branch = Row_Int(row, branch_field);
    const int number = Row_Int(row, number_field);
    auto* window = new TFRM_DATA();
    window->Obj_TYPE = object_type;
    window->Obj_BRANCH = branch;
    window->Obj_number = number;
    window->Tbl_View_ID = tbl_view_id;
    window->show();
    return window;
}

QWidget* Open_Object_Sort(int object_type, const QString& branch_field, const QString& number_field,
                          TDRXQVQuery& row)
{
    // Read first for the same reason as in Open_Object_Data: a failing column must not leave an
    // unshown window.
    const int branch = Row_Int(row, branch_field);
    const int number = Row_Int(row, number_field);
    auto* window = new TFRM_SORT_GROUP_ENTRY_OBJ();
    window->OBJ_TYPE = object_type;
    window->Obj_BRANCH = branch;
    window->Obj_Number = number;
    window->show();
    return window;
}

void Show_Details_Query(TDRXQVQuery* My_dtl_qry)
{
    if (!My_dtl_qry || !My_dtl_qry->Active()) return;
    // The old mode is captured by value and the guard is set before the change, so every way out
    // restores it.
    const int kept = Debug_Mode;
    const auto restore = qScopeGuard([kept] { Debug_Mode = kept; });
    Debug_Mode = 0;
    Debug_Show_Query(*My_dtl_qry);
}
