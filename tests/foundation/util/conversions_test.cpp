#include "foundation/util/conversions.h"
#include "foundation/util/format_settings.h"

#include <gtest/gtest.h>

TEST(Money, HundredthsRoundHalvesToEvenOnTheDecimalValue)
{
    struct { double v; int64_t cents; } cases[] = {
        {12.345, 1234}, {2.675, 268}, {1.115, 112}, {0.125, 12}, {0.375, 38}, {19.99, 1999},
        {-2.675, -268}, {-0.125, -12}, {0.005, 0}, {0.015, 2}, {0.0051, 1}, {1e-9, 0},
        {100, 10000}, {0, 0}, {1234567.891, 123456789}, {0.1 + 0.2, 30},
    };
    for (const auto& c : cases) EXPECT_EQ(Amount_To_Hundredths(c.v), c.cents) << c.v;
}

TEST(Conversions, RoundIsHalvesToEven)
{
    EXPECT_EQ(Round(0.5), 0);
    EXPECT_EQ(Round(1.5), 2);
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(Round(2.5000001), 3);
    EXPECT_EQ(Trunc(-2.7), -2);
}

TEST(Conversions, FloatToStrUsesFifteenDigitsAndPlatformLayout)
{
    struct { double v; const char* text; } cases[] = {
        {0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1 + 0.2, "0.3"}, {0.0001, "0.0001"},
        {0.00001, "1E-5"}, {1e15, "1E15"}, {123456789012345.0, "123456789012345"},
        {1.0 / 3, "0.333333333333333"}, {45678.5, "45678.5"}, {-1.25e-7, "-1.25E-7"},
    };
    for (const auto& c : cases) EXPECT_EQ(Float_To_Str(c.v), QString::fromLatin1(c.text)) << c.text;
    Format_Settings().DecimalSeparator = ',';
    EXPECT_EQ(Float_To_Str(2.5), "2,5");
    Reset_Format_Settings();
}

TEST(Conversions, TextToIntegerFollowsThePlatform)
{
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
        if (c.ok) { EXPECT_EQ(v, c.value) << c.text; }
    }
    EXPECT_EQ(Str_To_Int_Def(QStringLiteral("x"), 5), 5);
}

TEST(Conversions, TextToFloat)
{
    struct { const char* text; bool ok; double value; } cases[] = {
        {"1.5", true, 1.5}, {" -2.25 ", true, -2.25}, {"1e3", true, 1000}, {".5", true, 0.5},
        {"5.", true, 5}, {"1-2", false, 0}, {"abc", false, 0}, {"", false, 0}, {"1,5", false, 0},
        {"1e", false, 0},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(Try_Str_To_Float(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) { EXPECT_DOUBLE_EQ(v, c.value) << c.text; }
    }
}
