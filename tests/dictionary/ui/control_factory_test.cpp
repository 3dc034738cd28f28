/*
 * Tests the functions that build a screen's controls from stored field definitions, and those that
 * later refresh, colour or enable them. A factory reads the field on which the shared dm_Kind
 * stands. A test therefore changes the definition with Set_Column, calls Select to read it again,
 * and only then makes the control. Fonts, colour rules and event handlers come from shared lists
 * that have to be in place beforehand and are taken away at the end. Two smaller fixtures cover
 * definitions that name a missing column or font, and lookup boxes whose codes open late or change
 * order.
 */
#include "dictionary/ui/control_factory.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/widget_events.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <QDateTimeEdit>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Part of each control's name, joined to the field id by "X": field 5 of this kind gives
// Val_9501X5.
constexpr int Kind = 9501;
// Fields of the kind, over columns of ZU_SUP_CUS.
constexpr int F_Name = 1;      // NAME, a masked edit or the general edit
constexpr int F_Customer = 2;  // CUSTOMER, a check box
constexpr int F_Supplier = 3;  // SUPPLIER, a radio group
constexpr int F_Modified = 4;  // LAST_MODIFICATION_DATE, date and time
constexpr int F_Opening = 5;   // OPENING_BALANCE_DATE, a date
constexpr int F_Status = 6;    // CUSTOMERS_STATUS, a colour panel or a lookup
constexpr int F_Orders = 7;    // a button
// Code table of colours: line 0 grey, 1 red, 5 green (COLOR, integer).
constexpr int Color_Table = 9601;
constexpr int Color_Kind = 9602;
// Red is in the low byte: 255 is full red, 65280 is 255 * 256 and so full green, and 8421504 has
// 128 in each of its three bytes.
constexpr int Grey = 8421504, Red = 255, Green = 65280;
// Customer statuses for the lookup combo.
constexpr int Status_Table = 9603;

// Changes the stored definition, not the row that dm_Kind has already read, so Select must follow
// before a factory sees the new value. The column name becomes part of the statement, while the
// value is bound, an int as an integer and anything else as text.
void Set_Column(int field_id, const QString& column, const QVariant& value)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"update ZUKNFLDDEF set "_s + column + u" = :V where KINDID = :K and FIELDID = :F"_s);
    if (value.typeId() == QMetaType::Int) q.ParamByName(u"V"_s).SetAsInteger(value.toInt());
    else q.ParamByName(u"V"_s).SetAsStringAscii(value.toString());
    q.ParamByName(u"K"_s).SetAsInteger(Kind);
    q.ParamByName(u"F"_s).SetAsInteger(field_id);
    q.ExecSQL();
}

// Makes a control on a host over a data source.
using TMake = std::function<QWidget*(QWidget* host, TDataSource* source)>;

// Records how often an engine handler ran.
struct TCounter : QObject {
    int calls = 0;
    void Hang(TEv_Event& ev)
    {
        // The handler counts through this pointer, so the counter must still exist whenever the
        // event fires.
        ev.Set(this, [this](QObject*, const QVariantList&) { ++calls; });
    }
};

// The demo rows, a small kind over ZU_SUP_CUS, a colour table, and the engine's lists; a live
// query of the customers on customer 100 behind the data source.
class ControlFactory : public ::testing::Test {
protected:
    ControlFactory()
    {
        env.Exec_Raw(Demo_Sql());
        // Code lines kept from an earlier fixture would belong to another database, so the caches
        // are emptied before the new tables are used.
        Reset_Code_Table_Caches();
        TDictionary_Builder()
            .Kind(Kind)
            .Fields({{.id = F_Name, .name = u"NAME"_s, .type = 4, .label = u"Name"_s},
                     {.id = F_Customer, .name = u"CUSTOMER"_s, .type = 9, .label = u"Customer"_s},
                     {.id = F_Supplier, .name = u"SUPPLIER"_s, .type = 13, .true_value = u"Yes"_s,
                      .false_value = u"No"_s, .label = u"Supplier"_s},
                     {.id = F_Modified, .name = u"LAST_MODIFICATION_DATE"_s, .type = 10, .label = u"Changed"_s},
                     {.id = F_Opening, .name = u"OPENING_BALANCE_DATE"_s, .type = 3, .label = u"Opened"_s},
                     {.id = F_Status, .name = u"CUSTOMERS_STATUS"_s, .type = 7, .label = u"Status"_s},
                     {.id = F_Orders, .name = u"ORDERS"_s, .type = 0, .label = u"Orders"_s}});
        // The lines are 0, 1 and 5, with gaps between them, so a colour rule can also ask for a
        // line that does not exist.
        TDictionary_Builder()
            .Table({.id = Color_Table, .grid_kind = Color_Kind, .detail_kind = Color_Kind})
            .Field({.id = 1, .name = u"COLOR"_s, .type = 1, .from = 1, .size = 10})
            .Line(0, u"Grey"_s, Pack({{1, QString::number(Grey)}}))
            .Line(1, u"Red"_s, Pack({{1, QString::number(Red)}}))
            .Line(5, u"Green"_s, Pack({{1, QString::number(Green)}}));
        // From here the shared pointers refer to members of this fixture, so the destructor has to
        // clear them.
        dm_Kind = &dm;
        Font_List = &fonts;
        Tbl_Obj_List = &tbl_objs;
        qry.SQL.SetText(u"select * from ZU_SUP_CUS order by SUPPLIER_CUSTOMER_CODE"_s);
        // Set before opening: Write edits rows through this query, and a masked edit gets its exit
        // handler only over a live one.
        qry.RequestLive = true;
        qry.Open();
        // The tests start on customer 100 unless they move, and Write changes the row the query
        // stands on.
        Go_To(100);
        source.Set_DataSet(&qry);
        panel.resize(600, 400);
    }
    ~ControlFactory() override
    {
        // The shared state is cleared in the destructor's body, while the members it refers to
        // still exist.
        Clear_Ev_Handlers(nullptr);
        // One test points these two at lists of its own, which are gone by now; no later test may
        // find them.
        Default_Value_List = nullptr;
        Must_Field_List = nullptr;
        Tbl_Obj_List = nullptr;
        Font_List = nullptr;
        dm_Kind = nullptr;
        Reset_Code_Table_Caches();
    }

    // dm_Kind on the kind's field (the factories read its current row).
    void Select(int field_id)
    {
        // Runs the kind's query afresh, which is what makes an earlier Set_Column visible.
        dm.ExecQryKind(Kind);
        // A failing ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_TRUE(dm.QryKnFld.Locate(u"FIELDID"_s, {field_id}));
    }
    void Go_To(int customer) { ASSERT_TRUE(qry.Locate(u"SUPPLIER_CUSTOMER_CODE"_s, {customer})); }
    void Write(const QString& field, const QVariant& value)
    {
        // Edit, change and post are one unit here, so the query is back in browse state when a
        // test refreshes its controls.
        qry.Edit();
        qry.FieldByName(field).SetValue(value);
        qry.Post();
    }
    // A colour rule of a field in the record of the query's tag.
    void Add_Color_Rule(const QString& field, int color_num, const QString& color_fld = {}, bool is_boolean = false)
    {
        // The first rule gives the query the tag 77 and stores a record under the text "77"; later
        // rules find that record again. The tag is the only link from the query to its rules.
        if (qry.Tag == 0) {
            qry.Tag = 77;
            tbl_objs.Add(u"77"_s, std::make_unique<TTblObject>());
        }
        auto rule = std::make_unique<TMyColor_Obj>();
        rule->Color_Tbl = Color_Table;
        rule->Color_num = color_num;
        rule->Color_Fld = color_fld;
        rule->Is_Boolean = is_boolean;
        tbl_objs.Find(u"77"_s)->Color_Lst.Add(field, std::move(rule));
    }

    TDb_Env env;
    TMessage_Capture messages;
    Tdm_Kind dm;
    TFont_List fonts;
    TTbl_Obj_List tbl_objs;
    TDRXQVQuery qry;
    TDataSource source;
    // Declared last and so destroyed first, with the controls on it, while the source and the
    // query they are bound to still exist.
    TPanel panel;
};

}  // namespace

TEST_F(ControlFactory, APairIsNamedPlacedLinkedAndBoundToItsField)
{
    Select(F_Opening);
    TMyDate_Or_Time* picker = Create_Date_Or_Time_Ctrl(&panel, &panel, &source, true);
    EXPECT_EQ(picker->objectName(), u"Val_9501X5"_s);
    EXPECT_EQ(picker->parentWidget(), &panel);
    EXPECT_EQ(picker->geometry(), QRect(120, 160, 100, 21));
    EXPECT_EQ(picker->Kind(), TDateTimeKind::dtkDate);
    // The picker is what the user sees, and a hidden edit carries the binding to the field. Each
    // finds the other through Brother_Of, so the link has to be set in both directions.
    auto* hidden = qobject_cast<TMyDbEdit*>(Brother_Of(picker));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(Brother_Of(hidden), picker);
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_FALSE(picker->isHidden());
    EXPECT_EQ(hidden->DataSource(), &source);
    EXPECT_EQ(hidden->DataField(), u"OPENING_BALANCE_DATE"_s);

    Select(F_Modified);
    // The last argument chooses between a date picker (true) and a time picker (false); the
    // field's type does not.
    TMyDate_Or_Time* time = Create_Date_Or_Time_Ctrl(&panel, &panel, &source, false);
    EXPECT_EQ(time->Kind(), TDateTimeKind::dtkTime);
}

TEST_F(ControlFactory, ControlsOnAScrollBoxGoIntoItsContent)
{
    TScrollBox box;
    Select(F_Customer);
    TMyCheck* check = Create_Check_Ctrl(&box, &box, &source);
    // The caller passes the box itself, yet both halves of the pair have to land on its content
    // widget.
    EXPECT_EQ(check->parentWidget(), box.Content());
    EXPECT_EQ(Brother_Of(check)->parentWidget(), box.Content());
}

TEST_F(ControlFactory, TheSingleControlsAreNamedAndBoundByTheirRules)
{
    // These three values make up the field name of the lookup result below: prefix, result field,
    // select id and key field, joined by "_X_", give TrlrSelect_X_DESCRIPTION_X_3_X_LINEID.
    Set_Column(F_Status, u"LOOKUPBYFIELD"_s, u"LINEID"_s);
    Set_Column(F_Status, u"LOOKUPRESULTBYFIELD"_s, u"DESCRIPTION"_s);
    Set_Column(F_Status, u"SELECTID"_s, 3);
    // The companion fields are the table query's; over a closed query any name binds.
    qry.Close();
    struct TCase {
        const char* name;
        TMake make;
        QString want_name;
        QString want_field = {};
        // Left null, the rectangle says that the case does not check the place.
        QRect want_rect = {};
    };
    // An edit on the field itself stands at x 120 and is 100 wide; the companions stand at x 230
    // and are 150 wide. The lookup result mixes the two: the left of a companion with the width of
    // the field's edit.
    const TCase cases[] = {
        {.name = "general edit on the field",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Calc_Field_Ctrl(h, h, s); },
         .want_name = u"VAL_9501X6"_s, .want_field = u"CUSTOMERS_STATUS"_s, .want_rect = QRect(120, 185, 100, 21)},
        {.name = "database-select code",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_DbSelect_Code_Ctrl(h, h, s); },
         .want_name = u"SVAL_9501X6"_s, .want_field = u"DBSELECT_CUSTOMERS_STATUS"_s,
         .want_rect = QRect(230, 185, 150, 21)},
        {.name = "select edit",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Select_Ctrl(h, h, s); },
         .want_name = u"SVAL_9501X6"_s, .want_field = u"SELECT_CUSTOMERS_STATUS"_s,
         .want_rect = QRect(230, 185, 150, 21)},
        {.name = "lookup result: data top, select left",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Lookup_Result_Ctrl(u"TrlrSelect"_s, h, h, s); },
         .want_name = u"VAL_9501X6"_s, .want_field = u"TrlrSelect_X_DESCRIPTION_X_3_X_LINEID"_s,
         .want_rect = QRect(230, 185, 100, 21)},
        {.name = "field label", .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Label_Ctrl(h, h, s); },
         .want_name = u"LB_9501X6"_s},
        {.name = "companion label",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Select_Label_Ctrl(h, h, s); },
         .want_name = u"SLB_9501X6"_s},
        {.name = "table panel", .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Tbl_Panel_Ctrl(h, h, s); },
         .want_name = u"Pn_Tbl9501X6"_s, .want_rect = QRect(230, 185, 150, 21)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Select(F_Status);
        QWidget* w = c.make(&panel, &source);
        EXPECT_EQ(w->objectName(), c.want_name);
        EXPECT_EQ(w->parentWidget(), &panel);
        if (auto* edit = qobject_cast<TDBEdit*>(w)) {
            EXPECT_EQ(edit->DataField(), c.want_field);
        }
        if (!c.want_rect.isNull()) {
            EXPECT_EQ(w->geometry(), c.want_rect);
        }
        // Names repeat between the cases, SVAL_9501X6 for instance, so each control is removed
        // before the next is made.
        delete w;
    }
}

TEST_F(ControlFactory, ATablePanelCarriesWhatItsTableShows)
{
    // SELECTID names the table that the panel will show. LOOKUP_SQL_1 holds a list of variables
    // here, where a lookup select reads the same column as a statement.
    Set_Column(F_Status, u"SELECTID"_s, 1102);
    Set_Column(F_Status, u"LOOKUP_SQL_1"_s, u"SUPPLIER_CUSTOMER_CODE,"_s);
    Select(F_Status);
    TPn_Tbl* pn = Create_Tbl_Panel_Ctrl(&panel, &panel, &source);
    ASSERT_NE(pn->Information, nullptr);
    EXPECT_EQ(pn->Information->Tableid, 1102);
    EXPECT_EQ(pn->Information->KindId, Kind);
    EXPECT_EQ(pn->Information->FieldId, F_Status);
    // The counter starts at 0, as nothing has been refreshed yet.
    EXPECT_EQ(pn->Information->Refresh_Counter, 0);
    EXPECT_EQ(pn->Information->Vars, u"SUPPLIER_CUSTOMER_CODE,"_s);
    EXPECT_EQ(pn->Caption(), u""_s);
}

TEST_F(ControlFactory, BehaveHidesDisablesOrLocksByTheControlsClassInAnyCase)
{
    struct TCase {
        const char* name;
        int field;
        QString behave;
        TMake make;
        // The defaults describe a control without any behaviour, so a case names just what its
        // behaviour changes.
        bool want_hidden = false;
        bool want_enabled = true;
        bool want_read_only = false;
    };
    // The factories return different widget classes; the stated return type lets one table hold
    // them all.
    const auto edit = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Calc_Field_Ctrl(h, h, s); };
    const auto check = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Check_Ctrl(h, h, s); };
    const auto radio = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Radio_Ctrl(h, h, s); };
    const auto label = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Label_Ctrl(h, h, s); };
    const TCase cases[] = {
        {.name = "view: an edit is read-only", .field = F_Name, .behave = u"view"_s, .make = edit, .want_read_only = true},
        {.name = "view: a check box is disabled", .field = F_Customer, .behave = u"view"_s, .make = check,
         .want_enabled = false},
        {.name = "view: a radio group is disabled", .field = F_Supplier, .behave = u"View"_s, .make = radio,
         .want_enabled = false},
        {.name = "hidden: a label", .field = F_Name, .behave = u"HIDDEN"_s, .make = label, .want_hidden = true},
        {.name = "hidden: an edit", .field = F_Name, .behave = u"hidden"_s, .make = edit, .want_hidden = true},
        {.name = "view leaves a label shown", .field = F_Name, .behave = u"VIEW"_s, .make = label},
        {.name = "none: an edit is writable", .field = F_Name, .behave = u""_s, .make = edit},
        {.name = "none: a check box is enabled", .field = F_Customer, .behave = u""_s, .make = check},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Written on every pass, the empty text included, because the value stored by an earlier
        // case on the same field is still there.
        Set_Column(c.field, u"BEHAVE"_s, c.behave);
        Select(c.field);
        QWidget* w = c.make(&panel, &source);
        EXPECT_EQ(w->isHidden(), c.want_hidden);
        EXPECT_EQ(w->isEnabled(), c.want_enabled);
        // A line edit can be locked and still be read, so "view" makes it read-only. A check box
        // and a radio group have no such state and are disabled instead, which the check above
        // covers.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            EXPECT_EQ(e->isReadOnly(), c.want_read_only);
        }
    }
}

TEST_F(ControlFactory, MustAndDefaultValuePutTheEntryControlIntoTheirLists)
{
    TCtrl_List defaults, musts;
    Default_Value_List = &defaults;
    Must_Field_List = &musts;
    Set_Column(F_Name, u"BEHAVE"_s, u"must"_s);
    Set_Column(F_Name, u"DEFAULT_VALUE"_s, u"7"_s);
    Select(F_Name);
    TDBEdit* edit = Create_Calc_Field_Ctrl(&panel, &panel, &source);
    Create_Label_Ctrl(&panel, &panel, &source);  // a label is no entry control
    ASSERT_EQ(musts.Count(), 1);
    // The list of required fields is keyed by the field's label, the list of defaults by the
    // default value itself; both point at the control.
    EXPECT_EQ(musts.Text(0), u"Name"_s);
    EXPECT_EQ(musts.Ctrl(0), edit);
    ASSERT_EQ(defaults.Count(), 1);
    EXPECT_EQ(defaults.Text(0), u"7"_s);
    EXPECT_EQ(defaults.Ctrl(0), edit);

    // Without lists the control is made all the same.
    Default_Value_List = nullptr;
    Must_Field_List = nullptr;
    // The definition still says "must" and has a default, so the unchanged counts show that a null
    // pointer switches the recording off.
    EXPECT_NE(Create_Calc_Field_Ctrl(&panel, &panel, &source), nullptr);
    EXPECT_EQ(musts.Count(), 1);
    EXPECT_EQ(defaults.Count(), 1);
}

TEST_F(ControlFactory, APickerThatIsDisabledStaysDisabledWhateverTheBehaviour)
{
    struct TCase {
        const char* name;
        bool enabled_before;
        QString behave;
        bool want_enabled;
    };
    const TCase cases[] = {
        {.name = "disabled, no behaviour", .enabled_before = false, .behave = u""_s, .want_enabled = false},
        {.name = "disabled, must", .enabled_before = false, .behave = u"MUST"_s, .want_enabled = false},
        {.name = "enabled, no behaviour", .enabled_before = true, .behave = u""_s, .want_enabled = true},
        {.name = "enabled, view", .enabled_before = true, .behave = u"view"_s, .want_enabled = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Made directly and not by a factory, so that its state before the call can be chosen.
        TMyDate_Or_Time picker(&panel);
        picker.setEnabled(c.enabled_before);
        Apply_Field_Behave(&picker, c.behave, {}, {});
        EXPECT_EQ(picker.isEnabled(), c.want_enabled);

        TMyDate_And_Time both(&panel);
        // Only the time part is disabled beforehand; the date part shows that the two are treated
        // one by one.
        both.Time_Part->setEnabled(c.enabled_before);
        Apply_Field_Behave(&both, c.behave, {}, {});
        EXPECT_EQ(both.Time_Part->isEnabled(), c.want_enabled);
        // The date part starts enabled in each case, so "view" alone takes it away.
        EXPECT_EQ(both.Date_Part->isEnabled(), c.behave != u"view"_s);
    }
    // A panel disabled for now does not disable its picker for good.
    panel.setEnabled(false);
    TMyDate_Or_Time picker(&panel);
    // In Qt, isEnabled() is false for a child of a disabled parent. Were that taken for the
    // picker's own state, the picker would be switched off explicitly and stay off when the panel
    // comes back.
    Apply_Field_Behave(&picker, {}, {}, {});
    panel.setEnabled(true);
    EXPECT_TRUE(picker.isEnabled());
}

TEST_F(ControlFactory, AButtonCaptionGetsTheReportMarkWhenItRunsAReport)
{
    struct TCase {
        int reportp;
        QString want_caption;
    };
    // REPORTP decides the caption: 2 puts "X " before the label, and 0 leaves the label as it is.
    for (const TCase& c : {TCase{.reportp = 2, .want_caption = u"X Orders"_s},
                           TCase{.reportp = 0, .want_caption = u"Orders"_s}}) {
        SCOPED_TRACE(c.reportp);
        Set_Column(F_Orders, u"REPORTP"_s, c.reportp);
        Select(F_Orders);
        TButton* button = Create_Button_Ctrl(&panel, &panel, &source);
        EXPECT_EQ(button->objectName(), u"BTN_9501X7"_s);
        EXPECT_EQ(button->text(), c.want_caption);
        // The REPORTP value is kept as the button's tag, 0 included.
        EXPECT_EQ(Tag_Of(button), c.reportp);
    }
}

TEST_F(ControlFactory, AHintIsAToolTipOnlyWhenTheFieldEnablesIt)
{
    struct TCase {
        const char* name;
        QString hint;
        QString enable;
        QString want_hint;
        QString want_tip;
    };
    const TCase cases[] = {
        {.name = "enabled", .hint = u"Day the balance opened"_s, .enable = u"T"_s,
         .want_hint = u"Day the balance opened"_s, .want_tip = u"Day the balance opened"_s},
        {.name = "not enabled: kept, not shown", .hint = u"Day the balance opened"_s, .enable = u"F"_s,
         .want_hint = u"Day the balance opened"_s, .want_tip = u""_s},
        {.name = "no hint: the field name", .hint = u""_s, .enable = u"T"_s, .want_hint = u"OPENING_BALANCE_DATE"_s,
         .want_tip = u"OPENING_BALANCE_DATE"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Column(F_Opening, u"HINT"_s, c.hint);
        Set_Column(F_Opening, u"ENABLEHINT"_s, c.enable);
        Select(F_Opening);
        TMyDate_Or_Time* picker = Create_Date_Or_Time_Ctrl(&panel, &panel, &source, true);
        // The hint is stored apart from the tool tip: with "F" it is kept on the control while the
        // tip stays empty. Without a text, the field name takes its place in both.
        EXPECT_EQ(Hint_Of(picker), c.want_hint);
        EXPECT_EQ(picker->toolTip(), c.want_tip);
    }
}

TEST_F(ControlFactory, TheReadingDirectionFollowsHebrewEnabledExceptOnAPanelGridPanel)
{
    TDBCtrlGrid grid;
    // Right to left is not the default, so an inherited direction can be told from one that was
    // never touched.
    panel.setLayoutDirection(Qt::RightToLeft);
    struct TCase {
        const char* name;
        QString hebrew;
        bool on_grid_panel;
        bool want_own;  // set on the control, not taken from the parent
        Qt::LayoutDirection want_direction;
    };
    const TCase cases[] = {
        {.name = "F", .hebrew = u"F"_s, .on_grid_panel = false, .want_own = true, .want_direction = Qt::LeftToRight},
        {.name = "T", .hebrew = u"T"_s, .on_grid_panel = false, .want_own = true, .want_direction = Qt::RightToLeft},
        {.name = "T on a panel grid", .hebrew = u"T"_s, .on_grid_panel = true, .want_own = true,
         .want_direction = Qt::LeftToRight},
        {.name = "empty follows", .hebrew = u""_s, .on_grid_panel = false, .want_own = false,
         .want_direction = Qt::RightToLeft},
        {.name = "other follows", .hebrew = u"x"_s, .on_grid_panel = false, .want_own = false,
         .want_direction = Qt::RightToLeft},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Column(F_Name, u"HEBREW_ENABLED"_s, c.hebrew);
        Select(F_Name);
        // The control takes its place from this parent; on a grid's panel even "T" has to come out
        // left to right.
        QWidget* parent = c.on_grid_panel ? static_cast<QWidget*>(grid.Panel()) : &panel;
        TDBEdit* edit = Create_Calc_Field_Ctrl(parent, parent, &source);
        // Qt sets this attribute when a direction is given to the widget itself, which tells an
        // own direction from an inherited one that happens to be equal.
        EXPECT_EQ(edit->testAttribute(Qt::WA_SetLayoutDirection), c.want_own);
        EXPECT_EQ(edit->layoutDirection(), c.want_direction);
    }
}

TEST_F(ControlFactory, AFontCodeGivesThatFontOfTheListAndOneBeyondItRaises)
{
    auto plain = std::make_unique<TFont_Desc>();
    plain->Name = u"Sans"_s;
    plain->Size = 9;
    auto big = std::make_unique<TFont_Desc>();
    big->Name = u"Serif"_s;
    big->Size = 14;
    big->Bold = true;
    big->Italic = true;
    big->Color = Red;
    // The position in the list is the font code: "Plain" becomes 0 and "Big" becomes 1.
    fonts.Add(u"Plain"_s, std::move(plain));
    fonts.Add(u"Big"_s, std::move(big));

    Set_Column(F_Name, u"DATACFONT"_s, 1);
    Select(F_Name);
    TDBEdit* edit = Create_Calc_Field_Ctrl(&panel, &panel, &source);
    EXPECT_EQ(edit->font().family(), u"Serif"_s);
    EXPECT_EQ(edit->font().pointSize(), 14);
    EXPECT_TRUE(edit->font().bold());
    EXPECT_TRUE(edit->font().italic());
    // The font's colour is no part of a QFont, so it arrives through the palette as the text
    // colour.
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 0, 0));

    // -1 asks for no font of the list, and the control keeps that of its panel.
    Set_Column(F_Name, u"DATACFONT"_s, -1);
    Select(F_Name);
    EXPECT_EQ(Create_Calc_Field_Ctrl(&panel, &panel, &source)->font(), panel.font());

    // With two fonts the codes are 0 and 1, so 2 is the first one beyond the end.
    Set_Column(F_Name, u"DATACFONT"_s, 2);
    Select(F_Name);
    EXPECT_THROW(Create_Calc_Field_Ctrl(&panel, &panel, &source), EDrxError);
    // Without a list no code can be met, not even 0, so the factory raises here too.
    Font_List = nullptr;
    Set_Column(F_Name, u"DATACFONT"_s, 0);
    Select(F_Name);
    EXPECT_THROW(Create_Calc_Field_Ctrl(&panel, &panel, &source), EDrxError);
}

TEST_F(ControlFactory, StoredColoursHaveRedInTheLowByteAndSystemColoursComeFromThePalette)
{
    // System colours depend on the running style, so the expected values are taken from the
    // application's palette.
    const QPalette p = QGuiApplication::palette();
    struct TCase {
        int stored;
        QColor want;
    };
    // 0x336699 reads from the low byte up as 0x99 red, 0x66 green and 0x33 blue. A system colour
    // has 0x80 or 0xFF in the top byte and an index in the low one. Those constants exceed the
    // range of int, hence the casts, and arrive as negative numbers.
    const TCase cases[] = {
        {.stored = 255, .want = QColor(255, 0, 0)},
        {.stored = 0xFF0000, .want = QColor(0, 0, 255)},
        {.stored = 0x336699, .want = QColor(0x99, 0x66, 0x33)},
        {.stored = Color_White, .want = QColor(255, 255, 255)},
        {.stored = static_cast<int>(0x8000000Fu), .want = p.color(QPalette::Button)},  // button face
        {.stored = static_cast<int>(0xFF000005u), .want = p.color(QPalette::Base)},    // window
        {.stored = static_cast<int>(0xFF000008u), .want = p.color(QPalette::Text)},    // window text
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(To_QColor(c.stored), c.want);
    }
}

TEST_F(ControlFactory, AColourRuleGivesItsLinesColourForEachRow)
{
    Write(u"CUSTOMER"_s, u"F"_s);  // customer 100; 101 and 102 stay 'T'
    Add_Color_Rule(u"NAME"_s, 5);
    Add_Color_Rule(u"CUSTOMER"_s, -1, u"CUSTOMER"_s, true);
    Add_Color_Rule(u"CUSTOMERS_STATUS"_s, -1, u"CUSTOMERS_STATUS"_s);
    Add_Color_Rule(u"MAXIMUM_CREDIT"_s, 7);  // no line 7
    struct TCase {
        int customer;
        QString field;
        int want;
    };
    // "CUSTOMER " has a blank at its end and must still find the rule for "CUSTOMER". A rule whose
    // line is missing and a field without a rule both end in white.
    const TCase cases[] = {
        {.customer = 100, .field = u"NAME"_s, .want = Green},
        {.customer = 101, .field = u"NAME"_s, .want = Green},
        {.customer = 100, .field = u"CUSTOMER "_s, .want = Grey},  // 'F': line 0
        {.customer = 101, .field = u"CUSTOMER"_s, .want = Red},    // 'T': line 1
        {.customer = 100, .field = u"CUSTOMERS_STATUS"_s, .want = Grey},  // status 0
        {.customer = 101, .field = u"CUSTOMERS_STATUS"_s, .want = Red},   // status 1
        {.customer = 100, .field = u"MAXIMUM_CREDIT"_s, .want = Color_White},
        {.customer = 100, .field = u"SUPPLIER"_s, .want = Color_White},  // no rule
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.field.toStdString() + " of " + std::to_string(c.customer));
        // The colour is worked out for the row the query stands on, so the move must come before
        // the question.
        Go_To(c.customer);
        EXPECT_EQ(Get_Field_Color(&source, c.field), c.want);
    }
    // A source whose query has no record: white.
    TDRXQVQuery other;
    other.SQL.SetText(u"select * from ZU_SUP_CUS"_s);
    other.Open();
    TDataSource other_source(nullptr, &other);
    // This query has rows of the same table, but its tag was not set, so no rules are found for
    // it.
    EXPECT_EQ(Get_Field_Color(&other_source, u"NAME"_s), Color_White);
    // With the shared list gone, a field that was green above is white again.
    Tbl_Obj_List = nullptr;
    EXPECT_EQ(Get_Field_Color(&source, u"NAME"_s), Color_White);
}

TEST_F(ControlFactory, ABoundControlTakesTheColourOfItsRuleButNotOnAPanelGrid)
{
    Add_Color_Rule(u"NAME"_s, 1);
    Select(F_Name);
    TDBEdit* edit = Create_Calc_Field_Ctrl(&panel, &panel, &source);
    // The rule's colour becomes the background of the entry, which Qt calls Base, and not the text
    // colour.
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 0, 0));
    TMyMaskEdit* mask = Create_Mask_Edit_Ctrl(&panel, &panel, &source);
    EXPECT_EQ(mask->palette().color(QPalette::Base), QColor(255, 0, 0));

    TDBCtrlGrid grid;
    // Taken before the control is made. The rule that coloured the two controls above must leave
    // one on the grid's panel as it is.
    const QColor before = grid.Panel()->palette().color(QPalette::Base);
    TDBEdit* on_grid = Create_Calc_Field_Ctrl(grid.Panel(), grid.Panel(), &source);
    EXPECT_EQ(on_grid->palette().color(QPalette::Base), before);
}

TEST_F(ControlFactory, AMaskedEditTakesItsPictureAndWritesOnExitOnlyOverALiveQuery)
{
    TCounter written;
    // Counts the calls of the engine's handler for a masked edit, which stands for the write to
    // the field.
    written.Hang(Ev_My_MaskEditonchange);
    Set_Column(F_Name, u"PICTURE"_s, u"!99/99"_s);
    Select(F_Name);
    TMyMaskEdit* live = Create_Mask_Edit_Ctrl(&panel, &panel, &source);
    EXPECT_EQ(live->objectName(), u"Val_9501X1"_s);
    EXPECT_EQ(live->Edit_Mask(), u"!99/99"_s);
    // Asserted first because calling an empty function object would throw.
    ASSERT_TRUE(live->OnExit);
    live->OnExit(live);
    EXPECT_EQ(written.calls, 1);

    // The choice is made when the control is built, so a second control is needed after the flag
    // has changed.
    qry.RequestLive = false;
    EXPECT_FALSE(Create_Mask_Edit_Ctrl(&panel, &panel, &source)->OnExit);
}

TEST_F(ControlFactory, EachControlGetsTheEngineHandlersOfItsKind)
{
    TCounter xxx, check_exit, radio_exit, dtp_change, picker_change, both_click, mouse_up;
    // The handlers are hung before any control is made, because the check box runs one of them
    // while it is being created.
    xxx.Hang(Ev_XXX);
    check_exit.Hang(Ev_MyCheck_onexit);
    radio_exit.Hang(Ev_MyOnExit);
    dtp_change.Hang(Ev_MyDBEdit_dtp_Change);
    picker_change.Hang(Ev_MyDate_Or_Time_Change);
    both_click.Hang(Ev_MyDate_and_Time_Click);
    mouse_up.Hang(Ev_MyMouseUp);

    Select(F_Customer);
    TMyCheck* check = Create_Check_Ctrl(&panel, &panel, &source);
    EXPECT_EQ(xxx.calls, 1) << "over an open query the box takes the row's value at once";
    // The change comes from the hidden edit of the pair, whereas the exit on the next line comes
    // from the visible box.
    Fire_Widget_Event(Brother_Of(check), TWidget_Event::OnChange);
    Fire_Widget_Event(check, TWidget_Event::OnExit);
    Select(F_Supplier);
    Fire_Widget_Event(Create_Radio_Ctrl(&panel, &panel, &source), TWidget_Event::OnExit);
    Select(F_Opening);
    TMyDate_Or_Time* picker = Create_Date_Or_Time_Ctrl(&panel, &panel, &source, true);
    // The change events of the picker and of its hidden edit go to two different handlers; each is
    // counted once below.
    Fire_Widget_Event(picker, TWidget_Event::OnChange);
    Fire_Widget_Event(Brother_Of(picker), TWidget_Event::OnChange);
    Select(F_Modified);
    TMyDate_And_Time* both = Create_Date_And_Time_Ctrl(&panel, &panel, &source);
    // The pair of date and time offers its click as a function member, so it is called directly
    // and not fired as a widget event.
    both->OnClick(both);
    Select(F_Status);
    Fire_Widget_Event(Create_Color_Panel_Ctrl(&panel, &panel, &source), TWidget_Event::OnMouseUp);

    // One call comes from the creation of the check box, the other from the change of its hidden
    // edit.
    EXPECT_EQ(xxx.calls, 2);
    EXPECT_EQ(check_exit.calls, 1);
    EXPECT_EQ(radio_exit.calls, 1);
    EXPECT_EQ(picker_change.calls, 1);
    EXPECT_EQ(dtp_change.calls, 1);
    EXPECT_EQ(both_click.calls, 1);
    EXPECT_EQ(mouse_up.calls, 1);
}

TEST_F(ControlFactory, ARadioGroupListsFalseThenTrueAndLabelsItsField)
{
    Select(F_Supplier);
    TMyRadio* radio = Create_Radio_Ctrl(&panel, &panel, &source);
    // False comes first, so the item index is the truth value: 0 for "No" and 1 for "Yes".
    // Refreshing a group depends on this order.
    EXPECT_EQ(radio->Items(), (QStringList{u"No"_s, u"Yes"_s}));
    EXPECT_EQ(radio->title(), u""_s);
    // The group itself has no title; the field's label goes to the display label of the query's
    // field.
    EXPECT_EQ(qry.FieldByName(u"SUPPLIER"_s).DisplayLabel(), u"Supplier"_s);

    // A field the query lacks is the definition's error.
    Set_Column(F_Supplier, u"FIELDNAME"_s, u"NO_SUCH_FIELD"_s);
    Select(F_Supplier);
    EXPECT_THROW(Create_Radio_Ctrl(&panel, &panel, &source), EDrxError);
}

TEST_F(ControlFactory, RefreshingChecksAndRadiosReadsTrueOnlyFromT)
{
    Select(F_Customer);
    TMyCheck* check = Create_Check_Ctrl(&panel, &panel, &source);
    // Points the radio group at the check box's column, so that one written value drives both
    // controls.
    Set_Column(F_Supplier, u"FIELDNAME"_s, u"CUSTOMER"_s);
    Select(F_Supplier);
    TMyRadio* radio = Create_Radio_Ctrl(&panel, &panel, &source);
    struct TCase {
        QString stored;
        bool want_true;
    };
    // A blank before the "T" is ignored, but case is not, and whatever is not "T" counts as false,
    // the empty text included.
    const TCase cases[] = {
        {.stored = u" T"_s, .want_true = true}, {.stored = u"T"_s, .want_true = true},
        {.stored = u"F"_s, .want_true = false}, {.stored = u""_s, .want_true = false},
        {.stored = u"x"_s, .want_true = false}, {.stored = u"t"_s, .want_true = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // Each control starts from a state the case does not want, so a refresh that did nothing
        // would be noticed.
        check->setChecked(!c.want_true);
        radio->Set_Item_Index(-1);
        Write(u"CUSTOMER"_s, c.stored);
        Refresh_Check_Radio_Ctrls(&panel);
        EXPECT_EQ(check->isChecked(), c.want_true);
        EXPECT_EQ(radio->Item_Index(), c.want_true ? 1 : 0);
    }
    // Not a panel, scroll box or window: left alone.
    QWidget plain(&panel);
    Select(F_Customer);
    TMyCheck* inside = Create_Check_Ctrl(&plain, &plain, &source);
    // The last case left "t", which counts as false, so the box starts unchecked; a refresh that
    // reached it now would check it.
    Write(u"CUSTOMER"_s, u"T"_s);
    Refresh_Check_Radio_Ctrls(&plain);
    EXPECT_FALSE(inside->isChecked());
}

TEST_F(ControlFactory, ADateAndTimeFieldFillsTheDatePartAndTheTimePart)
{
    // The whole part counts days from 30 December 1899, which makes 45000 the 15th of March 2023;
    // the fraction 0.75 is 18:00.
    Write(u"LAST_MODIFICATION_DATE"_s, 45000.75);
    Write(u"NAME"_s, u"Demo Builders Ltd"_s);
    Select(F_Modified);
    TMyDate_And_Time* both = Create_Date_And_Time_Ctrl(&panel, &panel, &source);
    EXPECT_EQ(both->objectName(), u"Val_9501X4"_s);
    Select(F_Name);
    TMyMaskEdit* mask = Create_Mask_Edit_Ctrl(&panel, &panel, &source);
    // One call serves both the date and time pairs and the masked edits on the panel.
    Refresh_DateTime_Mask_Ctrls(&panel);
    EXPECT_EQ(both->Date_Part->date(), QDate(2023, 3, 15));
    EXPECT_EQ(both->Time_Part->time(), QTime(18, 0));
    // The pair also keeps the undivided value, so the split into two parts loses nothing.
    EXPECT_DOUBLE_EQ(both->Date_And_Time, 45000.75);
    EXPECT_EQ(mask->Text(), u"Demo Builders Ltd"_s);
}

TEST_F(ControlFactory, PickersAndColourPanelsTakeTheirFieldsValues)
{
    // A whole number is a day without a time, here 12 March 2025.
    Write(u"OPENING_BALANCE_DATE"_s, 45728.0);
    // The colour panel takes the field's value as a colour and not as a line of a colour table, so
    // 255 means red.
    Write(u"CUSTOMERS_STATUS"_s, 255);
    Select(F_Opening);
    TMyDate_Or_Time* picker = Create_Date_Or_Time_Ctrl(&panel, &panel, &source, true);
    Select(F_Status);
    TMyColorPanel* color = Create_Color_Panel_Ctrl(&panel, &panel, &source);
    EXPECT_EQ(color->objectName(), u"VAL_9501X6"_s);
    EXPECT_EQ(color->Caption(), u"Status"_s);
    // Pickers and colour panels are refreshed by separate functions, so both calls are needed.
    Refresh_Date_Or_Time_Ctrls(&panel);
    Refresh_Color_Panels(&panel);
    EXPECT_DOUBLE_EQ(picker->Date_Time(), 45728.0);
    EXPECT_EQ(color->Color(), QColor(255, 0, 0));
}

// Switches a host's controls off and on again, once on a panel and once on a window. Check boxes,
// radio groups and edits follow on both hosts, the pickers follow on a panel only, and the button
// is never switched.
TEST_F(ControlFactory, EnablingAPanelReachesItsEntryControlsAndAWindowFewerOfThem)
{
    struct TCase {
        const char* name;
        bool window;
        bool want_pickers_disabled;
    };
    const TCase cases[] = {
        {.name = "panel", .window = false, .want_pickers_disabled = true},
        {.name = "window", .window = true, .want_pickers_disabled = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPanel on_panel;
        QWidget on_window;
        // The two hosts have different classes, and the conditional needs one pointer type for
        // both.
        QWidget* host = c.window ? &on_window : static_cast<QWidget*>(&on_panel);
        Select(F_Customer);
        TMyCheck* check = Create_Check_Ctrl(host, host, &source);
        Select(F_Supplier);
        TMyRadio* radio = Create_Radio_Ctrl(host, host, &source);
        Select(F_Name);
        TDBEdit* edit = Create_Calc_Field_Ctrl(host, host, &source);
        Select(F_Opening);
        TMyDate_Or_Time* picker = Create_Date_Or_Time_Ctrl(host, host, &source, true);
        Select(F_Modified);
        TMyDate_And_Time* both = Create_Date_And_Time_Ctrl(host, host, &source);
        Select(F_Orders);
        TButton* button = Create_Button_Ctrl(host, host, &source);

        Set_Panel_Ctrls_Enabled(host, false);
        EXPECT_FALSE(check->isEnabled());
        EXPECT_FALSE(radio->isEnabled());
        EXPECT_FALSE(edit->isEnabled());
        // On a window the pickers keep the state they had, which is enabled here.
        EXPECT_EQ(picker->isEnabled(), !c.want_pickers_disabled);
        EXPECT_EQ(both->Date_Part->isEnabled(), !c.want_pickers_disabled);
        EXPECT_TRUE(button->isEnabled());

        Set_Panel_Ctrls_Enabled(host, true);
        EXPECT_TRUE(check->isEnabled());
        EXPECT_TRUE(both->Date_Part->isEnabled());
    }
    // Any other container is left alone.
    QWidget window;
    // A plain widget with a parent is neither a panel nor a window, so the call must pass over
    // what it holds.
    QWidget inner(&window);
    Select(F_Customer);
    TMyCheck* check = Create_Check_Ctrl(&inner, &inner, &source);
    Set_Panel_Ctrls_Enabled(&inner, false);
    EXPECT_TRUE(check->isEnabled());
}

TEST_F(ControlFactory, ALookupSelectTakesItsStatementsFromTheDefinitionAndTheCurrentRow)
{
    Set_Column(F_Status, u"LOOKUPBYFIELD"_s, u"LINEID"_s);
    Set_Column(F_Status, u"LOOKUPRESULTBYFIELD"_s, u"DESCRIPTION"_s);
    // The name in brackets stands for a field of the current row, to be filled in when the select
    // is made.
    Set_Column(
        F_Status, u"LOOKUP_SQL_1"_s,
        u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 3208 and LINEID <> [SUPPLIER_CUSTOMER_CODE]"_s);
    Set_Column(F_Status, u"LOOKUP_SQL_2"_s, u" and LINEID = "_s);
    Set_Column(F_Status, u"LOOKUP_STR_CODE"_s, u"F"_s);
    Select(F_Status);
    // The first argument is the number of the database and comes back as Sel_DataBaseNumber.
    TDbSelect* select = Create_Lookup_Select_Ctrl(0, &panel, &panel, &source);
    EXPECT_EQ(select->objectName(), u"VAL_9501X6"_s);
    EXPECT_EQ(select->DataField(), u"CUSTOMERS_STATUS"_s);
    EXPECT_EQ(select->DbSel_Code_FNAME, u"LINEID"_s);
    EXPECT_EQ(select->DbSel_Desc_FNAME, u"DESCRIPTION"_s);
    EXPECT_EQ(select->Sel_DataBaseNumber, 0);
    EXPECT_FALSE(select->DbSel_Str_Code);
    // The definition's text is kept with its brackets beside the finished statement; in the
    // latter, the current customer's code, 100, has taken their place.
    EXPECT_EQ(
        select->DbSel_Sql_source().join(u'\n'),
        u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 3208 and LINEID <> [SUPPLIER_CUSTOMER_CODE]"_s);
    EXPECT_EQ(select->DbSel_Sql().join(u'\n'),
              u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 3208 and LINEID <> 100"_s);
    EXPECT_EQ(select->DbSel_Loc_Sql, u" and LINEID ="_s);  // read without trailing blanks
    // The factory makes this companion as well: it shows the description and stands where a select
    // edit would.
    ASSERT_NE(select->Dbsel_Label, nullptr);
    EXPECT_EQ(select->Dbsel_Label->objectName(), u"SVAL_9501X6"_s);
    EXPECT_EQ(select->Dbsel_Label->geometry(), QRect(230, 185, 150, 21));
    // The label's left edge, 230, is also kept as its tag.
    EXPECT_EQ(Tag_Of(select->Dbsel_Label), 230);
    EXPECT_FALSE(select->Dbsel_Label->isHidden());
}

TEST_F(ControlFactory, ALookupComboListsTheResultsWritesTheKeyAndFollowsTheRow)
{
    Insert_Code_Line(Status_Table, 0, u"Active"_s, {});
    Insert_Code_Line(Status_Table, 1, u"Credit watch"_s, {});
    Insert_Code_Line(Status_Table, 2, u"Blocked"_s, {});
    // Handed over to the query below, which then owns the dataset that the lookup reads.
    auto statuses = std::make_unique<TDRXQVQuery>();
    statuses->SQL.SetText(u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 9603 order by LINEID"_s);
    statuses->Open();
    // The lookup field is added while the query is closed. Opening it again gives up the position,
    // so Go_To has to follow.
    qry.Close();
    qry.Add_Lookup_Field(u"SELECT_CUSTOMERS_STATUS"_s, TField_Class::Text, 30, u"CUSTOMERS_STATUS"_s,
                         std::move(statuses), u"LINEID"_s, u"DESCRIPTION"_s);
    qry.Open();
    Go_To(100);

    Select(F_Status);
    TDBLookupComboBox* combo = Create_Lookup_Combo_Ctrl(u"SELECT"_s, &panel, &panel, &source);
    EXPECT_EQ(combo->objectName(), u"SVAL_9501X6"_s);
    EXPECT_EQ(combo->DataField(), u"SELECT_CUSTOMERS_STATUS"_s);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), u"Blocked"_s);
    EXPECT_EQ(combo->currentText(), u"Active"_s);  // customer 100: status 0

    // Only the query moves; the box must follow by itself, from status 0 to status 1.
    Go_To(101);
    EXPECT_EQ(combo->currentText(), u"Credit watch"_s);

    // Qt emits this signal when a user picks an item. Emitted by hand it does not move the
    // selection, so what follows is the work of the box's own handler.
    emit combo->activated(2);
    EXPECT_EQ(qry.State(), TDataSet_State::Edit);
    // What is written is the key of the picked line, 2, into the code field, not the text into the
    // lookup field; the database has it only after Post.
    EXPECT_EQ(qry.FieldByName(u"CUSTOMERS_STATUS"_s).AsInteger(), 2);
    qry.Post();
    EXPECT_EQ(Sql_Value(u"select CUSTOMERS_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 101"_s).toInt(), 2);

    // Read-only: a choice is undone.
    combo->ReadOnly = true;
    // The pick of "Active" must not put the query into edit state, and the box goes back to the
    // text of the stored code.
    emit combo->activated(0);
    EXPECT_EQ(qry.State(), TDataSet_State::Browse);
    EXPECT_EQ(combo->currentText(), u"Blocked"_s);
}

namespace {

// A second kind with its own number, so these definitions do not mix with those of Kind.
constexpr int Edge_Kind = 9701;
constexpr int F_Missing = 1;  // a column the query does not have
constexpr int F_Flag = 2;     // FLAG, a check box

// A small table of its own with one row, a kind over it, and a live query behind a data source.
class EntryControlsEdges : public ::testing::Test {
protected:
    EntryControlsEdges()
    {
        // The table has no column called NO_SUCH_COLUMN, although the kind defined below names
        // one.
        env.Exec_Raw(u"create table EDGE_ROWS (ROW_ID INTEGER PRIMARY KEY, FLAG TEXT, STAMP REAL, "
                     "NOTE TEXT, STATUS INTEGER);"
                     "insert into EDGE_ROWS values (1, 'T', 45000.75, 'Mixer', 2)"_s);
        Reset_Code_Table_Caches();
        TDictionary_Builder()
            .Kind(Edge_Kind)
            .Fields({{.id = F_Missing, .name = u"NO_SUCH_COLUMN"_s, .type = 9, .label = u"Missing"_s},
                     {.id = F_Flag, .name = u"FLAG"_s, .type = 9, .label = u"Flag"_s}});
        dm_Kind = &dm;
        // The list is empty and stays so: any font code from 0 up is beyond its end.
        Font_List = &fonts;
        Tbl_Obj_List = &tbl_objs;
        q.SQL.SetText(u"select * from EDGE_ROWS"_s);
        q.RequestLive = true;
        q.Open();
        source.Set_DataSet(&q);
        panel.resize(600, 400);
    }
    ~EntryControlsEdges() override
    {
        // As in the larger fixture, the shared pointers are cleared while the members behind them
        // still exist.
        Clear_Ev_Handlers(nullptr);
        Tbl_Obj_List = nullptr;
        Font_List = nullptr;
        dm_Kind = nullptr;
        Reset_Code_Table_Caches();
    }

    void Select(int field_id)
    {
        dm.ExecQryKind(Edge_Kind);
        ASSERT_TRUE(dm.QryKnFld.Locate(u"FIELDID"_s, {field_id}));
    }
    // Takes integers only, which is enough for a font code; Select must follow, as the change
    // reaches just the stored row.
    void Set_Column(int field_id, const QString& column, int value)
    {
        TDRXQVQuery u;
        u.SQL.SetText(u"update ZUKNFLDDEF set "_s + column + u" = :V where KINDID = :K and FIELDID = :F"_s);
        u.ParamByName(u"V"_s).SetAsInteger(value);
        u.ParamByName(u"K"_s).SetAsInteger(Edge_Kind);
        u.ParamByName(u"F"_s).SetAsInteger(field_id);
        u.ExecSQL();
    }

    TDb_Env env;
    TMessage_Capture messages;
    Tdm_Kind dm;
    TFont_List fonts;
    TTbl_Obj_List tbl_objs;
    TDRXQVQuery q;
    TDataSource source;
    TPanel panel;
};

using TMake = std::function<QWidget*(QWidget* host, TDataSource* source)>;

}  // namespace

// A definition naming a field the open query lacks is an error of the definition: the factory
// raises so the panel builder reports the field, instead of building a control bound to nothing
// that complains at every exit.
TEST_F(EntryControlsEdges, AFactoryOverAFieldTheQueryLacksRaises)
{
    const struct {
        const char* name;
        TMake make;
    } cases[] = {
        {.name = "check box", .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Check_Ctrl(h, h, s); }},
        {.name = "date picker",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Date_Or_Time_Ctrl(h, h, s, true); }},
        {.name = "date and time",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Date_And_Time_Ctrl(h, h, s); }},
        {.name = "masked edit",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Mask_Edit_Ctrl(h, h, s); }},
        {.name = "colour panel",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Color_Panel_Ctrl(h, h, s); }},
        {.name = "general edit",
         .make = [](QWidget* h, TDataSource* s) -> QWidget* { return Create_Calc_Field_Ctrl(h, h, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One definition serves all the factories; the caller, not the field, decides which
        // control is tried.
        Select(F_Missing);
        EXPECT_THROW(c.make(&panel, &source), EDrxError);
    }
}

// The panel builder reports a font beyond the list for the field and goes on: nothing of that
// field may stay on the panel (a bare check box that still writes the field on exit).
TEST_F(EntryControlsEdges, AFontBeyondTheListLeavesNoControlOfTheFieldOnThePanel)
{
    // Beyond the fixture's empty font list, so the factory fails over a field that the query does
    // have.
    Set_Column(F_Flag, u"DATACFONT"_s, 3);
    Select(F_Flag);
    EXPECT_THROW(Create_Check_Ctrl(&panel, &panel, &source), EDrxError);
    EXPECT_TRUE(panel.findChildren<TMyCheck*>().isEmpty());
    // The hidden edit is looked for as well, since it is the half that is bound to the field.
    EXPECT_TRUE(panel.findChildren<TMyDbEdit*>().isEmpty());
}

namespace {

// A row with a status code, and a lookup of the status description over its own dataset.
class LookupComboEdges : public ::testing::Test {
protected:
    LookupComboEdges()
    {
        env.Exec_Raw(u"create table EDGE_ROWS (ROW_ID INTEGER PRIMARY KEY, STATUS INTEGER);"
                     "insert into EDGE_ROWS values (1, 2);"
                     "create table EDGE_STATUS (CODE INTEGER, DESCRIPTION TEXT);"
                     "insert into EDGE_STATUS values (1, 'Active'), (2, 'Blocked'), (3, 'Closed')"_s);
        // Neither query is opened here, because the order in which rows and codes open is what the
        // tests vary.
        statuses.SQL.SetText(u"select CODE, DESCRIPTION from EDGE_STATUS order by CODE"_s);
        q.SQL.SetText(u"select * from EDGE_ROWS"_s);
        q.RequestLive = true;
        // The lookup gets a plain pointer to the fixture's dataset and does not own it, so a test
        // can close and reopen the codes on its own.
        q.Add_Lookup_Field(u"SELECT_STATUS"_s, TField_Class::Text, 30, u"STATUS"_s, &statuses, u"CODE"_s,
                           u"DESCRIPTION"_s);
        source.Set_DataSet(&q);
    }
    // Not part of the constructor, so that a test can bind the box after it has opened what it
    // needs.
    void Bind()
    {
        combo.Set_DataSource(&source);
        combo.Set_DataField(u"SELECT_STATUS"_s);
    }

    TDb_Env env;
    TMessage_Capture messages;
    TDRXQVQuery statuses;
    TDRXQVQuery q;
    TDataSource source;
    // Destroyed before the source and the two queries, which it refers to.
    TDBLookupComboBox combo;
};

}  // namespace

// The codes are opened after the screen's query (a refresh of the code list, a late open):
// the box must list them once they are open.
TEST_F(LookupComboEdges, ABoxListsTheCodesOnceTheirDatasetOpensAfterTheRows)
{
    q.Open();
    Bind();
    // The row is there with status 2, but there are no codes to list yet.
    ASSERT_EQ(combo.count(), 0);
    statuses.Open();
    // Nothing is refreshed by hand: the box has to notice that the codes were opened, fill itself
    // and show the text for the row's status.
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentText(), u"Blocked"_s);
}

// The codes are read again in another order: what the user picks must be the code written,
// not the code of the row that now sits at the picked position.
TEST_F(LookupComboEdges, PickingADescriptionAfterTheCodesAreReadAgainWritesItsOwnCode)
{
    statuses.Open();
    q.Open();
    Bind();
    ASSERT_EQ(combo.count(), 3);
    statuses.Close();
    // The codes now come as 3, 2, 1, so "Active" moves from the first row to the last, and the
    // first row holds "Closed".
    statuses.SQL.SetText(u"select CODE, DESCRIPTION from EDGE_STATUS order by CODE desc"_s);
    statuses.Open();

    // The position is asked of the box itself, so the test holds whichever order the box lists
    // after the second reading.
    const int active = combo.findText(u"Active"_s);
    ASSERT_GE(active, 0);
    emit combo.activated(active);
    // The row began with 2. A code looked up at the old position of "Active" would give 3, so 1
    // shows that the picked line's own code was used.
    EXPECT_EQ(q.FieldByName(u"STATUS"_s).AsInteger(), 1);
    EXPECT_EQ(combo.currentText(), u"Active"_s);
}
