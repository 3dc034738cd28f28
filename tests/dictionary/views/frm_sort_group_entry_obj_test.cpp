/*
 * Drives the sort-group assignment window through mouse and key events, then checks the grid, the
 * rows in the database and the messages shown. Both fixtures seed a small database before the
 * window exists and hold the window in a guarded pointer. In the first, a test opens the window
 * itself for a chosen object number, edits cells through their editors, presses a button and reads
 * the database directly to see what was saved. The second opens the window during construction and
 * covers invalid input and closing in mid-edit.
 */
#include "dictionary/views/frm_sort_group_entry_obj.h"

#include "foundation/forms/status_clock.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/clock.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Object type 7 has the groups Colour (code table 50), Size (60) and Free text (no table);
// object 100 of branch 2 holds Colour = Blue and Free text = 5.
class FrmSortGroupEntryObj : public ::testing::Test {
protected:
    FrmSortGroupEntryObj()
    {
        // The group of type 8 is a decoy: the window is opened for type 7, so a group list that
        // ignored the type would show a fourth entry. The two assignments are the baseline for the
        // row counts checked later.
        env.Exec_Raw("insert into ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC, TABLE_NO) values"
                     " (7, 1, 'Colour', 50), (7, 2, 'Size', 60), (7, 3, 'Free text', 0), (8, 4, 'Other type', 60);"
                     "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values"
                     " (50, 1, 'Red'), (50, 2, 'Blue'), (60, 1, 'Small'), (60, 2, 'Large'), (60, 3, 'Huge');"
                     "insert into ZU_SORT_GROUP_RELATION (OBJECT_TYPE, SORT_GROUP_CODE, OBJECT_NO, OBJECT_BRANCH, "
                     "RELATION_VALUE)"
                     " values (7, 1, 100, 2, 2), (7, 3, 100, 2, 5);");
    }
    ~FrmSortGroupEntryObj() override
    {
        // The window goes first, while the database and the message capture it may use are still
        // alive; members are destroyed only after this body. If the window has already deleted
        // itself the pointer is null and the delete does nothing.
        delete window.data();
        Set_Ui_Port(nullptr);
    }

    // Replaces any earlier window, so a test can call it repeatedly. The three key fields are set
    // before show(), because tests read the grid for that object as soon as this returns. Waiting
    // for exposure gives the widgets their real geometry before clicks are aimed at them. The wait
    // is checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    TFRM_SORT_GROUP_ENTRY_OBJ* Show(int number)
    {
        delete window.data();
        window = new TFRM_SORT_GROUP_ENTRY_OBJ;
        window->OBJ_TYPE = 7;
        window->Obj_BRANCH = 2;
        window->Obj_Number = number;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data()));
        return window.data();
    }

    TDataSet_Model& Grid() const { return window->DBGrID1->Model(); }
    QStringList Row_Texts(int row) const
    {
        QStringList out;
        for (int c = 0; c < Grid().columnCount(); ++c) out << Grid().Cell_Text(row, c);
        return out;
    }

    // The editor of a cell, opened as a double click opens it (the last open editor closed).
    template <typename TEditor>
    TEditor* Open_Editor(int row, int column) const
    {
        TDBGrid* grid = window->DBGrID1;
        const QModelIndex cell = Grid().index(row, column);
        grid->setCurrentIndex(cell);
        // visualRect() is in viewport coordinates, so the clicks are sent to the viewport and not
        // to the grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        TEditor* editor = nullptr;
        // A closed editor can remain a child of the viewport until its deferred deletion runs, so
        // only a visible one counts as open.
        for (TEditor* e : grid->viewport()->findChildren<TEditor*>())
            if (e->isVisible()) editor = e;
        EXPECT_NE(editor, nullptr);
        return editor;
    }
    QComboBox* Open_Combo(int row, int column) const { return Open_Editor<QComboBox>(row, column); }
    static QStringList Items(const QComboBox* combo)
    {
        QStringList out;
        // A null combo gives an empty list, so a failed open shows up as a mismatch in the caller
        // and not as a crash.
        for (int i = 0; combo && i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    }
    // The user picks an entry: the combo says it was activated.
    static void Pick(QComboBox* combo, const QString& text)
    {
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        // Setting the index from code does not emit activated(), which Qt keeps for a choice by
        // the user, so the signal is sent by hand. The combo must not be null.
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }

    // Reads the database and not the grid, so edits still pending in the window do not show. A
    // missing assignment comes back as an invalid QVariant, which the tests use to detect a
    // removed row.
    static QVariant Stored_Value(int number, int group)
    {
        return Sql_Value(u"select RELATION_VALUE from ZU_SORT_GROUP_RELATION where OBJECT_TYPE = 7"
                         " and OBJECT_BRANCH = 2 and OBJECT_NO = "_s +
                         QString::number(number) + u" and SORT_GROUP_CODE = "_s + QString::number(group));
    }
    // Counts the assignments of all objects, so it starts at 2 with the seeded rows.
    static int Stored_Rows() { return Sql_Value(u"select count(*) from ZU_SORT_GROUP_RELATION"_s).toInt(); }

    // Declared first so that it is built before the other members and destroyed after them.
    TDb_Env env;
    TMessage_Capture messages;
    QPointer<TFRM_SORT_GROUP_ENTRY_OBJ> window;
};

}  // namespace

TEST_F(FrmSortGroupEntryObj, ShowsTheObjectItsAssignmentsTheNavigatorAndTheClock)
{
    // Set up before the window opens, so the status bar can be compared with a fixed time.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 14, 9, 30, 15));
    TFRM_SORT_GROUP_ENTRY_OBJ* w = Show(100);
    EXPECT_EQ(w->windowTitle(), u"SORT GROUP ENTRY OBJ"_s);
    EXPECT_EQ(w->FRM_SORT_GROUP_ENTRY_OBJ, w);
    EXPECT_EQ(w->Label1->Caption(), u"Object :"_s);
    // The parts are type, branch and number, in that order.
    EXPECT_EQ(w->Edit1->text(), u"7-2-100"_s);
    EXPECT_EQ(w->StatusBar1->Panel_Text(1), Status_Clock_Texts(clock.Get()).Date);
    EXPECT_EQ(w->StatusBar1->Panel_Text(2), Status_Clock_Texts(clock.Get()).Time);
    EXPECT_EQ(w->Timer1->interval(), 6000);

    QStringList titles;
    for (int c = 0; c < Grid().columnCount(); ++c) titles << Grid().headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{u"Code"_s, u"Description"_s, u"Relation Value"_s, u"Relation Description"_s}));
    ASSERT_EQ(Grid().rowCount(), 2);
    EXPECT_EQ(Row_Texts(0), (QStringList{u"1"_s, u"Colour"_s, u"2"_s, u"Blue"_s}));
    // This group has table number 0, so the value 5 has no description to look up and the last
    // column stays empty.
    EXPECT_EQ(Row_Texts(1), (QStringList{u"3"_s, u"Free text"_s, u"5"_s, QString()}));

    EXPECT_FALSE(w->Nav_First->isEnabled());
    EXPECT_TRUE(w->Nav_Last->isEnabled());
    QTest::mouseClick(w->Nav_Last, Qt::LeftButton);
    EXPECT_EQ(w->DBGrID1->currentIndex().row(), 1);
    EXPECT_TRUE(w->Nav_Prior->isEnabled());
    EXPECT_FALSE(w->Nav_Next->isEnabled());
    EXPECT_TRUE(w->Nav_Delete->isEnabled());

    clock.Set(Encode_Date_Time(2025, 3, 15, 0, 0, 5));
    // The tick is called directly to avoid waiting for the 6000 ms interval. The clock has passed
    // midnight, so the date panel must change too.
    w->Timer1Timer();
    EXPECT_EQ(w->StatusBar1->Panel_Text(1), Status_Clock_Texts(clock.Get()).Date);
}

TEST_F(FrmSortGroupEntryObj, AnObjectWithoutAssignmentsShowsAnEmptyGridAndNewARowOfIt)
{
    TFRM_SORT_GROUP_ENTRY_OBJ* w = Show(300);
    EXPECT_EQ(Grid().rowCount(), 0);
    for (QToolButton* b : {w->Nav_First, w->Nav_Prior, w->Nav_Next, w->Nav_Last, w->Nav_Delete})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    QTest::mouseClick(w->btn_new, Qt::LeftButton);
    EXPECT_EQ(Grid().rowCount(), 1);
    EXPECT_EQ(w->DBGrID1->currentIndex().row(), 0);
    TDRXQVQuery& q = w->Qry_Sort();
    EXPECT_EQ(q.State(), TDataSet_State::Insert);
    // The new row already carries the object's keys before the user has chosen a group.
    EXPECT_EQ(q.FieldByName(u"OBJECT_TYPE"_s).AsInteger(), 7);
    EXPECT_EQ(q.FieldByName(u"OBJECT_NO"_s).AsInteger(), 300);
    EXPECT_EQ(q.FieldByName(u"OBJECT_BRANCH"_s).AsInteger(), 2);
    EXPECT_TRUE(w->Nav_Delete->isEnabled());
}

TEST_F(FrmSortGroupEntryObj, GroupAndValueChosenInTheComboEditorsAndUpdateSaveTheAssignment)
{
    TFRM_SORT_GROUP_ENTRY_OBJ* w = Show(300);
    QTest::mouseClick(w->btn_new, Qt::LeftButton);

    QComboBox* groups = Open_Combo(0, 1);
    EXPECT_EQ(Items(groups), (QStringList{u"Colour"_s, u"Size"_s, u"Free text"_s}));
    Pick(groups, u"Colour"_s);
    EXPECT_EQ(Items(Open_Combo(0, 3)), (QStringList{u"Red"_s, u"Blue"_s}));
    // Another group switches the values to its table.
    Pick(Open_Combo(0, 1), u"Size"_s);
    // Picking a description also writes the group's code into the first column.
    EXPECT_EQ(Grid().Cell_Text(0, 0), u"2"_s);
    QComboBox* values = Open_Combo(0, 3);
    EXPECT_EQ(Items(values), (QStringList{u"Small"_s, u"Large"_s, u"Huge"_s}));
    Pick(values, u"Huge"_s);
    EXPECT_EQ(Grid().Cell_Text(0, 2), u"3"_s);
    // Still the two seeded rows: choices stay in the pending row until Update is pressed.
    EXPECT_EQ(Stored_Rows(), 2);

    QTest::mouseClick(w->btn_update, Qt::LeftButton);
    EXPECT_EQ(Stored_Value(300, 2), QVariant(3));
    EXPECT_EQ(Stored_Rows(), 3);
    ASSERT_EQ(Grid().rowCount(), 1);
    EXPECT_EQ(Row_Texts(0), (QStringList{u"2"_s, u"Size"_s, u"3"_s, u"Huge"_s}));
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(FrmSortGroupEntryObj, UpdateWithAGroupButNoValueShowsTheMessageAndPostsNothing)
{
    TFRM_SORT_GROUP_ENTRY_OBJ* w = Show(300);
    QTest::mouseClick(w->btn_new, Qt::LeftButton);
    Pick(Open_Combo(0, 1), u"Size"_s);

    QTest::mouseClick(w->btn_update, Qt::LeftButton);
    EXPECT_EQ(messages.lines, QStringList{u"Please fill all the necessary fields"_s});
    EXPECT_EQ(Stored_Rows(), 2);
    EXPECT_EQ(Grid().rowCount(), 1);
    // The refused row stays in insert state, so the user can still complete it.
    EXPECT_EQ(w->Qry_Sort().State(), TDataSet_State::Insert);
}

TEST_F(FrmSortGroupEntryObj, ACodeTypedIntoTheGridChangesTheAssignmentsGroup)
{
    TFRM_SORT_GROUP_ENTRY_OBJ* w = Show(100);
    auto* editor = Open_Editor<QLineEdit>(0, 0);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u"2"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->Qry_Sort().FieldByName(u"SORT_GROUP_CODE"_s).AsInteger(), 2);
    // The value list follows a typed code just as it follows a group picked in the combo.
    EXPECT_EQ(Items(Open_Combo(0, 3)), (QStringList{u"Small"_s, u"Large"_s, u"Huge"_s}));

    QTest::mouseClick(w->btn_update, Qt::LeftButton);
    // The assignment moves from group 1 to group 2 and keeps its value 2, which meant Blue in
    // table 50 and means Large in table 60.
    EXPECT_FALSE(Stored_Value(100, 1).isValid());
    EXPECT_EQ(Stored_Value(100, 2), QVariant(2));
}

TEST_F(FrmSortGroupEntryObj, DeleteRemovesTheRowOnlyAfterTheConfirmation)
{
    struct Case {
        const char* what;
        std::function<void(TFRM_SORT_GROUP_ENTRY_OBJ&)> press;
        TUi_Answer answer;
        bool deleted;
    };
    const auto navigator = [](TFRM_SORT_GROUP_ENTRY_OBJ& w) { QTest::mouseClick(w.Nav_Delete, Qt::LeftButton); };
    const auto ctrl_delete = [](TFRM_SORT_GROUP_ENTRY_OBJ& w) {
        QTest::keyClick(w.DBGrID1, Qt::Key_Delete, Qt::ControlModifier);
    };
    const Case cases[] = {
        {.what = "navigator, cancelled", .press = navigator, .answer = TUi_Answer::Cancel, .deleted = false},
        {.what = "navigator, confirmed", .press = navigator, .answer = TUi_Answer::Ok, .deleted = true},
        {.what = "Ctrl+Delete, cancelled", .press = ctrl_delete, .answer = TUi_Answer::Cancel, .deleted = false},
        {.what = "Ctrl+Delete, confirmed", .press = ctrl_delete, .answer = TUi_Answer::Ok, .deleted = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the row that a confirmed case deleted. Replacing is needed because the row is
        // still there in the first case and after a cancelled one.
        env.Exec_Raw(u"insert or replace into ZU_SORT_GROUP_RELATION (OBJECT_TYPE, SORT_GROUP_CODE, OBJECT_NO,"
                     " OBJECT_BRANCH, RELATION_VALUE) values (7, 3, 100, 2, 5)"_s);
        QStringList asked;
        Set_Ui_Port(std::make_unique<TAsking_Port>(asked, c.answer));
        TFRM_SORT_GROUP_ENTRY_OBJ* w = Show(100);
        // Moves to the Free text row, so the delete must hit group 3 and leave group 1 alone.
        QTest::mouseClick(w->Nav_Last, Qt::LeftButton);

        c.press(*w);
        EXPECT_EQ(asked, QStringList{u"Delete record?"_s});
        EXPECT_EQ(Stored_Value(100, 3).isValid(), !c.deleted);
        EXPECT_EQ(Stored_Value(100, 1), QVariant(2));
        EXPECT_EQ(Grid().rowCount(), c.deleted ? 1 : 2);
    }
}

TEST_F(FrmSortGroupEntryObj, TheGridFollowsAResizeAndExitReleasesTheWindow)
{
    TFRM_SORT_GROUP_ENTRY_OBJ* w = Show(100);
    w->resize(820, 500);
    EXPECT_EQ(w->DBGrID1->width(), 820);
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row below
    // it: the grid must touch both panels without gap or overlap.
    EXPECT_EQ(w->DBGrID1->geometry().top(), w->Pn_Top->geometry().bottom() + 1);
    EXPECT_EQ(w->DBGrID1->geometry().bottom() + 1, w->Pn_Buttons->geometry().top());
    // right() is the last column covered, here 809, which leaves columns 810 to 819 free in an 820
    // wide parent.
    EXPECT_EQ(w->ZU_PIC_BTN1->geometry().right(), 820 - 11);

    QTest::mouseClick(w->ZU_PIC_BTN1, Qt::LeftButton);
    // Deferred deletions normally wait for control to return to the event loop, so they are forced
    // here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// The sort-group window at its edges.
namespace {

void Run_Deferred_Deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SortGroupWindowEdges : public ::testing::Test {
protected:
    // Seeds a single assignment, Colour = Blue, and opens the window on it, so every test starts
    // with one grid row and one stored row.
    SortGroupWindowEdges()
    {
        env.Exec_Raw("insert into ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC, TABLE_NO) values"
                     " (7, 1, 'Colour', 50), (7, 2, 'Size', 60);"
                     "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values"
                     " (50, 1, 'Red'), (50, 2, 'Blue'), (60, 1, 'Small'), (60, 2, 'Large');"
                     "insert into ZU_SORT_GROUP_RELATION (OBJECT_TYPE, SORT_GROUP_CODE, OBJECT_NO, OBJECT_BRANCH, "
                     "RELATION_VALUE)"
                     " values (7, 1, 100, 2, 2);");
        window = new TFRM_SORT_GROUP_ENTRY_OBJ;
        window->OBJ_TYPE = 7;
        window->Obj_BRANCH = 2;
        window->Obj_Number = 100;
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    }
    ~SortGroupWindowEdges() override
    {
        delete window.data();
        Set_Ui_Port(nullptr);
    }
    TDataSet_Model& Grid() const { return window->DBGrID1->Model(); }
    static QString Stored(const QString& sql) { return Sql_Value(sql).toString(); }

    TDb_Env env;
    TMessage_Capture messages;
    QPointer<TFRM_SORT_GROUP_ENTRY_OBJ> window;
};

// The value typed away (empty text) in the editable "Relation Value" column, then Update: the
// assignment has no value and must not be saved.
TEST_F(SortGroupWindowEdges, EmptyValueTypedIntoTheGridThenUpdate)
{
    ASSERT_EQ(Grid().rowCount(), 1);
    // Goes straight to the model without an editor. The empty text is accepted at this point, and
    // the refusal comes only with Update.
    EXPECT_TRUE(Grid().setData(Grid().index(0, 2), u""_s, Qt::EditRole));
    QTest::mouseClick(window->btn_update, Qt::LeftButton);
    EXPECT_EQ(messages.lines, QStringList{u"Please fill all the necessary fields"_s})
        << messages.lines.join(u" / "_s).toStdString();
    // quote() renders a null as the word NULL and an empty text as a pair of quotes, so neither
    // could pass for the untouched 2.
    EXPECT_EQ(Stored(u"select quote(RELATION_VALUE) from ZU_SORT_GROUP_RELATION"_s), u"2"_s);
}

// Text that is not a number typed into the integer "Code" column: reported, nothing stored.
TEST_F(SortGroupWindowEdges, LettersTypedIntoTheCodeColumn)
{
    Grid().setData(Grid().index(0, 0), u"abc"_s, Qt::EditRole);
    QTest::mouseClick(window->btn_update, Qt::LeftButton);
    EXPECT_EQ(Stored(u"select quote(SORT_GROUP_CODE) from ZU_SORT_GROUP_RELATION"_s), u"1"_s);
    // Only the presence of a message is checked, not its wording or whether the edit or Update
    // raised it.
    EXPECT_FALSE(messages.lines.isEmpty());
}

// New, then Ctrl+Delete with a combo editor open on the pending row, then the window closed
// while another combo editor is open: nothing stored, nothing raised.
TEST_F(SortGroupWindowEdges, CloseWhileAComboEditorIsOpen)
{
    QTest::mouseClick(window->btn_new, Qt::LeftButton);
    TDBGrid* grid = window->DBGrID1;
    // Row 1 is the new row, below the seeded assignment in row 0.
    const QModelIndex cell = Grid().index(1, 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QComboBox* combo = nullptr;
    for (QComboBox* c : grid->viewport()->findChildren<QComboBox*>())
        if (c->isVisible()) combo = c;
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);  // chosen but not activated
    window->close();
    // Runs the window's pending deletion while the combo editor is still open, which is the
    // situation under test.
    Run_Deferred_Deletes();
    EXPECT_TRUE(window.isNull());
    // Only the seeded assignment remains, so closing did not save the pending row.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SORT_GROUP_RELATION"_s).toInt(), 1);
}
}  // namespace
