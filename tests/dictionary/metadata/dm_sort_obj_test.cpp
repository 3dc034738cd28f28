/*
 * Tests TDM_SORT_OBJ, which assigns sort groups and values to an object, against an SQLite test
 * database. Open_For_Object picks the object, Qry_Sort then holds its assignments, and
 * Qry_value_tab follows the current row of Qry_Sort with the values its group offers. Edits begin
 * with New_Assignment or Edit and end in Update_Assignment, a plain Post or Delete_Assignment.
 * Afterwards the tests compare the data set with what Sql_Value reads straight from the table, so
 * a change that reached only one of the two shows up. The last test needs no fixture rows and
 * applies the schema to a file stripped of the sort tables.
 */
#include "dictionary/metadata/dm_sort_obj.h"

#include "foundation/db/db_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Object type 7 has the groups Colour (code table 50), Size (60), Free text (no table) and
// Weight (70). Object 100 of branch 2 holds Colour = Blue, Free text = 5 and a value of group 9,
// which no longer exists; rows of another object, branch and type stand beside them.
class DmSortObj : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Six relation rows go in, and three of them belong to type 7, branch 2, object 100. The
        // other three each differ from that key in one part (object 101, branch 3, type 8), so a
        // query that forgets one of the conditions returns too many rows. Later tests compare the
        // table's total with this 6.
        env.Exec_Raw(
            "insert into ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC, TABLE_NO) values"
            " (7, 1, 'Colour', 50), (7, 2, 'Size', 60), (7, 3, 'Free text', 0), (7, 4, 'Weight', 70),"
            " (8, 1, 'Other type', 60);"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values"
            " (50, 1, 'Red'), (50, 2, 'Blue'), (60, 1, 'Small'), (60, 2, 'Large'), (60, 3, 'Huge'), (70, 2, 'Heavy');"
            "insert into ZU_SORT_GROUP_RELATION (OBJECT_TYPE, SORT_GROUP_CODE, OBJECT_NO, OBJECT_BRANCH, RELATION_VALUE)"
            " values (7, 1, 100, 2, 2), (7, 3, 100, 2, 5), (7, 9, 100, 2, 4),"
            " (7, 2, 101, 2, 1), (7, 2, 100, 3, 1), (8, 2, 100, 2, 1);");
        sort.Open_For_Object(7, 2, 100);
    }

    // Moves the cursor as well as answering, so the value list changes with it. False means that
    // no loaded row has the group.
    bool Go_To_Group(int group) { return sort.Qry_Sort.Locate(u"SORT_GROUP_CODE"_s, {group}); }

    // The descriptions in the value list, sorted; "<closed>" for a closed list.
    QStringList Value_List()
    {
        // Walks the list to its end and so moves its cursor. The result is sorted because the
        // tests compare the contents and not the order of the query.
        TDRXQVQuery& q = sort.Qry_value_tab;
        if (!q.Active()) return {u"<closed>"_s};
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) out << q.FieldSTRByName(u"DESCRIPTION"_s).GetAsString();
        out.sort();
        return out;
    }

    // The stored value of a group for object 100 of branch 2; -1 without a row.
    static int Stored_Value(int group)
    {
        // Reads the table and not Qry_Sort, so a row that is edited but not yet posted does not
        // count.
        const QVariant v = Sql_Value(u"select RELATION_VALUE from ZU_SORT_GROUP_RELATION where OBJECT_TYPE = 7 and OBJECT_NO = 100"
                         " and OBJECT_BRANCH = 2 and SORT_GROUP_CODE = "_s + QString::number(group));
        // A missing row needs a mark of its own, since 0 is a value that can be stored.
        return v.isValid() ? v.toInt() : -1;
    }

    // Members are built in this order and destroyed in reverse, so the database is there before
    // the module is built and outlives it.
    TDb_Env env;
    TMessage_Capture messages;
    TDM_SORT_OBJ sort;
};

}  // namespace

TEST_F(DmSortObj, ModuleRefersToItself)
{
    EXPECT_EQ(sort.DM_SORT_OBJ, &sort);
}

TEST_F(DmSortObj, OpenShowsTheObjectsAssignmentsWithTheirDescriptionsAndValueLists)
{
    // The four groups of type 7; the group of type 8 must not appear.
    EXPECT_EQ(sort.Qry_Sort_Groups.RecordCount(), 4);
    ASSERT_EQ(sort.Qry_Sort.RecordCount(), 3);
    struct Case {
        int group;
        QString group_desc;
        int value;
        QString value_desc;
        // Left unset, the value list of the row is not compared, as for the vanished group 9.
        std::optional<QStringList> value_list = std::nullopt;
    };
    const Case cases[] = {
        {.group = 1, .group_desc = "Colour", .value = 2, .value_desc = "Blue", .value_list = QStringList{"Blue", "Red"}},
        // No value table: no descriptions, an empty value list.
        {.group = 3, .group_desc = "Free text", .value = 5, .value_desc = "", .value_list = QStringList{}},
        // The group is gone: the value stays, without a description.
        {.group = 9, .group_desc = "", .value = 4, .value_desc = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        // The move has to come first: the fields and the value list below are those of the current
        // row.
        ASSERT_TRUE(Go_To_Group(c.group));
        EXPECT_EQ(sort.Qry_Sort.FieldByName("SORT_GROUP_CODE_LOOKUP").AsString(), c.group_desc);
        EXPECT_EQ(sort.Qry_Sort.FieldByName("RELATION_VALUE").AsInteger(), c.value);
        EXPECT_EQ(sort.Qry_Sort.FieldByName("VALUE_DESC").AsString(), c.value_desc);
        if (c.value_list) EXPECT_EQ(Value_List(), *c.value_list);
    }
}

TEST_F(DmSortObj, ObjectWithoutAssignmentsOpensEmptyAndNewCarriesTheObject)
{
    // Opens the module a second time, since SetUp has already opened it for object 100. The three
    // rows of that object must give way to none.
    sort.Open_For_Object(7, 2, 300);
    EXPECT_TRUE(sort.Qry_Sort.Active());
    EXPECT_EQ(sort.Qry_Sort.RecordCount(), 0);

    // The key of the object comes from the last Open_For_Object and is filled in at once. Group
    // and value start as null, which is how an unfilled field differs from a 0 the user has
    // chosen.
    sort.New_Assignment();
    TDRXQVQuery& q = sort.Qry_Sort;
    EXPECT_EQ(q.State(), TDataSet_State::Insert);
    EXPECT_EQ(q.FieldByName("OBJECT_TYPE").AsInteger(), 7);
    EXPECT_EQ(q.FieldByName("OBJECT_NO").AsInteger(), 300);
    EXPECT_EQ(q.FieldByName("OBJECT_BRANCH").AsInteger(), 2);
    EXPECT_TRUE(q.FieldByName("SORT_GROUP_CODE").IsNull());
    EXPECT_TRUE(q.FieldByName("RELATION_VALUE").IsNull());
}

TEST_F(DmSortObj, UpdateSavesANewRowOnlyWithGroupAndValue)
{
    struct Case {
        const char* what;
        std::optional<int> group;
        std::optional<int> value;
        bool saved;
    };
    // Both fields are required, but the test for them must be on null: a value of 0 is complete
    // and is saved. The saving case comes last because it leaves a row for group 2, and the
    // earlier cases expect none.
    const Case cases[] = {
        {.what = "group without value", .group = 2, .value = std::nullopt, .saved = false},
        {.what = "value without group", .group = std::nullopt, .value = 1, .saved = false},
        {.what = "value 0", .group = 2, .value = 0, .saved = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.lines.clear();
        sort.New_Assignment();
        TDRXQVQuery& q = sort.Qry_Sort;
        if (c.group) q.FieldByName("SORT_GROUP_CODE").SetAsInteger(*c.group);
        if (c.value) q.FieldByName("RELATION_VALUE").SetAsInteger(*c.value);

        EXPECT_EQ(sort.Update_Assignment(), c.saved);
        if (c.saved) {
            EXPECT_TRUE(messages.lines.isEmpty());
            // Group 2 had no row for this object before, so 0 instead of -1 proves the insert.
            EXPECT_EQ(Stored_Value(2), 0);
            EXPECT_EQ(q.State(), TDataSet_State::Browse);
            // The three rows from SetUp and the new one.
            EXPECT_EQ(q.RecordCount(), 4);
        } else {
            EXPECT_EQ(messages.lines, QStringList{"Please fill all the necessary fields"});
            EXPECT_EQ(Stored_Value(2), -1);
            // The row stays for the user to complete.
            EXPECT_EQ(q.State(), TDataSet_State::Insert);
            EXPECT_EQ(q.FieldByName("OBJECT_NO").AsInteger(), 100);
            // Drops the refused row, so that the next case starts from a fresh one instead of
            // going on with this.
            q.Cancel();
        }
    }
}

TEST_F(DmSortObj, NewWhileANewRowLacksItsValueKeepsThatRow)
{
    sort.New_Assignment();
    sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").SetAsInteger(2);
    // The second call meets a row with a group but no value. It must neither save nor discard it:
    // the state stays Insert, group 2 is still filled in, and the table keeps its 6 rows.
    sort.New_Assignment();
    EXPECT_EQ(sort.Qry_Sort.State(), TDataSet_State::Insert);
    EXPECT_EQ(sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").AsInteger(), 2);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SORT_GROUP_RELATION"_s).toInt(), 6);
}

TEST_F(DmSortObj, UpdateOfANewRowInsertsItAndReadsTheAssignmentsAgain)
{
    sort.New_Assignment();
    sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").SetAsInteger(2);
    sort.Qry_Sort.FieldByName("RELATION_VALUE").SetAsInteger(3);
    ASSERT_TRUE(sort.Update_Assignment());

    EXPECT_EQ(Stored_Value(2), 3);
    EXPECT_EQ(sort.Qry_Sort.State(), TDataSet_State::Browse);
    EXPECT_EQ(sort.Qry_Sort.RecordCount(), 4);
    // The assignments were read again by the update, so the new row is looked up instead of being
    // taken for the current one.
    ASSERT_TRUE(Go_To_Group(2));
    EXPECT_EQ(sort.Qry_Sort.FieldByName("SORT_GROUP_CODE_LOOKUP").AsString(), "Size");
    EXPECT_EQ(sort.Qry_Sort.FieldByName("VALUE_DESC").AsString(), "Huge");
}

TEST_F(DmSortObj, SecondValueForTheSameGroupIsADatabaseError)
{
    // Object 100 already has the value 2 for group 1. Both fields are filled, so the check for
    // missing fields passes and it is the database that refuses the second row.
    sort.New_Assignment();
    sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").SetAsInteger(1);
    sort.Qry_Sort.FieldByName("RELATION_VALUE").SetAsInteger(1);
    EXPECT_THROW(sort.Update_Assignment(), EDb_Error);
    EXPECT_EQ(Stored_Value(1), 2);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SORT_GROUP_RELATION"_s).toInt(), 6);
    // After the error the row is still being inserted, so what was entered is not lost.
    EXPECT_EQ(sort.Qry_Sort.State(), TDataSet_State::Insert);
}

TEST_F(DmSortObj, ChangingTheGroupSwitchesTheValueListAndTheDescription)
{
    struct Case {
        int from;
        int to;
        QStringList value_list;
        bool by_update;  // otherwise posted as the grid posts
        QString value_desc;
    };
    // The value 2 stays; it names a line of each new table.
    const Case cases[] = {
        {.from = 1, .to = 2, .value_list = {"Huge", "Large", "Small"}, .by_update = true, .value_desc = "Large"},
        {.from = 2, .to = 4, .value_list = {"Heavy"}, .by_update = false, .value_desc = "Heavy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        ASSERT_TRUE(Go_To_Group(c.from));
        TDRXQVQuery& q = sort.Qry_Sort;
        q.Edit();
        q.FieldByName("SORT_GROUP_CODE").SetAsInteger(c.to);
        // The list must already belong to the new group while the row is still being edited,
        // before anything is saved.
        EXPECT_EQ(Value_List(), c.value_list);

        if (c.by_update) {
            ASSERT_TRUE(sort.Update_Assignment());
            // Update_Assignment reads the rows again, so the changed one has to be found first.
            // After the plain Post in the other branch the cursor is expected to be on it still.
            ASSERT_TRUE(Go_To_Group(c.to));
        } else {
            q.Post();
        }
        EXPECT_EQ(q.FieldByName("SORT_GROUP_CODE").AsInteger(), c.to);
        EXPECT_EQ(q.FieldByName("VALUE_DESC").AsString(), c.value_desc);
        EXPECT_EQ(Value_List(), c.value_list);
        // The row has changed its group and was not copied: nothing is left under the old group,
        // and the new one holds the old value.
        EXPECT_EQ(Stored_Value(c.from), -1);
        EXPECT_EQ(Stored_Value(c.to), 2);
    }
}

TEST_F(DmSortObj, DeleteRemovesTheRowAtOnce)
{
    ASSERT_TRUE(Go_To_Group(3));
    // No Update_Assignment follows, so the delete itself must reach the database: 6 rows become 5
    // in the table, and 3 become 2 in the data set.
    sort.Delete_Assignment();
    EXPECT_EQ(Stored_Value(3), -1);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SORT_GROUP_RELATION"_s).toInt(), 5);
    EXPECT_EQ(sort.Qry_Sort.RecordCount(), 2);
    EXPECT_FALSE(Go_To_Group(3));
}

TEST_F(DmSortObj, DeleteOfANewRowDropsItAndTheValueListFollowsTheRowBeforeIt)
{
    // Fixes the row to which the cursor must return once the new row is dropped.
    ASSERT_TRUE(Go_To_Group(1));
    sort.New_Assignment();
    sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").SetAsInteger(2);
    // Makes sure the list has really moved on to table 60; otherwise its return to the colours
    // below would prove nothing.
    ASSERT_EQ(Value_List(), (QStringList{"Huge", "Large", "Small"}));
    sort.Delete_Assignment();
    EXPECT_EQ(sort.Qry_Sort.State(), TDataSet_State::Browse);
    EXPECT_EQ(sort.Qry_Sort.RecordCount(), 3);
    // The new row was never stored, so dropping it must not delete a stored row in its place.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SORT_GROUP_RELATION"_s).toInt(), 6);
    EXPECT_EQ(sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").AsInteger(), 1);
    EXPECT_EQ(Value_List(), (QStringList{"Blue", "Red"}));
}

TEST_F(DmSortObj, AfterScrollFiresOncePerMoveAndNotWhileALocateCalculatesTheDescriptions)
{
    int scrolls = 0;
    // A copy of the module's own handler. The wrapper counts the move and then calls it, so the
    // module's work on a scroll still takes place while the test counts.
    const auto handler = sort.Qry_Sort.AfterScroll;
    sort.Qry_Sort.AfterScroll = [&](TDRXQVQuery& q) {
        ++scrolls;
        handler(q);
    };
    const auto locate_desc = [](const char* desc) {
        return [desc](TDRXQVQuery& q) { q.Locate(u"VALUE_DESC"_s, {QString::fromUtf8(desc)}); };
    };
    struct Case {
        const char* what;
        std::function<void(TDRXQVQuery&)> act;
        int scrolls;
        int group;  // the current row's after the move
        QStringList value_list;
    };
    // The cases share one cursor, so their order matters: the failed locate expects group 3 from
    // the case before it, and 'next at the end' needs 'last' to have run. A group of -1 means that
    // only the number of scrolls is compared.
    const Case cases[] = {
        {.what = "locate by description", .act = locate_desc("Blue"), .scrolls = 1, .group = 1,
         .value_list = {"Blue", "Red"}},
        {.what = "locate by group", .act = [](TDRXQVQuery& q) { q.Locate(u"SORT_GROUP_CODE"_s, {3}); }, .scrolls = 1,
         .group = 3, .value_list = {}},
        // Every row is calculated on the way; the current row and its value list stay.
        {.what = "failed locate by description", .act = locate_desc("Nothing"), .scrolls = 0, .group = 3,
         .value_list = {}},
        {.what = "first", .act = [](TDRXQVQuery& q) { q.First(); }, .scrolls = 1, .group = -1},
        {.what = "next", .act = [](TDRXQVQuery& q) { q.Next(); }, .scrolls = 1, .group = -1},
        {.what = "last", .act = [](TDRXQVQuery& q) { q.Last(); }, .scrolls = 1, .group = -1},
        {.what = "next at the end", .act = [](TDRXQVQuery& q) { q.Next(); }, .scrolls = 0, .group = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scrolls = 0;
        c.act(sort.Qry_Sort);
        EXPECT_EQ(scrolls, c.scrolls);
        if (c.group < 0) continue;
        EXPECT_EQ(sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").AsInteger(), c.group);
        EXPECT_EQ(Value_List(), c.value_list);
    }
}

// The server applies the schema again at start: a file from before sort groups gains the tables.
TEST(DmSortObjSchema, OlderFileGainsTheSortTablesWhenTheSchemaIsAppliedAgain)
{
    TDb_Env env;
    // Takes the file back to version 27 without the two sort tables, the state the schema script
    // has to bring up to date.
    env.Exec_Raw(u"drop table ZU_SORT_GROUP_RELATION; drop table ZU_SORTING_GROUPS; pragma user_version = 27;"_s);
    env.Exec_Raw(TDb_Env::Schema_Sql());
    env.Reconnect();
    EXPECT_GT(Sql_Value(u"pragma user_version"_s).toInt(), 27);

    // The tables that were created again are empty, so the test adds the one group it assigns. No
    // values for table 50 are added here; the update only needs the group and the value.
    Exec_Sql(u"insert into ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC, TABLE_NO)"
             " values (7, 1, 'Colour', 50)"_s);
    TDM_SORT_OBJ sort;
    sort.Open_For_Object(7, 2, 100);
    sort.New_Assignment();
    sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").SetAsInteger(1);
    sort.Qry_Sort.FieldByName("RELATION_VALUE").SetAsInteger(2);
    ASSERT_TRUE(sort.Update_Assignment());
    EXPECT_EQ(Sql_Value(u"select RELATION_VALUE from ZU_SORT_GROUP_RELATION where OBJECT_NO = 100"_s).toInt(), 2);
}
