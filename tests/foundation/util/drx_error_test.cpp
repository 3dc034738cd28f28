/*
 * Checks that Mask_Passwords puts *** in place of a password's value and nothing else, and that
 * Exception_Log_Text masks an exception's message the same way. The expected texts are exact, so
 * whatever surrounds the value has to come through unchanged.
 */
#include "foundation/util/drx_error.h"

#include <gtest/gtest.h>

TEST(DrxError, PasswordValuesAreMasked)
{
    struct TCase {
        const char* text;
        const char* masked;
    };
    // A key counts here when it ends in PASSWORD or PWD, in either case: DB_PASSWORD is masked,
    // PWD_HASH is not. An empty value stays as it is, bare or quoted. In {a;b}}c} the doubled
    // brace belongs to the value, so masking runs on to the last brace.
    const TCase cases[] = {
        {.text = "Provider=SQLOLEDB.1;User ID=sa;Password=s3cret;Data Source=db",
         .masked = "Provider=SQLOLEDB.1;User ID=sa;Password=***;Data Source=db"},
        {.text = "Driver={FreeTDS};UID=sa;pwd = {a;b}}c};Server=x", .masked = "Driver={FreeTDS};UID=sa;pwd = ***;Server=x"},
        {.text = "select * from T where C = 'DB_PASSWORD=two words' and D = 1",
         .masked = "select * from T where C = 'DB_PASSWORD=***' and D = 1"},
        {.text = "PWD=last", .masked = "PWD=***"},
        {.text = "Password=;User ID=sa", .masked = "Password=;User ID=sa"},
        {.text = "PWD_HASH=abc; X = 1", .masked = "PWD_HASH=abc; X = 1"},
        {.text = "line one PWD=x\nline two", .masked = "line one PWD=***\nline two"},
        // quoted as the connection string quotes a password with ";" or quotes in it
        {.text = "Password=\"top;secret\";Data Source=x", .masked = "Password=***;Data Source=x"},
        {.text = "Password='say\"hi;x';Other=", .masked = "Password=***;Other="},
        {.text = "Password=\"a'b\"\";c\"", .masked = "Password=***"},
        {.text = "update T set USR_PASSWORD = 'it''s' where K = 1", .masked = "update T set USR_PASSWORD = *** where K = 1"},
        {.text = "Password=\"\";User ID=sa", .masked = "Password=\"\";User ID=sa"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Mask_Passwords(c.text), c.masked) << c.text;
}

TEST(DrxError, LogTextOfAnyException)
{
    EXPECT_EQ(Exception_Log_Text(EDrxError("failed; Password=x")), "failed; Password=***");
    EXPECT_EQ(Exception_Log_Text(std::runtime_error("PWD=y")), "PWD=***");
}
