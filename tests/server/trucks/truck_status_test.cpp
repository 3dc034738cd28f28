/*
 * Moves a truck through its status schedule in a test database and checks what each move leaves in
 * the work-plan row and the ticket row. The fixture stores a six-line schedule, the ticket columns
 * it names, a truck, two plants, a site and a time frame. Set_Job puts plan and ticket back to a
 * known state, which a case needs before its move because a move changes both rows. Times are
 * offsets from T0, where the manual clock stands. The status for new tickets is a global that the
 * fixture saves and restores.
 */
#include "server/trucks/truck_status.h"

#include "server/dispatch/dispatch_settings.h"
#include "server/trucks/status_schedule.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"
#include "pricing/contracts/dm_additions.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QSqlDriver>

#include <sqlite3.h>

#include <cmath>

namespace {

constexpr int Truck = 3;
constexpr int Loading_Plant = 5;  // SHD_PHIS_PLANT
constexpr int Home_Plant = 6;     // TWP_PLANT
constexpr int Ticket = 500;
constexpr int Customer = 100;
constexpr int Site = 7;
constexpr double Minute = 1.0 / 1440;

// One line of table 3230.
struct TStatus_Line {
    int line = 0;
    int next = 0;
    int seconds = 0;
    int method = 0;
    // Becomes the last digit of the ticket's SHD_STATUS when the truck enters this status.
    int ship_dock = 0;
    // Entering such a status ends the job, and the last argument of Update_Truck_Status must allow
    // it.
    bool returned = false;
    // Names of ticket columns. The time column is stamped when the truck leaves this status, the
    // other three are written when it enters it.
    QString time_field{}, expected_field{}, ns_field{}, ew_field{};
};

// The truck's current work-plan row and its ticket.
struct TJob_Row {
    int status = 2;
    // Goes into the work plan only. The ticket row is stored as 500 regardless, so 501 or 0 gives
    // a plan without its ticket.
    int ticket_number = Ticket;
    // Ends in 3, the ship_dock value of status 2, so the defaults describe one consistent job.
    int shd_status = 2013;
};

// A cycle 1 -> 2 -> 3 -> 4 -> 5 (back in the plant), the truck on the way with ticket 500
// of plant 5 for the order 40 of plant 5; clean times 40 s (truck) and 50 s (loading plant).
class TruckStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        Free_Dm_additions();
        // This is a global, so its value is kept for TearDown. The 0 set next matches no line of
        // the schedule, which makes each move an ordinary one unless a test sets another value.
        saved_status_ = Truck_Status_On_New_Ticket;
        Truck_Status_On_New_Ticket = 0;
        // Plant 5 has a clean time of 50 and plant 6 has 0, so an expected time shows which plant
        // was used. The time frame spans the whole year, all weekdays and minutes 0 to 1439, so
        // trip samples fall into it whatever T0 is. The three added columns give the schedule
        // lines real names to fill.
        env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3230, 'TRAN TABLE', 71);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (71, 1, 'NEXT_STATUS', 1, 1, 4), (71, 2, 'EXPECTED_TIME_TO_END', 1, 5, 6),
  (71, 3, 'EXPECTED_TIME_CALC_METHOD', 1, 11, 6), (71, 4, 'SHIP_DOCK_STATUS', 1, 17, 2),
  (71, 5, 'RETURNED_TO_PLANT', 8, 19, 1), (71, 6, 'UPDATE_FIELDS', 4, 20, 20),
  (71, 7, 'UPDATE_EXPCTD_FIELDS', 4, 40, 20), (71, 8, 'LOCATION_NS_FN', 4, 60, 20),
  (71, 9, 'LOCATION_EW_FN', 4, 80, 20);
alter table ZU_SHIP_DOCK add column SHD_POS_NS INTEGER;
alter table ZU_SHIP_DOCK add column SHD_POS_EW INTEGER;
alter table ZU_SHIP_DOCK add column SHD_EXPCTD_ARRIVE DATETIME;
insert into ZU_BR_PL (B_P_NUM, B_P_CLEAN_OUT_TIME, B_P_PERIOD_DEF_ID) values (5, 50, 1), (6, 0, 1);
insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_CLEAN_TIME) values (3, '33', 40);
insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER) values (0, 100, 7);
insert into ZU_TIME_FRAMES (TFD_PRD_ID, TFD_ID, TFD_STRAT_MONTH, TFD_END_MONTH, TFD_START_DAY, TFD_END_DAY,
  TFD_START_TIME, TFD_END_TIME, TFD_START_PERIOD, TFD_END_PERIOD, TFD_SUN_ACTIVE, TFD_MON_ACTIVE,
  TFD_TUE_ACTIVE, TFD_WED_ACTIVE, TFD_THU_ACTIVE, TFD_FRI_ACTIVE, TFD_SAT_ACTIVE, TFD_PERIOD_CODE)
  values (1, 1, 1, 12, 1, 31, 0, 1439, 0, 100000, 'T', 'T', 'T', 'T', 'T', 'T', 'T', 2);
)");
        Add_Status({.line = 1, .next = 2, .ship_dock = 1});
        Add_Status({.line = 2, .next = 3, .ship_dock = 3, .time_field = "SHD_LEAVE_PLANT"});
        Add_Status({.line = 3, .next = 4, .seconds = 60, .method = 3, .ship_dock = 4, .time_field = "SHD_ARRIVE",
                    .expected_field = "SHD_EXPCTD_ARRIVE", .ns_field = "SHD_POS_NS", .ew_field = "SHD_POS_EW"});
        Add_Status({.line = 4, .next = 5, .ship_dock = 5, .time_field = "SHD_LEAVE_SITE"});
        Add_Status({.line = 5, .next = 1, .ship_dock = 9, .returned = true});
        Add_Status({.line = 6, .next = 0, .ship_dock = 6});
        Set_Job({});
    }
    void TearDown() override
    {
        Free_Dm_additions();
        Reset_Code_Table_Caches();
        Truck_Status_On_New_Ticket = saved_status_;
    }

    static void Add_Status(const TStatus_Line& s)
    {
        // The positions must equal ZUDATA_FROM of kind 71 in SetUp, or the fields are read from
        // the wrong places.
        Insert_Code_Line(3230, s.line, QStringLiteral("status ") + QString::number(s.line),
                         Pack({{1, QString::number(s.next)}, {5, QString::number(s.seconds)},
                               {11, QString::number(s.method)}, {17, QString::number(s.ship_dock)},
                               {19, s.returned ? QStringLiteral("T") : QStringLiteral("F")}, {20, s.time_field},
                               {40, s.expected_field}, {60, s.ns_field}, {80, s.ew_field}}));
    }
    // The schedule may have been read into the caches already, so they are dropped after the
    // change; otherwise a later move could still follow the old line.
    static void Replace_Status(const TStatus_Line& s)
    {
        Exec_Sql(QStringLiteral("delete from ZUVALUES where TABLEID = 3230 and LINEID = %1").arg(s.line));
        Add_Status(s);
        Reset_Code_Table_Caches();
    }
    // The job as it stands before each case: expected end of the status 20 minutes ago, the
    // return expected in one hour from then; the truck left its plant 40 minutes ago, was on
    // site 25.5 minutes later and left it 12 minutes ago.
    void Set_Job(const TJob_Row& j) const
    {
        // Both tables are emptied first, so each call leaves one plan row and one ticket, without
        // traces of an earlier move.
        Exec_Sql(QStringLiteral("delete from ZU_TRC_WORK_PLAN"));
        Exec_Sql(QStringLiteral("delete from ZU_SHIP_DOCK"));
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral(
            "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_PLANT, TWP_SD_QTY, "
            "TWP_SD_PLANT, TWP_SD_NUMBER, TWP_SD_ORDER_PLANT, TWP_SD_ORDER_NUMBER, TWP_NEXT_STATUS_TIME, "
            "TWP_LAST_RETURN, TWP_OUT_OF_PLANT) values (:TR, 0, :ST, :HP, 8, :PL, :NU, 5, 40, :NT, :LR, 'T')"));
        q.ParamByName("TR").SetAsInteger(Truck);
        q.ParamByName("ST").SetAsInteger(j.status);
        q.ParamByName("HP").SetAsInteger(Home_Plant);
        q.ParamByName("PL").SetAsInteger(Loading_Plant);
        q.ParamByName("NU").SetAsInteger(j.ticket_number);
        // The status is 20 minutes overdue at T0. A move made at T0 passes that delay on to the
        // expected return, which goes from T0 + 40 to T0 + 60 minutes.
        q.ParamByName("NT").SetAsDateTime(T0 - 20 * Minute);
        q.ParamByName("LR").SetAsDateTime(T0 + 40 * Minute);
        q.ExecSQL();
        q.SQL.SetText(QStringLiteral(
            "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_PHIS_PLANT, SHD_STATUS, SHD_WALKIN_CUST_BR, "
            "SHD_CUST_CODE, SHD_SITE, SHD_DEST_NUM, SHD_LEAVE_PLANT, SHD_ARRIVE, SHD_LEAVE_SITE) "
            "values (:PL, :NU, :PL2, :SS, 0, :CU, :SI, 2, :LP, :AR, :LS)"));
        q.ParamByName("PL").SetAsInteger(Loading_Plant);
        q.ParamByName("NU").SetAsInteger(Ticket);
        q.ParamByName("PL2").SetAsInteger(Loading_Plant);
        q.ParamByName("SS").SetAsInteger(j.shd_status);
        q.ParamByName("CU").SetAsInteger(Customer);
        q.ParamByName("SI").SetAsInteger(Site);
        q.ParamByName("LP").SetAsDateTime(T0 - 40 * Minute);
        // The half minute shows how samples are stored: 25.5 minutes after leaving the plant come
        // back as 25, cut and not rounded.
        q.ParamByName("AR").SetAsDateTime(T0 - 14.5 * Minute);
        q.ParamByName("LS").SetAsDateTime(T0 - 12 * Minute);
        q.ExecSQL();
    }
    // One row's fields (empty query when there is none).
    static void Open(TDRXQVQuery& q, const QString& sql)
    {
        q.SQL.SetText(sql);
        q.Open();
    }
    static void Open_Plan(TDRXQVQuery& q)
    {
        // The 3 here repeats Truck, and the 5 and 500 in Open_Ticket repeat Loading_Plant and
        // Ticket; they have to change together.
        Open(q, QStringLiteral("select * from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = 3 and TWP_SERIAL = 0"));
    }
    static void Open_Ticket(TDRXQVQuery& q)
    {
        Open(q, QStringLiteral("select * from ZU_SHIP_DOCK where SHD_PLANT = 5 and SHD_NUMBER = 500"));
    }
    static int Plan_Status()
    {
        TDRXQVQuery q;
        Open_Plan(q);
        return q.FieldByName("TWP_STATUS").AsInteger();
    }
    static int Ticket_Status()
    {
        TDRXQVQuery q;
        Open_Ticket(q);
        return q.FieldByName("SHD_STATUS").AsInteger();
    }

    TDb_Env env;
    TMessage_Capture messages;
    // Must stay above clock, which is initialised from it, since members are built in the order of
    // declaration.
    const TDateTime T0 = Encode_Date_Time(2026, 12, 15, 8, 0, 0);
    TManual_Clock clock{T0};

private:
    int saved_status_ = 0;
};

struct TRequest_Case {
    int requested;
    int want_result, want_plan, want_ticket;
};

// A request for the current status or a lower one gives the requested number back and touches
// neither row. 0 asks for the next status, whichever that is.
TEST_F(TruckStatus, RequestAtOrBelowTheCurrentStatusWritesNothing)
{
    const TRequest_Case cases[] = {
        {.requested = 2, .want_result = 2, .want_plan = 2, .want_ticket = 2013},
        {.requested = 1, .want_result = 1, .want_plan = 2, .want_ticket = 2013},
        {.requested = 0, .want_result = 3, .want_plan = 3, .want_ticket = 2014},  // always one step
        {.requested = 4, .want_result = 3, .want_plan = 3, .want_ticket = 2014},  // one step per call
    };
    for (const TRequest_Case& c : cases) {
        SCOPED_TRACE(c.requested);
        Set_Job({});
        EXPECT_EQ(Update_Truck_Status(Truck, c.requested, 0, 0, T0, false), c.want_result);
        EXPECT_EQ(Plan_Status(), c.want_plan);
        EXPECT_EQ(Ticket_Status(), c.want_ticket);
        TDRXQVQuery q;
        Open_Ticket(q);
        EXPECT_EQ(std::abs(q.FieldByName("SHD_LEAVE_PLANT").AsDateTime() - T0) < 1e-9, c.want_plan == 3);
    }
}

TEST_F(TruckStatus, StepWritesTheScheduleColumnsOfTicketAndWorkPlan)
{
    Set_Job({.status = 3});
    EXPECT_EQ(Update_Truck_Status(Truck, 0, 34, 32, T0, true), 4);

    TDRXQVQuery plan;
    Open_Plan(plan);
    EXPECT_EQ(plan.FieldByName("TWP_STATUS").AsInteger(), 4);
    EXPECT_NEAR(plan.FieldByName("TWP_NEXT_STATUS_TIME").AsDateTime(), T0, 1e-9);  // line 4 gives no time
    // 20 minutes late: the expected return moves by as much.
    EXPECT_NEAR(plan.FieldByName("TWP_LAST_RETURN").AsDateTime(), T0 + 60 * Minute, 1e-9);

    TDRXQVQuery ticket;
    Open_Ticket(ticket);
    EXPECT_EQ(ticket.FieldByName("SHD_STATUS").AsInteger(), 2015);
    EXPECT_NEAR(ticket.FieldByName("SHD_ARRIVE").AsDateTime(), T0, 1e-9);  // the time of leaving status 3
    EXPECT_TRUE(ticket.FieldByName("SHD_POS_NS").IsNull());                // locations of line 4: none

    // Into status 3: its expected time (60 s + clean times 40 + 50 s) and its location columns.
    Set_Job({});
    // The third argument goes to the column in ew_field and the fourth to the one in ns_field, so
    // 34 is read back from SHD_POS_EW and 32 from SHD_POS_NS. The 50 s can only come from the
    // loading plant 5, as the home plant 6 has 0.
    EXPECT_EQ(Update_Truck_Status(Truck, 3, 34, 32, T0, false), 3);
    Open_Plan(plan);
    EXPECT_NEAR(plan.FieldByName("TWP_NEXT_STATUS_TIME").AsDateTime(), T0 + 150 / 86400.0, 1e-9);
    Open_Ticket(ticket);
    EXPECT_EQ(ticket.FieldByName("SHD_STATUS").AsInteger(), 2014);
    EXPECT_NEAR(ticket.FieldByName("SHD_LEAVE_PLANT").AsDateTime(), T0, 1e-9);
    EXPECT_NEAR(ticket.FieldByName("SHD_EXPCTD_ARRIVE").AsDateTime(), T0 + 150 / 86400.0, 1e-9);
    EXPECT_EQ(ticket.FieldByName("SHD_POS_NS").AsInteger(), 32);
    EXPECT_EQ(ticket.FieldByName("SHD_POS_EW").AsInteger(), 34);
}

struct TAt_Case {
    const char* name;
    TDateTime at;
    TDateTime want;
};

// The limit works only towards the past: half a day back and half a day ahead are taken as given,
// while two days back is replaced by the clock's T0.
TEST_F(TruckStatus, TimeMoreThanADayOldBecomesNow)
{
    const TAt_Case cases[] = {
        {.name = "hours ago", .at = T0 - 0.5, .want = T0 - 0.5},
        {.name = "ahead", .at = T0 + 0.5, .want = T0 + 0.5},
        {.name = "two days ago", .at = T0 - 2, .want = T0},
    };
    for (const TAt_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Job({});
        ASSERT_EQ(Update_Truck_Status(Truck, 0, 0, 0, c.at, false), 3);
        TDRXQVQuery q;
        Open_Ticket(q);
        EXPECT_NEAR(q.FieldByName("SHD_LEAVE_PLANT").AsDateTime(), c.want, 1e-9);
    }
}

struct TLast_Return_Case {
    int on_new_ticket;
    TDateTime want_last_return;
};

// The truck leaves status 2 in both cases. If 2 is the status for new tickets, the expected return
// stays as it was; if it is 1, this is an ordinary move and the 20 minutes of delay are added.
TEST_F(TruckStatus, LastReturnKeptOnlyWhenLeavingTheNewTicketStatus)
{
    const TLast_Return_Case cases[] = {
        {.on_new_ticket = 2, .want_last_return = T0 + 40 * Minute},
        {.on_new_ticket = 1, .want_last_return = T0 + 60 * Minute},
    };
    for (const TLast_Return_Case& c : cases) {
        SCOPED_TRACE(c.on_new_ticket);
        Truck_Status_On_New_Ticket = c.on_new_ticket;
        Set_Job({});
        ASSERT_EQ(Update_Truck_Status(Truck, 0, 0, 0, T0, false), 3);
        TDRXQVQuery q;
        Open_Plan(q);
        EXPECT_NEAR(q.FieldByName("TWP_LAST_RETURN").AsDateTime(), c.want_last_return, 1e-9);
    }
}

struct TElsewhere_Case {
    const char* name;
    int set_elsewhere;
    int want_ticket;
};

// A trigger on the work plan changes the ticket between the two statements of the step.
TEST_F(TruckStatus, TicketChangedElsewhereIsLeftAloneWhileTheWorkPlanMoves)
{
    // The ticket is written only while its last digit and sign are still the ones the move started
    // from. For 5013 the digit is replaced in the value now stored, which gives 5014 and keeps the
    // other change; 2017 and -2013 no longer match and stay. The work plan moves on in each case.
    const TElsewhere_Case cases[] = {
        {.name = "status digit changed", .set_elsewhere = 2017, .want_ticket = 2017},
        {.name = "only the thousands changed", .set_elsewhere = 5013, .want_ticket = 5014},
        {.name = "negative", .set_elsewhere = -2013, .want_ticket = -2013},
    };
    for (const TElsewhere_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Job({});
        // SQLite runs the trigger as part of the plan's update, so the ticket changes after the
        // move has read it and before the move writes it. The trigger has to be dropped after each
        // case because the next one creates another under the same name.
        env.Exec_Raw(QStringLiteral("create trigger ELSEWHERE after update on ZU_TRC_WORK_PLAN begin "
                                    "update ZU_SHIP_DOCK set SHD_STATUS = %1; end")
                         .arg(c.set_elsewhere));
        EXPECT_EQ(Update_Truck_Status(Truck, 0, 0, 0, T0, false), 3);
        env.Exec_Raw("drop trigger ELSEWHERE");
        EXPECT_EQ(Plan_Status(), 3);
        EXPECT_EQ(Ticket_Status(), c.want_ticket);
    }
}

struct TDigit_Case {
    int plan_status, shd_status;
    int want_ticket;
};

// The last digit is taken off with its sign and the new one is added as a positive number: 2013 -
// 3 + 4 = 2014, but -2013 + 3 + 4 = -2006. A return drops the thousands as well, so 13 becomes 10
// + 9 = 19 and -13 becomes -10 + 9 = -1.
TEST_F(TruckStatus, StatusDigitAndReturnFollowTheSignOfTheTicketStatus)
{
    const TDigit_Case cases[] = {
        {.plan_status = 2, .shd_status = 2013, .want_ticket = 2014},
        {.plan_status = 2, .shd_status = -2013, .want_ticket = -2006},
        {.plan_status = 4, .shd_status = 2013, .want_ticket = 19},
        {.plan_status = 4, .shd_status = -2013, .want_ticket = -1},
    };
    for (const TDigit_Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plan_status << " " << c.shd_status);
        Set_Job({.status = c.plan_status, .shd_status = c.shd_status});
        // The cases reach status 3 or 5, and a refused move would give -1, so this tells a move
        // from none without a wanted status in the table.
        EXPECT_GE(Update_Truck_Status(Truck, 0, 0, 0, T0, true), 3);
        EXPECT_EQ(Ticket_Status(), c.want_ticket);
    }
}

struct TNo_Move_Case {
    const char* name;
    int plan_status;
    int ticket_number;
};

// Status 4 does have a next one, but 5 is a return status and the last argument here is false.
// Both rows must stay as Set_Job left them. With the plan pointing at 501, the check of ticket 500
// shows that no other ticket was changed in its place.
TEST_F(TruckStatus, NoJobOrAReturnNotAllowedGivesMinusOneAndChangesNothing)
{
    const TNo_Move_Case cases[] = {
        {.name = "next is a return status", .plan_status = 4, .ticket_number = Ticket},
        {.name = "schedule ends", .plan_status = 6, .ticket_number = Ticket},
        {.name = "no ticket row", .plan_status = 2, .ticket_number = 501},
    };
    for (const TNo_Move_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Job({.status = c.plan_status, .ticket_number = c.ticket_number});
        EXPECT_EQ(Update_Truck_Status(Truck, 0, 0, 0, T0, false), -1);
        TDRXQVQuery q;
        Open_Plan(q);
        EXPECT_EQ(q.FieldByName("TWP_STATUS").AsInteger(), c.plan_status);
        EXPECT_EQ(q.FieldByName("TWP_SD_NUMBER").AsInteger(), c.ticket_number);
        EXPECT_NEAR(q.FieldByName("TWP_NEXT_STATUS_TIME").AsDateTime(), T0 - 20 * Minute, 1e-9);
        EXPECT_EQ(Ticket_Status(), 2013);
    }
    EXPECT_EQ(Update_Truck_Status(4, 0, 0, 0, T0, true), -1);  // no work plan
}

// The call answers with the status reached, 5, while the plan is stored with status 0. The ticket
// and order references are cleared along with it, and the expected return is replaced by the
// actual time.
TEST_F(TruckStatus, ReturnFreesTheWorkPlanAndRecordsTripAndReturnSamples)
{
    Set_Job({.status = 4});
    EXPECT_EQ(Update_Truck_Status(Truck, 0, 0, 0, T0, true), 5);

    TDRXQVQuery q;
    Open_Plan(q);
    EXPECT_EQ(q.FieldByName("TWP_STATUS").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("TWP_OUT_OF_PLANT").AsString(), "F");
    EXPECT_NEAR(q.FieldByName("TWP_NEXT_STATUS_TIME").AsDateTime(), T0, 1e-9);
    EXPECT_NEAR(q.FieldByName("TWP_LAST_RETURN").AsDateTime(), T0, 1e-9);
    for (const char* f : {"TWP_SD_PLANT", "TWP_SD_NUMBER", "TWP_SD_ORDER_PLANT", "TWP_SD_ORDER_NUMBER"})
        EXPECT_EQ(q.FieldByName(f).AsInteger(), 0) << f;

    Open_Ticket(q);
    EXPECT_EQ(q.FieldByName("SHD_STATUS").AsInteger(), 19);
    // The truck comes back to the plant of its work plan, 6, and not to plant 5, which loaded it.
    EXPECT_EQ(q.FieldByName("SHD_RET_PLANT_NUM").AsInteger(), Home_Plant);
    EXPECT_NEAR(q.FieldByName("SHD_RET_TO_PLANT").AsDateTime(), T0, 1e-9);

    // The outward trip for the loading plant (25.5 minutes), the return for the home plant
    // (12 minutes), both in time frame 3 of the site.
    Open(q, QStringLiteral("select SDT_PLANT_NUM, SDT_TIME_FRAME_ID, SDT_TRIP_TIME, SDT_TRIPS, SDT_RETURN_TIME, "
                           "SDT_TRIPS_RETURN from ZU_SITE_DIST_TIME where SDT_CUST = 100 and SDT_SITE_NUM = 7 "
                           "order by SDT_PLANT_NUM"));
    // Outward and return samples belong to different plants here, so each gets its own row with a
    // count of 1 for its leg and 0 for the other. The ordering puts plant 5 before plant 6.
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("SDT_PLANT_NUM").AsInteger(), Loading_Plant);
    EXPECT_EQ(q.FieldByName("SDT_TIME_FRAME_ID").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("SDT_TRIP_TIME").AsInteger(), 25);
    EXPECT_EQ(q.FieldByName("SDT_TRIPS").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("SDT_TRIPS_RETURN").AsInteger(), 0);
    q.Next();
    EXPECT_EQ(q.FieldByName("SDT_PLANT_NUM").AsInteger(), Home_Plant);
    EXPECT_EQ(q.FieldByName("SDT_RETURN_TIME").AsInteger(), 12);
    EXPECT_EQ(q.FieldByName("SDT_TRIPS_RETURN").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("SDT_TRIPS").AsInteger(), 0);
}

// Each leg is judged alone. The outward one needs SHD_LEAVE_PLANT and a later SHD_ARRIVE, the
// return needs SHD_LEAVE_SITE and the time of the move, so a bad value costs only its own leg. A
// stored 0 counts as never written. The truck still returns with 5 in each case.
TEST_F(TruckStatus, ReturnRecordsOnlySamplesWithBothEndsInOrder)
{
    // A time never written, or an end before its start, records no sample for that leg.
    struct TCase {
        const char* change;
        int trips;
        int returns;
    } cases[] = {
        {.change = "SHD_ARRIVE = null", .trips = 0, .returns = 1},
        {.change = "SHD_LEAVE_PLANT = null", .trips = 0, .returns = 1},
        {.change = "SHD_ARRIVE = SHD_LEAVE_PLANT - 0.01", .trips = 0, .returns = 1},
        {.change = "SHD_LEAVE_SITE = null", .trips = 1, .returns = 0},
        {.change = "SHD_LEAVE_SITE = 0", .trips = 1, .returns = 0},
    };
    for (const TCase& c : cases) {
        // The sums below run over the whole table, so the samples of the case before have to go
        // first.
        Exec_Sql(QStringLiteral("delete from ZU_SITE_DIST_TIME"));
        Set_Job({.status = 4});
        // Comes after Set_Job, which writes the very times that this statement changes.
        Exec_Sql(QStringLiteral("update ZU_SHIP_DOCK set ") + QString::fromLatin1(c.change));
        EXPECT_EQ(Update_Truck_Status(Truck, 0, 0, 0, T0, true), 5) << c.change;
        TDRXQVQuery q;
        Open(q, QStringLiteral("select coalesce(sum(SDT_TRIPS), 0) as T, coalesce(sum(SDT_TRIPS_RETURN), 0) as R "
                               "from ZU_SITE_DIST_TIME"));
        EXPECT_EQ(q.FieldByName("T").AsInteger(), c.trips) << c.change;
        EXPECT_EQ(q.FieldByName("R").AsInteger(), c.returns) << c.change;
    }
}

// Column names come from the schedule's data and go into the text of the ticket's update, so only
// names of real columns may get that far. A rejected name costs its own value, while the move and
// the status digit go through.
TEST_F(TruckStatus, ScheduleNamesThatAreNoTicketColumnsAreIgnoredAndReportedOnce)
{
    // SHD_NO_SUCH is used in two fields and still reported once. The expected_field text is
    // compared whole, so beginning with a real column name does not let it pass. The ew_field text
    // is dropped without a report.
    Replace_Status({.line = 3, .next = 4, .ship_dock = 4, .time_field = "SHD_NO_SUCH",
                    .expected_field = "SHD_STATUS = 0 --", .ns_field = "SHD_NO_SUCH", .ew_field = "SHD_"});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Set_Job({});
        EXPECT_EQ(Update_Truck_Status(Truck, 0, 1, 2, T0, false), 3);
        EXPECT_EQ(Ticket_Status(), 2014);
        Set_Job({.status = 3});
        EXPECT_EQ(Update_Truck_Status(Truck, 0, 1, 2, T0, false), 4);
        EXPECT_EQ(Ticket_Status(), 2015);
    }
    const QStringList lines = Log_Messages(env.Error_Log());
    EXPECT_EQ(lines.filter("Truck status schedule: column SHD_NO_SUCH is not a column of ZU_SHIP_DOCK").count(), 1)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter("Truck status schedule: column SHD_STATUS = 0 -- is not a column of ZU_SHIP_DOCK").count(), 1);
    EXPECT_EQ(lines.filter("is not a column").count(), 2);  // "SHD_" is too short to be a name
}

// The statement sets SHD_STATUS itself; a second assignment of it would not run on SQL Server.
TEST_F(TruckStatus, ScheduleNamingTheStatusColumnLeavesTheStatusDigitAlone)
{
    Replace_Status({.line = 2, .next = 3, .ship_dock = 3, .time_field = "shd_status"});
    Replace_Status({.line = 3, .next = 4, .seconds = 60, .ship_dock = 4, .time_field = "SHD_ARRIVE",
                    .expected_field = "SHD_STATUS", .ns_field = "SHD_STATUS", .ew_field = "SHD_POS_EW"});
    Set_Job({});
    EXPECT_EQ(Update_Truck_Status(Truck, 0, 34, 32, T0, false), 3);
    TDRXQVQuery ticket;
    Open_Ticket(ticket);
    // Compared as text, because SQLite can keep a value of another type in the column and the text
    // would show it. The 32 meant for ns_field is dropped, while the 34 still reaches SHD_POS_EW.
    EXPECT_EQ(ticket.FieldByName("SHD_STATUS").AsString(), "2014");
    EXPECT_EQ(ticket.FieldByName("SHD_POS_EW").AsInteger(), 34);
    const QStringList lines = Log_Messages(env.Error_Log());
    EXPECT_EQ(lines.filter("is not a column").count(), 0) << lines.join('\n').toStdString();
}

// Refuses reading the ticket table's columns while installed.
class TColumn_List_Refused {
public:
    // The driver's handle is a QVariant holding a sqlite3 pointer, so constData points at that
    // pointer and is read through once more. The connection is only borrowed: it must stay open
    // until the destructor has taken the callback off, so an object of this class has to end
    // before its TDb_Env.
    explicit TColumn_List_Refused(const TDb_Env& env)
    {
        const QVariant h = env.Db().Database().driver()->handle();
        db_ = *static_cast<sqlite3* const*>(h.constData());
        sqlite3_set_authorizer(db_, &Refuse, nullptr);
    }
    ~TColumn_List_Refused() { sqlite3_set_authorizer(db_, nullptr, nullptr); }

private:
    static int Refuse(void*, int action, const char* name, const char* arg, const char*, const char*)
    {
        const bool refused = action == SQLITE_PRAGMA && name && arg && sqlite3_stricmp(name, "table_info") == 0 &&
                             sqlite3_stricmp(arg, "ZU_SHIP_DOCK") == 0;
        return refused ? SQLITE_DENY : SQLITE_OK;
    }
    sqlite3* db_ = nullptr;
};

TEST_F(TruckStatus, AFailedReadOfTheTicketColumnsIsNotKeptForTheConnection)
{
    {
        // The inner block lifts the refusal before the second call. The first call must throw and
        // leave the plan at 2. Had the failed read been kept as an empty column list, the second
        // move would take SHD_LEAVE_PLANT for an unknown name, report it and leave it unstamped.
        TColumn_List_Refused refused(env);
        EXPECT_ANY_THROW(Update_Truck_Status(Truck, 0, 0, 0, T0, false));
    }
    EXPECT_EQ(Plan_Status(), 2);
    EXPECT_EQ(Update_Truck_Status(Truck, 0, 0, 0, T0, false), 3);
    TDRXQVQuery ticket;
    Open_Ticket(ticket);
    EXPECT_NEAR(ticket.FieldByName("SHD_LEAVE_PLANT").AsDateTime(), T0, 1e-9);
    const QStringList lines = Log_Messages(env.Error_Log());
    EXPECT_EQ(lines.filter("is not a column").count(), 0) << lines.join('\n').toStdString();
}

struct TSet_Case {
    const char* name;
    TJob_Row job;
    int target;
    int want_plan, want_ticket;
    int want_ticket_number;
};

// The target is reached in one call, where Update_Truck_Status goes one step. Forward with a
// ticket, from 1 to 4, the ticket ends with 5, the digit of status 4. Backwards or without a
// ticket only the plan's status is set, so ticket 500 keeps its 2013.
TEST_F(TruckStatus, SetTruckStatus)
{
    const TSet_Case cases[] = {
        {.name = "no ticket: the status only", .job = {.status = 2, .ticket_number = 0}, .target = 4,
         .want_plan = 4, .want_ticket = 2013, .want_ticket_number = 0},
        {.name = "backwards: directly", .job = {.status = 3}, .target = 1, .want_plan = 1, .want_ticket = 2013,
         .want_ticket_number = Ticket},
        {.name = "forward over several steps", .job = {.status = 1}, .target = 4, .want_plan = 4,
         .want_ticket = 2015, .want_ticket_number = Ticket},
        {.name = "to the return status", .job = {.status = 4}, .target = 5, .want_plan = 0, .want_ticket = 19,
         .want_ticket_number = 0},
    };
    for (const TSet_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set_Job(c.job);
        // The last argument permits a return. With target 5 the plan therefore ends at status 0
        // with its ticket number cleared, just as after a single return step.
        Set_Truck_Status(Truck, c.target, 0, 0, T0, true);
        TDRXQVQuery q;
        Open_Plan(q);
        EXPECT_EQ(q.FieldByName("TWP_STATUS").AsInteger(), c.want_plan);
        EXPECT_EQ(q.FieldByName("TWP_SD_NUMBER").AsInteger(), c.want_ticket_number);
        EXPECT_EQ(Ticket_Status(), c.want_ticket);
    }
}

}  // namespace
