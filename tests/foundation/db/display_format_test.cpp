/*
 * Checks number formatting against a table of patterns and values, then once more with changed
 * global separators.
 */
#include "foundation/db/display_format.h"

#include "foundation/util/format_settings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A 0 forces a digit and a # drops it when not needed: 000 turns 7 into 007, #.## turns 0.5 into
// .5, and # turns 0 into empty text. Semicolons split the pattern into positive, negative and zero
// parts. A value that rounds to zero loses its sign, as -0.01 does under 0.0.
TEST(FormatFloat, Patterns)
{
    struct {
        QString format;
        double value;
        QString text;
    } cases[] = {
        {.format = u"0"_s, .value = 12, .text = u"12"_s},
        {.format = u"0"_s, .value = 2.5, .text = u"3"_s},           // halves away from zero
        {.format = u"0"_s, .value = -2.5, .text = u"-3"_s},
        {.format = u"0.00"_s, .value = 1.005, .text = u"1.01"_s},   // on the decimal it stands for
        {.format = u"0.00"_s, .value = 0.999, .text = u"1.00"_s},
        {.format = u"000"_s, .value = 7, .text = u"007"_s},
        {.format = u"#.##"_s, .value = 0.5, .text = u".5"_s},
        {.format = u"0.##"_s, .value = 2.1, .text = u"2.1"_s},
        {.format = u"0.0#"_s, .value = 2, .text = u"2.0"_s},
        {.format = u"#"_s, .value = 0, .text = u""_s},
        {.format = u"#,##0.00"_s, .value = 1234567.5, .text = u"1,234,567.50"_s},
        {.format = u"#,##0"_s, .value = 999, .text = u"999"_s},
        {.format = u"0.00;(0.00)"_s, .value = -1.5, .text = u"(1.50)"_s},
        {.format = u"0;-0;'none'"_s, .value = 0, .text = u"none"_s},
        {.format = u"0.0 'kg'"_s, .value = 3.25, .text = u"3.3 kg"_s},
        {.format = u"0.0"_s, .value = -0.01, .text = u"0.0"_s},
        {.format = u""_s, .value = 2.5, .text = u"2.5"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format_Float(c.format, c.value), c.text) << c.format.toStdString() << " " << c.value;
}

TEST(FormatFloat, SeparatorsOfTheFormatSettings)
{
    // The pattern keeps its comma and point whatever the settings; just the output changes.
    Format_Settings().DecimalSeparator = u',';
    Format_Settings().ThousandSeparator = u'.';
    EXPECT_EQ(Format_Float(u"#,##0.00"_s, 1234.5), u"1.234,50"_s);
    // The settings are global, so leaving them changed would alter later tests.
    Reset_Format_Settings();
}

}  // namespace
