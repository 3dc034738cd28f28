/*
 * Checks how Expand_Default_Text puts parameters into the [&n] placeholders of a default text. A
 * table pairs texts and parameters with the expected result, and a second test pins the error for
 * an index past the end of a non-empty list.
 */
#include "dictionary/runtime/default_text.h"

#include "foundation/util/drx_error.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DefaultText, PlaceholdersTakeTheParametersAsPlainText)
{
    // Placeholders count from 0, so [&1]-[&0] with 7 and 2.5 gives 2.5-7; malformed ones such as
    // [&x] stay as written.
    struct {
        QString text;
        QVariantList parameters;
        QString want;
    } cases[] = {
        {.text = u"[&0]"_s, .parameters = {u"Acme Ltd"_s}, .want = u"Acme Ltd"_s},
        {.text = u"[&0]"_s, .parameters = {u"O'Brien"_s}, .want = u"O'Brien"_s},
        {.text = u"[&0]"_s, .parameters = {u"say \"hi\" -- x"_s}, .want = u"say \"hi\" -- x"_s},
        {.text = u"[&0]"_s, .parameters = {u"\"Demo Builders"_s}, .want = u"Demo Builders"_s},  // a field's text
        {.text = u"[&1]-[&0]"_s, .parameters = {7, 2.5}, .want = u"2.5-7"_s},
        {.text = u"[&0]"_s, .parameters = {}, .want = QString()},  // no parameters: skipped
        {.text = u"[&x] [&-1] [&0"_s, .parameters = {1}, .want = u"[&x] [&-1] [&0"_s},
        {.text = u"Plain 'text'"_s, .parameters = {}, .want = u"Plain 'text'"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Expand_Default_Text(c.text, c.parameters), c.want);
    }
}

TEST(DefaultText, APlaceholderBeyondTheParametersIsNamed)
{
    try {
        // Two parameters cover indexes 0 and 1, so [&2] raises.
        Expand_Default_Text(u"[&0] [&2]"_s, {u"a"_s, u"b"_s});
        ADD_FAILURE() << "not raised";
    } catch (const EDrxError& e) {
        EXPECT_EQ(e.Message(), u"Default value [&0] [&2]: parameter [&2] not given (2 given)"_s);
    }
}

}  // namespace
