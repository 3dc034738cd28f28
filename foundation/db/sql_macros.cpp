#include "sql_macros.h"

#include "db_error.h"
#include "main_db_object.h"
#include "sql_literal.h"
#include "stored_sql_scan.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QDateTime>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

int Current_User = 0;

namespace {

std::function<QString(double)> sql_date_literal_hook;

enum class TMacro_Target { Sql, Text };

QString Sql_Date_Literal(double value)
{
    if (sql_date_literal_hook) return sql_date_literal_hook(value);
    if (!Main_Db_Object) return QString();
    return Db_Trn_Sql_Date(value, 0);
}

// The nine date names and their values at `now`.
bool Date_Macro_Value(const QString& name, TDateTime now, TDateTime& value)
{
    if (name == QLatin1String("NOW")) value = now;
    else if (name == QLatin1String("BOD")) value = Begin_Of_Day(now);
    else if (name == QLatin1String("EOD")) value = End_Of_Day(now);
    else if (name == QLatin1String("BOW")) value = Begin_Of_Week(now);
    else if (name == QLatin1String("EOW")) value = End_Of_Week(now);
    else if (name == QLatin1String("BOM")) value = Begin_Of_Month(now);
    else if (name == QLatin1String("EOM")) value = End_Of_Month(now);
    else if (name == QLatin1String("BOY")) value = Begin_Of_Year(now);
    else if (name == QLatin1String("EOY")) value = End_Of_Year(now);
    else return false;
    return true;
}

// INI/section/item: the section runs from the first to the second "/", the item is the rest.
QString Ini_Macro_Value(const QString& name)
{
    const int first = name.indexOf('/');
    const QString rest = first < 0 ? QString() : name.mid(first + 1);
    const int second = rest.indexOf('/');
    const QString section = second < 0 ? rest : rest.left(second);
    const QString item = second < 0 ? QString() : rest.mid(second + 1);
    return Get_Ini(section, item);
}

// The value of an upper-cased macro name; empty for a name that is not known.
QString Macro_Value(const QString& name, TMacro_Target target)
{
    if (name.contains(QLatin1String("INI"))) return Ini_Macro_Value(name);
    if (name == QLatin1String("USER")) return QString::number(Current_User);

    const TDateTime now = Now();
    TDateTime date = 0;
    if (Date_Macro_Value(name, now, date))
        return target == TMacro_Target::Sql ? Sql_Date_Literal(date) : Float_To_Str(date);
    if (name == QLatin1String("DAY")) return Two_Digit_Day(now);
    if (name == QLatin1String("MON")) return Two_Digit_Month(now);
    if (name == QLatin1String("YEAR")) return QString::number(Year_Of(now));
    if (name == QLatin1String("YY")) return Two_Digit_Year(now);
    if (name == QLatin1String("HOUR")) return Two_Digit_Hour(now);
    if (name == QLatin1String("MIN")) return Two_Digit_Minute(now);
    if (name == QLatin1String("SECOND")) return Two_Digit_Second(now);
    return QString();
}

// A value may expand macros itself (a date written through the "DATE" entry, which can hold
// macros again). Such an inner expansion goes on with the nesting level of the macro it
// serves and shares the replacement count of the outermost expansion on the thread; what it
// leaves unexpanded, the outer one leaves too.
struct TMacro_Run {
    int level = 0;
    int replacements = 0;
    int calls = 0;    // expansions running on the thread
    int started = 0;  // expansions started so far
};
thread_local TMacro_Run macro_run;

class TMacro_Call {
public:
    TMacro_Call() : saved_level_(macro_run.level)
    {
        if (macro_run.calls++ == 0) macro_run.replacements = 0;
        ++macro_run.started;
    }
    ~TMacro_Call()
    {
        --macro_run.calls;
        macro_run.level = saved_level_;
    }
    TMacro_Call(const TMacro_Call&) = delete;
    TMacro_Call& operator=(const TMacro_Call&) = delete;

private:
    int saved_level_;
};

QString Expand_Macros(const QString& source, TMacro_Target target)
{
    static const QLatin1String open("[%");
    TMacro_Call call;
    const int base = macro_run.level;
    QString text = source;
    // How deeply nested in macro values each character of the text was produced.
    std::vector<int> depth(text.size(), base);
    int& replacements = macro_run.replacements;
    int scan = 0;
    for (;;) {
        const int start = text.indexOf(open, scan);
        if (start < 0) return text;
        const int close = text.indexOf(']', start + open.size());
        if (close < 0) {
            Show_Or_Log_Msg(QStringLiteral("Syntax Error ! Parameter definition not ended"));
            return text;
        }
        const QString name = text.mid(start + open.size(), close - start - open.size()).toUpper();
        const int level = depth[start];
        if (name.isEmpty() || level >= Macro_Nesting_Limit
            || replacements >= Macro_Replacement_Limit) {
            scan = close + 1;
            continue;
        }
        ++replacements;
        macro_run.level = level + 1;
        const int started = macro_run.started;
        const QString value = Macro_Value(name, target);
        macro_run.level = base;
        const int value_level = macro_run.started != started ? Macro_Nesting_Limit : level + 1;
        text.replace(start, close - start + 1, value);
        depth.erase(depth.begin() + start, depth.begin() + close + 1);
        depth.insert(depth.begin() + start, value.size(), value_level);
        // The text before the marker holds no expandable macro any more; only a "[" just
        // before it can join the value into a new one.
        scan = start > 0 ? start - 1 : 0;
    }
}

QString Variant_Text(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Double:
    case QMetaType::Float:
        return Float_To_Str(value.toDouble());
    case QMetaType::Bool:
        return Bool_To_Str(value.toBool());
    case QMetaType::QDateTime:
        return Date_Time_To_Str(From_QDateTime(value.toDateTime()));
    case QMetaType::QDate:
        return Date_To_Str(From_QDateTime(value.toDate().startOfDay(Qt::UTC)));
    default:
        return value.toString();
    }
}

}  // namespace

void Set_Sql_Date_Literal_Hook(std::function<QString(double)> hook)
{
    sql_date_literal_hook = std::move(hook);
}

QChar Stored_Quote_Mark()
{
    const QString geresh = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("GERESH"));
    if (geresh.isEmpty() || geresh == QLatin1String("*")) return QChar('?');
    return geresh.at(0);
}

namespace {

enum class TVars_Target { Sql, Text };

bool Is_Ascii_Digit(QChar c)
{
    return c >= '0' && c <= '9';
}

// A number as SQL reads it: an optional sign, digits with an optional "." part, an optional
// exponent.
bool Is_Sql_Number(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    int digits = 0;
    for (; i < n && Is_Ascii_Digit(text[i]); ++i) ++digits;
    if (i < n && text[i] == '.')
        for (++i; i < n && Is_Ascii_Digit(text[i]); ++i) ++digits;
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        int exponent = 0;
        for (; i < n && Is_Ascii_Digit(text[i]); ++i) ++exponent;
        if (exponent == 0) return false;
    }
    return i == n;
}

// One SQL string literal and nothing else: '...' with every quote inside doubled.
bool Is_One_Sql_Literal(QStringView text)
{
    const qsizetype last = text.size() - 1;
    if (last < 1 || text[0] != '\'' || text[last] != '\'') return false;
    for (qsizetype i = 1; i < last; ++i) {
        if (text[i] != '\'') continue;
        if (i + 1 < last && text[i + 1] == '\'') {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

bool Is_Float_Type(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool Is_Marked_Text(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && value.toString().startsWith('"');
}

QString Doubled_Quotes(const QString& text)
{
    QString out = text;
    out.replace('\'', QLatin1String("''"));
    return out;
}

[[noreturn]] void Refuse_Value(int n, const QString& value, const QString& sql)
{
    throw EDb_Error(u"Parameter [&"_s + QString::number(n) +
                        u"] outside quotes is neither a number nor one quoted text, not written into SQL: "_s + value,
                    QString(), sql);
}

// Element n for a place of the stored SQL. Inside a quoted text: its text with quotes doubled
// (a marked text without its marker). Outside quotes: a marked text as a string literal; any
// other value only when it is a number or one string literal, after the stored quote marks
// of an unmarked text became quotes. In a comment only a number.
QString Sql_Value_Text(const QVariant& value, int n, TStored_Sql_Scan::TPlace place, const QString& sql,
                       const TStored_Sql_Scan& scan)
{
    if (place == TStored_Sql_Scan::Quoted) {
        const QString text = Variant_Text(value);
        return Doubled_Quotes(Is_Marked_Text(value) ? text.mid(1) : text);
    }
    const bool comment = place != TStored_Sql_Scan::Plain;
    // A floating-point value as an SQL number, whatever the format settings say.
    if (Is_Float_Type(value) && std::isfinite(value.toDouble()))
        return Main_Db_Object ? Main_Db_Object->Trn_Sql_float(value.toDouble())
                              : Float_To_Str(value.toDouble(), QStringLiteral("."));
    if (Is_Marked_Text(value)) {
        if (comment) Refuse_Value(n, value.toString(), sql);
        return Sql_Quote(value.toString().mid(1));
    }
    QString text = Variant_Text(value).trimmed();
    if (Is_Sql_Number(text)) return text;
    if (!comment) {
        for (QChar& c : text)
            if (scan.Is_Quote(c)) c = '\'';
        if (Is_One_Sql_Literal(text)) return text;
    }
    Refuse_Value(n, Variant_Text(value), sql);
}

QString Expand_Vars(const QString& text, const QVariantList& values, TVars_Target target)
{
    TStored_Sql_Scan scan(Stored_Quote_Mark());
    QString out;
    out.reserve(text.size());
    // Text outside the inserted values: stored quote marks and double quotes become '.
    auto append_plain = [&](QStringView part) {
        for (QChar c : part) {
            scan.Feed(c);
            out += scan.Is_Quote(c) ? QChar('\'') : c;
        }
    };

    static const QLatin1String open("[&");
    int copied = 0;
    int scan_from = 0;
    while (!values.isEmpty()) {
        const int start = text.indexOf(open, scan_from);
        if (start < 0) break;
        const int close = text.indexOf(']', start + open.size());
        if (close < 0) break;
        int n = 0;
        if (!Try_Str_To_Int(text.mid(start + open.size(), close - start - open.size()), n)
            || n < 0) {
            scan_from = close + 1;
            continue;
        }
        if (n >= values.size()) throw EDrxError(QStringLiteral("Range check error"));

        append_plain(QStringView(text).mid(copied, start - copied));
        const QVariant& value = values.at(n);
        if (target == TVars_Target::Text) {
            const QString value_text = Variant_Text(value);
            if (Is_Marked_Text(value)) out += Sql_Quote(value_text.mid(1));
            else
                for (QChar c : value_text) out += scan.Is_Quote(c) ? QChar('\'') : c;
        } else {
            const QString value_text = Sql_Value_Text(value, n, scan.Place(), text, scan);
            // "x-" and "-3" would start a comment.
            if (value_text.startsWith('-') && out.endsWith('-')) out += u'(' + value_text + u')';
            else out += value_text;
        }
        scan.Value_Inserted();
        copied = scan_from = close + 1;
    }
    append_plain(QStringView(text).mid(copied));
    return out;
}

}  // namespace

QString Expand_Sql_Vars(const QString& text, const QVariantList& values)
{
    return Expand_Vars(text, values, TVars_Target::Sql);
}

QString Expand_Text_Vars(const QString& text, const QVariantList& values)
{
    return Expand_Vars(text, values, TVars_Target::Text);
}

QString Expand_Sql_Macros(const QString& text)
{
    return Expand_Macros(text, TMacro_Target::Sql);
}

QString Expand_Text_Macros(const QString& text)
{
    return Expand_Macros(text, TMacro_Target::Text);
}

TDateTime Calc_Date_Macro(const QString& text)
{
    const TDateTime now = Now();
    const int start = text.indexOf(QLatin1String("[%"));
    if (start < 0) return now;
    const int close = text.indexOf(']', start + 2);
    if (close < 0) return now;
    TDateTime value = now;
    Date_Macro_Value(text.mid(start + 2, close - start - 2).toUpper(), now, value);
    return value;
}
