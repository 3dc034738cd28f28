/*
 * Exercises two groups of controls on TFrm_Wolk_Main by calling their click methods directly. The
 * optimization click is checked through the job table: operations are set under codes 99980 and
 * 99981, the click runs them in turn, and the order, the error log and the console lists are
 * compared. The open clicks return their message as a string, empty when there is nothing to tell
 * yet, and a later failure arrives by the Open_Failed signal. The job table outlives a single
 * test, so it is reset around each use.
 */
#include "server/host/wolk_main.h"
#include "server/scheduler/blocking_jobs.h"
#include "server/scheduler/job_table.h"

#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/fake_opener.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The list lines without their time stamps.
QStringList Texts(const TLog_List& list)
{
    // Matches a run without spaces, one space, a time with a fraction and the closing colon, so
    // "2026-06-15 12:00:00.000:[BEG] X" becomes "[BEG] X". The anchor keeps times further on in
    // the line.
    static const QRegularExpression stamp(QStringLiteral("^\\S+ \\d+:\\d+:\\d+\\.\\d+:"));
    QStringList out;
    // The loop variable is a copy because remove() edits the string in place, while the list must
    // stay as it is.
    for (QString line : list.Items()) out << line.remove(stamp);
    return out;
}

// The job runner's start and end lines, without the duration.
QStringList Runner_Lines(const TLog_List& list)
{
    QStringList out;
    for (const QString& line : Texts(list)) {
        if (line.startsWith("[BEG] ")) out << line;
        // Cuts at the first " (". A line without one stays whole, since indexOf() then gives -1
        // and left() returns the entire string for a negative length.
        if (line.startsWith("[END] ")) out << line.left(line.indexOf(" ("));
    }
    return out;
}

// Resets the job table on both sides of a test, because the operations set here capture local
// variables of the test body and must not be run after it. The destructor body runs before env is
// destroyed.
class OptimizationButton : public ::testing::Test {
protected:
    OptimizationButton() { Reset_Job_Table(); }
    ~OptimizationButton() override { Reset_Job_Table(); }
    TTemp_Env env;
};

TEST_F(OptimizationButton, RunsAHundredPassesOfBothJobsInTurn)
{
    QStringList order;
    Set_Job_Operation(99980, [&](TFrm_Wolk_Main&) { order << "clients"; });
    Set_Job_Operation(99981, [&](TFrm_Wolk_Main&) { order << "trucks"; });
    TFrm_Wolk_Main main;
    // Called without an argument, the click makes 100 passes, which is what the list below
    // expects.
    main.btn_optimization_processClick();

    QStringList want;
    for (int i = 0; i < 100; ++i) want << "clients" << "trucks";
    EXPECT_EQ(order, want);
}

// Each run goes through the job runner: its lines, and the job's code on a failure.
TEST_F(OptimizationButton, FailuresAreLoggedWithTheJobCodes)
{
    Set_Job_Operation(99980, [](TFrm_Wolk_Main&) { throw EDrxError("locked"); });
    // An int is no exception class, so this takes the "Unknown exception" path instead of the one
    // that logs a message text.
    Set_Job_Operation(99981, [](TFrm_Wolk_Main&) { throw 1; });
    TFrm_Wolk_Main main;
    // Two passes with both jobs failing: each error appears twice, so a failure stops neither the
    // other job nor the next pass.
    main.btn_optimization_processClick(2);

    const QStringList errors = Log_Messages(env.Error_Log());
    EXPECT_EQ(errors.filter("QV_WOLK ERROR: Block_Inactive_Clients | Exception: locked Code : 99980").size(), 2);
    EXPECT_EQ(errors.filter("QV_WOLK ERROR: Block_Inactive_Trucks | Exception: Unknown exception Code : 99981")
                  .size(), 2);
    // 2 passes x 2 jobs x 2 lines = 8, so the end line is written for a failed job too.
    EXPECT_EQ(Runner_Lines(main.lbx_console_detailed).size(), 8);
}

TEST(OptimizationButtonDb, BlocksRowsAndLogsEachPass)
{
    TDb_Env env;
    const TDateTime now = Encode_Date_Time(2026, 6, 15, 12, 0, 0);
    TManual_Clock clock{now};
    Reset_Job_Table();
    Install_Blocking_Jobs();
    // Both customers were last changed 200 days ago, but the shipment of 5 days ago names customer
    // 8 and truck T-2. These two must stay at status 0, while customer 7 and truck 1 are blocked
    // with 9.
    env.Exec_Raw(QStringLiteral("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CUSTOMERS_STATUS, CST_XMT_STATUS,"
                                " LAST_MODIFICATION_DATE) values (7, 0, 5, %1), (8, 0, 5, %2);"
                                "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_STATUS) values (1, 'T-1', 0), (2, 'T-2', 0);"
                                "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_DATE, SHD_TRUCK_NO, SHD_CUST_CODE)"
                                " values (1, 1, %3, 'T-2', 8)")
                     .arg(now - 200, 0, 'f', 6)
                     .arg(now - 200, 0, 'f', 6)
                     .arg(now - 5, 0, 'f', 6));
    TFrm_Wolk_Main main;
    main.btn_optimization_processClick(3);

    EXPECT_EQ(Sql_Value("select CUSTOMERS_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 7").toInt(), 9);
    EXPECT_EQ(Sql_Value("select CST_XMT_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 7").toInt(), 999);
    EXPECT_EQ(Sql_Value("select CUSTOMERS_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 8").toInt(), 0);
    EXPECT_EQ(Sql_Value("select TRU_STATUS from ZU_TRUCKS where TRU_ID = 1").toInt(), 9);
    EXPECT_EQ(Sql_Value("select TRU_STATUS from ZU_TRUCKS where TRU_ID = 2").toInt(), 0);
    // Three passes leave a single row for 7010, so a repeated export must not pile up rows.
    EXPECT_EQ(Sql_Value("select COUNT(*) from ZUVALUES where TABLEID = 7010").toInt(), 1);

    QStringList want;
    for (int i = 0; i < 3; ++i)
        want << "[BEG] Block_Inactive_Clients" << "[END] Block_Inactive_Clients" << "[BEG] Block_Inactive_Trucks"
             << "[END] Block_Inactive_Trucks";
    EXPECT_EQ(Runner_Lines(main.lbx_console_detailed), want);
    const QStringList console = Texts(main.lbx_console);
    EXPECT_EQ(console.filter("[BLOCKING INACTIVE CUSTOMERS] Status:Success").size(), 3);
    EXPECT_EQ(console.filter("[Update ZUVALUES 7010 - Export Trucks] Status:Success").size(), 3);
    EXPECT_EQ(console.filter("[BLOCKING INACTIVE TRUCKS] Status:Success").size(), 3);
    // This test has no fixture to clear the installed jobs, so it does so itself.
    Reset_Job_Table();
}

// The messages a click gives at once: a path not known yet or not set names its key, a path
// that is not there says so, and without a desktop handler (no xdg-open) the message says what
// is missing.
TEST(OpenButtons, MessagesGivenAtOnceSayWhy)
{
    TTemp_Env env;
    env.Write_File("logs/err.log", "x");
    // The spaces around the first path are deliberate: the expected message holds the path without
    // them. LOG_WOLK_EXPORT is present but empty and LOG_WOLK_IMPORT is absent, and both must be
    // told as not set.
    env.Write_Ini("[GENERAL]\nLOG_DRX_ERR= " + env.Path("logs/err.log").toUtf8() +
                  " \nLOG_DRX_QV=" + env.Path("logs/qv.log").toUtf8() + "\nLOG_WOLK_EXPORT=\n");
    TFrm_Wolk_Main main;
    const QString no_handler = ": no program opens it here (xdg-open is missing, package xdg-utils)";
    const struct {
        const char* what;
        QString (TFrm_Wolk_Main::*click)();
        QString comm_dir = {};
        bool initialised = false;
        QString want;
    } cases[] = {
        {.what = "a log file", .click = &TFrm_Wolk_Main::open_error_logClick,
         .want = "Could not open: " + env.Path("logs/err.log") + no_handler},
        {.what = "a folder", .click = &TFrm_Wolk_Main::btn_open_comm_dirClick, .comm_dir = env.Path("logs"),
         .initialised = true, .want = "Could not open: " + env.Path("logs") + no_handler},
        {.what = "a file that is not there", .click = &TFrm_Wolk_Main::open_qv_logClick,
         .want = "Could not open: " + env.Path("logs/qv.log") + ": no such file or folder"},
        {.what = "a key not set", .click = &TFrm_Wolk_Main::open_import_logClick,
         .want = "Could not open: GENERAL/LOG_WOLK_IMPORT is not set in " + env.Ini_Path()},
        {.what = "a key set empty", .click = &TFrm_Wolk_Main::open_export_logClick,
         .want = "Could not open: GENERAL/LOG_WOLK_EXPORT is not set in " + env.Ini_Path()},
        {.what = "the COMM folder before the initialisation", .click = &TFrm_Wolk_Main::btn_open_comm_dirClick,
         .want = "Could not open: the COMM folder is not known yet: CONCRETE/COMM_DIR is read when the server "
                 "initialises, 15 s after its start"},
        {.what = "the COMM folder not set", .click = &TFrm_Wolk_Main::btn_open_comm_dirClick, .comm_dir = "*",
         .initialised = true, .want = "Could not open: CONCRETE/COMM_DIR is not set in " + env.Ini_Path()},
    };
    // Has to exist before the first click and last through the loop, as the expected "xdg-open is
    // missing" depends on it.
    const TFake_Opener no_opener(env.Path("no programs"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One window serves all the cases, so both fields are set anew each round. With
        // initialised true, a directory of "*" counts as not set; with false, the folder is
        // reported as not known yet.
        main.Comm_Dir = c.comm_dir;
        main.Allready_After_Create = c.initialised;
        EXPECT_EQ((main.*c.click)(), c.want);
    }
}

// On a machine whose xdg-open finds no program (a server without a desktop) the click asks,
// and the message follows when xdg-open has ended.
TEST(OpenButtons, AnOpenerThatFailsIsToldLater)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TFrm_Wolk_Main main;
    const TFake_Opener opener(env.Path("bin"), "exit 3");
    // Connected before the click, so that the signal cannot be missed.
    QSignalSpy failed(&main, &TFrm_Wolk_Main::Open_Failed);
    EXPECT_EQ(main.btn_open_main_ini_fileClick(), "");
    // wait() runs the event loop until the signal comes or 60 s have passed.
    ASSERT_TRUE(failed.wait(60000));
    EXPECT_EQ(failed.takeFirst().at(0).toString(),
              "Could not open: " + env.Ini_Path() + ": no program opens it here (xdg-open exit code 3); nor its folder");
    // The INI's folder was tried as well.
    EXPECT_EQ(opener.Opened(), (QStringList{env.Ini_Path(), QFileInfo(env.Ini_Path()).absolutePath()}));
}

}  // namespace
