// A batch operation of the demo that asks its parameter, run from the desktop.

#include "dictionary/views/frm_get_batch_params.h"
#include "dictionary/views/param_dialogs.h"
#include "foundation/log/ui_port.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "transfer/batch/batch_executor.h"

#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The number under which the demo data holds the operation that asks one parameter; both tests use
// it.
constexpr int Choice_Operation = 902;

// Program lines are recorded instead of started.
class DesktopBatchParams : public ::testing::Test {
protected:
    DesktopBatchParams()
    {
        env.Exec_Raw(Demo_Sql());
        TBatch_Callees callees;
        callees.Start_Program = [this](const QString& L) {
            started << L;
            return 0;
        };
        Set_Batch_Callees(callees);
        Install_Desktop_Ui_Port();
        Install_Param_Dialogs();
    }
    // The callee and the dialogs are installed outside the fixture, and the callee captures this;
    // left in place it would write to a destroyed started list.
    ~DesktopBatchParams() override
    {
        Set_Tbl_Params_Dialog({});
        Set_Batch_Params_Dialog({});
        Set_Ui_Port(nullptr);
        Set_Batch_Callees({});
    }

    TDb_Env env;
    TMessage_Capture messages;
    QStringList started;
};

// Answers the batch dialog: the radio's item when shown, then item choose and OK, or Cancel.
TModal_Answer::TStep Answer(int& shown_item, int choose, bool ok)
{
    // shown_item is captured by reference, so the caller's variable must outlive the answer;
    // choose and ok are copied.
    return [&shown_item, choose, ok](QWidget& modal) {
        auto* w = qobject_cast<TFrm_Get_Batch_Params*>(&modal);
        // An unexpected dialog is closed, so the modal call returns and the test fails on its
        // checks instead of hanging.
        if (!w || w->Param_Lines.size() != 1 || !w->Param_Lines[0]->GRP_RADIO) {
            modal.close();
            return;
        }
        TRadioGroup* radio = w->Param_Lines[0]->GRP_RADIO;
        // Read before the click below changes the selection.
        shown_item = radio->Item_Index();
        // On the item's circle.
        QTest::mouseClick(radio->Button(choose), Qt::LeftButton, {}, QPoint(5, radio->Button(choose)->height() / 2));
        QTest::mouseClick(ok ? w->Btn_Ok : w->Btn_CANCEL, Qt::LeftButton);
    };
}

TEST_F(DesktopBatchParams, TheChoiceShowsTrueAndFalseChosenIsHandedBack)
{
    // Stays -1 when the step closes a dialog it does not expect, so the check for 0 fails.
    int shown_item = -1;
    // Set up before the call, because Ask_Batch_Params returns only once the dialog is closed.
    TModal_Answer answer(Answer(shown_item, 1, true));
    QVariantList values;
    EXPECT_TRUE(Ask_Batch_Params(Choice_Operation, u"[&0]"_s, values));
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(shown_item, 0);  // "True"
    EXPECT_EQ(values, QVariantList{u"F"_s});
}

TEST_F(DesktopBatchParams, TheOperationRunsWithTheChoiceAndNotAfterCancel)
{
    int shown_item = -1;
    {
        // Item 1 is clicked here too, so a choice followed by Cancel must still start nothing. The
        // block ends this answer before the next is made.
        TModal_Answer answer(Answer(shown_item, 1, false));
        Start_Exec_Batch_Operation(Choice_Operation);
        ASSERT_TRUE(answer.Done());
    }
    EXPECT_TRUE(started.isEmpty()) << started.join(u'\n').toStdString();
    {
        TModal_Answer answer(Answer(shown_item, 1, true));
        Start_Exec_Batch_Operation(Choice_Operation);
        ASSERT_TRUE(answer.Done());
    }
    // started is not cleared between the two runs, so one entry counts for both.
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].startsWith(u"echo F > "_s)) << started[0].toStdString();
    EXPECT_TRUE(started[0].endsWith(u"/choice.txt"_s)) << started[0].toStdString();
}

}  // namespace
