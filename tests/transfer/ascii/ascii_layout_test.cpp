/*
 * Checks the helpers that turn the bytes of a text file into field values and field values back
 * into records. Reading goes from Ascii_File_Lines through Split_Ascii_Delimited or
 * Fixed_Field_Bytes to Decode_Ascii_Field and Ascii_Import_String; writing goes through
 * Join_Ascii_Delimited or Place_Fixed_Value to Ascii_Record. The fixture's tests share the ANSI
 * code page as global state, since decoding, encoding and the search for bad bytes depend on it.
 * The last test stands outside the fixture and reads the shift's settings from an ini file.
 */
#include "transfer/ascii/ascii_layout.h"

#include "foundation/util/code_page.h"
#include "foundation/util/drx_error.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

// File bytes in failure output, with the bytes outside printable ASCII as hex.
static void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"';
    for (const char c : bytes) {
        // The cast keeps the value in 0..255: where char is signed, 0xE0 would be negative and its
        // shifted value would index before the digits. As unsigned it prints as \xE0, since 0xE0
        // >> 4 is 14 and the low half is 0.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) *os << c;
        else *os << "\\x" << "0123456789ABCDEF"[b >> 4] << "0123456789ABCDEF"[b & 0xF];
    }
    *os << '"';
}

namespace {

// The shift of the Hebrew letters of the older character set: codes 128..154 to U+05D0..U+05EA.
const TAscii_Char_Shift Shift_On{.First = 128, .Last = 154, .Offset = 1360};
const TAscii_Char_Shift Shift_Off{};

const QString Alef = u"\u05D0"_s;  // windows-1255 0xE0
const QString Bet = u"\u05D1"_s;   // windows-1255 0xE1

// The lines' bytes of a file without the shift.
QList<QByteArray> Line_Bytes(const QByteArray& content)
{
    QList<QByteArray> out;
    for (const TAscii_Line& line : Ascii_File_Lines(content)) out << line.Bytes;
    return out;
}

// Runs its tests under windows-1255 and puts back the page that was set before, so a test may
// switch the page midway, as SevenBitFieldsDecodeAsThroughTheCodePage does.
class AsciiLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Ansi_Code_Page();
        Set_Ansi_Code_Page(u"windows-1255"_s);
    }
    void TearDown() override { Set_Ansi_Code_Page(saved_); }

private:
    QString saved_;
};

// A written record ends each value with the delimiter and then loses its trailing white space. So
// "a;b;c" comes back as "a;b;c;", while with a tab or blank the closing delimiter is trimmed away.
// A delimiter at the end of a read line opens one more, empty value: "1,x," gives three. An empty
// delimiter makes the whole line one value.
TEST_F(AsciiLayout, DelimitedRecordsSplitAndJoinAsStored)
{
    struct Case {
        QString delimiter;
        QByteArray line;
        QList<QByteArray> values;
        QByteArray record;  // the same values written again
    };
    const Case cases[] = {
        {.delimiter = u";"_s, .line = "a;b;c", .values = {"a", "b", "c"}, .record = "a;b;c;\r\n"},
        {.delimiter = u"\t"_s, .line = "a\tb\tc", .values = {"a", "b", "c"}, .record = "a\tb\tc\r\n"},
        {.delimiter = u" "_s, .line = "a  c", .values = {"a", "", "c"}, .record = "a  c\r\n"},
        {.delimiter = u","_s, .line = "1,x,", .values = {"1", "x", ""}, .record = "1,x,,\r\n"},
        {.delimiter = u";"_s, .line = ";b", .values = {"", "b"}, .record = ";b;\r\n"},
        {.delimiter = u""_s, .line = "a;b", .values = {"a;b"}, .record = "a;b\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const QList<QByteArray> values = Split_Ascii_Delimited(c.line, c.delimiter);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(Ascii_Record(Join_Ascii_Delimited(values, c.delimiter)), c.record);
    }
}

TEST_F(AsciiLayout, ATwoCharacterDelimiterIsSteppedOverByOneCharacter)
{
    // After a cut the search goes on one character later, not after the whole delimiter. In
    // "a::b::c" the first cut is at index 1 and the next value starts at index 2, with the second
    // colon.
    EXPECT_EQ(Split_Ascii_Delimited("a::b::c", u"::"_s), (QList<QByteArray>{"a", ":b", ":c"}));
    // The second character may complete the next occurrence.
    EXPECT_EQ(Split_Ascii_Delimited("a:::b", u"::"_s), (QList<QByteArray>{"a", "", ":b"}));
}

// The numbers 1 to 300 make 299 delimiters. The 254 cuts give values[0] to values[253], "1" to
// "254"; values[254] is the uncut text "255;256;...;300", delimiters included.
TEST_F(AsciiLayout, SplitStopsAfter254CutsAndKeepsTheRestAsTheLastValue)
{
    QByteArrayList parts;
    for (int i = 1; i <= 300; ++i) parts.append(QByteArray::number(i));
    const QList<QByteArray> values = Split_Ascii_Delimited(parts.join(';'), u";"_s);
    ASSERT_EQ(values.size(), 255);
    EXPECT_EQ(values[253], "254");
    EXPECT_EQ(values[254], parts.mid(254).join(';'));
}

// Positions count from 1. A position past the stored values reads as empty up to 256, so a short
// line is no error; 257 is out of range and throws whatever the list holds.
TEST_F(AsciiLayout, DelimitedValuesBySerialPosition)
{
    const QList<QByteArray> values{"a", "b"};
    EXPECT_EQ(Delimited_Value(values, 1), "a");
    EXPECT_EQ(Delimited_Value(values, 2), "b");
    EXPECT_EQ(Delimited_Value(values, 3), "");
    EXPECT_EQ(Delimited_Value(values, 256), "");
    EXPECT_THROW(Delimited_Value(values, 257), EDrxError);
}

// Locations count from 1. Location 5 with length 10 finds four bytes left in the eight and returns
// those, without padding. Location 9 lies just past the end and gives an empty field, not an
// error.
TEST_F(AsciiLayout, FixedWidthFieldsTakeTheirBytesOrTheRestOfAShortLine)
{
    struct Case {
        int location;
        int len;
        QByteArray want;
    };
    const Case cases[] = {
        {.location = 5, .len = 10, .want = "EFGH"},
        {.location = 1, .len = 3, .want = "ABC"},
        {.location = 8, .len = 1, .want = "H"},
        {.location = 9, .len = 2, .want = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(Fixed_Field_Bytes("ABCDEFGH", c.location, c.len), c.want);
    }
}

TEST_F(AsciiLayout, HebrewFixedWidthPositionsCountBytesOfTheCodePageWhateverTheFileEncoding)
{
    const QString text = u"12\u05E9\u05DC\u05D5\u05DD  99"_s;  // "12", four letters, two blanks, "99"
    const QByteArray ansi = "12\xF9\xEC\xE5\xED  99\r\n";
    // Ties the hand-written bytes to the encoder first, so that a failure below points at the
    // reading of lines and not at the expected text.
    ASSERT_EQ(Encode_Ansi(text) + "\r\n", ansi);
    const QByteArray contents[] = {ansi, (text + u"\r\n"_s).toUtf8(), "\xEF\xBB\xBF" + (text + u"\r\n"_s).toUtf8()};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(::testing::PrintToString(content));
        const QList<QByteArray> lines = Line_Bytes(content);
        ASSERT_EQ(lines.size(), 1);
        // In UTF-8 the four letters take eight bytes, so positions counted in the file would put
        // "99" at 13 instead of 9. The lines come back in code page bytes, 2 + 4 + 2 + 2 = 10 for
        // all three contents, and the byte order mark takes no position.
        EXPECT_EQ(lines[0].size(), 10);
        EXPECT_EQ(Decode_Ascii_Field(Fixed_Field_Bytes(lines[0], 3, 4)), u"\u05E9\u05DC\u05D5\u05DD"_s);
        EXPECT_EQ(Fixed_Field_Bytes(lines[0], 9, 2), "99");
    }
}

// A NUL, a byte windows-1255 does not define and, in a UTF-8 file, a character it cannot hold
// mark their line at their place in the line's ANSI bytes; the bytes of the shift's range are
// characters of their own.
TEST_F(AsciiLayout, LinesMarkTheFirstByteThatIsNoCharacter)
{
    // The range 200..210 holds 0xCA (202), which the code page does not define. With this shift
    // the byte counts as a character, and the line that was marked without it is not marked.
    const TAscii_Char_Shift shift{.First = 200, .Last = 210, .Offset = 1300};
    struct TCase {
        const char* name;
        QByteArray content;
        TAscii_Char_Shift shift = {};
        qsizetype want_at;
        QString want_why = {};
    };
    // Bad_At counts in the line's ANSI bytes from 0, and -1 means no bad byte. In the file U+0416
    // starts at byte 3, after a two-byte alef, but its place is 2. Of several bad bytes the first
    // is told, so 0xFF after 0xCA goes unmentioned. Contents with a NUL give their size, because a
    // QByteArray made from a plain literal would end at the NUL.
    const TCase cases[] = {
        {.name = "plain", .content = "ab\xE0\r\n", .want_at = -1},
        {.name = "undefined bytes", .content = "ab\xE0\xCA\xFF\r\n", .want_at = 3,
         .want_why = u"byte 0xCA, which windows-1255 does not define"_s},
        {.name = "NUL before them", .content = QByteArray("a\0\xCA\r\n", 5), .want_at = 1, .want_why = u"a NUL byte"_s},
        {.name = "0xCA in the shift's range", .content = "ab\xCA\r\n", .shift = shift, .want_at = -1},
        {.name = "UTF-8 character without a byte", .content = u"a\u05D0\u0416b\r\n"_s.toUtf8(), .want_at = 2,
         .want_why = u"character U+0416, which windows-1255 cannot hold"_s},
        {.name = "UTF-8 with a NUL", .content = QByteArray("a\xD7\x90\0\r\n", 6), .want_at = 2,
         .want_why = u"a NUL byte"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TAscii_Line> lines = Ascii_File_Lines(c.content, c.shift);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0].Bad_At, c.want_at);
        EXPECT_EQ(lines[0].Bad_Why, c.want_why);
    }
}

// A file is whole when its last line ended: also a UTF-16 file's LF and NUL; not an empty one.
TEST_F(AsciiLayout, FileIsCompleteWhenItsLastLineEnded)
{
    EXPECT_TRUE(Ascii_Content_Complete("a;b\r\n"));
    EXPECT_TRUE(Ascii_Content_Complete("a;b\n"));
    EXPECT_TRUE(Ascii_Content_Complete("a;b\r"));
    EXPECT_TRUE(Ascii_Content_Complete(QByteArray("a\0\r\0\n\0", 6)));
    // Text after the last break makes the file incomplete, however many ended lines come before
    // it.
    EXPECT_FALSE(Ascii_Content_Complete("a;b\r\nc;d"));
    EXPECT_FALSE(Ascii_Content_Complete(""));
    EXPECT_FALSE(Ascii_Content_Complete(QByteArray("a\0", 2)));
}

// CR LF counts as one break, but LF CR as two: "b\n\rc" has an empty line between b and c, and
// "a\r\r\nb" has one after the lone CR. A break at the very end adds no empty line.
// Ascii_File_Lines still returns the short lines; leaving out those of fewer than two bytes is a
// separate question to Ascii_Line_Skipped.
TEST_F(AsciiLayout, FileLinesEndAtAnyLineBreakAndShortOnesAreSkipped)
{
    EXPECT_EQ(Line_Bytes("a1\r\nb2\nc3\rd4"), (QList<QByteArray>{"a1", "b2", "c3", "d4"}));
    EXPECT_EQ(Line_Bytes("x\r\n\r\nyz\r\n"), (QList<QByteArray>{"x", "", "yz"}));
    EXPECT_EQ(Line_Bytes("a\r\r\nb\n\rc"), (QList<QByteArray>{"a", "", "b", "", "c"}));
    EXPECT_TRUE(Ascii_Line_Skipped(""));
    EXPECT_TRUE(Ascii_Line_Skipped("x"));
    EXPECT_FALSE(Ascii_Line_Skipped("xy"));
}

// The type decides both the side that is padded and the side that is cut. Type 1 stands at the
// right and loses its leading bytes ("123456" in 4 becomes "3456"); type 4 stands at the left and
// loses its end. Type 3 mixes the two: padded in front, but cut at the end, so "20240131" in 6
// keeps "202401".
TEST_F(AsciiLayout, FixedWidthValuesAreBroughtToTheirWidthByType)
{
    struct Case {
        int afd_type;
        QByteArray value;
        int len;
        QByteArray want;
    };
    const Case cases[] = {
        {.afd_type = 1, .value = "42", .len = 5, .want = "   42"},
        {.afd_type = 4, .value = "abc", .len = 5, .want = "abc  "},
        {.afd_type = 1, .value = "123456", .len = 4, .want = "3456"},
        {.afd_type = 4, .value = "abcdef", .len = 4, .want = "abcd"},
        {.afd_type = 3, .value = "20240131", .len = 6, .want = "202401"},
        {.afd_type = 3, .value = "2024", .len = 6, .want = "  2024"},
        {.afd_type = 24, .value = "123", .len = 2, .want = "23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(Fit_Fixed_Value(c.value, c.len, Fixed_Align_Of(c.afd_type)), c.want);
    }
}

TEST_F(AsciiLayout, AFixedWidthRecordIsBlanksWithTheFieldsInPlaceAndEndsAtItsLastValue)
{
    QByteArray line = New_Fixed_Line();
    ASSERT_EQ(line, QByteArray(1024, ' '));
    Place_Fixed_Value(line, 3, 2, "xy");
    Place_Fixed_Value(line, 10, 3, "z");
    Place_Fixed_Value(line, 1, 1, "");
    // "xy" covers positions 3 and 4 and "z" position 10, so five blanks lie between them. The
    // empty value leaves its place blank, and Ascii_Record cuts the unused blanks before it adds
    // CR LF.
    EXPECT_EQ(Ascii_Record(line), "  xy     z\r\n");

    // A field beyond the 1024 blanks lengthens the line.
    Place_Fixed_Value(line, 1024, 3, "end");
    // Three bytes from position 1024 reach 1026, two more than the line had.
    EXPECT_EQ(line.size(), 1026);
    EXPECT_TRUE(Ascii_Record(line).endsWith("  end\r\n"));
}

// The bytes 0x80 and 0xA0 stay: the first is a letter in the older character set, the second a
// no-break space in windows-1255. A trim that compared signed chars with the blank would see both
// as negative and cut them.
TEST_F(AsciiLayout, TrailingWhiteSpaceIsBlanksAndControlsButNoEightBitByte)
{
    EXPECT_EQ(Trim_Ascii_Line("a; \t\x01"), "a;");
    EXPECT_EQ(Trim_Ascii_Line("a\x80 "), "a\x80");
    EXPECT_EQ(Trim_Ascii_Line("a\xA0"), "a\xA0");
}

// The name is cut at the first comma and no further, so later commas belong to the count file's
// name. Without a comma that name is empty.
TEST_F(AsciiLayout, TheCountFileNameFollowsTheFirstComma)
{
    struct Case {
        QString name;
        QString data;
        QString count;
    };
    const Case cases[] = {
        {.name = u"out.txt,count.txt"_s, .data = u"out.txt"_s, .count = u"count.txt"_s},
        {.name = u"out.txt"_s, .data = u"out.txt"_s, .count = u""_s},
        {.name = u"a,b,c"_s, .data = u"a"_s, .count = u"b,c"_s},
    };
    for (const Case& c : cases) {
        const TAscii_File_Names names = Split_Ascii_File_Name(c.name);
        EXPECT_EQ(names.Data_File, c.data);
        EXPECT_EQ(names.Count_File, c.count);
    }
}

TEST_F(AsciiLayout, ImportedStringsAreShiftedAndPutInVisualOrder)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        bool is_hex;
        TAscii_Char_Shift shift;
        QString want;
    };
    // Visual order needs three things at once: is_hex, a shift that is on, and at least one
    // character that it moved. Then "\x80\x81 12" decodes to alef, bet, blank, 12 (128 + 1360 =
    // 0x05D0) and comes out as "12", blank, bet, alef. Latin words and numbers keep their inner
    // order while they change places, and outer blanks are dealt with in the same step, so " ab
    // 12" keeps its leading blank.
    const Case cases[] = {
        {.what = "code 128 becomes alef", .bytes = "\x80", .is_hex = false, .shift = Shift_On, .want = Alef},
        {.what = "A B blank 1 2", .bytes = "\x80\x81 12", .is_hex = true, .shift = Shift_On,
         .want = u"12 "_s + Bet + Alef},
        {.what = "without IS_HEX no order", .bytes = "\x80\x81 12", .is_hex = false, .shift = Shift_On,
         .want = Alef + Bet + u" 12"_s},
        {.what = "a Latin word keeps its order", .bytes = " \x80 abc 12 ", .is_hex = true, .shift = Shift_On,
         .want = u"abc 12 "_s + Alef},
        {.what = "shift off: IS_HEX has no effect", .bytes = "\xE0\xE1 12", .is_hex = true, .shift = Shift_Off,
         .want = Alef + Bet + u" 12"_s},
        {.what = "nothing shifted: no order, no trim", .bytes = " ab 12", .is_hex = true, .shift = Shift_On,
         .want = u" ab 12"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ascii_Import_String(Decode_Ascii_Field(c.bytes, c.shift), c.is_hex, c.shift), c.want);
    }
}

TEST_F(AsciiLayout, SevenBitFieldsDecodeAsThroughTheCodePage)
{
    // The codes 65..70 are the letters A to F, so a field of seven-bit bytes can need shifting
    // too, and a shortcut for such fields has to look at the shift's range.
    const TAscii_Char_Shift low_shift{.First = 65, .Last = 70, .Offset = 1};
    struct Case {
        const char* page;
        bool keeps_ascii;
    };
    const Case pages[] = {{"windows-1255", true}, {"UTF-16BE", false}};
    const QByteArray fields[] = {"", "12;ab C", "ABCxyz", "\xE0\xE1 12", "\x80F"};
    for (const Case& page : pages) {
        SCOPED_TRACE(page.page);
        Set_Ansi_Code_Page(QString::fromLatin1(page.page));
        // The third argument tells Decode_Ascii_Field whether the page leaves ASCII as it is, so a
        // caller can ask once for many fields. The result must equal that of the call without it,
        // also for UTF-16BE, where ASCII bytes do not stand for themselves.
        const bool keeps = Ansi_Keeps_Ascii();
        EXPECT_EQ(keeps, page.keeps_ascii);
        for (const QByteArray& bytes : fields)
            for (const TAscii_Char_Shift& shift : {Shift_Off, Shift_On, low_shift}) {
                SCOPED_TRACE(bytes.toStdString());
                EXPECT_EQ(Decode_Ascii_Field(bytes, shift, keeps), Decode_Ascii_Field(bytes, shift));
            }
    }
}

TEST_F(AsciiLayout, FixedWidthStringsAreShiftedBackAndPutInVisualOrder)
{
    struct Case {
        const char* what;
        QString value;
        int len;
        bool is_hex;
        TAscii_Char_Shift shift;
        QByteArray want;
    };
    // With is_hex the text ends at the right edge: two letters in 5 get three blanks in front.
    // With the shift on, bet and alef change places; with it off they keep their order, while a
    // text without Hebrew is reversed. Without is_hex the text starts at the left and is cut at
    // its end.
    const Case cases[] = {
        {.what = "alef becomes code 128", .value = Alef, .len = 1, .is_hex = false, .shift = Shift_On,
         .want = "\x80"},
        {.what = "B A, shift off", .value = Bet + Alef, .len = 5, .is_hex = true, .shift = Shift_Off,
         .want = "   \xE1\xE0"},
        {.what = "B A, shift on", .value = Bet + Alef, .len = 5, .is_hex = true, .shift = Shift_On,
         .want = "   \x80\x81"},
        {.what = "no Hebrew: reversed", .value = u"abc"_s, .len = 5, .is_hex = true, .shift = Shift_Off,
         .want = "  cba"},
        {.what = "cut to LEN", .value = u"abcdef"_s, .len = 4, .is_hex = false, .shift = Shift_On, .want = "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ascii_Export_Fixed_String(c.value, c.len, c.is_hex, c.shift), c.want);
    }
}

TEST_F(AsciiLayout, ShiftedBytesSurviveAFixedWidthRoundTrip)
{
    QByteArray line = New_Fixed_Line();
    Place_Fixed_Value(line, 4, 2, Ascii_Export_Fixed_String(Alef + Bet, 2, false, Shift_On));
    const QByteArray record = Ascii_Record(line);
    EXPECT_EQ(record, "   \x80\x81\r\n");
    // The same shift goes to the line reader as to the export and the decoding, so that 0x80 and
    // 0x81 count as characters of its range and the line is not marked.
    const QList<TAscii_Line> lines = Ascii_File_Lines(record, Shift_On);
    EXPECT_EQ(lines[0].Bad_At, -1);
    const QByteArray field = Fixed_Field_Bytes(lines[0].Bytes, 4, 2);
    EXPECT_EQ(Ascii_Import_String(Decode_Ascii_Field(field, Shift_On), false, Shift_On), Alef + Bet);
}

TEST(AsciiCharShift, ReadsTheThreeKeysSilently)
{
    TTemp_Env env;
    TMessage_Capture messages;
    env.Write_Ini("[GENERAL]\nOLD_2_NEW_FIRST=128\nOLD_2_NEW_LAST=154\nOLD_2_NEW_OFFSET=1360\n");
    TAscii_Char_Shift s = Ascii_Char_Shift();
    EXPECT_TRUE(s.On());
    EXPECT_EQ(s.First, 128);
    EXPECT_EQ(s.Last, 154);
    EXPECT_EQ(s.Offset, 1360);

    // The second file replaces the first whole, so Last and Offset fall back to 0 instead of
    // keeping 154 and 1360. A value that is no number leaves the shift off, with nothing shown or
    // logged.
    env.Write_Ini("[GENERAL]\nOLD_2_NEW_FIRST=abc\n");
    s = Ascii_Char_Shift();
    EXPECT_FALSE(s.On());
    EXPECT_EQ(s.Last, 0);
    EXPECT_EQ(s.Offset, 0);
    EXPECT_TRUE(messages.lines.isEmpty());
    EXPECT_TRUE(Log_Messages(env.General_Log()).isEmpty());
}

}  // namespace
