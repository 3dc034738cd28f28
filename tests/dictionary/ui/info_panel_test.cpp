/*
 * Builds panels of form controls from lists of field descriptions and checks the result: names and
 * classes, shown values, edits linked to combos, tab order, and packing the values back into a
 * fixed-width record. The fixture installs the global kind and font objects and a code table of
 * two lines. A test typically fills a TInfo_List through Add, passes it to Build_Var_Panel and
 * finds the controls by name on the panel. Other tests have the list made from a kind stored in
 * the test database. A test that rebuilds on the same panel frees the old controls first, unless
 * both builds are meant to share it.
 */
#include "dictionary/ui/info_panel.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/ui/panel_ctrls.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_datetimepicker.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <QApplication>
#include <QCheckBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Goes into the names of the built controls along with the field id: field 3 gives names that end
// in 12X3.
constexpr int Kind = 12;
constexpr int Codes = 9901;  // lines 1 "One", 2 "Two"

// An entry of kind 12 laid out on row id: edit at 120, companion at 230, labels at 10 and 390.
TInfo& Add(TInfo_List& list, int id, const QString& name, int type, const QString& text = {})
{
    auto info = std::make_unique<TInfo>();
    info->FIELDNAME = name;
    // The label is the name in lower case, so a test can tell a caption taken from the label,
    // "note", from one taken from the name, "NOTE".
    info->FIELDDISPLAYLABEL = name.toLower();
    info->FIELDTYPEID = type;
    info->KindId = Kind;
    info->FieldId = id;
    info->text = text;
    // Rows are 25 pixels apart: id 1 sits at y 25, id 4 at y 100. Entries of one list need
    // different ids, or their controls land on top of each other.
    info->Top = info->LABELTOP = info->SELECTTOP = info->SELECTLABELTOP = 25 * id;
    info->Left = 120;
    info->wIDth = 100;
    info->height = 21;
    info->LABELLEFT = 10;
    // The edit covers x 120 to 219, so a companion at 230 lies beside it. The combo test moves
    // this to 150 to make the two overlap.
    info->SELECTLEFT = 230;
    info->SELECTWIDTH = 150;
    info->SELECTHEIGHT = 21;
    info->SELECTLABELLEFT = 390;
    info->HEBREW_ENABLED = u"F"_s;
    // Taken before info is moved from. The object keeps its heap address, so the reference stays
    // good for as long as the list keeps the entry.
    TInfo& added = *info;
    list.Add(name, std::move(info));
    return added;
}

class InfoPanel : public ::testing::Test {
protected:
    InfoPanel()
    {
        // The reset takes no object, so what it clears is shared by the whole process. Done here
        // and in the destructor, it keeps code lines read by one test out of the next.
        Reset_Code_Table_Caches();
        dm_Kind = &dm;
        Font_List = &fonts;
        TDictionary_Builder().Table({.id = Codes}).Line(1, u"One"_s).Line(2, u"Two"_s);
    }
    ~InfoPanel() override
    {
        // The globals point at members of this fixture, so they are cleared here, before those
        // members are destroyed.
        Font_List = nullptr;
        dm_Kind = nullptr;
        Reset_Code_Table_Caches();
    }

    // "name:class" of the panel's controls, sorted.
    QStringList Ctrl_Names() const
    {
        QStringList names;
        // Direct children are enough: the inner parts of a composite control, such as the buttons
        // of a radio group, stay out of the list.
        for (const QWidget* w : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            names << w->objectName() + u":"_s + QString::fromLatin1(w->metaObject()->className());
        // Makes the result independent of the order of creation; the expected lists in the tests
        // must therefore be written in sorted order too.
        names.sort();
        return names;
    }
    template <class T>
    T* Ctrl(const QString& name) const
    {
        // Gives null when no direct child has both the name and the class, so a test can check
        // absence by comparing with nullptr.
        return panel.findChild<T*>(name, Qt::FindDirectChildrenOnly);
    }

    // Declared first, so the database is there before the members below are built and is still
    // there while they are destroyed.
    TDb_Env env;
    TMessage_Capture messages;
    Tdm_Kind dm;
    TFont_List fonts;
    // Last member and so destroyed first: its controls go while the kind and font objects are
    // still alive.
    TPanel panel;
};

TEST_F(InfoPanel, NamesCarryTheCodeAndDescriptionPrefixesOnlyFromTabZero)
{
    struct TCase {
        int first_tab;
        QStringList want;
        int want_tab;
    };
    const TCase cases[] = {
        {0, {u"CLB_12X3:TLabel"_s, u"CVAL_12X3:TMyMe"_s, u"DLB_12X4:TLabel"_s, u"DVAL_12X4:TMyMe"_s}, 0},
        {2, {u"LB_12X3:TLabel"_s, u"LB_12X4:TLabel"_s, u"VAL_12X3:TMyMe"_s, u"VAL_12X4:TMyMe"_s}, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.first_tab);
        // Both cases share one panel; without this the names of the first case would turn up in
        // the second.
        Free_Child_Ctrls(&panel);
        TInfo_List list;
        Add(list, 3, u"NAME"_s, 4);
        Add(list, 4, u"Description"_s, 4);

        Build_Var_Panel(&panel, list, c.first_tab, false, {}, {});

        EXPECT_EQ(Ctrl_Names(), c.want);
        // Read through the entry, since the control names differ between the cases. Tab numbers
        // run on in list order from want_tab: 2 for the first entry, 3 for the second.
        EXPECT_EQ(Panel_Ctrls_Of(*list.Object(0))->ME->property("TabOrder").toInt(), c.want_tab);
        EXPECT_EQ(Panel_Ctrls_Of(*list.Object(1))->ME->property("TabOrder").toInt(), c.want_tab + 1);
    }
}

TEST_F(InfoPanel, EachTypeGetsItsControls)
{
    struct TCase {
        int type;
        QStringList want;
    };
    // LB and VAL are the label and the value control, SLB and SVAL the companions on the select
    // side. Type 9 has no LB because its check box carries the label text itself, as the next test
    // shows.
    const TCase cases[] = {
        {0, {u"LB_12X3:TLabel"_s}},
        {1, {u"LB_12X3:TLabel"_s, u"VAL_12X3:TMyMe"_s}},
        {3, {u"LB_12X3:TLabel"_s, u"VAL_12X3:TDateTimePicker"_s}},
        {7, {u"LB_12X3:TLabel"_s, u"SLB_12X3:TLabel"_s, u"SVAL_12X3:TMyCB"_s, u"VAL_12X3:TMyMe"_s}},
        {9, {u"VAL_12X3:QCheckBox"_s}},
        {10, {u"LB_12X3:TLabel"_s, u"VAL_12X3:TZU_DATETIMEPICKER"_s}},
        {13, {u"VAL_12X3:TRadioGroup"_s}},
        {25, {u"LB_12X3:TLabel"_s, u"SVAL_12X3:TLabel"_s, u"VAL_12X3:TSlctAdo"_s}},
        {30, {u"LB_12X3:TLabel"_s, u"VAL_12X3:TPanel"_s}},
        {999, {u"Pn_Tbl12X3:TPn_Tbl"_s}},
        {1000, {u"Pn_Tbl12X3:TPn_Tbl"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.type);
        Free_Child_Ctrls(&panel);
        TInfo_List list;
        TInfo& info = Add(list, 3, u"FLD"_s, c.type);
        // Type 7 uses it as its code table; for the grid panel it turns up as Tableid in the check
        // after the loop.
        info.SELECTID = Codes;

        // Starting at tab 2 keeps the special C and D prefixes out of the names.
        Build_Var_Panel(&panel, list, 2, true, {}, {});

        EXPECT_EQ(Ctrl_Names(), c.want);
    }
    // Controls are freed at the start of a pass, so the panel still holds those of the last case,
    // type 1000.
    EXPECT_EQ(Ctrl<TPn_Tbl>(u"Pn_Tbl12X3"_s)->Information->Tableid, Codes);
}

TEST_F(InfoPanel, ControlsShowTheEntrysValue)
{
    TInfo_List list;
    Add(list, 1, u"NOTE"_s, 4, u" ab"_s);
    Add(list, 2, u"OK"_s, 9, u"T"_s);
    TInfo& choice = Add(list, 3, u"CHOICE"_s, 13, u"T"_s);
    // The false value becomes item 0 and the true value item 1, so the text "T" selects index 1.
    choice.FALSEVALUE = u"No"_s;
    choice.TRUEVALUE = u"Yes"_s;
    Add(list, 4, u"DAY"_s, 3, u"45672"_s);
    Add(list, 5, u"HOUR"_s, 11, u"0.5"_s);
    Add(list, 6, u"WHEN"_s, 10, u"45672.25"_s);
    Add(list, 7, u"COLOUR"_s, 30, u"255"_s);

    Build_Var_Panel(&panel, list, 2, false, {}, {});

    // The leading blank of a text value has to survive.
    EXPECT_EQ(Ctrl<TMyMe>(u"VAL_12X1"_s)->text(), u" ab"_s);
    EXPECT_EQ(Ctrl<TLabel>(u"LB_12X1"_s)->Caption(), u"note"_s);
    EXPECT_TRUE(Ctrl<QCheckBox>(u"VAL_12X2"_s)->isChecked());
    EXPECT_EQ(Ctrl<QCheckBox>(u"VAL_12X2"_s)->text(), u"ok"_s);
    EXPECT_EQ(Ctrl<TRadioGroup>(u"VAL_12X3"_s)->Items(), QStringList({u"No"_s, u"Yes"_s}));
    EXPECT_EQ(Ctrl<TRadioGroup>(u"VAL_12X3"_s)->Item_Index(), 1);
    EXPECT_EQ(Ctrl<TDateTimePicker>(u"VAL_12X4"_s)->Kind(), TDateTimeKind::dtkDate);
    EXPECT_EQ(Ctrl<TDateTimePicker>(u"VAL_12X4"_s)->Date_Time(), 45672);
    EXPECT_EQ(Ctrl<TDateTimePicker>(u"VAL_12X5"_s)->Kind(), TDateTimeKind::dtkTime);
    auto* when = Ctrl<TZU_DATETIMEPICKER>(u"VAL_12X6"_s);
    // Dates are day numbers with the time as a fraction: 45672 is 15 January 2025, and .25 of a
    // day is 06:00.
    EXPECT_EQ(when->Date_Part->date(), QDate(2025, 1, 15));
    EXPECT_EQ(when->Time_Part->time(), QTime(6, 0));
    // The lowest byte of the number is red, so 255 gives pure red and not blue.
    EXPECT_EQ(Ctrl<TPanel>(u"VAL_12X7"_s)->Color(), QColor(255, 0, 0));
    EXPECT_EQ(Ctrl<TMyMe>(u"VAL_12X1"_s)->geometry(), QRect(120, 25, 100, 21));
}

TEST_F(InfoPanel, ACodeEditAndItsComboShowTheSameLineAndAnswerTheChangeHandler)
{
    struct TCase {
        int type;
        const char* text;
        int select_left;  // 230 beside the edit, 150 over it
        // When false, an edit covered by its combo is hidden; when true, it stays visible.
        bool keep_overlapped;
        const char* want_shown;
        bool want_edit_visible;
    };
    // The edit ends at x 219, so the cases at 150 overlap it. Code 5 has no line in the table, and
    // the combo then shows an empty text instead of a neighbouring line.
    const TCase cases[] = {
        {.type = 7, .text = "2", .select_left = 230, .keep_overlapped = false, .want_shown = "Two",
         .want_edit_visible = true},
        {.type = 7, .text = "5", .select_left = 230, .keep_overlapped = false, .want_shown = "",
         .want_edit_visible = true},
        {.type = 7, .text = "1", .select_left = 150, .keep_overlapped = false, .want_shown = "One",
         .want_edit_visible = false},
        {.type = 24, .text = "1", .select_left = 150, .keep_overlapped = true, .want_shown = "One",
         .want_edit_visible = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " '" + c.text + "' at " + std::to_string(c.select_left));
        Free_Child_Ctrls(&panel);
        TInfo_List list;
        TInfo& info = Add(list, 3, u"CODE"_s, c.type, QString::fromLatin1(c.text));
        info.SELECTLEFT = c.select_left;
        info.SELECTFIELDDISPLAYLABEL = u"Line"_s;
        if (c.type == 7) {
            info.SELECTID = Codes;
        } else {
            info.SELECTID = 0;  // the main database
            // Reads the same two lines straight from the database. LOOKUPBYFIELD names the column
            // matched with the entry's text, LookupResult the one shown, so code 1 must show "One"
            // just as it does through the code table.
            info.LookupSql1 = u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID=9901"_s;
            info.LOOKUPBYFIELD = u"LINEID"_s;
            info.LookupResult = u"DESCRIPTION"_s;
        }
        QList<QObject*> changed;
        const TNotify_Event value_change = [&](QObject* sender) { changed << sender; };

        Build_Var_Panel(&panel, list, 2, c.keep_overlapped, {}, value_change);

        const TInfo_Panel_Ctrls& ctrls = *Panel_Ctrls_Of(info);
        ASSERT_TRUE(ctrls.Cb && ctrls.ME);
        // Lst holds the codes while the combo shows the descriptions.
        EXPECT_EQ(ctrls.Cb->Lst, QStringList({u"1"_s, u"2"_s}));
        EXPECT_EQ(ctrls.Cb->currentText(), QString::fromLatin1(c.want_shown));
        EXPECT_EQ(ctrls.ME->isVisibleTo(&panel), c.want_edit_visible);
        EXPECT_EQ(ctrls.Cb->Brother, ctrls.ME.data());
        EXPECT_EQ(ctrls.ME->Brother, ctrls.Cb.data());
        EXPECT_EQ(ctrls.LBCB->Caption(), u"Line"_s);
        EXPECT_TRUE(changed.isEmpty());  // filling is no change

        // Another line chosen, then the edit left.
        ctrls.Cb->setCurrentIndex(ctrls.Cb->currentIndex() == 1 ? 0 : 1);
        // The exit handler is called directly, so the test doesn't depend on an active window or
        // on real focus changes.
        ctrls.ME->OnExit(ctrls.ME);
        // From "Two" at index 1 the choice went to 0, otherwise to 1, so the index did change. The
        // combo reports once, then the edit once; a further call from either would break the
        // comparison.
        EXPECT_EQ(changed, QList<QObject*>({ctrls.Cb.data(), ctrls.ME.data()})) << changed.size();
    }
}

TEST_F(InfoPanel, AFileNameEditAnswersTheDoubleClickHandler)
{
    TInfo_List list;
    Add(list, 3, u"FILE"_s, 5, u"a.txt"_s);
    QObject* clicked = nullptr;

    // The fifth argument answers double clicks; the sixth, for changes, stays empty here.
    Build_Var_Panel(&panel, list, 2, false, [&](QObject* sender) { clicked = sender; }, {});

    auto* edit = Ctrl<TMyMe>(u"VAL_12X3"_s);
    ASSERT_NE(edit, nullptr);
    edit->OnDblClick(edit);
    EXPECT_EQ(clicked, edit);
}

// Walks the focus chain from the first control: the panel's controls Tab stops at, in order.
QStringList Tab_Sequence(QWidget& panel, QWidget* first)
{
    QStringList owners;
    QWidget* w = first;
    // The focus chain is a ring, so the walk ends on coming back to first, which must not be null.
    // Testing at the end lets first itself be counted.
    do {
        // Focus policy, proxy and window decide whether a widget counts. Visibility is not asked
        // for, so the panel need not be shown.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->window() == panel.window()) {
            // In a composite control the focus sits on an inner widget; climbing to the panel's
            // direct child gives the name that the build assigned.
            QWidget* owner = w;
            while (owner->parentWidget() && owner->parentWidget() != &panel) owner = owner->parentWidget();
            // Neighbouring stops inside one control are reported once. A control met again later
            // is listed again, so a chain that leaves it and returns shows up as a wrong sequence.
            if (owner->parentWidget() == &panel && (owners.isEmpty() || owners.last() != owner->objectName()))
                owners << owner->objectName();
        }
        w = w->nextInFocusChain();
    } while (w && w != first);
    return owners;
}

TEST_F(InfoPanel, TabFollowsTheListAndNumbersOfEarlierBuilds)
{
    // The kind's fields are built first from tab 2; the code and description from tab 0 after.
    TInfo_List fields;
    Add(fields, 3, u"A"_s, 4);
    Add(fields, 4, u"B"_s, 9);
    Add(fields, 5, u"C"_s, 7).SELECTID = Codes;
    Add(fields, 6, u"D"_s, 3);
    Add(fields, 7, u"E"_s, 13);
    Add(fields, 8, u"F"_s, 10);
    Add(fields, 9, u"G"_s, 1);
    // Takes the tab numbers from 2 up, which leaves 0 and 1 for the two entries built next.
    Build_Var_Panel(&panel, fields, 2, false, {}, {});
    TInfo_List code;
    Add(code, 1, u"LINEID"_s, 1, u"7"_s);
    Add(code, 2, u"DESCRIPTION"_s, 4);
    Build_Var_Panel(&panel, code, 0, false, {}, {});

    // CVAL and DVAL were created last yet come first: the numbers decide, not the order of
    // creation. Entry 5 gives two stops, the edit before its combo.
    EXPECT_EQ(Tab_Sequence(panel, Ctrl<QWidget>(u"CVAL_12X1"_s)),
              QStringList({u"CVAL_12X1"_s, u"DVAL_12X2"_s, u"VAL_12X3"_s, u"VAL_12X4"_s, u"VAL_12X5"_s,
                           u"SVAL_12X5"_s, u"VAL_12X6"_s, u"VAL_12X7"_s, u"VAL_12X8"_s, u"VAL_12X9"_s}));
    EXPECT_EQ(panel.focusWidget(), Ctrl<QWidget>(u"CVAL_12X1"_s));  // tab 0 takes the focus
}

TEST_F(InfoPanel, LoadKindInfoListBuildsTheFieldsNotInTheGridOrAllOfThem)
{
    TDictionary_Builder().Kind(Kind).Fields({{.id = 3, .name = u"NAME"_s, .type = 4, .from = 1, .size = 6},
                                             {.id = 5, .name = u"QTY"_s, .type = 1, .from = 7, .size = 4},
                                             {.id = 6, .name = u"NOTE"_s, .type = 4, .from = 11, .size = 3}});
    // Grid place 0 means not in the grid. Fields 3 and 5 are therefore built in both cases, field
    // 6 just when all fields are asked for.
    env.Exec_Raw(u"update ZUKNFLDDEF set GRIDP = 0 where KINDID = 12 and FIELDID in (3, 5); "
                 "update ZUKNFLDDEF set GRIDP = 2 where KINDID = 12 and FIELDID = 6"_s);
    const QString data = Pack({{1, u" ab "_s}, {7, u" 12 "_s}, {11, u"xyz"_s}});
    struct TCase {
        bool all;
        int want_count;
    };
    for (const TCase c : {TCase{false, 2}, TCase{true, 3}}) {
        SCOPED_TRACE(c.all);
        Free_Child_Ctrls(&panel);

        const std::unique_ptr<TInfo_List> list = Load_Kind_Info_List(Kind, data, &panel, false, c.all);

        ASSERT_EQ(list->Count(), c.want_count);
        // Field 3 covers places 1 to 6 and loses its trailing blanks but keeps the leading one.
        // The numeric field 5, places 7 to 10, loses both: " 12 " becomes "12".
        EXPECT_EQ(Ctrl<TMyMe>(u"VAL_12X3"_s)->text(), u" ab"_s);
        EXPECT_EQ(Ctrl<TMyMe>(u"VAL_12X5"_s)->text(), u"12"_s);
        EXPECT_EQ(Ctrl<TMyMe>(u"VAL_12X6"_s) != nullptr, c.all);
        EXPECT_EQ(Ctrl<TMyMe>(u"VAL_12X3"_s)->property("TabOrder").toInt(), 2);
    }
}

TEST_F(InfoPanel, PackingReadsTheValuesBackFromTheControls)
{
    // The fields join without gaps: 1 + 5 = 6, 6 + 4 = 10 and so on up to 37 + 2 = 39, so they
    // fill places 1 to 38. Moving one means moving the places in both Pack calls below.
    TDictionary_Builder().Kind(Kind).Fields(
        {{.id = 1, .name = u"NOTE"_s, .type = 4, .from = 1, .size = 5},
         {.id = 2, .name = u"QTY"_s, .type = 1, .from = 6, .size = 4},
         {.id = 3, .name = u"OK"_s, .type = 9, .from = 10, .size = 1},
         {.id = 4, .name = u"CHOICE"_s, .type = 13, .from = 11, .size = 1},
         {.id = 5, .name = u"DAY"_s, .type = 3, .from = 12, .size = 6},
         {.id = 6, .name = u"HOUR"_s, .type = 11, .from = 18, .size = 4},
         {.id = 7, .name = u"WHEN"_s, .type = 10, .from = 22, .size = 9},
         {.id = 8, .name = u"COLOUR"_s, .type = 30, .from = 31, .size = 6},
         {.id = 9, .name = u"LINE"_s, .type = 7, .from = 37, .size = 2, .select_id = Codes}});
    const QString data = Pack({{1, u"ab"_s}, {6, u"12"_s}, {10, u"T"_s}, {11, u"F"_s}, {12, u"45672"_s},
                               {18, u"0.5"_s}, {22, u"45672.25"_s}, {31, u"255"_s}, {37, u"2"_s}});
    const std::unique_ptr<TInfo_List> list = Load_Kind_Info_List(Kind, data, &panel, false, true);

    // A packed record is 253 characters, the fields padded with blanks, followed by two asterisks:
    // 255 in total.
    const auto record = [](const QString& fields) { return fields.leftJustified(253, u' ') + u"**"_s; };
    QString packed;
    ASSERT_TRUE(Pack_Info_Values(packed, *list));
    // With nothing touched, packing must give back the very text that was loaded.
    EXPECT_EQ(packed, record(data));

    Ctrl<TMyMe>(u"VAL_12X1"_s)->setText(u"cd"_s);
    Ctrl<QCheckBox>(u"VAL_12X3"_s)->setChecked(false);
    Ctrl<TRadioGroup>(u"VAL_12X4"_s)->Set_Item_Index(1);
    // The picker is given a time late in the day, but a date field stores the whole day number,
    // cut and not rounded: 45673.9 becomes 45673.
    Ctrl<TDateTimePicker>(u"VAL_12X5"_s)->Set_Date_Time(45673.9);
    ASSERT_TRUE(Pack_Info_Values(packed, *list));
    EXPECT_EQ(packed, record(Pack({{1, u"cd"_s}, {6, u"12"_s}, {10, u"F"_s}, {11, u"T"_s}, {12, u"45673"_s},
                                   {18, u"0.5"_s}, {22, u"45672.25"_s}, {31, u"255"_s}, {37, u"2"_s}})));
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
}

TEST_F(InfoPanel, FreeInfoListFreesTheEditsLabelsAndCombosTheRestGoWithThePanel)
{
    TInfo_List list;
    Add(list, 3, u"NOTE"_s, 4);
    Add(list, 4, u"LINE"_s, 7).SELECTID = Codes;
    Add(list, 5, u"OK"_s, 9);
    Build_Var_Panel(&panel, list, 2, false, {}, {});

    Free_Info_List(&list);

    EXPECT_EQ(list.Count(), 0);
    // Seven controls were built. The select label of entry 4 and the check box of entry 5 are left
    // to the panel, which still owns them as children.
    EXPECT_EQ(Ctrl_Names(), QStringList({u"SLB_12X4:TLabel"_s, u"VAL_12X5:QCheckBox"_s}));
    Free_Child_Ctrls(&panel);
    EXPECT_TRUE(Ctrl_Names().isEmpty());
}

TEST_F(InfoPanel, TheRecordNumberPanelShowsTheNumberAtTheKindsCodePlace)
{
    TDictionary_Builder().Kind(Kind);

    const std::unique_ptr<TInfo_List> list = Build_Record_No_Ctrl(Kind, 17, &panel, false);

    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(list->Text(0), u"LINEID"_s);
    // The kind has no fields of its own; the one entry has field id 0, hence 12X0, and carries the
    // C prefix of a code.
    EXPECT_EQ(Ctrl_Names(), QStringList({u"CLB_12X0:TLabel"_s, u"CVAL_12X0:TMyMe"_s}));
    auto* edit = Ctrl<TMyMe>(u"CVAL_12X0"_s);
    EXPECT_EQ(edit->text(), u"17"_s);
    EXPECT_EQ(edit->geometry(), QRect(120, 10, 80, 21));  // CODELEFT, CODETOP, CODEWIDTH, CODEHEIGHT
    auto* label = Ctrl<TLabel>(u"CLB_12X0"_s);
    EXPECT_EQ(label->Caption(), u"Record No"_s);
    EXPECT_EQ(label->pos(), QPoint(10, 10));
    // The test itself never shows the panel, so the build must have done it.
    EXPECT_TRUE(panel.isVisible());
}

}  // namespace
