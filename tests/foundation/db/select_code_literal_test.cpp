/*
 * Checks how Select_Code_Literal turns a typed code into SQL text: a text code is quoted with its
 * spaces kept and inner quotes doubled, an integer code is trimmed and a negative one bracketed.
 */
#include "foundation/db/select_code_literal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(SelectCodeLiteral, ATypedCodeBecomesAQuotedTextOrAnInteger)
{
    // For an integer code, empty text, text that is no whole number and a number too large, such
    // as 99999999999, all become (-999999999).
    struct TCase {
        QString code;
        bool str_code;
        QString want;
    };
    const TCase cases[] = {
        {.code = u"O'Brien"_s, .str_code = true, .want = u"'O''Brien'"_s},
        {.code = u"  12 "_s, .str_code = true, .want = u"'  12 '"_s},
        {.code = u""_s, .str_code = true, .want = u"''"_s},
        {.code = u" 12 "_s, .str_code = false, .want = u"12"_s},
        {.code = u"0"_s, .str_code = false, .want = u"0"_s},
        {.code = u"-3"_s, .str_code = false, .want = u"(-3)"_s},
        {.code = u"12a"_s, .str_code = false, .want = u"(-999999999)"_s},
        {.code = u"1' or '1'='1"_s, .str_code = false, .want = u"(-999999999)"_s},
        {.code = u""_s, .str_code = false, .want = u"(-999999999)"_s},
        {.code = u"99999999999"_s, .str_code = false, .want = u"(-999999999)"_s},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Select_Code_Literal(c.code, c.str_code), c.want) << c.code.toStdString();
}

} // namespace
