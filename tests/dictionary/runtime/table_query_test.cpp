/*
 * Checks how a stored definition or a given statement is prepared as a query. An extra condition
 * is joined on, missing parameters are asked for through the desktop port, the statement is
 * described without being run, and a record is kept under the query's tag until the query is
 * cleared or freed. The fixture supplies the database, an engine and a port whose answers the test
 * sets. The later cases run on both database paths and cover dynamic fields, statement errors and
 * stored texts that write.
 */
#include "dictionary/runtime/table_query.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/db/display_format.h"
#include "dictionary/runtime/tbl_object.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/app_info.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A desktop port that answers as told and remembers what it was asked.
struct TAnswers {
    bool ok = true;
    QVariantList values = {};
    int asks = 0;
    TTbl_Params_Question asked = {};
    QStringList questions = {};
};

// The port is handed over to Set_Ui_Port, so it keeps only a reference to the fixture's answers. A
// test can change them between calls and read afterwards what was asked.
class TScripted_Port : public TUi_Port {
public:
    explicit TScripted_Port(TAnswers& a) : a_(a) {}
    bool Ask_Tbl_Params(const TTbl_Params_Question& question, QVariantList& result_vars) override
    {
        ++a_.asks;
        a_.asked = question;
        // A cancelled dialog returns an empty list, so no values from an earlier call remain in
        // it.
        result_vars = a_.ok ? a_.values : QVariantList();
        return a_.ok;
    }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    TUi_Answer Confirm(const QString& question, TUi_Buttons buttons, TUi_Icon) override
    {
        a_.questions << question;
        // Declining is what makes a statement error on the desktop end in false.
        return Declining_Answer(buttons);
    }
    bool Show_Window(const QString&) override { return false; }
    void Show_Message(const QString&) override {}

private:
    TAnswers& a_;
};

// An engine over a fresh database with a small table TQ, and a desktop port.
class TableQuery : public ::testing::Test {
protected:
    explicit TableQuery(TDb_Path path = TDb_Path::Native) : env(path)
    {
        // STANDARD contains AND, and NOWHERE_X contains WHERE, which serves the cases where a
        // keyword is only part of a name.
        Exec_Sql(u"create table TQ (A INTEGER, STANDARD INTEGER, NOWHERE_X INTEGER, X INTEGER)"_s);
        Exec_Sql(u"insert into TQ (A, STANDARD, NOWHERE_X, X) values (1, 2, 3, 1)"_s);
        Exec_Sql(u"insert into TQ (A, STANDARD, NOWHERE_X, X) values (2, 2, 3, 5)"_s);
        engine = std::make_unique<TFrmManagScreen>();
        Set_Ui_Port(std::make_unique<TScripted_Port>(answers));
    }
    ~TableQuery() override
    {
        // The engine is destroyed while the database is still there. The port is taken away
        // because it refers to answers, which goes with this fixture.
        engine.reset();
        Set_Ui_Port(nullptr);
        In_Service_Mode = false;
        Current_User = 0;
    }

    // An "SQL TABLE" definition with one SQL line and count ZU_TBL_PARAM rows.
    void Sql_Table(int id, const QString& sql, int params = 0)
    {
        dict.Table({.id = id, .type = u"SQL TABLE"_s});
        dict.Line(1, QString(), sql);
        for (int n = 0; n < params; ++n)
            Exec_Sql(u"insert into ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL) values (%1, %2, 'P')"_s.arg(id).arg(n));
    }

    // Declared first, so it is built before the members below and destroyed after them.
    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
    TAnswers answers;
    std::unique_ptr<TFrmManagScreen> engine;
};

// A condition arrives with a leading AND. When the statement has no WHERE at its top level, that
// AND is turned into one: "select A from TQ" with " AND X=1" ends in "where X=1". Keywords inside
// names, quoted texts, comments and subqueries do not count, and the AND of a BETWEEN is left
// alone.
TEST_F(TableQuery, FirstTopLevelAndBecomesTheWhereOnlyWhenTheTextHasNone)
{
    struct {
        const char* name;
        QString sql;
        QString condition;
        QString text;
    } cases[] = {
        {.name = "no WHERE",
         .sql = u"select A from TQ"_s, .condition = u" AND X=1"_s,
         .text = u"select A from TQ  where X=1"_s},
        {.name = "AND inside a column name",
         .sql = u"select STANDARD from TQ"_s, .condition = u" AND X=1"_s,
         .text = u"select STANDARD from TQ  where X=1"_s},
        {.name = "WHERE present",
         .sql = u"select A from TQ where A > 0"_s, .condition = u" AND X=1"_s,
         .text = u"select A from TQ where A > 0 AND X=1"_s},
        {.name = "WHERE inside a column name",
         .sql = u"select NOWHERE_X from TQ"_s, .condition = u" AND X=1"_s,
         .text = u"select NOWHERE_X from TQ  where X=1"_s},
        {.name = "WHERE in a quoted text",
         .sql = u"select 'WHERE' as W from TQ"_s, .condition = u" AND X=1"_s,
         .text = u"select 'WHERE' as W from TQ  where X=1"_s},
        {.name = "BETWEEN in the select list",
         .sql = u"select A, X BETWEEN 1 AND 2 as B from TQ"_s, .condition = QString(),
         .text = u"select A, X BETWEEN 1 AND 2 as B from TQ"_s},
        {.name = "BETWEEN in the condition",
         .sql = u"select A from TQ"_s, .condition = u" AND X BETWEEN 1 AND 2"_s,
         .text = u"select A from TQ  where X BETWEEN 1 AND 2"_s},
        {.name = "WHERE of a subquery",
         .sql = u"select A from (select * from TQ where X < 9) S"_s, .condition = u" AND A=2"_s,
         .text = u"select A from (select * from TQ where X < 9) S  where A=2"_s},
        {.name = "WHERE and AND in a line comment",
         .sql = u"select A from TQ -- where A and X\n"_s, .condition = u" AND X=1"_s,
         .text = u"select A from TQ -- where A and X\n  where X=1"_s},
        {.name = "AND in a block comment",
         .sql = u"select A /* A and X */ from TQ\n"_s, .condition = u" AND X=1"_s,
         .text = u"select A /* A and X */ from TQ\n  where X=1"_s},
    };
    Put_INI(u"GENERAL"_s, u"LOG_DebugSQL"_s, env.Path(u"debugsql.log"_s));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDRXQVQuery q;
        q.SQL.SetText(c.sql);
        QVariantList params;
        // With true as the third argument the text already in the query is used, and 7 appears as
        // its number in the log.
        ASSERT_TRUE(BuildSqlTable(q, 7, true, params, c.condition));
        EXPECT_EQ(q.SQL.Text(), c.text);
        // Opening shows that the database accepts the joined text. In the line comment case the
        // condition has to fall after the line break, or it would become part of the comment.
        EXPECT_NO_THROW(q.Open());
    }
    EXPECT_TRUE(env.Read_File("debugsql.log").contains("DebugSQL->7 (BuildSqlTable): select A from TQ  where X=1"));
}

// Parameter rows, not placeholders, decide whether to ask. Fewer values than rows brings up the
// dialog, and its answers replace the given ones: 9 is passed in, but 1 and 5 are used. Surplus
// values are left out. After a cancel the statement keeps its placeholders, the list is empty, and
// neither a tag nor a record is used up.
TEST_F(TableQuery, MissingParametersAreAskedForAndCancelLeavesNoRecord)
{
    struct {
        const char* name;
        int param_rows;
        QVariantList given;
        bool ok = true;
        int asks;
        bool result;
        QString text;
    } cases[] = {
        {.name = "two parameters, one given: asked",
         .param_rows = 2, .given = {u"9"_s}, .asks = 1, .result = true,
         .text = u" select A from TQ where A = 1 or X = 5 "_s},
        {.name = "two parameters, three given: the first two used",
         .param_rows = 2, .given = {u"2"_s, u"0"_s, u"7"_s}, .asks = 0, .result = true,
         .text = u" select A from TQ where A = 2 or X = 0 "_s},
        {.name = "placeholders without parameter rows: never asked",
         .param_rows = 0, .given = {u"2"_s, u"1"_s}, .asks = 0, .result = true,
         .text = u" select A from TQ where A = 2 or X = 1 "_s},
        {.name = "cancelled",
         .param_rows = 2, .given = {u"9"_s}, .ok = false, .asks = 1, .result = false,
         .text = u" select A from TQ where A = [&0] or X = [&1] "_s},
    };
    // Each case takes a new definition number, because an engine reads the parameter count of a
    // definition once and would reuse it for the next case.
    int table = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql_Table(++table, u"select A from TQ where A = [&0] or X = [&1]"_s, c.param_rows);
        answers = TAnswers{.ok = c.ok, .values = {u"1"_s, u"5"_s}};
        // Both figures are taken before the call, since the tag counter goes on rising from case
        // to case.
        const int records = Tbl_Obj_List->Count();
        const int counter = Tbl_Tag_Counter;
        TDRXQVQuery q;
        QVariantList params = c.given;
        EXPECT_EQ(BuildSqlTable(q, table, false, params, QString()), c.result);
        EXPECT_EQ(answers.asks, c.asks);
        EXPECT_EQ(q.SQL.Text(), c.text);
        if (c.result) {
            EXPECT_EQ(q.Tag, counter + 1);
            EXPECT_EQ(Tbl_Obj_List->Count(), records + 1);
        } else {
            EXPECT_EQ(q.Tag, 0);
            EXPECT_EQ(Tbl_Tag_Counter, counter);
            EXPECT_EQ(Tbl_Obj_List->Count(), records);
            EXPECT_TRUE(params.isEmpty());
        }
        if (c.asks) {
            // The dialog's fields: the definition, its database, the statement and the values given.
            EXPECT_EQ(answers.asked.TblDEfId, table);
            EXPECT_EQ(answers.asked.Db_id, 0);
            EXPECT_EQ(answers.asked.SqlText, u" select A from TQ where A = [&0] or X = [&1] "_s);
            EXPECT_EQ(answers.asked.start_vars, c.given);
        }
        Clear_Tbl_Qry(q);
    }
}

TEST_F(TableQuery, ParameterCountIsReadOncePerEngine)
{
    Sql_Table(20, u"select A from TQ where A = [&0]"_s, 1);
    // The trace starts after the setup, whose own insert names ZU_TBL_PARAM and would otherwise be
    // counted.
    TStatement_Trace trace;
    for (int i = 0; i < 2; ++i) {
        TDRXQVQuery q;
        QVariantList params{u"1"_s};
        ASSERT_TRUE(BuildSqlTable(q, 20, false, params, QString()));
        Clear_Tbl_Qry(q);
    }
    EXPECT_EQ(trace.Count(u"ZU_TBL_PARAM"_s), 1);
}

// Preparing must not send the statement for execution: the trace shows it 0 times after
// BuildSqlTable and once after Open.
TEST_F(TableQuery, PreparingDescribesTheStatementWithoutRunningIt)
{
    TStatement_Trace trace;
    TDRXQVQuery q;
    q.SQL.SetText(u"select A, X from TQ"_s);
    QVariantList params;
    ASSERT_TRUE(BuildSqlTable(q, 7, true, params, QString()));
    EXPECT_EQ(trace.Count(u"from TQ"_s), 0);
    q.Open();
    EXPECT_EQ(trace.Count(u"from TQ"_s), 1);
    EXPECT_EQ(q.RecordCount(), 2);
}

// A second preparation of the same query reuses its tag and its record instead of adding another.
// The calculated field added in between must be gone, and the new condition applies, so only the
// row with X = 5 is left.
TEST_F(TableQuery, PreparingAgainKeepsTheTagItsOneRecordAndNoOldFields)
{
    Sql_Table(30, u"select A, X from TQ"_s);
    TDRXQVQuery q;
    QVariantList params;
    ASSERT_TRUE(BuildSqlTable(q, 30, false, params, QString()));
    const int tag = q.Tag;
    q.Add_Calculated_Field(u"Calc_X_1"_s, TField_Class::Text, 10);
    ASSERT_TRUE(BuildSqlTable(q, 30, false, params, u" AND X=5"_s));
    EXPECT_EQ(q.Tag, tag);
    EXPECT_EQ(Tbl_Obj_List->Count(), 1);
    ASSERT_NE(Tbl_Obj_List->Find(QString::number(tag)), nullptr);
    EXPECT_EQ(Tbl_Obj_List->Find(QString::number(tag))->DataCtrl_Obj.Qry, &q);
    EXPECT_EQ(q.CommandTimeout, 0);
    q.Open();
    EXPECT_EQ(q.FieldNames(), (QStringList{u"A"_s, u"X"_s}));
    EXPECT_EQ(q.RecordCount(), 1);
}

// A record points at its query. When the query is destroyed without being cleared, the record has
// to go too, or the list would keep a dangling pointer.
TEST_F(TableQuery, QueryFreedWithoutClearingTakesItsRecord)
{
    Sql_Table(40, u"select A from TQ"_s);
    auto kept = std::make_unique<TDRXQVQuery>();
    auto freed = std::make_unique<TDRXQVQuery>();
    QVariantList params;
    ASSERT_TRUE(BuildSqlTable(*kept, 40, false, params, QString()));
    ASSERT_TRUE(BuildSqlTable(*freed, 40, false, params, QString()));
    ASSERT_EQ(Tbl_Obj_List->Count(), 2);
    freed.reset();
    ASSERT_EQ(Tbl_Obj_List->Count(), 1);
    EXPECT_EQ(Tbl_Obj_List->Object(0)->DataCtrl_Obj.Qry, kept.get());
    // Drops the record as well and leaves the caller's pointer null.
    Free_Tbl_Qry(kept);
    EXPECT_EQ(kept, nullptr);
    EXPECT_EQ(Tbl_Obj_List->Count(), 0);
}

// A tag is unique within one engine only. Queries that outlive their engine can carry the same
// tags as the queries of the next one, so a record must be matched by its query as well as by its
// tag.
TEST_F(TableQuery, DroppingARecordLeavesAnotherQuerysRecordOfTheSameTag)
{
    Sql_Table(60, u"select A from TQ"_s);
    QVariantList params;
    TDRXQVQuery old_1, old_2;
    ASSERT_TRUE(BuildSqlTable(old_1, 60, false, params, QString()));
    ASSERT_TRUE(BuildSqlTable(old_2, 60, false, params, QString()));

    // A new engine numbers its records from 1 again.
    engine.reset();
    // The old engine is reset first, because a plain assignment would build the new one while the
    // old one still existed.
    engine = std::make_unique<TFrmManagScreen>();
    Sql_Table(61, u"select X from TQ"_s);
    TDRXQVQuery new_1, new_2;
    ASSERT_TRUE(BuildSqlTable(new_1, 61, false, params, QString()));
    ASSERT_TRUE(BuildSqlTable(new_2, 61, false, params, QString()));
    // The rest of the test depends on this clash of tags, so it is asserted before going on.
    ASSERT_EQ(new_1.Tag, old_1.Tag);
    ASSERT_EQ(new_2.Tag, old_2.Tag);

    // The old query loses its own tag, but the record now under that number belongs to new_1 and
    // must stay.
    Drop_Tbl_Object(old_1);
    EXPECT_EQ(old_1.Tag, 0);
    ASSERT_EQ(Tbl_Obj_List->Count(), 2);
    EXPECT_EQ(Tbl_Obj_List->Find(QString::number(new_1.Tag))->DataCtrl_Obj.Qry, &new_1);

    // Prepared again, a query of the old engine gets a record of its own.
    ASSERT_TRUE(BuildSqlTable(old_2, 60, false, params, QString()));
    // The old tag now belongs to new_2, so the query is given a fresh one instead of taking over
    // that record.
    EXPECT_NE(old_2.Tag, new_2.Tag);
    ASSERT_EQ(Tbl_Obj_List->Count(), 3);
    EXPECT_EQ(Tbl_Obj_List->Find(QString::number(new_2.Tag))->DataCtrl_Obj.Qry, &new_2);
    EXPECT_EQ(Tbl_Obj_List->Find(QString::number(new_2.Tag))->Tbl_Id, 61);
    EXPECT_EQ(Tbl_Obj_List->Find(QString::number(old_2.Tag))->DataCtrl_Obj.Qry, &old_2);
    Clear_Tbl_Qry(old_2);
    EXPECT_EQ(Tbl_Obj_List->Count(), 2);
}

// Both paths: the native statement and the driver's.
class TableQueryPaths : public TableQuery, public ::testing::WithParamInterface<TDb_Path> {
protected:
    // GetParam can be used this early because it is static and its value is set before the fixture
    // is built.
    TableQueryPaths() : TableQuery(GetParam()) {}
};

// The statement returns the check mark of FLAG itself; field names compare without regard to
// case, as the database's do.
TEST_P(TableQueryPaths, DynamicFieldsSeeTheStatementsColumns)
{
    Exec_Sql(u"create table TP (PRICE REAL, FLAG TEXT)"_s);
    Exec_Sql(u"insert into TP (PRICE, FLAG) values (2.5, 'T')"_s);
    const struct {
        int table;
        QString sql;
        QStringList want_fields;
    } cases[] = {
        {.table = 50, .sql = u"select PRICE, FLAG, 'X' as XCheckedFLAG from TP"_s,
         .want_fields = {u"PRICE"_s, u"FLAG"_s, u"XCheckedFLAG"_s}},
        {.table = 51, .sql = u"select PRICE as Price, FLAG, 'X' as xcheckedflag from TP"_s,
         .want_fields = {u"Price"_s, u"FLAG"_s, u"xcheckedflag"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        Sql_Table(c.table, c.sql);
        dict.Kind(-c.table).Fields({
            {.id = 1, .name = u"PRICE"_s, .type = 2, .picture = u"0.00"_s, .color_fld = u"&3"_s, .color_tbl = 5},
            {.id = 2, .name = u"FLAG"_s, .type = 9},
        });
        TDRXQVQuery q;
        QVariantList params;
        ASSERT_TRUE(BuildSqlTable(q, c.table, false, params, QString()));
        // The formats and the colour entry below are already there although the query has not been
        // opened; the described columns are enough for them.
        EXPECT_FALSE(q.Active());
        const QString price = c.want_fields[0];
        EXPECT_EQ(Display_Format(q, price), u"0.00"_s);
        EXPECT_EQ(Edit_Format(q, price), u"0.00"_s);
        const TTblObject* record = Tbl_Obj_List->Find(QString::number(q.Tag));
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->Color_Lst.Count(), 1);
        // The entry keeps the dictionary's spelling, PRICE, also when the statement calls the
        // column Price.
        EXPECT_EQ(record->Color_Lst.Text(0), u"PRICE"_s);
        EXPECT_EQ(record->Color_Lst.Object(0)->Color_num, 3);
        q.Open();
        EXPECT_EQ(q.FieldNames(), c.want_fields);
        EXPECT_EQ(Field_Display_Text(q.FieldByName(price)), u"2.50"_s);
        Clear_Tbl_Qry(q);
    }
}

TEST_P(TableQueryPaths, PreparingOnlyDescribesTheStatement)
{
    // Fails when it runs (integer overflow), not when it is prepared.
    TDRXQVQuery q;
    // The argument is the smallest 64-bit integer, whose absolute value does not fit into 64 bits.
    // The text is valid, so only evaluating it can fail.
    q.SQL.SetText(u"select A, abs(-9223372036854775807 - 1) as V from TQ"_s);
    QVariantList params;
    ASSERT_TRUE(BuildSqlTable(q, 7, true, params, QString()));
    EXPECT_TRUE(answers.questions.isEmpty());
    EXPECT_THROW(q.Open(), EDb_Error);
    Clear_Tbl_Qry(q);
}

// The misspelt FROM already fails while preparing, and both modes write two log lines. The server
// asks nothing and returns true, while the desktop puts one question, which the port declines, and
// returns false.
TEST_P(TableQueryPaths, StatementErrorIsLoggedAndTrueOnlyInTheServer)
{
    struct {
        const char* name;
        bool service;
        bool result;
        int questions;
    } cases[] = {
        {.name = "server", .service = true, .result = true, .questions = 0},
        {.name = "desktop", .service = false, .result = false, .questions = 1},
    };
    Set_Application_Title(u"Office"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, so the two lines counted below belong to this call.
        env.Write_File("DRX_ERR.LOG", QByteArray());
        answers = TAnswers{};
        In_Service_Mode = Run_As_Service = c.service;
        TDRXQVQuery q;
        q.SQL.SetText(u"select A fromm TQ"_s);
        QVariantList params;
        EXPECT_EQ(BuildSqlTable(q, 8, true, params, QString()), c.result);
        EXPECT_EQ(answers.questions.size(), c.questions);
        const QStringList log = env.Error_Log();
        ASSERT_EQ(log.size(), 2);
        EXPECT_TRUE(log[0].contains(u"->Office: error on qry 8:select A fromm TQ Code : 170309"_s)) << log[0].toStdString();
        EXPECT_TRUE(log[1].contains(u"->Message :"_s));
        EXPECT_TRUE(log[1].endsWith(u" Code : 170309"_s));
        Clear_Tbl_Qry(q);
    }
    Reset_Application_Title();
}

// A stored text that writes (a plant file rewrote one) is refused before it runs, also in the
// server, where the error road would hand the query on to be opened.
TEST_P(TableQueryPaths, StoredTextThatWritesIsRefusedBeforeItRuns)
{
    Sql_Table(60, u"delete from TQ where A = [&0]"_s);
    for (const bool service : {true, false}) {
        SCOPED_TRACE(service ? "server" : "desktop");
        In_Service_Mode = Run_As_Service = service;
        TDRXQVQuery q;
        QVariantList params{u"1"_s};
        // The exception is caught by hand because its message and its statement are both checked.
        // The statement has its placeholder filled in already, so the refusal comes after the
        // expansion.
        try {
            BuildSqlTable(q, 60, false, params, QString());
            ADD_FAILURE() << "not refused";
        } catch (const EDb_Error& e) {
            EXPECT_EQ(e.Message(), u"table 60: not a read-only statement, refused"_s);
            EXPECT_EQ(e.Sql(), u" delete from TQ where A = 1 "_s);
        }
        // The row with A = 1 would match the delete, so a count of 2 shows that it did not run.
        EXPECT_EQ(Sql_Value(u"select count(*) from TQ"_s).toInt(), 2);
        Clear_Tbl_Qry(q);
    }
}

// Each test of the suite runs once for each path, with the path's name as the ending of the test
// name.
INSTANTIATE_TEST_SUITE_P(Paths, TableQueryPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
