/*
 * Runs the progress window through the TProgress_Window interface and reads the results from the
 * widgets of the form it puts on screen. A manual clock supplies the time, which makes the elapsed
 * and remaining seconds exact. The hook and the settings flag are global, so the test puts them
 * back at its end.
 */
#include "server/ui/progress_window.h"

#include "foundation/progress/progress_globals.h"
#include "foundation/text/translation.h"
#include "foundation/util/clock.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

Tfrm_Progress* Shown_Progress_Window()
{
    // The opener hands back only the interface, so the form is looked up among the top-level
    // widgets; a hidden one counts as closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Tfrm_Progress*>(w); f && f->objectName() == u"frm_Progress"_s && f->isVisible())
            return f;
    return nullptr;
}

TEST(ProgressWindow, TheDesktopWindowShowsTheRunsStepsUntilItCloses)
{
    const TDateTime start = Encode_Date_Time(2025, 3, 5, 8, 0, 0);
    TManual_Clock clock(start);
    // The desktop has its interface settings before it opens a window.
    Ui_Settings_Loaded = true;
    Install_Progress_Window();
    std::unique_ptr<TProgress_Window> window = Open_Progress_Window();
    ASSERT_NE(window, nullptr);
    Tfrm_Progress* form = Shown_Progress_Window();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowModality(), Qt::NonModal);

    window->Prg_Start(100, u"Calc. Price for Tickets"_s);
    EXPECT_EQ(form->Lbl_Status->text(), u"Calc. Price for Tickets"_s);
    clock.Advance_Secs(1);
    window->Prg_Add(24);
    // Counted from start, not from the last step: 25 of 100 steps in 50 s is 2 s a step, so the 75
    // left need 150 s.
    clock.Set(start + 50 / Secs_Per_Day);
    window->Prg_Add(1);
    EXPECT_EQ(form->ProgressBar->value(), 25);
    EXPECT_EQ(form->Lbl_Perc->text(), u"25%"_s);
    EXPECT_EQ(form->Lbl_Elapsed->text(), u"50"_s);
    EXPECT_EQ(form->Lbl_Remain->text(), u"150"_s);
    // QV_WINDOW_PNG names a file for a picture of the window (scripts/screenshot.sh progress).
    if (const QString png = qEnvironmentVariable("QV_WINDOW_PNG"); !png.isEmpty()) form->grab().save(png);

    // Raised by hand so that the check below shows closing the window clears it.
    Global_Progress_On = true;
    window.reset();
    EXPECT_EQ(Shown_Progress_Window(), nullptr);
    EXPECT_FALSE(Global_Progress_On);
    Set_Progress_Window_Hook(nullptr);
    Ui_Settings_Loaded = false;
}

}  // namespace
