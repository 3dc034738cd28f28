/*
 * Checks when a dataset query calls AfterScroll and OnChange in its corner cases: leaving a new
 * row, lookups during a pending edit, and handlers that throw or replace themselves. The fixture's
 * handler appends the current line to scrolls, and a test compares that list with the moves it
 * expects. Where the moves that reach the starting row would blur the result, the list or counter
 * is reset just before the step under test. The ODBC test builds its own environment and query
 * instead of using the fixture.
 */
#include "foundation/db/query.h"

#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Lines 10, 20 and 30 of code table 7 in a live query whose AfterScroll records the current
// line (-1 for a new row).
class QueryEventsEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (7, 10, 'ten', '1.5'),"
            " (7, 20, 'twenty', '2.5'), (7, 30, 'thirty', '3.5');");
        q.SQL.SetText("select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
        q.RequestLive = true;
        q.AfterScroll = [this](TDRXQVQuery& d) {
            scrolls << (d.State() == TDataSet_State::Insert ? -1 : d.FieldByName("LINEID").AsInteger());
        };
    }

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
    // An empty text leaves the number null rather than 0 and counts as a single write, so changes
    // goes from 0 to 1 here and to 2 with the text "11".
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
    // DESCRIPTION holds "changed" in the pending edit, so a result of "CHANGED" would mean that
    // the calculated value was taken from the edit and not from the stored row.
    EXPECT_EQ(q.Lookup("LINEID", {20}, "UPPER_DESC").toString(), "TWENTY");
    EXPECT_EQ(q.State(), TDataSet_State::Edit);
    EXPECT_EQ(q.FieldByName("DESCRIPTION").AsString(), "changed");
    EXPECT_EQ(q.FieldByName("LINEID").AsInteger(), 20);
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
        // This assignment replaces the handler that is still running. The captured seen is used on
        // the next line, so the query has to keep the old handler alive until the call returns.
        // Open therefore records 10 in seen, and Next records 20 in scrolls.
        q.AfterScroll = [this](TDRXQVQuery& e) { scrolls << e.FieldByName("LINEID").AsInteger(); };
        seen->append(d.FieldByName("LINEID").AsInteger());
    };
    q.Open();
    q.Next();
    EXPECT_EQ(*seen, QList<int>{10});
    EXPECT_EQ(scrolls, QList<int>{20});
}
