#pragma once

// Builds the control (or control pair) of one field definition: the current row of
// dm_Kind->QryKnFld. Each factory names the control by the field (Ctrl_Name), places it, gives
// it its font, hint, reading direction, behaviour and colour, binds it to the data source and
// hangs the screen engine's handlers on it. The controls' Qt parent is the parent passed in
// (its content when it is a TScrollBox), or the owner when the parent is null. Nothing here
// catches: a definition error (a font index beyond Font_List, a field the query lacks) reaches
// the panel builder.

#include "dictionary/engine/ctrl_rules.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/widgets/db_select.h"
#include "foundation/widgets/std_controls.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>

#include <vector>

class TFont_Desc;
class QWidget;

// Controls kept under a text; the controls belong to their windows (a freed one reads null).
class TCtrl_List {
public:
    struct TEntry {
        QString Text;
        QPointer<QWidget> Ctrl;
    };
    int Count() const { return static_cast<int>(entries_.size()); }
    void Add(const QString& text, QWidget* ctrl) { entries_.push_back({text, ctrl}); }
    const QString& Text(int i) const { return entries_.at(static_cast<size_t>(i)).Text; }
    QWidget* Ctrl(int i) const { return entries_.at(static_cast<size_t>(i)).Ctrl.data(); }
    // The first entry of the control; -1 when none.
    int Index_Of(const QWidget* ctrl) const;
    void Clear() { entries_.clear(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<TEntry> entries_;
};

// The entry controls with a DEFAULT_VALUE (under that text) and those whose BEHAVE is "MUST"
// (under the field's display label). The panel builders set them before they build; while one
// is null nothing is added to it. Not owned here.
extern TCtrl_List* Default_Value_List;
extern TCtrl_List* Must_Field_List;

// White, the colour a field without a colour rule gets.
inline constexpr int Color_White = 16777215;

// A stored colour as Qt's: red in the low byte, then green and blue; a system colour (the high
// bit set, its element number in the low byte) is that colour of the application's palette.
QColor To_QColor(int color);

// A font of the font file as a Qt font: face, size (the height in pixels when no size is
// given), style and pitch. Its colour goes to the control's text (Apply_Font_Code).
QFont To_QFont(const TFont_Desc& font);
// Item code of Font_List as the control's font and text colour; a code below 0 keeps the
// control's font. A code beyond the list (or no list) raises EDrxError.
void Apply_Font_Code(QWidget* ctrl, int code);

// The hint of a control, shown as its tool tip while ShowHint is set (both kept as properties
// "Hint" and "ShowHint", so that a designer can show every hint later).
void Set_Hint(QWidget* ctrl, const QString& hint, bool show_hint);
void Set_Show_Hint(QWidget* ctrl, bool show_hint);
QString Hint_Of(const QWidget* ctrl);
bool Show_Hint_Of(const QWidget* ctrl);

// The background of a control: a panel's fill, otherwise the palette's base and window colours.
void Set_Ctrl_Color(QWidget* ctrl, const QColor& color);

// The parent is a panel of a panel grid (its controls read left to right and take no colour).
bool Is_Ctrl_Grid_Panel(const QWidget* parent);
// The flags on a control: following the parent, or right to left / left to right.
void Apply_BiDi(QWidget* ctrl, const TBiDi_Flags& flags);

// The pairs: the visible control named "Val_" (the colour panel "VAL_") and its hidden
// TMyDbEdit bound to FIELDNAME.
TMyDate_Or_Time* Create_Date_Or_Time_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source, bool IsDate);
TMyDate_And_Time* Create_Date_And_Time_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);
TMyMaskEdit* Create_Mask_Edit_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);
TMyColorPanel* Create_Color_Panel_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);
TMyCheck* Create_Check_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);
// Items FALSEVALUE, TRUEVALUE; the bound field's display label becomes FIELDDISPLAYLABEL (the
// field must exist in the open query).
TMyRadio* Create_Radio_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);

// The single controls, bound themselves.
// A TDbSelect on FIELDNAME over LOOKUP_SQL_1/LOOKUP_SQL_2 of that database, with its
// description label "SVAL_".
TDbSelect* Create_Lookup_Select_Ctrl(int database_number, QWidget* owner, QWidget* parent, TDataSource* source);
// An edit on prefix + "_X_" + LOOKUPRESULTBYFIELD + "_X_" + SELECTID + "_X_" + LOOKUPBYFIELD.
TDBEdit* Create_Lookup_Result_Ctrl(const QString& prefix, QWidget* owner, QWidget* parent, TDataSource* source);
// A lookup combo "SVAL_" on prefix + "_" + FIELDNAME, coloured by the rule of FIELDNAME.
TDBLookupComboBox* Create_Lookup_Combo_Ctrl(const QString& prefix, QWidget* owner, QWidget* parent,
                                            TDataSource* source);
// The general edit on the field or its calculated field (Calc_Field_Ctrl_Field).
TDBEdit* Create_Calc_Field_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);
TDBEdit* Create_DbSelect_Code_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);  // "DBSELECT_" + name
TDBEdit* Create_Select_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);         // "SELECT_" + name
TLabel* Create_Label_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);           // "LB_"
TLabel* Create_Select_Label_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);    // "SLB_"
// Tag (Tag_Of) REPORTP; a positive one puts "X " before the caption. No handler.
TButton* Create_Button_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);
// "Pn_Tbl" + kind + "X" + field, with its Information.
TPn_Tbl* Create_Tbl_Panel_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source);

// BEHAVE (any case) by the control's class: "HIDDEN" hides, "VIEW" makes edits read-only and
// check boxes, radio groups and pickers disabled (a disabled picker stays disabled). An entry
// control with a default value joins Default_Value_List, one with "MUST" Must_Field_List;
// labels join neither.
void Apply_Field_Behave(QWidget* ctrl, const QString& BEHAVE, const QString& DEFAULT_VALUE,
                        const QString& FIELDDISPLAYLABEL);

// The colour of a field of the data source's current row by its colour rule (the table record
// of the source's Tag, or of its dataset's when the source has none, in Tbl_Obj_List): the
// COLOR of the rule's line; Color_White when there is no rule, no line or no such value.
int Get_Field_Color(TDataSource* source, const QString& field_name);

// The panel routines work on the container's direct children (a scroll box's content).
// On a TPanel: check boxes, radio groups, data edits, lookup combos and pickers (a
// date-and-time control with its parts); on a window: check boxes, radio groups, data edits
// and lookup combos; any other container is left alone.
void Set_Panel_Ctrls_Enabled(QWidget* container, bool enabled);
// Check boxes and radio groups from their hidden edits' fields: "T" (trimmed) checks a box and
// selects item 1, anything else clears it and selects item 0. TPanel, TScrollBox or window.
void Refresh_Check_Radio_Ctrls(QWidget* container);
// Colour panels take their field's integer as colour. TPanel or TScrollBox.
void Refresh_Color_Panels(QWidget* container);
// Date and time pickers take their field's value. TPanel or TScrollBox.
void Refresh_Date_Or_Time_Ctrls(QWidget* container);
// Date-and-time controls take their field's value (its days in the date part, the rest in the
// time part); masked edits their field's text without trailing blanks. TPanel or TScrollBox.
void Refresh_DateTime_Mask_Ctrls(QWidget* container);
