/*
 * Checks where a shown query goes as Debug_Mode and the service flag change: to a trace line, to
 * the window hook or to the general log.
 */
#include "foundation/db/debug_query.h"
#include "foundation/db/query.h"
#include "foundation/log/debug_messages.h"
#include "foundation/log/operator_messages.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

TEST(DebugServices, QueryTraceLineAlwaysWindowOnlyOnTheDesktop)
{
    TDb_Env env;
    TMessage_Capture msgs;
    int windows = 0;
    // Differs from both 0 and -1, so the checks below prove that the mode is lowered during the
    // hook and restored afterwards.
    int mode_inside = 99;
    Set_Debug_Query_Window_Hook([&](TDRXQVQuery&) {
        ++windows;
        mode_inside = Debug_Mode;
    });
    TDRXQVQuery q;
    q.SQL.SetText("select 1 as X");
    Debug_Mode = 0;
    Debug_Show_Query(q);
    EXPECT_EQ(msgs.lines, QStringList{"DB#0:select 1 as X"});
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(mode_inside, -1);
    EXPECT_EQ(Debug_Mode, 0);

    In_Service_Mode = true;
    Debug_Show_Query(q);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(Log_Messages(env.General_Log()), QStringList{"Msg in Service Mode:DB#0:select 1 as X"});

    Debug_Mode = 1000;
    Debug_Show_Query(q);
    EXPECT_EQ(Log_Messages(env.General_Log()).size(), 1);
    Debug_Mode = -1;
    // The hook refers to locals of this test and must not outlive them.
    Set_Debug_Query_Window_Hook({});
}
