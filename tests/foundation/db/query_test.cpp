/*
 * Follows TDRXQVQuery from SQL text through parameters and Open to typed field values. The
 * QueryPaths tests run once on the Native path and once on the Odbc path, while the Query tests
 * cover settings, date conversion, kept statements and field names. A query reads its command
 * timeout when it is constructed, so the environment with the INI has to exist first. The tests on
 * kept statements run one text from several query objects and change the rows, the schema or the
 * connection in between, because what is kept belongs to the connection and not to the query. The
 * row security test only rewrites SQL text and opens nothing.
 */
#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/query_impl.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/time_zone_scope.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each test gets an environment of its own on the path that GetParam names; env is a pointer
// because it is only constructed in SetUp.
class QueryPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TDb_Env>(GetParam());
        // North has no zone, which gives the navigation and ISNULL tests their NULL.
        env->Exec_Raw(
            "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_ZONE) values (1, 'Head', 'T', 10);"
            "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_ZONE) values (2, 'North', 'F', NULL);"
            "insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_ZONE) values (3, 'South', 'F', 30);");
    }
    std::unique_ptr<TDb_Env> env;
};

}  // namespace

TEST_P(QueryPaths, DefaultsAndNavigation)
{
    TDRXQVQuery q;
    // The value used when the INI sets no SQL_COMMAND_TIMEOUT.
    EXPECT_EQ(q.CommandTimeout, 30);
    EXPECT_EQ(q.GetDatabaseNumber(), 0);
    EXPECT_FALSE(q.Active());
    // Each Add makes a line of its own and the text joins them with a newline, so the table name
    // and "order by" do not run together.
    q.SQL.Add("select B_P_NUM, B_P_NAME, B_P_ZONE from ZU_BR_PL");
    q.SQL.Add("order by B_P_NUM");
    q.Open();
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.FieldByName("B_P_NAME").AsString();
    EXPECT_EQ(names, (QStringList{"Head", "North", "South"}));
    // Stepping past the last row sets Eof but leaves the cursor on row 3, so the Prior that
    // follows lands on row 2.
    EXPECT_EQ(q.RecNo(), 3);
    q.Prior();
    EXPECT_EQ(q.FieldByName("B_P_NUM").AsInteger(), 2);
    EXPECT_TRUE(q.FieldByName("B_P_ZONE").IsNull());
    // NULL reads as 0 or as empty text; only IsNull tells it from a stored 0 or "".
    EXPECT_EQ(q.FieldByName("B_P_ZONE").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("B_P_ZONE").AsString(), "");
    q.Last();
    // Last sets Eof while it stands on a readable row, so an Eof loop must begin with First.
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName("B_P_ZONE").AsFloat(), 30);
    EXPECT_EQ(q.FindField("NOPE"), nullptr);
    EXPECT_THROW(q.FieldByName("NOPE"), EDrxError);
    q.Close();
    // Closing drops the rows, and Eof is then true, so a loop over a closed query ends at once.
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(q.Eof());
}

TEST_P(QueryPaths, FieldClassesFromTheColumns)
{
    env->Exec_Raw("create table T_CLS (I INTEGER, F REAL, S CHAR(12) COLLATE NOCASE, D DATETIME);"
                  "insert into T_CLS values (7, 2.5, 'abc  ', 45721.25);");
    TDRXQVQuery q;
    // E, G and H are expressions without a declared column type, yet they must come out as
    // Integer, Float and Text like the columns they are built from.
    q.SQL.SetText("select I, F, S, I * 2 as E, F + 1 as G, S || 'x' as H from T_CLS");
    q.Open();
    EXPECT_EQ(q.FieldByName("I").Class(), TField_Class::Integer);
    EXPECT_EQ(q.FieldByName("F").Class(), TField_Class::Float);
    EXPECT_EQ(q.FieldByName("S").Class(), TField_Class::Text);
    EXPECT_EQ(q.FieldByName("E").Class(), TField_Class::Integer);
    EXPECT_EQ(q.FieldByName("G").Class(), TField_Class::Float);
    EXPECT_EQ(q.FieldByName("H").Class(), TField_Class::Text);
    EXPECT_EQ(q.FieldByName("S").AsString(), "abc  ");
    // Through FieldSTRByName, GetAsString cuts trailing spaces and GetAsStringAscii keeps them;
    // the plain field's AsString keeps them too.
    EXPECT_EQ(q.FieldSTRByName("S").GetAsString(), "abc");
    EXPECT_EQ(q.FieldSTRByName("S").GetAsStringAscii(), "abc  ");
    EXPECT_EQ(q.FieldByName("F").AsString(), "2.5");
    EXPECT_EQ(q.FieldByName("F").AsInteger(), 2);  // halves to even
    // Text that is no number throws, whereas a NULL would quietly read as 0.
    EXPECT_THROW(q.FieldByName("S").AsInteger(), EDrxError);
}

// Date columns of the embedded database hold day numbers on both paths: one bound by the
// dataset, one stored as a REAL, and NULL read back as they are.
TEST_P(QueryPaths, DateColumnsHoldDayNumbers)
{
    env->Exec_Raw("create table T_D (K INTEGER, D DATETIME);"
                  "insert into T_D values (2, 45001.5);"
                  "insert into T_D values (3, NULL);");
    TDRXQVQuery ins;
    ins.SQL.SetText("insert into T_D (K, D) values (1, :D)");
    const TDateTime when = Encode_Date_Time(2025, 3, 5, 7, 8, 9);
    // Bound through a parameter, to compare with the day numbers written directly by Exec_Raw; K =
    // 1 makes it the first row read.
    ins.ParamByName("D").SetAsDateTime(when);
    ins.ExecSQL();
    TDRXQVQuery q;
    q.SQL.SetText("select K, D, typeof(D) as T from T_D order by K");
    q.Open();
    // The reference is taken once and read after each Next: a field object stays in place and
    // shows the current row.
    const TField& d = q.FieldByName("D");
    EXPECT_EQ(d.Class(), TField_Class::DateTime);
    EXPECT_DOUBLE_EQ(d.AsDateTime(), when);
    // Shows that the bound date was stored as a number and not as text.
    EXPECT_EQ(q.FieldByName("T").AsString(), "real");
    // Day before month: 5 March is written 05/03.
    EXPECT_EQ(d.AsString(), "05/03/2025 07:08:09");
    q.Next();
    EXPECT_DOUBLE_EQ(d.AsDateTime(), 45001.5);
    q.Next();
    EXPECT_TRUE(d.IsNull());
}

TEST_P(QueryPaths, ParametersParsedOnlyAfterParamByName)
{
    TDRXQVQuery q;
    q.SQL.SetText("select count(*) as N from ZU_BR_PL where B_P_NAME <> '10:30' and B_P_NUM > 1");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
    // ParamByName was never called, so the text was not parsed and the colon in '10:30' did no
    // harm.
    EXPECT_TRUE(q.Parameters().empty());

    // The name :num stands twice but makes one parameter, which fills both places; the colon
    // inside quotes makes none. ParamByName finds it in any case.
    q.SQL.SetText("select B_P_NAME from ZU_BR_PL where B_P_NUM = :num and B_P_NAME <> 'x:y' and B_P_NUM >= :num");
    q.ParamByName("NUM").SetAsInteger(3);
    EXPECT_TRUE(q.ParamCheck);
    ASSERT_EQ(q.Parameters().size(), 1u);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("B_P_NAME").AsString(), "South");
    // An unknown name throws; it does not add a parameter.
    EXPECT_THROW(q.ParamByName("missing").SetAsInteger(1), EDrxError);
}

// One text run with ParamCheck on, off and on again on the embedded database (which keeps
// the statements): each run takes the text as the setting of the moment reads it, and the
// value set before is still bound.
TEST(Query, SameTextWithParamCheckOnThenOff)
{
    TDb_Env env;
    env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM) values (1), (2), (3);");
    TDRXQVQuery q;
    q.SQL.SetText("select count(*) as N from ZU_BR_PL where B_P_NUM > :N");
    q.ParamByName("N").SetAsInteger(1);
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
    q.Close();
    q.ParamCheck = false;  // ":N" now goes to the database as it stands, with nothing bound
    EXPECT_THROW(q.Open(), EDb_Error);
    q.ParamCheck = true;
    q.Open();
    // The value 1 must have outlived the failed open: with NULL bound instead, the comparison
    // would match no row and the count would be 0.
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 2);
}

TEST_P(QueryPaths, FacadeTable)
{
    TDRXQVQuery ins;
    ins.SQL.SetText("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (:N, :S)");
    ins.ParamByName("N").SetAsInteger(8);
    // SetAsString cuts the trailing spaces, so "two  " is stored with length 3; SetAsStringAscii
    // below stores all 5 characters. The length column read back shows what reached the table.
    ins.ParamByName("S").SetAsString("two  ");
    EXPECT_EQ(ins.ParamByName("S").GetAsString(), "two");
    ins.ExecSQL();
    ins.ParamByName("N").SetAsInteger(9);
    ins.ParamByName("S").SetAsStringAscii("two  ");
    EXPECT_EQ(ins.ParamByName("S").GetAsStringAscii(), "two  ");
    ins.ExecSQL();

    TDRXQVQuery q;
    q.SQL.SetText("select B_P_NUM, length(B_P_NAME) as L, B_P_NAME from ZU_BR_PL where B_P_NUM >= 8 order by B_P_NUM");
    q.Open();
    EXPECT_EQ(q.FieldByName("L").AsInteger(), 3);
    q.Next();
    EXPECT_EQ(q.FieldByName("L").AsInteger(), 5);

    // Both calls return the same object, which the second one turns to B_P_NAME. A reference kept
    // from an earlier call therefore changes its field, and a value has to be read before the next
    // FieldSTRByName.
    TDRXDBFieldSTR& a = q.FieldSTRByName("B_P_NUM");
    TDRXDBFieldSTR& b = q.FieldSTRByName("B_P_NAME");
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.FieldName, "B_P_NAME");

    TDRXQVQuery p;
    p.SQL.SetText("select :X as X");
    p.ParamByName("X").SetAsFloat(1.5);
    p.ParamByName("X").Clear();
    // A cleared parameter reads as zero in either numeric form, not as the 1.5 set before.
    EXPECT_EQ(p.ParamByName("X").GetAsFloat(), 0);
    EXPECT_EQ(p.ParamByName("X").GetAsInteger(), 0);
}

TEST_P(QueryPaths, ServerFunctionsOfStoredSql)
{
    TDRXQVQuery q;
    q.SQL.SetText("select ISNULL(B_P_ZONE, -1) as Z, CONCAT(B_P_NAME, '-', B_P_NUM) as C from ZU_BR_PL where B_P_NUM = 2");
    // CONCAT is only asked for on the native path; on ODBC the column C does not exist, so its
    // check below is limited in the same way.
    if (GetParam() == TDb_Path::Odbc) q.SQL.SetText("select ISNULL(B_P_ZONE, -1) as Z from ZU_BR_PL where B_P_NUM = 2");
    q.Open();
    EXPECT_EQ(q.FieldByName("Z").AsInteger(), -1);
    if (GetParam() == TDb_Path::Native) {
        EXPECT_EQ(q.FieldByName("C").AsString(), "North-2");
    }
}

INSTANTIATE_TEST_SUITE_P(Both, QueryPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

TEST(QueryRowSecurity, Table)
{
    TTemp_Env env;
    struct TCase {
        const char* name;
        std::optional<QStringList> values;
        const char* filter;
    };
    // The values become numbers and are written out again: " 07 " gives 7 and "$1F", in
    // hexadecimal, gives 31. No list at all and an empty list are opposites: the first gives a
    // condition that each non-NULL C meets, the second one that no C can meet.
    const TCase cases[] = {
        {"list", QStringList{"3", "9"}, "((C=3) or (C=9))"},
        {"one", QStringList{"4"}, "((C=4))"},
        {"written as parsed", QStringList{" 07 ", "$1F"}, "((C=7) or (C=31))"},
        {"none", std::nullopt, "((C> 0) or (C<=0))"},
        {"empty", QStringList{}, "((C> 0) and (C<0))"},
    };
    for (const TCase& c : cases) {
        TDRXQVQuery q;
        q.SQL.SetText("select * from T where [$SECURITY=7,FLD=C] and X=1");
        // Find_security reads the profile and field name out of the bracketed mark;
        // set_security_sql then uses that field name for the filter.
        ASSERT_TRUE(q.Find_security());
        EXPECT_EQ(q.Security_profile, 7);
        EXPECT_EQ(q.Security_fld_name, "C");
        // A null pointer stands for "no list", which must stay distinct from a pointer to an empty
        // one.
        q.set_security_sql(c.values ? &*c.values : nullptr, 5, true);
        EXPECT_EQ(q.SQL.Text(), QStringLiteral("select * from T where ") + c.filter + " and X=1") << c.name;
        EXPECT_EQ(q.Security_default_value, 5);
        EXPECT_TRUE(q.security_default_value_is_set);
    }
    TDRXQVQuery q;
    // A profile that is no number still counts as a mark found, but the profile is -1.
    q.SQL.SetText("select * from T where [$SECURITY=x,FLD=C]");
    EXPECT_TRUE(q.Find_security());
    EXPECT_EQ(q.Security_profile, -1);
    // The second entry does not parse as a number, so the whole call throws and the entry is not
    // copied into the statement.
    const QStringList bad{"1", "1) or (1=1"};
    EXPECT_THROW(q.set_security_sql(&bad, 0, false), EDrxError);

    // A text without a mark must also clear what the previous text left behind, here the field
    // name C.
    q.SQL.SetText("select * from T");
    EXPECT_FALSE(q.Find_security());
    EXPECT_EQ(q.Security_profile, -1);
    EXPECT_TRUE(q.Security_fld_name.isEmpty());
    EXPECT_FALSE(q.security_default_value_is_set);
}

TEST(Query, CommandTimeoutFromTheIni)
{
    TDb_Env env(TDb_Path::Native, "SQL_COMMAND_TIMEOUT=7\n");
    TDRXQVQuery q;
    EXPECT_EQ(q.CommandTimeout, 7);
    // A value written while the server runs holds for the queries made after it.
    Put_INI("GENERAL", "SQL_COMMAND_TIMEOUT", "9");
    // The timeout is copied into the query when it is made, so q keeps 7 and only the later query
    // gets 9.
    TDRXQVQuery later;
    EXPECT_EQ(later.CommandTimeout, 9);
    EXPECT_EQ(q.CommandTimeout, 7);
}

// Each INI in turn: the value read for the first one is not kept for the next.
TEST(Query, CommandTimeoutOfEachIniInTurn)
{
    for (const int timeout : {7, 11}) {
        TDb_Env env(TDb_Path::Native, "SQL_COMMAND_TIMEOUT=" + QByteArray::number(timeout) + "\n");
        EXPECT_EQ(TDRXQVQuery().CommandTimeout, timeout);
    }
    // An INI without the key gives the default 30, not the 11 of the last environment.
    TDb_Env env;
    EXPECT_EQ(TDRXQVQuery().CommandTimeout, 30);
}

// SQL Server dates come from the ODBC driver as local QDateTime values and are bound as
// QDateTime: a value in the hour that the clocks skip stays itself, not NULL.
TEST(Query, ServerDatesPassTheDriverAsTheyStand)
{
    struct TCase {
        const char* zone;
        QDate date;
        QTime time;
    };
    // On the first two dates the local clocks jump forward over the given time, so it does not
    // exist there; on the third the hour comes twice.
    const TCase cases[] = {
        {.zone = "Asia/Jerusalem", .date = QDate(2025, 3, 28), .time = QTime(2, 30)},
        {.zone = "America/Santiago", .date = QDate(2024, 9, 8), .time = QTime(0, 15, 9)},
        {.zone = "Asia/Jerusalem", .date = QDate(2025, 10, 26), .time = QTime(1, 30)},  // repeated hour
    };
    for (const TCase& c : cases) {
        // Set before a QDateTime is made, since a local one takes its meaning from the zone in
        // force.
        TTime_Zone_Scope zone(c.zone);
        // The expected day number comes from calendar parts alone, so no time zone can shift it.
        const TDateTime value = Encode_Date(c.date.year(), c.date.month(), c.date.day()) +
                                Encode_Time(c.time.hour(), c.time.minute(), c.time.second());
        const QVariant read = Normalise_Value(QVariant(QDateTime(c.date, c.time)), TField_Class::DateTime);
        ASSERT_EQ(read.typeId(), QMetaType::Double) << c.zone;
        EXPECT_DOUBLE_EQ(read.toDouble(), value) << c.zone;

        // The way back: the day number becomes a QDateTime with the same date and time on the
        // clock, without moving it out of the skipped hour.
        const QVariant bound = Bind_Form(value, TField_Class::DateTime, TDb_Product::Sql_Server);
        ASSERT_EQ(bound.typeId(), QMetaType::QDateTime) << c.zone;
        const QDateTime dt = bound.toDateTime();
        EXPECT_TRUE(dt.isValid()) << c.zone;  // an invalid one is bound as NULL
        EXPECT_EQ(dt.date(), c.date) << c.zone;
        EXPECT_EQ(dt.time(), c.time) << c.zone;
    }
    // A null QDateTime becomes an invalid variant, which stands for NULL, and not day 0.
    EXPECT_FALSE(Normalise_Value(QVariant(QMetaType::fromType<QDateTime>()), TField_Class::DateTime).isValid());
}

// The embedded database runs a statement of the same text again on its kept prepared form:
// each run takes its own values, and a run after another connection added a column sees the
// columns of now ("select *" one more).
TEST(Query, StatementRunAgainTakesItsValuesAndTheColumnsOfNow)
{
    struct TCase {
        const char* sql;
        int added_columns;
    };
    const TCase cases[] = {
        {.sql = "select * from ZU_BR_PL where B_P_NUM = :N", .added_columns = 1},
        {.sql = "select B_P_NAME, B_P_NUM * 2 as TWICE from ZU_BR_PL where B_P_NUM = :N", .added_columns = 0},
        {.sql = "select B_P_NAME, (select count(*) from ZU_BR_PL) as ALL_ROWS from ZU_BR_PL where B_P_NUM = :N",
         .added_columns = 0},
    };
    for (const TCase& c : cases) {
        TDb_Env env;
        env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (1, 'Head'), (2, 'North'), (3, 'South');");
        // Each call makes a new query object, so whatever is reused between runs comes from the
        // connection. The caller owns the result and can read its fields after the lambda returns.
        const auto read = [&](int number) {
            auto q = std::make_unique<TDRXQVQuery>();
            q->SQL.SetText(c.sql);
            q->ParamByName("N").SetAsInteger(number);
            q->Open();
            return q;
        };
        EXPECT_EQ(read(1)->FieldByName("B_P_NAME").AsString(), "Head") << c.sql;
        // Measured before the column is added, as the base for the count after it.
        const int width = read(3)->FieldCount();
        // Head here would mean that the kept statement still had the 1 of the first run bound.
        EXPECT_EQ(read(3)->FieldByName("B_P_NAME").AsString(), "South") << c.sql;
        env.Exec_Raw("alter table ZU_BR_PL add column B_P_EXTRA INTEGER; update ZU_BR_PL set B_P_EXTRA = 5;");
        TDRXQVQuery other;  // the connection reads the new schema
        other.SQL.SetText("select B_P_EXTRA from ZU_BR_PL");
        other.Open();
        const auto q = read(2);
        EXPECT_EQ(q->FieldByName("B_P_NAME").AsString(), "North") << c.sql;
        ASSERT_EQ(q->FieldCount(), width + c.added_columns) << c.sql;
        if (c.added_columns) EXPECT_EQ(q->FieldByName("B_P_EXTRA").AsInteger(), 5) << c.sql;
    }
}

// Statements kept for a run again belong to the connection as it was opened: after the
// connection opens again (as after a loss), the same text runs on the new one.
TEST(Query, KeptStatementsGoWithTheConnection)
{
    TDb_Env env;
    // The text is the same in each call while the query object is new and gone on return; only the
    // connection lives on between the calls.
    const auto count = [] {
        TDRXQVQuery q;
        q.SQL.SetText("select count(*) as N from ZU_BR_PL where B_P_NUM > :N");
        q.ParamByName("N").SetAsInteger(0);
        q.Open();
        return q.FieldByName("N").AsInteger();
    };
    EXPECT_EQ(count(), 0);
    env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM) values (9);");
    // The second run must read the table again; a kept result would still give 0.
    EXPECT_EQ(count(), 1);
    QString error;
    ASSERT_TRUE(Main_Db_Object->Open_Connection(&error)) << error.toStdString();
    EXPECT_EQ(count(), 1);
}

TEST(Query, TextLinesAndFieldNames)
{
    TDb_Env env;
    env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_ZONE) values (1, 'Head', 'T', 10);");
    TDRXQVQuery q;
    // The "\r\n" counts as one line break and comes back as "\n". The column names A, a and A
    // differ by case or not at all, to test which one a name finds.
    q.SQL.SetText("select B_P_NUM as A, B_P_NAME as a,\r\nB_P_ZONE as A from ZU_BR_PL");
    EXPECT_EQ(q.SQL.Count(), 2);
    EXPECT_EQ(q.SQL.Lines().at(1), "B_P_ZONE as A from ZU_BR_PL");
    q.SQL.Add("where B_P_NUM = :num");
    EXPECT_EQ(q.SQL.Text(), "select B_P_NUM as A, B_P_NAME as a,\nB_P_ZONE as A from ZU_BR_PL\nwhere B_P_NUM = :num");
    q.ParamByName("NUM").SetAsInteger(1);
    q.Open();
    // The first field of an exact name wins; another case finds the first of any case.
    EXPECT_EQ(q.FieldByName("A").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("a").AsString(), "Head");
    // Asked again after "a", to show that one search does not change the next; the last column,
    // also named A with the value 10, is not the one found.
    EXPECT_EQ(q.FieldByName("A").AsInteger(), 1);
    q.SQL.Clear();
    EXPECT_EQ(q.SQL.Count(), 0);
    // An empty line is kept as a line, so the text begins with a newline and Count is 2.
    q.SQL.Add("");
    q.SQL.Add("select 1");
    EXPECT_EQ(q.SQL.Text(), "\nselect 1");
    EXPECT_EQ(q.SQL.Count(), 2);
}

// A statement run again after its table was made anew, with the same column names but other
// declared types, gives the fields of now: their classes, sizes and values.
TEST(Query, StatementRunAgainTakesTheColumnTypesOfNow)
{
    TDb_Env env;
    env.Exec_Raw("create table T_KIND (K INTEGER, V CHAR(8)); insert into T_KIND values (1, '2.5');");
    const auto read = [] {
        auto q = std::make_unique<TDRXQVQuery>();
        q->SQL.SetText("select K, V, K + 1 as E from T_KIND where K = :K");
        q->ParamByName("K").SetAsInteger(1);
        q->Open();
        return q;
    };
    // The second round runs the text again and must report the same classes and size as the first.
    for (int run = 0; run < 2; ++run) {
        const auto q = read();
        EXPECT_EQ(q->FieldByName("V").Class(), TField_Class::Text);
        EXPECT_EQ(q->FieldByName("V").Size(), 8);
        EXPECT_EQ(q->FieldByName("E").Class(), TField_Class::Integer);
    }
    env.Exec_Raw("drop table T_KIND; create table T_KIND (K INTEGER, V REAL); insert into T_KIND values (1, 2.5);");
    TDRXQVQuery other;  // the connection reads the new schema
    other.SQL.SetText("select V from T_KIND");
    other.Open();
    const auto q = read();
    EXPECT_EQ(q->FieldByName("V").Class(), TField_Class::Float);
    // The length 8 belonged to the old CHAR column; a REAL column has size 0, so a size left over
    // from the kept statement would show here.
    EXPECT_EQ(q->FieldByName("V").Size(), 0);
    EXPECT_EQ(q->FieldByName("V").AsFloat(), 2.5);
}

// Field names found without regard to case: letters only, also beyond ASCII.
TEST(Query, FieldNamesInAnyCase)
{
    TDb_Env env;
    struct TCase {
        const char* column;
        const char* wanted;
        bool found;
    };
    // "@" and "`", like "[" and "{", differ by the same single bit as a capital and its small
    // letter, so a comparison that just ignores that bit would wrongly match them. Trailing spaces
    // count, and a mere beginning of a name is no match.
    const TCase cases[] = {
        {.column = "B_P_NUM", .wanted = "b_P_nuM", .found = true},
        {.column = "X@", .wanted = "x`", .found = false},
        {.column = "Y[", .wanted = "y{", .found = false},
        {.column = "AB", .wanted = "ab ", .found = false},
        {.column = "ÄRGER", .wanted = "ärger", .found = true},
        {.column = "ÄRGER", .wanted = "ÄRGE", .found = false},
    };
    for (const TCase& c : cases) {
        TDRXQVQuery q;
        // The alias is quoted so that signs such as "@" can be part of the column name.
        q.SQL.SetText(QStringLiteral("select 7 as \"%1\"").arg(QString::fromUtf8(c.column)));
        q.Open();
        const TField* f = q.FindField(QString::fromUtf8(c.wanted));
        EXPECT_EQ(f != nullptr, c.found) << c.column << " / " << c.wanted;
    }
}

// A query of many fields finds them through indexes kept with its statement: at each open, in
// any case, and after the table gained a column.
TEST(Query, FieldsOfAWideQueryFoundByNameAtEveryOpen)
{
    TDb_Env env;
    QStringList columns, values;
    // Column Ci holds i * 10, so a value tells which column was really read: C7 must give 70.
    for (int i = 0; i < 60; ++i) {
        columns << QStringLiteral("C%1 integer").arg(i);
        values << QString::number(i * 10);
    }
    for (const QString& sql : {QStringLiteral("create table WIDE (") + columns.join(',') + ')',
                               QStringLiteral("insert into WIDE values (") + values.join(',') + ')'}) {
        TDRXQVQuery w;
        w.SQL.SetText(sql);
        w.ExecSQL();
    }
    struct TCase {
        const char* name;
        int value;  // -1: not found
    };
    const TCase cases[] = {{"C7", 70}, {"c59", 590}, {"C0", 0}, {"C60", -1}, {"extra", -1}, {"c 1", -1}};
    // The first open prepares the text, the second runs it again unchanged, and the third runs it
    // after the table has gained EXTRA.
    for (int open = 0; open < 3; ++open) {
        if (open == 2) {
            TDRXQVQuery alter;
            alter.SQL.SetText(QStringLiteral("alter table WIDE add column EXTRA integer default 99"));
            alter.ExecSQL();
        }
        TDRXQVQuery q;
        // The added C5 doubles a name that "*" already brings, and makes 61 fields of the 60
        // columns.
        q.SQL.SetText(QStringLiteral("select *, C5 as C5 from WIDE"));
        q.Open();
        for (const TCase& c : cases) {
            const bool extra = QLatin1String(c.name) == QLatin1String("extra");
            // "extra" is expected with its default 99 only once the column exists; before that it
            // keeps -1, which stands for not found.
            const int want = extra && open == 2 ? 99 : c.value;
            const TField* f = q.FindField(QString::fromUtf8(c.name));
            ASSERT_EQ(f != nullptr, want >= 0) << c.name << " at open " << open;
            if (f) EXPECT_EQ(f->AsInteger(), want) << c.name << " at open " << open;
        }
        // The second C5 is not the one found by its name.
        ASSERT_NE(q.FindField(QStringLiteral("c5")), nullptr);
        // The first C5 has index 5, while the doubled one stands last, at 60 or, after the new
        // column, at 61.
        EXPECT_EQ(q.FindField(QStringLiteral("c5"))->Index(), 5);
        EXPECT_EQ(q.FieldCount(), open == 2 ? 62 : 61);
    }
}
