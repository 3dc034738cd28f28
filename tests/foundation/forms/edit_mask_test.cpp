/*
 * Checks the translation of edit masks into Qt input masks and the removal of literals from masked
 * text. Translate_Edit_Mask splits a mask at its semicolons into the mask proper, a save-literals
 * flag and a blank character, and its result also records which shown positions are literals.
 * Strip_Mask_Literals uses that record to get from the shown text to the bare one.
 */
#include "foundation/forms/edit_mask.h"

#include "foundation/util/format_settings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(EditMask, TranslatesTheMaskCharactersAndFields)
{
    struct TCase {
        const char16_t* mask;
        const char16_t* input_mask;
        // These defaults are what a mask without its second and third fields must give.
        bool save = true;
        QChar blank = u' ';
    };
    // The digits trade places, "0" becoming "9" and "9" becoming "0", because the two notations
    // give them opposite meanings for required and optional. A leading "!" is dropped, while "<>"
    // becomes "!", the sign that ends case conversion in an input mask.
    const TCase cases[] = {
        {.mask = u"!99/99/0000;1;_", .input_mask = u"00/00/9999;_", .save = true, .blank = u'_'},
        {.mask = u">LL-0000;0; ", .input_mask = u">AA-9999; ", .save = false},
        {.mask = u"\\L000", .input_mask = u"\\L999"},
        {.mask = u"Aa-Cc-l#<L", .input_mask = u"Nn-Xx-a#<A"},
        {.mask = u"<>LL", .input_mask = u"!AA"},
        {.mask = u"00;0", .input_mask = u"99", .save = false},
        // Literals the input mask would take for mask characters are escaped.
        {.mask = u"NX H[0]", .input_mask = u"\\N\\X \\H\\[9\\]"},
        {.mask = u"_99", .input_mask = u" 00"},
        {.mask = u"", .input_mask = u""},
    };
    for (const TCase& c : cases) {
        const TInput_Mask m = Translate_Edit_Mask(QString::fromUtf16(c.mask), u'/', u':');
        const QString name = QString::fromUtf16(c.mask);
        EXPECT_EQ(m.Input_Mask, QString::fromUtf16(c.input_mask)) << name.toStdString();
        EXPECT_EQ(m.Save_Literals, c.save) << name.toStdString();
        EXPECT_EQ(m.Blank, c.blank) << name.toStdString();
    }
}

TEST(EditMask, DateAndTimeSeparatorsAreTheProcesssOwn)
{
    EXPECT_EQ(Translate_Edit_Mask(u"99/99 99:99;1;_"_s, u'.', u'-').Input_Mask, u"00.00 00-00;_"_s);

    // Without explicit separators the function reads these global settings, so they are put back
    // to keep later tests from seeing them.
    Format_Settings().DateSeparator = u'-';
    Format_Settings().TimeSeparator = u'.';
    const TInput_Mask m = Translate_Edit_Mask(u"!99/99/0000 99:99;1;_"_s);
    Reset_Format_Settings();
    EXPECT_EQ(m.Input_Mask, u"00-00-9999 00.00;_"_s);
}

TEST(EditMask, LiteralPositionsFollowTheShownText)
{
    const TInput_Mask m = Translate_Edit_Mask(u">\\L-LL/0;0;_"_s, u'/', u':');
    // The case sign and the backslash take up no position. The shown text is "L-__/_", so
    // positions 0, 1 and 4 are literals.
    EXPECT_EQ(m.Literal_At, (QList<bool>{true, true, false, false, true, false}));
}

TEST(EditMask, StrippedTextDropsLiteralsAndBlanks)
{
    struct TCase {
        const char16_t* mask;
        const char16_t* shown;
        const char16_t* stripped;
    };
    // Blanks go along with literals, even in the middle: "01/0_/2024" becomes "0102024". An
    // escaped "L" is a literal and is dropped, though L is also a mask letter. With no mask the
    // text comes back whole, spaces included.
    const TCase cases[] = {
        {.mask = u">LL-0000;0; ", .shown = u"AB-1234", .stripped = u"AB1234"},
        {.mask = u">LL-0000;0; ", .shown = u"AB-12  ", .stripped = u"AB12"},
        {.mask = u"!99/99/0000;0;_", .shown = u"01/0_/2024", .stripped = u"0102024"},
        {.mask = u"\\L000;0;_", .shown = u"L123", .stripped = u"123"},
        {.mask = u"", .shown = u"free text", .stripped = u"free text"},
    };
    for (const TCase& c : cases) {
        const TInput_Mask m = Translate_Edit_Mask(QString::fromUtf16(c.mask), u'/', u':');
        EXPECT_EQ(Strip_Mask_Literals(m, QString::fromUtf16(c.shown)), QString::fromUtf16(c.stripped))
            << QString::fromUtf16(c.shown).toStdString();
    }
}

TEST(EditMask, OddCharactersStayLiteralsOrAreDropped)
{
    struct TCase {
        const char16_t* mask;
        const char16_t* input_mask;
        QChar blank = u' ';
    };
    // An escaped semicolon belongs to the mask and does not end it. Braces have a meaning in Qt
    // input masks and are therefore escaped, and a "!" is dropped in the middle as well.
    const TCase cases[] = {
        {.mask = u"\\;00;1;*", .input_mask = u"\\;99;*", .blank = u'*'},  // an escaped field separator
        {.mask = u"00\\", .input_mask = u"99"},                            // a lone escape at the end
        {.mask = u"{0}!0&", .input_mask = u"\\{9\\}9&"},
        {.mask = u"0;1;", .input_mask = u"9"},                              // an empty blank field
    };
    for (const TCase& c : cases) {
        const TInput_Mask m = Translate_Edit_Mask(QString::fromUtf16(c.mask), u'/', u':');
        EXPECT_EQ(m.Input_Mask, QString::fromUtf16(c.input_mask)) << QString::fromUtf16(c.mask).toStdString();
        EXPECT_EQ(m.Blank, c.blank) << QString::fromUtf16(c.mask).toStdString();
    }
}
