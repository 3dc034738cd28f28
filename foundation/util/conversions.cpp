/*
 * Turns numbers into text and back and rounds them, independent of the C locale: the decimal
 * separator comes from the format settings or the caller. Doubles are first reduced to 15
 * significant decimal digits, and both the float formatter and the rounding to hundredths work on
 * those digits, so binary noise such as 0.30000000000000004 does not show. The parsers report
 * failure by their return value and write the result only on success; the forms with a default
 * build on them.
 */
#include "conversions.h"

#include "format_settings.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

constexpr int Float_Digits = 15;

// Reads leading blanks, one sign, an optional "$", "0x" or "x" prefix for hexadecimal, then digits
// up to the end of the text. A trailing blank or any other character fails, and result is then
// left as it was.
bool Parse_Int64(const QString& text, int64_t& result, int64_t min_value, int64_t max_value)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < n && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    // Catches the empty text, a sign alone and a prefix alone.
    if (i >= n) return false;
    unsigned long long acc = 0;
    // The largest magnitude allowed for this sign. For int it is 2147483648 with a minus and
    // 2147483647 without; adding 1 before negating keeps the smallest int64_t from overflowing.
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(-(min_value + 1)) + 1
                 : static_cast<unsigned long long>(max_value);
    // Hexadecimal texts may fill the whole width (the platform reads $FFFFFFFF as -1).
    const unsigned long long most = base == 16 && !negative ? 2 * limit + 1 : limit;
    for (; i < n; ++i) {
        const ushort c = text[i].unicode();
        unsigned digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // Tested before the product, which could wrap round past 64 bits.
        if (acc > (most - digit) / base) return false;
        acc = acc * base + digit;
    }
    int64_t v;
    if (base == 16 && !negative && acc > static_cast<unsigned long long>(max_value)) {
        // Maps the upper half of the unsigned range to negatives: for int, $FFFFFFFF is 4294967295
        // less 4294967296, which gives -1. For 64 bits the subtracted term wraps to 0 and the cast
        // alone does it.
        v = static_cast<int64_t>(acc - 2 * (static_cast<unsigned long long>(max_value) + 1));
    } else {
        // Negating acc - 1 and then taking 1 off reaches the smallest int64_t, whose magnitude has
        // no positive counterpart. An acc of 0 also comes out as 0.
        v = negative ? -static_cast<int64_t>(acc - 1) - 1 : static_cast<int64_t>(acc);
    }
    result = v;
    return true;
}

}  // namespace

// Describes the value as 0.DIGITS times ten to the Exponent, without trailing zeros: 123.45 gives
// "12345" and 3, 0.05 gives "5" and -1. Zero, infinity and NaN return early with no digits, so
// callers must test for empty Digits.
TDecimal_Digits Decimal_Digits(double value)
{
    TDecimal_Digits d;
    if (value == 0 || !std::isfinite(value)) return d;
    // d.dddddddddddddde+x: std::to_chars never looks at the locale.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, Float_Digits - 1);
    const QByteArray s(buf, static_cast<qsizetype>(r.ptr - buf));
    qsizetype i = 0;
    if (s.startsWith('-')) {
        d.Negative = true;
        i = 1;
    }
    const qsizetype e_pos = s.indexOf('e');
    QByteArray mant = s.mid(i, e_pos - i);
    mant.replace(".", "");
    while (mant.endsWith('0')) mant.chop(1);
    d.Digits = mant;
    // The text has one digit before its point; adding 1 moves the point in front of that digit.
    d.Exponent = s.mid(e_pos + 1).toInt() + 1;
    return d;
}

// Gives the double nearest to the value's 15-digit decimal, so the sum 0.1 + 0.2 becomes equal to
// 0.3.
double Decimal_Value(double value)
{
    if (value == 0 || !std::isfinite(value)) return value;
    char buf[64];
    const auto w = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, Float_Digits - 1);
    // Stays in place if the rounded text no longer fits a double, as the largest double rounds up
    // beyond the range.
    double v = value;
    std::from_chars(buf, w.ptr, v);
    return v;
}

QString Float_To_Str(double value)
{
    return Float_To_Str(value, QString(Format_Settings().DecimalSeparator));
}

QString Float_To_Str(double value, const QString& sep)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const TDecimal_Digits d = Decimal_Digits(value);
    if (d.Digits.isEmpty()) return QStringLiteral("0");
    QString out;
    if (d.Negative) out += '-';
    const QString digits = QString::fromLatin1(d.Digits);
    // Plain notation covers 0.0001 (Exponent -3) up to 15 digits before the separator; 0.00001
    // becomes "1E-5" and 1e15 becomes "1E15".
    if (d.Exponent > Float_Digits || d.Exponent < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out += digits.mid(1);
        }
        out += 'E';
        out += QString::number(d.Exponent - 1);
        return out;
    }
    if (d.Exponent <= 0) {
        out += '0';
        out += sep;
        out += QString(-d.Exponent, '0');
        out += digits;
        return out;
    }
    // A whole number: the stripped zeros come back, so 1200 with digits "12" and Exponent 4 gets
    // two of them.
    if (digits.size() <= d.Exponent) {
        out += digits;
        out += QString(d.Exponent - digits.size(), '0');
        return out;
    }
    out += digits.left(d.Exponent);
    out += sep;
    out += digits.mid(d.Exponent);
    return out;
}

bool Try_Str_To_Int(const QString& text, int& result)
{
    int64_t v = 0;
    if (!Parse_Int64(text, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        return false;
    result = static_cast<int>(v);
    return true;
}

bool Try_Str_To_Int64(const QString& text, int64_t& result)
{
    return Parse_Int64(text, result, std::numeric_limits<int64_t>::min(),
                       std::numeric_limits<int64_t>::max());
}

// Malformed and out-of-range texts both give def, so a caller cannot tell them apart.
int Str_To_Int_Def(const QString& text, int def)
{
    int v = 0;
    return Try_Str_To_Int(text, v) ? v : def;
}

int64_t Str_To_Int64_Def(const QString& text, int64_t def)
{
    int64_t v = 0;
    return Try_Str_To_Int64(text, v) ? v : def;
}

bool Try_Str_To_Float(const QString& text, double& result)
{
    return Try_Str_To_Float(text, Format_Settings().DecimalSeparator, result);
}

// Accepts blanks on both sides, one sign, digits with at most one sep, and an exponent. Grouping
// separators are refused, since the scan must reach the end of the text.
bool Try_Str_To_Float(const QString& text, QChar sep, double& result)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    auto is_digit = [](QChar c) { return c >= '0' && c <= '9'; };
    // The text is rewritten with "." and read by std::from_chars, which never looks at the locale.
    QByteArray c;
    c.reserve(t.size());
    int i = 0;
    const int n = t.size();
    if (t[i] == '+' || t[i] == '-') {
        // A plus sign is dropped because std::from_chars does not accept one in front of the
        // number.
        if (t[i] == '-') c += '-';
        ++i;
    }
    // The decimal exponent of the leading digit, to tell an overflow from an underflow.
    int magnitude = 0;
    // Until the first nonzero digit, zeros before the separator count nothing and zeros after it
    // lower magnitude: "123.4" gives 3, "0.001" gives -2.
    bool nonzero = false;
    int mantissa_digits = 0;
    while (i < n && is_digit(t[i])) {
        if (t[i] != '0') nonzero = true;
        if (nonzero) ++magnitude;
        c += static_cast<char>(t[i++].unicode());
        ++mantissa_digits;
    }
    if (i < n && t[i] == sep) {
        c += '.';
        ++i;
        while (i < n && is_digit(t[i])) {
            if (!nonzero) {
                if (t[i] == '0') --magnitude;
                else nonzero = true;
            }
            c += static_cast<char>(t[i++].unicode());
            ++mantissa_digits;
        }
    }
    // Digits on one side of the separator are enough: ".5" passes, "." fails.
    if (mantissa_digits == 0) return false;
    int exponent = 0;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        c += 'e';
        ++i;
        bool exp_negative = false;
        if (i < n && (t[i] == '+' || t[i] == '-')) {
            exp_negative = t[i] == '-';
            c += static_cast<char>(t[i++].unicode());
        }
        int exp_digits = 0;
        while (i < n && is_digit(t[i])) {
            // Stops growing at six digits, so a very long exponent cannot overflow the int; its
            // size is still enough to decide the sign of the sum below.
            if (exponent < 100000) exponent = exponent * 10 + (t[i].unicode() - '0');
            c += static_cast<char>(t[i++].unicode());
            ++exp_digits;
        }
        if (exp_digits == 0) return false;
        if (exp_negative) exponent = -exponent;
    }
    if (i != n) return false;
    double v = 0;
    const auto r = std::from_chars(c.constData(), c.constData() + c.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // "1E400" sums to 401 and fails; "1E-400" sums to -399 and becomes a zero that keeps its
        // sign.
        if (magnitude + exponent > 0) return false;  // too large
        v = c.startsWith('-') ? -0.0 : 0.0;          // too small: zero
    } else if (r.ec != std::errc() || r.ptr != c.constData() + c.size() || !std::isfinite(v)) {
        return false;
    }
    result = v;
    return true;
}

double Str_To_Float_Platform_Def(const QString& text, double def)
{
    double v = 0;
    return Try_Str_To_Float(text, v) ? v : def;
}

// Rounds halves to the even neighbour, 2.5 to 2 and 3.5 to 4, whatever rounding mode the thread
// has; that mode is put back afterwards. The value must be finite and fit in int64_t.
int64_t Round(double value)
{
    const int old = std::fegetround();
    if (old != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    if (old != FE_TONEAREST) std::fesetround(old);
    return static_cast<int64_t>(r);
}

// Cuts toward zero, so -2.7 gives -2. The value must be finite and fit in int64_t.
int64_t Trunc(double value)
{
    return static_cast<int64_t>(std::trunc(value));
}

// Rounds value x 100 to a whole number, with an exact decimal half going to the even neighbour.
// The plain product decides clear cases; near a half, or from 1e9 up, the decimal digits decide.
// Infinity and NaN give 0.
int64_t Amount_To_Hundredths(double value)
{
    // Away from a half, the decimal the value stands for and the binary product round alike: below
    // 1e9 they differ by less than 1e-5.
    const double x = value * 100.0;
    if (std::fabs(x) < 1e9) {
        const double whole = std::floor(x);
        const double fraction = x - whole;
        if (std::fabs(fraction - 0.5) > 1e-5) return static_cast<int64_t>(fraction < 0.5 ? whole : whole + 1);
    }
    // Shift the decimal digits of the value by two places and round that decimal exactly.
    const TDecimal_Digits d = Decimal_Digits(value);
    const QByteArray& digits = d.Digits;
    if (digits.isEmpty()) return 0;
    const int point = d.Exponent + 2;  // digits before the decimal point of value x 100
    if (point <= 0) {
        // |value x 100| < 1; only a value of at least 0.5 rounds away from 0.
        if (point < 0) return 0;
        // The whole part is 0 and thus even, so an exact half stays 0: 0.005 gives 0, 0.0051 gives
        // 1.
        const int first = digits[0] - '0';
        const bool more = digits.size() > 1;
        const int64_t r = (first > 5 || (first == 5 && more)) ? 1 : 0;
        return d.Negative ? -r : r;
    }
    // Beyond 64 bits the result stays at the limit of its sign.
    const int64_t limit = std::numeric_limits<int64_t>::max();
    const auto saturated = [&] { return d.Negative ? -limit - 1 : limit; };
    if (point > 19) return saturated();
    uint64_t whole = 0;
    for (int k = 0; k < point; ++k) {
        const int digit = k < digits.size() ? digits[k] - '0' : 0;
        whole = whole * 10 + static_cast<uint64_t>(digit);  // 19 digits fit in 64 unsigned bits
    }
    if (point < digits.size()) {
        const int first = digits[point] - '0';
        const bool more = digits.size() > point + 1;
        // 1.015 has digits "1015" and point 3: whole is 101, a lone 5 remains, and the odd 101
        // goes up to 102. 1.005 stays at the even 100.
        if (first > 5 || (first == 5 && more) || (first == 5 && !more && (whole % 2 == 1)))
            ++whole;
    }
    if (whole > static_cast<uint64_t>(limit)) return saturated();
    return d.Negative ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole);
}

QString Bool_To_Str(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Strips every character up to code 32, control characters included; a no-break space stays,
// unlike with QString::trimmed.
QString Trim_Right(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= ' ') --end;
    return text.left(end);
}

QString Trim_Both(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ') ++b;
    while (e > b && text[e - 1].unicode() <= ' ') --e;
    return text.mid(b, e - b);
}
