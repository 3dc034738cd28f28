/*
 * These tests price delivery tickets in a database built afresh for each test and compare the
 * stored columns with expected numbers. A test inserts a ticket whose columns hold non-zero
 * leftovers, runs the pricing for one ticket or for a selection, and reads the row back. Amounts
 * are stored as whole hundredths, so 8 units at 1.00 appear as 800, while the ticket in memory
 * holds 8. Where a test must look inside a run or stop it, it installs a recording object in place
 * of the pricing steps. That object, the progress hook and the progress variables are
 * process-wide, so the fixtures reset them around each test.
 */
#include "pricing/price/ship_dock_price.h"

#include "pricing/contracts/dm_additions.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/progress/progress_port.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

constexpr int Plant = 5;           // company 50, VAT default 2, zone 3
constexpr int Other_Plant = 6;     // company 60
constexpr int Customer = 100;      // payment term 30, no VAT type
constexpr int Site = 1;            // contract 20: B30 at 1.00
constexpr int Site_Contract = 20;
constexpr int Ticket_Contract = 7; // B30 at 3.00
// The price lines start two months before the tickets' day, so version 1 of a line is in force for
// them.
const TDateTime Version_Day = Encode_Date(2024, 1, 1);
const TDateTime Ticket_Day = Encode_Date_Time(2024, 3, 1, 9, 0, 0);

// One ZU_SHIP_DOCK row; the defaults are an account customer's load of 8 B30 at site 1.
struct TTicket {
    int number = 1;
    int plant = Plant;
    int status = 1;
    int customer = Customer;
    int site = Site;
    double qnt = 8;
    const char* item = "B30";
    const char* fixed = "F";
    qint64 item_price = 0;
    qint64 item_base = 0;
    int contract = 0;
    int order = 0;
    int invoice = 0;
    const char* truck = "";
    const char* trailer = "";
    // Stored distances, minutes, quantities and amounts.
    int actual_dist = 14;
    int cust_dist = 12;
    int tran_dist = 13;
    int cust_wait = 5;
    int tran_wait = 6;
    double partial_cust = 1.5;
    double partial_trns = 2.5;
    qint64 trans_cost = 1111;
    qint64 wait_cost = 222;
    qint64 raw_cost = 3333;
    qint64 add_cost = 44;
    qint64 trans_price = 5555;
    qint64 wait_price = 66;
    qint64 extra_price = 77;
    qint64 add_price = 88;
};

// The values of a ticket that the steps saw.
struct TSeen {
    int number;
    int truck_id;
    int truck_type;
    int contract;
    double item_price;
};

// Records what steps 12 and 13 receive, runs the run's own steps, and can fail part-way.
class TRecording_Steps : public TShd_Price_Steps {
public:
    // Counts before calling back, so a callback reading inserts sees the number of its own call: 2
    // means the second ticket. The call is not forwarded to the stored steps, so a test that wants
    // additions changed does it in on_insert.
    void Insert_Computed_Additions(TShd_Price_Run& run, TShd_Ticket& t) override
    {
        ++inserts;
        if (on_insert) on_insert(t);
    }
    // The order matters. The stored steps fill the ticket first, then the values are recorded, and
    // the callback comes last. A callback can therefore overwrite computed costs before the run
    // saves them, its changes do not show in seen, and a ticket on which it throws has already
    // been recorded.
    void Distances_Costs_Charges(TShd_Price_Run& run, TShd_Ticket& t) override
    {
        stored.Distances_Costs_Charges(run, t);
        seen.push_back({t.Number, t.Truck_Id, t.Truck_Type, t.Contract, t.Item_Price});
        if (on_costs) on_costs(t);
    }
    int inserts = 0;
    std::vector<TSeen> seen;
    std::function<void(TShd_Ticket&)> on_insert;
    std::function<void(TShd_Ticket&)> on_costs;

private:
    // The run's own steps, as installed before these.
    TShd_Price_Steps& stored = Shd_Price_Steps();
};

// Gives each test its own database with the price data below and the standard steps. Helpers
// insert tickets, orders and price lines, and read columns back.
class ShipDockPrice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Additions data read from an earlier test's database would otherwise still be in use,
        // since it is kept outside the fixture.
        Free_Dm_additions();
        Set_Shd_Price_Steps(nullptr);
        // Perf_Lines reads this same file back, so the two names must stay equal.
        Put_INI(u"GENERAL"_s, u"LOG_PERFORMANCE"_s, env.Path(u"PERF.LOG"_s));
        // Customers 100 and 200 both have a site 1 with contract 20, but only 100 has a payment
        // term. M1R0 and M1R5 are priced through base item B30 and differ in their ratio, 0
        // against 0.5. Truck 33 has id 9 and is type 1 alone, type 2 with a trailer. The tests'
        // expected numbers depend on these values.
        env.Exec_Raw(
            u"insert into ZU_BR_PL (B_P_NUM, B_P_COMPANY_CODE, B_P_VAT_00, B_P_ZONE) values (5, 50, '2', 3), "
            "(6, 60, '4', 0);"
            "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_PAYMENT_TERM, VAT_TYPE_CODE, MAIN_CUSTOMER_CODE, "
            "FACTORY_BRANCH_RELATION, BA_CONTRACT_NUMBER) values (100, 30, 0, 0, 0, 0), (200, 0, 0, 0, 0, 0);"
            "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT, SITE_VAT_CODE) values "
            "(0, 100, 1, 20, 0), (0, 200, 1, 20, 0);"
            "insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC) values "
            "('B30', 0, '', 0), ('M1R0', 1, 'B30', 0), ('M1R5', 1, 'B30', 0.5);"
            "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_TYPE, TRU_TYPE_WITH_TRAILER) values (9, '33', 1, 2);"
            "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, CTR_PAYMENT_TERMS) "
            "values (20, 'F', 0, 0, 0), (7, 'F', 0, 0, 0);"_s);
        // The two contracts price the same item differently, so the stored price shows which was
        // used: 8 units give 800 under contract 20 and 2400 under contract 7.
        Add_Line(Site_Contract, 1.00);
        Add_Line(Ticket_Contract, 3.00);
    }
    void TearDown() override
    {
        // A recorder left installed would keep callbacks that refer to local variables of the
        // finished test body, so it is removed before another run can call them.
        Set_Shd_Price_Steps(nullptr);
        Free_Dm_additions();
    }

    void Add_Line(int contract, double price) const
    {
        // The price is written with two decimals, so a finer price would be rounded here, before
        // the pricing sees it.
        env.Exec_Raw(u"insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                     "PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, "
                     "PRC_INDEX_PERCENT) values (%1, 1, %2, 0, 'B30', %3, 0, 0, 0, 0, 0, 0)"_s.arg(contract)
                         .arg(Version_Day, 0, 'f', 6).arg(price, 0, 'f', 2));
    }
    void Add_Order(int number, int contract, double price) const
    {
        // Fifteen significant digits let a price such as 10.625 reach the table unrounded, which
        // the rounding case relies on.
        env.Exec_Raw(u"insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CONTRACT, COR_CALC_PLANT, COR_ITEM_PRICE) "
                     "values (5, %1, %2, 0, %3)"_s.arg(number).arg(contract).arg(price, 0, 'g', 15));
    }
    static void Add_Ticket(const TTicket& t)
    {
        TDRXQVQuery q;
        // Plant and physical plant share the parameter P. The fixed values at the end, such as
        // invoice branch 77, extra factor 555 and ERP link 1, differ from the results the tests
        // expect, so a column the run has written can be told from one it left alone. The order
        // plant is 5 even for a ticket of plant 6.
        q.SQL.SetText(
            u"insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_PHIS_PLANT, SHD_STATUS, SHD_DATE, SHD_CUST_CODE, "
            "SHD_WALKIN_CUST_BR, SHD_SITE, SHD_DEST_NUM, SHD_EXTERNAL_SUPP, SHD_FIXED_PRICE, SHD_FIXED_TRANS_PRICE, "
            "SHD_FIXED_TRANS_COST, SHD_QNT, SHD_ITEM, SHD_TRUCK_NO, SHD_TRAILER_NO, SHD_CONTRACT, SHD_ORDER_PLANT, "
            "SHD_ORDER_NO, SHD_INVOICE_NO, SHD_INVOICE_BRANCH, SHD_ITEM_PRICE, SHD_ITEM_PRICE_BASE, SHD_EXTRA_FACTOR, "
            "SHD_ACTUAL_DIST, SHD_CUST_DIST, SHD_TRAN_DIST, SHD_CUST_WAIT_TIME, SHD_TRAN_WAIT_TIME, "
            "SHD_PARTIAL_TRAN_CUST, SHD_PARTIAL_TRAN_TRNS, SHD_TRANS_COST, SHD_WAIT_COST, SHD_RAW_MAT_COST, "
            "SHD_ADDITIONALS_COST, SHD_TRANS_PRICE, SHD_WAIT_PRICE, SHD_EXTRA_PRICE, SHD_ADDITIONALS_PRICE, "
            "SHD_TRANS_PRICE_BASE, SHD_WAIT_PRICE_BASE, SHD_EXTRA_PRICE_BASE, SHD_ERP_LINK) values (:P, :N, :P, :ST, "
            ":D, :C, 0, :S, 0, 0, :FX, 'F', 'F', :Q, :I, :TR, :TL, :CT, 5, :O, :INV, 77, :IP, :IB, 555, :AD, :CD, "
            ":TD, :CW, :TW, :PC, :PT, :TC, :WC, :RC, :AC, :TP, :WP, :EP, :AP, 5000, 60, 70, 1)"_s);
        q.ParamByName(u"P"_s).SetAsInteger(t.plant);
        q.ParamByName(u"N"_s).SetAsInteger(t.number);
        q.ParamByName(u"ST"_s).SetAsInteger(t.status);
        q.ParamByName(u"D"_s).SetAsDateTime(Ticket_Day);
        q.ParamByName(u"C"_s).SetAsInteger(t.customer);
        q.ParamByName(u"S"_s).SetAsInteger(t.site);
        q.ParamByName(u"FX"_s).SetAsString(QString::fromLatin1(t.fixed));
        q.ParamByName(u"Q"_s).SetAsFloat(t.qnt);
        q.ParamByName(u"I"_s).SetAsString(QString::fromLatin1(t.item));
        q.ParamByName(u"TR"_s).SetAsStringAscii(QString::fromLatin1(t.truck));
        q.ParamByName(u"TL"_s).SetAsStringAscii(QString::fromLatin1(t.trailer));
        q.ParamByName(u"CT"_s).SetAsInteger(t.contract);
        q.ParamByName(u"O"_s).SetAsInteger(t.order);
        q.ParamByName(u"INV"_s).SetAsInteger(t.invoice);
        // Amounts go in as stored, in hundredths: item_price 150000 stands for 1500.00.
        q.ParamByName(u"IP"_s).SetAsFloat(static_cast<double>(t.item_price));
        q.ParamByName(u"IB"_s).SetAsFloat(static_cast<double>(t.item_base));
        q.ParamByName(u"AD"_s).SetAsInteger(t.actual_dist);
        q.ParamByName(u"CD"_s).SetAsInteger(t.cust_dist);
        q.ParamByName(u"TD"_s).SetAsInteger(t.tran_dist);
        q.ParamByName(u"CW"_s).SetAsInteger(t.cust_wait);
        q.ParamByName(u"TW"_s).SetAsInteger(t.tran_wait);
        q.ParamByName(u"PC"_s).SetAsFloat(t.partial_cust);
        q.ParamByName(u"PT"_s).SetAsFloat(t.partial_trns);
        q.ParamByName(u"TC"_s).SetAsFloat(static_cast<double>(t.trans_cost));
        q.ParamByName(u"WC"_s).SetAsFloat(static_cast<double>(t.wait_cost));
        q.ParamByName(u"RC"_s).SetAsFloat(static_cast<double>(t.raw_cost));
        q.ParamByName(u"AC"_s).SetAsFloat(static_cast<double>(t.add_cost));
        q.ParamByName(u"TP"_s).SetAsFloat(static_cast<double>(t.trans_price));
        q.ParamByName(u"WP"_s).SetAsFloat(static_cast<double>(t.wait_price));
        q.ParamByName(u"EP"_s).SetAsFloat(static_cast<double>(t.extra_price));
        q.ParamByName(u"AP"_s).SetAsFloat(static_cast<double>(t.add_price));
        q.ExecSQL();
    }
    static QVariant Column(int number, const QString& column, int plant = Plant)
    {
        // Plant and number together identify a ticket, so a test using plant 6 has to pass the
        // plant.
        return Sql_Value(u"select %1 from ZU_SHIP_DOCK where SHD_PLANT = %2 and SHD_NUMBER = %3"_s.arg(column)
                             .arg(plant).arg(number));
    }
    static qint64 Int(int number, const QString& column, int plant = Plant)
    {
        return Column(number, column, plant).toLongLong();
    }
    // Every column of the ticket, as text.
    static QStringList Row_Text(int number)
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from ZU_SHIP_DOCK where SHD_PLANT = 5 and SHD_NUMBER = "_s + QString::number(number));
        q.Open();
        QStringList values;
        // The column name goes in front of the value so that a failed comparison names the column,
        // and so that a test can drop columns by their prefix.
        for (int i = 0; i < q.FieldCount(); ++i) values << q.Fields(i).FieldName() + u"="_s + q.Fields(i).AsString();
        return values;
    }
    TRecording_Steps& Install_Recorder()
    {
        // The recorder must be constructed before it is installed: its member stored takes the
        // steps current at that moment. Built afterwards, it could refer to itself and call itself
        // without end.
        auto steps = std::make_unique<TRecording_Steps>();
        // Taken before the move, which leaves the pointer empty. The installed steps own the
        // object, so the returned reference is good until Set_Shd_Price_Steps is called again, at
        // the latest in TearDown.
        TRecording_Steps& r = *steps;
        Set_Shd_Price_Steps(std::move(steps));
        return r;
    }
    QStringList Perf_Lines() const { return Log_Messages(env.Read_Lines(u"PERF.LOG"_s)); }

    // Declared before env, so the clock exists when the database environment is built and is
    // destroyed after it.
    TManual_Clock clock{Encode_Date(2024, 6, 1)};
    TDb_Env env;
};

// One ticket and the columns it should end with. Without order_price no order row is inserted;
// with 0 the order exists but carries no price, which sends the pricing on to a contract.
struct TItem_Price_Case {
    const char* name;
    TTicket ticket;
    std::optional<double> order_price = {};  // an order 40 with COR_CONTRACT 0 and this price
    // Both are in hundredths. For a contract price want_price covers the whole quantity and
    // want_base one unit, as in 2400 and 300 for 8 units at 3.00. For a fixed or an order price
    // the two are equal.
    qint64 want_price;
    qint64 want_base;
    int want_contract = Site_Contract;
};

// Checks which source wins: a fixed price, then the order's own price, then a contract line.
TEST_F(ShipDockPrice, ItemPriceComesFromTheFixedPriceTheOrderOrTheContract)
{
    // With ratio 0.5 an order price of 10 gives 10 x 8 x 0.5 = 40, stored as 4000; with ratio 0
    // the quantity drops out and 1000 remains. 10.625 is rounded to 10.63 first, and 10.63 x 8 =
    // 85.04; rounding only at the end would give 8500. The quantities 0.125 and 0.375 land on
    // exact halves, 12.5 and 37.5 hundredths, which go to the even neighbours 12 and 38.
    const TItem_Price_Case cases[] = {
        {.name = "fixed price keeps the price, not the base",
         .ticket = {.fixed = "T", .item_price = 150000, .item_base = 120000},
         .want_price = 150000,
         .want_base = 150000},
        {.name = "order price of a base item without ratio: once per ticket",
         .ticket = {.item = "M1R0", .order = 40},
         .order_price = 10,
         .want_price = 1000,
         .want_base = 1000},
        {.name = "order price of a base item with ratio 0.5",
         .ticket = {.item = "M1R5", .order = 40},
         .order_price = 10,
         .want_price = 4000,
         .want_base = 4000},
        {.name = "order price rounded to 10.63 before the quantity",
         .ticket = {.order = 40},
         .order_price = 10.625,
         .want_price = 8504,
         .want_base = 8504},
        {.name = "order without contract: the site's, not the ticket's",
         .ticket = {.contract = Ticket_Contract, .order = 40},
         .order_price = 0,
         .want_price = 800,
         .want_base = 100},
        {.name = "ticket's own contract", .ticket = {.contract = Ticket_Contract}, .want_price = 2400, .want_base = 300,
         .want_contract = Ticket_Contract},
        {.name = "contract line 1.00 for 0.125", .ticket = {.qnt = 0.125}, .want_price = 12, .want_base = 100},
        {.name = "contract line 1.00 for 0.375", .ticket = {.qnt = 0.375}, .want_price = 38, .want_base = 100},
        {.name = "contract line 1.00 for -0.125", .ticket = {.qnt = -0.125}, .want_price = -12, .want_base = 100},
        {.name = "item without a line", .ticket = {.item = "NONE"}, .want_price = 0, .want_base = 0},
    };
    int number = 0;
    for (const TItem_Price_Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTicket t = c.ticket;
        t.number = ++number;
        Add_Ticket(t);
        // The cases share order number 40, so the previous case's order has to go before the next
        // is added.
        env.Exec_Raw(u"delete from ZU_ORDERS"_s);
        if (c.order_price) Add_Order(40, 0, *c.order_price);
        Calc_One_Ship_Dock(Plant, t.number, false);
        EXPECT_EQ(Int(t.number, u"SHD_ITEM_PRICE"_s), c.want_price);
        EXPECT_EQ(Int(t.number, u"SHD_ITEM_PRICE_BASE"_s), c.want_base);
        // The contract column is filled in even where the price came from elsewhere or no line was
        // found: such tickets end with the site's contract 20.
        EXPECT_EQ(Int(t.number, u"SHD_CONTRACT"_s), c.want_contract);
    }
}

TEST_F(ShipDockPrice, StatusIsTheLastThreeDigitsAndZeroIsRaisedOnlyWhenAsked)
{
    // 1005 keeps 5, with or without raising. 3000 leaves 0, which becomes 1 when raising is asked
    // for and stays 0 otherwise.
    const struct {
        int stored;
        bool raise;
        int want;
    } cases[] = {{1005, false, 5}, {1005, true, 5}, {3000, true, 1}, {3000, false, 0}};
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Add_Ticket({.number = ++number, .status = c.stored});
        Calc_One_Ship_Dock(Plant, number, c.raise);
        EXPECT_EQ(Int(number, u"SHD_STATUS"_s), c.want);
    }
}

TEST_F(ShipDockPrice, TrailerOfThreeCharactersSelectsTheTruckTypeWithTrailerAlsoInMemory)
{
    // The trailer's length counts without its blanks: " AB " has two characters left and keeps
    // type 1, while "ABC" gives type 2. A blank after the truck number does not matter. The
    // unknown truck 44 yields id and type 0, even with a trailer.
    const struct {
        const char* truck;
        const char* trailer;
        int want_id;
        int want_type;
    } cases[] = {{"33", " AB ", 9, 1}, {"33", "ABC", 9, 2}, {"33 ", "", 9, 1}, {"44", "ABC", 0, 0}};
    TRecording_Steps& steps = Install_Recorder();
    // One ticket at a time, then eleven in one run (trucks and items searched in memory).
    for (int i = 0; i < 11; ++i) {
        const auto& c = cases[i % 4];
        Add_Ticket({.number = i + 1, .truck = c.truck, .trailer = c.trailer});
    }
    // The first four tickets are priced singly and then again in the run of eleven, so 4 + 11 = 15
    // records are expected.
    for (int i = 0; i < 4; ++i) Calc_One_Ship_Dock(Plant, i + 1, false);
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 11);
    ASSERT_EQ(steps.seen.size(), 15u);
    for (size_t k = 0; k < steps.seen.size(); ++k) {
        const TSeen& s = steps.seen[k];
        // The case is worked out from the ticket number, so the check does not depend on the order
        // in which the run visits tickets. Ticket 6, for example, has case (6 - 1) % 4 = 1.
        const auto& c = cases[(s.number - 1) % 4];
        SCOPED_TRACE(s.number);
        EXPECT_EQ(s.truck_id, c.want_id);
        EXPECT_EQ(s.truck_type, c.want_type);
        EXPECT_DOUBLE_EQ(s.item_price, 8);  // the item found in memory too
    }
}

// A truck number stored with trailing blanks is found by key as in memory.
TEST_F(ShipDockPrice, ATruckStoredWithTrailingBlanksIsFoundOneByOneAndInARun)
{
    // Here the blank is in the truck table, not on the ticket, so trimming the ticket's value
    // alone would not find the truck.
    env.Exec_Raw(u"update ZU_TRUCKS set TRU_NO = '33 ' where TRU_ID = 9"_s);
    TRecording_Steps& steps = Install_Recorder();
    for (int i = 0; i < 11; ++i) Add_Ticket({.number = i + 1, .truck = "33"});
    Calc_One_Ship_Dock(Plant, 1, false);
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 11);
    // One record from the single run and eleven from the larger one.
    ASSERT_EQ(steps.seen.size(), 12u);
    for (const TSeen& s : steps.seen) EXPECT_EQ(s.truck_id, 9) << s.number;
}

// The VAT code comes from the site, else the customer, else the plant's default. Site code 4 with
// term 30 gives 4 x 1000 + 30 = 4030. A payment term of 0 gives -1 whatever the VAT codes are.
TEST_F(ShipDockPrice, ExtraFactorIsTheVatCodeTimes1000PlusThePaymentTermOrMinusOne)
{
    const struct {
        const char* name;
        int term;
        int site_vat;
        int cust_vat;
        int want;
    } cases[] = {
        {"plant's VAT default", 30, 0, 0, 2030},
        {"customer's VAT type", 30, 0, 3, 3030},
        {"site's VAT code first", 30, 4, 3, 4030},
        {"no payment term", 0, 4, 3, -1},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets all three inputs again, so nothing carries over from the case before.
        env.Exec_Raw(u"update ZU_SUP_CUS set CST_PAYMENT_TERM = %1, VAT_TYPE_CODE = %2 where SUPPLIER_CUSTOMER_CODE = 100;"
                     "update ZU_SITES set SITE_VAT_CODE = %3"_s.arg(c.term).arg(c.cust_vat).arg(c.site_vat));
        Add_Ticket({.number = ++number});
        Calc_One_Ship_Dock(Plant, number, false);
        EXPECT_EQ(Int(number, u"SHD_EXTRA_FACTOR"_s), c.want);
    }
}

TEST_F(ShipDockPrice, AnUnpricedTicketHasNoPaymentTermSoNoExtraFactor)
{
    // A priced ticket of this customer would get 2030. With no price line for the item the run
    // writes -1 over the inserted 555.
    Add_Ticket({.number = 1, .item = "NONE"});  // the customer's payment term is 30
    Calc_One_Ship_Dock(Plant, 1, false);
    EXPECT_EQ(Int(1, u"SHD_ITEM_PRICE"_s), 0);
    EXPECT_EQ(Int(1, u"SHD_EXTRA_FACTOR"_s), -1);
}

// Invoice branch and invoice number are stored negated: company 50 becomes -50 and customer 100
// becomes -100.
TEST_F(ShipDockPrice, EachTicketIsInvoicedByTheCompanyOfItsOwnPlantOrTheCustomersFactory)
{
    Add_Ticket({.number = 1, .plant = Plant});
    Add_Ticket({.number = 2, .plant = Other_Plant});
    // One run covers both plants, so a company looked up once for the whole run would give one of
    // the tickets the wrong branch.
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_NUMBER in (1, 2)"_s}, false), 2);
    EXPECT_EQ(Int(1, u"SHD_INVOICE_BRANCH"_s, Plant), -50);
    EXPECT_EQ(Int(2, u"SHD_INVOICE_BRANCH"_s, Other_Plant), -60);
    EXPECT_EQ(Int(2, u"SHD_INVOICE_NO"_s, Other_Plant), -Customer);

    // The customer now points to plant 6, whose company is 60, and to main customer 200, so both
    // invoicing columns must change although the ticket stays in plant 5.
    env.Exec_Raw(u"update ZU_SUP_CUS set FACTORY_BRANCH_RELATION = 6, MAIN_CUSTOMER_CODE = 200 "
                 "where SUPPLIER_CUSTOMER_CODE = 100"_s);
    // The first run left -100 as invoice number. A negative number does not count as invoiced, or
    // this second run would leave the columns alone.
    Calc_One_Ship_Dock(Plant, 1, false);
    EXPECT_EQ(Int(1, u"SHD_INVOICE_BRANCH"_s), -60);
    EXPECT_EQ(Int(1, u"SHD_INVOICE_NO"_s), -200);
    // The invoiced customer 200 has no payment term.
    EXPECT_EQ(Int(1, u"SHD_EXTRA_FACTOR"_s), -1);
}

TEST_F(ShipDockPrice, InvoicedTicketReceivesOnlyItsDistanceAndCosts)
{
    // The positive invoice number marks the ticket as invoiced. Price, base and contract are given
    // values that a new calculation would not produce, so an overwrite would show.
    Add_Ticket({.number = 1, .status = 1005, .item_price = 5000, .item_base = 400, .contract = 3, .invoice = 900});
    TRecording_Steps& steps = Install_Recorder();
    // Runs after the stored steps and replaces their results. The first five values belong to the
    // carrier side and should be saved; the item price, transport price and customer distance are
    // set to show that they are dropped.
    steps.on_costs = [](TShd_Ticket& t) {
        t.Actual_Dist = 21;
        t.Carrier_Dist = 22;
        t.Raw_Mat_Cost = 12.345;
        t.Trans_Cost = 1;
        t.Partial_Cost = 0.5;
        t.Item_Price = 999;
        t.Trans_Price = 999;
        t.Cust_Dist = 99;
    };
    const QStringList before = Row_Text(1);
    // Raising is asked for, yet the status must stay 1005: an invoiced ticket's status is not
    // rewritten either.
    Calc_One_Ship_Dock(Plant, 1, true);
    // The step for computed additions is skipped altogether for an invoiced ticket.
    EXPECT_EQ(steps.inserts, 0);
    EXPECT_EQ(Int(1, u"SHD_ACTUAL_DIST"_s), 21);
    EXPECT_EQ(Int(1, u"SHD_TRAN_DIST"_s), 22);
    // 12.345 is stored as 1234 hundredths, not 1235.
    EXPECT_EQ(Int(1, u"SHD_RAW_MAT_COST"_s), 1234);
    // Transport cost and partial cost are added before storing: 1 + 0.5 = 1.5, so 150.
    EXPECT_EQ(Int(1, u"SHD_TRANS_COST"_s), 150);
    // Everything else as stored: prices, status, contract, invoicing columns.
    const auto others = [](QStringList values) {
        // These eight columns may change. The equals sign at the end makes each prefix match one
        // whole column name, so a longer name with the same beginning stays in the comparison.
        for (const QString& written : {u"SHD_ACTUAL_DIST="_s, u"SHD_TRAN_DIST="_s, u"SHD_RAW_MAT_COST="_s,
                                       u"SHD_TRANS_COST="_s, u"SHD_TRAN_WAIT_TIME="_s, u"SHD_WAIT_COST="_s,
                                       u"SHD_PARTIAL_TRAN_TRNS="_s, u"SHD_ADDITIONALS_COST="_s})
            values.removeIf([&](const QString& v) { return v.startsWith(written); });
        return values;
    };
    EXPECT_EQ(others(Row_Text(1)), others(before));
}

TEST_F(ShipDockPrice, PricingATicketTwiceGivesTheSameColumns)
{
    // Contract 7 on the ticket beats the site's contract 20. The other columns start with the
    // defaults of TTicket, so the zeros expected below have to be written by the run.
    Add_Ticket({.number = 1, .contract = Ticket_Contract});
    Calc_One_Ship_Dock(Plant, 1, false);
    const QStringList first = Row_Text(1);
    EXPECT_EQ(Int(1, u"SHD_ITEM_PRICE"_s), 2400);
    // Without a transporter the carrier costs nothing and the customer pays no transport.
    EXPECT_EQ(Int(1, u"SHD_TRANS_COST"_s), 0);
    EXPECT_EQ(Int(1, u"SHD_EXTRA_PRICE"_s), 0);
    EXPECT_EQ(Int(1, u"SHD_EXTRA_PRICE_BASE"_s), 0);
    EXPECT_EQ(Column(1, u"SHD_PARTIAL_TRAN_CUST"_s).toDouble(), 0);
    EXPECT_EQ(Int(1, u"SHD_CUST_WAIT_TIME"_s), 0);
    // This run starts from what the first one stored, including the contract, the rounded amounts
    // and the negative invoice number, and must arrive at the same row.
    Calc_One_Ship_Dock(Plant, 1, false);
    EXPECT_EQ(Row_Text(1), first);
}

TEST_F(ShipDockPrice, ATicketWithoutItsSiteIsNotSelectedAndTheRateIsZero)
{
    // Customer 100 has no site 9, so the selection drops the ticket although both conditions match
    // it.
    Add_Ticket({.number = 1, .site = 9});
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s, u"and SHD_NUMBER = 1"_s}, false), 0);
    EXPECT_EQ(Int(1, u"SHD_ITEM_PRICE"_s), 0);
    // The three log lines are written for an empty run too, and the rate is reported as 0.
    EXPECT_EQ(Perf_Lines(), QStringList({u"Start Calc Ship Doc."_s, u"Before Calc (0)"_s,
                                          u"After Calc (0 Trans Per Second)"_s}));
}

TEST_F(ShipDockPrice, AnErrorPartWayLeavesTheTicketAsItWasAndReachesTheCaller)
{
    for (const int number : {1, 2}) {
        Add_Ticket({.number = number});
        // Each ticket gets one computed addition, with a negative code, and one with a positive
        // code. Only the first kind is deleted by the callback.
        env.Exec_Raw(u"insert into ZU_SHD_ADDITION (SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_ITEM, SDA_QNT, "
                     "SDA_AMMOUNT) values (5, %1, 'C', -4, 'P1', 1, 300), (5, %1, 'C', 3, 'P2', 1, 200)"_s.arg(number));
    }
    const QStringList before[] = {Row_Text(1), Row_Text(2)};
    TRecording_Steps& steps = Install_Recorder();
    int failed = 0;
    // The second ticket fails after its computed additions were deleted.
    steps.on_insert = [&](TShd_Ticket& t) {
        // The deletion is done from inside the run, so it has to be undone together with the
        // failing ticket's other changes.
        Exec_Sql(u"delete from ZU_SHD_ADDITION where SDA_CODE < 0 and SDA_PLANT = %1 and SDA_NUMBER = %2"_s
                     .arg(t.Plant).arg(t.Number));
        if (steps.inserts == 2) {
            failed = t.Number;
            throw EDrxError(u"price list locked"_s);
        }
    };
    EXPECT_THROW(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), EDrxError);
    ASSERT_NE(failed, 0);
    // The two numbers add up to 3, so this is the other ticket whichever came first.
    const int priced = 3 - failed;
    // The ticket priced before stays priced; the failed one keeps its rows and columns.
    EXPECT_EQ(Int(priced, u"SHD_ITEM_PRICE"_s), 800);
    EXPECT_EQ(Row_Text(failed), before[failed - 1]);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHD_ADDITION where SDA_NUMBER = %1"_s.arg(failed)).toInt(), 2);
    EXPECT_EQ(Sql_Value(u"select SDA_AMMOUNT from ZU_SHD_ADDITION where SDA_CODE = -4 and SDA_NUMBER = %1"_s
                            .arg(failed)).toInt(), 300);
    // The ticket that succeeded keeps the deletion, and only its addition with code 3 is left.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHD_ADDITION where SDA_NUMBER = %1"_s.arg(priced)).toInt(), 1);
}

TEST_F(ShipDockPrice, DetailRowsAreReplacedAndTheErpLinkClearedWhenStored)
{
    // Turns on the detail rows, and with them the clearing of the ERP link.
    Put_INI(u"CONCRETE"_s, u"STORE_CALC_DETAILS"_s, u"1"_s);
    // The four tickets take different ways to a price: contract line, order price through a base
    // item, fixed price, and an invoiced ticket.
    Add_Ticket({.number = 1});
    Add_Ticket({.number = 2, .item = "M1R5", .order = 40});
    Add_Ticket({.number = 3, .fixed = "T", .item_price = 150000});
    Add_Ticket({.number = 4, .item_price = 5000, .item_base = 500, .invoice = 900});
    Add_Order(40, 0, 10);
    // Old rows for tickets 1 and 4 show that the run replaces a detail row and does not add a
    // second one.
    env.Exec_Raw(u"insert into ZU_SHD_PRICE_CALC values (5, 1, 'OLD', 0, 0, 1, 1), (5, 4, 'OLD', 0, 0, 1, 1)"_s);
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 4);

    TDRXQVQuery q;
    q.SQL.SetText(u"select SPC_SHD_NUMBER, SPC_ITEM, SPC_CALC_TYPE, SPC_CALC_REF, SPC_ITEM_QTY, SPC_ITEM_PRICE "
                  "from ZU_SHD_PRICE_CALC order by SPC_SHD_NUMBER"_s);
    q.Open();
    QStringList rows;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList r;
        for (int i = 0; i < q.FieldCount(); ++i) r << q.Fields(i).AsString();
        rows << r.join(u" "_s);
    }
    // After number and item come the calculation type (0 contract, 1 order, 2 fixed price), the
    // contract used or 0, the quantity and the price. Ticket 2 is listed under base item B30 with
    // 8 x 0.5 = 4 units. Ticket 4's row shows the newly calculated 800, although its own column
    // keeps 5000.
    EXPECT_EQ(rows, QStringList({u"1 B30 0 20 8 800"_s, u"2 B30 1 0 4 4000"_s, u"3 B30 2 0 8 150000"_s,
                                 u"4 B30 0 20 8 800"_s}));
    EXPECT_EQ(Int(1, u"SHD_ERP_LINK"_s), 0);
    // The invoiced ticket keeps its link and its price.
    EXPECT_EQ(Int(4, u"SHD_ERP_LINK"_s), 1);
    EXPECT_EQ(Int(4, u"SHD_ITEM_PRICE"_s), 5000);
}

TEST_F(ShipDockPrice, WithoutStoredDetailsNoDetailRowIsTouched)
{
    // STORE_CALC_DETAILS is not set here, which counts as off.
    Add_Ticket({.number = 1});
    env.Exec_Raw(u"insert into ZU_SHD_PRICE_CALC values (5, 1, 'OLD', 0, 0, 1, 1)"_s);
    Calc_One_Ship_Dock(Plant, 1, false);
    EXPECT_EQ(Sql_Value(u"select SPC_ITEM from ZU_SHD_PRICE_CALC"_s).toString(), u"OLD"_s);
    EXPECT_EQ(Int(1, u"SHD_ERP_LINK"_s), 1);
}

// The ERP link is cleared where the run writes a ticket's prices (with STORE_CALC_DETAILS); an
// invoiced ticket keeps its prices and its link while its detail rows are written again.
TEST_F(ShipDockPrice, TheErpLinkIsClearedOnlyWhereTheRunWritesThePrices)
{
    const struct {
        const char* name;
        bool store;
        int invoice;
        qint64 want_link;
        const char* want_detail;
    } cases[] = {
        {"priced, details stored", true, 0, 0, "B30"},
        {"invoiced, details stored", true, 900, 7, "B30"},
        {"priced, no details", false, 0, 7, "OLD"},
        {"invoiced, no details", false, 900, 7, "OLD"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for both values, because the setting of one case would otherwise still hold in
        // the next.
        Put_INI(u"CONCRETE"_s, u"STORE_CALC_DETAILS"_s, c.store ? u"1"_s : u"0"_s);
        Add_Ticket({.number = ++number, .item_price = 5000, .item_base = 500, .invoice = c.invoice});
        // Add_Ticket stores link 1, so it is changed to 7 afterwards; a cleared link reads 0 and
        // an untouched one 7.
        env.Exec_Raw(u"update ZU_SHIP_DOCK set SHD_ERP_LINK = 7 where SHD_NUMBER = %1;"
                     "insert into ZU_SHD_PRICE_CALC values (5, %1, 'OLD', 0, 0, 1, 1)"_s.arg(number));
        Calc_One_Ship_Dock(Plant, number, false);
        EXPECT_EQ(Int(number, u"SHD_ERP_LINK"_s), c.want_link);
        // Joining the items also catches a row added beside the old one: that would give two
        // names, not a single B30.
        EXPECT_EQ(Sql_Value(u"select group_concat(SPC_ITEM) from ZU_SHD_PRICE_CALC where SPC_SHD_NUMBER = %1"_s
                                .arg(number)).toString(),
                  QString::fromLatin1(c.want_detail));
        EXPECT_EQ(Int(number, u"SHD_ITEM_PRICE"_s), c.invoice > 0 ? 5000 : 800);
    }
}

// What a progress window was asked to do.
struct TProgress_Calls {
    // Equal counts of opened and closed mean that no window was left behind.
    int opened = 0;
    int closed = 0;
    std::vector<std::pair<int, QString>> starts;
    std::vector<int> adds;
};

// Counts its own construction and destruction, so a test can tell that a run released its window.
// The counters live in the fixture and outlast the window.
class TFake_Progress_Window : public TProgress_Window {
public:
    explicit TFake_Progress_Window(TProgress_Calls& calls) : calls_(calls) { ++calls_.opened; }
    ~TFake_Progress_Window() override { ++calls_.closed; }
    void Prg_Start(int total, const QString& status) override { calls_.starts.emplace_back(total, status); }
    void Prg_Add(int count) override { calls_.adds.push_back(count); }

private:
    TProgress_Calls& calls_;
};

// Adds a fake progress window to the pricing fixture and starts each test as a desktop program
// with no progress under way.
class ShipDockPriceProgress : public ShipDockPrice {
protected:
    void SetUp() override
    {
        ShipDockPrice::SetUp();
        Set_Progress_Window_Hook([this] { return std::make_unique<TFake_Progress_Window>(calls); });
        Run_As_Service = false;
        Global_Progress_Id = 0;
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        Set_Progress_Window_Hook(nullptr);
        Run_As_Service = false;
        ShipDockPrice::TearDown();
    }
    static void Add_Tickets(int count)
    {
        for (int i = 1; i <= count; ++i) Add_Ticket({.number = i});
    }
    TProgress_Calls calls;
};

TEST_F(ShipDockPriceProgress, ElevenTicketsOnTheDesktopShowAWindowOfElevenSteps)
{
    Add_Tickets(11);
    TRecording_Steps& steps = Install_Recorder();
    // The global variables follow the run ticket by ticket.
    std::vector<int> executed;
    // Called once per ticket while the run is going on. The executed count already includes the
    // current ticket, so the first call sees 1 and the last 11. During the run the progress id is
    // -1, and it returns to 0 at the end.
    steps.on_costs = [&](TShd_Ticket&) {
        EXPECT_EQ(calls.opened, 1);
        EXPECT_EQ(Global_Progress_Id, -1);
        EXPECT_EQ(Global_Total_Operations, 11);
        EXPECT_EQ(Global_Progress_Status, u"Calc. Price for Tickets"_s);
        executed.push_back(Global_Executed_Operations);
    };
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 11);
    EXPECT_EQ(calls.opened, 1);
    EXPECT_EQ(calls.closed, 1);
    EXPECT_EQ(calls.starts, (std::vector<std::pair<int, QString>>{{11, u"Calc. Price for Tickets"_s}}));
    // Eleven separate steps of 1, not one step of 11.
    EXPECT_EQ(calls.adds, std::vector<int>(11, 1));
    EXPECT_EQ(executed, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(Global_Progress_Id, 0);
    EXPECT_EQ(Global_Total_Operations, 0);
}

TEST_F(ShipDockPriceProgress, TenTicketsOrTheServiceShowNone)
{
    // Ten is the largest run without a window; the eleventh ticket would bring one up on the
    // desktop, but not in the service.
    Add_Tickets(10);
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 10);
    EXPECT_EQ(calls.opened, 0);

    Add_Ticket({.number = 11});
    Run_As_Service = true;
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 11);
    EXPECT_EQ(calls.opened, 0);
    EXPECT_EQ(Global_Progress_Id, 0);
}

TEST_F(ShipDockPriceProgress, AFailedRunClosesItsWindowAndGivesUpItsStage)
{
    Add_Tickets(11);
    TRecording_Steps& steps = Install_Recorder();
    // Ticket 6 fails while the window is open, so closing it and resetting the progress id must
    // also happen when an exception leaves the run.
    steps.on_costs = [&](TShd_Ticket& t) {
        if (t.Number == 6) throw EDrxError(u"price list locked"_s);
    };
    EXPECT_THROW(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), EDrxError);
    EXPECT_EQ(calls.opened, 1);
    EXPECT_EQ(calls.closed, 1);
    EXPECT_EQ(Global_Progress_Id, 0);
}

}  // namespace
