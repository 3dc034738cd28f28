/*
 * Checks which failed inserts count as duplicate keys. The first test runs real inserts on both
 * database paths and classifies what the query class throws, using the product of the connection.
 * The second feeds hand-built SQL Server errors to the same function, which goes by the native
 * code where there is one and by the message otherwise.
 */
#include "foundation/db/duplicate_key.h"

#include "foundation/db/db_error.h"
#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DuplicateKeyPaths : public ::testing::TestWithParam<TDb_Path> {};

// A failed insert of the query class, classified on the product of the main connection.
TEST_P(DuplicateKeyPaths, OnlyAKeyAlreadyStoredCountsAsDuplicate)
{
    TDb_Env env(GetParam());
    Exec_Sql(u"create table DK (A INTEGER NOT NULL, B INTEGER NOT NULL, U TEXT, N TEXT NOT NULL, "
             "PRIMARY KEY (A, B))"_s);
    Exec_Sql(u"create unique index DK_U on DK (U)"_s);
    // The one stored row that the cases below collide with, either on the key (1, 1) or on the
    // text 'u'.
    Exec_Sql(u"insert into DK (A, B, U, N) values (1, 1, 'u', 'n')"_s);
    struct TCase {
        const char* name = "";
        QString sql = {};
        bool want_duplicate = false;
        QString want_native_code = {};  // the extended code on the embedded database
    };
    // Each insert breaks a single rule: the first repeats the key but brings a new U, the second
    // repeats U under a new key. The codes 1555, 2067 and 1299 all have 19 in the low byte, so the
    // primary code alone could not tell a duplicate from a missing value.
    const TCase cases[] = {
        {.name = "primary key",
         .sql = u"insert into DK (A, B, U, N) values (1, 1, 'v', 'n')"_s,
         .want_duplicate = true,
         .want_native_code = u"1555"_s},
        {.name = "unique index",
         .sql = u"insert into DK (A, B, U, N) values (2, 1, 'u', 'n')"_s,
         .want_duplicate = true,
         .want_native_code = u"2067"_s},
        {.name = "not null",
         .sql = u"insert into DK (A, B, U) values (3, 1, 'w')"_s,
         .want_duplicate = false,
         .want_native_code = u"1299"_s},
        {.name = "unknown column", .sql = u"insert into DK (A, B, NOPE) values (4, 1, 'x')"_s, .want_duplicate = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TDRXQVQuery q;
        q.SQL.SetText(c.sql);
        try {
            q.ExecSQL();
            // Records a failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "the insert did not fail";
        } catch (const EDb_Error& e) {
            EXPECT_EQ(Is_Duplicate_Key(e, env.Db().Product()), c.want_duplicate) << e.Message().toStdString();
            // The extended codes are expected on the native path only; the unknown column case
            // names none.
            if (GetParam() == TDb_Path::Native && !c.want_native_code.isEmpty()) {
                EXPECT_EQ(e.Native_Code(), c.want_native_code);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, DuplicateKeyPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

TEST(DuplicateKey, SqlServerByNativeCodeElseByMessage)
{
    struct TCase {
        const char* name = "";
        QString message = {};
        QString native_code = {};
        bool want = false;
    };
    // A native code may be a list joined by semicolons, as in 2627;3621, where 2627 marks the
    // duplicate. With no code, either the wording or the number 2601 in the text is enough.
    const TCase cases[] = {
        {.name = "primary key code", .message = u"Violation of PRIMARY KEY constraint 'PK_T'."_s,
         .native_code = u"2627;3621"_s, .want = true},
        {.name = "unique index code", .message = u"Cannot insert duplicate key row in object 'dbo.T'"_s,
         .native_code = u"2601"_s, .want = true},
        // A truncated value is quoted in the message: the code decides.
        {.name = "truncation quoting 2627",
         .message = u"String or binary data would be truncated in table 'T', column 'C'. Truncated value: '2627'."_s,
         .native_code = u"2628;3621"_s, .want = false},
        {.name = "no code, primary key text", .message = u"[FreeTDS] Violation of PRIMARY KEY constraint"_s,
         .want = true},
        {.name = "no code, duplicate key text", .message = u"Cannot insert duplicate key in object"_s, .want = true},
        {.name = "no code, number in text", .message = u"Msg 2601, Level 14"_s, .want = true},
        {.name = "no code, other error", .message = u"Cannot insert the value NULL into column 'C'"_s, .want = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EDb_Error error(c.message, u"Q"_s, u"insert into T values (1)"_s, c.native_code);
        EXPECT_EQ(Is_Duplicate_Key(error, TDb_Product::Sql_Server), c.want);
    }
    // The wording is SQLite's own for a duplicate, but a plain exception is not a database error
    // and does not count.
    EXPECT_FALSE(Is_Duplicate_Key(std::runtime_error("UNIQUE constraint failed"), TDb_Product::Sqlite));
}

}  // namespace
