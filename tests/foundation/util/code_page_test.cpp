#include "foundation/util/code_page.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// windows-1255 leaves 0xCA, 0xD9 and 0xFF undefined and has no Cyrillic: the strict forms say
// where the first such byte or character is; the lax ones keep converting.
TEST(CodePage, StrictFormsNameTheFirstCodeWithoutCounterpart)
{
    struct TCase {
        const char* name;
        QByteArray bytes;
        bool want_ok;
        qsizetype want_at = -1;
    };
    const TCase decodes[] = {
        {.name = "ASCII", .bytes = "abc", .want_ok = true},
        {.name = "Hebrew", .bytes = "a\xE0\xF9", .want_ok = true},
        {.name = "NUL is a code", .bytes = QByteArray("a\0b", 3), .want_ok = true},
        {.name = "0xCA", .bytes = "ab\xCA\xFF", .want_ok = false, .want_at = 2},
        {.name = "0xFF after Hebrew", .bytes = "\xE0\xE0\xFF", .want_ok = false, .want_at = 2},
    };
    for (const TCase& c : decodes) {
        SCOPED_TRACE(c.name);
        QString text;
        qsizetype at = -1;
        EXPECT_EQ(Try_Decode_Ansi(c.bytes, text, &at), c.want_ok);
        if (c.want_ok) {
            EXPECT_EQ(text, Decode_Ansi(c.bytes));
        } else {
            EXPECT_EQ(at, c.want_at);
        }
    }
    QByteArray out;
    qsizetype at = -1;
    EXPECT_TRUE(Try_Encode_Ansi(u"a\u05D0b"_s, out, &at));
    EXPECT_EQ(out, "a\xE0" "b");
    EXPECT_FALSE(Try_Encode_Ansi(u"ab\u05D0\u0416c"_s, out, &at));
    EXPECT_EQ(at, 3);
    EXPECT_FALSE(Try_Encode_Ansi(u"\U0001F600"_s, out, &at));
    EXPECT_EQ(at, 0);
    // The lax forms after a failure convert as before.
    EXPECT_EQ(Encode_Ansi(u"\u05D0"_s), "\xE0");
}
