/*
 * Runs the upkeep of a dispatcher's active orders against a test database and a hand-set clock,
 * then reads the tables back. Waiting rows turn active as their supply time nears, active rows are
 * withdrawn or rebuilt when their order changes, and scheduled loads are used up or parked as
 * trucks are assigned. The helpers write rows with times in minutes from now, and the expected
 * times follow from the plant, truck and trip figures inserted by SetUp. The later tests run the
 * whole dispatcher job, count its write transactions and make single statements fail to show that
 * a change is applied completely or not at all.
 */
#include "server/dispatch/active_orders.h"

#include "server/dispatch/dispatch_settings.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"
#include "server/trucks/status_schedule.h"
#include "server/trucks/truck_routines.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int Dispatcher = 1;
constexpr int Plant = 5;      // one batch unit (load 10, batch 20, setup 30 s), clean-out 50 s
constexpr int Order = 40;     // of Plant, for customer 100, site 7, destination 2: 25 minutes away
constexpr int Truck = 3;      // clean 40 s
constexpr double Truck_Size = 10;

// Seconds before arrival that a load leaves Plant for the order's site with truck 0:
// load time 330 + plant clean-out 50 + trip 25 minutes.
constexpr double Lead_Secs = 330 + 50 + 25 * 60;

// Writes a date, counted in days, as an SQL literal. Ten decimals of a day are about 0.00001 s,
// far inside the 0.01 s tolerance of the checks, and fixed notation avoids an exponent.
QString Num(double v)
{
    return QString::number(v, 'f', 10);
}

// Each test gets its own database and clock. The globals that the dispatch code reads are set in
// SetUp and given back in TearDown.
class ActiveOrders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the rows go in and again in TearDown, so that nothing kept from one test's
        // database is used with another's.
        Reset_Code_Table_Caches();
        Status_Schedule.reset();
        saved_popup_ = Order_Popup_Ahead_Time;
        saved_size_ = Avarage_Truck_Size;
        // These two values carry the expected numbers: 30 minutes is the limit for activating a
        // row and gives the 150 minute bound for moved orders; size 10 gives the 330 s in
        // Lead_Secs.
        Order_Popup_Ahead_Time = 30;
        Avarage_Truck_Size = Truck_Size;
        // Plant 6 has no batch unit, no clean-out time and no distance row, so a supply time
        // computed for it contains neither loading, batching nor trip. The distance row gives 25
        // minutes to the site and 20 back; only the 25 enters the expected times.
        env.Exec_Raw(R"(
insert into ZU_BR_PL (B_P_NUM, B_P_CLEAN_OUT_TIME) values (5, 50), (6, 0);
insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER, BTU_LOAD_TIME, BTU_UNIT_BATCH_TIME, BTU_SETUP_TIME_FOR_LOAD)
  values (5, 1, 10, 20, 30);
insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_CLEAN_TIME) values (3, '33', 40);
insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER) values (0, 100, 7);
insert into ZU_SITE_DESTINATIONS (DEST_WALKIN_NUM, DEST_ACCOUNT_NUM, DEST_SITE_NUM, DEST_NUMBER) values (0, 100, 7, 2);
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM, SID_TRIP_TIME,
  SID_TRIP_TIME_FROM_DEST) values (0, 100, 7, 2, 5, 25, 20);
)");
    }
    void TearDown() override
    {
        Order_Popup_Ahead_Time = saved_popup_;
        Avarage_Truck_Size = saved_size_;
        Status_Schedule.reset();
        Reset_Code_Table_Caches();
    }

    // Negative minutes give a time in the past.
    TDateTime At(double minutes) const { return clock.Get() + minutes / Mins_Per_Day; }

    // The order starts with the mark 'T', so a test that still reads "T" knows that the order was
    // not marked.
    void Add_Order(int number, const QString& active, double req_minutes, int priority = 3) const
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_ACTIVE, COR_REQ_DATE, "
                                    "COR_REQ_PLANT, COR_CUST_CODE, COR_WALKIN_BRANCH, COR_SITE, COR_DESTINATION, "
                                    "COR_PRIORITY, COR_DISPATCHER, COR_UPDATE_CENTER) values "
                                    "(5, %1, '%2', %3, 5, 100, 0, 7, 2, %4, %5, 'T')")
                         .arg(number).arg(active, Num(At(req_minutes))).arg(priority).arg(Dispatcher));
    }
    // The row's required date and next supply time are the same value, and its last supply lies an
    // hour back. Priority 777 is a marker: a rebuild replaces it, so finding it again shows that
    // the row was left alone.
    void Add_Active(int number, char state, double next_supply_minutes, int dispatcher = Dispatcher) const
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_DISPATCHER, ACO_REQ_DATE, "
                                    "ACO_REQ_PLANT, ACO_LAST_SUPP, ACO_NEXT_SUPP_REQ, ACO_CALC_PRIORITY, ACO_ACTIVE) "
                                    "values (5, %1, %2, %3, 5, %4, %3, 777, '%5')")
                         .arg(number).arg(dispatcher).arg(Num(At(next_supply_minutes)), Num(At(-60)))
                         .arg(QChar::fromLatin1(state)));
    }
    // Arrival and start are minutes from now, and spacing is the gap to the next load in minutes.
    // Ids such as -999999 stand for parked loads, which a test can insert directly.
    void Add_Load(int id, int spacing, int plant, double arrive_minutes, double start_minutes, int order = Order) const
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_SCHDLD_LOAD_REQ (SLR_ORDER_PLANT, SLR_ORDER_NUM, SLR_REC_ID, "
                                    "SLR_SPACING_TO_NEXT, SLR_SCHDLD_PLANT, SLR_SCHDLD_ARRIVE_ON_SITE, "
                                    "SLR_SCHDLD_START_LOAD) values (5, %1, %2, %3, %4, %5, %6)")
                         .arg(order).arg(id).arg(spacing).arg(plant).arg(Num(At(arrive_minutes)),
                                                                       Num(At(start_minutes))));
    }

    static QString Text(const QString& sql)
    {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields(0).AsString().trimmed();
    }
    static QString State(int number)
    {
        return Text(QStringLiteral("select ACO_ACTIVE from ZU_ACTIVE_ORDER where ACO_PLANT = 5 and ACO_NUMBER = %1")
                        .arg(number));
    }
    static QString Mark(int number)
    {
        return Text(QStringLiteral("select COR_UPDATE_CENTER from ZU_ORDERS where COR_PLANT = 5 and COR_NUMBER = %1")
                        .arg(number));
    }
    // Sorted by id, so parked loads with their negative ids come first in the expected lists.
    static std::vector<int> Load_Ids(int order)
    {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select SLR_REC_ID from ZU_SCHDLD_LOAD_REQ where SLR_ORDER_PLANT = 5 and "
                                     "SLR_ORDER_NUM = %1 order by SLR_REC_ID")
                          .arg(order));
        q.Open();
        std::vector<int> ids;
        for (q.First(); !q.Eof(); q.Next()) ids.push_back(q.Fields(0).AsInteger());
        return ids;
    }
    double Secs_From_Now(TDateTime t) const { return (t - clock.Get()) * Secs_Per_Day; }

    TDb_Env env;
    TMessage_Capture messages;
    // Time stands still unless a test moves it, so the times written by the helpers and those
    // computed by the code start from the same now.
    TManual_Clock clock{Encode_Date_Time(2026, 12, 15, 8, 0, 0)};

private:
    int saved_popup_ = 0;
    double saved_size_ = 0;
};

TEST_F(ActiveOrders, WaitingRowsBecomeActiveWithinPopupAheadTime)
{
    // One minute either side of the limit of 30: 29 falls due, 31 does not. Row 4 would be due at
    // 10 minutes but has been withdrawn, and activation must not bring it back.
    Add_Active(1, Aco_Waiting, 29);
    Add_Active(2, Aco_Waiting, 31);
    Add_Active(3, Aco_Waiting, 29, Dispatcher + 1);
    Add_Active(4, Aco_Withdrawn, 10);
    Activate_Due_Orders(Dispatcher);
    EXPECT_EQ(State(1), "T");
    EXPECT_EQ(State(2), "F");
    EXPECT_EQ(State(3), "F");  // another dispatcher's
    EXPECT_EQ(State(4), "C");
}

// One order with its active row before the refresh, and the state and mark expected after it. The
// centre flag decides which mark a withdrawn order gets: G with it, F without.
struct TRefresh_Case {
    const char* name;
    const char* order_active;  // nullptr: no order
    double req_minutes;
    double next_supply_minutes;
    bool centre;
    const char* want_state;
    const char* want_mark;
};

TEST_F(ActiveOrders, RefreshWithdrawsOrRebuildsChangedOrders)
{
    // Popup-ahead 30: an order is moved when both times lie beyond now + 150 minutes.
    const TRefresh_Case cases[] = {
        {.name = "inactive, centre", .order_active = "F", .req_minutes = 60, .next_supply_minutes = 20,
         .centre = true, .want_state = "C", .want_mark = "G"},
        {.name = "inactive, plant", .order_active = "F", .req_minutes = 60, .next_supply_minutes = 20,
         .centre = false, .want_state = "C", .want_mark = "F"},
        {.name = "missing", .order_active = nullptr, .req_minutes = 0, .next_supply_minutes = 20, .centre = true,
         .want_state = "C", .want_mark = "<none>"},
        {.name = "moved", .order_active = "T", .req_minutes = 180, .next_supply_minutes = 160, .centre = true,
         .want_state = "F", .want_mark = "G"},
        {.name = "moved, supply still near", .order_active = "T", .req_minutes = 180, .next_supply_minutes = 140,
         .centre = true, .want_state = "T", .want_mark = "T"},
        {.name = "unchanged", .order_active = "T", .req_minutes = 60, .next_supply_minutes = 20, .centre = true,
         .want_state = "T", .want_mark = "T"},
    };
    for (const TRefresh_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same order number, so rows left by the case before would falsify the
        // next one.
        env.Exec_Raw("delete from ZU_ACTIVE_ORDER; delete from ZU_ORDERS;");
        if (c.order_active) Add_Order(Order, QString::fromLatin1(c.order_active), c.req_minutes);
        // The row is always an active one: the refresh is there to find active rows whose order
        // has changed, and does not look at waiting ones.
        Add_Active(Order, Aco_Active, c.next_supply_minutes);
        Refresh_Active_Orders(Dispatcher, c.centre);
        EXPECT_EQ(State(Order), c.want_state);
        EXPECT_EQ(Mark(Order), c.want_mark);
    }
}

TEST_F(ActiveOrders, MovedOrderGetsFreshWaitingRow)
{
    Add_Order(Order, "T", 180, 3);
    Add_Active(Order, Aco_Active, 160);
    Refresh_Active_Orders(Dispatcher, true);

    TDRXQVQuery q;
    q.SQL.SetText("select * from ZU_ACTIVE_ORDER where ACO_PLANT = 5 and ACO_NUMBER = 40");
    q.Open();
    // Exactly one row: the rebuild must replace the old row, not add a second one beside it.
    ASSERT_EQ(q.RecordCount(), 1);
    // 180 minutes are 10800 s; less the lead of 1880 s the first load has to start 8920 s from
    // now, about 149 minutes. That is beyond the 30 minute limit, in keeping with the waiting
    // state.
    const TDateTime supply = At(180) - Lead_Secs / Secs_Per_Day;
    EXPECT_EQ(q.FieldByName("ACO_ACTIVE").AsString(), "F");
    // The helper wrote a last supply an hour ago; zero shows that nothing was carried over from
    // the old row.
    EXPECT_EQ(q.FieldByName("ACO_LAST_SUPP").AsDateTime(), 0);
    EXPECT_NEAR(Secs_From_Now(q.FieldByName("ACO_NEXT_SUPP_REQ").AsDateTime()), 180 * 60 - Lead_Secs, 0.01);
    EXPECT_NEAR(Secs_From_Now(q.FieldByName("ACO_REQ_DATE").AsDateTime()), 180 * 60, 0.01);
    EXPECT_EQ(q.FieldByName("ACO_DISPATCHER").AsInteger(), Dispatcher);
    // The priority depends on the supply time as well as on the order's own priority 3, so it has
    // to be computed from the new supply time and not from the 160 minutes of the old row.
    EXPECT_EQ(q.FieldByName("ACO_CALC_PRIORITY").AsInteger(), Calc_Order_Priority(3, supply));
}

TEST_F(ActiveOrders, RebuildLeavesInactiveOrderAlone)
{
    // The order is inactive, so the rebuild must stop before it touches the row: state, marker 777
    // and the supply time in 20 minutes all stay.
    Add_Order(Order, "F", 180);
    Add_Active(Order, Aco_Active, 20);
    Rebuild_Active_Order(Plant, Order);
    TDRXQVQuery q;
    q.SQL.SetText("select ACO_ACTIVE, ACO_CALC_PRIORITY, ACO_NEXT_SUPP_REQ from ZU_ACTIVE_ORDER");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ACO_ACTIVE").AsString(), "T");
    EXPECT_EQ(q.FieldByName("ACO_CALC_PRIORITY").AsInteger(), 777);
    EXPECT_NEAR(Secs_From_Now(q.FieldByName("ACO_NEXT_SUPP_REQ").AsDateTime()), 20 * 60, 0.01);
}

TEST_F(ActiveOrders, DeactivateWithdrawsFreesTrucksAndDropsLoads)
{
    Add_Active(Order, Aco_Active, 20);
    Add_Active(Order + 1, Aco_Active, 20);
    // Truck 3 is dedicated to the order being withdrawn. Truck 4 shares only the plant and truck 5
    // only the number, so a match on one of the two columns alone would free a wrong truck.
    env.Exec_Raw("insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_ORDER_PLANT, TWP_ORDER_NUMBER) values"
                 " (3, 0, 5, 40), (4, 0, 5, 41), (5, 0, 6, 40)");
    Add_Load(1, 10, Plant, 30, 0);
    // A parked load belongs to the order like any other and must go with it.
    Add_Load(-999999, 10, Plant, 30, 0);
    Add_Load(1, 10, Plant, 30, 0, Order + 1);

    Deactivate_Order(Plant, Order);

    EXPECT_EQ(State(Order), "C");
    EXPECT_EQ(State(Order + 1), "T");
    // A freed truck keeps its work plan row; only plant and order number are set to 0.
    EXPECT_EQ(Text("select TWP_ORDER_PLANT || '/' || TWP_ORDER_NUMBER from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = 3"),
              "0/0");
    EXPECT_EQ(Text("select TWP_ORDER_PLANT || '/' || TWP_ORDER_NUMBER from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = 4"),
              "5/41");
    EXPECT_EQ(Text("select TWP_ORDER_PLANT || '/' || TWP_ORDER_NUMBER from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = 5"),
              "6/40");
    EXPECT_TRUE(Load_Ids(Order).empty());
    // Order 41 has a load with the same record id 1, so the delete has to select by order and not
    // by id alone.
    EXPECT_EQ(Load_Ids(Order + 1), std::vector<int>{1});
}

// A scheduled load as passed to Add_Load: times in minutes from now, spacing 0 for none given.
struct TLoad {
    int id, spacing, plant;
    double arrive_minutes, start_minutes;
};

// Loads on file before the call, the arguments that vary, and the expected arrival, supply time,
// plant and remaining ids. spacing is in minutes, as in the loads; the two expected times are in
// seconds.
struct TShift_Case {
    const char* name;
    std::vector<TLoad> loads;
    bool confirm;
    int base_kind;
    double spacing;
    double want_arrival_secs;  // from the base time (now)
    double want_supply_secs;
    int want_plant;
    std::vector<int> want_ids;
};

TEST_F(ActiveOrders, ShiftScheduledLoads)
{
    // Truck 3 for the requested Plant cleans 40 + 50 s; 8 units load 80 s and batch 20 x 8 + 30 = 190 s;
    // for base kind 3 the leave time uses the average truck (load and batch 330 s).
    constexpr double Kind3_Lead = 330 + 90 + 25 * 60;
    // The first load is used up: deleted with confirm, otherwise kept under a parked id from
    // -999999 upwards, the next free one being -999998. Its own spacing sets the arrival, 10
    // minutes giving 600 s; with spacing 0 the next load's times apply, and with no next load the
    // spacing argument. For kinds 0 to 2 supply and arrival lie 190 + 80 + 90 + 1500 = 1860 s
    // apart, and the kind decides where the spacing ends: kind 0 at supply, 900 s; kind 1 at the
    // end of batching, so supply is 900 - 190 = 710 s; kind 2 at departure, 900 - 360 = 540 s.
    const TShift_Case cases[] = {
        {.name = "no loads, kind 3", .loads = {}, .confirm = true, .base_kind = 3, .spacing = 20,
         .want_arrival_secs = 1200, .want_supply_secs = 1200 - Kind3_Lead, .want_plant = Plant, .want_ids = {}},
        {.name = "next load's times, parked", .loads = {{1, 0, 9, 0, 0}, {2, 0, 6, 50, 20}}, .confirm = false,
         .base_kind = 0, .spacing = 20, .want_arrival_secs = 3000, .want_supply_secs = 1200, .want_plant = 6,
         .want_ids = {-999999, 2}},
        {.name = "next load's times, confirmed", .loads = {{1, 0, 9, 0, 0}, {2, 0, 6, 50, 20}}, .confirm = true,
         .base_kind = 3, .spacing = 20, .want_arrival_secs = 3000, .want_supply_secs = 1200, .want_plant = 6,
         .want_ids = {2}},
        {.name = "confirm takes the parked load", .loads = {{-999999, 0, 9, 0, 0}, {2, 0, 6, 50, 20}},
         .confirm = true, .base_kind = 3, .spacing = 20, .want_arrival_secs = 3000, .want_supply_secs = 1200,
         .want_plant = 6, .want_ids = {2}},
        {.name = "parked loads unseen without confirm", .loads = {{-999999, 0, 9, 0, 0}, {2, 10, 6, 50, 20}},
         .confirm = false, .base_kind = 3, .spacing = 20, .want_arrival_secs = 600,
         .want_supply_secs = 600 - Kind3_Lead, .want_plant = Plant, .want_ids = {-999999, -999998}},
        {.name = "own spacing, next load's plant", .loads = {{1, 10, 6, 50, 20}, {2, 0, 6, 90, 60}},
         .confirm = true, .base_kind = 3, .spacing = 20, .want_arrival_secs = 600, .want_supply_secs = 600 - 40,
         .want_plant = 6, .want_ids = {2}},
        {.name = "last load without spacing", .loads = {{1, 0, 9, 50, 20}}, .confirm = true, .base_kind = 3,
         .spacing = 20, .want_arrival_secs = 1200, .want_supply_secs = 1200 - Kind3_Lead, .want_plant = Plant,
         .want_ids = {}},
        {.name = "kind 1", .loads = {}, .confirm = true, .base_kind = 1, .spacing = 15,
         .want_arrival_secs = 40 * 60 + 90 + 80, .want_supply_secs = 15 * 60 - 190, .want_plant = Plant,
         .want_ids = {}},
        {.name = "kind 0", .loads = {}, .confirm = true, .base_kind = 0, .spacing = 15,
         .want_arrival_secs = 40 * 60 + 90 + 80 + 190, .want_supply_secs = 15 * 60, .want_plant = Plant,
         .want_ids = {}},
        {.name = "kind 2", .loads = {}, .confirm = true, .base_kind = 2, .spacing = 15, .want_arrival_secs = 40 * 60,
         .want_supply_secs = 15 * 60 - 90 - 80 - 190, .want_plant = Plant, .want_ids = {}},
    };
    for (const TShift_Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_SCHDLD_LOAD_REQ");
        for (const TLoad& l : c.loads) Add_Load(l.id, l.spacing, l.plant, l.arrive_minutes, l.start_minutes);
        // Start values that no case expects, so a result the call failed to set cannot pass by
        // chance.
        TDateTime arrival = -1, supply = -1;
        int plant = -1;
        // The base time is now, so the arrival and supply results can be compared directly as
        // seconds from now. The false before the base kind means that scheduled loads are taken
        // into account.
        Shift_Scheduled_Loads(Plant, Order, Plant, Plant, 100, 0, 7, 2, Truck, 8, c.spacing, c.confirm, false,
                              c.base_kind, clock.Get(), arrival, supply, plant);
        EXPECT_NEAR(Secs_From_Now(arrival), c.want_arrival_secs, 0.01);
        EXPECT_NEAR(Secs_From_Now(supply), c.want_supply_secs, 0.01);
        EXPECT_EQ(plant, c.want_plant);
        EXPECT_EQ(Load_Ids(Order), c.want_ids);
    }
}

TEST_F(ActiveOrders, IgnoringScheduledLoadsKeepsThem)
{
    // If the loads counted, load 1 without spacing would take the arrival of load 2, 90 minutes or
    // 5400 s, and plant 6. Expected instead are the spacing argument, 20 minutes or 1200 s, and
    // the requested plant.
    Add_Load(1, 0, 6, 50, 20);
    Add_Load(2, 0, 6, 90, 60);
    TDateTime arrival = -1, supply = -1;
    int plant = -1;
    // Confirm is true as well, but the ignore flag after it wins: neither load is deleted or
    // parked.
    Shift_Scheduled_Loads(Plant, Order, Plant, Plant, 100, 0, 7, 2, 0, 8, 20, true, true, 3, clock.Get(), arrival,
                          supply, plant);
    EXPECT_NEAR(Secs_From_Now(arrival), 1200, 0.01);
    EXPECT_EQ(plant, Plant);
    EXPECT_EQ(Load_Ids(Order), (std::vector<int>{1, 2}));
}

TEST_F(ActiveOrders, DispatcherJobRefreshesBeforeActivating)
{
    // An order that is no longer active: its waiting row becomes due in this run and is withdrawn
    // only by a later one; the active row is withdrawn now and the order marked from the centre.
    Add_Order(Order, "F", 60);
    Add_Order(Order + 1, "F", 60);
    Add_Active(Order, Aco_Waiting, 10);
    Add_Active(Order + 1, Aco_Active, 10);
    // The job table is global. It is emptied before the install, so the operation looked up comes
    // from this install alone, and again at the end so that no job stays behind for other tests.
    Reset_Job_Table();
    Install_Dispatcher_Jobs();
    const TDispatcher_Operation job = Dispatcher_Operation(99976);
    ASSERT_TRUE(job);
    TFrm_Wolk_Main main;
    job(main, Dispatcher);
    // The refresh ran while this row was still waiting and passed it over; the activation
    // afterwards made it active. In the reverse order the same run would have withdrawn it.
    EXPECT_EQ(State(Order), "T");
    EXPECT_EQ(State(Order + 1), "C");
    EXPECT_EQ(Mark(Order + 1), "G");
    Reset_Job_Table();
}

// The job writes (a write transaction each) only what its looks find: rows beside the bounds
// of the activation and an unchanged order leave the database untouched.
TEST_F(ActiveOrders, DispatcherJobWritesOnlyWhatItFinds)
{
    // The rows to start from, the number of write transactions the job may make, and the states of
    // four neighbouring orders afterwards.
    struct TCase {
        const char* name;
        std::function<void()> rows;
        int want_writes;
        QStringList want_states;  // of orders 40 to 43
    };
    // Each row just misses a reason to write: 31 minutes is past the limit, 29 belongs to another
    // dispatcher, the third is withdrawn, and the fourth is active with an order that has not
    // changed.
    const auto idle_rows = [this] {
        Add_Active(Order, Aco_Waiting, 31);
        Add_Active(Order + 1, Aco_Waiting, 29, Dispatcher + 1);
        Add_Active(Order + 2, Aco_Withdrawn, 10);
        Add_Order(Order + 3, "T", 60);
        Add_Active(Order + 3, Aco_Active, 20);
    };
    // The second and third cases swap the first waiting row for one due in 29 minutes, which costs
    // one write. The third also makes order 43 inactive; withdrawing its row and marking the order
    // share a single transaction, hence 2 writes and not 3.
    const std::vector<TCase> cases = {
        {.name = "nothing to change", .rows = idle_rows, .want_writes = 0, .want_states = {"F", "F", "C", "T"}},
        {.name = "a waiting row falls due",
         .rows = [&] {
             idle_rows();
             env.Exec_Raw("delete from ZU_ACTIVE_ORDER where ACO_NUMBER = 40");
             Add_Active(Order, Aco_Waiting, 29);
         },
         .want_writes = 1, .want_states = {"T", "F", "C", "T"}},
        {.name = "withdrawal, then a waiting row falls due",
         .rows = [&] {
             idle_rows();
             env.Exec_Raw("delete from ZU_ACTIVE_ORDER where ACO_NUMBER = 40; "
                          "update ZU_ORDERS set COR_ACTIVE = 'F' where COR_NUMBER = 43");
             Add_Active(Order, Aco_Waiting, 29);
         },
         .want_writes = 2, .want_states = {"T", "F", "C", "C"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_ACTIVE_ORDER; delete from ZU_ORDERS;");
        c.rows();
        // Created after the rows are in place, so that their own commits are not counted.
        const TCommit_Counter commits(env);
        dispatcher_timer_oper(Dispatcher, true);
        EXPECT_EQ(commits.Count(), c.want_writes);
        QStringList states;
        for (int n = Order; n <= Order + 3; ++n) states << State(n);
        EXPECT_EQ(states, c.want_states);
    }
}

// A statement that fails part way (as a process killed there would) leaves no half-done
// change: the active row, the order's mark, the dedications and the loads are as before.
TEST_F(ActiveOrders, FailurePartWayLeavesTheRowsAsTheyWere)
{
    // A starting state, the statement to be refused and the operation that runs into it. Each
    // trigger is chosen so that the operation has other changes to undo or hold back when the
    // refusal comes.
    struct TCase {
        const char* name;
        const char* order_active;
        double req_minutes;
        double next_supply_minutes;
        const char* trigger;       // makes one statement fail
        std::function<void()> run;
    };
    // The times make each operation reach the refused statement: 180 and 160 minutes lie beyond
    // the 150 minute bound, so the order counts as moved, while an inactive order is withdrawn
    // whatever its times.
    const std::vector<TCase> cases = {
        {.name = "rebuild whose insert fails",
         .order_active = "T", .req_minutes = 180, .next_supply_minutes = 160,
         .trigger = "before insert on ZU_ACTIVE_ORDER",
         .run = [] { Rebuild_Active_Order(Plant, Order); }},
        {.name = "withdrawal whose mark fails",
         .order_active = "F", .req_minutes = 180, .next_supply_minutes = 20,
         .trigger = "before update on ZU_ORDERS",
         .run = [] { Refresh_Active_Orders(Dispatcher, true); }},
        {.name = "move whose mark fails",
         .order_active = "T", .req_minutes = 180, .next_supply_minutes = 160,
         .trigger = "before update on ZU_ORDERS",
         .run = [] { Refresh_Active_Orders(Dispatcher, true); }},
        {.name = "deactivation whose delete of loads fails",
         .order_active = "T", .req_minutes = 20, .next_supply_minutes = 20,
         .trigger = "before delete on ZU_SCHDLD_LOAD_REQ",
         .run = [] { Deactivate_Order(Plant, Order); }},
    };
    // Reads the four tables that the operations change into one list. No sorting is needed, as
    // each case has a single row in each table.
    const auto snapshot = [] {
        QStringList rows;
        for (const char* sql : {"select ACO_NUMBER, ACO_ACTIVE, ACO_NEXT_SUPP_REQ, ACO_LAST_SUPP from ZU_ACTIVE_ORDER",
                                "select COR_NUMBER, COR_UPDATE_CENTER from ZU_ORDERS",
                                "select TWP_TRUCK_ID, TWP_ORDER_PLANT, TWP_ORDER_NUMBER from ZU_TRC_WORK_PLAN",
                                "select SLR_REC_ID from ZU_SCHDLD_LOAD_REQ"}) {
            TDRXQVQuery q;
            q.SQL.SetText(sql);
            q.Open();
            for (q.First(); !q.Eof(); q.Next()) {
                QStringList fields;
                for (int i = 0; i < q.FieldCount(); ++i) fields << q.Fields(i).AsString();
                rows << fields.join('|');
            }
        }
        return rows;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger of the previous case has to go first, or it would refuse the deletes and
        // inserts that prepare this one.
        env.Exec_Raw("drop trigger if exists refuse; delete from ZU_ORDERS; delete from ZU_ACTIVE_ORDER; "
                     "delete from ZU_TRC_WORK_PLAN; delete from ZU_SCHDLD_LOAD_REQ; "
                     "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_ORDER_PLANT, TWP_ORDER_NUMBER) "
                     "values (3, 0, 5, 40)");
        Add_Order(Order, c.order_active, c.req_minutes);
        Add_Active(Order, Aco_Active, c.next_supply_minutes);
        // SQLite triggers fire per affected row. Without this load the delete would touch no row,
        // the trigger would stay silent and nothing would fail.
        Add_Load(1, 10, Plant, 30, 0);
        // Created last, since the preparation itself inserts into ZU_ACTIVE_ORDER. The abort
        // undoes only the refused statement; earlier ones are undone only if the operation wraps
        // them in one transaction, and that is what the comparison checks.
        env.Exec_Raw(QStringLiteral("create trigger refuse %1 begin select raise(abort, 'refused'); end")
                         .arg(c.trigger));
        const QStringList before = snapshot();

        // The error must also reach the caller; an operation that undid its work but kept quiet
        // would fail here.
        EXPECT_ANY_THROW(c.run());

        EXPECT_EQ(snapshot(), before);
    }
    env.Exec_Raw("drop trigger refuse");
}

}  // namespace
