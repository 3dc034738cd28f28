/*
 * Tests how questions and messages reach the user on a desktop, and when they are logged or
 * declined instead. The fixture installs the desktop port, and each test then goes through
 * Current_Ui_Port() or Show_Or_Log_Msg(), as callers do. Because a box blocks its caller in a
 * modal loop, its answer has to be arranged before the call: a TModal_Answer holds the steps to
 * run on the windows that open. The later tests establish when a message may open a box in service
 * mode, by varying the active window, the server job, the service flag and the calling thread.
 */
#include "foundation/widgets/desktop_ui_port.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/app_info.h"

#include "tests/support/modal_answer.h"
#include "tests/support/temp_env.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class DesktopUiPort : public ::testing::Test {
protected:
    // The title is set to a known text because confirmations take their window title from it.
    DesktopUiPort()
    {
        Set_Application_Title(u"QV Test"_s);
        Install_Desktop_Ui_Port();
    }
    // The port and the title belong to the process, not to the fixture, so they are put back for
    // the tests that follow.
    ~DesktopUiPort() override
    {
        Set_Ui_Port(nullptr);
        Reset_Application_Title();
    }
    // Keeps the log lines for messages raised in service mode, so other entries do not disturb the
    // comparisons.
    QStringList Service_Messages() const { return Log_Messages(env.General_Log()).filter(u"Msg in Service Mode:"_s); }

    TTemp_Env env;
};

TEST_F(DesktopUiPort, TheInstalledPortAnswersUnlessTheProcessRunsAsTheService)
{
    struct TCase {
        bool service_mode;
        bool run_as_service;
        bool want_desktop;
    };
    // The second case is the one to keep: service mode alone still yields the desktop port. The
    // service port takes over when the process also runs as the service.
    const TCase cases[] = {
        {.service_mode = false, .run_as_service = false, .want_desktop = true},
        {.service_mode = true, .run_as_service = false, .want_desktop = true},
        {.service_mode = true, .run_as_service = true, .want_desktop = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "service mode " << c.service_mode << ", service " << c.run_as_service);
        In_Service_Mode = c.service_mode;
        Run_As_Service = c.run_as_service;
        // Fetched again for every case, since the choice depends on the flags at the time of the
        // call even though the installed port stays the same.
        TUi_Port& port = Current_Ui_Port();
        EXPECT_EQ(dynamic_cast<TDesktop_Ui_Port*>(&port) != nullptr, c.want_desktop);
        EXPECT_EQ(dynamic_cast<TService_Ui_Port*>(&port) != nullptr, !c.want_desktop);
    }
}

TEST_F(DesktopUiPort, AConfirmationIsAMessageBoxAnsweredByItsButton)
{
    struct TCase {
        const char* name;
        TUi_Buttons buttons;
        TModal_Answer::TStep step;
        QMessageBox::StandardButtons want_buttons;
        TUi_Answer want;
    };
    // Return gives the affirmative answer, Yes or Ok. Escape gives the declining one, which
    // depends on the buttons: No where there is just yes/no, but Cancel as soon as a Cancel button
    // exists.
    const TCase cases[] = {
        {.name = "yes/no, No clicked",
         .buttons = TUi_Buttons::Yes_No,
         .step = Click_Button(QMessageBox::No),
         .want_buttons = QMessageBox::Yes | QMessageBox::No,
         .want = TUi_Answer::No},
        {.name = "yes/no, Return",
         .buttons = TUi_Buttons::Yes_No,
         .step = Press_Key(Qt::Key_Return),
         .want_buttons = QMessageBox::Yes | QMessageBox::No,
         .want = TUi_Answer::Yes},
        {.name = "yes/no, Escape",
         .buttons = TUi_Buttons::Yes_No,
         .step = Press_Key(Qt::Key_Escape),
         .want_buttons = QMessageBox::Yes | QMessageBox::No,
         .want = TUi_Answer::No},
        {.name = "yes/cancel, Yes clicked",
         .buttons = TUi_Buttons::Yes_Cancel,
         .step = Click_Button(QMessageBox::Yes),
         .want_buttons = QMessageBox::Yes | QMessageBox::Cancel,
         .want = TUi_Answer::Yes},
        {.name = "OK/cancel, Return",
         .buttons = TUi_Buttons::Ok_Cancel,
         .step = Press_Key(Qt::Key_Return),
         .want_buttons = QMessageBox::Ok | QMessageBox::Cancel,
         .want = TUi_Answer::Ok},
        {.name = "OK/cancel, Cancel clicked",
         .buttons = TUi_Buttons::Ok_Cancel,
         .step = Click_Button(QMessageBox::Cancel),
         .want_buttons = QMessageBox::Ok | QMessageBox::Cancel,
         .want = TUi_Answer::Cancel},
        {.name = "yes/no/cancel, Yes clicked",
         .buttons = TUi_Buttons::Yes_No_Cancel,
         .step = Click_Button(QMessageBox::Yes),
         .want_buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         .want = TUi_Answer::Yes},
        {.name = "yes/no/cancel, No clicked",
         .buttons = TUi_Buttons::Yes_No_Cancel,
         .step = Click_Button(QMessageBox::No),
         .want_buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         .want = TUi_Answer::No},
        {.name = "yes/no/cancel, Escape",
         .buttons = TUi_Buttons::Yes_No_Cancel,
         .step = Press_Key(Qt::Key_Escape),
         .want_buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         .want = TUi_Answer::Cancel},
    };
    In_Service_Mode = true;  // an initialised desktop still asks
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString text, title, name;
        QMessageBox::StandardButtons buttons;
        // Runs while Confirm is still waiting. The box's properties are copied out first, because
        // the step that follows closes it. A failed ASSERT leaves just this lambda, so the step is
        // then skipped.
        TModal_Answer answer([&](QWidget& w) {
            auto* box = qobject_cast<QMessageBox*>(&w);
            ASSERT_NE(box, nullptr);
            text = box->text();
            title = box->windowTitle();
            name = box->objectName();
            buttons = box->standardButtons();
            c.step(w);
        });
        EXPECT_EQ(Current_Ui_Port().Confirm(u"Save New Location?"_s, c.buttons, TUi_Icon::Warning), c.want);
        // Shows that a box really opened and took the prepared step; the right answer alone could
        // also come from a port that asked nobody.
        EXPECT_TRUE(answer.Done());
        EXPECT_EQ(text, u"Save New Location?"_s);
        EXPECT_EQ(title, u"QV Test"_s);
        EXPECT_EQ(name, u"Ui_Confirm"_s);
        EXPECT_EQ(buttons, c.want_buttons);
    }
}

TEST_F(DesktopUiPort, TheYesNoQuestionIsTrueForYes)
{
    for (const bool yes : {true, false}) {
        TModal_Answer answer(Click_Button(yes ? QMessageBox::Yes : QMessageBox::No));
        // This form of Confirm takes no buttons and returns a bool, so No has to come back as
        // false.
        EXPECT_EQ(Current_Ui_Port().Confirm(u" Save ? "_s), yes);
        EXPECT_TRUE(answer.Done());
    }
}

TEST_F(DesktopUiPort, AMessageIsABoxWithAnOkButton)
{
    QString text;
    QMessageBox::StandardButtons buttons;
    // Read_Text takes the text and hands the window on to the inner step, which notes the buttons
    // before accepting the box.
    TModal_Answer answer(Read_Text(text, [&](QWidget& w) {
        buttons = qobject_cast<QMessageBox*>(&w)->standardButtons();
        Accept_Dialog()(w);
    }));
    Current_Ui_Port().Show_Message(u"B_P_NAME"_s);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(text, u"B_P_NAME"_s);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(DesktopUiPort, ParameterAndWindowQuestionsAnswerCancelWithoutAWindow)
{
    // Would accept any window that opens; a count of 0 at the end shows that the questions were
    // answered without one.
    TModal_Answer unexpected(Accept_Dialog());
    // Starts with a value, so that the clearing on Cancel can be seen.
    QVariantList values{u"old"_s};
    EXPECT_FALSE(Current_Ui_Port().Ask_Batch_Params({.BatchId = 4, .Batch_Param = u"[&0]"_s}, values));
    EXPECT_FALSE(Current_Ui_Port().Show_Window(u"Frm_Tbl_View_7"_s));
    QCoreApplication::processEvents();
    EXPECT_EQ(unexpected.Answered(), 0);
    // Cancel hands back no values.
    EXPECT_TRUE(values.isEmpty());
    // Each question leaves its own line: the parameter question is named after its BatchId, 4, and
    // the window question after the name passed in.
    EXPECT_EQ(Log_Messages(env.General_Log()),
              QStringList({u"Desktop UI: parameters \"Batch operation 4\" has no window yet, answered Cancel"_s,
                           u"Desktop UI: window \"Frm_Tbl_View_7\" has no window yet, answered Cancel"_s}));
}

TEST_F(DesktopUiPort, ParameterQuestionsGoToTheInstalledDialogs)
{
    std::vector<int> tables, batches;
    // Once a dialog is installed the port calls it in place of logging and declining. The handlers
    // note the id they were asked for, to show that table and batch questions are not mixed up.
    Set_Tbl_Params_Dialog([&](const TTbl_Params_Question& q, QVariantList& result) {
        tables.push_back(q.TblDEfId);
        result = {u"7"_s};
        return true;
    });
    Set_Batch_Params_Dialog([&](const TBatch_Params_Question& q, QVariantList& result) {
        batches.push_back(q.BatchId);
        // Fills the result and then cancels, so the empty list below must be the port's doing:
        // values from a cancelled dialog never reach the caller.
        result = {u"left"_s};
        return false;  // cancelled
    });
    QVariantList values;
    EXPECT_TRUE(Current_Ui_Port().Ask_Tbl_Params({.TblDEfId = 12}, values));
    EXPECT_EQ(values, QVariantList{u"7"_s});
    EXPECT_FALSE(Current_Ui_Port().Ask_Batch_Params({.BatchId = 4}, values));
    EXPECT_TRUE(values.isEmpty());
    // Both handlers refer to locals of this test and are kept outside it, so they must be removed
    // before it returns.
    Set_Tbl_Params_Dialog({});
    Set_Batch_Params_Dialog({});
    EXPECT_EQ(tables, std::vector<int>{12});
    EXPECT_EQ(batches, std::vector<int>{4});
    EXPECT_TRUE(Log_Messages(env.General_Log()).isEmpty());
}

// A dialog the user opened stays open and says why; the text is logged as before.
TEST_F(DesktopUiPort, AMessageRaisedWhileADialogIsActiveIsShownThroughThePort)
{
    In_Service_Mode = true;
    QDialog dialog;
    dialog.setObjectName(u"Frm_Sort_Group"_s);
    QString shown;
    bool dialog_open_after = false;
    // The two steps nest. The first runs on the dialog and raises the message, whose box opens a
    // second modal loop; the second step answers that box, and only then does the first continue.
    // Had no box opened, the second step would remain and Done() would be false.
    TModal_Answer answer({
        [&](QWidget&) {
            Show_Or_Log_Msg(u"Please fill all the necessary fields"_s);
            // Read after the message returns and before the dialog is accepted, so it tells
            // whether the message itself closed the dialog.
            dialog_open_after = dialog.isVisible();
            dialog.accept();
        },
        Read_Text(shown, Click_Button(QMessageBox::Ok)),
    });
    dialog.exec();
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(shown, u"Please fill all the necessary fields"_s);
    EXPECT_TRUE(dialog_open_after);
    // Showing the box does not replace the log entry; the text is written as well.
    EXPECT_EQ(Service_Messages(), QStringList{u"Msg in Service Mode:Please fill all the necessary fields"_s});
}

// A window the user opened without modality counts while it is the active window.
TEST_F(DesktopUiPort, AMessageRaisedWhileAUserWindowIsActiveIsShown)
{
    In_Service_Mode = true;
    QWidget window;
    window.setObjectName(u"Frm_Tbl_View"_s);
    window.show();
    window.activateWindow();
    // The rule looks at the active window, and activation is asynchronous on many platforms.
    // Raising the message earlier could find no active window, and it would only be logged.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QString shown;
    TModal_Answer answer(Read_Text(shown, Click_Button(QMessageBox::Ok)));
    Show_Or_Log_Msg(u"Not In The List"_s);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(shown, u"Not In The List"_s);
}

TEST_F(DesktopUiPort, AMessageRaisedWithoutAUserWindowIsOnlyLogged)
{
    struct TCase {
        const char* name;
        bool service;
        bool in_job;
        bool server_window;
        bool dialog;
    };
    // Each case lacks a user to ask for a different reason. In the last two a dialog is open, but
    // the message comes from a server job or from the service, which outweighs the window.
    const TCase cases[] = {
        {.name = "no window", .service = false, .in_job = false, .server_window = false, .dialog = false},
        {.name = "server window", .service = false, .in_job = false, .server_window = true, .dialog = false},
        {.name = "server job over a dialog", .service = false, .in_job = true, .server_window = false, .dialog = true},
        {.name = "service over a dialog", .service = true, .in_job = false, .server_window = false, .dialog = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        In_Service_Mode = true;
        Run_As_Service = c.service;
        // The log keeps growing through the cases, so only the lines after this point belong to
        // the present one.
        const auto before = Service_Messages().size();
        QWidget window;
        if (c.server_window) {
            // The window is shown and active just like a user's; this mark is the sole difference
            // from the test above, where the box does appear.
            Mark_Server_Window(window);
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        const auto raise = [&] {
            // The job lasts as long as this optional, so it covers the message and ends when the
            // lambda returns, before the dialog is accepted.
            std::optional<TServer_Job_Scope> job;
            if (c.in_job) job.emplace();
            Show_Or_Log_Msg(u"Record Not Found"_s);
        };
        // A box would be answered (and counted) by the last step.
        std::vector<TModal_Answer::TStep> steps;
        // With a dialog there are two steps, and the first is used up by the dialog itself. A box
        // for the message would take the second and raise the count from 1 to 2; without a dialog
        // it would raise it from 0 to 1.
        if (c.dialog)
            steps.push_back([&](QWidget& w) {
                raise();
                Accept_Dialog()(w);
            });
        steps.push_back(Click_Button(QMessageBox::Ok));
        TModal_Answer answer(std::move(steps));
        if (c.dialog) {
            QDialog dialog;
            dialog.exec();
        } else {
            raise();
        }
        // Gives a box that was merely queued the chance to open and be counted before the check.
        QCoreApplication::processEvents();
        EXPECT_EQ(answer.Answered(), c.dialog ? 1 : 0);
        EXPECT_EQ(Service_Messages().mid(before), QStringList{u"Msg in Service Mode:Record Not Found"_s});
        // Closed so that the marked window is not still active in the next case.
        window.close();
    }
}

}  // namespace

// Another thread has no window to ask in: it gets the declining answer and its message is
// logged, also while a dialog the user opened is active.
TEST_F(DesktopUiPort, AnotherThreadIsAnsweredWithoutABox)
{
    In_Service_Mode = true;
    QDialog dialog;
    // Both results start out different from what is expected, empty here and true below, so they
    // can match only if the worker really received answers.
    std::optional<TUi_Answer> answer;
    bool confirmed = true;
    bool box_seen = false;
    // The worker runs while the dialog is the active modal window, the situation in which the main
    // thread would show a box.
    TModal_Answer modal([&](QWidget&) {
        std::thread worker([&] {
            TUi_Port& port = Current_Ui_Port();
            answer = port.Confirm(u"Delete?"_s, TUi_Buttons::Yes_No_Cancel);
            confirmed = port.Confirm(u"Sure?"_s);
            Show_Or_Log_Msg(u"from a worker"_s);
        });
        // The main thread waits here and handles no events, so an answer that needed it would
        // never arrive and the test would hang. The port has to decide on the worker's own thread.
        worker.join();
        // Checked before the dialog is accepted: it must still be the topmost modal widget, with
        // no box above it.
        box_seen = QApplication::activeModalWidget() != &dialog;
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(modal.Done());
    // The declining answer follows the buttons: Cancel for yes/no/cancel, and false for the plain
    // yes/no question.
    EXPECT_EQ(answer, TUi_Answer::Cancel);
    EXPECT_FALSE(confirmed);
    EXPECT_FALSE(box_seen);
    EXPECT_EQ(Service_Messages(), QStringList{u"Msg in Service Mode:from a worker"_s});
}
