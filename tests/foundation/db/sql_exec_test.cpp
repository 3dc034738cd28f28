/*
 * Checks how SQL text is recognised as a select, and how running a statement is reported through a
 * status word, an info text and, for a select, an open query. The five rows inserted at the start
 * of the second test fix the counts it expects later.
 */
#include "foundation/db/query.h"
#include "foundation/db/sql_exec.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

TEST(SqlExec, IsSelectSql)
{
    // Leading blanks and case are ignored and only the opening letters count, so SELECTED_ROWS
    // passes while a WITH query does not.
    struct { const char* sql; bool select; } cases[] = {
        {"  select * from T", true}, {"SELECTED_ROWS", true}, {"with x as (select 1) select * from x", false},
        {"update T set A=1", false}, {"", false}, {"\tSeLeCt 1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Is_Select_Sql(c.sql), c.select) << c.sql;
}

TEST(SqlExec, OutcomesInWords)
{
    TDb_Env env;
    env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (1, 0);"
                 "insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (2, 0);"
                 "insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (3, 0);"
                 "insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (4, 1);"
                 "insert into ZU_BR_PL (B_P_NUM, B_P_ZONE) values (5, 1);");
    QObject owner;
    QString status, info;
    // Null is also the result of a successful update; the status tells it from a failure.
    EXPECT_EQ(Exec_Sql_Text(&owner, "update ZU_BR_PL set B_P_NAME = 'x' where B_P_ZONE = 0", status, info), nullptr);
    EXPECT_EQ(status, "Success");
    EXPECT_EQ(info, "(3 rows affected)");

    TDRXQVQuery* q = Exec_Sql_Text(&owner, "select * from ZU_BR_PL", status, info);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->parent(), &owner);
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(status, "Success");
    EXPECT_EQ(info, "SELECT: 5 rows");
    delete q;

    EXPECT_EQ(Exec_Sql_Text(&owner, "select * from ZU_BR_PLX", status, info), nullptr);
    EXPECT_EQ(status, "Failed");
    EXPECT_TRUE(info.contains("ZU_BR_PLX")) << info.toStdString();
    const QStringList err = Log_Messages(env.Error_Log());
    ASSERT_EQ(err.size(), 1);
    EXPECT_TRUE(err[0].startsWith("SQL_Query error: " + info + " | Query: select * from ZU_BR_PLX Code : 0"));
}
