/*
 * Checks the times a truck needs to load, discharge, pour, wash out and drive, and how they add up
 * along a chain of statuses. The fixture fills a database with one plant, truck, order and a few
 * sites, and tests add further rows where their cases need them. The first tests settle the single
 * times; the later ones store a chain in code table 3230 and expect sums built from those same
 * times. Loaded code tables and Status_Schedule live outside the fixture, so they must be dropped
 * when the rows behind them change. Single trips come back in minutes, the other times and the
 * cycle sums in seconds.
 */
#include "server/trucks/status_schedule.h"

#include "server/dispatch/dispatch_settings.h"

#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int Plant = 5;
constexpr int Truck = 3;
constexpr int Customer = 100;
constexpr int Site = 7;          // distances for the plant: 25 minutes out, 20 back
constexpr int Empty_Site = 8;    // no trip time anywhere
constexpr int Dest = 2;
constexpr int Order = 40;        // of Plant: the customer's Site and Dest, pouring method 2
constexpr int Missing_Order = 41;

// A plant with one batch unit (load 10, batch 20, setup 30 s), a truck (clean 40, wash 60 s)
// and the plant's clean-out time 50 s; code tables 3230 and 3214 described as the system
// describes them.
class StatusSchedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing loaded by an earlier test may survive, or the rows inserted below would not be
        // read.
        Reset_Code_Table_Caches();
        Status_Schedule.reset();
        // Both settings are globals; the old values are kept here so that TearDown can put them
        // back.
        saved_size_ = Avarage_Truck_Size;
        saved_status_ = Truck_Status_On_New_Ticket;
        // This size stands in where a quantity of 0 is given, and it is the load assumed for the
        // latest leave time.
        Avarage_Truck_Size = 10;
        Truck_Status_On_New_Ticket = 0;
        // The ZUKNFLDDEF rows give each field's first position and width inside a packed code
        // line, such as NEXT_STATUS at 1 for 4 characters and the method at 11 for 6. Add_Status
        // and Add_Pouring write to these same positions, so a change here must be made there too.
        env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3230, 'TRAN TABLE', 71), (3214, 'TRAN TABLE', 72);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (71, 1, 'NEXT_STATUS', 1, 1, 4), (71, 2, 'EXPECTED_TIME_TO_END', 1, 5, 6),
  (71, 3, 'EXPECTED_TIME_CALC_METHOD', 1, 11, 6), (71, 4, 'UPDATE_SCHDLD_FIELDS', 4, 17, 20),
  (71, 5, 'UPDATE_EXPCTD_FIELDS', 4, 37, 20),
  (72, 1, 'SETUP_TIME', 1, 1, 6), (72, 2, 'UNIT_POURING_TIME', 1, 7, 6);
insert into ZU_BR_PL (B_P_NUM, B_P_CLEAN_OUT_TIME) values (5, 50);
insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER, BTU_LOAD_TIME, BTU_UNIT_BATCH_TIME, BTU_SETUP_TIME_FOR_LOAD)
  values (5, 1, 10, 20, 30);
insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_CLEAN_TIME, TRU_WASH_TIME) values (3, '33', 40, 60);
insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_WALKIN_BRANCH, COR_CUST_CODE, COR_SITE, COR_DESTINATION,
  COR_POURING_METHOD) values (5, 40, 0, 100, 7, 2, 2);
insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER) values (0, 100, 7), (0, 100, 8);
insert into ZU_SITE_DESTINATIONS (DEST_WALKIN_NUM, DEST_ACCOUNT_NUM, DEST_SITE_NUM, DEST_NUMBER, DEST_WASHOUT_TIME)
  values (0, 100, 7, 2, 300);
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM, SID_TRIP_TIME,
  SID_TRIP_TIME_FROM_DEST) values (0, 100, 7, 2, 5, 25, 20);
)");
        Add_Pouring(0, 60, 2);
        Add_Pouring(2, 100, 5);
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so data read from this test's database
        // is dropped while env still exists.
        Status_Schedule.reset();
        Reset_Code_Table_Caches();
        Avarage_Truck_Size = saved_size_;
        Truck_Status_On_New_Ticket = saved_status_;
    }

    // Stores one link of the chain: status line leads to next. The decimal digits of method each
    // name a time to add, so 65 asks for two of them, 5 and then 6.
    static void Add_Status(int line, int next, int method)
    {
        Insert_Code_Line(3230, line, QStringLiteral("status ") + QString::number(line),
                         Pack({{1, QString::number(next)}, {5, QStringLiteral("0")}, {11, QString::number(method)},
                               {17, QStringLiteral("SHD_SCHDLD_X")}, {37, QStringLiteral("SHD_EXPCTD_X")}}));
    }
    static void Add_Pouring(int line, int setup, int unit)
    {
        Insert_Code_Line(3214, line, QStringLiteral("method"),
                         Pack({{1, QString::number(setup)}, {7, QString::number(unit)}}));
    }
    // Serial 0 makes the row the truck's current job; the cases use 46000 for a row that is only
    // planned. A job can name an order, a ticket or both, and zeros leave that part out.
    void Add_Work_Plan(int truck, int serial, int order_plant, int order_number, int ticket_plant = 0,
                       int ticket_number = 0) const
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_SD_ORDER_PLANT, "
                                    "TWP_SD_ORDER_NUMBER, TWP_SD_PLANT, TWP_SD_NUMBER) values (%1, %2, %3, %4, %5, %6)")
                         .arg(truck).arg(serial).arg(order_plant).arg(order_number).arg(ticket_plant)
                         .arg(ticket_number));
    }

    // Declared first, so it is built before the message capture and the clock and destroyed after
    // them.
    TDb_Env env;
    TMessage_Capture messages;  // reports of code-table lines a case leaves out
    TManual_Clock clock{Encode_Date_Time(2026, 12, 15, 8, 0, 0)};

private:
    double saved_size_ = 0;
    int saved_status_ = 0;
};

// The expected load time is the sum of want_batch and want_load, which are rounded separately;
// discharge takes as long as the load part alone.
struct TBatch_Case {
    int plant, unit;
    double quantity;
    int want_batch, want_load, want_discharge;
};

// Batch time is the unit's batch time multiplied by the quantity plus its setup, and load time is
// the load rate multiplied by the quantity. A half goes to the even neighbour, so 2.5 gives 2 but
// 3.5 gives 4.
TEST_F(StatusSchedule, BatchUnitTimesRoundHalvesToEven)
{
    env.Exec_Raw("insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER, BTU_LOAD_TIME, BTU_UNIT_BATCH_TIME, "
                 "BTU_SETUP_TIME_FOR_LOAD) values (6, 1, 1, 1, 0), (6, 2, 3, 2, 1)");
    // Unit 0 takes all units of the plant and divides the sums by their number: (3 * 1.25 + 1) / 2
    // = 2.375 gives batch 2, and 4 * 1.25 / 2 = 2.5 gives load 2. Unit 2 at 1.5 has batch 2 * 1.5
    // + 1 = 4 and load 4.5, which also rounds to 4. Plant 7 has no units and yields 0 throughout.
    const TBatch_Case cases[] = {
        {.plant = 6, .unit = 1, .quantity = 2.5, .want_batch = 2, .want_load = 2, .want_discharge = 2},
        {.plant = 6, .unit = 1, .quantity = 3.5, .want_batch = 4, .want_load = 4, .want_discharge = 4},
        // both units: the sums over two rows (load 4, batch 3, setup 1)
        {.plant = 6, .unit = 0, .quantity = 1.25, .want_batch = 2, .want_load = 2, .want_discharge = 2},
        {.plant = 6, .unit = 2, .quantity = 1.5, .want_batch = 4, .want_load = 4, .want_discharge = 4},
        {.plant = 7, .unit = 0, .quantity = 10, .want_batch = 0, .want_load = 0, .want_discharge = 0},
    };
    for (const TBatch_Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plant << "/" << c.unit << " x " << c.quantity);
        // The times are never negative here, so -9 shows that both outputs are written even when
        // the result is 0.
        int batch = -9, load = -9;
        EXPECT_EQ(Get_Load_Time(Truck, c.plant, c.unit, batch, load, c.quantity), c.want_batch + c.want_load);
        EXPECT_EQ(batch, c.want_batch);
        EXPECT_EQ(load, c.want_load);
        EXPECT_EQ(Get_Discharge_Time(Truck, c.plant, c.unit, c.quantity), c.want_discharge);
    }
}

struct TTruck_Plant_Case {
    int truck;
    int want_load, want_discharge;
};

// With plant 0 the function has to find plant and unit through the truck: first a ZU_SHD_TEMP row,
// then the ticket of its current work plan row. If neither exists, the times are 0.
TEST_F(StatusSchedule, PlantZeroTakesTheTrucksTemporaryTicketThenItsCurrentTicket)
{
    env.Exec_Raw(R"(
insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER, BTU_LOAD_TIME, BTU_UNIT_BATCH_TIME, BTU_SETUP_TIME_FOR_LOAD)
  values (6, 1, 1, 0, 0), (6, 2, 2, 0, 0), (9, 4, 7, 0, 0);
insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_PROD_UNIT, SDT_TRUCK_ID) values
  (1, 10, 6, 2, 3), (1, 11, 6, 1, 0);
insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_PROD_UNIT) values (9, 900, 4);
)");
    Add_Work_Plan(4, 0, 0, 0, 9, 900);  // its ticket's unit 4 is one of plant 9
    Add_Work_Plan(5, 0, 0, 0, 9, 901);  // no ticket row: all units of plant 9
    Add_Work_Plan(6, 46000, 0, 0, 9, 900);  // a planned row only
    // Batch and setup times are 0 in these rows, so the result is the load rate times the quantity
    // of 2. Truck 3 gets unit 2 of plant 6, 2 * 2 = 4; trucks 4 and 5 get plant 9, 7 * 2 = 14.
    const TTruck_Plant_Case cases[] = {
        {.truck = 3, .want_load = 4, .want_discharge = 4},
        {.truck = 4, .want_load = 14, .want_discharge = 14},
        {.truck = 5, .want_load = 14, .want_discharge = 14},
        {.truck = 6, .want_load = 0, .want_discharge = 0},
        {.truck = 0, .want_load = 0, .want_discharge = 0},  // the ticket without a truck is not its
    };
    for (const TTruck_Plant_Case& c : cases) {
        SCOPED_TRACE(c.truck);
        int batch = 0, load = 0;
        EXPECT_EQ(Get_Load_Time(c.truck, 0, 0, batch, load, 2), c.want_load);
        EXPECT_EQ(Get_Discharge_Time(c.truck, 0, 0, 2), c.want_discharge);
    }
}

struct TPouring_Case {
    const char* name;
    int order_plant, order_number;
    int want;
};

// An order that is named but not found gives -1, while an order whose method has no line in table
// 3214 gives 0. Callers can therefore tell the two apart.
TEST_F(StatusSchedule, PouringTimeOfTheOrdersMethod)
{
    Add_Work_Plan(Truck, 0, Plant, Order);
    env.Exec_Raw("insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_POURING_METHOD) values (5, 50, 7)");
    // For method 2 the variable part is 5 * 2.5 = 12.5, rounded to the even 12, plus 100 setup.
    // The truck's own job is asked only when the plant is 0 or the number is 999999999;
    // Missing_Order with a real plant does not fall back to it.
    const TPouring_Case cases[] = {
        {.name = "method 2, 12.5 rounds to 12", .order_plant = Plant, .order_number = Order, .want = 112},
        {.name = "no such order", .order_plant = Plant, .order_number = Missing_Order, .want = -1},
        {.name = "method without a line", .order_plant = Plant, .order_number = 50, .want = 0},
        {.name = "no order number: the truck's job", .order_plant = Plant, .order_number = 999999999, .want = 112},
        {.name = "no plant: the truck's job", .order_plant = 0, .order_number = Missing_Order, .want = 112},
    };
    for (const TPouring_Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Get_Pouring_Time(Truck, c.order_plant, c.order_number, 2.5), c.want);
    }
    // A truck without an order pours by line 0.
    EXPECT_EQ(Get_Pouring_Time(8, 0, 0, 2.5), 65);
}

// A zero customer, site or order leaves that part for the functions to find. Washout is expected
// in seconds, the trips in minutes.
struct TJob_Case {
    const char* name;
    int truck, order_plant, order_number, customer, site, dest;
    int want_washout, want_trip, want_return;
};

// The job is taken from the given customer and site, else from the given order, else from the
// truck's current work plan row.
TEST_F(StatusSchedule, WashoutAndTripsResolveTheJob)
{
    Add_Work_Plan(Truck, 0, Plant, Order);
    Add_Work_Plan(6, 46000, Plant, Order);  // a planned row is no current job
    // Washout adds the truck's wash time of 60 to the destination's 300. Truck 8 has no row, so
    // only 300 is left; a customer without a site finds no destination, so only 60 is left. When
    // no job is found the result is 0, and even the truck's own 60 is not counted.
    const TJob_Case cases[] = {
        {.name = "given site", .truck = 8, .order_plant = 0, .order_number = 0, .customer = Customer, .site = Site,
         .dest = Dest, .want_washout = 300, .want_trip = 25, .want_return = 20},
        {.name = "the order's site", .truck = Truck, .order_plant = Plant, .order_number = Order, .customer = 0,
         .site = 0, .dest = 0, .want_washout = 360, .want_trip = 25, .want_return = 20},
        {.name = "the truck's current order", .truck = Truck, .order_plant = 0, .order_number = 0, .customer = 0,
         .site = 0, .dest = 0, .want_washout = 360, .want_trip = 25, .want_return = 20},
        // a customer is enough for the washout; the trip still asks the order
        {.name = "customer without site", .truck = Truck, .order_plant = Plant, .order_number = Order,
         .customer = Customer, .site = 0, .dest = Dest, .want_washout = 60, .want_trip = 25, .want_return = 20},
        {.name = "no such order", .truck = Truck, .order_plant = Plant, .order_number = Missing_Order, .customer = 0,
         .site = 0, .dest = 0, .want_washout = 0, .want_trip = 0, .want_return = 0},
        {.name = "only a planned row", .truck = 6, .order_plant = 0, .order_number = 0, .customer = 0, .site = 0,
         .dest = 0, .want_washout = 0, .want_trip = 0, .want_return = 0},
        {.name = "no trip time anywhere", .truck = Truck, .order_plant = 0, .order_number = 0, .customer = Customer,
         .site = Empty_Site, .dest = 0, .want_washout = 60, .want_trip = 0, .want_return = 0},
    };
    // Dates count in days, so this lies 30 days back; the outward trip must still be the 25
    // minutes stored for the site.
    const TDateTime long_ago = Now() - 30;
    for (const TJob_Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Get_Washout_Time(c.truck, c.order_plant, c.order_number, c.dest, c.site, 0, c.customer),
                  c.want_washout);
        EXPECT_EQ(Get_Trip_Minutes(c.truck, Plant, false, long_ago, c.dest, c.site, 0, c.customer, c.order_number,
                                   c.order_plant),
                  c.want_trip);
        // The third argument selects the way back, which has its own stored time: 20 minutes
        // instead of 25.
        EXPECT_EQ(Get_Trip_Minutes(c.truck, Plant, true, Now(), c.dest, c.site, 0, c.customer, c.order_number,
                                   c.order_plant),
                  c.want_return);
    }
}

struct TStatus_Line {
    int line, next, method;
};

// The three expected sums split the cycle into the time up to arrival, the time at the site and
// the way back. A site of 0 leaves the job to the order number.
struct TCycle_Case {
    const char* name;
    std::vector<TStatus_Line> schedule;
    int on_new_ticket = 0;
    bool include_passed = false;
    double quantity = 10;
    int order_number = Order;
    int site = 0;
    int want_plant_and_trip, want_at_site, want_return;
};

// Components at quantity 10: load 330 (230 batch + 100 load), discharge 100, clean 90,
// trip 1500, pouring 150, washout 360, return 1200.
const std::vector<TStatus_Line> Full_Cycle = {{0, 1, 3}, {1, 2, 1}, {2, 3, 2}, {3, 4, 4}, {4, 5, 65}, {5, 0, 7}};

// The chain is followed from status 0 through each next status until it returns to 0, repeats a
// status or reaches one without a line. Digits 1 to 4 add load, discharge, clean and trip to the
// first sum, 5 and 6 add pouring and washout to the second, and 7 adds the return to the third.
TEST_F(StatusSchedule, ExpectedCycleAddsTheComponentsOfTheChain)
{
    // In the full cycle, status 0 is passed and its clean is skipped: 330 + 100 + 1500 = 1930, and
    // 150 + 360 = 510 at the site. Including passed statuses adds the 90 back, giving 2020. Method
    // 8391 runs as 1, 9, 3, 8 and counts 330 + 90 = 420. The -1 for pouring a missing order goes
    // into the sum unchanged. Without any job even the load and clean times stay out.
    const TCycle_Case cases[] = {
        {.name = "full cycle, status 0 passed", .schedule = Full_Cycle, .want_plant_and_trip = 1930,
         .want_at_site = 510, .want_return = 1200},
        {.name = "passed statuses included", .schedule = Full_Cycle, .include_passed = true,
         .want_plant_and_trip = 2020, .want_at_site = 510, .want_return = 1200},
        {.name = "statuses 0 to 3 passed on a new ticket", .schedule = Full_Cycle, .on_new_ticket = 3,
         .want_plant_and_trip = 0, .want_at_site = 510, .want_return = 1200},
        {.name = "quantity 0 is the average truck", .schedule = {{0, 1, 0}, {1, 0, 1}}, .quantity = 0,
         .want_plant_and_trip = 330, .want_at_site = 0, .want_return = 0},
        {.name = "method 0 adds nothing", .schedule = {{0, 1, 0}, {1, 0, 0}}, .want_plant_and_trip = 0,
         .want_at_site = 0, .want_return = 0},
        {.name = "digits 8 and 9 add nothing and do not stop", .schedule = {{0, 1, 0}, {1, 0, 8391}},
         .want_plant_and_trip = 420, .want_at_site = 0, .want_return = 0},
        {.name = "a chain that never returns stops at the repeat",
         .schedule = {{0, 1, 0}, {1, 2, 3}, {2, 1, 1}}, .want_plant_and_trip = 420, .want_at_site = 0,
         .want_return = 0},
        {.name = "a chain to a missing status stops there", .schedule = {{0, 1, 0}, {1, 7, 3}},
         .want_plant_and_trip = 90, .want_at_site = 0, .want_return = 0},
        {.name = "no known trip counts 1800 s", .schedule = {{0, 1, 0}, {1, 0, 74}}, .site = Empty_Site,
         .want_plant_and_trip = 1800, .want_at_site = 0, .want_return = 1800},
        {.name = "pouring of a missing order", .schedule = {{0, 1, 0}, {1, 0, 5}}, .order_number = Missing_Order,
         .site = Site, .want_plant_and_trip = 0, .want_at_site = -1, .want_return = 0},
        {.name = "no job", .schedule = Full_Cycle, .order_number = Missing_Order, .want_plant_and_trip = 0,
         .want_at_site = 0, .want_return = 0},
    };
    for (const TCycle_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the status lines are replaced for each case; the pouring lines of table 3214 stay
        // for all of them.
        env.Exec_Raw("delete from ZUVALUES where TABLEID = 3230");
        Reset_Code_Table_Caches();
        // Clearing the code table caches is not enough, because a schedule already loaded would be
        // used again for the next case.
        Status_Schedule.reset();
        for (const TStatus_Line& s : c.schedule) Add_Status(s.line, s.next, s.method);
        // Statuses from 0 up to this one count as passed, so a value of 3 leaves only statuses 4
        // and 5 of the full cycle.
        Truck_Status_On_New_Ticket = c.on_new_ticket;

        int plant_and_trip = -9, at_site = -9, back = -9;
        // Customer and destination are passed only together with a site; otherwise all three are 0
        // and the order must supply them.
        const int total =
            Calc_Expected_Status_Time(Truck, Plant, Plant, c.order_number, 0, c.site ? Customer : 0, c.site,
                                      c.site ? Dest : 0, c.quantity, Now(), c.include_passed, plant_and_trip,
                                      at_site, back);
        EXPECT_EQ(plant_and_trip, c.want_plant_and_trip);
        EXPECT_EQ(at_site, c.want_at_site);
        EXPECT_EQ(back, c.want_return);
        // The return value is the plain sum of the three parts, including a -1 among them.
        EXPECT_EQ(total, c.want_plant_and_trip + c.want_at_site + c.want_return);
    }
}

TEST_F(StatusSchedule, DigitsRunFromTheLowestAndTheScheduleStaysUntilTheSettingsAreRead)
{
    Add_Status(0, 1, 0);
    // Digit 1 is taken before digit 4: 330 s of load, then 25 * 60 = 1500 s of trip, 1830 s
    // together. Status 0 has method 0 and is passed anyway.
    Add_Status(1, 0, 41);
    int pt = 0, at_site = 0, back = 0;
    const TDateTime start = Now();
    EXPECT_EQ(Calc_Expected_Status_Time(Truck, Plant, Plant, Order, 0, 0, 0, 0, 10, start, false, pt, at_site, back),
              1830);
    ASSERT_TRUE(Status_Schedule);
    // Each status keeps the results of the last calculation. The period holds only the digit
    // handled last, while start and end span both digits.
    const TSchedule_obj* s = Status_Schedule->Find("1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Time_calc_method, 41);
    EXPECT_EQ(s->schedule_shd_fld_name, "SHD_SCHDLD_X");
    EXPECT_DOUBLE_EQ(s->period_minutes, 25);  // the trip came last
    EXPECT_NEAR(s->start_time, start, 1e-9);
    EXPECT_NEAR(s->end_time, start + 1830 / Secs_Per_Day, 1e-9);

    // The text follows the packed layout, with next status at position 1, expected time at 5 and
    // method at 11. The new method 0 would bring the sum down to 0 if the line were read again.
    env.Exec_Raw("update ZUVALUES set DATA = '0   0     0' where TABLEID = 3230 and LINEID = 1");
    Reset_Code_Table_Caches();
    EXPECT_EQ(Calc_Expected_Status_Time(Truck, Plant, Plant, Order, 0, 0, 0, 0, 10, start, false, pt, at_site, back),
              1830);  // the loaded schedule is kept
    // Reading the settings drops the schedule, so the next calculation loads the changed line and
    // finds nothing to add.
    Init_Dispatch_Settings();
    EXPECT_FALSE(Status_Schedule);
    EXPECT_EQ(Calc_Expected_Status_Time(Truck, Plant, Plant, Order, 0, 0, 0, 0, 10, start, false, pt, at_site, back),
              0);
}

// The leave time is counted back from the arrival on site by load, clean and trip; the trip
// minutes are also handed out through the last argument.
TEST_F(StatusSchedule, LatestLeaveTimeTakesLoadCleanAndTripBeforeTheSite)
{
    // Load of the average truck (330 s) and clean (90 s) before the trip of 25 minutes.
    const TDateTime on_site = Encode_Date_Time(2026, 12, 15, 14, 0, 0);
    int trip = -9;
    // The 330 s and 90 s make 7 minutes, so an arrival at 14:00 means leaving at 14:00 - 0:07 -
    // 0:25 = 13:28.
    EXPECT_NEAR(Calc_Latest_Leave_Time(Truck, Plant, Customer, 0, Site, Dest, on_site, trip),
                on_site - 420 / Secs_Per_Day - 25 / Mins_Per_Day, 1e-9);
    EXPECT_EQ(trip, 25);
    // An unknown trip counts as 0 here, giving 13:53, unlike the expected cycle, which puts 1800 s
    // in its place.
    EXPECT_NEAR(Calc_Latest_Leave_Time(Truck, Plant, Customer, 0, Empty_Site, 0, on_site, trip),
                on_site - 420 / Secs_Per_Day, 1e-9);
    EXPECT_EQ(trip, 0);
}

}  // namespace
