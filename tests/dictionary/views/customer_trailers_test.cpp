// The trailer windows of the demo customer 100 on the demo database.

#include "dictionary/views/frm_data.h"
#include "dictionary/views/frm_modify_obj.h"
#include "dictionary/views/frm_show_multiple.h"
#include "dictionary/views/open_trailer_data.h"

#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/conversions.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "foundation/widgets/select_edit.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Works through a customer's trailer records in their windows: one test opens the contact from the
// list of types and changes its phone, the other adds a visit and deletes it again. The fixture
// loads the demo and sets the global dm_Kind before any window opens, and removes leftover windows
// before clearing it. Record_Data reads the stored text back past the windows, while Edit_Of and
// Retype find and fill the editor's fields.
constexpr int Customers = 12;  // object type
constexpr int Contact = 1;
constexpr int Visits = 2;

// Returns an empty string when there is no such record, which the delete check relies on.
QString Record_Data(int type, int id)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select RECORD_DATA from ZU_TRLR_DATA where OBJECT_BRANCH = 0 and OBJECT_CODE = 100"
                  " and OBJECT_TYPE_9001 = 12 and RECORD_TYPE = :T and RECORD_ID = :I"_s);
    q.ParamByName(u"T"_s).SetAsInteger(type);
    q.ParamByName(u"I"_s).SetAsInteger(id);
    q.Open();
    return q.Eof() ? QString() : q.FieldByName(u"RECORD_DATA"_s).AsString();
}

// Field 0 has its own prefix: kind 1313 gives CVAL_1313X0 for field 0 and VAL_1313X1 for field 1.
// The result is null when the editor has no such edit.
TMyMe* Edit_Of(QWidget& editor, int kind, int field)
{
    const QString name =
        (field == 0 ? u"CVAL_"_s : u"VAL_"_s) + QString::number(kind) + u"X"_s + QString::number(field);
    return editor.findChild<TMyMe*>(name);
}

void Retype(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    edit->clear();
    QTest::keyClicks(edit, text);
}

class CustomerTrailers : public ::testing::Test {
protected:
    CustomerTrailers()
    {
        env.Exec_Raw(Demo_Sql());
        Reset_Code_Table_Caches();
        dm_Kind = &kind;
    }
    ~CustomerTrailers() override
    {
        // Runs while the fixture's members still exist, so a window left open, also by a failed
        // assertion, goes before the database and kind module it works with. The loop walks a copy
        // of Qt's list, so deleting inside it is fine.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFRM_DATA*>(w) || qobject_cast<TFrmModifyObj*>(w) || qobject_cast<TFrmShowMultiple*>(w))
                delete w;
        // The pointer refers to a member of this fixture and must not outlive it.
        dm_Kind = nullptr;
        Set_Ui_Port(nullptr);
        Reset_Code_Table_Caches();
    }

    TDb_Env env;
    Tdm_Kind kind;
    TMessage_Capture messages;
};

TEST_F(CustomerTrailers, TheContactIsListedOpenedAndSavedWithANewPhone)
{
    QPointer<TFRM_DATA> types = new TFRM_DATA;
    types->Obj_TYPE = Customers;
    types->Obj_number = 100;
    types->Tbl_View_ID = 1301;
    types->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(types));
    QStringList listed;
    for (int row = 0; row < types->DBGrID1->Model().rowCount(); ++row)
        listed << Trim_Right(types->DBGrID1->Model().Cell_Text(row, 0));
    // Sorted because the order of the types is not what is checked.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{u"Contact"_s, u"Visits"_s}));

    // Update opens the type the query stands on, so the contact has to be located first.
    ASSERT_TRUE(types->Qry_DATA.Locate(u"DATA_TYPE"_s, {Contact}));
    QTest::mouseClick(types->btn_update, Qt::LeftButton);
    TFrmModifyObj* editor = nullptr;
    // The click returns no window, so the visible editor is looked for among the top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TFrmModifyObj*>(w); e && e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Edit_Of(*editor, 1311, 1) && Edit_Of(*editor, 1311, 2));
    EXPECT_EQ(Edit_Of(*editor, 1311, 1)->text().trimmed(), u"Dana Levi"_s);
    EXPECT_EQ(Edit_Of(*editor, 1311, 2)->text().trimmed(), u"03-5550101"_s);

    Retype(Edit_Of(*editor, 1311, 2), u"03-5550199"_s);
    QTest::mouseClick(editor->BtSave, Qt::LeftButton);
    const QString data = Record_Data(Contact, 0);
    // The ten characters typed are padded with five blanks to fill the field, so a neighbouring
    // field cannot shift.
    EXPECT_EQ(data.mid(30, 15), u"03-5550199     "_s);  // PHONE at 31, 15 characters
    EXPECT_EQ(data.left(30).trimmed(), u"Dana Levi"_s);
    EXPECT_EQ(data.size(), 255);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(CustomerTrailers, TheVisitsListGrowsByANewRecordAndShrinksByADeletedOne)
{
    auto* list =
        qobject_cast<TFrmShowMultiple*>(Open_Trailer_Data(0, 100, Customers, Visits, 1313, 1312, 1301, u"F"_s));
    ASSERT_TRUE(list && QTest::qWaitForWindowExposed(list));
    const TDataSet_Model& model = list->DgTrlr->Model();
    EXPECT_EQ(model.rowCount(), 2);
    // The test folder has no font file; the list's set-up says so.
    messages.lines.removeAll(u" No Font file !!"_s);

    // Set up before New is clicked, because the editor is modal and blocks that click until it
    // closes. An unexpected window is closed, so the test fails on the checks below and does not
    // hang.
    TModal_Answer new_visit([](QWidget& w) {
        auto* editor = qobject_cast<TFrmModifyObj*>(&w);
        if (!editor || !Edit_Of(*editor, 1313, 0)) {
            w.close();
            return;
        }
        // Field 0 is the record's id: the 3 typed here is what Record_Data and Locate look for
        // afterwards.
        Retype(Edit_Of(*editor, 1313, 0), u"3"_s);
        QTest::keyClicks(Edit_Of(*editor, 1313, 1), u"Site survey"_s);
        QTest::mouseClick(editor->BtSave, Qt::LeftButton);
    });
    QTest::mouseClick(list->BtMultipLENew, Qt::LeftButton);
    ASSERT_TRUE(new_visit.Done());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(Record_Data(Visits, 3).left(40).trimmed(), u"Site survey"_s);

    QStringList asked;
    // From here on questions are answered Yes and their texts collected in asked, so the delete
    // goes through without a dialog.
    Set_Ui_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Yes));
    ASSERT_TRUE(list->Dm_QryTrlr().QryTrlr.Locate(u"RECORD_ID"_s, {3}));
    QTest::mouseClick(list->BtDelMultiple, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{u"Delete The Record?!"_s});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_TRUE(Record_Data(Visits, 3).isEmpty());
    messages.lines.removeAll(u" No Font file !!"_s);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

}  // namespace
