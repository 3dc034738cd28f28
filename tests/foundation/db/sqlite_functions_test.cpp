/*
 * Checks the SQL Server style functions that Register_Sqlite_Functions adds to an SQLite
 * connection, by running real SELECTs. The fixture opens an in-memory database for each test, and
 * Eval prepares, binds, steps and finalizes one expression, handing back a QVariant that is
 * invalid for NULL. Dates travel as day numbers in REAL values; At builds them from readable
 * stamps and Stamp turns results back into text. Expected failures go through Error_Of, which
 * collects the error text where Eval would otherwise fail the test. The last test checks a rewrite
 * of statement text and needs no database.
 */
#include "foundation/db/sqlite_functions.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QVariant>

#include <cstdio>
#include <ostream>
#include <string>

// Readable values in failure messages.
static void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << (v.isValid() ? std::string(v.typeName()) + " " + v.toString().toStdString() : "NULL");
}

namespace {

// "yyyy-mm-dd hh:nn:ss.zzz" and back.
TDateTime At(const char* stamp)
{
    // A field that sscanf does not reach stays 0, so a short stamp means midnight rather than
    // garbage.
    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, z = 0;
    // The part after the dot is read as a whole number of milliseconds: ".250" gives 250, but ".5"
    // would give 5, so stamps need all three digits.
    std::sscanf(stamp, "%d-%d-%d %d:%d:%d.%d", &y, &m, &d, &h, &n, &s, &z);
    return Encode_Date_Time(y, m, d, h, n, s, z);
}

// Results are compared as text to the millisecond, because a day number is a floating-point value
// whose last bits may differ after arithmetic.
std::string Stamp(TDateTime dt)
{
    return Format_Date_Time(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), dt).toStdString();
}

class SqliteFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a connection that did not open.
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        Register_Sqlite_Functions(db_);
    }
    // SQLite refuses to close a connection that still has unfinalized statements, so Eval must
    // finalize each one it prepares.
    void TearDown() override { sqlite3_close(db_); }

    // "SELECT <expr>" with the values bound to its "?" in order; the error text in error.
    QVariant Eval(const std::string& expr, const QVariantList& binds = {}, std::string* error = nullptr)
    {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "SELECT " + expr;
        // Syntax errors show up here, while errors raised by a function as it runs show up at
        // sqlite3_step; both end in the same error string. After a failed prepare st is null, so
        // returning without a finalize leaks nothing.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            if (error) *error = sqlite3_errmsg(db_);
            else ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return {};
        }
        // SQLite numbers its placeholders from 1, the list from 0.
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant& v = binds[i];
            // The invalid value must be caught first, or it would fall through to the last branch
            // and be bound as the integer 0.
            if (!v.isValid()) sqlite3_bind_null(st, i + 1);
            else if (v.typeId() == QMetaType::Double) sqlite3_bind_double(st, i + 1, v.toDouble());
            else if (v.typeId() == QMetaType::QString)
                sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
            else sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
        // Stays invalid when the column is NULL, which is what the isValid() checks in the tests
        // rely on.
        QVariant result;
        // A SELECT without FROM gives one row, so a single step is enough, and anything but
        // SQLITE_ROW counts as a failure.
        if (sqlite3_step(st) == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER: result = qlonglong(sqlite3_column_int64(st, 0)); break;
            case SQLITE_FLOAT: result = sqlite3_column_double(st, 0); break;
            case SQLITE_TEXT:
                // The text belongs to the statement and dies with it, so it is copied into a
                // QString before the finalize below.
                result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
                break;
            default: break;
            }
        } else if (error) {
            *error = sqlite3_errmsg(db_);
        } else {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
        }
        // Comes after the error text was copied, since later calls on the connection can replace
        // the message.
        sqlite3_finalize(st);
        return result;
    }

    // Gives an empty string when the expression succeeds. Passing the pointer is what stops Eval
    // from reporting the failure to the test itself.
    std::string Error_Of(const std::string& expr)
    {
        std::string error;
        Eval(expr, {}, &error);
        return error;
    }

    // Returns false on an error and drops the message, for statements where only success or
    // refusal matters.
    bool Exec(const char* sql)
    {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Owned by the fixture from SetUp to TearDown.
    sqlite3* db_ = nullptr;
};

TEST_F(SqliteFunctions, GetdateReadsTheClock)
{
    // GETDATE() takes its time from this clock, so the result is an exact stamp and moves only
    // when the test advances it.
    TManual_Clock clock(At("2025-03-05 08:15:30.250"));
    const QVariant now = Eval("GETDATE()");
    ASSERT_EQ(now.typeId(), QMetaType::Double);
    EXPECT_EQ(Stamp(now.toDouble()), "2025-03-05 08:15:30.250");
    // Sixty seconds on, 08:15:30.250 becomes 08:16:30.250; the lower-case call also shows that the
    // name's case does not matter.
    clock.Advance_Secs(60);
    EXPECT_EQ(Stamp(Eval("getdate()").toDouble()), "2025-03-05 08:16:30.250");
}

TEST_F(SqliteFunctions, IsnullByItsQuotedName)
{
    EXPECT_EQ(Eval("\"ISNULL\"(NULL, 5)"), QVariant(qlonglong(5)));
    EXPECT_EQ(Eval("\"ISNULL\"('a', 5)"), QVariant(QStringLiteral("a")));
    // Zero is a value, not NULL, so the fallback 5 must not replace it.
    EXPECT_EQ(Eval("\"ISNULL\"(0, 5)"), QVariant(qlonglong(0)));
    EXPECT_FALSE(Eval("\"ISNULL\"(NULL, NULL)").isValid());
    // SQLite parses a bare ISNULL as the postfix operator.
    EXPECT_NE(Error_Of("ISNULL(NULL, 5)"), "");
}

TEST_F(SqliteFunctions, LenCountsCharactersWithoutTrailingBlanks)
{
    // Only blanks at the end are left out: leading blanks count, and so does a trailing tab. The
    // Hebrew text has 4 + 1 + 4 = 9 characters but 17 bytes in UTF-8, so a byte count would fail.
    // Numbers are measured by their text, "-123" giving 4 and "2.5" giving 3.
    const struct {
        QVariant Value;
        qlonglong Len;
    } cases[] = {
        {QStringLiteral("abc  "), 3},
        {QStringLiteral("  abc"), 5},
        {QStringLiteral(""), 0},
        {QStringLiteral("   "), 0},
        {QStringLiteral("a\t"), 2},
        {QString::fromUtf8("שלום עולם  "), 9},
        {qlonglong(-123), 4},
        {2.5, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval("LEN(?)", {c.Value}), QVariant(c.Len)) << c.Value.toString().toStdString();
    // NULL gives NULL, unlike the empty text, which gives 0.
    EXPECT_FALSE(Eval("LEN(NULL)").isValid());
}

TEST_F(SqliteFunctions, ConcatJoinsTextsWithNullAsEmpty)
{
    // Two NULLs give an empty text and not NULL, and numbers are joined in their text form.
    const struct {
        const char* Expr;
        const char* Text;
    } cases[] = {
        {"CONCAT('a', NULL, 'b')", "ab"},
        {"CONCAT(NULL, NULL)", ""},
        {"concat('No ', 12, '/', 2.5)", "No 12/2.5"},
        {"CONCAT('שלום', ' ', 'x')", "שלום x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.Expr), QVariant(QString::fromUtf8(c.Text))) << c.Expr;
    // The argument count is checked with a message of its own; one argument is too few.
    EXPECT_EQ(Error_Of("CONCAT('a')"), "The concat function requires 2 to 254 arguments.");
}

TEST_F(SqliteFunctions, DateaddByEveryPart)
{
    // Count is a QVariant so that integers, reals and texts reach SQLite as different types: 1.9
    // and -1.9 are cut toward zero to 1 and -1, and '2' is read as a number. Month, quarter and
    // year steps keep the day of the month unless the target month is shorter, so 2024-01-31 plus
    // a month is 2024-02-29. The short names are easy to mix up: "m" is month, "n" and "mi" are
    // minute, and "y" adds days, as "dayofyear" does.
    const struct {
        const char* Part;
        QVariant Count;
        const char* From;
        const char* To;
    } cases[] = {
        {"month", 1, "2024-01-31 10:30:00.000", "2024-02-29 10:30:00.000"},
        {"MONTH", 1, "2023-01-31 10:30:00.000", "2023-02-28 10:30:00.000"},
        {"mm", -1, "2024-03-31 00:00:00.000", "2024-02-29 00:00:00.000"},
        {"m", 13, "2024-12-15 23:59:59.999", "2026-01-15 23:59:59.999"},
        {"quarter", 1, "2024-11-30 08:00:00.000", "2025-02-28 08:00:00.000"},
        {"qq", -2, "2024-08-31 08:00:00.000", "2024-02-29 08:00:00.000"},
        {"q", 4, "2024-01-01 00:00:00.000", "2025-01-01 00:00:00.000"},
        {"year", 1, "2024-02-29 12:00:00.000", "2025-02-28 12:00:00.000"},
        {"yy", -1, "2024-06-01 00:00:00.000", "2023-06-01 00:00:00.000"},
        {"YYYY", 4, "2024-02-29 00:00:00.000", "2028-02-29 00:00:00.000"},
        {"day", 1, "2024-12-31 23:59:59.999", "2025-01-01 23:59:59.999"},
        {"dd", -1, "2024-03-01 06:00:00.000", "2024-02-29 06:00:00.000"},
        {"d", 1.9, "2024-03-01 06:00:00.000", "2024-03-02 06:00:00.000"},
        {"d", -1.9, "2024-03-01 06:00:00.000", "2024-02-29 06:00:00.000"},
        {"d", QStringLiteral("2"), "2024-03-01 06:00:00.000", "2024-03-03 06:00:00.000"},
        {"dayofyear", 366, "2024-01-01 00:00:00.000", "2025-01-01 00:00:00.000"},
        {"dy", 1, "2024-01-01 00:00:00.000", "2024-01-02 00:00:00.000"},
        {"y", 1, "2024-01-01 00:00:00.000", "2024-01-02 00:00:00.000"},
        {"week", 2, "2024-02-20 10:00:00.000", "2024-03-05 10:00:00.000"},
        {"wk", -1, "2024-01-03 10:00:00.000", "2023-12-27 10:00:00.000"},
        {"ww", 1, "2024-01-03 10:00:00.000", "2024-01-10 10:00:00.000"},
        {"hour", 25, "2024-01-01 00:00:00.000", "2024-01-02 01:00:00.000"},
        {"hh", -1, "2024-01-01 00:30:00.000", "2023-12-31 23:30:00.000"},
        {"minute", 90, "2024-01-01 23:00:00.000", "2024-01-02 00:30:00.000"},
        {"mi", -1, "2024-01-01 00:00:00.000", "2023-12-31 23:59:00.000"},
        {"n", 1, "2024-01-01 00:00:00.000", "2024-01-01 00:01:00.000"},
        {"second", 61, "2024-01-01 00:00:00.000", "2024-01-01 00:01:01.000"},
        {"ss", -1, "2024-01-01 00:00:00.000", "2023-12-31 23:59:59.000"},
        {"s", 3600, "2024-01-01 00:00:00.000", "2024-01-01 01:00:00.000"},
        {"millisecond", 1500, "2024-01-01 23:59:59.000", "2024-01-02 00:00:00.500"},
        {"ms", -1, "2024-01-01 00:00:00.000", "2023-12-31 23:59:59.999"},
        // Before 1899-12-30 the time of day stays a positive fraction of a negative day.
        {"hour", -18, "1899-12-30 12:00:00.000", "1899-12-29 18:00:00.000"},
        {"hour", 18, "1899-12-29 18:00:00.000", "1899-12-30 12:00:00.000"},
        {"month", -1, "1899-12-30 06:00:00.000", "1899-11-30 06:00:00.000"},
        {"day", 1, "1899-12-29 23:00:00.000", "1899-12-30 23:00:00.000"},
    };
    for (const auto& c : cases) {
        const QVariant r = Eval("DATEADD(?, ?, ?)", {QString::fromLatin1(c.Part), c.Count, At(c.From)});
        // Checked apart from the stamp, because a NULL result would turn into day 0 and show up
        // only as a puzzling date in 1899.
        EXPECT_EQ(r.typeId(), QMetaType::Double) << c.Part << " " << c.From;
        EXPECT_EQ(Stamp(r.toDouble()), c.To) << c.Part << " " << c.Count.toString().toStdString() << " "
                                             << c.From;
    }
}

TEST_F(SqliteFunctions, DateaddKeepsTheDecimalValueOfTheTime)
{
    // 45721.99999 (the end of a day) plus one day is the literal 45722.99999.
    EXPECT_EQ(Eval("DATEADD('day', 1, 45721.99999) = 45722.99999"), QVariant(qlonglong(1)));
    // March has 31 days, so one month after day 45721.5 is 45721.5 + 31 = 45752.5, with the half
    // day kept.
    EXPECT_EQ(Eval("DATEADD('month', 1, 45721.5)"), QVariant(45752.5));  // 2025-03-05 12:00
}

TEST_F(SqliteFunctions, DatediffCountsBoundariesCrossed)
{
    // The count is of calendar boundaries, not elapsed time: one millisecond across midnight is 1
    // day, while almost a whole day inside one date is 0. For "m", March 2025 to January 2024 is
    // (2024 - 2025) x 12 + (1 - 3) = -14. Weeks turn on Sunday, so 2025-01-18 back to 2025-01-04
    // passes the Sundays 12 and 5 and gives -2.
    const struct {
        const char* Part;
        const char* Start;
        const char* End;
        qlonglong Count;
    } cases[] = {
        {"day", "2024-01-01 23:59:59.999", "2024-01-02 00:00:00.000", 1},
        {"dd", "2024-01-02 00:00:00.000", "2024-01-01 23:59:00.000", -1},
        {"d", "2024-01-01 00:00:00.000", "2024-01-01 23:59:59.999", 0},
        {"dayofyear", "2024-01-01 00:00:00.000", "2024-03-01 00:00:00.000", 60},
        {"month", "2024-01-31 00:00:00.000", "2024-02-01 00:00:00.000", 1},
        {"mm", "2024-02-01 00:00:00.000", "2024-02-29 23:59:00.000", 0},
        {"m", "2025-03-15 00:00:00.000", "2024-01-15 00:00:00.000", -14},
        {"year", "2024-12-31 23:59:59.000", "2025-01-01 00:00:00.000", 1},
        {"yyyy", "2024-01-01 00:00:00.000", "2024-12-31 00:00:00.000", 0},
        {"quarter", "2024-03-31 00:00:00.000", "2024-04-01 00:00:00.000", 1},
        {"q", "2024-01-01 00:00:00.000", "2025-12-31 00:00:00.000", 7},
        {"week", "2025-01-11 23:00:00.000", "2025-01-12 01:00:00.000", 1},  // Saturday to Sunday
        {"wk", "2025-01-12 00:00:00.000", "2025-01-18 23:00:00.000", 0},    // Sunday to Saturday
        {"ww", "2025-01-18 00:00:00.000", "2025-01-04 00:00:00.000", -2},
        {"hour", "2024-01-01 10:59:59.999", "2024-01-01 11:00:00.000", 1},
        {"hh", "2024-01-01 10:00:00.000", "2024-01-01 10:59:59.999", 0},
        {"minute", "2024-01-01 10:00:59.000", "2024-01-01 10:01:00.000", 1},
        {"second", "2024-01-01 10:00:00.999", "2024-01-01 10:00:01.000", 1},
        {"ms", "2024-01-01 10:00:00.000", "2024-01-01 10:00:01.250", 1250},
        {"day", "1899-12-29 18:00:00.000", "1899-12-30 06:00:00.000", 1},
        {"hour", "1899-12-29 18:00:00.000", "1899-12-30 06:00:00.000", 12},
        {"week", "1899-12-30 00:00:00.000", "1899-12-31 00:00:00.000", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval("DATEDIFF(?, ?, ?)", {QString::fromLatin1(c.Part), At(c.Start), At(c.End)}),
                  QVariant(c.Count))
            << c.Part << " " << c.Start << " " << c.End;
    // Only 0.2 of a day lies between the two, but the day number goes from 1 to 2.
    EXPECT_EQ(Eval("DATEDIFF('day', 1.9, 2.1)"), QVariant(qlonglong(1)));
}

// NULL passes through for the count and the dates only; a NULL date part is an error, as the next
// test shows.
TEST_F(SqliteFunctions, NullInNullOut)
{
    for (const char* expr : {"DATEADD('day', NULL, 1)", "DATEADD('day', 1, NULL)",
                             "DATEDIFF('day', NULL, 1)", "DATEDIFF('day', 1, NULL)"})
        EXPECT_FALSE(Eval(expr).isValid()) << expr;
}

TEST_F(SqliteFunctions, ErrorsAsSqlServerWordsThem)
{
    // The part name is checked before NULLs are considered, so DATEADD(NULL, 1, NULL) fails
    // instead of giving NULL. Day 2958465 is 9999-12-31 and day -693593 is 0001-01-01, so a step
    // outward from either leaves the range. Thirty days are 30 x 86,400,000 = 2,592,000,000 ms,
    // more than the 2,147,483,647 that a 32-bit int holds.
    const struct {
        const char* Expr;
        const char* Error;
    } cases[] = {
        {"DATEADD('fortnight', 1, 0)", "Invalid parameter 1 specified for dateadd."},
        {"DATEADD(NULL, 1, NULL)", "Invalid parameter 1 specified for dateadd."},
        {"DATEDIFF('days', 0, 1)", "Invalid parameter 1 specified for datediff."},
        {"DATEADD('year', 1, 2958465)", "Adding a value to a 'datetime' column caused an overflow."},
        {"DATEADD('day', -1, -693593)", "Adding a value to a 'datetime' column caused an overflow."},
        {"DATEADD('day', 3000000000, 0)", "Arithmetic overflow error converting expression to data type int."},
        {"DATEADD('day', 'x', 0)", "Conversion failed when converting the varchar value 'x' to data type int."},
        {"DATEADD('day', 1, 'abc')", "Conversion failed when converting date and/or time from character string."},
        {"DATEDIFF('ms', 0, 30)",
         "The datediff function resulted in an overflow. The number of dateparts separating two "
         "date/time instances is too large. Try to use datediff with a less precise datepart."},
    };
    for (const auto& c : cases) EXPECT_EQ(Error_Of(c.Expr), c.Error) << c.Expr;
}

TEST_F(SqliteFunctions, OnlyGetdateIsNonDeterministic)
{
    // Must succeed for the rest to mean anything: without the table the last index would be
    // refused for the wrong reason.
    ASSERT_TRUE(Exec("CREATE TABLE t (a TEXT, d REAL)"));
    // SQLite accepts only deterministic functions in an index expression, so creating the index
    // proves how each function was registered.
    EXPECT_TRUE(Exec("CREATE INDEX i1 ON t (LEN(a), \"ISNULL\"(a, ''), CONCAT(a, d))"));
    EXPECT_TRUE(Exec("CREATE INDEX i2 ON t (DATEADD('day', 1, d), DATEDIFF('day', 0, d))"));
    // An index on the current time would go stale, so SQLite has to refuse GETDATE() here.
    EXPECT_FALSE(Exec("CREATE INDEX i3 ON t (d - GETDATE())"));
}

}  // namespace

TEST(SqliteStatementText, IsnullCallsBecomeIfnull)
{
    // ISNULL is replaced in any case, but only as a whole word with an opening bracket after it,
    // blanks allowed between. The postfix operator, quoted text, a bracketed name and a longer
    // name such as MY_ISNULL must come through untouched.
    struct { const char* in; const char* out; } cases[] = {
        {"select ISNULL(A, 0) from T", "select IFNULL(A, 0) from T"},
        {"select isnull (A,0), x.ISNULL(1)", "select IFNULL (A,0), x.IFNULL(1)"},
        {"where A ISNULL and B = 'ISNULL(' and MY_ISNULL(1)", "where A ISNULL and B = 'ISNULL(' and MY_ISNULL(1)"},
        {"select [ISNULL(x)] from T", "select [ISNULL(x)] from T"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sqlite_Statement_Text(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
}
