/*
 * Turns the lines of a range into one condition text and one readable description.
 * Join_Range_Lines drives the work: it first tests the typed numbers of the lines through
 * Refused_Range_Value, and only when none is refused does it build a condition and then a
 * description per line. Create_Filter_Condition picks the form by the value kind, turns the
 * entries into SQL or filter literals and lets a stored operator through only after checking it
 * against a fixed set. An empty condition text is the signal that a line drops out, so the helpers
 * return empty instead of raising. No state is kept between calls.
 */
#include "reports/ranges/range_conditions.h"

#include "dictionary/runtime/qbf_range_desc.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/sql_literal.h"
#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/format_settings.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

// The remainder folds 103 and 203 onto 3, a date. Codes such as 0, 12 or 100, and negative ones,
// end in None, which gives neither a control nor a condition.
TRange_Kind Range_Kind(int field_type)
{
    switch (field_type % 100) {
    case 1:
    case 2: return TRange_Kind::Number;
    case 3: return TRange_Kind::Date;
    case 4: return TRange_Kind::Text;
    case 7: return TRange_Kind::Code;
    case 8:
    case 9:
    case 13: return TRange_Kind::Yes_No;
    case 10: return TRange_Kind::Date_Time;
    case 11: return TRange_Kind::Time;
    case 24:
    case 25: return TRange_Kind::Lookup;
    default: return TRange_Kind::None;
    }
}

std::optional<std::pair<QString, QString>> New_Range_Field_Defaults(int field_type)
{
    // This gate is narrower than Range_Kind, which would fold 203 to a date as well; here 203 gets
    // no defaults, while 103 passes and is treated as 3.
    if (field_type < 0 || field_type > 125 || (field_type > 25 && field_type < 101)) return std::nullopt;
    const int code = field_type % 100;
    // Tested before the kind, because Range_Kind puts 1 and 2 together as Number and the decimal
    // defaults belong to 2 alone.
    if (code == 2) return std::pair{u"0.00"_s, u"9999.00"_s};
    switch (Range_Kind(code)) {
    case TRange_Kind::Number:
    case TRange_Kind::Code:
    case TRange_Kind::Lookup: return std::pair{u"0"_s, u"9999"_s};
    case TRange_Kind::Text: return std::pair{QString(), QString()};
    case TRange_Kind::Date:
    case TRange_Kind::Date_Time:
    case TRange_Kind::Time: return std::pair{u"0"_s, u"0"_s};
    case TRange_Kind::Yes_No: return std::pair{u"F"_s, u"T"_s};
    case TRange_Kind::None: break;
    }
    return std::nullopt;
}

TRange_Radio Range_Radio_Of_Defaults(const QString& Min, const QString& Max)
{
    // The comparison is exact, so a lower-case or padded letter falls through to No.
    if (Min == u"T"_s && Max == u"F"_s) return TRange_Radio::All;
    if (Min == u"T"_s && Max == u"T"_s) return TRange_Radio::Yes;
    return TRange_Radio::No;
}

namespace {

// A typed number as SQL text; none when the text is not a number in the process's format. A
// stored default left as it was is also read in the point form new fields are stored with
// ("0.00"); a typed "1.000" under a "." thousands separator is refused, not read as 1.
std::optional<QString> Number_Literal(const QString& text, const QString& stored)
{
    double value = 0;
    bool ok = Try_Str_To_Float(text, value);
    if (!ok && text == stored) value = QLocale::c().toDouble(text.trimmed(), &ok);
    // The C locale also reads words such as "inf" and "nan" as doubles; the finite test keeps them
    // out of the SQL text.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return Db_Trn_Sql_float(value);
}

// The minimum and maximum of a number or code line as typed; none for other lines.
std::optional<std::pair<QString, QString>> Typed_Numbers(const TRange_Line_Obj& line)
{
    switch (Range_Kind(line.FieldTYPE)) {
    case TRange_Kind::Number: return std::pair{line.Ed_Min, line.Ed_Max};
    case TRange_Kind::Code: return std::pair{line.Select_Min, line.Select_Max};
    case TRange_Kind::Lookup:
        // Text codes need no numeric reading: such a lookup yields none here, is therefore never
        // refused, and has its values quoted by Create_Filter_Condition.
        if (!line.Sel_Str_Code) return std::pair{line.Select_Min, line.Select_Max};
        break;
    default: break;
    }
    return std::nullopt;
}

// The line's stored comparisons as they reach SQL, or none (logged once) when one of those the
// condition uses is not a comparison the system writes.
struct TOperators {
    // Logical carries a blank on both sides; Op2 and Logical stay empty when only the first
    // comparison was asked for.
    QString Op1, Op2, Logical;
};

// Operators are joined to the SQL text unquoted, so only an exact member of this list may pass.
// Blanks around it are dropped: " >= " gives ">=".
std::optional<QString> Comparison(const QString& op)
{
    static const QStringList known{u">"_s, u"<"_s, u">="_s, u"<="_s, u"="_s, u"<>"_s};
    const QString t = op.trimmed();
    if (known.contains(t)) return t;
    return std::nullopt;
}

// A condition with one comparison passes false, so that a bad second or logical operator, which it
// does not use, cannot suppress it. Checking stops at the first bad operator, and that one is
// logged.
std::optional<TOperators> Stored_Operators(const TRange_Line_Obj& line, bool op2_and_logical)
{
    TOperators ops;
    std::optional<QString> bad;
    if (const auto op = Comparison(line.Str_op1)) ops.Op1 = *op;
    else bad = line.Str_op1;
    if (!bad && op2_and_logical) {
        const QString logical = line.Str_logical_op.trimmed().toUpper();
        if (const auto op = Comparison(line.Str_op2)) ops.Op2 = *op;
        else bad = line.Str_op2;
        if (!bad && logical != u"AND"_s && logical != u"OR"_s) bad = line.Str_logical_op;
        ops.Logical = u' ' + logical + u' ';
    }
    if (!bad) return ops;
    Write_Log(u"Range field "_s + line.Field_NAME + u": the stored operator \""_s + *bad +
              u"\" is not one the system writes; the field gives no condition"_s);
    return std::nullopt;
}

// "((F O1 min) L (F O2 max))"; inner_blanks puts a blank inside the two parentheses around L.
QString Two_Sided(const QString& f, const TOperators& ops, const QString& min, const QString& max,
                  bool inner_blanks = false)
{
    // The values must already be literals, as nothing is quoted here. With F, ">=", " AND ", "<=",
    // 1 and 5 the result is "((F>=1) AND (F<=5))"; inner_blanks adds one more blank on each side
    // of AND.
    const QString around = inner_blanks ? u" "_s : QString();
    return u"(("_s + f + ops.Op1 + min + u')' + around + ops.Logical + around + u'(' + f + ops.Op2 + max + u"))"_s;
}

QString Date_Literal(TDateTime value, bool by_filter)
{
    // The filter reads the text back: the seconds are written whatever the long time format
    // holds, so the end of a day keeps its last minute.
    if (by_filter) {
        // A value without a fraction is written as a date alone, so a date-time at exactly
        // midnight carries no time part.
        const QString pattern = value == std::trunc(value) ? Format_Settings().ShortDateFormat
                                                           : Format_Settings().ShortDateFormat + u" hh:nn:ss"_s;
        return u'\'' + Format_Date_Time(pattern, value) + u'\'';
    }
    return Db_Trn_Sql_Date(value, 0);
}

TDateTime Whole_Days(TDateTime value) { return std::trunc(value); }

// The filled entries choose the form: a maximum gives a two-sided comparison, two blank entries
// compare with a single blank, and a minimum alone becomes a search that ignores the stored
// operators.
QString Text_Condition(const TRange_Line_Obj& line, bool by_filter)
{
    const QString& f = line.Field_NAME;
    if (!line.Ed_Max.trimmed().isEmpty()) {
        const auto ops = Stored_Operators(line, true);
        if (!ops) return {};
        return Two_Sided(f, *ops, Sql_Quote(line.Ed_Min), Sql_Quote(line.Ed_Max));
    }
    if (line.Ed_Min.trimmed().isEmpty()) {
        const auto ops = Stored_Operators(line, false);
        if (!ops) return {};
        return u'(' + f + ops->Op1 + u"' ')"_s;
    }
    // A text search: "*" first finds the value anywhere, otherwise the field begins with it.
    const QString min = line.Ed_Min.trimmed();
    // Only a leading "*" is a command; it is cut off, and later ones belong to the searched text.
    const bool anywhere = min.startsWith(u'*');
    const QString searched = (anywhere ? min.mid(1) : min).toUpper();
    if (by_filter) {
        // The typed text is searched as it stands, as in SQL: its wildcard characters are literal.
        QString pattern;
        // Brackets make a wildcard literal: "a*b" becomes "A[*]B", and the closing "*" added below
        // leaves the end open.
        for (const QChar c : searched) pattern += QStringView(u"*%_?[").contains(c) ? u'[' + QString(c) + u']' : QString(c);
        return f + u" LIKE "_s + Sql_Quote((anywhere ? u"*"_s : QString()) + pattern + u'*');
    }
    // The test reads the result as a position counted from 1: "BC" in "ABCD" is at 2, which passes
    // "> 0" but not "= 1".
    const QString test = anywhere ? u" > 0 "_s : u" = 1 "_s;
    return Db_trn_sql(u"INSTR"_s, {u"UPPER("_s + f + u')', Sql_Quote(searched), u"1"_s}, 0) + test;
}

// All still names both letters, so a record whose field is null or holds something else is left
// out. With no item chosen the line gives no condition.
QString Yes_No_Condition(const QString& f, TRange_Radio radio)
{
    switch (radio) {
    case TRange_Radio::All: return u"(("_s + f + u"='F')OR("_s + f + u"='T'))"_s;
    case TRange_Radio::Yes: return u'(' + f + u"='T')"_s;
    case TRange_Radio::No: return u'(' + f + u"='F')"_s;
    case TRange_Radio::None: break;
    }
    return {};
}

}  // namespace

// The minimum is tested first and hides a bad maximum. Callers should test whether a value is
// present, not its content, since the refused text itself may be empty.
std::optional<QString> Refused_Range_Value(const TRange_Line_Obj& line)
{
    const auto typed = Typed_Numbers(line);
    if (!typed) return std::nullopt;
    if (!Number_Literal(typed->first, line.Min)) return typed->first;
    if (!Number_Literal(typed->second, line.Max)) return typed->second;
    return std::nullopt;
}

QString Create_Filter_Condition(const TRange_Line_Obj& line, bool by_filter)
{
    const QString& f = line.Field_NAME;
    const TRange_Kind kind = Range_Kind(line.FieldTYPE);
    switch (kind) {
    case TRange_Kind::Number:
    case TRange_Kind::Code:
    case TRange_Kind::Lookup: {
        // Must come before the numeric path: Typed_Numbers gives none for text codes, and the
        // result is dereferenced below without a test.
        if (kind == TRange_Kind::Lookup && line.Sel_Str_Code) {
            const auto ops = Stored_Operators(line, true);
            if (!ops) return {};
            return Two_Sided(f, *ops, Sql_Quote(line.Select_Min), Sql_Quote(line.Select_Max));
        }
        const auto typed = Typed_Numbers(line);
        const auto min = Number_Literal(typed->first, line.Min);
        const auto max = Number_Literal(typed->second, line.Max);
        // Repeats the refusal for callers that did not ask Refused_Range_Value first; an
        // unreadable number never reaches the text.
        if (!min || !max) return {};
        const auto ops = Stored_Operators(line, true);
        if (!ops) return {};
        return Two_Sided(f, *ops, *min, *max, kind == TRange_Kind::Lookup);
    }
    case TRange_Kind::Text: return Text_Condition(line, by_filter);
    case TRange_Kind::Date:
    case TRange_Kind::Time:
    case TRange_Kind::Date_Time: {
        TDateTime min = line.Dt_Min, max = line.Dt_Max;
        if (kind == TRange_Kind::Date) {
            min = Whole_Days(min);
            // Stretches the maximum to the end of its day: 0.99999 of 86400 seconds is about
            // 86399, or 23:59:59. Without it, records later on the last day would be missed by
            // "<=".
            max = Whole_Days(max) + 0.99999;
        } else if (kind == TRange_Kind::Time) {
            // Keeps the fraction alone, so the picker's day has no influence: 45000.75 becomes
            // 0.75, which is 18:00.
            min -= Whole_Days(min);
            max -= Whole_Days(max);
        } else {
            min = line.Dt_DateTime_Min;
            max = line.Dt_DateTime_Max;
        }
        const auto ops = Stored_Operators(line, true);
        if (!ops) return {};
        return Two_Sided(f, *ops, Date_Literal(min, by_filter), Date_Literal(max, by_filter));
    }
    case TRange_Kind::Yes_No: return Yes_No_Condition(f, line.GRP_RADIO);
    case TRange_Kind::None: break;
    }
    return {};
}

QString Create_Desc_Condition(const TRange_Line_Obj& line)
{
    const int type = line.FieldTYPE;
    // The condition has no such limit: a line of type 203 still restricts the records but adds
    // nothing to the description.
    if (type < 0 || type > 125 || (type > 25 && type < 101)) return {};
    const QString& f = line.Field_NAME;
    const auto desc = [&](const QString& min, const QString& max) {
        return Build_Range_Desc(f, line.Str_op1, min, f, line.Str_op2, max);
    };
    // Descriptions show the moment as picked, before Create_Filter_Condition cuts or stretches it
    // to whole days.
    const auto picker = [](TDateTime value) { return Format_Date_Time(u"dd-mm-yy hh.mm"_s, value); };
    switch (type % 100) {
    case 1:
    case 2: return desc(line.Ed_Min, line.Ed_Max);
    case 7:
    case 24:
    case 25: return desc(line.Lb_Select_Min, line.Lb_Select_Max);
    case 3:
    case 11: return desc(picker(line.Dt_Min), picker(line.Dt_Max));
    case 10: return desc(picker(line.Dt_DateTime_Min), picker(line.Dt_DateTime_Max));
    case 4:
        return u"(("_s + f + line.Str_op1 + u'\'' + line.Ed_Min + u"')"_s + line.Str_logical_op + u'(' + f +
               line.Str_op2 + u'\'' + line.Ed_Max + u"'))"_s;
    case 8:
    case 9:
    case 13: return line.GRP_RADIO == TRange_Radio::None ? QString() : u"Radio Temporary In Work"_s;
    default: return {};
    }
}

// The OR lines are gathered first but their group is appended last. With AND lines A and B and OR
// lines C and D the condition is "A And B And (C OR D)", while the descriptions run C, D, A, B.
TRange_Selection Join_Range_Lines(const std::vector<TRange_Line_Obj>& lines, bool by_filter)
{
    TRange_Selection r;
    if (lines.empty()) return r;
    for (const TRange_Line_Obj& line : lines)
        if (Refused_Range_Value(line)) r.Refused << line.Label;
    // Leaves after all lines were tested, so the caller gets the full list of labels together with
    // empty texts and no activation.
    if (!r.Refused.isEmpty()) return r;

    QString or_text;
    for (const TRange_Line_Obj& line : lines) {
        if (!line.OR_AND) continue;
        const QString condition = Create_Filter_Condition(line, by_filter);
        if (condition.isEmpty()) continue;
        or_text += (or_text.isEmpty() ? QString() : u" OR "_s) + condition;
        r.Desc_Condition += Create_Desc_Condition(line);
    }
    // AND binds tighter than OR in SQL; without the parentheses the AND conditions would restrict
    // only the first OR condition.
    if (!or_text.isEmpty()) or_text = u'(' + or_text + u')';
    for (const TRange_Line_Obj& line : lines) {
        if (line.OR_AND) continue;
        const QString condition = Create_Filter_Condition(line, by_filter);
        if (condition.isEmpty()) continue;
        r.Filter_Result += (r.Filter_Result.isEmpty() ? QString() : u" And "_s) + condition;
        r.Desc_Condition += Create_Desc_Condition(line);
    }
    if (!or_text.isEmpty()) r.Filter_Result += (r.Filter_Result.isEmpty() ? QString() : u" And "_s) + or_text;
    Debug_Msg_Level(3000, r.Filter_Result);
    // Set even when no line gave a condition, so an activated selection can have an empty
    // Filter_Result.
    r.Qbf_was_activated = true;
    return r;
}
