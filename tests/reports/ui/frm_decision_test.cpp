/*
 * Checks the pivot window: the grid it builds from a query, the dialog that arranges rows, columns
 * and summary, the messages for a pivot that can't be built, and the clock in its status bar.
 * Modal windows block the test, so TModal_Answer is set up before the call that opens one and
 * works on the window from inside. Grid_Lines turns a grid into text, so that titles, cells and
 * totals are compared together.
 */
#include "reports/ui/frm_decision.h"

#include "foundation/db/query.h"
#include "foundation/forms/status_clock.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The grid as lines: the column titles, then each row's cells, "|" between.
QStringList Grid_Lines(const QTableView& grid)
{
    const QAbstractItemModel& m = *grid.model();
    QStringList lines, titles;
    for (int c = 0; c < m.columnCount(); ++c) titles << m.headerData(c, Qt::Horizontal).toString();
    lines << titles.join(u'|');
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c) cells << m.index(r, c).data().toString();
        lines << cells.join(u'|');
    }
    return lines;
}

// Another modal window than the one awaited: a failure, and it is closed.
void Not_Expected(QWidget& w)
{
    ADD_FAILURE() << "unexpected modal window " << w.objectName().toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(&w)) dialog->reject();
    else w.close();
}

class FrmDecision : public ::testing::Test {
protected:
    void SetUp() override { env.Exec_Raw(Demo_Sql()); }
    TDb_Env env;
};

TEST_F(FrmDecision, ActivateReopensTheQueryAndShowsTheCountOfItsRowsWithTheTotal)
{
    TDRXQVQuery rep_qry;
    rep_qry.SQL.SetText(u"select SUPPLIER_CUSTOMER_CODE, NAME from ZU_SUP_CUS"_s);
    rep_qry.Open();
    QStringList first, second;
    QString caption, sql;
    // A start value that the window has to replace, so a callback that didn't run can't pass for a
    // match.
    int database = -2;
    // The window is gone once Show_Decision_Window returns, so the callback copies what it sees
    // into the locals above and the checks come later.
    TModal_Answer answer([&](QWidget& w) {
        auto* window = qobject_cast<TFrm_Decision*>(&w);
        if (!window) return Not_Expected(w);
        // Leaves by the Exit button on each way out of the callback, which also ends the blocking
        // call.
        const auto close = qScopeGuard([window] { QTest::mouseClick(window->ZU_PIC_BTN1, Qt::LeftButton); });
        caption = window->windowTitle();
        sql = window->Qry_desicion->SQL.Text();
        database = window->Qry_desicion->GetDatabaseNumber();
        QTest::mouseClick(window->Btn_Activate, Qt::LeftButton);
        first = Grid_Lines(*window->DecisionGrid1);
        // The row is added between two activations. It can appear in the second grid only if the
        // query is opened again rather than reused.
        env.Exec_Raw(u"insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME) values (400, 'Late Customer');"_s);
        QTest::mouseClick(window->Btn_Activate, Qt::LeftButton);
        second = Grid_Lines(*window->DecisionGrid1);
    });
    Show_Decision_Window(rep_qry);

    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(caption, u"Desicion Cube"_s);
    EXPECT_EQ(sql, rep_qry.SQL.Text());
    EXPECT_EQ(database, rep_qry.GetDatabaseNumber());
    EXPECT_EQ(first, (QStringList{u"SUPPLIER_CUSTOMER_CODE|Count"_s, u"100|1"_s, u"101|1"_s, u"102|1"_s,
                                  u"200|1"_s, u"300|1"_s, u"Total|5"_s}));
    // Title, six customers and the total make 8 lines, so index 6 is the new customer and index 7
    // the total.
    EXPECT_EQ(second.size(), 8);
    EXPECT_EQ(second.value(6), u"400|1"_s);
    EXPECT_EQ(second.value(7), u"Total|6"_s);
}

TEST_F(FrmDecision, TheDialogChoosesTheRowsTheColumnsAndTheSummary)
{
    TFrm_Decision window;
    window.Qry_desicion->SQL.SetText(u"select NAME, CUSTOMERS_STATUS, CUSTOMER, MAXIMUM_CREDIT from ZU_SUP_CUS"_s);
    window.show();
    // Finds an item by the field name in its user data, not by its shown text. For an unknown
    // field it records a failure and returns a new item owned by the list, so callers can use the
    // result without a null check.
    auto item = [](QListWidget* list, const QString& field) -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == field) return list->item(i);
        ADD_FAILURE() << "no item " << field.toStdString();
        return new QListWidgetItem(list);
    };

    // Cancelled: the dialog showed the default arrangement, nothing changes.
    QStringList offered;
    QString summary;
    Qt::CheckState name_in_rows = Qt::Unchecked;
    {
        TModal_Answer cancel([&](QWidget& w) {
            auto* dialog = qobject_cast<TDecision_Dialog*>(&w);
            if (!dialog) return Not_Expected(w);
            const auto close = qScopeGuard([dialog] {
            if (dialog->isVisible()) dialog->reject();
        });
            for (int i = 0; i < dialog->Lst_Rows->count(); ++i) offered << dialog->Lst_Rows->item(i)->text();
            for (int i = 0; i < dialog->Cmb_Summary->count(); ++i) offered << dialog->Cmb_Summary->itemText(i);
            summary = dialog->Cmb_Summary->currentText();
            name_in_rows = item(dialog->Lst_Rows, u"NAME"_s)->checkState();
        });
        QTest::mouseClick(window.Btn_Dialog, Qt::LeftButton);
        ASSERT_TRUE(cancel.Done());
    }
    // The first three are the fields offered for rows, the rest the summaries. MAXIMUM_CREDIT can
    // only be summed, NAME can only be a row, and CUSTOMERS_STATUS can be both.
    EXPECT_EQ(offered, (QStringList{u"NAME"_s, u"CUSTOMERS_STATUS"_s, u"CUSTOMER"_s, u"Count"_s,
                                    u"Sum of CUSTOMERS_STATUS"_s, u"Sum of MAXIMUM_CREDIT"_s}));
    EXPECT_EQ(summary, u"Count"_s);
    EXPECT_EQ(name_in_rows, Qt::Checked);
    // Cancelling must leave no layout stored, although the dialog had shown a default one.
    EXPECT_FALSE(window.Layout());
    EXPECT_EQ(window.DecisionGrid1->model()->rowCount(), 0);

    // Rows by status, columns by the customer flag, the sum of the credit.
    TModal_Answer choose([&](QWidget& w) {
        auto* dialog = qobject_cast<TDecision_Dialog*>(&w);
        if (!dialog) return Not_Expected(w);
        // The dialog is already closed when Ok worked; the guard is for the ways out before that.
        const auto close = qScopeGuard([dialog] {
            if (dialog->isVisible()) dialog->reject();
        });
        item(dialog->Lst_Rows, u"NAME"_s)->setCheckState(Qt::Unchecked);
        item(dialog->Lst_Rows, u"CUSTOMERS_STATUS"_s)->setCheckState(Qt::Checked);
        item(dialog->Lst_Columns, u"CUSTOMER"_s)->setCheckState(Qt::Checked);
        dialog->Cmb_Summary->setCurrentText(u"Sum of MAXIMUM_CREDIT"_s);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        // A failure returns from the callback at once, and the guard then closes the dialog.
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(window.Btn_Dialog, Qt::LeftButton);
    ASSERT_TRUE(choose.Done());
    // Status 0 has 130000 and status 1 has 20000 under T, which add up to 150000 in the total
    // line. The empty F cell of status 1 is kept apart from the sum of 0 above it.
    EXPECT_EQ(Grid_Lines(*window.DecisionGrid1),
              (QStringList{u"CUSTOMERS_STATUS|F|T|Total"_s, u"0|0|130000|130000"_s, u"1||20000|20000"_s,
                           u"Total|0|150000|150000"_s}));
    EXPECT_TRUE(window.DecisionPivot1->text().contains(u"Sum of MAXIMUM_CREDIT"_s));
}

TEST_F(FrmDecision, APivotThatCannotBeBuiltIsAMessageAndLeavesNoGrid)
{
    // Six rows and five columns make eleven dimensions, one above the limit, although three names
    // appear twice: entries are counted, not different fields. A null message means that the text
    // comes from the database and is only searched for the column name.
    struct {
        const char* name;
        const char* sql;
        TPivot_Layout layout;
        const char* message;
    } cases[] = {
        {.name = "a field the query lacks",
         .sql = "select SUPPLIER_CUSTOMER_CODE, NAME from ZU_SUP_CUS",
         .layout = {.Rows = {u"CUSTOMERS_STATUS"_s}},
         .message = "The field CUSTOMERS_STATUS cannot be a dimension of the pivot"},
        {.name = "eleven dimensions",
         .sql = "select * from ZU_SUP_CUS",
         .layout = {.Rows = {u"NAME"_s, u"CUSTOMER"_s, u"SUPPLIER"_s, u"CUSTOMERS_STATUS"_s, u"CST_PAYMENT_TERM"_s,
                             u"CST_XMT_STATUS"_s},
                    .Columns = {u"SUPPLIER_CUSTOMER_CODE"_s, u"INTERNAL_EXTERNAL"_s, u"NAME"_s, u"CUSTOMER"_s,
                                u"SUPPLIER"_s}},
         .message = "The pivot can have at most 10 dimensions"},
        {.name = "a query that fails", .sql = "select NO_SUCH_COLUMN from ZU_SUP_CUS", .layout = {}, .message = nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMessage_Capture messages;
        TFrm_Decision window;
        window.Qry_desicion->SQL.SetText(u"select SUPPLIER_CUSTOMER_CODE from ZU_SUP_CUS"_s);
        window.Btn_ActivateClick();
        // Five customers and the total. The grid has to be filled first, or the later 0 would not
        // show that a failed pivot clears it.
        ASSERT_EQ(window.DecisionGrid1->model()->rowCount(), 6);  // a grid shown before

        window.Qry_desicion->SQL.SetText(QString::fromUtf8(c.sql));
        window.Set_Layout(c.layout);
        window.Btn_ActivateClick();
        EXPECT_EQ(window.DecisionGrid1->model()->rowCount(), 0);
        ASSERT_EQ(messages.lines.size(), 1);
        if (c.message) EXPECT_EQ(messages.lines[0], QString::fromUtf8(c.message));
        else EXPECT_TRUE(messages.lines[0].contains(u"NO_SUCH_COLUMN"_s)) << messages.lines[0].toStdString();
    }
}

TEST_F(FrmDecision, TheStatusBarShowsTheDateAndTimeEverySixSeconds)
{
    const TDateTime at = Encode_Date_Time(2025, 3, 14, 9, 30, 15);
    // Fixes the time so that the texts can be compared exactly. The guard below takes the fixed
    // clock away even if the test ends early.
    Set_Clock([at] { return at; });
    const auto restore = qScopeGuard([] { Set_Clock({}); });
    TFrm_Decision window;
    EXPECT_EQ(window.Timer1->interval(), 6000);
    EXPECT_TRUE(window.Timer1->isActive());
    EXPECT_EQ(window.Btn_Activate->text(), u"Activate"_s);
    EXPECT_EQ(window.ZU_PIC_BTN1->text(), u"Exit"_s);
    // Calls the handler directly instead of waiting six seconds for the timer.
    window.Timer1Timer();
    const TStatus_Clock_Texts want = Status_Clock_Texts(at);
    EXPECT_EQ(window.StatusBar1->Panel_Text(1), want.Date);
    EXPECT_EQ(window.StatusBar1->Panel_Text(2), want.Time);
}

}  // namespace
