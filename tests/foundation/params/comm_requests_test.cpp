/*
 * Tests that queue a communication request through Add_Comm_Request and close it through
 * Finish_Comm_Request, checked by reading ZU_COMM_REQ and ZU_MESSAGES back. A TRequest_Env gives a
 * test its database environment and a clock standing at Fixed_Now, so stored dates and the age of
 * due work are exact. The first group covers the row written, its creator, the age rule for a
 * single station and the numbering. The second starts from request rows inserted by plain SQL and
 * covers the message left and the row deleted. The parameterised suites run over the native and
 * the ODBC path.
 */
#include "foundation/params/comm_requests.h"

#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/util/clock.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const TDateTime Fixed_Now = Encode_Date_Time(2025, 3, 5, 9, 30, 0);

// Members are built in the order they are declared, whatever the initializer list says, so env
// must stay above clock; swapped, the environment would reset the clock after it was set.
struct TRequest_Env {
    explicit TRequest_Env(TDb_Path path = TDb_Path::Native, const QByteArray& extra_ini = {})
        : env(path, extra_ini), clock(Fixed_Now)  // the clock after the environment, which resets it
    {
    }
    TDb_Env env;
    TManual_Clock clock;
};

// Gives the first column of the first row as an integer, so it serves for count(*) as well as for
// reading one integer column. In the second use the caller must know that the row exists, as an
// empty result is not checked here.
int Count(const QString& sql)
{
    TDRXQVQuery q;
    q.SQL.SetText(sql);
    q.Open();
    return q.Fields(0).AsInteger();
}

int Request_Count()
{
    return Count("select count(*) from ZU_COMM_REQ");
}

class CommRequestPaths : public ::testing::TestWithParam<TDb_Path> {};

}  // namespace

TEST_P(CommRequestPaths, RowOfANewRequest)
{
    // With Terminal=12 in the settings and no current user, the creator is stored as the negated
    // terminal, -12; a current user is stored as a positive number, as the second request below
    // shows.
    TRequest_Env e(GetParam(), "Terminal=12\n");
    EXPECT_EQ(Add_Comm_Request(0, 2011, "A1  ", Fixed_Now - 10, "b", ""), 1);

    TDRXQVQuery q;
    q.SQL.SetText("select CRQ_TERMINAL, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, CRQ_PARAM2, CRQ_PARAM3, CRQ_RETRIES "
                  "from ZU_COMM_REQ where CRQ_NUMBER = 1");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("CRQ_TERMINAL").AsInteger(), -12);
    EXPECT_EQ(q.FieldByName("CRQ_STATION").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("CRQ_OP_CODE").AsInteger(), 2011);
    EXPECT_EQ(q.FieldByName("CRQ_PARAM1").AsString(), "A1");
    EXPECT_EQ(q.FieldByName("CRQ_PARAM2").AsString(), "b");
    EXPECT_EQ(q.FieldByName("CRQ_PARAM3").AsString(), "");
    // No retry count was passed in, so 3 is the value Add_Comm_Request itself gives a new row.
    EXPECT_EQ(q.FieldByName("CRQ_RETRIES").AsInteger(), 3);
    if (GetParam() == TDb_Path::Native) {  // the ODBC test driver delivers no DATETIME columns
        q.SQL.SetText("select CRQ_CREATE, CRQ_DO from ZU_COMM_REQ where CRQ_NUMBER = 1");
        q.Open();
        EXPECT_DOUBLE_EQ(q.FieldByName("CRQ_CREATE").AsDateTime(), Fixed_Now);
        EXPECT_DOUBLE_EQ(q.FieldByName("CRQ_DO").AsDateTime(), Fixed_Now - 10);
    }

    // Current_User is global, so it goes back to 0 straight after the call and before the
    // expectations; a value left behind could become the creator in a later test.
    Current_User = 5;
    const int number = Add_Comm_Request(-1, 203, "x", Fixed_Now, "y", "z");
    Current_User = 0;
    EXPECT_EQ(number, 2);
    EXPECT_EQ(Count("select CRQ_TERMINAL from ZU_COMM_REQ where CRQ_NUMBER = 2"), 5);
}

TEST(CommRequests, CreatorWithoutTerminalSettingIsZero)
{
    // Neither a terminal setting nor a user is given, so the creator is 0. A request with that
    // creator is closed without a message, as ClosedSilentlyOnlyDeletes shows.
    TRequest_Env e;
    ASSERT_EQ(Add_Comm_Request(0, 1, "", Fixed_Now, "", ""), 1);
    EXPECT_EQ(Count("select CRQ_TERMINAL from ZU_COMM_REQ where CRQ_NUMBER = 1"), 0);
}

// A request for one station is created only when it was due more than one day ago; a
// request for all stations (0 or below) always.
TEST(CommRequests, SingleStationOnlyForWorkDueMoreThanADayAgo)
{
    TRequest_Env e;
    // The limit is strict. Work due exactly one day ago, Fixed_Now - 1, is refused; one minute
    // earlier it is accepted. Dates count in days, so a minute is 1.0 / Mins_Per_Day.
    const struct {
        int station;
        TDateTime due;
        bool created;
    } cases[] = {
        {5, Fixed_Now, false},
        {5, Fixed_Now + 1, false},
        {5, Fixed_Now - 1, false},
        {5, Fixed_Now - 1 - 1.0 / Mins_Per_Day, true},
        {5, Fixed_Now - 2, true},
        {0, Fixed_Now, true},
        {-3, Fixed_Now + 5, true},
    };
    for (const auto& c : cases) {
        // Emptied for each case so that a created request gets number 1 again, which the
        // expectation below relies on.
        e.env.Exec_Raw("delete from ZU_COMM_REQ;");
        const int number = Add_Comm_Request(c.station, 2013, "p", c.due, "", "");
        const double days_before = Fixed_Now - c.due;
        EXPECT_EQ(number, c.created ? 1 : 0) << "station " << c.station << ", due " << days_before << " days before";
        EXPECT_EQ(Request_Count(), c.created ? 1 : 0) << "station " << c.station << ", due " << days_before << " days before";
    }
}

TEST(CommRequests, NumbersComeFromThePlantsBlockAndWrap)
{
    TRequest_Env e(TDb_Path::Native, "[CONCRETE]\nPLANT=3\n");
    // PLANT=3 gives the block 3000 to 3999. An empty block starts at 3001; otherwise the next
    // number is the highest one inside the block plus 1, so 3000 and 3500 give 3501, while 2999,
    // 4000 and 4500 lie outside and do not count. After 3999 the number wraps to 3000.
    const struct {
        const char* existing;
        int next;
    } cases[] = {
        {"", 3001},
        {"3001, 3002", 3003},
        {"2999, 4000, 4500", 3001},
        {"3000, 3500", 3501},
        {"3998, 3999", 3000},
    };
    for (const auto& c : cases) {
        e.env.Exec_Raw("delete from ZU_COMM_REQ;");
        // Without SkipEmptyParts the empty list would split into one empty string and build an
        // insert with no number in it.
        for (const QString& n : QString(c.existing).split(", ", Qt::SkipEmptyParts))
            e.env.Exec_Raw("insert into ZU_COMM_REQ (CRQ_NUMBER) values (" + n + ");");
        EXPECT_EQ(Add_Comm_Request(0, 2011, "", Fixed_Now, "", ""), c.next) << "existing: " << c.existing;
        // The rows inserted above carry a number and no operation code, so asking for 2011 as well
        // makes sure the row found is the new one.
        EXPECT_EQ(Count("select count(*) from ZU_COMM_REQ where CRQ_NUMBER = " + QString::number(c.next) +
                        " and CRQ_OP_CODE = 2011"),
                  1)
            << "existing: " << c.existing;
    }
}

TEST(CommRequests, FailedInsertGivesZeroAndAnErrorLine)
{
    TRequest_Env e(TDb_Path::Native, "[CONCRETE]\nPLANT=3\n");
    // The block is full at its top, so the number wraps to 3000, which is taken.
    e.env.Exec_Raw("insert into ZU_COMM_REQ (CRQ_NUMBER) values (3000);"
                   "insert into ZU_COMM_REQ (CRQ_NUMBER) values (3999);");
    // The numbering does not look for a gap, though 3001 is free: the insert of 3000 meets the
    // existing row, and the failure comes back as 0 instead of an exception.
    EXPECT_EQ(Add_Comm_Request(0, 2011, "", Fixed_Now, "", ""), 0);
    EXPECT_EQ(Request_Count(), 2);
    const QStringList lines = Log_Messages(e.env.Error_Log());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("QV_WOLK ERROR11 ,excp:")) << lines[0].toStdString();
    // Longer than the fixed start and end together means that some text from the database stands
    // between them, without tying the test to its wording.
    EXPECT_GT(lines[0].size(), QString("QV_WOLK ERROR11 ,excp: Code : 99978").size()) << "the database's text";
    EXPECT_TRUE(lines[0].endsWith(" Code : 99978")) << lines[0].toStdString();
}

namespace {

// Starts with station 4 named North and with a second request, 78, for the same station. That row
// must survive the closing of 77, which shows that the delete goes by number.
class FinishPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        e = std::make_unique<TRequest_Env>(GetParam());
        e->env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_NAME) values (4, 'North');"
                        "insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_TERMINAL, CRQ_STATION, CRQ_OP_CODE) values (78, 7, 4, 1);");
    }
    // Removes request 77 first, so a loop can call this again even if an earlier close left the
    // row behind. The three parameters appear in the message as 1/12/345.
    void Add_Request(int terminal, int station) const
    {
        e->env.Exec_Raw(QString("delete from ZU_COMM_REQ where CRQ_NUMBER = 77;"
                                "insert into ZU_COMM_REQ (CRQ_NUMBER, CRQ_TERMINAL, CRQ_STATION, CRQ_OP_CODE, CRQ_PARAM1, "
                                "CRQ_PARAM2, CRQ_PARAM3, CRQ_RETRIES) values (77, %1, %2, 201, '1', '12', '345', 3);")
                            .arg(terminal)
                            .arg(station));
    }
    // The messages left, as "destination|type|text".
    static QStringList Messages()
    {
        TDRXQVQuery q;
        q.SQL.SetText("select MSG_DESTINATION, MSG_TYPE, MSG_DESCRIPTION from ZU_MESSAGES order by MSG_NUMBER");
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" + q.Fields(2).AsString();
        return out;
    }
    static bool Request_Exists(int number)
    {
        return Count("select count(*) from ZU_COMM_REQ where CRQ_NUMBER = " + QString::number(number)) == 1;
    }
    std::unique_ptr<TRequest_Env> e;
};

}  // namespace

TEST_P(FinishPaths, MessageToTheCreatingTerminal)
{
    // Result 1 puts "Success :" before the text, 2 puts "Fail :" and 3 puts nothing. The
    // destination is the request's CRQ_TERMINAL, 7, and the type is 9999 as long as no MSG_TYPE is
    // set.
    const struct {
        int result;
        const char* text;
    } cases[] = {
        {1, "Success :Operation Type 201 1/12/345 Station : North"},
        {2, "Fail :Operation Type 201 1/12/345 Station : North"},
        {3, "Operation Type 201 1/12/345 Station : North"},
    };
    for (const auto& c : cases) {
        e->env.Exec_Raw("delete from ZU_MESSAGES;");
        Add_Request(7, 4);
        Finish_Comm_Request(77, c.result);
        EXPECT_EQ(Messages(), QStringList{QString("7|9999|") + c.text}) << "result " << c.result;
        EXPECT_FALSE(Request_Exists(77)) << "result " << c.result;
    }
    EXPECT_TRUE(Request_Exists(78));
}

TEST_P(FinishPaths, StationWithoutRowIsNamedByNumber)
{
    // The section is appended to the ini text already there, so the environment's own settings
    // stay. Station 9 has no row in ZU_BR_PL, hence the number in place of a name.
    e->env.Write_Ini(e->env.Read_File("QV_WOLK.INI") + "[COMM]\nMSG_TYPE=55\n");
    Add_Request(7, 9);
    Finish_Comm_Request(77, 1);
    EXPECT_EQ(Messages(), QStringList{"7|55|Success :Operation Type 201 1/12/345 Station : 9"});
}

TEST_P(FinishPaths, OperationNamedByTheCodeTable)
{
    e->env.Write_Ini(e->env.Read_File("QV_WOLK.INI") + "[COMM]\nOP_CODE_TBL=40\n");
    e->env.Exec_Raw("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values (40, 201, 'Receipt link');");
    Add_Request(7, 4);
    Finish_Comm_Request(77, 2);
    EXPECT_EQ(Messages(), QStringList{"7|9999|Fail :Receipt link 1/12/345 Station : North"});
}

TEST_P(FinishPaths, ClosedSilentlyOnlyDeletes)
{
    // A result of 0 or below, or a creator of 0 or below, leaves no message. The messages are not
    // cleared between rounds, so the check after the loop would show one left by any of them.
    const struct {
        int result;
        int terminal;
    } cases[] = {{0, 7}, {-1, 7}, {1, 0}, {2, -4}};
    for (const auto& c : cases) {
        Add_Request(c.terminal, 4);
        Finish_Comm_Request(77, c.result);
        EXPECT_FALSE(Request_Exists(77)) << "result " << c.result << ", terminal " << c.terminal;
    }
    Finish_Comm_Request(77, 1);  // no such request
    EXPECT_EQ(Messages(), QStringList{});
    EXPECT_TRUE(Request_Exists(78));
}

// The generator's result becomes part of the test name, where gtest takes letters, digits and
// underscores, so Db_Path_Name has to keep to these and differ for the two paths.
INSTANTIATE_TEST_SUITE_P(Both, CommRequestPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
INSTANTIATE_TEST_SUITE_P(Both, FinishPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });
