/*
 * Drives the check for plants whose outgoing files stay unsent, with a hand-set clock, a real
 * folder and a test database. TComm_Env builds one plant and a temporary environment; a test puts
 * files in the folder, moves the clock and runs the timer routine, then reads the outcome from the
 * plant's fields, the console list, the error log and the message table. The checks build on each
 * other: the plant remembers its last state and times, so a test's calls have to run forward in
 * time. The last test reaches the same routine through the job table.
 */
#include "server/exchange/comm_status.h"

#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"

#include "foundation/db/query.h"
#include "foundation/text/translation.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

const TDateTime Day = Encode_Date(2026, 6, 15);

// Times are counted in days, so a time of day is a fraction added to Day: At(10, 5, 1) is Day +
// 36301/86400.
TDateTime At(int h, int n, int s = 0)
{
    return Day + Encode_Time(h, n, s);
}

// One operator message as stored.
struct TMessage {
    int destination;
    int type;
    QString text;
    TDateTime to_do;
    // Compares to_do exactly, without tolerance, so a stored time has to come back from the
    // database as the value At() gives.
    bool operator==(const TMessage&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the fields in a failure
// instead of raw bytes.
void PrintTo(const TMessage& m, std::ostream* os)
{
    *os << m.destination << "/" << m.type << "/" << m.text.toStdString() << "/" << m.to_do;
}

// Plant 5 ("North") as the start-up loads it at 09:50, its outgoing folder empty, users 5 and 7.
struct TComm_Env {
    explicit TComm_Env(const QString& users = "5,7")
    {
        QDir(env.Dir()).mkpath("comm/P5/XMT");
        // As the INI gives it: a Windows path.
        main.Comm_Dir = "C:" + env.Path("comm").replace('/', '\\');
        main.Allready_After_Create = true;
        main.No_comm_msg_type = 3;
        auto p = std::make_unique<TObj_Plant>();
        p->plant = 5;
        p->Plant_desc = "North";
        p->User_list = users;
        // Starting as false means the first check that finds an empty folder turns it true; a
        // later check that finds files then starts a new wait. With files there from the start
        // nothing changes, and the wait runs from the loading time set below.
        p->comm_Status = false;
        p->Last_message_created = Now() - 1;
        p->Last_time_no_comm_with_plant = Now();
        // Taken before the move, since p is empty afterwards. The list owns the plant, so this
        // pointer is good only while main keeps it.
        plant = p.get();
        main.Lst_Comm_Plants.Add("5", std::move(p));
        // Key and value are matched by position, so they are added as a pair. The stored messages
        // carry the translation, while console and error log keep the English text.
        Trans_Keys << "NO COMMUNICATION WITH PLANT";
        Trans_Values << "Keine Verbindung";
    }
    ~TComm_Env() { Reset_Ui_Settings(); }

    // A file of the outgoing folder, last written age_secs before the clock.
    void Put(const QString& name, double age_secs = 10) const
    {
        QFile f(env.Path("comm/P5/XMT/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<x/>");
        // Written out before the time is set: data still buffered would reach the file at closing
        // and renew its modification time.
        f.flush();
        // The folder is listed in local time.
        const QDateTime fields = To_QDateTime(Now() - age_secs / Secs_Per_Day);
        // Takes the clock's date and time unchanged as local time, with no shift between zones.
        ASSERT_TRUE(f.setFileTime(QDateTime(fields.date(), fields.time(), Qt::LocalTime),
                                  QFileDevice::FileModificationTime));
    }
    void Remove(const QString& name) const { ASSERT_TRUE(QFile::remove(env.Path("comm/P5/XMT/" + name))); }

    // The clock moves first because the routine reads the time itself. It is called directly, so
    // an exception reaches the test.
    void Check_At(TDateTime t)
    {
        clock.Set(t);
        Timer_Comm_StatusTimer(main);
    }

    int Reports() const { return main.lbx_console.Items().filter(":No Communication With Plant:North(5)").size(); }
    QStringList Error_Lines() const { return Log_Messages(env.Error_Log()); }
    static std::vector<TMessage> Messages()
    {
        std::vector<TMessage> out;
        TDRXQVQuery q;
        // Ordered by number so that the messages can be compared as a sequence.
        q.SQL.SetText("select MSG_DESTINATION, MSG_TYPE, MSG_DESCRIPTION, MSG_TO_DO_DATE from ZU_MESSAGES"
                      " order by MSG_NUMBER");
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            out.push_back({q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsString(),
                           q.Fields(3).AsDateTime()});
        return out;
    }
    static std::vector<int> Destinations()
    {
        std::vector<int> out;
        for (const TMessage& m : Messages()) out.push_back(m.destination);
        return out;
    }

    // Members are built in this order before the constructor's body runs, so the clock already
    // stands at 9:50 when the plant takes its times from Now(). Main, which owns the plant, is
    // destroyed before the clock and the environment.
    TDb_Env env;
    TManual_Clock clock{At(9, 50)};
    TFrm_Wolk_Main main;
    TObj_Plant* plant = nullptr;
};

class CommStatus : public ::testing::Test, protected TComm_Env {};

TEST_F(CommStatus, WaitingFilesAreReportedAfterFiveMinutesThenHourly)
{
    Check_At(At(9, 55));
    EXPECT_TRUE(plant->comm_Status);
    Put("A.XML");
    // The change from true to false sets the start of the wait to 10:00; the checks at 10:03 and
    // 10:04:59 leave it there.
    Check_At(At(10, 0));
    EXPECT_FALSE(plant->comm_Status);
    EXPECT_EQ(plant->Last_time_no_comm_with_plant, At(10, 0));
    Check_At(At(10, 3));
    Check_At(At(10, 4, 59));
    EXPECT_EQ(Reports(), 0);
    EXPECT_TRUE(Messages().empty());

    Check_At(At(10, 5, 1));
    EXPECT_EQ(Reports(), 1);
    EXPECT_EQ(Error_Lines(), QStringList{"No Communication With Plant:North(5) Code : 9989"});
    const TMessage to_5{5, 3, "Keine Verbindung:North(5)", At(10, 5, 1)};
    const TMessage to_7{7, 3, "Keine Verbindung:North(5)", At(10, 5, 1)};
    EXPECT_EQ(Messages(), (std::vector<TMessage>{to_5, to_7}));

    Check_At(At(10, 30));
    // One second short of an hour after the report of 10:05:01; the check at 11:05:02 is one
    // second past it.
    Check_At(At(11, 5, 0));
    EXPECT_EQ(Reports(), 1);
    Check_At(At(11, 5, 2));
    EXPECT_EQ(Reports(), 2);
    EXPECT_EQ(Error_Lines().size(), 2);
    EXPECT_EQ(Messages().size(), 4u);
}

TEST_F(CommStatus, FolderEmptiedBetweenChecksStartsANewWait)
{
    Check_At(At(9, 55));
    Put("A.XML");
    Check_At(At(10, 0));
    Check_At(At(10, 3));
    Remove("A.XML");
    Check_At(At(10, 4));
    EXPECT_TRUE(plant->comm_Status);

    Put("B.XML");
    // The empty folder at 10:04 ended the first wait, so this one starts at 10:06: 10:10 is four
    // minutes into it, 10:11:01 one second past five.
    Check_At(At(10, 6));
    Check_At(At(10, 10));  // more than five minutes after the first files, not after these
    EXPECT_EQ(Reports(), 0);
    Check_At(At(10, 11, 1));
    EXPECT_EQ(Reports(), 1);
}

TEST_F(CommStatus, EveryUserOfTheListGetsAMessageUpToAnEntryThatIsNoNumber)
{
    struct TCase {
        const char* name;
        const char* users;
        std::vector<int> want_destinations;
        bool want_raise = false;
        int want_reports;      // after checks 10:06 and 10:16
        int want_error_lines;
    };
    const TCase cases[] = {
        {.name = "two users", .users = "5,7", .want_destinations = {5, 7}, .want_reports = 1, .want_error_lines = 1},
        {.name = "an entry that is no number", .users = "5,x,7", .want_destinations = {5}, .want_raise = true,
         .want_reports = 1, .want_error_lines = 1},
        // The conversion takes leading blanks, not trailing ones.
        {.name = "a blank after the comma", .users = "5, 7", .want_destinations = {5, 7}, .want_reports = 1,
         .want_error_lines = 1},
        {.name = "a blank before the comma", .users = "5 ,7", .want_destinations = {}, .want_raise = true,
         .want_reports = 1, .want_error_lines = 1},
        // Nothing marks the report: the log line comes at every check.
        {.name = "no users", .users = "", .want_destinations = {}, .want_reports = 2, .want_error_lines = 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment for each case. The fixture's own is alive too, with users 5 and 7,
        // so every call has to go through t.
        TComm_Env t(c.users);
        t.Check_At(At(9, 55));
        t.Put("A.XML");
        t.Check_At(At(10, 0));
        t.clock.Set(At(10, 6));
        if (c.want_raise) EXPECT_THROW(Timer_Comm_StatusTimer(t.main), EDrxError);
        else EXPECT_NO_THROW(Timer_Comm_StatusTimer(t.main));
        // With "5,x,7" the message to 5 is stored before x raises, and 7 gets none.
        EXPECT_EQ(t.Destinations(), c.want_destinations);
        // A report with messages waits an hour, also when an entry ended its messages.
        EXPECT_NO_THROW(t.Check_At(At(10, 16)));
        EXPECT_EQ(t.Destinations(), c.want_destinations);
        // "5 ,7" raises at its first entry and stores no message, yet the second check stays
        // silent; only the empty list reports twice.
        EXPECT_EQ(t.Reports(), c.want_reports);
        EXPECT_EQ(t.Error_Lines().size(), c.want_error_lines);
    }
}

// The mask is "*.XML" without regard to case; a file counts once it is about 1.7 s old.
TEST(CommStatusFiles, OnlyReadyXmlFilesCountAsWaiting)
{
    struct TCase {
        const char* name;
        const char* file;  // null: no outgoing folder at all
        double age_secs = 10;
        bool want_waiting;
    };
    const TCase cases[] = {
        {.name = "XML file", .file = "A.XML", .want_waiting = true},
        {.name = "lower-case extension, 2 s old", .file = "order.xml", .age_secs = 2, .want_waiting = true},
        {.name = "XML file 1 s old", .file = "A.XML", .age_secs = 1, .want_waiting = false},
        {.name = "text file", .file = "A.TXT", .want_waiting = false},
        {.name = "XML in the name only", .file = "A.XML.TMP", .want_waiting = false},
        {.name = "no outgoing folder", .file = nullptr, .want_waiting = false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TComm_Env t;
        t.Check_At(At(9, 55));
        // Set before the file is written: a file made 1 s old at 9:55 would be 301 s old by now
        // and count as waiting.
        t.clock.Set(At(10, 0));
        if (c.file) t.Put(c.file, c.age_secs);
        else ASSERT_TRUE(QDir(t.env.Path("comm/P5/XMT")).removeRecursively());
        Timer_Comm_StatusTimer(t.main);
        EXPECT_EQ(t.plant->comm_Status, !c.want_waiting);
        // Without waiting files the time stays as loaded, at 9:50; a missing folder behaves like
        // an empty one.
        EXPECT_EQ(t.plant->Last_time_no_comm_with_plant, c.want_waiting ? At(10, 0) : At(9, 50));
    }
}

// Files waiting since the start are reported once they are five minutes old: the start-up's
// Last_message_created of a day before does not hold the first report back.
TEST_F(CommStatus, FilesWaitingAtStartAreReportedFiveMinutesAfterLoading)
{
    Put("A.XML");
    Check_At(At(9, 54, 59));
    EXPECT_EQ(Reports(), 0);
    Check_At(At(9, 55, 1));
    EXPECT_EQ(Reports(), 1);
    EXPECT_EQ(Destinations(), (std::vector<int>{5, 7}));
}

TEST_F(CommStatus, NothingIsCheckedBeforeTheStartIsComplete)
{
    main.Allready_After_Create = false;
    Put("A.XML");
    // Forty minutes after loading, long past the five-minute limit, so only the flag holds the
    // report back.
    Check_At(At(10, 30));
    EXPECT_FALSE(plant->comm_Status);
    EXPECT_EQ(Reports(), 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CommStatus, JobIsInstalledInTheJobTable)
{
    // The job table outlives a test, so it is cleared before and after.
    Reset_Job_Table();
    Install_Comm_Status_Job();
    const TJob_Operation job = Job_Operation(99977);
    ASSERT_TRUE(job);
    clock.Set(At(10, 0));
    job(main);
    // The folder is empty, so the change from false to true shows that the job ran the check.
    EXPECT_TRUE(plant->comm_Status);
    Reset_Job_Table();
}

}  // namespace
