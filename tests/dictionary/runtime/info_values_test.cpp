#include "dictionary/runtime/info_values.h"

#include "foundation/util/format_settings.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ValidateInfoValue, EachTypeTakesItsOwnValuesAndNamesWhatIsWrong)
{
    TTemp_Env env;
    TMessage_Capture messages;
    struct TCase {
        int type;
        const char* text;
        bool ok;
        const char* message = nullptr;
    };
    const char* integer = "InvalID Integer DATA...!..!!..!!!";
    const char* real = "InvalID Float DATA...!..!!..!!!";
    const TCase cases[] = {
        {.type = 1, .text = "", .ok = true},
        {.type = 1, .text = " 12  ", .ok = true},
        {.type = 1, .text = "1 OR 1=1", .ok = false, .message = integer},
        {.type = 7, .text = "x", .ok = false, .message = integer},
        {.type = 30, .text = "255", .ok = true},
        {.type = 2, .text = "", .ok = false, .message = real},
        {.type = 2, .text = "x1", .ok = false, .message = real},
        {.type = 3, .text = "", .ok = false, .message = "InvalID Date...!..!!..!!!"},
        {.type = 3, .text = "45672", .ok = true},
        {.type = 9, .text = "T", .ok = true},
        {.type = 13, .text = "Y", .ok = false, .message = "InvalID Logical...!..!!..!!!"},
        {.type = 4, .text = "anything at all", .ok = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " '" + c.text + "'");
        messages.lines.clear();
        EXPECT_EQ(Validate_Info_Value(c.type, QString::fromLatin1(c.text)), c.ok);
        EXPECT_EQ(messages.lines, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
    }
}

TEST(ValidateInfoValue, RealsAreReadInTheProcessesFormatSettings)
{
    TTemp_Env env;
    TMessage_Capture messages;
    TFormat_Settings& fs = Format_Settings();
    const TFormat_Settings saved = fs;
    fs.DecimalSeparator = u',';
    EXPECT_TRUE(Validate_Info_Value(2, u"2,5"_s));
    EXPECT_FALSE(Validate_Info_Value(2, u"2.5"_s));
    fs = saved;
    EXPECT_TRUE(Validate_Info_Value(2, u"2.5"_s));
}
