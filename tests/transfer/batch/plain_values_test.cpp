/*
 * Pins down which values four checking functions let through. Two of them answer with a bool; the
 * other two return a reason as text, which is empty when the value passes. Each test walks a table
 * and compares the answer with the one beside the value. EXPECT_EQ keeps the loop going after a
 * mismatch and prints the value, so one run shows every row that differs.
 */
#include "transfer/batch/plain_values.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Case {
    QString value;
    bool plain;
};

TEST(PlainCommandValue, RefusesShellMetacharactersAndControlCharacters)
{
    const Case cases[] = {
        {.value = u"/data"_s, .plain = true},
        {.value = u"IMP5.TXT"_s, .plain = true},
        {.value = u"two words"_s, .plain = true},
        {.value = u""_s, .plain = true},
        {.value = u"-3,5%=x@y:z+"_s, .plain = true},
        {.value = u"קובץ_1"_s, .plain = true},
        {.value = u"a;rm"_s, .plain = false},
        {.value = u"a\nrm"_s, .plain = false},
        {.value = u"a\tb"_s, .plain = false},
        {.value = QString(QChar(31)), .plain = false},
    };
    for (const Case& c : cases) EXPECT_EQ(Is_Plain_Command_Value(c.value), c.plain) << c.value.toStdString();

    // Each character stands between two letters, so a refusal comes from the character itself and
    // not from its place at the start or end.
    for (const QChar c : u";&|`$()<>\\'\"*?[]{}~#!"_s)
        EXPECT_FALSE(Is_Plain_Command_Value(u"a"_s + c + u"b"_s)) << QString(c).toStdString();
}

// Narrower than the command check: "=" passed there but is refused here. A double quote may stand
// only at the very start, so "a\"b" and "\"\"x" fail. Single dashes pass anywhere, two in a row do
// not.
TEST(PlainWordValue, AcceptsOnlyBlankSeparatedPlainWords)
{
    const Case cases[] = {
        {.value = u"5"_s, .plain = true},
        {.value = u"-3"_s, .plain = true},
        {.value = u""_s, .plain = true},
        {.value = u"a  b"_s, .plain = true},
        {.value = u"/data/in/IMP5.TXT"_s, .plain = true},
        {.value = u"user@host:1,2+3_x.y"_s, .plain = true},
        {.value = u"שלום 12"_s, .plain = true},
        {.value = u"\"quoted text"_s, .plain = true},
        {.value = u"0)OR(1=1"_s, .plain = false},
        {.value = u"a;rm"_s, .plain = false},
        {.value = u"a=b"_s, .plain = false},
        {.value = u"'x'"_s, .plain = false},
        {.value = u"a\"b"_s, .plain = false},
        {.value = u"\"\"x"_s, .plain = false},
        {.value = u"x --y"_s, .plain = false},
        {.value = u"\"--"_s, .plain = false},
        {.value = u"a-b-c"_s, .plain = true},
        {.value = u"/*x"_s, .plain = false},
        {.value = u"*.csv"_s, .plain = false},
        {.value = u"a\tb"_s, .plain = false},
        {.value = u"C:\\in"_s, .plain = false},
    };
    for (const Case& c : cases) EXPECT_EQ(Is_Plain_Word_Value(c.value), c.plain) << c.value.toStdString();
}

struct TFault_Case {
    QString value;
    // A null and an empty QString compare equal, so the function may return either for a pass.
    QString fault = {};  // empty: passes
};

// Both "/" and "\" separate segments, and a blank starts a new word: "a -rf" fails for its second
// word. Dots inside a longer segment pass, as in "a..b/c...". An opening quote is skipped before
// the first character is judged, so "\"/abs" counts as starting with "/".
TEST(PathWordFault, RefusesParentSegmentsAndLeadingSlashBackslashOrDash)
{
    const TFault_Case cases[] = {
        {.value = u"a.b"_s},
        {.value = u"a/b"_s},
        {.value = u"7.5"_s},
        {.value = u"2024-06-01"_s},
        {.value = u"a..b/c..."_s},
        {.value = u""_s},
        {.value = u"\"quoted"_s},
        {.value = u"../../../../tmp/x"_s, .fault = u"it has a \"..\" segment"_s},
        {.value = u"a/.."_s, .fault = u"it has a \"..\" segment"_s},
        {.value = u"a\\..\\b"_s, .fault = u"it has a \"..\" segment"_s},
        {.value = u"x .."_s, .fault = u"it has a \"..\" segment"_s},
        {.value = u"/abs/path"_s, .fault = u"it starts with \"/\""_s},
        {.value = u"\\share"_s, .fault = u"it starts with \"\\\""_s},
        {.value = u"-rf"_s, .fault = u"it starts with \"-\""_s},
        {.value = u"-3"_s, .fault = u"it starts with \"-\""_s},
        {.value = u"a -rf"_s, .fault = u"it starts with \"-\""_s},
        {.value = u"\"/abs"_s, .fault = u"it starts with \"/\""_s},
    };
    for (const TFault_Case& c : cases) EXPECT_EQ(Path_Word_Fault(c.value), c.fault) << c.value.toStdString();
}

// Only the name of a received file's path was chosen outside: its pieces after a blank are words
// of their own, its first piece stays joined to the definition's folder.
TEST(ReceivedPathWordFault, LooksAtTheWordsTheNameMakes)
{
    // "IMP5_ -rf.TXT" splits into "IMP5_" and "-rf.TXT", and the second piece starts with a dash.
    // "-5.TXT" passes as a first piece because the folder stands before it, but a blank ahead of
    // it makes it a word of its own. Blanks and ".." in the folder part are not judged.
    const TFault_Case cases[] = {
        {.value = u"/data/RCV/IMP5.TXT"_s},
        {.value = u"../in/a.txt"_s},
        {.value = u"/data/RCV/-5.TXT"_s},
        {.value = u"C:\\in\\IMP5 a.TXT"_s},
        {.value = u"/data/my in/IMP5.TXT"_s},
        {.value = u"/data/RCV/IMP5_ -rf.TXT"_s, .fault = u"it starts with \"-\""_s},
        {.value = u"/data/RCV/ -5.TXT"_s, .fault = u"it starts with \"-\""_s},
        {.value = u"/data/RCV/.. x.TXT"_s, .fault = u"it has a \"..\" segment"_s},
        {.value = u"/data/RCV/IMP5 .. x.TXT"_s, .fault = u"it has a \"..\" segment"_s},
    };
    for (const TFault_Case& c : cases)
        EXPECT_EQ(Received_Path_Word_Fault(c.value), c.fault) << c.value.toStdString();
}

}  // namespace
