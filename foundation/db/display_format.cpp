/*
 * Keeps display settings per field as dynamic properties on the dataset and turns field values
 * into text with them. Value_Display_Text looks up the field's format and sends numbers to
 * Format_Float, date-times to the date functions and the rest to Plain_Text. Format_Float splits
 * its pattern into sections, parses the one that fits the value's sign and lays rounded decimal
 * digits into it. The separators come from the shared format settings at the time of the call.
 */
#include "foundation/db/display_format.h"

#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/format_settings.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Field names compare without regard to case, as the dataset's lookups do.
QByteArray Attr_Name(const char* attr, const QString& field)
{
    return QByteArray(attr) + ':' + field.toUpper().toUtf8();
}

// One section of a number pattern: the literal text around the digits and the digit rules.
struct TNumber_Section {
    // Without digit places all literal text lands here, and Format_Section shows it alone.
    QString prefix;
    QString suffix;
    bool has_digits = false;
    int min_int = 0;   // integer digits always shown
    int min_dec = 0;   // decimals always shown
    int max_dec = 0;   // decimals shown at most
    bool thousands = false;
};

// Cuts the pattern at semicolons outside quotes. The quotes stay in the sections because
// Parse_Section still needs them to tell literal text from digit places. The result has at least
// one section, so sections[0] exists even for an empty pattern.
QStringList Split_Sections(const QString& format)
{
    QStringList sections{QString()};
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << QString();
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

// Reads one section from left to right. "#,##0.0#" gives min_int 1, min_dec 1, max_dec 2 and
// thousands.
TNumber_Section Parse_Section(const QString& text)
{
    TNumber_Section s;
    bool point = false;
    int int_count = 0;
    int first_zero = -1;
    // Literal text after the first digit place goes to the suffix, even when more digit places
    // follow it.
    auto literal = [&s](const QString& t) { (s.has_digits ? s.suffix : s.prefix) += t; };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = text.indexOf(c, i + 1);
            // A quote without its partner takes the rest of the section as literal text.
            literal(text.mid(i + 1, end < 0 ? -1 : end - i - 1));
            if (end < 0) break;
            i = end;
        } else if (c == u'0' || c == u'#') {
            s.has_digits = true;
            if (!point) {
                ++int_count;
                if (c == u'0' && first_zero < 0) first_zero = int_count;
            } else {
                ++s.max_dec;
                // The last "0" after the point sets the minimum, so "0.#0" always shows two
                // decimals.
                if (c == u'0') s.min_dec = s.max_dec;
            }
        } else if (c == u'.' && !point) {
            point = true;
        } else if (c == u',' && !point) {
            s.thousands = true;
        } else {
            literal(QString(c));
        }
    }
    // Every place from the first "0" to the point is forced: "#0##" has 4 places with the first
    // zero at 2, so min_int is 4 - 2 + 1 = 3.
    s.min_int = first_zero < 0 ? 0 : int_count - first_zero + 1;
    return s;
}

QString Group_Thousands(const QString& digits)
{
    QString out;
    const QChar sep = Format_Settings().ThousandSeparator;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // The separator goes where a multiple of three digits remains: "1234567" gets one before
        // "2" and one before "5".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// The digits of |value| rounded (halves away from zero) to max_dec decimals.
void Rounded_Parts(double value, int max_dec, QString& int_part, QString& frac_part)
{
    // Rounding works on decimal digits, not on the binary value. The sign is dropped here, and
    // Format_Float puts it back.
    const TDecimal_Digits dd = Decimal_Digits(std::fabs(value));
    QByteArray digits = dd.Digits;
    int exp = dd.Exponent;  // value = 0.digits x 10^exp
    // The number of leading digits that survive. For 9.96 with one decimal the digits are "996"
    // and exp is 1, so keep is 2; the dropped "6" rounds "99" up to "100" and exp becomes 2,
    // giving "10" and "0".
    const int keep = exp + max_dec;
    // A negative keep means the first digit lies beyond the first dropped place, so the value
    // rounds to zero. With keep 0 that digit still decides: 0.5 without decimals becomes 1.
    if (digits.isEmpty() || keep < 0) {
        digits.clear();
        exp = 0;
    } else if (digits.size() > keep) {
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            // All kept digits were nines, or none were kept, so the carry becomes a new leading
            // digit.
            if (i < 0) {
                digits.prepend('1');
                ++exp;
            } else {
                ++digits[i];
            }
        }
    }
    int_part.clear();
    frac_part.clear();
    // Places past the stored digits are zeros. A value below 1 leaves int_part empty, and
    // Format_Section pads it to min_int.
    for (int i = 0; i < exp; ++i) int_part += i < digits.size() ? QChar::fromLatin1(digits[i]) : u'0';
    for (int j = 0; j < max_dec; ++j) {
        // A negative index stands for a zero between the point and the first digit, as in 0.05
        // where exp is -1.
        const int i = exp + j;
        frac_part += i >= 0 && i < digits.size() ? QChar::fromLatin1(digits[i]) : u'0';
    }
}

QString Format_Section(const TNumber_Section& s, double value)
{
    if (!s.has_digits) return s.prefix;
    QString int_part, frac_part;
    Rounded_Parts(value, s.max_dec, int_part, frac_part);
    while (frac_part.size() > s.min_dec && frac_part.endsWith(u'0')) frac_part.chop(1);
    while (int_part.size() < s.min_int) int_part.prepend(u'0');
    // Grouping comes after the padding, so forced zeros are grouped too.
    if (s.thousands) int_part = Group_Thousands(int_part);
    QString out = s.prefix + int_part;
    // No decimals left means no separator either: 2 by "0.##" is "2".
    if (!frac_part.isEmpty()) out += Format_Settings().DecimalSeparator + frac_part;
    return out + s.suffix;
}

// A dataset without dynamic properties keeps no attributes: a text is shown without building
// the attribute's name (once per cell).
bool Has_Field_Attrs(const TDRXQVQuery& data_set)
{
    return !data_set.dynamicPropertyNames().isEmpty();
}

// The calculated field's attributes, by the field name as given.
QByteArray Calc_Attr_Name(const char* attr, const QString& field)
{
    return QByteArray(attr) + ':' + field.toUtf8();
}

}  // namespace

void Set_Calc_Field_Label(TDRXQVQuery& data_set, const QString& field_name, const QString& label)
{
    data_set.setProperty(Calc_Attr_Name("Calc_Label", field_name), label);
}

void Set_Calc_Field_Format(TDRXQVQuery& data_set, const QString& field_name, const QString& format)
{
    data_set.setProperty(Calc_Attr_Name("Calc_Format", field_name), format);
}

QString Calc_Field_Display_Label(const TDRXQVQuery& data_set, const QString& field_name)
{
    return data_set.property(Calc_Attr_Name("Calc_Label", field_name)).toString();
}

QString Calc_Field_Format(const TDRXQVQuery& data_set, const QString& field_name)
{
    if (!Has_Field_Attrs(data_set)) return QString();
    return data_set.property(Calc_Attr_Name("Calc_Format", field_name)).toString();
}

void Set_Display_Format(TDRXQVQuery& data_set, const QString& field_name, const QString& format)
{
    data_set.setProperty(Attr_Name("Display_Format", field_name), format);
}

void Set_Edit_Format(TDRXQVQuery& data_set, const QString& field_name, const QString& format)
{
    data_set.setProperty(Attr_Name("Edit_Format", field_name), format);
}

void Set_Currency(TDRXQVQuery& data_set, const QString& field_name, bool currency)
{
    data_set.setProperty(Attr_Name("Currency", field_name), currency);
}

QString Display_Format(const TDRXQVQuery& data_set, const QString& field_name)
{
    if (!Has_Field_Attrs(data_set)) return QString();
    const QVariant v = data_set.property(Attr_Name("Display_Format", field_name));
    // An empty format that was set explicitly is still a valid property and hides the calculated
    // field's format.
    return v.isValid() ? v.toString() : Calc_Field_Format(data_set, field_name);
}

QString Edit_Format(const TDRXQVQuery& data_set, const QString& field_name)
{
    if (!Has_Field_Attrs(data_set)) return QString();
    const QVariant v = data_set.property(Attr_Name("Edit_Format", field_name));
    return v.isValid() ? v.toString() : Calc_Field_Format(data_set, field_name);
}

bool Is_Currency(const TDRXQVQuery& data_set, const QString& field_name)
{
    if (!Has_Field_Attrs(data_set)) return false;
    return data_set.property(Attr_Name("Currency", field_name)).toBool();
}

QString Format_Float(const QString& format, double value)
{
    if (format.isEmpty()) return Float_To_Str(value);
    const QStringList sections = Split_Sections(format);
    const TNumber_Section first = Parse_Section(sections[0]);
    // Only an exact zero takes the third section; a small value that rounds to zero does not.
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) return Format_Section(Parse_Section(sections[2]), 0);
    if (value < 0) {
        // The negative section gets no automatic minus: -5 by "0;(0)" is "(5)".
        if (sections.size() > 1 && !sections[1].isEmpty()) return Format_Section(Parse_Section(sections[1]), value);
        const QString text = Format_Section(first, value);
        QString rounded_int, rounded_frac;
        Rounded_Parts(value, first.max_dec, rounded_int, rounded_frac);
        const QString all = rounded_int + rounded_frac;
        // No minus goes before a value that rounds to zero: -0.001 by "0.00" is "0.00".
        const bool zero = std::all_of(all.begin(), all.end(), [](QChar c) { return c == u'0'; });
        return zero || !first.has_digits ? text : u'-' + text;
    }
    return Format_Section(first, value);
}

namespace {

// A value as the field's AsString writes it.
QString Plain_Text(TField_Class cls, const QVariant& v)
{
    switch (cls) {
    case TField_Class::Float: return v.typeId() == QMetaType::Double ? Float_To_Str(v.toDouble()) : v.toString();
    case TField_Class::DateTime:
        // Date-times arrive as plain numbers; a value of another type keeps its own text.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong) return Date_Time_To_Str(v.toDouble());
        return v.toString();
    case TField_Class::Boolean: return v.typeId() == QMetaType::Bool ? Bool_To_Str(v.toBool()) : v.toString();
    case TField_Class::Blob: return QString::fromUtf8(v.toByteArray());
    default: return v.typeId() == QMetaType::Double ? Float_To_Str(v.toDouble()) : v.toString();
    }
}

double Number_Of(const QVariant& v)
{
    double d = 0;
    // A text that does not read as a number counts as 0.
    if (v.typeId() == QMetaType::QString) return Try_Str_To_Float(v.toString(), d) ? d : 0;
    return v.toDouble();
}

}  // namespace

QString Value_Display_Text(const TField& field, const QVariant& value)
{
    if (!value.isValid()) return QString();
    const QString format = Display_Format(field.DataSet(), field.FieldName());
    switch (field.Class()) {
    case TField_Class::Integer:
    case TField_Class::Float:
        // The currency mask is only a fallback; a display format, also one from Add_Calc_Field,
        // wins over it.
        if (format.isEmpty() && Is_Currency(field.DataSet(), field.FieldName()))
            return Format_Float(u"#,##0.00"_s, Number_Of(value));
        if (format.isEmpty()) return Plain_Text(field.Class(), value);
        return Format_Float(format, Number_Of(value));
    case TField_Class::DateTime:
        // A date-time that is not held as a number cannot be formatted, so its format is ignored.
        if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::LongLong)
            return Plain_Text(field.Class(), value);
        if (!format.isEmpty()) return Format_Date_Time(format, value.toDouble());
        switch (field.Date_Time_Kind()) {
        case TDate_Time_Kind::Date: return Date_To_Str(value.toDouble());
        case TDate_Time_Kind::Time: return Time_To_Str(value.toDouble());
        default: return Date_Time_To_Str(value.toDouble());
        }
    default:
        return Plain_Text(field.Class(), value);
    }
}

QString Field_Display_Text(const TField& field)
{
    return Value_Display_Text(field, field.Value());
}
