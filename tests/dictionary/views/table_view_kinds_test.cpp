// The table views of the demo: the dispatcher destinations (a code table), the Customers (a
// database table with its sub-table, trailer and sort-group buttons) and the order export (an
// SQL table with parameters), driven as a user drives them.

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/views/frm_data.h"
#include "dictionary/views/frm_get_tbl_params.h"
#include "dictionary/views/frm_sort_group_entry_obj.h"
#include "dictionary/views/frm_view_tbl.h"
#include "dictionary/views/param_dialogs.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/counters.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/demo_view_env.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives the views of tables 3208, 1301 and 1102 through their buttons, edits and dialogs, then
// checks both the window's query and the database. Value_Of reads with a query of its own, so it
// sees what was stored, and gives an invalid QVariant when no row matches, which the deletion
// check relies on. The fixture holds one window, and Shown replaces it. Where a step opens a modal
// dialog, its TModal_Answer is set up first, because the step does not return until that dialog
// closes.
QVariant Value_Of(const QString& sql)
{
    TDRXQVQuery q;
    q.SQL.SetText(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

// The environment is a base class, so it is built before the window member and destroyed after it;
// the window can use the database for its whole life.
class TableViewsDemo : public ::testing::Test, public TDemo_View_Env {
protected:
    // The Data and Sort forms are left open by their test, so those still alive as top-level
    // widgets after the window has gone are deleted here. topLevelWidgets returns a list of its
    // own, so the deletions do not disturb the loop.
    ~TableViewsDemo() override
    {
        window.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFRM_DATA*>(w) || qobject_cast<TFRM_SORT_GROUP_ENTRY_OBJ*>(w)) delete w;
    }

    // The table number and the received values are set before show, since the tests expect a built
    // query as soon as this returns. An invalid received means no values are handed over, and a
    // table with parameters then asks for them in here. The reference holds until the next call or
    // the end of the test.
    TFrm_View_Tbl& Shown(int table, const QVariant& received = {})
    {
        window = std::make_unique<TFrm_View_Tbl>();
        // The unique_ptr owns the window; deletion on close would destroy it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->Question.Tbl_Def_No = table;
        window->Received_Var_Array = received;
        window->show();
        QApplication::processEvents();
        // The demo has no font file; the grids' set-up says so.
        messages.lines.removeAll(u" No Font file !!"_s);
        return *window;
    }
    // Searches all levels below the window and gives null when nothing fits. Object names are
    // matched by case: VAL_1302X1 and Val_1302X2 are both spelled as the controls carry them.
    template <typename T>
    T* Ctrl(const QString& name) const
    {
        return window->findChild<T*>(name);
    }

    std::unique_ptr<TFrm_View_Tbl> window;
};

TEST_F(TableViewsDemo, ANewDestinationLineIsPackedIntoItsDataAndBecomesCurrent)
{
    TFrm_View_Tbl& w = Shown(3208);
    ASSERT_TRUE(w.Qry_was_built);
    QTest::mouseClick(w.Bt_Tran_New, Qt::LeftButton);
    Retype(Ctrl<QLineEdit>(u"CVAL_3208X0"_s), u"4"_s);
    Retype(Ctrl<QLineEdit>(u"DVAL_3208X0"_s), u"West desk"_s);
    Retype(Ctrl<QLineEdit>(u"VAL_3208X1"_s), u"3"_s);
    Retype(Ctrl<QLineEdit>(u"VAL_3208X2"_s), u"1"_s);
    Retype(Ctrl<QLineEdit>(u"VAL_3208X3"_s), u"3"_s);
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);

    const QString data = Value_Of(u"select DATA from ZUVALUES where TABLEID = 3208 and LINEID = 4"_s).toString();
    // Each of the three values is padded to four characters, which makes 12; with 241 blanks and
    // the two asterisks the stored text is 255 characters long.
    EXPECT_EQ(data, u"3   1   3   "_s + QString(241, u' ') + u"**"_s);
    EXPECT_EQ(Value_Of(u"select DESCRIPTION from ZUVALUES where TABLEID = 3208 and LINEID = 4"_s).toString(),
              u"West desk"_s);
    // The shared values query, not just the table, has to stand on the new line.
    EXPECT_EQ(Dm_Values->QryValues.FieldByName(u"LINEID"_s).AsInteger(), 4);
    EXPECT_TRUE(w.Pn1->isVisible());
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(TableViewsDemo, ACustomerIsRenamedANewOneTakesTheNextCodeAndIsDeleted)
{
    TFrm_View_Tbl& w = Shown(1301);
    ASSERT_TRUE(w.Qry_was_built && w.DgMyGrID);
    ASSERT_TRUE(w.MyQry->Locate(u"SUPPLIER_CUSTOMER_CODE"_s, {100}));
    // The signal carries no row, so the details open for the query's current row, which Locate has
    // just set to customer 100.
    emit w.DgMyGrID->Dbl_Click();
    ASSERT_TRUE(w.pn_det->isVisible());
    Retype(Ctrl<TMyMaskEdit>(u"Val_1302X2"_s), u"Demo Builders Ltd"_s);
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    EXPECT_EQ(Value_Of(u"select NAME from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 100"_s).toString(),
              u"Demo Builders Ltd"_s);
    EXPECT_EQ(w.MyQry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger(), 100);

    // The new row shows the code Update stores.
    const int code = Get_Counter(0, 11) + 1;
    // New shows the next code without drawing it: the counter reaches code when Update stores the
    // row, as the check after Update confirms.
    QTest::mouseClick(w.Bt_Db_New, Qt::LeftButton);
    EXPECT_EQ(w.MyQry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger(), code);
    ASSERT_NE(Ctrl<QLineEdit>(u"VAL_1302X1"_s), nullptr);
    EXPECT_EQ(Ctrl<QLineEdit>(u"VAL_1302X1"_s)->text().trimmed(), QString::number(code));
    // The test never types a credit, so 10000 is a default that New filled in.
    EXPECT_EQ(w.MyQry->FieldByName(u"MAXIMUM_CREDIT"_s).AsFloat(), 10000);
    Retype(Ctrl<TMyMaskEdit>(u"Val_1302X2"_s), u"New Site Works"_s);
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    EXPECT_EQ(Get_Counter(0, 11), code);
    EXPECT_EQ(w.MyQry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger(), code);
    EXPECT_EQ(
        Value_Of(u"select NAME from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = "_s + QString::number(code)).toString(),
        u"New Site Works"_s);

    // The confirmation blocks the Delete click, so the Yes has to be waiting beforehand.
    TModal_Answer yes(Click_Button(QMessageBox::Yes));
    QTest::mouseClick(w.Bt_Db_Delete, Qt::LeftButton);
    EXPECT_TRUE(yes.Done());
    EXPECT_FALSE(
        Value_Of(u"select NAME from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = "_s + QString::number(code)).isValid());
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

// Another user draws the code New showed before this row is stored: the row takes the next one
// and the user is told.
TEST_F(TableViewsDemo, ANewCodeTakenMeanwhileIsNamedWhenTheRowIsStored)
{
    TFrm_View_Tbl& w = Shown(1301);
    const int code = Get_Counter(0, 11) + 1;
    QTest::mouseClick(w.Bt_Db_New, Qt::LeftButton);
    EXPECT_EQ(w.MyQry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger(), code);
    Retype(Ctrl<TMyMaskEdit>(u"Val_1302X2"_s), u"Second Works"_s);
    // Plays the other user. With the counter at 7, New shows 8, this call draws 8, and Update has
    // to store the row as 9. That it returns code also proves that New left the counter alone.
    EXPECT_EQ(Next_Counter(0, 11), code);
    // Emptied so that the comparison below sees just what Update reports.
    messages.lines.clear();

    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);

    EXPECT_EQ(messages.lines, QStringList{u"Table #1301: SUPPLIER_CUSTOMER_CODE %1 was taken meanwhile; the new row "
                                          "is stored as %2"_s.arg(code).arg(code + 1)});
    EXPECT_EQ(Value_Of(u"select NAME from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = %1"_s.arg(code + 1)).toString(),
              u"Second Works"_s);
    EXPECT_EQ(w.MyQry->FieldByName(u"SUPPLIER_CUSTOMER_CODE"_s).AsInteger(), code + 1);
}

TEST_F(TableViewsDemo, TheCustomersOrdersDataAndSortGroupsOpenForTheCurrentCustomer)
{
    TFrm_View_Tbl& w = Shown(1301);
    // The three buttons below take their customer from this row; 100 comes back as Obj_number and
    // Obj_Number.
    ASSERT_TRUE(w.MyQry->Locate(u"SUPPLIER_CUSTOMER_CODE"_s, {100}));
    auto* orders = w.Pn3->findChild<QPushButton*>(u"BTN_1301X9"_s);
    ASSERT_NE(orders, nullptr);
    QStringList listed;
    // The rows are read while the sub-table's window is open. It is closed whatever its type, as
    // the click on Orders would otherwise not return; a wrong window leaves listed empty.
    TModal_Answer sub_view([&](QWidget& modal) {
        if (auto* view = qobject_cast<TFrm_View_Tbl*>(&modal); view && view->MyQry->Active()) {
            for (view->MyQry->First(); !view->MyQry->Eof(); view->MyQry->Next())
                listed << view->MyQry->FieldByName(u"COR_NUMBER"_s).AsString();
        }
        modal.close();
    });
    QTest::mouseClick(orders, Qt::LeftButton);
    ASSERT_TRUE(sub_view.Done());
    EXPECT_EQ(listed, (QStringList{u"1001"_s, u"1002"_s, u"1003"_s}));

    // Data and Sort open without blocking, so their forms are fetched through the window's
    // pointers after the click.
    QTest::mouseClick(w.Bt_Db_Data, Qt::LeftButton);
    auto* data = qobject_cast<TFRM_DATA*>(w.Frm_DATA_l.data());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Obj_TYPE, 12);
    EXPECT_EQ(data->Obj_number, 100);
    EXPECT_EQ(data->Tbl_View_ID, 1301);
    QTest::mouseClick(w.Bt_Db_Sort, Qt::LeftButton);
    auto* sort = qobject_cast<TFRM_SORT_GROUP_ENTRY_OBJ*>(w.FRM_SORT_GROUP_ENTRY_OBJ_l.data());
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->Obj_Number, 100);
    // Shown removed this message once, but the windows opened since then may have added it again.
    messages.lines.removeAll(u" No Font file !!"_s);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(TableViewsDemo, TheOrderExportAsksItsValuesAndParamsAsksThemAgainOverTheSameGrid)
{
    QStringList labels;
    // Needed before Shown, because the dialog comes up while the window is being shown.
    TModal_Answer build([&](QWidget& modal) {
        auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        if (!d || d->Param_Lines.size() != 2) {
            modal.close();
            return;
        }
        for (const auto& line : d->Param_Lines) labels << line->Param_Label->Caption();
        Retype(d->Param_Lines[1]->Ed_Val, u"1003"_s);
        QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
    });
    TFrm_View_Tbl& w = Shown(1102);
    ASSERT_TRUE(build.Done());
    EXPECT_EQ(labels, (QStringList{u"Plant"_s, u"Order"_s}));
    ASSERT_TRUE(w.Qry_was_built);
    EXPECT_EQ(w.MyQry->FieldByName(u"COR_NUMBER"_s).AsInteger(), 1003);
    // A QPointer turns null if the grid is deleted, so a new grid that happened to get the same
    // address could not pass for the old one.
    const QPointer<TDBGrid> grid = w.DgMyGrID.data();

    // Stays -1 if no parameter dialog appears, which keeps that case apart from a dialog without
    // lines.
    int lines_again = -1;
    TModal_Answer again([&](QWidget& modal) {
        auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        if (!d) {
            modal.close();
            return;
        }
        lines_again = int(d->Param_Lines.size());
        // OK is clicked even when the line count is wrong, so the Params click returns and the
        // count check reports the failure.
        if (lines_again == 2) Retype(d->Param_Lines[1]->Ed_Val, u"1001"_s);
        QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
    });
    QTest::mouseClick(w.Btn_Get_Params, Qt::LeftButton);
    ASSERT_TRUE(again.Done());
    EXPECT_EQ(lines_again, 2);
    EXPECT_TRUE(w.MyQry->Active());
    // Moving from 1003 to 1001 shows that the query ran again with the new value, while the grid
    // object stayed the same.
    EXPECT_EQ(w.MyQry->FieldByName(u"COR_NUMBER"_s).AsInteger(), 1001);
    EXPECT_EQ(w.DgMyGrID.data(), grid.data());
    messages.lines.removeAll(u" No Font file !!"_s);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u" / "_s).toStdString();
}

TEST_F(TableViewsDemo, ReceivedValuesAreNotAskedAndParamsKeepsThem)
{
    // Plant 1 and order 1003, in the order of the parameters. No answer is prepared here, since no
    // dialog should open.
    TFrm_View_Tbl& w = Shown(1102, QVariantList{1, 1003});
    ASSERT_TRUE(w.Qry_was_built);
    EXPECT_EQ(w.MyQry->FieldByName(u"COR_NUMBER"_s).AsInteger(), 1003);
    int lines = -1;
    TModal_Answer again([&](QWidget& modal) {
        if (auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal)) {
            lines = int(d->Param_Lines.size());
            QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
        } else {
            modal.close();
        }
    });
    QTest::mouseClick(w.Btn_Get_Params, Qt::LeftButton);
    ASSERT_TRUE(again.Done());
    // Unlike values typed by the user, which Params asks for again on two lines, received ones get
    // no line: the dialog comes up empty, and OK leaves Var_Arr and the current order as they
    // were.
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(w.Question.Var_Arr, (QVariantList{1, 1003}));
    EXPECT_EQ(w.MyQry->FieldByName(u"COR_NUMBER"_s).AsInteger(), 1003);
}

}  // namespace
