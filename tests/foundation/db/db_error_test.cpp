/*
 * Provokes database failures through real statements and checks what the caught error carries:
 * query name, SQL, message, log text and transience. The parameterized tests run on both the
 * native and the ODBC path, over an environment the fixture fills with two rows. Failing actions
 * go through one helper that turns a thrown error into a value, which the tests then inspect field
 * by field. The remaining tests take no path: one classifies errors built by hand from codes and
 * states, the other makes a transaction fail at its begin and at its commit.
 */
#include "foundation/db/db_error.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_exec.h"
#include "foundation/db/transient_error.h"
#include "foundation/config/ini_config.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <optional>

namespace {

// Hands back a copy, so the error outlives the catch block. An empty result means f threw nothing;
// an exception of another type passes through and fails the test.
std::optional<EDb_Error> Db_Error_Of(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EDb_Error& e) {
        return e;
    }
    return std::nullopt;
}

class DbErrorPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TDb_Env>(GetParam());
        // The post case edits row 1. The delete case opens on it, as the lowest B_P_NUM, and then
        // removes it behind the query's back.
        env->Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (1, 'Head', 10);"
                      "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_ZONE) values (2, 'North', 10);");
    }
    std::unique_ptr<TDb_Env> env;
};

}  // namespace

TEST_P(DbErrorPaths, ErrorsOfAQueryCarryItsNameAndStatement)
{
    struct TCase {
        const char* name;
        QStringList sql;
        // Gets a query whose name and SQL are already set, and must end in an EDb_Error.
        std::function<void(TDRXQVQuery&)> action;
        const char* message;     // empty: the driver's text
        const char* statement;   // starts the error's SQL; the query's SQL when empty
    };
    auto open = [](TDRXQVQuery& q) { q.Open(); };
    auto exec = [](TDRXQVQuery& q) { q.ExecSQL(); };
    // The first case spreads its SQL over two lines, which gives the one-line form of the log text
    // a line break to replace.
    const TCase cases[] = {
        {.name = "prepare", .sql = {"select NOPE", "from ZU_BR_PL"}, .action = open, .message = "", .statement = ""},
        {.name = "exec", .sql = {"insert into ZU_BR_PL (B_P_NUM) values (1)"}, .action = exec, .message = "",
         .statement = ""},
        {.name = "open of no rows", .sql = {"update ZU_BR_PL set B_P_ZONE = 1"}, .action = open,
         .message = "Q: the statement returns no rows", .statement = ""},
        {.name = "parameters as written", .sql = {"select * from NO_TABLE where B_P_NUM = :N"},
         .action = [](TDRXQVQuery& q) {
             // The expected SQL is the query's own text, so the error has to show :N as written,
             // not a driver placeholder or the value 1.
             q.ParamByName("N").SetAsInteger(1);
             q.Open();
         },
         .message = "", .statement = ""},
        {.name = "post", .sql = {"select B_P_ZONE from ZU_BR_PL where B_P_NUM = 1"},
         .action = [](TDRXQVQuery& q) {
             // The result holds B_P_ZONE but not B_P_NUM, so Post has no key column to find the
             // row by. The error then carries the UPDATE built by Post, not the select.
             q.RequestLive = true;
             q.Open();
             q.Edit();
             q.Fields(0).SetAsInteger(5);
             q.Post();
         },
         .message = "Insufficient key column information for updating", .statement = "UPDATE ZU_BR_PL SET B_P_ZONE = ?"},
        {.name = "delete", .sql = {"select * from ZU_BR_PL order by B_P_NUM"},
         .action = [&](TDRXQVQuery& q) {
             q.RequestLive = true;
             q.Open();
             // Removes the row after Open has positioned the query on it, so the generated DELETE
             // matches nothing.
             env->Exec_Raw("delete from ZU_BR_PL where B_P_NUM = 1");
             q.Delete();
         },
         .message = "Row cannot be located for updating. Some values may have been changed since it was last read.",
         .statement = "DELETE FROM ZU_BR_PL WHERE "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDRXQVQuery q;
        q.Name = "Q";
        for (const QString& line : c.sql) q.SQL.Add(line);
        const std::optional<EDb_Error> e = Db_Error_Of([&] { c.action(q); });
        // The lines below dereference e, so a missing error has to end the test here.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Query_Name(), "Q");
        // Compared as a prefix because a generated statement goes on after the part given: the
        // text after "DELETE FROM ZU_BR_PL WHERE " is left open.
        const QString statement = *c.statement ? QString(c.statement) : q.SQL.Text();
        EXPECT_TRUE(e->Sql().startsWith(statement)) << e->Sql().toStdString();
        // Driver texts are not pinned down; for them it is enough that the message is not empty.
        if (*c.message) {
            EXPECT_EQ(e->Message(), c.message);
        }
        EXPECT_FALSE(e->Message().isEmpty());
        // The log text appends the SQL itself, so a message that already held it would print the
        // statement twice.
        EXPECT_FALSE(e->Message().contains(e->Sql()));
        QString one_line = e->Sql();
        one_line.replace('\n', ' ');
        // For the update opened as a query, the line starts "Q: the statement returns no rows |
        // Query: Q | SQL: update ZU_BR_PL".
        EXPECT_EQ(e->Log_Text(), e->Message() + " | Query: Q | SQL: " + one_line);
    }
}

TEST_P(DbErrorPaths, PasswordsInTheStatementAreMasked)
{
    // NO_TABLE makes Open fail while the literal carries the password. No name is set, so the log
    // text goes from the message straight to the SQL, without a Query part.
    TDRXQVQuery q;
    q.SQL.SetText("select 'Server=x;Password=s3cret;' as C from NO_TABLE");
    const std::optional<EDb_Error> e = Db_Error_Of([&] { q.Open(); });
    ASSERT_TRUE(e.has_value());
    // The mask replaces the value up to the semicolon and keeps the rest of the literal, in the
    // error's SQL as well as in the log text.
    EXPECT_EQ(e->Sql(), "select 'Server=x;Password=***;' as C from NO_TABLE");
    EXPECT_EQ(e->Log_Text(), e->Message() + " | SQL: select 'Server=x;Password=***;' as C from NO_TABLE");
}

// What a statement raises tells a database that is busy or gone (worth running again later)
// from an error of the data.
TEST_P(DbErrorPaths, ErrorsTellABusyOrLostDatabaseFromADataError)
{
    env->Exec_Raw("create table NN (A INTEGER NOT NULL PRIMARY KEY, B TEXT NOT NULL)");
    struct TCase {
        const char* name;
        // Does nothing by default, so the loop can call it for each case without a check.
        std::function<void()> before = [] {};
        const char* sql;
        bool want_transient = false;
        bool native_only = false;
    };
    // Opened inside the first case's lambda and closed by the loop, so it has to live outside
    // both.
    sqlite3* other = nullptr;
    // The SQLite ODBC driver waits for locks by its own time-out (100 s): the embedded path only.
    const bool native = GetParam() == TDb_Path::Native;
    const TCase cases[] = {
        {.name = "write lock of another connection",
         .before =
             [&] {
                 env->Db().Apply_Command_Timeout(1);
                 // A failed ASSERT in here leaves only this lambda, not the test; the loop still
                 // goes on to run the statement.
                 ASSERT_EQ(sqlite3_open_v2(env->Db_File().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                           SQLITE_OK);
                 // Takes the write lock at once, without writing anything, and holds it until the
                 // loop rolls back. The scoped transaction also starts with BEGIN IMMEDIATE, so
                 // the busy error can come before the insert is reached.
                 ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
             },
         .sql = "insert into NN (A, B) values (1, 'x')",
         .want_transient = true,
         .native_only = true},
        {.name = "connection closed", .before = [&] { env->Db().Close(); }, .sql = "select * from NN",
         .want_transient = true},
        {.name = "constraint", .sql = "insert into NN (A) values (2)"},
        {.name = "duplicate key", .sql = "insert into NN (A, B) values (3, 'x')"},
        {.name = "no such table", .sql = "select * from NO_TABLE"},
    };
    // Stores key 3 for the duplicate key case to collide with, while the connection is still open
    // and no other connection holds the lock.
    env->Exec_Raw("insert into NN (A, B) values (3, 'x')");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.native_only && !native) continue;
        c.before();
        const std::optional<EDb_Error> e = Db_Error_Of([&] {
            // Created inside the callable so that an error of its begin is caught too, and so that
            // it is unwound before the error is examined.
            TScoped_Transaction t(env->Db());
            TDRXQVQuery q;
            q.SQL.SetText(c.sql);
            // Open on a statement without rows raises an error of its own, which would hide the
            // one wanted here.
            if (Is_Select_Sql(c.sql)) q.Open();
            else q.ExecSQL();
        });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(Is_Transient_Db_Error(*e, TDb_Product::Sqlite), c.want_transient)
            << e->Log_Text().toStdString() << " | code " << e->Native_Code().toStdString() << " | state "
            << e->Sql_State().toStdString();
        // Frees the write lock; otherwise the later inserts would fail as busy instead of on their
        // data. Resetting the pointer keeps the next rounds from closing it again.
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        }
        // The closed-connection case leaves nothing to run on, and the cases after it must fail on
        // their data, not on the lost connection.
        if (!env->Db().Connected()) env->Reconnect();
    }
}

INSTANTIATE_TEST_SUITE_P(Both, DbErrorPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

// The codes and states each product gives for a database busy, locked or gone.
TEST(DbError, TransientErrorsByTheirCodes)
{
    struct TCase {
        const char* name;
        TDb_Product product = TDb_Product::Sqlite;
        const char* native = "";
        const char* state = "";
        bool want = false;
    };
    // An extended SQLite code keeps the primary code in its low byte: 517 = 2 * 256 + 5 is a form
    // of busy, 1555 = 6 * 256 + 19 a form of constraint. The product matters as well: 5 is
    // transient for SQLite but not for SQL Server.
    const TCase cases[] = {
        {.name = "SQLite busy", .native = "5", .want = true},
        {.name = "SQLite busy snapshot", .native = "517", .want = true},
        {.name = "SQLite locked", .native = "6", .want = true},
        {.name = "SQLite full", .native = "13", .want = true},
        {.name = "SQLite read-only file", .native = "8", .want = true},
        {.name = "SQLite corrupt page is the row's", .native = "11"},
        {.name = "SQLite constraint", .native = "19"},
        {.name = "SQLite primary key", .native = "1555"},
        {.name = "no connection", .state = "08003", .want = true},
        {.name = "SQL Server link failure", .product = TDb_Product::Sql_Server, .native = "0", .state = "08S01",
         .want = true},
        {.name = "SQL Server deadlock victim", .product = TDb_Product::Sql_Server, .native = "1205", .state = "40001",
         .want = true},
        {.name = "SQL Server lock time-out", .product = TDb_Product::Sql_Server, .native = "1222", .want = true},
        {.name = "SQL Server log full", .product = TDb_Product::Sql_Server, .native = "9002", .want = true},
        {.name = "query time-out", .product = TDb_Product::Sql_Server, .state = "HYT00", .want = true},
        {.name = "SQL Server duplicate key", .product = TDb_Product::Sql_Server, .native = "2627;3621",
         .state = "23000;01000"},
        {.name = "SQL Server code 5 is no busy", .product = TDb_Product::Sql_Server, .native = "5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EDb_Error e("failed", "", "", c.native, c.state);
        EXPECT_EQ(Is_Transient_Db_Error(e, c.product), c.want);
        // Callers may hold only a std::exception reference; the codes must still be found behind
        // it.
        EXPECT_EQ(Is_Transient_Db_Error(static_cast<const std::exception&>(e), c.product), c.want);
    }
    // Text alone does not count: an exception without codes is not transient, even with SQLite's
    // own wording.
    EXPECT_FALSE(Is_Transient_Db_Error(EDrxError("database is locked"), TDb_Product::Sqlite));
}

TEST(DbError, FailedTransactionStatements)
{
    TDb_Env env;
    TDRXCustomConnection& conn = env.Db();
    TDRXQVQuery raw;
    // SQLite does not nest BEGIN, so with this transaction open the scoped one fails in its
    // constructor.
    raw.SQL.SetText("BEGIN");
    raw.ExecSQL();
    std::optional<EDb_Error> e = Db_Error_Of([&] { TScoped_Transaction t(conn); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Sql(), "BEGIN IMMEDIATE");
    // Clears the way for the next scoped transaction. The text stays in raw, and the callable
    // below runs it again to leave COMMIT without a transaction to end.
    raw.SQL.SetText("ROLLBACK");
    raw.ExecSQL();

    e = Db_Error_Of([&] {
        TScoped_Transaction t(conn);
        raw.ExecSQL();  // the transaction ends behind its back
        t.Commit();
    });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Sql(), "COMMIT");
    EXPECT_FALSE(e->Message().isEmpty());
}
