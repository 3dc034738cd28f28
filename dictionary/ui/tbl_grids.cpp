/*
 * Builds a table's query and the widgets that show it from the dictionary's definitions: a line
 * grid, a grid of panels, or a panel being designed. The entry points find the grid kind of the
 * table, place the widgets and call a builder, which files a record in Tbl_Obj_List under a new
 * tag, has the SQL built and makes the columns or controls. dm_Kind and Dm_Values are shared
 * cursors, so each read depends on the kind or table loaded last. When the SQL cannot be built,
 * the record and its tags are taken back and the result is false.
 */
#include "dictionary/ui/tbl_grids.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/grid_col_fields.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/runtime/qbf_range_desc.h"
#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/table_query.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/grid_drawing.h"
#include "dictionary/ui/kind_panels.h"
#include "dictionary/ui/panel_ctrls.h"
#include "dictionary/ui/screen_layout.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/log/debug_messages.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_setup.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// The direction code of the table built last, "H" or "E" where one is set; the design functions
// leave it as it was.
QString Grid_Lang_Direction;
bool Grid_Hebrew_Tran_File = false;

namespace {

// What a grid must remember between opens of its query is kept in properties on the grid, so the
// handler connected once by Follow_Query_Opens reads the values of the latest build.
constexpr const char* Design_Property = "qv_tbl_grid_design";
constexpr const char* Fields_Query_Property = "qv_tbl_grid_fields_query";
constexpr const char* Field_Ids_Property = "qv_tbl_grid_field_ids";
constexpr const char* Handler_Context_Name = "qv_tbl_grid_handlers";
// Rows a line grid's query reads at its open: more than a screen; the grid reads the others.
constexpr int Grid_First_Rows = 200;

// A new child that carries a grid's handlers of this build; the previous build's go with theirs.
QObject* Fresh_Handler_Context(QWidget* grid)
{
    // Deleting the old context disconnects its lambdas; without this a rebuilt grid would answer
    // one title click twice. On the first build there is nothing to find, and deleting null does
    // nothing.
    delete grid->findChild<QObject*>(QString::fromLatin1(Handler_Context_Name), Qt::FindDirectChildrenOnly);
    auto* context = new QObject(grid);
    context->setObjectName(QString::fromLatin1(Handler_Context_Name));
    return context;
}

// No exception leaves a grid's handler.
template <typename F>
void Run_Grid_Handler(F&& f)
{
    // Qt does not support exceptions thrown out of a slot, so they end here as a message.
    try {
        f();
    } catch (const std::exception& e) {
        Show_Or_Log_Msg(Exception_Text(e));
    } catch (...) {
        Show_Or_Log_Msg(u"Unknown exception in a grid handler"_s);
    }
}

// Reads the current row of QryKnFld. Trailing blanks are cut, so a column holding only blanks
// counts as empty in the isEmpty tests.
QString Def_Str(const QString& column)
{
    return Trim_Right(dm_Kind->QryKnFld.FieldByName(column).AsString());
}
int Def_Int(const QString& column)
{
    return dm_Kind->QryKnFld.FieldByName(column).AsInteger();
}
QString Kind_Str(const QString& column)
{
    return Trim_Right(dm_Kind->QryKind.FieldByName(column).AsString());
}
int Kind_Int(const QString& column)
{
    return dm_Kind->QryKind.FieldByName(column).AsInteger();
}

// The current definition's FIELDNAME for a message; empty when even that cannot be read.
QString Field_Name_Or_Empty()
{
    // Called from the catch block of the column loop, where a second exception would escape and
    // end the whole build.
    try {
        return Def_Str(u"FIELDNAME"_s);
    } catch (...) {
        return {};
    }
}

// The Def_ and Kind_ readers use dm_Kind without a check of their own, so a builder calls this
// before the first of them.
void Require_Dm_Kind()
{
    if (!dm_Kind) throw EDrxError(u"No kind data module"_s);
}

// The record of a grid build, with the new tag on the query and its data-aware objects.
TTblObject* New_Grid_Record(TDRXQVQuery& qry, TDataSource& source, int table_id, int kind)
{
    // The tag ties the parts together: query, source and grid carry the number, and the record is
    // filed under its text, so tag 7 has the key "7". The caller has made sure that Tbl_Obj_List
    // exists.
    ++Tbl_Tag_Counter;
    qry.Tag = Tbl_Tag_Counter;
    source.Tag = Tbl_Tag_Counter;
    auto rec = std::make_unique<TTblObject>();
    rec->Tbl_Id = table_id;
    rec->Grd_KindId = kind;
    rec->DataCtrl_Obj.Qry = &qry;
    rec->DataCtrl_Obj.Dts = &source;
    // Taken before the move, which leaves rec empty; the list owns the record from then on.
    TTblObject* made = rec.get();
    Tbl_Obj_List->Add(QString::number(qry.Tag), std::move(rec));
    return made;
}

// BuildSqlTable failed: the record and its tags go.
void Undo_Grid_Record(TDRXQVQuery& qry, TDataSource& source, int& grid_tag)
{
    // The record goes first, while the query still carries the tag it was filed under. Giving the
    // number back to the counter assumes that no other grid has taken a tag since.
    Drop_Tbl_Object(qry);
    --Tbl_Tag_Counter;
    qry.Tag = 0;
    source.Tag = 0;
    grid_tag = 0;
}

// Copies the colour and height settings of the loaded kind into globals, so they describe the kind
// taken last.
void Take_Kind_Colours()
{
    Grd_Color_Tbl = Kind_Int(u"GRD_COLOR_TBL"_s);
    Grd_Color_Fld = Kind_Str(u"GRD_COLOR_FLD"_s);
    Grd_Panel_Height = Kind_Int(u"GRD_PANEL_HEIGHT"_s);
}

// The fields of the columns, as the grid's columns say, on the open query.
void Apply_Column_Fields(TDBGrid& grid, TDRXQVQuery& qry)
{
    const bool design = grid.property(Design_Property).toBool();
    const QVariantList ids = grid.property(Field_Ids_Property).toList();
    // Counts only the columns whose field was found: with columns A, one without a field, and B,
    // the tags are 1 and 2.
    int number = 1;
    for (size_t i = 0; i < grid.Columns.size(); ++i) {
        const TGrid_Column& c = grid.Columns[i];
        if (c.FieldName.isEmpty()) continue;
        TField* field = qry.FindField(c.FieldName);
        if (!field) {
            if (design) Debug_Msg(Translate(u"Field not defined Properly"_s));
            continue;
        }
        // In design the tag is the FIELDID of the definition, looked up by column position with
        // empty columns counted; otherwise it is the running number.
        if (design) field->Tag = static_cast<qsizetype>(i) < ids.size() ? ids.at(static_cast<qsizetype>(i)).toInt() : 0;
        else field->Tag = number;
        field->SetDisplayLabel(c.Title_Caption);
        ++number;
    }
}

// Fields are set up on the open query, so the work is done at once if it is open and again at each
// later open.
void Follow_Query_Opens(TDBGrid* grid, TDRXQVQuery& qry)
{
    if (qry.Active()) Apply_Column_Fields(*grid, qry);
    const auto key = QVariant::fromValue(reinterpret_cast<quintptr>(&qry));
    // The address of the query marks it as already followed; a rebuild on the same query would
    // otherwise add a second connection.
    if (grid->property(Fields_Query_Property) == key) return;
    grid->setProperty(Fields_Query_Property, key);
    QPointer<TDRXQVQuery> guarded(&qry);
    QObject::connect(&qry, &TDRXQVQuery::Data_Opened, grid, [grid, guarded] {
        if (!guarded) return;
        // Only while this grid still shows the query.
        if (grid->DataSource() && grid->DataSource()->DataSet() == guarded.data())
            Apply_Column_Fields(*grid, *guarded);
    });
}

// The grid kind of the object type whose input definitions Dm_Values->QryObjDef holds; 0 when
// no row has MAIN_CODE 1.
int Grid_Kind_Of_Obj_Def()
{
    // The search moves the cursor of QryObjDef and stops at the first row with MAIN_CODE 1, so
    // later rows with the same code have no effect.
    TDRXQVQuery& def = Dm_Values->QryObjDef;
    if (!def.Active()) return 0;
    for (def.First(); !def.Eof(); def.Next())
        if (def.FieldByName(u"MAIN_CODE"_s).AsInteger() == 1)
            return def.FieldByName(u"DATA_INPUT_DEF_CODE_G"_s).AsInteger();
    return 0;
}

void Require_Dm_Values()
{
    if (!Dm_Values) throw EDrxError(u"No dictionary data module"_s);
}

// Right to left for "H", left to right for "E", otherwise right to left with Rtl_Mode.
void Apply_Lang_Direction(QWidget* w, const QString& lang)
{
    if (!w) return;
    if (lang == u"H"_s) w->setLayoutDirection(Qt::RightToLeft);
    else if (lang == u"E"_s) w->setLayoutDirection(Qt::LeftToRight);
    else if (Rtl_Mode) w->setLayoutDirection(Qt::RightToLeft);
}

// The range window before the query opens; whether a range was chosen.
bool Range_Chosen(int table_id, TDRXQVQuery& qry, bool silent)
{
    const std::optional<bool> chosen = Run_Range_Window({.Table_Id = table_id, .Qry = &qry, .Silent = silent});
    // Without a window (none installed) only the silent use counts as chosen.
    return chosen.value_or(silent);
}

// Brings the entry controls in line with the query and leaves them disabled; without an entry
// container there is nothing to do.
void Refresh_Entry_Ctrls(QWidget* container)
{
    if (!container) return;
    Refresh_Check_Radio_Ctrls(container);
    Set_Panel_Ctrls_Enabled(container, false);
    Refresh_Date_Or_Time_Ctrls(container);
    Refresh_DateTime_Mask_Ctrls(container);
}

}  // namespace

// The title handler is copied into the connection and stays fixed until the next call, while
// Ev_DBGrid1KeyUp is read anew at each key release. Calling this again replaces both connections.
void Connect_Grid_Handlers(TDBGrid* grid, const TEv_Event& title_click)
{
    QObject* context = Fresh_Handler_Context(grid);
    QObject::connect(grid, &TDBGrid::Title_Click, context, [grid, handler = title_click](int column) {
        Run_Grid_Handler([&] { handler(grid, {column}); });
    });
    QObject::connect(grid, &TDBGrid::Key_Up, context, [grid](int key, Qt::KeyboardModifiers modifiers) {
        Run_Grid_Handler([&] { Ev_DBGrid1KeyUp(grid, {key, static_cast<int>(modifiers)}); });
    });
}

// Wires query, source and grid, has the SQL built, then turns each field definition into a column
// or, failing a valid place, an entry control on the container. It does not open the query itself.
// False means that Tbl_Obj_List is missing or the SQL could not be built.
bool Build_Tbl_Grid(TDBGrid* grid, QWidget* container, int kind, TDRXQVQuery& qry, TDataSource& source, int table_id,
                    bool sql_loaded, QVariantList& params, const QString& extra_condition, bool design)
{
    if (!Tbl_Obj_List) return false;
    Require_Dm_Kind();
    // 1, 2. The record; the query behind the source behind the grid.
    TTblObject* rec = New_Grid_Record(qry, source, table_id, kind);
    grid->Tag = qry.Tag;
    rec->DataCtrl_Obj.DbGrid = grid;
    // Closed before the grid is attached and the SQL replaced, so no rows of an earlier table are
    // shown under the new wiring.
    qry.Close();
    source.Set_DataSet(&qry);
    grid->Set_DataSource(&source);
    Hook_Cell_Drawing(*grid);

    // 3.
    if (!BuildSqlTable(qry, table_id, sql_loaded, params, extra_condition)) {
        Undo_Grid_Record(qry, source, grid->Tag);
        return false;
    }
    qry.Open_Fetch_Rows = Grid_First_Rows;

    // 4, 5.
    Open_Kind(kind);
    // Has to follow Open_Kind, as it reads the kind row just loaded.
    Take_Kind_Colours();
    grid->Columns.clear();
    TDBGrid* const g = grid;
    // The table view's grids sort by a clicked title; a designed grid renames the column.
    if (design) {
        // This shared event is set anew by each build, but Connect_Grid_Handlers copies it, so
        // grids built earlier keep the handler they were given.
        Ev_Tbl_Grid_TitleClick.Set(Ev_DBGrid1TitleClick.Object, [](QObject* sender, const QVariantList& args) {
            if (auto* g = qobject_cast<TDBGrid*>(sender); g && !args.isEmpty())
                DBGrid1TitleClickfordesign(*g, args.at(0).toInt());
        });
    } else {
        Ev_Tbl_Grid_TitleClick = Ev_DBGrid1TitleClick;
    }
    grid->setProperty(Design_Property, design);
    Connect_Grid_Handlers(grid, Ev_Tbl_Grid_TitleClick);

    // 6.
    TDRXQVQuery& fields = dm_Kind->QryKnFld;
    const int field_count = fields.Active() ? fields.RecordCount() : 0;
    // Room for two columns per field, its value and its description, with some to spare: 5 fields
    // give 2 * (5 + 2) = 14 columns. The unused ones are hidden further down.
    grid->Columns.assign(static_cast<size_t>(2 * (field_count + 2)), TGrid_Column{});
    const int column_count = static_cast<int>(grid->Columns.size());
    // Keyed by the address of the column, so grid->Columns must not grow or be reassigned until
    // the ids have been collected.
    std::map<const TGrid_Column*, int> field_ids;
    auto column_at = [&](int place) -> TGrid_Column* {
        // Places count from 1: place 3 is Columns[2]. Zero, a negative place or one past the end
        // gives null, which sends the field to the entry container.
        return place >= 1 && place <= column_count ? &grid->Columns[static_cast<size_t>(place - 1)] : nullptr;
    };

    // 7.
    if (field_count > 0) {
        for (fields.First(); !fields.Eof(); fields.Next()) {
            // Guards one field at a time: a faulty definition is reported by name and the loop
            // goes on with the next.
            try {
                const int type = Def_Int(u"FIELDTYPEID"_s);
                const int field_id = Def_Int(u"FIELDID"_s);
                const QString name = Def_Str(u"FIELDNAME"_s);
                // Two definitions with the same GRIDP share one column, and the later one sets its
                // field and title.
                if (TGrid_Column* c = column_at(Def_Int(u"GRIDP"_s))) {
                    c->FieldName = Grid_Column_Field({.FIELDTYPEID = type,
                                                      .FIELDNAME = name,
                                                      .ZUDATA_FROM = Def_Str(u"ZUDATA_FROM"_s),
                                                      .SELECTFIELDNAME = Def_Str(u"SELECTFIELDNAME"_s),
                                                      .LOOKUPBYFIELD = Def_Str(u"LOOKUPBYFIELD"_s),
                                                      .LOOKUPRESULTBYFIELD = Def_Str(u"LOOKUPRESULTBYFIELD"_s)},
                                                     Def_Str(u"TRUEVALUE"_s), Def_Str(u"FALSEVALUE"_s));
                    c->Title_Caption = Translate_No_Add(Def_Str(u"FIELDDISPLAYLABEL"_s));
                    // A width of 0 or less keeps the default of the column.
                    if (const int width = Def_Int(u"DATAWIDTH"_s); width > 0) c->Width = width;
                    field_ids[c] = field_id;
                } else if (container) {
                    // The control is made from the current row of QryKnFld, so the cursor must
                    // still stand on this field. Type 10 sets both the time and the date flag; a
                    // type that matches no test passes with all flags false.
                    Create_Detail_Ctrl(container, &source, false, type == 9, type == 10 || type == 11,
                                       type == 3 || type == 10, type == 999 || type == 1000, false, false);
                }
                // These three types have a second part, the description, with its own place in
                // SELECTGRIDP. It is decided separately, so the value can be a grid column while
                // the description is an entry control, or the reverse.
                if (type == 7 || type == 24 || type == 25) {
                    if (TGrid_Column* c = column_at(Def_Int(u"SELECTGRIDP"_s))) {
                        c->FieldName = Grid_Desc_Column_Field(type, name);
                        if (const int width = Def_Int(u"SELECTWIDTH"_s); width > 0) c->Width = width;
                        const QString label = Def_Str(u"SELECTFIELDDISPLAYLABEL"_s);
                        // Without a label of its own the description borrows the one of the field:
                        // "City" becomes "City - Description", each part translated where a
                        // translation exists.
                        c->Title_Caption = label.isEmpty() ? Translate_No_Add(Def_Str(u"FIELDDISPLAYLABEL"_s)) +
                                                                 Translate(u" - Description"_s)
                                                           : Translate_No_Add(label);
                        // Value and description column carry the same FIELDID, since both come
                        // from one definition.
                        field_ids[c] = field_id;
                    } else if (container) {
                        // Just one flag is set here: select for type 7, database select for 25,
                        // lookup for 24.
                        Create_Detail_Ctrl(container, &source, type == 7, false, false, false, false, type == 25,
                                           type == 24);
                    }
                }
            } catch (const std::exception&) {
                Show_Or_Log_Msg(u"Error on Field:"_s + Field_Name_Or_Empty());
            }
        }
    }

    // 8. Columns without a field are hidden; the fields follow the columns at every open.
    QVariantList ids;
    for (TGrid_Column& c : grid->Columns) {
        if (c.FieldName.isEmpty()) c.Visible = false;
        const auto it = field_ids.find(&c);
        // One entry per column, hidden ones included, so that the position in the list equals the
        // index of the column; 0 stands for no definition.
        ids << (it == field_ids.end() ? 0 : it->second);
    }
    // Stored before Follow_Query_Opens, which reads the ids at once if the query is already open.
    grid->setProperty(Field_Ids_Property, ids);
    grid->Reset_Column_Order();
    grid->Apply_Columns();
    Follow_Query_Opens(grid, qry);

    // 9.
    if (!design && container) Align_Control(container, Get_Tbl_Lang_Direction(table_id) == u"H"_s);
    return true;
}

// Builds a line grid with its entry container, offers the range choice and opens the query. False
// means no dictionary rows, no grid kind, a failed build or no range chosen; an error while
// opening is shown as a message and does not change the result.
bool Build_GrID_Sql_API(TDBGrid* grid, QWidget* panel, QWidget* container, bool run_range_silent, bool use_ranges,
                        const QString& range_marker, const QString& extra_condition, QVariantList& params,
                        int table_id, bool sql_loaded, TDataSource& source, TDRXQVQuery& qry)
{
    Require_Dm_Values();
    // 1. The lists of this build are the container's.
    std::optional<TPanel_Lists_Scope> lists;
    // Lives to the end of the function, so what the control factories add to the shared lists
    // during the build belongs to this container. Without a container the current lists stay in
    // place.
    if (container) lists.emplace(container);
    grid->Tab_Between_Cells = false;
    grid->Row_Select = true;
    grid->Apply_Options();

    // 2, 3.
    Dm_Values->Filter_Queries(table_id);
    // No object definition for the table is treated as an unknown table: logged, shown, and
    // nothing on the screen is touched.
    if (!Dm_Values->QryObjDef.Active() || Dm_Values->QryObjDef.IsEmpty()) {
        const QString text = u"Table #"_s + QString::number(table_id) + u", Table not found"_s;
        Write_Err_Log(text, 0);
        Show_Or_Log_Msg(text);
        return false;
    }
    const int grid_kind = Grid_Kind_Of_Obj_Def();
    if (grid_kind == 0) return false;

    // 4, 5.
    Grid_Lang_Direction = Get_Tbl_Lang_Direction(table_id);
    Grid_Hebrew_Tran_File = Is_Hebrew_Tran_File();
    // Removes the controls of an earlier build; Build_Tbl_Grid only adds, so they would otherwise
    // be doubled.
    if (container) Free_Child_Ctrls(container);
    Setup_Kind_Form(grid_kind, panel, container, grid);
    // Set before the query opens, so that calculated fields are filled from the first row on.
    qry.OnCalcFields = Ev_MyRealCalcFields.Code;

    // 6.
    if (!Build_Tbl_Grid(grid, container, grid_kind, qry, source, table_id, sql_loaded, params, extra_condition, false))
        return false;

    // 7, 8.
    if (!range_marker.isEmpty()) qry.SQL.SetText(qry.SQL.Text() + u" /*O_"_s + range_marker + u"_O*/"_s);
    bool to_open = true;
    // Comes after the SQL is complete, because the range window is handed this query. Without a
    // choice the query stays closed and the widgets are not shown by this call.
    if (use_ranges && Has_Qbf_Range(table_id)) to_open = Range_Chosen(table_id, qry, run_range_silent);

    // 9.
    Write_Log(QString::number(table_id) + u" (Build_GrID_Sql_API): "_s + qry.SQL.Text(), u"DebugSQL"_s);
    if (to_open) {
        try {
            qry.Open();
        } catch (const std::exception& e) {
            // The grid is still laid out and shown after a failed open, so the operator sees the
            // messages along with the form.
            Show_Or_Log_Msg(u"Table #"_s + QString::number(table_id) + u", Sql Error on:"_s + qry.SQL.Text());
            Show_Or_Log_Msg(u"Message :"_s + Exception_Text(e));
        }
    }

    // 10, 11.
    Apply_Lang_Direction(panel, Grid_Lang_Direction);
    Apply_Lang_Direction(grid, Grid_Lang_Direction);
    Debug_Show_Query(qry);
    if (to_open) {
        Show_Grid_Triple(panel, container, grid);
        // Has to follow Show_Grid_Triple, which shows the container unconditionally: this call
        // hides it again if it holds no visible control, and needs the grid shown to compare the
        // two places.
        Show_Entry_Container(container, grid);
        Refresh_Entry_Ctrls(container);
    }
    return to_open;
}

// Builds the query and the controls of one panel, which the grid then uses for its rows. The
// colour settings go into the record instead of the globals, so grids of different kinds can be
// painted side by side.
bool Build_Ctrl_Grid(TDBCtrlGrid* grid, QWidget* owner, int kind, TDRXQVQuery& qry, TDataSource& source,
                     int table_id, bool sql_loaded, QVariantList& params, const QString& extra_condition)
{
    if (!Tbl_Obj_List) return false;
    Require_Dm_Kind();
    Open_Kind(kind);
    // Taken while the row of this kind is known to be loaded, before BuildSqlTable runs.
    const QString color_fld = Kind_Str(u"GRD_COLOR_FLD"_s);
    const int color_tbl = Kind_Int(u"GRD_COLOR_TBL"_s);
    TTblObject* rec = New_Grid_Record(qry, source, table_id, kind);
    grid->Tag = qry.Tag;
    rec->DataCtrl_Obj.DbCtrlGrid = grid;
    rec->Color_Fld = color_fld;
    rec->Color_Tbl = color_tbl;
    rec->Color_Fld_Is_boolean = Is_Boolean_Field(color_fld, kind);
    qry.Close();
    source.Set_DataSet(&qry);
    grid->Set_DataSource(&source);
    if (!BuildSqlTable(qry, table_id, sql_loaded, params, extra_condition)) {
        Undo_Grid_Record(qry, source, grid->Tag);
        return false;
    }
    // Loaded again, so that Build_Kind_Ctrls starts from the definitions of this kind whatever was
    // read while the SQL was built.
    Open_Kind(kind);
    Build_Kind_Ctrls(&qry, &source, owner, false, false, grid->Panel());
    grid->OnPaintPanel = MyDBCtrlGridPaintPanel;
    return true;
}

// The designed counterpart of Build_Ctrl_Grid: the controls go on a design surface within the
// container and can be dragged at once. The container is a plain widget, so the record's tag is
// kept in its "Tag" property.
bool Build_Panel_Tbl(QWidget* container, QWidget* owner, int kind, TDRXQVQuery& qry, TDataSource& source,
                     int table_id, bool sql_loaded, QVariantList& params, const QString& extra_condition)
{
    if (!Tbl_Obj_List) return false;
    Require_Dm_Kind();
    Open_Kind(kind);
    const QString color_fld = Kind_Str(u"GRD_COLOR_FLD"_s);
    const int color_tbl = Kind_Int(u"GRD_COLOR_TBL"_s);
    TTblObject* rec = New_Grid_Record(qry, source, table_id, kind);
    rec->Color_Fld = color_fld;
    rec->Color_Tbl = color_tbl;
    rec->Color_Fld_Is_boolean = Is_Boolean_Field(color_fld, kind);
    container->setProperty("Tag", qry.Tag);
    // Looked up before the design surface is created, since that can add another child to the
    // container. A container without children simply has no row panel to tag.
    QWidget* row_panel = container->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (row_panel) row_panel->setProperty("Tag", qry.Tag);
    qry.Close();
    source.Set_DataSet(&qry);
    if (!BuildSqlTable(qry, table_id, sql_loaded, params, extra_condition)) {
        // Stands in for a grid's tag, which Undo_Grid_Record resets; the properties on the two
        // widgets are cleared here instead.
        int tag = 0;
        Undo_Grid_Record(qry, source, tag);
        container->setProperty("Tag", 0);
        if (row_panel) row_panel->setProperty("Tag", 0);
        return false;
    }
    Open_Kind(kind);
    Take_Kind_Colours();
    TScrollBox* box = Create_Design_ScrollBox(container, true);
    Build_Kind_Ctrls(&qry, &source, owner, true, true, box);
    // Runs after Build_Kind_Ctrls because it only reaches controls that already exist on the
    // surface.
    Set_Ctrls_Design_Handlers(box, true);
    Set_DbEdit_Click_Handlers(box);
    return true;
}

// Builds a panel grid for the table, places it and opens its query. Unlike in Build_GrID_Sql_API,
// an exception from the open goes to the caller.
bool Build_Ctrl_Grid_Sql(TDBCtrlGrid* grid, QWidget* owner, TDRXQVQuery& qry, bool use_ranges,
                         const QString& range_marker, const QString& extra_condition, QVariantList& params,
                         int table_id, bool sql_loaded, TDataSource& source)
{
    Require_Dm_Values();
    // The controls are made on the grid's panel, so the default-value and must lists used here are
    // those of that panel.
    const TPanel_Lists_Scope lists(grid->Panel());
    Dm_Values->Filter_Queries(table_id);
    const int grid_kind = Grid_Kind_Of_Obj_Def();
    if (grid_kind == 0) return false;
    Grid_Lang_Direction = Get_Tbl_Lang_Direction(table_id);
    Grid_Hebrew_Tran_File = Is_Hebrew_Tran_File();
    Open_Kind(grid_kind);
    qry.OnCalcFields = Ev_MyRealCalcFields.Code;
    if (!Build_Ctrl_Grid(grid, owner, grid_kind, qry, source, table_id, sql_loaded, params, extra_condition))
        return false;
    // Placed after the build, which leaves the kind's row loaded; the placement of the grid also
    // works out its row count from that row.
    Apply_Form_Geometry(owner);
    Apply_Ctrl_Grid_Geometry(grid, owner);
    qry.SQL.SetText(qry.SQL.Text() + u"/*O_"_s + range_marker + u"_O*/"_s);
    Show_Grid_Pair(owner, grid);
    if (use_ranges && Has_Qbf_Range(table_id)) Range_Chosen(table_id, qry, false);
    qry.Open();
    Apply_Lang_Direction(owner, Grid_Lang_Direction);
    Apply_Lang_Direction(grid, Grid_Lang_Direction);
    return true;
}

// Shows a table's line grid for designing. The table is the current row of QryTblDef, not a
// parameter, so the caller has to position that query first.
bool Design_Tbl_Grid(TDBGrid* grid, QWidget* panel, QWidget* container, bool sql_loaded, TDataSource& source,
                     TDRXQVQuery& qry)
{
    Require_Dm_Values();
    std::optional<TPanel_Lists_Scope> lists;
    if (container) lists.emplace(container);
    TDRXQVQuery& def = Dm_Values->QryTblDef;
    const int table_id = def.FieldByName(u"TABLEID"_s).AsInteger();
    // Loads the object definitions of the table's type, which Grid_Kind_Of_Obj_Def searches next.
    Dm_Values->ExecQryObjDef(def.FieldByName(u"OBJECTTYPE"_s).AsInteger());
    const int grid_kind = Grid_Kind_Of_Obj_Def();
    if (grid_kind == 0) return false;
    Setup_Design_Grid_Form(grid_kind, panel, container, grid);
    // The design surface on the container. The entry controls are made there instead of on the
    // container itself, so that they can be dragged; with no container, fields without a column
    // get no control.
    QWidget* box = container ? container->findChild<TScrollBox*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    QVariantList params;
    if (!Build_Tbl_Grid(grid, box, grid_kind, qry, source, table_id, sql_loaded, params, QString(), true))
        return false;
    // The open also sets the tags and labels of the column fields, through the connection made in
    // Build_Tbl_Grid.
    qry.Open();
    if (box) {
        // Needs the finished controls, so it comes after the build; the second call serves the
        // TMyDbEdit controls that the first one skips.
        Set_Ctrls_Design_Handlers(box, true);
        Set_DbEdit_Click_Handlers(box);
    }
    Show_Grid_Triple(panel, container, grid);
    return true;
}

// Prepares a row panel for designing, with the table taken from the current row of QryTblDef. The
// surface on the owner is set up first, then the panel is filled by Build_Panel_Tbl; there is no
// open of the query here.
bool Design_Panel_Tbl(QWidget* container, QWidget* owner, bool sql_loaded, const QString& extra_condition,
                      TDataSource& source, TDRXQVQuery& qry)
{
    Require_Dm_Values();
    std::optional<TPanel_Lists_Scope> lists;
    if (container) lists.emplace(container);
    // Cleared up front, so that an early return does not leave the colours and height of the kind
    // used before.
    Grd_Color_Tbl = 0;
    Grd_Color_Fld.clear();
    Grd_Panel_Height = 0;
    TDRXQVQuery& def = Dm_Values->QryTblDef;
    const int table_id = def.FieldByName(u"TABLEID"_s).AsInteger();
    Dm_Values->ExecQryObjDef(def.FieldByName(u"OBJECTTYPE"_s).AsInteger());
    const int grid_kind = Grid_Kind_Of_Obj_Def();
    if (grid_kind == 0) return false;
    Setup_Design_Ctrl_Grid_Form(grid_kind, owner, container);
    QVariantList params;
    if (!Build_Panel_Tbl(container, owner, grid_kind, qry, source, table_id, sql_loaded, params, extra_condition))
        return false;
    Show_Grid_Pair(owner, container);
    return true;
}
