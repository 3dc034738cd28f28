// The screen designer at its edges: change flags, one designer at a time, odd snap steps, a failing build.
#include "dictionary/designer/frm_design_screen.h"

#include "dictionary/designer/frm_size_font.h"
#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_tables.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/ui/grid_drawing.h"
#include "dictionary/ui/my_controls.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int Customers = 1301;

class DesignScreenEdges : public ::testing::Test {
protected:
    // Builds the globals the designer works through: the demo database first, then the engine and
    // its control handlers, then dm_Kind and Dm_Values, which point at fixture members. The
    // table's name is looked up by its id, so the tests do not depend on what the demo calls it.
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        Reset_Code_Table_Caches();
        engine = std::make_unique<TFrmManagScreen>();
        ASSERT_NE(Attach_Ctrl_Handlers(*engine), nullptr);
        dm_Kind = &dm;
        values = std::make_unique<TDm_Values>();
        Dm_Values = values.get();
        Install_Designer_Hooks();
        table_name = Sql_Value(u"select TABLENAME from ZUTBLDEF where TABLEID = 1301"_s).toString().trimmed();
    }
    void TearDown() override
    {
        // The window goes first, while Dm_Values, dm_Kind and the port it may still use are in
        // place. The globals are cleared here because the objects they point to die with the
        // fixture right after.
        window.reset();
        Set_Designer_Factory(nullptr);
        Design_Hooks() = {};
        if (original_port) Set_Ui_Port(std::move(original_port));
        Dm_Values = nullptr;
        dm_Kind = nullptr;
        Reset_Code_Table_Caches();
    }
    // Opens a designer directly, without Open_Designer and its modal loop, so a test can go on
    // working with the window. The table id and the query have to be set before show(). To open a
    // second time in one test, reset window first, so that the old designer is gone before the new
    // one is built.
    void Open(const QString& sql)
    {
        window = std::make_unique<TFrmDesignScreen>();
        DM_TABLES = new TDM_TABLES(window.get());
        window->TheTABLEID = Customers;
        window->Sql_text_for_design = sql;
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
    }
    void Use_Port(std::unique_ptr<TUi_Port> port)
    {
        auto before = Set_Ui_Port(std::move(port));
        // Only the first call keeps the port it replaced, so TearDown restores the one from before
        // the test even after several calls.
        if (!original_port) original_port = std::move(before);
    }
    void Click(TZU_PIC_BTN* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Members are destroyed in reverse order, so env, declared first, outlives the engine and the
    // windows that use its database.
    TDb_Env env;
    TMessage_Capture messages;
    std::unique_ptr<TFrmManagScreen> engine;
    Tdm_Kind dm;
    std::unique_ptr<TDm_Values> values;
    std::unique_ptr<TFrmDesignScreen> window;
    std::unique_ptr<TUi_Port> original_port;
    QString table_name;
};

// The grid dialog on the designed grid, ended with OK and changes, must raise Grid_changes so
// that Exit asks.
TEST_F(DesignScreenEdges, GridDialogOnTheDesignGridRaisesGridChanges)
{
    Open(u"Select * From "_s + table_name);
    TDBGrid* grid = window->Design_Grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_FALSE(window->Model.Grid_changes);
    bool local = false;
    {
        // The handler has to be in place before the click is emitted, since the emit does not
        // return until the modal dialog is closed. An ASSERT inside the lambda leaves only the
        // lambda, which is why Done() is checked afterwards.
        TModal_Answer answer([&](QWidget& w) {
            auto* dialog = qobject_cast<TFrmSizeFont*>(&w);
            ASSERT_NE(dialog, nullptr);
            if (dialog->EdtHeight->isEnabled()) dialog->EdtHeight->setText(u"77"_s);
            dialog->BtOk->click();
            // Read inside the handler, because the dialog may no longer exist once the emit
            // returns.
            local = dialog->Local_changes;
        });
        emit grid->Cell_Click(0);
        ASSERT_TRUE(answer.Done());
    }
    // Shows that the dialog really recorded a change; without it the check of Grid_changes would
    // prove nothing.
    EXPECT_TRUE(local);
    EXPECT_TRUE(window->Model.Grid_changes) << "OK with changes in the grid dialog raised no flag";
}

// Ctrl+D on the designer's own grid must not open a second designer that frees the module and
// clears FrmDesignScreen under the first.
TEST_F(DesignScreenEdges, CtrlDOnTheDesignGridKeepsTheOpenDesignersModule)
{
    QStringList asked;
    Use_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Yes));
    Install_Designer_Factory();
    bool inner_opened = false;
    TDM_TABLES* module_before = nullptr;
    TDM_TABLES* module_after = nullptr;
    QPointer<TFrmDesignScreen> outer;
    TFrmDesignScreen* designer_after = nullptr;
    // Kept only to compare addresses after the designer has closed; it must not be dereferenced
    // then. The QPointer beside it may be null by that time.
    TFrmDesignScreen* outer_raw = nullptr;
    {
        // The handlers serve modal windows in the order they open: the first drives the outer
        // designer, the second takes whatever Ctrl+D might open inside it and closes it, so that a
        // failure ends the test instead of blocking it.
        TModal_Answer answer({
            [&](QWidget& w) {
                outer = qobject_cast<TFrmDesignScreen*>(&w);
                if (!outer) return;
                outer_raw = outer.data();
                module_before = DM_TABLES;
                if (TDBGrid* g = outer->Design_Grid()) QTest::keyClick(g, Qt::Key_D, Qt::ControlModifier);
                // Both globals are sampled before the click on ZU_PIC_BTN1 below closes the outer
                // designer, as closing may change them.
                module_after = DM_TABLES;
                designer_after = FrmDesignScreen.data();
                QTest::mouseClick(outer->ZU_PIC_BTN1, Qt::LeftButton);
            },
            [&](QWidget& w) {
                auto* inner = qobject_cast<TFrmDesignScreen*>(&w);
                inner_opened = inner != nullptr && inner != outer;
                if (inner) QTest::mouseClick(inner->ZU_PIC_BTN1, Qt::LeftButton);
                else if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
            },
        });
        Open_Designer(Customers, 0, u"Select * From "_s + table_name);
    }
    EXPECT_FALSE(inner_opened) << "a second designer opened inside the first";
    // Keeps the next comparison from passing on two null pointers.
    EXPECT_NE(module_before, nullptr);
    EXPECT_EQ(module_after, module_before) << "DM_TABLES after the nested designer";
    EXPECT_EQ(designer_after, outer_raw) << "FrmDesignScreen after the nested designer";
}

// Exit with a pending change answered OK closes (and refreshes the kinds).
TEST_F(DesignScreenEdges, ExitWithChangesAnsweredOkCloses)
{
    Open(u"Select * From "_s + table_name);
    QStringList asked;
    Use_Port(std::make_unique<TAsking_Port>(asked, TUi_Answer::Ok));
    window->Model.Detailes_Changes = true;
    window->Model.Grid_changes = true;
    Click(window->ZU_PIC_BTN1);
    // Both flags are raised, yet a single question covers them.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Changes Where Not Saved In Grid and Detaile Design! Continue ?!");
    EXPECT_FALSE(window->isVisible());
}

// Snap steps from the INI that are no number, negative or beyond the up-downs move nothing
// wrongly and leave the window usable.
TEST_F(DesignScreenEdges, IniStepsMissingOrOddLeaveControlsAndShowWhatSnaps)
{
    // The steps must be in the INI before Open, because the window takes them over while it opens.
    // Neither value is usable: "abc" is no number and "-8" is negative, and both end as step 0.
    Put_INI(u"General"_s, u"Horizontal_Grid"_s, u"abc"_s);
    Put_INI(u"General"_s, u"Vertical_Grid"_s, u"-8"_s);
    Open(u"Select * From "_s + table_name);
    EXPECT_EQ(window->Horizontal_Grid, 0);
    EXPECT_EQ(window->Vertical_Grid, 0);  // below the up-down's range: no step
    Click(window->BtDesignDetails);
    QWidget* surface = nullptr;
    // children() also lists objects that are not widgets, such as layouts, so the loop stops at
    // the first one that casts to a widget.
    for (QObject* o : window->Pn2->children())
        if ((surface = qobject_cast<QWidget*>(o))) break;
    ASSERT_NE(surface, nullptr);
    std::vector<QPoint> before;
    // Only direct children are taken, so every position is relative to the same content widget.
    const QList<QWidget*> ctrls = qobject_cast<TScrollBox*>(surface)->Content()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : ctrls) before.push_back(w->pos());
    Click(window->Bt_Allign);
    // With both steps at 0 there is nothing to snap to, so aligning has to leave each control
    // exactly where it stood.
    for (int i = 0; i < ctrls.size(); ++i) EXPECT_EQ(ctrls[i]->pos(), before[static_cast<size_t>(i)]);

    // A step above the up-downs' range: what the up-down shows is what snaps.
    Put_INI(u"General"_s, u"Horizontal_Grid"_s, u"200"_s);
    // Frees the old window before the next is built; Open would otherwise construct the new one
    // while the old still exists.
    window.reset();
    Open(u"Select * From "_s + table_name);
    // The two are compared with each other, not with a number, so the test does not depend on the
    // up-down's upper limit.
    EXPECT_EQ(window->UD_H_GRID->value(), window->Horizontal_Grid)
        << "up-down " << window->UD_H_GRID->value() << ", step " << window->Horizontal_Grid << ", label "
        << window->lb_H_Grid->Caption().toStdString();
}

// A details build that raises leaves the buttons following the state (a way back, no grid
// confirm while Pn1 is hidden).
TEST_F(DesignScreenEdges, DetailsBuildThatRaisesLeavesTheButtonsOnTheState)
{
    Open(u"Select * From "_s + table_name);
    ASSERT_TRUE(window->BtDesignDetails->isEnabled());
    TDm_Values* keep = Dm_Values;
    Dm_Values = nullptr;  // the build then raises
    Click(window->BtDesignDetails);
    // Put back before any check, so the rest of the test and TearDown find the module again. The
    // object itself was never freed, as values still owns it.
    Dm_Values = keep;
    EXPECT_FALSE(messages.lines.isEmpty());
    // The test does not prescribe which state a failed build ends in, only that the buttons match
    // it: in details design the cancel button shows and the grid confirm is disabled, otherwise
    // the reverse.
    const bool details = window->Model.State() == TDesigner_State::Details_Design;
    EXPECT_EQ(window->BtCancelDesignUpdate->isVisible(), details)
        << "state " << static_cast<int>(window->Model.State());
    EXPECT_EQ(window->BtConfirmGrIDDesign->isEnabled(), !details);
}

// Confirming a grid design twice keeps a report button's caption without "X ".
TEST_F(DesignScreenEdges, ReportButtonConfirmedTwiceStaysWithoutTheMark)
{
    Open(u"12345"_s);
    // The surface is destroyed at the end of the test, before the window, and detaches itself from
    // that parent, so it is not deleted twice. The button belongs to the surface and goes with it.
    QWidget surface(window.get());
    auto* button = new TZU_PIC_BTN(&surface);
    button->setObjectName(u"BTN_1301X2"_s);
    // The tag and the 1301 in the object name match the row the queries read: KINDID 1301, FIELDID
    // 2.
    Set_Tag(button, 2);
    for (int round = 0; round < 2; ++round) {
        const QString stored = Sql_Value(u"select FIELDDISPLAYLABEL from ZUKNFLDDEF where KINDID = 1301 and FIELDID = 2"_s).toString();
        // Round 0 saves "X Orders" and the row holds "Orders". Round 1 marks the stored text
        // again, so a mark left in the database would show up as "X X Orders" on the button.
        button->setText(u"X "_s + (round == 0 ? u"Orders"_s : stored));
        window->Save_Detail_Design(&surface);
    }
    EXPECT_EQ(Sql_Value(u"select FIELDDISPLAYLABEL from ZUKNFLDDEF where KINDID = 1301 and FIELDID = 2"_s).toString(),
              "Orders");
}

// Drag outside every surface: back where it was, no change raised.
TEST_F(DesignScreenEdges, DragOutsideEverySurfaceReturnsTheControl)
{
    Open(u"Select * From "_s + table_name);
    Click(window->BtDesignDetails);
    QWidget* ctrl = nullptr;
    for (QWidget* w : window->Pn2->findChildren<TDBEdit*>())
        if (w->isVisible()) { ctrl = w; break; }
    ASSERT_NE(ctrl, nullptr);
    const QPoint start = ctrl->pos();
    // Cleared after entering details design, so a flag found raised at the end can only come from
    // the drag.
    window->Model.Detailes_Changes = false;
    QTest::mousePress(ctrl, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(ctrl, QPoint(15, 5));
    // Into the button panel (no surface).
    const QPoint over_buttons = ctrl->mapFromGlobal(window->Pn_Buttons->mapToGlobal(QPoint(400, 50)));
    QTest::mouseMove(ctrl, over_buttons);
    // The point is mapped again because the control may have followed the mouse; local coordinates
    // worked out before the move would then name another place on the screen.
    QTest::mouseRelease(ctrl, Qt::LeftButton, {}, ctrl->mapFromGlobal(window->Pn_Buttons->mapToGlobal(QPoint(400, 50))));
    EXPECT_EQ(ctrl->pos(), start);
    EXPECT_FALSE(window->Model.Detailes_Changes);
}

}  // namespace
