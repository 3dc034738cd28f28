/*
 * Checks what a dictionary definition produces over a query: defaults, counters and keys of a new
 * row, detail panels with further pages, date controls, and the saving of a rearranged grid. The
 * base fixture opens NEW_ROWS, appends a row and puts the query behind a data source, so controls
 * from Edit_On and Pair_On are bound to a row in insert state. Derived fixtures write the
 * definitions they need and set more global pointers, which their destructors clear. The grid
 * fixtures save a layout and then read the stored columns or build a second grid from them.
 */
#include "dictionary/ui/kind_panels.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_tables.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/runtime/kind_readers.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/ui/tbl_grids.h"
#include "dictionary/ui/panel_ctrls.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/counters.h"
#include "foundation/params/dm_kind.h"
#include "foundation/text/translation.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Table_Id = 9801;
// Ties a table definition to its input definitions: both name this type, and the input definitions
// name the kinds.
constexpr int Object_Type = 98;
constexpr int Detail_Kind = 9811;

// A table of new rows with a field of each class, a dictionary definition over it and a live
// query in insert state behind a data source.
class KindPanels : public ::testing::Test {
protected:
    KindPanels()
    {
        env.Exec_Raw(u"create table NEW_ROWS (ROW_ID INTEGER PRIMARY KEY, QTY INTEGER, PRICE REAL, NOTE TEXT, "
                     "FLAG TEXT, DAY REAL, BR INTEGER, CNT INTEGER, CODE TEXT, NAME TEXT)"_s);
        Reset_Code_Table_Caches();
        dm_Kind = &dm;
        Font_List = &fonts;
        Tbl_Obj_List = &tbl_objs;
        q.SQL.SetText(u"select * from NEW_ROWS"_s);
        // Asked for before Open, because the Append below needs a result that can be edited.
        q.RequestLive = true;
        q.Open();
        q.Append();
        source.Set_DataSet(&q);
    }
    ~KindPanels() override
    {
        // These globals point at members of the fixture and must not outlive them.
        Tbl_Obj_List = nullptr;
        Font_List = nullptr;
        dm_Kind = nullptr;
        // One test sets this to 7. Resetting it here works even if that test ends early.
        Current_User = 0;
        Reset_Code_Table_Caches();
    }

public:
    // A data edit bound to a field of the new row.
    TDBEdit* Edit_On(const QString& field)
    {
        // Public, because the lambdas in the defaults table call it through a KindPanels
        // reference, which protected access from the derived test class would not allow. The panel
        // owns the edit.
        auto* edit = new TDBEdit(&panel);
        edit->Set_DataSource(&source);
        edit->Set_DataField(field);
        return edit;
    }
    // A visible control with its hidden data edit on the field.
    template <class T>
    T* Pair_On(const QString& field)
    {
        auto* ctrl = new T(&panel);
        auto* hidden = new TMyDbEdit(&panel);
        hidden->Set_DataSource(&source);
        hidden->Set_DataField(field);
        // The links run both ways: the visible control has no field binding of its own here and
        // reaches the field through its hidden partner. T needs a Brother member that can take a
        // TMyDbEdit.
        ctrl->Brother = hidden;
        hidden->Brother = ctrl;
        return ctrl;
    }

protected:
    void Set_Counter_Type(int kind, int field_id, int counter_type)
    {
        // Changes the stored row directly, so the kind's fields must already be written; without a
        // matching row the update does nothing.
        env.Exec_Raw(u"update ZUKNFLDDEF set COUNTER_TYPE = "_s + QString::number(counter_type)
                     + u" where KINDID = "_s + QString::number(kind) + u" and FIELDID = "_s
                     + QString::number(field_id));
    }

    TDb_Env env;
    TMessage_Capture messages;
    Tdm_Kind dm;
    TFont_List fonts;
    TTbl_Obj_List tbl_objs;
    // The order of these three matters on destruction: first the panel with its bound controls,
    // then the data source, and the query last.
    TDRXQVQuery q;
    TDataSource source;
    TPanel panel;
};

TEST_F(KindPanels, FreeChildCtrlsFreesTheControlsButKeepsThePanelLists)
{
    // A QPointer turns null when its object is destroyed, so the checks below see a deletion that
    // has happened, not one left to the event loop.
    QPointer<QWidget> a = new TLabel(&panel);
    QPointer<QWidget> b = new TPanel(&panel);
    QPointer<QWidget> nested = new TLabel(b);
    Panel_Lists_Of(&panel).Default_Values.Add(u"1"_s, a);
    // A scroll box keeps its controls in an inner content widget. That widget has to survive while
    // its children are freed.
    TScrollBox box;
    QPointer<QWidget> in_box = new TLabel(box.Content());

    Free_Child_Ctrls(&panel);
    Free_Child_Ctrls(&box);

    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(nested.isNull());
    EXPECT_TRUE(in_box.isNull());
    EXPECT_NE(box.Content(), nullptr);
    // The entry stays although its control is gone: freeing the controls does not touch the lists.
    // Emptying them is a separate step, done by the scope in the next test.
    EXPECT_EQ(Panel_Lists_Of(&panel).Default_Values.Count(), 1);
}

TEST_F(KindPanels, ListsScopeMakesThePanelsListsCurrentAndPutsTheOldOnesBack)
{
    TCtrl_List outer;
    Default_Value_List = &outer;
    // Stands for an entry of an earlier build; the scope has to empty the list as well as make it
    // current.
    Panel_Lists_Of(&panel).Must_Fields.Add(u"old"_s, &panel);
    {
        // The lists are switched by the constructor and restored by the destructor, hence the
        // block around it.
        const TPanel_Lists_Scope scope(&panel);
        EXPECT_EQ(Default_Value_List, &Panel_Lists_Of(&panel).Default_Values);
        EXPECT_EQ(Must_Field_List, &Panel_Lists_Of(&panel).Must_Fields);
        EXPECT_EQ(Must_Field_List->Count(), 0);
    }
    EXPECT_EQ(Default_Value_List, &outer);
    // outer is a local of this test, so the global must let go of it before it ends.
    Default_Value_List = nullptr;
}

// One default to try: make creates the control, text is the stored default, and parameters go to
// Set_Default_Values. expected is a function so that a date is worked out at the time of the
// check.
struct TDefault_Case {
    const char* name;
    std::function<QWidget*(KindPanels&)> make;
    QString text;
    QVariantList parameters;
    QString field;
    std::function<QVariant()> expected;  // null: the field stays null
};

TEST_F(KindPanels, SetDefaultValuesWritesEachControlsDefaultByItsClass)
{
    // The value that the [%USER] macro below turns into; the text field NOTE receives it as "7".
    Current_User = 7;
    // [&0] stands for the first parameter: 42 lands in QTY, while with an empty parameter list the
    // field stays null. A date picker takes a macro such as [%BOM] but ignores the plain number
    // 45000.
    const std::vector<TDefault_Case> cases = {
        {.name = "parameter without parameters", .make = [](KindPanels& t) { return t.Edit_On(u"NOTE"_s); },
         .text = u"[&0]"_s, .field = u"NOTE"_s, .expected = [] { return QVariant(); }},
        {.name = "parameter given", .make = [](KindPanels& t) { return t.Edit_On(u"QTY"_s); },
         .text = u"[&0]"_s, .parameters = {42}, .field = u"QTY"_s, .expected = [] { return QVariant(42); }},
        {.name = "date picker, plain number",
         .make = [](KindPanels& t) { return t.Pair_On<TMyDate_Or_Time>(u"DAY"_s); }, .text = u"45000"_s,
         .field = u"DAY"_s, .expected = [] { return QVariant(); }},
        {.name = "date picker, month begin",
         .make = [](KindPanels& t) { return t.Pair_On<TMyDate_Or_Time>(u"DAY"_s); }, .text = u"[%BOM]"_s,
         .field = u"DAY"_s, .expected = [] { return QVariant(Begin_Of_Month(Date())); }},
        {.name = "float edit", .make = [](KindPanels& t) { return t.Edit_On(u"PRICE"_s); }, .text = u"2.5"_s,
         .field = u"PRICE"_s, .expected = [] { return QVariant(2.5); }},
        {.name = "text edit with a macro", .make = [](KindPanels& t) { return t.Edit_On(u"NOTE"_s); },
         .text = u"[%USER]"_s, .field = u"NOTE"_s, .expected = [] { return QVariant(u"7"_s); }},
        {.name = "check box", .make = [](KindPanels& t) { return t.Pair_On<TMyCheck>(u"FLAG"_s); },
         .text = u"T"_s, .field = u"FLAG"_s, .expected = [] { return QVariant(u"T"_s); }},
    };
    for (const TDefault_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new row for every case, so a value written by the case before cannot pass for this
        // one's.
        q.Cancel();
        q.Append();
        TCtrl_List& list = Panel_Lists_Of(&panel).Default_Values;
        // The controls of earlier cases stay on the panel; clearing the list keeps their defaults
        // from being written into this row as well.
        list.Clear();
        list.Add(c.text, c.make(*this));

        Set_Default_Values(&panel, c.parameters);

        const QVariant expected = c.expected();
        const TField& f = q.FieldByName(c.field);
        if (expected.isNull()) {
            EXPECT_TRUE(f.IsNull()) << f.AsString().toStdString();
        } else if (expected.typeId() == QMetaType::Double) {
            // Reals are compared with a small tolerance, other values as text, so 42 is checked
            // against "42".
            EXPECT_DOUBLE_EQ(f.AsFloat(), expected.toDouble());
        } else {
            EXPECT_EQ(f.AsString(), expected.toString());
        }
    }
}

TEST_F(KindPanels, SetDefaultValuesRaisesTheConversionErrorOfANonNumberForAnIntegerField)
{
    Panel_Lists_Of(&panel).Default_Values.Add(u"x"_s, Edit_On(u"QTY"_s));
    EXPECT_THROW(Set_Default_Values(&panel, {}), EDrxError);
}

// The detail kind of a definition: branch, counter and two key fields.
class KindPanelsNewRow : public KindPanels {
protected:
    KindPanelsNewRow()
    {
        // Preset_New_Record gets just a table id. It has to go from the table to its object type,
        // from there to the input definition and on to the detail kind with its fields. Types 22
        // and 23 mark BR as the branch and CNT as the counter.
        TDictionary_Builder()
            .Table({.id = Table_Id, .type = u"DB TABLE"_s, .object_type = Object_Type})
            .Object_Input({.object_type = Object_Type, .main_code = 2, .data_type = 0, .detail_kind = Detail_Kind})
            .Kind(Detail_Kind)
            .Fields({{.id = 1, .name = u"BR"_s, .type = 22},
                     {.id = 2, .name = u"CNT"_s, .type = 23},
                     {.id = 3, .name = u"CODE"_s, .type = 4, .is_key = u"T"_s},
                     {.id = 4, .name = u"NAME"_s, .type = 4, .is_key = u"T"_s}});
        // Branch 3 and counter type 4 together pick the counter row inserted below. It holds 10,
        // so the next number is 11.
        Set_Counter_Type(Detail_Kind, 2, 4);
        env.Exec_Raw(u"insert into ZU_COUNTERS values (3, 4, 10)"_s);
        Put_INI(u"General"_s, u"BRANCH"_s, u"3"_s);
    }
    // Gives -1 when the counter has no row, which the preset test uses to see that none was made.
    int Stored_Counter() { return Get_Counter(3, 4); }
};

// The counter holds the number drawn last: the new row shows the one Update will draw, and
// nothing is drawn yet.
TEST_F(KindPanelsNewRow, PresetNewRecordTakesTheBranchAndTheNumberTheCounterDrawsNext)
{
    Preset_New_Record(Table_Id, q);

    EXPECT_EQ(q.FieldByName(u"BR"_s).AsInteger(), 3);
    EXPECT_EQ(q.FieldByName(u"CNT"_s).AsInteger(), 11);
    EXPECT_EQ(Stored_Counter(), 10);

    QString names;
    QVariant values;
    // The flag asks for a real draw, and the number drawn has to be the one shown before.
    Set_Counters_And_Key(q, true, names, values);
    EXPECT_EQ(q.FieldByName(u"CNT"_s).AsInteger(), 11);

    // A counter without its row starts at 1.
    env.Exec_Raw(u"delete from ZU_COUNTERS"_s);
    Preset_New_Record(Table_Id, q);
    EXPECT_EQ(q.FieldByName(u"CNT"_s).AsInteger(), 1);
    // Still without a row: showing the 1 must not have created the counter.
    EXPECT_EQ(Stored_Counter(), -1);
}

TEST_F(KindPanelsNewRow, SetCountersAndKeyDrawsTheNextCounterAndJoinsTheKeys)
{
    // Set_Counters_And_Key is told neither table nor kind, so the kind has to be opened in dm
    // beforehand.
    dm.ExecQryKind(Detail_Kind);
    q.FieldByName(u"CODE"_s).SetAsString(u"A"_s);
    q.FieldByName(u"NAME"_s).SetAsString(u"B"_s);
    QString names;
    QVariant values;

    Set_Counters_And_Key(q, true, names, values);

    EXPECT_EQ(q.FieldByName(u"CNT"_s).AsInteger(), 11);
    EXPECT_EQ(Stored_Counter(), 11);
    // Several keys give their names joined by semicolons and their values as a list in the same
    // order. With a single key, as in the next test, the value comes plain and not as a list of
    // one.
    EXPECT_EQ(names, u"CODE;NAME"_s);
    EXPECT_EQ(values.toList(), (QVariantList{u"A"_s, u"B"_s}));
}

TEST_F(KindPanelsNewRow, OneKeyGivesItsTextAndNoCounterIsDrawnWithoutBeingAsked)
{
    // Leaves CODE as the single key. It runs before ExecQryKind so that the kind is opened with
    // the change in place.
    env.Exec_Raw(u"update ZUKNFLDDEF set IS_KEY = 'F' where FIELDID = 4"_s);
    dm.ExecQryKind(Detail_Kind);
    q.FieldByName(u"CODE"_s).SetAsString(u"A"_s);
    QString names;
    QVariant values;

    Set_Counters_And_Key(q, false, names, values);

    EXPECT_EQ(names, u"CODE"_s);
    EXPECT_EQ(values, QVariant(u"A"_s));
    // The flag was false, so the stored number has not moved.
    EXPECT_EQ(Stored_Counter(), 10);
}

TEST_F(KindPanelsNewRow, AMissingOrNonNumericBranchIsAConversionError)
{
    for (const QString& branch : {QString(), u"north"_s}) {
        // The null string plays the part of a setting that was never made; "north" is present but
        // no number. Both must raise and not fall back to some branch.
        Put_INI(u"General"_s, u"BRANCH"_s, branch);
        EXPECT_THROW(Preset_New_Record(Table_Id, q), EDrxError);
        // Opened here so that the second call cannot fail merely for want of an open kind.
        dm.ExecQryKind(Detail_Kind);
        QString names;
        QVariant values;
        EXPECT_THROW(Set_Counters_And_Key(q, true, names, values), EDrxError);
    }
}

// The pages of the further kinds of the object type.
class KindPanelsPages : public KindPanels {
protected:
    KindPanelsPages()
    {
        TDictionary_Builder()
            .Table({.id = Table_Id, .type = u"DB TABLE"_s, .object_type = Object_Type})
            .Object_Input({.object_type = Object_Type, .main_code = 2, .data_type = 0, .detail_kind = Detail_Kind})
            .Kind(Detail_Kind)
            .Fields({{.id = 1, .name = u"NOTE"_s, .type = 1, .label = u"Note"_s}});
        Dm_Values = &values;
        // Drops the row that the base fixture appended, so the builds start from a query that is
        // not in insert state.
        q.Cancel();
    }
    ~KindPanelsPages() override { Dm_Values = nullptr; }
    void Add_Page_Kind(int kind, int data_type, const QString& caption)
    {
        // The constructor's detail kind has data type 0; callers pass other numbers to get pages.
        // The description of the input definition becomes the caption of the tab.
        TDictionary_Builder()
            .Object_Input({.object_type = Object_Type, .main_code = 2, .data_type = data_type, .detail_kind = kind,
                           .description = caption})
            .Kind(kind)
            .Fields({{.id = 1, .name = u"NAME"_s, .type = 1, .label = u"Name"_s}});
    }

    TDm_Values values;
    // Created without a parent, but a build makes it a child of the panel. As a member of the
    // derived class it is destroyed before the base's panel and so leaves it in time; otherwise
    // the panel would delete it too.
    TPageControl pages;
};

TEST_F(KindPanelsPages, OneInputDefinitionGivesTheDetailPanelAndNoPage)
{
    Build_Detail_Panel(&q, &source, &panel, Table_Id, &pages);

    EXPECT_FALSE(panel.isHidden());
    EXPECT_EQ(panel.findChildren<TDBEdit*>().size(), 1) << "the detail kind's edit";
    EXPECT_EQ(pages.count(), 0);
    // With no page to show, the page control is hidden and not left as an empty frame.
    EXPECT_TRUE(pages.isHidden());
}

TEST_F(KindPanelsPages, FurtherKindsGetACaptionedPageWithAScrollBoxEach)
{
    Add_Page_Kind(9812, 1, u"Balances"_s);
    Add_Page_Kind(9813, 2, u"Notes"_s);

    // Built twice: the second build clears the panel that now holds the page control.
    Build_Detail_Panel(&q, &source, &panel, Table_Id, &pages);
    Build_Detail_Panel(&q, &source, &panel, Table_Id, &pages);

    // Still two after the second build: pages are replaced, not added to the earlier ones.
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.widget(0)->objectName(), u"TAB9812"_s);
    EXPECT_EQ(pages.tabText(0), u"Balances"_s);
    EXPECT_EQ(pages.widget(1)->objectName(), u"TAB9813"_s);
    EXPECT_EQ(pages.tabText(1), u"Notes"_s);
    auto* box = pages.widget(1)->findChild<TScrollBox*>(u"ScrollB9813"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Content()->findChildren<TDBEdit*>().size(), 1) << "the page kind's controls in its box";
    EXPECT_FALSE(pages.isHidden());
    // The page control now sits among the children that a rebuild clears, so the build has to
    // spare it, unlike the other controls.
    EXPECT_EQ(pages.parentWidget(), &panel);
}

TEST_F(KindPanelsPages, TheControlsOfADefinitionDesignedRightToLeftAreMirrored)
{
    const bool old_rtl = Rtl_Mode;
    // Switched off so that any mirroring comes from the definition's own direction.
    Rtl_Mode = false;
    std::map<QString, QRect> placed;
    for (const QString& lang : {u"E"_s, u"H"_s}) {
        env.Exec_Raw(u"update ZUTBLDEF set LANG_DIRECTION = '%1' where TABLEID = %2"_s.arg(lang).arg(Table_Id));
        // A new object has to read the definition from the database; the fixture's one may still
        // hold the direction of an earlier read.
        TDm_Values fresh;
        Dm_Values = &fresh;
        Build_Detail_Panel(&q, &source, &panel, Table_Id, &pages);
        // fresh ends with this pass, so the pointer goes back at once, before an assertion can
        // leave the test.
        Dm_Values = &values;
        auto* edit = panel.findChild<TDBEdit*>();
        ASSERT_NE(edit, nullptr) << lang.toStdString();
        placed[lang] = edit->geometry();
    }
    Rtl_Mode = old_rtl;
    // The gap on the left becomes the gap on the right. For example, an edit at 120 with width 100
    // on a panel 400 wide moves to 400 - 120 - 100 = 180.
    EXPECT_EQ(placed[u"H"_s].left(), panel.width() - placed[u"E"_s].left() - placed[u"E"_s].width());
    EXPECT_EQ(placed[u"H"_s].top(), placed[u"E"_s].top());
}

TEST_F(KindPanelsPages, ADetailKindThatIsNotFoundShowsNothing)
{
    env.Exec_Raw(u"delete from ZU_OBJ_INPUT_DEF"_s);
    // A widget that was never shown counts as hidden, so without this the check below would pass
    // whatever the build does.
    panel.show();
    Build_Detail_Panel(&q, &source, &panel, Table_Id, &pages);
    EXPECT_TRUE(panel.isHidden());
}

TEST_F(KindPanels, DateFieldsTakePickersOnAPanelAndReadOnlyEditsOnAPanelGrid)
{
    constexpr int Kind = 9841;
    // Three fields over one column, differing in type alone: 3 and 11 call for the picker of a
    // date or a time, 10 for the one that holds both.
    TDictionary_Builder().Kind(Kind).Fields({{.id = 1, .name = u"DAY"_s, .type = 3},
                                             {.id = 2, .name = u"DAY"_s, .type = 10},
                                             {.id = 3, .name = u"DAY"_s, .type = 11}});
    dm.ExecQryKind(Kind);
    q.Cancel();
    // Starts as false so that a change made by the first build can be seen.
    q.RequestLive = false;
    TDBCtrlGrid ctrl_grid;

    Build_Kind_Ctrls(&q, &source, &panel, false, true, &panel);
    // A panel grid leaves the query's live flag alone.
    Build_Kind_Ctrls(&q, &source, ctrl_grid.Panel(), false, false, ctrl_grid.Panel());

    EXPECT_EQ(panel.findChildren<TMyDate_Or_Time*>().size(), 2);
    EXPECT_EQ(panel.findChildren<TMyDate_And_Time*>().size(), 1);
    // The build on the plain panel has switched it on, and the one on the panel grid has not
    // switched it off again.
    EXPECT_TRUE(q.RequestLive);
    const auto grid_ctrls = ctrl_grid.Panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int edits = 0;
    for (QWidget* w : grid_ctrls) {
        EXPECT_EQ(qobject_cast<TMyDate_Or_Time*>(w), nullptr);
        EXPECT_EQ(qobject_cast<TMyDate_And_Time*>(w), nullptr);
        // TMyDbEdit is the class of hidden partners, as in Pair_On. Leaving it out counts the
        // plain edits, one for each of the three date fields.
        if (auto* edit = qobject_cast<TDBEdit*>(w); edit && !qobject_cast<TMyDbEdit*>(w)) {
            ++edits;
            EXPECT_TRUE(edit->isReadOnly());
        }
    }
    EXPECT_EQ(edits, 3);
}

TEST(KindPanelsFocus, FocusFirstEditSkipsReadOnlyInvisibleAndNestedEdits)
{
    TPanel window;
    // An edit inside this inner panel is no direct child of the window and has to be passed over,
    // although it could take the focus.
    auto* nested_panel = new TPanel(&window);
    auto* nested = new TEdit(nested_panel);
    auto* read_only = new TEdit(&window);
    read_only->setReadOnly(true);
    auto* hidden = new TEdit(&window);
    // An edit hidden explicitly stays hidden when the window is shown later.
    hidden->setVisible(false);
    auto* target = new TEdit(&window);
    auto* later = new TEdit(&window);
    // The chain puts the three unsuitable edits before target and a suitable one after it.
    // Reaching target therefore takes skipping the first three and stopping at the first that
    // fits.
    QWidget::setTabOrder(nested, read_only);
    QWidget::setTabOrder(read_only, hidden);
    QWidget::setTabOrder(hidden, target);
    QWidget::setTabOrder(target, later);
    window.show();
    // Qt gives a widget the focus only in an active window; the events are processed so that the
    // activation has arrived before the call.
    window.activateWindow();
    QApplication::processEvents();

    Focus_First_Edit(&window);
    QApplication::processEvents();

    EXPECT_EQ(QApplication::focusWidget(), target);
}

TEST(KindPanelsSave, DescriptionColumnsAreTheSelectDbSelectAndLookupNames)
{
    // Case does not matter, as dbselect_CUST shows. The underscore is part of the prefix, so
    // SELECTED_QTY is a plain column. OK, ZU and DBSELE are shorter than the prefixes and must
    // simply not match.
    struct {
        const char* name;
        bool description;
    } const cases[] = {{"SELECT_CUST", true},    {"dbselect_CUST", true}, {"ZULOOKUP_X", true},
                       {"SELECTED_QTY", false},  {"OK", false},           {"ZU", false},
                       {"DBSELE", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Is_Description_Column(QString::fromLatin1(c.name)), c.description) << c.name;
}

// A design grid of a kind with a select description column and two plain ones.
class KindPanelsGridSave : public KindPanels {
protected:
    static constexpr int Grid_Kind = 9821;
    KindPanelsGridSave()
    {
        // SELECT_CUST is the description column of the field CUST: the prefix plus the field's
        // name. SELECTED_QTY merely begins alike and has to be saved as a plain column.
        env.Exec_Raw(u"create table GRID_ROWS (SELECT_CUST TEXT, SELECTED_QTY INTEGER, OK TEXT)"_s);
        TDictionary_Builder()
            .Table({.id = Table_Id, .type = u"DB TABLE"_s, .object_type = Object_Type})
            .Object_Input({.object_type = Object_Type, .main_code = 1, .grid_kind = Grid_Kind})
            .Kind(Grid_Kind)
            .Fields({{.id = 11, .name = u"CUST"_s, .type = 7},
                     {.id = 12, .name = u"SELECTED_QTY"_s, .type = 1},
                     {.id = 13, .name = u"OK"_s, .type = 1}});
        // Created after the definitions are written, so that they are there when its tables read
        // them.
        tables = std::make_unique<TDM_TABLES>();
        DM_TABLES = tables.get();
        grid_q.SQL.SetText(u"select * from GRID_ROWS"_s);
        grid_q.Open();
        // The tag carries the field id, the link from a grid column to its row in ZUKNFLDDEF. This
        // grid is not built from the kind, so the tags are set by hand.
        grid_q.FieldByName(u"SELECT_CUST"_s).Tag = 11;
        grid_q.FieldByName(u"SELECTED_QTY"_s).Tag = 12;
        grid_q.FieldByName(u"OK"_s).Tag = 13;
        grid_source.Set_DataSet(&grid_q);
        grid.Set_DataSource(&grid_source);
        grid.Columns = {{.FieldName = u"SELECT_CUST"_s, .Title_Caption = u"Customer"_s, .Width = 80},
                        {.FieldName = u"SELECTED_QTY"_s, .Title_Caption = u"Chosen"_s, .Width = 60},
                        {.FieldName = u"OK"_s, .Title_Caption = u"Ok"_s, .Width = 40}};
        // Columns was assigned directly; this passes the widths and titles on to the grid's
        // header.
        grid.Apply_Columns();
    }
    ~KindPanelsGridSave() override { DM_TABLES = nullptr; }
    QVariantList Stored(int field_id, const QString& columns)
    {
        // A query of its own reads what is in the database, whatever DM_TABLES holds at that
        // moment. The values come back in the order of the names in columns.
        TDRXQVQuery r;
        r.SQL.SetText(u"select "_s + columns + u" from ZUKNFLDDEF where KINDID = "_s + QString::number(Grid_Kind)
                      + u" and FIELDID = "_s + QString::number(field_id));
        r.Open();
        QVariantList out;
        for (const QString& c : columns.split(u',')) out.append(r.FieldByName(c.trimmed()).Value());
        return out;
    }

    std::unique_ptr<TDM_TABLES> tables;
    TDRXQVQuery grid_q;
    TDataSource grid_source;
    TDBGrid grid;
    TPanel window;
};

TEST_F(KindPanelsGridSave, ColumnsAreStoredAtTheirShownPlaceWithWidthAndTitle)
{
    // The last column dragged to the front and widened.
    grid.horizontalHeader()->moveSection(2, 0);
    // resizeSection takes the logical index, which is still 2 after the move, whereas moveSection
    // took visual places.
    grid.horizontalHeader()->resizeSection(2, 95);

    Save_Grid_Layout(Table_Id, &window, nullptr, &grid, nullptr);

    // The order on screen is now OK, SELECT_CUST, SELECTED_QTY, and places count from 1. The
    // description column goes into the SELECT columns of field 11, the plain ones into GRIDP,
    // DATAWIDTH and FIELDDISPLAYLABEL.
    EXPECT_EQ(Stored(11, u"SELECTGRIDP, SELECTWIDTH, SELECTFIELDDISPLAYLABEL"_s),
              (QVariantList{2, 80, u"Customer"_s}));
    EXPECT_EQ(Stored(12, u"GRIDP, DATAWIDTH, FIELDDISPLAYLABEL"_s), (QVariantList{3, 60, u"Chosen"_s}));
    EXPECT_EQ(Stored(13, u"GRIDP, DATAWIDTH, FIELDDISPLAYLABEL"_s), (QVariantList{1, 95, u"Ok"_s}));
}

TEST_F(KindPanelsGridSave, ASaveThatFailsWritesNothingAndLeavesTheLayoutTablesReady)
{
    constexpr int Detail = 9822;
    TDictionary_Builder()
        .Object_Input({.object_type = Object_Type, .main_code = 2, .detail_kind = Detail})
        .Kind(Detail);
    // Both cases change a row behind the back of the open tables. In the first, 640 must remain,
    // so nothing of the kind is written when a column fails; in the second, 641 must remain, so
    // the change made elsewhere is not overwritten.
    struct {
        const char* name;
        QString changed_elsewhere;
        int kind_form_width;  // the grid kind's stored FORMWIDTH afterwards
    } const cases[] = {
        {.name = "a column's definition",
         .changed_elsewhere = u"update ZUKNFLDDEF set GRIDP = 7 where KINDID = %1 and FIELDID = 12"_s,
         .kind_form_width = 640},
        {.name = "the grid kind", .changed_elsewhere = u"update ZUKIND set FORMWIDTH = 641 where KINDID = %1"_s,
         .kind_form_width = 641},
    };
    // A width that differs from 640 and 641, so a stored 333 can come from nothing but a save.
    window.resize(333, 222);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw(u"update ZUKIND set FORMWIDTH = 640"_s);
        // Opened anew for each case, after the widths are set, so that the tables hold the rows as
        // they are before the change below.
        tables = std::make_unique<TDM_TABLES>();
        DM_TABLES = tables.get();
        // Comes after the tables were created: they hold the old row, and the save has to notice
        // that the stored one differs.
        env.Exec_Raw(c.changed_elsewhere.arg(Grid_Kind));

        EXPECT_ANY_THROW(Save_Grid_Layout(Table_Id, &window, nullptr, &grid, nullptr));

        // A table left in edit state would carry the half-made change into the next save.
        EXPECT_EQ(DM_TABLES->TBLKIND.State(), TDataSet_State::Browse);
        EXPECT_EQ(DM_TABLES->TblKnFldDef.State(), TDataSet_State::Browse);
        // Works through the same tables but on the detail kind, whose row was not changed
        // elsewhere, so it has to succeed.
        EXPECT_NO_THROW(Save_Detail_Layout(Table_Id, &window, nullptr, nullptr));
        TDRXQVQuery stored;
        // Sorted by kind, so the first row is the grid kind 9821 and the second the detail kind
        // 9822.
        stored.SQL.SetText(u"select FORMWIDTH from ZUKIND where KINDID in (%1, %2) order by KINDID"_s.arg(Grid_Kind)
                               .arg(Detail));
        stored.Open();
        ASSERT_EQ(stored.RecordCount(), 2);
        EXPECT_EQ(stored.FieldByName(u"FORMWIDTH"_s).AsInteger(), c.kind_form_width);
        stored.Next();
        EXPECT_EQ(stored.FieldByName(u"FORMWIDTH"_s).AsInteger(), 333);
    }
}

TEST_F(KindPanelsGridSave, ADetailSaveThatFailsLeavesTheKindsReadyForTheGridSave)
{
    constexpr int Detail = 9823;
    TDictionary_Builder()
        .Object_Input({.object_type = Object_Type, .main_code = 2, .detail_kind = Detail})
        .Kind(Detail);
    tables = std::make_unique<TDM_TABLES>();
    DM_TABLES = tables.get();
    // The same conflict the other way round: now the detail kind's row changes after the tables
    // were opened, and the grid save has to work afterwards.
    env.Exec_Raw(u"update ZUKIND set FORMWIDTH = 641 where KINDID = %1"_s.arg(Detail));
    window.resize(333, 222);

    EXPECT_ANY_THROW(Save_Detail_Layout(Table_Id, &window, nullptr, nullptr));

    EXPECT_EQ(DM_TABLES->TBLKIND.State(), TDataSet_State::Browse);
    Save_Grid_Layout(Table_Id, &window, nullptr, &grid, nullptr);
    // The header was not rearranged here, so SELECTED_QTY is stored at its starting place, the
    // second.
    EXPECT_EQ(Stored(12, u"GRIDP"_s), QVariantList{2});
}

// A design grid built from its kind, rearranged in the header, saved and built again.
class KindPanelsGridRoundTrip : public KindPanels {
protected:
    static constexpr int Grid_Kind = 9831;
    KindPanelsGridRoundTrip()
    {
        env.Exec_Raw(u"create table TRIP_ROWS (CODE INTEGER, NAME TEXT, QTY REAL);"
                     "insert into TRIP_ROWS values (1, 'Alpha', 2.5)"_s);
        TDictionary_Builder()
            .Table({.id = Table_Id, .object_type = Object_Type, .grid_kind = Grid_Kind, .detail_kind = Grid_Kind})
            .Line(1, QString(), u"select CODE, NAME, QTY from TRIP_ROWS"_s)
            .Fields({{.id = 1, .name = u"CODE"_s, .type = 1, .label = u"Code"_s},
                     {.id = 2, .name = u"NAME"_s, .type = 1, .label = u"Name"_s},
                     {.id = 3, .name = u"QTY"_s, .type = 1, .label = u"Qty"_s}})
            .Object_Input({.object_type = Object_Type, .main_code = 1, .grid_kind = Grid_Kind,
                           .detail_kind = Grid_Kind});
        engine = std::make_unique<TFrmManagScreen>();
        values = std::make_unique<TDm_Values>();
        Dm_Values = values.get();
        tables = std::make_unique<TDM_TABLES>();
        DM_TABLES = tables.get();
    }
    ~KindPanelsGridRoundTrip() override
    {
        DM_TABLES = nullptr;
        Dm_Values = nullptr;
        Clear_Ev_Handlers(nullptr);
    }
    void Build(TDBGrid& grid, bool design)
    {
        QVariantList params;
        // Both grids of the test share this query, so it is closed before the next build sets it
        // up again.
        grid_q.Close();
        // A failed assertion leaves just this helper, not the calling test; the size checks after
        // each build stop the test in that case.
        ASSERT_TRUE(Build_Tbl_Grid(&grid, &container, Grid_Kind, grid_q, grid_source, Table_Id, false, params,
                                   QString(), design));
        // Opens the query if the build has left it closed, so that the grid has its fields.
        if (!grid_q.Active()) grid_q.Open();
    }
    // What can be seen of a column, compared as a whole: field, width and title.
    struct TShown {
        QString field;
        int width;
        QString title;
        bool operator==(const TShown&) const = default;
        // The test framework finds this by argument lookup and prints a failed comparison as, for
        // example, QTY/133/Quantity.
        friend void PrintTo(const TShown& s, std::ostream* os)
        {
            *os << s.field.toStdString() << "/" << s.width << "/" << s.title.toStdString();
        }
    };
    static std::vector<TShown> Shown(const TDBGrid& grid)
    {
        std::vector<TShown> out;
        const QHeaderView* header = grid.horizontalHeader();
        // Goes by place on the screen and turns each place into a logical index, because Columns
        // and sectionSize use the logical one and moving a section changes only its visual place.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int c = header->logicalIndex(visual);
            // Sections without an entry in Columns and invisible columns are passed over, so the
            // result holds just what a user would see.
            if (c >= static_cast<int>(grid.Columns.size()) || !grid.Columns[c].Visible) continue;
            out.push_back({grid.Columns[c].FieldName, header->sectionSize(c), grid.Columns[c].Title_Caption});
        }
        return out;
    }

    std::unique_ptr<TFrmManagScreen> engine;
    std::unique_ptr<TDm_Values> values;
    std::unique_ptr<TDM_TABLES> tables;
    TDRXQVQuery grid_q;
    TDataSource grid_source;
    TPanel container;
    TPanel window;
};

TEST_F(KindPanelsGridRoundTrip, ASavedDesignGridIsBuiltAgainWithItsColumnsAtTheirNewPlaces)
{
    TDBGrid grid;
    Build(grid, true);
    const std::vector<TShown> before = Shown(grid);
    ASSERT_EQ(before.size(), 3u);
    QHeaderView* header = grid.horizontalHeader();
    // A logical index turned into a place and back is the same index, so last is the position of
    // QTY in Columns; it stays valid after the move below.
    const int last = header->logicalIndex(header->visualIndex(grid.Column_Of_Field(u"QTY"_s)));
    header->moveSection(header->visualIndex(last), 0);
    header->resizeSection(last, 133);
    // Set in Columns alone, without applying it to the header, so the save has to take the title
    // from there.
    grid.Columns[last].Title_Caption = u"Quantity"_s;

    Save_Grid_Layout(Table_Id, &window, nullptr, &grid, nullptr);
    TDBGrid rebuilt;
    // Built outside design mode and with the same TDm_Values as before, so the saved layout has to
    // come through to an ordinary grid without renewing that object.
    Build(rebuilt, false);

    const std::vector<TShown> after = Shown(rebuilt);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], (TShown{u"QTY"_s, 133, u"Quantity"_s}));
    // CODE and NAME have each moved one place to the right but keep their order, width and title.
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[2], before[1]);
}

}  // namespace
