#include "foundation/db/read_only_sql.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ReadOnlySql : public ::testing::TestWithParam<TDb_Path> {};

}  // namespace

// Nothing of a checked statement runs: the rows stay, and only statements that read pass.
TEST_P(ReadOnlySql, OnlyStatementsThatReadRowsPassAndNoneRuns)
{
    TDb_Env env(GetParam());
    env.Exec_Raw(u"insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (1, 'North');"_s
                 u"insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (2, 'South');"_s);
    const QString attached = env.Path(u"other.db"_s);
    struct {
        QString sql;
        bool reads;
    } cases[] = {
        {.sql = u"select * from ZU_BR_PL"_s, .reads = true},
        {.sql = u"  -- the plants\n/* all */ select B_P_NUM from ZU_BR_PL"_s, .reads = true},
        {.sql = u"with P as (select B_P_NUM from ZU_BR_PL) select * from P"_s, .reads = true},
        {.sql = u"select 'delete' as W, B_P_NUM as [update] from ZU_BR_PL;"_s, .reads = true},
        {.sql = u"delete from ZU_BR_PL"_s, .reads = false},
        {.sql = u"DELETE FROM ZU_BR_PL RETURNING B_P_NUM"_s, .reads = false},
        {.sql = u"with P as (select 1 as N) delete from ZU_BR_PL"_s, .reads = false},
        {.sql = u"update ZU_BR_PL set B_P_NAME = 'x'"_s, .reads = false},
        {.sql = u"insert into ZU_BR_PL (B_P_NUM) select 3"_s, .reads = false},
        {.sql = u"attach database '"_s + attached + u"' as X"_s, .reads = false},
        {.sql = u"begin"_s, .reads = false},
        // Settings of the connection that answer with a row.
        {.sql = u"pragma max_page_count = 10"_s, .reads = false},
        {.sql = u"pragma locking_mode = exclusive"_s, .reads = false},
        {.sql = u"/* select */ pragma busy_timeout = 0"_s, .reads = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        try {
            Check_Read_Only_Sql(*Main_Db_Object, c.sql, u"table 60"_s);
            EXPECT_TRUE(c.reads) << "not refused";
        } catch (const EDb_Error& e) {
            EXPECT_FALSE(c.reads) << e.Log_Text().toStdString();
            EXPECT_EQ(e.Message(), u"table 60: not a read-only statement, refused"_s);
            EXPECT_EQ(e.Sql(), c.sql);
        }
        EXPECT_EQ(Sql_Value(u"select count(*) from ZU_BR_PL where B_P_NUM in (1, 2) and B_P_NAME <> 'x'"_s).toInt(), 2);
        EXPECT_EQ(Sql_Value(u"select count(*) from ZU_BR_PL"_s).toInt(), 2);
    }
    EXPECT_FALSE(QFileInfo::exists(attached));
}

// A query is checked on its own connection; a text that does not prepare is left to its run,
// which fails before anything runs.
TEST_P(ReadOnlySql, QueryIsCheckedAndBrokenTextIsLeftToItsRun)
{
    TDb_Env env(GetParam());
    TDRXQVQuery q;
    q.SQL.SetText(u"delete from ZU_BR_PL where B_P_NUM = :N"_s);
    q.ParamByName(u"N"_s).SetAsInteger(0);
    EXPECT_THROW(Check_Read_Only_Sql(q, u"lookup"_s), EDb_Error);
    q.SQL.SetText(u"select B_P_NUM fromm ZU_BR_PL"_s);
    EXPECT_NO_THROW(Check_Read_Only_Sql(q, u"lookup"_s));
    EXPECT_THROW(q.Open(), EDb_Error);
    // A second statement behind a query is refused, or fails the run; it never runs.
    env.Exec_Raw(u"insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (1, 'North')"_s);
    q.SQL.SetText(u"select B_P_NUM from ZU_BR_PL; delete from ZU_BR_PL"_s);
    try {
        Check_Read_Only_Sql(q, u"lookup"_s);
        EXPECT_THROW(q.Open(), EDb_Error);
    } catch (const EDb_Error&) {
    }
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_BR_PL"_s).toInt(), 1);
}

// On ODBC the statement is only prepared: a writing statement that SQL Server runs behind a
// query without a ";" is refused by its words.
TEST(ReadOnlySqlOdbc, WritingStatementBehindAQueryIsRefusedByItsWords)
{
    TDb_Env env(TDb_Path::Odbc);
    for (const QString& sql : {u"select B_P_NUM from ZU_BR_PL disable trigger all on ZU_BR_PL"_s,
                               u"select B_P_NUM from ZU_BR_PL checkpoint"_s,
                               u"select B_P_NUM from ZU_BR_PL setuser 'dbo'"_s,
                               u"select B_P_NUM from ZU_BR_PL writetext ZU_BR_PL.B_P_NAME 0x01 'x'"_s,
                               // "]]" stands for "]" inside a bracketed name: the quote is part of it.
                               u"select B_P_NUM as [a]]'] delete from ZU_BR_PL --'"_s}) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_THROW(Check_Read_Only_Sql(*Main_Db_Object, sql, u"table 60"_s), EDb_Error);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ReadOnlySql, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
