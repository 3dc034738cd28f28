/*
 * Checks the window registry: windows are registered under a name, made by that name and handed to
 * the caller, who owns them. The fixture registers the foundation windows and marks the interface
 * settings as loaded before each test, then puts the shared progress globals back. The tests make
 * a window by name, cast it to its real type and compare what it shows with the demo data or the
 * preset progress. They also cover an unknown name, which yields null, and who frees a closed
 * window.
 */
#include "app/tour/window_registry.h"

#include "app/tour/foundation_windows.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/frm_dbg_qry.h"
#include "foundation/widgets/frm_progress.h"
#include "foundation/widgets/main_menu.h"
#include "tests/support/db_env.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

class WindowRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        Register_Foundation_Windows();
        // The desktop has its interface settings before it opens a window.
        Ui_Settings_Loaded = true;
    }
    void TearDown() override
    {
        // These are globals of the test process, and making the progress window changes them;
        // without the reset the next test would start with a progress still running.
        Reset_Ui_Settings();
        Global_Progress_On = false;
        Global_Progress_Status.clear();
        Global_Progress_Id = 0;
        Global_Total_Operations = 0;
        Global_Executed_Operations = 0;
    }
};

}  // namespace

TEST_F(WindowRegistry, KnowsTheFoundationWindowsAndMakesNothingForAnUnknownName)
{
    const QStringList names = Registered_Windows();
    for (const QString& name : {u"dbg_qry"_s, u"menu"_s, u"progress"_s}) EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_EQ(Make_Registered_Window(u"no_such_window"_s), nullptr);
}

TEST_F(WindowRegistry, TheDebugWindowShowsTheDemoPlants)
{
    TDb_Env env;
    env.Exec_Raw(Demo_Sql());
    const std::unique_ptr<QWidget> w = Make_Registered_Window(u"dbg_qry"_s);
    auto* window = qobject_cast<TFrm_Dbg_Qry*>(w.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Debug_Qry"_s);
    // The title and the row count hold without showing the window, so the grid is already filled
    // when the registry returns it.
    EXPECT_EQ(window->DBGrid1->Model().rowCount(), 3);
    const int name = window->DBGrid1->Column_Of_Field(u"B_P_NAME"_s);
    ASSERT_GE(name, 0);
    EXPECT_EQ(window->DBGrid1->Model().Cell_Text(0, name), u"North plant"_s);
    // Wide enough for the longest name.
    EXPECT_GT(window->DBGrid1->columnWidth(name),
              window->DBGrid1->fontMetrics().horizontalAdvance(u"Demo Concrete Ltd."_s));
}

TEST_F(WindowRegistry, TheProgressWindowShowsAStageFortyPercentDoneAndOutlivesItsClosing)
{
    // A QPointer turns null when its widget is destroyed, so it can tell closing from freeing.
    QPointer<QWidget> kept;
    {
        std::unique_ptr<QWidget> w = Make_Registered_Window(u"progress"_s);
        auto* window = qobject_cast<Tfrm_Progress*>(w.get());
        ASSERT_NE(window, nullptr);
        kept = window;
        // The three figures agree with each other: 20 elapsed at 40 percent leaves 20 * 60 / 40 =
        // 30 to go.
        EXPECT_EQ(window->ProgressBar->value(), 40);
        EXPECT_EQ(window->Lbl_Perc->text(), u"40%"_s);
        EXPECT_EQ(window->Lbl_Elapsed->text(), u"20"_s);
        EXPECT_EQ(window->Lbl_Remain->text(), u"30"_s);
        EXPECT_TRUE(Global_Progress_On);

        window->close();
        // Deferred deletions run only when their events are delivered. Forcing them here would
        // expose a window that deletes itself on closing, which the unique_ptr would then free a
        // second time.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(Global_Progress_On);
        EXPECT_FALSE(kept.isNull());  // the caller's to free
    }
    // The unique_ptr went out of scope with the block, and that is what freed the window.
    EXPECT_TRUE(kept.isNull());
}

TEST_F(WindowRegistry, TheMenuFormOpensThePopupOfOneItem)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    const std::unique_ptr<QWidget> form = Make_Registered_Window(u"menu"_s);
    ASSERT_NE(form, nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    TFrm_PopupMenu* open = nullptr;
    // The popup is a top-level widget of its own, not a child the form hands out, so it is
    // searched for among all of them, and only a visible one counts.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<TFrm_PopupMenu*>(w); popup && popup->isVisible()) open = popup;
    ASSERT_NE(open, nullptr);
    QStringList entries;
    for (const TMenu_Button* b : open->Entry_Buttons()) entries << b->Item->text();
    EXPECT_EQ(entries, (QStringList{u"New order"_s, u"Open orders"_s, u"Recent"_s, u"Close the day"_s}));
}
