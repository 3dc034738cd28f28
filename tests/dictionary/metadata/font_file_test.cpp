/*
 * Checks reading fonts from comma separated lines and finding a font again in the list. Single
 * lines go through Load_Font_Line first, with the expected font beside them; the fixture tests
 * then read whole files with Load_Font_File, watching both the list and the captured messages. The
 * last test searches a loaded list with Find_Font_Index. The fixture's list and messages start
 * empty for each test, but not for each round of a loop inside one.
 */
#include "dictionary/metadata/font_file.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TFont_Case {
    const char* line;
    const char* key;
    const char* caption;
    const char* name;
    int color;
    TFont_Pitch pitch;
    int ppi;
    int charset;
    // Follows from size and pixels per inch, not from the eighth value of the line: K4 has 0
    // there, yet 14 * 96 / 72 = 18.67 rounds to 19 and gives -19.
    int height;
    int size;
    // The defaults let a case name just the styles it expects. They stand in the order of the
    // digits in the line, so 1010 is bold and underline, and 0001 is strike out.
    bool bold = false, italic = false, underline = false, strike_out = false;
};

TEST(FontFile, EachLineBecomesAFontListedUnderItsCaption)
{
    const TFont_Case cases[] = {
        {.line = "K1,Normal,Arial,255,2,96,177,-13,10,1010,", .key = "K1", .caption = "Normal", .name = "Arial",
         .color = 255, .pitch = TFont_Pitch::Variable, .ppi = 96, .charset = 177, .height = -13, .size = 10,
         .bold = true, .underline = true},
        // Text after the tenth comma is ignored.
        {.line = "K2,Big,Courier New,0,3,120,0,-20,12,0110,extra,stuff", .key = "K2", .caption = "Big",
         .name = "Courier New", .color = 0, .pitch = TFont_Pitch::Fixed, .ppi = 120, .charset = 0, .height = -20,
         .size = 12, .italic = true, .underline = true},
        // Flags without a comma after them are not taken; a negative colour is a colour.
        {.line = "K3,Plain,Tahoma,-16777208,1,96,1,-11,8,1111", .key = "K3", .caption = "Plain", .name = "Tahoma",
         .color = -16777208, .pitch = TFont_Pitch::Default, .ppi = 96, .charset = 1, .height = -11, .size = 8},
        // The size decides the height; an unknown pitch code is the default pitch.
        {.line = "K4,Wide,David,0,9,96,255,0,14,0001,", .key = "K4", .caption = "Wide", .name = "David", .color = 0,
         .pitch = TFont_Pitch::Default, .ppi = 96, .charset = 255, .height = -19, .size = 14, .strike_out = true},
        // Height = -MulDiv(size, ppi, 72): a negative size gives a positive height, and a result
        // outside the integers is the platform's -1, so the height is 1.
        {.line = "K5,Neg,Arial,0,1,96,1,0,-10,,", .key = "K5", .caption = "Neg", .name = "Arial", .color = 0,
         .pitch = TFont_Pitch::Default, .ppi = 96, .charset = 1, .height = 13, .size = -10},
        {.line = "K6,Huge,Arial,0,1,96,1,0,2147483647,,", .key = "K6", .caption = "Huge", .name = "Arial",
         .color = 0, .pitch = TFont_Pitch::Default, .ppi = 96, .charset = 1, .height = 1, .size = 2147483647},
        {.line = "K7,Min,Arial,0,1,96,1,0,-2147483648,,", .key = "K7", .caption = "Min", .name = "Arial",
         .color = 0, .pitch = TFont_Pitch::Default, .ppi = 96, .charset = 1, .height = 1, .size = -2147483647 - 1},
        {.line = "K8,Dense,Arial,0,1,2147483647,1,0,100,,", .key = "K8", .caption = "Dense", .name = "Arial",
         .color = 0, .pitch = TFont_Pitch::Default, .ppi = 2147483647, .charset = 1, .height = 1, .size = 100},
    };
    for (const TFont_Case& c : cases) {
        SCOPED_TRACE(c.line);
        TFont_List list;
        ASSERT_TRUE(Load_Font_Line(QString::fromUtf8(c.line), list));
        ASSERT_EQ(list.Count(), 1);
        const TFont_Desc& f = *list.Object(0);
        EXPECT_EQ(list.Text(0), c.caption);
        EXPECT_EQ(f.Key, c.key);
        EXPECT_EQ(f.Caption, c.caption);
        EXPECT_EQ(f.Name, c.name);
        EXPECT_EQ(f.Color, c.color);
        EXPECT_EQ(f.Pitch, c.pitch);
        EXPECT_EQ(f.Pixels_Per_Inch, c.ppi);
        EXPECT_EQ(f.Charset, c.charset);
        EXPECT_EQ(f.Height, c.height);
        EXPECT_EQ(f.Size, c.size);
        EXPECT_EQ(f.Bold, c.bold);
        EXPECT_EQ(f.Italic, c.italic);
        EXPECT_EQ(f.Underline, c.underline);
        EXPECT_EQ(f.Strike_Out, c.strike_out);
    }
}

class FontFileRead : public ::testing::Test {
protected:
    TTemp_Env env;
    TMessage_Capture messages;
    TFont_List list;
};

TEST_F(FontFileRead, AllLinesOfAGoodFileAreReadInOrder)
{
    // The file starts with a UTF-8 byte order mark and has CR LF line ends. The key must come out
    // as plain "a", so the mark may not stick to the first value. The literal is split after the
    // mark because "a" is a hexadecimal digit and would otherwise be taken into the last escape.
    env.Write_File("fonts.txt", "\xEF\xBB\xBF" "a,First,Arial,0,1,96,1,-13,10,,\r\nb,Second,Arial,0,1,96,1,-13,12,,\r\n");
    Load_Font_File(env.Path("fonts.txt"), list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Text(0), "First");
    EXPECT_EQ(list.Object(0)->Key, "a");
    EXPECT_EQ(list.Object(1)->Size, 12);
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(FontFileRead, ABadLineEndsTheReadingWithTheMessageAndKeepsTheFontsBefore)
{
    // Each of these stands between two good lines. The first five spoil a number or lack a comma;
    // the last shows that an empty line is not skipped but ends the reading like a bad one.
    const char* bad_lines[] = {
        "b,Bad,Arial,red,1,96,1,-13,10,0000,",  // not a number
        "b,Bad,Arial,0,1,96,256,-13,10,0000,",  // character set above 255
        "b,Bad,Arial,0,1,96,-1,-13,10,0000,",   // negative character set
        "b,Bad,Arial,0,1,96,1,-13,10",          // the size has no comma after it
        "b,Bad,Arial,0,1,96,1,-13,99999999999,0000,",  // a size beyond the integers
        "",                                     // an empty line
    };
    for (const char* bad : bad_lines) {
        SCOPED_TRACE(bad);
        // List and messages live in the fixture and would carry over from the previous bad line,
        // so both are emptied before the counts below can hold.
        Free_List_Objects(list);
        messages.lines.clear();
        // QByteArray comes first so that + joins text; two plain character pointers cannot be
        // added.
        env.Write_File("fonts.txt", QByteArray("a,Good,Arial,0,1,96,1,-13,10,,\n") + bad +
                                        "\nc,After,Arial,0,1,96,1,-13,10,,\n");
        Load_Font_File(env.Path("fonts.txt"), list);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Text(0), "Good");
        EXPECT_EQ(messages.lines, QStringList{" No Font file !!"});
    }
}

TEST_F(FontFileRead, AMissingFileGivesTheMessageAndNoFont)
{
    Load_Font_File(env.Path("none.txt"), list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(messages.lines, QStringList{" No Font file !!"});
}

TEST_F(FontFileRead, FindFontIndexComparesEverythingButTheFaceAndTakesTheLastEqualFont)
{
    // Fonts 1 and 3 are equal but for key, caption and face. Font 2 has no equal, so a change to a
    // compared value leaves it without a match.
    env.Write_File("fonts.txt", "a,Zero,Arial,0,1,96,1,0,10,,\n"
                                "b,One,Arial,255,2,96,177,0,12,1000,\n"
                                "c,Two,Tahoma,0,1,96,1,0,14,0100,\n"
                                "d,Three,Courier New,255,2,96,177,0,12,1000,\n");
    Load_Font_File(env.Path("fonts.txt"), list);
    ASSERT_EQ(list.Count(), 4);
    struct Case {
        const char* what;
        int from;
        std::function<void(TFont_Desc&)> change;
        // The index expected. 0 also stands for no match, so the changed cases start from font 2,
        // where a match that should not happen would show as 2.
        int want;
    };
    const Case cases[] = {
        {.what = "twice in the file", .from = 1, .change = [](TFont_Desc&) {}, .want = 3},
        {.what = "another face", .from = 2, .change = [](TFont_Desc& f) { f.Name = "David"; f.Key = "x"; f.Caption = "y"; },
         .want = 2},
        {.what = "other pixels per inch, same height", .from = 2, .change = [](TFont_Desc& f) { f.Pixels_Per_Inch = 120; },
         .want = 2},
        {.what = "other colour", .from = 2, .change = [](TFont_Desc& f) { f.Color = 1; }, .want = 0},
        {.what = "other size", .from = 2, .change = [](TFont_Desc& f) { f.Size = 20; }, .want = 0},
        {.what = "other height", .from = 2, .change = [](TFont_Desc& f) { f.Height = -20; }, .want = 0},
        {.what = "other pitch", .from = 2, .change = [](TFont_Desc& f) { f.Pitch = TFont_Pitch::Fixed; }, .want = 0},
        {.what = "other style", .from = 2, .change = [](TFont_Desc& f) { f.Underline = true; }, .want = 0},
        {.what = "not italic", .from = 2, .change = [](TFont_Desc& f) { f.Italic = false; }, .want = 0},
        {.what = "other character set", .from = 2, .change = [](TFont_Desc& f) { f.Charset = 177; }, .want = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy. Changing the entry itself would alter the list for the later cases, and
        // the font would still equal itself.
        TFont_Desc font = *list.Object(c.from);
        c.change(font);
        EXPECT_EQ(Find_Font_Index(font, list), c.want);
    }
    // An empty list gives the same 0 as a search without a match.
    EXPECT_EQ(Find_Font_Index(*list.Object(2), TFont_List()), 0);
}

}  // namespace
