/*
 * Drives the range window through two awkward situations: an insert that fails on a taken key, and
 * a window that is closed or freed while its delete question is open. The fixture stores one range
 * with one sort line, opens a customer query for the windows and installs a port that runs a
 * test's step inside the question. Results are read from the tables, so they hold even when the
 * window no longer exists.
 */
#include "reports/ui/frm_define_range.h"

#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/reports/runs/report_run_fixture.h"
#include "tests/support/db_env.h"
#include "tests/support/recording_ui_port.h"
#include "tests/support/temp_env.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Records what it shows; a question runs the step given, then answers Ok.
class TStep_Ui_Port : public TRecording_Ui_Port {
public:
    // Both arguments are kept as references, so a test can set its step after the port is
    // installed. They have to outlive the port.
    TStep_Ui_Port(QStringList& shown, std::function<void()>& on_confirm)
        : TRecording_Ui_Port(shown), on_confirm_(on_confirm)
    {
    }
    using TRecording_Ui_Port::Confirm;
    // Overriding one overload hides the others of the base class, which is why they are brought
    // back by the using line above.
    TUi_Answer Confirm(const QString&, TUi_Buttons, TUi_Icon) override
    {
        if (on_confirm_) on_confirm_();
        return TUi_Answer::Ok;
    }

private:
    std::function<void()>& on_confirm_;
};

void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

class DefineRangeEdges : public TReport_Run_Test {
protected:
    DefineRangeEdges()
    {
        env.Exec_Raw(Demo_Sql());
        env.Exec_Raw(uR"(
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER)
    VALUES ('Q', 88, 1, 'First', '', 0, 'F');
INSERT INTO ZU_QBF_SORT (QFS_TYPE, QFS_OBJ_NO, QFS_NO, QFS_SORT_ORDER, QFS_FIELD_NAME, QFS_FIELD_LABEL)
    VALUES ('Q', 88, 1, 1, 'NAME', 'NAME');
)"_s);
        // The former port is kept and put back in the destructor, before the members that this one
        // refers to are destroyed.
        old_port_ = Set_Ui_Port(std::make_unique<TStep_Ui_Port>(shown, on_confirm));
        customers.SQL.SetText(u"select * from ZU_SUP_CUS"_s);
        customers.Open();
    }
    ~DefineRangeEdges() override { Set_Ui_Port(std::move(old_port_)); }

    // Type and number match the stored rows, so the window opens on range 1.
    std::unique_ptr<TFrm_Define_Range> Window()
    {
        auto w = std::make_unique<TFrm_Define_Range>();
        w->QBF_TYPE = u"Q"_s;
        w->QBF_OBJ_NO = 88;
        w->QBF_QRY = &customers;
        w->show();
        return w;
    }

    static QString Description_Of(int qbf_no)
    {
        return Sql_Value(u"select QBF_DESCRIPTION from ZU_QBF where QBF_TYPE='Q' and QBF_OBJ_NO=88 and QBF_NO="_s +
                         QString::number(qbf_no))
            .toString()
            .trimmed();
    }
    static int Count(const QString& sql) { return Sql_Value(u"select count(*) from "_s + sql).toInt(); }

    QStringList shown;
    std::function<void()> on_confirm;
    TMessage_Capture messages;
    TDRXQVQuery customers;

private:
    std::unique_ptr<TUi_Port> old_port_;
};

// Two windows on one owner both number their new range 2; the second one's insert fails.
// Its next "Add" must not overwrite the range the first one stored.
TEST_F(DefineRangeEdges, ANewRangeWhoseInsertFailedDoesNotOverwriteAnotherRangeOnTheNextAdd)
{
    auto first = Window();
    auto second = Window();
    Click(first->Bt_New_Range);
    Click(second->Bt_New_Range);
    // Range 1 is the highest stored one, and neither window has saved yet, so both arrive at 2.
    ASSERT_EQ(first->Ed_Range_Code->text(), u"2"_s);
    ASSERT_EQ(second->Ed_Range_Code->text(), u"2"_s);

    first->Ed_Range_DESCRIPTION->setText(u"Kept by the first"_s);
    Click(first->Bt_Add_Range);
    ASSERT_EQ(Description_Of(2), u"Kept by the first"_s);

    second->Ed_Range_DESCRIPTION->setText(u"From the second"_s);
    Click(second->Bt_Add_Range);  // the key is taken: the insert fails
    Click(second->Bt_Add_Range);  // the user tries again

    EXPECT_EQ(Description_Of(2), u"Kept by the first"_s);
}

// The confirmation of "Delete" is up when the window is closed (the application closing its
// windows): the handler must not go on over the closed window's queries.
TEST_F(DefineRangeEdges, ClosingTheWindowWhileTheDeleteQuestionIsUpStopsTheDelete)
{
    auto w = Window();
    ASSERT_EQ(w->Ed_Range_Code->text(), u"1"_s);
    // Becomes null if the window is deleted, so the step can't call into a window that is gone.
    QPointer<TFrm_Define_Range> window(w.get());
    int asked = 0;
    on_confirm = [window, &asked] {
        ++asked;
        // Closes the window without deleting it; w still owns it, and its state can be checked
        // after the click.
        if (window) window->reject();
    };
    messages.lines.clear();

    Click(w->Bt_Delete_Range);

    ASSERT_EQ(asked, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Qry_qbf->Active()) << "the closed window's range list was reopened";
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join(u'\n').toStdString();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(Count(u"ZU_QBF where QBF_TYPE='Q' and QBF_OBJ_NO=88"_s), 1);
    EXPECT_EQ(Count(u"ZU_QBF_SORT where QFS_TYPE='Q' and QFS_OBJ_NO=88"_s), 1);
}

TEST_F(DefineRangeEdges, FreeingTheWindowWhileTheDeleteQuestionIsUpDeletesNothing)
{
    auto w = Window();
    // The step deletes the window itself, so the smart pointer has to give it up first or it would
    // be deleted twice.
    TFrm_Define_Range* raw = w.release();
    on_confirm = [raw] { delete raw; };

    // Called directly, since a mouse click would go through a button that is destroyed with its
    // window. The pointer is invalid afterwards, so the checks use the tables alone.
    raw->Bt_Delete_RangeClick();

    EXPECT_EQ(Count(u"ZU_QBF where QBF_TYPE='Q' and QBF_OBJ_NO=88"_s), 1);
    EXPECT_EQ(Count(u"ZU_QBF_SORT where QFS_TYPE='Q' and QFS_OBJ_NO=88"_s), 1);
}

}  // namespace
