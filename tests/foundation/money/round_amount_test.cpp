/*
 * Checks Round_Amount and Round_By_Magnitude against tables of hand-worked amounts. Results of
 * Round_Amount are compared with exact equality, because it has to return the very double that the
 * expected decimal literal stands for, not one a last bit away. The first tests fix what the kinds
 * and a step of zero mean, the later ones that quotients are judged as decimals. The tests share
 * only the row type and keep no state between them.
 */
#include "foundation/money/round_amount.h"
#include "tests/support/c_locale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tables fill this by position or by designated initializers, and the latter must follow the
// declaration order, so moving a field breaks both forms.
struct TRound_Case {
    const char* kind;
    double value;
    double step;
    double expected;
};

}  // namespace

// Rounding works on the magnitude and the sign is put back: "D" takes -2.9 to -2 and "U" takes
// -2.1 to -3. With a step of 0.5, 7.3 is 14.6 steps, rounded to 15 steps or 7.5.
TEST(RoundAmount, ByKindOnTheMagnitude)
{
    const std::vector<TRound_Case> cases = {
        {"R", 2.5, 1, 3},
        {"R", -2.5, 1, -3},
        {"R", 2.4, 1, 2},
        {"R", -2.4, 1, -2},
        {"R", 2.6, 1, 3},
        {"R", 1.234, 0.01, 1.23},
        {"R", 7.3, 0.5, 7.5},
        {"D", 2.9, 1, 2},
        {"D", -2.9, 1, -2},
        {"D", 2.0, 1, 2},
        {"D", 7.4, 0.5, 7},
        {"U", 2.1, 1, 3},
        {"U", -2.1, 1, -3},
        {"U", 2.013, 0.01, 2.02},
        // any kind but "U" and "D" rounds to the nearest, lower case included
        {"X", 2.5, 1, 3},
        {"", -2.5, 1, -3},
        {"u", 2.1, 1, 2},
        {"d", 2.9, 1, 3},
    };
    for (const TRound_Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value) + " by " + std::to_string(c.step));
        EXPECT_EQ(Round_Amount(c.kind, c.value, c.step), c.expected);
    }
}

// "U" is not the ceiling: the whole part plus one step, so an exact multiple (0 included)
// moves one step away from zero.
TEST(RoundAmount, UpMovesAnExactMultipleOneStep)
{
    // For 1.25 by 0.25 the quotient is 5, one more step makes 6, and 6 * 0.25 is 1.5.
    const std::vector<TRound_Case> cases = {
        {"U", 2.0, 1, 3},
        {"U", -2.0, 1, -3},
        {"U", 2.0, 0.5, 2.5},
        {"U", 0.0, 0.01, 0.01},
        {"U", 1.25, 0.25, 1.5},
    };
    for (const TRound_Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " by " + std::to_string(c.step));
        EXPECT_EQ(Round_Amount(c.kind, c.value, c.step), c.expected);
    }
}

TEST(RoundAmount, StepZeroIsOneHundredth)
{
    const std::vector<TRound_Case> cases = {
        {"R", 1.234, 0, 1.23},
        {"R", 1.236, 0, 1.24},
        {"R", -1.236, 0, -1.24},
        {"D", 1.239, 0, 1.23},
        {"U", 1.231, 0, 1.24},
    };
    for (const TRound_Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value));
        EXPECT_EQ(Round_Amount(c.kind, c.value, c.step), c.expected);
        // Passing 0.01 outright must give the same double as passing 0, so the default cannot
        // drift from the explicit step.
        EXPECT_EQ(Round_Amount(c.kind, c.value, 0.01), c.expected);
    }
}

// The quotient value / step is taken as the decimal it stands for: 19.99 / 0.01 is
// 1998.9999999999998 in binary and 1999 here, 1.005 / 0.01 is 100.49999999999999 and 100.5 here.
// The result is the double nearest to the decimal multiple. Locale-free like the other conversions.
class RoundAmountDecimal : public TIn_C_Locale {};

// The whole table runs once per locale name, so a conversion that took its decimal separator from
// the locale would fail in one of the runs.
INSTANTIATE_TEST_SUITE_P(Locale, RoundAmountDecimal, ::testing::Values("C", Comma_Locale), C_Locale_Name);

TEST_P(RoundAmountDecimal, QuotientIsTheDecimalValueNotTheBinaryOne)
{
    // 4.35 by 0.05 counts as exactly 87 steps: "D" keeps 4.35 and "U" goes to 88 steps, 4.40.
    const std::vector<TRound_Case> cases = {
        {.kind = "D", .value = 19.99, .step = 0.01, .expected = 19.99},
        {.kind = "D", .value = -19.99, .step = 0.01, .expected = -19.99},
        {.kind = "D", .value = 1234.56, .step = 0.01, .expected = 1234.56},
        {.kind = "D", .value = 4.35, .step = 0.05, .expected = 4.35},
        {.kind = "D", .value = 0.7, .step = 0.1, .expected = 0.7},
        {.kind = "U", .value = 19.99, .step = 0.01, .expected = 20.00},
        {.kind = "U", .value = 1.23, .step = 0.01, .expected = 1.24},
        {.kind = "U", .value = 2.01, .step = 0.01, .expected = 2.02},
        {.kind = "U", .value = 4.35, .step = 0.05, .expected = 4.40},
        {.kind = "R", .value = 1.005, .step = 0.01, .expected = 1.01},
        {.kind = "R", .value = -1.005, .step = 0.01, .expected = -1.01},
        {.kind = "R", .value = 0.285, .step = 0.01, .expected = 0.29},
        {.kind = "R", .value = 1.45, .step = 0.1, .expected = 1.5},
        {.kind = "R", .value = 2.675, .step = 0.01, .expected = 2.68},
        {.kind = "R", .value = 0.125, .step = 0.01, .expected = 0.13},
        {.kind = "R", .value = 1.115, .step = 0.01, .expected = 1.12},
        {.kind = "R", .value = 2.5, .step = 1, .expected = 3},
        {.kind = "R", .value = -2.5, .step = 1, .expected = -3},
        {.kind = "R", .value = 1.0049999, .step = 0.01, .expected = 1.00},  // below the half stays below
        {.kind = "R", .value = 123456789.125, .step = 0.01, .expected = 123456789.13},
    };
    for (const TRound_Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value) + " by " + std::to_string(c.step));
        EXPECT_EQ(Round_Amount(c.kind, c.value, c.step), c.expected);
    }
}

// Amounts that stand on a hundredth or half way between two stay or round as their decimal says,
// whatever the binary quotient by the step (12.34 / 0.01 is 1233.9999999999998).
TEST(RoundAmount, WholeAndHalfHundredthsRoundAsDecimals)
{
    // 7 has no common factor with 100, so the loop meets every possible pair of cents digits while
    // running only a seventh of the amounts.
    for (int n = 0; n <= 200000; n += 7) {
        // One division of exact operands gives the double nearest to the decimal, the same one a
        // literal would. Multiplying by 0.01 would not always do so.
        const double cents = n / 100.0;
        const double half = (n + 0.5) / 100.0;
        ASSERT_EQ(Round_Amount("R", cents, 0.01), cents) << n;
        ASSERT_EQ(Round_Amount("D", cents, 0.01), cents) << n;
        ASSERT_EQ(Round_Amount("U", cents, 0.01), (n + 1) / 100.0) << n;
        // At n = 0 the amount is -0.0, which compares equal to 0.0.
        ASSERT_EQ(Round_Amount("R", -cents, 0.01), -cents) << n;
        ASSERT_EQ(Round_Amount("R", half, 0.01), (n + 1) / 100.0) << n;
        ASSERT_EQ(Round_Amount("D", half, 0.01), cents) << n;
        ASSERT_EQ(Round_Amount("R", -half, 0.01), -(n + 1) / 100.0) << n;
    }
}

// The larger the value, the fewer decimals stay: none for 12345.6, one for 1234.56, two for
// 155.554, three for 55.5554 and four for 5.55554. The rows at 10.0005 and 9.99994 stand on both
// sides of the change from three to four.
TEST(RoundAmount, ByMagnitudeOfTheValue)
{
    struct TCase {
        double value, want;
    };
    const std::vector<TCase> cases = {
        {.value = 12345.6, .want = 12346},  {.value = 1234.56, .want = 1234.6},
        {.value = 155.554, .want = 155.55}, {.value = 55.5554, .want = 55.555},
        {.value = 5.55554, .want = 5.5555}, {.value = 10000, .want = 10000},
        {.value = 10.0005, .want = 10.001}, {.value = 9.99994, .want = 9.9999},
    };
    for (const TCase& c : cases) EXPECT_DOUBLE_EQ(Round_By_Magnitude(c.value), c.want) << c.value;
}
