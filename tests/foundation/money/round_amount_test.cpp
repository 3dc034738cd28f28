#include "foundation/money/round_amount.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TRound_Case {
    const char* kind;
    double value;
    double step;
    double expected;
};

}  // namespace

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
        EXPECT_DOUBLE_EQ(Round_Amount(c.kind, c.value, c.step), c.expected);
    }
}

// "U" is not the ceiling: the whole part plus one step, so an exact multiple (0 included)
// moves one step away from zero.
TEST(RoundAmount, UpMovesAnExactMultipleOneStep)
{
    const std::vector<TRound_Case> cases = {
        {"U", 2.0, 1, 3},
        {"U", -2.0, 1, -3},
        {"U", 2.0, 0.5, 2.5},
        {"U", 0.0, 0.01, 0.01},
        {"U", 1.25, 0.25, 1.5},
    };
    for (const TRound_Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " by " + std::to_string(c.step));
        EXPECT_DOUBLE_EQ(Round_Amount(c.kind, c.value, c.step), c.expected);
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
        EXPECT_DOUBLE_EQ(Round_Amount(c.kind, c.value, c.step), c.expected);
        EXPECT_DOUBLE_EQ(Round_Amount(c.kind, c.value, 0.01), c.expected);
    }
}

// The quotient value / step is binary: a decimal half or an exact decimal multiple may land
// just below or exactly on it. These are what the rule gives, not what decimal would.
TEST(RoundAmount, NearHalvesFollowTheBinaryQuotient)
{
    const std::vector<TRound_Case> cases = {
        {"R", 1.005, 0.01, 1.00},    // 100.49999999999999
        {"R", -1.005, 0.01, -1.00},
        {"R", 0.285, 0.01, 0.28},    // 28.499999999999996
        {"R", 1.45, 0.1, 1.4},       // 14.499999999999998
        {"R", 2.675, 0.01, 2.68},    // 267.5 exactly
        {"R", 0.125, 0.01, 0.13},    // 12.5 exactly
        {"R", 1.115, 0.01, 1.12},    // 111.5 exactly
        {"D", 19.99, 0.01, 19.98},   // 1998.9999999999998
        {"D", 0.7, 0.1, 0.6},        // 6.999999999999999
        {"U", 19.99, 0.01, 19.99},   // ... so "U" does not move it
        {"U", 2.01, 0.01, 2.01},     // 200.99999999999997
        {"U", 1.23, 0.01, 1.24},     // 123 exactly: one step further
    };
    for (const TRound_Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value) + " by " + std::to_string(c.step));
        EXPECT_DOUBLE_EQ(Round_Amount(c.kind, c.value, c.step), c.expected);
    }
}
