/*
 * Clicks the widgets of the server's main window and checks what reaches the TFrm_Wolk_Main behind
 * it: timer counters, job operations and paths to open, along with the global Debug_Mode. The
 * MainView fixture records questions, messages and opened paths; two tests remove the path hook to
 * go through a real opener process. The MainWindowView tests build the main object and its view
 * themselves, because they check what the view takes over from the object and how it follows later
 * changes.
 */
#include "server/ui/wolk_main_view.h"

#include "server/scheduler/job_table.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/debug_services.h"

#include "tests/support/fake_opener.h"
#include "tests/support/temp_env.h"

#include <QDir>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What a window system delivers for a double click: a click, then the double-click press and
// its release.
void Double_Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
}

// The view of a fresh main object, with the dialogs recorded instead of shown.
class MainView : public ::testing::Test {
protected:
    MainView()
    {
        // Debug_Mode is global and the tests overwrite it, so the destructor needs the value from
        // before.
        saved_debug_mode_ = Debug_Mode;
        Reset_Job_Table();
        // Reads answer_yes when the question comes up, so a test can refuse first and agree later;
        // the default is to refuse.
        view.Confirm = [this](const QString& text) {
            questions << text;
            return answer_yes;
        };
        view.Show_Message = [this](const QString& text) { messages << text; };
        Set_Open_Path_Hook([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    // The path hook captures this and the job table is shared between tests, so neither may keep
    // anything from this fixture.
    ~MainView() override
    {
        Set_Open_Path_Hook(nullptr);
        Reset_Job_Table();
        Debug_Mode = saved_debug_mode_;
    }

    // The order matters: view holds a reference to main, so it is declared after it and destroyed
    // before it.
    TTemp_Env env;
    TFrm_Wolk_Main main;
    TFrm_Wolk_Main_View view{main};
    bool answer_yes = false;
    QStringList questions;
    QStringList messages;
    QStringList opened;

private:
    int saved_debug_mode_;
};

TEST_F(MainView, ButtonsCarryTheirCaptions)
{
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {
        {.name = "btn_optimization_process", .caption = "Run Optimization Process"},
        {.name = "SpeedButton2", .caption = "Perform Timers"},
        {.name = "SpeedButton3", .caption = "Import/Export"},
        {.name = "SpeedButton4", .caption = "Exit"},
        {.name = "btn_open_comm_dir", .caption = "Open COMM Dir"},
        {.name = "btn_open_main_ini_file", .caption = "Open Main INI"},
        {.name = "open_qv_log", .caption = "Open QV Log"},
        {.name = "open_error_log", .caption = "Open Error Log"},
        {.name = "open_export_log", .caption = "Open Export Log"},
        {.name = "open_import_log", .caption = "Open Import Log"},
        {.name = "open_send_file_log", .caption = "Open Send File Log"},
    };
    // The widgets are found by object name, so renaming one in the view breaks this test even if
    // its caption stays.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = view.findChild<QAbstractButton*>(c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.caption);
    }
}

TEST_F(MainView, DebugButtonSwitchesOnDoubleClick)
{
    // A switch negates the value, except that 0 and -1 swap with each other: 3 goes to -3 and
    // back, 0 to -1 and back.
    const struct {
        int start;
        std::vector<int> after;  // Debug_Mode after each double click
    } cases[] = {
        {.start = 0, .after = {-1, 0}},
        {.start = -1, .after = {0, -1}},
        {.start = 3, .after = {-3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Debug_Mode = c.start;
        // A single click changes nothing.
        QTest::mouseClick(view.SpeedButton1, Qt::LeftButton);
        EXPECT_EQ(Debug_Mode, c.start);
        for (int want : c.after) {
            // This begins with a plain click, which must not switch by itself; otherwise the two
            // switches would cancel out.
            Double_Click(view.SpeedButton1);
            EXPECT_EQ(Debug_Mode, want);
            // The caption follows the sign: 0 and 3 show "D", -1 and -3 a blank.
            EXPECT_EQ(view.SpeedButton1->text(), want >= 0 ? "D" : " ");
        }
    }
}

TEST_F(MainView, TimerButtonsMakeTheirJobsDue)
{
    // All five differ, so a counter filled from the wrong frequency shows up in the comparison.
    main.Freq_do_shd = 4;
    main.Freq_Activate_Order = 5;
    main.Freq_DO_IMP_EXP = 6;
    main.Freq_Do_Check_Comm = 7;
    main.Freq_General = 8;
    struct TCounters {
        int shd, activate, imp_exp, check_comm, general;
        bool operator==(const TCounters&) const = default;
    };
    // A due counter stands one above its frequency, so 4 gives 5. Perform Timers leaves the comm
    // check at 0, and Import/Export touches only its own counter, 6 to 7. A double click must give
    // the same numbers, so the counters are set rather than added to.
    const struct {
        const char* name;
        TSpeed_Button* button;
        bool double_click = false;
        TCounters want;
    } cases[] = {
        {.name = "Perform Timers", .button = view.SpeedButton2, .want = {5, 6, 7, 0, 9}},
        {.name = "Perform Timers, double click", .button = view.SpeedButton2, .double_click = true,
         .want = {5, 6, 7, 0, 9}},
        {.name = "Import/Export", .button = view.SpeedButton3, .want = {0, 0, 7, 0, 0}},
        {.name = "Import/Export, double click", .button = view.SpeedButton3, .double_click = true,
         .want = {0, 0, 7, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a counter the button leaves alone reads 0 and not the value of
        // the case before.
        main.Counter_Do_shd = main.counter_Activate_Order = main.counter_DO_IMP_EXP = 0;
        main.counter_Do_Check_Comm = main.counter_General = 0;
        if (c.double_click)
            Double_Click(c.button);
        else
            QTest::mouseClick(c.button, Qt::LeftButton);
        const TCounters got{main.Counter_Do_shd, main.counter_Activate_Order, main.counter_DO_IMP_EXP,
                            main.counter_Do_Check_Comm, main.counter_General};
        EXPECT_TRUE(got == c.want) << got.shd << " " << got.activate << " " << got.imp_exp << " "
                                   << got.check_comm << " " << got.general;
    }
}

TEST_F(MainView, OptimizationAsksFirstAndNoRunsNothing)
{
    // Both operations add to this one counter, so the 200 below is their sum and does not show how
    // the runs are split.
    int runs = 0;
    Set_Job_Operation(99980, [&](TFrm_Wolk_Main&) { ++runs; });
    Set_Job_Operation(99981, [&](TFrm_Wolk_Main&) { ++runs; });
    QTest::mouseClick(view.btn_optimization_process, Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    // A refused run must not leave a line in the detailed console either.
    EXPECT_TRUE(main.lbx_console_detailed.Items().isEmpty());
    EXPECT_EQ(questions, QStringList{"Are you sure you want to continue? This includes blocking inactive clients"
                                     " and trucks! This process will take at least 15 minutes up to 30 minutes."});

    answer_yes = true;
    QTest::mouseClick(view.btn_optimization_process, Qt::LeftButton);
    EXPECT_EQ(runs, 200);
}

// Each open button opens its path as stored, trimmed; "&DATE" is not replaced.
TEST_F(MainView, OpenButtonsOpenTheirPaths)
{
    const QString logs = env.Path("logs");
    QDir().mkpath(logs);
    // The blanks around the first path and around Comm_Dir below are there to be trimmed.
    env.Write_Ini(("[GENERAL]\nLOG_DRX_QV=  " + logs + "/qv.log  \nLOG_DRX_ERR=" + logs + "/err.log\nLOG_WOLK_EXPORT=" +
                   logs + "/exp.log\nLOG_WOLK_IMPORT=" + logs + "/imp.log\nLOG_SEND_FILES=" + logs + "/QV_&DATE.LOG\n")
                      .toUtf8());
    // The files must exist: a missing path ends in a message and never reaches the hook, as the
    // next test shows.
    for (const char* name : {"qv.log", "err.log", "exp.log", "imp.log", "QV_&DATE.LOG"})
        env.Write_File("logs/" + QString::fromLatin1(name), "x");
    main.Comm_Dir = " " + logs + " ";

    const struct {
        QPushButton* button;
        QString want;
    } cases[] = {
        {.button = view.btn_open_comm_dir, .want = logs},
        {.button = view.btn_open_main_ini_file, .want = env.Ini_Path()},
        {.button = view.open_qv_log, .want = logs + "/qv.log"},
        {.button = view.open_error_log, .want = logs + "/err.log"},
        {.button = view.open_export_log, .want = logs + "/exp.log"},
        {.button = view.open_import_log, .want = logs + "/imp.log"},
        {.button = view.open_send_file_log, .want = logs + "/QV_&DATE.LOG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // Cleared for each button, so the comparison also proves that one click opens exactly one
        // path.
        opened.clear();
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(opened, QStringList{c.want});
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MainView, OpenButtonWithoutSettingTellsSo)
{
    // Two different failures: LOG_DRX_QV is absent, while LOG_DRX_ERR names a file in a folder
    // that was never made. Both are reported before the hook is called, so opened stays empty.
    env.Write_Ini("[GENERAL]\nLOG_DRX_ERR=" + env.Path("missing/err.log").toUtf8() + "\n");
    QTest::mouseClick(view.open_qv_log, Qt::LeftButton);
    QTest::mouseClick(view.open_error_log, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(messages, (QStringList{"Could not open: GENERAL/LOG_DRX_QV is not set in " + env.Ini_Path(),
                                     "Could not open: " + env.Path("missing/err.log") + ": no such file or folder"}));
}

// Without a hook the buttons go through xdg-open; when it finds no program the window says so
// once it has ended.
TEST_F(MainView, OpenButtonShowsTheOpenersFailure)
{
    Set_Open_Path_Hook(nullptr);
    env.Write_Ini("[GENERAL]\nLOG_DRX_QV=" + env.Path("qv.log").toUtf8() + "\n");
    env.Write_File("qv.log", "x");
    // The script's exit code 4 is the one the message below must quote.
    const TFake_Opener opener(env.Path("bin"), "exit 4");
    // Created before the click, so the signal cannot pass unseen.
    QSignalSpy failed(&main, &TFrm_Wolk_Main::Open_Failed);
    QTest::mouseClick(view.open_qv_log, Qt::LeftButton);
    // The click does not wait for the opener; the message comes only after the program has ended
    // and the event loop has run.
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(failed.wait(60000));
    EXPECT_EQ(messages,
              QStringList{"Could not open: " + env.Path("qv.log") + ": the program that opens it failed (xdg-open exit code 4); nor its folder"});
}

// The machine's own opener with no desktop session (or none at all): the window names the folder.
TEST_F(MainView, OnAMachineWithoutADesktopTheOpenButtonNamesThePath)
{
    Set_Open_Path_Hook(nullptr);
    QDir().mkpath(env.Path("comm"));
    main.Comm_Dir = env.Path("comm");
    const char* desktop_vars[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                  "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER",
                                  "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE"};
    std::vector<std::pair<const char*, QByteArray>> saved;
    for (const char* name : desktop_vars) {
        // qgetenv gives a null array for a variable that is not set, which the restore loop uses
        // to tell it from an empty one.
        saved.emplace_back(name, qgetenv(name));
        qunsetenv(name);
    }
    QSignalSpy failed(&main, &TFrm_Wolk_Main::Open_Failed);

    QTest::mouseClick(view.btn_open_comm_dir, Qt::LeftButton);
    // Without any opener the message is already there after the click, and waiting for another
    // signal would use up the 20 seconds.
    if (messages.isEmpty()) failed.wait(20000);

    // Restored before the assertions, because a failing ASSERT leaves the test at once and later
    // tests would run without these variables.
    for (const auto& [name, value] : saved)
        if (!value.isNull()) qputenv(name, value);
    ASSERT_EQ(messages.size(), 1);
    // Only the beginning is compared, as the reason in the brackets depends on the machine.
    EXPECT_TRUE(messages[0].startsWith("Could not open: " + env.Path("comm") + ": no program opens it here ("))
        << messages[0].toStdString();
}

TEST_F(MainView, ExitClosesTheWindow)
{
    view.show();
    // The window has to be on screen first, or the check that it is no longer visible would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.SpeedButton4, Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
}

TEST(MainWindowView, ShowsTheListsAndArmsTheStartTimer)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TFrm_Wolk_Main w;
    // Logged before the view exists; the count of 2 below shows that the view also takes over
    // earlier lines.
    w.Log_srv("before");
    TFrm_Wolk_Main_View view(w);
    EXPECT_EQ(view.windowTitle(), "QV App Server HO");
    EXPECT_EQ(view.size(), QSize(1170, 635));
    view.show();
    EXPECT_TRUE(w.ShowmeTimer.isActive());
    w.Log_srv("after");
    ASSERT_EQ(view.lbx_console->count(), 2);
    EXPECT_TRUE(view.lbx_console->item(1)->text().endsWith(":after"));
    // The selection moves to the newest line, here index 1 of 2.
    EXPECT_EQ(view.lbx_console->currentRow(), 1);
    w.Set_Txt_Comm_Dir("COMM_DIR: x");
    w.Set_Status_Panel(3, "V 1");
    w.Set_Edit1("e");
    EXPECT_EQ(view.txt_comm_dir->text(), "COMM_DIR: x");
    EXPECT_EQ(view.Status_Panels[3]->text(), "V 1");
    EXPECT_EQ(view.Edit1->text(), "e");
    EXPECT_EQ(view.statusBar()->objectName(), "StatusBar1");
    // The list keeps the last 150 lines: of 0 to 199 the first 50 are dropped, so the top line is
    // 50.
    for (int i = 0; i < 200; ++i) w.Log_System(QString::number(i));
    EXPECT_EQ(view.lbx_system_log->count(), 150);
    EXPECT_TRUE(view.lbx_system_log->item(0)->text().endsWith(":50"));
}

// Beside another instance of the INI the window says so and offers no button that starts a job;
// the open buttons and the debug switch stay.
TEST(MainWindowView, JobsOffShowsInTheTitleAndTheListAndLeavesNoJobButton)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TFrm_Wolk_Main w;
    TFrm_Wolk_Main_View view(w);
    // Checked while jobs are still on, so the disabled state below must come from Set_Jobs_Off.
    EXPECT_TRUE(view.SpeedButton2->isEnabled());
    w.Set_Jobs_Off(env.Ini_Path(), env.Ini_Path() + ".lock");
    EXPECT_EQ(view.windowTitle(), "QV App Server HO - jobs off: another instance runs them");
    ASSERT_EQ(view.lbx_console->count(), 1);
    EXPECT_TRUE(view.lbx_console->item(0)->text().endsWith(":Jobs off: another instance runs the jobs of " +
                                                            env.Ini_Path() + " (it holds " + env.Ini_Path() +
                                                            ".lock)"));
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{view.btn_optimization_process, view.SpeedButton2,
                                                                     view.SpeedButton3})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{view.SpeedButton1, view.SpeedButton4,
                                                                     view.btn_open_comm_dir, view.open_error_log})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // Qt delivers no click to a disabled button, so the counter keeps its initial 0.
    QTest::mouseClick(view.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(w.Counter_Do_shd, 0);
}

}  // namespace
