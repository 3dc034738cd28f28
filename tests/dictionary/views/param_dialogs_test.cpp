// The parameter and SQL-execution dialogs on the demo database, asked as the desktop asks them.

#include "dictionary/engine/screen_engine.h"
#include "dictionary/runtime/table_query.h"
#include "dictionary/views/frm_exec_sql.h"
#include "dictionary/views/frm_get_tbl_params.h"
#include "dictionary/views/param_dialogs.h"
#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Drives the parameter dialog and the SQL-execution dialog with keys and clicks and checks the
// effect in the queries and in the database. The fixture loads the demo SQL, then installs the
// desktop port and the dialogs as process-wide hooks, which its destructor empties again.
// BuildSqlTable returns after its dialog has closed, so a TModal_Answer has to exist before the
// call; its lambda works the dialog while the call waits. The execution dialog is not modal here
// and is driven directly.
class ParamDialogsDemo : public ::testing::Test {
protected:
    ParamDialogsDemo()
    {
        env.Exec_Raw(Demo_Sql());
        engine = std::make_unique<TFrmManagScreen>();
        Install_Desktop_Ui_Port();
        Install_Param_Dialogs();
    }
    ~ParamDialogsDemo() override
    {
        // The hooks outlive the fixture: left in place, they would still be set when the next test
        // begins.
        Set_Tbl_Params_Dialog({});
        Set_Batch_Params_Dialog({});
        Set_Ui_Port(nullptr);
        engine.reset();
    }

    // Reads the table with a query of its own, so the value is the stored one.
    static double Counter_99()
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select COUNTER_VALUE from ZU_COUNTERS where BRANCH = 0 and COUNTER_TYPE = 99"_s);
        q.Open();
        return q.FieldByName(u"COUNTER_VALUE"_s).AsFloat();
    }

    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
};

TEST_F(ParamDialogsDemo, TheOrderExportAsksPlantAndOrderAndOpensOnTheOrderGiven)
{
    QStringList labels;
    TModal_Answer answer([&](QWidget& modal) {
        auto* w = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        // An unexpected modal is closed rather than left open, since the blocked call could not
        // return; labels then stays empty and the test fails.
        if (!w || w->Param_Lines.size() != 2) {
            modal.close();
            return;
        }
        for (const auto& line : w->Param_Lines) labels << line->Param_Label->Caption();
        // The plant's default stands; the order is typed.
        EXPECT_EQ(w->Param_Lines[0]->Ed_Val->text().trimmed(), u"1"_s);
        w->Param_Lines[1]->Ed_Val->setFocus();
        QTest::keyClicks(w->Param_Lines[1]->Ed_Val, u"1003"_s);
        QTest::mouseClick(w->Btn_Ok, Qt::LeftButton);
    });
    TDRXQVQuery q;
    QVariantList params;
    // The list goes in empty, so both values have to come from the dialog.
    ASSERT_TRUE(BuildSqlTable(q, 1102, false, params, QString()));
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(labels, (QStringList{u"Plant"_s, u"Order"_s}));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(u"COR_PLANT"_s).AsInteger(), 1);
    EXPECT_EQ(q.FieldByName(u"COR_NUMBER"_s).AsInteger(), 1003);
    Clear_Tbl_Qry(q);
}

TEST_F(ParamDialogsDemo, AStatementInTheOrderFieldIsRefusedAndNothingRuns)
{
    int shown = 0;
    TModal_Answer answer([&](QWidget& modal) {
        auto* w = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        if (!w || w->Param_Lines.size() != 2) {
            modal.close();
            return;
        }
        w->Param_Lines[1]->Ed_Val->setFocus();
        QTest::keyClicks(w->Param_Lines[1]->Ed_Val, u"1 OR 1=1"_s);
        QTest::mouseClick(w->Btn_Ok, Qt::LeftButton);
        // Visibility is read inside the lambda, between the two clicks: 1 means OK left the dialog
        // open. Cancel then ends the wait, and BuildSqlTable reports false.
        shown = w->isVisible() ? 1 : 0;
        QTest::mouseClick(w->Btn_CANCEL, Qt::LeftButton);
    });
    TDRXQVQuery q;
    QVariantList params;
    EXPECT_FALSE(BuildSqlTable(q, 1102, false, params, QString()));
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(params.isEmpty());
    EXPECT_FALSE(q.Active());
}

TEST_F(ParamDialogsDemo, TheCounterStatementShowsItsLinesAndRunsOnEachExecute)
{
    QPointer<Tfrm_Exec_Sql> dialog = new Tfrm_Exec_Sql();
    dialog->Tbl_Def_No = 1401;
    // The value for [&0]: each Execute adds 1, so two clicks take the counter from 0 to 2. The
    // memo still shows the placeholder itself.
    dialog->Var_Arr = {1};
    dialog->Visible_Sql = true;
    dialog->show();
    QApplication::processEvents();
    QStringList lines = dialog->MM_SQL->toPlainText().split(u'\n');
    for (QString& line : lines) line = line.trimmed();
    EXPECT_EQ(lines, (QStringList{u"update ZU_COUNTERS set COUNTER_VALUE = COUNTER_VALUE + [&0]"_s,
                                  u"where BRANCH = 0 and COUNTER_TYPE = 99"_s}));
    QTest::mouseClick(dialog->Bt_Exec, Qt::LeftButton);
    QTest::mouseClick(dialog->Bt_Exec, Qt::LeftButton);
    EXPECT_EQ(Counter_99(), 2);
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->Btn_Exit, Qt::LeftButton);
    // A deferred delete waits for an event loop, which the test does not run, so it is delivered
    // by hand before the QPointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

}  // namespace
