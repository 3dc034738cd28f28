/*
 * Builds plain controls on a host widget from a TInfo_List and gives their values back.
 * Build_Var_Panel runs a TPanel_Builder over the entries; FIELDTYPEID decides which controls an
 * entry gets, and pointers to them stay in the entry's TInfo_Panel_Ctrls, through which text,
 * truth, date and colour are read later. Tab numbers are kept as a widget property while building
 * and become the real focus chain only at the end. Load_Kind_Info_List and Build_Record_No_Ctrl
 * open a kind first, because their entries come from the shared dm_Kind queries.
 */
#include "dictionary/ui/info_panel.h"

#include "dictionary/engine/ctrl_rules.h"
#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/ui/screen_layout.h"
#include "foundation/db/main_db_object.h"
#include "foundation/params/dm_kind.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/widget_events.h"
#include "foundation/widgets/zu_datetimepicker.h"

#include <QCheckBox>
#include <QDateTimeEdit>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

// ---- the entry's controls ----

QString TInfo_Panel_Ctrls::Edit_Text() const
{
    // Type 25 has a select edit and no masked edit, so the two never compete for one entry;
    // without either the text is empty.
    if (My_select) return My_select->Text();
    return ME ? ME->Text() : QString();
}

bool TInfo_Panel_Ctrls::Is_True() const
{
    // Index 1 is the true choice because Build puts FALSEVALUE first and TRUEVALUE second in the
    // radio group.
    if (RdG) return RdG->Item_Index() == 1;
    return ChkBx && ChkBx->isChecked();
}

TDateTime TInfo_Panel_Ctrls::Date_Time() const
{
    // Type 10 answers with the stored Date_And_Time, not with its two parts; types 3 and 11 ask
    // the picker. An entry without a date control gives 0.
    if (Dp_Datetime) return Dp_Datetime->Date_And_Time;
    return Dp ? Dp->Date_Time() : 0;
}

int TInfo_Panel_Ctrls::Color() const
{
    if (!PnColor) return 0;
    const QColor c = PnColor->Color();
    // Red goes in the low byte and blue in the third: red 255, green 128, blue 0 gives 255 + 128 *
    // 256 = 33023. Without a colour panel the result is 0, the same as black.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void TInfo_Panel_Ctrls::Free_Own_Ctrls()
{
    // The QPointers turn null when their widgets die, whoever deletes them, so a second call or a
    // control already gone with its host does no harm. The remaining controls of the entry are not
    // touched here.
    delete ME.data();
    delete LB.data();
    delete Cb.data();
    delete My_select.data();
}

TInfo_Panel_Ctrls* Panel_Ctrls_Of(const TInfo& info)
{
    // The cast also gives null when the entry holds some other kind of TInfo_Ctrls, so callers
    // must test the result.
    return dynamic_cast<TInfo_Panel_Ctrls*>(info.Ctrls.get());
}

// ---- building ----

namespace {

// Next_Tab writes this property and Chain_Tab_Order reads it; a control without it, such as a
// label, stays out of the chain.
const char* const Tab_Order_Property = "TabOrder";

QWidget* Host_Of(QWidget* parent)
{
    // A null parent passes through as null, which Build_Var_Panel takes as nothing to build.
    if (auto* box = qobject_cast<TScrollBox*>(parent)) return box->Content();
    return parent;
}

// A new control on the host, named, with its reading direction, shown with the host.
template <typename T>
T* New_Ctrl(QWidget* host, const QString& name, const TBiDi_Flags* flags)
{
    auto* ctrl = new T(host);
    ctrl->setObjectName(name);
    if (flags) Apply_BiDi(ctrl, *flags);
    // Qt does not show a child added to a parent that is already visible, so it has to be shown
    // explicitly.
    ctrl->setVisible(true);
    return ctrl;
}

// The widgets Tab stops at for a control: itself, or those inside a compound one.
QList<QWidget*> Tab_Stops(QWidget* ctrl)
{
    // A widget with a focus proxy hands its focus on, so the proxy is the real stop and the widget
    // itself is left out.
    const auto takes_tab = [](const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy(); };
    if (takes_tab(ctrl)) return {ctrl};
    QList<QWidget*> stops;
    for (QWidget* w : ctrl->findChildren<QWidget*>())
        if (takes_tab(w)) stops << w;
    return stops;
}

// The host's focus chain in the order of the numbered controls (equal numbers as created).
void Chain_Tab_Order(QWidget* host)
{
    std::vector<std::pair<int, QWidget*>> numbered;
    // Direct children only: the inner widgets of a compound control carry no number and come in
    // through Tab_Stops.
    for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant n = w->property(Tab_Order_Property);
        if (n.isValid()) numbered.emplace_back(n.toInt(), w);
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // setTabOrder links two widgets at a time, so the last stop of one control is carried over as
    // the predecessor of the first stop of the next. Numbers 2 and 3, with two stops inside the
    // second control, give two links.
    QWidget* previous = nullptr;
    for (const auto& [number, w] : numbered) {
        for (QWidget* stop : Tab_Stops(w)) {
            if (previous) QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

// Builds the entries of one list one after another, carrying the running tab number between them.
// It lives only as long as one Build_Var_Panel call.
class TPanel_Builder {
public:
    TPanel_Builder(QWidget* host, int first_tab, bool keep_overlapped, const TNotify_Event& file_name_dbl_click,
                   const TNotify_Event& value_change)
        : host_(host),
          tab_(first_tab),
          first_tab_zero_(first_tab == 0),
          keep_overlapped_(keep_overlapped),
          file_name_dbl_click_(file_name_dbl_click),
          value_change_(value_change)
    {
    }

    void Build(TInfo& info);

private:
    // Gives the control the next tab number.
    int Next_Tab(QWidget* ctrl)
    {
        const int n = tab_++;
        ctrl->setProperty(Tab_Order_Property, n);
        return n;
    }
    QString Name(const TInfo& info, const QString& prefix) const
    {
        // The prefix depends on the first tab number of the whole panel, not on the current one,
        // so it stays the same for later entries too.
        QString p;
        if (first_tab_zero_) p = info.FIELDNAME.toUpper() == u"DESCRIPTION"_s ? u"D"_s : u"C"_s;
        return p + Ctrl_Name(prefix, info.KindId, info.FieldId);
    }
    static void Hint(QWidget* ctrl, const TInfo& info)
    {
        Set_Hint(ctrl, info.TheHINT, info.ENABLEHINT == u"T"_s);
    }
    static void Label_Alignment(TLabel* label, const TBiDi_Flags& flags)
    {
        // A label with its own direction is aligned to the end of its reading direction, left for
        // right-to-left and right otherwise. With ParentBiDi the alignment is left as it is.
        if (!flags.ParentBiDi)
            label->Set_Alignment(flags.RightToLeft ? TText_Alignment::taLeftJustify : TText_Alignment::taRightJustify);
    }
    // Only trailing blanks are ignored and case counts: "T  " is true, while " T" and "t" are
    // false.
    static bool Is_True(const QString& text) { return Trim_Right(text) == u"T"_s; }

    void Code_Combo(TInfo& info, TInfo_Panel_Ctrls& c, const TBiDi_Flags& flags);
    void Select_Edit(TInfo& info, TInfo_Panel_Ctrls& c, const TBiDi_Flags& flags);
    void Table_Panel(TInfo& info, TInfo_Panel_Ctrls& c, const TBiDi_Flags& flags);

    QWidget* host_;
    int tab_;
    // Fixed from the constructor argument, because tab_ moves on as controls are numbered.
    bool first_tab_zero_;
    bool keep_overlapped_;
    // Both handlers are references to the caller's objects, so these must outlive the builder;
    // temporaries passed to Build_Var_Panel last until that call ends.
    const TNotify_Event& file_name_dbl_click_;
    const TNotify_Event& value_change_;
};

void TPanel_Builder::Build(TInfo& info)
{
    auto owned = std::make_unique<TInfo_Panel_Ctrls>();
    // The reference stays valid after the move below, since only ownership of the object passes to
    // the entry.
    TInfo_Panel_Ctrls& c = *owned;
    info.Ctrls = std::move(owned);  // before anything can raise: Free_Info_List finds what was made
    const int type = info.FIELDTYPEID;
    const TBiDi_Flags flags = Get_BiDi_Flags(Is_Ctrl_Grid_Panel(host_), info.HEBREW_ENABLED);

    // A check box shows the field label as its own text and a radio group shows its two values, so
    // neither gets a separate label; nor do the table panels.
    if (type != 9 && type != 13 && type != 999 && type != 1000) {
        auto* label = New_Ctrl<TLabel>(host_, Name(info, u"LB_"_s), &flags);
        // Pointers are stored right after creation, here and below, so that a later raise, for
        // instance from the font code, still leaves the control reachable through the entry.
        c.LB = label;
        Label_Alignment(label, flags);
        label->Set_Caption(Translate_No_Add(info.FIELDDISPLAYLABEL));
        label->move(info.LABELLEFT, info.LABELTOP);
        Apply_Font_Code(label, info.LABELFONT);
    }

    // Types that get no masked edit. A type not listed here gets one even if the switch below has
    // no case for it: type 4 ends as label and edit, while type 0 ends as a label alone.
    static constexpr int No_Edit[] = {0, 3, 9, 10, 11, 13, 25, 30, 999, 1000};
    if (std::find(std::begin(No_Edit), std::end(No_Edit), type) == std::end(No_Edit)) {
        auto* edit = New_Ctrl<TMyMe>(host_, Name(info, u"VAL_"_s), &flags);
        c.ME = edit;
        // The mask goes in before the text, so the text is set on an edit that already has its
        // mask.
        edit->Set_Edit_Mask(info.Pict);
        edit->setText(info.text);
        const int tab = Next_Tab(edit);
        edit->setGeometry(info.Left, info.Top, info.wIDth, info.height);
        Hint(edit, info);
        Apply_Font_Code(edit, info.Font);
        // Can only happen with FirstTab 0 and a masked edit as the first numbered control, as in
        // the record-number panel.
        if (tab == 0) edit->setFocus();
    }

    switch (type) {
    case 30: {
        auto* panel = New_Ctrl<TPanel>(host_, Name(info, u"VAL_"_s), nullptr);
        c.PnColor = panel;
        panel->setGeometry(info.Left, info.Top, info.wIDth, info.height);
        panel->Set_Caption(Translate_No_Add(info.FIELDDISPLAYLABEL));
        // The text holds the colour as a decimal number; text that is no number counts as 0.
        panel->Set_Color(To_QColor(Str_To_Int_Def(info.text, 0)));
        Hint(panel, info);
        Next_Tab(panel);
        Set_Widget_Event(panel, TWidget_Event::OnMouseUp, Notify_Of(Ev_MyMouseUp2));
        break;
    }
    case 9: {
        auto* check = New_Ctrl<TCheckBox>(host_, Name(info, u"VAL_"_s), &flags);
        c.ChkBx = check;
        Next_Tab(check);
        check->setGeometry(info.Left, info.Top, info.wIDth, info.height);
        check->setText(Translate_No_Add(info.FIELDDISPLAYLABEL));
        check->setChecked(Is_True(info.text));
        Hint(check, info);
        Apply_Font_Code(check, info.Font);
        break;
    }
    case 13: {
        auto* radio = New_Ctrl<TRadioGroup>(host_, Name(info, u"VAL_"_s), &flags);
        c.RdG = radio;
        radio->setTitle(QString());
        Next_Tab(radio);
        radio->setGeometry(info.Left, info.Top, info.wIDth, info.height);
        radio->Set_Items({Translate_No_Add(info.FALSEVALUE), Translate_No_Add(info.TRUEVALUE)});
        radio->Set_Item_Index(Is_True(info.text) ? 1 : 0);
        Hint(radio, info);
        Apply_Font_Code(radio, info.Font);
        break;
    }
    case 3:
    case 11: {
        auto* picker = New_Ctrl<TDateTimePicker>(host_, Name(info, u"VAL_"_s), &flags);
        c.Dp = picker;
        picker->Set_Kind(type == 3 ? TDateTimeKind::dtkDate : TDateTimeKind::dtkTime);
        Next_Tab(picker);
        picker->setGeometry(info.Left, info.Top, info.wIDth, info.height);
        Hint(picker, info);
        Apply_Font_Code(picker, info.Font);
        // Empty text leaves the picker as it was constructed, so a field without a value is not
        // set to date 0.
        if (!info.text.isEmpty()) picker->Set_Date_Time(Info_Text_To_Date_Time(info.text));
        break;
    }
    case 10: {
        auto* both = New_Ctrl<TZU_DATETIMEPICKER>(host_, Name(info, u"VAL_"_s), &flags);
        c.Dp_Datetime = both;
        Next_Tab(both);
        // The stored height is ignored here; the compound picker keeps its own.
        both->setGeometry(info.Left, info.Top, info.wIDth, both->height());
        Hint(both, info);
        Apply_Font_Code(both, info.Font);
        if (!info.text.isEmpty()) {
            const TDateTime value = Info_Text_To_Date_Time(info.text);
            // The whole part is the day and the rest the time: 45000.75 splits into 45000 and
            // 0.75. Date_And_Time then gets the full value, because TInfo_Panel_Ctrls::Date_Time
            // reads that member back.
            const TDateTime days = std::trunc(value);
            both->Set_Date_Part(days);
            both->Set_Time_Part(value - days);
            both->Date_And_Time = value;
        }
        break;
    }
    case 5:
        if (c.ME) {
            c.ME->OnDblClick = file_name_dbl_click_;
            Next_Tab(c.ME);
        }
        break;
    case 7:
    case 24:
        Code_Combo(info, c, flags);
        break;
    case 25:
        Select_Edit(info, c, flags);
        break;
    case 999:
    case 1000:
        Table_Panel(info, c, flags);
        break;
    default:
        break;
    }
}

// Adds the combo and its companion label to the masked edit that Build has already made for types
// 7 and 24. The edit holds the code and the combo offers the listed values, tied together through
// Brother.
void TPanel_Builder::Code_Combo(TInfo& info, TInfo_Panel_Ctrls& c, const TBiDi_Flags& flags)
{
    auto* combo = New_Ctrl<TMyCB>(host_, Name(info, u"SVAL_"_s), &flags);
    c.Cb = combo;
    combo->setGeometry(info.SELECTLEFT, info.SELECTTOP, info.SELECTWIDTH, info.SELECTHEIGHT);
    Apply_Font_Code(combo, info.Font);
    if (info.FIELDTYPEID == 7)
        Fill_Values_Combo(info.SELECTID, combo);
    else
        Fill_Lookup_Combo(info.SELECTID, info.LookupSql1, info.LOOKUPBYFIELD, info.LookupResult, combo);
    combo->setCurrentIndex(static_cast<int>(combo->Lst.indexOf(info.text)));  // none when not listed
    // Attached after the first selection, so that setting the initial value does not run the
    // change handler.
    Set_Widget_Event(combo, TWidget_Event::OnChange, value_change_);
    Hint(combo, info);
    Next_Tab(combo);
    // Each points at the other, so a handler started from either one can reach its partner.
    if (c.ME) {
        c.ME->OnExit = value_change_;
        combo->Brother = c.ME.data();
        c.ME->Brother = combo;
    }

    auto* label = New_Ctrl<TLabel>(host_, Name(info, u"SLB_"_s), &flags);
    c.LBCB = label;
    Label_Alignment(label, flags);
    label->Set_Caption(Translate_No_Add(info.SELECTFIELDDISPLAYLABEL));
    label->move(info.SELECTLABELLEFT, info.SELECTLABELTOP);
    Apply_Font_Code(label, info.LABELFONT);

    // The hidden edit still exists and still holds the code, which is what Edit_Text reads; Qt
    // leaves hidden widgets out when tabbing.
    if (!keep_overlapped_ && c.ME && Ctrls_Overlap(c.ME->geometry(), combo->geometry())) c.ME->setVisible(false);
}

// Makes the type 25 control: a select edit that carries its own lookup settings, with a label
// beside it for the description. Here SELECTID serves as the database number, whereas Code_Combo
// passes it on as the id of the list to fill.
void TPanel_Builder::Select_Edit(TInfo& info, TInfo_Panel_Ctrls& c, const TBiDi_Flags& flags)
{
    auto* select = New_Ctrl<TSlctAdo>(host_, Name(info, u"VAL_"_s), &flags);
    c.My_select = select;
    select->clear();
    Next_Tab(select);
    select->setGeometry(info.Left, info.Top, info.wIDth, info.height);
    Hint(select, info);
    Apply_Font_Code(select, info.Font);
    select->OnDblClick = Notify_Of(Ev_SelectDblClick);
    select->OnExit = Notify_Of(Ev_SelectExit);
    select->Sel_Sql = QStringList{info.LookupSql1};
    select->Loc_Sql = info.Loc_sql;
    select->Sel_DATAbaseNAME = Main_Db_Name;
    select->sel_DataBaseNumber = info.SELECTID;
    select->Sel_Desc_FNAME = info.LookupResult;
    select->Sel_Code_FNAME = info.LOOKUPBYFIELD;
    select->Sel_Str_Code = info.dbselect_str;

    // The description: no panel prefix, the opposite alignment of a field label.
    auto* label = New_Ctrl<TLabel>(host_, Ctrl_Name(u"SVAL_"_s, info.KindId, info.FieldId), &flags);
    label->Set_Alignment(flags.RightToLeft ? TText_Alignment::taRightJustify : TText_Alignment::taLeftJustify);
    // Without this the label could resize to its caption and lose the stored geometry.
    label->Set_Auto_Size(false);
    label->setGeometry(info.SELECTLEFT, info.SELECTTOP, info.SELECTWIDTH, info.SELECTHEIGHT);
    Apply_Font_Code(label, info.Font);
    label->Set_Caption(Translate(u"^^^^^"_s));
    select->DLabel = label;

    // Blank text skips the lookup and leaves the placeholder caption. Do_Tran comes last because
    // the lookup texts, field names and DLabel have to be in place by then.
    if (!Trim_Both(info.text).isEmpty()) {
        select->setText(info.text);
        select->Do_Tran(select);
    }
}

// Only prepares an empty panel for types 999 and 1000 and notes which table belongs in it; no
// table is loaded here. The name takes no panel prefix, even when FirstTab is 0.
void TPanel_Builder::Table_Panel(TInfo& info, TInfo_Panel_Ctrls& c, const TBiDi_Flags& flags)
{
    auto* panel = New_Ctrl<TPn_Tbl>(host_, Ctrl_Name(u"Pn_Tbl"_s, info.KindId, info.FieldId), &flags);
    c.Pn = panel;
    auto information = std::make_unique<TPn_Information>();
    information->Tableid = info.SELECTID;
    information->Refresh_Rate = Get_Tbl_Refresh_Rate(info.SELECTID);
    information->Refresh_Counter = 0;
    information->KindId = info.KindId;
    information->FieldId = info.FieldId;
    // The panel owns the information from here on, so the local pointer must not be used again.
    panel->Information = std::move(information);
    Next_Tab(panel);
    panel->setGeometry(info.Left, info.Top, info.wIDth, info.height);
    panel->Set_Caption(QString());
    Hint(panel, info);
    Apply_Font_Code(panel, info.Font);
}

}  // namespace

void Build_Var_Panel(QWidget* Parent, TInfo_List& List, int FirstTab, bool KeepOverlapped,
                     const TNotify_Event& FileNameDblClick, const TNotify_Event& ValueChange)
{
    QWidget* host = Host_Of(Parent);
    if (!host) return;
    TPanel_Builder builder(host, FirstTab, KeepOverlapped, FileNameDblClick, ValueChange);
    // The focus chain also follows what was built before a failure.
    struct TChain {
        // Done in a destructor so that it also runs while an exception leaves the loop. The struct
        // is declared after the builder and before the first entry is built.
        QWidget* host;
        ~TChain() { Chain_Tab_Order(host); }
    } chain{host};
    for (auto& entry : List)
        if (entry.Object) builder.Build(*entry.Object);
}

std::unique_ptr<TInfo_List> Load_Kind_Info_List(int KindId, const QString& Data, QWidget* Parent,
                                                bool KeepOverlapped, bool All)
{
    auto list = std::make_unique<TInfo_List>();
    Open_Kind(KindId);
    Add_Kind_Infos(dm_Kind->QryKnFld, Data, All, *list);
    // Starting at 2 leaves control names without a prefix and keeps an edit from taking the focus,
    // since both depend on number 0.
    Build_Var_Panel(Parent, *list, 2, KeepOverlapped, Notify_Of(Ev_MyOnDblClick), Notify_Of(Ev_MyOnChange));
    return list;
}

std::unique_ptr<TInfo_List> Build_Record_No_Ctrl(int KindId, int RecordNo, QWidget* Parent, bool KeepOverlapped)
{
    // A null parent is allowed: nothing is shown, Build_Var_Panel returns at once, and the list
    // still comes back with its entry.
    if (Parent) {
        Parent->setVisible(true);
        Parent->setFocus();
    }
    auto list = std::make_unique<TInfo_List>();
    Open_Kind(KindId);
    std::unique_ptr<TInfo> info = Record_No_Info(dm_Kind->QryKind, KindId, RecordNo);
    // Copied before the move: reading the name from info inside the Add call could happen after
    // the pointer had been emptied.
    const QString name = info->FIELDNAME;
    list->Add(name, std::move(info));
    // Number 0 gives the name prefix and lets a masked edit take the focus over from the parent.
    Build_Var_Panel(Parent, *list, 0, KeepOverlapped, {}, {});
    return list;
}
