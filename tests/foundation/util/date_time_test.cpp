/*
 * These tests cover a date-time held as a floating-point number: whole days counted from
 * 1899-12-30, with the time of day as the fraction. They check encoding, period limits,
 * formatting, parsing, the exchange with QDateTime and the clock. Many results are compared as
 * text through Stamp, others as numbers or bit for bit. The manual clock and the time zone hold
 * only within the scope of their objects, whereas changes to Format_Settings() must be reset by
 * hand.
 */
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/format_settings.h"

#include "tests/support/time_zone_scope.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {
// Writes a value down to the millisecond, so expected results read as plain dates and a
// floating-point error far below a millisecond does not matter. Minutes are nn, as mm after a year
// means the month.
QString Stamp(TDateTime d)
{
    return Format_Date_Time(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), d);
}
}  // namespace

TEST(DateTime, EncodeDecodeAndDayNumbers)
{
    // Three fixed points of the day count: the origin is 0, and 1 January 1900 is two days later.
    EXPECT_DOUBLE_EQ(Encode_Date(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(Encode_Date(1900, 1, 1), 2);
    EXPECT_DOUBLE_EQ(Encode_Date(2025, 3, 5), 45721);
    // The last millisecond of a leap day: an error in rounding the fraction would carry into 1
    // March.
    const TDateTime dt = Encode_Date_Time(2024, 2, 29, 23, 59, 59, 999);
    int y, m, d, h, n, s, z;
    Decode_Date(dt, y, m, d);
    Decode_Time(dt, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2024, 2, 29, 23, 59, 59, 999}));
    TDateTime bad = 0;
    EXPECT_FALSE(Try_Encode_Date(2025, 2, 29, bad));
    EXPECT_TRUE(Try_Encode_Date(2024, 2, 29, bad));
    // Before 1899-12-30 the time still counts forward from midnight.
    Decode_Date(-1.25, y, m, d);
    // The whole part -1 is 29 December and the fraction 0.25 counts forward from its midnight,
    // giving 06:00. Treating the number as a plain sum would give 18:00 on the 28th.
    Decode_Time(-1.25, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1899, 12, 29, 6}));
}

TEST(DateTime, DayOfWeekStartsOnSunday)
{
    EXPECT_EQ(Day_Of_Week(Encode_Date(2025, 1, 12)), 1);  // Sunday
    EXPECT_EQ(Day_Of_Week(Encode_Date(2025, 1, 15)), 4);  // Wednesday
    EXPECT_EQ(Day_Of_Week(Encode_Date(2025, 1, 18)), 7);  // Saturday
    // Days before 1 January of year 1, which is day -693593. The remainder of a negative number is
    // negative in C++, so a plain modulo could leave the range 1 to 7; only that range is checked
    // here.
    for (TDateTime dt : {-693594.0, -693600.5, -1e7}) {
        const int d = Day_Of_Week(dt);
        EXPECT_TRUE(d >= 1 && d <= 7) << dt;
    }
}

TEST(DateTime, PeriodsOfAWednesdayInJanuary)
{
    const TDateTime d = Encode_Date_Time(2025, 1, 15, 10, 30, 0);
    EXPECT_EQ(Stamp(Begin_Of_Day(d)), "2025-01-15 00:00:00.000");
    // The end of a period is the midnight of its last day plus 0.99999 of a day: 0.99999 * 86400 =
    // 86399.136 seconds, hence the .136. It is not the last millisecond of the day.
    EXPECT_EQ(Stamp(End_Of_Day(d)), "2025-01-15 23:59:59.136");
    EXPECT_EQ(Stamp(Begin_Of_Week(d)), "2025-01-12 00:00:00.000");
    // The week starts on Sunday the 12th but ends on Friday the 17th, so Saturday lies outside the
    // range from begin to end.
    EXPECT_EQ(Stamp(End_Of_Week(d)), "2025-01-17 23:59:59.136");
    EXPECT_EQ(Stamp(Begin_Of_Month(d)), "2025-01-01 00:00:00.000");
    EXPECT_EQ(Stamp(End_Of_Month(d)), "2025-01-31 23:59:59.136");
    EXPECT_EQ(Stamp(Begin_Of_Year(d)), "2025-01-01 00:00:00.000");
    EXPECT_EQ(Stamp(End_Of_Year(d)), "2025-12-31 23:59:59.136");
    EXPECT_EQ(Two_Digit_Day(d), "15");
    EXPECT_EQ(Two_Digit_Month(d), "01");
    EXPECT_EQ(Two_Digit_Year(d), "25");
    EXPECT_EQ(Four_Digit_Year(d), "2025");
    EXPECT_EQ(Two_Digit_Hour(d), "10");
    EXPECT_EQ(Two_Digit_Minute(d), "30");
    EXPECT_EQ(Two_Digit_Second(d), "00");
}

TEST(DateTime, PeriodEdges)
{
    // A Sunday is its own week start; a Saturday's week ends before it.
    const TDateTime sunday = Encode_Date_Time(2025, 1, 12, 8, 0, 0);
    EXPECT_EQ(Stamp(Begin_Of_Week(sunday)), "2025-01-12 00:00:00.000");
    const TDateTime saturday = Encode_Date_Time(2025, 1, 18, 8, 0, 0);
    EXPECT_EQ(Stamp(Begin_Of_Week(saturday)), "2025-01-12 00:00:00.000");
    EXPECT_EQ(Stamp(End_Of_Week(saturday)), "2025-01-17 23:59:59.136");
    // 29 February and the last day of a month.
    const TDateTime leap = Encode_Date_Time(2024, 2, 29, 12, 0, 0);
    EXPECT_EQ(Stamp(End_Of_Month(leap)), "2024-02-29 23:59:59.136");
    EXPECT_EQ(Stamp(Begin_Of_Year(leap)), "2024-01-01 00:00:00.000");
    EXPECT_EQ(Stamp(End_Of_Year(leap)), "2024-12-31 23:59:59.136");
    const TDateTime march31 = Encode_Date(2025, 3, 31);
    EXPECT_DOUBLE_EQ(End_Of_Month(march31), march31 + 0.99999);
    EXPECT_EQ(Stamp(Begin_Of_Year(march31)), "2025-01-01 00:00:00.000");
    // A day that the target month lacks becomes that month's last day: 31 January goes to 28
    // February, and two months back to 30 November of the year before.
    EXPECT_EQ(Stamp(Inc_Month(Encode_Date(2025, 1, 31), 1)), "2025-02-28 00:00:00.000");
    EXPECT_EQ(Stamp(Inc_Month(Encode_Date(2025, 1, 31), -2)), "2024-11-30 00:00:00.000");
    // Across the day-number origin the time of day stays.
    EXPECT_EQ(Stamp(Inc_Month(0.25, -1)), "1899-11-30 06:00:00.000");
}

TEST(DateTime, FormatPatterns)
{
    const TDateTime d = Encode_Date_Time(2025, 3, 5, 7, 8, 9, 45);
    // An m right after an hour means minutes: "h:m" gives 7:8 although the month is 3. Quoted text
    // is copied as it is, and ddddd stands for the short date format.
    struct { const char* pattern; const char* text; } cases[] = {
        {"dd/mm/yyyy", "05/03/2025"}, {"d/m/yy", "5/3/25"}, {"hh:nn:ss", "07:08:09"},
        {"h:m", "7:8"}, {"yyyymmdd", "20250305"}, {"ddd dddd", "Wed Wednesday"},
        {"mmm mmmm", "Mar March"}, {"hh:nn am/pm", "07:08 am"}, {"'at' hh", "at 07"},
        {"z zzz", "45 045"}, {"ddddd", "05/03/2025"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format_Date_Time(QString::fromLatin1(c.pattern), d), QString::fromLatin1(c.text)) << c.pattern;
    // The slash in a pattern stands for the date separator, so changing this one setting turns
    // 05/03/2025 into 05.03.2025 without touching the format.
    Format_Settings().DateSeparator = '.';
    EXPECT_EQ(Date_To_Str(d), "05.03.2025");
    Reset_Format_Settings();
}

TEST(DateTime, ParsingFollowsTheShortDateFormat)
{
    // Today is held at 1 June 2025, so the two-digit years below do not depend on the day the test
    // runs: 30 must read as 2030 and 80 as 1980.
    TManual_Clock clock(Encode_Date(2025, 6, 1));
    TDateTime r = 0;
    ASSERT_TRUE(Try_Str_To_Date(QStringLiteral("05/03/2025"), r));
    EXPECT_DOUBLE_EQ(r, Encode_Date(2025, 3, 5));
    ASSERT_TRUE(Try_Str_To_Date(QStringLiteral("5/3/30"), r));
    EXPECT_EQ(Year_Of(r), 2030);
    ASSERT_TRUE(Try_Str_To_Date(QStringLiteral("5/3/80"), r));
    EXPECT_EQ(Year_Of(r), 1980);
    ASSERT_TRUE(Try_Str_To_Date_Time(QStringLiteral("05/03/2025 07:08:09"), r));
    EXPECT_EQ(Stamp(r), "2025-03-05 07:08:09.000");
    // A day the month does not have is refused, not carried over into March.
    EXPECT_FALSE(Try_Str_To_Date(QStringLiteral("31/02/2025"), r));
    EXPECT_FALSE(Try_Str_To_Date(QStringLiteral("abc"), r));
    EXPECT_FALSE(Try_Str_To_Date_Time(QString(), r));
    // Format and separator are changed together, since the text parsed next has both a different
    // order of fields and a dash between them.
    Format_Settings().ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    Format_Settings().DateSeparator = '-';
    ASSERT_TRUE(Try_Str_To_Date(QStringLiteral("2025-03-05"), r));
    EXPECT_DOUBLE_EQ(r, Encode_Date(2025, 3, 5));
    Reset_Format_Settings();
}

// Hours that the local clocks skip in spring, and an ordinary hour.
TEST(DateTime, QDateTimeConversionsKeepTheFieldsInAnyTimeZone)
{
    struct TCase {
        const char* zone;
        int year, month, day, hour, minute;
    };
    // In Jerusalem the clock goes from 02:00 to 03:00 on that day, so 02:30 never occurs; in
    // Santiago the skipped hour starts at midnight, which takes away the very start of the day.
    const TCase cases[] = {
        {.zone = "Asia/Jerusalem", .year = 2025, .month = 3, .day = 28, .hour = 2, .minute = 30},
        {.zone = "America/Santiago", .year = 2024, .month = 9, .day = 8, .hour = 0, .minute = 0},
        {.zone = "Asia/Jerusalem", .year = 2025, .month = 7, .day = 1, .hour = 12, .minute = 5},
    };
    for (const TCase& c : cases) {
        // The zone must be in force before any QDateTime is built, and it ends with this turn of
        // the loop.
        TTime_Zone_Scope zone(c.zone);
        const TDateTime value = Encode_Date_Time(c.year, c.month, c.day, c.hour, c.minute, 7, 250);
        // Both validity and unchanged fields are required, because local time inside a gap is
        // either invalid or moved by an hour.
        const QDateTime q = To_QDateTime(value);
        EXPECT_TRUE(q.isValid()) << c.zone << ' ' << Stamp(value).toStdString();
        EXPECT_EQ(q.date(), QDate(c.year, c.month, c.day)) << c.zone;
        EXPECT_EQ(q.time(), QTime(c.hour, c.minute, 7, 250)) << c.zone;
        EXPECT_EQ(Stamp(From_QDateTime(q)), Stamp(value)) << c.zone;
        // As a driver builds it: local time, no valid moment inside the gap.
        const QDateTime local(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, 7, 250));
        EXPECT_EQ(Stamp(From_QDateTime(local)), Stamp(value)) << c.zone;
    }
}

TEST(Clock, ManualClockReplacesNowUntilItEnds)
{
    {
        // The inner block ends the manual clock before the last check, which relies on the real
        // time being back.
        TManual_Clock clock(Encode_Date_Time(2025, 1, 1, 12, 0, 0));
        EXPECT_DOUBLE_EQ(Now(), Encode_Date_Time(2025, 1, 1, 12, 0, 0));
        clock.Advance_Secs(90);
        EXPECT_EQ(Stamp(Now()), "2025-01-01 12:01:30.000");
        // Date() follows the manual clock too and drops the time of day.
        EXPECT_DOUBLE_EQ(Date(), Encode_Date(2025, 1, 1));
    }
    // Holds only on a machine whose own clock is past 1 January 2026.
    EXPECT_GT(Now(), Encode_Date(2026, 1, 1));
}

// The system time is local time in the zone in force, also right after the zone changed.
TEST(Clock, SystemTimeIsLocalTimeOfTheZoneInForce)
{
    // In these POSIX zone texts the sign counts westward: XST-5 is five hours ahead of UTC and
    // YST+3:30 three and a half behind. UTC0 comes back at the end to catch an offset kept from
    // the zone before it.
    for (const char* zone : {"UTC0", "XST-5", "YST+3:30", "UTC0"}) {
        TTime_Zone_Scope scope(zone);
        const TDateTime ours = System_Now();
        const TDateTime qt = From_QDateTime(QDateTime::currentDateTime());
        // The two clocks are read one after the other, so two seconds of difference are allowed;
        // an offset from the wrong zone would be hours off.
        EXPECT_NEAR(ours, qt, 2.0 / Secs_Per_Day) << zone;
    }
}

// The system time's date-time of local milliseconds is, bit for bit, what the fields of the
// QDateTime of those milliseconds give: at the ends of days, around the changes of summer
// time in several zones, before 1970 and before 1899-12-30.
TEST(Clock, LocalMillisecondsGiveTheDateTimeOfTheirFields)
{
    const auto utc = [](int y, int mo, int d, int h, int n, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, n, s, ms), Qt::UTC).toMSecsSinceEpoch();
    };
    struct TCase {
        const char* zone;
        qint64 utc_ms;
    };
    // Most rows come in pairs, one millisecond before a change and the moment of it. Lord Howe
    // shifts by only half an hour, and Kathmandu, at 5:45 ahead, reaches midnight at 18:15 UTC.
    // The rows on 29 December 1899 have negative day numbers with a time that still counts
    // forward.
    const TCase cases[] = {
        {"UTC0", utc(2025, 3, 5, 23, 59, 59, 999)},
        {"UTC0", utc(2025, 3, 6, 0, 0, 0, 0)},
        {"UTC0", utc(2024, 2, 29, 12, 0, 0, 1)},
        {"UTC0", utc(1970, 1, 1, 0, 0, 0, 0)},
        {"UTC0", utc(1969, 12, 31, 23, 59, 59, 999)},
        {"UTC0", utc(1899, 12, 30, 0, 0, 0, 0)},
        {"UTC0", utc(1899, 12, 29, 23, 59, 59, 999)},
        {"UTC0", utc(1899, 12, 29, 12, 0, 0, 0)},
        {"UTC0", utc(1, 1, 1, 0, 0, 0, 0)},
        {"UTC0", utc(9999, 12, 31, 23, 59, 59, 999)},
        {"Europe/Berlin", utc(2025, 3, 30, 0, 59, 59, 999)},
        {"Europe/Berlin", utc(2025, 3, 30, 1, 0, 0, 0)},
        {"Europe/Berlin", utc(2025, 10, 26, 0, 59, 59, 999)},
        {"Europe/Berlin", utc(2025, 10, 26, 1, 0, 0, 0)},
        {"Europe/Berlin", utc(2025, 12, 31, 22, 59, 59, 999)},
        {"Europe/Berlin", utc(2025, 12, 31, 23, 0, 0, 0)},
        {"Asia/Jerusalem", utc(2025, 3, 27, 23, 59, 59, 999)},
        {"Asia/Jerusalem", utc(2025, 3, 28, 0, 0, 0, 0)},
        {"Asia/Jerusalem", utc(2025, 10, 25, 22, 59, 59, 999)},
        {"Asia/Jerusalem", utc(2025, 10, 25, 23, 0, 0, 0)},
        {"America/New_York", utc(2025, 11, 2, 5, 59, 59, 999)},
        {"America/New_York", utc(2025, 11, 2, 6, 0, 0, 0)},
        {"America/New_York", utc(2026, 1, 1, 4, 59, 59, 999)},
        {"America/New_York", utc(2026, 1, 1, 5, 0, 0, 0)},
        {"Australia/Lord_Howe", utc(2025, 4, 5, 14, 59, 59, 999)},
        {"Australia/Lord_Howe", utc(2025, 4, 5, 15, 0, 0, 0)},
        {"Asia/Kathmandu", utc(2025, 7, 1, 18, 14, 59, 999)},
        {"Asia/Kathmandu", utc(2025, 7, 1, 18, 15, 0, 0)},
    };
    for (const TCase& c : cases) {
        TTime_Zone_Scope zone(c.zone);
        // offsetFromUtc gives seconds for that very moment, summer time included. For Kathmandu
        // 20700 seconds become 20700000 ms, which takes 18:15 UTC to 00:00 of the next day.
        const qint64 local_ms =
            c.utc_ms + qint64(QDateTime::fromMSecsSinceEpoch(c.utc_ms).offsetFromUtc()) * 1000;
        // The milliseconds already include the offset, so they are read as UTC; reading them as
        // local time would add it twice.
        const TDateTime fields = From_QDateTime(QDateTime::fromMSecsSinceEpoch(local_ms, Qt::UTC));
        const TDateTime ours = Local_Ms_To_Date_Time(local_ms);
        // Comparing bits demands the same double, not one that merely prints alike.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ours), std::bit_cast<std::uint64_t>(fields))
            << c.zone << ' ' << Stamp(fields).toStdString() << ' ' << ours << ' ' << fields;
    }
}
