#include "dictionary/runtime/batch_tables.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A desktop port that answers with the values given (or cancels) and counts the questions.
class TCounting_Port : public TUi_Port {
public:
    TCounting_Port(int& asks, const bool& ok, const QStringList& values) : asks_(asks), ok_(ok), values_(values) {}
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList& result_vars) override
    {
        ++asks_;
        result_vars.clear();
        if (ok_)
            for (const QString& v : values_) result_vars << v;
        return ok_;
    }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    TUi_Answer Confirm(const QString&, TUi_Buttons buttons, TUi_Icon) override { return Declining_Answer(buttons); }
    bool Show_Window(const QString&) override { return false; }
    void Show_Message(const QString&) override {}

private:
    int& asks_;
    const bool& ok_;
    const QStringList& values_;
};

// Driving rows r1-r3 in R; every executed statement writes one BLOG row (its parameter, then
// who wrote it).
class BatchTables : public ::testing::Test {
protected:
    BatchTables()
    {
        Create_Tables();
        engine = std::make_unique<TFrmManagScreen>();
        Set_Ui_Port(std::make_unique<TCounting_Port>(asks, answer_ok, answer_values));
    }
    ~BatchTables() override
    {
        engine.reset();
        Set_Ui_Port(nullptr);
        In_Service_Mode = Run_As_Service = false;
    }

    static void Create_Tables(int db = 0)
    {
        for (const QString& sql :
             {u"create table R (N INTEGER, NAME TEXT)"_s, u"insert into R values (1, 'r1'), (2, 'r2'), (3, 'r3')"_s,
              u"create table BLOG (N INTEGER PRIMARY KEY, WHO TEXT, P0 TEXT)"_s}) {
            TDRXQVQuery q;
            q.SetDatabaseNumber(db);
            q.SQL.SetText(sql);
            q.ExecSQL();
        }
    }

    // A definition of that type with one SQL line, on database db.
    void Def(int id, const QString& type, const QString& sql, int db = 0)
    {
        dict.Table({.id = id, .type = type, .kind_id = db});
        dict.Line(1, QString(), sql);
    }
    // A statement that logs its parameter 0 as written by who.
    void Logging_Exec(int id, const QString& who, int db = 0)
    {
        Def(id, u"EXEC SQL"_s, u"insert into BLOG (WHO, P0) values ('"_s + who + u"', [&0])"_s, db);
    }
    // A sub-definition row of a BATCH definition.
    void Sub(int batch_id, int field_id, int sub_id, const QString& list, int type = 999)
    {
        dict.Kind(-batch_id);
        dict.Field({.id = field_id, .name = u"SUB"_s + QString::number(field_id), .type = type, .select_id = sub_id,
                    .lookup_sql_1 = list});
    }

    static QStringList Log(int db = 0)
    {
        TDRXQVQuery q;
        q.SetDatabaseNumber(db);
        q.SQL.SetText(u"select P0 || ' ' || WHO as E from BLOG order by N"_s);
        q.Open();
        QStringList entries;
        for (; !q.Eof(); q.Next()) entries << q.FieldByName(u"E"_s).AsString();
        return entries;
    }

    int Service_Lines() const
    {
        return static_cast<int>(Log_Messages(env.General_Log()).filter(u"Service UI: "_s).size());
    }

    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
    int asks = 0;
    bool answer_ok = true;
    QStringList answer_values;
    std::unique_ptr<TFrmManagScreen> engine;
};

TEST_F(BatchTables, ParametersAreAskedOnlyWhenThePlaceholdersHaveNoFirstElement)
{
    Def(10, u"EXEC SQL"_s, u"insert into BLOG (WHO, P0) values ('E', '[&0] [&1]')"_s);
    Def(11, u"exec sql"_s, u"insert into BLOG (WHO, P0) values ('E', '[&0] [&1]')"_s);
    Def(12, u"EXEC SQL"_s, u"insert into BLOG (WHO, P0) values ('E', 'plain')"_s);
    Def(13, u"BATCH"_s, u"select NAME from R where N >= [&0]"_s);
    Sub(13, 1, 22, u"NAME,"_s);
    Logging_Exec(22, u"S2"_s);
    Def(14, u"SQL TABLE"_s, u"insert into BLOG (WHO, P0) values ('E', 'shown')"_s);

    struct {
        const char* name;
        int table;
        QVariantList params = {};
        bool service = false;
        bool answer = true;
        QStringList values = {};
        int want_asks = 0;
        int want_service_lines = 0;
        QStringList want_log = {};
        std::optional<QVariantList> want_params = {};  // none: the caller's stay
    } cases[] = {
        {.name = "two elements", .table = 10, .params = {u"\"a"_s, 2}, .want_log = {u"a 2 E"_s}},
        {.name = "type in lower case", .table = 11, .params = {u"c"_s, 4}, .want_log = {u"c 4 E"_s}},
        {.name = "none: asked once", .table = 10, .values = {u"b"_s, u"3"_s}, .want_asks = 1,
         .want_log = {u"b 3 E"_s}},
        {.name = "none: cancelled on the desktop", .table = 10, .answer = false, .want_asks = 1},
        {.name = "none: cancelled in the server", .table = 10, .service = true, .want_service_lines = 1},
        {.name = "no placeholder", .table = 12, .want_log = {u"plain E"_s}},
        {.name = "batch cancelled in the server", .table = 13, .service = true, .want_service_lines = 1},
        {.name = "batch given its element", .table = 13, .params = {3}, .want_log = {u"r3 S2"_s},
         .want_params = QVariantList{u"\"r3"_s}},
        {.name = "another type", .table = 14, .params = {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from BLOG"_s);
        asks = 0;
        answer_ok = c.answer;
        answer_values = c.values;
        In_Service_Mode = Run_As_Service = c.service;
        const int service_lines = Service_Lines();
        QVariantList params = c.params;

        Exec_Batch_Tbl(c.table, params);

        EXPECT_EQ(asks, c.want_asks);
        EXPECT_EQ(Service_Lines() - service_lines, c.want_service_lines);
        EXPECT_EQ(Log(), c.want_log);
        EXPECT_EQ(params, c.want_params.value_or(c.params));  // never the answer
    }
    In_Service_Mode = Run_As_Service = false;
}

TEST_F(BatchTables, SubDefinitionsRunInFieldOrderForEachDrivingRowAndLeaveTheLastParameters)
{
    Def(20, u"BATCH"_s, u"select NAME, N from R order by N"_s);
    Sub(20, 5, 25, u"NAME,[5],"_s, 1000);
    Sub(20, 2, 22, u"NAME,[2],"_s);
    Logging_Exec(22, u"S2"_s);
    Logging_Exec(25, u"S5"_s);

    QVariantList params;
    Exec_Batch_Tbl(20, params);

    EXPECT_EQ(Log(), (QStringList{u"r1 S2"_s, u"r1 S5"_s, u"r2 S2"_s, u"r2 S5"_s, u"r3 S2"_s, u"r3 S5"_s}));
    EXPECT_EQ(params, (QVariantList{u"\"r3"_s, u"5"_s}));
}

TEST_F(BatchTables, BatchWithoutSubDefinitionRowsOpensItsQueryAndRunsNothing)
{
    Def(21, u"BATCH"_s, u"select NAME, N from R"_s);
    Sub(21, 1, 22, u"NAME,"_s, 4);
    Logging_Exec(22, u"S2"_s);

    TStatement_Trace trace;
    QVariantList params{7};
    Exec_Batch_Tbl(21, params);

    EXPECT_EQ(trace.Count(u"from R"_s), 1);
    EXPECT_EQ(Log(), QStringList());
    EXPECT_EQ(params, QVariantList{7});
}

TEST_F(BatchTables, RowsOfTheCallersDataSetEachRunTheSubDefinitions)
{
    Def(23, u"SQL TABLE"_s, u"select NAME from R"_s);
    Sub(23, 1, 22, u"NAME,"_s);
    Logging_Exec(22, u"S2"_s);

    struct {
        const char* name;
        QString rows;
        QStringList want_log;
    } cases[] = {
        {.name = "empty", .rows = u"select NAME from R where N > 9"_s, .want_log = {}},
        {.name = "two rows", .rows = u"select NAME from R where N < 3 order by N"_s,
         .want_log = {u"r1 S2"_s, u"r2 S2"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from BLOG"_s);
        TDRXQVQuery rows;
        rows.SQL.SetText(c.rows);
        rows.Open();
        rows.Last();

        Exec_Batch_For_Rows(rows, 23);

        EXPECT_EQ(Log(), c.want_log);
        EXPECT_TRUE(rows.Eof());
    }
}

TEST_F(BatchTables, DefinitionThatReachesItselfRaisesWithItsChain)
{
    Def(30, u"BATCH"_s, u"select NAME from R where N = 1"_s);
    Sub(30, 1, 31, u"NAME,"_s);
    Def(31, u"BATCH"_s, u"select NAME from R where N = 1"_s);
    Sub(31, 1, 30, u"NAME,"_s);
    Def(32, u"BATCH"_s, u"select NAME from R where N = 1"_s);
    Sub(32, 1, 32, u"NAME,"_s);
    // A diamond: 33 reaches 22 through 34 and through 35.
    Def(33, u"BATCH"_s, u"select NAME from R where N = 1"_s);
    Sub(33, 1, 34, u"NAME,"_s);
    Sub(33, 2, 35, u"NAME,"_s);
    Def(34, u"BATCH"_s, u"select NAME from R where N = 2"_s);
    Sub(34, 1, 22, u"NAME,"_s);
    Def(35, u"BATCH"_s, u"select NAME from R where N = 3"_s);
    Sub(35, 1, 22, u"NAME,"_s);
    Logging_Exec(22, u"S2"_s);

    struct {
        const char* name;
        std::function<void()> run;
        QString want;
        QStringList want_log = {};
    } cases[] = {
        {.name = "through another",
         .run = [] { QVariantList p; Exec_Batch_Tbl(30, p); },
         .want = u"definition 30 is its own sub-definition (30 > 31 > 30)"_s},
        {.name = "directly",
         .run = [] { QVariantList p; Exec_Batch_Tbl(32, p); },
         .want = u"definition 32 is its own sub-definition (32 > 32)"_s},
        {.name = "from the caller's rows",
         .run = [] {
             TDRXQVQuery rows;
             rows.SQL.SetText(u"select NAME from R where N = 2"_s);
             rows.Open();
             Exec_Batch_For_Rows(rows, 31);
         },
         .want = u"definition 31 is its own sub-definition (31 > 30 > 31)"_s},
        {.name = "a diamond is no cycle",
         .run = [] { QVariantList p; Exec_Batch_Tbl(33, p); },
         .want = QString(),
         .want_log = {u"r2 S2"_s, u"r3 S2"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from BLOG"_s);
        QString error;
        try {
            c.run();
        } catch (const EDrxError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.want);
        EXPECT_EQ(Log(), c.want_log);
    }
}

TEST_F(BatchTables, NegativeIdsRun)
{
    Def(-40, u"BATCH"_s, u"select NAME from R where N = 2"_s);
    Sub(-40, 1, -41, u"NAME,"_s);
    Logging_Exec(-41, u"neg"_s);

    QVariantList params;
    Exec_Batch_Tbl(-40, params);

    EXPECT_EQ(Log(), QStringList{u"r2 neg"_s});
}

TEST_F(BatchTables, StoredTextOfSeveralStatementsFailsWithTheDatabasesError)
{
    Def(50, u"EXEC SQL"_s,
        u"insert into BLOG (WHO, P0) values ('a', 'x'); insert into BLOG (WHO, P0) values ('b', 'y')"_s);
    Def(51, u"BATCH"_s, u"select NAME from R where N = 1"_s);
    Sub(51, 1, 50, u"NAME,"_s);

    for (const int table : {50, 51}) {
        SCOPED_TRACE(table);
        QVariantList params;
        try {
            Exec_Batch_Tbl(table, params);
            ADD_FAILURE() << "no error";
        } catch (const EDb_Error& e) {
            EXPECT_TRUE(e.Sql().contains(u"insert into BLOG"_s)) << e.Sql().toStdString();
            EXPECT_TRUE(e.Message().contains(u"multiple statements"_s)) << e.Message().toStdString();
        }
        EXPECT_EQ(Log(), QStringList());
    }
}

TEST_F(BatchTables, KindIdChoosesTheDatabaseTheStatementsRunOn)
{
    const QString two = env.Path(u"two.db"_s);
    TDb_Env::Create_Database(two);
    env.Write_File(u"two.def"_s, TDb_Env::Db_Def_Lines(TDb_Path::Native, two));
    env.Exec_Raw(u"insert into ZUDATABASES values (2, 'two', 'T', '%1', '%2')"_s.arg(
        env.Path(u"two.def"_s), QStringLiteral(QV_SOURCE_DIR "/db/sql/sqlite.trn")));
    engine.reset();
    env.Reconnect();
    engine = std::make_unique<TFrmManagScreen>();
    Create_Tables(2);
    Exec_Sql(u"delete from R"_s);  // the main database's rows would drive nothing
    Def(60, u"BATCH"_s, u"select NAME from R where N = 3"_s, 2);
    Sub(60, 1, 61, u"NAME,"_s);
    Logging_Exec(61, u"two"_s, 2);

    QVariantList params;
    Exec_Batch_Tbl(60, params);

    EXPECT_EQ(Log(2), QStringList{u"r3 two"_s});
    EXPECT_EQ(Log(), QStringList());
}

}  // namespace
