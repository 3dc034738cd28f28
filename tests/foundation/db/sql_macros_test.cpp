#include "foundation/db/sql_macros.h"

#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QString Stamp(TDateTime d)
{
    return Format_Date_Time(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), d);
}

// Wednesday 15 January 2025, 10:30:45; SQL date literals written as D(day number).
class SqlMacros : public ::testing::Test {
protected:
    SqlMacros()
    {
        env.Write_Ini("");
        Set_Sql_Date_Literal_Hook([](double d) { return "D(" + Float_To_Str(d) + ")"; });
        Set_Message_Box_Hook([this](const QString& t) { messages << t; });
    }
    ~SqlMacros() override { Set_Sql_Date_Literal_Hook({}); }

    TTemp_Env env;
    TManual_Clock clock{Encode_Date_Time(2025, 1, 15, 10, 30, 45)};
    QStringList messages;
};

using SqlVars = SqlMacros;

}  // namespace

TEST_F(SqlVars, PlaceholdersAndQuotes)
{
    struct {
        QString text;
        QVariantList values;
        QString expected;
    } cases[] = {
        {"SELECT * FROM T WHERE A=?X?", {}, "SELECT * FROM T WHERE A='X'"},
        {"SELECT * FROM T WHERE A=?X?", {1}, "SELECT * FROM T WHERE A='X'"},
        {"\"A\"=?B?", {}, "'A'='B'"},
        {"NAME=[&0]", {"\"it's"}, "NAME='it''s'"},
        {"NAME=[&0]", {"\"why?"}, "NAME='why?'"},
        {"NAME=[&0]", {"\"say \"hi\""}, "NAME='say \"hi\"'"},
        {"A=[&0] AND B=[&1]", {"\"x", 12}, "A='x' AND B=12"},
        {"A=[&0],[&1],[&2]", {2.5, 1e15, qint64(-3)}, "A=2.5,1E15,-3"},
        {"[&1]+[&0]+[&1]", {"1", "2"}, "2+1+2"},
        // The inserted text is not scanned again.
        {"[&0]|[&1]", {"\"[&1]", 2}, "'[&1]'|2"},
        {"?[&0]?|[&1]", {"[&1]", 2}, "'[&1]'|2"},
        // Malformed markers stay; the following ones are still replaced.
        {"A=[&x] AND B=[&1]", {0, 5}, "A=[&x] AND B=5"},
        {"A=[&-1],[&],[&0]", {7}, "A=[&-1],[&],7"},
        {"A=[&0", {7}, "A=[&0"},
        {"A=[&0]", {}, "A=[&0]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand_Sql_Vars(c.text, c.values), c.expected) << c.text.toStdString();
}

TEST_F(SqlVars, StoredQuoteMarkFromTheIni)
{
    struct {
        QByteArray ini;
        QString expected;
    } cases[] = {
        {"", "'X' #Y# '?#'"},
        {"[GENERAL]\nGERESH=\n", "'X' #Y# '?#'"},
        {"[GENERAL]\nGERESH=#\n", "?X? 'Y' '?#'"},
        {"[GENERAL]\nGERESH=#?\n", "?X? 'Y' '?#'"},
    };
    for (const auto& c : cases) {
        env.Write_Ini(c.ini);
        EXPECT_EQ(Expand_Sql_Vars("?X? #Y# [&0]", {"\"?#"}), c.expected) << c.ini.toStdString();
    }
}

// A value outside quotes is a number or one quoted literal; inside quotes it stays text.
TEST_F(SqlVars, ValueNeverChangesTheStatementAroundIt)
{
    struct {
        QString text;
        QVariant value;
        QString expected = {};  // empty: refused
    } cases[] = {
        {.text = "A=[&0]", .value = "0 or 1=1"},
        {.text = "A=[&0]", .value = "12", .expected = "A=12"},
        {.text = "A=[&0]", .value = " 12 ", .expected = "A=12"},
        {.text = "A=[&0]", .value = "-3.5e2", .expected = "A=-3.5e2"},
        {.text = "A=[&0]", .value = "1,5"},
        {.text = "A=[&0]", .value = "$1F"},
        {.text = "A=[&0]", .value = ""},
        {.text = "A=[&0]", .value = QVariant()},
        {.text = "A=[&0]", .value = "1e"},
        {.text = "A=[&0]", .value = std::numeric_limits<double>::infinity()},
        // One quoted literal, as a "DATE" entry writes a date, or typed with stored quote marks.
        {.text = "D>[&0]", .value = "'2025-03-05T09:30:00'", .expected = "D>'2025-03-05T09:30:00'"},
        {.text = "A=[&0]", .value = "?O??Neil?", .expected = "A='O''Neil'"},
        {.text = "A=[&0]", .value = "'a' or 'b'='b'"},
        {.text = "A=[&0]", .value = "'a''"},
        // Inside a quoted text of the statement: the quotes of the value doubled.
        {.text = "A='[&0]'", .value = "x' or '1'='1", .expected = "A='x'' or ''1''=''1'"},
        {.text = "A=?[&0]?", .value = "0 or 1=1", .expected = "A='0 or 1=1'"},
        {.text = "A=\"[&0]\"", .value = "\"O'Neil", .expected = "A='O''Neil'"},
        {.text = "A='[&0]'", .value = "a?b\"c", .expected = "A='a?b\"c'"},
        {.text = "A='it''s [&0]'", .value = "x'y", .expected = "A='it''s x''y'"},
        {.text = "A='/*' AND B=[&0]", .value = "'x'", .expected = "A='/*' AND B='x'"},
        // A quote in a comment opens no quoted text; in a comment only a number goes in.
        {.text = "A=1 -- it's\nAND B=[&0]", .value = "0 or 1=1"},
        {.text = "A=1 -- [&0]", .value = "'x'\ndelete from T"},
        {.text = "A=1 /* [&0] */", .value = "\"x*/ or 1=1"},
        {.text = "A=1 /* [&0] */", .value = "5", .expected = "A=1 /* 5 */"},
        // Block comments nest: the first "*/" closes only the inner one.
        {.text = "A=1 /* a /* b */ [&0] */", .value = "'*/ or 1=1 --'"},
        // A quote inside a bracketed name opens no quoted text ("]]" stands for "]").
        {.text = "select X as [Paid?] from T where A=[&0]", .value = "0 or 1=1"},
        {.text = "select [it's]]x] from T where A=[&0]", .value = "0 or 1=1"},
        {.text = "select [it's] from T where A=[&0]", .value = "12", .expected = "select [it's] from T where A=12"},
        {.text = "select [a]] ?x?] from T where A=?[&0]?", .value = "x", .expected =
            "select [a]] 'x'] from T where A='x'"},
        // "x-" and "-3" would start a comment.
        {.text = "X-[&0]", .value = "-3", .expected = "X-(-3)"},
        {.text = "X-[&0]", .value = qint64(-3), .expected = "X-(-3)"},
        {.text = "X - [&0]", .value = "-3", .expected = "X - -3"},
    };
    for (const auto& c : cases) {
        const std::string what = (c.text + " <- " + c.value.toString()).toStdString();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(Expand_Sql_Vars(c.text, {c.value}), c.expected) << what;
            continue;
        }
        try {
            Expand_Sql_Vars(c.text, {c.value});
            ADD_FAILURE() << "not refused: " << what;
        } catch (const EDb_Error& e) {
            EXPECT_TRUE(e.Message().startsWith("Parameter [&0] outside quotes is neither a number nor one quoted "
                                               "text, not written into SQL: "))
                << e.Message().toStdString();
            EXPECT_EQ(e.Sql(), c.text) << what;
        }
    }
}

TEST_F(SqlVars, FileNameTakesTextValuesAsTheyStand)
{
    EXPECT_EQ(Expand_Text_Vars("T[&0]_[&1] ?x?.XML", {"ab c", 2}), "Tab c_2 'x'.XML");
    EXPECT_EQ(Expand_Text_Vars("T[&0].XML", {}), "T[&0].XML");
}

TEST_F(SqlVars, IndexBeyondTheValuesRaises)
{
    try {
        Expand_Sql_Vars("A=[&0] AND B=[&2]", {1, 2});
        FAIL() << "no error raised";
    } catch (const EDrxError& e) {
        EXPECT_EQ(e.Message(), "Range check error");
    }
}

TEST_F(SqlMacros, TableOnAWednesdayInJanuary)
{
    struct {
        QString macro;
        QString expected;
    } dates[] = {
        {"NOW", "2025-01-15 10:30:45.000"},
        {"BOD", "2025-01-15 00:00:00.000"},
        {"EOD", "2025-01-15 23:59:59.136"},
        {"BOW", "2025-01-12 00:00:00.000"},
        {"EOW", "2025-01-17 23:59:59.136"},
        {"BOM", "2025-01-01 00:00:00.000"},
        {"EOM", "2025-01-31 23:59:59.136"},
        {"BOY", "2025-01-01 00:00:00.000"},
        {"EOY", "2025-12-31 23:59:59.136"},
        {"eom", "2025-01-31 23:59:59.136"},
    };
    for (const auto& c : dates) {
        const QString marker = "[%" + c.macro + "]";
        const QString number = Expand_Text_Macros(marker);
        double value = 0;
        ASSERT_TRUE(Try_Str_To_Float(number, value)) << number.toStdString();
        EXPECT_EQ(Stamp(value), c.expected) << c.macro.toStdString();
        EXPECT_EQ(Expand_Sql_Macros(marker), "D(" + number + ")") << c.macro.toStdString();
        EXPECT_EQ(Stamp(Calc_Date_Macro(marker)), c.expected) << c.macro.toStdString();
    }

    struct {
        QString macro;
        QString expected;
    } parts[] = {
        {"DAY", "15"}, {"MON", "01"}, {"YEAR", "2025"}, {"YY", "25"},
        {"HOUR", "10"}, {"MIN", "30"}, {"SECOND", "45"}, {"USER", "0"}, {"Day", "15"},
    };
    for (const auto& c : parts) {
        const QString marker = "[%" + c.macro + "]";
        EXPECT_EQ(Expand_Sql_Macros(marker), c.expected) << c.macro.toStdString();
        EXPECT_EQ(Expand_Text_Macros(marker), c.expected) << c.macro.toStdString();
    }

    EXPECT_EQ(Expand_Text_Macros("IMP[%YY][%MON][%DAY]_[%BOD].TXT"), "IMP250115_45672.TXT");
    EXPECT_EQ(Expand_Sql_Macros("D BETWEEN [%BOM] AND [%EOM]"),
              "D BETWEEN D(45658) AND D(45688.99999)");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SqlMacros, EndOfMonthOnTheLastDay)
{
    const TDateTime march31 = Encode_Date(2025, 3, 31);
    clock.Set(march31 + 0.75);
    EXPECT_DOUBLE_EQ(Calc_Date_Macro("[%EOM]"), march31 + 0.99999);
    EXPECT_DOUBLE_EQ(Calc_Date_Macro("[%BOY]"), Encode_Date(2025, 1, 1));
}

TEST_F(SqlMacros, UnknownAndEmptyNames)
{
    EXPECT_EQ(Expand_Sql_Macros("A[%FOO]B[%BAR]C"), "ABC");
    EXPECT_EQ(Expand_Sql_Macros("A[%]B[%DAY][%]"), "A[%]B15[%]");
    EXPECT_EQ(Expand_Text_Macros("no macro ]"), "no macro ]");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SqlMacros, UnterminatedMacroIsReportedAndLeftFromThere)
{
    EXPECT_EQ(Expand_Sql_Macros("X=[%DAY] AND T>[%NOW AND Y=[%MON"),
              "X=15 AND T>[%NOW AND Y=[%MON");
    EXPECT_EQ(Expand_Text_Macros("[%NOW"), "[%NOW");
    EXPECT_EQ(messages, QStringList({"Syntax Error ! Parameter definition not ended",
                                     "Syntax Error ! Parameter definition not ended"}));
    // A later "]" closes it: the name runs up to there and, unknown, is removed.
    messages.clear();
    EXPECT_EQ(Expand_Sql_Macros("T>[%NOW AND Y=[%MON] OR 1"), "T> OR 1");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SqlMacros, CalcDateMacroTakesTheFirstCompleteMacro)
{
    const TDateTime now = Now();
    struct {
        QString text;
        TDateTime expected;
    } cases[] = {
        {"", now},
        {"2025-01-01", now},
        {"[%EOM", now},
        {"[%USER]", now},
        {"[%DAY]", now},
        {"from [%bow] to [%EOW]", Encode_Date(2025, 1, 12)},
        {"[%BOD]", Encode_Date(2025, 1, 15)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Calc_Date_Macro(c.text), c.expected) << c.text.toStdString();
}

TEST_F(SqlMacros, IniReferences)
{
    env.Write_Ini("[PLANT]\nCODE=7\n"
                  "[MAIL]\nSUBJECT=Orders [%DAY]/[%MON]\n"
                  "[J]\nP=%DAY]\n");
    struct {
        QString text;
        QString expected;
    } cases[] = {
        {"P=[%INI/PLANT/CODE] AND Q=[%ini/plant/none]", "P=7 AND Q=*"},
        {"[%INI/MAIL/SUBJECT]", "Orders 15/01"},
        // A value that completes a marker with the text before it.
        {"[[%INI/J/P]", "15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Expand_Sql_Macros(c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(Expand_Text_Macros(c.text), c.expected) << c.text.toStdString();
    }
}

TEST_F(SqlMacros, SelfReferencingValueStopsExpanding)
{
    // The INI reader replaces a value's first reference only (here by the empty E) and reads a
    // key that refers to itself as not set: the second reference comes back to the macros.
    env.Write_Ini("[S]\nE=\nA=x[%INI/S/E][%INI/S/A]\nB=[%INI/S/E][%INI/S/B][%INI/S/B]\n");
    // Twenty nested expansions, then the marker stays.
    EXPECT_EQ(Expand_Sql_Macros("[%INI/S/A]"),
              QString(Macro_Nesting_Limit, 'x') + "[%INI/S/A]");
    // A value that doubles at every level ends after the replacement limit.
    QString doubled = Expand_Sql_Macros("[%INI/S/B]");
    EXPECT_TRUE(doubled.startsWith("[%INI/S/B]"));
    EXPECT_TRUE(doubled.remove("[%INI/S/B]").isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SqlMacros, DateLiteralWithoutAMainDatabaseIsEmpty)
{
    Set_Sql_Date_Literal_Hook({});
    EXPECT_EQ(Expand_Sql_Macros("D>[%NOW] AND M=[%MON]"), "D> AND M=01");
}

// A "DATE" entry that holds a date macro writes its date through itself again.
TEST_F(SqlMacros, DateMacroInsideTheDateEntryEnds)
{
    Set_Sql_Date_Literal_Hook({});
    env.Write_File("loop.trn", "DATE==D'[%NOW]'/[&2];\n");
    env.Write_Ini("[GENERAL]\ndb_def=" + env.Path("none.def").toUtf8() + "\ndb_Sql_Trn=" +
                  env.Path("loop.trn").toUtf8() + "\n");
    TQV_DATABASE_OBJECT db;  // not connected; its statements are loaded
    Main_Db_Object = &db;
    const QString first = Expand_Sql_Macros("X>[%BOD]");
    Main_Db_Object = nullptr;
    // The nesting limit holds across the entry's own expansions: at most that many levels.
    EXPECT_TRUE(first.startsWith("X>D'D'")) << first.toStdString();
    EXPECT_LE(first.count("D'"), Macro_Nesting_Limit + 1) << first.toStdString();
    EXPECT_TRUE(first.contains("[%NOW]")) << first.toStdString();
    EXPECT_TRUE(first.endsWith("'/15")) << first.toStdString();
    // The limits start afresh with the next call.
    Main_Db_Object = &db;
    EXPECT_EQ(Expand_Sql_Macros("X>[%BOD]"), first);
    EXPECT_EQ(Expand_Sql_Macros("M=[%MON]"), "M=01");
    Main_Db_Object = nullptr;
}
