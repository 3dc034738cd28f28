/*
 * Runs the customer job 99980 and the truck job 99981 at a fixed time and checks which records end
 * up with status 9. The case tables give ages in days; TBlocking_Env turns them into stored dates,
 * and each case gets a new environment on both database paths. Two further tests cover the line in
 * table 7010 that the truck job rewrites, including a rewrite that fails.
 */
#include "server/host/wolk_main.h"
#include "server/scheduler/blocking_jobs.h"
#include "server/scheduler/job_table.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Dates are counted in days, so ages are simply subtracted and 1.0 / 24 is one hour.
const TDateTime Test_Now = Encode_Date_Time(2026, 6, 15, 12, 0, 0);
// Real ages are not negative, so the value cannot clash with one. It is passed on unchanged, which
// makes the exact comparison in Add_Ticket valid.
constexpr double No_Date = -1;  // a ticket whose SHD_DATE is NULL

// A database at a fixed clock with the blocking jobs installed.
struct TBlocking_Env {
    // The environment must exist first because it selects the database path. The table is reset
    // before installing, so no job of an earlier test remains.
    explicit TBlocking_Env(TDb_Path path = TDb_Path::Native) : env(path)
    {
        Reset_Job_Table();
        Install_Blocking_Jobs();
    }
    ~TBlocking_Env() { Reset_Job_Table(); }

    // Six decimals resolve about 0.09 seconds, enough to keep "exactly 1825 days" apart from "an
    // hour more" (0.041667).
    static QString Days_Ago(double days) { return QString::number(Test_Now - days, 'f', 6); }

    // The extra columns and values go into the statement as SQL text, so a text value must bring
    // its own quotes, as 'T-1' does.
    void Add_Ticket(int number, double days_ago, const QString& columns, const QString& values) const
    {
        // Tickets alternate between plants: number 1 goes to plant 2 and number 2 to plant 1. The
        // latest ticket therefore has to be found across plants.
        env.Exec_Raw(QStringLiteral("insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_DATE, %1)"
                                    " values (%2, %3, %4, %5)")
                         .arg(columns)
                         .arg(number % 2 + 1)
                         .arg(number)
                         .arg(days_ago == No_Date ? QStringLiteral("NULL") : Days_Ago(days_ago))
                         .arg(values));
    }

    void Run_Job(int code)
    {
        const TJob_Operation job = Job_Operation(code);
        // Ends the helper if nothing is installed under the code, since calling an empty operation
        // would throw.
        ASSERT_TRUE(job);
        job(main);
    }

    // Reads the first column of the first row through a query of its own, so it sees what the job
    // stored.
    static QVariant Value(const QString& sql)
    {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        return q.Fields(0).Value();
    }

    bool Logged(const QString& text) const { return main.lbx_console.Items().join('\n').contains(text); }

    // The window comes last: it is built when database and clock are in place, and destroyed
    // before them.
    TDb_Env env;
    TManual_Clock clock{Test_Now};
    TFrm_Wolk_Main main;
};

class BlockingJobs : public ::testing::Test, protected TBlocking_Env {};

// The defaults describe an unblocked customer without tickets or modification date; a case names
// just what differs. The record starts with CST_XMT_STATUS 5, so 5 in want_xmt means untouched and
// 999 means that the job blocked it.
struct TCustomer_Case {
    const char* name;
    std::optional<double> modified_days_ago = {};  // none: never stamped
    std::vector<double> tickets_days_ago = {};
    const char* ticket_customer = "7";
    int status = 0;
    const char* ini = nullptr;  // CUSTOMER_BLOCK_AFTER_INACTIVE_DATE; null: not set
    int want_status;
    int want_xmt;
};

// A customer is blocked when the last ticket is more than 1825 days old or, with no dated ticket
// of his own, when the record was changed more than 90 days ago. Both limits are strict: the exact
// age stays, an hour more is blocked. Without ticket and modification date the customer stays
// open.
TEST(BlockingJobCases, CustomerJobBlocksTheLongInactive)
{
    // The INI value is a negative number of days that replaces the 1825: with -30 a ticket of 31
    // days blocks, while "abc" falls back to the default and a ticket of 1000 days does not.
    // Customers already blocked keep transmit status 5, so the job does not write them again.
    const TCustomer_Case cases[] = {
        {.name = "no ticket, unchanged 91 days", .modified_days_ago = 91, .want_status = 9, .want_xmt = 999},
        {.name = "no ticket, modified 30 days ago", .modified_days_ago = 30, .want_status = 0, .want_xmt = 5},
        {.name = "no modification date", .want_status = 0, .want_xmt = 5},
        {.name = "last ticket 1826 days ago", .modified_days_ago = 200, .tickets_days_ago = {1826, 3000},
         .want_status = 9, .want_xmt = 999},
        {.name = "last ticket 1824 days ago", .modified_days_ago = 200, .tickets_days_ago = {3000, 1824},
         .want_status = 0, .want_xmt = 5},
        {.name = "already blocked", .modified_days_ago = 200, .status = 9, .want_status = 9, .want_xmt = 5},
        {.name = "blocked with a recent ticket stays blocked", .modified_days_ago = 200, .tickets_days_ago = {1},
         .status = 9, .want_status = 9, .want_xmt = 5},
        {.name = "INI abc gives the default", .modified_days_ago = 200, .tickets_days_ago = {1000}, .ini = "abc",
         .want_status = 0, .want_xmt = 5},
        {.name = "INI -30", .modified_days_ago = 200, .tickets_days_ago = {31}, .ini = "-30", .want_status = 9,
         .want_xmt = 999},
        {.name = "INI with blanks", .modified_days_ago = 200, .tickets_days_ago = {31}, .ini = " -30 ",
         .want_status = 9, .want_xmt = 999},
        {.name = "last ticket exactly 1825 days ago", .modified_days_ago = 200, .tickets_days_ago = {1825},
         .want_status = 0, .want_xmt = 5},
        {.name = "last ticket 1825 days and an hour ago", .modified_days_ago = 200,
         .tickets_days_ago = {1825 + 1.0 / 24}, .want_status = 9, .want_xmt = 999},
        {.name = "modified exactly 90 days ago", .modified_days_ago = 90, .want_status = 0, .want_xmt = 5},
        {.name = "modified 90 days and an hour ago", .modified_days_ago = 90 + 1.0 / 24, .want_status = 9,
         .want_xmt = 999},
        {.name = "recent ticket of another customer", .modified_days_ago = 200, .tickets_days_ago = {1},
         .ticket_customer = "8", .want_status = 9, .want_xmt = 999},
        {.name = "ticket without date", .modified_days_ago = 200, .tickets_days_ago = {No_Date}, .want_status = 9,
         .want_xmt = 999},
    };
    for (const TDb_Path path : {TDb_Path::Native, TDb_Path::Odbc})
    for (const TCustomer_Case& c : cases) {
        // The two traces name the case and the database path in a failure message, which the line
        // number alone would not tell.
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(Db_Path_Name(path));
        // A new environment per case starts with its own database and settings, so an INI value
        // from one case cannot affect the next.
        TBlocking_Env t(path);
        if (c.ini) Put_INI("Concrete", "CUSTOMER_BLOCK_AFTER_INACTIVE_DATE", c.ini);
        const QString modified = c.modified_days_ago ? t.Days_Ago(*c.modified_days_ago) : QStringLiteral("NULL");
        // Customer 8 serves as a control: changed 10 days ago and, except in one case, without
        // tickets.
        t.env.Exec_Raw(QStringLiteral("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CUSTOMERS_STATUS,"
                                      " CST_XMT_STATUS, LAST_MODIFICATION_DATE) values (7, %1, 5, %2), (8, 0, 5, %3)")
                           .arg(c.status)
                           .arg(modified, t.Days_Ago(10)));
        // Numbers follow the order of the case's list. Some lists put the older ticket first and
        // others last, so the job cannot pass by taking the first or the highest number.
        int number = 1;
        for (double d : c.tickets_days_ago) t.Add_Ticket(number++, d, "SHD_CUST_CODE", c.ticket_customer);
        t.Run_Job(99980);
        EXPECT_EQ(t.Value("select CUSTOMERS_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 7").toInt(),
                  c.want_status);
        EXPECT_EQ(t.Value("select CST_XMT_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 7").toInt(),
                  c.want_xmt);
        // A recently changed customer without tickets is never touched.
        EXPECT_EQ(t.Value("select CUSTOMERS_STATUS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 8").toInt(), 0);
        EXPECT_TRUE(t.Logged("[BLOCKING INACTIVE CUSTOMERS] Status:Success Output:"));
    }
}

struct TTruck_Case {
    const char* name;
    std::vector<double> tickets_days_ago = {};
    const char* ticket_truck = "'T-1'";
    const char* ini = nullptr;
    int status = 0;
    int want_status;
};

// The limit is 1095 days, again strict. Trucks have no grace period by modification date: one
// without a dated ticket is blocked at once. Truck numbers match regardless of case, so a ticket
// for 't-1' keeps 'T-1' open.
TEST(BlockingJobCases, TruckJobBlocksTheLongInactive)
{
    const TTruck_Case cases[] = {
        {.name = "last ticket 1094 days ago", .tickets_days_ago = {1094, 2000}, .want_status = 0},
        {.name = "last ticket 1096 days ago", .tickets_days_ago = {1096, 2000}, .want_status = 9},
        {.name = "no ticket", .want_status = 9},
        {.name = "blocked with a recent ticket stays blocked", .tickets_days_ago = {1}, .status = 9,
         .want_status = 9},
        {.name = "exactly 1095 days", .tickets_days_ago = {1095}, .want_status = 0},
        {.name = "1095 days and an hour", .tickets_days_ago = {1095 + 1.0 / 24}, .want_status = 9},
        {.name = "ticket number in other case", .tickets_days_ago = {5}, .ticket_truck = "'t-1'", .want_status = 0},
        {.name = "ticket of another truck", .tickets_days_ago = {5}, .ticket_truck = "'T-3'", .want_status = 9},
        {.name = "INI -10", .tickets_days_ago = {11}, .ini = "-10", .want_status = 9},
        {.name = "ticket without date", .tickets_days_ago = {No_Date}, .want_status = 9},
    };
    for (const TDb_Path path : {TDb_Path::Native, TDb_Path::Odbc})
    for (const TTruck_Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(Db_Path_Name(path));
        TBlocking_Env t(path);
        if (c.ini) Put_INI("Concrete", "TRUCK_BLOCK_AFTER_INACTIVE_DATE", c.ini);
        t.env.Exec_Raw(QStringLiteral("insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_STATUS) values (1, 'T-1', %1),"
                                      " (2, 'T-2', 0)")
                           .arg(c.status));
        int number = 1;
        for (double d : c.tickets_days_ago) t.Add_Ticket(number++, d, "SHD_TRUCK_NO", c.ticket_truck);
        // Gives the second truck a recent ticket, so it must stay open in every case. The number
        // continues after the case's own tickets.
        t.Add_Ticket(number, 5, "SHD_TRUCK_NO", "'T-2'");
        t.Run_Job(99981);
        EXPECT_EQ(t.Value("select TRU_STATUS from ZU_TRUCKS where TRU_ID = 1").toInt(), c.want_status);
        EXPECT_EQ(t.Value("select TRU_STATUS from ZU_TRUCKS where TRU_ID = 2").toInt(), 0);
        EXPECT_TRUE(t.Logged("[BLOCKING INACTIVE TRUCKS] Status:Success Output:"));
    }
}

TEST_F(BlockingJobs, TruckJobLeavesOneLineInTable7010)
{
    Insert_Code_Line(7010, 1, "Old", "old");
    Insert_Code_Line(7010, 2, "Sql2", "x");
    Insert_Code_Line(7010, 5, "Sql5", "y");
    Insert_Code_Line(7011, 1, "Other", "kept");
    Run_Job(99981);

    EXPECT_EQ(Value("select COUNT(*) from ZUVALUES where TABLEID = 7010").toInt(), 1);
    EXPECT_EQ(Value("select LINEID from ZUVALUES where TABLEID = 7010").toInt(), 1);
    EXPECT_EQ(Value("select DESCRIPTION from ZUVALUES where TABLEID = 7010").toString(), "Sql1");
    const QString data = Value("select DATA from ZUVALUES where TABLEID = 7010").toString();
    // The statement is padded to a fixed length: 43 characters of text, 210 blanks and the closing
    // two asterisks make 255.
    EXPECT_EQ(data.size(), 255);
    EXPECT_TRUE(data.startsWith("select * from ZU_TRUCKS WHERE TRU_STATUS<>9 ")) << data.toStdString();
    EXPECT_TRUE(data.endsWith(" **"));
    EXPECT_EQ(data.mid(43, 210).trimmed(), QString());
    EXPECT_EQ(Value("select DATA from ZUVALUES where TABLEID = 7011").toString(), "kept");
    EXPECT_TRUE(Logged("[Update ZUVALUES 7010 - Export Trucks] Status:Success Output:"));
}

// A failing insert takes back the delete; the truck update still runs.
TEST_F(BlockingJobs, FailedRewriteKeepsTheOldLinesAndTrucksAreStillBlocked)
{
    Insert_Code_Line(7010, 1, "Old", "old");
    Insert_Code_Line(7010, 2, "Sql2", "x");
    // The trigger is created after the old lines were stored and refuses further inserts. Deleting
    // still works, so the old lines can survive only if the delete is rolled back.
    env.Exec_Raw("insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_STATUS) values (1, 'T-1', 0);"
                 "create trigger NO_INSERT before insert on ZUVALUES begin select raise(abort, 'refused'); end;");
    Run_Job(99981);

    EXPECT_EQ(Value("select COUNT(*) from ZUVALUES where TABLEID = 7010").toInt(), 2);
    EXPECT_EQ(Value("select DATA from ZUVALUES where TABLEID = 7010 and LINEID = 1").toString(), "old");
    EXPECT_TRUE(Logged("[Update ZUVALUES 7010 - Export Trucks] Status:Failed Output:"));
    // The truck has no ticket and is therefore due for blocking, which shows that the second step
    // does not depend on the first.
    EXPECT_EQ(Value("select TRU_STATUS from ZU_TRUCKS where TRU_ID = 1").toInt(), 9);
    EXPECT_TRUE(Logged("[BLOCKING INACTIVE TRUCKS] Status:Success Output:(1 rows affected)"));
}

}  // namespace
