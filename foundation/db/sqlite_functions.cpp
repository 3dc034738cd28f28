/*
 * Gives SQLite a handful of SQL Server functions and rewrites statement text so that calls of
 * ISNULL can be parsed. Each date function reads its arguments through checking helpers, does its
 * arithmetic on a straight line of whole milliseconds or on a month count, and turns the result
 * back into a day number. Errors travel as C++ exceptions up to one guard, which hands their text
 * to SQLite as the statement's error. The functions must be registered on a handle before
 * statements that use them are prepared there; the text rewrite needs no handle and keeps no
 * state.
 */
#include "sqlite_functions.h"

#include "sql_literal.h"

#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

namespace {

// An SQL error raised inside a function; its text becomes the statement's error.
struct TSql_Function_Error {
    std::string Text;
};

// Whole-number units keep the date arithmetic exact; floating point comes in only when a day
// number is read or written.
constexpr int64_t Ms_Per_Day = 86400000;
constexpr int64_t Ms_Per_Hour = 3600000;
constexpr int64_t Ms_Per_Minute = 60000;
constexpr int64_t Ms_Per_Second = 1000;

enum class TDate_Part { Year, Quarter, Month, Day, Week, Hour, Minute, Second, Millisecond };

// Names must be lower-case here, because Date_Part lowers the argument before it compares.
struct TPart_Name {
    const char* Name;
    TDate_Part Part;
};

// dayofyear and weekday count as days in both functions, as on SQL Server.
const TPart_Name Part_Names[] = {
    {"year", TDate_Part::Year},          {"yy", TDate_Part::Year},
    {"yyyy", TDate_Part::Year},          {"quarter", TDate_Part::Quarter},
    {"qq", TDate_Part::Quarter},         {"q", TDate_Part::Quarter},
    {"month", TDate_Part::Month},        {"mm", TDate_Part::Month},
    {"m", TDate_Part::Month},            {"dayofyear", TDate_Part::Day},
    {"dy", TDate_Part::Day},             {"y", TDate_Part::Day},
    {"day", TDate_Part::Day},            {"dd", TDate_Part::Day},
    {"d", TDate_Part::Day},              {"weekday", TDate_Part::Day},
    {"dw", TDate_Part::Day},             {"w", TDate_Part::Day},
    {"week", TDate_Part::Week},          {"wk", TDate_Part::Week},
    {"ww", TDate_Part::Week},            {"hour", TDate_Part::Hour},
    {"hh", TDate_Part::Hour},            {"minute", TDate_Part::Minute},
    {"mi", TDate_Part::Minute},          {"n", TDate_Part::Minute},
    {"second", TDate_Part::Second},      {"ss", TDate_Part::Second},
    {"s", TDate_Part::Second},           {"millisecond", TDate_Part::Millisecond},
    {"ms", TDate_Part::Millisecond},
};

// Lowers ASCII letters and searches the table, so 'MI' becomes "mi" and gives Minute. An argument
// that is not text, NULL included, ends in the same error as an unknown name.
TDate_Part Date_Part(sqlite3_value* v, const char* function)
{
    // The type test comes first because the text pointer of a NULL value is null, and a
    // std::string must not be built from that.
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        std::string name(reinterpret_cast<const char*>(sqlite3_value_text(v)));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        for (const TPart_Name& p : Part_Names)
            if (name == p.Name) return p.Part;
    }
    throw TSql_Function_Error{std::string("Invalid parameter 1 specified for ") + function + "."};
}

// Division rounded down instead of toward zero, for a positive b. Floor_Div(-1, 7) starts with q =
// 0 and a remainder, the signs differ, so it gives -1. Without this, the units just before and
// just after zero would fall together.
int64_t Floor_Div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// A TDateTime as milliseconds on a straight line from 1899-12-30 00:00. Before that day the
// number holds the day negative and the time of day as a positive fraction (-1.25 is
// 1899-12-29 06:00), so the line is day * Ms_Per_Day + time.
int64_t To_Line_Ms(TDateTime dt)
{
    // Rounds to whole milliseconds first, then splits by sign-cutting division. For -1.25 the
    // total is -108000000, days is -1 and the remainder -21600000; its absolute value is added,
    // giving -64800000. A value between -1 and 0 has day 0, so -0.25 means the same moment as
    // 0.25.
    const int64_t total = std::llround(dt * MSecs_Per_Day);
    const int64_t days = total / Ms_Per_Day;
    const int64_t ms = std::llabs(total % Ms_Per_Day);
    return days * Ms_Per_Day + ms;
}

// The inverse of To_Line_Ms. For -64800000 the floored day is -1 and the time 21600000 ms, and
// subtracting the time as a fraction gives -1.25. From day 0 on the line and the number run the
// same way, so a plain division is enough.
TDateTime From_Line_Ms(int64_t line)
{
    const int64_t days = Floor_Div(line, Ms_Per_Day);
    const int64_t ms = line - days * Ms_Per_Day;
    if (days >= 0) return static_cast<double>(line) / MSecs_Per_Day;
    return static_cast<double>(days) - static_cast<double>(ms) / MSecs_Per_Day;
}

const TDateTime First_Day = -693593;   // 0001-01-01
const TDateTime Last_Day = 2958465;    // 9999-12-31

[[noreturn]] void Date_Overflow()
{
    throw TSql_Function_Error{"Adding a value to a 'datetime' column caused an overflow."};
}

// The argument as a TDateTime; false for NULL.
bool Date_Arg(sqlite3_value* v, TDateTime& result)
{
    // The numeric type is asked for, so a text that looks like a number, such as '45000', is
    // accepted as a day number. A date written as text, such as '2024-01-31', stays text and
    // raises the error, as does a blob.
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        result = sqlite3_value_double(v);
        return true;
    default:
        throw TSql_Function_Error{
            "Conversion failed when converting date and/or time from character string."};
    }
}

// The number of DATEADD: whole (a fraction is cut off) and within SQL Server's int; false for
// NULL.
bool Count_Arg(sqlite3_value* v, int64_t& result)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        result = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT: {
        // Cuts toward zero: 2.7 becomes 2 and -2.7 becomes -2.
        const double d = std::trunc(sqlite3_value_double(v));
        // The size is tested before the cast, since casting a double that does not fit int64_t is
        // undefined. A value too large becomes the int64_t maximum, which the range check below
        // then rejects.
        result = std::fabs(d) < 4294967296.0 ? static_cast<int64_t>(d)
                                              : std::numeric_limits<int64_t>::max();
        break;
    }
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        throw TSql_Function_Error{std::string("Conversion failed when converting the varchar value '") +
                                  (text ? text : "") + "' to data type int."};
    }
    }
    // This bound also protects the callers: with n inside 32 bits, multiplying it by 12 months or
    // by a week of milliseconds stays within int64_t.
    if (result < std::numeric_limits<int32_t>::min() || result > std::numeric_limits<int32_t>::max())
        throw TSql_Function_Error{"Arithmetic overflow error converting expression to data type int."};
    return true;
}

// Counts months from year 0, adds, and splits the sum again. For 2024-01-31 plus 1 month the total
// is 2024 * 12 + 0 + 1 = 24289, so the year is 2024, the month 2, and day 31 is clipped to 29. The
// time of day is carried over unchanged.
TDateTime Add_Months(TDateTime dt, int64_t months)
{
    int y, m, d;
    Decode_Date(dt, y, m, d);
    const int64_t total = int64_t(y) * 12 + (m - 1) + months;
    const int64_t ny = Floor_Div(total, 12);
    // Checked before the narrowing casts and the calendar calls below, so these only get years
    // from 1 to 9999.
    if (y == 0 || ny < 1 || ny > 9999) Date_Overflow();
    const int nm = static_cast<int>(total - ny * 12) + 1;
    const int nd = std::min(d, Days_In_Month(static_cast<int>(ny), nm));
    const int64_t day = static_cast<int64_t>(Encode_Date(static_cast<int>(ny), nm, nd));
    // The distance from the start of the day on the line, which is never negative, also for dates
    // before day 0.
    const int64_t time = To_Line_Ms(dt) - Floor_Div(To_Line_Ms(dt), Ms_Per_Day) * Ms_Per_Day;
    // Day and time are joined on the line and not as plain numbers: day -1 with 06:00 must become
    // -1.25, while adding the fraction would give -0.75.
    return From_Line_Ms(day * Ms_Per_Day + time);
}

// Years, quarters and months have no fixed length and go through Add_Months, which does its own
// range check; the other parts are a multiple of a fixed unit.
TDateTime Date_Add(TDate_Part part, int64_t n, TDateTime dt)
{
    int64_t unit = 0;
    switch (part) {
    case TDate_Part::Year: return Add_Months(dt, n * 12);
    case TDate_Part::Quarter: return Add_Months(dt, n * 3);
    case TDate_Part::Month: return Add_Months(dt, n);
    case TDate_Part::Day: unit = Ms_Per_Day; break;
    case TDate_Part::Week: unit = 7 * Ms_Per_Day; break;
    case TDate_Part::Hour: unit = Ms_Per_Hour; break;
    case TDate_Part::Minute: unit = Ms_Per_Minute; break;
    case TDate_Part::Second: unit = Ms_Per_Second; break;
    case TDate_Part::Millisecond: unit = 1; break;
    }
    const int64_t line = To_Line_Ms(dt) + n * unit;
    // The upper limit is the start of the day after Last_Day and is itself excluded, so the last
    // millisecond of 9999-12-31 is still accepted.
    if (line < static_cast<int64_t>(First_Day) * Ms_Per_Day ||
        line >= static_cast<int64_t>(Last_Day + 1) * Ms_Per_Day)
        Date_Overflow();
    return From_Line_Ms(line);
}

// Numbers the unit that holds each date and subtracts, so elapsed time does not matter: from 23:59
// to 00:01 the next day is 1 day. The result is negative when end lies before start.
int64_t Date_Diff(TDate_Part part, TDateTime start, TDateTime end)
{
    // Months since year 0. Divided by 12 or 3 they number years and quarters: 2023-12 is 24287 and
    // 2024-01 is 24288, which give 2023 and 2024, one year apart.
    const auto months = [](TDateTime dt) {
        int y, m, d;
        Decode_Date(dt, y, m, d);
        return int64_t(y) * 12 + (m - 1);
    };
    const auto units = [](TDateTime dt, int64_t unit) { return Floor_Div(To_Line_Ms(dt), unit); };
    switch (part) {
    case TDate_Part::Year: return Floor_Div(months(end), 12) - Floor_Div(months(start), 12);
    case TDate_Part::Quarter: return Floor_Div(months(end), 3) - Floor_Div(months(start), 3);
    case TDate_Part::Month: return months(end) - months(start);
    case TDate_Part::Day: return units(end, Ms_Per_Day) - units(start, Ms_Per_Day);
    // Taking 1 off the day number makes each group of seven start on a Sunday. Saturday, day 7,
    // gives 6 / 7 = 0 and Sunday, day 8, gives 7 / 7 = 1, so a week is counted between them.
    case TDate_Part::Week: {
        // Day 1 (1899-12-31) is a Sunday.
        const auto week = [&](TDateTime dt) { return Floor_Div(units(dt, Ms_Per_Day) - 1, 7); };
        return week(end) - week(start);
    }
    case TDate_Part::Hour: return units(end, Ms_Per_Hour) - units(start, Ms_Per_Hour);
    case TDate_Part::Minute: return units(end, Ms_Per_Minute) - units(start, Ms_Per_Minute);
    case TDate_Part::Second: return units(end, Ms_Per_Second) - units(start, Ms_Per_Second);
    case TDate_Part::Millisecond: return To_Line_Ms(end) - To_Line_Ms(start);
    }
    return 0;
}

// Runs a function body; no exception crosses into SQLite.
template <typename TBody>
void Guarded(sqlite3_context* ctx, TBody body)
{
    // SQLite calls the functions from C code, which an exception must not unwind. SQLite copies
    // the error text, so the temporary UTF-8 buffer may go right after the call.
    try {
        body();
    } catch (const TSql_Function_Error& e) {
        sqlite3_result_error(ctx, e.Text.c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, Exception_Text(e).toUtf8().constData(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "Unknown error", -1);
    }
}

void Fn_Getdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    Guarded(ctx, [&] { sqlite3_result_double(ctx, Now()); });
}

// Passes the chosen argument on with its own type, so a number stays a number. Nothing here
// throws, so it runs without Guarded.
void Fn_Isnull(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

void Fn_Len(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before its byte count, because fetching it may convert the value to
    // UTF-8 and change the count. 'né' with two blanks has 5 bytes; the blanks go, 3 bytes remain
    // and 2 characters are counted. A text of blanks alone gives 0.
    const auto* text = sqlite3_value_text(argv[0]);
    int bytes = sqlite3_value_bytes(argv[0]);
    while (bytes > 0 && text[bytes - 1] == ' ') --bytes;
    sqlite3_int64 chars = 0;
    for (int i = 0; i < bytes; ++i)
        if ((text[i] & 0xC0) != 0x80) ++chars;  // not a UTF-8 continuation byte
    sqlite3_result_int64(ctx, chars);
}

void Fn_Concat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    // The function is registered for any number of arguments, so SQLite does not check the count
    // itself.
    if (argc < 2 || argc > 254) {
        sqlite3_result_error(ctx, "The concat function requires 2 to 254 arguments.", -1);
        return;
    }
    Guarded(ctx, [&] {
        std::string joined;
        for (int i = 0; i < argc; ++i) {
            if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            joined.append(text, static_cast<size_t>(sqlite3_value_bytes(argv[i])));
        }
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since joined is destroyed when the body
        // ends. The explicit size keeps zero bytes inside the text.
        sqlite3_result_text64(ctx, joined.data(), joined.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    });
}

void Fn_Dateadd(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Guarded(ctx, [&] {
        const TDate_Part part = Date_Part(argv[0], "dateadd");
        int64_t n = 0;
        TDateTime dt = 0;
        // Both arguments are read before either is tested for NULL, so an unreadable date raises
        // its error even when the number is NULL. The part was checked earlier still, so a wrong
        // name is reported in either case.
        const bool has_n = Count_Arg(argv[1], n);
        const bool has_date = Date_Arg(argv[2], dt);
        if (!has_n || !has_date) {
            sqlite3_result_null(ctx);
            return;
        }
        sqlite3_result_double(ctx, Date_Add(part, n, dt));
    });
}

void Fn_Datediff(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Guarded(ctx, [&] {
        const TDate_Part part = Date_Part(argv[0], "datediff");
        TDateTime start = 0, end = 0;
        const bool has_start = Date_Arg(argv[1], start);
        const bool has_end = Date_Arg(argv[2], end);
        if (!has_start || !has_end) {
            sqlite3_result_null(ctx);
            return;
        }
        const int64_t diff = Date_Diff(part, start, end);
        // The result must fit 32 bits. Milliseconds reach that limit first: 25 days are 2160000000
        // ms, above 2147483647, and raise the error.
        if (diff < std::numeric_limits<int32_t>::min() || diff > std::numeric_limits<int32_t>::max())
            throw TSql_Function_Error{
                "The datediff function resulted in an overflow. The number of dateparts "
                "separating two date/time instances is too large. Try to use datediff with a "
                "less precise datepart."};
        sqlite3_result_int64(ctx, diff);
    });
}

using TSql_Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// SQLITE_DETERMINISTIC lets SQLite reuse a result for equal arguments, so it may be set only for
// functions that depend on nothing else. SQLITE_INNOCUOUS allows calls from views and triggers
// even when the schema is not trusted.
void Register(sqlite3* db, const char* name, int argc, bool deterministic, TSql_Fn fn)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, name, argc, flags, nullptr, fn, nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        throw EDrxError(QStringLiteral("Cannot register the SQL function %1: %2")
                            .arg(QString::fromLatin1(name), QString::fromUtf8(sqlite3_errmsg(db))));
}

}  // namespace

void Register_Sqlite_Functions(sqlite3* db)
{
    // Not deterministic, because the clock moves on between calls.
    Register(db, "GETDATE", 0, false, Fn_Getdate);
    Register(db, "ISNULL", 2, true, Fn_Isnull);
    Register(db, "LEN", 1, true, Fn_Len);
    Register(db, "CONCAT", -1, true, Fn_Concat);
    Register(db, "DATEADD", 3, true, Fn_Dateadd);
    Register(db, "DATEDIFF", 3, true, Fn_Datediff);
}

namespace {

// Whether ISNULL may stand in the text, as the rewrite below looks for it (a plain "I" or
// "i" first): most statements have none, and a case-blind search of the whole text costs.
bool May_Hold_Isnull(const QString& sql)
{
    const QStringView all(sql);
    // A hit inside a quoted text or a longer word counts too; it only sends the statement through
    // the exact scan. Texts shorter than six characters never enter the loop.
    for (qsizetype i = 0; i + 6 <= all.size(); ++i) {
        if (all[i] != u'I' && all[i] != u'i') continue;
        if (all.mid(i + 1, 5).compare(QLatin1String("SNULL"), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

// Copies the text while replacing the word. Arguments go through the same loop, so nested calls
// are replaced as well, and since both words have six letters the length stays the same.
QString Sqlite_Statement_Text(const QString& sql)
{
    if (!May_Hold_Isnull(sql)) return sql;
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    auto word_char = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A quoted stretch is copied whole, so the word inside a literal is left alone.
        if (const int end = Quoted_Text_End(sql, i); end > i) {
            out += sql.mid(i, end - i);
            i = end;
            continue;
        }
        // The neighbours must not be word characters, so MY_ISNULL( and ISNULL2( stay as they are.
        if ((c == 'I' || c == 'i') && sql.mid(i, 6).compare(QLatin1String("ISNULL"), Qt::CaseInsensitive) == 0 &&
            (i == 0 || !word_char(sql[i - 1])) && (i + 6 >= n || !word_char(sql[i + 6]))) {
            // k only looks ahead for the parenthesis; the blanks are copied later by the main
            // loop, so "ISNULL (a, 0)" becomes "IFNULL (a, 0)". Without a parenthesis the word is
            // the operator, as in "a ISNULL", and stays.
            int k = i + 6;
            while (k < n && sql[k].isSpace()) ++k;
            if (k < n && sql[k] == '(') {
                out += QLatin1String("IFNULL");
                i += 6;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
