/*
 * Tests of Open_Dm_Datasets, which opens the tables and queries that are children of a module
 * object and loads the interface settings once. The tests create datasets under the module, call
 * the function and look at record counts, captured messages and Ui_Settings_Loaded. A dataset that
 * fails shows in the messages and does not change the return value.
 */
#include "foundation/params/open_datasets.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/shortcut_file.h"
#include "foundation/text/translation.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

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
    // Parent of the datasets under test. They are locals of the test body, so they are destroyed
    // before this member and take themselves off its child list; the module does not get to delete
    // them.
    QObject module;
};

TEST_F(OpenDmDatasets, OpensClosedTablesAndReopensQueriesWithSql)
{
    TDRXQVTable open_table(&module);
    open_table.TableName = "ZU_OBJECT_TYPES";
    TDRXQVTable closed_table(&module);
    closed_table.TableName = "ZU_OBJECT_TYPES";
    TDRXQVQuery open_query(&module);
    open_query.SQL.Add("select * from ZU_OBJECT_TYPES");
    TDRXQVQuery closed_query(&module);
    closed_query.SQL.Add("select * from ZU_OBJECT_TYPES");
    // Blanks and a semicolon count as no statement, so this query stays closed without a message.
    TDRXQVQuery blank_sql(&module);
    blank_sql.SQL.Add("  ;  ");
    // The query below is a grandchild of the module; direct children are opened, so it must stay
    // closed.
    QObject inner(&module);
    TDRXQVQuery not_a_child(&inner);
    not_a_child.SQL.Add("select * from ZU_OBJECT_TYPES");

    open_table.Open();
    open_query.Open();
    // Added after the two Open calls, so a count of 1 means rows read before this point and 2
    // means the dataset was opened afterwards.
    Add_Row();

    EXPECT_TRUE(Open_Dm_Datasets(module));
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
    EXPECT_EQ(open_table.RecordCount(), 1);    // an open table is left as it was
    EXPECT_EQ(closed_table.RecordCount(), 2);
    EXPECT_EQ(open_query.RecordCount(), 2);    // a query is opened again
    EXPECT_EQ(closed_query.RecordCount(), 2);
    EXPECT_FALSE(blank_sql.Active());
    EXPECT_FALSE(not_a_child.Active());
}

TEST_F(OpenDmDatasets, AFailingDataSetIsReportedAndTheNextOneStillOpens)
{
    // The failing query is created before the failing table, and a QObject lists its children in
    // order of creation, so the query's messages come first. The names are set because the
    // messages repeat them in brackets.
    TDRXQVQuery bad(&module);
    bad.Name = "QryBad";
    bad.SQL.Add("select * from NO_SUCH_TABLE");
    TDRXQVTable bad_table(&module);
    bad_table.Name = "TblBad";
    bad_table.TableName = "NO_SUCH_TABLE";
    TDRXQVQuery after(&module);
    after.SQL.Add("select * from ZU_OBJECT_TYPES");

    EXPECT_TRUE(Open_Dm_Datasets(module));  // the settings loaded
    // Two lines for each failure, the dataset and then the error text. An assertion, since the
    // lines are indexed below.
    ASSERT_EQ(messages.lines.size(), 4) << messages.lines.join('\n').toStdString();
    EXPECT_EQ(messages.lines[0], u"can not open Query :"_s + bad.SQL.Text() + u"(QryBad)"_s);
    EXPECT_TRUE(messages.lines[0].startsWith("can not open Query :select * from NO_SUCH_TABLE"));
    EXPECT_TRUE(messages.lines[1].startsWith("Message :")) << messages.lines[1].toStdString();
    EXPECT_TRUE(messages.lines[1].contains("NO_SUCH_TABLE")) << messages.lines[1].toStdString();
    EXPECT_EQ(messages.lines[2], u"can not open table :NO_SUCH_TABLE(TblBad)"_s);
    EXPECT_TRUE(messages.lines[3].startsWith("Message :"));
    EXPECT_TRUE(after.Active());
}

TEST_F(OpenDmDatasets, TheSettingsAndTheShortcutFileLoadOnce)
{
    env.Write_File("keys.txt", "FrmOrders>Ctrl+S=BtnSave\n");
    Put_INI("GENERAL", "Shortcut_file", env.Path("keys.txt"));
    // The flag is global; if it were already set, the load would be skipped and the rest of the
    // test would show nothing.
    ASSERT_FALSE(Ui_Settings_Loaded);

    EXPECT_TRUE(Open_Dm_Datasets(module));
    EXPECT_TRUE(Ui_Settings_Loaded);
    ASSERT_EQ(Shortcut_List.Count(), 1);

    // The file now holds two entries, so a count that stays at 1 shows it was not read again. Both
    // calls still return true when the settings are already loaded.
    env.Write_File("keys.txt", "FrmOrders>Ctrl+S=BtnSave\nFrmOrders>Ctrl+P=BtnPrint\n");
    EXPECT_TRUE(Open_Dm_Datasets(module));
    EXPECT_TRUE(Load_Ui_Settings_Once());
    EXPECT_EQ(Shortcut_List.Count(), 1);  // not read again
}

}  // namespace
