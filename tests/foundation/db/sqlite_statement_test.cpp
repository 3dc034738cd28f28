/*
 * Compares the project's own way of running SQLite statements with Qt's SQL driver on the same
 * connection. The first two tests run each case through QSqlQuery and then through TDRXQVQuery,
 * and expect the same values, types and error texts; the driver's answer is the reference, so few
 * results are spelled out. The last test works on TSqlite_Statements directly, the store from
 * which prepared statements are taken and to which they are returned.
 */
#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/query_impl.h"

#include "tests/support/db_env.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>

namespace {

// Returns a copy of the error, or nullopt when the action did not throw. Other exception types
// pass through and fail the test.
std::optional<EDb_Error> Db_Error_Of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EDb_Error& e) {
        return e;
    }
    return std::nullopt;
}

// The embedded database runs statements on its own handle: values go in and come out as the
// Qt driver on the same connection binds and reads them.
TEST(SqliteStatement, ValuesAsTheQtDriverBindsAndReadsThem)
{
    TDb_Env env;
    struct TCase {
        const char* name;
        QVariant value;
    };
    // The texts with a NUL inside are built with an explicit length, since a plain literal would
    // end at the NUL. Null and empty values are separate cases because SQL tells NULL from an
    // empty text.
    const TCase cases[] = {
        {.name = "invalid", .value = QVariant()},
        {.name = "null text", .value = QVariant(QString())},
        {.name = "empty text", .value = QVariant(QString(""))},
        {.name = "text", .value = QVariant(QString::fromUtf8("שלום 'x'"))},
        {.name = "7-bit text", .value = QVariant(QString("Site 42"))},
        {.name = "7-bit text of 256", .value = QVariant(QString(256, u'a'))},
        {.name = "7-bit text of 257", .value = QVariant(QString(257, u'b'))},
        {.name = "7-bit text with a NUL", .value = QVariant(QString::fromLatin1("a\0b", 3))},
        {.name = "7-bit text, then one beyond", .value = QVariant(QString(255, u'c') + QChar(0xE9))},
        {.name = "int", .value = QVariant(-7)},
        {.name = "long long", .value = QVariant(qlonglong(1) << 40)},
        {.name = "unsigned", .value = QVariant(4000000000u)},
        {.name = "bool", .value = QVariant(true)},
        {.name = "double", .value = QVariant(2.5)},
        {.name = "blob", .value = QVariant(QByteArray("a\0b", 3))},
        {.name = "null blob", .value = QVariant(QByteArray())},
        {.name = "date", .value = QVariant(QDate(2026, 3, 4))},
        {.name = "invalid date", .value = QVariant(QDate())},
        {.name = "time", .value = QVariant(QTime(5, 6, 7, 8))},
        {.name = "date time", .value = QVariant(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 8)))},
        {.name = "invalid date time", .value = QVariant(QDateTime())},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlQuery qt(env.Db().Database());
        // typeof shows the storage class SQLite was given, which the value read back may hide. The
        // two placeholders are separate, so the value is bound twice.
        ASSERT_TRUE(qt.prepare("select typeof(?) as T, ? as V"));
        qt.bindValue(0, c.value);
        qt.bindValue(1, c.value);
        ASSERT_TRUE(qt.exec()) << qt.lastError().text().toStdString();
        ASSERT_TRUE(qt.next());

        TDRXQVQuery q;
        q.SQL.SetText("select typeof(:A) as T, :B as V");
        for (const char* name : {"A", "B"}) {
            q.ParamByName(name);
            TDRXParameter* p = q.FindParam(name);
            p->DataType = TField_Class::Blob;  // bound as it stands
            p->Value = c.value;
        }
        q.Open();
        EXPECT_EQ(q.FieldByName("T").AsString(), qt.value(0).toString());
        const TField& v = q.FieldByName("V");
        // The driver's value is first brought to the field's class, as it does not know that class
        // itself.
        const QVariant expected = Normalise_Value(qt.value(1), v.Class());
        // Types are compared on their own because QVariant equality converts between numbers: an
        // int 5 equals a long long 5.
        EXPECT_EQ(v.Value().typeId(), expected.typeId());
        EXPECT_EQ(v.Value(), expected);
    }
}

// A failure reads as the Qt driver words it, and the statement of that text runs again.
TEST(SqliteStatement, FailuresWordedAsTheDriverAndTheStatementRunsAgain)
{
    TDb_Env env;
    struct TCase {
        const char* name;
        const char* sql;
        bool bind;  // the text's ":N" bound to 1
    };
    const TCase cases[] = {
        {.name = "no table", .sql = "select * from NO_TABLE", .bind = false},
        {.name = "syntax", .sql = "select from where ?", .bind = false},
        {.name = "two statements", .sql = "select 1; select 2", .bind = false},
        {.name = "placeholder unbound", .sql = "select ? as X", .bind = false},
        {.name = "constraint", .sql = "insert into ZU_BR_PL (B_P_NUM) values (:N)", .bind = true},
    };
    // Puts the number 1 in the table beforehand, so that the "constraint" case, which inserts 1
    // again, is refused.
    env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM) values (1);");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlQuery qt(env.Db().Database());
        // The Qt side binds by position and so gets "?" for ":N"; texts without ":N" stay as they
        // are.
        QString qt_text = QString(c.sql).replace(":N", "?");
        // The bind has to sit between prepare and exec, hence the lambda; a failed prepare skips
        // both.
        const bool ok = qt.prepare(qt_text) && ([&] {
                            if (c.bind) qt.bindValue(0, qlonglong(1));
                            return qt.exec();
                        })();
        ASSERT_FALSE(ok);
        const QString qt_error = qt.lastError().text();
        qt.finish();

        TDRXQVQuery q;
        q.SQL.SetText(c.sql);
        if (c.bind) q.ParamByName("N").SetAsInteger(1);
        const std::optional<EDb_Error> e = Db_Error_Of([&] { q.ExecSQL(); });
        // Fatal, because the lines below dereference e.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->Message(), qt_error);
        // The error carries the text as the caller wrote it, with ":N" still in it.
        EXPECT_EQ(e->Sql(), c.sql);
    }

    // The kept statement of the failed insert takes new values.
    TDRXQVQuery ins;
    ins.SQL.SetText("insert into ZU_BR_PL (B_P_NUM) values (:N)");
    // 1 is already there and the second 2 repeats the first, so two of the four inserts fail. Each
    // success after a failure shows that the statement was left fit for new values.
    for (int n : {1, 2, 2, 3}) {
        ins.ParamByName("N").SetAsInteger(n);
        try {
            ins.ExecSQL();
            EXPECT_EQ(ins.RowsAffected(), 1);
        } catch (const EDb_Error&) {
            // The loop cannot tell which 2 failed; the totals below settle that one went in, as
            // the rows 1, 2 and 3 give a count of 3 and a sum of 6.
            EXPECT_TRUE(n == 1 || n == 2) << n;
        }
    }
    TDRXQVQuery count;
    count.SQL.SetText("select count(*) as N, sum(B_P_NUM) as S from ZU_BR_PL");
    count.Open();
    EXPECT_EQ(count.FieldByName("N").AsInteger(), 3);
    EXPECT_EQ(count.FieldByName("S").AsInteger(), 6);
}

// Kept statements are found by text and stored hash together: two texts given the same hash
// each get their own statement back, also when one is put back after the other was taken.
TEST(SqliteStatement, KeptTextsWithTheSameHashStayApart)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Identifies a statement by the SQL it was prepared from; an empty result of Take gives an
    // empty string.
    const auto text_of = [](const TSqlite_Stmt& s) { return s ? QString::fromUtf8(sqlite3_sql(s.get())) : QString(); };
    const QString a = "select 1", b = "select 2";
    {
        // The inner block destroys the store and the taken statement before sqlite3_close, which
        // needs all statements gone.
        TSqlite_Statements kept;
        QString error;
        kept.Keep(db, a, 7, Sqlite_Prepare(db, a, error));
        TSqlite_Stmt taken = kept.Take(db, a, 7);
        EXPECT_EQ(text_of(taken), a);
        // The hash 7 matches what was kept, but the text does not, so nothing may be returned.
        EXPECT_FALSE(kept.Take(db, b, 7));
        kept.Keep(db, b, 7, Sqlite_Prepare(db, b, error));
        kept.Keep(db, a, 7, std::move(taken));
        EXPECT_EQ(kept.Count(), 2u);
        EXPECT_EQ(text_of(kept.Take(db, b, 7)), b);
        EXPECT_EQ(text_of(kept.Take(db, a, 7)), a);
        // Take removes what it returns, so a second request for the same text comes back empty.
        EXPECT_FALSE(kept.Take(db, a, 7));
    }
    sqlite3_close(db);
}

}  // namespace
