/*
 * Checks which port Current_Ui_Port hands out: in the service one that refuses each question and
 * logs it, elsewhere the installed one. The fixture installs a port that always agrees, so the
 * answer alone tells which of them replied. Both tests ask the same questions.
 */
#include "dictionary/engine/ui_port.h"

#include "foundation/log/operator_messages.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A desktop port that says yes to everything.
class TYes_Port : public TUi_Port {
public:
    bool Ask_Params(const QString&, const QStringList&, QStringList& values) override
    {
        values = {"1"};
        return true;
    }
    bool Confirm(const QString&) override { return true; }
    bool Show_Window(const QString&) override { return true; }
    void Show_Message(const QString&) override {}
};

struct TQuestion {
    const char* name;
    std::function<bool(TUi_Port&)> ask;
    const char* want_line;
};

class UiPort : public ::testing::Test {
protected:
    void SetUp() override { Set_Ui_Port(std::make_unique<TYes_Port>()); }
    // Removes the agreeing port so that later tests do not inherit it.
    void TearDown() override { Set_Ui_Port(nullptr); }
    TTemp_Env env;
};

const TQuestion Questions[] = {
    {.name = "parameters",
     .ask = [](TUi_Port& p) {
         QStringList values;
         return p.Ask_Params("Table 12", {"FROM"}, values);
     },
     .want_line = "Service UI: parameters \"Table 12\" answered Cancel"},
    {.name = "confirm",
     .ask = [](TUi_Port& p) { return p.Confirm("Delete line 3?"); },
     .want_line = "Service UI: confirm \"Delete line 3?\" answered No"},
    {.name = "window",
     .ask = [](TUi_Port& p) { return p.Show_Window("Frm_Tbl_View"); },
     .want_line = "Service UI: window \"Frm_Tbl_View\" answered Cancel"},
};

TEST_F(UiPort, InTheServiceEveryQuestionIsAnsweredNoWithOneLogLine)
{
    // Both flags are needed: with In_Service_Mode alone, the test below still gets the installed
    // port.
    In_Service_Mode = Run_As_Service = true;
    for (const TQuestion& q : Questions) {
        SCOPED_TRACE(q.name);
        // Remembers the log's length so that only lines added by this question are compared;
        // matching the whole list also rules out a second line.
        const auto before = Log_Messages(env.General_Log()).size();
        EXPECT_FALSE(q.ask(Current_Ui_Port()));
        const QStringList lines = Log_Messages(env.General_Log()).mid(before);
        EXPECT_EQ(lines, QStringList{q.want_line});
    }
}

// The desktop sets In_Service_Mode once initialised; its own port still answers.
TEST_F(UiPort, OutsideTheServiceTheInstalledPortAnswers)
{
    for (const bool initialised : {false, true}) {
        SCOPED_TRACE(initialised ? "initialised desktop" : "desktop");
        In_Service_Mode = initialised;
        for (const TQuestion& q : Questions) {
            SCOPED_TRACE(q.name);
            EXPECT_TRUE(q.ask(Current_Ui_Port()));
        }
    }
    // The loop ends with the flag on, so it is put back here.
    In_Service_Mode = false;
    // The refusing port logs every question, so an empty log confirms it was not involved.
    EXPECT_TRUE(env.General_Log().isEmpty());
}

}  // namespace
