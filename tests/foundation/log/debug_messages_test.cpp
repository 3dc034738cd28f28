/*
 * Sends one plain message and two with a level through several values of the global Debug_Mode and
 * compares the captured lines.
 */
#include "foundation/log/debug_messages.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

TEST(DebugServices, LevelsShownByTheDebugMode)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture msgs;
    // Mode 0 shows all three messages, mode 1000 only that level, and negative modes none.
    struct { int mode; QStringList shown; } cases[] = {
        {1000, {"level 1000"}},
        {0, {"plain", "level 1000", "level 2000"}},
        {-1, {}},
        {-5, {}},
    };
    for (const auto& c : cases) {
        msgs.lines.clear();
        Debug_Mode = c.mode;
        Debug_Msg("plain");
        Debug_Msg_Level(1000, "level 1000");
        Debug_Msg_Level(2000, "level 2000");
        EXPECT_EQ(msgs.lines, c.shown) << c.mode;
    }
    Debug_Mode = -1;
}
