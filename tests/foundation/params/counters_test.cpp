/*
 * Tests of the counters in ZU_COUNTERS, which are kept by branch and counter type: Next_Counter
 * draws a number and Get_Counter reads the last one drawn. The first test runs in one thread over
 * both database paths. The other two draw from two threads at once through On_Two_Connections,
 * where a worker has its own connection and its own slot of drawn, so the results need no lock.
 */
#include "foundation/params/counters.h"

#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <QThread>

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

class CounterPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override { env = std::make_unique<TDb_Env>(GetParam()); }
    std::unique_ptr<TDb_Env> env;
};

int Count_Rows(const QString& where)
{
    TDRXQVQuery q;
    q.SQL.SetText("select count(*) as N from ZU_COUNTERS where " + where);
    q.Open();
    return q.FieldByName("N").AsInteger();
}

// Runs body(k, conn) in two threads, each on its own connection to the test database;
// not_open(k) when a connection cannot be opened.
template <typename Body>
void On_Two_Connections(const TDb_Env& env, Body body, std::function<void(int)> not_open = {})
{
    // The definition comes as one setting per line; trimmed, and with its line breaks turned into
    // semicolons, it serves as a connection string.
    const QString def = QString::fromUtf8(TDb_Env::Db_Def_Lines(TDb_Path::Native, env.Db_File())).trimmed();
    auto worker = [&](int k) {
        TDRXCustomConnection conn;
        conn.DRX_connectionString = QString(def).replace('\n', ';');
        QString error;
        if (!conn.Open_Connection(&error)) {
            ADD_FAILURE() << error.toStdString();
            // Lets the caller release the other worker; where the threads wait for one another,
            // that one would otherwise hang.
            if (not_open) not_open(k);
            return;
        }
        conn.Apply_Command_Timeout(30);
        // An exception leaving the thread's function would end the whole test program, so it
        // becomes a test failure here.
        try {
            body(k, conn);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    };
    std::unique_ptr<QThread> a(QThread::create(worker, 0)), b(QThread::create(worker, 1));
    a->start();
    b->start();
    // Both waits must finish before the thread objects go and before the caller reads what the
    // workers wrote through references.
    a->wait();
    b->wait();
}

}  // namespace

TEST_P(CounterPaths, NewCounterStartsAtOneAndCountsOn)
{
    // A neighbour in the same branch: type 17 must start at 1 although type 18 stands at 41, and
    // 18 must then go on to 42.
    env->Exec_Raw("insert into ZU_COUNTERS (BRANCH, COUNTER_TYPE, COUNTER_VALUE) values (4, 18, 41);");
    EXPECT_EQ(Get_Counter(4, 17), -1);
    EXPECT_EQ(Next_Counter(4, 17), 1);
    EXPECT_EQ(Get_Counter(4, 17), 1);
    EXPECT_EQ(Next_Counter(4, 17), 2);
    EXPECT_EQ(Count_Rows("BRANCH = 4 and COUNTER_TYPE = 17"), 1);

    EXPECT_EQ(Next_Counter(4, 18), 42);
    EXPECT_EQ(Get_Counter(4, 18), 42);
    EXPECT_EQ(Get_Counter(5, 17), -1);
}

INSTANTIATE_TEST_SUITE_P(Both, CounterPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

TEST(Counters, TwoConnectionsNeverDrawTheSameNumber)
{
    TDb_Env env;
    std::vector<int> drawn[2];
    On_Two_Connections(env, [&](int k, TDRXCustomConnection& conn) {
        for (int i = 0; i < 500; ++i) drawn[k].push_back(Next_Counter(conn, 3, 90));
    });
    std::set<int> all(drawn[0].begin(), drawn[0].end());
    all.insert(drawn[1].begin(), drawn[1].end());
    EXPECT_EQ(drawn[0].size() + drawn[1].size(), 1000u);
    // A thousand different numbers between 1 and 1000 mean that none was drawn twice and none was
    // skipped.
    EXPECT_EQ(all.size(), 1000u);
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 1000);
    EXPECT_EQ(Get_Counter(3, 90), 1000);
}

TEST(Counters, TwoStartersOfANewCounterGetOneAndTwo)
{
    TDb_Env env;
    constexpr int rounds = 100;
    std::vector<int> drawn[2];
    std::barrier meet(2);
    On_Two_Connections(
        env,
        [&](int k, TDRXCustomConnection& conn) {
            for (int type = 1; type <= rounds; ++type) {
                // Brings both threads to the same new counter type at the same time, so that they
                // compete to create its row.
                meet.arrive_and_wait();
                try {
                    drawn[k].push_back(Next_Counter(conn, 9, type));
                } catch (const std::exception& e) {
                    ADD_FAILURE() << e.what();
                    // A failed draw still adds an entry, so index i stands for counter type i + 1
                    // in both lists, and the thread goes on to the next meeting.
                    drawn[k].push_back(0);
                }
            }
        },
        [&](int) { meet.arrive_and_drop(); });
    ASSERT_EQ(drawn[0].size(), size_t(rounds));
    ASSERT_EQ(drawn[1].size(), size_t(rounds));
    // Either thread may come first, so the pair is compared as a set.
    for (int i = 0; i < rounds; ++i)
        EXPECT_EQ((std::set<int>{drawn[0][i], drawn[1][i]}), (std::set<int>{1, 2})) << "counter type " << i + 1;
    EXPECT_EQ(Count_Rows("BRANCH = 9"), rounds);
}
