#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class QueryEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 10, 'ten');"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 20, 'twenty');"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (7, 30, 'thirty');");
        q.SQL.SetText("select TABLEID, LINEID, DESCRIPTION from ZUVALUES where TABLEID = 7 order by LINEID");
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
    q.Set_OnChange("description", [&changes](TField& f) {
        changes << f.FieldName() + "=" + f.AsString();
    });
    q.RequestLive = true;
    q.Add_Calculated_Field("DESCRIPTION_CALC", TField_Class::Text, 30);
    q.OnCalcFields = [](TDRXQVQuery& d) { d.FieldByName("DESCRIPTION_CALC").SetAsString("x"); };
    q.Open();
    EXPECT_TRUE(changes.isEmpty());  // computing calculated fields is no change

    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("TEN");
    q.FieldByName("LINEID").SetAsInteger(11);  // no handler
    q.FieldByName("DESCRIPTION").Clear();
    q.FieldByName("DESCRIPTION").SetValue(QStringLiteral("Ten"));
    q.Post();
    EXPECT_EQ(changes, (QStringList{"DESCRIPTION=TEN", "DESCRIPTION=", "DESCRIPTION=Ten"}));

    // Kept over a reopen; an empty handler removes it.
    q.Close();
    q.Open();
    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("again");
    EXPECT_EQ(changes.size(), 4);
    q.Cancel();
    q.Set_OnChange("DESCRIPTION", nullptr);
    q.Edit();
    q.FieldByName("DESCRIPTION").SetAsString("quiet");
    EXPECT_EQ(changes.size(), 4);
    q.Cancel();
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
