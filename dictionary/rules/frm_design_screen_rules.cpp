/*
 * Holds the decisions and the storing behind a screen on which controls are moved and resized,
 * apart from its widgets. The model is a small state machine: Start resets it, grid design is
 * entered from there, and details design leads back to grid design. Button states and the exit
 * question are derived from that state, the table type and two change flags. Storing is separate
 * from the model: a control's prefix selects the table and columns, and Save_Design_Infos writes
 * its position, size, font and label there.
 */
#include "dictionary/rules/frm_design_screen_rules.h"

#include "dictionary/metadata/dm_tables.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

QString Hebrew_Enabled_Code(TDesign_Direction direction)
{
    switch (direction) {
    case TDesign_Direction::Parent: return u" "_s;
    case TDesign_Direction::Left_To_Right: return u"F"_s;
    case TDesign_Direction::Right_To_Left: return u"T"_s;
    }
    // Reached only by a value outside the enumerators, which is stored like Parent.
    return u" "_s;
}

TDesign_Columns Design_Columns_Of(const QString& prefix)
{
    // The base gives the four position columns: "DATA" becomes DATATOP, DATALEFT, DATAWIDTH and
    // DATAHEIGHT. The flag "always" lets an empty label overwrite the stored one, and "hebrew"
    // makes the save write HEBREW_ENABLED too.
    const auto fld = [](const QString& base, const QString& font, const QString& label, bool always, bool hebrew) {
        return TDesign_Columns{TDesign_Table::Field_Def, base + u"TOP"_s, base + u"LEFT"_s, base + u"WIDTH"_s,
                               base + u"HEIGHT"_s, font, label, always, hebrew};
    };
    // The label column stays empty, so saving a code or description control never writes a label
    // text.
    const auto kind = [](const QString& base, const QString& font, bool hebrew) {
        return TDesign_Columns{TDesign_Table::Kind, base + u"TOP"_s, base + u"LEFT"_s, base + u"WIDTH"_s,
                               base + u"HEIGHT"_s, font, QString(), false, hebrew};
    };
    // The code and description prefixes are compared as written.
    if (prefix == u"CVAL"_s) return kind(u"CODE"_s, u"CODECFONT"_s, false);
    if (prefix == u"CLB"_s) return kind(u"CODELABEL"_s, u"CODECLABELFONT"_s, false);
    if (prefix == u"DVAL"_s) return kind(u"DESCRIPTION"_s, u"DESCRIPTIONCFONT"_s, true);
    if (prefix == u"DLB"_s) return kind(u"DESCLABEL"_s, u"DESCRIPTIONCLABELFONT"_s, false);
    // From here case does not matter: "val" works like "VAL". A lower-case "cval" has already
    // missed the exact tests above and ends in the empty result.
    const QString p = prefix.toUpper();
    if (p == u"VAL"_s) return fld(u"DATA"_s, u"DATACFONT"_s, u"FIELDDISPLAYLABEL"_s, false, true);
    // Uses the same columns as "VAL" but leaves HEBREW_ENABLED untouched.
    if (p == u"PN_TBL"_s || p == u"BTN"_s) return fld(u"DATA"_s, u"DATACFONT"_s, u"FIELDDISPLAYLABEL"_s, false, false);
    if (p == u"SVAL"_s) return fld(u"SELECT"_s, u"SELECTCFONT"_s, u"SELECTFIELDDISPLAYLABEL"_s, false, false);
    if (p == u"LB"_s) return fld(u"LABEL"_s, u"LABELCFONT"_s, u"FIELDDISPLAYLABEL"_s, true, false);
    if (p == u"SLB"_s)
        return fld(u"SELECTLABEL"_s, u"SELECTCLABELFONT"_s, u"SELECTFIELDDISPLAYLABEL"_s, true, false);
    return {};
}

QString Stored_Button_Caption(const QString& caption, int reportp)
{
    // With a positive reportp, "X Print" is stored as "Print"; with 0 it stays "X Print".
    if (reportp > 0 && caption.startsWith(u"X "_s)) return caption.mid(2);
    return caption;
}

int Snap_To_Grid(int value, int step)
{
    // A step below 1 turns snapping off and also keeps the division below from dividing by zero.
    if (step < 1) return value;
    // Rounds to the nearest multiple of the step: 13 with step 8 is 1.625 steps, rounded to 2,
    // which gives 16.
    return static_cast<int>(Round(static_cast<double>(value) / step)) * step;
}

void Griding(std::vector<TDesign_Bounds>& ctrls, int horizontal_grid, int vertical_grid)
{
    // Only the position is snapped; width and height stay as they are.
    for (TDesign_Bounds& c : ctrls) {
        c.Left = Snap_To_Grid(c.Left, horizontal_grid);
        c.Top = Snap_To_Grid(c.Top, vertical_grid);
    }
}

int Grid_Step_From_Ini(const QString& text)
{
    // A text that is no number gives 0, which Snap_To_Grid takes as no grid.
    return Str_To_Int_Def(text, 0);
}

// ---- states ----

void TDesigner_Model::Start(const QString& table_type, const QString& sql_text_for_design)
{
    // The other methods compare the type with upper-case names, so it is trimmed and upper-cased
    // once here.
    table_type_ = table_type.trimmed().toUpper();
    sql_ = sql_text_for_design;
    state_ = TDesigner_State::Idle;
    values_design_ = false;
    drag_mode_ = true;
    design_started_ = false;
    Detailes_Changes = false;
    Grid_changes = false;
}

bool TDesigner_Model::Has_Grid_Design() const
{
    return table_type_ == u"DB TABLE"_s || table_type_ == u"SQL TABLE"_s || table_type_ == u"BATCH"_s;
}

bool TDesigner_Model::Has_Values_Design() const
{
    return table_type_ == u"TRAN TABLE"_s || table_type_ == u"SQL TABLE"_s || table_type_ == u"BATCH"_s;
}

bool TDesigner_Model::Starts_Grid_Design_At_Show() const
{
    // The same limit as the ">= 6" tests below: a text of five characters or fewer counts as no
    // query.
    return sql_.size() > 5;
}

QString TDesigner_Model::Grid_Design_Sql(const QString& table_name) const
{
    // A given query wins over the table type. Without one, only a DB TABLE gets a statement; other
    // types get an empty text.
    if (sql_.size() >= 6) return sql_;
    if (table_type_ == u"DB TABLE"_s) return u"Select * From "_s + table_name;
    return QString();
}

bool TDesigner_Model::Closes_After_Grid_Confirm() const
{
    return sql_.size() >= 6;
}

void TDesigner_Model::Enter_Grid_Design(bool values_design)
{
    // Kept during details design as well, where Details_Confirm_Enabled reads it.
    values_design_ = values_design;
    state_ = TDesigner_State::Grid_Design;
    drag_mode_ = true;
    // Only Start clears this, so the drag and griding buttons stay enabled after the design is
    // left.
    design_started_ = true;
}

void TDesigner_Model::Enter_Details_Design()
{
    state_ = TDesigner_State::Details_Design;
    drag_mode_ = true;
    design_started_ = true;
}

void TDesigner_Model::Leave_Grid_Design()
{
    state_ = TDesigner_State::Idle;
    Grid_changes = false;
}

void TDesigner_Model::Leave_Details_Design()
{
    // Goes back to grid design, not to idle, and leaves Grid_changes alone, so unsaved grid work
    // is still asked about at exit.
    state_ = TDesigner_State::Grid_Design;
    Detailes_Changes = false;
}

void TDesigner_Model::Raise_Change()
{
    // A change outside details design counts as a grid change, also in the idle state.
    if (state_ == TDesigner_State::Details_Design) Detailes_Changes = true;
    else Grid_changes = true;
}

void TDesigner_Model::Toggle_Drag_Mode()
{
    drag_mode_ = !drag_mode_;
}

bool TDesigner_Model::Details_Confirm_Enabled() const
{
    return values_design_ || table_type_ == u"DB TABLE"_s;
}

TDesigner_Buttons TDesigner_Model::Buttons() const
{
    TDesigner_Buttons b;
    // The table type sets the starting values; the switch below then disables both design buttons
    // while a design is running.
    b.Design_Visible = b.Design_Enabled = Has_Grid_Design();
    b.Design_Values_Visible = b.Design_Values_Enabled = Has_Values_Design();
    b.Drag_Resize_Enabled = design_started_;
    b.Griding_Enabled = design_started_;
    b.Drag_Resize_Caption = drag_mode_ ? u"Drag Mode"_s : u"Resize Mode"_s;
    b.Qbf_Visible = design_started_ && (table_type_ == u"SQL TABLE"_s || table_type_ == u"BATCH"_s);
    switch (state_) {
    case TDesigner_State::Idle: break;
    case TDesigner_State::Grid_Design:
        b.Design_Enabled = b.Design_Values_Enabled = false;
        b.Design_Details_Enabled = b.Confirm_Grid_Enabled = b.Cancel_Grid_Enabled = true;
        break;
    case TDesigner_State::Details_Design:
        b.Design_Enabled = b.Design_Values_Enabled = false;
        b.Confirm_Details_Visible = b.Cancel_Details_Visible = true;
        b.Confirm_Details_Enabled = Details_Confirm_Enabled();
        break;
    }
    return b;
}

QString TDesigner_Model::Exit_Question() const
{
    // The combined case is tested first, because either single test would be true for it as well.
    if (Grid_changes && Detailes_Changes) return u"Changes Where Not Saved In Grid and Detaile Design! Continue ?!"_s;
    if (Detailes_Changes) return u"Changes Where Not Saved In Detaile Design! Continue ?!"_s;
    if (Grid_changes) return u"Changes Where Not Saved In Grid Design! Continue ?!"_s;
    return QString();
}

// ---- the store ----

namespace {

void Write_Columns(TDRXQVQuery& q, const TDesign_Columns& cols, const TCtrl_Design_Info& info)
{
    if (cols.Hebrew) q.FieldByName(u"HEBREW_ENABLED"_s).SetValue(Hebrew_Enabled_Code(info.Direction));
    q.FieldByName(cols.Top).SetAsInteger(info.Top);
    q.FieldByName(cols.Left).SetAsInteger(info.Left);
    q.FieldByName(cols.Width).SetAsInteger(info.Width);
    q.FieldByName(cols.Height).SetAsInteger(info.Height);
    q.FieldByName(cols.Font).SetAsInteger(info.Font);
    // An empty label is written only where Label_Always is set: it clears the stored text for an
    // "LB" control but keeps it for a "VAL" control.
    if (!cols.Label.isEmpty() && (cols.Label_Always || !info.Label.isEmpty()))
        q.FieldByName(cols.Label).SetAsString(info.Label);
}

void Filter_Kind(TDM_TABLES& tables, int kind)
{
    TDRXQVTable& k = tables.TBLKIND;
    // Skips setting the filter again while the table is already filtered and stands on this kind,
    // so a run of controls of one kind sets it once. KINDID is read only when there is a row.
    const bool on_kind = k.Active() && !k.IsEmpty() && k.FieldByName(u"KINDID"_s).AsInteger() == kind;
    if (on_kind && k.Filtered()) return;
    k.SetFilter(u"KINDID="_s + QString::number(kind));
    k.SetFiltered(true);
}

}  // namespace

void Save_Design_Infos(TDM_TABLES& tables, const std::vector<TCtrl_Design_Info>& infos)
{
    // Removes the filter on every way out, including the exception rethrown below, so later users
    // of the shared table see all kinds again.
    const auto filters_off = qScopeGuard([&tables] {
        tables.TBLKIND.SetFiltered(false);
        tables.TBLKIND.SetFilter(QString());
    });
    for (const TCtrl_Design_Info& info : infos) {
        const TDesign_Columns cols = Design_Columns_Of(info.Prefix);
        if (cols.Table == TDesign_Table::None) continue;
        Filter_Kind(tables, info.Kind);
        if (cols.Table == TDesign_Table::Kind) {
            TDRXQVTable& k = tables.TBLKIND;
            if (k.IsEmpty()) continue;
            try {
                k.Edit();
                Write_Columns(k, cols, info);
                k.Post();
            } catch (...) {
                // A failed kind row is cancelled, so the table does not stay in edit mode, and the
                // error is passed on; the controls not yet reached are not stored.
                k.Cancel();
                throw;
            }
            continue;
        }
        TDRXQVTable& f = tables.TblKnFldDef;
        // A control without a stored definition is passed over without a message.
        if (!f.Locate(u"KINDID;FIELDID"_s, {info.Kind, info.Field})) continue;
        try {
            f.Edit();
            Write_Columns(f, cols, info);
            f.Post();
        } catch (const std::exception& e) {
            // Unlike a kind row, a failed field row is only reported, and the loop goes on with
            // the next control.
            f.Cancel();
            Show_Or_Log_Msg(u"not Post or filter:"_s + Exception_Text(e));
        }
    }
}
