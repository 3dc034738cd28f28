/*
 * Checks two rules on plain strings: how a button's name is split into a kind and a field number,
 * and how the mark of "X" and a blank is put before a text and taken off again.
 */
#include "dictionary/runtime/view_tbl_rules.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ViewTblRules, ASubTableButtonNameGivesItsKindAndField)
{
    struct {
        const char* name;
        bool ok;
        int kind = 0;
        int field = 0;
    } cases[] = {
        {.name = "BTN_12X5", .ok = true, .kind = 12, .field = 5},
        {.name = "BTN_-1101X30", .ok = true, .kind = -1101, .field = 30},
        {.name = "BTN_12X5X", .ok = false},   // the field is all after the first X
        {.name = "BTN_12", .ok = false},      // no X
        {.name = "BTNX_12X5", .ok = false},   // the first X before the first "_"
        {.name = "BTN_X5", .ok = false},      // no kind
        {.name = "BTN_12X", .ok = false},     // no field
        {.name = "BTN_1a2X5", .ok = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -7, so a refused name that still wrote to one of the outputs would show
        // here.
        int kind = -7;
        int field = -7;
        EXPECT_EQ(Parse_Sub_Table_Button(QString::fromLatin1(c.name), kind, field), c.ok);
        EXPECT_EQ(kind, c.ok ? c.kind : -7);
        EXPECT_EQ(field, c.ok ? c.field : -7);
    }
}

TEST(ViewTblRules, ThePrintMarkTogglesOnAndOff)
{
    EXPECT_EQ(Toggle_Print_Mark(u"Orders"_s), u"X Orders"_s);
    EXPECT_EQ(Toggle_Print_Mark(u"X Orders"_s), u"Orders"_s);
    EXPECT_TRUE(Has_Print_Mark(u"X Orders"_s));
    // Only "X" and a blank make the mark.
    EXPECT_FALSE(Has_Print_Mark(u"Xorders"_s));
    EXPECT_EQ(Toggle_Print_Mark(u"Xorders"_s), u"X Xorders"_s);
    // An empty text can be marked too, and taking the mark off gives the empty text back, so two
    // toggles restore what was there.
    EXPECT_EQ(Toggle_Print_Mark(QString()), u"X "_s);
    EXPECT_EQ(Toggle_Print_Mark(u"X "_s), QString());
}

}  // namespace
