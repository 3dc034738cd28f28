// Values a parameter line's check lets through are values its statement takes.

#include "dictionary/runtime/param_lines.h"

#include "foundation/db/sql_macros.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ParamLineChecks : public ::testing::Test {
protected:
    TDb_Env env;
};

// A value the dialog's check lets through must be one the statement then takes: otherwise the
// dialog closes with OK and the query fails instead of the dialog staying open on the line.
TEST_F(ParamLineChecks, AnIntegerTheCheckAcceptsReachesTheStatementInDecimal)
{
    const struct {
        const char* text;
        const char* handed_on;
    } cases[] = {{"12", "12"}, {" -3 ", "-3"}, {"$1F", "31"}, {"0x1F", "31"}};
    const TParam_Line_Def line = Param_Line_Def({.Param_Type = 1}, Tbl_Param_Policy);
    for (const auto& c : cases) {
        const TParam_Input_Value input{.Text = QString::fromLatin1(c.text)};
        ASSERT_TRUE(Check_Param_Line_Value(line, input, Tbl_Param_Policy)) << c.text;
        const QVariantList vars{Param_Line_Value(line, input, Tbl_Param_Policy, 0)};
        EXPECT_EQ(vars[0].toString(), QString::fromLatin1(c.handed_on)) << c.text;
        EXPECT_NO_THROW(Expand_Sql_Vars(u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s, vars)) << c.text;
    }
}

// The codes of type 7 are always LINEID numbers; a text-code flag on such a line must not let a
// statement piece through unchecked.
TEST_F(ParamLineChecks, ACodeTableLineWithTheTextFlagIsStillCheckedAsAnInteger)
{
    TMessage_Capture shown;
    const TParam_Line_Def line = Param_Line_Def({.Param_Type = 7, .Sel_Str_Code = u"T"_s}, Tbl_Param_Policy);
    EXPECT_FALSE(Check_Param_Line_Value(line, {.Text = u"1 OR 1=1"_s}, Tbl_Param_Policy));
}

}  // namespace
