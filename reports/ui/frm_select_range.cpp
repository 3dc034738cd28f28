/*
 * Shows the value lines of one stored range and turns what the user enters into a filter text and
 * a readable condition. The opener's settings are read on the first show, which opens the owner's
 * field definitions and, for a preset range, builds its lines: first the Or group, then the And
 * group below a separator. A line keeps its starting values beside its controls, and the Go button
 * reads the controls back over those values and joins the lines. The results are stored and the
 * dialog accepted once no value is refused. Owner type, object number and preset range must
 * therefore be set before the first show.
 */
#include "reports/ui/frm_select_range.h"

#include "reports/ranges/range_store.h"
#include "reports/rules/frm_select_range_rules.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/ui_port.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/log/debug_messages.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_datetimepicker.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QPointer>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Width of the operator panel in pixels. Build_Side uses it both for the panel itself and for the
// left edge of the value panel, so the two stay side by side.
constexpr int Op_Width = 30;

// A side: its caption, operator and value panels from left to right.
TZu_Side Build_Side(QWidget* line, const QString& side, const QString& caption, const QString& op,
                    const QString& val, int k, int left, const TRange_Line_Geometry& g)
{
    // The line index ends the object names, so panels of different lines can be told apart.
    const QString n = QString::number(k);
    TZu_Side s;
    s.Side_Panel = New_Panel(line, side + n, TAlign::alNone);
    s.Side_Panel->Set_Bevel_Outer(TBevel_Cut::bvRaised);
    s.Side_Panel->setGeometry(left, 2, g.Side_Width, g.Height - 4);
    const int h = s.Side_Panel->height() - 4;
    s.Pn_Fld_Name = New_Panel(s.Side_Panel, caption + n, TAlign::alNone);
    s.Pn_Fld_Name->setGeometry(2, 2, g.Caption_Width, h);
    s.Pn_Op = New_Panel(s.Side_Panel, op + n, TAlign::alNone);
    s.Pn_Op->setGeometry(2 + g.Caption_Width, 2, Op_Width, h);
    s.Pn_Val = New_Panel(s.Side_Panel, val + n, TAlign::alNone);
    // The value panel takes what caption and operator leave. With a side of 360 and a caption of
    // 100 it starts at 132 and is 360 - 132 - 2 = 226 wide; the lower bound of 0 keeps a narrow
    // side from giving a negative width.
    const int val_left = 2 + g.Caption_Width + Op_Width;
    s.Pn_Val->setGeometry(val_left, 2, std::max(0, g.Side_Width - val_left - 2), h);
    return s;
}

// A value edit of a line, as wide as its design edit.
QLineEdit* Value_Edit(TPanel* parent, const QLineEdit* design, const QString& text, bool enabled)
{
    // The width comes from the design edit's geometry but the height from its size hint, so
    // changing the design edit's height has no effect here.
    QLineEdit* e = New_Edit(parent, QString(), QRect(8, 10, design->width(), design->sizeHint().height()));
    e->setText(text);
    e->setEnabled(enabled);
    e->show();
    return e;
}

// Serves both date lines and time lines; the kind passed in decides which part of the value is
// edited. It borrows its width from a plain design edit, not from the date-time design control.
TDateTimePicker* Value_Picker(TPanel* parent, const QLineEdit* design, TDateTimeKind kind, TDateTime value,
                              bool enabled)
{
    auto* p = new TDateTimePicker(parent);
    p->Set_Kind(kind);
    p->Set_Date_Time(value);
    p->setGeometry(8, 10, design->width(), p->sizeHint().height());
    p->setEnabled(enabled);
    p->show();
    return p;
}

TZU_DATETIMEPICKER* Value_Date_Time(TPanel* parent, const TZU_DATETIMEPICKER* design, TDateTime value,
                                    bool enabled)
{
    auto* p = new TZU_DATETIMEPICKER(parent);
    // The width is capped so that the control stays inside its panel: a design width of 200 in a
    // panel 150 wide gives 140.
    p->setGeometry(8, 6, std::min(design->width(), parent->width() - 10), design->height());
    p->setdateandtime(value);
    p->setEnabled(enabled);
    p->show();
    return p;
}

// The cases follow the order of the items Build_Range_Line puts in the radio group (All, True,
// False), so the two must change together. An index outside 0 to 2, such as -1, gives None.
TRange_Radio Radio_Of_Index(int index)
{
    switch (index) {
    case 0: return TRange_Radio::All;
    case 1: return TRange_Radio::Yes;
    case 2: return TRange_Radio::No;
    default: return TRange_Radio::None;
    }
}

// Inverse of Radio_Of_Index, used to preset the group from the stored value.
int Index_Of_Radio(TRange_Radio radio)
{
    switch (radio) {
    case TRange_Radio::All: return 0;
    case TRange_Radio::Yes: return 1;
    case TRange_Radio::No: return 2;
    case TRange_Radio::None: break;
    }
    // None becomes -1, which matches no item and reads back as None.
    return -1;
}

}  // namespace

TRange_Line_Obj TRange_Line_Ctrls::Read_Controls() const
{
    // Starts from the values the line was built with, and below overwrites just those that have a
    // control. A line without value controls thus returns its starting values unchanged.
    TRange_Line_Obj l = Values;
    if (Ed_Min) l.Ed_Min = Ed_Min->text();
    if (Ed_Max) l.Ed_Max = Ed_Max->text();
    if (Dt_Min) l.Dt_Min = Dt_Min->Date_Time();
    if (Dt_Max) l.Dt_Max = Dt_Max->Date_Time();
    if (Dt_DateTime_Min) l.Dt_DateTime_Min = Dt_DateTime_Min->Date_And_Time;
    if (Dt_DateTime_Max) l.Dt_DateTime_Max = Dt_DateTime_Max->Date_And_Time;
    if (Select_Min) {
        l.Select_Min = Select_Min->text();
        // Taken from the minimum edit alone, because Build_Code_Edits sets both edits of a line up
        // from the same definition.
        l.Sel_Str_Code = Select_Min->Sel_Str_Code;
    }
    if (Select_Max) l.Select_Max = Select_Max->text();
    // A code line without its field definition has plain edits: the codes stand for their names.
    const TRange_Kind kind = Range_Kind(l.FieldTYPE);
    // Ed_Max needs no test of its own, since the plain edits are made in pairs. Typing 12 and 20
    // gives 12 and 20 both as codes and as names; the label lines below leave this alone, as
    // labels exist only together with the select edits.
    if (!Select_Min && Ed_Min && (kind == TRange_Kind::Code || kind == TRange_Kind::Lookup)) {
        l.Select_Min = l.Lb_Select_Min = Ed_Min->text();
        l.Select_Max = l.Lb_Select_Max = Ed_Max->text();
    }
    if (Lb_Select_Min) l.Lb_Select_Min = Lb_Select_Min->Caption();
    if (Lb_Select_Max) l.Lb_Select_Max = Lb_Select_Max->Caption();
    if (GRP_RADIO) l.GRP_RADIO = Radio_Of_Index(GRP_RADIO->Item_Index());
    return l;
}

TFrm_Select_Range::TFrm_Select_Range(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Frm_Select_Range"_s);
    setWindowTitle(u"Select Range"_s);
    resize(760, 430);

    auto* group = new QGroupBox(u"Select Range"_s, this);
    group->setObjectName(u"GroupBox1"_s);
    group->setGeometry(5, 5, 750, 50);
    Lb_Select_Range = new TLabel(group);
    Lb_Select_Range->setObjectName(u"Lb_Select_Range"_s);
    Lb_Select_Range->setGeometry(110, 20, 400, 22);
    // The edit holds the range code, and the label passed to it is where the description goes.
    Select_Range = new TSlctAdo(group, Lb_Select_Range);
    Select_Range->setObjectName(u"Select_Range"_s);
    Select_Range->setGeometry(10, 20, 90, 22);
    Select_Range->Sel_Code_FNAME = u"CODE"_s;
    Select_Range->Sel_Desc_FNAME = u"RANGE"_s;
    Select_Range->Sel_DATAbaseNAME = Main_Db_Name;
    Select_Range->OnDblClick = [this](QObject* sender) { Select_Range->Do_Select(sender); };

    SB_Range = new TScrollBox(this);
    SB_Range->setObjectName(u"SB_Range"_s);
    SB_Range->setGeometry(5, 60, 750, 300);
    // Lies in the same scrolled content as the lines but is not one of Range_Lines, so it survives
    // Clear_Old_Range and is merely moved by SelectRange.
    pN_sEPARATE_oR_aND = New_Panel(SB_Range->Content(), u"pN_sEPARATE_oR_aND"_s, TAlign::alNone);
    pN_sEPARATE_oR_aND->Set_Bevel_Outer(TBevel_Cut::bvRaised);
    pN_sEPARATE_oR_aND->setGeometry(0, 0, 740, 4);

    // Templates the line controls take their widths from.
    Ed_Design_Min = new QLineEdit(this);
    Ed_Design_Min->setObjectName(u"Ed_Design_Min"_s);
    Ed_Design_Min->setGeometry(0, 0, 120, 22);
    Ed_Design_Max = new QLineEdit(this);
    Ed_Design_Max->setObjectName(u"Ed_Design_Max"_s);
    Ed_Design_Max->setGeometry(0, 0, 120, 22);
    Select_Design = new TSlctAdo(this);
    Select_Design->setObjectName(u"Select_Design"_s);
    Select_Design->setGeometry(0, 0, 70, 22);
    // Works on the sender rather than on a captured pointer, because Build_Code_Edits copies this
    // handler and the next one to the edits of the lines. A captured Select_Design would make them
    // all act on the hidden template.
    Select_Design->OnDblClick = [](QObject* sender) {
        if (auto* edit = qobject_cast<TSlctAdo*>(sender)) edit->Do_Select(sender);
    };
    Select_Design->OnExit = [](QObject* sender) {
        if (auto* edit = qobject_cast<TSlctAdo*>(sender)) edit->Do_Tran(sender);
    };
    ZU_Dtp_Design_Min = new TZU_DATETIMEPICKER(this);
    ZU_Dtp_Design_Min->setObjectName(u"ZU_Dtp_Design_Min"_s);
    ZU_Dtp_Design_Min->setGeometry(0, 0, 200, 30);
    ZU_Dtp_Design_Max = new TZU_DATETIMEPICKER(this);
    ZU_Dtp_Design_Max->setObjectName(u"ZU_Dtp_Design_Max"_s);
    ZU_Dtp_Design_Max->setGeometry(0, 0, 200, 30);
    // The templates are children of the dialog and would appear with it if they were not hidden.
    // The casts give the braced list one common pointer type.
    for (QWidget* w : {static_cast<QWidget*>(Ed_Design_Min), static_cast<QWidget*>(Ed_Design_Max),
                       static_cast<QWidget*>(Select_Design), static_cast<QWidget*>(ZU_Dtp_Design_Min),
                       static_cast<QWidget*>(ZU_Dtp_Design_Max)})
        w->hide();

    bt_go = new TZU_PIC_BTN(this);
    bt_go->setObjectName(u"bt_go"_s);
    bt_go->setText(u"Go"_s);
    bt_go->Btn_Kind = u"OK"_s;
    bt_go->setGeometry(5, 368, 90, 30);
    bt_go->setDefault(true);
    bt_go->OnClick = [this](QObject* sender) { Bt_GoClick(sender); };
    bt_go->OnDblClick = bt_go->OnClick;
    Btn_Exit = new TZU_PIC_BTN(this);
    Btn_Exit->setObjectName(u"Btn_Exit"_s);
    Btn_Exit->setText(u"Exit"_s);
    Btn_Exit->Btn_Kind = u"EXIT"_s;
    Btn_Exit->setGeometry(665, 368, 90, 30);
    Btn_Exit->OnClick = [this](QObject* sender) { Btn_ExitClick(sender); };

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->setGeometry(0, 405, 760, 25);
    StatusBar1->Add_Panel(300);
    StatusBar1->Add_Panel(120);
    StatusBar1->Add_Panel(120);
    Timer1 = new QTimer(this);
    // The clock is refreshed every six seconds; the timer is not started until showEvent.
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Show_Clock(); });
}

TFrm_Select_Range::~TFrm_Select_Range() = default;

void TFrm_Select_Range::Show_Clock()
{
    // The time is read once, so date and time come from the same instant even around midnight.
    const TDateTime now = Now();
    StatusBar1->Set_Panel_Text(1, Date_To_Str(now));
    StatusBar1->Set_Panel_Text(2, Time_To_Str(now));
}

void TFrm_Select_Range::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Fills the panels at once, as the timer's first tick comes six seconds later.
    Show_Clock();
    Timer1->start();
    // Everything below runs on the first show alone. Showing the same window again restarts the
    // clock but keeps the lines already built, so a changed owner or preset range is not picked up
    // by that.
    if (shown_once_) return;
    shown_once_ = true;
    Load_Form_Location(this, u"M"_s);
    In_Show(this);
}

void TFrm_Select_Range::In_Show(QObject* sender)
{
    // Cleared first so that a repeated call cannot keep the definitions of an earlier owner.
    the_Kind = 0;
    KNFLDDEF_QRY.reset();
    const TRange_Store store(QBF_TYPE, QBF_OBJ_No);
    // Field definitions are opened for owners of type T that have an entry kind. For others the
    // query stays null, and Build_Code_Edits falls back to plain edits.
    if (QBF_TYPE == u"T"_s) {
        if (const std::optional<int> kind = store.Entry_Kind()) {
            the_Kind = *kind;
            KNFLDDEF_QRY = store.Open_Field_Defs(the_Kind);
        }
    }
    Select_Range->Sel_Sql = store.Range_Select_Sql();
    Select_Range->Loc_Sql = TRange_Store::Range_Locate_Sql();
    // A nonzero code is a range chosen beforehand: it is put into the picker, the picker is locked
    // and the lines are built. With 0 the picker stays open for a choice and no lines are built
    // here.
    if (Old_Selected_Range != 0) {
        Select_Range->setText(QString::number(Old_Selected_Range));
        Select_Range->Do_Tran(Select_Range);
        Select_Range->setEnabled(false);
        // Must follow setText, because Load_Group takes the range code from the picker's text.
        SelectRange(sender);
    }
}

void TFrm_Select_Range::Clear_Old_Range()
{
    // Deleting the outer panel also deletes the side panels and value controls, which are its Qt
    // descendants. The list is cleared right after, as its entries then refer to deleted controls.
    for (auto& line : Range_Lines) delete line->Range_Panel.Pn_All_Line;
    Range_Lines.clear();
}

void TFrm_Select_Range::SelectRange(QObject*)
{
    Clear_Old_Range();
    int count = 0;
    SelectRange_Or(count);
    // The count holds just the Or lines at this point, which puts the separator below them. With 2
    // Or and 3 And fields it is placed for 2 lines, and the count then runs on to 5.
    pN_sEPARATE_oR_aND->move(0, Range_Separator_Top(count));
    SelectRange_AND(count);
    // Has to wait until both groups are built, so that the scroll area covers the last line.
    SB_Range->Update_Content_Size();
    Setup_Form_Safe(this);
}

namespace {

void Load_Group(TFrm_Select_Range& w, int& count, bool or_group)
{
    bool ok = false;
    // An empty or non-numeric picker text is read as range 0.
    const int qbf_no = w.Select_Range->text().trimmed().toInt(&ok);
    const std::vector<TStored_Range_Field> fields =
        TRange_Store(w.QBF_TYPE, w.QBF_OBJ_No).Fields(ok ? qbf_no : 0, or_group);
    Debug_Msg_Level(3000, QString::number(fields.size()) + (or_group ? u" Or "_s : u" And "_s));
    for (const TStored_Range_Field& field : fields) {
        TRange_Field_Row row = field.Row;
        // The group comes from the list that was asked for; the row is a copy because the stored
        // field is const.
        row.Or_Group = or_group;
        ++count;
        w.Build_Range_Line(count, row);
    }
}

}  // namespace

void TFrm_Select_Range::SelectRange_Or(int& count) { Load_Group(*this, count, true); }

void TFrm_Select_Range::SelectRange_AND(int& count) { Load_Group(*this, count, false); }

void TFrm_Select_Range::Build_Range_Line(int line_no, const TRange_Field_Row& row)
{
    Debug_Msg_Level(3000, u"In Build Line No. "_s + QString::number(line_no));
    // Zero-based index of the new line, taken before it is added. It sets the line's position and
    // object names, while line_no, which starts at 1, serves the debug message alone.
    const int k = int(Range_Lines.size());
    const QString n = QString::number(k);
    auto line = std::make_unique<TRange_Line_Ctrls>();
    const TRange_Line_Start start = Range_Line_Start(row, QBF_OBJ_No);
    // Kept as the base that Read_Controls later copies and overwrites.
    line->Values = start.Line;
    line->May_Change = start.Enabled;

    const TRange_Line_Geometry g = Range_Line_Geometry(k, SB_Range->width());
    TZU_Range_Panel& p = line->Range_Panel;
    // The line's panels are shown with it once all are built.
    p.Pn_All_Line = New_Panel(SB_Range->Content(), u"Pn_all"_s + n, TAlign::alNone);
    p.Pn_All_Line->Set_Bevel_Outer(TBevel_Cut::bvRaised);
    p.Pn_All_Line->setGeometry(g.Left, g.Top, g.Width, g.Height);
    p.First_Side = Build_Side(p.Pn_All_Line, u"F_side"_s, u"F_Fld_Name"_s, u"f_Pn_Op"_s, u"F_Pn_Name"_s, k, 2, g);
    p.Sec_Side = Build_Side(p.Pn_All_Line, u"R_Side"_s, u"R_Fld_Name"_s, u"R_Pn_Op"_s, u"R_Pn_Name"_s, k,
                            g.Width - 2 - g.Side_Width, g);
    p.Pn_Logical_Op = New_Panel(p.Pn_All_Line, u"Pn_Logical"_s + n, TAlign::alNone);
    // Fills the gap between the sides. With a width of 700 and sides of 300 it starts at 302 and
    // is 96 wide, ending at 398, where the second side begins.
    p.Pn_Logical_Op->setGeometry(2 + g.Side_Width, 2, std::max(0, g.Width - 4 - 2 * g.Side_Width), g.Height - 4);

    const TRange_Kind kind = Range_Kind(row.Field_Type);
    // A yes/no line shows its label as the title of the radio group, and its caption and operator
    // panels are hidden below.
    if (kind != TRange_Kind::Yes_No) {
        p.First_Side.Pn_Fld_Name->Set_Caption(Translate_No_Add(row.Field_Label));
        p.Sec_Side.Pn_Fld_Name->Set_Caption(Translate_No_Add(row.Field_Label));
        p.Pn_Logical_Op->Set_Caption(row.Logical_Op);
        p.First_Side.Pn_Op->Set_Caption(Translate(row.Op1));
        p.Sec_Side.Pn_Op->Set_Caption(Translate(row.Op2));
    }
    const bool enabled = start.Enabled;
    const TRange_Line_Obj& v = start.Line;
    TPanel* min_val = p.First_Side.Pn_Val;
    TPanel* max_val = p.Sec_Side.Pn_Val;
    switch (kind) {
    case TRange_Kind::Number:
    case TRange_Kind::Text:
        // Input is not restricted while typing, not even for numbers; a refused value is reported
        // when Go is pressed.
        line->Ed_Min = Value_Edit(min_val, Ed_Design_Min, v.Ed_Min, enabled);
        line->Ed_Max = Value_Edit(max_val, Ed_Design_Max, v.Ed_Max, enabled);
        break;
    case TRange_Kind::Date:
        line->Dt_Min = Value_Picker(min_val, Ed_Design_Min, TDateTimeKind::dtkDate, v.Dt_Min, enabled);
        line->Dt_Max = Value_Picker(max_val, Ed_Design_Max, TDateTimeKind::dtkDate, v.Dt_Max, enabled);
        break;
    case TRange_Kind::Time:
        line->Dt_Min = Value_Picker(min_val, Ed_Design_Min, TDateTimeKind::dtkTime, v.Dt_Min, enabled);
        line->Dt_Max = Value_Picker(max_val, Ed_Design_Max, TDateTimeKind::dtkTime, v.Dt_Max, enabled);
        break;
    case TRange_Kind::Date_Time:
        line->Dt_DateTime_Min = Value_Date_Time(min_val, ZU_Dtp_Design_Min, v.Dt_DateTime_Min, enabled);
        line->Dt_DateTime_Max = Value_Date_Time(max_val, ZU_Dtp_Design_Max, v.Dt_DateTime_Max, enabled);
        break;
    case TRange_Kind::Code:
    case TRange_Kind::Lookup:
        Build_Code_Edits(*line, row);
        break;
    case TRange_Kind::Yes_No: {
        // The minimum side fills the line with the radio group alone.
        p.Sec_Side.Side_Panel->hide();
        p.Pn_Logical_Op->hide();
        p.First_Side.Pn_Fld_Name->hide();
        p.First_Side.Pn_Op->hide();
        p.First_Side.Side_Panel->setGeometry(2, 2, g.Width - 4, g.Height - 4);
        min_val->setGeometry(2, 2, g.Width - 8, g.Height - 8);
        line->GRP_RADIO = new TRadioGroup(min_val);
        line->GRP_RADIO->setGeometry(0, 0, min_val->width(), min_val->height());
        line->GRP_RADIO->setTitle(Translate_No_Add(row.Field_Label));
        // The order must match Radio_Of_Index and Index_Of_Radio, which work by position and not
        // by the translated text.
        line->GRP_RADIO->Set_Items({Translate(u"All"_s), Translate(u"True"_s), Translate(u"False"_s)});
        line->GRP_RADIO->Set_Columns(3);
        line->GRP_RADIO->Set_Item_Index(Index_Of_Radio(v.GRP_RADIO));
        line->GRP_RADIO->setEnabled(enabled);
        line->GRP_RADIO->show();
        break;
    }
    case TRange_Kind::None:
        break;
    }
    p.Pn_All_Line->show();
    // Added last, in display order; Bt_GoClick relies on an index in Range_Lines meaning the same
    // line in its own list.
    Range_Lines.push_back(std::move(line));
}

void TFrm_Select_Range::Build_Code_Edits(TRange_Line_Ctrls& line, const TRange_Field_Row& row)
{
    const TRange_Kind kind = Range_Kind(row.Field_Type);
    // Without the field's definition the codes are typed into plain edits.
    if (!KNFLDDEF_QRY || !KNFLDDEF_QRY->Locate(u"FIELDNAME"_s, {row.Field_Name}, TLocate_Options{.Case_Insensitive = true})) {
        line.Ed_Min = Value_Edit(line.Range_Panel.First_Side.Pn_Val, Ed_Design_Min, row.Def_Min, line.May_Change);
        line.Ed_Max = Value_Edit(line.Range_Panel.Sec_Side.Pn_Val, Ed_Design_Max, row.Def_Max, line.May_Change);
        return;
    }
    // The query already stands on this field's record, because the Locate in the condition above
    // moved it there.
    const TDRXQVQuery& d = *KNFLDDEF_QRY;
    // The definition's statements and field names without blanks at either end.
    const int select_id = d.FieldByName(u"SELECTID"_s).AsInteger();
    const QString lookup_1 = Expand_Sql_Vars(Trim_Both(Field_Text(d, u"LOOKUP_SQL_1"_s)), {});
    const QString by_field = Trim_Both(Field_Text(d, u"LOOKUPBYFIELD"_s));

    // Builds one select edit with its name label inside a value panel. It is called for both
    // sides, so minimum and maximum differ only in panel and default value.
    auto make = [&](TPanel* val, const QString& value) {
        auto* label = new TLabel(val);
        auto* edit = new TSlctAdo(val, label);
        edit->setGeometry(8, 10, Select_Design->width(), 22);
        edit->OnDblClick = Select_Design->OnDblClick;
        edit->OnExit = Select_Design->OnExit;
        edit->setText(value);
        edit->setEnabled(line.May_Change);
        // The label starts 8 pixels after the edit: 8 + 70 + 8 = 86 with the template's width of
        // 70, leaving 140 for the name in a panel 226 wide.
        const int label_left = edit->x() + edit->width() + 8;
        label->setGeometry(label_left, edit->y(), std::max(0, val->width() - label_left), 22);
        label->Set_Alignment(TText_Alignment::taLeftJustify);
        label->setProperty("Tag", label_left);
        edit->Sel_DATAbaseNAME = Main_Db_Name;
        edit->Sel_Sql.clear();
        // Code fields share one select statement, parameterized by the id, and fixed column names.
        // Lookup fields bring their own statement and column names from the definition, and there
        // the id is a database number.
        if (kind == TRange_Kind::Code) {
            edit->Sel_Sql << TRange_Store::Code_Select_Sql(select_id);
            edit->Loc_Sql = TRange_Store::Code_Locate_Sql();
            edit->Sel_Code_FNAME = u"CODE"_s;
            edit->Sel_Desc_FNAME = u"DESCRIPTION"_s;
        } else {
            edit->sel_DataBaseNumber = select_id;
            edit->Sel_Sql << lookup_1;
            // Types ending in 24, such as 24 or 124, get a condition built to follow the select
            // statement, ending in an equals sign for the value. With the field ID it is "AND ID="
            // if the statement already has a WHERE, otherwise "WHERE ID="; other types use the
            // definition's second statement.
            if (row.Field_Type % 100 == 24)
                edit->Loc_Sql = (lookup_1.toUpper().contains(u" WHERE "_s) ? u"AND "_s : u"WHERE "_s) + by_field + u'=';
            else
                edit->Loc_Sql = Trim_Both(Field_Text(d, u"LOOKUP_SQL_2"_s));
            edit->Sel_Code_FNAME = by_field;
            edit->Sel_Desc_FNAME = Trim_Both(Field_Text(d, u"LOOKUPRESULTBYFIELD"_s));
            edit->Sel_Str_Code = Trim_Both(Field_Text(d, u"LOOKUP_STR_CODE"_s)) == u"T"_s;
        }
        edit->show();
        label->show();
        return std::pair{edit, label};
    };
    std::tie(line.Select_Min, line.Lb_Select_Min) = make(line.Range_Panel.First_Side.Pn_Val, row.Def_Min);
    std::tie(line.Select_Max, line.Lb_Select_Max) = make(line.Range_Panel.Sec_Side.Pn_Val, row.Def_Max);
    // Setting the text in code does not count as leaving the edit, so the exit handler's step is
    // done by hand for the defaults. It comes last because the statements and field names must be
    // in place.
    line.Select_Min->Do_Tran(line.Select_Min);
    line.Select_Max->Do_Tran(line.Select_Max);
}

void TFrm_Select_Range::Bt_GoClick(QObject*)
{
    // Without lines there is nothing to join: the window stays open and no result is set.
    if (Range_Lines.empty()) return;
    std::vector<TRange_Line_Obj> lines;
    for (const auto& l : Range_Lines) lines.push_back(l->Read_Controls());
    const TRange_Selection sel = Join_Range_Lines(lines, Qbf_by_Filter);
    if (!sel.Refused.isEmpty()) {
        // Looks for the first line with a refused value, so that one message is shown and the
        // focus goes to one edit.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto refused = Refused_Range_Value(lines[i]);
            if (!refused) continue;
            const TRange_Line_Ctrls& c = *Range_Lines[i];
            QWidget* min = c.Ed_Min ? static_cast<QWidget*>(c.Ed_Min) : c.Select_Min;
            QWidget* max = c.Ed_Max ? static_cast<QWidget*>(c.Ed_Max) : c.Select_Max;
            // The side is found by comparing texts. With minimum 5 and maximum 1x refused, the
            // minimum does not match and the maximum gets the focus; if both hold the same text,
            // the minimum does.
            const bool min_refused = c.Ed_Min ? c.Ed_Min->text() == *refused : c.Select_Min->text() == *refused;
            // The window may be freed while the box is up.
            const QPointer<QWidget> target = min_refused ? min : max;
            Current_Ui_Port().Show_Message(Translate(u"Invalid Number"_s));
            if (target) target->setFocus();
            break;
        }
        // Leaves the earlier results untouched and the window open for correction.
        return;
    }
    Desc_Condition = sel.Desc_Condition;
    Filter_Result = sel.Filter_Result;
    Debug_Msg_Level(3000, Filter_Result);
    bool ok = false;
    const int range = Select_Range->text().trimmed().toInt(&ok);
    // Remembers the range that was run, or 0 if the picker's text is not a number.
    Old_Selected_Range = ok ? range : 0;
    // Tells the opener that a range was run; it is set along with the results before the dialog
    // closes.
    Qbf_was_activated = true;
    accept();
}

// Closes without touching the filter, the condition or the activation flag.
void TFrm_Select_Range::Btn_ExitClick(QObject*) { reject(); }
