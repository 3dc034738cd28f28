#include "server/ui/progress_window.h"

#include "foundation/util/clock.h"
#include "foundation/util/progress_globals.h"

#include <QApplication>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

QProgressDialog* Shown_Progress_Dialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->objectName() == u"frm_Progress"_s && d->isVisible())
            return d;
    return nullptr;
}

TEST(ProgressWindow, TheDesktopWindowShowsTheRunsStepsUntilItCloses)
{
    const TDateTime start = Encode_Date_Time(2025, 3, 5, 8, 0, 0);
    TManual_Clock clock(start);
    Install_Progress_Window();
    std::unique_ptr<TProgress_Window> window = Open_Progress_Window();
    ASSERT_NE(window, nullptr);
    QProgressDialog* dialog = Shown_Progress_Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);

    window->Prg_Start(100, u"Calc. Price for Tickets"_s);
    EXPECT_TRUE(dialog->labelText().startsWith(u"Calc. Price for Tickets\n"_s)) << dialog->labelText().toStdString();
    clock.Advance_Secs(1);
    window->Prg_Add(24);
    clock.Set(start + 50 / Secs_Per_Day);
    window->Prg_Add(1);
    EXPECT_EQ(dialog->value(), 25);
    EXPECT_TRUE(dialog->labelText().endsWith(u" 50    Remaining (Sec) 150"_s)) << dialog->labelText().toStdString();
    // QV_WINDOW_PNG names a file for a picture of the window (scripts/screenshot.sh progress).
    if (const QString png = qEnvironmentVariable("QV_WINDOW_PNG"); !png.isEmpty()) dialog->grab().save(png);

    Global_Progress_On = true;
    window.reset();
    EXPECT_EQ(Shown_Progress_Dialog(), nullptr);
    EXPECT_FALSE(Global_Progress_On);
    Set_Progress_Window_Hook(nullptr);
}

}  // namespace
