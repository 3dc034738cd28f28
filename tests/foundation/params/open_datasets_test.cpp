#include "foundation/params/open_datasets.h"

#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

class OpenDmDatasets : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw("insert into ZU_OBJECT_TYPES (OBJECT_TYPE, OBJECT_NAME) values (1, 'One');");
    }
    void Add_Row() const { env.Exec_Raw("insert into ZU_OBJECT_TYPES (OBJECT_TYPE, OBJECT_NAME) values (2, 'Two');"); }

    TDb_Env env;
    TMessage_Capture messages;
    QObject module;
};

TEST_F(OpenDmDatasets, OpensTablesAlwaysAndQueriesWithSqlThatAreClosed)
{
    TDRXQVTable table(&module);
    table.TableName = "ZU_OBJECT_TYPES";
    TDRXQVQuery open_query(&module);
    open_query.SQL.Add("select * from ZU_OBJECT_TYPES");
    TDRXQVQuery closed_query(&module);
    closed_query.SQL.Add("select * from ZU_OBJECT_TYPES");
    TDRXQVQuery no_sql(&module);
    QObject inner(&module);
    TDRXQVQuery not_a_child(&inner);
    not_a_child.SQL.Add("select * from ZU_OBJECT_TYPES");

    table.Open();
    open_query.Open();
    Add_Row();

    EXPECT_TRUE(Open_Dm_Datasets(module));
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
    EXPECT_EQ(table.RecordCount(), 2);         // opened again
    EXPECT_EQ(open_query.RecordCount(), 1);    // left as it was
    EXPECT_EQ(closed_query.RecordCount(), 2);
    EXPECT_FALSE(no_sql.Active());
    EXPECT_FALSE(not_a_child.Active());
}

TEST_F(OpenDmDatasets, FirstFailureGivesTheLoadMessageAndFalse)
{
    TDRXQVQuery before(&module);
    before.SQL.Add("select * from ZU_OBJECT_TYPES");
    TDRXQVQuery bad(&module);
    bad.SQL.Add("select * from NO_SUCH_TABLE");
    TDRXQVQuery after(&module);
    after.SQL.Add("select * from ZU_OBJECT_TYPES");

    EXPECT_FALSE(Open_Dm_Datasets(module));
    ASSERT_EQ(messages.lines.size(), 1);
    EXPECT_TRUE(messages.lines[0].startsWith("Error on Load VORNDB:")) << messages.lines[0].toStdString();
    EXPECT_TRUE(messages.lines[0].contains("NO_SUCH_TABLE")) << messages.lines[0].toStdString();
    EXPECT_TRUE(before.Active());
    EXPECT_FALSE(after.Active());
}

}  // namespace
