#include "foundation/db/query.h"

#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class QueryEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 10, 'ten');"
                     "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 20, 'twenty');"
                     "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 30, 'thirty');");
        q.SQL.SetText("select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
        // In Insert state the new row has no line number of its own yet, so -1 is recorded in
        // place of the field's value.
        q.AfterScroll = [this](TDRXQVQuery& d) {
            scrolls << (d.State() == TDataSet_State::Insert ? -1 : d.FieldByName("LINEID").AsInteger());
        };
    }

    TDb_Env env;
    TDRXQVQuery q;
    QList<int> scrolls;  // the current line at each AfterScroll; -1 for a new row
};

}  // namespace

TEST_F(QueryEvents, AfterScrollFiresOncePerMove)
{
    struct Case {
        const char* what;
        std::function<void(TDRXQVQuery&)> act;
        QList<int> want;
    };
    const Case cases[] = {
        {.what = "open", .act = [](TDRXQVQuery& d) { d.Open(); }, .want = {10}},
        {.what = "next", .act = [](TDRXQVQuery& d) { d.Next(); }, .want = {20}},
        {.what = "last", .act = [](TDRXQVQuery& d) { d.Last(); }, .want = {30}},
        {.what = "next at the end", .act = [](TDRXQVQuery& d) { d.Next(); }, .want = {}},
        {.what = "prior", .act = [](TDRXQVQuery& d) { d.Prior(); }, .want = {20}},
        {.what = "first", .act = [](TDRXQVQuery& d) { d.First(); }, .want = {10}},
        {.what = "prior at the start", .act = [](TDRXQVQuery& d) { d.Prior(); }, .want = {}},
        {.what = "record number", .act = [](TDRXQVQuery& d) { d.SetRecNo(3); }, .want = {30}},
        {.what = "locate", .act = [](TDRXQVQuery& d) { d.Locate("LINEID", {20}); }, .want = {20}},
        {.what = "failed locate", .act = [](TDRXQVQuery& d) { d.Locate("LINEID", {99}); }, .want = {}},
        {.what = "lookup", .act = [](TDRXQVQuery& d) { d.Lookup("LINEID", {30}, "DESCRIPTION"); }, .want = {}},
        {.what = "filter", .act = [](TDRXQVQuery& d) { d.SetFilter("LINEID > 10"); d.SetFiltered(true); },
         .want = {10, 20}},
        {.what = "close", .act = [](TDRXQVQuery& d) { d.Close(); }, .want = {}},
    };
    for (const Case& c : cases) {
        scrolls.clear();
        c.act(q);
        EXPECT_EQ(scrolls, c.want) << c.what;
    }
}

TEST_F(QueryEvents, AfterScrollIsQuietDuringTheWalksOverCalculatedValues)
{
    int calcs = 0;
    q.Add_Calculated_Field("UPPER_DESC", TField_Class::Text, 30);
    q.OnCalcFields = [&calcs](TDRXQVQuery& d) {
        ++calcs;
        d.FieldByName("UPPER_DESC").SetAsString(d.FieldByName("DESCRIPTION").AsString().toUpper());
    };
    q.Open();
    scrolls.clear();
    calcs = 0;

    ASSERT_TRUE(q.Locate("UPPER_DESC", {"THIRTY"}));
    EXPECT_EQ(scrolls, QList<int>{30});
    EXPECT_GE(calcs, 3);  // the walk visited the rows

    scrolls.clear();
    EXPECT_EQ(q.Lookup("UPPER_DESC", {"TEN"}, "LINEID").toInt(), 10);
    EXPECT_EQ(q.FieldByName("LINEID").AsInteger(), 30);
    EXPECT_TRUE(scrolls.isEmpty());

    // A walk that finds nothing comes back without a scroll.
    EXPECT_FALSE(q.Locate("UPPER_DESC", {"NONE"}));
    EXPECT_TRUE(scrolls.isEmpty());
}

TEST_F(QueryEvents, InsertAndDeleteMoveTheCurrentRow)
{
    q.RequestLive = true;
    q.Open();
    scrolls.clear();
    q.Insert();
    EXPECT_EQ(scrolls, QList<int>{-1});
    q.FieldByName("TABLEID").SetAsInteger(7);
    q.FieldByName("LINEID").SetAsInteger(15);
    scrolls.clear();
    q.Post();
    EXPECT_TRUE(scrolls.isEmpty());  // the new row was current already

    ASSERT_TRUE(q.Locate("LINEID", {15}));
    scrolls.clear();
    q.Delete();
    EXPECT_EQ(scrolls, QList<int>{10});  // the row after it
}

TEST_F(QueryEvents, OnChangeRunsAfterAWriteInEditOrInsertOnly)
{
    QStringList changes;
    // The handler is set before Open and under a lower-case name, yet it has to fire for the field
    // that reports itself as DESCRIPTION: names match without regard to case.
    q.Set_OnChange("description", [&changes](TField& f) { changes << f.FieldName() + "=" + f.AsString(); });
    q.RequestLive = true;
    q.Add_Calculated_Field("DESCRIPTION_CALC", TField_Class::Text, 30);
    q.OnCalcFields = [](TDRXQVQuery& d) { d.FieldByName("DESCRIPTION_CALC").SetAsString("x"); };
    q.Open();
    EXPECT_TRUE(changes.isEmpty());  // computing calculated fields is no change

    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("TEN");
    q.FieldByName("LINEID").SetAsInteger(11);  // no handler
    // Clear counts as a write like the two setters around it, and the handler then reads an empty
    // text, hence the entry "DESCRIPTION=".
    q.FieldByName("DESCRIPTION").Clear();
    q.FieldByName("DESCRIPTION").SetValue(QStringLiteral("Ten"));
    q.Post();
    EXPECT_EQ(changes, (QStringList{"DESCRIPTION=TEN", "DESCRIPTION=", "DESCRIPTION=Ten"}));

    // Kept over a reopen; an empty handler removes it.
    q.Close();
    q.Open();
    // Post moved the row to LINEID 11, so this edit starts from "Ten"; its single write is the
    // fourth entry in changes.
    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("again");
    EXPECT_EQ(changes.size(), 4);
    q.Cancel();
    q.Set_OnChange("DESCRIPTION", nullptr);
    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("quiet");
    EXPECT_EQ(changes.size(), 4);
    q.Cancel();
    // Both later edits were cancelled, so "again" and "quiet" never reached the table and the
    // posted "Ten" is still there under the new number 11.
    EXPECT_EQ(Sql_Value("select DESCRIPTION from ZUVALUES where TABLEID = 7 and LINEID = 11").toString(), "Ten");
}

TEST_F(QueryEvents, OnChangeMayMoveAnotherDataset)
{
    // The handler of one dataset steers another, as a detail list follows its group.
    TDRXQVQuery other;
    other.SQL.SetText("select LINEID from ZUVALUES where TABLEID = 7 order by LINEID");
    other.Open();
    q.RequestLive = true;
    q.Set_OnChange("LINEID", [&other](TField& f) { other.Locate("LINEID", {f.AsInteger()}); });
    q.Open();
    q.Edit();
    q.FieldByName("LINEID").SetAsInteger(30);
    EXPECT_EQ(other.FieldByName("LINEID").AsInteger(), 30);
    q.Cancel();
}

namespace {

// Lines 10, 20 and 30 of code table 7 in a live query whose AfterScroll records the current
// line (-1 for a new row).
class QueryEventsEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (7, 10, 'ten', '1.5'),"
                     " (7, 20, 'twenty', '2.5'), (7, 30, 'thirty', '3.5');");
        q.SQL.SetText("select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
        q.RequestLive = true;
        q.AfterScroll = [this](TDRXQVQuery& d) {
            scrolls << (d.State() == TDataSet_State::Insert ? -1 : d.FieldByName("LINEID").AsInteger());
        };
    }

    // Declared before the query, so the environment is built first and is destroyed after it.
    TDb_Env env;
    TDRXQVQuery q;
    QList<int> scrolls;
};

}  // namespace

TEST_F(QueryEventsEdges, OnChangeRunsOnceWhenAnEmptyTextClearsANumberField)
{
    int changes = 0;
    q.Set_OnChange("LINEID", [&changes](TField&) { ++changes; });
    q.Open();
    q.Edit();
    // The text setter has to turn "" into null and not into 0, and must not report the clearing
    // and the write as two changes.
    q.FieldByName("LINEID").SetAsString("");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(q.FieldByName("LINEID").IsNull());
    q.FieldByName("LINEID").SetAsString("11");
    EXPECT_EQ(changes, 2);
    q.Cancel();
}

TEST_F(QueryEventsEdges, CancelOfANewRowAnnouncesTheRowItGoesBackTo)
{
    struct Case {
        const char* what;
        std::function<void(TDRXQVQuery&)> leave;
        QList<int> want;
    };
    const Case cases[] = {
        {.what = "cancel", .leave = [](TDRXQVQuery& d) { d.Cancel(); }, .want = {20}},
        {.what = "delete", .leave = [](TDRXQVQuery& d) { d.Delete(); }, .want = {20}},
        {.what = "close", .leave = [](TDRXQVQuery& d) { d.Close(); }, .want = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        q.Open();
        q.Next();
        q.Insert();
        scrolls.clear();
        c.leave(q);
        EXPECT_EQ(scrolls, c.want);
        // An empty want stands for the close case here and so selects the Inactive state. A new
        // case that expects no scroll but stays open would need its own expected state.
        EXPECT_EQ(q.State(), c.want.isEmpty() ? TDataSet_State::Inactive : TDataSet_State::Browse);
    }

    // Cancelling an edit moves nothing.
    q.Open();
    q.Edit();
    scrolls.clear();
    q.Cancel();
    EXPECT_TRUE(scrolls.isEmpty());
}

TEST_F(QueryEventsEdges, LookupOverACalculatedValueLeavesAPendingEditAlone)
{
    q.Add_Calculated_Field("UPPER_DESC", TField_Class::Text, 30);
    q.OnCalcFields = [](TDRXQVQuery& d) {
        d.FieldByName("UPPER_DESC").SetAsString(d.FieldByName("DESCRIPTION").AsString().toUpper());
    };
    q.Open();
    q.Next();
    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("changed");
    scrolls.clear();

    // The value of another row, and of the row being edited as it is stored.
    EXPECT_EQ(q.Lookup("UPPER_DESC", {"THIRTY"}, "LINEID").toInt(), 30);
    EXPECT_EQ(q.Lookup("LINEID", {20}, "UPPER_DESC").toString(), "TWENTY");
    EXPECT_EQ(q.State(), TDataSet_State::Edit);
    EXPECT_EQ(q.FieldByName("DESCRIPTION").AsString(), "changed");
    EXPECT_EQ(q.FieldByName("LINEID").AsInteger(), 20);
    // Reads the table itself rather than the dataset, which shows that the lookups did not post
    // the pending edit on their way.
    EXPECT_EQ(Sql_Value("select DESCRIPTION from ZUVALUES where TABLEID = 7 and LINEID = 20").toString(), "twenty");
    EXPECT_TRUE(scrolls.isEmpty());
    q.Cancel();
}

TEST_F(QueryEventsEdges, AfterScrollThatRaisesLeavesTheQueryUsable)
{
    bool raise = true;
    q.AfterScroll = [&raise](TDRXQVQuery&) {
        if (raise) throw EDrxError("handler failed");
    };
    EXPECT_THROW(q.Open(), EDrxError);
    EXPECT_THROW(q.Next(), EDrxError);
    raise = false;
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.FieldByName("LINEID").AsInteger(), 20);
    q.Next();
    EXPECT_EQ(q.FieldByName("LINEID").AsInteger(), 30);
}

TEST_F(QueryEventsEdges, LookupFieldOfAnotherQueryNeverScrollsIt)
{
    // A lookup whose result is calculated walks the lookup query; that walk is no move.
    TDRXQVQuery source;
    source.SQL.SetText("select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
    source.Add_Calculated_Field("UPPER_DESC", TField_Class::Text, 30);
    source.OnCalcFields = [](TDRXQVQuery& d) {
        d.FieldByName("UPPER_DESC").SetAsString(d.FieldByName("DESCRIPTION").AsString().toUpper());
    };
    int source_scrolls = 0;
    source.AfterScroll = [&source_scrolls](TDRXQVQuery&) { ++source_scrolls; };
    source.Open();
    // Opening source fires its own AfterScroll; the reset leaves just the calls caused by q's
    // lookup field to be counted.
    source_scrolls = 0;

    q.Add_Lookup_Field("NAME", TField_Class::Text, 30, "LINEID", &source, "LINEID", "UPPER_DESC");
    q.Open();
    q.Last();
    EXPECT_EQ(q.FieldByName("NAME").AsString(), "THIRTY");
    EXPECT_EQ(source_scrolls, 0);
    EXPECT_EQ(source.FieldByName("LINEID").AsInteger(), 10);
}

TEST(QueryEventsEdgesOdbc, OnChangeAndAfterScrollRunOnTheOdbcPathToo)
{
    // Built here and not in the fixture, because the fixture's environment is default constructed
    // and the path has to be passed to the constructor.
    TDb_Env odbc(TDb_Path::Odbc);
    odbc.Exec_Raw("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 10, 'ten');");
    TDRXQVQuery live;
    live.RequestLive = true;
    live.SQL.SetText("select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7");
    QStringList seen;
    live.Set_OnChange("DESCRIPTION", [&seen](TField& f) { seen << f.AsString(); });
    int moves = 0;
    live.AfterScroll = [&moves](TDRXQVQuery&) { ++moves; };
    live.Open();
    EXPECT_EQ(moves, 1);
    live.Edit();
    // The apostrophe would end an SQL text literal early, so the value comes back whole only if
    // Post passes it on properly.
    live.FieldByName("DESCRIPTION").SetAsString("it's");
    live.Post();
    EXPECT_EQ(seen, QStringList{"it's"});
    EXPECT_EQ(Sql_Value("select DESCRIPTION from ZUVALUES where TABLEID = 7").toString(), "it's");
}

TEST_F(QueryEventsEdges, AfterScrollHandlerMayReplaceItself)
{
    // A one-shot handler: it hands over to another and still uses what it holds afterwards.
    auto seen = std::make_shared<QList<int>>();
    q.AfterScroll = [this, seen](TDRXQVQuery& d) {
        q.AfterScroll = [this](TDRXQVQuery& e) { scrolls << e.FieldByName("LINEID").AsInteger(); };
        seen->append(d.FieldByName("LINEID").AsInteger());
    };
    q.Open();
    q.Next();
    EXPECT_EQ(*seen, QList<int>{10});
    EXPECT_EQ(scrolls, QList<int>{20});
}
