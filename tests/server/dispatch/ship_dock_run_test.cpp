/*
 * Tests do_shd, the run that turns finished temporary rows into tickets, books them on the order,
 * the customer and the truck, and then starts the trip and prints. A test seeds an SQLite file
 * through the fixture's helpers, calls do_shd once or more, and checks the tables, two logs and
 * what the hooks or the fake tracking client recorded. Pricing and printing are hooks, so a test
 * can make either step fail at a chosen ticket. Failures are remembered from one run to the next,
 * and caches, settings and hooks are global, so SetUp and TearDown must both reset them.
 */
#include "server/dispatch/ship_dock_run.h"

#include "server/dispatch/dispatch_settings.h"
#include "server/dispatch/ship_dock_services.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"
#include "server/trucks/status_schedule.h"
#include "server/trucks/trck_client.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <vector>

namespace {

// The SQL text in the helpers and tests also spells out 5, 7 and 100, so changing one of these
// constants means changing those literals too.
constexpr int Dispatcher = 7;
constexpr int Plant = 5;
constexpr int Order = 40;
constexpr int Customer = 100;
// Date-times count days, so .25 is six in the morning. The manual clock starts here, which lets a
// test compare a stored time with T0 exactly.
constexpr TDateTime T0 = 46000.25;

// One temporary ticket; the defaults are a finished load of 8 for order 40 without a truck.
struct TTemp_Row {
    // Written to SDT_DATE. Together with the dispatcher it links the row to its additions and mix
    // components, so rows that live side by side need different stamps.
    int stamp = 1000;
    // 0 stands for a load that is not finished: the run does not build it, and it can go stale.
    // Any row that is to become a ticket needs its own number here.
    int number = 501;
    const char* created = "F";
    // Counted back from T0, not from the current clock: a row with 2 is 26 hours old once a test
    // has moved the clock to T0 + 1.
    double age_hours = 1;
    int physical = 0;
    int order = Order;
    double qnt = 8;
    double qnt_prod = 8;
    int truck = 0;
    int transporter = 0;
    int terminal = 0;
    double fixed_price = 0;  // SDT_FIXED_PRICE 'T' with this unit price; 0: none
    const char* item_prod = "B30";
    int site = 0;
    int destination = 0;
    int external = 0;
    // A fraction of a day: 0.01 is 14.4 minutes after T0, and 0.03 below is 43.2 minutes.
    double leave = 0.01;    // SDT_SCHDLD_LEAVE_PLANT - T0, days
    double on_site = 0.03;  // SDT_SCHDLD_ON_SITE - T0, days
};

// Counts the tickets as another connection sees them.
class TFake_Client : public TTrck_Client {
public:
    explicit TFake_Client(const QString& db_file) : db_file_(db_file) {}
    // Opens a connection of its own to the database file, because the run's connection would also
    // see its uncommitted rows. A count of 1 therefore shows that the ticket was committed before
    // this call.
    void start_trip(int plant, int number, bool new_trip) override
    {
        // Stays -1 when the open or the query fails, which a test can tell from 0, no committed
        // row.
        int seen = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fake_client"));
            db.setDatabaseName(db_file_);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("select count(*) from ZU_SHIP_DOCK where SHD_PLANT = %1 and SHD_NUMBER = %2")
                               .arg(plant).arg(number)) &&
                    q.next())
                    seen = q.value(0).toInt();
            }
        }
        // Qt wants no QSqlDatabase or QSqlQuery of a connection left when it is removed; the inner
        // block has destroyed both by now. Removing it also frees the name for the next call.
        QSqlDatabase::removeDatabase(QStringLiteral("fake_client"));
        calls.push_back({plant, number, new_trip, seen});
    }
    void remove_truck_2_truck_server(int) override {}
    struct TCall {
        int plant, number;
        bool new_trip;
        int seen;  // the ticket rows committed at the call
    };
    std::vector<TCall> calls;

private:
    QString db_file_;
};

// Fixture with plant 5, customer 100, item B30, two printer terminals and a tax code of zero. It
// adds no order and no temporary row, so a test states the ones it depends on.
class ShipDockRun : public ::testing::Test {
protected:
    // The caches, the status schedule and the remembered failures outlive a test, so they are
    // cleared before anything is read from the new database. The four settings are saved before
    // the first of them is changed.
    void SetUp() override
    {
        Reset_Code_Table_Caches();
        Status_Schedule.reset();
        Forget_Ticket_Run_Failures();
        saved_tracking_ = Truck_Tracking_Mode;
        saved_status_ = Truck_Status_On_New_Ticket;
        saved_mode_ = Value_Err_Msg_Mode;
        saved_size_ = Avarage_Truck_Size;
        Value_Err_Msg_Mode = 1;
        // Sends the run's messages to a file in the test's own directory, where Messages() reads
        // them back.
        Put_INI(QStringLiteral("GENERAL"), QStringLiteral("LOG_GRNT"), env.Path(QStringLiteral("GRNT.LOG")));
        // The fields of kind 20 follow each other without gaps: 1 + 4 = 5, 5 + 7 = 12, and so on
        // to 78. The Pack call below uses the same starts as its keys, so both must change
        // together; its "FFFFFF" at 73 fills the six one-character flags 73 to 78.
        env.Exec_Raw(R"(
insert into ZU_BR_PL (B_P_NUM, B_P_CLEAN_OUT_TIME) values (5, 0);
insert into ZU_ITEMS (ITEM_CODE, ITM_TAX_CODE) values ('B30', 0);
insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CUSTOMER, CUSTOMERS_STATUS, INTERNAL_EXTERNAL, DEBIT_SHIPING_DOCUMENTS)
  values (100, 'T', 0, 'F', 0);
insert into ZU_BATCH_TERMINALS (BTT_PLANT, BTT_NUMBER, BTT_SHD_PRINTER) values (5, 0, 'PRN_T0'), (5, 3, 'PRN_T3');
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (2, 'TRAN TABLE', 20);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (20, 1, 'ITEMS_TAX_TABLE', 1, 1, 4), (20, 2, 'RATE', 1, 5, 7), (20, 3, 'RATE1', 1, 12, 7),
  (20, 4, 'RATE2', 1, 19, 7), (20, 5, 'RATE3', 1, 26, 7), (20, 6, 'TAX_DESC', 4, 33, 10),
  (20, 7, 'TAX_DESC1', 4, 43, 10), (20, 8, 'TAX_DESC2', 4, 53, 10), (20, 9, 'TAX_DESC3', 4, 63, 10),
  (20, 10, 'TAX1_OVER_TAX', 8, 73, 1), (20, 11, 'TAX2_OVER_TAX', 8, 74, 1), (20, 12, 'TAX2_OVER_TAX1', 9, 75, 1),
  (20, 13, 'TAX3_OVER_TAX', 13, 76, 1), (20, 14, 'TAX3_OVER_TAX1', 13, 77, 1), (20, 15, 'TAX3_OVER_TAX2', 13, 78, 1);
)");
        // Tax code 0 without tax.
        Insert_Code_Line(2, 0, "none", Pack({{1, "0"}, {5, "0"}, {12, "0"}, {19, "0"}, {26, "0"}, {33, "NONE"}, {73, "FFFFFF"}}));
        Install_Pricing();
        // The hook holds a pointer to this fixture, so it must not outlive the test; TearDown
        // clears it.
        Set_Print_Ship_Dock_Hook([this](const TPrint_Ship_Dock_Request& r) { printed.push_back(r); });
    }
    // Runs after a failed ASSERT as well, so a test may leave its own hooks, settings and
    // remembered failures behind. The caches are reset again because they may hold rows of a
    // database that is about to go.
    void TearDown() override
    {
        Set_Calc_Ship_Dock_Hook({});
        Set_Print_Ship_Dock_Hook({});
        Truck_Tracking_Mode = saved_tracking_;
        Truck_Status_On_New_Ticket = saved_status_;
        Value_Err_Msg_Mode = saved_mode_;
        Avarage_Truck_Size = saved_size_;
        Forget_Ticket_Run_Failures();
        Status_Schedule.reset();
        Reset_Code_Table_Caches();
    }

    // A price of 100.00 on every ticket.
    static void Install_Pricing()
    {
        // Stores hundredths: 10000 is 100.00, and with the zero tax line the customer's debit
        // grows by 100 for a ticket. The update goes through the run's own connection, so it is
        // taken back with the ticket if a later step fails.
        Set_Calc_Ship_Dock_Hook([](int plant, int number, bool) {
            Exec_Sql(QStringLiteral("update ZU_SHIP_DOCK set SHD_ITEM_PRICE = 10000 where SHD_PLANT = %1 and "
                                "SHD_NUMBER = %2")
                     .arg(plant).arg(number));
        });
    }
    static QVariant Value(const QString& sql) { return Sql_Value(sql); }
    static int Count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        return Value(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
    }

    // Writes one row as the dispatcher would leave it. Plant 5, customer 100, truck number '33'
    // and the remark are fixed in the text; what the tests vary is bound as parameters.
    void Add_Temp(const TTemp_Row& r) const
    {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral(
            "insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_SHD_PLANT, SDT_SHD_NUM, SDT_SHD_CREATED, "
            "SDT_REQ_DATE, SDT_PHYSICAL_NUM, SDT_REQ_PLANT, SDT_ORDER_PLANT, SDT_ORDER_NO, SDT_CUST_CODE, "
            "SDT_WALKIN_CUST_BR, SDT_ITEM, SDT_ITEM_PROD, SDT_QNT, SDT_QNT_PROD, SDT_TRUCK_ID, SDT_TRUCK_NO, "
            "SDT_TRANSPORTER, SDT_REQ_BATCH_TERMINAL, SDT_RET_PLANT_NUM, SDT_SCHDLD_LEAVE_PLANT, "
            "SDT_SCHDLD_ON_SITE, SDT_REMARK, SDT_FIXED_PRICE, SDT_TRIM_WATER, SDT_SITE, SDT_DEST_NUM, "
            "SDT_EXTERNAL_SUPP) values (:D, :S, 5, :N, :C, :RD, :PH, 5, 5, :O, 100, 0, 'B30', :IP, :Q, :QP, :TR, "
            "'33', :TP, :BT, 5, :LP, :OS, 'call first', :FP, :TW, :SI, :DN, :EX)"));
        q.ParamByName("D").SetAsInteger(Dispatcher);
        q.ParamByName("S").SetAsInteger(r.stamp);
        q.ParamByName("N").SetAsInteger(r.number);
        q.ParamByName("C").SetAsString(QString::fromLatin1(r.created));
        // Hours become days: an age of 25 gives T0 - 1.04, just past the one-day limit of the
        // clean-up, and 23 gives T0 - 0.96, just inside it.
        q.ParamByName("RD").SetAsDateTime(T0 - r.age_hours / 24);
        q.ParamByName("PH").SetAsInteger(r.physical);
        q.ParamByName("O").SetAsInteger(r.order);
        q.ParamByName("Q").SetAsFloat(r.qnt);
        q.ParamByName("QP").SetAsFloat(r.qnt_prod);
        q.ParamByName("TR").SetAsInteger(r.truck);
        q.ParamByName("TP").SetAsInteger(r.transporter);
        q.ParamByName("BT").SetAsInteger(r.terminal);
        q.ParamByName("LP").SetAsDateTime(T0 + r.leave);
        q.ParamByName("OS").SetAsDateTime(T0 + r.on_site);
        q.ParamByName("IP").SetAsString(QString::fromLatin1(r.item_prod));
        // The flag and the price go together: a price of 0 writes 'F', so such a row takes its
        // price from the pricing hook.
        q.ParamByName("FP").SetAsString(r.fixed_price > 0 ? "T" : "F");
        // SDT_TRIM_WATER carries the unit price when the flag is 'T'. Tests that change the price
        // of a waiting row therefore update this column.
        q.ParamByName("TW").SetAsFloat(r.fixed_price);
        q.ParamByName("SI").SetAsInteger(r.site);
        q.ParamByName("DN").SetAsInteger(r.destination);
        q.ParamByName("EX").SetAsInteger(r.external);
        q.ExecSQL();
    }
    // An addition and a mix component of the temporary ticket (stamp).
    void Add_Children(int stamp, int code, int manual) const
    {
        // Both statements share the dispatcher and the stamp. The mix component ignores code and
        // manual, so calling this twice for one stamp leaves two additions and two identical mix
        // rows.
        env.Exec_Raw(QStringLiteral("insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_CODE, SDAT_ITEM, "
                                    "SDAT_QNT, SDAT_MANUAL) values (%1, %2, %3, 'P1', 1, %4);"
                                    "insert into ZU_TEMP_MIX_COMP (MCT_PLANT_NO, MCT_DATETIME) values (%1, %2);")
                         .arg(Dispatcher).arg(stamp).arg(code).arg(manual));
    }
    // Adds the order and its active row. The load number starts at 2, so one built ticket makes it
    // 3, and the produced quantity starts equal to the supplied one. The two supply times start at
    // 1, a value no run at T0 would write, so a test can see whether they were touched.
    void Add_Order(double qnt, double supplied, const char* termination, double curr = 20) const
    {
        env.Exec_Raw(QStringLiteral("insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_REQ_PLANT, COR_QNT, COR_QNT_SUPP, "
                                    "COR_LOAD_NUM, COR_PROD_QTY_SUPP, COR_CURR_QNT, COR_WALKIN_BRANCH, COR_TERMINATION, "
                                    "COR_MAX_LOAD_SIZE, COR_FREQ, COR_PRIORITY, COR_STATUS, COR_ACTIVE, "
                                    "COR_UPDATE_CENTER, COR_CUST_CODE) values (5, %1, 5, %2, %3, 2, %3, %4, 0, '%5', "
                                    "10, 15, 3, 10, 'T', 'T', 100);"
                                    "insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_DISPATCHER, ACO_LAST_SUPP, "
                                    "ACO_NEXT_SUPP_REQ, ACO_ACTIVE) values (5, %1, 7, 1, 1, 'T');")
                         .arg(Order).arg(qnt).arg(supplied).arg(curr).arg(QString::fromLatin1(termination)));
    }
    static QVariant Order_Value(const QString& column)
    {
        return Value(QStringLiteral("select %1 from ZU_ORDERS where COR_PLANT = 5 and COR_NUMBER = %2").arg(column).arg(Order));
    }
    // Needs the row that Add_Order inserts together with the order.
    static QVariant Active_Value(const QString& column)
    {
        return Value(QStringLiteral("select %1 from ZU_ACTIVE_ORDER where ACO_PLANT = 5 and ACO_NUMBER = %2")
                         .arg(column).arg(Order));
    }
    // Looks at the number alone, which is enough as long as every ticket here belongs to plant 5.
    static int Tickets(int number) { return Count(QStringLiteral("ZU_SHIP_DOCK"), QStringLiteral("SHD_NUMBER = %1").arg(number)); }
    // Starts at 0 in SetUp, so the result is the sum of what the built tickets have charged.
    static double Debit()
    {
        return Value(QStringLiteral("select DEBIT_SHIPING_DOCUMENTS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 100"))
            .toDouble();
    }
    // Reads the run's message log. Failures go to a different place, which tests read with
    // env.Error_Log().
    QStringList Messages() const { return Log_Messages(env.Read_Lines(QStringLiteral("GRNT.LOG"))); }

    // Declared before the clock and the print list, so it is built first and destroyed last.
    TDb_Env env;
    TManual_Clock clock{T0};
    // Filled by the hook from SetUp, in print order. A test that installs its own print hook gets
    // nothing here.
    std::vector<TPrint_Ship_Dock_Request> printed;

private:
    int saved_tracking_ = 0;
    int saved_status_ = 0;
    int saved_mode_ = 0;
    double saved_size_ = 0;
};

// The limit is a day: the rows of 25 and 23 hours lie on either side of it. Stamp 1 is as old as
// stamp 2 and differs only in its physical number of -1, which keeps it.
TEST_F(ShipDockRun, StaleTemporaryTicketsAreRemovedUnlessTheirPhysicalNumberIsNegative)
{
    Add_Temp({.stamp = 1, .number = 0, .age_hours = 25, .physical = -1});
    Add_Temp({.stamp = 2, .number = 0, .age_hours = 25, .physical = 0});
    Add_Temp({.stamp = 3, .number = 0, .age_hours = 23, .physical = 0});
    // Finished by a plant that sends it late: built by the same run, no report.
    Add_Temp({.stamp = 4, .number = 504, .age_hours = 25, .order = 0});
    // Gives each row one automatic and one manual addition, and so two mix components.
    for (int stamp : {1, 2, 3}) {
        Add_Children(stamp, 1, 0);
        Add_Children(stamp, 2, 1);
    }
    do_shd(false, nullptr);

    EXPECT_EQ(Tickets(504), 1);
    // This row is as old as stamp 2 but has a number, so it leaves the table by being built, not
    // by the clean-up.
    EXPECT_EQ(Count("ZU_SHD_TEMP", "SDT_DATE = 4"), 0);
    EXPECT_EQ(env.Error_Log().filter("not built").size(), 0) << env.Error_Log().join('\n').toStdString();

    EXPECT_EQ(Count("ZU_SHD_TEMP", "SDT_DATE = 1"), 1);
    EXPECT_EQ(Count("ZU_SHD_TEMP", "SDT_DATE = 2"), 0);
    EXPECT_EQ(Count("ZU_SHD_TEMP", "SDT_DATE = 3"), 1);
    EXPECT_EQ(Count("ZU_SHDT_ADDITION", "SDAT_DATETIME = 1"), 2);
    // Only the automatic addition goes with the stale row; the manual one stays although its
    // ticket row is gone.
    EXPECT_EQ(Count("ZU_SHDT_ADDITION", "SDAT_DATETIME = 2"), 1);
    EXPECT_EQ(Count("ZU_SHDT_ADDITION", "SDAT_DATETIME = 2 and SDAT_MANUAL = 1"), 1);
    EXPECT_EQ(Count("ZU_SHDT_ADDITION", "SDAT_DATETIME = 3"), 2);
    EXPECT_EQ(Count("ZU_TEMP_MIX_COMP", "MCT_DATETIME = 1"), 2);
    EXPECT_EQ(Count("ZU_TEMP_MIX_COMP", "MCT_DATETIME = 2"), 0);
    EXPECT_EQ(Count("ZU_TEMP_MIX_COMP", "MCT_DATETIME = 3"), 2);
    const QStringList messages = Messages();
    // The message names plant and ticket number, and an unfinished row has number 0.
    EXPECT_TRUE(messages.contains("Remove: 5/0")) << messages.join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(messages.contains("Remove completed")) << messages.join(QLatin1Char(10)).toStdString();
}

// A row is taken when it has a number and is not yet marked created. Stamp 1 fails the first
// condition and stamp 2 the second, so only 503 becomes a ticket.
TEST_F(ShipDockRun, OnlyFinishedTemporaryTicketsAreBuilt)
{
    Add_Order(100, 0, "=");
    Add_Temp({.stamp = 1, .number = 0});
    Add_Temp({.stamp = 2, .number = 502, .created = "T"});
    Add_Temp({.stamp = 3, .number = 503});
    do_shd(false, nullptr);

    EXPECT_EQ(Count("ZU_SHIP_DOCK"), 1);
    EXPECT_EQ(Tickets(503), 1);
    // The two rows that were not taken stay as they were, waiting for a later run.
    EXPECT_EQ(Count("ZU_SHD_TEMP"), 2);
    EXPECT_EQ(Count("ZU_SHD_TEMP", "SDT_DATE = 3"), 0);
}

// The load reaches the ordered quantity exactly: 12 supplied + 8 = 20 ordered. The termination
// alone then decides whether the order closes, and '+' leaves it open.
TEST_F(ShipDockRun, OrderCompletesOnlyWithATerminationThatAllowsIt)
{
    struct Case {
        const char* termination;
        bool complete;
    };
    for (const Case& c : {Case{"=", true}, Case{">", true}, Case{"+", false}}) {
        SCOPED_TRACE(c.termination);
        // The three cases reuse ticket 501. With the old ticket left in place, the next case would
        // be handled as a number that already exists and the order would not be updated.
        env.Exec_Raw("delete from ZU_ORDERS; delete from ZU_ACTIVE_ORDER; delete from ZU_SHIP_DOCK;");
        Add_Order(20, 12, c.termination);
        Add_Temp({.number = 501, .qnt = 8, .qnt_prod = 8});
        Add_Children(1000, 1, 0);
        do_shd(false, nullptr);

        ASSERT_EQ(Tickets(501), 1);
        EXPECT_EQ(Order_Value("COR_STATUS").toInt(), c.complete ? 100 : 10);
        EXPECT_EQ(Order_Value("COR_ACTIVE").toString(), c.complete ? "F" : "T");
        EXPECT_EQ(Order_Value("COR_UPDATE_CENTER").toString(), c.complete ? "G" : "T");
        EXPECT_EQ(Active_Value("ACO_ACTIVE").toString(), c.complete ? "C" : "T");
        if (!c.complete) {
            EXPECT_DOUBLE_EQ(Active_Value("ACO_LAST_SUPP").toDouble(), T0);
        }
        // The totals move in the same way whether or not the order closes: 12 + 8 = 20 supplied,
        // load 2 + 1 = 3, and current quantity 20 - 8 = 12.
        EXPECT_DOUBLE_EQ(Order_Value("COR_QNT_SUPP").toDouble(), 20);
        EXPECT_EQ(Order_Value("COR_LOAD_NUM").toInt(), 3);
        EXPECT_DOUBLE_EQ(Order_Value("COR_PROD_QTY_SUPP").toDouble(), 20);
        EXPECT_DOUBLE_EQ(Order_Value("COR_CURR_QNT").toDouble(), 12);
        EXPECT_EQ(Count("ZU_SHD_TEMP"), 0);
        EXPECT_EQ(Count("ZU_SHDT_ADDITION"), 0);
        EXPECT_EQ(Count("ZU_TEMP_MIX_COMP"), 0);
    }
}

// 2 - 3 would be -1; the order keeps 0 instead.
TEST_F(ShipDockRun, CurrentQuantityOfTheOrderStopsAtZero)
{
    Add_Order(100, 0, "=", 2);
    Add_Temp({.qnt = 3, .qnt_prod = 3});
    do_shd(false, nullptr);
    EXPECT_DOUBLE_EQ(Order_Value("COR_CURR_QNT").toDouble(), 0);
}

// The next supply after a ticket of an order that goes on. Truck 3 cleans 120 s and nothing
// discharges, so it can leave 120 s from now; site 7 (destination 2) is 25 minutes from plant
// 5 and 30 from plant 6, the order's own plant. From the arrival on site (kind 3) the next load
// arrives one spacing later and leaves plant 6 its trip and the truck's clean time before; from
// now (kind 1) it arrives after the clean time, the trip and the spacing, and leaves one
// spacing from now. The spacing is COR_FREQ 15, or with COR_MAX_LOAD_SIZE 0 15 x the produced
// quantity / 10.
TEST_F(ShipDockRun, NextSupplyOfTheActiveOrderFollowsTheBaseAndTheSpacing)
{
    // Plant 6 gets a distance of its own because the cases move the order there. Its 30 minutes,
    // not the 25 of the loading plant, are what the expected times use.
    env.Exec_Raw(R"(
insert into ZU_BR_PL (B_P_NUM, B_P_CLEAN_OUT_TIME) values (6, 0);
insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_CLEAN_TIME) values (3, '33', 120);
insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER) values (0, 100, 7);
insert into ZU_SITE_DESTINATIONS (DEST_WALKIN_NUM, DEST_ACCOUNT_NUM, DEST_SITE_NUM, DEST_NUMBER) values (0, 100, 7, 2);
insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM, SID_TRIP_TIME,
  SID_TRIP_TIME_FROM_DEST) values (0, 100, 7, 2, 5, 25, 20), (0, 100, 7, 2, 6, 30, 20);
)");
    // The divisor for the spacing when the order has no maximum load size. TearDown puts the old
    // value back.
    Avarage_Truck_Size = 10;
    constexpr double On_Site = 0.03;  // days after now
    constexpr double On_Site_Secs = On_Site * Secs_Per_Day;
    struct Case {
        const char* name;
        // Offset from now in seconds, set around the 120 s the truck needs for cleaning: 121 and
        // 120 count as possible, 119 as too late.
        double leave_secs;  // SDT_SCHDLD_LEAVE_PLANT after now
        int external = 0;
        int max_load = 10;
        const char* item_prod = "B30";
        double want_arrival_secs;  // after now
        double want_supply_secs;
    };
    // With on site at 0.03 days = 2592 s, the first case arrives at 2592 + 900 = 3492 s and leaves
    // at 3492 - 1800 - 120 = 1572 s. At 119 s the base is now: arrival 120 + 1800 + 900 = 2820 s,
    // supply 900 s. An external supply keeps the on-site base even when late and drops the 120 s.
    // By quantity, item B30 gives 15 x 8 / 10 = 12 minutes, while B20 uses the produced 6 and
    // gives 9.
    const Case cases[] = {
        {.name = "can leave before the scheduled leave", .leave_secs = 121,
         .want_arrival_secs = On_Site_Secs + 15 * 60, .want_supply_secs = On_Site_Secs + 15 * 60 - 30 * 60 - 120},
        {.name = "can leave at the scheduled leave", .leave_secs = 120,
         .want_arrival_secs = On_Site_Secs + 15 * 60, .want_supply_secs = On_Site_Secs + 15 * 60 - 30 * 60 - 120},
        {.name = "cannot leave by the scheduled leave", .leave_secs = 119,
         .want_arrival_secs = 120 + 30 * 60 + 15 * 60, .want_supply_secs = 15 * 60},
        {.name = "external supply, late", .leave_secs = -600, .external = 1,
         .want_arrival_secs = On_Site_Secs + 15 * 60, .want_supply_secs = On_Site_Secs + 15 * 60 - 30 * 60},
        {.name = "spacing by the quantity", .leave_secs = 121, .max_load = 0,
         .want_arrival_secs = On_Site_Secs + 12 * 60, .want_supply_secs = On_Site_Secs + 12 * 60 - 30 * 60 - 120},
        {.name = "spacing by the quantity, from now", .leave_secs = 0, .max_load = 0,
         .want_arrival_secs = 120 + 30 * 60 + 12 * 60, .want_supply_secs = 12 * 60},
        {.name = "spacing by the produced quantity of another item", .leave_secs = 121, .max_load = 0,
         .item_prod = "B20", .want_arrival_secs = On_Site_Secs + 9 * 60,
         .want_supply_secs = On_Site_Secs + 9 * 60 - 30 * 60 - 120},
    };
    int number = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tickets of earlier cases stay in the table, which is why each case takes a new number.
        env.Exec_Raw("delete from ZU_ORDERS; delete from ZU_ACTIVE_ORDER; delete from ZU_SHD_REMARKS;");
        Add_Order(100, 0, "+");
        // Needs no condition, since the order just added is the only one.
        env.Exec_Raw(QStringLiteral("update ZU_ORDERS set COR_REQ_PLANT = 6, COR_MAX_LOAD_SIZE = %1").arg(c.max_load));
        ++number;
        // Ordered 8 and produced 6 differ on purpose, so the spacing shows which of the two was
        // used.
        Add_Temp({.stamp = number, .number = number, .qnt = 8, .qnt_prod = 6, .truck = 3, .item_prod = c.item_prod,
                  .site = 7, .destination = 2, .external = c.external, .leave = c.leave_secs / Secs_Per_Day,
                  .on_site = On_Site});
        do_shd(false, nullptr);

        ASSERT_EQ(Tickets(number), 1);
        // Compared in seconds with a small tolerance, because sums of day fractions do not come
        // out exactly in a double.
        EXPECT_NEAR((Active_Value("ACO_REQ_DATE").toDouble() - T0) * Secs_Per_Day, c.want_arrival_secs, 0.01);
        EXPECT_NEAR((Active_Value("ACO_NEXT_SUPP_REQ").toDouble() - T0) * Secs_Per_Day, c.want_supply_secs, 0.01);
        EXPECT_EQ(Active_Value("ACO_REQ_PLANT").toInt(), 6);
        EXPECT_DOUBLE_EQ(Active_Value("ACO_LAST_SUPP").toDouble(), T0);
    }
}

// 10003 and 3 lead to the same terminal, and a negative number falls back to terminal 0. Terminal
// 7 has no row, so the key is empty, but the ticket is still printed.
TEST_F(ShipDockRun, PrinterKeyIsTheOneOfTheRequestedBatchTerminal)
{
    struct Case {
        int terminal;
        const char* key;
    };
    const std::vector<Case> cases = {{10003, "PRN_T3"}, {3, "PRN_T3"}, {-5, "PRN_T0"}, {7, ""}};
    int number = 600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        // Keeps the size check below to the one ticket of this case.
        printed.clear();
        Add_Temp({.stamp = number, .number = number, .order = 0, .terminal = c.terminal});
        do_shd(false, nullptr);
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].Plant, Plant);
        EXPECT_EQ(printed[0].Number, number);
        EXPECT_EQ(printed[0].Printer_Key, QString::fromLatin1(c.key));
        EXPECT_TRUE(printed[0].Printer_Name.isEmpty());
        ++number;
    }
}

// A trip needs both mode 2 and a GPS code. Then the truck stays at the new ticket status 1 and the
// server is called; otherwise the status is stepped on to 2 and no call is made.
TEST_F(ShipDockRun, TripStartGoesToTheTrackingServerAfterTheCommitInsteadOfAStatusStep)
{
    // Cycle 1 -> 2 -> 1 of table 3230; a new ticket puts the truck at status 1.
    env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3230, 'TRAN TABLE', 71);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (71, 1, 'NEXT_STATUS', 1, 1, 4), (71, 2, 'EXPECTED_TIME_TO_END', 1, 5, 6),
  (71, 3, 'EXPECTED_TIME_CALC_METHOD', 1, 11, 6), (71, 4, 'SHIP_DOCK_STATUS', 1, 17, 2),
  (71, 5, 'RETURNED_TO_PLANT', 8, 19, 1);
insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (3, '33');
)");
    // The keys are the field starts 1, 5, 11, 17 and 19 defined above. NEXT_STATUS 2 is the value
    // that moves the truck on in the two cases without a trip.
    Insert_Code_Line(3230, 1, "loaded", Pack({{1, "2"}, {5, "0"}, {11, "0"}, {17, "1"}, {19, "F"}}));
    Insert_Code_Line(3230, 2, "on the way", Pack({{1, "1"}, {5, "0"}, {11, "0"}, {17, "3"}, {19, "F"}}));
    Truck_Status_On_New_Ticket = 1;
    struct Case {
        int mode;
        int gps;
        bool trip;
        int want_twp_status;
    };
    int number = 700;
    for (const Case& c : {Case{2, 12, true, 1}, Case{2, 0, false, 2}, Case{0, 12, false, 2}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", gps " << c.gps);
        Truck_Tracking_Mode = c.mode;
        // Puts the truck back to status 0 with 4 trips, so the expected 5 trips hold for each
        // case.
        env.Exec_Raw(QStringLiteral("delete from ZU_TRC_WORK_PLAN; insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, "
                                    "TWP_SERIAL, TWP_STATUS, TWP_TRIPS, TWP_GPS_CODE) values (3, 0, 0, 4, %1)")
                         .arg(c.gps));
        TFake_Client client(env.Db_File());
        Add_Temp({.stamp = number, .number = number, .order = 0, .truck = 3, .transporter = 4});
        do_shd(false, &client);

        ASSERT_EQ(Tickets(number), 1);
        if (c.trip) {
            ASSERT_EQ(client.calls.size(), 1u);
            EXPECT_EQ(client.calls[0].plant, Plant);
            EXPECT_EQ(client.calls[0].number, number);
            EXPECT_TRUE(client.calls[0].new_trip);
            // One row seen from the second connection: the ticket was already committed when the
            // trip started.
            EXPECT_EQ(client.calls[0].seen, 1);
        } else {
            EXPECT_TRUE(client.calls.empty());
        }
        EXPECT_EQ(Value("select TWP_STATUS from ZU_TRC_WORK_PLAN").toInt(), c.want_twp_status);
        // The trip count, the ticket number and the out-of-plant mark are written in all three
        // cases, with or without the tracking server.
        EXPECT_EQ(Value("select TWP_TRIPS from ZU_TRC_WORK_PLAN").toInt(), 5);
        EXPECT_EQ(Value("select TWP_SD_NUMBER from ZU_TRC_WORK_PLAN").toInt(), number);
        EXPECT_EQ(Value("select TWP_OUT_OF_PLANT from ZU_TRC_WORK_PLAN").toString(), "T");
        ++number;
    }
}

// Printing comes after the commit, so a failure there cannot take the ticket back: 801 stays
// built, its temporary row is gone, and 802 still gets its turn.
TEST_F(ShipDockRun, PrintFailureIsLoggedAndTheRunGoesOn)
{
    Set_Print_Ship_Dock_Hook([](const TPrint_Ship_Dock_Request& r) {
        if (r.Number == 801) throw EDrxError(QStringLiteral("no printer"));
    });
    Add_Temp({.stamp = 1, .number = 801, .order = 0});
    Add_Temp({.stamp = 2, .number = 802, .order = 0});
    do_shd(false, nullptr);

    EXPECT_EQ(Tickets(801), 1);
    EXPECT_EQ(Tickets(802), 1);
    EXPECT_EQ(Count("ZU_SHD_TEMP"), 0);
    const QString errors = env.Error_Log().join('\n');
    EXPECT_TRUE(errors.contains("Print Error:no printer:801 Code : 98")) << errors.toStdString();
}

// With true the run keeps the temporary row and sets its mark to 'T'. The second run must pass
// over it: a load number of 4 would mean the ticket was booked twice.
TEST_F(ShipDockRun, KeptRowsAreMarkedCreatedAndNotTakenAgain)
{
    Add_Order(100, 0, "=");
    Add_Temp({});
    do_shd(true, nullptr);
    do_shd(true, nullptr);
    EXPECT_EQ(Tickets(501), 1);
    EXPECT_EQ(Value("select SDT_SHD_CREATED from ZU_SHD_TEMP").toString(), "T");
    EXPECT_EQ(Order_Value("COR_LOAD_NUM").toInt(), 3);
}

// A failure after the insert takes back every write of the ticket; once its row has changed, a
// later run builds it once.
TEST_F(ShipDockRun, FailureAfterTheInsertLeavesNothingOfTheTicket)
{
    // Starts with 12 supplied and load number 2, so that both the untouched values and the later
    // 20 and 3 can be told apart.
    Add_Order(100, 12, "=");
    env.Exec_Raw("insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (3, '33');"
                 "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_TRIPS) values (3, 0, 0, 4)");
    Add_Temp({.truck = 3, .transporter = 4});
    Add_Children(1000, 1, 0);
    // Pricing works on the inserted ticket row, so throwing here fails the ticket after its
    // insert.
    Set_Calc_Ship_Dock_Hook([](int, int, bool) { throw EDrxError(QStringLiteral("price list locked")); });
    do_shd(false, nullptr);

    EXPECT_EQ(Tickets(501), 0);
    EXPECT_DOUBLE_EQ(Order_Value("COR_QNT_SUPP").toDouble(), 12);
    EXPECT_EQ(Order_Value("COR_LOAD_NUM").toInt(), 2);
    EXPECT_DOUBLE_EQ(Debit(), 0);
    EXPECT_EQ(Value("select TWP_TRIPS from ZU_TRC_WORK_PLAN").toInt(), 4);
    EXPECT_EQ(Value("select TWP_SD_NUMBER from ZU_TRC_WORK_PLAN").toInt(), 0);
    // Still the starting value from Add_Order: the write of the last supply was taken back, or
    // never reached.
    EXPECT_DOUBLE_EQ(Active_Value("ACO_LAST_SUPP").toDouble(), 1);
    EXPECT_EQ(Count("ZU_SHD_TEMP"), 1);
    EXPECT_EQ(Count("ZU_SHDT_ADDITION"), 1);
    EXPECT_EQ(Count("ZU_SHD_REMARKS"), 0);
    EXPECT_TRUE(env.Error_Log().join('\n').contains("price list locked"));
    EXPECT_TRUE(printed.empty());

    Install_Pricing();
    // The changed remark matters: a ticket that failed is skipped while its row stays the same, so
    // without this update the next run would leave it alone.
    env.Exec_Raw("update ZU_SHD_TEMP set SDT_REMARK = 'call twice'");
    do_shd(false, nullptr);
    EXPECT_EQ(Tickets(501), 1);
    EXPECT_DOUBLE_EQ(Order_Value("COR_QNT_SUPP").toDouble(), 20);
    EXPECT_EQ(Order_Value("COR_LOAD_NUM").toInt(), 3);
    EXPECT_EQ(Value("select TWP_TRIPS from ZU_TRC_WORK_PLAN").toInt(), 5);
    EXPECT_EQ(Count("ZU_SHD_TEMP"), 0);
    EXPECT_EQ(Count("ZU_SHD_REMARKS"), 1);
    // One ticket at 100.00: the failed attempt has charged nothing.
    EXPECT_DOUBLE_EQ(Debit(), 100);
    EXPECT_EQ(printed.size(), 1u);
}

// A ticket without a truck is closed at once; its line is written once, for the ticket kept.
TEST_F(ShipDockRun, ClosedTicketLineOnlyForTheTicketKept)
{
    // Reads the log anew at each call, so the same check works before and after a run.
    const auto closed_lines = [this] {
        return env.Error_Log().filter(QStringLiteral("SHIP DOCK 501 CLOSED: TRANSPORTER=0, TRUCK=0")).size();
    };
    Add_Temp({.order = 0});
    Set_Calc_Ship_Dock_Hook([](int, int, bool) { throw EDrxError(QStringLiteral("price list locked")); });
    do_shd(false, nullptr);
    EXPECT_EQ(Tickets(501), 0);
    // The ticket was taken back, so a line saying it was closed would be false.
    EXPECT_EQ(closed_lines(), 0);

    Install_Pricing();
    env.Exec_Raw("update ZU_SHD_TEMP set SDT_REMARK = 'call twice'");
    do_shd(false, nullptr);
    // Finds no temporary row any more and so must not write the line again.
    do_shd(false, nullptr);
    EXPECT_EQ(Tickets(501), 1);
    EXPECT_EQ(closed_lines(), 1);
}

// The second row carries the number of a ticket that is already built. It is removed with its
// additions and reported, but the debit, the order and the printer see the load only once.
TEST_F(ShipDockRun, ExistingTicketNumberIsReportedOnceWithoutRepeatingItsEffects)
{
    Add_Order(100, 0, "=");
    Add_Temp({.stamp = 1});
    do_shd(false, nullptr);
    ASSERT_DOUBLE_EQ(Debit(), 100);
    ASSERT_DOUBLE_EQ(Order_Value("COR_QNT_SUPP").toDouble(), 8);

    Add_Temp({.stamp = 2});
    Add_Children(2, 1, 0);
    // Marks the end of the log so far, so that mid() below returns just the lines of the next two
    // runs.
    const int errors_before = env.Error_Log().size();
    do_shd(false, nullptr);
    // The row went in the run before, so this one has nothing left to report and the count of new
    // lines stays at one.
    do_shd(false, nullptr);

    EXPECT_EQ(Tickets(501), 1);
    EXPECT_DOUBLE_EQ(Debit(), 100);
    EXPECT_DOUBLE_EQ(Order_Value("COR_QNT_SUPP").toDouble(), 8);
    EXPECT_EQ(Order_Value("COR_LOAD_NUM").toInt(), 3);
    EXPECT_EQ(Count("ZU_SHD_TEMP"), 0);
    EXPECT_EQ(Count("ZU_SHDT_ADDITION"), 0);
    EXPECT_EQ(printed.size(), 1u);
    const QStringList added = env.Error_Log().mid(errors_before);
    ASSERT_EQ(added.size(), 1) << added.join(QLatin1Char(10)).toStdString();
    EXPECT_TRUE(added[0].contains("5/501")) << added.join(QLatin1Char(10)).toStdString();
}

// Quantities beyond 64-bit whole numbers are whole already: a single load does not reach them.
TEST_F(ShipDockRun, HugeOrderQuantityIsNotReachedByOneLoad)
{
    struct Case {
        double ordered;
        int number;
    };
    // 1e19 is above the 64-bit limit of about 9.2e18, so a conversion to a whole number would not
    // be defined. The supplied 8 is nowhere near either quantity, and the order must stay open.
    // The numbers differ because the first ticket is not deleted.
    for (const Case& c : {Case{.ordered = 1e19, .number = 501}, Case{.ordered = 1e30, .number = 502}}) {
        SCOPED_TRACE(c.ordered);
        env.Exec_Raw("delete from ZU_ORDERS; delete from ZU_ACTIVE_ORDER;");
        Add_Order(c.ordered, 0, "=");
        Add_Temp({.stamp = c.number, .number = c.number});
        do_shd(false, nullptr);

        EXPECT_EQ(Order_Value("COR_STATUS").toInt(), 10);
        EXPECT_EQ(Order_Value("COR_ACTIVE").toString(), "T");
        EXPECT_DOUBLE_EQ(Active_Value("ACO_LAST_SUPP").toDouble(), T0);
    }
}

// The ticket is committed before its trip starts: a failed start still ends the run, but the
// ticket is printed and the next temporary ticket waits for the next run.
TEST_F(ShipDockRun, FailedTripStartStillPrintsTheCommittedTicketAndEndsTheRun)
{
    // Stands in for a tracking server that cannot be reached. Mode 2 and the GPS code 12 below are
    // needed for the run to call it at all.
    struct TFailing_Client : TTrck_Client {
        void start_trip(int, int, bool) override { throw EDrxError(QStringLiteral("tracking link down")); }
        void remove_truck_2_truck_server(int) override {}
    } client;
    env.Exec_Raw("insert into ZU_TRUCKS (TRU_ID, TRU_NO) values (3, '33');"
                 "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_TRIPS, TWP_GPS_CODE) "
                 "values (3, 0, 0, 4, 12)");
    Truck_Tracking_Mode = 2;
    Add_Temp({.stamp = 1, .number = 501, .order = 0, .truck = 3, .transporter = 4});
    Add_Temp({.stamp = 2, .number = 502, .order = 0});
    do_shd(false, &client);

    EXPECT_EQ(Tickets(501), 1);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].Number, 501);
    // Unlike a ticket that fails by itself, this failure ends the run, so 502 keeps its temporary
    // row.
    EXPECT_EQ(Tickets(502), 0);
    EXPECT_EQ(Count("ZU_SHD_TEMP"), 1);
    // Logged as an error of the run, not of a ticket, and do_shd does not pass the exception on.
    EXPECT_TRUE(env.Error_Log().join('\n').contains("Error on DO_SHD:tracking link down"));
}

// Whatever fails in a ticket is reported for that ticket, with the statement of a database error,
// and the run goes on.
TEST_F(ShipDockRun, FailureOfAnyKindIsReportedForItsTicketAndTheRunGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* want_text;
    };
    const Case cases[] = {
        {.name = "system error",
         .fail = [] { throw EDrxError(QStringLiteral("price list locked")); },
         .want_text = "price list locked"},
        {.name = "statement",
         .fail = [] { Exec_Sql(QStringLiteral("update ZU_SHIP_DOCK set NO_SUCH_COLUMN = 1")); },
         .want_text = "SQL: update ZU_SHIP_DOCK set NO_SUCH_COLUMN = 1"},
        {.name = "anything else", .fail = [] { throw 42; }, .want_text = "Unknown exception"},
    };
    int number = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int failing = number++;
        const int next = number++;
        // Holds a reference to c, so it is good only within this pass; the next pass installs a
        // new one before do_shd runs again. The check on the number lets the second ticket through
        // without a price.
        Set_Calc_Ship_Dock_Hook([&c, failing](int, int n, bool) {
            if (n == failing) c.fail();
        });
        Add_Temp({.stamp = failing, .number = failing, .order = 0});
        Add_Temp({.stamp = next, .number = next, .order = 0});
        EXPECT_NO_THROW(do_shd(false, nullptr));

        EXPECT_EQ(Tickets(failing), 0);
        EXPECT_EQ(Tickets(next), 1);
        EXPECT_EQ(Count("ZU_SHD_TEMP", QStringLiteral("SDT_DATE = %1").arg(failing)), 1);
        // Exactly one line for the failing ticket, carrying the cause and the dispatcher and stamp
        // that find its row. Failed rows of earlier cases are still there but are not reported
        // again.
        const QStringList lines = env.Error_Log().filter(QStringLiteral("5/%1").arg(failing));
        ASSERT_EQ(lines.size(), 1) << env.Error_Log().join('\n').toStdString();
        EXPECT_TRUE(lines[0].contains(c.want_text)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("dispatcher 7, stamp %1").arg(failing))) << lines[0].toStdString();
    }
}

// A fixed price whose hundredths overflow fails its ticket in every run: the ticket after it is
// built all the same, and the stale clean-up keeps the unbuilt one for a person.
TEST_F(ShipDockRun, FailingTicketLetsTheNextOneBuildAndStaysWhenStale)
{
    // This ticket fails because of its own price, without the help of a hook, so it would fail in
    // the same way however often it was tried.
    Add_Temp({.stamp = 1, .number = 501, .order = 0, .fixed_price = 3000000});
    Add_Children(1, 1, 0);
    Add_Temp({.stamp = 2, .number = 502, .order = 0});
    do_shd(false, nullptr);

    EXPECT_EQ(Tickets(501), 0);
    EXPECT_EQ(Tickets(502), 1);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].Number, 502);
    const auto failure_lines = [this] { return env.Error_Log().filter("not built, skipped until its row changes"); };
    ASSERT_EQ(failure_lines().size(), 1);
    EXPECT_TRUE(failure_lines()[0].contains("5/501")) << failure_lines()[0].toStdString();
    EXPECT_TRUE(failure_lines()[0].contains("Fixed price out of range")) << failure_lines()[0].toStdString();

    // A day later, beside a stale row that is not finished.
    Add_Temp({.stamp = 3, .number = 0, .age_hours = 2});
    Add_Children(3, 1, 0);
    const auto stale_lines = [this] { return env.Error_Log().filter("not built a day after its request"); };
    clock.Set(T0 + 1);
    do_shd(false, nullptr);
    // The second run on the same day must add neither another stale line nor another failure line.
    do_shd(false, nullptr);

    // A finished ticket that could not be built keeps its row, addition and mix component; the
    // unfinished stamp 3 beside it loses all of them.
    EXPECT_EQ(Count("ZU_SHD_TEMP", "SDT_DATE = 1"), 1);
    EXPECT_EQ(Count("ZU_SHDT_ADDITION", "SDAT_DATETIME = 1"), 1);
    EXPECT_EQ(Count("ZU_TEMP_MIX_COMP", "MCT_DATETIME = 1"), 1);
    EXPECT_EQ(Count("ZU_SHD_TEMP", "SDT_DATE = 3"), 0);
    EXPECT_EQ(Count("ZU_SHDT_ADDITION", "SDAT_DATETIME = 3"), 0);
    EXPECT_EQ(Tickets(501), 0);
    ASSERT_EQ(stale_lines().size(), 1) << env.Error_Log().join('\n').toStdString();
    EXPECT_TRUE(stale_lines()[0].contains("5/501 (dispatcher 7, stamp 1)")) << stale_lines()[0].toStdString();
    EXPECT_EQ(failure_lines().size(), 1);
    EXPECT_TRUE(Messages().contains("Remove completed"));

    // The stale report comes back once a day: a second line now, while the row is still kept.
    clock.Set(T0 + 2);
    do_shd(false, nullptr);
    EXPECT_EQ(stale_lines().size(), 2);
    EXPECT_EQ(Count("ZU_SHD_TEMP", "SDT_DATE = 1"), 1);
}

// The report depends on the row's content. The same row is reported once, a new price of 4000000
// is tried and reported again, and 30 finally builds without a further line.
TEST_F(ShipDockRun, FailingTicketIsReportedOnceAndTriedAgainWhenItsRowChanges)
{
    Add_Temp({.order = 0, .fixed_price = 3000000});
    const auto failure_lines = [this] { return env.Error_Log().filter("5/501").size(); };
    do_shd(false, nullptr);
    do_shd(false, nullptr);
    EXPECT_EQ(failure_lines(), 1);

    env.Exec_Raw("update ZU_SHD_TEMP set SDT_TRIM_WATER = 4000000");
    do_shd(false, nullptr);
    do_shd(false, nullptr);
    EXPECT_EQ(failure_lines(), 2);
    EXPECT_EQ(Tickets(501), 0);

    env.Exec_Raw("update ZU_SHD_TEMP set SDT_TRIM_WATER = 30");
    do_shd(false, nullptr);
    EXPECT_EQ(Tickets(501), 1);
    EXPECT_EQ(Count("ZU_SHD_TEMP"), 0);
    EXPECT_EQ(failure_lines(), 2);
}

// A busy, full or lost database is no fault of the ticket: the run ends and the next run takes
// the ticket again, unchanged. Ticket 500 fails for itself before it, and is reported once.
TEST_F(ShipDockRun, DatabaseFailureEndsTheRunWithoutSkippingTheTicket)
{
    // Created ahead of the cases, so that the "full" case only has to insert into it.
    env.Exec_Raw("create table FILLER (F blob)");
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* want_text;
    };
    const Case cases[] = {
        {.name = "busy",
         .fail =
             [] {
                 // The native code is what marks this as a busy database; the error carries it as
                 // text, like one from the driver.
                 throw EDb_Error(QStringLiteral("database is locked"), QString(),
                                 QStringLiteral("update ZU_SHIP_DOCK set SHD_ITEM_PRICE = 1"),
                                 QString::number(SQLITE_BUSY));
             },
         .want_text = "Error on DO_SHD:database is locked"},
        {.name = "full",
         .fail =
             [] {
                 // Caps the file at its present size, so the 100000-byte blob cannot get the pages
                 // it needs and SQLite reports a full database. The cap belongs to the connection,
                 // and Reconnect() below lifts it.
                 Exec_Sql(QStringLiteral("PRAGMA max_page_count = ") + Sql_Value("PRAGMA page_count").toString());
                 Exec_Sql(QStringLiteral("insert into FILLER values (randomblob(100000))"));
             },
         .want_text = "Error on DO_SHD:database or disk is full"},
        {.name = "connection lost",
         .fail =
             [] {
                 // The error thrown next is of the ordinary kind that elsewhere costs only its own
                 // ticket. What ends the run here is that the connection is closed.
                 Main_Db_Object->Close();
                 throw EDrxError(QStringLiteral("link lost"));
             },
         .want_text = "Error on DO_SHD:link lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ticket 500 returns with the same content in each case; without this its failure could
        // still be remembered and not be reported again.
        Forget_Ticket_Run_Failures();
        env.Exec_Raw("delete from ZU_SHIP_DOCK; delete from ZU_SHD_TEMP; delete from ZU_SHD_REMARKS;");
        const auto failure_lines = [this] { return env.Error_Log().filter("5/500 (dispatcher 7").size(); };
        const qsizetype failures_before = failure_lines();
        Set_Calc_Ship_Dock_Hook([&c](int, int, bool) { c.fail(); });
        // Fails on its price before the pricing hook is reached, so it is reported as a ticket
        // failure. 501 then meets the database failure, and 502 is not reached.
        Add_Temp({.stamp = 1, .number = 500, .order = 0, .fixed_price = 3000000});
        Add_Temp({.stamp = 2, .number = 501, .order = 0});
        Add_Temp({.stamp = 3, .number = 502, .order = 0});
        do_shd(false, nullptr);
        // Needed before the checks can query: one case has closed the connection and another has
        // capped its size.
        env.Reconnect();

        EXPECT_EQ(Count("ZU_SHIP_DOCK"), 0);
        // All three rows are still there: 500 because it failed, 501 because its failure was not
        // its own, 502 because the run ended before it.
        EXPECT_EQ(Count("ZU_SHD_TEMP"), 3);
        const QString errors = env.Error_Log().join('\n');
        EXPECT_TRUE(errors.contains(c.want_text)) << errors.toStdString();
        EXPECT_EQ(failure_lines() - failures_before, 1) << errors.toStdString();

        Install_Pricing();
        // 501 builds although its row has not changed, so the database failure was not held
        // against it. 500 is still remembered from the run before and adds no second line.
        do_shd(false, nullptr);
        EXPECT_EQ(Tickets(501), 1);
        EXPECT_EQ(Tickets(502), 1);
        EXPECT_EQ(failure_lines() - failures_before, 1) << env.Error_Log().join('\n').toStdString();
    }
}

// The job table is global, so it is emptied before the installation, to be sure the entry comes
// from there, and again at the end for later tests.
TEST_F(ShipDockRun, JobIsInstalledInTheJobTable)
{
    Reset_Job_Table();
    Install_Ship_Dock_Jobs();
    const TJob_Operation job = Job_Operation(99974);
    // Stops here when no job has this number, since calling an empty operation would throw.
    ASSERT_TRUE(job);
    Add_Temp({.order = 0});
    TFrm_Wolk_Main main;
    job(main);
    EXPECT_EQ(Tickets(501), 1);
    Reset_Job_Table();
}

}  // namespace
