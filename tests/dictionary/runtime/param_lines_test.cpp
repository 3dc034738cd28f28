/*
 * Checks how a statement's placeholders become input lines, how a typed value becomes the value
 * handed to the statement, and how a span of months or weeks is written out as period rows. In the
 * plain tests a statement is scanned, the plan picks the numbers still to be asked, a prompt
 * becomes a line definition, and the input becomes a result. The fixture tests add a database,
 * which dates, prompts and options go through. Many cases run under both the table and the batch
 * policy, which read the same stored type and hand back the same input differently.
 */
#include "dictionary/runtime/param_lines.h"

#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/params/code_tables.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/clock.h"
#include "foundation/util/format_settings.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One statement text and the plan it must give. start_count is how many values the caller already
// has, so placeholder numbers below it are not asked for. want_max is the highest number found in
// the text, or -1 when there is none.
struct TScan_Case {
    const char* text;
    int start_count;
    std::vector<int> want_lines;
    int want_received;
    int want_max;
};

TEST(ParamLines, PlaceholdersWithoutAWholeNumberOrClosingBracketAskNothing)
{
    // The received count follows start_count even past the highest number: three values for "[&2]
    // [&0]" count as 3 and leave nothing to ask, while the maximum stays 2.
    const TScan_Case cases[] = {
        {.text = "select [&2] from T where A = [&0]", .start_count = 1, .want_lines = {2}, .want_received = 1,
         .want_max = 2},
        {.text = "[&2] [&0]", .start_count = 0, .want_lines = {0, 2}, .want_received = 0, .want_max = 2},
        {.text = "[&2] [&0]", .start_count = 3, .want_lines = {}, .want_received = 3, .want_max = 2},
        {.text = "where A = [&x] and B = [&1] and C = [&3", .start_count = 0, .want_lines = {1}, .want_received = 0,
         .want_max = 1},
        {.text = "[&x] or [&3", .start_count = 0, .want_lines = {}, .want_received = 0, .want_max = -1},
        {.text = "[&1] [&1] [&-1]", .start_count = 0, .want_lines = {1}, .want_received = 0, .want_max = 1},
    };
    for (const TScan_Case& c : cases) {
        const TPlaceholders found = Scan_Placeholders(QString::fromUtf8(c.text));
        const TParam_Plan plan = Plan_Param_Lines(found, {}, c.start_count, Tbl_Param_Policy);
        std::vector<int> lines;
        for (const TParam_Prompt& p : plan.Lines) lines.push_back(p.Param_No);
        EXPECT_EQ(lines, c.want_lines) << c.text;
        EXPECT_EQ(plan.No_of_Rcvd_Params, c.want_received) << c.text;
        EXPECT_EQ(found.Max_Var_No, c.want_max) << c.text;
    }
}

// The result has one slot for each number from 0 to the maximum, so a placeholder's number can
// serve as the index. Here slot 0 takes the received 7, slot 2 the typed text, and slot 1 stays
// invalid because the statement has no [&1].
TEST(ParamLines, AReceivedValueIsCopiedAndAnIndexWithoutPlaceholderStaysEmpty)
{
    const TPlaceholders found = Scan_Placeholders(u"select [&2] from T where A = [&0]"_s);
    const TParam_Plan plan = Plan_Param_Lines(found, {}, 1, Tbl_Param_Policy);
    // The lines below index the first element, so a wrong size has to stop the test here.
    ASSERT_EQ(plan.Lines.size(), 1u);
    EXPECT_EQ(plan.Lines[0].Label, u"Param 2"_s);
    const TParam_Line_Def line = Param_Line_Def(plan.Lines[0], Tbl_Param_Policy);
    EXPECT_EQ(line.Input, TParam_Input::Edit);

    const QVariantList result = Param_Result_Vars(found.Max_Var_No, {u"7"_s}, plan.No_of_Rcvd_Params, {line},
                                                  {{.Text = u"abc"_s}}, Tbl_Param_Policy, 0);
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].toString(), u"7"_s);
    EXPECT_FALSE(result[1].isValid());
    // Under the table policy a text is handed on with one double quote in front and none behind.
    // The batch policy leaves this mark out.
    EXPECT_EQ(result[2].toString(), u"\"abc"_s);
}

// A prompt row is matched by its parameter number, not by its place in the list. Row 1 therefore
// serves [&1], although it comes first. [&0] has no row and falls back to a made-up label and type
// 4, and row 5 has no placeholder and gives no line.
TEST(ParamLines, ThePromptRowOfANumberGivesItsLine)
{
    const TPlaceholders found = Scan_Placeholders(u"[&0] [&1]"_s);
    const TParam_Plan plan = Plan_Param_Lines(
        found, {{.Param_No = 1, .Label = u"Order"_s, .Param_Type = 1}, {.Param_No = 5, .Label = u"Unused"_s}}, 0,
        Tbl_Param_Policy);
    ASSERT_EQ(plan.Lines.size(), 2u);
    EXPECT_EQ(plan.Lines[0].Label, u"Param 0"_s);
    EXPECT_EQ(plan.Lines[0].Param_Type, 4);
    EXPECT_EQ(plan.Lines[1].Label, u"Order"_s);
    EXPECT_EQ(plan.Lines[1].Param_Type, 1);
}

// A stored type number, the policy that reads it, and the parts it must split into.
struct TType_Case {
    int stored;
    bool batch;
    int want_type;
    int want_option;
    TParam_Input want_input;
    bool want_label;
};

// The stored number carries the option line in its ten-thousands and the control type in its last
// digits. Under the table policy the hundreds and thousands are dropped: 20107 gives option 2 and
// type 7, and 1008 gives type 8. The batch policy keeps the hundreds, so 108 stays 108 and finds
// no control, while 30009 still gives option 3 and type 9.
TEST(ParamLines, TheStoredTypeGivesControlTypeAndOptionLineByEachDialogsRule)
{
    const TType_Case cases[] = {
        {.stored = 10024, .batch = false, .want_type = 24, .want_option = 1, .want_input = TParam_Input::Select,
         .want_label = true},
        {.stored = 1008, .batch = false, .want_type = 8, .want_option = 0, .want_input = TParam_Input::Check_Box,
         .want_label = false},
        {.stored = 20107, .batch = false, .want_type = 7, .want_option = 2, .want_input = TParam_Input::Select,
         .want_label = true},
        {.stored = 13, .batch = false, .want_type = 13, .want_option = 0, .want_input = TParam_Input::Radio,
         .want_label = false},
        {.stored = 6, .batch = false, .want_type = 6, .want_option = 0, .want_input = TParam_Input::None,
         .want_label = true},
        {.stored = 108, .batch = true, .want_type = 108, .want_option = 0, .want_input = TParam_Input::None,
         .want_label = true},
        {.stored = 8, .batch = true, .want_type = 8, .want_option = 0, .want_input = TParam_Input::Radio,
         .want_label = false},
        {.stored = 30009, .batch = true, .want_type = 9, .want_option = 3, .want_input = TParam_Input::Radio,
         .want_label = false},
        {.stored = 10010, .batch = true, .want_type = 10, .want_option = 1, .want_input = TParam_Input::Date_Time,
         .want_label = true},
    };
    // The policy also changes the control: type 8 is a check box in the table dialog and a radio
    // control in the batch dialog. In these cases the check box and radio lines are the ones
    // without a separate label.
    for (const TType_Case& c : cases) {
        const TParam_Line_Def line =
            Param_Line_Def({.Param_Type = c.stored}, c.batch ? Batch_Param_Policy : Tbl_Param_Policy);
        EXPECT_EQ(line.FieldTYPE, c.want_type) << c.stored;
        EXPECT_EQ(line.Option_Line, c.want_option) << c.stored;
        EXPECT_EQ(line.Input, c.want_input) << c.stored;
        EXPECT_EQ(line.Has_Label, c.want_label) << c.stored;
    }
}

// A selection needs the statement that fills its list and a piece of condition on the code column.
// Type 7 builds both from the code table's number. Type 24 brings its own statement, and the piece
// is derived from the code field: "AND C=" when the statement already has a WHERE, "WHERE C=" when
// it has none.
TEST(ParamLines, SelectionsTakeTheirStatementAndLookupCondition)
{
    const TParam_Line_Def codes = Param_Line_Def({.Param_Type = 7, .Select_Tbl_Num = 3208}, Tbl_Param_Policy);
    EXPECT_EQ(codes.Sel_Sql, QStringList{u"Select LINEID as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID=3208"_s});
    EXPECT_EQ(codes.Loc_Sql, u"AND LINEID="_s);
    EXPECT_EQ(codes.Sel_Code_FNAME, u"CODE"_s);

    const TParam_Prompt where{.Param_Type = 24, .Sel_Sql = u"select C, D from T where K = 1"_s,
                              .Sel_Code_Fname = u"C"_s, .Sel_Desc_Fname = u"D"_s};
    EXPECT_EQ(Param_Line_Def(where, Tbl_Param_Policy).Loc_Sql, u"AND C="_s);
    // The copy differs from the first prompt in its statement alone, so the change from AND to
    // WHERE can only come from the missing condition.
    TParam_Prompt plain = where;
    plain.Sel_Sql = u"select C, D from T"_s;
    EXPECT_EQ(Param_Line_Def(plain, Tbl_Param_Policy).Loc_Sql, u"WHERE C="_s);

    // A stored condition piece is taken as it stands, leading blank included, instead of being
    // derived. The line break cuts the statement into two entries, and the T flag makes the code a
    // text.
    const TParam_Prompt waits{.Param_Type = 25, .Sel_Sql = u"select C, D from T where P = [&1]\r\norder by D"_s,
                              .Loc_Sql = u" and C="_s, .Sel_Code_Fname = u"C"_s, .Sel_Desc_Fname = u"D"_s,
                              .Sel_Str_Code = u"T"_s};
    const TParam_Line_Def table_line = Param_Line_Def(waits, Tbl_Param_Policy);
    EXPECT_EQ(table_line.Sel_Sql, (QStringList{u"select C, D from T where P = [&1]"_s, u"order by D"_s}));
    EXPECT_EQ(table_line.Loc_Sql, u" and C="_s);
    EXPECT_TRUE(table_line.Is_String);
    EXPECT_TRUE(table_line.Sql_Uses_Params);
    // The batch dialog runs the statement as stored.
    EXPECT_FALSE(Param_Line_Def(waits, Batch_Param_Policy).Sql_Uses_Params);
}

// Lines over a database: dates through its "DATE" entry, reals through its number form.
class ParamLinesDb : public ::testing::Test {
protected:
    // The current user and the clock are process-wide, so values set by one test would reach the
    // next. The body runs before env is destroyed.
    ~ParamLinesDb() override
    {
        Current_User = 0;
        Set_Clock({});
    }
    TDb_Env env;
};

// One input and the text it must be handed on as. The comparison uses the value's text form, so
// quote marks are part of want.
struct TValue_Case {
    const char* what;
    TParam_Prompt prompt;
    TParam_Input_Value input;
    bool batch;
    QString want;
};

// The table policy marks a text with a leading double quote and gives true and false as 'T' and
// 'F' with single quotes. The batch policy gives the same inputs bare, as Main st, T and F. A text
// code of type 24 carries no mark even under the table policy, unlike type 25, because its
// statement supplies the quotes.
TEST_F(ParamLinesDb, EachTypeHandsBackItsValue)
{
    // A TDateTime counts days and keeps the time as a fraction. The date case passes day + 0.75,
    // which is 18:00, and must still give the literal of midnight, so type 3 drops the time.
    const TDateTime day = Encode_Date(2025, 1, 15);
    const QString day_literal = Db_Trn_Sql_Date(day, 0);
    // Both date cases compare with this literal. If it were empty, they would pass on an empty
    // result.
    ASSERT_FALSE(day_literal.isEmpty());
    const TValue_Case cases[] = {
        {.what = "text", .prompt = {.Param_Type = 4}, .input = {.Text = u"Main st"_s}, .batch = false,
         .want = u"\"Main st"_s},
        {.what = "file", .prompt = {.Param_Type = 5}, .input = {.Text = u"/in/a.txt"_s}, .batch = false,
         .want = u"\"/in/a.txt"_s},
        {.what = "integer", .prompt = {.Param_Type = 1}, .input = {.Text = u"1003"_s}, .batch = false,
         .want = u"1003"_s},
        {.what = "date", .prompt = {.Param_Type = 3}, .input = {.Date_Time = day + 0.75}, .batch = false,
         .want = day_literal},
        {.what = "date and time", .prompt = {.Param_Type = 10}, .input = {.Date_Time = day}, .batch = false,
         .want = day_literal},
        {.what = "check box", .prompt = {.Param_Type = 8}, .input = {.Is_True = true}, .batch = false,
         .want = u"'T'"_s},
        {.what = "radio True", .prompt = {.Param_Type = 13}, .input = {.Is_True = true}, .batch = false,
         .want = u"'T'"_s},
        {.what = "radio False", .prompt = {.Param_Type = 13}, .input = {.Is_True = false}, .batch = false,
         .want = u"'F'"_s},
        {.what = "text code 25", .prompt = {.Param_Type = 25, .Sel_Str_Code = u"T"_s}, .input = {.Text = u"AB"_s},
         .batch = false, .want = u"\"AB"_s},
        {.what = "integer code 25", .prompt = {.Param_Type = 25}, .input = {.Text = u"12"_s}, .batch = false,
         .want = u"12"_s},
        {.what = "text code 24", .prompt = {.Param_Type = 24, .Sel_Str_Code = u"T"_s},
         .input = {.Text = u"O'Brien"_s}, .batch = false, .want = u"O'Brien"_s},
        {.what = "batch text", .prompt = {.Param_Type = 4}, .input = {.Text = u"Main st"_s}, .batch = true,
         .want = u"Main st"_s},
        {.what = "batch text code 25", .prompt = {.Param_Type = 25, .Sel_Str_Code = u"T"_s},
         .input = {.Text = u"AB"_s}, .batch = true, .want = u"AB"_s},
        {.what = "batch radio", .prompt = {.Param_Type = 13}, .input = {.Is_True = true}, .batch = true,
         .want = u"T"_s},
        {.what = "batch check type", .prompt = {.Param_Type = 9}, .input = {.Is_True = false}, .batch = true,
         .want = u"F"_s},
    };
    for (const TValue_Case& c : cases) {
        const TParam_Policy& policy = c.batch ? Batch_Param_Policy : Tbl_Param_Policy;
        EXPECT_EQ(Param_Line_Value(Param_Line_Def(c.prompt, policy), c.input, policy, 0).toString(), c.want)
            << c.what;
    }
    // A type that has no control has nothing to hand on, and the result is an invalid value rather
    // than an empty text.
    EXPECT_FALSE(Param_Line_Value(Param_Line_Def({.Param_Type = 108}, Batch_Param_Policy), {}, Batch_Param_Policy, 0)
                     .isValid());
}

// The typed text is read with the user's separators but handed on with a decimal point, so 2,5
// becomes 2.5. A comma written into the statement would split one number into two list items.
TEST_F(ParamLinesDb, ARealIsHandedOnInTheStatementsNumberFormUnderACommaFormat)
{
    // Both separators are set, so that the comma and the point have one role each while the text
    // is read.
    Format_Settings().DecimalSeparator = ',';
    Format_Settings().ThousandSeparator = '.';
    const TParam_Line_Def real = Param_Line_Def({.Param_Type = 2}, Tbl_Param_Policy);
    EXPECT_TRUE(Check_Param_Line_Value(real, {.Text = u"2,5"_s}, Tbl_Param_Policy));
    EXPECT_EQ(Param_Line_Value(real, {.Text = u"2,5"_s}, Tbl_Param_Policy, 0).toString(), Db_Trn_Sql_float(2.5));
    // The comparison above would also hold if both sides used a comma, so the form itself is
    // pinned here.
    EXPECT_EQ(Db_Trn_Sql_float(2.5), u"2.5"_s);
}

// One typed text and whether its line accepts it. The expected message is not stored, since it
// follows from want and the type.
struct TCheck_Case {
    const char* what;
    TParam_Prompt prompt;
    QString text;
    bool want;
};

// Types 1, 2 and 7, and types 24 and 25 without the T flag, reach the statement without quotes, so
// a text such as 1 OR 1=1 must be refused there. Type 4 and a flagged code are texts and are not
// held to a number. Empty input differs by type: an integer line accepts it, a real line refuses
// it.
TEST_F(ParamLinesDb, ValuesThatGoIntoTheStatementUnquotedMustBeNumbers)
{
    const QString integer = u"InvalID Integer DATA...!..!!..!!!"_s;
    const QString real = u"InvalID Float DATA...!..!!..!!!"_s;
    const TCheck_Case cases[] = {
        {.what = "injection in 1", .prompt = {.Param_Type = 1}, .text = u"1 OR 1=1"_s, .want = false},
        {.what = "integer 1", .prompt = {.Param_Type = 1}, .text = u"12"_s, .want = true},
        {.what = "empty 1", .prompt = {.Param_Type = 1}, .text = u""_s, .want = true},
        {.what = "real 2", .prompt = {.Param_Type = 2}, .text = u"x1"_s, .want = false},
        {.what = "empty 2", .prompt = {.Param_Type = 2}, .text = u""_s, .want = false},
        {.what = "code 7", .prompt = {.Param_Type = 7}, .text = u"3 or 1=1"_s, .want = false},
        {.what = "integer code 24", .prompt = {.Param_Type = 24}, .text = u"1;drop"_s, .want = false},
        {.what = "integer code 25", .prompt = {.Param_Type = 25}, .text = u"5"_s, .want = true},
        {.what = "text code 24", .prompt = {.Param_Type = 24, .Sel_Str_Code = u"T"_s}, .text = u"O'Brien"_s,
         .want = true},
        {.what = "text 4", .prompt = {.Param_Type = 4}, .text = u"1 OR 1=1"_s, .want = true},
    };
    for (const TCheck_Case& c : cases) {
        // A new capture for each case keeps the messages apart. An accepted value must show
        // nothing, and a refused one exactly one message: the float text for type 2 and the
        // integer text for the others.
        TMessage_Capture shown;
        const TParam_Line_Def line = Param_Line_Def(c.prompt, Tbl_Param_Policy);
        EXPECT_EQ(Check_Param_Line_Value(line, {.Text = c.text}, Tbl_Param_Policy), c.want) << c.what;
        const QStringList want_shown =
            c.want ? QStringList() : QStringList{c.prompt.Param_Type == 2 ? real : integer};
        EXPECT_EQ(shown.lines, want_shown) << c.what;
    }
    // The batch dialog's values take the operation's own checks.
    EXPECT_TRUE(Check_Param_Line_Value(Param_Line_Def({.Param_Type = 1}, Batch_Param_Policy), {.Text = u"1 OR 1=1"_s},
                                       Batch_Param_Policy));
}

// The mend's aim: a text code with a quote reaches a statement that quotes it as one SQL text.
TEST_F(ParamLinesDb, AQuotedTextCodeReachesTheStatementAsOneSqlText)
{
    // With the T flag, type 24 hands the text on without a mark, so the expansion below receives
    // O'Brien exactly as typed.
    const TParam_Line_Def line =
        Param_Line_Def({.Param_Type = 24, .Sel_Str_Code = u"T"_s}, Tbl_Param_Policy);
    const QVariantList vars{Param_Line_Value(line, {.Text = u"O'Brien"_s}, Tbl_Param_Policy, 0)};
    // The placeholder stands between single quotes, so the expansion doubles the quote inside the
    // value. O'Brien becomes 'O''Brien', which the database reads back as one text.
    const QString sql = Expand_Sql_Vars(u"select NAME from T_NAMES where NAME = '[&0]'"_s, vars);
    EXPECT_EQ(sql, u"select NAME from T_NAMES where NAME = 'O''Brien'"_s);
    // The second row makes the count below meaningful, since a condition that matched everything
    // would return 2.
    env.Exec_Raw(u"create table T_NAMES (NAME TEXT); insert into T_NAMES values ('O''Brien'), ('Other');"_s);
    TDRXQVQuery q;
    q.SQL.SetText(sql);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(u"NAME"_s).AsString(), u"O'Brien"_s);
    // Where the statement does not quote it, the text is refused rather than written in.
    EXPECT_THROW(Expand_Sql_Vars(u"select NAME from T_NAMES where NAME = [&0]"_s, vars), EDb_Error);
}

// A prompt's stored default and the input it must start with. Members that want does not name keep
// their initial values and are compared too, so a default that lands in the wrong member also
// fails.
struct TDefault_Case {
    const char* what;
    TParam_Prompt prompt;
    bool batch;
    TParam_Input_Value want;
};

// The control type decides which member the default fills: the text for edit and selection lines,
// the date for types 3 and 10, the truth value for types 8 and 13. Macros are resolved first, so
// [%USER] gives 4 and [%BOM] the first of March 2025. A date-time line without a default starts at
// the present moment.
TEST_F(ParamLinesDb, DefaultsFollowTheControlType)
{
    const TDateTime now = Encode_Date_Time(2025, 3, 10, 14, 30, 0);
    // The time is captured by value because the clock function outlives this body; it stays set
    // until the fixture's destructor replaces it.
    Set_Clock([now] { return now; });
    Current_User = 4;
    const TDefault_Case cases[] = {
        {.what = "macro", .prompt = {.Default = u"[%USER]"_s, .Param_Type = 1}, .batch = false,
         .want = {.Text = u"4"_s}},
        {.what = "plain", .prompt = {.Default = u"1"_s, .Param_Type = 7}, .batch = false, .want = {.Text = u"1"_s}},
        {.what = "date macro", .prompt = {.Default = u"[%BOM]"_s, .Param_Type = 3}, .batch = false,
         .want = {.Date_Time = Encode_Date(2025, 3, 1)}},
        {.what = "no date", .prompt = {.Param_Type = 10}, .batch = false, .want = {.Date_Time = now}},
        {.what = "check T", .prompt = {.Default = u"T"_s, .Param_Type = 8}, .batch = false,
         .want = {.Is_True = true}},
        {.what = "radio F", .prompt = {.Default = u"F"_s, .Param_Type = 13}, .batch = false,
         .want = {.Is_True = false}},
        {.what = "batch date-time text", .prompt = {.Default = u"15/01/2025 10:30:00"_s, .Param_Type = 10},
         .batch = true, .want = {.Date_Time = Encode_Date_Time(2025, 1, 15, 10, 30, 0)}},
        {.what = "batch empty date-time", .prompt = {.Param_Type = 10}, .batch = true, .want = {.Date_Time = now}},
        {.what = "batch date macro", .prompt = {.Default = u"[%BOM]"_s, .Param_Type = 3}, .batch = true,
         .want = {.Date_Time = Encode_Date(2025, 3, 1)}},
        {.what = "batch radio T", .prompt = {.Default = u"T"_s, .Param_Type = 13}, .batch = true,
         .want = {.Is_True = true}},
    };
    for (const TDefault_Case& c : cases) {
        const TParam_Policy& policy = c.batch ? Batch_Param_Policy : Tbl_Param_Policy;
        const TParam_Input_Value got = Param_Default(Param_Line_Def(c.prompt, policy), policy);
        EXPECT_EQ(got.Text, c.want.Text) << c.what;
        // Dates are floating-point day counts, so they are compared with a tolerance. 1e-9 of a
        // day is less than a tenth of a millisecond.
        EXPECT_NEAR(got.Date_Time, c.want.Date_Time, 1e-9) << c.what;
        EXPECT_EQ(got.Is_True, c.want.Is_True) << c.what;
    }
}

// An option is a code line whose packed text holds the mask and two flags. Its number is the one a
// line definition takes from the ten-thousands of the stored type.
TEST_F(ParamLinesDb, TheInputOptionLineGivesMaskPasswordAndReadOnly)
{
    TDictionary_Builder dict;
    // The positions declared here and those given to Pack below must agree: the mask fills 1 to
    // 20, and the flags stand at 21 and 22.
    dict.Table({.id = Tbl_Input_Masks, .detail_kind = 600})
        .Fields({{.id = 1, .name = u"MASK"_s, .type = 4, .from = 1, .size = 20},
                 {.id = 2, .name = u"PASSWORD"_s, .type = 9, .from = 21, .size = 1},
                 {.id = 3, .name = u"READ_ONLY"_s, .type = 9, .from = 22, .size = 1}});
    Insert_Code_Line(Tbl_Input_Masks, 1, u"Digits"_s, Pack({{1, u"9999;0;_"_s}, {21, u"F"_s}, {22, u"F"_s}}));
    // Nothing is packed at position 1, so the mask of this line must read back as empty, not as
    // blanks.
    Insert_Code_Line(Tbl_Input_Masks, 2, u"Secret"_s, Pack({{21, u"T"_s}, {22, u"F"_s}}));
    Insert_Code_Line(Tbl_Input_Masks, 3, u"Fixed"_s, Pack({{21, u"F"_s}, {22, u"T"_s}}));

    EXPECT_EQ(Read_Input_Option(1).Mask, u"9999;0;_"_s);
    EXPECT_FALSE(Read_Input_Option(1).Password);
    EXPECT_TRUE(Read_Input_Option(2).Password);
    EXPECT_TRUE(Read_Input_Option(2).Mask.isEmpty());
    const TInput_Option fixed = Read_Input_Option(3);
    EXPECT_TRUE(fixed.Read_Only);
    // A stored type below 10000 gives option 0, for which no code line exists here. It must give
    // an option without a mask instead of failing.
    EXPECT_TRUE(Read_Input_Option(0).Mask.isEmpty());

    EXPECT_TRUE(Hides_Line(fixed, Tbl_Param_Policy));
    EXPECT_TRUE(Hides_Line(fixed, Batch_Param_Policy));
    // The switch brings read-only lines back in the batch dialog alone; the table dialog goes on
    // hiding them.
    Edit_Read_Only_Params = true;
    EXPECT_TRUE(Hides_Line(fixed, Tbl_Param_Policy));
    EXPECT_FALSE(Hides_Line(fixed, Batch_Param_Policy));
    // The switch is process-wide and the fixture does not reset it. A failed EXPECT does not leave
    // the test, so this line is still reached after one.
    Edit_Read_Only_Params = false;
}

// The rows come back for the one definition asked for, in the order of their parameter numbers: 1
// is inserted before 0 but read after it, and the row of definition 51 stays out. Blanks at the
// end of a label are cut. The type is returned whole, as 10025, since splitting it is left to
// Param_Line_Def.
TEST_F(ParamLinesDb, PromptsAreReadByDefinitionAndOperation)
{
    env.Exec_Raw(u"insert into ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL, TBP_DEFAULT, TBP_PARAM_TYPE,"
                 " TBP_SEL_SQL, TBP_SEL_STR_CODE) values"
                 " (50, 1, 'Order  ', '7', 1, '', ''), (50, 0, 'Site', '', 10025, 'select C, D from T', 'T'),"
                 " (51, 0, 'Other', '', 4, '', '');"
                 "insert into ZU_BATCH_PARAM (BTP_ID, BTP_PARAM_NO, BTP_LABEL, BTP_DEFAULT, BTP_PARAM_TYPE)"
                 " values (9, 0, 'Send', 'T', 13);"_s);
    const std::vector<TParam_Prompt> prompts = Read_Tbl_Param_Prompts(50);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].Param_No, 0);
    EXPECT_EQ(prompts[0].Param_Type, 10025);
    EXPECT_EQ(prompts[0].Sel_Sql, u"select C, D from T"_s);
    EXPECT_EQ(prompts[0].Sel_Str_Code, u"T"_s);
    EXPECT_EQ(prompts[1].Label, u"Order"_s);
    EXPECT_EQ(prompts[1].Default, u"7"_s);

    // Batch prompts are looked up by operation number in a table of their own. An operation
    // without rows gives an empty list, not an error.
    const std::vector<TParam_Prompt> batch = Read_Batch_Param_Prompts(9);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].Label, u"Send"_s);
    EXPECT_EQ(batch[0].Param_Type, 13);
    EXPECT_TRUE(Read_Batch_Param_Prompts(10).empty());
}

// Asking for periods takes two conditions: the definition has no kind, and its table is
// ZU_TOTAL_RES in upper or lower case. Definition 60 meets both, 61 has a kind, and 62 names
// another table. Number 63 is not defined at all and must answer no rather than fail.
TEST_F(ParamLinesDb, OnlyAKindlessDefinitionOverTheTotalsTableAsksForPeriods)
{
    TDictionary_Builder dict;
    dict.Table({.id = 60, .name = u"zu_total_res"_s, .description = u"Monthly totals"_s});
    dict.Table({.id = 61, .name = u"ZU_TOTAL_RES"_s, .kind_id = 2});
    dict.Table({.id = 62, .name = u"ZU_ORDERS"_s});
    const TTbl_Param_Head totals = Read_Tbl_Param_Head(60);
    EXPECT_TRUE(totals.Periods);
    EXPECT_EQ(totals.Description, u"Monthly totals"_s);
    EXPECT_FALSE(Read_Tbl_Param_Head(61).Periods);
    EXPECT_FALSE(Read_Tbl_Param_Head(62).Periods);
    EXPECT_FALSE(Read_Tbl_Param_Head(63).Periods);
}

// The time of day of the start is dropped, so 15 January 2025 09:30 begins at day 45672. Each
// period ends 0.00001 of a day, just under a second, before the same day of the next month: 45703
// - 0.00001 is 45702.99999.
TEST(ParamPeriods, MonthlyPeriodsSteppedByAMonthEndTheDayBeforeTheNext)
{
    const std::vector<TPeriod> rows = Period_Rows(
        {.Start = Encode_Date_Time(2025, 1, 15, 9, 30, 0), .Steps = 3, .Step_Months = 1, .Period_Months = 1});
    ASSERT_EQ(rows.size(), 3u);
    // The starts are 31 and then 28 days apart, which shows that calendar months are added and not
    // a fixed number of days.
    const double want[3][2] = {{45672, 45702.99999}, {45703, 45730.99999}, {45731, 45761.99999}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i].Step, i + 1);
        EXPECT_DOUBLE_EQ(rows[i].From, want[i][0]) << i;
        EXPECT_NEAR(rows[i].Until, want[i][1], 1e-9) << i;
    }
}

// The step and the length are independent. With a step of one week and a length of two, the
// periods overlap: the first covers days 0 to 14 from the start, the second days 7 to 21.
TEST(ParamPeriods, WeeksCountSevenDaysAndNoStepsGiveNothing)
{
    const TDateTime start = Encode_Date(2025, 1, 15);
    const std::vector<TPeriod> rows =
        Period_Rows({.Start = start, .Steps = 2, .Step_Weeks = 1, .Period_Weeks = 2});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].Until, start + 14 - 0.00001, 1e-9);
    EXPECT_DOUBLE_EQ(rows[1].From, start + 7);
    EXPECT_NEAR(rows[1].Until, start + 21 - 0.00001, 1e-9);
    EXPECT_TRUE(Period_Rows({.Start = start, .Steps = 0, .Step_Months = 1, .Period_Months = 1}).empty());
    // A text that is not a number counts as 0, and blanks around a number are ignored.
    EXPECT_EQ(Period_Number(u"x"_s), 0);
    EXPECT_EQ(Period_Number(u" 3 "_s), 3);
}

// Returns each row of one owner as a single text, ordered by the first key, so that one comparison
// covers the whole row. The parts are the step, both dates, integer keys 2 to 5, the five text
// keys and one figure for the nine totals.
QStringList Owner_Rows(int owner)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_TOTAL_RES where TBS_OWNER = :O order by TBS_KEY1_INT"_s);
    q.ParamByName(u"O"_s).SetAsInteger(owner);
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next()) {
        // Five decimals are needed to see the 0.00001 by which a period ends early. The default of
        // six significant digits would round 45702.99999 to 45703.
        QStringList r{QString::number(q.FieldByName(u"TBS_KEY1_INT"_s).AsInteger()),
                      QString::number(q.FieldByName(u"TBS_FROM_DATE"_s).AsFloat(), 'f', 5),
                      QString::number(q.FieldByName(u"TBS_UNTIL_DATE"_s).AsFloat(), 'f', 5)};
        for (int k = 2; k <= 5; ++k) r << QString::number(q.FieldByName(u"TBS_KEY%1_INT"_s.arg(k)).AsInteger());
        for (int k = 1; k <= 5; ++k) r << q.FieldByName(u"TBS_KEY%1_STR"_s.arg(k)).AsString();
        double totals = 0;
        // Absolute values keep a positive and a negative total from cancelling out, so a sum of 0
        // means that each total is zero.
        for (int t = 1; t <= 9; ++t) totals += std::abs(q.FieldByName(u"TBS_TOTAL_%1"_s.arg(t)).AsFloat());
        r << QString::number(totals);
        rows << r.join(u'|');
    }
    return rows;
}

// The current user's old rows are replaced by the new ones under a single commit: row 99 of owner
// 4 is gone afterwards, while the row of owner 8 stays.
TEST_F(ParamLinesDb, PeriodsReplaceTheUsersRowsInOneTransaction)
{
    env.Exec_Raw(u"insert into ZU_TOTAL_RES (TBS_OWNER, TBS_KEY1_INT, TBS_TOTAL_1) values (4, 99, 5), (8, 1, 5);"_s);
    Current_User = 4;
    // The counter is created after the setup insert, so that insert does not add to the count.
    const TCommit_Counter commits(env);
    Generate_Periods({.Start = Encode_Date(2025, 1, 15), .Steps = 3, .Step_Months = 1, .Period_Months = 1});
    EXPECT_EQ(commits.Count(), 1);
    EXPECT_EQ(Owner_Rows(4), (QStringList{u"1|45672.00000|45702.99999|0|0|0|0||||||0"_s,
                                          u"2|45703.00000|45730.99999|0|0|0|0||||||0"_s,
                                          u"3|45731.00000|45761.99999|0|0|0|0||||||0"_s}));
    EXPECT_EQ(Owner_Rows(8).size(), 1);
}

// The trigger lets the first new row in and aborts on the second, so the failure comes when the
// work is already under way. The exception must reach the caller, and row 99 must still be there
// with no new row beside it.
TEST_F(ParamLinesDb, AFailedInsertLeavesTheUsersEarlierRows)
{
    env.Exec_Raw(u"insert into ZU_TOTAL_RES (TBS_OWNER, TBS_KEY1_INT, TBS_TOTAL_1) values (4, 99, 5);"
                 "create trigger NO_SECOND before insert on ZU_TOTAL_RES when new.TBS_KEY1_INT = 2"
                 " begin select raise(abort, 'refused'); end;"_s);
    Current_User = 4;
    EXPECT_ANY_THROW(Generate_Periods({.Start = Encode_Date(2025, 1, 15), .Steps = 3, .Step_Months = 1}));
    ASSERT_EQ(Owner_Rows(4).size(), 1);
    EXPECT_TRUE(Owner_Rows(4)[0].startsWith(u"99|"_s));
}

// With no steps the earlier rows are not even deleted. The row belongs to owner 0, the user number
// the fixture leaves behind, so a delete for the current user would remove it.
TEST_F(ParamLinesDb, NoStepsWriteNothing)
{
    env.Exec_Raw(u"insert into ZU_TOTAL_RES (TBS_OWNER, TBS_KEY1_INT) values (0, 99);"_s);
    Generate_Periods({.Start = Encode_Date(2025, 1, 15), .Steps = 0, .Step_Months = 1, .Period_Months = 1});
    EXPECT_EQ(Owner_Rows(0).size(), 1);
}

}  // namespace
