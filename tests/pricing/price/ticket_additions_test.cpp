/*
 * Prices tickets and compares their stored addition rows and totals with worked amounts. A test
 * first stores the addition types with their modes, then any orders, contract additions and
 * tickets, and only then runs the pricing, since that works from the stored rows. Rows of type C
 * add up to SHD_ADDITIONALS_PRICE, rows of type P to SHD_ADDITIONALS_COST. A row computed from an
 * order or a contract carries its type's code negated, which keeps it apart from rows that came
 * with the ticket. Stored amounts are in hundredths, so 1000 is 10.00.
 */
#include "pricing/price/ticket_additions.h"
#include "pricing/price/ship_dock_price.h"

#include "foundation/config/ini_config.h"

#include "tests/support/ticket_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using ticket_fixture::TTicket_Fixture;

class TicketAdditions : public TTicket_Fixture {
protected:
    // Orders go into plant 5, where the tickets are; a ticket names its order in SHD_ORDER_NO.
    void Add_Order(int number) const
    {
        env.Exec_Raw(u"insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CONTRACT, COR_CALC_PLANT, COR_ITEM_PRICE) "
                     "values (5, %1, 0, 0, 0)"_s.arg(number));
    }
    // The quantity is stored as given, since rounding is left to the pricing. Code 3 gets the text
    // "ordered 3".
    void Order_Addition(int order, int code, const QString& kind, double qnt, const QString& item = {}) const
    {
        env.Exec_Raw(u"insert into ZU_ORD_ADDITION (CORA_PLANT, CORA_NUMBER, CORA_CODE, CORA_ADDITION_TYPE, CORA_QNT, "
                     "CORA_ITEM, CORA_EXPLAIN) values (5, %1, %2, '%3', %4, '%5', 'ordered %2')"_s.arg(order).arg(code)
                         .arg(kind).arg(qnt).arg(item));
    }
};

// One addition row on a ticket of its own, priced by a type with the given mode.
struct TMode_Case {
    const char* name;
    double ticket_qnt = 5;  // item price 100.00 a unit
    int mode;
    double q;
    // The factor is mult / div; with both at 0 it is 1.
    int mult = 0;
    int div = 0;
    qint64 want_amount;
    // The quantity stored beside the amount. In mode 1 it includes load and factor, in mode 12 it
    // stays q.
    double want_calc_qnt;
};

// ADD costs 10.00 a unit. Mode 1 gives 2 x 5 x 1 / 2 = 5 units, so 50.00; mode 12 gives 10 x 1 /
// 100 of the item price 500.00, also 50.00. The return of 2 has an item price of -200.00, which
// mode 12 turns into +200.00.
TEST_F(TicketAdditions, PriceRowsArePricedByTheirTypesMode)
{
    const TMode_Case cases[] = {
        {.name = "mode 0 prices the quantity", .mode = 0, .q = 3, .want_amount = 3000, .want_calc_qnt = 3},
        {.name = "mode 1 times the load and the factor", .mode = 1, .q = 2, .mult = 1, .div = 2, .want_amount = 5000,
         .want_calc_qnt = 5},
        {.name = "factors of 0 count as 1", .mode = 1, .q = 1, .want_amount = 5000, .want_calc_qnt = 5},
        {.name = "mode 12: a share of the item price", .mode = 12, .q = 10, .mult = 1, .div = 100,
         .want_amount = 5000, .want_calc_qnt = 10},
        {.name = "return in mode 1: the positive quantity is priced", .ticket_qnt = -2, .mode = 1, .q = 1,
         .want_amount = 2000, .want_calc_qnt = 2},
        {.name = "return in mode 12: the opposite sign of q x item price", .ticket_qnt = -2, .mode = 12, .q = 1,
         .want_amount = 20000, .want_calc_qnt = 1},
    };
    int number = 0;
    for (const TMode_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so each takes its own type code, from 11 on, and its own
        // ticket.
        const int code = 10 + ++number;
        Add_Type(Tbl_Price_Addition_Types, code, u"ADD"_s, c.mode, c.mult, c.div);
        Add_Ticket(number, {{u"SHD_QNT"_s, c.ticket_qnt}});
        Add_Addition(number, u"C"_s, code, c.q);
        Price(number);
        EXPECT_EQ(Sql_Value(u"select SDA_AMMOUNT from ZU_SHD_ADDITION where SDA_NUMBER = %1"_s.arg(number))
                      .toLongLong(), c.want_amount);
        EXPECT_EQ(Sql_Value(u"select SDA_CALC_QNT from ZU_SHD_ADDITION where SDA_NUMBER = %1"_s.arg(number))
                      .toDouble(), c.want_calc_qnt);
        EXPECT_EQ(Int(number, u"SHD_ADDITIONALS_PRICE"_s), c.want_amount);
    }
}

// Calls Calc_Price_Additions directly, so the waiting figures can be set by hand instead of coming
// from a full pricing.
TEST_F(TicketAdditions, Mode13BaseIsTheWaitingBaseForEveryMinute)
{
    Add_Type(Tbl_Price_Addition_Types, 13, u"ADD"_s, 13);
    Add_Ticket(1);
    Add_Addition(1, u"C"_s, 13, 1);
    TDRXQVQuery row;
    row.SQL.SetText(u"select * from ZU_SHIP_DOCK where SHD_PLANT = 5 and SHD_NUMBER = 1"_s);
    row.Open();
    TShd_Price_Run run;
    TShd_Ticket t;
    // The ticket only points to the query, which has to stay open on the ticket's row during the
    // call.
    t.Row = &row;
    t.Plant = 5;
    t.Number = 1;
    t.Contract = 20;
    t.Wait_Price = 82;
    t.Wait_Base = 120;
    t.Cust_Wait_Minutes = 40;
    // The result is in whole currency units, while the row below holds the same 82 as 8200.
    EXPECT_DOUBLE_EQ(Calc_Price_Additions(run, t), 82);
    // The strings list code, item, quantity, amount, base and calculated quantity. The base is 120
    // x 40 minutes = 4800.00, but the amount is the waiting price itself.
    EXPECT_EQ(Additions(1, u"C"_s), QStringList({u"13 ADD 1 8200 480000 1"_s}));
}

TEST_F(TicketAdditions, Mode15IncludesTheRowsPricedBeforeItComputedRowsFirst)
{
    Add_Type(Tbl_Price_Addition_Types, 3, u"ADD"_s, 0);
    Add_Type(Tbl_Price_Addition_Types, 2, u"ADD"_s, 0);
    Add_Type(Tbl_Price_Addition_Types, 5, u"ADD"_s, 15, 1, 10);
    Add_Order(40);
    Order_Addition(40, 3, u"C"_s, 1);  // becomes row -3: 10.00
    Add_Ticket(1, {{u"SHD_ORDER_NO"_s, 40}});
    Add_Addition(1, u"C"_s, 2, 2);  // 20.00
    Add_Addition(1, u"C"_s, 5, 1);  // (500.00 + 10.00 + 20.00) / 10
    Price(1);
    // The last row's amount is a tenth of 530.00, while its base is a tenth of the item price
    // alone. The total is 1000 + 2000 + 5300.
    EXPECT_EQ(Additions(1, u"C"_s),
              QStringList({u"-3 ADD 1 1000 1000 1"_s, u"2 ADD 2 2000 1000 2"_s, u"5 ADD 1 5300 5000 1"_s}));
    EXPECT_EQ(Int(1, u"SHD_ADDITIONALS_PRICE"_s), 8300);
}

TEST_F(TicketAdditions, ComputedRowsComeFromTheContractAndTheOrderAndAreTheSameAfterRepricing)
{
    // Codes 7 and 8 get no type, as their order rows are dropped before pricing.
    for (const int type : {3, 4, 6, 12}) Add_Type(Tbl_Price_Addition_Types, type, u"ADD"_s, 0);
    // Code 11 links the contract to the automatic addition, whose type 12 becomes row -12. The
    // plant and zone ranges of 0 to 99 take in the ticket.
    env.Exec_Raw(u"insert into ZU_CONTRACT_ADDITIONS (CAD_CONTRACT_ID, CAD_ADDITION_CODE, CAD_ADDITION_DESC) values "
                 "(20, 11, 'Winter surcharge');"
                 "insert into ZU_AUTO_ADDITIONS (AAD_ADDITION_CODE, AAD_FROM_PLANT, AAD_TO_PLANT, AAD_FROM_ZONE, "
                 "AAD_TO_ZONE, AAD_PERIOD_ID, AAD_ADDITION_QNT, AAD_ADDITION_DESC, AAD_ADDITION_TYPE) values "
                 "(11, 0, 99, 0, 99, 0, 1.5, 'Winter', 12)"_s);
    Add_Order(40);
    // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. The contract's 1.5 is
    // not rounded.
    Order_Addition(40, 3, u"C"_s, 2.5);           // rounded to 2
    Order_Addition(40, 6, u"C"_s, 3.5, u"X"_s);   // rounded to 4
    Order_Addition(40, 7, u"D"_s, 1);             // not charged on tickets
    Order_Addition(40, 8, u"C"_s, 0.4);           // rounded to 0
    Order_Addition(40, 4, u"C"_s, 1);             // arrived with the ticket under code 4
    Add_Ticket(1, {{u"SHD_ORDER_NO"_s, 40}});
    Add_Addition(1, u"C"_s, 4, 1);
    // Nothing in the order or the contract yields type 9, so this row has to disappear.
    Add_Addition(1, u"C"_s, -9, 1);  // a computed row of an earlier pricing

    Price(1);
    const QStringList first = Additions(1, u"C"_s);
    // Row -6 has the type's item ADD, not the X from the order. Code 4 appears once, as the
    // ticket's own row keeps the order's from being added.
    EXPECT_EQ(first, QStringList({u"-12 ADD 1.5 1500 1000 1.5"_s, u"-6 ADD 4 4000 1000 4"_s,
                                  u"-3 ADD 2 2000 1000 2"_s, u"4 ADD 1 1000 1000 1"_s}));
    // The text comes from the contract's line, not from the automatic addition's "Winter".
    EXPECT_EQ(Sql_Value(u"select SDA_EXPLAIN from ZU_SHD_ADDITION where SDA_CODE = -12"_s).toString(), u"Winter surcharge"_s);
    EXPECT_EQ(Int(1, u"SHD_ADDITIONALS_PRICE"_s), 8500);
    // A second run has to replace its own negative rows; adding to them would raise the total
    // above 85.00.
    Price(1);
    EXPECT_EQ(Additions(1, u"C"_s), first);
    EXPECT_EQ(Int(1, u"SHD_ADDITIONALS_PRICE"_s), 8500);
}

TEST_F(TicketAdditions, TwoComputedAdditionsOfOneTypeBecomeOneRowWithBothQuantities)
{
    // The contract's automatic addition and the order's addition are both of type 3; the table
    // keeps one row per code.
    Put_INI(u"GENERAL"_s, u"LOG_PCALC"_s, env.Path(u"PCALC.LOG"_s));
    Add_Type(Tbl_Price_Addition_Types, 3, u"ADD"_s, 0);
    env.Exec_Raw(u"insert into ZU_CONTRACT_ADDITIONS (CAD_CONTRACT_ID, CAD_ADDITION_CODE, CAD_ADDITION_DESC) values "
                 "(20, 11, 'Winter surcharge');"
                 "insert into ZU_AUTO_ADDITIONS (AAD_ADDITION_CODE, AAD_FROM_PLANT, AAD_TO_PLANT, AAD_FROM_ZONE, "
                 "AAD_TO_ZONE, AAD_PERIOD_ID, AAD_ADDITION_QNT, AAD_ADDITION_DESC, AAD_ADDITION_TYPE) values "
                 "(11, 0, 99, 0, 99, 0, 1.5, 'Winter', 3)"_s);
    Add_Order(40);
    Order_Addition(40, 3, u"C"_s, 2);
    Add_Ticket(1, {{u"SHD_ORDER_NO"_s, 40}});
    // Without an order this ticket has just the contract's addition, so nothing is merged on it.
    Add_Ticket(2);

    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 2);
    // 1.5 + 2 = 3.5 units at 10.00.
    EXPECT_EQ(Additions(1, u"C"_s), QStringList({u"-3 ADD 3.5 3500 1000 3.5"_s}));
    EXPECT_EQ(Int(1, u"SHD_ADDITIONALS_PRICE"_s), 3500);
    EXPECT_GT(Int(2, u"SHD_ITEM_PRICE"_s), 0);  // the run went on
    const QStringList lines = Log_Messages(env.Read_Lines(u"PCALC.LOG"_s));
    // The merge is logged once, for ticket 1.
    EXPECT_EQ(lines.filter(u"computed twice"_s).size(), 1) << lines.join(u"\n"_s).toStdString();
}

TEST_F(TicketAdditions, FixedPriceKeepsQuantityModeRowsAndTheComputedOnes)
{
    Add_Type(Tbl_Price_Addition_Types, 2, u"ADD"_s, 0);
    Add_Type(Tbl_Price_Addition_Types, 3, u"ADD"_s, 0);
    Add_Type(Tbl_Price_Addition_Types, 9, u"ADD"_s, 12, 1, 100);
    // A fixed price of 500.00, the base for the percentage row.
    Add_Ticket(1, {{u"SHD_FIXED_PRICE"_s, u"T"_s}, {u"SHD_ITEM_PRICE"_s, 50000}});
    // The odd amounts 1234 and 77 make it visible that these rows are left as stored.
    Add_Addition(1, u"C"_s, 2, 1, u"ADD"_s, 1234);
    // Kept although no order or contract yields it; without a fixed price such a row is removed.
    Add_Addition(1, u"C"_s, -3, 1, u"ADD"_s, 77);
    Add_Addition(1, u"C"_s, 9, 1, u"ADD"_s, 1);
    Price(1);
    // Only row 9 is priced anew, as 1 / 100 of 500.00 = 5.00. The total still counts the kept
    // rows: 77 + 1234 + 500.
    EXPECT_EQ(Additions(1, u"C"_s),
              QStringList({u"-3 ADD 1 77 77 1"_s, u"2 ADD 1 1234 1234 1"_s, u"9 ADD 1 500 2500 1"_s}));
    EXPECT_EQ(Int(1, u"SHD_ADDITIONALS_PRICE"_s), 1811);
}

TEST_F(TicketAdditions, RowsSharingACodeAllGetTheLastAmountAndAreAllCountedWithOneLogLine)
{
    // A database without the key on the additions can hold two rows of one code.
    env.Exec_Raw(u"drop table ZU_SHD_ADDITION;"
                 "create table ZU_SHD_ADDITION (SDA_PLANT INTEGER, SDA_NUMBER INTEGER, SDA_TYPE CHAR(1) COLLATE "
                 "NOCASE, SDA_CODE INTEGER, SDA_ITEM CHAR(20) COLLATE NOCASE, SDA_QNT REAL, SDA_AMMOUNT INTEGER, "
                 "SDA_AMMOUNT_BASE INTEGER, SDA_CALC_QNT REAL, SDA_EXPLAIN CHAR(50) COLLATE NOCASE)"_s);
    Put_INI(u"GENERAL"_s, u"LOG_PCALC"_s, env.Path(u"PCALC.LOG"_s));
    Add_Type(Tbl_Price_Addition_Types, 2, u"ADD"_s, 0);
    Add_Ticket(1);
    Add_Addition(1, u"C"_s, 2, 1);
    Add_Addition(1, u"C"_s, 2, 3);
    Price(1);
    // Both rows end with the amount and calculated quantity of the one priced last, 3 x 10.00,
    // while each keeps its own quantity.
    EXPECT_EQ(Additions(1, u"C"_s), QStringList({u"2 ADD 1 3000 1000 3"_s, u"2 ADD 3 3000 1000 3"_s}));
    // The ticket counts 10.00 + 30.00 while its rows show 30.00 twice.
    EXPECT_EQ(Int(1, u"SHD_ADDITIONALS_PRICE"_s), 4000);
    const QStringList lines = Log_Messages(env.Read_Lines(u"PCALC.LOG"_s));
    EXPECT_EQ(lines.filter(u"share code 2"_s).size(), 1) << lines.join(u"\n"_s).toStdString();
}

// One ticket with two cost rows; the flag decides whether its transport cost is worked out or
// taken as stored.
struct TCost_Case {
    const char* name;
    const char* fixed_cost;
    qint64 want_quantity_row;  // mode 0 under the transporter's contract 30 (ADD at 4.00)
    qint64 want_amount_row;    // mode 24: a tenth of the transport cost
};

TEST_F(TicketAdditions, CostRowsArePricedUnderTheTransportersContractOrKeptWithAFixedCost)
{
    Add_Trans_Contract(8, 6);  // 6.00 a unit: 30.00 for the load of 5
    Add_Type(Tbl_Cost_Addition_Types, 2, u"ADD"_s, 0);
    Add_Type(Tbl_Cost_Addition_Types, 5, u""_s, 24, 1, 10);
    // Costed, the rows come to 2 x 4.00 = 8.00 and a tenth of 30.00. With a fixed cost the
    // quantity row keeps its 5.55, but the share is still worked out, from the stored 25.00.
    const TCost_Case cases[] = {
        {.name = "costed", .fixed_cost = "F", .want_quantity_row = 800, .want_amount_row = 300},
        {.name = "fixed transport cost 25.00", .fixed_cost = "T", .want_quantity_row = 555, .want_amount_row = 250},
    };
    int number = 0;
    for (const TCost_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tickets start with 25.00 stored, so a share of 3.00 in the costed case shows that
        // the new cost was used.
        Add_Ticket(++number, {{u"SHD_TRANSPORTER"_s, 300}, {u"SHD_TRUCK_NO"_s, u"T1"_s},
                              {u"SHD_FIXED_TRANS_COST"_s, QString::fromLatin1(c.fixed_cost)},
                              {u"SHD_TRANS_COST"_s, 2500}});
        Add_Addition(number, u"P"_s, 2, 2, u""_s, 555);
        Add_Addition(number, u"P"_s, 5, 1, u"ADD"_s, 1);
        Price(number);
        EXPECT_EQ(Sql_Value(u"select SDA_AMMOUNT from ZU_SHD_ADDITION where SDA_CODE = 2 and SDA_NUMBER = %1"_s
                                .arg(number)).toLongLong(), c.want_quantity_row);
        // Reads the base, which equals the amount here because the row's quantity is 1; the total
        // below relies on that.
        EXPECT_EQ(Sql_Value(u"select SDA_AMMOUNT_BASE from ZU_SHD_ADDITION where SDA_CODE = 5 and SDA_NUMBER = %1"_s
                                .arg(number)).toLongLong(), c.want_amount_row);
        EXPECT_EQ(Int(number, u"SHD_ADDITIONALS_COST"_s), c.want_quantity_row + c.want_amount_row);
    }
}

}  // namespace
