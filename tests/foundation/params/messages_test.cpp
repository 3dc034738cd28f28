/*
 * Tests of Insert_Message, which writes a row to ZU_MESSAGES and returns its number. One test
 * reads the columns of a new row back, the other follows the text through cutting and trimming.
 * Both run on the native and the ODBC path, under a clock that stands still so that stored dates
 * can be compared.
 */
#include "foundation/params/messages.h"

#include "foundation/db/query.h"
#include "foundation/util/clock.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const TDateTime Fixed_Now = Encode_Date_Time(2025, 3, 5, 9, 30, 0);

// The members are released in reverse order of declaration, so the clock goes before the
// environment it was set over.
class MessagePaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TDb_Env>(GetParam());
        clock = std::make_unique<TManual_Clock>(Fixed_Now);  // after the environment, which resets the clock
    }
    std::unique_ptr<TDb_Env> env;
    std::unique_ptr<TManual_Clock> clock;
};

QString Stored_Description(int number)
{
    TDRXQVQuery q;
    q.SQL.SetText("select MSG_DESCRIPTION from ZU_MESSAGES where MSG_NUMBER = :N");
    q.ParamByName("N").SetAsInteger(number);
    q.Open();
    // The marker keeps a missing row apart from a stored empty text, so a failed insert is
    // recognisable in the comparison.
    return q.IsEmpty() ? QStringLiteral("<no row>") : q.FieldByName("MSG_DESCRIPTION").AsString();
}

}  // namespace

TEST_P(MessagePaths, RowOfANewMessage)
{
    // Two messages are added so that the numbering is seen to go on and the select below has to
    // pick its row. The negative destination is stored as it is given.
    EXPECT_EQ(Insert_Message(-12, 31, "load ready", Fixed_Now + 1), 1);
    EXPECT_EQ(Insert_Message(7, 9999, "second", Fixed_Now), 2);

    TDRXQVQuery q;
    q.SQL.SetText("select MSG_NUMBER, MSG_ENTER_BY, MSG_DESTINATION, MSG_TYPE, MSG_DESCRIPTION, MSG_CREATED_BY, "
                  "MSG_OPER_DESCRIPTION, MSG_STATUS from ZU_MESSAGES where MSG_NUMBER = 1");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("MSG_ENTER_BY").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("MSG_DESTINATION").AsInteger(), -12);
    EXPECT_EQ(q.FieldByName("MSG_TYPE").AsInteger(), 31);
    EXPECT_EQ(q.FieldByName("MSG_DESCRIPTION").AsString(), "load ready");
    EXPECT_EQ(q.FieldByName("MSG_CREATED_BY").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("MSG_OPER_DESCRIPTION").AsString(), "");
    // Tested apart from the value, because 0 alone would not tell a stored zero from a null that
    // reads as 0.
    EXPECT_FALSE(q.FieldByName("MSG_STATUS").IsNull());
    EXPECT_EQ(q.FieldByName("MSG_STATUS").AsInteger(), 0);

    if (GetParam() == TDb_Path::Native) {  // the ODBC test driver delivers no DATETIME columns
        q.SQL.SetText("select MSG_ENTER_DATE, MSG_TO_DO_DATE, MSG_OPER_DATE from ZU_MESSAGES where MSG_NUMBER = 1");
        q.Open();
        EXPECT_DOUBLE_EQ(q.FieldByName("MSG_ENTER_DATE").AsDateTime(), Fixed_Now);
        EXPECT_DOUBLE_EQ(q.FieldByName("MSG_TO_DO_DATE").AsDateTime(), Fixed_Now + 1);
        // The operation date of a new message is stored as date 0, not left null.
        EXPECT_FALSE(q.FieldByName("MSG_OPER_DATE").IsNull());
        EXPECT_DOUBLE_EQ(q.FieldByName("MSG_OPER_DATE").AsDateTime(), 0);
    }
}

TEST_P(MessagePaths, TextIsCutTo250AndStoredWithoutTrailingBlanks)
{
    const QString long_text = QString(200, 'a') + QString(100, 'b');
    // Trimming has to follow the cut: 249 e's, two blanks and an f are 252 characters, the first
    // 250 end in a blank, and 249 remain. Leading blanks are kept and count towards the 250, so
    // three of them leave room for 247 d's.
    const struct {
        QString text;
        QString stored;
    } cases[] = {
        {long_text, long_text.left(250)},
        {QString(250, 'x'), QString(250, 'x')},
        {"ticket 12   ", "ticket 12"},
        {QString(248, 'c') + QString(10, ' '), QString(248, 'c')},
        {"   " + QString(250, 'd') + "  ", "   " + QString(247, 'd')},
        {QString(249, 'e') + "  f", QString(249, 'e')},
        {"  lead", "  lead"},
    };
    for (const auto& c : cases) {
        // The row is read by the number returned, so rows of earlier cases can stay in the table.
        const int number = Insert_Message(1, 1, c.text, Fixed_Now);
        EXPECT_EQ(Stored_Description(number), c.stored) << "text of " << c.text.size() << " characters";
    }
}

INSTANTIATE_TEST_SUITE_P(Both, MessagePaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
