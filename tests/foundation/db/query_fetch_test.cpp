/*
 * Checks that a query which reads just its first rows at Open behaves like one that read the whole
 * result. Open_Fetch_Rows sets how many rows come at once; the rest follow through Fetch_More or
 * when a call such as Last, Locate or Edit needs them. A write, a transaction or the closing of
 * the connection must first let the query finish reading, so its result stays that of its open.
 * The tests run on the native path and through ODBC, where Open reads everything and Fetching is
 * false from the start.
 */
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/params/counters.h"

#include "tests/support/db_env.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Seven branches; a query that reads two of them at its open.
class QueryFetch : public ::testing::TestWithParam<TDb_Path> {
protected:
    // May be called again inside a test to start over with fresh data. The new environment is
    // built before the assignment destroys the old one. Branch i gets zone i * 10, so the zones
    // run from 10 to 70.
    void SetUp() override
    {
        env = std::make_unique<TDb_Env>(GetParam());
        QString sql;
        const char* names[] = {"Head", "North", "South", "East", "West", "Port", "Hill"};
        for (int i = 1; i <= 7; ++i)
            sql += QStringLiteral("insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_ZONE) values (%1, '%2', "
                                  "'F', %3);")
                       .arg(i)
                       .arg(names[i - 1])
                       .arg(i * 10);
        env->Exec_Raw(sql);
    }
    bool Native() const { return GetParam() == TDb_Path::Native; }
    // A first_rows of 0 is used for the full read that serves as the yardstick; 2 or 3 leaves part
    // of the seven rows unread on the native path.
    void Open(TDRXQVQuery& q, int first_rows) const
    {
        q.SQL.SetText("select B_P_NUM, B_P_NAME, B_P_ZONE from ZU_BR_PL order by B_P_NUM");
        q.Open_Fetch_Rows = first_rows;
        q.Open();
    }
    std::unique_ptr<TDb_Env> env;
};

// Walks to Eof, so it pulls in the rows still unread and leaves the query at its end.
QString Names(TDRXQVQuery& q)
{
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.FieldByName("B_P_NAME").AsString();
    return names.join(',');
}

}  // namespace

// Every call gives what it gives after a full read, and the calls that need the whole result
// read it.
TEST_P(QueryFetch, EachCallAnswersAsAfterAFullRead)
{
    struct TCase {
        const char* what;
        std::function<QString(TDRXQVQuery&)> call;
        // True means that no rows may be left to fetch after the call. False makes no claim either
        // way, since the loop below checks just the true cases.
        bool reads_all;
    };
    const TCase cases[] = {
        {.what = "record count", .call = [](TDRXQVQuery& q) { return QString::number(q.RecordCount()); }, .reads_all = true},
        {.what = "walk", .call = [](TDRXQVQuery& q) { return Names(q); }, .reads_all = true},
        {.what = "sum of a walk",
         .call = [](TDRXQVQuery& q) {
             double sum = 0;
             for (q.First(); !q.Eof(); q.Next()) sum += q.FieldByName("B_P_ZONE").AsFloat();
             return QString::number(sum);
         },
         .reads_all = true},
        {.what = "last",
         .call = [](TDRXQVQuery& q) {
             q.Last();
             return q.FieldByName("B_P_NAME").AsString() + QString::number(q.RecNo());
         },
         .reads_all = true},
        {.what = "locate past the rows read",
         .call = [](TDRXQVQuery& q) {
             // Branch 6 lies beyond the two rows read, so the search has to go on fetching; the
             // text becomes "1Port6", from found, name and record number.
             const bool found = q.Locate("B_P_NUM", {6});
             return QString::number(found) + q.FieldByName("B_P_NAME").AsString() + QString::number(q.RecNo());
         },
         .reads_all = true},
        {.what = "locate of a text past the rows read",
         .call = [](TDRXQVQuery& q) {
             const bool found = q.Locate("B_P_NAME", {"hill"}, {.Case_Insensitive = true});
             return QString::number(found) + QString::number(q.RecNo());
         },
         .reads_all = true},
        {.what = "lookup",
         .call = [](TDRXQVQuery& q) { return q.Lookup("B_P_NUM", {7}, "B_P_NAME").toString(); },
         .reads_all = true},
        {.what = "filter",
         .call = [](TDRXQVQuery& q) {
             // Zones 40 to 70 pass, which gives "4:East,West,Port,Hill". Filtering just the two
             // rows read would leave none.
             q.SetFilter("B_P_ZONE > 35");
             q.SetFiltered(true);
             return QString::number(q.RecordCount()) + ':' + Names(q);
         },
         .reads_all = true},
        {.what = "sort",
         .call = [](TDRXQVQuery& q) {
             q.Sort_By("B_P_NAME", true);
             return Names(q);
         },
         .reads_all = true},
        {.what = "record number past the rows read",
         .call = [](TDRXQVQuery& q) {
             // Record numbers count from 1, so 5 is "West"; Row_Value below counts from 0, so its
             // row 3 is "East", the fourth branch.
             q.SetRecNo(5);
             return q.FieldByName("B_P_NAME").AsString();
         },
         .reads_all = false},
        {.what = "row value past the rows read",
         .call = [](TDRXQVQuery& q) { return q.Row_Value(3, q.FieldByName("B_P_NAME").Index()).toString(); },
         .reads_all = false},
        {.what = "empty", .call = [](TDRXQVQuery& q) { return QString::number(q.IsEmpty()); }, .reads_all = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new pair of queries, so a sort, filter or position from one case cannot
        // reach the next.
        TDRXQVQuery full;
        Open(full, 0);
        TDRXQVQuery lazy;
        Open(lazy, 2);
        // Through ODBC the open reads all rows.
        EXPECT_EQ(lazy.Fetching(), Native());
        EXPECT_EQ(lazy.Fetched_Count(), Native() ? 2 : 7);
        EXPECT_EQ(lazy.FieldByName("B_P_NAME").AsString(), "Head");
        EXPECT_EQ(c.call(lazy), c.call(full));
        if (c.reads_all) EXPECT_FALSE(lazy.Fetching());
    }
}

TEST_P(QueryFetch, MoreRowsComeAtTheEndOfTheView)
{
    TDRXQVQuery q;
    Open(q, 3);
    if (!Native()) GTEST_SKIP() << "Open reads all rows through ODBC";
    QSignalSpy fetched(&q, &TDRXQVQuery::Rows_Fetched);
    q.SetRecNo(2);
    // Three rows are read and two more make five. The current record stays 2, and row 4, counted
    // from 0, is now there as "West".
    EXPECT_EQ(q.Fetch_More(2), 2);
    EXPECT_EQ(q.Fetched_Count(), 5);
    EXPECT_EQ(q.RecNo(), 2);
    EXPECT_EQ(q.Row_Value(4, 1).toString(), "West");
    EXPECT_EQ(fetched.count(), 1);
    EXPECT_EQ(q.Fetch_More(10), 2);
    EXPECT_FALSE(q.Fetching());
    // Asking for 10 above returned the two rows that were left. With nothing more to read the call
    // returns 0 and sends no signal, so the count stays at 2.
    EXPECT_EQ(q.Fetch_More(10), 0);
    EXPECT_EQ(fetched.count(), 2);
    // Opened again, the kept statement reads from its start.
    q.Open();
    EXPECT_EQ(q.Fetched_Count(), 3);
    EXPECT_EQ(Names(q), "Head,North,South,East,West,Port,Hill");
    // Closing with rows still unread has to end the fetch as well and leave no rows behind.
    q.Open();
    q.Close();
    EXPECT_FALSE(q.Fetching());
    EXPECT_EQ(q.RecordCount(), 0);
}

// A write on the connection (by any road), a transaction and the close of the connection come
// after the rows read since the open: the query keeps the result of its open, and the write
// does not join the open's read.
TEST_P(QueryFetch, WritesAndTransactionsComeAfterTheOpenReads)
{
    struct TCase {
        const char* what;
        std::function<void(TDb_Env&)> act;
    };
    const TCase cases[] = {
        {.what = "a delete",
         .act =
             [](TDb_Env&) {
                 // On the native path just branches 1 and 2 are read at this point. Rows 4 to 7
                 // have to reach q before the delete removes them from the table.
                 TDRXQVQuery w;
                 w.SQL.SetText("delete from ZU_BR_PL where B_P_NUM > 3");
                 w.ExecSQL();
             }},
        {.what = "a rolled back transaction",
         .act =
             [](TDb_Env& env) {
                 // Leaves scope without Commit, so the update is rolled back at the end of the
                 // case.
                 TScoped_Transaction t(*env.Db().get_connection());
                 TDRXQVQuery w;
                 w.SQL.SetText("update ZU_BR_PL set B_P_NAME = 'X'");
                 w.ExecSQL();
             }},
        {.what = "a committed transaction",
         .act =
             [](TDb_Env& env) {
                 TScoped_Transaction t(*env.Db().get_connection());
                 TDRXQVQuery w;
                 w.SQL.SetText("update ZU_BR_PL set B_P_NAME = 'X' where B_P_NUM = 7");
                 w.ExecSQL();
                 t.Commit();
             }},
        {.what = "a dataset's insert", .act = [](TDb_Env&) { Append_Branch(8, "Dock"); }},
        {.what = "a counter drawn", .act = [](TDb_Env&) { EXPECT_EQ(Next_Counter(1, 7), 2); }},
        {.what = "the close of the connection", .act = [](TDb_Env& env) { env.Db().get_connection()->Close(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has changed the table or closed the connection, so each pass begins with
        // a new environment and seven untouched branches.
        SetUp();
        // Draws the counter once before the query opens, so that the draw in the counter case is
        // the second one and returns 2.
        Next_Counter(1, 7);
        TDRXQVQuery q;
        Open(q, 2);
        // Another process writes after the open: a write that joined the open read would fail.
        env->Exec_Raw("insert into ZU_COUNTERS (BRANCH, COUNTER_TYPE, COUNTER_VALUE) values (9, 9, 1)");
        c.act(*env);
        EXPECT_FALSE(q.Fetching());
        EXPECT_EQ(q.RecordCount(), 7);
        EXPECT_EQ(Names(q), "Head,North,South,East,West,Port,Hill");
    }
}

TEST_P(QueryFetch, OpensThatReadAllRows)
{
    struct TCase {
        const char* what;
        QString sql;
        bool in_transaction;
        QString filter;
    };
    const TCase cases[] = {
        {.what = "inside a transaction",
         .sql = "select B_P_NUM, B_P_NAME from ZU_BR_PL order by B_P_NUM",
         .in_transaction = true,
         .filter = {}},
        {.what = "a column without a declared type",
         .sql = "select B_P_NUM, B_P_ZONE * 2 as Z from ZU_BR_PL order by B_P_NUM",
         .in_transaction = false,
         .filter = {}},
        {.what = "a filter on",
         .sql = "select B_P_NUM, B_P_NAME from ZU_BR_PL order by B_P_NUM",
         .in_transaction = false,
         .filter = "B_P_NUM > 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the query, so the transaction is still open when the query is destroyed
        // at the end of the pass.
        std::optional<TScoped_Transaction> t;
        if (c.in_transaction) t.emplace(*env->Db().get_connection());
        TDRXQVQuery q;
        q.SQL.SetText(c.sql);
        q.Open_Fetch_Rows = 2;
        if (!c.filter.isEmpty()) {
            q.SetFilter(c.filter);
            q.SetFiltered(true);
        }
        q.Open();
        EXPECT_FALSE(q.Fetching());
        // The filter is already on at Open and drops branch 1, so six of the seven rows count as
        // fetched.
        EXPECT_EQ(q.Fetched_Count(), c.filter.isEmpty() ? 7 : 6);
    }
}

TEST_P(QueryFetch, EditingReadsAllRowsFirst)
{
    TDRXQVQuery q;
    q.RequestLive = true;
    Open(q, 2);
    // Standing on the first of two rows read, Edit has to bring in the other five. The branch
    // appended later then comes after "Hill", at the true end of the result.
    q.Edit();
    EXPECT_FALSE(q.Fetching());
    q.FieldByName("B_P_NAME").SetAsString("Main");
    q.Post();
    q.Append();
    q.FieldByName("B_P_NUM").SetAsInteger(8);
    q.FieldByName("B_P_NAME").SetAsString("Dock");
    q.Post();
    EXPECT_EQ(Names(q), "Main,North,South,East,West,Port,Hill,Dock");
}

// Runs each QueryFetch test once per path; the path's name becomes the suffix of the test name and
// so has to be unique and valid in one.
INSTANTIATE_TEST_SUITE_P(Both, QueryFetch, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
