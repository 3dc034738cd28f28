/*
 * Builds the entry controls of a data panel from the current field definition in dm_Kind and later
 * brings them in line with the current record. A factory reads the definition through TDef_Row,
 * picks the host widget, sets up a guard that removes half-built controls, and then creates,
 * binds, names, places and styles the control. Controls that cannot bind to a field themselves are
 * paired with a hidden edit that holds the binding, and the two find each other through Brother.
 * The refresh routines follow that link from the visible control to the field and copy its value
 * over. Default values and must fields are collected in two global lists, which have to be in
 * place before the controls are built.
 */
#include "dictionary/ui/control_factory.h"

#include "dictionary/engine/calc_fields.h"
#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "foundation/db/sql_macros.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/widget_events.h"

#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QPalette>

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

// Both lists may be null: Apply_Field_Behave then skips the collecting and still sets visibility
// and access.
TCtrl_List* Default_Value_List = nullptr;
TCtrl_List* Must_Field_List = nullptr;

// Answers with the first entry of the control, or -1 when it has none.
int TCtrl_List::Index_Of(const QWidget* ctrl) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Ctrl.data() == ctrl) return static_cast<int>(i);
    return -1;
}

// ---- colours, fonts, hints, direction ----

namespace {

// The palette colour of a system colour's element number.
QColor System_Color(int element)
{
    const QPalette p = QGuiApplication::palette();
    // Numbers without a case of their own, such as 25 or 31, get the window colour. Grey text is
    // the one entry taken from the disabled colour group.
    switch (element) {
    case 0: return p.color(QPalette::Button);            // scroll bar
    case 1: return p.color(QPalette::Window);            // desktop
    case 2: return p.color(QPalette::Highlight);         // active caption
    case 3: return p.color(QPalette::Mid);               // inactive caption
    case 4: return p.color(QPalette::Window);            // menu
    case 5: return p.color(QPalette::Base);              // window
    case 6: return p.color(QPalette::Shadow);            // window frame
    case 7: return p.color(QPalette::WindowText);        // menu text
    case 8: return p.color(QPalette::Text);              // window text
    case 9: return p.color(QPalette::HighlightedText);   // caption text
    case 10: case 11: return p.color(QPalette::Window);  // borders
    case 12: return p.color(QPalette::Dark);             // application work space
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);           // button face
    case 16: return p.color(QPalette::Dark);             // button shadow
    case 17: return p.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return p.color(QPalette::ButtonText);
    case 19: return p.color(QPalette::WindowText);       // inactive caption text
    case 20: return p.color(QPalette::Light);            // button highlight
    case 21: return p.color(QPalette::Shadow);           // 3D dark shadow
    case 22: return p.color(QPalette::Midlight);         // 3D light
    case 23: return p.color(QPalette::ToolTipText);      // info text
    case 24: return p.color(QPalette::ToolTipBase);      // info background
    case 26: return p.color(QPalette::Link);             // hot light
    case 27: return p.color(QPalette::Highlight);        // gradient active caption
    case 28: return p.color(QPalette::Mid);              // gradient inactive caption
    case 29: return p.color(QPalette::Highlight);        // menu highlight
    case 30: return p.color(QPalette::Window);           // menu bar
    default: return p.color(QPalette::Window);
    }
}

// Widgets draw their text with different roles: labels use WindowText, edits Text and buttons
// ButtonText, so all three are set. The disabled group is left alone, so a disabled control still
// looks disabled.
void Set_Text_Color(QWidget* ctrl, const QColor& color)
{
    QPalette p = ctrl->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    }
    ctrl->setPalette(p);
}

}  // namespace

// The lowest byte is red, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255. With
// the top bit set, the low byte is a system element number instead, so 0x8000000F asks
// System_Color for element 15. The cast to unsigned keeps the shifts free of the sign.
QColor To_QColor(int color)
{
    const auto c = static_cast<quint32>(color);
    if (c & 0x80000000u) return System_Color(static_cast<int>(c & 0xFFu));
    return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu), static_cast<int>((c >> 16) & 0xFFu));
}

QFont To_QFont(const TFont_Desc& font)
{
    QFont f;
    if (!font.Name.isEmpty()) f.setFamily(font.Name);
    // A positive point size wins over the height. The height may be negative and counts in pixels
    // by its absolute value, so -13 gives 13 pixels. With both at zero the default font's size
    // remains.
    if (font.Size > 0)
        f.setPointSize(font.Size);
    else if (font.Height != 0)
        f.setPixelSize(std::abs(font.Height));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.Strike_Out);
    if (font.Pitch == TFont_Pitch::Fixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace);
    } else if (font.Pitch == TFont_Pitch::Variable) {
        f.setFixedPitch(false);
    }
    return f;
}

// A negative code means the control keeps its font and colour. Any other code must be an index
// into Font_List: with 5 fonts, codes 0 to 4 work and 5 raises. Without a list the count is 0, so
// every code from 0 up raises. Inside a factory the build guard then removes the control.
void Apply_Font_Code(QWidget* ctrl, int code)
{
    if (!ctrl || code < 0) return;
    const int count = Font_List ? Font_List->Count() : 0;
    const TFont_Desc* desc = code < count ? Font_List->Object(code) : nullptr;
    if (!desc)
        throw EDrxError(u"Font "_s + QString::number(code) + u" is not in the font list ("_s + QString::number(count)
                        + u" fonts) of "_s + ctrl->objectName());
    ctrl->setFont(To_QFont(*desc));
    Set_Text_Color(ctrl, To_QColor(desc->Color));
}

// The text is kept as a property even when it is not to be shown, so Set_Show_Hint can turn it on
// later. It has to be stored first, because Set_Show_Hint reads it back for the tool tip.
void Set_Hint(QWidget* ctrl, const QString& hint, bool show_hint)
{
    if (!ctrl) return;
    ctrl->setProperty("Hint", hint);
    Set_Show_Hint(ctrl, show_hint);
}

void Set_Show_Hint(QWidget* ctrl, bool show_hint)
{
    if (!ctrl) return;
    ctrl->setProperty("ShowHint", show_hint);
    // Hiding the hint empties the tool tip and leaves the stored text untouched.
    ctrl->setToolTip(show_hint ? Hint_Of(ctrl) : QString());
}

QString Hint_Of(const QWidget* ctrl)
{
    return ctrl ? ctrl->property("Hint").toString() : QString();
}

bool Show_Hint_Of(const QWidget* ctrl)
{
    return ctrl && ctrl->property("ShowHint").toBool();
}

void Set_Ctrl_Color(QWidget* ctrl, const QColor& color)
{
    if (!ctrl) return;
    // A TPanel keeps its own colour, so it is told directly and its palette is not changed here.
    if (auto* panel = qobject_cast<TPanel*>(ctrl)) {
        panel->Set_Color(color);
        return;
    }
    QPalette p = ctrl->palette();
    // Edits paint their background with Base, other widgets with Window, so both roles get the
    // colour.
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    ctrl->setPalette(p);
    // Check boxes and group boxes do not fill their background by themselves; without this the
    // palette colour would not show.
    if (qobject_cast<QCheckBox*>(ctrl) || qobject_cast<TRadioGroup*>(ctrl)) ctrl->setAutoFillBackground(true);
}

bool Is_Ctrl_Grid_Panel(const QWidget* parent)
{
    return qobject_cast<const TDBCtrlPanel*>(parent) != nullptr;
}

void Apply_BiDi(QWidget* ctrl, const TBiDi_Flags& flags)
{
    if (!ctrl) return;
    // Unsetting makes the control inherit its parent's direction again; setting either direction
    // would fix it and cut it off from later changes of the parent.
    if (flags.ParentBiDi)
        ctrl->unsetLayoutDirection();
    else
        ctrl->setLayoutDirection(flags.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- the field definition ----

namespace {

// The current row of dm_Kind->QryKnFld, texts without trailing blanks.
class TDef_Row {
public:
    // Raises when the module is missing or its query is closed or empty, so a factory fails before
    // it has made anything. The object points at the live query and copies nothing, so the query
    // must stay on the same row until the factory is done.
    TDef_Row()
    {
        if (!dm_Kind || !dm_Kind->QryKnFld.Active() || dm_Kind->QryKnFld.IsEmpty())
            throw EDrxError(u"No field definition is current in dm_Kind"_s);
        q_ = &dm_Kind->QryKnFld;
    }
    QString Str(const QString& column) const { return Trim_Right(q_->FieldByName(column).AsString()); }
    int Int(const QString& column) const { return q_->FieldByName(column).AsInteger(); }
    int Kind() const { return Int(u"KINDID"_s); }
    int Field() const { return Int(u"FIELDID"_s); }
    // The name joins prefix, kind id and field id, so a control and its label for the same field
    // differ by prefix alone.
    QString Name(const QString& prefix) const { return Ctrl_Name(prefix, Kind(), Field()); }
    QString Field_Name() const { return Str(u"FIELDNAME"_s); }
    // The DATA, SELECT or LABEL rect: <prefix>TOP, LEFT, WIDTH, HEIGHT.
    QRect Rect(const QString& prefix) const
    {
        // QRect takes left before top, unlike the order in which the columns are listed above.
        return QRect(Int(prefix + u"LEFT"_s), Int(prefix + u"TOP"_s), Int(prefix + u"WIDTH"_s),
                     Int(prefix + u"HEIGHT"_s));
    }
    // The field hint: HINT (else FIELDNAME) translated, shown when ENABLEHINT is "T".
    void Field_Hint(QWidget* ctrl) const
    {
        const QString hint = Str(u"HINT"_s);
        Set_Hint(ctrl, Translate_No_Add(hint.isEmpty() ? Field_Name() : hint), Str(u"ENABLEHINT"_s) == u"T"_s);
    }
    void Behave(QWidget* ctrl) const
    {
        Apply_Field_Behave(ctrl, Str(u"BEHAVE"_s), Str(u"DEFAULT_VALUE"_s), Str(u"FIELDDISPLAYLABEL"_s));
    }

private:
    TDRXQVQuery* q_ = nullptr;
};

// Where a control goes: a scroll box's content, else the parent, else the owner.
// A field the open query lacks is an error of the definition: it raises before anything is made.
void Check_Bound_Field(TDataSource* source, const QString& field_name)
{
    const TDRXQVQuery* q = source ? source->DataSet() : nullptr;
    // FieldByName is called just for its exception; the result is not used. A null source or a
    // closed query passes, which lets a control be made unbound and bound later.
    if (q && q->Active()) q->FieldByName(field_name);
}

// The controls a factory made are freed when it raises: no half pair stays on the panel.
class TBuild_Guard {
public:
    // Create the guard before the first control: what the host already holds at this moment is
    // what survives a failure. The exception count is kept too, so a guard created while another
    // exception is being handled reacts just to new ones.
    explicit TBuild_Guard(QWidget* host) : host_(host), exceptions_(std::uncaught_exceptions())
    {
        if (host) before_ = host->children();
    }
    ~TBuild_Guard()
    {
        // In the normal case the count has not risen and the controls stay. The host pointer turns
        // null if the host has been destroyed in the meantime, and then nothing is left to remove.
        if (!host_ || std::uncaught_exceptions() <= exceptions_) return;
        // Works on a copy, since deleting a child changes the host's own list. If the host had 3
        // children and a pair was added before the error, the 2 new ones go and the 3 stay.
        const QObjectList now = host_->children();
        for (QObject* child : now)
            if (!before_.contains(child)) delete child;
    }
    TBuild_Guard(const TBuild_Guard&) = delete;
    TBuild_Guard& operator=(const TBuild_Guard&) = delete;

private:
    QPointer<QWidget> host_;
    QObjectList before_;
    int exceptions_;
};

// Controls placed on a scroll box must sit on its content widget to scroll with it. The owner is
// used just when there is no parent.
QWidget* Host_Of(QWidget* owner, QWidget* parent)
{
    if (auto* box = qobject_cast<TScrollBox*>(parent)) return box->Content();
    return parent ? parent : owner;
}

// Whether the host is a grid panel goes in together with the field's own setting, so the same
// field can get different flags on different hosts.
TBiDi_Flags BiDi_Of(const TDef_Row& def, QWidget* host)
{
    return Get_BiDi_Flags(Is_Ctrl_Grid_Panel(host), def.Str(u"HEBREW_ENABLED"_s));
}

// A new control on the host with its reading direction, shown with the host (a control added to
// a host on screen shows at once).
template <typename T>
T* New_Ctrl(QWidget* host, const TBiDi_Flags& flags)
{
    auto* ctrl = new T(host);
    Apply_BiDi(ctrl, flags);
    // Without a host the control would open as a window of its own, so it is then left hidden.
    if (host) ctrl->setVisible(true);
    return ctrl;
}

// The hidden partner of a pair, bound to the field, linked with the visible control.
TMyDbEdit* New_Hidden_Edit(QWidget* host, TDataSource* source, const QString& field_name)
{
    // The check comes before the edit is created, so an unknown field leaves nothing behind.
    Check_Bound_Field(source, field_name);
    auto* edit = new TMyDbEdit(host);
    edit->setVisible(false);
    edit->Set_DataSource(source);
    edit->Set_DataField(field_name);
    return edit;
}

// Both directions are needed: the hidden edit's change handler reaches the visible control, and
// the refresh routines go from the visible control to the edit.
template <typename T>
void Link(T* visible, TMyDbEdit* hidden)
{
    visible->Brother = hidden;
    hidden->Brother = visible;
}

// A visible control and its hidden partner bound to the field, named and linked both ways.
template <typename T>
std::pair<T*, TMyDbEdit*> New_Pair(const TDef_Row& def, QWidget* host, TDataSource* source, const QString& prefix)
{
    const TBiDi_Flags flags = BiDi_Of(def, host);
    // The hidden edit is made first, so a missing field raises before the visible control exists.
    // The object name goes to the visible control alone.
    TMyDbEdit* hidden = New_Hidden_Edit(host, source, def.Field_Name());
    auto* ctrl = New_Ctrl<T>(host, flags);
    ctrl->setObjectName(def.Name(prefix));
    Link(ctrl, hidden);
    return {ctrl, hidden};
}

// The colour rule of the field, unless the control sits on a panel grid's panel.
void Field_Color(QWidget* ctrl, QWidget* host, TDataSource* source, const QString& field_name)
{
    // On a grid panel the control keeps the colours it has.
    if (Is_Ctrl_Grid_Panel(host)) return;
    Set_Ctrl_Color(ctrl, To_QColor(Get_Field_Color(source, field_name)));
}

TDRXQVQuery* Query_Of(TDataSource* source)
{
    return source ? source->DataSet() : nullptr;
}

// A field edit of the single controls, its text emptied before it is bound.
TDBEdit* New_Field_Edit(QWidget* host, const TBiDi_Flags& flags, TDataSource* source, const QString& field_name)
{
    Check_Bound_Field(source, field_name);
    auto* edit = New_Ctrl<TDBEdit>(host, flags);
    edit->clear();
    edit->Set_DataSource(source);
    edit->Set_DataField(field_name);
    return edit;
}

// Keeps the control's current height, for controls whose height column is not read.
void Place_Left_Top_Width(QWidget* ctrl, int left, int top, int width)
{
    ctrl->setGeometry(left, top, width, ctrl->height());
}

// Without a query there are no values to put in, so the text comes back unchanged.
QString Substituted(const TDRXQVQuery* q, const QString& text)
{
    if (!q) return text;
    QString result;
    Calc_Select_Result(*q, text, result);
    return result;
}

}  // namespace

// ---- the pairs ----

TMyDate_Or_Time* Create_Date_Or_Time_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source, bool IsDate)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    auto [picker, hidden] = New_Pair<TMyDate_Or_Time>(def, host, source, u"Val_"_s);
    // Hung after the binding, so the value the edit takes while it is being bound does not run the
    // handler.
    Set_Widget_Event(hidden, TWidget_Event::OnChange, Notify_Of(Ev_MyDBEdit_dtp_Change));
    picker->setGeometry(def.Rect(u"DATA"_s));
    picker->Set_Kind(IsDate ? TDateTimeKind::dtkDate : TDateTimeKind::dtkTime);
    // Hung after the kind has been set, so changes made during the set-up do not count as input.
    Set_Widget_Event(picker, TWidget_Event::OnChange, Notify_Of(Ev_MyDate_Or_Time_Change));
    Apply_Font_Code(picker, def.Int(u"DATACFONT"_s));
    def.Field_Hint(picker);
    def.Behave(picker);
    // The picker has no binding of its own; the field name for the colour rule comes from its
    // hidden partner.
    Field_Color(picker, host, source, hidden->DataField());
    return picker;
}

TMyDate_And_Time* Create_Date_And_Time_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    auto [ctrl, hidden] = New_Pair<TMyDate_And_Time>(def, host, source, u"Val_"_s);
    Set_Widget_Event(hidden, TWidget_Event::OnChange, Notify_Of(Ev_MyDBEdit_dtp_Change));
    // DATAHEIGHT is not read: the control keeps the height it was created with.
    Place_Left_Top_Width(ctrl, def.Int(u"DATALEFT"_s), def.Int(u"DATATOP"_s), def.Int(u"DATAWIDTH"_s));
    ctrl->OnClick = Notify_Of(Ev_MyDate_and_Time_Click);
    Apply_Font_Code(ctrl, def.Int(u"DATACFONT"_s));
    def.Field_Hint(ctrl);
    def.Behave(ctrl);
    Field_Color(ctrl, host, source, hidden->DataField());
    return ctrl;
}

TMyMaskEdit* Create_Mask_Edit_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    auto [edit, hidden] = New_Pair<TMyMaskEdit>(def, host, source, u"Val_"_s);
    Set_Widget_Event(hidden, TWidget_Event::OnChange, Notify_Of(Ev_MyDbedit_maskEdit_change));
    edit->setGeometry(def.Rect(u"DATA"_s));
    const TDRXQVQuery* q = Query_Of(source);
    // The exit handler is hung just for a query opened for editing; on any other query, leaving
    // the edit triggers nothing.
    if (q && q->RequestLive) edit->OnExit = Notify_Of(Ev_My_MaskEditonchange);
    // The definition holds a picture, which has to be turned into an edit mask first.
    edit->Set_Edit_Mask(Picture_Mask(def.Str(u"PICTURE"_s)));
    Apply_Font_Code(edit, def.Int(u"DATACFONT"_s));
    def.Field_Hint(edit);
    def.Behave(edit);
    Field_Color(edit, host, source, hidden->DataField());
    return edit;
}

TMyColorPanel* Create_Color_Panel_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    // The prefix is spelled "VAL_" here and "Val_" for the other pairs. Object names are compared
    // with case, so a search must use the exact spelling.
    auto [panel, hidden] = New_Pair<TMyColorPanel>(def, host, source, u"VAL_"_s);
    panel->setGeometry(def.Rect(u"DATA"_s));
    Set_Widget_Event(panel, TWidget_Event::OnMouseUp, Notify_Of(Ev_MyMouseUp));
    panel->Set_Caption(def.Str(u"FIELDDISPLAYLABEL"_s));
    def.Field_Hint(panel);
    def.Behave(panel);
    // Neither a font nor the colour rule is applied: the panel's colour shows the field's value,
    // which Refresh_Color_Panels sets.
    return panel;
}

TMyCheck* Create_Check_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    auto [check, hidden] = New_Pair<TMyCheck>(def, host, source, u"Val_"_s);
    Set_Widget_Event(hidden, TWidget_Event::OnChange, Notify_Of(Ev_XXX));
    // The edit took the row's value while it was bound, before its handler hung: the box
    // shows that value now.
    if (const TDRXQVQuery* q = Query_Of(source); q && q->Active()) Fire_Widget_Event(hidden, TWidget_Event::OnChange);
    check->setGeometry(def.Rect(u"DATA"_s));
    Set_Widget_Event(check, TWidget_Event::OnExit, Notify_Of(Ev_MyCheck_onexit));
    // The check box carries the field's title as its own text, so it needs no separate label.
    check->setText(Translate_No_Add(def.Str(u"FIELDDISPLAYLABEL"_s)));
    Apply_Font_Code(check, def.Int(u"DATACFONT"_s));
    def.Field_Hint(check);
    def.Behave(check);
    Field_Color(check, host, source, hidden->DataField());
    return check;
}

TMyRadio* Create_Radio_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    auto [radio, hidden] = New_Pair<TMyRadio>(def, host, source, u"Val_"_s);
    radio->setGeometry(def.Rect(u"DATA"_s));
    Set_Widget_Event(radio, TWidget_Event::OnExit, Notify_Of(Ev_MyOnExit));
    // The group box shows no title. The translated title goes to the dataset's field below
    // instead.
    radio->setTitle(QString());
    const TDRXQVQuery* q = Query_Of(source);
    // The radio group needs the field object itself, so a missing dataset is an error here, while
    // the other pairs accept it. The guard removes the pair already made.
    if (!q) throw EDrxError(u"No dataset for the field "_s + hidden->DataField());
    q->FieldByName(hidden->DataField()).SetDisplayLabel(Translate_No_Add(def.Str(u"FIELDDISPLAYLABEL"_s)));
    // The order is fixed: index 0 is the false text and index 1 the true text, as
    // Refresh_Check_Radio_Ctrls expects.
    radio->Set_Items({Translate_No_Add(def.Str(u"FALSEVALUE"_s)), Translate_No_Add(def.Str(u"TRUEVALUE"_s))});
    Apply_Font_Code(radio, def.Int(u"DATACFONT"_s));
    def.Field_Hint(radio);
    def.Behave(radio);
    Field_Color(radio, host, source, hidden->DataField());
    return radio;
}

// ---- the single controls ----

TDbSelect* Create_Lookup_Select_Ctrl(int database_number, QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    const TBiDi_Flags flags = BiDi_Of(def, host);
    // This control binds to the field directly, so it has no hidden partner.
    auto* select = New_Ctrl<TDbSelect>(host, flags);
    select->setObjectName(def.Name(u"VAL_"_s));
    select->setGeometry(def.Rect(u"DATA"_s));
    Apply_Font_Code(select, def.Int(u"DATACFONT"_s));
    select->Set_DataSource(source);
    select->Set_DataField(def.Field_Name());
    select->OnExit = Notify_Of(Ev_MyDbSelectExit);
    select->OnDblClick = Notify_Of(Ev_MyDbSelectDblClick);
    Set_Widget_Event(select, TWidget_Event::OnEnter, Notify_Of(Ev_MyDbSelectEnter));
    Set_Widget_Event(select, TWidget_Event::OnChange, Notify_Of(Ev_MyDbSelectChange));

    const TDRXQVQuery* q = Query_Of(source);
    select->DbSel_DATAbaseNAME = q ? q->GetDatabaseName() : QString();
    select->Sel_DataBaseNumber = database_number;
    select->DbSel_Desc_FNAME = def.Str(u"LOOKUPRESULTBYFIELD"_s);
    select->DbSel_Code_FNAME = def.Str(u"LOOKUPBYFIELD"_s);
    // The statement is emptied first, then stored in two forms. The source form has its variables
    // expanded but still holds the places for field values, so it can be filled in again for
    // another record. The working form has the values of the current record put in.
    select->Set_DbSel_Sql({});
    const QString sql = Expand_Sql_Vars(def.Str(u"LOOKUP_SQL_1"_s), {});
    select->Set_DbSel_Sql_source({sql});
    select->Set_DbSel_Sql({Substituted(q, sql)});
    // The second text gets the field values alone; it does not pass through Expand_Sql_Vars.
    select->DbSel_Loc_Sql = Substituted(q, def.Str(u"LOOKUP_SQL_2"_s));
    select->DbSel_Str_Code = def.Str(u"LOOKUP_STR_CODE"_s) == u"T"_s;

    // The description label: the opposite alignment of a field label.
    auto* label = New_Ctrl<TLabel>(host, flags);
    // With automatic sizing the label would shrink to its text, and neither the rectangle nor the
    // alignment would have an effect.
    label->Set_Auto_Size(false);
    if (!flags.ParentBiDi)
        label->Set_Alignment(flags.RightToLeft ? TText_Alignment::taRightJustify : TText_Alignment::taLeftJustify);
    label->setGeometry(def.Rect(u"SELECT"_s));
    // The designed left position is kept in the tag, where it stays available if the label is
    // moved.
    Set_Tag(label, def.Int(u"SELECTLEFT"_s));
    Apply_Font_Code(label, def.Int(u"SELECTCFONT"_s));
    label->setObjectName(def.Name(u"SVAL_"_s));
    label->Set_Caption(Translate(u"^^^^^"_s));
    def.Field_Hint(label);
    // The control gets the label to show the description in, so the label must live as long as the
    // control; both are children of the same host.
    select->Dbsel_Label = label;
    label->setVisible(true);

    def.Behave(select);
    Field_Color(select, host, source, select->DataField());
    return select;
}

TDBEdit* Create_Lookup_Result_Ctrl(const QString& prefix, QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    // The name has to match the query's column letter for letter. With prefix "P", result field
    // "NAME", select id 12 and code field "CODE" it is "P_X_NAME_X_12_X_CODE".
    const QString field = prefix + u"_X_"_s + def.Str(u"LOOKUPRESULTBYFIELD"_s) + u"_X_"_s
                          + QString::number(def.Int(u"SELECTID"_s)) + u"_X_"_s + def.Str(u"LOOKUPBYFIELD"_s);
    TDBEdit* edit = New_Field_Edit(host, BiDi_Of(def, host), source, field);
    edit->setObjectName(def.Name(u"VAL_"_s));
    // The left edge comes from the SELECT columns, the rest from the DATA columns, so the edit
    // takes the description's place with the size and row of the data control.
    edit->setGeometry(def.Int(u"SELECTLEFT"_s), def.Int(u"DATATOP"_s), def.Int(u"DATAWIDTH"_s),
                      def.Int(u"DATAHEIGHT"_s));
    Apply_Font_Code(edit, def.Int(u"DATACFONT"_s));
    Field_Color(edit, host, source, field);
    return edit;
}

TDBLookupComboBox* Create_Lookup_Combo_Ctrl(const QString& prefix, QWidget* owner, QWidget* parent,
                                            TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    auto* combo = New_Ctrl<TDBLookupComboBox>(host, BiDi_Of(def, host));
    combo->setObjectName(def.Name(u"SVAL_"_s));
    combo->setGeometry(def.Rect(u"SELECT"_s));
    Apply_Font_Code(combo, def.Int(u"SELECTCFONT"_s));
    combo->Set_DataSource(source);
    // The combo is bound to the prefixed field, while the colour rule below is looked up under the
    // plain field name.
    combo->Set_DataField(prefix + u"_"_s + def.Field_Name());
    def.Behave(combo);
    Field_Color(combo, host, source, def.Field_Name());
    return combo;
}

TDBEdit* Create_Calc_Field_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    // Which query field is shown depends on the type and the lookup columns, so all of them are
    // handed over. With an open query a name it lacks raises in New_Field_Edit; with a null source
    // the name is not checked.
    const QString field = Calc_Field_Ctrl_Field({.FIELDTYPEID = def.Int(u"FIELDTYPEID"_s),
                                                 .FIELDNAME = def.Field_Name(),
                                                 .ZUDATA_FROM = def.Str(u"ZUDATA_FROM"_s),
                                                 .SELECTFIELDNAME = def.Str(u"SELECTFIELDNAME"_s),
                                                 .LOOKUPBYFIELD = def.Str(u"LOOKUPBYFIELD"_s),
                                                 .LOOKUPRESULTBYFIELD = def.Str(u"LOOKUPRESULTBYFIELD"_s)});
    TDBEdit* edit = New_Field_Edit(host, BiDi_Of(def, host), source, field);
    edit->setObjectName(def.Name(u"VAL_"_s));
    edit->setGeometry(def.Rect(u"DATA"_s));
    Apply_Font_Code(edit, def.Int(u"DATACFONT"_s));
    def.Behave(edit);
    Field_Color(edit, host, source, field);
    return edit;
}

TDBEdit* Create_DbSelect_Code_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    // The field CITY is shown through the query column DBSELECT_CITY. Apply_Field_Behave is not
    // called for this edit, so it joins neither the default-value nor the must list.
    TDBEdit* edit = New_Field_Edit(host, BiDi_Of(def, host), source, u"DBSELECT_"_s + def.Field_Name());
    edit->setObjectName(def.Name(u"SVAL_"_s));
    edit->setGeometry(def.Rect(u"SELECT"_s));
    Apply_Font_Code(edit, def.Int(u"SELECTCFONT"_s));
    def.Field_Hint(edit);
    return edit;
}

TDBEdit* Create_Select_Ctrl(QWidget* owner, QWidget* parent, TDataSource* source)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    TDBEdit* edit = New_Field_Edit(host, BiDi_Of(def, host), source, u"SELECT_"_s + def.Field_Name());
    edit->setObjectName(def.Name(u"SVAL_"_s));
    edit->setGeometry(def.Rect(u"SELECT"_s));
    Apply_Font_Code(edit, def.Int(u"SELECTCFONT"_s));
    const QString hint = def.Str(u"HINT"_s);
    // A hint from the definition is used as written; the field name is translated when it has to
    // stand in for it. The hint is stored but not shown.
    Set_Hint(edit, hint.isEmpty() ? Translate_No_Add(def.Field_Name()) : hint, false);
    return edit;
}

TLabel* Create_Label_Ctrl(QWidget* owner, QWidget* parent, TDataSource*)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    const TBiDi_Flags flags = BiDi_Of(def, host);
    auto* label = New_Ctrl<TLabel>(host, flags);
    label->setObjectName(def.Name(u"LB_"_s));
    // The fixed width gives the alignment below room to work.
    label->Set_Auto_Size(false);
    Place_Left_Top_Width(label, def.Int(u"LABELLEFT"_s), def.Int(u"LABELTOP"_s), def.Int(u"LABELWIDTH"_s));
    Apply_Font_Code(label, def.Int(u"LABELCFONT"_s));
    label->Set_Caption(Translate_No_Add(def.Str(u"FIELDDISPLAYLABEL"_s)));
    Set_Hint(label, Translate_No_Add(def.Field_Name()), false);
    // The text is pushed towards the control it describes: to the left when reading right to left,
    // to the right otherwise. A label that takes its direction from the parent is also set to the
    // right.
    if (!flags.ParentBiDi)
        label->Set_Alignment(flags.RightToLeft ? TText_Alignment::taLeftJustify : TText_Alignment::taRightJustify);
    else
        label->Set_Alignment(TText_Alignment::taRightJustify);
    // For a label this does no more than hide or show it, so that it disappears along with a
    // hidden field.
    def.Behave(label);
    return label;
}

TLabel* Create_Select_Label_Ctrl(QWidget* owner, QWidget* parent, TDataSource*)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    const TBiDi_Flags flags = BiDi_Of(def, host);
    auto* label = New_Ctrl<TLabel>(host, flags);
    label->setObjectName(def.Name(u"SLB_"_s));
    Place_Left_Top_Width(label, def.Int(u"SELECTLABELLEFT"_s), def.Int(u"SELECTLABELTOP"_s),
                         def.Int(u"SELECTLABELWIDTH"_s));
    Apply_Font_Code(label, def.Int(u"SELECTCLABELFONT"_s));
    label->Set_Caption(Translate_No_Add(def.Str(u"SELECTFIELDDISPLAYLABEL"_s)));
    // Unlike Create_Label_Ctrl, a label that takes its direction from the parent keeps its default
    // alignment here.
    if (!flags.ParentBiDi)
        label->Set_Alignment(flags.RightToLeft ? TText_Alignment::taLeftJustify : TText_Alignment::taRightJustify);
    def.Behave(label);
    return label;
}

TButton* Create_Button_Ctrl(QWidget* owner, QWidget* parent, TDataSource*)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    auto* button = New_Ctrl<TButton>(host, BiDi_Of(def, host));
    button->setObjectName(def.Name(u"BTN_"_s));
    button->setGeometry(def.Rect(u"DATA"_s));
    Apply_Font_Code(button, def.Int(u"DATACFONT"_s));
    const int report = def.Int(u"REPORTP"_s);
    // The tag carries the report number for whoever handles the click. A number above 0 also marks
    // the caption: 7 with the title Orders gives "X Orders", while 0 leaves "Orders".
    Set_Tag(button, report);
    const QString caption = Translate_No_Add(def.Str(u"FIELDDISPLAYLABEL"_s));
    button->setText(report > 0 ? u"X "_s + caption : caption);
    Set_Hint(button, Translate_No_Add(def.Str(u"HINT"_s)), false);
    return button;
}

TPn_Tbl* Create_Tbl_Panel_Ctrl(QWidget* owner, QWidget* parent, TDataSource*)
{
    const TDef_Row def;
    QWidget* host = Host_Of(owner, parent);
    const TBuild_Guard guard(host);
    auto* panel = New_Ctrl<TPn_Tbl>(host, BiDi_Of(def, host));
    panel->setObjectName(def.Name(u"Pn_Tbl"_s));
    // The rectangle comes from the SELECT columns but the font from the DATA column, so changing
    // one group in the definition affects just part of the panel.
    panel->setGeometry(def.Rect(u"SELECT"_s));
    Apply_Font_Code(panel, def.Int(u"DATACFONT"_s));
    panel->Set_Caption(QString());
    // What the panel needs to know about its table is gathered here and then handed over, with the
    // panel as its owner. The refresh rate is read for the table just set, so Tableid must be
    // filled first; the counter starts at 0.
    auto info = std::make_unique<TPn_Information>();
    info->Tableid = def.Int(u"SELECTID"_s);
    info->Refresh_Rate = Get_Tbl_Refresh_Rate(info->Tableid);
    info->Refresh_Counter = 0;
    info->KindId = def.Kind();
    info->FieldId = def.Field();
    info->Vars = def.Str(u"LOOKUP_SQL_1"_s);
    panel->Information = std::move(info);
    Set_Hint(panel, def.Str(u"HINT"_s), false);
    return panel;
}

// ---- behaviour ----

namespace {
// The control's own enabled flag, whatever its containers say.
bool Own_Enabled(const QWidget* w)
{
    // Qt sets this attribute when a widget is disabled explicitly. isEnabled would also be false
    // when just a container is disabled, and the caller would then make that state permanent.
    return !w->testAttribute(Qt::WA_ForceDisabled);
}
}  // namespace

// Applies one of the settings HIDDEN, VIEW or MUST, written in any case; other texts leave the
// control visible and open for input. The branch taken depends on the widget class, because
// read-only means something different for each. A class without a branch keeps its state but can
// still join the lists.
void Apply_Field_Behave(QWidget* ctrl, const QString& BEHAVE, const QString& DEFAULT_VALUE,
                        const QString& FIELDDISPLAYLABEL)
{
    if (!ctrl) return;
    const QString behave = BEHAVE.toUpper();
    const bool hidden = behave == u"HIDDEN"_s;
    const bool view = behave == u"VIEW"_s;
    if (qobject_cast<QLabel*>(ctrl)) {
        ctrl->setVisible(!hidden);
        return;  // a label is no entry control: it joins no list
    }
    if (auto* edit = qobject_cast<QLineEdit*>(ctrl)) {  // TDbSelect, TMyDbEdit, TDBEdit, TMyMaskEdit
        edit->setVisible(!hidden);
        // Read-only rather than disabled, so the text can still be selected and copied.
        edit->setReadOnly(view);
    } else if (auto* combo = qobject_cast<TDBLookupComboBox*>(ctrl)) {
        combo->setVisible(!hidden);
        combo->ReadOnly = view;
    } else if (qobject_cast<TMyCheck*>(ctrl) || qobject_cast<TMyRadio*>(ctrl)) {
        ctrl->setVisible(!hidden);
        // These have no read-only state, so VIEW disables them. Any other setting enables them,
        // even if they were disabled before.
        ctrl->setEnabled(!view);
    } else if (qobject_cast<TDateTimePicker*>(ctrl)) {
        ctrl->setVisible(!hidden);
        // A picker that was already disabled for itself stays so, whatever the setting says.
        ctrl->setEnabled(Own_Enabled(ctrl) && !view);
    } else if (auto* both = qobject_cast<TZU_DATETIMEPICKER*>(ctrl)) {
        // Both parts are handled one by one, each with its own enabled flag.
        for (QWidget* part : {static_cast<QWidget*>(both->Date_Part), static_cast<QWidget*>(both->Time_Part)}) {
            part->setVisible(!hidden);
            part->setEnabled(Own_Enabled(part) && !view);
        }
    }
    // A hidden or read-only control joins the list as well, so a field the user cannot fill in can
    // still receive its default.
    if (!DEFAULT_VALUE.isEmpty() && Default_Value_List) Default_Value_List->Add(DEFAULT_VALUE, ctrl);
    // MUST takes the place of HIDDEN and VIEW in the same column, so a must field is visible and
    // open for input.
    if (behave == u"MUST"_s && Must_Field_List) Must_Field_List->Add(FIELDDISPLAYLABEL, ctrl);
}

// ---- colour rule ----

int Get_Field_Color(TDataSource* source, const QString& field_name)
{
    if (!source || !Tbl_Obj_List) return Color_White;
    TDRXQVQuery* q = source->DataSet();
    // The source's own tag wins; with 0 the tag of its query is used. A source tag of 0 and a
    // query tag of 42 look up the record "42".
    const int tag = source->Tag != 0 || !q ? source->Tag : q->Tag;
    const TTblObject* record = Tbl_Obj_List->Find(QString::number(tag));
    const TMyColor_Obj* rule = record ? record->Color_Lst.Find(field_name.trimmed()) : nullptr;
    if (!rule) return Color_White;
    QVariant value;
    // A negative number means the colour depends on the value of another field in the current
    // record, so an open query with a row is needed. Otherwise the rule is worked out with an
    // empty value.
    if (rule->Color_num < 0) {
        const TField* f = q && q->Active() && !q->IsEmpty() ? q->FindField(rule->Color_Fld) : nullptr;
        if (!f) return Color_White;
        value = f->Value();
    }
    const std::optional<int> line = Color_Rule_Line(*rule, value);
    if (!line) return Color_White;
    int color = 0;
    return Get_Int_Fld(rule->Color_Tbl, *line, u"COLOR"_s, color) ? color : Color_White;
}

// ---- panel routines ----

namespace {

enum class TContainer { Panel, Scroll_Box, Window, Other };

// The panel and scroll box tests come before the window test, so a panel that is itself a window
// still counts as a panel. Null gives Other, which makes the routines below return without doing
// anything.
TContainer Container_Kind(const QWidget* container)
{
    if (!container) return TContainer::Other;
    if (qobject_cast<const TPanel*>(container)) return TContainer::Panel;
    if (qobject_cast<const TScrollBox*>(container)) return TContainer::Scroll_Box;
    if (container->isWindow()) return TContainer::Window;
    return TContainer::Other;
}

// The direct children in their order (a scroll box's content's).
QList<QWidget*> Children_Of(QWidget* container)
{
    QWidget* host = container;
    // The controls of a scroll box are children of its content widget, where Host_Of put them.
    if (auto* box = qobject_cast<TScrollBox*>(container)) host = box->Content();
    return host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// The field of a visible control's hidden edit; null when it has none or its query is closed.
TField* Brother_Field(const QWidget* ctrl)
{
    // The casts and tests pass a null along, so a control without a partner, or one whose edit has
    // no source, ends in null here.
    const auto* edit = qobject_cast<const TDBEdit*>(Brother_Of(ctrl));
    TDRXQVQuery* q = edit && edit->DataSource() ? edit->DataSource()->DataSet() : nullptr;
    if (!q || !q->Active()) return nullptr;
    return &q->FieldByName(edit->DataField());
}

}  // namespace

// Works on panels and windows and leaves scroll boxes alone. On a window the date and time
// controls are not changed. The hidden edits are TDBEdit too and are switched along with the rest.
void Set_Panel_Ctrls_Enabled(QWidget* container, bool enabled)
{
    const TContainer kind = Container_Kind(container);
    if (kind != TContainer::Panel && kind != TContainer::Window) return;
    for (QWidget* w : Children_Of(container)) {
        if (qobject_cast<TMyCheck*>(w) || qobject_cast<TMyRadio*>(w) || qobject_cast<TDBEdit*>(w)
            || qobject_cast<TDBLookupComboBox*>(w)) {
            w->setEnabled(enabled);
        } else if (kind == TContainer::Panel) {
            if (qobject_cast<TMyDate_Or_Time*>(w)) {
                w->setEnabled(enabled);
            } else if (auto* both = qobject_cast<TMyDate_And_Time*>(w)) {
                both->setEnabled(enabled);
                // The parts may have been disabled one by one through Apply_Field_Behave, and
                // enabling the control around them would not undo that.
                both->Date_Part->setEnabled(enabled);
                both->Time_Part->setEnabled(enabled);
            }
        }
    }
}

// Accepts windows too, unlike the refresh routines below.
void Refresh_Check_Radio_Ctrls(QWidget* container)
{
    if (Container_Kind(container) == TContainer::Other) return;
    for (QWidget* w : Children_Of(container)) {
        auto* check = qobject_cast<TMyCheck*>(w);
        auto* radio = qobject_cast<TMyRadio*>(w);
        if (!check && !radio) continue;
        const TField* f = Brother_Field(w);
        if (!f) continue;
        // Just "T", with blanks around it ignored, counts as true. Other texts, an empty one
        // included, show as unchecked or as the first radio item.
        const bool is_true = Trim_Both(f->AsString()) == u"T"_s;
        if (check) check->setChecked(is_true);
        if (radio) radio->Set_Item_Index(is_true ? 1 : 0);
    }
}

void Refresh_Color_Panels(QWidget* container)
{
    const TContainer kind = Container_Kind(container);
    if (kind != TContainer::Panel && kind != TContainer::Scroll_Box) return;
    for (QWidget* w : Children_Of(container)) {
        auto* panel = qobject_cast<TMyColorPanel*>(w);
        const TField* f = panel ? Brother_Field(panel) : nullptr;
        // The field holds the colour as a number, which To_QColor reads either as three bytes or
        // as a system element.
        if (f) panel->Set_Color(To_QColor(f->AsInteger()));
    }
}

void Refresh_Date_Or_Time_Ctrls(QWidget* container)
{
    const TContainer kind = Container_Kind(container);
    if (kind != TContainer::Panel && kind != TContainer::Scroll_Box) return;
    for (QWidget* w : Children_Of(container)) {
        auto* picker = qobject_cast<TMyDate_Or_Time*>(w);
        const TField* f = picker ? Brother_Field(picker) : nullptr;
        // Null is handled apart from a value, so an empty field shows as empty and not as the date
        // that zero stands for.
        if (f && f->IsNull()) picker->Set_Null();
        else if (f) picker->Set_Date_Time(f->AsDateTime());
    }
}

void Refresh_DateTime_Mask_Ctrls(QWidget* container)
{
    const TContainer kind = Container_Kind(container);
    if (kind != TContainer::Panel && kind != TContainer::Scroll_Box) return;
    for (QWidget* w : Children_Of(container)) {
        if (auto* both = qobject_cast<TMyDate_And_Time*>(w)) {
            const TField* f = Brother_Field(both);
            if (!f) continue;
            if (f->IsNull()) {
                both->Set_Null();
                continue;
            }
            const TDateTime v = f->AsDateTime();
            // The whole part counts days and the fraction is the time of day: 45000.75 splits into
            // 45000 and 0.75, which is 18:00.
            const TDateTime days = std::trunc(v);
            both->Set_Date_Part(days);
            both->Set_Time_Part(v - days);
            // The full value is stored after both parts have been set, so it is the undivided
            // field value that remains.
            both->Date_And_Time = v;
        } else if (auto* mask = qobject_cast<TMyMaskEdit*>(w)) {
            const TField* f = Brother_Field(mask);
            // Blanks are cut at the end alone: leading ones belong to a position in the mask and
            // must stay.
            if (f) mask->setText(Trim_Right(f->AsString()));
        }
    }
}
