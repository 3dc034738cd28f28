/*
 * Checks who answers when code asks the operator something: the installed port on the desktop, or
 * a service port that declines and logs. The fixture installs a port that agrees to everything, so
 * a refusal shows that another port answered. The tests steer the choice through the shared flags
 * In_Service_Mode and Run_As_Service, then compare the answers, the log and the messages shown.
 * Operator messages are covered too, both before and after initialisation.
 */
#include "foundation/log/ui_port.h"

#include "foundation/log/operator_messages.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A desktop port that says yes to everything and records the messages it shows.
class TYes_Port : public TUi_Port {
public:
    // Both arguments are kept as references, so a test can change user_window after the port is
    // installed and the port sees it at once. The referenced variables must outlive the port.
    TYes_Port(QStringList& shown, const bool& user_window) : shown_(shown), user_window_(user_window) {}
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList& result_vars) override
    {
        result_vars = {u"1"_s};
        return true;
    }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList& Result_Vars) override
    {
        Result_Vars = {u"1"_s};
        return true;
    }
    TUi_Answer Confirm(const QString&, TUi_Buttons buttons, TUi_Icon) override
    {
        // Ok_Cancel has no Yes button, so agreement there is Ok; the other button sets get Yes.
        return buttons == TUi_Buttons::Ok_Cancel ? TUi_Answer::Ok : TUi_Answer::Yes;
    }
    bool Show_Window(const QString&) override { return true; }
    void Show_Message(const QString& text) override { shown_ << text; }
    bool User_Window_Active() const override { return user_window_; }

private:
    QStringList& shown_;
    const bool& user_window_;
};

// One way of asking the port, reduced to a bool so that different calls can share a loop: true
// means agreed, false means declined. want_line is the log line expected when the service
// declines.
struct TQuestion {
    const char* name;
    std::function<bool(TUi_Port&)> ask;
    const char* want_line;
};

class UiPort : public ::testing::Test {
protected:
    void SetUp() override { Set_Ui_Port(std::make_unique<TYes_Port>(shown, user_window)); }
    // The installed port refers to shown and user_window, so it is removed here, before the
    // fixture's members are destroyed.
    void TearDown() override { Set_Ui_Port(nullptr); }
    TTemp_Env env;
    QStringList shown;
    bool user_window = false;
};

const TQuestion Questions[] = {
    {.name = "table parameters",
     .ask = [](TUi_Port& p) {
         QVariantList values;
         return p.Ask_Tbl_Params({.TblDEfId = 12, .SqlText = u"select [&0]"_s}, values);
     },
     .want_line = "Service UI: parameters \"Frm_Get_Tbl_Params 12\" answered Cancel"},
    {.name = "batch parameters",
     .ask = [](TUi_Port& p) {
         QVariantList values;
         return p.Ask_Batch_Params({.BatchId = 4, .Batch_Param = u"[&1]"_s}, values);
     },
     .want_line = "Service UI: parameters \"Batch operation 4\" answered Cancel"},
    {.name = "confirm",
     .ask = [](TUi_Port& p) { return p.Confirm(u"Delete line 3?"_s); },
     .want_line = "Service UI: confirm \"Delete line 3?\" answered No"},
    {.name = "window",
     .ask = [](TUi_Port& p) { return p.Show_Window(u"Frm_Tbl_View"_s); },
     .want_line = "Service UI: window \"Frm_Tbl_View\" answered Cancel"},
};

TEST_F(UiPort, InTheServiceEveryQuestionIsAnsweredNoWithOneLogLine)
{
    In_Service_Mode = Run_As_Service = true;
    for (const TQuestion& q : Questions) {
        SCOPED_TRACE(q.name);
        // The log grows across the loop, so its length is noted first and mid(before) then yields
        // just the lines this question added. Comparing the whole list also catches a second line.
        const auto before = Log_Messages(env.General_Log()).size();
        EXPECT_FALSE(q.ask(Current_Ui_Port()));
        const QStringList lines = Log_Messages(env.General_Log()).mid(before);
        EXPECT_EQ(lines, QStringList{QString::fromUtf8(q.want_line)});
    }
}

// The desktop sets In_Service_Mode once initialised; its own port still answers.
TEST_F(UiPort, OutsideTheServiceTheInstalledPortAnswers)
{
    // Both states must give the same answers, because In_Service_Mode alone does not select the
    // service port; Run_As_Service is left alone here.
    for (const bool initialised : {false, true}) {
        SCOPED_TRACE(initialised ? "initialised desktop" : "desktop");
        In_Service_Mode = initialised;
        for (const TQuestion& q : Questions) {
            SCOPED_TRACE(q.name);
            EXPECT_TRUE(q.ask(Current_Ui_Port()));
        }
    }
    In_Service_Mode = false;
    // The service port writes a line for each question, so an empty log confirms that it was not
    // involved.
    EXPECT_TRUE(env.General_Log().isEmpty());
}

TEST_F(UiPort, WithoutAnInstalledPortTheServicePortAnswers)
{
    // Removes the port that SetUp installed. Run_As_Service is not set in this test, so the
    // missing port is what brings in the service's answer.
    Set_Ui_Port(nullptr);
    EXPECT_FALSE(Current_Ui_Port().Confirm(u"Save ?"_s));
    EXPECT_EQ(Log_Messages(env.General_Log()), QStringList{u"Service UI: confirm \"Save ?\" answered No"_s});
}

TEST_F(UiPort, TheServiceDeclinesEachButtonSetWithItsOwnButton)
{
    struct TCase {
        TUi_Buttons buttons;
        TUi_Answer want;
        const char* want_line;
    };
    // Where the set has a Cancel button the service picks it, even if No is also offered; Yes_No
    // has no Cancel, so the answer there is No.
    const TCase cases[] = {
        {.buttons = TUi_Buttons::Yes_No, .want = TUi_Answer::No, .want_line = "Service UI: confirm \"Q\" answered No"},
        {.buttons = TUi_Buttons::Yes_Cancel,
         .want = TUi_Answer::Cancel,
         .want_line = "Service UI: confirm \"Q\" answered Cancel"},
        {.buttons = TUi_Buttons::Ok_Cancel,
         .want = TUi_Answer::Cancel,
         .want_line = "Service UI: confirm \"Q\" answered Cancel"},
        {.buttons = TUi_Buttons::Yes_No_Cancel,
         .want = TUi_Answer::Cancel,
         .want_line = "Service UI: confirm \"Q\" answered Cancel"},
    };
    Run_As_Service = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.want_line);
        const auto before = Log_Messages(env.General_Log()).size();
        EXPECT_EQ(Current_Ui_Port().Confirm(u"Q"_s, c.buttons, TUi_Icon::Warning), c.want);
        EXPECT_EQ(Log_Messages(env.General_Log()).mid(before), QStringList{QString::fromUtf8(c.want_line)});
    }
}

// The yes/no form says Yes only for the Yes button.
TEST_F(UiPort, TheYesNoFormIsTrueOnlyForYes)
{
    struct TAnswering_Port : TYes_Port {
        using TYes_Port::TYes_Port;
        TUi_Answer answer = TUi_Answer::Yes;
        // Starts with a value other than the expected Yes_No, so the check on it passes only if
        // Confirm was really called with that set.
        TUi_Buttons asked = TUi_Buttons::Ok_Cancel;
        TUi_Answer Confirm(const QString&, TUi_Buttons buttons, TUi_Icon) override
        {
            asked = buttons;
            return answer;
        }
    } port(shown, user_window);
    for (const TUi_Answer a : {TUi_Answer::Yes, TUi_Answer::No, TUi_Answer::Cancel}) {
        port.answer = a;
        // The override of the three-argument Confirm hides the base class's shorter form, so the
        // call has to go through a TUi_Port reference. That form returns a bool: Cancel gives
        // false just as No does.
        EXPECT_EQ(static_cast<TUi_Port&>(port).Confirm(u"Q"_s), a == TUi_Answer::Yes);
        EXPECT_EQ(port.asked, TUi_Buttons::Yes_No);
    }
}

// After the initialisation the desktop logs operator messages; while a window the user opened
// is active it also shows them, except inside the server's own jobs and in the service.
TEST_F(UiPort, AnOperatorMessageIsShownOnlyWhileAUserWindowIsActiveOnTheDesktop)
{
    struct TCase {
        const char* name;
        bool service;
        bool user_window;
        bool in_job;
        bool want_shown;
    };
    // The first case is the one that shows the message; each of the others changes a single
    // condition from it, so each condition is shown to be enough to suppress the window. The log
    // line is expected in all four.
    const TCase cases[] = {
        {.name = "user window", .service = false, .user_window = true, .in_job = false, .want_shown = true},
        {.name = "no user window", .service = false, .user_window = false, .in_job = false, .want_shown = false},
        {.name = "server job", .service = false, .user_window = true, .in_job = true, .want_shown = false},
        {.name = "service", .service = true, .user_window = true, .in_job = false, .want_shown = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by all cases and the port only appends to it, so text from an earlier
        // case would otherwise be counted again.
        shown.clear();
        In_Service_Mode = true;
        Run_As_Service = c.service;
        user_window = c.user_window;
        const auto before = Log_Messages(env.General_Log()).size();
        {
            // The optional lets one block serve both kinds of case: the scope is created only for
            // a job, stays active during the message, and ends with the block. The check after the
            // loop confirms that no job remains active.
            std::optional<TServer_Job_Scope> job;
            if (c.in_job) job.emplace();
            Show_Or_Log_Msg(u"Record Not Found"_s);
        }
        EXPECT_EQ(Log_Messages(env.General_Log()).mid(before),
                  QStringList{u"Msg in Service Mode:Record Not Found"_s});
        EXPECT_EQ(shown, c.want_shown ? QStringList{u"Record Not Found"_s} : QStringList{});
    }
    EXPECT_FALSE(TServer_Job_Scope::Active());
}

// Before the initialisation the message box shows the text; the port is not asked.
TEST_F(UiPort, BeforeTheInitialisationTheMessageBoxShowsTheText)
{
    // An active user window would let the message reach the port after initialisation, so the
    // empty shown list proves that the port was passed over.
    user_window = true;
    // Has to exist before the message is sent, since it collects the text that the message box
    // would show.
    TMessage_Capture box;
    Show_Or_Log_Msg(u"Not In The List"_s);
    EXPECT_EQ(box.lines, QStringList{u"Not In The List"_s});
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(env.General_Log().isEmpty());
}

}  // namespace
