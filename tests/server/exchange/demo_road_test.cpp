// The demo's road end to end on its own rows: the ticket run builds ticket 5001, then the
// plant file demo/plant_files/S5002.XML arrives from plant 1, with the real price run installed;
// the supplier docket demo/plant_files/D1_1_7001.XML arrives and is costed.

#include "server/dispatch/active_orders.h"
#include "server/dispatch/ship_dock_pricing.h"
#include "server/dispatch/ship_dock_run.h"
#include "server/dispatch/ship_dock_services.h"
#include "server/exchange/plant_import.h"
#include "server/exchange/transfer_calls.h"
#include "server/host/wolk_main.h"

#include "pricing/contracts/dm_additions.h"
#include "pricing/price/ticket_services.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"
#include "tests/support/demo_plant_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QByteArray Demo_S5002()
{
    return Demo_Plant_File(u"S5002.XML"_s);
}

QVariant Order_1001(const QString& column)
{
    return Sql_Value(u"select "_s + column + u" from ZU_ORDERS where COR_PLANT = 1 and COR_NUMBER = 1001"_s);
}

QVariant Ticket(int number, const QString& column)
{
    return Sql_Value(u"select "_s + column + u" from ZU_SHIP_DOCK where SHD_PLANT = 1 and SHD_NUMBER = "_s +
                     QString::number(number));
}

// Supplier docket 1/7001 (type 1) with its line 1.
QVariant Docket_7001(const QString& column)
{
    return Sql_Value(u"select "_s + column +
                     u" from ZU_SUPP_DOCK join ZU_SUPP_DOCK_LINES on SPDL_BRANCH = SPD_BRANCH_NO and SPDL_DOCKET_NO = "
                     "SPD_DOCKET_NO where SPD_DOCKET_TYPE = 1 and SPD_BRANCH_NO = 1 and SPD_DOCKET_NO = 7001 and "
                     "SPDL_LINE_NO = 1"_s);
}

class DemoRoad : public ::testing::Test {
protected:
    void TearDown() override
    {
        Set_Calc_Ship_Dock_Hook({});
        Set_Calc_Supp_Dock_Cost({});
    }

    // The file copied into plant 1's receive folder and taken by the exchange job's import,
    // which looks twice, a minute apart.
    void Receive(const QString& name, const QByteArray& content, const QString& folder = u"comm/P1/RCV/"_s)
    {
        env.Write_File(folder + name, content);
        for (int look = 0; look < 2; ++look) {
            clock.Advance_Secs(60);
            Import_Received_Files(main);
        }
    }
    void Receive_S5002(const QByteArray& content = Demo_S5002()) { Receive(u"S5002.XML"_s, content); }

    TDb_Env env;
    TManual_Clock clock{System_Now()};
    TFrm_Wolk_Main main;
    TDemo_Plant_Files demo{env, main};
};

// The table screens' road to the site distances and plant batch books: the real routines unless a
// test installs others.
TEST_F(DemoRoad, InstalledHooksGiveTheSiteDistanceAndThePlantBatchBook)
{
    int cust = 0, carrier = 0, actual = 0, trip = 0;
    EXPECT_EQ(Shd_Site_Distance(1, 0, 100, 1, 1, cust, carrier, actual, trip), -2);
    EXPECT_EQ(cust, 25);
    EXPECT_EQ(carrier, 25);

    const TDateTime start = Encode_Date(2024, 6, 1);
    env.Exec_Raw(u"insert into ZU_PLANT_BOOKS (PLB_PLANT, PLB_PERIOD_START, PLB_BATCH_BOOK_NO) values (1, %1, 12)"_s
                     .arg(start));
    TDateTime at = Encode_Date(2024, 6, 15);
    EXPECT_EQ(Plant_Batch_Book(1, at), 12);
    EXPECT_EQ(at, start);
}

// Both tickets priced and costed alike, the customer owing both with 17 % VAT, no error line.
void Expect_Both_Priced(const TDb_Env& env)
{
    struct TCase {
        const char* column;
        int ticket_5001;
        int ticket_5002;
    };
    const TCase cases[] = {
        {.column = "SHD_ITEM_PRICE", .ticket_5001 = 256000, .ticket_5002 = 240000},  // 8 and 7.5 x 320.00
        {.column = "SHD_ITEM_PRICE_BASE", .ticket_5001 = 32000, .ticket_5002 = 32000},
        {.column = "SHD_TRANS_PRICE", .ticket_5001 = 16000, .ticket_5002 = 15000},
        {.column = "SHD_CUST_DIST", .ticket_5001 = 25, .ticket_5002 = 25},
        {.column = "SHD_TRAN_DIST", .ticket_5001 = 25, .ticket_5002 = 25},
        {.column = "SHD_CONTRACT", .ticket_5001 = 1, .ticket_5002 = 1},
        {.column = "SHD_EXTRA_FACTOR", .ticket_5001 = 1030, .ticket_5002 = 1030},
        {.column = "SHD_INVOICE_BRANCH", .ticket_5001 = -100, .ticket_5002 = -100},
        {.column = "SHD_INVOICE_NO", .ticket_5001 = -100, .ticket_5002 = -100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(Ticket(5001, QString::fromLatin1(c.column)).toInt(), c.ticket_5001);
        EXPECT_EQ(Ticket(5002, QString::fromLatin1(c.column)).toInt(), c.ticket_5002);
    }
    EXPECT_NEAR(Sql_Value(u"select DEBIT_SHIPING_DOCUMENTS from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 100"_s)
                    .toDouble(),
                (2720 + 2550) * 1.17, 0.001);
    EXPECT_DOUBLE_EQ(Sql_Value(u"select COR_QNT_SUPP from ZU_ORDERS where COR_PLANT = 1 and COR_NUMBER = 1001"_s)
                         .toDouble(),
                     15.5);
    EXPECT_TRUE(QDir(env.Path(u"comm/P1/RCV"_s)).isEmpty(QDir::Files));
    EXPECT_EQ(env.Error_Log(), QStringList());
}

TEST_F(DemoRoad, TicketRunThenReceivedFile)
{
    do_shd(false, nullptr);
    ASSERT_EQ(Ticket(5001, u"SHD_ITEM_PRICE"_s).toInt(), 256000);
    Receive_S5002();
    Expect_Both_Priced(env);
    EXPECT_EQ(Sql_Value(u"select COR_LOAD_NUM from ZU_ORDERS where COR_PLANT = 1 and COR_NUMBER = 1001"_s).toInt(), 2);
}

// The load requests of order 1/1001 waiting for a plant: stamp and requested time.
QList<std::pair<int, TDateTime>> Requests_1001()
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select SDT_DATE, SDT_REQ_DATE from ZU_SHD_TEMP where SDT_ORDER_PLANT = 1 and SDT_ORDER_NO = 1001 "
                  "and SDT_SHD_NUM = 0 order by SDT_DATE"_s);
    q.Open();
    QList<std::pair<int, TDateTime>> out;
    for (q.First(); !q.Eof(); q.Next()) out.append({q.Fields(0).AsInteger(), q.Fields(1).AsDateTime()});
    return out;
}

// Ticket 5002 is days late and the order's latest load: its import moves the next supply back
// to that day. The dispatcher requests the load from now on, so the ticket run keeps it and the
// next cycle writes no other.
TEST_F(DemoRoad, ALateTicketLeavesNoRequestTheTicketRunRemoves)
{
    do_shd(false, nullptr);
    Receive_S5002();
    const auto next_supply = [] {
        return Sql_Value(u"select ACO_NEXT_SUPP_REQ from ZU_ACTIVE_ORDER where ACO_PLANT = 1 and ACO_NUMBER = 1001"_s)
            .toDouble();
    };
    ASSERT_LT(next_supply(), Now() - 1);
    const auto cycle = [&] {
        clock.Advance_Secs(4);
        do_shd(false, nullptr);
        dispatcher_timer_oper(1, true);
    };

    cycle();
    const QList<std::pair<int, TDateTime>> first = Requests_1001();
    ASSERT_EQ(first.size(), 1);
    EXPECT_NEAR(first[0].second, Now(), 1.0 / 86400);
    EXPECT_GT(next_supply(), Now());
    cycle();
    EXPECT_EQ(Requests_1001(), first);

    EXPECT_EQ(Log_Messages(env.General_Log()).filter(u"order 1/1001 next supply"_s).size(), 1);
    EXPECT_EQ(env.Error_Log(), QStringList());
}

TEST_F(DemoRoad, ReceivedFileThenTicketRun)
{
    Receive_S5002();
    do_shd(false, nullptr);
    Expect_Both_Priced(env);
}

// A quantity not in the exchange files' number form fails the ticket's file: it is kept in
// FAILED, the ticket is not stored and the order's totals stay those of ticket 5001.
TEST_F(DemoRoad, QuantityNotInTheNumberFormKeepsTheFileAndTheOrdersTotals)
{
    do_shd(false, nullptr);
    const QVariant supplied = Order_1001(u"COR_QNT_SUPP"_s);
    const QVariant loads = Order_1001(u"COR_LOAD_NUM"_s);
    ASSERT_DOUBLE_EQ(supplied.toDouble(), 8);
    const QByteArray quantity = "<SHD_QNT TypeId=\"2\" IsKey=\"F\">7.5</SHD_QNT>";
    ASSERT_TRUE(Demo_S5002().contains(quantity));
    for (const char* text : {"7,5", "1e400"}) {
        SCOPED_TRACE(text);
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        QDir(env.Path(u"comm/P1/FAILED"_s)).removeRecursively();
        QByteArray content = Demo_S5002();
        content.replace(quantity, QByteArray(quantity).replace("7.5", text));

        Receive_S5002(content);

        EXPECT_TRUE(QDir(env.Path(u"comm/P1/RCV"_s)).isEmpty(QDir::Files));
        EXPECT_EQ(env.Read_File(u"comm/P1/FAILED/S5002.XML"_s), content);
        EXPECT_FALSE(Ticket(5002, u"SHD_QNT"_s).isValid());
        EXPECT_EQ(Order_1001(u"COR_QNT_SUPP"_s), supplied);
        EXPECT_EQ(Order_1001(u"COR_LOAD_NUM"_s), loads);
        const QStringList errors = Log_Messages(env.Error_Log());
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].contains(u"'"_s + QString::fromLatin1(text) + u"' is not a valid floating point value"_s))
            << errors[0].toStdString();
    }
}

// The line under the supplier's contract 2 (its site names none), the transport under transport
// contract 2 of the transporter's contract 3 (its truck names none), both waiting for company
// 100's invoices: the transporter's and the supplier's.
TEST_F(DemoRoad, ReceivedSupplierDocketIsCosted)
{
    Receive(u"D1_1_7001.XML"_s, Demo_Plant_File(u"D1_1_7001.XML"_s));

    ASSERT_TRUE(Docket_7001(u"SPD_PLANT"_s).isValid()) << Log_Messages(env.Error_Log()).join('\n').toStdString();

    struct TCase {
        const char* column;
        double want;
    };
    const TCase cases[] = {
        {.column = "SPDL_COST", .want = 1125000},  // 25 x 450.00
        {.column = "SPDL_INV_BRANCH", .want = -100},
        {.column = "SPDL_INV_NUMBER", .want = -200},
        {.column = "SPD_COST", .want = 11250},
        {.column = "SPD_CONTRACT_NO", .want = 2},
        {.column = "SPD_TRAN_COST", .want = 500},  // 25 x 15.00 + 25 x 25 x 0.20
        {.column = "SPD_INV_BRANCH", .want = -100},
        {.column = "SPD_INV_NUMBER", .want = -300},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(Docket_7001(QString::fromLatin1(c.column)).toDouble(), c.want);
    }
    EXPECT_TRUE(QDir(env.Path(u"comm/P1/RCV"_s)).isEmpty(QDir::Files));
    EXPECT_EQ(env.Error_Log(), QStringList());
}

// The head office's own folder takes the demo's customers as text by transfer definition 7.
TEST_F(DemoRoad, ReceivedCustomerTextFileIsImportedByItsDefinition)
{
    QDir().mkpath(env.Path(u"comm/RCV"_s));
    Receive(u"IMP7.TXT"_s, Demo_Plant_File(u"IMP7.TXT"_s), u"comm/RCV/"_s);

    const auto customer = [](int code, const char* column) {
        return Sql_Value(u"select %1 from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = %2"_s.arg(QLatin1String(column))
                             .arg(code));
    };
    EXPECT_EQ(customer(200, "NAME").toString(), u"\u05D1\u05D8\u05D5\u05DF \u05D4\u05E6\u05E4\u05D5\u05DF"_s);
    EXPECT_EQ(customer(200, "CST_PAYMENT_TERM").toInt(), 30);
    EXPECT_EQ(customer(100, "CST_PAYMENT_TERM").toInt(), 45);
    EXPECT_EQ(customer(100, "NAME").toString(), u"Demo Builders"_s);
    EXPECT_TRUE(QDir(env.Path(u"comm/RCV"_s)).isEmpty(QDir::Files));
    EXPECT_EQ(env.Error_Log(), QStringList());
}

}  // namespace
