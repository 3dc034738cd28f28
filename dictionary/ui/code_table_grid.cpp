/*
 * Puts the lines of a code table on screen, either as a grid with an entry panel beside it or as
 * the entry panel of one line. Both paths work through shared state: the kind rows loaded in
 * dm_Kind, the lines in Dm_Values->QryValues and the global reading direction. For the grid, a
 * plan is worked out from the table's grid kind, its columns go into the grid, and its remaining
 * fields become controls on the panel. For one line, the old lists and controls are freed, the
 * detail kind is opened, and two info lists are built in its place. The designer variants take the
 * same steps on a scroll box and add the design handlers.
 */
#include "dictionary/ui/code_table_grid.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_tables.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/grid_plan.h"
#include "dictionary/metadata/packed_calc_fields.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/info_panel.h"
#include "dictionary/ui/panel_ctrls.h"
#include "dictionary/ui/screen_layout.h"
#include "dictionary/ui/tbl_grids.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/data_controls.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {


// Called first by the grid routines, so a missing module raises before a grid or panel has been
// touched.
void Require_Modules()
{
    if (!Dm_Values) throw EDrxError(u"Code table: the dictionary module Dm_Values does not exist"_s);
    if (!dm_Kind) throw EDrxError(u"Code table: the kind module dm_Kind does not exist"_s);
}

// Stores the table's direction without surrounding blanks, so that later comparisons with "H" and
// "E" match padded column values. The file flag is asked for after that, in the same call, so the
// two globals change together.
void Take_Lang_Direction(int table_id)
{
    Grid_Lang_Direction = Trim_Both(Get_Tbl_Lang_Direction(table_id));
    Grid_Hebrew_Tran_File = Is_Hebrew_Tran_File();
}

// Reads whichever row QryKnFld stands on, so the caller must have located the definition first.
QString Def_Str(const QString& column)
{
    return Trim_Right(dm_Kind->QryKnFld.FieldByName(column).AsString());
}

// The field a panel edit of the current definition shows in the lines' query.
QString Code_Field_Of_Current_Def(bool is_select)
{
    const QString name = Def_Str(u"FIELDNAME"_s);
    if (!is_select) return name;
    // The name of the description field depends on the field type, so the type goes along with
    // both names.
    return Values_Companion_Name(dm_Kind->QryKnFld.FieldByName(u"FIELDTYPEID"_s).AsInteger(), name,
                                 Def_Str(u"SELECTFIELDNAME"_s));
}

// The control factories take no definition as an argument; they read the current row of QryKnFld.
// Locate must therefore come before the factory call, and a field that is no longer in the kind
// raises instead of building a control from the wrong row.
void Make_Plan_Ctrl(QWidget* panel, const TPlan_Ctrl& c)
{
    if (!dm_Kind->QryKnFld.Locate(u"FIELDID"_s, {c.Field_Id}))
        throw EDrxError(u"Code table: field "_s + QString::number(c.Field_Id) + u" of the grid kind is gone"_s);
    // The flags stand for select, check, table, date and time, in that order. Radio_Group and Edit
    // both pass no flag at all: Create_Code_Field_Ctrl tells them apart by the type id of the
    // located row.
    switch (c.Kind) {
    case TPlan_Ctrl_Kind::Sub_Table_Button: Create_Code_Field_Ctrl(panel, false, false, true, false, false); break;
    case TPlan_Ctrl_Kind::Date_And_Time: Create_Code_Field_Ctrl(panel, false, false, false, true, true); break;
    case TPlan_Ctrl_Kind::Date: Create_Code_Field_Ctrl(panel, false, false, false, true, false); break;
    case TPlan_Ctrl_Kind::Time: Create_Code_Field_Ctrl(panel, false, false, false, false, true); break;
    case TPlan_Ctrl_Kind::Check_Box: Create_Code_Field_Ctrl(panel, false, true, false, false, false); break;
    case TPlan_Ctrl_Kind::Select_Edit: Create_Code_Field_Ctrl(panel, true, false, false, false, false); break;
    case TPlan_Ctrl_Kind::Radio_Group:
    case TPlan_Ctrl_Kind::Edit: Create_Code_Field_Ctrl(panel, false, false, false, false, false); break;
    }
}

// A direction other than "H" or "E" leaves the widget as it is.
void Apply_Reading_Direction(QWidget* w, const QString& lang)
{
    if (lang == u"H"_s) w->setLayoutDirection(Qt::RightToLeft);
    else if (lang == u"E"_s) w->setLayoutDirection(Qt::LeftToRight);
}

// Builds an entry from the kind's own row, composing the geometry columns from a prefix: "CODE"
// reads CODETOP, CODELEFT and so on, "CODELABEL" reads CODELABELTOP. The font columns do not
// follow that pattern, so they come in as full names.
std::unique_ptr<TInfo> Kind_Entry(const TDRXQVQuery& kind, int kind_id, const QString& field_name,
                                  const QString& label, int type, const QString& text, const QString& data_prefix,
                                  const QString& label_prefix, const QString& font_column,
                                  const QString& label_font_column)
{
    const auto i = [&](const QString& column) { return kind.FieldByName(column).AsInteger(); };
    auto info = std::make_unique<TInfo>();
    info->FIELDNAME = field_name;
    info->FIELDDISPLAYLABEL = label;
    info->FIELDTYPEID = type;
    info->text = text;
    info->KindId = kind_id;
    // The entry comes from the kind row and not from a field definition, so it carries no field
    // id.
    info->FieldId = 0;
    info->Top = i(data_prefix + u"TOP"_s);
    info->Left = i(data_prefix + u"LEFT"_s);
    info->height = i(data_prefix + u"HEIGHT"_s);
    info->wIDth = i(data_prefix + u"WIDTH"_s);
    info->Font = i(font_column);
    info->LABELTOP = i(label_prefix + u"TOP"_s);
    info->LABELLEFT = i(label_prefix + u"LEFT"_s);
    info->LABELHEIGHT = i(label_prefix + u"HEIGHT"_s);
    info->LABELWIDTH = i(label_prefix + u"WIDTH"_s);
    info->LABELFONT = i(label_font_column);
    return info;
}

}  // namespace

TDataSource* SrcQryValues()
{
    if (!Dm_Values) return nullptr;
    const QString name = u"SrcQryValues"_s;
    // The source is looked up by name on each call rather than kept in a static pointer, which
    // would dangle once the module and its children are destroyed.
    if (auto* source = Dm_Values->findChild<TDataSource*>(name, Qt::FindDirectChildrenOnly)) return source;
    auto* source = new TDataSource(Dm_Values, &Dm_Values->QryValues);
    // Without this name the next call would not find the source and would make a second one.
    source->setObjectName(name);
    return source;
}

void Prepare_Code_Table_Grid(TDBGrid* grid, QWidget* window, QWidget* panel, int table_id)
{
    Require_Modules();
    // 1.
    Take_Lang_Direction(table_id);

    // 2.
    Ev_Tbl_Grid_TitleClick = Ev_DBGrid1TitleClick;
    Connect_Grid_Handlers(grid, Ev_Tbl_Grid_TitleClick);
    grid->Tab_Between_Cells = false;
    // Tab_Between_Cells is a plain field, so the options are applied after it has been set.
    grid->Apply_Options();

    // 3.
    Setup_Kind_Form(Get_Tbl_Grid_Kind(table_id), window, panel, grid);

    // 4.
    Build_Code_Table_Grid(table_id, grid, panel);
    Show_Grid_Triple(window, panel, grid);
    Show_Entry_Container(panel, grid);
}

void Build_Code_Table_Grid(int table_id, TDBGrid* grid, QWidget* panel)
{
    Require_Modules();
    TDataSource* source = SrcQryValues();
    grid->Set_DataSource(source);
    const TGrid_Plan plan = Apply_Code_Table_Plan(table_id);

    // A rebuild starts from an empty set; otherwise the columns of the earlier table would stay in
    // front.
    grid->Columns.clear();
    for (const TPlan_Column& c : plan.Columns) {
        TGrid_Column column;
        column.FieldName = c.Field_Name;
        column.Title_Caption = c.Title;
        // A plan width of 0 or less keeps the default width of TGrid_Column.
        if (c.Width > 0) column.Width = c.Width;
        column.Visible = c.Visible;
        grid->Columns.push_back(column);
    }
    grid->Reset_Column_Order();
    grid->Apply_Columns();

    // The fields take their titles (reports show them).
    TDRXQVQuery& lines = Dm_Values->QryValues;
    // A calculated field that the reopened query does not have is skipped without an error.
    for (const TPlan_Calc_Field& f : plan.Calc_Fields)
        if (TField* field = lines.FindField(f.Name)) field->SetDisplayLabel(f.Title);

    if (panel) {
        // The panel's own default-value and must lists take what its controls add.
        const TPanel_Lists_Scope lists(panel);
        // Each control moves QryKnFld to its own definition, so afterwards the query stands on the
        // last control's row, not where it stood before.
        for (const TPlan_Ctrl& c : plan.Ctrls) Make_Plan_Ctrl(panel, c);
    }
    grid->setVisible(true);
}

// The order of the tests decides when several flags are set: table wins over date and time, those
// over check, and check over select. The check box and the radio group return without a label
// control, while the edits and pickers get one built from the same current row.
QWidget* Create_Code_Field_Ctrl(QWidget* panel, bool is_select, bool is_check, bool is_table, bool is_date,
                                bool is_time)
{
    if (!dm_Kind) throw EDrxError(u"Code table: the kind module dm_Kind does not exist"_s);
    TDataSource* source = SrcQryValues();
    if (is_table) return Create_Button_Ctrl(panel, panel, source);
    if (is_date && is_time) {
        QWidget* made = Create_Date_And_Time_Ctrl(panel, panel, source);
        Create_Label_Ctrl(panel, panel, source);
        return made;
    }
    if (is_date || is_time) {
        QWidget* made = Create_Date_Or_Time_Ctrl(panel, panel, source, is_date);
        Create_Label_Ctrl(panel, panel, source);
        return made;
    }
    if (is_check) return Create_Check_Ctrl(panel, panel, source);
    if (!is_select && dm_Kind->QryKnFld.FieldByName(u"FIELDTYPEID"_s).AsInteger() == 13)
        return Create_Radio_Ctrl(panel, panel, source);

    // The lines' query has one field per definition (and one for its description) whatever
    // the type, not the table queries' names the factories bind: made unbound, then bound.
    TDBEdit* edit = is_select ? Create_Select_Ctrl(panel, panel, nullptr) : Create_Calc_Field_Ctrl(panel, panel, nullptr);
    // While the edit was made with a null source, the factory skipped its field check and
    // Get_Field_Color answered white. The name it bound is replaced here by the one the lines'
    // query uses.
    edit->Set_DataSource(source);
    edit->Set_DataField(Code_Field_Of_Current_Def(is_select));
    if (is_select) Create_Select_Label_Ctrl(panel, panel, source);
    else Create_Label_Ctrl(panel, panel, source);
    return edit;
}

void Show_Code_Line_Panel(QWidget* panel, int table_id, int line_id, const QString& description, const QString& data,
                          std::unique_ptr<TInfo_List>& code_list, std::unique_ptr<TInfo_List>& field_list)
{
    if (!dm_Kind) throw EDrxError(u"Code table: the kind module dm_Kind does not exist"_s);
    // 1.
    const int kind = Get_Tbl_Detail_Kind(table_id);
    // Runs after the detail kind has been read, so a table without one raises while the old panel
    // and globals are still intact.
    Take_Lang_Direction(table_id);

    // The panel shows one line: what an earlier line built goes.
    Free_Info_List(code_list.get());
    code_list.reset();
    Free_Info_List(field_list.get());
    field_list.reset();
    Free_Child_Ctrls(panel);

    // 2.
    Open_Kind(kind);
    // The geometry comes from the kind just opened, so Open_Kind has to run first.
    Apply_Form_Geometry(panel);

    // 3.
    Build_Code_Desc_Info_List(kind, panel, line_id, false, code_list, description);
    field_list = Load_Kind_Info_List(kind, data, panel, false, true);

    // 4.
    panel->raise();
    panel->setVisible(true);
    Apply_Reading_Direction(panel, Grid_Lang_Direction);
}

void Build_Code_Desc_Info_List(int kind, QWidget* parent, int line_id, bool design,
                               std::unique_ptr<TInfo_List>& list, const QString& description)
{
    Free_Info_List(list.get());
    list = std::make_unique<TInfo_List>();
    // The kind is opened here as well, so the routine also works for a caller that has not loaded
    // it.
    Open_Kind(kind);
    const TDRXQVQuery& k = dm_Kind->QryKind;

    // LINEID must stay the first entry: Check_Code_Info takes the code from position 0.
    list->Add(u"LINEID"_s, Kind_Entry(k, kind, u"LINEID"_s, u"Code"_s, 1, QString::number(line_id), u"CODE"_s,
                                      u"CODELABEL"_s, u"CODECFONT"_s, u"CODECLABELFONT"_s));
    std::unique_ptr<TInfo> desc = Kind_Entry(k, kind, u"DESCRIPTION"_s, u"DESCRIPTION"_s, 4, description,
                                             u"DESCRIPTION"_s, u"DESCLABEL"_s, u"DESCRIPTIONCFONT"_s,
                                             u"DESCRIPTIONCLABELFONT"_s);
    desc->HEBREW_ENABLED = Trim_Right(k.FieldByName(u"HEBREW_ENABLED"_s).AsString());
    list->Add(u"DESCRIPTION"_s, std::move(desc));

    // The controls are built once both entries are in the list, from tab position 0.
    Build_Var_Panel(parent, *list, 0, design, {}, {});
}

bool Check_Code_Info(const TInfo_List* list)
{
    if (!list) {
        Show_Or_Log_Msg(u"Info List Not Assigned"_s);
        return false;
    }
    // An empty list is treated like an empty code, which the validation lets through.
    const TInfo* code = list->Count() > 0 ? list->Object(0) : nullptr;
    return Validate_Info_Value(1, code ? Info_Value_Text(*code) : QString());
}

void Prepare_Code_Table_Grid_Design(TDBGrid* grid, QWidget* window, QWidget* panel, int table_id)
{
    Require_Modules();
    Setup_Design_Grid_Form(Get_Tbl_Grid_Kind(table_id), window, panel, grid);
    // Falls back to the panel itself when it has no scroll box; in that case no design handlers
    // are set here.
    QWidget* box = panel ? panel->findChild<TScrollBox*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    Build_Code_Table_Grid(table_id, grid, box ? box : panel);
    if (box) Set_Ctrls_Design_Handlers(box, true);
    Show_Grid_Triple(window, panel, grid);
}

void Show_Code_Line_Panel_Design(QWidget* panel, int table_id, int line_id, const QString& description,
                                 const QString& data, std::unique_ptr<TInfo_List>& code_list,
                                 std::unique_ptr<TInfo_List>& field_list)
{
    if (!dm_Kind) throw EDrxError(u"Code table: the kind module dm_Kind does not exist"_s);
    const int kind = Get_Tbl_Detail_Kind(table_id);
    Grid_Lang_Direction = Trim_Both(Get_Tbl_Lang_Direction(table_id));
    // Compares the trimmed direction itself instead of asking Is_Hebrew_Tran_File, so "H " gives
    // true and "E" or an empty text false.
    Grid_Hebrew_Tran_File = Grid_Lang_Direction == u"H"_s;

    Free_Info_List(code_list.get());
    code_list.reset();
    Free_Info_List(field_list.get());
    field_list.reset();
    // Clears the earlier design surface too, before a new one is created on the panel.
    Free_Child_Ctrls(panel);

    Open_Kind(kind);
    Apply_Form_Geometry(panel);
    TScrollBox* box = Create_Design_ScrollBox(panel, false);
    // The controls go on the scroll box, while geometry, visibility and reading direction are set
    // on the panel around it.
    Build_Code_Desc_Info_List(kind, box, line_id, true, code_list, description);
    field_list = Load_Kind_Info_List(kind, data, box, true, true);
    Set_Ctrls_Design_Handlers(box, true);

    panel->raise();
    panel->setVisible(true);
    Apply_Reading_Direction(panel, Grid_Lang_Direction);
}
