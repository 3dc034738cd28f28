/*
 * Checks when transactions on the main database begin and end: batches that commit by row count or
 * age, scoped transactions that roll back unless committed, and read scopes that give way to the
 * first write. Rows are counted through the connection itself or as another process sees them, and
 * SQLite's autocommit state tells whether a transaction is really open. The helper queries name no
 * connection and run on the main one, so a TDb_Env has to exist before they are called.
 */
#include "foundation/db/scoped_transaction.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/params/counters.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include <sqlite3.h>

namespace {

// Reads through the main connection, so rows of a transaction that is still open are counted too.
int Count_Rows()
{
    TDRXQVQuery q;
    q.SQL.SetText("select count(*) as N from ZU_BR_PL");
    q.Open();
    return q.FieldByName("N").AsInteger();
}

void Insert_Row(int num)
{
    TDRXQVQuery q;
    q.SQL.SetText("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (:N, 'p')");
    q.ParamByName("N").SetAsInteger(num);
    q.ExecSQL();
}

class BatchPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override { env = std::make_unique<TDb_Env>(GetParam()); }
    std::unique_ptr<TDb_Env> env;
};

}  // namespace

TEST(BatchTransaction, BatchEndsAfterItsRowsOrWhenOld)
{
    // Seven rows in threes make batches of 3, 3 and 1, the last closed by the Commit after the
    // loop. An age of 100 ms ends a batch and 99 ms does not: with the pause before row 2, row 1
    // is committed alone and rows 2 and 3 follow together. A clock set back also ends the batch,
    // and with no rows Commit has nothing to commit.
    struct TCase {
        const char* name;
        int rows;
        int max_rows = TBatch_Transaction::Max_Rows;
        int pause_before_row = 0;  // 1-based; 0 = none
        double pause_ms = 0;
        int commits;
    } cases[] = {
        {.name = "full batches", .rows = 7, .max_rows = 3, .commits = 3},
        {.name = "a batch 100 ms old", .rows = 3, .pause_before_row = 2, .pause_ms = 100, .commits = 2},
        {.name = "a batch 99 ms old", .rows = 3, .pause_before_row = 2, .pause_ms = 99, .commits = 1},
        {.name = "a clock set back", .rows = 3, .pause_before_row = 3, .pause_ms = -1000, .commits = 2},
        {.name = "no rows", .rows = 0, .commits = 0},
    };
    for (const TCase& c : cases) {
        TDb_Env env;
        // Time moves only by Advance_Ms, so a slow machine cannot age a batch and change the
        // count.
        TManual_Clock clock(Encode_Date(2024, 3, 5));
        TCommit_Counter counter(env);
        TBatch_Transaction batch(env.Db(), c.max_rows);
        for (int row = 1; row <= c.rows; ++row) {
            // The clock has to move before Next_Row, which looks at the age and may commit the
            // earlier rows before this one is written.
            if (row == c.pause_before_row) clock.Advance_Ms(c.pause_ms);
            batch.Next_Row();
            Insert_Row(row);
        }
        batch.Commit();
        EXPECT_EQ(counter.Count(), c.commits) << c.name;
        EXPECT_EQ(Count_Rows(), c.rows) << c.name;
    }
}

TEST_P(BatchPaths, ErrorUndoesTheOpenBatchOrCommitsItBeforeRaising)
{
    // With two rows to a batch, rows 1 to 4 are committed by the time row 5 opens the third batch.
    // Leaving by the exception rolls row 5 back and keeps 4; Commit_Before_Error keeps all 5.
    struct TCase {
        const char* name;
        bool commit_before_error;
        int kept;
    } cases[] = {
        {.name = "left without a commit", .commit_before_error = false, .kept = 4},
        {.name = "committed before the error", .commit_before_error = true, .kept = 5},
    };
    // Both cases share one database. The second writes rows 11 to 15, clear of the numbers the
    // first one left, and counts only what it added itself.
    int base = 0;
    for (const TCase& c : cases) {
        const int before = Count_Rows();
        EXPECT_THROW(
            {
                TBatch_Transaction batch(env->Db(), 2);
                try {
                    for (int row = 1; row <= 5; ++row) {
                        batch.Next_Row();
                        Insert_Row(base + row);
                    }
                    throw EDrxError("failed at the sixth row");
                } catch (...) {
                    // This has to happen while batch is alive: once the exception leaves the outer
                    // block, its destructor has already undone the open rows.
                    if (c.commit_before_error) batch.Commit_Before_Error();
                    throw;
                }
            },
            EDrxError)
            << c.name;
        EXPECT_EQ(Count_Rows() - before, c.kept) << c.name;
        EXPECT_EQ(env->Db().Transaction_Depth, 0) << c.name;
        base += 10;
    }
}

TEST_P(BatchPaths, BatchesInsideATransactionGoWithIt)
{
    {
        TScoped_Transaction outer(env->Db());
        // One row to a batch makes each row a batch of its own, yet none of these commits may
        // become final inside outer.
        TBatch_Transaction batch(env->Db(), 1);
        for (int row = 1; row <= 3; ++row) {
            batch.Next_Row();
            Insert_Row(row);
        }
        batch.Commit();
        EXPECT_EQ(env->Db().Transaction_Depth, 1);
    }  // the outer rollback takes the batches with it
    EXPECT_EQ(Count_Rows(), 0);
    EXPECT_EQ(env->Db().Transaction_Depth, 0);
}

TEST_P(BatchPaths, ReadScopeIsOneTransactionOnlyUntilTheWork)
{
    sqlite3* h = env->Db().Sqlite_Native_Handle();
    // SQLite switches autocommit off while a transaction is open, so this shows the real state and
    // not the depth kept by the database object. A null handle counts as no transaction, which is
    // the answer expected on the Odbc path.
    const auto in_transaction = [h] { return h && !sqlite3_get_autocommit(h); };
    {
        TRead_Scope look(env->Db());
        EXPECT_EQ(Count_Rows(), 0);
        EXPECT_EQ(in_transaction(), GetParam() == TDb_Path::Native);
        look.End();
        EXPECT_FALSE(in_transaction());
        // The work after it opens and commits a transaction of its own.
        TScoped_Transaction tx(env->Db());
        Insert_Row(1);
        tx.Commit();
    }
    {
        TRead_Scope look(env->Db());
        EXPECT_EQ(Count_Rows(), 1);
    }  // left without End
    EXPECT_FALSE(in_transaction());
    {
        TScoped_Transaction outer(env->Db());
        Insert_Row(2);
        {
            // Inside a transaction the scope has none of its own, so its End must not commit row 2
            // ahead of the outer rollback.
            TRead_Scope look(env->Db());
            EXPECT_EQ(Count_Rows(), 2);
            look.End();
        }
        EXPECT_EQ(in_transaction(), GetParam() == TDb_Path::Native);
        EXPECT_EQ(env->Db().Transaction_Depth, 1);
    }  // the outer rollback still takes the row
    EXPECT_EQ(Count_Rows(), 1);
}

INSTANTIATE_TEST_SUITE_P(Both, BatchPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

namespace {

// Rows of ZU_BR_PL as another process sees them.
int Rows_Seen_Outside(const TDb_Env& env)
{
    return env.Int_Seen_Outside("select count(*) from ZU_BR_PL");
}

}  // namespace

TEST(ReadScope, EachRoadOfAWriteEndsTheOpenScopeFirst)
{
    struct TCase {
        const char* road;
        std::function<void()> write;
        const char* seen_sql;  // as another process sees it after the write
        int seen;
    } cases[] = {
        {"a statement", [] { Insert_Row(1); }, "select count(*) from ZU_BR_PL where B_P_NUM = 1", 1},
        {"a dataset's insert", [] { Append_Branch(2, "p"); }, "select count(*) from ZU_BR_PL where B_P_NUM = 2", 1},
        {"a counter drawn", [] { Next_Counter(1, 7); }, "select COUNTER_VALUE from ZU_COUNTERS where COUNTER_TYPE = 7",
         2},
    };
    TDb_Env env;
    sqlite3* h = env.Db().Sqlite_Native_Handle();
    // Draws the first value, so the draw in the last case brings the stored counter to 2; a lost
    // write would still show 1.
    Next_Counter(1, 7);
    for (const TCase& c : cases) {
        TRead_Scope look(env.Db());
        {
            TRead_Scope inner(env.Db());  // inside another: nothing of its own
            Count_Rows();
            inner.End();
            EXPECT_FALSE(sqlite3_get_autocommit(h)) << c.road;
        }
        c.write();
        // The scope is still alive here, so autocommit being on again shows that the write ended
        // it, and the outside count that the write was committed.
        EXPECT_TRUE(sqlite3_get_autocommit(h)) << c.road;
        EXPECT_EQ(env.Int_Seen_Outside(c.seen_sql), c.seen) << c.road;
    }
}

TEST(ReadScope, ATransactionEndsTheOpenScopeFirst)
{
    TDb_Env env;
    sqlite3* h = env.Db().Sqlite_Native_Handle();
    const auto in_transaction = [h] { return !sqlite3_get_autocommit(h); };
    Insert_Row(1);

    // A transaction opened while a scope is open: the scope ends, the transaction is its own.
    {
        TRead_Scope look(env.Db());
        EXPECT_EQ(Count_Rows(), 1);
        {
            TScoped_Transaction tx(env.Db());
            Insert_Row(2);
            tx.Commit();
        }
        EXPECT_FALSE(in_transaction());
        EXPECT_EQ(Rows_Seen_Outside(env), 2);
        {
            TScoped_Transaction tx(env.Db());
            Insert_Row(3);
        }  // rolled back, and the scope's end does not commit it either
        // The first transaction has already ended the scope, so there is nothing left to end and
        // the call must pass without an error.
        look.End();
    }
    EXPECT_EQ(Rows_Seen_Outside(env), 2);
    EXPECT_FALSE(in_transaction());

    // After a write has ended one, a scope opens again; closing the connection ends it.
    {
        TRead_Scope look(env.Db());
        EXPECT_TRUE(in_transaction());
        // The scope's destructor runs after this, when the connection has no handle any more, and
        // has to cope with that.
        env.Db().Close();
        EXPECT_EQ(env.Db().Sqlite_Native_Handle(), nullptr);
    }
    EXPECT_EQ(Rows_Seen_Outside(env), 2);
}

namespace {

// Refuses the next COMMIT prepared on the connection (setting it has SQLite prepare the kept
// statements again), as a failing disk would fail it.
class TRefused_Commit {
public:
    explicit TRefused_Commit(sqlite3* h) : h_(h)
    {
        // SQLite keeps the address of armed_ and calls back while it prepares statements, so the
        // object must stay in place until its destructor clears the callback.
        sqlite3_set_authorizer(
            h_,
            [](void* armed, int action, const char* what, const char*, const char*, const char*) {
                // BEGIN and ROLLBACK pass, so the code under test can still undo the transaction
                // whose COMMIT was refused.
                if (action != SQLITE_TRANSACTION || !what || qstricmp(what, "COMMIT") != 0) return SQLITE_OK;
                // Disarms in the same step: one COMMIT is denied and the later ones succeed.
                return std::exchange(*static_cast<bool*>(armed), false) ? SQLITE_DENY : SQLITE_OK;
            },
            &armed_);
    }
    // Needs the handle still open, so an object of this class has to be declared after the
    // environment that owns the connection.
    ~TRefused_Commit() { sqlite3_set_authorizer(h_, nullptr, nullptr); }
    bool Used() const { return !armed_; }

private:
    sqlite3* h_;
    bool armed_ = true;
};

}  // namespace

// The read transaction is not left open when its COMMIT fails: a write after it would go into
// it and never be committed, and every transaction after it would fail to begin.
TEST(ReadScope, AScopeWhoseEndFailsLeavesNoTransactionOpen)
{
    struct TCase {
        const char* end;
        std::function<void(TRead_Scope&)> act;
    } cases[] = {
        {"its own end", [](TRead_Scope& look) { look.End(); }},
        {"a statement that writes", [](TRead_Scope&) { Insert_Row(1); }},
        {"a transaction", [](TRead_Scope&) { TScoped_Transaction tx(*Main_Db_Object); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.end);
        TDb_Env env;
        sqlite3* h = env.Db().Sqlite_Native_Handle();
        {
            TRead_Scope look(env.Db());
            Count_Rows();
            TRefused_Commit refused(h);
            EXPECT_THROW(c.act(look), EDb_Error);
            EXPECT_TRUE(refused.Used());
            // The COMMIT was refused, so autocommit can be on again only because the transaction
            // was rolled back.
            EXPECT_TRUE(sqlite3_get_autocommit(h));
        }
        Insert_Row(2);
        EXPECT_EQ(env.Int_Seen_Outside("select count(*) from ZU_BR_PL where B_P_NUM = 2"), 1);
        TScoped_Transaction tx(env.Db());
        Insert_Row(3);
        tx.Commit();
        // Rows 2 and 3 only: in the second case the insert of row 1 failed together with the end
        // of the scope.
        EXPECT_EQ(env.Int_Seen_Outside("select count(*) from ZU_BR_PL"), 2);
    }
}
