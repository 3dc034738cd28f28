/*
 * Checks where Tables_Error sends its text, depending on the global Value_Err_Msg_Mode: 0 shows
 * it, 1 writes it to the error log, 2 stores a row in ZU_MESSAGES, and the other tested values
 * report nothing. Each case starts from a new database, a fixed clock and a new message capture.
 */
#include "foundation/params/tables_error.h"

#include "foundation/db/query.h"
#include "foundation/util/clock.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const TDateTime Fixed_Now = Encode_Date_Time(2025, 3, 5, 9, 30, 0);

class TablesError : public ::testing::Test {
protected:
    // The old objects are released first, in the reverse of the order in which they were made.
    // Assigning directly would build each new object while the old one still existed.
    void Start(const QByteArray& extra_ini = {})
    {
        capture.reset();
        clock.reset();
        env.reset();
        env = std::make_unique<TDb_Env>(TDb_Path::Native, extra_ini);
        clock = std::make_unique<TManual_Clock>(Fixed_Now);
        capture = std::make_unique<TMessage_Capture>();
    }
    void TearDown() override
    {
        Value_Err_Msg_Mode = 0;
        Error_Msg_Prefix.clear();
    }
    // The messages left, as "destination|type|text".
    static QStringList Messages()
    {
        // Needs the clock from Start, since each row read is also checked to carry Fixed_Now as
        // its date.
        TDRXQVQuery q;
        q.SQL.SetText("select MSG_DESTINATION, MSG_TYPE, MSG_DESCRIPTION, MSG_TO_DO_DATE from ZU_MESSAGES");
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            out << q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" + q.Fields(2).AsString();
            EXPECT_DOUBLE_EQ(q.Fields(3).AsDateTime(), Fixed_Now);
        }
        return out;
    }
    std::unique_ptr<TDb_Env> env;
    std::unique_ptr<TManual_Clock> clock;
    std::unique_ptr<TMessage_Capture> capture;
};

}  // namespace

TEST_F(TablesError, EachModeReportsItsOwnWay)
{
    // With an empty prefix the text ends in " : ", to which the log adds " Code : 9999", hence the
    // two blanks. The stored row has no blank at the end. 9999 is the code used when the INI sets
    // none.
    const struct {
        int mode;
        QStringList shown, error_log, messages;
    } cases[] = {
        {0, {"Field Not Found : "}, {}, {}},
        {1, {}, {"Field Not Found :  Code : 9999"}, {}},
        {2, {}, {}, {"0|9999|Field Not Found :"}},
        {3, {}, {}, {}},
        {-1, {}, {}, {}},
    };
    for (const auto& c : cases) {
        Start();
        Value_Err_Msg_Mode = c.mode;
        Tables_Error("Field Not Found");
        EXPECT_EQ(capture->lines, c.shown) << "mode " << c.mode;
        EXPECT_EQ(Log_Messages(env->Error_Log()), c.error_log) << "mode " << c.mode;
        EXPECT_EQ(Messages(), c.messages) << "mode " << c.mode;
    }
}

TEST_F(TablesError, PrefixAndConfiguredCode)
{
    // The INI value replaces 9999 in both the log line and the stored row. Each of the two calls
    // below must leave its text in one place only.
    Start("Tables error=4321\n");
    Error_Msg_Prefix = "Kind 12";
    Value_Err_Msg_Mode = 1;
    Tables_Error("Not An Integer Value....!!");
    Value_Err_Msg_Mode = 2;
    Tables_Error("Not An Integer Value....!!");
    EXPECT_EQ(Log_Messages(env->Error_Log()), QStringList{"Not An Integer Value....!! : Kind 12 Code : 4321"});
    EXPECT_EQ(Messages(), QStringList{"0|4321|Not An Integer Value....!! : Kind 12"});
}
