/*
 * Converts between calendar fields, text and moments held as days since 1899-12-30 in a double.
 * Decoding goes through Split, which rounds to whole milliseconds before Days_To_Date turns the
 * day count into a date; encoding checks ranges first, in a Try_ form that answers false and a
 * raising form built on it. Formatting walks a pattern with a TFormat_Run and calls itself for
 * patterns taken from the format settings; parsing takes field order and separators from the same
 * settings. Before 1899-12-30 the day is negative but the time still counts forward, so joining
 * them subtracts the time.
 */
#include "date_time.h"

#include "clock.h"
#include "conversions.h"
#include "drx_error.h"
#include "format_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>

namespace {

constexpr int64_t Ms_Per_Day = 86400000;

// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int64_t Date_Delta = 693594;

// Month and day names are fixed English, whatever the format settings say. Index 0 is January here
// and Sunday in the day tables, so callers subtract 1 from the month or from Day_Of_Week.
const char* const Short_Month_Names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const Long_Month_Names[12] = {"January", "February", "March",     "April",
                                          "May",     "June",     "July",      "August",
                                          "September", "October", "November", "December"};
const char* const Short_Day_Names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const Long_Day_Names[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};

// Whole days (from 0001-01-01 as day 1) and milliseconds of the day, as the platform splits them.
void Split(TDateTime dt, int64_t& days, int64_t& ms)
{
    // Rounding to whole milliseconds absorbs the binary error of the fraction and can carry into
    // the next day: 0.9999999999 gives 86400000, which is day 1 at 00:00 and not day 0 at
    // 23:59:59.999.
    const int64_t total = std::llround(dt * MSecs_Per_Day);
    days = Date_Delta + total / Ms_Per_Day;
    // The division above truncates toward zero and the remainder loses its sign, so -1.25 is one
    // day before 1899-12-30 at 06:00, not two days before at 18:00.
    ms = std::llabs(total % Ms_Per_Day);
}

// Peels off 400-, 100-, 4- and 1-year blocks from the zero-based day count, then walks the months.
// Day counts below 1 lie before year 1 and give 0/0/0, which Try_Encode_Date rejects.
void Days_To_Date(int64_t days, int& year, int& month, int& day)
{
    if (days <= 0) {
        year = month = day = 0;
        return;
    }
    constexpr int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    int64_t t = days - 1;
    int64_t y = 1;
    while (t >= D400) { t -= D400; y += 400; }
    int64_t i = t / D100;
    int64_t d = t % D100;
    // The last day of a 400-year block divides into a fifth century. For 0400-12-31, t is 146096,
    // so i is 4 and d is 0; stepping back gives i 3 and d 36524, still inside year 400.
    if (i == 4) { --i; d += D100; }
    y += i * 100;
    i = d / D4;
    d = d % D4;
    y += i * 4;
    i = d / D1;
    d = d % D1;
    // The same correction for 31 December of a leap year: day 1460 of a four-year block would
    // start a fifth year, so it becomes day 365 (zero-based) of the fourth.
    if (i == 4) { --i; d += D1; }
    y += i;
    year = static_cast<int>(y);
    int m = 1;
    while (true) {
        const int len = Days_In_Month(year, m);
        if (d < len) break;
        d -= len;
        ++m;
    }
    month = m;
    day = static_cast<int>(d) + 1;
}

QString Two(int v)
{
    return QString::number(v).rightJustified(2, '0');
}

}  // namespace

TDateTime Date()
{
    return std::trunc(Now());
}

bool Is_Leap_Year(int year)
{
    return (year % 4 == 0) && ((year % 100 != 0) || (year % 400 == 0));
}

// A month outside 1..12 has 0 days; Inc_Month can pass such a month and relies on the encoding
// after it to raise.
int Days_In_Month(int year, int month)
{
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return (month == 2 && Is_Leap_Year(year)) ? 29 : len[month - 1];
}

// Leaves result untouched when it answers false.
bool Try_Encode_Date(int year, int month, int day, TDateTime& result)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > Days_In_Month(year, month))
        return false;
    int64_t days = day;
    for (int m = 1; m < month; ++m) days += Days_In_Month(year, m);
    const int64_t y = year - 1;
    // Days of the full years before this one, with their leap days. For 1900-01-01, y is 1899:
    // 693135 + 474 - 18 + 4 plus day 1 is 693596, and less Date_Delta that is 2.
    days += y * 365 + y / 4 - y / 100 + y / 400;
    result = static_cast<double>(days - Date_Delta);
    return true;
}

bool Try_Encode_Time(int hour, int min, int sec, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
        msec > 999)
        return false;
    result = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecs_Per_Day;
    return true;
}

TDateTime Encode_Date(int year, int month, int day)
{
    TDateTime r = 0;
    if (!Try_Encode_Date(year, month, day, r))
        throw EDrxError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

TDateTime Encode_Time(int hour, int min, int sec, int msec)
{
    TDateTime r = 0;
    if (!Try_Encode_Time(hour, min, sec, msec, r))
        throw EDrxError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

TDateTime Encode_Date_Time(int year, int month, int day, int hour, int min, int sec, int msec)
{
    const TDateTime d = Encode_Date(year, month, day);
    const TDateTime t = Encode_Time(hour, min, sec, msec);
    // The time moves away from zero on negative days, as Split expects: 1899-12-29 06:00 is -1 -
    // 0.25 = -1.25.
    return d >= 0 ? d + t : d - t;
}

void Decode_Date(TDateTime dt, int& year, int& month, int& day)
{
    int64_t days = 0, ms = 0;
    Split(dt, days, ms);
    Days_To_Date(days, year, month, day);
}

void Decode_Time(TDateTime dt, int& hour, int& min, int& sec, int& msec)
{
    int64_t days = 0, ms = 0;
    Split(dt, days, ms);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

// Truncates without the millisecond rounding of Split, so a moment a fraction of a millisecond
// before midnight keeps its old day here while Decode_Date already gives the next one.
int Day_Number(TDateTime dt)
{
    return static_cast<int>(std::trunc(dt));
}

int Day_Of_Week(TDateTime dt)
{
    int64_t days = 0, ms = 0;
    Split(dt, days, ms);
    // Day 1 (0001-01-01) is a Monday and gives 2; 1899-12-30 is day 693594, remainder 6, and gives
    // 7, Saturday.
    return static_cast<int>((days % 7 + 7) % 7) + 1;  // 1..7 also for moments before year 1
}

int Year_Of(TDateTime dt)
{
    int y, m, d;
    Decode_Date(dt, y, m, d);
    return y;
}

int Month_Of(TDateTime dt)
{
    int y, m, d;
    Decode_Date(dt, y, m, d);
    return m;
}

int Day_Of(TDateTime dt)
{
    int y, m, d;
    Decode_Date(dt, y, m, d);
    return d;
}

TDateTime Time_Of(TDateTime dt)
{
    return std::fabs(dt - std::trunc(dt));
}

// Goes through the decoded fields, so the result is rounded to whole milliseconds. Raises
// EDrxError when the target falls outside years 1 to 9999.
TDateTime Inc_Month(TDateTime dt, int months)
{
    int y, m, d, h, n, sec, z;
    Decode_Date(dt, y, m, d);
    Decode_Time(dt, h, n, sec, z);
    // Months counted from zero across years, so that division and remainder give year and month
    // back: November 2023 plus 3 is 24276 + 10 + 3 = 24289, year 2024 and month 2.
    const int total = y * 12 + (m - 1) + months;
    y = total / 12;
    m = total % 12 + 1;
    // 31 January plus one month becomes 28 or 29 February; without the clipping the encoding would
    // raise.
    d = std::min(d, Days_In_Month(y, m));
    return Encode_Date_Time(y, m, d, h, n, sec, z);
}

TDateTime Begin_Of_Day(TDateTime d) { return std::trunc(d); }
// 0.00001 day is 0.864 s, so the end reads 23:59:59.136.
TDateTime End_Of_Day(TDateTime d) { return std::trunc(d + 1) - 0.00001; }
TDateTime Begin_Of_Week(TDateTime d) { return std::trunc(d - Day_Of_Week(d) + 1); }
TDateTime End_Of_Week(TDateTime d) { return std::trunc(d - Day_Of_Week(d) + 7) - 0.00001; }
TDateTime Begin_Of_Month(TDateTime d) { return std::trunc(d - Day_Of(d) + 1); }

TDateTime End_Of_Month(TDateTime d)
{
    const TDateTime m = Inc_Month(d, 1);
    // Stepping back by the day of m itself, already clipped, lands on the last day of d's month:
    // 31 January goes to 28 February, and 28 days back is 31 January again.
    return std::trunc(m - Day_Of(m)) + 0.99999;
}

TDateTime Begin_Of_Year(TDateTime d)
{
    // January has 31 days, so the shift clips nothing and the day of d can still be used to step
    // back to the 1st.
    const TDateTime j = Inc_Month(d, 1 - Month_Of(d));
    return std::trunc(j - Day_Of(d) + 1);
}

TDateTime End_Of_Year(TDateTime d)
{
    // 13 minus the month leads to January of the next year, again without clipping; a date in year
    // 9999 therefore raises.
    const TDateTime k = Inc_Month(d, 13 - Month_Of(d));
    return std::trunc(k - Day_Of(d) + 1) - 0.00001;
}

QString Two_Digit_Day(TDateTime d) { return Two(Day_Of(d)); }
QString Two_Digit_Month(TDateTime d) { return Two(Month_Of(d)); }
QString Two_Digit_Year(TDateTime d) { return Two(Year_Of(d) % 100); }
QString Four_Digit_Year(TDateTime d) { return QString::number(Year_Of(d)).rightJustified(4, '0'); }

QString Two_Digit_Hour(TDateTime d)
{
    int h, n, s, z;
    Decode_Time(d, h, n, s, z);
    return Two(h);
}

QString Two_Digit_Minute(TDateTime d)
{
    int h, n, s, z;
    Decode_Time(d, h, n, s, z);
    return Two(n);
}

QString Two_Digit_Second(TDateTime d)
{
    int h, n, s, z;
    Decode_Time(d, h, n, s, z);
    return Two(s);
}

QDateTime To_QDateTime(TDateTime dt)
{
    int y, m, d, h, n, s, z;
    Decode_Date(dt, y, m, d);
    Decode_Time(dt, h, n, s, z);
    return QDateTime(QDate(y, m, d), QTime(h, n, s, z), Qt::UTC);
}

TDateTime From_QDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    // An invalid time counts as midnight; an invalid date has year 0 and makes Encode_Date raise.
    const QTime t = dt.time().isValid() ? dt.time() : QTime(0, 0);
    TDateTime r = Encode_Date(d.year(), d.month(), d.day());
    const TDateTime tt = Encode_Time(t.hour(), t.minute(), t.second(), t.msec());
    return r >= 0 ? r + tt : r - tt;
}

// ---- formatting ----

namespace {

// Declared ahead because the run's parts call it for nested formats, and it in turn drives the
// run.
void Append_Format(QString& out, const QString& pattern, TDateTime dt, int depth);

bool Starts_With_CI(const QString& s, int pos, const char* what)
{
    return s.mid(pos, static_cast<int>(strlen(what))).compare(QLatin1String(what),
                                                              Qt::CaseInsensitive) == 0;
}

// An "h" with an am/pm part anywhere in the pattern uses the 12-hour clock.
bool Has_Am_Pm(const QString& pattern)
{
    bool twelve = false;
    for (int i = 0; i < pattern.size(); ++i)
        if (Starts_With_CI(pattern, i, "am/pm") || Starts_With_CI(pattern, i, "a/p") ||
            Starts_With_CI(pattern, i, "ampm"))
            twelve = true;
    return twelve;
}

// One pattern being written: the decoded date-time and the position reached in the pattern.
struct TFormat_Run {
    QString& out;
    const QString& pattern;
    const TDateTime dt;
    const int depth;
    const TFormat_Settings& fs = Format_Settings();
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    int dow = 0;
    bool twelve = false;
    // Makes "m" mean minutes after an hour. Literals leave it alone, so the ":" in "hh:mm" does
    // not break the link; the minutes then clear it, and in "hh:mm dd/mm" the second "mm" is the
    // month.
    bool last_was_hour = false;
    int i = 0;

    TFormat_Run(QString& o, const QString& p, TDateTime d, int dp) : out(o), pattern(p), dt(d), depth(dp)
    {
        Decode_Date(dt, year, month, day);
        Decode_Time(dt, hour, min, sec, msec);
        dow = Day_Of_Week(dt);
        twelve = Has_Am_Pm(pattern);
    }

    // How many times the letter repeats from the position on, case aside.
    int Run_Length(QChar c) const
    {
        int k = i;
        while (k < pattern.size() && pattern[k].toLower() == c.toLower()) ++k;
        return k - i;
    }

    // Each part either writes its piece, moves i past it and answers true, or changes nothing and
    // answers false. The loop in Append_Format depends on this to come to an end.
    bool Literal_Part();
    bool Date_Part();
    bool Time_Part();
};

// Quoted text, the two separators and the am/pm markers.
bool TFormat_Run::Literal_Part()
{
    const QChar c = pattern[i];
    if (c == '"' || c == '\'') {
        int k = i + 1;
        while (k < pattern.size() && pattern[k] != c) ++k;
        out += pattern.mid(i + 1, k - i - 1);
        // Without a closing quote the rest of the pattern is literal and i ends one past its size,
        // which the loop's "<" allows for.
        i = k + 1;
        return true;
    }
    if (c == '/') { out += fs.DateSeparator; ++i; return true; }
    if (c == ':') { out += fs.TimeSeparator; ++i; return true; }
    if (Starts_With_CI(pattern, i, "am/pm")) {
        // The marker is copied from the pattern and keeps its case: "am/pm" writes "pm" where
        // "AM/PM" writes "PM". Taking it whole also keeps its "m" from being read as a month.
        out += hour < 12 ? pattern.mid(i, 2) : pattern.mid(i + 3, 2);
        i += 5;
        return true;
    }
    if (Starts_With_CI(pattern, i, "a/p")) {
        out += hour < 12 ? pattern.mid(i, 1) : pattern.mid(i + 2, 1);
        i += 3;
        return true;
    }
    if (Starts_With_CI(pattern, i, "ampm")) {
        out += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        i += 4;
        return true;
    }
    return false;
}

// Year, month (minutes right after an hour) and day.
bool TFormat_Run::Date_Part()
{
    const QChar c = pattern[i];
    const QChar lc = c.toLower();
    if (lc == 'y') {
        const int len = Run_Length(c);
        out += len <= 2 ? Two(year % 100) : QString::number(year).rightJustified(4, '0');
        i += len;
        last_was_hour = false;
        return true;
    }
    if (lc == 'm') {
        const int len = Run_Length(c);
        if (last_was_hour) {
            out += len == 1 ? QString::number(min) : Two(min);
        } else if (len == 1) {
            out += QString::number(month);
        } else if (len == 2) {
            out += Two(month);
        } else if (len == 3) {
            out += QLatin1String(Short_Month_Names[month - 1]);
        } else {
            out += QLatin1String(Long_Month_Names[month - 1]);
        }
        i += len;
        last_was_hour = false;
        return true;
    }
    if (lc == 'd') {
        const int len = Run_Length(c);
        if (len == 1) out += QString::number(day);
        else if (len == 2) out += Two(day);
        else if (len == 3) out += QLatin1String(Short_Day_Names[dow - 1]);
        else if (len == 4) out += QLatin1String(Long_Day_Names[dow - 1]);
        else if (len == 5) Append_Format(out, fs.ShortDateFormat, dt, depth + 1);
        else Append_Format(out, fs.LongDateFormat, dt, depth + 1);
        i += len;
        last_was_hour = false;
        return true;
    }
    return false;
}

// Hour, minute, second, millisecond and the time and date-time formats.
bool TFormat_Run::Time_Part()
{
    const QChar c = pattern[i];
    const QChar lc = c.toLower();
    if (lc == 'h') {
        const int len = Run_Length(c);
        int h = hour;
        if (twelve) {
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            h = hour % 12;
            if (h == 0) h = 12;
        }
        out += len == 1 ? QString::number(h) : Two(h);
        i += len;
        last_was_hour = true;
        return true;
    }
    if (lc == 'n') {
        const int len = Run_Length(c);
        out += len == 1 ? QString::number(min) : Two(min);
        i += len;
        last_was_hour = false;
        return true;
    }
    if (lc == 's') {
        const int len = Run_Length(c);
        out += len == 1 ? QString::number(sec) : Two(sec);
        i += len;
        last_was_hour = false;
        return true;
    }
    if (lc == 'z') {
        const int len = Run_Length(c);
        // Below three letters the milliseconds are not padded: 5 ms is "5" with "z" and "005" with
        // "zzz".
        out += len >= 3 ? QString::number(msec).rightJustified(3, '0') : QString::number(msec);
        i += len;
        return true;
    }
    if (lc == 't') {
        const int len = Run_Length(c);
        Append_Format(out, len == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, depth + 1);
        i += len;
        return true;
    }
    if (lc == 'c' && Run_Length(c) == 1) {
        Append_Format(out, fs.ShortDateFormat, dt, depth + 1);
        // Tests the raw fraction, not the rounded milliseconds, so a tiny remainder after midnight
        // still brings the time out.
        if (Time_Of(dt) != 0) {
            out += ' ';
            Append_Format(out, fs.LongTimeFormat, dt, depth + 1);
        }
        ++i;
        return true;
    }
    return false;
}

void Append_Format(QString& out, const QString& pattern, TDateTime dt, int depth)
{
    // Format settings may name themselves, such as a short date format holding "ddddd" or "c"; two
    // nested levels are written and deeper ones add nothing, which stops the recursion.
    if (depth > 2) return;
    TFormat_Run run(out, pattern, dt, depth);
    while (run.i < pattern.size()) {
        if (run.Literal_Part() || run.Date_Part() || run.Time_Part()) continue;
        out += pattern[run.i];
        ++run.i;
    }
}

// Years typed with three or more digits stand as they are, so "0005" is year 5. Shorter ones go
// into the hundred years starting at the current year minus the window: in 2024 with a window of
// 50 that is 1974, so 80 gives 1980 and 30 gives 2030. With a window of 0 they stay in the current
// century.
int Expand_Year(int y, int digits)
{
    if (digits > 2) return y;
    const int window = Format_Settings().TwoDigitYearCenturyWindow;
    const int current = Year_Of(Now());
    int century = current - window;
    int result = (century / 100) * 100 + y;
    if (window > 0 && result < century) result += 100;
    return result;
}

}  // namespace

QString Format_Date_Time(const QString& pattern, TDateTime dt)
{
    QString out;
    Append_Format(out, pattern.isEmpty() ? QStringLiteral("c") : pattern, dt, 0);
    return out;
}

// Looks at bare letters without parsing quotes, so quoted text holding one of them also gives
// false. "m" may pass because, with "h" ruled out, it can only be the month.
bool Is_Day_Only_Format(const QString& pattern)
{
    int ds = 0;
    for (const QChar c : pattern) {
        const char16_t u = c.toLower().unicode();
        // The time's letters, the am/pm markers and "c"; five or more "d" take in other formats.
        if (u == 'h' || u == 'n' || u == 's' || u == 'z' || u == 't' || u == 'c' || u == 'a') return false;
        ds = u == 'd' ? ds + 1 : 0;
        if (ds >= 5) return false;
    }
    return true;
}

QString Date_To_Str(TDateTime dt) { return Format_Date_Time(Format_Settings().ShortDateFormat, dt); }
QString Time_To_Str(TDateTime dt) { return Format_Date_Time(Format_Settings().LongTimeFormat, dt); }
QString Date_Time_To_Str(TDateTime dt) { return Format_Date_Time(QStringLiteral("c"), dt); }

bool Try_Str_To_Date(const QString& text, TDateTime& result)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QChar sep = Format_Settings().DateSeparator;
    const QStringList parts = t.split(sep);
    if (parts.size() < 2 || parts.size() > 3) return false;
    QList<int> nums;
    QList<int> digits;
    for (const QString& p : parts) {
        bool ok = false;
        const QString q = p.trimmed();
        const int v = q.toInt(&ok);
        // toInt accepts a sign, so signed parts are turned away here.
        if (!ok || q.isEmpty() || q.startsWith('-') || q.startsWith('+')) return false;
        nums << v;
        // The typed length, leading zeros included, tells Expand_Year whether the century was
        // given.
        digits << static_cast<int>(q.size());
    }
    // Order of day, month and year from the short date format.
    const QString f = Format_Settings().ShortDateFormat.toLower();
    const int pd = f.indexOf('d'), pm = f.indexOf('m'), py = f.indexOf('y');
    int day = 0, month = 0, year = 0;
    if (nums.size() == 3) {
        QList<QPair<int, char>> order{{pd, 'd'}, {pm, 'm'}, {py, 'y'}};
        // Sorting by first position gives the typed order: "dd.mm.yyyy" has d at 0, m at 3 and y
        // at 6, so the numbers are day, month, year. A letter the format lacks has position -1 and
        // sorts first.
        std::sort(order.begin(), order.end());
        for (int k = 0; k < 3; ++k) {
            if (order[k].second == 'd') day = nums[k];
            else if (order[k].second == 'm') month = nums[k];
            else year = Expand_Year(nums[k], digits[k]);
        }
    } else {
        // Two parts: day and month of the current year.
        year = Year_Of(Now());
        if (pm < pd) { month = nums[0]; day = nums[1]; }
        else { day = nums[0]; month = nums[1]; }
    }
    return Try_Encode_Date(year, month, day, result);
}

bool Try_Str_To_Time(const QString& text, TDateTime& result)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // -1 means no marker; otherwise the hours to add, 0 for AM and 12 for PM.
    int add12 = -1;
    if (t.endsWith(QLatin1String("AM"), Qt::CaseInsensitive)) { add12 = 0; t.chop(2); }
    else if (t.endsWith(QLatin1String("PM"), Qt::CaseInsensitive)) { add12 = 12; t.chop(2); }
    t = t.trimmed();
    const QStringList parts = t.split(Format_Settings().TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3) return false;
    int v[3] = {0, 0, 0};
    int msec = 0;
    for (int k = 0; k < parts.size(); ++k) {
        QString p = parts[k].trimmed();
        if (k == 2) {
            const int dot = p.indexOf(Format_Settings().DecimalSeparator);
            if (dot >= 0) {
                bool ok = false;
                // Reads the fraction as exactly three digits: "2" becomes 200 ms and "1239" is cut
                // to 123.
                msec = p.mid(dot + 1).leftJustified(3, '0').left(3).toInt(&ok);
                if (!ok) return false;
                p = p.left(dot);
            }
        }
        bool ok = false;
        v[k] = p.toInt(&ok);
        if (!ok || p.isEmpty()) return false;
    }
    if (add12 >= 0) {
        if (v[0] < 1 || v[0] > 12) return false;
        // 12 counts as 0 before the addition, so 12 AM is hour 0 and 12 PM is hour 12.
        v[0] = v[0] % 12 + add12;
    }
    return Try_Encode_Time(v[0], v[1], v[2], msec, result);
}

// Text with a blank must be a date, then a time after the first blank. Without one it is tried as
// a date first, then as a time, which gives a plain fraction of day 0.
bool Try_Str_To_Date_Time(const QString& text, TDateTime& result)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const int blank = t.indexOf(' ');
    TDateTime d = 0, tm = 0;
    if (blank < 0) {
        if (Try_Str_To_Date(t, d)) { result = d; return true; }
        if (Try_Str_To_Time(t, tm)) { result = tm; return true; }
        return false;
    }
    if (!Try_Str_To_Date(t.left(blank), d)) return false;
    if (!Try_Str_To_Time(t.mid(blank + 1), tm)) return false;
    result = d >= 0 ? d + tm : d - tm;
    return true;
}

int Time_Stamp_Number(int scale, TDateTime moment)
{
    const double days = std::trunc(moment);
    // For 45123.5 and scale 1000 this is (23 + 0.5) x 1000 = 23500. Numbers repeat after 100 days,
    // and a positive scale up to 21474836 keeps the result within a 32-bit int.
    const double value = (std::fmod(days, 100.0) + (moment - days)) * scale;
    return static_cast<int>(Round(value));
}
