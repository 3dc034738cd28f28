#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/app_info.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/format_settings.h"

#include "tests/support/c_locale.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const TDateTime At_090503007 = Encode_Date_Time(2025, 3, 5, 9, 5, 3, 7);

void Write_Lines(const QString& path, int count, const QString& prefix = QStringLiteral("old"))
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray all;
    for (int i = 1; i <= count; ++i) all += (prefix + QString::number(i) + '\n').toUtf8();
    f.write(all);
}

struct stat Stat_Of(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// Makes a file append-only for the guard's life (root on a file system that offers it).
class TAppend_Only {
public:
    explicit TAppend_Only(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_APPEND_FL;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~TAppend_Only() { Clear(); if (fd_ >= 0) ::close(fd_); }
    bool Set() const { return set_; }
    void Clear()
    {
        int flags = 0;
        if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_APPEND_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        set_ = false;
    }

private:
    int fd_;
    bool set_ = false;
};

// Runs with another working folder, for paths relative to it.
class TCurrent_Dir {
public:
    explicit TCurrent_Dir(const QString& dir) : old_(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~TCurrent_Dir() { QDir::setCurrent(old_); }

private:
    QString old_;
};

}  // namespace

TEST(Logs, DefaultFilesBesideTheExecutableAndCategoriesNowhere)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    Write_Err_Log("bad", 7);
    Write_Log("hello");
    Write_Log("to category", "COMMREQ");
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{"bad Code : 7"});
    EXPECT_EQ(Log_Messages(env.General_Log()), QStringList{"hello"});
    EXPECT_EQ(QDir(env.Dir()).entryList(QDir::Files).size(), 3);  // INI and the two logs
}

TEST(Logs, LineFormatsWithUnpaddedTime)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\nLOG_COMMREQ=" + env.Path("comm.log").toUtf8() + "\n");
    Version_Text = "V 1.2";
    TManual_Clock clock(At_090503007);
    Write_Err_Log("failed", 9997);
    Write_Log("plain");
    Write_Log("with category", "COMMREQ");
    EXPECT_EQ(env.Error_Log(), QStringList{"05/03/2025 9:5:3.7->failed Code : 9997"});
    EXPECT_EQ(env.General_Log(),
              (QStringList{"Created by :" + env.Exe_Path() + " V 1.2", "WOLK$05/03/2025 9:5:3.7:->plain"}));
    EXPECT_EQ(env.Read_Lines("comm.log").last(), "WOLK$05/03/2025 9:5:3.7:COMMREQ->with category");
}

// The error log is kept open between lines: a log moved or deleted meanwhile is created
// again, and the moved one keeps only its own lines.
TEST(Logs, ErrorLogMovedOrDeletedBetweenLines)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    Write_Err_Log("one", 1);
    ASSERT_TRUE(QFile::rename(env.Path("DRX_ERR.LOG"), env.Path("old.log")));
    Write_Err_Log("two", 2);
    EXPECT_EQ(Log_Messages(env.Read_Lines("old.log")), QStringList{"one Code : 1"});
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{"two Code : 2"});
    ASSERT_TRUE(QFile::remove(env.Path("DRX_ERR.LOG")));
    Write_Err_Log("three", 3);
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{"three Code : 3"});
}

// Kept open or not, the error log goes where its path names now: a file put in its place or
// a path set while the server runs gets the next line.
TEST(Logs, ErrorLogReplacedOrItsPathChangedBetweenLines)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    Write_Err_Log("one", 1);
    env.Write_File("new.log", "");
    ASSERT_EQ(std::rename(QFile::encodeName(env.Path("new.log")).constData(),
                          QFile::encodeName(env.Path("DRX_ERR.LOG")).constData()), 0);
    Write_Err_Log("two", 2);
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{"two Code : 2"});
    Put_INI("GENERAL", "LOG_DRX_ERR", env.Path("other.log"));
    Write_Err_Log("three", 3);
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{"two Code : 2"});
    EXPECT_EQ(Log_Messages(env.Read_Lines("other.log")), QStringList{"three Code : 3"});

    // A dated log past midnight.
    Put_INI("GENERAL", "LOG_DRX_ERR", env.Path("err_&DATE.log"));
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 23, 59, 59));
    const int day = Day_Number(Now());
    Write_Err_Log("late", 4);
    clock.Advance_Secs(2);
    Write_Err_Log("early", 5);
    EXPECT_EQ(Log_Messages(env.Read_Lines(QStringLiteral("err_%1.log").arg(day))), QStringList{"late Code : 4"});
    EXPECT_EQ(Log_Messages(env.Read_Lines(QStringLiteral("err_%1.log").arg(day + 1))), QStringList{"early Code : 5"});
}

// The error log is created with the permissions of every other log (what the umask leaves
// of read and write for all), so that others of the group may add to it.
TEST(Logs, ErrorLogCreatedWithTheModeOfTheOtherLogs)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    const mode_t old_mask = ::umask(002);
    Write_Err_Log("bad", 1);
    Write_Log("hello");
    ::umask(old_mask);
    EXPECT_EQ(Stat_Of(env.Path("DRX_ERR.LOG")).st_mode & 0777, 0664u);
    EXPECT_EQ(Stat_Of(env.Path("DRX_log.LOG")).st_mode & 0777, 0664u);
}

// An error log that cannot be opened is reported with the error worded as QFile words it for
// every other log, whatever language the C library speaks.
TEST(Logs, ErrorLogThatCannotBeOpenedIsReportedInTheWordsOfTheOtherLogs)
{
    TScoped_C_Locale locale(Comma_Locale);
    if (!locale.Active()) GTEST_SKIP() << Comma_Locale << " is not installed";
    TTemp_Env env;
    env.Write_File("blocker", "a file where a folder should be");
    const QString log = env.Path("blocker/e.log");
    env.Write_Ini("[GENERAL]\nLOG_DRX_ERR=" + log.toUtf8() + "\n");
    TMessage_Capture msgs;
    Write_Err_Log("lost", 1);
    QFile f(log);
    ASSERT_FALSE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    EXPECT_EQ(msgs.lines, QStringList{"Error on log into: " + log + " ,Error: " + f.errorString()});
}

// A log whose folder is missing, at start or after it was removed, is written once the folder
// is made (existing parts matched in any letters, missing ones spelled as set). A log that
// cannot be written gives standard error its line, one a minute per file.
TEST(Logs, FolderMissingRemovedOrBlocked)
{
    struct TCase {
        const char* name;
        const char* setting;  // the folder of the three logs, as the INI spells it
        std::function<void(const TTemp_Env&)> before = {};
        std::function<void(const TTemp_Env&)> between = {};  // after the first line of each log
        const char* folder = "";                              // where the logs are then
        QStringList want_lines = {};                          // of each log
        int want_stderr = 0;                                  // lines per log
    };
    const QStringList all{"one", "two", "three"};
    const TCase cases[] = {
        {.name = "missing at start", .setting = "run/logs", .folder = "run/logs", .want_lines = all},
        {.name = "removed while running",
         .setting = "run/logs",
         .between = [](const TTemp_Env& env) { ASSERT_TRUE(QDir(env.Path("run")).removeRecursively()); },
         .folder = "run/logs",
         .want_lines = {"two", "three"}},
        {.name = "a part there in other letters",
         .setting = "run/Logs",
         .before = [](const TTemp_Env& env) { ASSERT_TRUE(QDir(env.Dir()).mkdir("RUN")); },
         .folder = "RUN/Logs",
         .want_lines = all},
        {.name = "a file in the folder's place",
         .setting = "run/logs",
         .before = [](const TTemp_Env& env) { env.Write_File("run/logs", "a file"); },
         .folder = "run/logs",
         .want_stderr = 2},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        const QString setting = env.Path(c.setting);
        env.Write_Ini("[GENERAL]\nLOG_DRX_ERR=" + setting.toUtf8() + "/DRX_ERR.LOG\nLOG_DRX_QV=" +
                      setting.toUtf8() + "/DRX_log.LOG\nLOG_WOLK=" + setting.toUtf8() + "/WOLK.LOG\n");
        In_Service_Mode = true;
        Run_As_Service = true;
        if (c.before) c.before(env);
        TManual_Clock clock(At_090503007);
        ::testing::internal::CaptureStderr();
        for (int round = 0; round < all.size(); ++round) {
            if (round == 1 && c.between) c.between(env);
            Write_Err_Log(all[round], 1);
            Write_Log(all[round]);
            Write_Log(all[round], "WOLK");
            clock.Advance_Secs(31);  // the third round is 62 s after the first
        }
        const QStringList journal =
            QString::fromLocal8Bit(::testing::internal::GetCapturedStderr()).split('\n', Qt::SkipEmptyParts);

        QStringList want_err;
        for (const QString& l : c.want_lines) want_err << l + " Code : 1";
        const QString dir = QString(c.folder) + '/';
        EXPECT_EQ(Log_Messages(env.Read_Lines(dir + "DRX_ERR.LOG")), want_err) << c.name;
        EXPECT_EQ(Log_Messages(env.Read_Lines(dir + "DRX_log.LOG")), c.want_lines) << c.name;
        EXPECT_EQ(Log_Messages(env.Read_Lines(dir + "WOLK.LOG")), c.want_lines) << c.name;
        EXPECT_EQ(QDir(env.Dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2) << c.name;

        EXPECT_EQ(journal.size(), 3 * c.want_stderr) << c.name << journal.join('\n').toStdString();
        const auto lines_of = [&](const char* log) {
            QStringList lines;
            for (const QString& l : journal)
                if (l.startsWith("Error on log into: " + env.Path(dir + log) + " ,Error: ")) lines << l;
            return lines;
        };
        for (const char* log : {"DRX_ERR.LOG", "DRX_log.LOG", "WOLK.LOG"})
            EXPECT_EQ(lines_of(log).size(), c.want_stderr) << c.name << " " << log;
        if (c.want_stderr == 0) continue;
        const QStringList err_lines = lines_of("DRX_ERR.LOG");
        EXPECT_EQ(journal.first(), err_lines.first());
        EXPECT_TRUE(err_lines.first().endsWith(" ,Line: 05/03/2025 9:5:3.7->one Code : 1")) << err_lines.first().toStdString();
        EXPECT_TRUE(err_lines.last().endsWith("->three Code : 1 ,Not written before it: 1")) << err_lines.last().toStdString();
        EXPECT_TRUE(lines_of("WOLK.LOG").first().endsWith(":WOLK->one")) << lines_of("WOLK.LOG").first().toStdString();
    }
}

TEST(Logs, EscapingOfTheGeneralLogOnly)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    const QString text = QString::fromUtf8("a\r\nb\tc{d} z~ ש");
    EXPECT_EQ(Escape_Log_Text(text), "a<13><10>b<9>c<123>d<125> z<126> <1513>");
    Write_Log(text);
    Write_Err_Log(text, 1);
    EXPECT_EQ(Log_Messages(env.General_Log()).last(), "a<13><10>b<9>c<123>d<125> z<126> <1513>");
    // The error log keeps the text, in the ANSI code page.
    EXPECT_TRUE(env.Read_File("DRX_ERR.LOG").contains(QByteArray("a\r\nb\tc{d} z~ \xF9")));
}

TEST(Logs, DatedFilesAndTheDeletionWindow)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\nLOG_DRX_QV=" + env.Path("gen_&DATE.log").toUtf8() +
                  "\nLOG_HISTORY=30\nLOG_MAX_LINES=1\n");
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 8, 0, 0));
    const int today = Day_Number(Now());
    auto name = [&](int day) { return env.Path(QStringLiteral("gen_%1.log").arg(day)); };
    for (int day : {today - 29, today - 30, today - 80, today - 130, today - 131}) Write_Lines(name(day), 3);

    Write_Log("first of the day");
    EXPECT_TRUE(QFileInfo::exists(name(today - 29)));
    EXPECT_FALSE(QFileInfo::exists(name(today - 30)));
    EXPECT_FALSE(QFileInfo::exists(name(today - 80)));
    EXPECT_FALSE(QFileInfo::exists(name(today - 130)));
    EXPECT_TRUE(QFileInfo::exists(name(today - 131)));
    const QStringList lines = env.Read_Lines(QStringLiteral("gen_%1.log").arg(today));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Created by :"));

    // Dated files are never trimmed, whatever LOG_MAX_LINES says.
    Write_Log("second");
    Write_Log("third");
    EXPECT_EQ(env.Read_Lines(QStringLiteral("gen_%1.log").arg(today)).size(), 4);
}

TEST(Logs, TrimmingCases)
{
    struct TCase {
        const char* ini;
        int lines_before;
        int lines_kept;  // of the old lines, before the new one is appended
    };
    const TCase cases[] = {
        {"", 150001, 127500},
        {"", 150000, 150000},
        {"LOG_MAX_LINES=10\nLOG_TRIM_EXTRA_PERCENT=100\n", 11, 5},
        {"LOG_MAX_LINES=10\nLOG_TRIM_EXTRA_PERCENT=250\n", 11, 5},
        {"LOG_MAX_LINES=10\nLOG_TRIM_EXTRA_PERCENT=0\n", 12, 10},
        {"LOG_MAX_LINES=10\nLOG_TRIM_EXTRA_PERCENT=-5\n", 12, 10},
        {"LOG_MAX_LINES=1\nLOG_TRIM_EXTRA_PERCENT=100\n", 3, 1},
        {"LOG_MAX_LINES=0\n", 50, 50},
    };
    for (const TCase& c : cases) {
        TTemp_Env env;
        env.Write_Ini(QByteArray("[GENERAL]\n") + c.ini);
        Write_Lines(env.Path("DRX_log.LOG"), c.lines_before);
        Write_Log("new");
        const QStringList lines = env.General_Log();
        ASSERT_EQ(lines.size(), c.lines_kept + 1) << c.ini << c.lines_before;
        EXPECT_EQ(lines.first(), QStringLiteral("old%1").arg(c.lines_before - c.lines_kept + 1));
        EXPECT_TRUE(lines.last().endsWith("->new"));
    }
}

TEST(Logs, TrimmingKeepsTheRuleAcrossManyWritesAndOutsideChanges)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\nLOG_MAX_LINES=10\nLOG_TRIM_EXTRA_PERCENT=50\n");
    // Reference: before each write, more than 10 lines -> keep the newest 5.
    QStringList model;
    for (int i = 1; i <= 40; ++i) {
        if (i == 17) {
            // Another writer appends two lines behind our back.
            QFile f(env.Path("DRX_log.LOG"));
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("outside1\noutside2\n");
            f.close();
            model << "outside1" << "outside2";
        }
        if (model.size() > 10) model = model.mid(model.size() - 5);
        Write_Log(QStringLiteral("line %1").arg(i));
        if (model.isEmpty()) model << "header";
        model << QStringLiteral("line %1").arg(i);
        const QStringList lines = env.General_Log();
        ASSERT_EQ(lines.size(), model.size()) << i;
        EXPECT_EQ(lines.last().section("->", 1), model.last());
    }
}

TEST(Logs, OutOfMemoryEndsTheService)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TManual_Clock clock(At_090503007);
    Run_As_Service = true;
    EXPECT_EXIT(Write_Err_Log("EOutOfMemory: Out of memory", 5), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(env.Error_Log(), (QStringList{"05/03/2025 9:5:3.7->EOutOfMemory: Out of memory Code : 5",
                                            "05/03/2025 9:5:3.7->Restart service Code : 8999",
                                            "05/03/2025 9:5:3.7->Exit Service, Code = 1 Code : 1"}));
    EXPECT_EQ(Log_Messages(env.General_Log()), (QStringList{"Restart service", "Exit Service, Code = 1"}));
}

TEST(Logs, OutOfMemoryRestartsTheDesktopWithTheSameArguments)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    env.Write_File("QV_WOLK", "");  // the executable must exist
    const QStringList args{"/W", "/path with blanks/my.ini"};
    Set_Command_Line_Params(args);
    QString seen_program;
    QStringList seen_args;
    Set_Start_Program_Hook([&](const QString& program, const QStringList& a) -> qint64 {
        seen_program = program;
        seen_args = a;
        return program == env.Exe_Path() && a == args ? 4242 : 0;
    });
    EXPECT_EXIT({ Write_Err_Log("Out of memory", 1); std::_Exit(3); }, ::testing::ExitedWithCode(0), "");

    // When the new instance cannot be started, this one carries on.
    Set_Start_Program_Hook([](const QString&, const QStringList&) -> qint64 { return 0; });
    Write_Err_Log("Out of memory", 1);
    EXPECT_EQ(Restart_Program(), 0);
    EXPECT_EQ(Log_Messages(env.Error_Log()).mid(0, 2),
              (QStringList{"Out of memory Code : 1", "Restart service Code : 8999"}));
}

TEST(OperatorMessages, BoxBeforeServiceModeThenLogLine)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    QStringList boxes;
    Set_Message_Box_Hook([&](const QString& t) { boxes << t; });
    Show_Or_Log_Msg("one");
    In_Service_Mode = true;
    Show_Or_Log_Msg("two");
    EXPECT_EQ(boxes, QStringList{"one"});
    EXPECT_EQ(Log_Messages(env.General_Log()), QStringList{"Msg in Service Mode:two"});
}

TEST(OperatorMessages, UnwritableGeneralLogDoesNotLoop)
{
    TTemp_Env env;
    env.Write_File("blocker", "a file where a folder should be");
    env.Write_Ini("[GENERAL]\nLOG_DRX_QV=" + env.Path("blocker/x.log").toUtf8() +
                  "\nLOG_DRX_ERR=" + env.Path("blocker/e.log").toUtf8() + "\n");
    In_Service_Mode = true;
    Write_Log("lost");
    Write_Err_Log("lost too", 1);
    SUCCEED();
}

// The tag follows every change of the executable's name and of the title.
TEST(ProgramTag, FromTheExecutableName)
{
    TTemp_Env env;
    struct TStep {
        std::function<void()> change;
        const char* tag;
    };
    const TStep steps[] = {
        {[] { Set_Application_Exe_Name("/opt/qv/QV_WOLK"); }, "WOLK"},
        {[] { Set_Application_Exe_Name("C:/Prog/QV_Plant.EXE"); }, "Plant"},
        {[] { Set_Application_Exe_Name("/opt/qv/server"); }, "server"},
        {[] { Set_Application_Title("QV - Head office APP Server"); }, "QV - Head office APP Server"},
        {[] { Set_Application_Title("Other"); }, "Other"},
        {[] { Reset_Application_Title(); }, "server"},
        {[] { Set_Application_Exe_Name("/opt/qv/qv_wolk.exe"); }, "wolk"},
    };
    for (const TStep& step : steps) {
        step.change();
        EXPECT_EQ(Program_Tag(), step.tag);
    }
}

// The date and time of a line as the short date format and the unpadded fields give them, for
// moments at the ends of days and rounded into the next day, before 1899-12-30, and after each
// change of the format settings, also of a format that writes the time itself.
TEST(Logs, TimeTextAsTheFormatsGiveIt)
{
    TTemp_Env env;
    const auto reference = [](TDateTime dt) {
        int h, n, s, z;
        Decode_Time(dt, h, n, s, z);
        return Date_To_Str(dt) + ' ' + QString::number(h) + ':' + QString::number(n) + ':' +
               QString::number(s) + '.' + QString::number(z);
    };
    const TDateTime day = Encode_Date(2025, 3, 30);
    const TDateTime moments[] = {
        day,
        day + Encode_Time(9, 5, 3, 7),
        day + Encode_Time(23, 59, 59, 999),
        day + 1 - 0.4 / MSecs_Per_Day,  // rounds to midnight of the next day
        day + 1 - 0.6 / MSecs_Per_Day,
        day + 1,
        day + Encode_Time(12, 0, 0, 0),
        0,
        -1.25,
        -600000.5,
        Encode_Date_Time(2024, 2, 29, 13, 1, 0, 100),
    };
    struct TFormats {
        const char* short_date;
        QChar date_separator, time_separator;
    };
    const TFormats formats[] = {
        {"dd/mm/yyyy", '/', ':'},
        {"dd/mm/yyyy", '.', ':'},
        {"d/m/yy", '-', ':'},
        {"yyyy:mm:dd", '/', '.'},
        {"ddd d mmmm yyyy", '/', ':'},
        {"dd/mm/yyyy hh:nn", '/', ':'},
        {"dd/mm/yyyy ampm", '/', ':'},
        {"'day' dd", '/', ':'},
        {"dddddd", '/', ':'},
        {"dd/mm/yyyy", '/', ':'},
    };
    for (const TFormats& f : formats) {
        Format_Settings().ShortDateFormat = QString::fromLatin1(f.short_date);
        Format_Settings().DateSeparator = f.date_separator;
        Format_Settings().TimeSeparator = f.time_separator;
        for (int pass = 0; pass < 2; ++pass)
            for (const TDateTime dt : moments)
                EXPECT_EQ(Log_Time_Text(dt), reference(dt)) << f.short_date << ' ' << dt;
    }
    Format_Settings().ShortDateFormat = QStringLiteral("mm-dd-yyyy");
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 23, 59, 59, 500));
    Write_Log("late");
    clock.Advance_Ms(500);
    Write_Log("early");
    EXPECT_EQ(env.General_Log().mid(1),
              (QStringList{"WOLK$03-05-2025 23:59:59.500:->late", "WOLK$03-06-2025 0:0:0.0:->early"}));
}

// A log's path set, changed or removed in the INI while the server runs takes the next line,
// for the general log and for a category.
TEST(Logs, ConfiguredPathsFollowTheIni)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    Write_Log("nowhere", "COMMREQ");
    Write_Log("general");
    Put_INI("GENERAL", "LOG_COMMREQ", env.Path("comm.log"));
    Put_INI("GENERAL", "LOG_DRX_QV", env.Path("gen.log"));
    Write_Log("request", "COMMREQ");
    Write_Log("moved");
    Put_INI("GENERAL", "LOG_COMMREQ", "*");
    Put_INI("GENERAL", "LOG_DRX_QV", "*");
    Write_Log("nowhere again", "COMMREQ");
    Write_Log("back");
    EXPECT_EQ(Log_Messages(env.Read_Lines("comm.log")), QStringList{"request"});
    EXPECT_EQ(Log_Messages(env.Read_Lines("gen.log")), QStringList{"moved"});
    EXPECT_EQ(Log_Messages(env.General_Log()), (QStringList{"general", "back"}));
    // The default log follows the executable's folder.
    QDir(env.Dir()).mkdir("bin");
    Set_Application_Exe_Name(env.Path("bin/QV_WOLK"));
    Write_Log("beside");
    EXPECT_EQ(Log_Messages(env.Read_Lines("bin/DRX_log.LOG")), QStringList{"beside"});
    EXPECT_EQ(General_Log_File_Name(), env.Path("bin/DRX_log.LOG"));
    EXPECT_EQ(Error_Log_File_Name(), env.Path("bin/DRX_ERR.LOG"));
}

TEST(Logs, ConfiguredPathsAsTheGeneralLogResolvesThem)
{
    TTemp_Env env;
    TCurrent_Dir cwd(env.Dir());
    // "C:x.lg" names x.lg in the working folder of drive C; "C:\x" is four characters.
    env.Write_Ini("[GENERAL]\nLOG_DRX_ERR=" + env.Path("err_&DATE.log").toUtf8() +
                  "\nLOG_DRX_QV=C:gen.lg\nLOG_COMMREQ=C:com.lg\nLOG_SHORT=C:\\x\n");
    TManual_Clock clock(At_090503007);
    Write_Err_Log("failed", 5);
    Write_Log("general");
    Write_Log("request", "COMMREQ");
    Write_Log("nowhere", "SHORT");
    EXPECT_EQ(env.Read_Lines(QStringLiteral("err_%1.log").arg(Day_Number(Now()))),
              QStringList{"05/03/2025 9:5:3.7->failed Code : 5"});
    EXPECT_EQ(Log_Messages(env.Read_Lines("gen.lg")), QStringList{"general"});
    EXPECT_EQ(Log_Messages(env.Read_Lines("com.lg")), QStringList{"request"});
    EXPECT_EQ(QDir(env.Dir()).entryList(QDir::Files).size(), 4);  // INI and the three logs
}

TEST(Logs, TrimRewritesInPlaceInAFolderThatCannotBeWritten)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\nLOG_MAX_LINES=10\nLOG_TRIM_EXTRA_PERCENT=50\n");
    const QString log = env.Path("DRX_log.LOG");
    Write_Lines(log, 11);
    ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), 0640), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(log).constData(), 4321, 4322), 0);
    }
    const struct stat before = Stat_Of(log);
    ASSERT_EQ(::chmod(QFile::encodeName(env.Dir()).constData(), 0555), 0);

    TMessage_Capture msgs;
    Write_Log("new");
    ::chmod(QFile::encodeName(env.Dir()).constData(), 0755);

    EXPECT_TRUE(msgs.lines.isEmpty()) << msgs.lines.join('|').toStdString();
    const QStringList lines = env.General_Log();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.first(), "old7");
    const struct stat after = Stat_Of(log);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST(Logs, TrimThatCannotRewriteIsReportedOnce)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\nLOG_MAX_LINES=10\nLOG_TRIM_EXTRA_PERCENT=50\n");
    const QString log = env.Path("DRX_log.LOG");
    Write_Lines(log, 11);
    TAppend_Only append_only(log);
    if (!append_only.Set()) GTEST_SKIP() << "no append-only files here";

    TMessage_Capture msgs;
    for (int i = 1; i <= 3; ++i) Write_Log(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(msgs.lines, QStringList{"Error on log into: " + log + " ,Error: " + QString::fromLocal8Bit(strerror(EPERM))});
    EXPECT_EQ(env.General_Log().size(), 14);

    // Once the file can be rewritten, a later write trims it again.
    append_only.Clear();
    for (int i = 4; i <= 8; ++i) Write_Log(QStringLiteral("line %1").arg(i));
    const QStringList lines = env.General_Log();
    EXPECT_LE(lines.size(), 11);
    EXPECT_EQ(Log_Messages(lines).last(), "line 8");
    EXPECT_EQ(msgs.lines.size(), 1);
}

// Each log stays open between lines; whatever happens to its file meanwhile, the next line goes
// to the file at its path (made again, with its header, when it is missing), and the file that
// was open keeps only the lines written before.
TEST(Logs, OpenLogsFollowTheirPath)
{
    struct TCase {
        const char* name;
        std::function<void(const TTemp_Env&, const QString& file)> between;
        QStringList want_moved;  // the lines of moved.log, when it is made
        QStringList want_now;    // of the file at the path, after the second line
    };
    const auto replace = [](const TTemp_Env& env, const QString& file) {
        env.Write_File("new.log", "put in place\n");
        ASSERT_EQ(std::rename(QFile::encodeName(env.Path("new.log")).constData(),
                              QFile::encodeName(env.Path(file)).constData()), 0);
    };
    const TCase cases[] = {
        {.name = "deleted",
         .between = [](const TTemp_Env& env, const QString& file) { ASSERT_TRUE(QFile::remove(env.Path(file))); },
         .want_now = {"Created by :", "two"}},
        {.name = "moved away",
         .between = [](const TTemp_Env& env, const QString& file) {
             ASSERT_TRUE(QFile::rename(env.Path(file), env.Path("moved.log")));
         },
         .want_moved = {"Created by :", "one"},
         .want_now = {"Created by :", "two"}},
        {.name = "replaced", .between = replace, .want_now = {"put in place", "two"}},
        {.name = "emptied",
         .between = [](const TTemp_Env& env, const QString& file) { env.Write_File(file, ""); },
         .want_now = {"two"}},
    };
    for (const char* file : {"DRX_log.LOG", "wolk.log"}) {
        for (const TCase& c : cases) {
            TTemp_Env env;
            env.Write_Ini("[GENERAL]\nLOG_WOLK=" + env.Path("wolk.log").toUtf8() + "\n");
            const QString category = QString(file) == "wolk.log" ? QStringLiteral("WOLK") : QString();
            Write_Log("one", category);
            c.between(env, file);
            Write_Log("two", category);
            const auto shown = [](const QStringList& lines) {
                QStringList out;
                for (const QString& l : lines) out << (l.startsWith("Created by :") ? "Created by :" : l.contains("->") ? l.section("->", 1) : l);
                return out;
            };
            EXPECT_EQ(shown(env.Read_Lines(file)), c.want_now) << c.name << " " << file;
            if (!c.want_moved.isEmpty()) EXPECT_EQ(shown(env.Read_Lines("moved.log")), c.want_moved) << c.name << " " << file;
        }
    }
}

// A dated log kept open goes to the next day's file with the first line after midnight, which
// also removes the file of the day that has just left the history.
TEST(Logs, DatedLogKeptOpenChangesFileAtMidnight)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\nLOG_DRX_QV=" + env.Path("gen_&DATE.log").toUtf8() + "\nLOG_HISTORY=2\n");
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 23, 59, 59));
    const int day = Day_Number(Now());
    auto name = [](int d) { return QStringLiteral("gen_%1.log").arg(d); };
    Write_Lines(env.Path(name(day - 1)), 1);
    Write_Log("late");
    Write_Log("later");
    clock.Advance_Secs(2);
    Write_Log("early");
    EXPECT_EQ(Log_Messages(env.Read_Lines(name(day))), (QStringList{"late", "later"}));
    const QStringList next = env.Read_Lines(name(day + 1));
    ASSERT_EQ(next.size(), 2);
    EXPECT_TRUE(next[0].startsWith("Created by :"));
    EXPECT_EQ(Log_Messages(next), QStringList{"early"});
    EXPECT_FALSE(QFileInfo::exists(env.Path(name(day - 1))));
}

// The line count kept for the size limit follows our own lines without reading the file, and
// the file is read again only when it changed behind our back: the trim comes at the line the
// rule gives, also for a log that existed before with lines of its own.
TEST(Logs, TrimComesAtTheCountedLine)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\nLOG_MAX_LINES=20\nLOG_TRIM_EXTRA_PERCENT=50\n");
    Write_Lines(env.Path("DRX_log.LOG"), 7);
    // 7 + 14 lines: the limit is passed with the 14th; the 15th finds 21 and keeps the newest 10.
    for (int i = 1; i <= 14; ++i) Write_Log(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(env.General_Log().size(), 21);
    EXPECT_EQ(env.General_Log().first(), "old1");
    Write_Log("line 15");
    QStringList lines = env.General_Log();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines.first().endsWith("->line 5"));
    EXPECT_TRUE(lines.last().endsWith("->line 15"));
    // A file grown by another writer is counted again: 21 lines again.
    QFile f(env.Path("DRX_log.LOG"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray("outside\n").repeated(10));
    f.close();
    Write_Log("line 16");
    lines = env.General_Log();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.first(), "outside");
    EXPECT_TRUE(lines.last().endsWith("->line 16"));
}

// A log that cannot grow (a full disk) is reported for the line that is lost, in both logs;
// the child tells by its exit code what it saw.
TEST(Logs, LogThatCannotGrowIsReported)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    Write_Log("first");
    Write_Err_Log("first", 1);
    const auto write_onto_a_full_disk = [&] {
        TMessage_Capture msgs;
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = std::min(QFileInfo(env.Path("DRX_log.LOG")).size(), QFileInfo(env.Path("DRX_ERR.LOG")).size());
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        Write_Log("lost");
        Write_Err_Log("lost too", 2);
        const QString error = QString::fromLocal8Bit(std::strerror(EFBIG));
        const QStringList want{"Error on log into: " + env.Path("DRX_log.LOG") + " ,Error: " + error,
                               "Error on log into: " + env.Path("DRX_ERR.LOG") + " ,Error: " + error};
        std::_Exit(msgs.lines == want ? 0 : 1);
    };
    EXPECT_EXIT(write_onto_a_full_disk(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Log_Messages(env.General_Log()), QStringList{"first"});
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{"first Code : 1"});
}

// A disk that fills in the middle of a line: the part written goes again, so the next line,
// once there is room, is a line of its own, in both logs.
TEST(Logs, LineCutByAFullDiskLeavesNoPart)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    Write_Log("first");
    Write_Err_Log("first", 1);
    const auto fill_up_mid_line = [&] {
        TMessage_Capture msgs;
        std::signal(SIGXFSZ, SIG_IGN);
        // Room for the line's time and the first letters of its text.
        const auto room_in = [&](const char* file) {
            const rlimit r{rlim_t(QFileInfo(env.Path(file)).size()) + 40, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &r);
        };
        room_in("DRX_log.LOG");
        Write_Log("a line longer than the room left");
        room_in("DRX_ERR.LOG");
        Write_Err_Log("a line longer than the room left", 2);
        const rlimit r{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &r);
        Write_Log("next");
        Write_Err_Log("next", 3);
        std::_Exit(msgs.lines.size() == 2 ? 0 : 1);
    };
    EXPECT_EXIT(fill_up_mid_line(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Log_Messages(env.General_Log()), (QStringList{"first", "next"}));
    EXPECT_EQ(Log_Messages(env.Error_Log()), (QStringList{"first Code : 1", "next Code : 3"}));
}
