/*
 * Checks that the answer to the save question decides what goes into the window's INI entry: its
 * placement, a lone * on cancel, or no change on no.
 */
#include "reports/shortcuts/window_location.h"

#include "foundation/config/ini_config.h"
#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WindowLocation, TheAnswerWritesTheWindowsPlacementTheDefaultOrNothing)
{
    // Four different numbers expose swapped fields; they are written as T10tH600hL20lW800w.
    // Maximised and minimised windows ignore them and store 99999 or 0 as the size.
    const TForm_Location placed{.Top = 10, .Height = 600, .Left = 20, .Width = 800};
    struct TCase {
        const char* what;
        TUi_Answer answer;
        TWindow_Show_State state;
        QString want;
    };
    const TCase cases[] = {
        {.what = "normal", .answer = TUi_Answer::Yes, .state = TWindow_Show_State::Normal, .want = u"T10tH600hL20lW800w"_s},
        {.what = "maximised", .answer = TUi_Answer::Yes, .state = TWindow_Show_State::Maximized,
         .want = u"T0tH99999hL0lW99999w"_s},
        {.what = "minimised", .answer = TUi_Answer::Yes, .state = TWindow_Show_State::Minimized, .want = u"T0tH0hL0lW0w"_s},
        {.what = "cancel", .answer = TUi_Answer::Cancel, .state = TWindow_Show_State::Normal, .want = u"*"_s},
        {.what = "no", .answer = TUi_Answer::No, .state = TWindow_Show_State::Normal, .want = u"T1tH2hL3lW4w"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTemp_Env env;
        // Each case starts from this old entry, so "no" must leave exactly it.
        env.Write_Ini("[GENERAL]\nFRM_LOC_FrmOrders=T1tH2hL3lW4w\n");
        Save_Window_Location(u"FrmOrders"_s, c.answer, c.state, placed);
        // The value is checked through the INI reader and then in the file itself.
        EXPECT_EQ(Get_Ini(u"GENERAL"_s, u"FRM_LOC_FrmOrders"_s), c.want);
        EXPECT_EQ(env.Read_File(u"QV_WOLK.INI"_s).contains(("FRM_LOC_FrmOrders=" + c.want).toUtf8()), true);
    }
}

}  // namespace
