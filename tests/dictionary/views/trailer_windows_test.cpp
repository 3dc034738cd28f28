/*
 * Drives the trailer windows with clicks and key presses against a test database and compares what
 * is stored and reported with what was typed. Open_Trailer_Data turns a request into either an
 * editing window for one record or a list of records, and the list runs the same editor modally
 * for New and Update. Each fixture points the global dm_Kind at its own object and sets up the
 * dictionary and font file before a window exists, then deletes leftover windows before clearing
 * those globals. Windows free themselves through deferred deletes, so a test must flush these
 * before it checks that a window is gone.
 */
#include "dictionary/views/frm_data.h"
#include "dictionary/views/frm_modify_obj.h"
#include "dictionary/views/frm_show_multiple.h"
#include "dictionary/views/open_trailer_data.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/packed_data.h"
#include "foundation/util/conversions.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"
#include "tests/support/trailer_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Trailer_Fixture;

namespace {

constexpr int Object = 100;

// Single is T and no Grid_Kind is given, so Open_Trailer_Data returns the editing window itself;
// Open_Editor relies on that when it casts the result.
TTrailer_Open_Request Contact_Request(int object = Object)
{
    return {.Branch = Branch, .Code = object, .Object_Type = Obj_Type, .Record_Type = Contact,
            .Detail_Kind = Contact_Kind, .Single = u"T"_s};
}

// With Single F and a Grid_Kind beside the Detail_Kind, the same call returns the list window; the
// detail kind then names the edits of the editor that the list opens.
TTrailer_Open_Request Visits_Request()
{
    return {.Branch = Branch, .Code = Object, .Object_Type = Obj_Type, .Record_Type = Visits,
            .Detail_Kind = Visits_Detail_Kind, .Grid_Kind = Visits_Grid_Kind, .Single = u"F"_s};
}

// A record as the editing window packs it.
QString Visit_Data(const QString& note, const QString& result)
{
    // Positions count from 1 and the fields touch: the note takes 1 to 20, the result 21 to 24.
    // The order and widths must match the field definitions of the Visits kind, because the string
    // is compared whole with the stored column.
    QString data = New_Packed_Data();
    Put_Packed_Field(data, 1, 20, note);
    Put_Packed_Field(data, 21, 4, result);
    return Trim_Right(data);
}

QString Contact_Data(const QString& name, const QString& phone)
{
    // The name fills 1 to 20 and the phone 21 to 32. With an empty phone the trim leaves just the
    // name, which is the form expected for a record saved without one.
    QString data = New_Packed_Data();
    Put_Packed_Field(data, 1, 20, name);
    Put_Packed_Field(data, 21, 12, phone);
    return Trim_Right(data);
}

// The masked edit of a field (0: the record number) of the editing window.
TMyMe* Edit_Of(QWidget& editor, int kind, int field)
{
    // The object name is built from the kind and the field: kind 12, field 2 gives VAL_12X2, while
    // field 0 gives CVAL_12X0, the edit of the record number.
    const QString name =
        (field == 0 ? u"CVAL_"_s : u"VAL_"_s) + QString::number(kind) + u"X"_s + QString::number(field);
    TMyMe* edit = editor.findChild<TMyMe*>(name);
    // Throwing ends the test with the name that was looked for, where a null pointer would crash
    // at the caller's first use of the edit.
    if (!edit) throw std::runtime_error("no edit " + name.toStdString());
    return edit;
}

// The old text has to go first, since keyClicks inserts at the cursor. Sending keys rather than
// calling setText makes the edit handle the input as it would from a user.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    edit->clear();
    QTest::keyClicks(edit, text);
}

void Run_Deferred_Deletes()
{
    // A null receiver means the deferred deletes of all objects. The tests call the click handlers
    // without returning to an event loop, so a closed window would otherwise stay allocated and
    // its QPointer would not turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Hidden windows are left out, so one that is closed but still waiting for its deferred delete
// doesn't count as open.
template <typename T>
QList<T*> Open_Windows()
{
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found << t;
    return found;
}

class TrailerWindows : public ::testing::Test {
protected:
    TrailerWindows()
    {
        // The code table caches outlive a test, so they are emptied before the new dictionary is
        // built; otherwise lines read by an earlier test could be served here.
        Reset_Code_Table_Caches();
        Build_Dictionary();
        dm_Kind = &kind;
        env.Write_File(u"fonts.txt"_s, "a,Zero,Arial,0,1,96,1,0,10,,\n");
        Put_INI(u"General"_s, u"Font_File"_s, env.Path(u"fonts.txt"_s));
    }
    ~TrailerWindows() override
    {
        // The windows go first, while kind and env still exist, because a failed test may leave
        // some open. topLevelWidgets returns a list by value, so deleting a window doesn't disturb
        // the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFRM_DATA*>(w) || qobject_cast<TFrmModifyObj*>(w) || qobject_cast<TFrmShowMultiple*>(w))
                delete w;
        dm_Kind = nullptr;
        Set_Ui_Port(nullptr);
        Reset_Code_Table_Caches();
    }

    // Returns null when the opened window is not an editor. The check is an EXPECT because an
    // ASSERT can't be used in a function that returns a value.
    TFrmModifyObj* Open_Editor(int object = Object)
    {
        auto* w = qobject_cast<TFrmModifyObj*>(Open_Trailer_Data(Contact_Request(object)));
        EXPECT_TRUE(w && QTest::qWaitForWindowExposed(w));
        return w;
    }

    // Declared first and so destroyed last: the database environment outlives kind and messages.
    TDb_Env env;
    Tdm_Kind kind;
    TMessage_Capture messages;
};

// An object type without record types still gets a window. The message comes during show(), and
// closing is left to the timer, whose interval is 10 here against 6000 for a window that has types
// to show.
TEST_F(TrailerWindows, WithoutRecordTypesTheWindowSaysSoAndClosesAtTheNextTick)
{
    QPointer<TFRM_DATA> w = new TFRM_DATA;
    w->Obj_TYPE = No_Types_Obj_Type;
    w->Obj_BRANCH = Branch;
    w->Obj_number = Object;
    w->show();
    EXPECT_EQ(messages.lines, QStringList{u"Data Trailers Are Not Defined For This Object"_s});
    // The text joins object type, branch and object number, so object 100 of type 31 in branch 1
    // reads 31-1-100.
    EXPECT_EQ(w->Edit1->text(), u"31-1-100"_s);
    EXPECT_EQ(w->Timer1->interval(), 10);
    // This flush shows that show() itself has not scheduled the window's deletion.
    Run_Deferred_Deletes();
    ASSERT_FALSE(w.isNull());

    // The tick is called directly, so the test needn't wait for the timer; closing then posts the
    // delete that the next flush carries out.
    w->Timer1Timer();
    Run_Deferred_Deletes();
    EXPECT_TRUE(w.isNull());
}

// Follows the whole path for a first record: the types window, its Update button, an empty editor,
// then Save. Table 1201 is marked H beforehand, and the editor's right-to-left panel shows that
// Tbl_View_ID has reached it.
TEST_F(TrailerWindows, TheRecordTypesOpenTheEditorOfASingleRecordTypeWhichInsertsItsFirstRecord)
{
    TDictionary_Builder().Table({.id = 1201, .type = u"DB TABLE"_s});
    Exec_Sql(u"update ZUTBLDEF set LANG_DIRECTION = 'H' where TABLEID = 1201"_s);
    QPointer<TFRM_DATA> w = new TFRM_DATA;
    w->Obj_TYPE = Obj_Type;
    w->Obj_BRANCH = Branch;
    w->Obj_number = Object;
    w->Tbl_View_ID = 1201;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->Edit1->text(), u"30-1-100"_s);
    EXPECT_EQ(w->Timer1->interval(), 6000);
    ASSERT_EQ(w->DBGrID1->Model().rowCount(), 2);
    QStringList shown;
    for (int row = 0; row < 2; ++row) shown << Trim_Right(w->DBGrID1->Model().Cell_Text(row, 0));
    // Sorted because the test makes no demand on the order in which the types are listed.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{u"Contact"_s, u"Visits"_s}));

    // Update acts on the current row, so the dataset has to stand on Contact before the click.
    ASSERT_TRUE(w->Qry_DATA.Locate(u"DATA_TYPE"_s, {Contact}));
    QTest::mouseClick(w->btn_update, Qt::LeftButton);
    const QList<TFrmModifyObj*> editors = Open_Windows<TFrmModifyObj>();
    ASSERT_EQ(editors.size(), 1);
    TFrmModifyObj* editor = editors[0];
    EXPECT_EQ(editor->windowTitle(), u"Modify DATA"_s);
    EXPECT_EQ(editor->PnCode->layoutDirection(), Qt::RightToLeft);
    // A new record starts with number 0 and empty fields. The number is left alone here, so the
    // saved record is looked up under 0.
    EXPECT_EQ(Edit_Of(*editor, Contact_Kind, 0)->text(), u"0"_s);
    EXPECT_EQ(Edit_Of(*editor, Contact_Kind, 1)->text(), QString());
    EXPECT_EQ(Edit_Of(*editor, Contact_Kind, 2)->text(), QString());

    QTest::keyClicks(Edit_Of(*editor, Contact_Kind, 1), u"Dana"_s);
    QTest::keyClicks(Edit_Of(*editor, Contact_Kind, 2), u"555-0101"_s);
    QPointer<TFrmModifyObj> guard = editor;
    QTest::mouseClick(editor->BtSave, Qt::LeftButton);
    Run_Deferred_Deletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(Stored_Record(Object, Contact, 0).toString(), Contact_Data(u"Dana"_s, u"555-0101"_s));
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(TrailerWindows, ANumberWithBlanksAfterItsDigitsIsReportedAndTheWindowStaysOpen)
{
    // The number edit accepts the trailing blank and the conversion fails only at Save. That
    // failure must come before any write and must leave the window open with the typed name
    // intact.
    TFrmModifyObj* editor = Open_Editor();
    QPointer<TFrmModifyObj> guard = editor;
    Retype(Edit_Of(*editor, Contact_Kind, 0), u"12 "_s);
    QTest::keyClicks(Edit_Of(*editor, Contact_Kind, 1), u"Dana"_s);
    QTest::mouseClick(editor->BtSave, Qt::LeftButton);
    Run_Deferred_Deletes();

    EXPECT_EQ(messages.lines, QStringList{u"'12 ' is not a valid integer value"_s});
    EXPECT_EQ(Record_Count(), 0);
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(editor->isVisible());

    // Mended, the same window saves.
    Retype(Edit_Of(*editor, Contact_Kind, 0), u"12"_s);
    // The phone was never typed, so the expected data holds the name alone, stored under number
    // 12.
    QTest::mouseClick(editor->BtSave, Qt::LeftButton);
    Run_Deferred_Deletes();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(Stored_Record(Object, Contact, 12).toString(), Contact_Data(u"Dana"_s, QString()));
}

TEST_F(TrailerWindows, ASaveAfterTheRecordChangedElsewhereSaysRecordNotFoundAndWritesNothing)
{
    Insert_Record(Object, Contact, 0, Contact_Data(u"Dana"_s, u"1"_s));
    TFrmModifyObj* editor = Open_Editor();
    EXPECT_EQ(Edit_Of(*editor, Contact_Kind, 1)->text(), u"Dana"_s);
    // The row keeps its key and only its data changes. That is enough for the save to find no
    // match, so an edit based on old contents can't overwrite the newer ones.
    Exec_Sql(u"update ZU_TRLR_DATA set RECORD_DATA = 'Eli'"_s);

    Retype(Edit_Of(*editor, Contact_Kind, 2), u"2"_s);
    QTest::mouseClick(editor->BtSave, Qt::LeftButton);
    EXPECT_EQ(messages.lines, QStringList{u"Record Not Found"_s});
    EXPECT_EQ(Stored_Record(Object, Contact, 0).toString(), u"Eli"_s);
}

TEST_F(TrailerWindows, TwoEditingWindowsEachSaveTheirOwnRecord)
{
    Insert_Record(100, Contact, 0, Contact_Data(u"Dana"_s, u"1"_s));
    Insert_Record(101, Contact, 0, Contact_Data(u"Eli"_s, u"2"_s));
    TFrmModifyObj* first = Open_Editor(100);
    TFrmModifyObj* second = Open_Editor(101);  // opened last
    Retype(Edit_Of(*first, Contact_Kind, 2), u"11"_s);
    Retype(Edit_Of(*second, Contact_Kind, 2), u"22"_s);

    // The first window saves after the second was opened, which would go wrong if both shared one
    // current record. Record 101 must still hold 2 at this point, although 22 is already typed in
    // its window.
    QTest::mouseClick(first->BtSave, Qt::LeftButton);
    EXPECT_EQ(Stored_Record(100, Contact, 0).toString(), Contact_Data(u"Dana"_s, u"11"_s));
    EXPECT_EQ(Stored_Record(101, Contact, 0).toString(), Contact_Data(u"Eli"_s, u"2"_s));
    QTest::mouseClick(second->BtSave, Qt::LeftButton);
    EXPECT_EQ(Stored_Record(101, Contact, 0).toString(), Contact_Data(u"Eli"_s, u"22"_s));
    EXPECT_EQ(Record_Count(), 2);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(TrailerWindows, TheListShowsTheRecordsAndItsNewUpdateAndDeleteWriteThem)
{
    Insert_Record(Object, Visits, 1, Pack({{1, u"First call"_s}, {21, u"1"_s}}));
    // The second record has nothing at 21 to 24, where the result lies, but an x at 40, so the
    // result is blank in the middle of the data and must show an empty description.
    Insert_Record(Object, Visits, 2, Pack({{1, u"No result"_s}, {40, u"x"_s}}));
    auto* list = qobject_cast<TFrmShowMultiple*>(Open_Trailer_Data(Visits_Request()));
    ASSERT_TRUE(list && QTest::qWaitForWindowExposed(list));
    EXPECT_EQ(list->windowTitle(), u"DATA"_s);
    // The reference is taken once and used again after each change, so the grid must keep the same
    // model when its records are read anew.
    const TDataSet_Model& model = list->DgTrlr->Model();
    ASSERT_EQ(model.rowCount(), 2);
    const int note = list->DgTrlr->Column_Of_Field(u"NOTE"_s);
    const int result = list->DgTrlr->Column_Of_Field(u"SELECT_RESULT"_s);
    ASSERT_GE(note, 0);
    ASSERT_GE(result, 0);
    EXPECT_EQ(list->DgTrlr->Column_Of_Field(u"RECORD_ID"_s), 0);
    // Keyed by note, so the checks don't depend on row order. The stored code 1 must appear as its
    // description, Active.
    QMap<QString, QString> result_of;  // note -> the result's description
    for (int row = 0; row < 2; ++row) result_of[Trim_Right(model.Cell_Text(row, note))] = model.Cell_Text(row, result);
    EXPECT_EQ(result_of.value(u"First call"_s), u"Active"_s);
    EXPECT_EQ(result_of.value(u"No result"_s), QString());

    // New: number 3 with a note and a result.
    TModal_Answer new_record([](QWidget& w) {
        auto& editor = dynamic_cast<TFrmModifyObj&>(w);
        EXPECT_EQ(Edit_Of(editor, Visits_Detail_Kind, 0)->text(), u"0"_s);
        Retype(Edit_Of(editor, Visits_Detail_Kind, 0), u"3"_s);
        QTest::keyClicks(Edit_Of(editor, Visits_Detail_Kind, 1), u"Third"_s);
        QTest::keyClicks(Edit_Of(editor, Visits_Detail_Kind, 2), u"2"_s);
        QTest::mouseClick(editor.BtSave, Qt::LeftButton);
    });
    // The click doesn't return until the modal editor closes, so the answering step has to be set
    // up before it. After Save the list must already show the third row.
    QTest::mouseClick(list->BtMultipLENew, Qt::LeftButton);
    EXPECT_TRUE(new_record.Done());
    EXPECT_EQ(Stored_Record(Object, Visits, 3).toString(), Visit_Data(u"Third"_s, u"2"_s));
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_TRUE(list->Dm_QryTrlr().QryTrlr.Locate(u"RECORD_ID"_s, {3}));
    EXPECT_EQ(list->Dm_QryTrlr().QryTrlr.FieldByName(u"SELECT_RESULT"_s).AsString(), u"Closed"_s);

    // Update: record 1 with its values.
    ASSERT_TRUE(list->Dm_QryTrlr().QryTrlr.Locate(u"RECORD_ID"_s, {1}));
    // The row located just before decides which record the editor loads. Only the note is retyped,
    // so the result code 1 must survive the save.
    TModal_Answer update([](QWidget& w) {
        auto& editor = dynamic_cast<TFrmModifyObj&>(w);
        EXPECT_EQ(Edit_Of(editor, Visits_Detail_Kind, 0)->text(), u"1"_s);
        EXPECT_EQ(Edit_Of(editor, Visits_Detail_Kind, 1)->text(), u"First call"_s);
        Retype(Edit_Of(editor, Visits_Detail_Kind, 1), u"Called back"_s);
        QTest::mouseClick(editor.BtSave, Qt::LeftButton);
    });
    QTest::mouseClick(list->BtMultipleUpdate, Qt::LeftButton);
    EXPECT_TRUE(update.Done());
    EXPECT_EQ(Stored_Record(Object, Visits, 1).toString(), Visit_Data(u"Called back"_s, u"1"_s));

    // Delete answered Yes: record 2 goes.
    QStringList asked;
    // This port replaces the current one, notes each question in asked and answers Yes, so the
    // delete goes ahead without a dialog.
    Set_Ui_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Yes));
    ASSERT_TRUE(list->Dm_QryTrlr().QryTrlr.Locate(u"RECORD_ID"_s, {2}));
    QTest::mouseClick(list->BtDelMultiple, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{u"Delete The Record?!"_s});
    EXPECT_FALSE(Stored_Record(Object, Visits, 2).isValid());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();

    QPointer<TFrmShowMultiple> guard = list;
    QTest::mouseClick(list->BtClose, Qt::LeftButton);
    Run_Deferred_Deletes();
    EXPECT_TRUE(guard.isNull());
}

// The trailer windows at their edges.

class TrailerWindowEdges : public ::testing::Test {
protected:
    TrailerWindowEdges()
    {
        Reset_Code_Table_Caches();
        Trailer_Fixture::Build_Dictionary();
        dm_Kind = &kind;
        env.Write_File(u"fonts.txt"_s, "a,Zero,Arial,0,1,96,1,0,10,,\n");
        Put_INI(u"General"_s, u"Font_File"_s, env.Path(u"fonts.txt"_s));
    }
    ~TrailerWindowEdges() override
    {
        // The editor and the list are the window types this fixture's test opens; they are deleted
        // before dm_Kind is cleared.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFrmModifyObj*>(w) || qobject_cast<TFrmShowMultiple*>(w)) delete w;
        dm_Kind = nullptr;
        Set_Ui_Port(nullptr);
        Reset_Code_Table_Caches();
    }
    TDb_Env env;
    Tdm_Kind kind;
    TMessage_Capture messages;
};

// The list is closed (WA_DeleteOnClose) while its modal editor runs: exec() returns into
// Edit_Record of a deleted list, which then calls Find_Trailers on freed memory (valgrind shows
// the invalid read). Probe: after the click the list is gone; the code went on regardless.
TEST_F(TrailerWindowEdges, ListClosedWhileItsModalEditorIsOpen)
{
    using namespace Trailer_Fixture;
    Insert_Record(100, Visits, 1, u"First"_s);
    auto* list = qobject_cast<TFrmShowMultiple*>(Open_Trailer_Data(
        {.Branch = Branch, .Code = 100, .Object_Type = Obj_Type, .Record_Type = Visits,
         .Detail_Kind = Visits_Detail_Kind, .Grid_Kind = Visits_Grid_Kind, .Single = u"F"_s}));
    ASSERT_TRUE(list && QTest::qWaitForWindowExposed(list));
    QPointer<TFrmShowMultiple> guard = list;
    TModal_Answer close_list([&](QWidget&) { list->close(); });
    QTest::mouseClick(list->BtMultipLENew, Qt::LeftButton);
    EXPECT_TRUE(close_list.Done());
    EXPECT_TRUE(guard.isNull()) << "list survived (no use-after-free path)";
}

}  // namespace
