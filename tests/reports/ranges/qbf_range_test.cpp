/*
 * Checks how a range typed by the user becomes a condition, a description and finally a changed
 * query with its report. Line turns a short test record into a line of the entry window;
 * Create_Filter_Condition and Create_Desc_Condition give its two texts, Join_Range_Lines combines
 * the lines, Range_Query_Text writes the result into the statement, and Apply_Range_To_Query runs
 * it all on an open query. Conditions exist in two forms, as SQL and as a filter on the dataset,
 * and the last tests compare the rows both find.
 */
#include "reports/ranges/range_apply.h"
#include "reports/ranges/range_conditions.h"

#include "tests/reports/names_table_fixture.h"
#include "tests/reports/runs/report_run_fixture.h"

#include "foundation/db/sql_connection.h"
#include "foundation/util/date_time.h"
#include "foundation/util/format_settings.h"

#include <vector>

using namespace Qt::StringLiterals;
using namespace Names_Table_Fixture;

namespace {

// The hundreds do not change the kind, but they can change the defaults: 124 and 224 are both
// lookups, and only 124 has defaults. Types 1 and 2 are both numbers and still differ, "0" against
// "0.00", so the defaults cannot be derived from the kind.
TEST(RangeKinds, TheKindIsTheCodeModuloHundredAndNewFieldsGetTheirDefaults)
{
    using K = TRange_Kind;
    using D = std::optional<std::pair<QString, QString>>;
    struct {
        int type;
        K kind;
        // No value means that there are no defaults, which is not the same as the pair of empty
        // texts that a text field gets.
        D defaults;
    } cases[] = {
        {.type = 1, .kind = K::Number, .defaults = D{{u"0"_s, u"9999"_s}}},
        {.type = 2, .kind = K::Number, .defaults = D{{u"0.00"_s, u"9999.00"_s}}},
        {.type = 3, .kind = K::Date, .defaults = D{{u"0"_s, u"0"_s}}},
        {.type = 4, .kind = K::Text, .defaults = D{{QString(), QString()}}},
        {.type = 7, .kind = K::Code, .defaults = D{{u"0"_s, u"9999"_s}}},
        {.type = 8, .kind = K::Yes_No, .defaults = D{{u"F"_s, u"T"_s}}},
        {.type = 13, .kind = K::Yes_No, .defaults = D{{u"F"_s, u"T"_s}}},
        {.type = 10, .kind = K::Date_Time, .defaults = D{{u"0"_s, u"0"_s}}},
        {.type = 11, .kind = K::Time, .defaults = D{{u"0"_s, u"0"_s}}},
        {.type = 25, .kind = K::Lookup, .defaults = D{{u"0"_s, u"9999"_s}}},
        {.type = 102, .kind = K::Number, .defaults = D{{u"0.00"_s, u"9999.00"_s}}},
        {.type = 124, .kind = K::Lookup, .defaults = D{{u"0"_s, u"9999"_s}}},
        {.type = 224, .kind = K::Lookup, .defaults = std::nullopt},
        {.type = 0, .kind = K::None, .defaults = std::nullopt},
        {.type = 5, .kind = K::None, .defaults = std::nullopt},
        {.type = 126, .kind = K::None, .defaults = std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Range_Kind(c.type), c.kind);
        EXPECT_EQ(New_Range_Field_Defaults(c.type), c.defaults);
    }
    EXPECT_EQ(Range_Radio_Of_Defaults(u"T"_s, u"F"_s), TRange_Radio::All);
    EXPECT_EQ(Range_Radio_Of_Defaults(u"T"_s, u"T"_s), TRange_Radio::Yes);
    // F and T, in this order, are the defaults of a new yes/no field, so such a field starts with
    // No chosen, not with All.
    EXPECT_EQ(Range_Radio_Of_Defaults(u"F"_s, u"T"_s), TRange_Radio::No);
}

// One line as the entry window leaves it: the typed values go to the controls of the kind.
struct TLine {
    int type = 1;
    QString field = u"F"_s;
    // The logical operator carries its own blanks, because it is put between the two halves of the
    // condition as it stands.
    QString op1 = u">="_s, op2 = u"<="_s, logical = u" AND "_s;
    QString min{}, max{};              // texts, or codes
    TDateTime dt_min = 0, dt_max = 0;  // pickers
    // Marks codes that are texts: they are quoted in the condition and not tested for being
    // numbers.
    bool str_code = false;
    QString min_name{}, max_name{};  // the looked-up names of codes
    // None means that nothing was chosen, and the line then gives no condition; All gives one that
    // accepts both values.
    TRange_Radio radio = TRange_Radio::None;
    bool or_group = false;
    QString label = u"Label"_s;
};

TRange_Line_Obj Line(const TLine& l)
{
    TRange_Line_Obj line{.Label = l.label, .Field_NAME = l.field, .Str_op1 = l.op1, .Str_op2 = l.op2,
                         .Str_logical_op = l.logical, .FieldTYPE = l.type, .OR_AND = l.or_group};
    // Each value goes into all controls that could hold it, the edit field and the lookup, the
    // date picker and the date-time picker. Which one is read is decided by the code under test
    // from FieldTYPE.
    line.Ed_Min = line.Select_Min = l.min;
    line.Ed_Max = line.Select_Max = l.max;
    line.Dt_Min = line.Dt_DateTime_Min = l.dt_min;
    line.Dt_Max = line.Dt_DateTime_Max = l.dt_max;
    line.Sel_Str_Code = l.str_code;
    line.Lb_Select_Min = l.min_name;
    line.Lb_Select_Max = l.max_name;
    line.GRP_RADIO = l.radio;
    return line;
}

const TDateTime March_12 = Encode_Date(2025, 3, 12);  // day 45728
const TDateTime March_31 = Encode_Date(2025, 3, 31);  // day 45747

// The embedded database with its translation file; format settings and logs of each test.
class QbfRange : public TReport_Run_Test {
protected:
    // The format settings belong to the process, so they are put back after each test; otherwise a
    // decimal comma set here would reach the tests that follow.
    ~QbfRange() override { Reset_Format_Settings(); }
    // The lines that contain the given part anywhere, in the order of the log.
    QStringList Log_Lines(const QString& part) const { return Log().filter(part); }
};

// A text with a blank maximum is a search: trimmed, in capitals, from the start of the field, or
// anywhere after a leading "*". With a maximum, or with both blank, it is a range that keeps its
// blanks. Dates lose their time and the maximum gets 0.99999 of a day, so 45747.2 becomes
// 45747.99999. Times keep only the fraction, so 45728.25 becomes 0.25.
TEST_F(QbfRange, ConditionsByKind)
{
    using R = TRange_Radio;
    struct {
        const char* name;
        TLine line{};
        // In filter mode dates are texts in the short date format of the process, and text
        // searches use LIKE with "*". Numbers look the same in both modes.
        bool by_filter = false;
        QChar decimal = u'.';
        QString short_date = u"dd/mm/yyyy"_s;
        QString want{};
        // Only a stored operator that is not accepted is logged. A value that is not a number
        // gives an empty condition as well, but without a log line.
        bool logged = false;
    } cases[] = {
        {.name = "numbers", .line = {.field = u"N"_s, .min = u"1"_s, .max = u"9"_s}, .want = u"((N>=1) AND (N<=9))"_s},
        {.name = "numbers in the process's format are written in SQL's",
         .line = {.type = 2, .op1 = u">"_s, .op2 = u"<>"_s, .logical = u" OR "_s, .min = u" 1,5 "_s, .max = u"-2"_s},
         .decimal = u',',
         .want = u"((F>1.5) OR (F<>-2))"_s},
        {.name = "code of a code table", .line = {.type = 7, .min = u"3"_s, .max = u"5"_s}, .want = u"((F>=3) AND (F<=5))"_s},
        {.name = "lookup with integer codes", .line = {.type = 24, .min = u"1"_s, .max = u"2"_s},
         .want = u"((F>=1)  AND  (F<=2))"_s},
        {.name = "calculated lookup", .line = {.type = 125, .min = u"1"_s, .max = u"2"_s},
         .want = u"((F>=1)  AND  (F<=2))"_s},
        {.name = "lookup with text codes", .line = {.type = 24, .min = u"A"_s, .max = u"B"_s, .str_code = true},
         .want = u"((F>='A') AND (F<='B'))"_s},
        {.name = "text range, quotes doubled", .line = {.type = 4, .min = u"O'B"_s, .max = u"P"_s},
         .want = u"((F>='O''B') AND (F<='P'))"_s},
        {.name = "text range keeps its blanks", .line = {.type = 4, .min = u" a"_s, .max = u"b "_s},
         .want = u"((F>=' a') AND (F<='b '))"_s},
        {.name = "text both blank", .line = {.type = 4, .min = u" "_s, .max = u""_s}, .want = u"(F>=' ')"_s},
        {.name = "text anywhere", .line = {.type = 4, .min = u"*abc"_s, .max = u" "_s},
         .want = u"instr(UPPER(F), 'ABC') > 0 "_s},
        {.name = "text begins with", .line = {.type = 4, .min = u" abc "_s}, .want = u"instr(UPPER(F), 'ABC') = 1 "_s},
        {.name = "text search, quotes doubled", .line = {.type = 104, .min = u"o'b"_s},
         .want = u"instr(UPPER(F), 'O''B') = 1 "_s},
        {.name = "dates: whole days, the last one to its end",
         .line = {.type = 3, .dt_min = March_12 + 0.6, .dt_max = March_31 + 0.2},
         .want = u"((F>=45728) AND (F<=45747.99999))"_s},
        {.name = "times of day", .line = {.type = 11, .dt_min = March_12 + 0.25, .dt_max = March_31 + 0.75},
         .want = u"((F>=0.25) AND (F<=0.75))"_s},
        {.name = "date and time", .line = {.type = 10, .dt_min = March_12 + 0.6, .dt_max = March_31 + 0.2},
         .want = u"((F>=45728.6) AND (F<=45747.2))"_s},
        {.name = "yes/no all", .line = {.type = 8, .radio = R::All}, .want = u"((F='F')OR(F='T'))"_s},
        {.name = "yes/no yes", .line = {.type = 9, .radio = R::Yes}, .want = u"(F='T')"_s},
        {.name = "yes/no no", .line = {.type = 113, .radio = R::No}, .want = u"(F='F')"_s},
        {.name = "yes/no nothing chosen", .line = {.type = 8}, .want = u""_s},
        {.name = "a kind without a condition", .line = {.type = 0, .min = u"1"_s, .max = u"2"_s}, .want = u""_s},
        {.name = "a number that is not one", .line = {.min = u"1a"_s, .max = u"9"_s}, .want = u""_s},
        {.name = "an empty number", .line = {.min = u"1"_s, .max = u""_s}, .want = u""_s},
        {.name = "a number code that is not one", .line = {.type = 24, .min = u"1"_s, .max = u"x"_s}, .want = u""_s},
        {.name = "a stored operator that is no comparison",
         .line = {.op1 = u"; DROP"_s, .min = u"1"_s, .max = u"9"_s},
         .want = u""_s,
         .logged = true},
        {.name = "a stored logical operator that is neither AND nor OR",
         .line = {.type = 4, .logical = u" XOR "_s, .min = u"a"_s, .max = u"b"_s},
         .want = u""_s,
         .logged = true},
        {.name = "filter: dates as texts of the process's format",
         .line = {.type = 3, .dt_min = March_12 + 0.6, .dt_max = March_31 + 0.2},
         .by_filter = true,
         .want = u"((F>='12/03/2025') AND (F<='31/03/2025 23:59:59'))"_s},
        {.name = "filter: another short date format",
         .line = {.type = 10, .dt_min = March_12, .dt_max = March_31 + 0.5},
         .by_filter = true,
         .short_date = u"yyyy-mm-dd"_s,
         .want = u"((F>='2025-03-12') AND (F<='2025-03-31 12:00:00'))"_s},
        {.name = "filter: text begins with", .line = {.type = 4, .min = u"abc"_s}, .by_filter = true,
         .want = u"F LIKE 'ABC*'"_s},
        {.name = "filter: text anywhere", .line = {.type = 4, .min = u"*o'b"_s}, .by_filter = true,
         .want = u"F LIKE '*O''B*'"_s},
        {.name = "filter: numbers", .line = {.min = u"1"_s, .max = u"9"_s}, .by_filter = true,
         .want = u"((F>=1) AND (F<=9))"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings have to be in force before the condition is built: " 1,5 " is read with
        // the decimal comma and written as 1.5, since SQL knows only the point.
        Format_Settings().DecimalSeparator = c.decimal;
        Format_Settings().ShortDateFormat = c.short_date;
        // The log grows over all cases, so only the difference to the count before the call
        // belongs to this case.
        const qsizetype logged_before = Log_Lines(u"Range field F"_s).size();
        EXPECT_EQ(Create_Filter_Condition(Line(c.line), c.by_filter), c.want);
        EXPECT_EQ(Log_Lines(u"Range field F"_s).size() - logged_before, c.logged ? 1 : 0);
    }
    Reset_Format_Settings();
    // The result is the text that was refused, here the maximum, as the minimum "1" is a number.
    // Text codes and text fields take any input, so nothing is refused for them.
    EXPECT_EQ(Refused_Range_Value(Line({.min = u"1"_s, .max = u"1a"_s})), std::optional<QString>(u"1a"_s));
    EXPECT_EQ(Refused_Range_Value(Line({.type = 24, .min = u"x"_s, .max = u"y"_s, .str_code = true})),
              std::nullopt);
    EXPECT_EQ(Refused_Range_Value(Line({.type = 4, .min = u"x"_s})), std::nullopt);
}

TEST_F(QbfRange, TheTextSearchOfEachProduct)
{
    TDRXQVDBConnection server;
    // The file name must be set before the load, which reads it. The translation then belongs to
    // this connection object alone, and the one used by Db_trn_sql stays as it was.
    server.Sql_trn_file_name = QV_SOURCE_DIR "/db/sql/mssql.trn";
    server.Load_Sql_Trn_File();
    // The same call gives each product its own form: CHARINDEX takes the searched text first and
    // keeps the start position, instr takes the field first and has no place for a third argument.
    EXPECT_EQ(server.trn_sql_db(u"INSTR"_s, {u"UPPER(F)"_s, u"'ABC'"_s, u"1"_s}), u"CHARINDEX('ABC', UPPER(F), 1)"_s);
    EXPECT_EQ(Db_trn_sql(u"INSTR"_s, {u"UPPER(F)"_s, u"'ABC'"_s, u"1"_s}), u"instr(UPPER(F), 'ABC')"_s);
}

TEST_F(QbfRange, DescriptionsByFieldType)
{
    using R = TRange_Radio;
    // An evening hour shows that descriptions keep the time even for plain dates, while the
    // condition of a date line works with whole days.
    const TDateTime evening = Encode_Date_Time(2023, 3, 15, 18, 0, 0);
    // Descriptions go by the full type code, not only by its last two digits: 101, 110 and 124
    // give a text, but 201 gives none, although 201 modulo 100 is 1, a number. Codes appear by
    // their looked-up names. A text line is described in the form of a range, with its quotes not
    // doubled, since this is for reading and not for SQL.
    struct {
        const char* name;
        TLine line{};
        QString want{};
    } cases[] = {
        {.name = "numbers", .line = {.field = u"N"_s, .min = u"1"_s, .max = u"9"_s}, .want = u"N  From 1 To 9,"_s},
        {.name = "a minimum alone", .line = {.type = 101, .field = u"N"_s, .min = u"1"_s}, .want = u"N = 1,"_s},
        {.name = "codes show the looked-up names",
         .line = {.type = 7, .field = u"DESK"_s, .min = u"1"_s, .max = u"3"_s, .min_name = u"Central dispatch"_s,
                  .max_name = u"South desk"_s},
         .want = u"DESK  From Central dispatch To South desk,"_s},
        {.name = "lookup codes", .line = {.type = 124, .field = u"C"_s, .min = u"7"_s, .max = u"8"_s,
                                          .min_name = u"Seven"_s, .max_name = u"Eight"_s},
         .want = u"C  From Seven To Eight,"_s},
        {.name = "dates", .line = {.type = 3, .field = u"D"_s, .dt_min = evening, .dt_max = evening + 1},
         .want = u"D  From 15-03-23 18.00 To 16-03-23 18.00,"_s},
        {.name = "date and time", .line = {.type = 110, .field = u"D"_s, .dt_min = evening, .dt_max = evening},
         .want = u"D  From 15-03-23 18.00 To 15-03-23 18.00,"_s},
        {.name = "texts as typed", .line = {.type = 4, .min = u"O'B"_s, .max = u"P"_s},
         .want = u"((F>='O'B') AND (F<='P'))"_s},
        {.name = "yes/no chosen", .line = {.type = 8, .radio = R::No}, .want = u"Radio Temporary In Work"_s},
        {.name = "yes/no not chosen", .line = {.type = 8}, .want = u""_s},
        {.name = "code 126", .line = {.type = 126, .min = u"1"_s, .max = u"2"_s}, .want = u""_s},
        {.name = "code 30", .line = {.type = 30, .min = u"1"_s, .max = u"2"_s}, .want = u""_s},
        {.name = "calculated code above 125", .line = {.type = 201, .min = u"1"_s, .max = u"2"_s}, .want = u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Create_Desc_Condition(Line(c.line)), c.want);
    }
}

TEST_F(QbfRange, GoJoinsTheAndConditionsThenTheOrGroup)
{
    // Lines marked or_group are joined by OR in one pair of brackets behind the others, wherever
    // they stand in the list.
    const TLine a{.field = u"A"_s, .min = u"1"_s, .max = u"2"_s, .or_group = true};
    const TLine b{.type = 9, .field = u"B"_s, .radio = TRange_Radio::Yes, .or_group = true};
    const TLine c{.type = 4, .field = u"C"_s, .min = u"x"_s};
    const TLine d{.type = 7, .field = u"D"_s, .min = u"3"_s, .max = u"4"_s, .min_name = u"Three"_s,
                  .max_name = u"Four"_s};
    const TLine no_or{.type = 8, .field = u"E"_s, .or_group = true};    // nothing chosen
    const TLine no_and{.type = 0, .field = u"G"_s, .min = u"1"_s};      // a kind without a condition
    // "=>" is not an accepted operator, so this line gives neither a condition nor a description.
    const TLine bad_op{.field = u"H"_s, .op1 = u"=>"_s, .min = u"1"_s, .max = u"2"_s};
    // C ends with a blank of its own, which is why two blanks stand before "And" wherever C comes
    // first. The joined text is compared exactly, blanks included.
    const QString A = u"((A>=1) AND (A<=2))"_s, B = u"(B='T')"_s, C = u"instr(UPPER(C), 'X') = 1 "_s;
    const QString D = u"((D>=3) AND (D<=4))"_s;
    struct {
        const char* name;
        std::vector<TLine> lines{};
        QString want{};
        // The description lists the OR group first and the other lines after it, the reverse of
        // the condition: c, b, d, a gives B, A, C, D here and C, D, B, A there.
        QString want_desc{};
        // True as soon as there are lines and no value was refused, even if none gave a condition:
        // no_or and no_and leave an empty text and still count as activated.
        bool activated = true;
        // The labels of lines with a refused value. One such line drops the whole result, so the
        // valid conditions of a and c must not appear either.
        QStringList refused = {};
    } cases[] = {
        {.name = "OR fields and an AND field", .lines = {a, b, c}, .want = C + u" And ("_s + A + u" OR "_s + B + u')',
         .want_desc = u"A  From 1 To 2,Radio Temporary In Work((C>='x') AND (C<=''))"_s},
        {.name = "the order of the list within each group", .lines = {c, b, d, a},
         .want = C + u" And "_s + D + u" And ("_s + B + u" OR "_s + A + u')',
         .want_desc = u"Radio Temporary In WorkA  From 1 To 2,((C>='x') AND (C<=''))D  From Three To Four,"_s},
        {.name = "OR fields alone", .lines = {a, b}, .want = u'(' + A + u" OR "_s + B + u')',
         .want_desc = u"A  From 1 To 2,Radio Temporary In Work"_s},
        {.name = "lines without a condition add no separator", .lines = {no_or, a, no_and, bad_op, no_or, c, no_and},
         .want = C + u" And ("_s + A + u')', .want_desc = u"A  From 1 To 2,((C>='x') AND (C<=''))"_s},
        {.name = "no line gives a condition", .lines = {no_or, no_and}, .want = u""_s, .want_desc = u""_s},
        {.name = "a window without lines", .lines = {}, .want = u""_s, .want_desc = u""_s, .activated = false},
        {.name = "a typed number that is not one keeps the user",
         .lines = {a, TLine{.field = u"N"_s, .min = u"1a"_s, .max = u"2"_s, .label = u"Quantity"_s}, c},
         .want = u""_s,
         .want_desc = u""_s,
         .activated = false,
         .refused = {u"Quantity"_s}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<TRange_Line_Obj> lines;
        // The order of the lines is kept, as the expected texts depend on it within each of the
        // two groups.
        for (const TLine& l : k.lines) lines.push_back(Line(l));
        const TRange_Selection r = Join_Range_Lines(lines, false);
        EXPECT_EQ(r.Filter_Result, k.want);
        EXPECT_EQ(r.Desc_Condition, k.want_desc);
        EXPECT_EQ(r.Qbf_was_activated, k.activated);
        EXPECT_EQ(r.Refused, k.refused);
    }
}

// The statement's own words come out in capitals, so the mixed-case "aNd" and "wHeRe" stand out as
// written by a range. The next range removes that condition with its marker and puts its own in
// the same place; the same range applied again must give the same text.
TEST(RangeQueryText, TheRangeReplacesWhatAnEarlierOneWrote)
{
    // The ORDER BY of the statement is gone, because the range gave no sort order: the order is
    // replaced by the range's, even by an empty one.
    const QString example = u"SELECT * FROM T WHERE A=1   aNd ((N>=1) AND (N<=9))/*O_  <<N  From 1 To 9,>>_O*/"_s;
    struct {
        const char* name;
        QString sql{};
        QString condition{};
        // The description ends up between "<<" and ">>" in the marker; a text already standing
        // before "<<", such as "Plant 3", has to survive.
        QString desc = u"d,"_s;
        QString order{};
        QString want{};
    } cases[] = {
        {.name = "the example", .sql = u"Select * from T where A=1 order by B"_s,
         .condition = u"((N>=1) AND (N<=9))"_s, .desc = u"N  From 1 To 9,"_s, .want = example},
        {.name = "a second range on it", .sql = example, .condition = u"(B='x')"_s, .desc = u"B = x,"_s,
         .want = u"SELECT * FROM T WHERE A=1  aNd (B='x')/*O_  <<B = x,>>_O*/"_s},
        {.name = "applied again, the text stays as it was",
         .sql = u"SELECT * FROM T WHERE A=1  aNd (B='x')/*O_  <<B = x,>>_O*/"_s, .condition = u"(B='x')"_s,
         .desc = u"B = x,"_s, .want = u"SELECT * FROM T WHERE A=1  aNd (B='x')/*O_  <<B = x,>>_O*/"_s},
        {.name = "a GROUP BY in a sub-query stays in place",
         .sql = u"select * from (select K, sum(Q) S from T group by K) X where X.S > 0"_s, .condition = u"(K=1)"_s,
         .want = u"SELECT * FROM (SELECT K, SUM(Q) S FROM T GROUP BY K) X WHERE X.S > 0  aNd (K=1)/*O_  <<d,>>_O*/"_s},
        {.name = "a sub-query's GROUP BY without an outer WHERE",
         .sql = u"select * from (select K, sum(Q) S from T group by K) X"_s, .condition = u"(X.S>0)"_s,
         .want = u"SELECT * FROM (SELECT K, SUM(Q) S FROM T GROUP BY K) X  wHeRe (X.S>0)/*O_  <<d,>>_O*/"_s},
        {.name = "a WHERE only in a sub-query", .sql = u"select * from (select * from T where A=1) X"_s,
         .condition = u"(N>1)"_s,
         .want = u"SELECT * FROM (SELECT * FROM T WHERE A=1) X  wHeRe (N>1)/*O_  <<d,>>_O*/"_s},
        {.name = "the grouping follows the condition, the sort order replaces the statement's",
         .sql = u"select K, sum(Q) from T group by K order by K desc"_s, .condition = u"(K>1)"_s,
         .order = u"K,Q"_s,
         .want = u"SELECT K, SUM(Q) FROM T  wHeRe (K>1)GROUP BY K  ORDER BY K,Q/*O_  <<d,>>_O*/"_s},
        {.name = "and again", .sql = u"SELECT K, SUM(Q) FROM T  wHeRe (K>1)GROUP BY K  ORDER BY K,Q/*O_  <<d,>>_O*/"_s,
         .condition = u"(K>2)"_s, .order = u"K,Q"_s,
         .want = u"SELECT K, SUM(Q) FROM T  wHeRe (K>2)GROUP BY K  ORDER BY K,Q/*O_  <<d,>>_O*/"_s},
        {.name = "a grouping with a sub-query of its own",
         .sql = u"select K from T group by K having count(*) > (select count(*) from U group by V)"_s,
         .condition = u"(K>1)"_s,
         .want = u"SELECT K FROM T  wHeRe (K>1)GROUP BY K HAVING COUNT(*) > (SELECT COUNT(*) FROM U GROUP BY V) "
                 u"/*O_  <<d,>>_O*/"_s},
        {.name = "words in quoted texts and comments are no clauses",
         .sql = u"select * from T /* group by */ where NAME = 'a group by b order by c'"_s, .condition = u"(N>1)"_s,
         .want = u"SELECT * FROM T /* GROUP BY */ WHERE NAME = 'A GROUP BY B ORDER BY C'  aNd (N>1)/*O_  <<d,>>_O*/"_s},
        {.name = "an earlier condition's texts are not taken for its words",
         .sql = u"SELECT * FROM T WHERE A=1  aNd instr(UPPER(F), 'GROUP BY 1; wHeRe /*O_') = 1 /*O_  <<d,>>_O*/"_s,
         .condition = u"(N>1)"_s, .want = u"SELECT * FROM T WHERE A=1  aNd (N>1)/*O_  <<d,>>_O*/"_s},
        {.name = "a line comment at the end", .sql = u"select * from T -- all rows"_s, .condition = u"(N>1)"_s,
         .want = u"SELECT * FROM T -- ALL ROWS \n wHeRe (N>1)/*O_  <<d,>>_O*/"_s},
        {.name = "no condition, a sort order", .sql = u"select * from T"_s, .desc = u""_s, .order = u"NAME"_s,
         .want = u"SELECT * FROM T  ORDER BY NAME/*O_  <<>>_O*/"_s},
        {.name = "the marker keeps its own text, a description cannot end it",
         .sql = u"select * from T /*O_Plant 3 <<old>>_O*/"_s, .desc = u"x */ drop >> <<"_s,
         .want = u"SELECT * FROM T  /*O_ Plant 3 <<x * / drop > > < <>>_O*/"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Range_Query_Text(c.sql, c.condition, c.desc, c.order), c.want);
    }
}

// A table T of rows (A, B, N, NAME), the owner's query over it and a report project for
// owner Q/5 whose report R prints the description and the rows.
class RangeApply : public QbfRange {
protected:
    RangeApply()
    {
        Exec_Sql(u"create table T (A INTEGER, B INTEGER, N INTEGER, NAME TEXT COLLATE NOCASE)"_s);
        // Three rows have A = 1 and belong to the query; 'zz' does not and must not appear in any
        // result. Sorted by B they are xabc, Abcd, Mabc, and only xabc, with N = 12, lies outside
        // a range of 1 to 9 on N.
        Exec_Sql(u"insert into T values (1, 2, 5, 'Abcd'), (1, 1, 12, 'xabc'), (2, 3, 7, 'zz'), (1, 3, 9, 'Mabc')"_s);
        // The file name is made of the owner's type and number, the same Q and 5 that Range sets,
        // and the report inside is the R named there. The detail band prints one line per row of
        // the query, so the printed texts show which rows the report saw.
        Write_Project(u"Prj_Q_5.RAV"_s, R"(<ReportProject version="1">
 <Report name="R">
  <DataView name="H" connection="RPQueryConnection1"/>
  <Band kind="Title" height="6"><Text x="0" y="0" w="150" h="5">Range:{Param.ZU_DESCRIPTION1}</Text></Band>
  <Band kind="Detail" view="H" height="5"><Text x="0" y="0" w="150" h="5">{H.NAME}</Text></Band>
 </Report>
</ReportProject>
)");
        // The statement is open before a range is applied, as it is for the owner's window, and
        // its mixed case lets the tests see when the text was rewritten.
        Q.SQL.SetText(u"Select * from T where A=1 order by B"_s);
        Q.Open();
    }

    TRange_Apply Range(const std::vector<TLine>& lines, bool by_filter = false)
    {
        std::vector<TRange_Line_Obj> objs;
        for (const TLine& l : lines) objs.push_back(Line(l));
        // The lines go through the same joining as in the window. by_filter is needed twice, here
        // for the form of the condition and below to tell how it is to be applied; the two must
        // agree.
        const TRange_Selection go = Join_Range_Lines(objs, by_filter);
        // Order is left empty, and a test that wants a sort order sets it afterwards.
        return {.QBF_TYPE = u"Q"_s, .QBF_OBJ_NO = 5, .QBF_REP_NAME = u"R"_s, .By_Filter = by_filter,
                .Has_Fields = !lines.empty(), .Filter_Result = go.Filter_Result, .Desc_Condition = go.Desc_Condition};
    }
    QStringList Names()
    {
        QStringList names;
        // Starts again from the first row, as applying a range or printing may have moved the
        // cursor.
        for (Q.First(); !Q.Eof(); Q.Next()) names << Q.FieldByName(u"NAME"_s).AsString();
        return names;
    }
    QStringList Printed()
    {
        QStringList texts;
        // Texts of all jobs so far in one list, so a test that prints twice sees both reports.
        for (const auto& job : Fake().Jobs) texts << Page_Texts(job.Pages);
        return texts;
    }
    QStringList Runs() const { return Log_Lines(u"Report R printed on"_s); }

    TDRXQVQuery Q;
};

const TLine N_1_To_9{.field = u"N"_s, .min = u"1"_s, .max = u"9"_s};

TEST_F(RangeApply, TheRunRewritesReopensAndPrintsTheRangesReport)
{
    Apply_Range_To_Query(Q, nullptr, Range({N_1_To_9}));

    // Condition, description and marker are all in the text, and "order by B" is gone, so the rows
    // below come without a sort order from the statement.
    EXPECT_EQ(Q.SQL.Text(), u"SELECT * FROM T WHERE A=1   aNd ((N>=1) AND (N<=9))/*O_  <<N  From 1 To 9,>>_O*/"_s);
    ASSERT_TRUE(Q.Active());
    EXPECT_EQ(Names(), QStringList({u"Abcd"_s, u"Mabc"_s}));
    // Mode 1 without an output name: the setup dialog's printer, in the service at once.
    EXPECT_EQ(Runs(), QStringList({u"Report R printed on P0 without its setup dialog"_s}));
    ASSERT_EQ(Fake().Jobs.size(), 1u);
    EXPECT_EQ(Fake().Jobs[0].Copies, 1);
    // The description reaches the title through the report's parameter without its closing comma.
    // Only Abcd and Mabc follow, so the report ran over the reopened query and not over the
    // earlier rows.
    EXPECT_EQ(Printed(), QStringList({u"Range:  N  From 1 To 9"_s, u"Abcd"_s, u"Mabc"_s}));

    // A second range: one condition, one marker, the statement's own text in upper case.
    Apply_Range_To_Query(Q, nullptr, Range({{.type = 4, .field = u"name"_s, .min = u"*ABC"_s}}));
    // The new condition has taken the place of the one on N. The field name stays "name" as given,
    // since only the statement's own part is put in capitals.
    const QString text = Q.SQL.Text();
    EXPECT_EQ(text, u"SELECT * FROM T WHERE A=1  aNd instr(UPPER(name), 'ABC') > 0 "
                    u"/*O_  <<((name>='*ABC') AND (name<=''))>>_O*/"_s);
    // xabc is back although its N is 12, which proves that the first range no longer applies.
    // UPPER on the field makes the search find all three spellings.
    EXPECT_EQ(Names(), QStringList({u"Abcd"_s, u"xabc"_s, u"Mabc"_s}));
}

TEST_F(RangeApply, ARangeWithoutFieldsAppliesOnlyItsSortOrder)
{
    // The rows are inserted out of order and mixed with another sort number and another owner
    // type, so type, object, number and sort position all have to be respected to get "NAME,N".
    Exec_Sql(u"insert into ZU_QBF_SORT (QFS_TYPE, QFS_OBJ_NO, QFS_NO, QFS_SORT_ORDER, QFS_FIELD_NAME) values"
             " ('Q', 5, 1, 2, 'N'), ('Q', 5, 1, 1, 'NAME'), ('Q', 5, 2, 1, 'B'), ('T', 5, 1, 1, 'A')"_s);
    EXPECT_EQ(Get_OrdStr(u"Q"_s, 5, 1), u"NAME,N"_s);
    // A sort number without rows gives an empty order, not an error.
    EXPECT_EQ(Get_OrdStr(u"Q"_s, 5, 3), u""_s);

    // An empty list leaves Has_Fields false. The condition set next would leave no rows at all, so
    // it would show at once if it were applied.
    TRange_Apply range = Range({});
    range.Filter_Result = u"(N>100)"_s;  // not applied without fields
    range.Desc_Condition = u"ignored,"_s;
    range.Order = u"NAME"_s;
    Apply_Range_To_Query(Q, nullptr, range);

    EXPECT_EQ(Q.SQL.Text(), u"SELECT * FROM T WHERE A=1   ORDER BY NAME/*O_  <<>>_O*/"_s);
    // xabc, with N = 12, is still there: only the order has changed. The report runs all the same,
    // once.
    EXPECT_EQ(Names(), QStringList({u"Abcd"_s, u"Mabc"_s, u"xabc"_s}));
    EXPECT_EQ(Runs().size(), 1);
}

TEST_F(RangeApply, NoReportWithoutItsNameAndAFailingReopenShowsTheTextAndStillPrints)
{
    TRange_Apply range = Range({N_1_To_9});
    // A name of blanks counts as no name: the query is still changed, but nothing is printed.
    range.QBF_REP_NAME = u"  "_s;
    Apply_Range_To_Query(Q, nullptr, range);
    EXPECT_TRUE(Fake().Jobs.empty());
    EXPECT_TRUE(Runs().isEmpty());

    // The field does not exist, so the statement is valid text that fails only when the query is
    // opened. The new range also brings back the report name R.
    range = Range({{.field = u"NO_SUCH"_s, .min = u"1"_s, .max = u"2"_s}});
    Apply_Range_To_Query(Q, nullptr, range);
    const QString text =
        u"SELECT * FROM T WHERE A=1  aNd ((NO_SUCH>=1) AND (NO_SUCH<=2))/*O_  <<NO_SUCH  From 1 To 2,>>_O*/"_s;
    EXPECT_EQ(Q.SQL.Text(), text);
    // The query stays closed and keeps the text that failed; the earlier statement is not
    // restored. In service mode the message goes to the log and consists of that text.
    EXPECT_FALSE(Q.Active());
    EXPECT_EQ(Log_Lines(u"Msg in Service Mode:"_s), QStringList({u"Msg in Service Mode:"_s + text}));
    EXPECT_EQ(Runs(), QStringList({u"Report R printed on P0 without its setup dialog"_s}));
    EXPECT_EQ(Printed(), QStringList({u"Range:  NO_SUCH  From 1 To 2"_s}));  // the closed query has no rows
}

TEST_F(RangeApply, FilterModeFiltersTheRowsAndChangesTheTextOnlyForASortOrder)
{
    const QString original = Q.SQL.Text();
    struct {
        const char* name;
        TLine line{};
        QString order{};
        QString want_filter{};
        QStringList want_names{};
        // Without a sort order the filter alone does the work and the statement must stay exactly
        // as it was. A sort order has to go into the text, so only the sorted case changes it.
        bool text_changed = false;
    } cases[] = {
        {.name = "begins with", .line = {.type = 4, .field = u"NAME"_s, .min = u"abc"_s},
         .want_filter = u"NAME LIKE 'ABC*'"_s, .want_names = {u"Abcd"_s}},
        {.name = "anywhere, sorted", .line = {.type = 4, .field = u"NAME"_s, .min = u"*abc"_s}, .order = u"NAME"_s,
         .want_filter = u"NAME LIKE '*ABC*'"_s, .want_names = {u"Abcd"_s, u"Mabc"_s, u"xabc"_s}, .text_changed = true},
        {.name = "numbers", .line = N_1_To_9, .want_filter = u"((N>=1) AND (N<=9))"_s,
         .want_names = {u"Abcd"_s, u"Mabc"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the original statement, or the ORDER BY written by the
        // sorted case would change the text and the rows of the next one.
        Q.Close();
        Q.SQL.SetText(original);
        Q.Open();
        TRange_Apply range = Range({c.line}, true);
        range.Order = c.order;
        Apply_Range_To_Query(Q, nullptr, range);
        // The condition is found in the query's filter and not in its text. The rows without a
        // sort order still come in the order of B from the statement.
        EXPECT_EQ(Q.Filter(), c.want_filter);
        EXPECT_TRUE(Q.Filtered());
        EXPECT_EQ(Names(), c.want_names);
        EXPECT_EQ(Q.SQL.Text() != original, c.text_changed) << Q.SQL.Text().toStdString();
    }
}

// NAME,NO has no usable number field, so SQL mode returns before touching the query and all three
// rows stay. Filter mode has already set its filter by then, so xabc is missing although the text
// is unchanged. With B,NAME the last name is taken as the number field, and condition and order
// are both written.
TEST_F(RangeApply, TheContinuityCheckStopsAfterTheConditionWithoutANumberFieldAndNeverPrints)
{
    const QString original = Q.SQL.Text();
    struct {
        const char* name;
        bool by_filter;
        QString order{};
        QString want_text{};
        QStringList want_names{};
    } cases[] = {
        {.name = "SQL mode without a number field", .by_filter = false, .order = u"NAME,NO"_s, .want_text = original,
         .want_names = {u"xabc"_s, u"Abcd"_s, u"Mabc"_s}},
        {.name = "filter mode without a number field", .by_filter = true, .order = u""_s, .want_text = original,
         .want_names = {u"Abcd"_s, u"Mabc"_s}},
        {.name = "with a number field", .by_filter = false, .order = u"B,NAME"_s,
         .want_text = u"SELECT * FROM T WHERE A=1   aNd ((N>=1) AND (N<=9)) ORDER BY B,NAME/*O_  <<N  From 1 To 9,>>_O*/"_s,
         .want_names = {u"Abcd"_s, u"Mabc"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Q.Close();
        // Switches off the filter that the filter-mode case left on; otherwise the last case could
        // show the right rows without its SQL condition having any effect.
        Q.SetFiltered(false);
        Q.SQL.SetText(original);
        Q.Open();
        TRange_Apply range = Range({N_1_To_9}, c.by_filter);
        range.Order = c.order;
        Apply_Range_To_Query(Q, nullptr, range, TRange_Use::Continuity_Check);
        EXPECT_EQ(Q.SQL.Text(), c.want_text);
        EXPECT_EQ(Names(), c.want_names);
    }
    // Looked at after all cases, as no use of the range for the continuity check may print, not
    // even the one that runs through.
    EXPECT_TRUE(Fake().Jobs.empty());
    EXPECT_TRUE(Runs().isEmpty());
}

// Range conditions over the names table, as SQL and as the dataset filter.

// "%", "_" and "?" typed into a text search are the user's characters, as in SQL mode; the
// filter must not take them for wildcards.
TEST_F(ReportEdges, ATextSearchFindsTheSameRowsInFilterModeAsInSqlMode)
{
    // Only a leading "*" has a meaning. "*50%" finds the one name with that very text, "a_1" takes
    // the underscore as itself, and "*?1" finds nothing, where a wildcard "?" would match A_1.
    const struct {
        const char* typed;
        QStringList want;
    } cases[] = {
        {.typed = "*50%", .want = {u"50% off"_s}},
        {.typed = "a_1", .want = {u"A_1"_s}},
        {.typed = "*?1", .want = {}},
        {.typed = "o'b", .want = {u"O'Brien"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const TRange_Line_Obj line = Text_Line(QString::fromUtf8(c.typed));
        // Each condition is built for the mode in which it is used; the two differ in form, and
        // only the rows they find are compared.
        EXPECT_EQ(Names_With(Create_Filter_Condition(line, false), false), c.want);
        EXPECT_EQ(Names_With(Create_Filter_Condition(line, true), true), c.want)
            << Create_Filter_Condition(line, true).toStdString();
    }
}

// The maximum of a date line is its day plus 0.99999 day, so the whole last day is inside; in
// filter mode too, whatever the precision of the process's long time format.
TEST_F(ReportEdges, AFilteredDateRangeKeepsTheWholeLastDay)
{
    // A long time format without seconds is the hard case: an end written as "23:59" would lose
    // the record at 23:59:40. The comma as decimal separator must not get into the condition
    // either.
    Format_Settings().ShortDateFormat = u"dd.mm.yyyy"_s;
    Format_Settings().DateSeparator = u'.';
    Format_Settings().DecimalSeparator = u',';
    Format_Settings().LongTimeFormat = u"hh:nn"_s;
    Exec_Sql(u"create table D (K INTEGER, DT DATETIME)"_s);
    // 12 March 2025 at midnight, 31 March at 23:59:40, 1 April at midnight.
    Exec_Sql(u"insert into D values (1, 45728.0), (2, 45747.0 + 86380.0 / 86400.0), (3, 45748.0)"_s);
    // Type 3 is a plain date, so the end of the last day is added by the condition itself; the
    // pickers below hold midnight.
    TRange_Line_Obj line{.Label = u"Day"_s, .Field_NAME = u"DT"_s, .Str_op1 = u">="_s, .Str_op2 = u"<="_s,
                         .Str_logical_op = u" AND "_s, .FieldTYPE = 3};
    line.Dt_Min = Encode_Date(2025, 3, 12);
    line.Dt_Max = Encode_Date(2025, 3, 31);
    for (const bool by_filter : {false, true}) {
        SCOPED_TRACE(by_filter ? "filter" : "sql");
        const QString condition = Create_Filter_Condition(line, by_filter);
        TDRXQVQuery q;
        // In filter mode the statement selects the whole table and the condition is set as filter
        // afterwards, so a failing case points to one of the two forms.
        q.SQL.SetText(u"select * from D"_s + (by_filter ? QString() : u" where "_s + condition) + u" order by K"_s);
        q.Open();
        if (by_filter) {
            q.SetFilter(condition);
            q.SetFiltered(true);
        }
        QStringList keys;
        for (q.First(); !q.Eof(); q.Next()) keys << q.FieldByName(u"K"_s).AsString();
        // 23:59:40 is 86380 / 86400 = 0.99977 of the day, just below the limit of 0.99999, so
        // record 2 is inside; record 3, at midnight of the next day, is outside.
        EXPECT_EQ(keys, QStringList({u"1"_s, u"2"_s})) << condition.toStdString();
    }
}

// A floating-point field keeps the defaults a new field gets ("0.00" and "9999.00"); the entry
// window shows them as they are stored. In a comma-decimal process they must still apply
// instead of keeping the user in the window (for ever when the values may not be changed).
TEST_F(ReportEdges, ANewFloatFieldsOwnDefaultsApplyInACommaDecimalProcess)
{
    // With these separators "9999.00" does not have the form of a number in the process's own
    // format, which is what makes the stored defaults a special case.
    Format_Settings().DecimalSeparator = u',';
    Format_Settings().ThousandSeparator = u'.';
    const auto defaults = New_Range_Field_Defaults(2);
    // The defaults are dereferenced next, so the test has to stop here if type 2 had none.
    ASSERT_TRUE(defaults);
    // The edit texts are the same as the stored Min and Max, as in a window where the user has
    // changed nothing.
    TRange_Line_Obj line{.Label = u"Credit"_s, .Field_NAME = u"N"_s, .Str_op1 = u">="_s, .Str_op2 = u"<="_s,
                         .Str_logical_op = u" AND "_s, .Min = defaults->first, .Max = defaults->second,
                         .FieldTYPE = 2, .Ed_Min = defaults->first, .Ed_Max = defaults->second};
    const TRange_Selection go = Join_Range_Lines({line}, false);
    EXPECT_TRUE(go.Refused.isEmpty()) << go.Refused.join(u',').toStdString();
    EXPECT_TRUE(go.Qbf_was_activated);
    // An empty condition is replaced by "0", which is false for each row. Otherwise a line that
    // silently gave no condition could pass as one that accepts all 5 names.
    EXPECT_EQ(Names_With(go.Filter_Result.isEmpty() ? u"0"_s : go.Filter_Result, false).size(), 5);
}

}  // namespace
