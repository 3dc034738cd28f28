#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Conversions with the platform's rules, in one place. None of them follows the C library's
// locale: the decimal separator is the one of the format settings only.

// The decimal a double stands for: its 15 significant digits, value = 0.d1d2... x 10^Exponent.
// Digits has no leading or trailing zeros; it is empty for zero and for a value that is not finite.
struct TDecimal_Digits {
    bool Negative = false;
    QByteArray Digits;
    int Exponent = 0;
};
TDecimal_Digits Decimal_Digits(double value);

// The double nearest to the 15-significant-digit decimal of the value (19.990000000000002 -> 19.99).
double Decimal_Value(double value);

// Float to text: general format, 15 significant digits, the decimal separator of the
// format settings; scientific when the exponent is above 15 or below -4 ("1E15", "1E-5").
QString Float_To_Str(double value);
// The same with the given decimal separator (SQL text, stored numbers).
QString Float_To_Str(double value, const QString& separator);

// Text to integer: leading blanks, an optional sign, decimal digits or "$"/"0x" hexadecimal;
// anything else (trailing blanks included) fails.
bool Try_Str_To_Int(const QString& text, int& result);
bool Try_Str_To_Int64(const QString& text, int64_t& result);
int Str_To_Int_Def(const QString& text, int def);
int64_t Str_To_Int64_Def(const QString& text, int64_t def);

// Text to float: blanks around, sign, digits with the decimal separator of the format
// settings, optional exponent.
bool Try_Str_To_Float(const QString& text, double& result);
// The same with the given decimal separator (files that always write ".").
bool Try_Str_To_Float(const QString& text, QChar separator, double& result);
double Str_To_Float_Platform_Def(const QString& text, double def);

// Halves to even, as the platform's Round.
int64_t Round(double value);
int64_t Trunc(double value);

// Money: the integer nearest to value x 100 with halves to even, where value x 100 is taken
// as the decimal number the value stands for (2.675 -> 268, 12.345 -> 1234). Not finite: 0;
// beyond what 64 bits hold: the limit of its sign.
int64_t Amount_To_Hundredths(double value);

// The text without trailing blanks and control characters (the platform's TrimRight).
QString Trim_Right(const QString& text);
// The text without leading and trailing blanks and control characters (the platform's Trim).
QString Trim_Both(const QString& text);

// The bool text of the platform ("True"/"False").
QString Bool_To_Str(bool value);
