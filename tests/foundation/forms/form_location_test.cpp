/*
 * Checks the text form of a window's place, in which each number stands between a capital letter
 * and its small one. One test sends a table of texts through Read_Form_Location and compares the
 * kind, the four numbers and the error text of each result. The other writes a place with
 * Form_Location_Text and reads the text back, so that writer and reader have to agree on one
 * format.
 */
#include "foundation/forms/form_location.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using K = TForm_Location_Kind;

TEST(FormLocation, ReadsTheFirstNumberBetweenEachPairOfLetters)
{
    struct TCase {
        const char16_t* value;
        K kind;
        // Rows without a place expect the default one, so a failed read must not hand out the
        // numbers it got before the error: in T10tH5x0h the 10 is good, yet it may not show up in
        // the result.
        TForm_Location want{};
        const char16_t* error = u"";
    };
    // Maximized needs 99999 in both height and width; with W800w beside H99999h the kind is
    // Placed. A single asterisk is Default, but two are read as a text without pairs and fail on
    // an empty number.
    const TCase cases[] = {
        {.value = u"T10tH500hL20lW700w", .kind = K::Placed,
         .want = {.Top = 10, .Height = 500, .Left = 20, .Width = 700}},
        // The order of the pairs does not matter; a later pair of a letter is not read.
        {.value = u"W700wL20lH500hT10tT99t", .kind = K::Placed,
         .want = {.Top = 10, .Height = 500, .Left = 20, .Width = 700}},
        // A window on a monitor left of the primary one.
        {.value = u"T-5tH600hL-1920lW800w", .kind = K::Placed,
         .want = {.Top = -5, .Height = 600, .Left = -1920, .Width = 800}},
        {.value = u"T0tH99999hL0lW99999w", .kind = K::Maximized,
         .want = {.Top = 0, .Height = 99999, .Left = 0, .Width = 99999}},
        {.value = u"T0tH99999hL0lW800w", .kind = K::Placed,
         .want = {.Top = 0, .Height = 99999, .Left = 0, .Width = 800}},
        {.value = u"*", .kind = K::Default},
        {.value = u"T10tH5x0hL20lW700w", .kind = K::Malformed,
         .error = u"'5x0' is not a valid integer value"},
        {.value = u"T10tH500hL20l", .kind = K::Malformed, .error = u"'' is not a valid integer value"},
        // The small letter before the capital one holds no number.
        {.value = u"t10TH500hL20lW700w", .kind = K::Malformed,
         .error = u"'' is not a valid integer value"},
        {.value = u"T 10 tH500hL20lW700w", .kind = K::Malformed,
         .error = u"' 10 ' is not a valid integer value"},
        {.value = u"", .kind = K::Malformed, .error = u"'' is not a valid integer value"},
        {.value = u"**", .kind = K::Malformed, .error = u"'' is not a valid integer value"},
    };
    for (const TCase& c : cases) {
        const QString value = QString::fromUtf16(c.value);
        const TForm_Location_Read r = Read_Form_Location(value);
        EXPECT_EQ(r.Kind, c.kind) << value.toStdString();
        EXPECT_EQ(r.Location, c.want) << value.toStdString();
        EXPECT_EQ(r.Error, QString::fromUtf16(c.error)) << value.toStdString();
    }
}

TEST(FormLocation, WrittenValuesReadBackAsTheyWereWritten)
{
    // The negative Left shows that the sign is kept inside its pair.
    const TForm_Location normal{.Top = 10, .Height = 1080, .Left = -20, .Width = 1920};
    const QString text = Form_Location_Text(normal);
    EXPECT_EQ(text, u"T10tH1080hL-20lW1920w"_s);
    const TForm_Location_Read back = Read_Form_Location(text);
    EXPECT_EQ(back.Kind, K::Placed);
    EXPECT_EQ(back.Location, normal);

    // The writer's text for a maximized window has to be the one that the reader takes as
    // Maximized.
    EXPECT_EQ(Maximized_Form_Location_Text(), u"T0tH99999hL0lW99999w"_s);
    EXPECT_EQ(Read_Form_Location(Maximized_Form_Location_Text()).Kind, K::Maximized);
}

}  // namespace
