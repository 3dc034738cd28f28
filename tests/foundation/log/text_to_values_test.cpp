/*
 * Checks how text is turned into a number or a list of values. Each case table feeds one routine
 * and compares what comes back, and the last test follows the splitting through its debug
 * messages.
 */
#include "foundation/log/text_to_values.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/format_settings.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

namespace {

QStringList Texts(const QVariantList& values)
{
    QStringList out;
    // An invalid value would also convert to empty text, so the marker keeps it apart from a
    // genuine empty element.
    for (const QVariant& v : values) out << (v.isValid() ? v.toString() : QStringLiteral("<unassigned>"));
    return out;
}

}  // namespace

TEST(GeneralRoutines, StrToFloatDefKeepsNumberCharactersOrGivesTheDefault)
{
    TTemp_Env env;
    struct {
        char separator;
        const char* text;
        double result;
    } cases[] = {
        {'.', "abc", 7},
        {'.', "1-2", 7},
        {'.', "", 7},
        {'.', "1.2.3", 7},
        {'.', "-3.5 kg", -3.5},
        {',', "12 345,6 kg", 12345.6},
        {',', "2.5", 25},  // the point is not the separator
    };
    for (const auto& c : cases) {
        Format_Settings().DecimalSeparator = QLatin1Char(c.separator);
        EXPECT_DOUBLE_EQ(Str_To_Float_Def(c.text, 7), c.result) << c.text;
    }
}

TEST(GeneralRoutines, StrToVarArrayPieces)
{
    TTemp_Env env;
    struct {
        const char* text;
        const char* separator;
        QStringList elements;
    } cases[] = {
        {"a b  c ", " ", {"a", "b", "", "c"}},
        {"10;;20;", ";", {"10", "", "20"}},
        {"x::y::", "::", {"x", "y"}},
        {"", ";", {}},
        {";", ";", {""}},
        // Without a final separator the rest is the last element.
        {"a;b", ";", {"a", "b"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        // The old element must disappear, even for empty text, where the expected list is empty.
        QVariantList values{"stale"};
        Str_To_Var_Array(c.text, c.separator, values);
        EXPECT_EQ(Texts(values), c.elements) << c.text;
    }
}

TEST(GeneralRoutines, StrToVarArrayTrace)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture messages;
    Debug_Mode = 0;
    QVariantList values;
    Str_To_Var_Array("a b  c ", " ", values);
    Debug_Mode = -1;
    // First comes the element count, then the text still to be split before each element: after
    // "a" is taken, "b  c " remains.
    EXPECT_EQ(messages.lines, (QStringList{"4", "a b  c ", "b  c ", " c ", "c ", "End Of Vars"}));
}
