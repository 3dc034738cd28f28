/*
 * Checks how TExec_Sql_Presenter turns a stored definition into SQL and runs it against a test
 * database. The fixture writes the definitions and the log table; a test then sets Tbl_Def_No and
 * Var_Arr on a presenter, calls Execute and reads EXEC_LOG back to see what reached the database.
 * Errors are looked for in the captured messages or in the general log, depending on two global
 * mode flags that the fixture clears at the end.
 */
#include "dictionary/rules/frm_exec_sql_rules.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/log/operator_messages.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// "EXEC SQL" definitions over EXEC_LOG: 9101 logs its placeholder 0 (one line), 9102 the same
// in two lines stored out of order, 9103 has no lines, 9104 writes into a table that does not
// exist, 9105 needs a placeholder 1.
class ExecSqlPresenter : public ::testing::Test {
protected:
    ExecSqlPresenter()
    {
        // The inserts name only V, so the database numbers N itself and Logged can sort by N to
        // get the rows in the order they were written.
        Exec_Sql(u"create table EXEC_LOG (N INTEGER PRIMARY KEY, V TEXT)"_s);
        dict.Table({.id = 9101, .type = u"EXEC SQL"_s, .description = u"Log a value"_s})
            .Line(1, QString(), u"insert into EXEC_LOG (V) values ([&0])"_s);
        dict.Table({.id = 9102, .type = u"EXEC SQL"_s})
            .Line(2, QString(), u"values ([&0])"_s)
            .Line(1, QString(), u"insert into EXEC_LOG (V)"_s);
        dict.Table({.id = 9103, .type = u"EXEC SQL"_s});
        dict.Table({.id = 9104, .type = u"EXEC SQL"_s}).Line(1, QString(), u"insert into NO_SUCH_LOG (V) values (1)"_s);
        dict.Table({.id = 9105, .type = u"EXEC SQL"_s})
            .Line(1, QString(), u"insert into EXEC_LOG (V) values ([&1])"_s);
        engine = std::make_unique<TFrmManagScreen>();
    }
    ~ExecSqlPresenter() override
    {
        engine.reset();
        // The flags are global: a test that stops early at a failed ASSERT would otherwise hand
        // service mode on to the next one.
        In_Service_Mode = Run_As_Service = false;
    }

    static QStringList Logged()
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select V from EXEC_LOG order by N"_s);
        q.Open();
        QStringList values;
        for (; !q.Eof(); q.Next()) values << q.FieldByName(u"V"_s).AsString();
        return values;
    }

    TDb_Env env;
    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;
};

TEST_F(ExecSqlPresenter, SqlLinesAreTheDefinitionsLinesInLineOrder)
{
    struct {
        const char* name;
        int table;
        QStringList want;
    } cases[] = {
        {.name = "one line", .table = 9101, .want = {u"insert into EXEC_LOG (V) values ([&0]) "_s}},
        {.name = "two lines", .table = 9102, .want = {u"insert into EXEC_LOG (V) "_s, u"values ([&0]) "_s}},
        {.name = "no lines", .table = 9103, .want = {}},
        {.name = "no definition", .table = 0, .want = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TExec_Sql_Presenter p;
        p.Tbl_Def_No = c.table;
        // A line comes back with one blank at its end, so that "insert into EXEC_LOG (V) " and
        // "values ([&0]) " stay apart when put together.
        EXPECT_EQ(p.Sql_Lines(), c.want);
    }
}

TEST_F(ExecSqlPresenter, EveryExecuteRunsTheStatementWithTheValuesOfVarArr)
{
    for (const int table : {9101, 9102}) {
        SCOPED_TRACE(table);
        // Both definitions write to the same table, so the rows of the 9101 pass must go before
        // 9102 is checked.
        Exec_Sql(u"delete from EXEC_LOG"_s);
        TMessage_Capture messages;
        TExec_Sql_Presenter p;
        p.Tbl_Def_No = table;
        // The double quote at the front of the value is not stored: "first arrives in the table as
        // first.
        p.Var_Arr = {u"\"first"_s};
        EXPECT_TRUE(p.Execute());
        // The second run on the same presenter must use the new value, not a statement already
        // filled with the first one. The apostrophe must also survive the way into the SQL text.
        p.Var_Arr = {u"\"O'Brien"_s};
        EXPECT_TRUE(p.Execute());

        EXPECT_EQ(Logged(), (QStringList{u"first"_s, u"O'Brien"_s}));
        EXPECT_EQ(messages.lines, QStringList());
        EXPECT_EQ(p.Var_Arr, QVariantList{u"\"O'Brien"_s});  // the values stay the caller's
    }
}

TEST_F(ExecSqlPresenter, AFailingStatementIsShownWithItsTextAndNothingLeaves)
{
    struct {
        const char* name;
        int table;
        bool initialised = false;  // messages then go to the general log
        QString want_part;
    } cases[] = {
        {.name = "the driver's error", .table = 9104, .want_part = u"no such table: NO_SUCH_LOG"_s},
        {.name = "a placeholder beyond the values", .table = 9105, .want_part = u"Range check error"_s},
        {.name = "after initialisation", .table = 9104, .initialised = true,
         .want_part = u"no such table: NO_SUCH_LOG"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        In_Service_Mode = Run_As_Service = c.initialised;
        // The general log keeps growing over the cases, so its length before the run marks where
        // this case's own entries begin.
        const QStringList log_before = Log_Messages(env.General_Log());
        TMessage_Capture messages;
        TExec_Sql_Presenter p;
        p.Tbl_Def_No = c.table;
        p.Var_Arr = {u"\"x"_s};

        // Starting from true makes the check below fail unless Execute really returned false.
        bool ran = true;
        EXPECT_NO_THROW(ran = p.Execute());

        EXPECT_FALSE(ran);
        EXPECT_EQ(Logged(), QStringList());
        const QStringList logged = Log_Messages(env.General_Log()).mid(log_before.size());
        const QStringList& shown = c.initialised ? logged : messages.lines;
        ASSERT_EQ(shown.size(), 1) << shown.join(u" / "_s).toStdString();
        EXPECT_TRUE(shown[0].contains(c.want_part)) << shown[0].toStdString();
        if (c.initialised) {
            EXPECT_TRUE(shown[0].startsWith(u"Msg in Service Mode:"_s)) << shown[0].toStdString();
            EXPECT_EQ(messages.lines, QStringList());
        }
    }
}

}  // namespace
