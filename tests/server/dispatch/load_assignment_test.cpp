/*
 * Runs the automatic load assignment against a seeded database and reads back the load requests it
 * writes to ZU_SHD_TEMP. A test adds orders, trucks and pending tickets through the fixture's
 * helpers, calls Auto_Assign_Loads or the dispatcher job around it, and then queries the tables.
 * The clock stands still at Now_, so due times and stamps can be worked out in advance. Cases that
 * share one test must delete the rows of the case before, since a leftover request keeps its truck
 * booked and counts as pending quantity. Advancing overdue trucks by tracking mode is tested on
 * the same fixture.
 */
#include "server/dispatch/load_assignment.h"

#include "server/dispatch/active_orders.h"

#include "server/host/wolk_main.h"
#include "server/trucks/status_schedule.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Date values count in days, so the half is noon and a minute is 1/1440. Times in the tests are
// written as offsets from here.
constexpr TDateTime Now_ = 46000.5;
constexpr double Minute = 1.0 / 1440;
constexpr int Disp = 1;
constexpr int Plant = 5;
constexpr int Order = 40;

// The defaults describe an order that is due and gets one request from truck 3. Tests name only
// the fields they change, and designated initializers must keep the order of declaration.
struct TOrder_Row {
    int number = Order;
    int dispatcher = Disp;
    QString mode = "A";
    double remaining = 12;
    QString item = "A";
    QString prod_item = "A";
    // This and prod_qty give the ratio between order and production quantity. It matters only when
    // item and prod_item differ.
    double qnt = 12;
    double prod_qty = 12;
    int freq = 0;
    int calc_priority = 100;
    // This goes to the order's own row and aco_active to its active row, so a test can withdraw
    // one without the other.
    QString cor_active = "T";
    QString aco_active = "T";
};

// Plant 5 with a batch unit of 400 per hour (capacity 100 a quarter), truck 3 ("33", net 10)
// free there for dispatcher 1.
class LoadAssignment : public ::testing::Test {
protected:
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        Status_Schedule.reset();
        // Both modes are globals that outlive the fixture. They are saved here and put back in
        // TearDown, so a test may change them freely.
        saved_mode_ = Truck_Tracking_Mode;
        saved_sim_ = Simulation_Mode;
        Set_Rate(400);
        Add_Truck(3, 10);
    }
    void TearDown() override
    {
        Status_Schedule.reset();
        Reset_Code_Table_Caches();
        Truck_Tracking_Mode = saved_mode_;
        Simulation_Mode = saved_sim_;
    }

    // Returns the first field of the first row, or -1 when there is no row. The tests expect
    // values of 0 or more, so a missing row fails the comparison instead of passing for a zero.
    static double Real(const QString& sql)
    {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        return q.IsEmpty() ? -1 : q.Fields(0).AsFloat();
    }
    void Set_Rate(double per_hour) const
    {
        // The old unit goes first, so the plant's capacity comes from this rate alone.
        Exec_Sql("delete from ZU_BATCH_UNITS");
        Exec_Sql(QString("insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER, BTU_PROD_QNT_PER_HOUR) values (%1, 1, %2)")
                 .arg(Plant)
                 .arg(per_hour));
    }
    // By default the truck came back an hour ago, stands at status 0 and is tied to no order. The
    // time of last return matters as soon as several trucks are free.
    static void Add_Truck(int id, double net, int dispatcher = Disp, double last_return = Now_ - 60 * Minute,
                          int status = 0, int gps = 0)
    {
        // Both places of %1 take the id, so truck 3 gets the number "33" and truck 4 gets "44".
        Exec_Sql(QString("insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_NET_QNT) values (%1, '%1%1', %2)").arg(id).arg(net));
        TDRXQVQuery q;
        q.SQL.SetText("insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_DISPATCHER, TWP_PLANT, "
                      "TWP_ORDER_PLANT, TWP_ORDER_NUMBER, TWP_TRANSPORTER, TWP_DRIVER_CODE, TWP_DRIVER_NAME, "
                      "TWP_LAST_RETURN, TWP_GPS_CODE, TWP_NEXT_STATUS_TIME, TWP_SD_PLANT, TWP_SD_NUMBER) "
                      "values (:ID, 0, :ST, :DISP, :PL, 0, 0, 77, 12, 'Dan', :LR, :GPS, :NT, :PL2, :NO)");
        q.ParamByName("ID").SetAsInteger(id);
        q.ParamByName("ST").SetAsInteger(status);
        q.ParamByName("DISP").SetAsInteger(dispatcher);
        q.ParamByName("PL").SetAsInteger(Plant);
        q.ParamByName("LR").SetAsDateTime(last_return);
        q.ParamByName("GPS").SetAsInteger(gps);
        // The expected end of the status lies a minute back, which makes the truck overdue for a
        // status change.
        q.ParamByName("NT").SetAsDateTime(Now_ - Minute);
        q.ParamByName("PL2").SetAsInteger(Plant);
        // Ticket numbers follow from the id, for example 503 for truck 3. The overdue test inserts
        // its tickets under these numbers.
        q.ParamByName("NO").SetAsInteger(500 + id);
        q.ExecSQL();
    }
    static void Add_Order(const TOrder_Row& o)
    {
        TDRXQVQuery q;
        q.SQL.SetText("insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_AUTO_DISPATCH_MODE, COR_CURR_QNT, COR_QNT, "
                      "COR_QNT_SUPP, COR_PROD_QTY, COR_ITEM, COR_PROD_ITEM, COR_CUST_CODE, COR_WALKIN_BRANCH, "
                      "COR_SITE, COR_DESTINATION, COR_REQ_PLANT, COR_FREQ, COR_PRIORITY, COR_ACTIVE, COR_DISPATCHER) "
                      "values (:PL, :NO, :MODE, :REM, :QNT, 0, :PQ, :IT, :PIT, 100, 0, 7, 2, :PL2, :FREQ, 1, :ACT, :D)");
        q.ParamByName("PL").SetAsInteger(Plant);
        q.ParamByName("NO").SetAsInteger(o.number);
        q.ParamByName("MODE").SetAsString(o.mode);
        q.ParamByName("REM").SetAsFloat(o.remaining);
        q.ParamByName("QNT").SetAsFloat(o.qnt);
        q.ParamByName("PQ").SetAsFloat(o.prod_qty);
        q.ParamByName("IT").SetAsString(o.item);
        q.ParamByName("PIT").SetAsString(o.prod_item);
        q.ParamByName("PL2").SetAsInteger(Plant);
        q.ParamByName("FREQ").SetAsInteger(o.freq);
        q.ParamByName("D").SetAsInteger(o.dispatcher);
        q.ParamByName("ACT").SetAsString(o.cor_active);
        q.ExecSQL();
        // The same query object takes a second statement, so its parameters are all set again.
        // Plant and number must equal those above, as they tie the active row to its order.
        q.SQL.SetText("insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_DISPATCHER, ACO_REQ_DATE, "
                      "ACO_REQ_PLANT, ACO_LAST_SUPP, ACO_NEXT_SUPP_REQ, ACO_CALC_PRIORITY, ACO_ACTIVE) "
                      "values (:PL, :NO, :D, :RD, :PL2, 0, :NS, :PR, :ST)");
        q.ParamByName("PL").SetAsInteger(Plant);
        q.ParamByName("NO").SetAsInteger(o.number);
        q.ParamByName("D").SetAsInteger(o.dispatcher);
        // The order is wanted on site in 30 minutes, while its next supply request, set below, was
        // due a minute ago. That is why a run at Now_ acts on it.
        q.ParamByName("RD").SetAsDateTime(Now_ + 30 * Minute);
        q.ParamByName("PL2").SetAsInteger(Plant);
        q.ParamByName("NS").SetAsDateTime(Now_ - Minute);
        q.ParamByName("PR").SetAsInteger(o.calc_priority);
        q.ParamByName("ST").SetAsString(o.aco_active);
        q.ExecSQL();
    }
    // A pending temporary ticket of another dispatcher.
    static void Add_Pending(int stamp, int req_plant, int order_number, double qnt_prod)
    {
        // Dispatcher 9 keeps these rows out of Requests(), which counts what the run wrote. The
        // truck number is empty, so the ticket adds pending quantity without booking a truck.
        TDRXQVQuery q;
        q.SQL.SetText("insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_REQ_PLANT, SDT_ORDER_PLANT, SDT_ORDER_NO, "
                      "SDT_REQ_DATE, SDT_STATUS, SDT_QNT_PROD, SDT_TRUCK_NO) values (9, :ST, :RP, :PL, :NO, :RD, 0, :Q, '')");
        q.ParamByName("ST").SetAsInteger(stamp);
        q.ParamByName("RP").SetAsInteger(req_plant);
        q.ParamByName("PL").SetAsInteger(Plant);
        q.ParamByName("NO").SetAsInteger(order_number);
        q.ParamByName("RD").SetAsDateTime(Now_);
        q.ParamByName("Q").SetAsFloat(qnt_prod);
        q.ExecSQL();
    }
    static int Requests() { return static_cast<int>(Real("select count(*) from ZU_SHD_TEMP where SDT_DISPATCHER <> 9")); }

    TDb_Env env;
    TMessage_Capture messages;
    // The clock is fixed, so Time_Stamp_Number yields the same stamp in a test as in the run it
    // checks.
    TManual_Clock clock{Now_};
    int saved_mode_ = 0;
    bool saved_sim_ = false;
};

TEST_F(LoadAssignment, RequestIsWrittenOnlyWhenPlantAndOrderNeedIt)
{
    struct TCase {
        const char* name;
        double remaining = 12;
        double rate = 400;
        double plant_pending = 0;  // other orders' loads at the plant
        double order_pending = 0;  // this order's loads asked of another plant
        int want_requests = 1;
        double want_qnt = 10;
    };
    // Capacity is a quarter of the hourly rate: at 100 it is 25, so 24 pending lets a load through
    // and 25 does not. A rate of 99.7 would give 24.925, less than the 24.95 pending; only rounded
    // up to 100 does it leave room. A truck of 10 is used only if at least 10 remain, so 9.5 gets
    // nothing.
    const std::vector<TCase> cases = {
        {.name = "remaining 12 fills the truck of 10"},
        {.name = "remaining 5.5 passes the truck over", .remaining = 5.5, .want_requests = 0},
        {.name = "plant above capacity", .rate = 100, .plant_pending = 30, .want_requests = 0},
        {.name = "plant at capacity", .rate = 100, .plant_pending = 25, .want_requests = 0},
        {.name = "plant just below capacity", .rate = 100, .plant_pending = 24},
        {.name = "capacity of a rate rounded up", .rate = 99.7, .plant_pending = 24.95},
        {.name = "order pending equals remaining", .order_pending = 12, .want_requests = 0},
        {.name = "remaining 10 still fills the truck", .remaining = 10},
        {.name = "remaining 9.5 does not", .remaining = 9.5, .want_requests = 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql("delete from ZU_SHD_TEMP");
        Exec_Sql("delete from ZU_ORDERS");
        Exec_Sql("delete from ZU_ACTIVE_ORDER");
        Set_Rate(c.rate);
        Add_Order({.remaining = c.remaining});
        // Order 99 loads at plant 5, so this weighs on the plant and not on the tested order.
        if (c.plant_pending > 0) Add_Pending(1, Plant, 99, c.plant_pending);
        // Here it is the other way round: order 40 itself, asked of plant 6, uses up the order's
        // remaining quantity but not plant 5's capacity.
        if (c.order_pending > 0) Add_Pending(2, 6, Order, c.order_pending);

        // Created after the case is set up, so that it counts only the transactions of the run.
        const TCommit_Counter commits(env);
        Auto_Assign_Loads(Disp);

        // A write transaction per request, none without.
        EXPECT_EQ(commits.Count(), c.want_requests);
        ASSERT_EQ(Requests(), c.want_requests);
        if (c.want_requests == 0) continue;
        // The load is the truck's net 10, not the remaining 12. With equal items the order
        // quantity needs no conversion and is the same.
        EXPECT_DOUBLE_EQ(Real("select SDT_QNT_PROD from ZU_SHD_TEMP where SDT_DISPATCHER = 1"), c.want_qnt);
        EXPECT_DOUBLE_EQ(Real("select SDT_QNT from ZU_SHD_TEMP where SDT_DISPATCHER = 1"), c.want_qnt);
    }
}

TEST_F(LoadAssignment, RequestCarriesOrderTruckAndSchedule)
{
    Add_Order({});
    Auto_Assign_Loads(Disp);

    TDRXQVQuery q;
    q.SQL.SetText("select * from ZU_SHD_TEMP where SDT_DISPATCHER = 1");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // The request's key date is a stamp number taken from the clock, not a date value.
    EXPECT_EQ(q.FieldByName("SDT_DATE").AsInteger(), Time_Stamp_Number(1000000, Now_));
    EXPECT_EQ(q.FieldByName("SDT_REQ_PLANT").AsInteger(), Plant);
    EXPECT_EQ(q.FieldByName("SDT_RET_PLANT_NUM").AsInteger(), Plant);
    EXPECT_EQ(q.FieldByName("SDT_SHD_CREATED").AsString(), "T");
    EXPECT_EQ(q.FieldByName("SDT_STATUS").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("SDT_PHYSICAL_NUM").AsInteger(), 0);
    // The dispatcher's number is stored negated as the employee code.
    EXPECT_EQ(q.FieldByName("SDT_DISP_EMP_CODE").AsInteger(), -Disp);
    EXPECT_EQ(q.FieldByName("SDT_ORDER_NO").AsInteger(), Order);
    EXPECT_EQ(q.FieldByName("SDT_TRUCK_ID").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("SDT_TRUCK_NO").AsString(), "33");
    EXPECT_EQ(q.FieldByName("SDT_DRIVER_CODE").AsInteger(), 12);
    EXPECT_EQ(q.FieldByName("SDT_DRIVER_NAME").AsString(), "Dan");
    EXPECT_EQ(q.FieldByName("SDT_TRANSPORTER").AsInteger(), 77);
    EXPECT_EQ(q.FieldByName("SDT_TRANSPORT").AsString(), "T");
    // This is the time at which Add_Order puts the next supply request; arrival and start of
    // pouring match the order's requested time instead. The tolerance of 1e-9 days is below a
    // tenth of a millisecond.
    EXPECT_NEAR(q.FieldByName("SDT_REQ_DATE").AsDateTime(), Now_ - Minute, 1e-9);
    EXPECT_NEAR(q.FieldByName("SDT_SCHDLD_ON_SITE").AsDateTime(), Now_ + 30 * Minute, 1e-9);
    EXPECT_NEAR(q.FieldByName("SDT_SCHDLD_START_POUR").AsDateTime(), Now_ + 30 * Minute, 1e-9);
    const TDateTime end_pour = q.FieldByName("SDT_SCHDLD_END_POUR").AsDateTime();
    const TDateTime leave_site = q.FieldByName("SDT_SCHDLD_LEAVE_SITE").AsDateTime();
    // Only the sequence is checked here: pouring ends, the truck leaves the site, then it returns.
    // Equal times are accepted.
    EXPECT_LE(leave_site, q.FieldByName("SDT_SCHDLD_RETURN").AsDateTime());
    EXPECT_LE(end_pour, leave_site);
}

TEST_F(LoadAssignment, SmallerPriorityIsServedFirstAndStampsFollowOn)
{
    // The order with the larger priority number is added first, so insertion order cannot produce
    // the expected result.
    Add_Order({.number = 41, .calc_priority = 200});
    Add_Order({.number = 42, .calc_priority = 100});

    Auto_Assign_Loads(Disp);  // one truck: the second order finds it booked
    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(Real("select SDT_ORDER_NO from ZU_SHD_TEMP"), 42);

    Exec_Sql("delete from ZU_SHD_TEMP");
    // Truck 3 has been back for an hour and truck 4 for half an hour. The truck that waited longer
    // goes to the order served first, so 42 gets truck 3 at stamp s and 41 follows at s + 1.
    Add_Truck(4, 10, Disp, Now_ - 30 * Minute);
    Auto_Assign_Loads(Disp);
    const int s = Time_Stamp_Number(1000000, Now_);
    EXPECT_EQ(Real("select SDT_ORDER_NO from ZU_SHD_TEMP where SDT_DATE = " + QString::number(s)), 42);
    EXPECT_EQ(Real("select SDT_TRUCK_ID from ZU_SHD_TEMP where SDT_DATE = " + QString::number(s)), 3);
    EXPECT_EQ(Real("select SDT_ORDER_NO from ZU_SHD_TEMP where SDT_DATE = " + QString::number(s + 1)), 41);
}

TEST_F(LoadAssignment, DifferentItemsConvertTheLoadToOrderQuantity)
{
    // The load of 6 counts in production quantity. With 10 ordered for 8 produced, the order
    // quantity is 6 * 10 / 8 = 7.5.
    Exec_Sql("update ZU_TRUCKS set TRU_NET_QNT = 6");
    Add_Order({.item = "A", .prod_item = "B", .qnt = 10, .prod_qty = 8});
    Auto_Assign_Loads(Disp);
    EXPECT_DOUBLE_EQ(Real("select SDT_QNT from ZU_SHD_TEMP"), 7.5);
    EXPECT_DOUBLE_EQ(Real("select SDT_QNT_PROD from ZU_SHD_TEMP"), 6.0);
}

TEST_F(LoadAssignment, OrderAdditionsBecomeRequestAdditions)
{
    Add_Order({});
    // Three additions belong to order 40. The fourth belongs to order 41 and must not be copied.
    Exec_Sql("insert into ZU_ORD_ADDITION (CORA_PLANT, CORA_NUMBER, CORA_CODE, CORA_QNT, CORA_ITEM, CORA_EXPLAIN) values "
         "(5, 40, 1, 1.5, 'P1', 'pump'), (5, 40, 2, 2, 'P2', ''), (5, 40, 3, 3, 'P3', 'x'), (5, 41, 4, 9, 'P4', '')");
    Auto_Assign_Loads(Disp);

    const int s = Time_Stamp_Number(1000000, Now_);
    TDRXQVQuery q;
    q.SQL.SetText("select * from ZU_SHDT_ADDITION order by SDAT_CODE");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    for (q.First(); !q.Eof(); q.Next()) {
        EXPECT_EQ(q.FieldByName("SDAT_DISPATCHER").AsInteger(), Disp);
        // The additions carry the dispatcher and stamp of their request, which is what links them
        // to it.
        EXPECT_EQ(q.FieldByName("SDAT_DATETIME").AsInteger(), s);
        EXPECT_EQ(q.FieldByName("SDAT_TYPE").AsString(), "C");
        EXPECT_EQ(q.FieldByName("SDAT_MANUAL").AsInteger(), 0);
    }
    // The loop left the cursor at the end, so it has to go back before the first addition is read.
    q.First();
    EXPECT_EQ(q.FieldByName("SDAT_ITEM").AsString(), "P1");
    EXPECT_DOUBLE_EQ(q.FieldByName("SDAT_QNT").AsFloat(), 1.5);
    EXPECT_EQ(q.FieldByName("SDAT_EXPLAIN").AsString(), "pump");
}

TEST_F(LoadAssignment, SpacingMovesTheActiveOrderOnAndNoSpacingKeepsIt)
{
    struct TCase {
        int freq;
        bool moved;
    };
    for (const TCase c : {TCase{.freq = 0, .moved = false}, TCase{.freq = 20, .moved = true}}) {
        SCOPED_TRACE(c.freq);
        // Deleting the request also frees truck 3 for the second case, and the active row is built
        // anew because a run may move its times.
        Exec_Sql("delete from ZU_SHD_TEMP");
        Exec_Sql("delete from ZU_ORDERS");
        Exec_Sql("delete from ZU_ACTIVE_ORDER");
        Add_Order({.freq = c.freq});
        Auto_Assign_Loads(Disp);
        ASSERT_EQ(Requests(), 1);
        const double next_supply = Real("select ACO_NEXT_SUPP_REQ from ZU_ACTIVE_ORDER");
        const double last_supply = Real("select ACO_LAST_SUPP from ZU_ACTIVE_ORDER");
        if (c.moved) {
            // Spacing of 20 minutes from a minute before Now_ leads to 19 minutes after it. The
            // bound lies one minute lower, at 18, and no upper limit is checked.
            EXPECT_GT(next_supply, Now_ - Minute + 19 * Minute);
            EXPECT_NEAR(last_supply, Now_, 1e-9);
        } else {
            EXPECT_NEAR(next_supply, Now_ - Minute, 1e-9);
            EXPECT_NEAR(Real("select ACO_REQ_DATE from ZU_ACTIVE_ORDER"), Now_ + 30 * Minute, 1e-9);
            EXPECT_EQ(last_supply, 0);
        }
    }
}

TEST_F(LoadAssignment, OrderWithoutQuantityRatioIsReportedAndLaterDispatchersStillServed)
{
    // The items differ and the ordered quantity is 0, so no ratio can be formed to convert the
    // load.
    Add_Order({.number = 41, .item = "A", .prod_item = "B", .qnt = 0, .prod_qty = 8});
    Add_Order({.number = 42, .dispatcher = 2});
    // Dispatcher 2 has an order and a truck of its own. Its request shows that the trouble with
    // order 41 does not end the work for those who come later.
    Add_Truck(4, 10, 2);

    // As the scheduler runs the dispatcher job: one dispatcher after the other.
    for (int d : {1, 2}) Auto_Assign_Loads(d);

    EXPECT_EQ(Real("select count(*) from ZU_SHD_TEMP where SDT_ORDER_NO = 41"), 0);
    EXPECT_EQ(Real("select SDT_TRUCK_ID from ZU_SHD_TEMP where SDT_ORDER_NO = 42"), 4);
    const QStringList errors = env.Error_Log();
    // The log names the order as plant/number, and the order must be reported just once.
    ASSERT_EQ(errors.filter("5/41").size(), 1) << errors.join("\n").toStdString();

    // The same order with equal items is served.
    Exec_Sql("update ZU_ORDERS set COR_PROD_ITEM = 'A' where COR_NUMBER = 41");
    // The quantity is still 0. With equal items no ratio is needed, so truck 3, still free, now
    // serves the order.
    Auto_Assign_Loads(1);
    EXPECT_EQ(Real("select count(*) from ZU_SHD_TEMP where SDT_ORDER_NO = 41"), 1);
}

TEST_F(LoadAssignment, ScheduledModeFallsBackToDedicatedTruckWhenThePlannedOneIsNotFree)
{
    Add_Order({.mode = "S"});
    // Truck 4 came back later than truck 3, so waiting time would favour truck 3. It can win only
    // through the order written into its work plan by the next statement.
    Add_Truck(4, 10, Disp, Now_ - 30 * Minute);
    Exec_Sql("update ZU_TRC_WORK_PLAN set TWP_ORDER_PLANT = 5, TWP_ORDER_NUMBER = 40 where TWP_TRUCK_ID = 4");
    // The planned truck 9 has no work plan row and cannot be used. The plants 6 and 8 of the
    // scheduled load still apply to the truck that replaces it.
    Exec_Sql("insert into ZU_SCHDLD_LOAD_REQ (SLR_ORDER_PLANT, SLR_ORDER_NUM, SLR_REC_ID, SLR_SPACING_TO_NEXT, "
         "SLR_SCHDLD_PLANT, SLR_SCHDLD_RET_PLANT, SLR_SCHDLD_TRUCK_ID) values (5, 40, 1, 0, 6, 8, 9)");

    Auto_Assign_Loads(Disp);

    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(Real("select SDT_TRUCK_ID from ZU_SHD_TEMP"), 4);
    EXPECT_EQ(Real("select SDT_REQ_PLANT from ZU_SHD_TEMP"), 6);
    EXPECT_EQ(Real("select SDT_RET_PLANT_NUM from ZU_SHD_TEMP"), 8);
}

// The dispatcher job as the scheduler runs it: an order withdrawn by the office before the run
// (its active row waiting or active) or a withdrawn active row gets no load request.
TEST_F(LoadAssignment, WithdrawnOrdersGetNoRequestInTheDispatcherJob)
{
    struct TCase {
        const char* name;
        QString cor_active;
        QString aco_active;
        int want_requests;
    };
    // An active row marked "F" is only waiting and still leads to a request, while "C" rules it
    // out. The order's own "F" rules it out whatever its active row says.
    const std::vector<TCase> cases = {
        {.name = "active order of an active order row", .cor_active = "T", .aco_active = "T", .want_requests = 1},
        {.name = "waiting row of an active order", .cor_active = "T", .aco_active = "F", .want_requests = 1},
        {.name = "order withdrawn, row active", .cor_active = "F", .aco_active = "T", .want_requests = 0},
        {.name = "order withdrawn, row waiting", .cor_active = "F", .aco_active = "F", .want_requests = 0},
        {.name = "row withdrawn", .cor_active = "T", .aco_active = "C", .want_requests = 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql("delete from ZU_SHD_TEMP");
        Exec_Sql("delete from ZU_ORDERS");
        Exec_Sql("delete from ZU_ACTIVE_ORDER");
        Add_Order({.cor_active = c.cor_active, .aco_active = c.aco_active});

        // This calls the dispatcher job itself, unlike the tests that call Auto_Assign_Loads
        // directly, because the rule has to hold for the whole job.
        dispatcher_timer_oper(Disp, true);

        EXPECT_EQ(Requests(), c.want_requests);
    }
}

// Two orders whose next scheduled load plans truck 3: the first takes it, the second finds it
// booked in this run; in the next run the pending request keeps it from both.
TEST_F(LoadAssignment, ScheduledModeRequestsAPlannedTruckOnce)
{
    for (int number : {41, 42}) {
        // The priority equals the order number, so 41 is served before 42 and takes the truck.
        Add_Order({.number = number, .mode = "S", .calc_priority = number});
        Exec_Sql(QString("insert into ZU_SCHDLD_LOAD_REQ (SLR_ORDER_PLANT, SLR_ORDER_NUM, SLR_REC_ID, "
                         "SLR_SPACING_TO_NEXT, SLR_SCHDLD_PLANT, SLR_SCHDLD_RET_PLANT, SLR_SCHDLD_TRUCK_ID) "
                         "values (5, %1, 1, 0, 5, 5, 3)")
                     .arg(number));
    }

    Auto_Assign_Loads(Disp);
    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(Real("select SDT_ORDER_NO from ZU_SHD_TEMP where SDT_TRUCK_ID = 3"), 41);

    // The request of the first run is still in the table, so the count staying at 1 means that
    // neither order got the truck again.
    Auto_Assign_Loads(Disp);
    EXPECT_EQ(Requests(), 1) << "booked by the request of the run before";

    // A truck without a number is free by Truck_Is_Free: only this run's booking holds it.
    Exec_Sql("update ZU_TRUCKS set TRU_NO = '' where TRU_ID = 3");
    // With the old request gone, nothing from earlier runs holds the truck. Two orders still
    // compete for it within one run, and only one may get it.
    Exec_Sql("delete from ZU_SHD_TEMP");
    Auto_Assign_Loads(Disp);
    EXPECT_EQ(Requests(), 1) << "a truck without a number";
}

// Trucks 3 (no GPS code) and 4 (GPS code 7) at status 1 past their expected time, each with
// its ticket; the cycle 1 -> 2.
TEST_F(LoadAssignment, OverdueTrucksAdvanceByTrackingMode)
{
    // Kind 71 defines where the status fields sit in DATA, and the keys given to Pack below are
    // those start positions. Each truck also needs its ticket, 503 or 504, at status 1.
    env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3230, 'TRAN TABLE', 71);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (71, 1, 'NEXT_STATUS', 1, 1, 4), (71, 2, 'EXPECTED_TIME_TO_END', 1, 5, 6),
  (71, 3, 'EXPECTED_TIME_CALC_METHOD', 1, 11, 6), (71, 4, 'SHIP_DOCK_STATUS', 1, 17, 2),
  (71, 5, 'RETURNED_TO_PLANT', 8, 19, 1);
insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_PHIS_PLANT, SHD_STATUS) values (5, 503, 5, 1), (5, 504, 5, 1);
)");
    // Status 1 leads to 2 and status 2 to 3. Both have an expected time of 0.
    for (int line : {1, 2})
        Insert_Code_Line(3230, line, "status",
                         Pack({{1, QString::number(line == 1 ? 2 : 3)}, {5, "0"}, {11, "0"}, {17, "2"}, {19, "F"}}));
    // SetUp has already given truck 3 a work plan row at status 0. It is removed so that the
    // insert below can place the truck at status 1.
    Exec_Sql("delete from ZU_TRC_WORK_PLAN");
    Add_Truck(4, 10, Disp, Now_, 1, 7);
    Exec_Sql("insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_DISPATCHER, TWP_PLANT, "
         "TWP_GPS_CODE, TWP_NEXT_STATUS_TIME, TWP_SD_PLANT, TWP_SD_NUMBER) values (3, 0, 1, 1, 5, 0, 0, 5, 503)");

    struct TCase {
        int mode;
        int want_3, want_4;
    };
    // Mode 0 advances neither truck and mode 1 advances both. Mode 2 advances truck 3 and leaves
    // truck 4, which has a GPS code, where it is.
    const std::vector<TCase> cases = {
        {.mode = 0, .want_3 = 1, .want_4 = 1},
        {.mode = 1, .want_3 = 2, .want_4 = 2},
        {.mode = 2, .want_3 = 2, .want_4 = 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The case before may have advanced the trucks, so status and expected time are set back
        // for both.
        Exec_Sql("update ZU_TRC_WORK_PLAN set TWP_STATUS = 1");
        // The fixed format with eight decimals is needed. The default of six significant digits
        // would round 46000.4993 to 46000.5, which is Now_ itself, and the trucks would no longer
        // be a minute late.
        Exec_Sql("update ZU_TRC_WORK_PLAN set TWP_NEXT_STATUS_TIME = " + QString::number(Now_ - Minute, 'f', 8));
        Truck_Tracking_Mode = c.mode;
        Advance_Overdue_Trucks(Disp);
        EXPECT_EQ(Real("select TWP_STATUS from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = 3"), c.want_3);
        EXPECT_EQ(Real("select TWP_STATUS from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = 4"), c.want_4);
    }
}

// The dispatcher's stamps may be taken already: by a run within the same tick of the stamp
// clock, or by rows left behind. Each request then gets the next unused one.
TEST_F(LoadAssignment, StampsTakenByTheDispatcherAreSkipped)
{
    const int s = Time_Stamp_Number(1000000, Now_);
    struct TCase {
        const char* name;
        bool earlier_run = false;
        bool addition_left = false;   // an addition row of dispatcher 1 at s
        bool other_dispatcher = false;  // a request of dispatcher 9 at s
        int want_stamp;
    };
    // A stamp counts as taken if the dispatcher has a request or an addition row at it. The same
    // stamp under dispatcher 9 does not count, so that case keeps s.
    const std::vector<TCase> cases = {
        {.name = "second run in the same tick", .earlier_run = true, .want_stamp = s + 1},
        {.name = "addition row left at the stamp", .addition_left = true, .want_stamp = s + 1},
        {.name = "another dispatcher's stamp is no conflict", .other_dispatcher = true, .want_stamp = s},
    };
    Add_Truck(4, 10, Disp, Now_ - 30 * Minute);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql("delete from ZU_SHD_TEMP");
        Exec_Sql("delete from ZU_SHDT_ADDITION");
        Exec_Sql("delete from ZU_ORD_ADDITION");
        Exec_Sql("delete from ZU_ORDERS");
        Exec_Sql("delete from ZU_ACTIVE_ORDER");
        // Remaining 30 and two trucks of 10 leave both quantity and a truck over after one
        // request, so the run after an earlier one still has something to assign.
        Add_Order({.remaining = 30});
        // The order's addition makes the run write to the addition table too, where a row left at
        // s would share the new row's dispatcher, stamp and code.
        Exec_Sql("insert into ZU_ORD_ADDITION (CORA_PLANT, CORA_NUMBER, CORA_CODE, CORA_QNT, CORA_ITEM) "
             "values (5, 40, 1, 1, 'P1')");
        if (c.earlier_run) Auto_Assign_Loads(Disp);
        if (c.addition_left)
            Exec_Sql("insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_CODE) values (1, " +
                 QString::number(s) + ", 1)");
        // Plant 6 and order 99 keep this ticket from touching the capacity of plant 5 or the
        // remaining quantity of order 40.
        if (c.other_dispatcher) Add_Pending(s, 6, 99, 1);

        EXPECT_NO_THROW(Auto_Assign_Loads(Disp));

        EXPECT_EQ(Real("select count(*) from ZU_SHD_TEMP where SDT_DISPATCHER = 1 and SDT_DATE = " +
                       QString::number(c.want_stamp)),
                  1);
        // The addition must have moved to the same stamp as its request. A leftover row stands at
        // s, so it is not counted at s + 1.
        EXPECT_EQ(Real("select count(*) from ZU_SHDT_ADDITION where SDAT_DISPATCHER = 1 and SDAT_DATETIME = " +
                       QString::number(c.want_stamp)),
                  1);
    }
}

}  // namespace
