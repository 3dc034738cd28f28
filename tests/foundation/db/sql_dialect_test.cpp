/*
 * Checks the SQL dialect layer both by comparing generated texts and by running them on a live
 * test database. The parameterised tests build a new environment each time and run once per
 * database path, while the plain tests set up what they need themselves. Queries made here are
 * handed no connection, yet the transaction test depends on their statements taking part in the
 * transaction opened on the environment's connection. The last test has two threads, each with its
 * own connection, count up the same row.
 */
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <QThread>
#include <gtest/gtest.h>

#include <set>

namespace {

// The condition is pasted into the statement as it stands, so callers pass complete literal SQL;
// "1=1" counts the whole table.
int Count(const QString& where)
{
    TDRXQVQuery q;
    q.SQL.SetText("select count(*) as N from ZU_BR_PL where " + where);
    q.Open();
    return q.FieldByName("N").AsInteger();
}

void Insert_Plant(int num)
{
    TDRXQVQuery q;
    q.SQL.SetText("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (:N, 'p')");
    q.ParamByName("N").SetAsInteger(num);
    q.ExecSQL();
}

// The environment is rebuilt for every test and parameter; the exact counts further down rely on
// ZU_BR_PL starting empty.
class DialectPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override { env = std::make_unique<TDb_Env>(GetParam()); }
    TSql_Dialect& Dialect() { return env->Db().Dialect(); }
    std::unique_ptr<TDb_Env> env;
};

}  // namespace

TEST(Dialect, TextsPerProduct)
{
    const TSql_Dialect lite(TDb_Product::Sqlite, TDb_Driver::Sqlite_Native);
    const TSql_Dialect server(TDb_Product::Sql_Server, TDb_Driver::Odbc);
    EXPECT_EQ(lite.Select_First(3, "A FROM T ORDER BY A"), "SELECT A FROM T ORDER BY A LIMIT 3");
    EXPECT_EQ(server.Select_First(3, "A FROM T ORDER BY A"), "SELECT TOP 3 A FROM T ORDER BY A");
    // Only the SQLite text for a character column gets the NOCASE collation; the SQL Server text
    // and the INT column go without it.
    EXPECT_EQ(lite.Add_Column_Sql("T", "C", "CHAR(80)"), "ALTER TABLE T ADD C CHAR(80) COLLATE NOCASE");
    EXPECT_EQ(server.Add_Column_Sql("T", "C", "CHAR(80)"), "ALTER TABLE T ADD C CHAR(80)");
    EXPECT_EQ(lite.Add_Column_Sql("T", "N", "INT"), "ALTER TABLE T ADD N INT");
    EXPECT_FALSE(lite.Can_Alter_Column_Type());
    EXPECT_TRUE(server.Can_Alter_Column_Type());
}

TEST_P(DialectPaths, FirstRowsColumnsAndAddedColumns)
{
    for (int i = 1; i <= 5; ++i) Insert_Plant(i);
    TDRXQVQuery q;
    // Plants 1 to 5 sorted downwards give 5 and 4, so the limit must apply after the sort; cutting
    // to two rows first could not guarantee 5 on top.
    q.SQL.SetText(Dialect().Select_First(2, "B_P_NUM FROM ZU_BR_PL ORDER BY B_P_NUM DESC"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("B_P_NUM").AsInteger(), 5);

    TDRXQVDBConnection& conn = env->Db();
    // Table and column names are matched without regard to case.
    EXPECT_TRUE(Dialect().Has_Column(conn, "zu_br_pl", "b_p_name"));
    EXPECT_FALSE(Dialect().Has_Column(conn, "ZU_BR_PL", "B_P_EXTRA_NOTE"));
    EXPECT_TRUE(Dialect().Column_Names(conn, "NO_SUCH_TABLE").isEmpty());
    q.SQL.SetText(Dialect().Add_Column_Sql("ZU_BR_PL", "B_P_EXTRA_NOTE", "CHAR(250)"));
    q.ExecSQL();
    EXPECT_TRUE(Dialect().Has_Column(conn, "ZU_BR_PL", "B_P_EXTRA_NOTE"));
    // The type comes back in lower case here, whereas Column_Classes gives its types in upper
    // case.
    EXPECT_EQ(Dialect().Column_Type(conn, "ZU_BR_PL", "B_P_NUM"), "integer");
    // The added text column compares without regard to case.
    q.SQL.SetText("update ZU_BR_PL set B_P_EXTRA_NOTE = 'A@X' where B_P_NUM = 1");
    q.ExecSQL();
    EXPECT_EQ(Count("B_P_EXTRA_NOTE = 'a@x'"), 1);
}

// Text columns with a declared size are listed by their upper-case names; TEXT, numbers and a
// table that does not exist list nothing.
TEST_P(DialectPaths, TextColumnSizesAreTheDeclaredOnes)
{
    TDRXQVDBConnection& conn = env->Db();
    // The declarations vary on purpose: lower case in B and a blank before the bracket in C must
    // still yield 100 and 7.
    env->Exec_Raw("create table SIZED (N INTEGER, A CHAR(50), B nvarchar(100), C VARCHAR (7), D TEXT, E REAL)");
    const QHash<QString, int> sizes = Dialect().Text_Column_Sizes(conn, "sized");
    // Comparing the whole hash also proves that N, D and E are absent.
    EXPECT_EQ(sizes, (QHash<QString, int>{{"A", 50}, {"B", 100}, {"C", 7}}));
    EXPECT_EQ(Dialect().Text_Column_Sizes(conn, "ZU_SUP_CUS").value("NAME"), 50);
    EXPECT_TRUE(Dialect().Text_Column_Sizes(conn, "NO_SUCH_TABLE").isEmpty());
}

// Each column's class by its declared type, with the size of a sized text column; a table
// that does not exist has none.
TEST_P(DialectPaths, ColumnClassesAreTheDeclaredOnes)
{
    TDRXQVDBConnection& conn = env->Db();
    env->Exec_Raw("create table DECL (I INTEGER, S smallint, F REAL, N numeric(10, 2), M MONEY, D DATETIME, "
                  "T CHAR(15) COLLATE NOCASE, V nvarchar (100), X TEXT, B BIT, BL BLOB, U)");
    using C = TColumn_Class;
    // Fields left out keep the struct's defaults, so the 10 in numeric(10, 2) must not turn up as
    // a Size. Type is the declaration in upper case with its inner blanks kept and the COLLATE
    // clause dropped.
    const QHash<QString, TColumn_Declared> want = {
        {"I", {.Class = C::Integer, .Type = "INTEGER"}},
        {"S", {.Class = C::Integer, .Type = "SMALLINT"}},
        {"F", {.Class = C::Float, .Type = "REAL"}},
        {"N", {.Class = C::Float, .Type = "NUMERIC(10, 2)"}},
        {"M", {.Class = C::Float, .Type = "MONEY"}},
        {"D", {.Class = C::Date_Time, .Type = "DATETIME"}},
        {"T", {.Class = C::Text, .Size = 15, .Type = "CHAR(15)"}},
        {"V", {.Class = C::Text, .Size = 100, .Type = "NVARCHAR (100)"}},
        {"X", {.Class = C::Text, .Type = "TEXT"}},
        {"B", {.Class = C::Other, .Type = "BIT"}},
        {"BL", {.Class = C::Other, .Type = "BLOB"}},
        {"U", {.Class = C::Other, .Type = ""}},
    };
    const QHash<QString, TColumn_Declared> got = Dialect().Column_Classes(conn, "decl");
    for (auto it = want.begin(); it != want.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Stops before the lookups below, since a const QHash answers a missing key with a default
        // value and would hide the real cause.
        ASSERT_TRUE(got.contains(it.key()));
        EXPECT_EQ(got[it.key()].Class, it->Class);
        EXPECT_EQ(got[it.key()].Size, it->Size);
        EXPECT_EQ(got[it.key()].Type, it->Type);
    }
    // The loop only finds missing or wrong columns; equal sizes rule out extra ones.
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(Dialect().Column_Classes(conn, "NO_SUCH_TABLE").isEmpty());
}

TEST_P(DialectPaths, IncrementAndRead)
{
    // Two rows share TP 5, so an update that ignored BR would disturb the other counter: row 1
    // goes 0, 1, 2 while row 2 goes from 10 to 11.
    env->Exec_Raw("create table CNT (BR INTEGER, TP INTEGER, V INTEGER);"
                  "insert into CNT values (1, 5, 0); insert into CNT values (2, 5, 10);");
    int v = 0;
    TDRXQVDBConnection& conn = env->Db();
    ASSERT_TRUE(Dialect().Increment_And_Read(conn, "CNT", "V", "BR = ? AND TP = ?", {1, 5}, v));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(Dialect().Increment_And_Read(conn, "CNT", "V", "BR = ? AND TP = ?", {1, 5}, v));
    EXPECT_EQ(v, 2);
    ASSERT_TRUE(Dialect().Increment_And_Read(conn, "CNT", "V", "BR = ? AND TP = ?", {2, 5}, v));
    EXPECT_EQ(v, 11);
    // A condition that matches no row gives false, while a missing table raises an error.
    EXPECT_FALSE(Dialect().Increment_And_Read(conn, "CNT", "V", "BR = ? AND TP = ?", {3, 5}, v));
    EXPECT_THROW(Dialect().Increment_And_Read(conn, "NO_TABLE", "V", "BR = ?", {1}, v), EDrxError);
}

TEST_P(DialectPaths, TransactionsCommitRollBackAndNest)
{
    TDRXQVDBConnection& conn = env->Db();
    {
        TScoped_Transaction tx(conn);
        Insert_Plant(1);
        tx.Commit();
    }
    {
        TScoped_Transaction tx(conn);
        Insert_Plant(2);
    }  // left without a commit
    // The exception leaves the scope before any Commit, so unwinding has to roll plant 3 back.
    EXPECT_THROW(
        {
            TScoped_Transaction tx(conn);
            Insert_Plant(3);
            throw EDrxError("failed half-way");
        },
        EDrxError);
    // Of plants 1, 2 and 3 only the first was committed.
    EXPECT_EQ(Count("1=1"), 1);
    {
        TScoped_Transaction outer(conn);
        Insert_Plant(4);
        {
            // An inner scope can be undone alone: plant 5 goes, while plant 4 from the outer scope
            // stays and is committed later.
            TScoped_Transaction inner(conn);
            Insert_Plant(5);
        }  // only the inner part goes
        {
            TScoped_Transaction inner(conn);
            Insert_Plant(6);
            inner.Commit();
        }
        outer.Commit();
    }
    EXPECT_EQ(Count("B_P_NUM in (4, 6)"), 2);
    EXPECT_EQ(Count("B_P_NUM = 5"), 0);
    {
        TScoped_Transaction outer(conn);
        {
            TScoped_Transaction inner(conn);
            Insert_Plant(7);
            inner.Commit();
        }
    }  // the outer rollback takes the committed inner part with it
    EXPECT_EQ(Count("B_P_NUM = 7"), 0);
    // Each scope must give back its nesting level, whether it ended by commit, rollback or
    // exception.
    EXPECT_EQ(conn.Transaction_Depth, 0);
}

// The lambda's text becomes part of the test name, which GoogleTest requires to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Both, DialectPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

TEST(Dialect, IncrementIsAtomicAcrossConnections)
{
    TDb_Env env;
    env.Exec_Raw("create table CNT (BR INTEGER, TP INTEGER, V INTEGER); insert into CNT values (1, 1, 0);");
    // Both workers open the environment's own file; its definition lines are joined with
    // semicolons into a connection string.
    const QByteArray def = TDb_Env::Db_Def_Lines(TDb_Path::Native, env.Db_File());
    std::vector<int> drawn[2];
    auto worker = [&](int k) {
        TDRXCustomConnection conn;
        conn.DRX_connectionString = QString::fromUtf8(def).trimmed().replace('\n', ';');
        QString error;
        // A worker that cannot connect leaves its list empty, which the total of 400 below then
        // exposes.
        if (!conn.Open_Connection(&error)) return;
        conn.Apply_Command_Timeout(30);
        for (int i = 0; i < 200; ++i) {
            int v = 0;
            if (conn.Dialect().Increment_And_Read(conn, "CNT", "V", "BR = ? AND TP = ?", {1, 1}, v))
                drawn[k].push_back(v);
        }
    };
    std::unique_ptr<QThread> a(QThread::create(worker, 0)), b(QThread::create(worker, 1));
    a->start();
    b->start();
    // Each thread fills only its own list, so no lock is needed, but both must have ended before
    // the lists are read.
    a->wait();
    b->wait();
    // The set drops duplicates: if both threads read 7 and both wrote 8, 400 draws would leave
    // fewer than 400 distinct values.
    std::set<int> all(drawn[0].begin(), drawn[0].end());
    all.insert(drawn[1].begin(), drawn[1].end());
    EXPECT_EQ(drawn[0].size() + drawn[1].size(), 400u);
    EXPECT_EQ(all.size(), 400u);
    EXPECT_EQ(*all.rbegin(), 400);
}
