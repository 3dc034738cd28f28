/*
 * Tables of inputs and expected results pin down rounding, number-to-text and text-to-number
 * conversions. Tests on the Numbers fixture repeat under each C locale it is given; the plain ones
 * run once. The quick text readers are checked against the full ones: they may refuse a text, but
 * a value they do give must equal the full reader's. Format_Settings() is shared by the whole
 * process, so a test that changes its separator ends with Reset_Format_Settings().
 */
#include "foundation/util/conversions.h"
#include "foundation/util/format_settings.h"
#include "tests/support/c_locale.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

// The conversions never follow the C library's locale (snprintf and strtod would under a comma
// locale): each table runs under "C" and under a comma-decimal locale.
class Numbers : public TIn_C_Locale {};

// Each TEST_P on Numbers runs once per value listed here, so a locale added to the list reaches
// all of them at once. C_Locale_Name supplies the suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Locale, Numbers, ::testing::Values("C", Comma_Locale), C_Locale_Name);

TEST_P(Numbers, HundredthsRoundHalvesToEvenOnTheDecimalValue)
{
    // The halves are judged on the decimal digits, not on the stored binary value. 2.675 is held
    // as slightly less than 2.675, yet counts as 267.5 hundredths and goes to the even 268; 12.345
    // is 1234.5 and goes to 1234. 0.0051 is 0.51 hundredths, past the half, so it gives 1.
    struct { double v; int64_t cents; } cases[] = {
        {12.345, 1234}, {2.675, 268}, {1.115, 112}, {0.125, 12}, {0.375, 38}, {19.99, 1999},
        {-2.675, -268}, {-0.125, -12}, {0.005, 0}, {0.015, 2}, {0.0051, 1}, {1e-9, 0},
        {100, 10000}, {0, 0}, {1234567.891, 123456789}, {0.1 + 0.2, 30},
    };
    for (const auto& c : cases) EXPECT_EQ(Amount_To_Hundredths(c.v), c.cents) << c.v;
}

// Every amount of three decimals, n / 1000, is n / 10 hundredths with the halves to even: the
// quick rounding away from halves and the decimal one near them agree with it.
TEST(Conversions, HundredthsOfThreeDecimalAmountsRoundAsTheirDecimals)
{
    // Covers -300.000 to 300.000 in steps of a thousandth, so each last digit is met with both odd
    // and even hundredths and with both signs.
    for (int64_t n = -300000; n <= 300000; ++n) {
        // Integer division truncates toward zero and the remainder takes the sign of n, which is
        // why the adjustments below come in two mirrored lines. For n = -2675, q is -267 and r is
        // -5; q is odd, so want becomes -268.
        const int64_t q = n / 10, r = n % 10;
        int64_t want = q;
        // The test is q % 2 != 0 rather than == 1 because an odd negative q leaves -1. For n =
        // 12345, q = 1234 is even and the half stays down at 1234.
        if (r > 5 || (r == 5 && q % 2 != 0)) ++want;
        if (r < -5 || (r == -5 && q % 2 != 0)) --want;
        // ASSERT stops at the first mismatch; with 600001 amounts an EXPECT could flood the
        // output.
        ASSERT_EQ(Amount_To_Hundredths(static_cast<double>(n) / 1000), want) << n;
    }
    // The same rule at larger magnitudes: 987654321 ends in 1 and gives 98765432, -123456789 ends
    // in 9 and gives -12345679, and 99999999995 is a half above the odd 9999999999, so it goes up
    // to 10000000000.
    for (const int64_t n : {int64_t{987654321}, int64_t{-123456789}, int64_t{99999999995}})
        EXPECT_EQ(Amount_To_Hundredths(static_cast<double>(n) / 1000),
                  n / 10 + (n % 10 == 5 && (n / 10) % 2 != 0 ? 1 : 0) + (n % 10 > 5 ? 1 : 0) -
                      (n % 10 < -5 ? 1 : 0))
            << n;
}

// Beyond what 64 bits hold, the hundredths stay at the limit of their sign.
TEST(Conversions, HundredthsOfHugeAmountsStopAtTheLimit)
{
    // The lower limit is written -max - 1 below, since the negative range reaches one further than
    // the positive one.
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // 9e16 still fits, as its 9e18 hundredths lie below the limit of about 9.22e18.
    // 1.2345678901234568e17 would need about 1.23e19 and stops at max.
    struct { double v; int64_t cents; } cases[] = {
        {.v = 9e16, .cents = 9000000000000000000}, {.v = 1.2345678901234568e17, .cents = max},
        {.v = 1e300, .cents = max}, {.v = -1e300, .cents = -max - 1}, {.v = -5e17, .cents = -max - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Amount_To_Hundredths(c.v), c.cents) << c.v;
}

TEST_P(Numbers, DecimalValueIsTheNearestDoubleToFifteenDigits)
{
    // 0.1 + 0.2 is 0.30000000000000004 as a double and must come back as the double written 0.3.
    // The result can also move away from the exact input: 1.0 / 3 is cut to fifteen threes.
    struct { double v; double want; } cases[] = {
        {.v = 1999 * 0.01, .want = 19.99}, {.v = 0.1 + 0.2, .want = 0.3}, {.v = -87 * 0.05, .want = -4.35},
        {.v = 1.0 / 3, .want = 0.333333333333333}, {.v = 1e300, .want = 1e300}, {.v = 0, .want = 0},
    };
    // EXPECT_EQ on doubles is an exact comparison, so a result one bit beside the nearest double
    // fails.
    for (const auto& c : cases) EXPECT_EQ(Decimal_Value(c.v), c.want) << c.v;
}

TEST(Conversions, RoundIsHalvesToEven)
{
    // 0.5 and 2.5 go down to 0 and 2 while 1.5 goes up to 2: an exact half picks the even
    // neighbour. 2.5000001 is no longer a half and goes to 3.
    EXPECT_EQ(Round(0.5), 0);
    EXPECT_EQ(Round(1.5), 2);
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(Round(2.5000001), 3);
    // Trunc cuts toward zero; rounding down would give -3.
    EXPECT_EQ(Trunc(-2.7), -2);
}

TEST_P(Numbers, FloatToStrUsesFifteenDigitsAndPlatformLayout)
{
    // These rows fix where the layout changes. 0.0001 is still written out but 0.00001 becomes
    // 1E-5; fifteen integer digits are written out but 1e15, which has sixteen, becomes 1E15. The
    // exponent carries no plus sign and no leading zeros.
    struct { double v; const char* text; } cases[] = {
        {0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1 + 0.2, "0.3"}, {0.0001, "0.0001"},
        {0.00001, "1E-5"}, {1e15, "1E15"}, {123456789012345.0, "123456789012345"},
        {1.0 / 3, "0.333333333333333"}, {45678.5, "45678.5"}, {-1.25e-7, "-1.25E-7"},
        {45356.5, "45356.5"}, {1e300, "1E300"},
    };
    for (const auto& c : cases) EXPECT_EQ(Float_To_Str(c.v), QString::fromLatin1(c.text)) << c.text;
    EXPECT_EQ(Float_To_Str(-2.5, QStringLiteral(".")), "-2.5");
    // From here the one-argument form must write a comma, also in front of an exponent, while the
    // form with an explicit separator still writes the point it was given.
    Format_Settings().DecimalSeparator = ',';
    EXPECT_EQ(Float_To_Str(2.5), "2,5");
    EXPECT_EQ(Float_To_Str(-1.25e-7), "-1,25E-7");
    EXPECT_EQ(Float_To_Str(2.5, QStringLiteral(".")), "2.5");
    // The settings outlive the test; a comma left behind would change the results of later tests
    // in the same process.
    Reset_Format_Settings();
}

TEST(Conversions, TextToIntegerFollowsThePlatform)
{
    // Blanks are accepted in front but not behind. Hexadecimal may fill all 32 bits, so $FFFFFFFF
    // reads as -1, whereas the decimal 2147483648 is refused. The smallest int is written as
    // -2147483647 - 1 because 2147483648 alone does not fit an int.
    struct { const char* text; bool ok; int value; } cases[] = {
        {"12", true, 12}, {"  12", true, 12}, {"12 ", false, 0}, {" 12 ", false, 0},
        {"-7", true, -7}, {"+7", true, 7}, {"$1F", true, 31}, {"0x10", true, 16},
        {"1A", false, 0}, {"", false, 0}, {"*", false, 0}, {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1}, {"$FFFFFFFF", true, -1},
        {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        int v = 0;
        EXPECT_EQ(Try_Str_To_Int(QString::fromLatin1(c.text), v), c.ok) << c.text;
        // The value is compared only on success, so the test sets no rule for what v holds after a
        // failure.
        if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
    }
    EXPECT_EQ(Str_To_Int_Def(QStringLiteral("x"), 5), 5);
}

// Texts beyond 64 bits fail; none wraps round to a small number.
TEST(Conversions, TextTo64BitIntegerFailsBeyondItsWidth)
{
    struct TCase { const char* text; bool ok; int64_t value = 0; };
    // The refused rows are chosen so that wrapping would show: 2^64 + 4 would come out as 4 and
    // 2^65 + 1 as 1. 4294967297 is 2^32 + 1 and would read as 1 if cut to 32 bits. Sixteen hex
    // digits fill the width and give -1; a seventeenth fails.
    const TCase cases[] = {
        {.text = "9223372036854775807", .ok = true, .value = INT64_MAX},
        {.text = "-9223372036854775808", .ok = true, .value = INT64_MIN},
        {.text = "4294967297", .ok = true, .value = 4294967297},
        {.text = "$FFFFFFFFFFFFFFFF", .ok = true, .value = -1},
        {.text = "9223372036854775808", .ok = false},
        {.text = "-9223372036854775809", .ok = false},
        {.text = "18446744073709551620", .ok = false},   // 2^64 + 4
        {.text = "36893488147419103233", .ok = false},   // 2^65 + 1
        {.text = "$10000000000000000", .ok = false},      // 2^64
        {.text = "$FFFFFFFFFFFFFFFFF", .ok = false},
    };
    for (const TCase& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(Try_Str_To_Int64(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
    }
}

TEST_P(Numbers, TextToFloatWithTheSeparatorOfTheFormatSettings)
{
    struct TCase { char separator; const char* text; bool ok; double value = 0; };
    // Unlike the integers, a float may have blanks on both sides. A value too small becomes 0 and
    // succeeds, but one too large fails, and so does "inf". Only the separator in force is
    // accepted: "2.5" fails under a comma just as "1,5" fails under a point.
    const TCase cases[] = {
        {.separator = '.', .text = "1.5", .ok = true, .value = 1.5},
        {.separator = '.', .text = "2.5", .ok = true, .value = 2.5},
        {.separator = '.', .text = " -2.25 ", .ok = true, .value = -2.25},
        {.separator = '.', .text = "+1.5", .ok = true, .value = 1.5},
        {.separator = '.', .text = "1e3", .ok = true, .value = 1000},
        {.separator = '.', .text = "-2.5E-3", .ok = true, .value = -0.0025},
        {.separator = '.', .text = ".5", .ok = true, .value = 0.5},
        {.separator = '.', .text = "5.", .ok = true, .value = 5},
        {.separator = '.', .text = "1e-400", .ok = true, .value = 0},  // below the smallest double
        {.separator = '.', .text = "1e400", .ok = false},
        {.separator = '.', .text = "1-2", .ok = false},
        {.separator = '.', .text = "abc", .ok = false},
        {.separator = '.', .text = "", .ok = false},
        {.separator = '.', .text = "1,5", .ok = false},
        {.separator = '.', .text = "1e", .ok = false},
        {.separator = '.', .text = "1.5.", .ok = false},
        {.separator = '.', .text = "inf", .ok = false},
        {.separator = ',', .text = "2,5", .ok = true, .value = 2.5},
        {.separator = ',', .text = "-0,125e2", .ok = true, .value = -12.5},
        {.separator = ',', .text = "2.5", .ok = false},
    };
    for (const TCase& c : cases) {
        // Set anew for each row, because the rows differ in separator and the call below takes it
        // from the settings.
        Format_Settings().DecimalSeparator = QLatin1Char(c.separator);
        // Starting at -1 makes the rows that expect 0 meaningful: a call that reported success
        // without writing v would fail.
        double v = -1;
        EXPECT_EQ(Try_Str_To_Float(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
    }
    Reset_Format_Settings();
}

// The separator given, whatever the format settings say (files that always carry ".").
TEST_P(Numbers, TextToFloatWithAGivenSeparator)
{
    // The settings say comma while the calls below pass a point, so the rows pass only if the
    // argument wins: "7.5" must read and "7,5" must fail.
    Format_Settings().DecimalSeparator = QLatin1Char(',');
    struct TCase { const char* text; bool ok; double value = 0; };
    const TCase cases[] = {
        {.text = "7.5", .ok = true, .value = 7.5},
        {.text = "-2.5E-3", .ok = true, .value = -0.0025},
        {.text = "1e-400", .ok = true, .value = 0},
        {.text = "7,5", .ok = false},
        {.text = "1e400", .ok = false},
    };
    for (const TCase& c : cases) {
        double v = -1;
        EXPECT_EQ(Try_Str_To_Float(QString::fromLatin1(c.text), QLatin1Char('.'), v), c.ok) << c.text;
        if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
    }
    Reset_Format_Settings();
}

// The quick reading takes the plain forms and gives what the full reading gives, to the bit (a
// negative zero included); every other form it leaves, whatever the full reading makes of it.
TEST_P(Numbers, PlainFloatTextsReadAsTheFullReadingReadsThem)
{
    struct TCase { char separator; const char* text; bool quick; };
    // The limits are 2^53 for the digits read as one integer and 22 decimal places. Doubles hold
    // integers up to 2^53 and powers of ten up to 10^22 exactly, so dividing one by the other
    // rounds just once. "1.0000000000000000000001" has 22 places, but its digits make 10^22 + 1
    // and it is left to the full reading.
    const TCase cases[] = {
        {.separator = '.', .text = "12.5", .quick = true},
        {.separator = '.', .text = "0.1", .quick = true},
        {.separator = '.', .text = "2500.25", .quick = true},
        {.separator = '.', .text = "-0.125", .quick = true},
        {.separator = '.', .text = "+7", .quick = true},
        {.separator = '.', .text = "-0", .quick = true},
        {.separator = '.', .text = "-0.0", .quick = true},
        {.separator = '.', .text = ".5", .quick = true},
        {.separator = '.', .text = "5.", .quick = true},
        {.separator = '.', .text = "000123.4500", .quick = true},
        {.separator = '.', .text = "123456789012345", .quick = true},
        {.separator = '.', .text = "9007199254740992", .quick = true},     // 2^53
        {.separator = '.', .text = "0.9007199254740992", .quick = true},
        {.separator = '.', .text = "0.0000000000000000000001", .quick = true},   // 22 places
        {.separator = '.', .text = "0.00000000000000000000001", .quick = false},  // 23 places
        {.separator = '.', .text = "1.0000000000000000000001", .quick = false},   // digits beyond 2^53
        {.separator = '.', .text = "9007199254740993", .quick = false},    // above 2^53
        {.separator = '.', .text = "12345678901234567890", .quick = false},
        {.separator = '.', .text = "1e3", .quick = false},
        {.separator = '.', .text = "-2.5E-3", .quick = false},
        {.separator = '.', .text = " 1.5", .quick = false},
        {.separator = '.', .text = "1.5 ", .quick = false},
        {.separator = '.', .text = "1,000.5", .quick = false},
        {.separator = '.', .text = "1,5", .quick = false},
        {.separator = '.', .text = "1.5.1", .quick = false},
        {.separator = '.', .text = ".", .quick = false},
        {.separator = '.', .text = "-", .quick = false},
        {.separator = '.', .text = "+-1", .quick = false},
        {.separator = '.', .text = "", .quick = false},
        {.separator = '.', .text = "abc", .quick = false},
        {.separator = '.', .text = "0x1F", .quick = false},
        {.separator = '.', .text = "inf", .quick = false},
        {.separator = '.', .text = "1\xA0", .quick = false},
        {.separator = ',', .text = "7,5", .quick = true},
        {.separator = ',', .text = "-0,125", .quick = true},
        {.separator = ',', .text = "7.5", .quick = false},
        {.separator = ',', .text = "1.000,5", .quick = false},
        {.separator = ',', .text = "-0,125e2", .quick = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The full reader takes its separator from the settings and the quick one from its
        // argument, so both must be given the same one for the comparison to mean anything.
        Format_Settings().DecimalSeparator = QLatin1Char(c.separator);
        double quick = -1, full = -1;
        const bool quick_ok = Try_Plain_Str_To_Float(c.text, QLatin1Char(c.separator), quick);
        const bool full_ok = Try_Str_To_Float(QString::fromLatin1(c.text), full);
        EXPECT_EQ(quick_ok, c.quick);
        // A refusal by the quick reader ends the row: the full reader may accept the text, as with
        // "1e3", or refuse it too, as with "abc".
        if (quick_ok) {
            ASSERT_TRUE(full_ok);
            // The bits are compared because == holds -0.0 and 0.0 to be equal and would miss a
            // lost sign.
            EXPECT_EQ(std::bit_cast<uint64_t>(quick), std::bit_cast<uint64_t>(full)) << quick << " " << full;
        }
    }
    Reset_Format_Settings();
}

// Digit strings of every length up to 17 with the separator anywhere: each that the quick reading
// takes is the full reading's double to the bit, and every one of up to 15 digits is taken.
TEST(Conversions, GeneratedPlainFloatTextsReadAsTheFullReadingReadsThem)
{
    // The fixed seed makes each run produce the same texts, so a failure can be repeated. It must
    // not be zero: these shifts and xors would then yield zero for ever.
    uint64_t seed = 88172645463325252ULL;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int n = 0; n < 200000; ++n) {
        const int digits = 1 + static_cast<int>(next() % 17);
        QByteArray text = next() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + next() % 10);
        // point runs from 0 to digits + 1, and the last value means a text without a separator.
        const qsizetype point = static_cast<qsizetype>(next() % (digits + 2));
        // size minus digits skips the sign, if there is one. For "-123" with point = 1 the index
        // is 4 - 3 + 1 = 2, giving "-1.23"; point = 0 gives "-.123" and point = 3 gives "-123.".
        if (point <= digits) text.insert(text.size() - digits + point, '.');
        double quick = -1, full = -1;
        const bool quick_ok = Try_Plain_Str_To_Float(text, u'.', quick);
        ASSERT_TRUE(Try_Str_To_Float(QString::fromLatin1(text), u'.', full)) << text.constData();
        // Fifteen digits stay below 2^53 and allow at most fifteen places, so a refusal would be
        // wrong. With sixteen or seventeen digits the number may exceed 2^53, and either answer is
        // accepted.
        if (digits <= 15) { ASSERT_TRUE(quick_ok) << text.constData(); }
        if (quick_ok) {
            ASSERT_EQ(std::bit_cast<uint64_t>(quick), std::bit_cast<uint64_t>(full)) << text.constData();
        }
    }
}

TEST(Conversions, PlainIntegerTextsReadAsTheFullReadingReadsThem)
{
    struct TCase { const char* text; bool quick; };
    // The quick reader must stop exactly at the limits of int. 9999999999 is there because its low
    // 32 bits are the positive 1410065407, which a check of the sign alone would let through.
    // "$1F" is left to the full reader, which reads it as 31.
    const TCase cases[] = {
        {.text = "0", .quick = true},           {.text = "42", .quick = true},
        {.text = "-7", .quick = true},          {.text = "+7", .quick = true},
        {.text = "007", .quick = true},         {.text = "2147483647", .quick = true},
        {.text = "-2147483648", .quick = true}, {.text = "2147483648", .quick = false},
        {.text = "-2147483649", .quick = false}, {.text = "9999999999", .quick = false},
        {.text = "99999999999", .quick = false}, {.text = "", .quick = false},
        {.text = "-", .quick = false},          {.text = "+", .quick = false},
        {.text = " 1", .quick = false},         {.text = "1 ", .quick = false},
        {.text = "0x1F", .quick = false},       {.text = "$1F", .quick = false},
        {.text = "1.5", .quick = false},        {.text = "1e3", .quick = false},
        {.text = "--1", .quick = false},        {.text = "1\xB9", .quick = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The two start values differ, so two readers that both reported success without writing
        // anything would not compare equal.
        int quick = -1, full = -2;
        const bool quick_ok = Try_Plain_Str_To_Int(c.text, quick);
        const bool full_ok = Try_Str_To_Int(QString::fromLatin1(c.text), full);
        EXPECT_EQ(quick_ok, c.quick);
        if (quick_ok) {
            ASSERT_TRUE(full_ok);
            EXPECT_EQ(quick, full);
        }
    }
}
