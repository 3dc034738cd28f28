/*
 * Starts real shell programs through ExecBatch and Exec_Windows_Program and checks what they leave
 * behind: the script, the batch log beside it, the ExecB log and the error logs. An ini file in a
 * temporary environment sets the batch folder and the ExecB log path. A start returns while its
 * program may still be running, so tests call Wait_For_Started_Programs before they read a
 * program's output or its end entry.
 */
#include "transfer/batch/program_start.h"

#include "foundation/log/operator_messages.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

std::string Text(const QString& s)
{
    return s.toStdString();
}
std::string Text(const QStringList& l)
{
    return l.join(u'\n').toStdString();
}

class ProgramStart : public ::testing::Test {
protected:
    ProgramStart() { Ini(); }
    ~ProgramStart() override
    {
        // Waits first, so that no program is still writing when env is destroyed after this body.
        // The shell path lives outside the fixture and would otherwise carry over into the next
        // test.
        Wait_For_Started_Programs();
        Set_Batch_Shell_Path({});
    }

    // Writes the whole ini file anew, so a second call drops the earlier extra lines. The extra
    // text lands in the [general] section and brings its own line end. The three-argument arg()
    // substitutes in one pass, so a "%" sequence inside a path is not replaced again.
    void Ini(const QString& extra = {}, const QString& location = {})
    {
        env.Write_Ini(u"[general]\nBatch_Location=%1\nLOG_ExecB=%2\n%3"_s
                          .arg(location.isEmpty() ? Folder() : location, env.Path(u"execb.log"_s), extra)
                          .toUtf8());
    }
    QString Folder() const { return env.Path(u"batch"_s); }
    QString In_Folder(const QString& name) const { return Folder() + '/' + name; }
    QString Batch_Log() const { return QString::fromUtf8(env.Read_File(u"batch/QV_BATCH_EXEC_LOG.log"_s)); }
    QStringList ExecB() const { return Log_Messages(env.Read_Lines(u"execb.log"_s)); }
    // A file that cannot be opened reads as empty, so a missing file shows up as a plain mismatch
    // in the comparison.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TTemp_Env env;
};

TEST(BatchFolder, FollowsTheLocationRuleAfterNativePath)
{
    struct Case {
        const char* location;
        const char* want;
    };
    // A missing end slash is added, a drive prefix is dropped and backslashes become slashes.
    // Values without a separator and the bare drive root give "/vomrak/".
    const Case cases[] = {
        {.location = "run/batch", .want = "run/batch/"},
        {.location = "run/batch/", .want = "run/batch/"},
        {.location = "C:\\x", .want = "/x/"},
        {.location = "C:\\x\\", .want = "/x/"},
        {.location = "C:\\", .want = "/vomrak/"},
        {.location = "run", .want = "/vomrak/"},
        {.location = "*", .want = "/vomrak/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Batch_Folder_Of(QString::fromUtf8(c.location)), QString::fromUtf8(c.want)) << c.location;
}

TEST_F(ProgramStart, ScriptHoldsOneShellLinePerProgramInUtf8WithLf)
{
    ExecBatch(9, {u"echo a"_s, u"echo \"it's ü\""_s}, {});
    Wait_For_Started_Programs();

    // Each command appears twice in single quotes, once as text for printf and once for its own
    // /bin/sh -c. A single quote inside is written '\'' : close, escaped quote, reopen. Passing
    // "$0" and "$@" on gives the inner shell the script's path and arguments. The log path comes
    // from $0, so it does not depend on the working directory.
    const QByteArray want =
        "#!/bin/sh\n"
        "L=\"$(dirname -- \"$0\")/QV_BATCH_EXEC_LOG.log\"\n"
        "printf '[%s] Running: %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" 'echo a' >>\"$L\"; "
        "/bin/sh -c 'echo a' \"$0\" \"$@\" >>\"$L\" 2>&1\n"
        "printf '[%s] Running: %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" 'echo \"it'\\''s \xc3\xbc\"' >>\"$L\"; "
        "/bin/sh -c 'echo \"it'\\''s \xc3\xbc\"' \"$0\" \"$@\" >>\"$L\" 2>&1\n";
    EXPECT_EQ(Read(In_Folder(u"DRX_BAT.bat"_s)), want);
    const QString log = Batch_Log();
    EXPECT_TRUE(log.contains(u"] Running: echo a\na\n"_s)) << Text(log);
    EXPECT_TRUE(log.contains(u"] Running: echo \"it's ü\"\nit's ü\n"_s)) << Text(log);
}

TEST_F(ProgramStart, ScriptLinesAndTheStartGoToTheLog)
{
    ExecBatch(9, {u"echo a"_s}, {u"/data"_s, u"5"_s});
    Wait_For_Started_Programs();
    const QStringList lines = ExecB();
    // One entry for the single script line, one for the start with its words joined by a blank,
    // one for the end.
    ASSERT_EQ(lines.size(), 3) << Text(lines);
    EXPECT_TRUE(lines[0].startsWith(u"printf '[%s] Running: %s"_s)) << Text(lines[0]);
    EXPECT_EQ(lines[1], u"*=9P->/data 5"_s);
    EXPECT_TRUE(lines[2].startsWith(u"Program ended: pid "_s)) << Text(lines[2]);
    EXPECT_TRUE(lines[2].contains(u", exit code 0: "_s)) << Text(lines[2]);
}

TEST_F(ProgramStart, ScriptGetsTheNonEmptyWordsAsArguments)
{
    // The empty word is dropped before the arguments are numbered, so "5" arrives as $2 and not as
    // $3.
    ExecBatch(9,
              {u"printf '%s\\n' \"$1\" > \"$(dirname \"$0\")/arg.txt\""_s,
               u"printf '%s\\n' \"$2\" > \"$(dirname \"$0\")/arg2.txt\""_s},
              {u"/data"_s, QString(), u"5"_s});
    Wait_For_Started_Programs();
    EXPECT_EQ(Read(In_Folder(u"arg.txt"_s)), "/data\n");
    EXPECT_EQ(Read(In_Folder(u"arg2.txt"_s)), "5\n");
}

TEST_F(ProgramStart, BrokenLineDoesNotEndTheScript)
{
    // The open quote ends only the inner shell of its own line; the outer script goes on to the
    // next. The message reaches the log through 2>&1, and its wording is that of dash as /bin/sh.
    ExecBatch(9, {u"echo 'oops"_s, u"echo good > \"$(dirname \"$0\")/good.txt\""_s}, {});
    Wait_For_Started_Programs();
    EXPECT_EQ(Read(In_Folder(u"good.txt"_s)), "good\n");
    EXPECT_TRUE(Batch_Log().contains(u"Unterminated quoted string"_s)) << Text(Batch_Log());
}

TEST_F(ProgramStart, NoLinesWriteNothingAndStartNothing)
{
    ExecBatch(9, {}, {u"x"_s});
    EXPECT_FALSE(QFile::exists(In_Folder(u"DRX_BAT.bat"_s)));
    EXPECT_TRUE(ExecB().isEmpty()) << Text(ExecB());
}

TEST_F(ProgramStart, BatchCommandOfFourCharactersOrMoreNamesTheScript)
{
    struct Case {
        QString command;
        QString want_script;
    };
    const Case cases[] = {
        {.command = u"abc"_s, .want_script = In_Folder(u"DRX_BAT.bat"_s)},
        {.command = env.Path(u"own.sh"_s), .want_script = env.Path(u"own.sh"_s)},
    };
    for (const Case& c : cases) {
        Ini(u"Batch_command="_s + c.command + '\n');
        ExecBatch(9, {u"echo ran > \"$(dirname \"$0\")/ran.txt\""_s}, {});
        Wait_For_Started_Programs();
        EXPECT_TRUE(Read(c.want_script).startsWith("#!/bin/sh\n")) << Text(c.command);
        const QString beside = QFileInfo(c.want_script).absolutePath() + u"/ran.txt"_s;
        EXPECT_EQ(Read(beside), "ran\n") << Text(c.command);
        // Both files go before the next case, so that it cannot pass on what this one left.
        QFile::remove(beside);
        QFile::remove(c.want_script);
    }
}

TEST_F(ProgramStart, NewScriptReplacesTheOldFileWithoutChangingItsContent)
{
    QDir().mkpath(Folder());
    const QString script = In_Folder(u"DRX_BAT.bat"_s);
    {
        // The inner scope closes the file, which flushes the text before it is opened again for
        // reading.
        QFile old(script);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("#!/bin/sh\necho old\n");
    }
    // What a shell still reading the old script sees.
    const int running = open(QFile::encodeName(script).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(running, 0);

    ExecBatch(9, {u"echo new"_s}, {});
    Wait_For_Started_Programs();

    char buf[64] = {};
    // The descriptor stays on the old file even after its name points to a new one. Had the script
    // been rewritten in place, this read from offset 0 would return the new text. The 63 bytes
    // asked for are more than the 19 of the old script.
    const ssize_t n = pread(running, buf, sizeof buf - 1, 0);
    close(running);
    EXPECT_EQ(QByteArray(buf, int(n)), "#!/bin/sh\necho old\n");
    EXPECT_TRUE(Read(script).contains("echo new"));
}

TEST_F(ProgramStart, UnstartableShellFailsTheScriptStartWithItsError)
{
    TMessage_Capture messages;
    // The folder "no" does not exist, so starting the shell fails with ENOENT although the script
    // itself can be written.
    Set_Batch_Shell_Path(env.Path(u"no/sh"_s));
    ExecBatch(9, {u"echo a"_s}, {});
    const QString want = u"Executing: * Error: "_s + QString::fromLocal8Bit(std::strerror(ENOENT));
    EXPECT_EQ(messages.lines, QStringList{want});
    EXPECT_EQ(Log_Messages(env.Error_Log()), QStringList{want + u" Code : 985632"_s});
}

TEST_F(ProgramStart, ScriptThatCannotBeWrittenStartsNothing)
{
    // The folder "missing" is never created, so the script cannot be written there. The error
    // carries a different code from that of a failed start.
    Ini(u"Batch_command="_s + env.Path(u"missing/own.sh"_s) + '\n');
    ExecBatch(9, {u"echo a"_s}, {});
    const QStringList errors = Log_Messages(env.Error_Log());
    ASSERT_EQ(errors.size(), 1) << Text(errors);
    EXPECT_TRUE(errors[0].startsWith(u"ExecBatch: "_s + env.Path(u"missing/own.sh"_s) + u" Error: "_s)) << Text(errors[0]);
    EXPECT_TRUE(errors[0].endsWith(u" Code : 985631"_s)) << Text(errors[0]);
    EXPECT_EQ(ExecB().size(), 1) << Text(ExecB());  // the script line only: no start
}

TEST_F(ProgramStart, ProgramEndIsLoggedWithItsExitCodeOrSignal)
{
    struct Case {
        QString command;
        QString want;
    };
    const Case cases[] = {
        {.command = u"exit 7"_s, .want = u", exit code 7: exit 7"_s},
        {.command = u"kill -KILL $$"_s, .want = u", signal 9: kill -KILL $$"_s},
    };
    for (const Case& c : cases) {
        const int pid = Exec_Windows_Program(c.command);
        ASSERT_GT(pid, 0);
        Wait_For_Started_Programs();
        // The log grows from case to case, so only the last entry belongs to this start; the pid
        // confirms it.
        const QStringList lines = ExecB();
        ASSERT_FALSE(lines.isEmpty()) << Text(c.command);
        EXPECT_TRUE(lines.last().startsWith(u"Program ended: pid "_s + QString::number(pid) + u", "_s))
            << Text(lines.last());
        EXPECT_TRUE(lines.last().endsWith(c.want)) << Text(lines.last());
    }
}

TEST_F(ProgramStart, MissingProgramStartsTheShellAndItsErrorReachesTheLog)
{
    // The result is a pid because the shell did start; only the shell finds out that the program
    // is missing.
    EXPECT_GT(Exec_Windows_Program(u"no_such_program_here"_s), 0);
    Wait_For_Started_Programs();
    EXPECT_TRUE(Batch_Log().contains(u"no_such_program_here: not found"_s)) << Text(Batch_Log());
}

TEST_F(ProgramStart, UnstartableShellGivesTheErrorNumber)
{
    Set_Batch_Shell_Path(env.Path(u"no/sh"_s));
    EXPECT_EQ(Exec_Windows_Program(u"exit 0"_s), -ENOENT);
    EXPECT_EQ(Program_Start_Text(-ENOENT), u"not started: "_s + QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_TRUE(ExecB().isEmpty()) << Text(ExecB());
}

TEST_F(ProgramStart, ProgramRunsInItsOwnSessionWithNoInheritedDescriptor)
{
    // A descriptor of the server that a child would inherit.
    const int leaked = open(QFile::encodeName(env.Ini_Path()).constData(), O_RDONLY);
    ASSERT_GE(leaked, 3);
    // ls lists the descriptors of the shell, not its own, because $$ is the shell's pid. Field 6
    // of /proc/pid/stat is the session id; it equals the pid only in a session leader.
    EXPECT_GT(Exec_Windows_Program(u"ls /proc/$$/fd; readlink /proc/$$/fd/0; "
                                   "test \"$(cut -d' ' -f6 /proc/$$/stat)\" = $$ && echo own session"_s),
              0);
    Wait_For_Started_Programs();
    close(leaked);
    EXPECT_EQ(Batch_Log(), u"0\n1\n2\n/dev/null\nown session\n"_s);
}

TEST_F(ProgramStart, UnopenableLogSendsTheOutputToDevNull)
{
    // A regular file stands where the parent folder would be, so the log's folder cannot be made.
    // The program still starts, and the general log gets one entry naming the path.
    env.Write_File(u"blocked"_s, "a file, not a folder");
    Ini({}, env.Path(u"blocked/batch"_s));
    EXPECT_GT(Exec_Windows_Program(u"echo lost"_s), 0);
    Wait_For_Started_Programs();
    const QStringList general = Log_Messages(env.General_Log());
    ASSERT_EQ(general.size(), 1) << Text(general);
    EXPECT_TRUE(general[0].startsWith(u"Batch log "_s + env.Path(u"blocked/batch/QV_BATCH_EXEC_LOG.log"_s) +
                                      u" cannot be opened: "_s))
        << Text(general[0]);
}

TEST_F(ProgramStart, EachStartCollectsProgramsThatHaveEnded)
{
    ASSERT_GT(Exec_Windows_Program(u"exit 3"_s), 0);
    // Until it has ended, without collecting it.
    siginfo_t info{};
    // WNOWAIT blocks until the program has ended but leaves it to be collected, so the next start
    // is sure to find it.
    ASSERT_EQ(waitid(P_ALL, 0, &info, WEXITED | WNOWAIT), 0);

    ASSERT_GT(Exec_Windows_Program(u"exit 0"_s), 0);
    const QStringList lines = ExecB();
    // Nothing waited here, so the entry must come from the second start, which collected the first
    // program. The second one's own end is not logged yet; the destructor waits for it.
    ASSERT_EQ(lines.size(), 1) << Text(lines);
    EXPECT_EQ(lines[0], u"Program ended: pid %1, exit code 3: exit 3"_s.arg(info.si_pid));
}

}  // namespace
