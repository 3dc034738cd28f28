#include "foundation/util/debug_services.h"
#include "foundation/util/date_time.h"

#include "tests/support/fake_opener.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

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
    EXPECT_EQ(Open_In_Explorer(env.Path("nothing"), nullptr, {}), "no such file or folder");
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

namespace {

// What the request answers at once ("now: ..."), else what xdg-open's end answers.
QString Answer_Of(const QString& path)
{
    QObject context;
    QEventLoop loop;
    std::optional<QString> ended;
    const QString now = Open_In_Explorer(path, &context, [&](const QString& failure) {
        ended = failure;
        loop.quit();
    });
    if (!now.isEmpty()) return "now: " + now;
    // Only a hung opener reaches the guard: it fails the test instead of the run.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!ended) loop.exec();
    return ended.value_or("no answer");
}

}  // namespace

// Without a hook xdg-open opens the path; its exit status tells whether a program took it.
TEST(DebugServices, OpenInExplorerReadsTheOpenersExitStatus)
{
    TTemp_Env env;
    env.Write_File("a.txt", "x");
    const QString file = env.Path("a.txt");
    const QString folder = QFileInfo(file).absolutePath();
    const struct {
        const char* what;
        QByteArray ending = {};  // of the fake xdg-open, none: no xdg-open on the PATH
        QString want;
        QStringList want_opened = {};  // what xdg-open was given, in order
    } cases[] = {
        {.what = "opened", .ending = "exit 0", .want = "", .want_opened = {file}},
        {.what = "no handler", .ending = "exit 3",
         .want = "no program opens it here (xdg-open exit code 3); nor its folder", .want_opened = {file, folder}},
        {.what = "no handler for the file, its folder opened", .ending = "[ -d \"$1\" ] && exit 0; exit 3",
         .want = "", .want_opened = {file, folder}},
        {.what = "the program failed", .ending = "[ -d \"$1\" ] && exit 3; exit 4",
         .want = "the program that opens it failed (xdg-open exit code 4); nor its folder",
         .want_opened = {file, folder}},
        {.what = "killed", .ending = "kill -KILL $$",
         .want = "no program opens it here (xdg-open ended by a signal); nor its folder",
         .want_opened = {file, folder}},
        {.what = "no xdg-open", .want = "now: no program opens it here (xdg-open is missing, package xdg-utils)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TFake_Opener opener(env.Path(QString::fromLatin1(c.what)), c.ending);
        EXPECT_EQ(Answer_Of(file), c.want);
        EXPECT_EQ(opener.Opened(), c.want_opened);
    }
    // A folder no program opens has nothing to fall back on.
    {
        const TFake_Opener opener(env.Path("folder"), "exit 3");
        EXPECT_EQ(Answer_Of(folder), "no program opens it here (xdg-open exit code 3)");
        EXPECT_EQ(opener.Opened(), QStringList{folder});
    }
    const TFake_Opener opener(env.Path("unused"), "exit 0");
    EXPECT_EQ(Answer_Of(env.Path("nothing")), "now: no such file or folder");
    EXPECT_TRUE(opener.Opened().isEmpty());
}
