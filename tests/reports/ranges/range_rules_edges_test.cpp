/*
 * Checks that the text Range_Description_To_Store returns is a prefix of the description, at most
 * 49 letters long in these cases, with no surrogate pair cut in half.
 */
#include "reports/ranges/define_range_rules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A letter outside the basic plane (two UTF-16 units), as in mathematical or historic scripts.
const QString Astral_Letter = QString::fromUcs4(U"\U0001D400", 1);

bool Has_Lone_Surrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) return true;
            // Steps over the low half of a complete pair, so a low half met by the loop has no
            // high half before it.
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(RangeRulesEdges, DescriptionsAreCutByLettersAndNeverSplitALetterInHalves)
{
    struct Case {
        const char* name;
        int ascii_letters;
        int astral_letters;
        int want_letters;
    };
    // 40 + 9 letters take 58 UTF-16 units yet stay whole. In the last case 48 + 2 letters keep 49,
    // which is 50 units; cutting at 49 units would halve a pair.
    const Case cases[] = {
        {.name = "49 letters, some outside the basic plane", .ascii_letters = 40, .astral_letters = 9,
         .want_letters = 49},
        {.name = "50 letters outside the basic plane", .ascii_letters = 0, .astral_letters = 50,
         .want_letters = 49},
        {.name = "48 plain letters then two outside the basic plane", .ascii_letters = 48,
         .astral_letters = 2, .want_letters = 49},
    };
    for (const Case& c : cases) {
        const QString description = QString(c.ascii_letters, u'a') + Astral_Letter.repeated(c.astral_letters);
        const QString stored = Range_Description_To_Store(description);
        EXPECT_FALSE(Has_Lone_Surrogate(stored)) << c.name;
        EXPECT_EQ(stored.toUcs4().size(), c.want_letters) << c.name;
        EXPECT_TRUE(description.startsWith(stored)) << c.name;
    }
}
