#include "foundation/db/query.h"
#include "foundation/util/debug_services.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(DebugServices, LevelsShownByTheDebugMode)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture msgs;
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

TEST(DebugServices, QueryTraceLineAlwaysWindowOnlyOnTheDesktop)
{
    TDb_Env env;
    TMessage_Capture msgs;
    int windows = 0;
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
    Set_Debug_Query_Window_Hook({});
}

TEST(DebugServices, TimeStampNumbers)
{
    struct { int scale; TDateTime moment; int stamp; } cases[] = {
        {1000000, 45723 + 0.5, 23500000},
        {100000, 45700 + 0.25, 25000},
        {1000000, 45799 + 0.99999, 99999990},
        {100000, 0.5, 50000},
        {2, 45701 + 0.25, 2},     // 2.5 -> 2
        {2, 45701 + 0.75, 4},     // 3.5 -> 4
    };
    for (const auto& c : cases) EXPECT_EQ(Time_Stamp_Number(c.scale, c.moment), c.stamp) << c.moment;
}

TEST(DebugServices, OpenInExplorer)
{
    TTemp_Env env;
    env.Write_File("sub/a.txt", "x");
    QStringList opened;
    Set_Open_Path_Hook([&](const QString& p) {
        opened << p;
        return true;
    });
    EXPECT_FALSE(Open_In_Explorer(env.Path("nothing")));
    EXPECT_FALSE(Open_In_Explorer("  "));
    EXPECT_TRUE(Open_In_Explorer(" " + env.Path("SUB") + " "));
    EXPECT_TRUE(Open_In_Explorer(env.Path("sub/A.TXT")));
    EXPECT_EQ(opened, (QStringList{env.Path("sub"), env.Path("sub/a.txt")}));
    Set_Open_Path_Hook({});
    EXPECT_EQ(Get_Keyboard_Layout_Name(), "");
}

// A relative name is handed on as an absolute path: a name beginning with "-" never reaches the
// desktop handler as an option, and blanks and quotes stay part of the one argument.
TEST(DebugServices, OpenInExplorerHandsOnAbsolutePaths)
{
    TTemp_Env env;
    env.Write_File("-h", "x");
    env.Write_File("--help/x.log", "x");
    env.Write_File("a b 'c\" &DATE.log", "x");
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(env.Path("")));
    QStringList opened;
    Set_Open_Path_Hook([&](const QString& p) {
        opened << p;
        return true;
    });
    const struct {
        const char* stored;
        const char* want;
    } cases[] = {
        {.stored = "-h", .want = "-h"},
        {.stored = " --help ", .want = "--help"},
        {.stored = "--HELP/X.LOG", .want = "--help/x.log"},
        {.stored = "./-h", .want = "-h"},
        {.stored = "a b 'c\" &DATE.log", .want = "a b 'c\" &DATE.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        opened.clear();
        EXPECT_TRUE(Open_In_Explorer(QString::fromUtf8(c.stored)));
        EXPECT_EQ(opened, QStringList{QDir::cleanPath(env.Path(QString::fromUtf8(c.want)))});
    }
    Set_Open_Path_Hook({});
    QDir::setCurrent(saved);
}
