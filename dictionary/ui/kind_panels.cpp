/*
 * Builds, fills and saves the data-aware panels of dictionary kinds. Build_Kind_Ctrls turns the
 * rows of QryKnFld into controls; the detail and design panels, and the pages through Build_Pages,
 * use it once the kind is open. Other functions put defaults, branch and counter numbers into a
 * record, or write geometry, fonts and colours back through DM_TABLES. The queries of dm_Kind,
 * Dm_Values and DM_TABLES are shared cursors, so opening a kind or filtering on a table changes
 * what later calls read. The usual order is therefore: filter Dm_Values, open the kind, build.
 */
#include "dictionary/ui/kind_panels.h"

#include "dictionary/engine/calc_fields.h"
#include "dictionary/engine/ctrl_rules.h"
#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_tables.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/runtime/default_text.h"
#include "dictionary/runtime/kind_readers.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/ui/panel_ctrls.h"
#include "dictionary/ui/screen_layout.h"
#include "dictionary/ui/tbl_grids.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/counters.h"
#include "foundation/params/dm_kind.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/db_select.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/widget_events.h"

#include <QDialog>
#include <QHeaderView>
#include <QMainWindow>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QWidget* Ctrls_Host(QWidget* container)
{
    if (auto* box = qobject_cast<TScrollBox*>(container)) return box->Content();
    return container;
}

QList<QWidget*> Direct_Ctrls(QWidget* container)
{
    // Controls of a scroll box are children of its content widget, not of the box. A null
    // container gives an empty list.
    QWidget* host = Ctrls_Host(container);
    return host ? host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>{};
}

// Both helpers read the row their query stands on, so the caller has to have opened the kind and,
// for the fields, moved to the right row.
int Kn_Int(const QString& field) { return dm_Kind->QryKnFld.FieldByName(field).AsInteger(); }
int Kn_Kind_Int(const QString& field) { return dm_Kind->QryKind.FieldByName(field).AsInteger(); }

void Require_Kind_Module()
{
    if (!dm_Kind) throw EDrxError(u"The kind module does not exist"_s);
}

void Load_Kind_If_Other(int kind)
{
    Require_Kind_Module();
    const TDRXQVQuery& q = dm_Kind->QryKind;
    // The tests run in this order so that KINDID is read only from an open query with a row. A
    // kind that is already loaded is not opened again.
    if (!q.Active() || q.IsEmpty() || q.FieldByName(u"KINDID"_s).AsInteger() != kind) Open_Kind(kind);
}

int To_Int(const QString& text)
{
    int value = 0;
    // Bad text raises instead of turning into 0, which would be stored as if it were a real value.
    if (!Try_Str_To_Int(text, value)) throw EDrxError(u"'"_s + text + u"' is not a valid integer value"_s);
    return value;
}

double To_Float(const QString& text)
{
    double value = 0;
    // Defaults are stored texts: "." is their separator whatever the host's settings.
    if (!Try_Str_To_Float(text, QChar(u'.'), value) && !Try_Str_To_Float(text, value))
        throw EDrxError(u"'"_s + text + u"' is not a valid floating point value"_s);
    return value;
}

int Ini_Branch()
{
    // A BRANCH entry that is no integer raises here, before a field is written or a counter asked.
    return To_Int(Get_Ini(u"General"_s, u"BRANCH"_s));
}

// A panel grid's row panel, or a designer's scroll box on the panel grid being designed.
bool Inside_Panel_Grid(const QWidget* container)
{
    if (Is_Ctrl_Grid_Panel(container)) return true;
    if (!qobject_cast<const TScrollBox*>(container)) return false;
    const QWidget* panel = container->parentWidget();
    // Looks two levels up from the scroll box: its parent is the row panel, and that panel's
    // parent must be the grid under design.
    return panel && panel->parentWidget() && panel->parentWidget()->objectName() == u"MYCTRLGRID_TO_DESIGN"_s;
}

// Null when a link is missing along edit, data source and data set; callers treat that as an
// unbound control.
TField* Bound_Field(const TDBEdit* edit)
{
    if (!edit || !edit->DataSource() || !edit->DataSource()->DataSet()) return nullptr;
    return edit->DataSource()->DataSet()->FindField(edit->DataField());
}

void Put_In_Edit(TField* field)
{
    if (!field) return;
    TDRXQVQuery& q = field->DataSet();
    // Only a browsing query is switched to edit. One that is already inserting or editing is left
    // alone, so the record in progress keeps its state.
    if (q.State() == TDataSet_State::Browse) q.Edit();
}

// For controls that are not bound themselves: the field belongs to the database edit that is their
// brother.
TField* Companion_Field(const QWidget* ctrl)
{
    return Bound_Field(qobject_cast<const TDBEdit*>(Brother_Of(ctrl)));
}

bool Is_Integer_Field(const TField& f) { return f.Class() == TField_Class::Integer; }
bool Is_String_Field(const TField& f) { return f.Class() == TField_Class::Text; }

// Writes one default according to the class of the control, both to what it shows and to its field
// where it has one. The field's data set is put into edit state before the field is written.
void Set_One_Default(QWidget* ctrl, const QString& text)
{
    // TDbSelect is itself a TDBEdit, so it has to be tested before the general edit branch further
    // down, which would otherwise catch it.
    if (auto* select = qobject_cast<TDbSelect*>(ctrl)) {
        const QString v = Resolve_Default_Macro(text);
        // The text is set before the field is looked up, so an unbound select still shows its
        // default.
        select->setText(v);
        TField* f = Bound_Field(select);
        Put_In_Edit(f);
        if (!f) return;
        if (Is_Integer_Field(*f)) f->SetAsInteger(To_Int(v));
        else if (Is_String_Field(*f)) f->SetAsString(v);
        return;
    }
    if (qobject_cast<TMyCheck*>(ctrl) || qobject_cast<TMyRadio*>(ctrl)) {
        // Only the companion field is written; the check or radio control itself is not touched
        // here.
        TField* f = Companion_Field(ctrl);
        Put_In_Edit(f);
        if (f) f->SetAsString(Resolve_Default_Macro(text));
        return;
    }
    if (auto* mask = qobject_cast<TMyMaskEdit*>(ctrl)) {
        const QString v = Resolve_Default_Macro(text);
        TField* f = Companion_Field(ctrl);
        Put_In_Edit(f);
        mask->setText(v);
        if (f) f->SetAsString(v);
        return;
    }
    if (auto* edit = qobject_cast<TDBEdit*>(ctrl)) {
        const QString v = Resolve_Default_Macro(text);
        TField* f = Bound_Field(edit);
        if (!f) {
            edit->setText(v);
            return;
        }
        Put_In_Edit(f);
        if (Is_Integer_Field(*f)) f->SetAsInteger(To_Int(text));
        else if (Is_String_Field(*f)) f->SetAsString(v);
        else if (f->Class() == TField_Class::Float) f->SetAsFloat(To_Float(text));
        // Shows the field's own text rather than the default, so the edit matches what the field
        // accepted. For a field class not handled above this is simply its present value.
        edit->setText(f->AsString());
        return;
    }
    if (auto* picker = qobject_cast<TMyDate_Or_Time*>(ctrl)) {
        // Only defaults holding a "[%" macro count for date controls; a literal date is passed
        // over and the field keeps its value.
        if (!text.contains(u"[%"_s)) return;
        const TDateTime value = Calc_Date_Macro(text);
        TField* f = Companion_Field(ctrl);
        Put_In_Edit(f);
        double whole = 0;
        // Splits day and time: 45000.75 gives 45000 for a date picker and 0.75 for a time picker.
        const double fraction = std::modf(value, &whole);
        if (f) f->SetAsFloat(picker->Kind() == TDateTimeKind::dtkDate ? whole : fraction);
        return;
    }
    if (auto* both = qobject_cast<TMyDate_And_Time*>(ctrl)) {
        if (!text.contains(u"[%"_s)) return;
        const TDateTime value = Calc_Date_Macro(text);
        both->Set_Date_Part(value);
        both->Set_Time_Part(value);
        TField* f = Companion_Field(ctrl);
        Put_In_Edit(f);
        if (f) f->SetAsDateTime(value);
    }
    // A lookup combo takes no default.
}

// The detail kind of the object type positioned in Dm_Values: the first input definition with
// MAIN_CODE 2 and DATA_TYPE 0; 0 when none.
int Positioned_Detail_Kind()
{
    // Moves the cursor of QryObjDef and reads only the rows it currently shows, so Dm_Values must
    // have been filtered on the wanted table before.
    TDRXQVQuery& obj = Dm_Values->QryObjDef;
    for (obj.First(); !obj.Eof(); obj.Next())
        if (obj.FieldByName(u"MAIN_CODE"_s).AsInteger() == 2 && obj.FieldByName(u"DATA_TYPE"_s).AsInteger() == 0)
            return obj.FieldByName(u"DATA_INPUT_DEF_CODE_D"_s).AsInteger();
    return 0;
}

void Require_Values_Module()
{
    if (!Dm_Values) throw EDrxError(u"The dictionary data module does not exist"_s);
}

// LANG_DIRECTION of the definition the query was prepared for; without its record, that of
// the definition the table view built last.
QString Definition_Lang_Direction(const TDRXQVQuery* query)
{
    // The query's Tag is the key of its record in Tbl_Obj_List. Comparing the record's query as
    // well rules out a Tag that merely equals some other record's key.
    if (query && Tbl_Obj_List && query->Tag > 0)
        if (const TTblObject* rec = Tbl_Obj_List->Find(QString::number(query->Tag));
            rec && rec->DataCtrl_Obj.Qry == query)
            return Trim_Both(Get_Tbl_Lang_Direction(rec->Tbl_Id));
    return Trim_Both(Grid_Lang_Direction);
}

void Apply_Reading_Direction(QWidget* panel, const QString& lang_direction)
{
    // "H" sets right-to-left, "E" or empty left-to-right; another value leaves the panel's
    // direction unchanged.
    if (lang_direction == u"H"_s) panel->setLayoutDirection(Qt::RightToLeft);
    else if (lang_direction == u"E"_s || lang_direction.isEmpty()) panel->setLayoutDirection(Qt::LeftToRight);
}

// A page control placed inside the panel by an earlier build is the caller's: it leaves the
// panel before the panel's controls are freed (it comes back with the pages).
void Keep_Page_Control(TPageControl* page_control, QWidget* panel)
{
    if (page_control && page_control->parentWidget() == panel) page_control->setParent(panel->parentWidget());
}

// Empties the page control and makes one page for each input definition with MAIN_CODE 2 and a
// DATA_TYPE other than 0. The kind with DATA_TYPE 0 is the detail panel itself and gets no page.
// Afterwards dm_Kind holds the last page's kind, not detail_kind.
void Build_Pages(TDRXQVQuery* query, TDataSource* source, TPageControl* page_control, bool design, bool editable,
                 bool place_inside, int detail_kind, QWidget* detail_panel, bool with_panels)
{
    Require_Values_Module();
    Load_Kind_If_Other(detail_kind);
    // Qt hides a widget when its parent changes, so the page control stays out of sight until
    // visibility is decided at the end.
    if (place_inside && detail_panel) page_control->setParent(detail_panel);
    // Geometry and colour belong to the detail kind and must be read now, because the loop below
    // opens other kinds in the same query.
    const TStored_Geometry g{.Top = Kn_Kind_Int(u"ADDDATAPANELTOP"_s),
                             .Left = Kn_Kind_Int(u"ADDDATAPANELLEFT"_s),
                             .Width = Kn_Kind_Int(u"ADDDATAPANELWIDTH"_s),
                             .Height = Kn_Kind_Int(u"ADDDATAPANELHEIGHT"_s)};
    Apply_Stored_Geometry(page_control, g, false);
    const int cls = Geometry_Kind(g);
    // For these geometry classes the scroll-box variant follows the panel's width instead of the
    // stored one: a panel 800 wide gives a page control of 795.
    if (!with_panels && detail_panel && (cls == 1 || cls == 2 || cls == 4))
        page_control->resize(detail_panel->width() - 5, page_control->height());
    const QColor color = To_QColor(Kn_Kind_Int(u"ADDDATAPANELCOLOR"_s));

    while (page_control->count() > 0) {
        QWidget* page = page_control->widget(0);
        // removeTab only takes the page out and does not destroy it, hence the explicit delete.
        page_control->removeTab(0);
        delete page;
    }

    TDRXQVQuery& obj = Dm_Values->QryObjDef;
    int made = 0;
    // With one definition or none there is no page to add; made stays 0 and the page control ends
    // hidden.
    if (obj.RecordCount() > 1) {
        // The page kinds first: loading a kind moves nothing in the input definitions.
        struct TPage_Def {
            int Kind;
            QString Caption;
        };
        std::vector<TPage_Def> defs;
        for (obj.First(); !obj.Eof(); obj.Next())
            if (obj.FieldByName(u"MAIN_CODE"_s).AsInteger() == 2 && obj.FieldByName(u"DATA_TYPE"_s).AsInteger() != 0)
                defs.push_back({obj.FieldByName(u"DATA_INPUT_DEF_CODE_D"_s).AsInteger(),
                                obj.FieldByName(u"DESCPRIPTION"_s).AsString()});
        for (const TPage_Def& def : defs) {
            Open_Kind(def.Kind);
            const QString kind = QString::number(def.Kind);
            auto* page = new TTabSheet(page_control, def.Caption);
            // Write_Detail_Layout gets the kind back by cutting off these three letters, so the
            // two have to change together.
            page->setObjectName(u"TAB"_s + kind);
            QWidget* box = nullptr;
            if (with_panels) {
                auto* panel = new TPanel(page);
                panel->setObjectName(u"Page"_s + kind);
                box = panel;
            } else {
                auto* scroll = new TScrollBox(page);
                scroll->setObjectName(u"ScrollB"_s + kind);
                box = scroll;
            }
            box->setGeometry(page->rect());
            Set_Ctrl_Color(box, color);
            page_control->Set_Active_Page(page);
            // The box is both owner and container, so the page's controls live and die with it.
            Build_Kind_Ctrls(query, source, box, design, editable, box);
            if (with_panels) Set_Ctrls_Design_Handlers(box, design);
            Set_Align(box, TAlign::alClient);
            ++made;
        }
    }
    // Made pages decide the visibility, which also undoes the hiding caused by the new parent.
    page_control->setVisible(made > 0);
}

}  // namespace

// Makes the controls for the fields of the kind that is open in dm_Kind; the caller must have
// opened it. The Create functions are told no field, so the cursor of QryKnFld has to stand on the
// field being built while they run. Descriptions and dates are refreshed once, after the last
// control exists.
void Build_Kind_Ctrls(TDRXQVQuery* query, TDataSource* source, QWidget* owner, bool design, bool editable,
                      QWidget* container)
{
    Require_Kind_Module();
    const bool in_grid = Inside_Panel_Grid(container);
    TDRXQVQuery& kn = dm_Kind->QryKnFld;
    const int database_number = query ? query->GetDatabaseNumber() : 0;
    for (kn.First(); !kn.Eof(); kn.Next()) {
        int type = Kn_Int(u"FIELDTYPEID"_s);
        // In a panel grid, date and time fields fall to the default branch as ordinary edits; the
        // true type is read again there.
        if (in_grid && (type == 3 || type == 10 || type == 11)) type = -1;  // the general edit
        switch (type) {
        case 0: break;
        case 30: Create_Color_Panel_Ctrl(owner, container, source); break;
        case 999:
        case 1000: Create_Tbl_Panel_Ctrl(owner, container, source); break;
        case 4: {
            TMyMaskEdit* edit = Create_Mask_Edit_Ctrl(owner, container, source);
            if (!editable) edit->setReadOnly(true);
            Create_Label_Ctrl(owner, container, source);
            break;
        }
        case 9: {
            TMyCheck* check = Create_Check_Ctrl(owner, container, source);
            // The value sits in the check's companion edit, so that is what becomes read-only.
            if (auto* hidden = qobject_cast<QLineEdit*>(Brother_Of(check)); hidden && !editable)
                hidden->setReadOnly(true);
            break;
        }
        case 13: Create_Radio_Ctrl(owner, container, source); break;
        case 25: {
            TDbSelect* select = Create_Lookup_Select_Ctrl(database_number, owner, container, source);
            if (!editable) select->setReadOnly(true);
            Create_Label_Ctrl(owner, container, source);
            break;
        }
        case 26:
            Create_Lookup_Result_Ctrl(u"TrlrSelect"_s, owner, container, source);
            Create_Label_Ctrl(owner, container, source);
            break;
        case 10:
            Create_Date_And_Time_Ctrl(owner, container, source);
            Create_Label_Ctrl(owner, container, source);
            break;
        case 11:
            Create_Date_Or_Time_Ctrl(owner, container, source, false);
            Create_Label_Ctrl(owner, container, source);
            break;
        case 3:
            Create_Date_Or_Time_Ctrl(owner, container, source, true);
            Create_Label_Ctrl(owner, container, source);
            break;
        default: {
            const int real_type = Kn_Int(u"FIELDTYPEID"_s);
            TDBEdit* edit = Create_Calc_Field_Ctrl(owner, container, source);
            Create_Label_Ctrl(owner, container, source);
            if (real_type == 5) Set_Widget_Event(edit, TWidget_Event::OnDblClick, Notify_Of(Ev_MyOnDblClick));
            // Types 22 and 23 are the branch and counter numbers, filled by Preset_New_Record and
            // Set_Counters_And_Key, so they are not for typing. Edits in a panel grid are
            // read-only too.
            if (real_type == 22 || real_type == 23 || in_grid) edit->setReadOnly(true);
            QWidget* combo = nullptr;
            if (real_type == 7) combo = Create_Lookup_Combo_Ctrl(u"SELECT"_s, owner, container, source);
            else if (real_type == 24) combo = Create_Lookup_Combo_Ctrl(u"ZULookUp"_s, owner, container, source);
            if (combo) {
                Create_Select_Label_Ctrl(owner, container, source);
                // While designing, both stay visible even when they overlap, so that each can be
                // selected and moved.
                if (!design && Ctrls_Overlap(edit->geometry(), combo->geometry())) edit->setVisible(false);
            }
            break;
        }
        }
    }
    // Left alone for a panel grid, whose edits are read-only whatever editable says.
    if (!in_grid && query) query->RequestLive = editable;
    Refresh_DbSelect_Descs(container);
    Refresh_Date_Or_Time_Ctrls(container);
    Refresh_DateTime_Mask_Ctrls(container);
    if (design) {
        // The designer gets hints on its controls and no alignment, so they stay at their stored
        // places; otherwise the container is aligned by the definition's direction.
        for (QWidget* w : Direct_Ctrls(container)) Set_Show_Hint(w, true);
    } else {
        Align_Control(container, Definition_Lang_Direction(query) == u"H"_s);
    }
}

// Replaces the contents of the detail panel with the controls of the table's detail kind. The
// panel stays hidden while it is rebuilt, and remains hidden and empty when the table has no
// detail kind.
void Build_Detail_Panel(TDRXQVQuery* query, TDataSource* source, QWidget* detail_panel, int table_id,
                        TPageControl* page_control)
{
    Require_Values_Module();
    detail_panel->setVisible(false);
    if (page_control) page_control->setVisible(false);
    // A named local, so it lives until the function ends, including the early return and an
    // exception.
    const TPanel_Lists_Scope lists(detail_panel);
    Keep_Page_Control(page_control, detail_panel);
    // The page control must already be out of the panel at this point, or it would be freed with
    // the other children.
    Free_Child_Ctrls(detail_panel);

    Dm_Values->Filter_Queries(table_id);
    // Blanks around the type and its case do not matter: " Db Table " is editable, a different
    // type makes the controls read-only.
    const bool editable = Trim_Both(Dm_Values->QryTblDef.FieldByName(u"TABLETYPE"_s).AsString()).toUpper()
                          == u"DB TABLE"_s;
    const int detail_kind = Positioned_Detail_Kind();
    if (detail_kind == 0) return;

    const QString lang = Trim_Both(Dm_Values->QryTblDef.FieldByName(u"LANG_DIRECTION"_s).AsString());
    // Set before building, because Definition_Lang_Direction falls back on this global when the
    // query has no record of its own.
    Grid_Lang_Direction = lang;
    Grid_Hebrew_Tran_File = Is_Hebrew_Tran_File();
    // Form geometry and controls are both read from the opened kind. Pages come after them, since
    // building pages opens other kinds.
    Open_Kind(detail_kind);
    Apply_Form_Geometry(detail_panel);
    Build_Kind_Ctrls(query, source, detail_panel, false, editable, detail_panel);
    if (page_control)
        Build_Add_Data_ScrollBoxes(query, source, page_control, false, editable, true, detail_kind, detail_panel);

    detail_panel->raise();
    detail_panel->setVisible(true);
    if (page_control) page_control->setVisible(page_control->count() > 0);
    Apply_Reading_Direction(detail_panel, lang);
}

int Tbl_Detail_Kind(int table_id)
{
    Require_Values_Module();
    // The filter stays on this table after the return, so QryObjDef and QryTblDef then show its
    // rows.
    Dm_Values->Filter_Queries(table_id);
    return Positioned_Detail_Kind();
}

void Build_Add_Data_ScrollBoxes(TDRXQVQuery* query, TDataSource* source, TPageControl* page_control, bool design,
                                bool editable, bool place_inside, int detail_kind, QWidget* detail_panel)
{
    // Scroll boxes hold the controls of a page here; Build_Add_Data_Pages uses plain panels and
    // also sets the design handlers on them.
    Build_Pages(query, source, page_control, design, editable, place_inside, detail_kind, detail_panel, false);
}

void Build_Add_Data_Pages(TDRXQVQuery* query, TDataSource* source, TPageControl* page_control, bool design,
                          bool editable, bool place_inside, int detail_kind, QWidget* detail_panel)
{
    Build_Pages(query, source, page_control, design, editable, place_inside, detail_kind, detail_panel, true);
}

// Builds the same detail kind for design, inside a scroll box. It does not filter Dm_Values
// itself, so the table to design must already be positioned there.
void Design_Detail_Panel(TDRXQVQuery* query, TDataSource* source, QWidget* detail_panel, TPageControl* page_control)
{
    Require_Values_Module();
    const TPanel_Lists_Scope lists(detail_panel);
    Keep_Page_Control(page_control, detail_panel);
    Free_Child_Ctrls(detail_panel);
    const int detail_kind = Positioned_Detail_Kind();
    if (detail_kind == 0) return;
    const QString lang = Get_Tbl_Lang_Direction(Dm_Values->QryTblDef.FieldByName(u"TABLEID"_s).AsInteger());
    Open_Kind(detail_kind);
    Apply_Form_Geometry(detail_panel);
    TScrollBox* box = Create_Design_ScrollBox(detail_panel, false);
    if (Trim_Both(lang) == u"H"_s) box->setLayoutDirection(Qt::RightToLeft);
    // The controls are placed in the box while the panel stays their owner. Design and editable
    // are both true, so overlapping pairs stay visible and no edit is locked for a read-only
    // table.
    Build_Kind_Ctrls(query, source, detail_panel, true, true, box);
    Set_Ctrls_Design_Handlers(box, true);
    Set_DbEdit_Click_Handlers(box);
    // Last, because it opens the pages' kinds over the detail kind.
    if (page_control) Build_Add_Data_Pages(query, source, page_control, true, true, true, detail_kind, detail_panel);
    detail_panel->raise();
    detail_panel->setVisible(true);
}

void Set_Default_Values(QWidget* detail_panel, const QVariantList& parameters)
{
    if (!detail_panel) return;
    const TCtrl_List& list = Panel_Lists_Of(detail_panel).Default_Values;
    for (int i = 0; i < list.Count(); ++i) {
        QWidget* ctrl = list.Ctrl(i);
        if (!ctrl) continue;
        QString text = list.Text(i);
        text = Expand_Default_Text(text, parameters);
        // A text that expands to nothing is skipped rather than written, so the field is not
        // overwritten with an empty value.
        if (text.isEmpty()) continue;
        Set_One_Default(ctrl, text);
    }
}

// Fills branch (type 22) and counter (type 23) fields of a new record. The query must already be
// inserting or editing, since it is not switched here. The counter value comes from
// Peek_Next_Counter; Set_Counters_And_Key overwrites it from Next_Counter when told to draw.
void Preset_New_Record(int table_id, TDRXQVQuery& query)
{
    Require_Kind_Module();
    Load_Kind_If_Other(Get_Detail_Kind(Get_Tbl_Object_Type(table_id)));
    TDRXQVQuery& kn = dm_Kind->QryKnFld;
    for (kn.First(); !kn.Eof(); kn.Next()) {
        const int type = Kn_Int(u"FIELDTYPEID"_s);
        if (type == 22) query.FieldByName(Trim_Both(Field_Text(kn, u"FIELDNAME"_s))).SetAsInteger(Ini_Branch());
        else if (type == 23)
            query.FieldByName(Trim_Both(Field_Text(kn, u"FIELDNAME"_s)))
                .SetAsInteger(Peek_Next_Counter(Ini_Branch(), Kn_Int(u"COUNTER_TYPE"_s)));
    }
}

// Assigns counters if asked and returns the record's key as names and values. It uses whatever
// kind is loaded in dm_Kind and does not load one, so the table's detail kind has to be open.
void Set_Counters_And_Key(TDRXQVQuery& query, bool draw_counters, QString& key_fields, QVariant& key_values)
{
    Require_Kind_Module();
    QStringList names;
    QStringList values;
    TDRXQVQuery& kn = dm_Kind->QryKnFld;
    for (kn.First(); !kn.Eof(); kn.Next()) {
        const QString name = Trim_Both(Field_Text(kn, u"FIELDNAME"_s));
        if (draw_counters && Kn_Int(u"FIELDTYPEID"_s) == 23)
            query.FieldByName(name).SetAsInteger(Next_Counter(Ini_Branch(), Kn_Int(u"COUNTER_TYPE"_s)));
        // Read after the counter of the same field was assigned, so a key made of a counter holds
        // the new number.
        if (Trim_Both(Field_Text(kn, u"IS_KEY"_s)).toUpper() == u"T"_s) {
            names.append(name);
            values.append(query.FieldByName(name).AsString());
        }
    }
    key_fields = names.join(u';');
    // One key field gives a plain value, several give a list in the order of the names: fields
    // "A;B" go with the list 3, 17. Without key fields the names are empty and the value is
    // invalid.
    if (values.size() == 1) key_values = values.first();
    else if (values.size() > 1) key_values = QVariant(QVariantList(values.cbegin(), values.cend()));
    else key_values = QVariant();
}

// Tells by prefix, ignoring case, whether a grid column shows a description: "select_city" does,
// "CITY" does not. Write_Grid_Layout picks the target fields by it.
bool Is_Description_Column(const QString& field_name)
{
    for (const QString& prefix : {u"SELECT_"_s, u"ZULookUp_"_s, u"DBSELECT_"_s})
        if (field_name.startsWith(prefix, Qt::CaseInsensitive)) return true;
    return false;
}

namespace {

bool Has_Window_Color(const QWidget* w)
{
    return w && (w->isWindow() || qobject_cast<const QDialog*>(w) || qobject_cast<const TPanel*>(w));
}

int Color_Code(const QColor& c)
{
    // Red is the low byte, blue the third; white gives 255 + 65280 + 16711680 = 16777215.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

int Background_Code(const QWidget* w)
{
    // Asks for the widget's own background role, as different widget classes paint their
    // background from different palette entries.
    return Color_Code(w->palette().color(w->backgroundRole()));
}

void Write_Geometry(TDRXQVQuery& row, const QString& prefix, const QWidget* w)
{
    // The prefix selects the group of columns: "GRID" writes GRIDTOP, GRIDLEFT, GRIDWIDTH and
    // GRIDHEIGHT. The row must be in edit state.
    const TStored_Geometry g = Get_Ctrl_Geometry(w);
    row.FieldByName(prefix + u"TOP"_s).SetAsInteger(g.Top);
    row.FieldByName(prefix + u"LEFT"_s).SetAsInteger(g.Left);
    row.FieldByName(prefix + u"WIDTH"_s).SetAsInteger(g.Width);
    row.FieldByName(prefix + u"HEIGHT"_s).SetAsInteger(g.Height);
}

void Require_Tables_Module()
{
    if (!DM_TABLES) throw EDrxError(u"The layout data module does not exist"_s);
}

// The grid kind's row (the one row TBLKIND shows) and the rows of the grid's columns.
void Write_Grid_Layout(TDRXQVQuery& tk, int kind, QWidget* window, QWidget* add_data_panel, TDBGrid* grid,
                       QWidget* font_source)
{
    // Save_Grid_Layout has filtered the table on this kind, so an empty result means that the kind
    // has no row.
    if (tk.IsEmpty()) throw EDrxError(u"Kind "_s + QString::number(kind) + u" not found"_s);
    tk.Edit();
    if (add_data_panel) {
        Write_Geometry(tk, u"ADDDATAPANEL"_s, add_data_panel);
        tk.FieldByName(u"ADDDATAPANELCOLOR"_s).SetAsInteger(Background_Code(add_data_panel));
    }
    if (window) Write_Geometry(tk, u"FORM"_s, window);
    if (grid) {
        const QString font_file = Get_Ini(u"General"_s, u"Font_File"_s);
        TFont_List fonts;
        Load_Font_File(font_file, fonts);
        // The grid's own font counts only when no separate font source was given.
        const QFont f = (font_source ? font_source : grid)->font();
        TFont_Desc desc;
        desc.Name = f.family();
        // A QFont is sized in points or in pixels and reports -1 for the other. 10 points give
        // Size 10 and Height 0; 13 pixels give Size 0 and Height -13.
        desc.Size = f.pointSize() > 0 ? f.pointSize() : 0;
        desc.Height = f.pixelSize() > 0 ? -f.pixelSize() : 0;
        desc.Bold = f.bold();
        desc.Italic = f.italic();
        desc.Underline = f.underline();
        desc.Strike_Out = f.strikeOut();
        tk.FieldByName(u"CODECFONT"_s).SetAsInteger(Find_Font_Index(desc, fonts));
        Write_Geometry(tk, u"GRID"_s, grid);
    }
    tk.FieldByName(u"GRD_PANEL_HEIGHT"_s).SetAsInteger(Grd_Panel_Height);
    tk.FieldByName(u"GRD_COLOR_TBL"_s).SetAsInteger(Grd_Color_Tbl);
    tk.FieldByName(u"GRD_COLOR_FLD"_s).SetAsString(Grd_Color_Fld);
    if (Has_Window_Color(window)) tk.FieldByName(u"FORMCOLOR"_s).SetAsInteger(Background_Code(window));
    else if (grid) tk.FieldByName(u"FORMCOLOR"_s).SetAsInteger(Background_Code(grid));

    if (grid && grid->DataSource() && grid->DataSource()->DataSet()) {
        TDRXQVQuery& fld = DM_TABLES->TblKnFldDef;
        const TDRXQVQuery& data = *grid->DataSource()->DataSet();
        const QHeaderView* header = grid->horizontalHeader();
        // Columns in the order shown: the visual place counts, not the model index.
        int place = 0;
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            // A header section without an entry in Columns has nothing to save and takes no place
            // number.
            if (column < 0 || column >= static_cast<int>(grid->Columns.size())) continue;
            // Hidden columns are not counted and their rows stay as they were: with A, hidden B
            // and C in view order, A gets 1 and C gets 2.
            if (header->isSectionHidden(column) || !grid->Columns[column].Visible) continue;
            ++place;
            const TGrid_Column& col = grid->Columns[column];
            const TField* field = data.FindField(col.FieldName);
            // The field's Tag carries its FIELDID; a column without a field looks for 0. If no row
            // is found the column is skipped, but its place number is already used up.
            const int field_id = field ? field->Tag : 0;
            if (!fld.Locate(u"KINDID;FIELDID"_s, {kind, field_id})) continue;
            fld.Edit();
            const QString title = col.Title_Caption;
            const int width = header->sectionSize(column);
            // A description column and a code column write different fields, so both can keep
            // place, width and title in one row.
            if (Is_Description_Column(col.FieldName)) {
                fld.FieldByName(u"SELECTGRIDP"_s).SetAsInteger(place);
                fld.FieldByName(u"SELECTWIDTH"_s).SetAsInteger(width);
                fld.FieldByName(u"SELECTFIELDDISPLAYLABEL"_s).SetAsString(title);
            } else {
                fld.FieldByName(u"GRIDP"_s).SetAsInteger(place);
                fld.FieldByName(u"DATAWIDTH"_s).SetAsInteger(width);
                fld.FieldByName(u"FIELDDISPLAYLABEL"_s).SetAsString(title);
            }
            fld.Post();
        }
    }
    // Posted after the columns, so a failure among them leaves the kind's row unposted for the
    // caller to cancel. Column rows posted before the failure remain.
    tk.Post();
}

void Write_Detail_Layout(TDRXQVQuery& tk, int kind, QWidget* window, QWidget* detail_panel,
                         TPageControl* page_control)
{
    // Needs the table unfiltered, because the kinds of the pages are located in it as well.
    if (!tk.Locate(u"KINDID"_s, {kind})) throw EDrxError(u"Kind "_s + QString::number(kind) + u" not found"_s);
    tk.Edit();
    if (detail_panel) Write_Geometry(tk, u"ADDDATAPANEL"_s, detail_panel);
    if (window) Write_Geometry(tk, u"FORM"_s, window);
    if (Has_Window_Color(window)) tk.FieldByName(u"FORMCOLOR"_s).SetAsInteger(Background_Code(window));
    // Posted before the pages, since locating a page's kind moves this same cursor off the row.
    tk.Post();
    if (!page_control) return;
    for (int i = 0; i < page_control->count(); ++i) {
        QWidget* page = page_control->widget(i);
        bool ok = false;
        // Undoes the naming in Build_Pages: "TAB57" without its first three letters is kind 57.
        const int page_kind = page->objectName().mid(3).toInt(&ok);
        if (!ok || !tk.Locate(u"KINDID"_s, {page_kind})) {
            // A page whose kind cannot be found is reported and skipped; the others are still
            // saved.
            Show_Or_Log_Msg(u"no type found in tblkind"_s);
            continue;
        }
        const auto panels = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QWidget* first = nullptr;
        // The first panel or scroll box directly on the page is the box Build_Pages made; its
        // background is the colour to store.
        for (QWidget* w : panels)
            if (qobject_cast<TPanel*>(w) || qobject_cast<TScrollBox*>(w)) { first = w; break; }
        if (!first) continue;
        tk.Edit();
        tk.FieldByName(u"ADDDATAPANELCOLOR"_s).SetAsInteger(Background_Code(first));
        tk.Post();
    }
}

}  // namespace

// A failed save drops the edits it had not posted: a later filter or locate would post them
// half written.
void Save_Grid_Layout(int table_id, QWidget* window, QWidget* add_data_panel, TDBGrid* grid, QWidget* font_source)
{
    Require_Tables_Module();
    const int kind = Get_Grid_Kind(Get_Tbl_Object_Type(table_id));
    TDRXQVQuery& tk = DM_TABLES->TBLKIND;
    tk.SetFilter(u"KINDID="_s + QString::number(kind));
    tk.SetFiltered(true);
    // Used on both the normal and the failing way out, so the shared table does not stay limited
    // to one kind.
    const auto unfilter = [&tk] {
        tk.SetFiltered(false);
        tk.SetFilter(QString());
    };
    try {
        Write_Grid_Layout(tk, kind, window, add_data_panel, grid, font_source);
    } catch (...) {
        // The cancels come before the filter is lifted, for the reason given above; the exception
        // then goes on to the caller.
        DM_TABLES->TblKnFldDef.Cancel();
        tk.Cancel();
        unfilter();
        throw;
    }
    unfilter();
}

void Save_Detail_Layout(int table_id, QWidget* window, QWidget* detail_panel, TPageControl* page_control)
{
    Require_Tables_Module();
    const int kind = Get_Detail_Kind(Get_Tbl_Object_Type(table_id));
    TDRXQVQuery& tk = DM_TABLES->TBLKIND;
    // A filter left on would hide the other kinds from Locate.
    tk.SetFiltered(false);
    try {
        Write_Detail_Layout(tk, kind, window, detail_panel, page_control);
    } catch (...) {
        tk.Cancel();
        throw;
    }
}

void Refresh_DbSelect_Descs(QWidget* container)
{
    // Covers direct children only; a select nested deeper has to be refreshed through its own
    // container.
    for (QWidget* w : Direct_Ctrls(container))
        if (auto* select = qobject_cast<TDbSelect*>(w)) select->Db_Do_Tran(select);
}

void Focus_First_Edit(QWidget* container)
{
    QWidget* host = Ctrls_Host(container);
    if (!host) return;
    // The focus chain is the tab order; the first writable edit on it that is a direct child.
    QWidget* w = host->nextInFocusChain();
    // Qt's focus chain is a ring, so coming back to the host means that no suitable edit exists,
    // and the focus stays where it was.
    while (w && w != host) {
        auto* edit = qobject_cast<QLineEdit*>(w);
        // isHidden is true only for an explicitly hidden edit, so this also works before the
        // container is shown. Code edits hidden under their combo and read-only branch or counter
        // edits are passed over.
        if (edit && edit->parentWidget() == host && !edit->isHidden() && !edit->isReadOnly()) {
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    }
}
