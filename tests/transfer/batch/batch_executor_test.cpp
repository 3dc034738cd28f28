/*
 * Checks how a stored batch operation becomes calls: ExecOperation reads a row of ZU_BATCH_OPER,
 * expands its parameters, and either runs the rows of ZU_BATCH_LINES in order or hands them over
 * as a script. The fixture replaces the callees by recorders, and tests compare the recorded calls
 * with the ExecB and error logs; two tests put the real callees back and start programs. An error
 * in a line ends that line's list while the operation still counts as done; an error of the
 * operation itself is logged under another code. Tests that open a TReceived_Params_Scope around
 * the call mark its values as received from a file, which brings further checks.
 */
#include "transfer/batch/batch_executor.h"

#include "transfer/batch/exec_operation.h"
#include "transfer/batch/program_start.h"
#include "transfer/xml/xml_import.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One row of ZU_BATCH_LINES, with defaults so that a test names just the columns it is about. Left
// as it is, it is an "X" line with code 3 of operation 900, recorded as "X:3:" and its words.
struct TLine {
    int id = 900;
    int number = 1;
    QString type = u"X"_s;
    int code = 3;
    QString program = {};
    QString desc = u"line"_s;
    std::optional<int> window = {};
};

// The executor installed, the callees replaced by recorders (each call one entry, also written
// to the ExecB log so that its place among the log lines shows), ExecB to its own log.
class BatchExecutor : public ::testing::Test {
protected:
    BatchExecutor()
    {
        Put_INI(u"GENERAL"_s, u"LOG_ExecB"_s, env.Path(u"execb.log"_s));
        // Local to the constructor, while the recorders run long after it has returned. Those that
        // use it therefore capture by copy ([=, this]); a capture by reference would dangle.
        const auto words = [](const QVariantList& p) { return QVariant(p).toStringList().join(u'|'); };
        Set_Batch_Callees({
            .Export_Ascii = [=, this](int c, const QVariantList& p) { Call(u"E:%1:%2"_s.arg(c).arg(words(p))); },
            .Import_Ascii = [this](int c) { Call(u"I:%1"_s.arg(c)); },
            .Import_Xml = [this](int c) { Call(u"M:%1"_s.arg(c)); },
            .Export_Xml = [=, this](int c, const QVariantList& p) {
                Call(u"X:%1:%2"_s.arg(c).arg(words(p)));
                // Taken during the call, because the status can have changed again by the time the
                // operation returns.
                status_seen << Global_Progress_Status;
            },
            .Table_Report = [=, this](int c, int id, const QVariantList& p) {
                Call(u"R:%1:%2:%3"_s.arg(c).arg(id).arg(words(p)));
            },
            .Batch_Tbl = [=, this](int c, const QVariantList& p) {
                Call(u"T:%1:%2"_s.arg(c).arg(words(p)));
                // Thrown after the call is recorded, so a failing line still shows up in calls.
                if (c == fail_table) throw EDrxError(u"boom"_s);
                if (c == change_table)
                    for (const QString& sql : change_sql) Exec_Sql(sql);
            },
            .Table_View = [=, this](int c, const QVariantList& p) { Call(u"V:%1:%2"_s.arg(c).arg(words(p))); },
            .Start_Program = [this](const QString& L) {
                Call(u"P:"_s + L);
                // A made-up process id, which the executor writes into its "started, pid" log
                // line.
                return 4242;
            },
            .Start_Script = [this](int id, const QStringList& lines, const QStringList& w) {
                Call(u"B:%1:%2:%3"_s.arg(id).arg(lines.join(u'|'), w.join(u'|')));
            },
        });
    }
    // The recorders hold this fixture's address and the hooks are global, so both are reset before
    // the fixture goes away. The progress status is global as well and would otherwise carry over
    // into the next test.
    ~BatchExecutor() override
    {
        Set_Batch_Callees({});
        Set_Exec_Operation(nullptr);
        Global_Progress_Status.clear();
    }

    // Writes each call both to the list, for comparing calls, and to the ExecB log, where its
    // place between the executor's own lines shows what was logged before and after it.
    void Call(const QString& what)
    {
        calls << what;
        Write_Log(u"called "_s + what, u"ExecB"_s);
    }

    // Stores the operation's row. batch_file decides whether the lines run as a list or as a
    // script, and param is the text whose expansion gives the words [&0], [&1] and so on for the
    // lines.
    static void Add_Oper(int id, const QString& batch_file, const QString& param = {}, const QString& desc = u"op"_s)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_BATCH_OPER (ID, DESCRIPTION, BATCH_FILE, WINDOW_SIZE, BATCH_PARAM) "
                      "values (:ID, :D, :F, 0, :P)"_s);
        q.ParamByName(u"ID"_s).SetAsInteger(id);
        q.ParamByName(u"D"_s).SetAsString(desc);
        q.ParamByName(u"F"_s).SetAsString(batch_file);
        q.ParamByName(u"P"_s).SetAsString(param);
        q.ExecSQL();
    }
    static void Add_Line(const TLine& l)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_BATCH_LINES (ID, LINE_NUMBER, DESCRIPTION, WINDOW_SIZE, PROGRAM, "
                      "BLINE_OPER_CODE, BLINE_TYPE) values (:ID, :N, :D, :W, :P, :C, :T)"_s);
        q.ParamByName(u"ID"_s).SetAsInteger(l.id);
        q.ParamByName(u"N"_s).SetAsInteger(l.number);
        q.ParamByName(u"D"_s).SetAsString(l.desc);
        // An unset window is stored as NULL and not as 0, so that ProgramLineStartsByWindowSize
        // can test both.
        if (l.window) q.ParamByName(u"W"_s).SetAsInteger(*l.window);
        else q.ParamByName(u"W"_s).Clear();
        q.ParamByName(u"P"_s).SetAsString(l.program);
        q.ParamByName(u"C"_s).SetAsInteger(l.code);
        q.ParamByName(u"T"_s).SetAsString(l.type);
        q.ExecSQL();
    }

    QStringList Log() const { return Log_Messages(env.Read_Lines(u"execb.log"_s)); }
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }
    QStringList General() const { return Log_Messages(env.General_Log()); }
    int Count(const QStringList& lines, const QString& part) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); }));
    }

    // As a member it is ready before the constructor's body runs, which already needs its folder
    // for the log's path.
    TDb_Env env;
    QStringList calls;
    QStringList status_seen;
    // A "T" line with this code throws; -1 matches no code that the tests give a line.
    int fail_table = -1;
    int change_table = -1;  // a "T" line of this code runs change_sql
    QStringList change_sql;
};

// The letter is compared exactly: "p" and " P" run nothing, and the operation still returns true.
// The recorded "B:900:a:" is the operation, its stored lines and the words, here empty as the
// operation has no parameters.
TEST_F(BatchExecutor, BatchFileChoosesListScriptOrNothing)
{
    struct TCase {
        const char* name;
        QString batch_file;
        QStringList want;
    } cases[] = {
        {.name = "P runs the list", .batch_file = u"P"_s, .want = {u"X:3:a"_s}},
        {.name = "p is not P", .batch_file = u"p"_s, .want = {}},
        {.name = "blank P is not P", .batch_file = u" P"_s, .want = {}},
        {.name = "B hands the stored lines to the script", .batch_file = u"B"_s, .want = {u"B:900:a:"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_BATCH_OPER"_s);
        Exec_Sql(u"delete from ZU_BATCH_LINES"_s);
        calls.clear();
        Add_Oper(900, c.batch_file);
        Add_Line({.program = u"a"_s});
        EXPECT_TRUE(ExecOperation(900, {0}));
        EXPECT_EQ(calls, c.want);
    }
}

// There is a line with id 5 but no operation row, and the line alone is not run. The missing
// operation counts as success and leaves no error.
TEST_F(BatchExecutor, UnknownOperationRunsNothingAndSucceeds)
{
    Add_Line({.id = 5});
    EXPECT_TRUE(ExecOperation(5, {0}));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(Errors().isEmpty());
}

// "Vx" reaches the same callee as "V" would, while lower-case letters, as in "rx" and "e", and an
// empty type are passed over without an error. The program text "a b" arrives split into words,
// except with "I" and "M", which get the code alone; "R" gets the operation's id as well.
TEST_F(BatchExecutor, LineTypeChoosesTheCallee)
{
    struct TCase {
        QString type;
        QStringList want;
    } cases[] = {
        {.type = u"E"_s, .want = {u"E:3:a|b"_s}},
        {.type = u"I"_s, .want = {u"I:3"_s}},
        {.type = u"M"_s, .want = {u"M:3"_s}},
        {.type = u"R"_s, .want = {u"R:3:900:a|b"_s}},
        {.type = u"T"_s, .want = {u"T:3:a|b"_s}},
        {.type = u"Vx"_s, .want = {u"V:3:a|b"_s}},
        {.type = u"X"_s, .want = {u"X:3:a|b"_s}},
        {.type = u"rx"_s, .want = {}},
        {.type = u"e"_s, .want = {}},
        {.type = u""_s, .want = {}},
    };
    Add_Oper(900, u"P"_s);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        Exec_Sql(u"delete from ZU_BATCH_LINES"_s);
        calls.clear();
        Add_Line({.type = c.type, .program = u"a b"_s});
        EXPECT_TRUE(ExecOperation(900, {0}));
        EXPECT_EQ(calls, c.want);
    }
}

// The "called" entries stand between the "before" and "after" lines, which proves that these are
// written around the call and not together. Operation 901 has no lines and adds nothing between
// its own pair.
TEST_F(BatchExecutor, LogLinesSurroundReportsTablesAndNestedOperations)
{
    Add_Oper(900, u"P"_s);
    Add_Oper(901, u"P"_s);
    Add_Line({.number = 1, .type = u"R"_s, .code = 7});
    Add_Line({.number = 2, .type = u"T"_s, .code = 8});
    Add_Line({.number = 3, .type = u"O"_s, .code = 901});
    EXPECT_TRUE(ExecOperation(900, {0}));
    EXPECT_EQ(Log(), (QStringList{u"exec_list:900"_s, u"before exec tbl rep:7"_s, u"called R:7:900:"_s,
                                  u"after exec tbl rep:7"_s, u"before exec bacth tbl:8"_s, u"called T:8:"_s,
                                  u"after exec bacth tbl:8"_s, u"before exec oper:901"_s, u"after exec oper:901"_s}));
}

// The inner line sets the status to "inner" while it runs. Once the nested operation has returned,
// the status has to name the outer line again, or the rest of the outer line would run under the
// wrong text.
TEST_F(BatchExecutor, NestedOperationLeavesTheOuterLinesStatus)
{
    Add_Oper(900, u"P"_s);
    Add_Oper(901, u"P"_s);
    Add_Line({.number = 1, .type = u"O"_s, .code = 901, .desc = u"outer"_s});
    Add_Line({.id = 901, .number = 1, .type = u"X"_s, .code = 4, .desc = u"inner"_s});
    EXPECT_TRUE(ExecOperation(900, {0}));
    EXPECT_EQ(calls, QStringList{u"X:4:"_s});
    EXPECT_EQ(status_seen, QStringList{u"inner"_s});
    EXPECT_EQ(Global_Progress_Status, u"outer"_s);
}

TEST_F(BatchExecutor, FailingLineEndsTheListButNotTheOperation)
{
    fail_table = 8;
    Add_Oper(9, u"P"_s, u"a b"_s);
    for (int n = 1; n <= 5; ++n)
        Add_Line({.id = 9, .number = n, .type = n == 2 ? u"T"_s : u"X"_s, .code = n == 2 ? 8 : n,
                  .desc = u"line %1"_s.arg(n)});
    TMessage_Capture shown;
    Start_Exec_Batch_Operation(9);
    EXPECT_EQ(calls, (QStringList{u"X:1:"_s, u"T:8:"_s}));
    const QString msg = u"ExecList: ID_Pl= 9, params= a b, i=2, Desc=line 2, Exception= boom"_s;
    EXPECT_TRUE(Log().contains(msg)) << Log().join(u'\n').toStdString();
    EXPECT_EQ(Errors(), (QStringList{msg + u" Code : 200223"_s, msg + u" Code : 0"_s}));
    EXPECT_EQ(Count(General() + shown.lines, u"Operation Failed:"_s), 0);
}

// Without the table the lines cannot be read, so the error arises before any line runs and belongs
// to the operation. It is logged once, under code 985634, and "Operation Failed:9" appears once in
// the general log and the shown messages taken together.
TEST_F(BatchExecutor, ErrorOfTheOperationItselfIsReportedAsFailed)
{
    Add_Oper(9, u"P"_s);
    Exec_Sql(u"drop table ZU_BATCH_LINES"_s);
    TMessage_Capture shown;
    Start_Exec_Batch_Operation(9);
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].startsWith(u"ExecOperation: 9 0 Error: "_s)) << Errors()[0].toStdString();
    EXPECT_TRUE(Errors()[0].endsWith(u" Code : 985634"_s));
    EXPECT_EQ(Count(General() + shown.lines, u"Operation Failed:9"_s), 1);
}

// A script's lines that cannot be read are the script's error: nothing starts, the operation
// itself did not fail.
TEST_F(BatchExecutor, UnreadableScriptLinesAreTheScriptsError)
{
    Put_INI(u"GENERAL"_s, u"Batch_command"_s, u"/x/run.sh"_s);
    Add_Oper(9, u"B"_s);
    Exec_Sql(u"drop table ZU_BATCH_LINES"_s);
    TMessage_Capture shown;
    Start_Exec_Batch_Operation(9);
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(Errors().size(), 1);
    // The prefix names the script command, and the code 985631 differs from the operation's
    // 985634, so the log tells which of the two failed.
    EXPECT_TRUE(Errors()[0].startsWith(u"ExecBatch: /x/run.sh Error: "_s)) << Errors()[0].toStdString();
    EXPECT_TRUE(Errors()[0].endsWith(u" Code : 985631"_s));
    EXPECT_EQ(Count(General() + shown.lines, u"Operation Failed:"_s), 0);
}

// The operation's text becomes "/data 5  x", which is cut at each blank into "/data", "5", "" and
// "x"; the double blank gives the empty word, so "x" is [&3] and not [&2]. A "P" line gets its
// expanded text whole, an "E" line gets it as words. A script gets its lines unexpanded, with [&0]
// still in them, and the words beside them.
TEST_F(BatchExecutor, ParametersExpandIntoWordsAndLineParams)
{
    Put_INI(u"GENERAL"_s, u"XDIR"_s, u"/data"_s);
    Add_Oper(900, u"P"_s, u"[%INI/GENERAL/XDIR] [&0]  x"_s);
    Add_Line({.number = 1, .type = u"P"_s, .program = u"cp [&0]/f[&1].txt [&3]"_s});
    Add_Line({.number = 2, .type = u"E"_s, .program = u"cp [&0]/f[&1].txt [&3]"_s});
    Add_Oper(901, u"B"_s, u"[%INI/GENERAL/XDIR] [&0]  x"_s);
    Add_Line({.id = 901, .program = u"echo [&0]"_s});
    EXPECT_TRUE(ExecOperation(900, {5}));
    EXPECT_TRUE(ExecOperation(901, {5}));
    EXPECT_EQ(calls, (QStringList{u"P:cp /data/f5.txt x"_s, u"E:3:cp|/data/f5.txt|x"_s,
                                  u"B:901:echo [&0]:/data|5||x"_s}));
}

// The text needs a value for [&0] and none is passed, so it has to be asked for. In the service
// the question is answered with Cancel, which leaves one line in the general log and counts as
// neither a run nor a failure.
TEST_F(BatchExecutor, ParametersAskedInTheServiceRunNothing)
{
    Add_Oper(900, u"P"_s, u"[&0]"_s);
    Add_Line({});
    TMessage_Capture shown;
    Start_Exec_Batch_Operation(900);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(Count(General(), u"Service UI: parameters \"Batch operation 900\" answered Cancel"_s), 1);
    EXPECT_EQ(Count(General() + shown.lines, u"Operation Failed:"_s), 0);
    EXPECT_TRUE(Errors().isEmpty());
}

// NULL, 0, 1 and 2 start the program; 5 and -1 do not, and the log then says so with the number. A
// refused window size does not fail the operation, which returns true in all the cases.
TEST_F(BatchExecutor, ProgramLineStartsByWindowSize)
{
    struct TCase {
        std::optional<int> window;
        bool started;
    } cases[] = {
        {.window = {}, .started = true}, {.window = 0, .started = true}, {.window = 1, .started = true},
        {.window = 2, .started = true},  {.window = 5, .started = false}, {.window = -1, .started = false},
    };
    Add_Oper(900, u"P"_s);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.window.value_or(-99));
        Exec_Sql(u"delete from ZU_BATCH_LINES"_s);
        // The log is appended to, so without this the lines of earlier cases would be found first.
        QFile::remove(env.Path(u"execb.log"_s));
        calls.clear();
        Add_Line({.number = 1, .type = u"P"_s, .program = u"first"_s});
        Add_Line({.number = 2, .type = u"P"_s, .program = u"run it"_s, .window = c.window});
        EXPECT_TRUE(ExecOperation(900, {0}));
        const QString before = u"Befeore Executing Windows Program [2025]:run it"_s;
        // Compares from the second program's "before" line on, which leaves out the list's first
        // log line and what the program "first" logged.
        EXPECT_EQ(Log().mid(Log().indexOf(before)),
                  (c.started ? QStringList{before, u"called P:run it"_s, before + u" ,started, pid 4242"_s}
                             : QStringList{before, before + u" ,not started: window size "_s +
                                                       QString::number(c.window.value_or(0))}));
    }
}

TEST_F(BatchExecutor, ProgramLineLogsTheStartAndTheProgramsEnd)
{
    // An empty set of callees puts the real ones back, so the line "exit 7" is truly started.
    Set_Batch_Callees({});
    Put_INI(u"GENERAL"_s, u"Batch_Location"_s, env.Path(u"batch"_s));
    Add_Oper(900, u"P"_s);
    Add_Line({.type = u"P"_s, .program = u"exit 7"_s});
    EXPECT_TRUE(ExecOperation(900, {0}));
    // The program runs beside the test, and its "ended" line is written when it finishes. Reading
    // the log before this wait could find three lines instead of four.
    Wait_For_Started_Programs();
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 4) << log.join(u'\n').toStdString();
    const QString started = u"Befeore Executing Windows Program [2025]:exit 7 ,started, pid "_s;
    ASSERT_TRUE(log[2].startsWith(started)) << log[2].toStdString();
    // The process id is not known beforehand, so it is read from the end of the "started" line and
    // expected again here, together with the exit code.
    EXPECT_EQ(log[3], u"Program ended: pid "_s + log[2].mid(started.size()) + u", exit code 7: exit 7"_s);
}

TEST_F(BatchExecutor, OperationReachingItselfIsRefusedOnce)
{
    Add_Oper(901, u"P"_s);
    Add_Line({.id = 901, .number = 1, .type = u"X"_s, .code = 1});
    Add_Line({.id = 901, .number = 2, .type = u"O"_s, .code = 901, .desc = u"again"_s});
    EXPECT_TRUE(ExecOperation(901, {0}));
    EXPECT_EQ(calls, QStringList{u"X:1:"_s});
    EXPECT_EQ(Errors(), (QStringList{
                            u"ExecList: ID_Pl= 901, params= , i=2, Desc=again, Exception= Batch operation 901 "
                            "is already running Code : 200223"_s,
                            u"ExecList: ID_Pl= 901, params= , i=2, Desc=again, Exception= Batch operation 901 "
                            "is already running Code : 0"_s}));
}

TEST_F(BatchExecutor, SeventeenthNestedOperationIsRefused)
{
    for (int id = 1001; id <= 1017; ++id) {
        Add_Oper(id, u"P"_s);
        Add_Line({.id = id, .number = 1, .type = u"X"_s, .code = id});
        if (id < 1017) Add_Line({.id = id, .number = 2, .type = u"O"_s, .code = id + 1});
    }
    EXPECT_TRUE(ExecOperation(1001, {0}));
    ASSERT_EQ(calls.size(), 16);
    EXPECT_EQ(calls.back(), u"X:1016:"_s);
    ASSERT_EQ(Errors().size(), 2);
    EXPECT_TRUE(Errors()[0].startsWith(u"ExecList: ID_Pl= 1016, params= , i=2, "_s)) << Errors()[0].toStdString();
    EXPECT_TRUE(Errors()[0].contains(u"1017 nested deeper than 16"_s));
}

// Values from a received file.
TEST_F(BatchExecutor, ValuesFromOutsideMustBePlainWords)
{
    struct TCase {
        QString value;
        QStringList want;
        int errors;
    } cases[] = {
        {.value = u"5"_s, .want = {u"X:3:5"_s}, .errors = 0},
        {.value = u"/in/IMP12.txt"_s, .want = {u"X:3:/in/IMP12.txt"_s}, .errors = 0},
        {.value = u"0)OR(1=1"_s, .want = {}, .errors = 1},
        {.value = u"a;rm"_s, .want = {}, .errors = 1},
    };
    Add_Oper(9, u"P"_s, u"[&0]"_s);
    Add_Line({.id = 9, .program = u"[&0]"_s});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // The error log grows from case to case; removing it lets each case count its own entries.
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        calls.clear();
        {
            // The mark lasts as long as this object, so it has to be alive during the call. It
            // ends with the block, and the same "a;rm" below then counts as not received.
            TReceived_Params_Scope received;
            ExecOperation(9, {c.value});
        }
        EXPECT_EQ(calls, c.want);
        ASSERT_EQ(Errors().size(), c.errors);
        if (c.errors) {
            EXPECT_TRUE(Errors()[0].contains(c.value + u"\" from a received file is no plain word"_s));
        }
    }
    calls.clear();
    ExecOperation(9, {u"a;rm"_s});  // a stored or asked value runs as it is
    EXPECT_EQ(calls, QStringList{u"X:3:a;rm"_s});
}

TEST_F(BatchExecutor, ImportedOperationElementIsCheckedBeforeItRuns)
{
    // Names the operation that an XML file is allowed to run through its Exec_oper element.
    Put_INI(u"GENERAL"_s, u"IMPORT_XML_OPERATIONS"_s, u"9"_s);
    Add_Oper(9, u"P"_s, u"[&0]"_s);
    Add_Line({.id = 9, .program = u"[&0]"_s});
    for (const QString& v : {u"0)OR(1=1"_s, u"5"_s}) {
        env.Write_File(u"in.xml"_s, (u"<?xml version='1.0'?><DRXDb><Exec_oper_9 Exec_oper=\"9\" No_of_params=\"1\">"
                                     "<PARAM0 Paramid=\"0\">"_s + v + u"</PARAM0></Exec_oper_9></DRXDb>"_s).toUtf8());
        // No scope is opened here: the import itself has to mark the element's values as received.
        // The first value is refused and logged, the second runs, so a refused file does not block
        // the next one.
        Import_Xml_By_Def(0, env.Path(u"in.xml"_s), true);
    }
    EXPECT_EQ(calls, QStringList{u"X:3:5"_s});
    EXPECT_EQ(Count(Errors(), u"ExecOperation: 9 0)OR(1=1 Error: "_s), 1);
}

TEST_F(BatchExecutor, ProgramLineRefusesAnOutsideValueThatIsNotPlain)
{
    struct TCase {
        const char* name;
        QString param;
        QString value;
        bool started;
    } cases[] = {
        {.name = "a plain value", .param = u"[&0]"_s, .value = u"5"_s, .started = true},
        {.name = "a marked text becomes quoted", .param = u"[&0]"_s, .value = u"\"abc"_s, .started = false},
        {.name = "a stored pattern runs as stored", .param = u"*.csv [&0]"_s, .value = u"5"_s, .started = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from ZU_BATCH_OPER"_s);
        Exec_Sql(u"delete from ZU_BATCH_LINES"_s);
        calls.clear();
        Add_Oper(9, u"P"_s, c.param);
        Add_Oper(10, u"P"_s, u"[&0]"_s);
        // Operation 9 hands its first word on to operation 10, whose "P" line puts it into "ls
        // [&0]", so the check has to hold across two expansions. In the last case the words of 9
        // are "*.csv" and "5"; the stored pattern is passed on, the received 5 is not used, and
        // the program starts.
        Add_Line({.id = 9, .type = u"O"_s, .code = 10, .program = u"[&0]"_s});
        Add_Line({.id = 10, .type = u"P"_s, .program = u"ls [&0]"_s});
        {
            TReceived_Params_Scope received;
            ExecOperation(9, {c.value});
        }
        EXPECT_EQ(!calls.isEmpty(), c.started) << calls.join(u',').toStdString();
        if (!c.started) {
            // The refusal takes place at the "P" line and is written to the ExecB log, once.
            EXPECT_EQ(Count(Log(), u"Windows Program refused"_s), 1);
        }
    }
}

// Run for real: a "P" line and a script that write the file a received value names inside the
// batch folder. A value that would reach outside it, or become an option, stops the operation
// before anything of it runs, with one error line naming the operation, the value and why.
TEST_F(BatchExecutor, ReceivedValueThatWouldChooseAPathRunsNothing)
{
    Set_Batch_Callees({});
    const QString batch = env.Path(u"batch"_s);
    Put_INI(u"GENERAL"_s, u"Batch_Location"_s, batch);
    Add_Oper(9, u"P"_s, u"[&0]"_s);
    // The first line has no received value in it. If the file "started" is missing after a
    // refusal, the check came before the first line and not at the line that uses the value.
    Add_Line({.id = 9, .number = 1, .type = u"P"_s, .program = u"touch [%INI/GENERAL/Batch_Location]/started"_s});
    Add_Line({.id = 9, .number = 2, .type = u"P"_s, .program = u"cd [%INI/GENERAL/Batch_Location] && touch [&0]"_s});
    Add_Oper(10, u"B"_s, u"[&0]"_s);
    Add_Line({.id = 10, .program = u"cd \"$(dirname \"$0\")\" && touch \"$1\""_s});
    // Files outside the batch folder, the logs aside.
    const auto outside_files = [&] {
        QStringList files;
        for (QDirIterator it(env.Dir(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString f = it.next();
            if (!f.startsWith(batch + u'/') && !f.endsWith(u".log"_s, Qt::CaseInsensitive)) files << f;
        }
        return files;
    };
    const QString abs = env.Path(u"abs_escaped"_s);
    struct TCase {
        QString value;
        QString why = {};  // empty: accepted
    };
    const TCase cases[] = {
        {.value = u"a.b"_s},
        {.value = u"a/b"_s},
        {.value = u"7.5"_s},
        {.value = u"2024-06-01"_s},
        {.value = u"../escaped"_s, .why = u"it has a \"..\" segment"_s},
        {.value = u"a/../../escaped"_s, .why = u"it has a \"..\" segment"_s},
        {.value = abs, .why = u"it starts with \"/\""_s},
        {.value = u"-c"_s, .why = u"it starts with \"-\""_s},
    };
    // The two ways in which a value reaches a shell: in the text of a "P" line and as an argument
    // of a script. Both go through the same values, and the error line has to name the right one.
    const struct {
        int id;
        QString where;
    } sinks[] = {{9, u"a \"P\" line of operation 9"_s}, {10, u"the script of operation 10"_s}};
    for (const auto& sink : sinks) {
        for (const TCase& c : cases) {
            SCOPED_TRACE((QString::number(sink.id) + u' ' + c.value).toStdString());
            QDir(batch).removeRecursively();
            // The folder is built anew for each case, so a file left by an earlier value cannot
            // pass for this one's. The subfolder "a" must exist for the value "a/b", because touch
            // creates no folders.
            QDir().mkpath(batch + u"/a"_s);
            QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
            const QStringList before = outside_files();
            {
                TReceived_Params_Scope received;
                ExecOperation(sink.id, {c.value});
            }
            // Programs started by the operation may still be running; files are looked at after
            // they have ended.
            Wait_For_Started_Programs();

            EXPECT_EQ(outside_files(), before);
            if (c.why.isEmpty()) {
                EXPECT_TRUE(QFileInfo::exists(batch + u'/' + c.value));
                EXPECT_EQ(Errors(), QStringList());
                continue;
            }
            EXPECT_FALSE(QFileInfo::exists(batch + u"/started"_s));
            EXPECT_FALSE(QFileInfo::exists(batch + u"/DRX_BAT.bat"_s));
            // The id is filled in first, then the three texts in one arg call, so that a percent
            // sign in a value would not be taken for a further placeholder.
            EXPECT_EQ(Errors(), QStringList{u"ExecOperation: %1 %2 Error: the value \"%2\" from a received file would "
                                            "choose a path or an option in %3 (%4): the operation does not run "
                                            "Code : 985634"_s.arg(sink.id)
                                                .arg(c.value, sink.where, c.why)});
        }
    }
}

// The check follows the operations that "O" lines reach, looks at the received texts alone (a
// stored folder before one is no fault), and leaves the path of a received file in its folder
// and values not received as they are.
TEST_F(BatchExecutor, PathCheckReachesNestedLinesAndOnlyReceivedTexts)
{
    Put_INI(u"GENERAL"_s, u"XDIR"_s, u"/data"_s);
    Add_Oper(9, u"P"_s, u"[&0]"_s);
    Add_Line({.id = 9, .number = 1, .type = u"X"_s, .code = 1});
    Add_Line({.id = 9, .number = 2, .type = u"O"_s, .code = 11, .program = u"[&0]"_s});
    Add_Oper(11, u"P"_s, u"[&0]"_s);
    Add_Line({.id = 11, .type = u"P"_s, .program = u"ls [&0]"_s});
    Add_Oper(12, u"B"_s, u"[%INI/GENERAL/XDIR]/[&0]"_s);
    Add_Line({.id = 12, .program = u"ls $1"_s});
    Add_Oper(13, u"B"_s, u"[&0]"_s);
    Add_Line({.id = 13, .program = u"ls $1"_s});
    struct TCase {
        const char* name;
        int id;
        QString value;
        // Tells how the value is marked: as a text out of a file, as the path of the received file
        // itself, or not at all.
        std::optional<TReceived_Values> received = TReceived_Values::File_Texts;  // none: not received
        QStringList want;
        QString want_error = {};
    };
    // Operation 12 builds "/data/5": the word starts with "/", but the received part is "5", so it
    // runs. "a -rf" falls into two words and the second one is refused. A received file's path may
    // start with "/" and its name with a dash, as "/data/RCV/-5.TXT" is one word that starts with
    // "/". A blank in the name changes this: "/data/RCV/ -5.TXT" gives a second word, "-5.TXT",
    // which would be read as an option. In the nested case not even "X:1:" is recorded, so the
    // check runs ahead of all lines.
    const TCase cases[] = {
        {.name = "plain value", .id = 9, .value = u"a.b"_s, .want = {u"X:1:"_s, u"P:ls a.b"_s}},
        {.name = "parent segment in a nested line", .id = 9, .value = u"../x"_s, .want = {},
         .want_error = u"ExecOperation: 9 ../x Error: the value \"../x\" from a received file would choose a path or "
                       "an option in a \"P\" line of operation 11 (it has a \"..\" segment): the operation does not "
                       "run Code : 985634"_s},
        {.name = "stored folder before a received name", .id = 12, .value = u"5"_s,
         .want = {u"B:12:ls $1:/data/5"_s}},
        {.name = "option among two words", .id = 13, .value = u"a -rf"_s, .want = {},
         .want_error = u"ExecOperation: 13 a -rf Error: the value \"a -rf\" from a received file would choose a path "
                       "or an option in the script of operation 13 (it starts with \"-\"): the operation does not "
                       "run Code : 985634"_s},
        {.name = "received file in its folder", .id = 11, .value = u"/data/RCV/IMP5.TXT"_s,
         .received = TReceived_Values::File_Path, .want = {u"P:ls /data/RCV/IMP5.TXT"_s}},
        {.name = "received file whose name begins with a dash", .id = 13, .value = u"/data/RCV/-5.TXT"_s,
         .received = TReceived_Values::File_Path, .want = {u"B:13:ls $1:/data/RCV/-5.TXT"_s}},
        {.name = "received file whose name holds an option", .id = 11, .value = u"/data/RCV/IMP5_ -rf.TXT"_s,
         .received = TReceived_Values::File_Path, .want = {},
         .want_error = u"ExecOperation: 11 /data/RCV/IMP5_ -rf.TXT Error: the value \"/data/RCV/IMP5_ -rf.TXT\" from "
                       "a received file would choose a path or an option in a \"P\" line of operation 11 (it starts "
                       "with \"-\"): the operation does not run Code : 985634"_s},
        {.name = "received file whose name begins with a word of its own", .id = 13,
         .value = u"/data/RCV/ -5.TXT"_s, .received = TReceived_Values::File_Path, .want = {},
         .want_error = u"ExecOperation: 13 /data/RCV/ -5.TXT Error: the value \"/data/RCV/ -5.TXT\" from a "
                       "received file would choose a path or an option in the script of operation 13 (it starts "
                       "with \"-\"): the operation does not run Code : 985634"_s},
        {.name = "value not received", .id = 13, .value = u"/abs"_s, .received = std::nullopt,
         .want = {u"B:13:ls $1:/abs"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        calls.clear();
        {
            // Held in an optional so that a case can run without the mark, while the scope still
            // lasts to the end of the block when it is opened.
            std::optional<TReceived_Params_Scope> scope;
            if (c.received) scope.emplace(*c.received);
            ExecOperation(c.id, {c.value});
        }
        EXPECT_EQ(calls, c.want);
        EXPECT_EQ(Errors(), c.want_error.isEmpty() ? QStringList() : QStringList{c.want_error});
    }
}

// A line may rewrite an operation that a later "O" line reaches after the check: its "P" line
// then refuses the received text itself and ends its list, and its script does not start.
TEST_F(BatchExecutor, LinesChangedDuringTheRunAreCheckedWhereTheyRun)
{
    Add_Oper(9, u"P"_s, u"[&0]"_s);
    Add_Line({.id = 9, .number = 1, .type = u"T"_s, .code = 8});
    Add_Line({.id = 9, .number = 2, .type = u"O"_s, .code = 11, .program = u"[&0]"_s});
    Add_Line({.id = 9, .number = 3, .type = u"O"_s, .code = 12, .program = u"[&0]"_s});
    Add_Oper(11, u"P"_s, u"[&0]"_s);
    Add_Line({.id = 11, .number = 1, .type = u"P"_s, .program = u"ls x"_s, .desc = u"list"_s});
    Add_Line({.id = 11, .number = 2, .type = u"X"_s, .code = 4});
    Add_Oper(12, u"B"_s, u"x"_s);
    Add_Line({.id = 12, .program = u"ls $1"_s});
    change_table = 8;
    change_sql = {u"update ZU_BATCH_LINES set PROGRAM = 'ls [&0]' where ID = 11 and LINE_NUMBER = 1"_s,
                  u"update ZU_BATCH_OPER set BATCH_PARAM = '[&0]' where ID = 12"_s};
    {
        TReceived_Params_Scope received;
        ExecOperation(9, {u"/abs"_s});
    }
    // The "X" line of operation 11 is missing because the refused "P" line before it ended that
    // list. Operation 9 goes on to its third line all the same, as the error of operation 12 below
    // shows.
    EXPECT_EQ(calls, QStringList{u"T:8:"_s});
    const QString why = u"the value \"/abs\" from a received file would choose a path or an option in "_s;
    // The two refusals are logged differently. In operation 11 it is the error of a line, with the
    // list's two entries under 200223 and 0; in operation 12 the script is refused as a whole,
    // with one entry under 985634.
    EXPECT_EQ(Errors(),
              (QStringList{u"ExecList: ID_Pl= 11, params= /abs, i=1, Desc=list, Exception= "_s + why +
                               u"a \"P\" line of operation 11 (it starts with \"/\"): the list stops here Code : 200223"_s,
                           u"ExecList: ID_Pl= 11, params= /abs, i=1, Desc=list, Exception= "_s + why +
                               u"a \"P\" line of operation 11 (it starts with \"/\"): the list stops here Code : 0"_s,
                           u"ExecOperation: 12 /abs Error: "_s + why +
                               u"the script of operation 12 (it starts with \"/\"): the operation does not run "
                               "Code : 985634"_s}));
}

}  // namespace
