/*
 * Checks how a temporary ticket becomes rows of the shipping tables: the ticket row itself, its
 * batch and raw material rows, the driver and the additions. A test usually fills a TTemp_Ticket
 * or raw table rows, calls one of the dispatch functions and reads the database back with plain
 * SQL. The fixture supplies the database and a manual clock, so stored dates can be compared
 * exactly. Build_Ship_Dock raises when it cannot write its row, whereas the renumbering, driver
 * and addition functions pass over a failed statement, and the tests hold them to both behaviours.
 * The last suite repeats the insert over the native and the ODBC path.
 */
#include "server/dispatch/ticket_rows.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/util/app_info.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"
#include "server/host/dm_drx.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Dispatcher and Stamp identify the temporary ticket, Plant and Number the final one. The raw SQL
// in the tests repeats 7, 123456, 5 and 501 as literals, so a change here has to be made there
// too.
constexpr int Dispatcher = 7;
constexpr int Stamp = 123456;
constexpr int Plant = 5;
constexpr int Number = 501;

// GoogleTest builds a new fixture object for each test, so the database environment and the clock
// start afresh every time.
class TicketRows : public ::testing::Test {
protected:
    TDb_Env env;
    // Times are day numbers with a fraction: 46000.25 is six hours into day 46000.
    TManual_Clock clock{46000.25};

    // Base ticket that the tests alter. Transporter and truck are both non-zero, because a zero in
    // either gives the ticket row status 9.
    static TTemp_Ticket Ticket()
    {
        TTemp_Ticket t;
        t.SDT_DISPATCHER = Dispatcher;
        t.SDT_DATE = Stamp;
        t.SDT_SHD_PLANT = Plant;
        t.SDT_SHD_NUM = Number;
        t.SDT_REQ_DATE = 45999.5;
        t.SDT_ITEM = QStringLiteral("B30");
        t.SDT_QNT = 8;
        t.SDT_TRANSPORTER = 4;
        t.SDT_TRUCK_ID = 3;
        t.SDT_TRUCK_NO = QStringLiteral("33");
        return t;
    }

    // One column of the ticket row (null when there is no row).
    QVariant Shd(const QString& column, int number = Number) const
    {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select %1 from ZU_SHIP_DOCK where SHD_PLANT = %2 and SHD_NUMBER = %3")
                          .arg(column).arg(Plant).arg(number));
        q.Open();
        return q.IsEmpty() ? QVariant() : q.Fields(0).Value();
    }

    // First column of the first row as a number. There is no check for an empty result, so it
    // suits queries that surely return a row, such as count(*).
    double Real(const QString& sql) const
    {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        q.Open();
        return q.Fields(0).AsFloat();
    }
};

TEST_F(TicketRows, QuantityFollowsTheWeightsOfAWeighedItemOrTheTicketQuantity)
{
    // Truck 33 has a tare of 12000 from day 45990 to 46100, which covers both the request date
    // 45999.5 and the clock. Truck 44 has no such row.
    env.Exec_Raw("insert into ZU_TARA_WGHT (TARA_TRUCK, TARA_DATE, TARA_NEXT, TARA_WGHT, TARA_DONE) "
                 "values ('33', 45990, 46100, 12000, 'T')");
    struct Case {
        const char* name;
        bool weighed = false;
        // Compared with the item's unit code 6. The "*" does not match it, so the net weight is
        // divided by 1000; "6" matches and keeps the net weight undivided.
        const char* scale_uom = "*";
        const char* truck_no = "33";
        int tare = 0;
        int total = 0;
        double qnt = 0;
        double want_q = 0;
        double want_shd_qnt = 0;
        int want_tare = 0;
    };
    // Net weight is total less tare: (32500 - 12500) / 1000 = 20.0. A ticket without a tare takes
    // the truck's, (32500 - 12000) / 1000 = 20.5, or 0 when the truck has none, giving 32.5. An
    // item that is not weighed ignores the weights and keeps the ticket quantity, but its tare is
    // still stored.
    const std::vector<Case> cases = {
        {.name = "weights", .weighed = true, .tare = 12500, .total = 32500, .want_q = 20.0, .want_shd_qnt = 20.0,
         .want_tare = 12500},
        {.name = "truck tare", .weighed = true, .total = 32500, .want_q = 20.5, .want_shd_qnt = 20.5,
         .want_tare = 12000},
        {.name = "no tare data", .weighed = true, .truck_no = "44", .total = 32500, .want_q = 32.5,
         .want_shd_qnt = 32.5},
        {.name = "scale unit", .weighed = true, .scale_uom = "6", .tare = 12500, .total = 32500, .want_q = 20000,
         .want_shd_qnt = 20000, .want_tare = 12500},
        {.name = "not weighed", .tare = 12500, .total = 32500, .qnt = 7.456, .want_q = 7.456, .want_shd_qnt = 7.46,
         .want_tare = 12500},
    };
    int number = Number;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for every case, so that the "6" of one case does not carry over into the next.
        Put_INI(QStringLiteral("CONCRETE"), QStringLiteral("SCALE_UOM_CODE"), QString::fromLatin1(c.scale_uom));
        TTemp_Ticket t = Ticket();
        // Plant and number are the key of the ticket row, so each case needs a number of its own
        // or its insert would fail.
        t.SDT_SHD_NUM = ++number;
        t.SDT_TRUCK_NO = QString::fromLatin1(c.truck_no);
        t.SDT_TARA_WGT = c.tare;
        t.SDT_TOTAL_WGT = c.total;
        t.SDT_QNT = c.qnt;
        // The 4 is the number of loads so far and 100.0 the quantity supplied so far; the row then
        // gets load 5 and the new total.
        const double q = Build_Ship_Dock(t, {.Weighed = c.weighed, .ITM_UNIT_CODE = 6}, 4, 100.0, 0);
        EXPECT_DOUBLE_EQ(q, c.want_q);
        EXPECT_DOUBLE_EQ(Shd("SHD_QNT", number).toDouble(), c.want_shd_qnt);
        EXPECT_EQ(Shd("SHD_TARA_WGT", number).toInt(), c.want_tare);
        // The total adds the unrounded quantity: 100 + 7.456 = 107.456, although SHD_QNT of the
        // same row holds 7.46.
        EXPECT_DOUBLE_EQ(Shd("SHD_TOTAL_QTY_SUPP", number).toDouble(), 100.0 + c.want_q);
        EXPECT_EQ(Shd("SHD_LOAD_NUM", number).toInt(), 5);
    }
}

TEST_F(TicketRows, FixedPricesAreHundredthsByTheMoneyRule)
{
    struct Case {
        // With the flag at "F" the price stays 0 in the row even if the ticket carries an amount,
        // as the last two cases show.
        const char* fixed = "F";
        const char* fixed_trans = "F";
        double price = 0;
        double qnt = 1;
        double trans = 0;
        int want_price = 0;
        int want_trans = 0;
    };
    // The item price is multiplied by the quantity, 55.5 x 8 = 444.00 or 44400 hundredths, while
    // the transport price is not: 120.25 gives 12025. The amounts 19.99, 0.57 and 4.35 are chosen
    // because their product with 100 falls just below the whole number in a double, so cutting off
    // the fraction would give 1998, 56 and 434.
    const std::vector<Case> cases = {
        {.fixed = "T", .fixed_trans = "T", .price = 55.5, .qnt = 8, .trans = 120.25, .want_price = 44400,
         .want_trans = 12025},
        {.fixed = "T", .fixed_trans = "T", .price = 19.99, .trans = 19.99, .want_price = 1999, .want_trans = 1999},
        {.fixed = "T", .fixed_trans = "T", .price = 0.57, .trans = 0.57, .want_price = 57, .want_trans = 57},
        {.fixed = "T", .fixed_trans = "T", .price = 4.35, .trans = 4.35, .want_price = 435, .want_trans = 435},
        {.fixed = "T", .price = 4.35, .trans = 120.25, .want_price = 435},
        {.fixed_trans = "T", .price = 55.5, .trans = 120.25, .want_trans = 12025},
    };
    int number = Number;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " x " << c.qnt << ", " << c.trans);
        TTemp_Ticket t = Ticket();
        t.SDT_SHD_NUM = ++number;
        t.SDT_FIXED_PRICE = QString::fromLatin1(c.fixed);
        t.SDT_FIXED_TRANS_PRICE = QString::fromLatin1(c.fixed_trans);
        // The fixed price reaches Build_Ship_Dock in SDT_TRIM_WATER and the fixed transport price
        // in SDT_ADD_WATER_ON_SITE.
        t.SDT_TRIM_WATER = c.price;
        t.SDT_ADD_WATER_ON_SITE = c.trans;
        t.SDT_QNT = c.qnt;
        Build_Ship_Dock(t, {}, 0, 0, 0);
        EXPECT_EQ(Shd("SHD_ITEM_PRICE", number).toInt(), c.want_price);
        EXPECT_EQ(Shd("SHD_TRANS_PRICE", number).toInt(), c.want_trans);
        EXPECT_EQ(Shd("SHD_FIXED_PRICE", number).toString(), QString::fromLatin1(c.fixed));
        EXPECT_EQ(Shd("SHD_FIXED_TRANS_PRICE", number).toString(), QString::fromLatin1(c.fixed_trans));
    }
}

TEST_F(TicketRows, FixedPriceBeyond32BitHundredthsFailsWithoutARow)
{
    TTemp_Ticket t = Ticket();
    t.SDT_FIXED_PRICE = QStringLiteral("T");
    t.SDT_TRIM_WATER = 3000000;  // x 8 = 2.4e9 hundredths
    EXPECT_THROW(Build_Ship_Dock(t, {}, 0, 0, 0), EDrxError);
    // Validity is tested because a null value would convert to 0 and look like a number. The range
    // check therefore has to come before the insert.
    EXPECT_FALSE(Shd("SHD_NUMBER").isValid());
}

TEST_F(TicketRows, InitialStatusAndTheLineOfATicketClosedAtOnce)
{
    // The title becomes part of the logged line, so it is fixed here and put back at the end of
    // the test.
    Set_Application_Title(QStringLiteral("QV - Head office APP Server"));
    struct Case {
        int transporter = 4;
        int truck = 3;
        int sdt_status = 0;
        int external = 0;
        int want_status = 0;
    };
    // Status 10000 or a non-zero external supply starts the row at 1. A ticket without transporter
    // or without truck starts at 9, and this wins over the 10000 of the same ticket.
    const std::vector<Case> cases = {
        {.want_status = 0},
        {.sdt_status = 10000, .want_status = 1},
        {.external = 2, .want_status = 1},
        {.transporter = 0, .sdt_status = 10000, .want_status = 9},
        {.truck = 0, .want_status = 9},
    };
    int number = Number;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transporter << "/" << c.truck << "/" << c.sdt_status);
        // The log grows from case to case; its length before the calls lets mid() pick out just
        // the lines this case added.
        const int errors_before = env.Error_Log().size();
        TTemp_Ticket t = Ticket();
        t.SDT_SHD_NUM = ++number;
        t.SDT_TRANSPORTER = c.transporter;
        t.SDT_TRUCK_ID = c.truck;
        t.SDT_STATUS = c.sdt_status;
        t.SDT_EXTERNAL_SUPP = c.external;
        Build_Ship_Dock(t, {}, 0, 0, 0);
        EXPECT_EQ(Shd("SHD_STATUS", number).toInt(), c.want_status);
        // Build_Ship_Dock stores status 9 without logging it. The line comes from
        // Write_Closed_Ticket_Line, which the caller has to call afterwards.
        EXPECT_EQ(env.Error_Log().size(), errors_before);
        Write_Closed_Ticket_Line(t);
        const QStringList added = env.Error_Log().mid(errors_before);
        if (c.want_status == 9) {
            ASSERT_EQ(added.size(), 1);
            EXPECT_TRUE(added[0].contains(QStringLiteral("->QV - Head office APP Server: SHIP DOCK %1 CLOSED: "
                                                         "TRANSPORTER=%2, TRUCK=%3 Code : 180228")
                                              .arg(number).arg(c.transporter).arg(c.truck)))
                << added[0].toStdString();
        } else {
            EXPECT_TRUE(added.isEmpty());
        }
    }
    Reset_Application_Title();
}

TEST_F(TicketRows, TicketRowCopiesAndDerivesItsColumns)
{
    TTemp_Ticket t = Ticket();
    // Trailing blanks are cut from the item and the trailer number, and the negative batch book
    // below is stored as 17.
    t.SDT_ITEM = QStringLiteral("B30   ");
    t.SDT_TRAILER_NO = QStringLiteral("T1 ");
    t.SDT_BATCH_BOOK = -17;
    t.SDT_TRIM_WATER = 2;
    t.SDT_ADD_WATER_ON_SITE = 1;
    t.SDT_PROD_TRIM_WATER_RATIO = 0.5;
    t.SDT_SCHDLD_RETURN = 46000.75;
    t.SDT_FICTIVE = 1;
    // The last argument is a time in seconds that is added to the clock: 3600 gives 46000.25 +
    // 1/24 as the expected return.
    const double q = Build_Ship_Dock(t, {}, 0, 0, 3600);

    EXPECT_DOUBLE_EQ(q, 8);
    EXPECT_EQ(Shd("SHD_ITEM").toString(), QStringLiteral("B30"));
    EXPECT_EQ(Shd("SHD_TRAILER_NO").toString(), QStringLiteral("T1"));
    EXPECT_EQ(Shd("SHD_BATCH_BOOK").toInt(), 17);
    EXPECT_DOUBLE_EQ(Shd("SHD_PROD_TRIM_WATER").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Shd("SHD_DATE").toDouble(), clock.Get());
    EXPECT_DOUBLE_EQ(Shd("SHD_REQ_TIME").toDouble(), t.SDT_REQ_DATE);
    EXPECT_DOUBLE_EQ(Shd("SHD_EXPCTD_RETURN").toDouble(), clock.Get() + 1.0 / 24);
    EXPECT_DOUBLE_EQ(Shd("SHD_SCHDLD_RETURN").toDouble(), 46000.75);
    EXPECT_DOUBLE_EQ(Shd("SHD_ARRIVE").toDouble(), 0);
    EXPECT_EQ(Shd("SHD_LOAD_NUM").toInt(), 1);  // no order: first load
    EXPECT_DOUBLE_EQ(Shd("SHD_TOTAL_QTY_SUPP").toDouble(), 8);
    EXPECT_EQ(Shd("SHD_PAID").toString(), QStringLiteral("N"));
    EXPECT_EQ(Shd("SHD_CHANGED_DEST").toString(), QStringLiteral("F"));
    EXPECT_EQ(Shd("SHD_FICTIVE").toInt(), 1);

    // An external supply is dated by its request.
    t.SDT_SHD_NUM = Number + 1;
    t.SDT_EXTERNAL_SUPP = 1;
    Build_Ship_Dock(t, {}, 0, 0, 0);
    EXPECT_DOUBLE_EQ(Shd("SHD_DATE", Number + 1).toDouble(), t.SDT_REQ_DATE);
}

TEST_F(TicketRows, FailedInsertRaisesAndLeavesTheExistingTicket)
{
    // Same plant and number as Ticket(), so the insert of Build_Ship_Dock breaks the key. Quantity
    // 3 and status 4 differ from what the new ticket would store, which shows that the old row was
    // not overwritten.
    env.Exec_Raw("insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_QNT, SHD_STATUS) values (5, 501, 3, 4)");
    EXPECT_THROW(Build_Ship_Dock(Ticket(), {}, 0, 0, 0), EDrxError);
    EXPECT_DOUBLE_EQ(Shd("SHD_QNT").toDouble(), 3);
    EXPECT_EQ(Shd("SHD_STATUS").toInt(), 4);
}

TEST_F(TicketRows, RenumberingMovesTheRowsOfTheTemporaryKeyOnly)
{
    // Until the final number is known, the rows are kept under the negated dispatcher and stamp,
    // here -7 and -123456. The other rows differ in just one part of that key and must stay where
    // they are.
    env.Exec_Raw(R"(
insert into ZU_SHD_BATCH_QNT (SBQ_PLANT, SBQ_SHD_NUMBER, SBQ_BATCH_NO) values (-7, -123456, 1), (-7, -123456, 2),
  (-8, -123456, 1), (-7, -123457, 1);
insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT) values (-7, -123456, 10), (-7, -123456, 11),
  (-8, -123456, 10);
)");
    Renumber_Ticket_Rows(Ticket());
    EXPECT_EQ(Real("select count(*) from ZU_SHD_BATCH_QNT where SBQ_PLANT = 5 and SBQ_SHD_NUMBER = 501"), 2);
    // The two rows left are those of dispatcher 8 and of stamp 123457.
    EXPECT_EQ(Real("select count(*) from ZU_SHD_BATCH_QNT where SBQ_PLANT < 0"), 2);
    EXPECT_EQ(Real("select count(*) from ZU_SHD_PQNT where SDQ_PLANT = 5 and SDQ_NUMBER = 501"), 2);
    EXPECT_EQ(Real("select count(*) from ZU_SHD_PQNT where SDQ_PLANT = -8"), 1);
}

TEST_F(TicketRows, FailedBatchRenumberingStillMovesTheRawMaterials)
{
    // The ticket already has batch 1: the batch update breaks the key and fails.
    env.Exec_Raw(R"(
insert into ZU_SHD_BATCH_QNT (SBQ_PLANT, SBQ_SHD_NUMBER, SBQ_BATCH_NO) values (5, 501, 1), (-7, -123456, 1);
insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT) values (-7, -123456, 10);
)");
    EXPECT_NO_THROW(Renumber_Ticket_Rows(Ticket()));
    // The batch row keeps its temporary key, since the two updates stand alone: a failure of the
    // first neither raises nor stops the second.
    EXPECT_EQ(Real("select count(*) from ZU_SHD_BATCH_QNT where SBQ_PLANT = -7"), 1);
    EXPECT_EQ(Real("select count(*) from ZU_SHD_PQNT where SDQ_PLANT = 5 and SDQ_NUMBER = 501"), 1);
}

TEST_F(TicketRows, DriverRowOnlyForANamedDriverWithoutCode)
{
    struct Case {
        int code = 0;
        const char* name = "";
        const char* want = nullptr;  // the stored name, or no row
    };
    // A row needs code 0 and a name that is not blank once trimmed. With code 12 the driver is
    // already identified, so the name is not stored.
    const std::vector<Case> cases = {
        {.name = "Moshe  ", .want = "Moshe"},
        {.name = ""},
        {.name = "   "},
        {.code = 12, .name = "Moshe"},
    };
    int number = Number;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " '" << c.name << "'");
        TTemp_Ticket t = Ticket();
        t.SDT_SHD_NUM = ++number;
        t.SDT_DRIVER_CODE = c.code;
        t.SDT_DRIVER_NAME = QString::fromLatin1(c.name);
        Insert_Driver_Row(t);
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select SDD_DRIVER_NAME from ZU_SHD_DRIVERS where SDD_PLANT = 5 and "
                                     "SDD_NUMBER = %1").arg(number));
        q.Open();
        if (c.want) {
            ASSERT_EQ(q.RecordCount(), 1);
            EXPECT_EQ(q.Fields(0).AsString(), QString::fromLatin1(c.want));
            EXPECT_NO_THROW(Insert_Driver_Row(t));  // a second insert fails quietly
        } else {
            EXPECT_TRUE(q.IsEmpty());
        }
    }
}

TEST_F(TicketRows, NonManualAdditionsAreCopiedAndAFailedInsertIsSkipped)
{
    // Of the six source rows, codes 1 to 3 belong to the ticket and are not manual. Code 4 is
    // manual, code 5 has another stamp and code 6 another dispatcher. The target already holds
    // code 1, so the copy of that row fails on the key.
    env.Exec_Raw(R"(
insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_CODE, SDAT_TYPE, SDAT_ITEM, SDAT_QNT, SDAT_MANUAL)
  values (7, 123456, 1, 'C', 'PUMP', 2.5, 0), (7, 123456, 2, 'C', 'WAIT', 1, 0), (7, 123456, 3, 'C', 'X', 1, 0),
  (7, 123456, 4, 'P', 'MAN', 1, 1), (7, 123457, 5, 'C', 'OTHER', 1, 0), (8, 123456, 6, 'C', 'OTHER', 1, 0);
insert into ZU_SHD_ADDITION (SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_ITEM, SDA_QNT, SDA_EXPLAIN)
  values (5, 501, 'C', 1, 'OLD', 9, 'kept');
)");
    Insert_Additions(Dispatcher, Stamp, Plant, Number);

    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select SDA_CODE, SDA_TYPE, SDA_ITEM, SDA_QNT, SDA_EXPLAIN from ZU_SHD_ADDITION "
                                 "where SDA_PLANT = 5 and SDA_NUMBER = 501 order by SDA_CODE"));
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next())
        rows << QStringLiteral("%1 %2 %3 %4 '%5'")
                    .arg(q.Fields(0).AsInteger())
                    .arg(q.Fields(1).AsString(), q.Fields(2).AsString())
                    .arg(q.Fields(3).AsFloat())
                    .arg(q.Fields(4).AsString());
    // The rows are inserted one by one, so codes 2 and 3 still arrive after code 1 has failed, and
    // the older row keeps its quantity 9 and its text.
    EXPECT_EQ(rows, QStringList({"1 C OLD 9 'kept'", "2 C WAIT 1 ''", "3 C X 1 ''"}));
}

TEST_F(TicketRows, TwoNonManualAndOneManualAdditionGiveTwoRows)
{
    // The manual row has SDAT_MANUAL = 2 here: not just the value 1 keeps an addition from being
    // copied.
    env.Exec_Raw(R"(
insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_CODE, SDAT_TYPE, SDAT_ITEM, SDAT_QNT, SDAT_MANUAL)
  values (7, 123456, 1, 'C', 'PUMP', 2.5, 0), (7, 123456, 2, 'P', 'WAIT', 1, 0), (7, 123456, 3, 'C', 'MAN', 1, 2);
)");
    Insert_Additions(Dispatcher, Stamp, Plant, Number);
    EXPECT_EQ(Real("select count(*) from ZU_SHD_ADDITION where SDA_PLANT = 5 and SDA_NUMBER = 501"), 2);
    EXPECT_DOUBLE_EQ(Real("select SDA_QNT from ZU_SHD_ADDITION where SDA_CODE = 1"), 2.5);
    EXPECT_EQ(Real("select count(*) from ZU_SHD_ADDITION where SDA_CODE = 2 and SDA_TYPE = 'P'"), 1);
}

TEST_F(TicketRows, OlderDatabaseGainsTheColumnsOfTheTicketRows)
{
    // Dropping the columns turns the schema into that of an older database, which
    // Upgrade_Db_Schema then has to complete.
    env.Exec_Raw("alter table ZU_SHIP_DOCK drop column SHD_EXPCTD_RETURN; alter table ZU_SHIP_DOCK drop column "
                 "SHD_FIXED_PRICE; alter table ZU_SHIP_DOCK drop column SHD_TRAILER_NO; alter table ZU_SHD_TEMP drop "
                 "column SDT_FIXED_PRICE; alter table ZU_ITEMS drop column ITM_WEIGH_ON_ENTRY; alter table ZU_ITEMS "
                 "drop column ITM_WEIGH_ON_EXIT;");
    env.Reconnect();
    Upgrade_Db_Schema();
    TDRXQVDBConnection& db = env.Db();
    EXPECT_TRUE(db.Dialect().Has_Column(db, "ZU_SHD_TEMP", "SDT_FIXED_PRICE"));
    EXPECT_TRUE(db.Dialect().Has_Column(db, "ZU_ITEMS", "ITM_WEIGH_ON_EXIT"));
    // The insert names the dropped ZU_SHIP_DOCK columns, so it would raise if one of them had not
    // been added again.
    Build_Ship_Dock(Ticket(), {}, 0, 0, 0);
    EXPECT_EQ(Shd("SHD_FIXED_PRICE").toString(), QStringLiteral("F"));
}

// The 82-value insert on both paths to the database.
class TicketRowsOnPath : public ::testing::TestWithParam<TDb_Path> {};

TEST_P(TicketRowsOnPath, TicketRowIsInserted)
{
    // The environment is made in the test body because it needs the path parameter.
    TDb_Env env(GetParam());
    TManual_Clock clock(46000.25);
    TTemp_Ticket t;
    t.SDT_SHD_PLANT = Plant;
    t.SDT_SHD_NUM = Number;
    t.SDT_QNT = 7.456;
    t.SDT_ITEM = QStringLiteral("B30");
    // No transporter and no truck are set, hence status 9 below. Two earlier loads make this load
    // 3, and 7.456 is returned in full but stored as 7.46.
    EXPECT_DOUBLE_EQ(Build_Ship_Dock(t, {}, 2, 10, 0), 7.456);
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select SHD_QNT, SHD_LOAD_NUM, SHD_STATUS from ZU_SHIP_DOCK"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(q.Fields(0).AsFloat(), 7.46);
    EXPECT_EQ(q.Fields(1).AsInteger(), 3);
    EXPECT_EQ(q.Fields(2).AsInteger(), 9);
}

// The last argument names each run after its path. GoogleTest accepts only letters, digits and
// underscores there and requires the names to differ.
INSTANTIATE_TEST_SUITE_P(Paths, TicketRowsOnPath, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
