/*
 * Checks how a range entry line gets its starting values and how the finished lines become a
 * filter. A stored code is turned into a period of the clock, and Range_Line_Start places the
 * matching bounds, texts or radio choice in a line; Join_Range_Lines then builds the condition
 * from such lines. The date tests depend on the fixture's manual clock, because the rules receive
 * a code but no date. The geometry tests need neither clock nor database.
 */
#include "reports/rules/frm_select_range_rules.h"

#include "tests/reports/runs/report_run_fixture.h"

#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// 12 March 2025 14:30: day 45728, time 0.6041666...
class RangeEntryRules : public ::testing::Test {
protected:
    // Googletest builds a new fixture for each test, so a test that sets another time does not
    // affect the others.
    TManual_Clock clock_{Encode_Date_Time(2025, 3, 12, 14, 30, 0)};
    const TDateTime today_ = 45728;
    const TDateTime time_now_ = 14.5 / 24;
};

// Code 1 covers the clock's month, 1 to 31 March (45717 to 45747), and code 2 its year, 45658 to
// 46022. Code 3 ignores the clock and runs from 1 January 2000 to 31 December 2049. Code 7 gives
// the current day and time at both ends but leaves the combined date-time bounds at 0.
TEST_F(RangeEntryRules, EachDateCodeStartsOnItsPeriodOfTheClock)
{
    struct {
        QString code;
        TRange_Date_Start want;
    } cases[] = {
        {.code = u"0"_s, .want = {.Date_Min = today_, .Date_Max = today_, .Time_Min = 0,
                                  .Time_Max = time_now_, .Date_Time_Min = today_,
                                  .Date_Time_Max = today_}},
        {.code = u"1"_s, .want = {.Date_Min = 45717, .Date_Max = 45747, .Time_Min = 0,
                                  .Time_Max = 0.99999, .Date_Time_Min = 45717,
                                  .Date_Time_Max = 45747}},
        {.code = u"2"_s, .want = {.Date_Min = 45658, .Date_Max = 46022, .Time_Min = 0,
                                  .Time_Max = 0.99999, .Date_Time_Min = 45658,
                                  .Date_Time_Max = 46022}},
        {.code = u"3"_s, .want = {.Date_Min = 36526, .Date_Max = 54788, .Time_Min = 0,
                                  .Time_Max = 0, .Date_Time_Min = 36526, .Date_Time_Max = 54788}},
        {.code = u"7"_s, .want = {.Date_Min = today_, .Date_Max = today_, .Time_Min = time_now_,
                                  .Time_Max = time_now_, .Date_Time_Min = 0, .Date_Time_Max = 0}},
        // unreadable counts as code 0
        {.code = u"NOW"_s, .want = {.Date_Min = today_, .Date_Max = today_, .Time_Min = 0,
                                    .Time_Max = time_now_, .Date_Time_Min = today_,
                                    .Date_Time_Max = today_}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const TRange_Date_Start got = Range_Date_Start(Range_Date_Code(c.code));
        EXPECT_DOUBLE_EQ(got.Date_Min, c.want.Date_Min);
        EXPECT_DOUBLE_EQ(got.Date_Max, c.want.Date_Max);
        // Times get a tolerance because a fraction taken from a date-time near 45728 has fewer
        // exact digits than 14.5 / 24 computed directly; whole days compare exactly.
        EXPECT_NEAR(got.Time_Min, c.want.Time_Min, 1e-9);
        EXPECT_NEAR(got.Time_Max, c.want.Time_Max, 1e-9);
        EXPECT_DOUBLE_EQ(got.Date_Time_Min, c.want.Date_Time_Min);
        EXPECT_DOUBLE_EQ(got.Date_Time_Max, c.want.Date_Time_Max);
    }
}

// The end of December can't be found by just adding one to the month, as there is no month 13; the
// period must still end on 31 December of the same year.
TEST_F(RangeEntryRules, DecemberEndsOnTheLastDayOfTheYear)
{
    clock_.Set(Encode_Date_Time(2024, 12, 5, 8, 0, 0));
    const TRange_Date_Start got = Range_Date_Start(1);
    EXPECT_DOUBLE_EQ(got.Date_Min, Encode_Date(2024, 12, 1));
    EXPECT_DOUBLE_EQ(got.Date_Max, Encode_Date(2024, 12, 31));
}

// The tops fit 55 per OR line less 27.5: one line gives 27.5, rounded to 28, and two give 82.5,
// rounded to 82. Rounding halves away from zero would give 83 there. Without OR lines the top is
// negative.
TEST(RangeEntryGeometry, TheSeparatorLiesBelowTheOrLinesWithHalvesToEven)
{
    struct {
        int or_count;
        int want_top;
    } cases[] = {
        {.or_count = 0, .want_top = -28},
        {.or_count = 1, .want_top = 28},
        {.or_count = 2, .want_top = 82},
        {.or_count = 3, .want_top = 138},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Range_Separator_Top(c.or_count), c.want_top) << c.or_count << " OR lines";
}

TEST(RangeEntryGeometry, TwoOrAndThreeAndLinesStackAroundTheSeparator)
{
    std::vector<int> tops;
    for (int k = 0; k < 5; ++k)
        tops.push_back(Range_Line_Geometry(k, 600).Top);
    // Lines repeat every 55 from a top of 1. The separator's 82 falls after the tops of the two OR
    // lines, 1 and 56, and before 111, where the first AND line starts.
    EXPECT_EQ(tops, (std::vector<int>{1, 56, 111, 166, 221}));
    EXPECT_EQ(Range_Separator_Top(2), 82);

    const TRange_Line_Geometry g = Range_Line_Geometry(0, 600);
    EXPECT_EQ(g.Left, 5);
    EXPECT_EQ(g.Height, 52);
    // The width leaves the left margin of 5 free on both sides: 600 - 2 * 5 = 590.
    EXPECT_EQ(g.Width, 590);
    EXPECT_EQ(g.Side_Width, 260);
    EXPECT_EQ(g.Caption_Width, 127);
}

TEST_F(RangeEntryRules, ALineStartsOnTheValuesItsStoredFieldGives)
{
    // Expectations a row leaves out default to None, empty or 0 and are still compared, so each
    // row also proves that values meant for another field type stay untouched.
    struct {
        const char* name;
        TRange_Field_Row row;
        TRange_Radio want_radio = TRange_Radio::None;
        QString want_ed_min{}, want_ed_max{};
        QString want_select_min{}, want_select_max{};
        TDateTime want_dt_min = 0, want_dt_max = 0;
        TDateTime want_dtt_min = 0, want_dtt_max = 0;
    } cases[] = {
        {.name = "yes/no stored F,T starts on False",
         .row = {.Field_Name = u"IS_ACTIVE"_s, .Def_Min = u"F"_s, .Def_Max = u"T"_s, .Field_Type = 8},
         .want_radio = TRange_Radio::No},
        {.name = "yes/no stored T,F starts on All",
         .row = {.Field_Name = u"IS_ACTIVE"_s, .Def_Min = u"T"_s, .Def_Max = u"F"_s, .Field_Type = 13},
         .want_radio = TRange_Radio::All},
        {.name = "number shows its defaults",
         .row = {.Field_Name = u"CREDIT"_s, .Def_Min = u"0.00"_s, .Def_Max = u"9999.00"_s, .Field_Type = 2},
         .want_ed_min = u"0.00"_s, .want_ed_max = u"9999.00"_s},
        {.name = "code shows its default codes",
         .row = {.Field_Name = u"AREA"_s, .Def_Min = u"1"_s, .Def_Max = u"3"_s, .Field_Type = 7},
         .want_select_min = u"1"_s, .want_select_max = u"3"_s},
        {.name = "date 1,1 spans the month",
         .row = {.Field_Name = u"DOC_DATE"_s, .Def_Min = u"1"_s, .Def_Max = u"1"_s, .Field_Type = 3},
         .want_dt_min = 45717, .want_dt_max = 45747},
        {.name = "time 0,0 runs from midnight to now",
         .row = {.Field_Name = u"DOC_TIME"_s, .Def_Min = u"0"_s, .Def_Max = u"0"_s, .Field_Type = 11},
         .want_dt_min = 0, .want_dt_max = 14.5 / 24},
        {.name = "date and time 2,2 spans the year",
         .row = {.Field_Name = u"SENT_AT"_s, .Def_Min = u"2"_s, .Def_Max = u"2"_s, .Field_Type = 110},
         .want_dtt_min = 45658, .want_dtt_max = 46022},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Date defaults are codes, not dates: "1" as minimum takes the start of the month and "1"
        // as maximum its end. Type 11 puts times in Dt_Min and Dt_Max, while type 110 fills the
        // Dt_DateTime pair instead.
        const TRange_Line_Start s = Range_Line_Start(c.row, 1101);
        EXPECT_EQ(s.Line.GRP_RADIO, c.want_radio);
        EXPECT_EQ(s.Line.Ed_Min, c.want_ed_min);
        EXPECT_EQ(s.Line.Ed_Max, c.want_ed_max);
        EXPECT_EQ(s.Line.Select_Min, c.want_select_min);
        EXPECT_EQ(s.Line.Select_Max, c.want_select_max);
        EXPECT_NEAR(s.Line.Dt_Min, c.want_dt_min, 1e-9);
        EXPECT_NEAR(s.Line.Dt_Max, c.want_dt_max, 1e-9);
        EXPECT_DOUBLE_EQ(s.Line.Dt_DateTime_Min, c.want_dtt_min);
        EXPECT_DOUBLE_EQ(s.Line.Dt_DateTime_Max, c.want_dtt_max);
        // The stored defaults are also kept as raw text, so a date line still has its code "1" in
        // Min next to the computed day in Dt_Min.
        EXPECT_EQ(s.Line.Min, c.row.Def_Min);
        EXPECT_EQ(s.Line.Max, c.row.Def_Max);
    }
}

// "Go" writes numbers through the database's translation.
class RangeEntryGo : public TReport_Run_Test {};

// A disabled line still takes part in the filter: its defaults were already placed in the line at
// the start, so they apply although the user can't edit them.
TEST_F(RangeEntryGo, FieldsThatMayNotChangeStartDisabledAndGoUsesTheirDefaults)
{
    const TRange_Line_Start credit = Range_Line_Start(
        {.Field_Name = u"MAXIMUM_CREDIT"_s, .Field_Label = u"Credit"_s, .Op1 = u">="_s,
         .Op2 = u"<="_s, .Logical_Op = u"AND"_s, .Def_Min = u"10000"_s, .Def_Max = u"99999"_s,
         .Field_Type = 1, .May_Change = false},
        1101);
    const TRange_Line_Start active = Range_Line_Start(
        {.Field_Name = u"IS_ACTIVE"_s, .Field_Label = u"Active"_s, .Logical_Op = u"AND"_s,
         .Def_Min = u"T"_s, .Def_Max = u"T"_s, .Field_Type = 9, .May_Change = false,
         .Or_Group = true},
        1101);
    EXPECT_FALSE(credit.Enabled);
    EXPECT_FALSE(active.Enabled);
    // The stored "AND" gains a space on both sides, since it is placed directly between the two
    // bracketed comparisons.
    EXPECT_EQ(credit.Line.Str_logical_op, u" AND "_s);
    EXPECT_TRUE(active.Line.OR_AND);

    const TRange_Selection sel = Join_Range_Lines({credit.Line, active.Line}, false);
    EXPECT_TRUE(sel.Qbf_was_activated);
    // Number bounds are written without quotes and the yes/no value with them. The OR group gets
    // its own brackets and is joined by "And", so its condition narrows the result together with
    // the credit range.
    EXPECT_EQ(sel.Filter_Result,
              u"((MAXIMUM_CREDIT>=10000) AND (MAXIMUM_CREDIT<=99999)) And ((IS_ACTIVE='T'))"_s);
}

}  // namespace
