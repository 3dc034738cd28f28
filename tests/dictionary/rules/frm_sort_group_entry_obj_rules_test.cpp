/*
 * Drives TSort_Group_Presenter against a small database to check how the sort groups of one object
 * are listed, added, changed, deleted and walked through. The object's type, branch and number
 * must be set before Open, which loads its rows into Qry_Sort; edits then go through the presenter
 * and take effect in the table with Update_Row or Delete_Row. The tests compare both sides: the
 * state of the open query and what a separate SELECT finds stored.
 */
#include "dictionary/rules/frm_sort_group_entry_obj_rules.h"

#include "foundation/log/ui_port.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Object type 7 has the groups Colour (code table 50), Size (60) and Free text (no table).
// Object 100 of branch 2 holds Colour = Blue and Free text = 5; object 101 a Size.
class SortGroupPresenter : public ::testing::Test {
protected:
    SortGroupPresenter()
    {
        env.Exec_Raw(
            "insert into ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC, TABLE_NO) values"
            " (7, 1, 'Colour', 50), (7, 2, 'Size', 60), (7, 3, 'Free text', 0), (8, 1, 'Other type', 60);"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values"
            " (50, 1, 'Red'), (50, 2, 'Blue'), (60, 1, 'Small'), (60, 2, 'Large'), (60, 3, 'Huge');"
            "insert into ZU_SORT_GROUP_RELATION (OBJECT_TYPE, SORT_GROUP_CODE, OBJECT_NO, OBJECT_BRANCH, RELATION_VALUE)"
            " values (7, 1, 100, 2, 2), (7, 3, 100, 2, 5), (7, 2, 101, 2, 1);");
        Open(100);
    }
    // The UI port is global, so the one installed by the delete test must not stay behind for
    // later tests.
    ~SortGroupPresenter() override { Set_Ui_Port(nullptr); }

    void Open(int number)
    {
        sort.OBJ_TYPE = 7;
        sort.Obj_BRANCH = 2;
        sort.Obj_Number = number;
        sort.Open();
    }

    // The stored value of a group for the open object; -1 without a row.
    int Stored_Value(int group) const
    {
        // Reads the table directly instead of through the presenter's query, so that a change
        // still pending in the open row does not count as stored.
        const QVariant v = Sql_Value(u"select RELATION_VALUE from ZU_SORT_GROUP_RELATION where OBJECT_TYPE = 7"
                                     " and OBJECT_BRANCH = 2 and OBJECT_NO = "_s +
                                     QString::number(sort.Obj_Number) + u" and SORT_GROUP_CODE = "_s +
                                     QString::number(group));
        return v.isValid() ? v.toInt() : -1;
    }
    // Counts the rows of every object: 3 at the start, two for object 100 and one for object 101.
    static int Stored_Rows() { return Sql_Value(u"select count(*) from ZU_SORT_GROUP_RELATION"_s).toInt(); }

    static QStringList Descriptions(const std::vector<TSort_Choice>& choices)
    {
        QStringList out;
        for (const TSort_Choice& c : choices) out << QString::number(c.Code.toInt()) + u' ' + c.Description;
        return out;
    }

    TDb_Env env;
    TMessage_Capture messages;
    TSort_Group_Presenter sort;
};

}  // namespace

TEST_F(SortGroupPresenter, AnObjectWithoutAssignmentsIsEmptyAndNewCarriesTheObject)
{
    // Object 300 has no row in the relation table, so the query opens active but empty.
    Open(300);
    EXPECT_EQ(sort.Object_Text(), u"7-2-300"_s);
    TDRXQVQuery& q = sort.Qry_Sort();
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 0);
    for (TSort_Nav nav : {TSort_Nav::First, TSort_Nav::Prior, TSort_Nav::Next, TSort_Nav::Last, TSort_Nav::Delete})
        EXPECT_FALSE(sort.Nav_Enabled(nav));

    sort.New_Row();
    EXPECT_EQ(q.State(), TDataSet_State::Insert);
    // The new row sits at position 0 of the empty list. The three object columns are filled in
    // from the open object, while the group stays null until one is chosen.
    EXPECT_EQ(q.Insert_Position(), 0);
    EXPECT_EQ(q.FieldByName(u"OBJECT_TYPE"_s).AsInteger(), 7);
    EXPECT_EQ(q.FieldByName(u"OBJECT_NO"_s).AsInteger(), 300);
    EXPECT_EQ(q.FieldByName(u"OBJECT_BRANCH"_s).AsInteger(), 2);
    EXPECT_TRUE(q.FieldByName(u"SORT_GROUP_CODE"_s).IsNull());
    // The row in progress can be deleted although nothing is stored yet.
    EXPECT_TRUE(sort.Nav_Enabled(TSort_Nav::Delete));
}

TEST_F(SortGroupPresenter, UpdateWithAGroupButNoValueShowsTheMessageAndPostsNothing)
{
    Open(300);
    sort.New_Row();
    sort.Choose_Group(2);
    EXPECT_TRUE(sort.Editing());
    EXPECT_EQ(sort.Current_Group_Description(), u"Size"_s);
    EXPECT_EQ(sort.Current_Value_Description(), QString());

    // A refused update leaves the dataset in Insert with the chosen group kept, so the user can
    // complete the same row instead of starting again.
    EXPECT_FALSE(sort.Update_Row());
    EXPECT_EQ(messages.lines, QStringList{u"Please fill all the necessary fields"_s});
    EXPECT_EQ(Stored_Rows(), 3);
    EXPECT_EQ(sort.Qry_Sort().State(), TDataSet_State::Insert);

    // Completed, the same row is saved with the object.
    sort.Choose_Value(3);
    EXPECT_EQ(sort.Current_Value_Description(), u"Huge"_s);
    EXPECT_TRUE(sort.Update_Row());
    EXPECT_FALSE(sort.Editing());
    EXPECT_EQ(Stored_Value(2), 3);
    EXPECT_EQ(sort.Qry_Sort().RecordCount(), 1);
    // The description belongs to the code table, not to the relation row, so it must be there
    // again once the row has been saved.
    EXPECT_EQ(sort.Qry_Sort().FieldByName(u"VALUE_DESC"_s).AsString(), u"Huge"_s);
}

TEST_F(SortGroupPresenter, TheGroupChoicesAreTheObjectTypesAndTheValueChoicesFollowTheGroup)
{
    EXPECT_EQ(Descriptions(sort.Group_Choices()), (QStringList{u"1 Colour"_s, u"2 Size"_s, u"3 Free text"_s}));
    // The value choices depend on the current row, so the cursor has to stand on the Colour row
    // first.
    ASSERT_TRUE(sort.Qry_Sort().Locate(u"SORT_GROUP_CODE"_s, {1}));
    EXPECT_EQ(Descriptions(sort.Value_Choices()), (QStringList{u"1 Red"_s, u"2 Blue"_s}));

    // The row's value 2 stays while its group changes.
    struct Case {
        int group;
        QStringList values;
        QString group_desc;
        QString value_desc;
    };
    // The cases run one after the other on the same unsaved row. Its value 2 is looked up anew in
    // the table of the chosen group: Blue in table 50, Large in table 60. Passing through groups 3
    // and 9, which offer no values, must not clear it, or the later cases would show no
    // description.
    const Case cases[] = {
        {.group = 2, .values = {u"1 Small"_s, u"2 Large"_s, u"3 Huge"_s}, .group_desc = u"Size"_s, .value_desc = u"Large"_s},
        {.group = 3, .values = {}, .group_desc = u"Free text"_s, .value_desc = QString()},  // no value table
        {.group = 9, .values = {}, .group_desc = QString(), .value_desc = QString()},       // no such group
        {.group = 1, .values = {u"1 Red"_s, u"2 Blue"_s}, .group_desc = u"Colour"_s, .value_desc = u"Blue"_s},
        {.group = 2, .values = {u"1 Small"_s, u"2 Large"_s, u"3 Huge"_s}, .group_desc = u"Size"_s, .value_desc = u"Large"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        sort.Choose_Group(c.group);
        EXPECT_EQ(sort.Qry_Sort().State(), TDataSet_State::Edit);
        EXPECT_EQ(Descriptions(sort.Value_Choices()), c.values);
        EXPECT_EQ(sort.Current_Group_Description(), c.group_desc);
        EXPECT_EQ(sort.Current_Value_Description(), c.value_desc);
    }

    // The changed row is found by its stored key: Colour becomes Size with the value 2.
    ASSERT_TRUE(sort.Update_Row());
    // The group code is part of the row's key and has just changed. An update that searched by the
    // new code would miss the row; the total of 3 shows that it was changed in place and not added
    // a second time.
    EXPECT_EQ(Stored_Value(1), -1);
    EXPECT_EQ(Stored_Value(2), 2);
    EXPECT_EQ(Stored_Rows(), 3);
    ASSERT_TRUE(sort.Qry_Sort().Locate(u"SORT_GROUP_CODE"_s, {2}));
    EXPECT_EQ(sort.Qry_Sort().FieldByName(u"SORT_GROUP_CODE_LOOKUP"_s).AsString(), u"Size"_s);
    EXPECT_EQ(sort.Qry_Sort().FieldByName(u"VALUE_DESC"_s).AsString(), u"Large"_s);
}

TEST_F(SortGroupPresenter, DeleteRemovesTheRowOnlyAfterTheConfirmation)
{
    struct Case {
        const char* what;
        TUi_Answer answer;
        bool deleted;
    };
    // The cancelled case must come first, since it has to leave the row in place for the confirmed
    // one.
    const Case cases[] = {
        {.what = "cancelled", .answer = TUi_Answer::Cancel, .deleted = false},
        {.what = "confirmed", .answer = TUi_Answer::Ok, .deleted = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList asked;
        Set_Ui_Port(std::make_unique<TAsking_Port>(asked, c.answer));
        // The row is located again in each pass so that Delete_Row, which acts on the current row,
        // hits Free text with its stored value 5.
        ASSERT_TRUE(sort.Qry_Sort().Locate(u"SORT_GROUP_CODE"_s, {3}));

        EXPECT_EQ(sort.Delete_Row(), c.deleted);
        EXPECT_EQ(asked, QStringList{u"Delete record?"_s});
        EXPECT_EQ(Stored_Value(3), c.deleted ? -1 : 5);
        EXPECT_EQ(sort.Qry_Sort().RecordCount(), c.deleted ? 1 : 2);
    }
    // The deletion took one row only: Colour of object 100 and Size of object 101 remain.
    EXPECT_EQ(Stored_Value(1), 2);
    EXPECT_EQ(Stored_Rows(), 2);
}

TEST_F(SortGroupPresenter, TheNavigatorMovesAndItsButtonsFollowTheRow)
{
    struct Case {
        TSort_Nav press;
        int rec_no;
        bool back;     // first and prior enabled
        bool forward;  // next and last enabled
    };
    // Each press starts from the row the previous one reached, so the order matters: 2, 1, 2, 1.
    // Beginning with Last makes the result independent of where Open left the cursor. With two
    // rows, one direction is closed at either end.
    const Case cases[] = {
        {.press = TSort_Nav::Last, .rec_no = 2, .back = true, .forward = false},
        {.press = TSort_Nav::Prior, .rec_no = 1, .back = false, .forward = true},
        {.press = TSort_Nav::Next, .rec_no = 2, .back = true, .forward = false},
        {.press = TSort_Nav::First, .rec_no = 1, .back = false, .forward = true},
    };
    for (const Case& c : cases) {
        sort.Navigate(c.press);
        SCOPED_TRACE(c.rec_no);
        EXPECT_EQ(sort.Qry_Sort().RecNo(), c.rec_no);
        EXPECT_EQ(sort.Nav_Enabled(TSort_Nav::First), c.back);
        EXPECT_EQ(sort.Nav_Enabled(TSort_Nav::Prior), c.back);
        EXPECT_EQ(sort.Nav_Enabled(TSort_Nav::Next), c.forward);
        EXPECT_EQ(sort.Nav_Enabled(TSort_Nav::Last), c.forward);
        EXPECT_TRUE(sort.Nav_Enabled(TSort_Nav::Delete));
    }
    // A new row at the first row can still go back to the stored rows.
    sort.New_Row();
    for (TSort_Nav nav : {TSort_Nav::First, TSort_Nav::Prior, TSort_Nav::Next, TSort_Nav::Last})
        EXPECT_TRUE(sort.Nav_Enabled(nav));
}
