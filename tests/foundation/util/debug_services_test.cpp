#include "foundation/util/debug_services.h"
#include "foundation/util/date_time.h"

#include "tests/support/temp_env.h"

#include <QDir>
#include <gtest/gtest.h>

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
