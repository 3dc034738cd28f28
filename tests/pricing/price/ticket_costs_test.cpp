/*
 * Checks what pricing writes into a ticket: distances, transport cost and charge, waiting minutes,
 * additions and raw material cost. A test first writes the contracts, trucks and tickets it needs,
 * then prices either one ticket with Price or a filtered set with Calc_Ship_Docs, and reads the
 * stored columns back. Cases of a table share one database, so ticket numbers rise from case to
 * case and earlier tickets stay in place. Amounts are whole hundredths: a ticket that sets no
 * SHD_QNT counts 5 units, so 10.00 a unit is expected as 5000.
 */
#include "pricing/price/ticket_costs.h"

#include "tests/support/ticket_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Qt::StringLiterals;
using ticket_fixture::Ticket_Day;
using ticket_fixture::TTicket_Fixture;

using TColumns = std::vector<std::pair<QString, QVariant>>;

class TicketCosts : public TTicket_Fixture {
protected:
    // Contract 20 charges the customer by transport contract 7: 10.00 a unit.
    void Customer_Transport(int min_qnt = 0, double partial_cost = -1, double min_daily = 0) const
    {
        // min_qnt is the load below which units count as missing, and partial_cost is the price of
        // each of them. With (8, 5) a load of 5 misses 3 units and is billed 15.00 on top of its
        // transport price.
        Add_Trans_Contract(7, 10, min_qnt, partial_cost);
        // This is an update, so the row of contract 20 has to exist already. Without a match it
        // would change nothing and the customer would get no transport contract.
        env.Exec_Raw(u"update ZU_CONTRACTS set CTR_TRANS_CONT = 7, CTR_MIN_DAILY_QNT = %1 where CTR_NUMBER = 20"_s
                         .arg(min_daily));
    }
    static TColumns With(TColumns base, const TColumns& more)
    {
        // base is a copy, so the shared lists stay as they are. A column present in both lists
        // ends up in the result twice, the added value last; overrides such as a second
        // SHD_TRUCK_NO on top of Own_Truck therefore depend on the later entry winning in
        // Add_Ticket.
        base.insert(base.end(), more.begin(), more.end());
        return base;
    }
};

// Names a transporter but no truck, so no truck's transport contract applies. Own_Truck adds T1,
// which the tests below tie to transport contract 8.
const TColumns Carried{{u"SHD_TRANSPORTER"_s, 300}};
const TColumns Own_Truck{{u"SHD_TRANSPORTER"_s, 300}, {u"SHD_TRUCK_NO"_s, u"T1"_s}};

// want_lookups lists the plants the distance was asked for, in call order. An empty list demands
// that no lookup took place, which the distances alone could not show.
struct TDistance_Case {
    const char* name;
    TColumns ticket;
    int want_cust;
    int want_carrier;
    int want_actual;
    std::vector<int> want_lookups;
};

// The lookup answers 12, 13 and 14 for plant 5 as customer, carrier and actual distance, so each
// expected number also tells which of the three outputs was used. A stored 0 means "not known
// yet", while a value below 0 is a decision to keep. That is why the return storing 0 also has its
// actual distance of 7 replaced by 14.
TEST_F(TicketCosts, DistancesComeFromTheLoadingPlantOrStayWhenStoredBelowZero)
{
    const TDistance_Case cases[] = {
        {.name = "a load: looked up from the loading plant", .ticket = Carried, .want_cust = 12, .want_carrier = 13,
         .want_actual = 14, .want_lookups = {5}},
        {.name = "a load for a site that does not exist", .ticket = With(Carried, {{u"SHD_SITE"_s, 9}}),
         .want_cust = 0, .want_carrier = 0, .want_actual = 0, .want_lookups = {5}},
        {.name = "no transporter: no carrier distance", .ticket = {}, .want_cust = 12, .want_carrier = 0,
         .want_actual = 14, .want_lookups = {5}},
        {.name = "a return of -3 storing -1: kept, no lookup",
         .ticket = With(Carried, {{u"SHD_QNT"_s, -3.0}, {u"SHD_CUST_DIST"_s, -1}, {u"SHD_TRAN_DIST"_s, -1},
                                  {u"SHD_ACTUAL_DIST"_s, 7}}),
         .want_cust = -1, .want_carrier = -1, .want_actual = 7, .want_lookups = {}},
        {.name = "a return of -3 storing 0: looked up again for each side",
         .ticket = With(Carried, {{u"SHD_QNT"_s, -3.0}, {u"SHD_ACTUAL_DIST"_s, 7}}), .want_cust = 12,
         .want_carrier = 13, .want_actual = 14, .want_lookups = {5, 5}},
    };
    int number = 0;
    for (const TDistance_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add_Ticket(++number, c.ticket);
        // The list grows with each lookup; without the reset the second case would see {5, 5}
        // instead of {5}.
        lookups.clear();
        Price(number);
        EXPECT_EQ(Int(number, u"SHD_CUST_DIST"_s), c.want_cust);
        EXPECT_EQ(Int(number, u"SHD_TRAN_DIST"_s), c.want_carrier);
        EXPECT_EQ(Int(number, u"SHD_ACTUAL_DIST"_s), c.want_actual);
        EXPECT_EQ(lookups, c.want_lookups);
    }
}

TEST_F(TicketCosts, ExternalSupplierIsMeasuredFromItsZonePlantAndTheNextTicketFromItsOwnLookups)
{
    // The stored actual distance of 3 matches no lookup result, so it shows whether the column was
    // overwritten: ticket 1 ends with 24, ticket 2 keeps 3.
    const TColumns external = With(Carried, {{u"SHD_EXTERNAL_SUPP"_s, 400}, {u"SHD_ACTUAL_DIST"_s, 3}});
    Add_Ticket(1, With(external, {{u"SHD_RET_SHD_PLANT"_s, 2}}));  // site 2 lies in zone 4: plant 7
    Add_Ticket(2, With(external, {{u"SHD_RET_SHD_PLANT"_s, 3}, {u"SHD_DATE"_s, Ticket_Day + 0.1}}));
    // Both tickets go through one run, so a plant or distance left over from ticket 1 would show
    // up in ticket 2. The return value is the number of tickets priced.
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 2);
    // Ticket 1 asks plant 7 twice, ticket 2 asks its loading plant 5 once. Plant 7 answers 22, 23
    // and 24, which keeps its distances apart from the 12, 13 and 14 of plant 5.
    EXPECT_EQ(lookups, std::vector<int>({7, 7, 5}));
    EXPECT_EQ(Int(1, u"SHD_TRAN_DIST"_s), 23);
    EXPECT_EQ(Int(1, u"SHD_ACTUAL_DIST"_s), 24);
    EXPECT_EQ(Int(1, u"SHD_CUST_DIST"_s), 22);
    // Without a zone: the carrier takes the actual distance of the loading plant's lookup.
    EXPECT_EQ(Int(2, u"SHD_TRAN_DIST"_s), 14);
    EXPECT_EQ(Int(2, u"SHD_ACTUAL_DIST"_s), 3);
    EXPECT_EQ(Int(2, u"SHD_CUST_DIST"_s), 12);
    // The concrete costs what the supplier's contract 40 asks: 5 x 60.00.
    EXPECT_EQ(Int(1, u"SHD_RAW_MAT_COST"_s), 30000);
}

// The cost is what the carrier gets and the price is what the customer pays. They come from
// different contracts, so a case can change one and leave the other alone.
struct TCharge_Case {
    const char* name;
    TColumns ticket;
    qint64 want_trans_cost;
    qint64 want_trans_price;
    int want_cust_wait;
    int want_carrier_wait;
    double want_carrier_partial;
};

// With 5 units the carrier's side gives 5 x 6.00 = 3000 and the customer's side 5 x 10.00 = 5000.
// The two rates differ so that a mix-up of the contracts cannot pass.
TEST_F(TicketCosts, CarrierCostsAndCustomerChargesByTransportContract)
{
    Customer_Transport();
    Add_Trans_Contract(8, 6);  // the truck's: 6.00 a unit
    // None of these values equals a computed result. An expected 2500 therefore proves that the
    // stored cost was kept, and an expected 0 that stale minutes were cleared.
    const TColumns stored{{u"SHD_TRANS_COST"_s, 2500}, {u"SHD_TRAN_WAIT_TIME"_s, 4}, {u"SHD_CUST_WAIT_TIME"_s, 5}};
    const TCharge_Case cases[] = {
        {.name = "own truck: both sides priced", .ticket = With(Own_Truck, stored), .want_trans_cost = 3000,
         .want_trans_price = 5000, .want_cust_wait = 0, .want_carrier_wait = 0, .want_carrier_partial = 0},
        {.name = "SHD_TRANSPORT T: costs computed, no charge, no minutes",
         .ticket = With(With(Own_Truck, stored), {{u"SHD_TRANSPORT"_s, u"T"_s}}), .want_trans_cost = 3000,
         .want_trans_price = 0, .want_cust_wait = 0, .want_carrier_wait = 0, .want_carrier_partial = 0},
        // The carrier's minutes and partial quantity are not computed: 0, not the marker -1.
        {.name = "fixed transport cost keeps SHD_TRANS_COST",
         .ticket = With(With(Own_Truck, stored), {{u"SHD_FIXED_TRANS_COST"_s, u"T"_s}}), .want_trans_cost = 2500,
         .want_trans_price = 5000, .want_cust_wait = 0, .want_carrier_wait = 0, .want_carrier_partial = 0},
        {.name = "fixed transport cost, external supplier with an own truck",
         .ticket = With(With(Own_Truck, stored), {{u"SHD_FIXED_TRANS_COST"_s, u"T"_s}, {u"SHD_EXTERNAL_SUPP"_s, 400},
                                                  {u"SHD_RET_SHD_PLANT"_s, 3}}),
         .want_trans_cost = 2500, .want_trans_price = 5000, .want_cust_wait = 0, .want_carrier_wait = 0,
         .want_carrier_partial = 0},
        {.name = "no transporter: nothing either side", .ticket = stored, .want_trans_cost = 0,
         .want_trans_price = 0, .want_cust_wait = 0, .want_carrier_wait = 0, .want_carrier_partial = 0},
    };
    int number = 0;
    for (const TCharge_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ticket is added just before it is priced, and Price handles that number alone, so
        // earlier cases keep their results.
        Add_Ticket(++number, c.ticket);
        Price(number);
        EXPECT_EQ(Int(number, u"SHD_TRANS_COST"_s), c.want_trans_cost);
        EXPECT_EQ(Int(number, u"SHD_TRANS_PRICE"_s), c.want_trans_price);
        EXPECT_EQ(Int(number, u"SHD_CUST_WAIT_TIME"_s), c.want_cust_wait);
        EXPECT_EQ(Int(number, u"SHD_TRAN_WAIT_TIME"_s), c.want_carrier_wait);
        EXPECT_EQ(Col(number, u"SHD_PARTIAL_TRAN_TRNS"_s).toDouble(), c.want_carrier_partial);
    }
}

// Loads of 5, 5 and 9 bring the order to 19, above the daily minimum of 10. The first load below 8
// goes free, the second pays for its 3 missing units at 5.00, and the 9 misses nothing.
TEST_F(TicketCosts, TheFirstSmallLoadOfAnOrderAboveTheDailyMinimumIsSparedThePartialLoad)
{
    Customer_Transport(8, 5, 10);  // minimum 8 a load, 5.00 a missing unit; 10 a day
    env.Exec_Raw(u"insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CONTRACT, COR_CALC_PLANT, COR_ITEM_PRICE) "
                 "values (5, 40, 0, 0, 0)"_s);
    const double qnts[] = {5, 5, 9};
    // The tickets lie one hour apart on the same day, which gives "first" a clear meaning and
    // keeps all three under one daily minimum.
    for (int i = 0; i < 3; ++i)
        Add_Ticket(i + 1, With(Carried, {{u"SHD_ORDER_NO"_s, 40}, {u"SHD_QNT"_s, qnts[i]},
                                         {u"SHD_DATE"_s, Ticket_Day + i / 24.0}}));
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s}, false), 3);
    // The transport price stays quantity x 10.00 in each row, 5000 or 9000. The charge for missing
    // units goes into SHD_EXTRA_PRICE and must not be mixed into it.
    const struct {
        qint64 extra_price;
        double partial;
        qint64 trans_price;
    } want[] = {{0, 0, 5000}, {1500, 3, 5000}, {0, 0, 9000}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(Int(i + 1, u"SHD_EXTRA_PRICE"_s), want[i].extra_price);
        EXPECT_EQ(Col(i + 1, u"SHD_PARTIAL_TRAN_CUST"_s).toDouble(), want[i].partial);
        EXPECT_EQ(Int(i + 1, u"SHD_TRANS_PRICE"_s), want[i].trans_price);
    }
}

// Quantity and minutes taken back are the same in each case; only the reference and the stored
// distance vary.
struct TCancel_Case {
    const char* name;
    int cancelled;   // the SHD_CANCEL_REF
    int cust_dist;   // stored
    qint64 want_trans_price;
    qint64 want_wait_price;
};

// The transport share follows the quantity: 30000 x 4 / 10 = 12000. The waiting share follows the
// minutes: 4000 x 10 / 20 = 2000. Both are stored negative. A distance below 0 drops the transport
// share only, and an unknown reference leaves nothing to take a share of.
TEST_F(TicketCosts, ACancellationChargesItsShareOfTheCancelledTicket)
{
    // This ticket is not priced here. Its amounts are read as stored, so they need not agree with
    // any contract.
    Add_Ticket(1, {{u"SHD_QNT"_s, 10.0}, {u"SHD_TRANS_PRICE"_s, 30000}, {u"SHD_CUST_WAIT_TIME"_s, 20},
                   {u"SHD_WAIT_PRICE"_s, 4000}, {u"SHD_INVOICE_NO"_s, 900}});
    const TCancel_Case cases[] = {
        {.name = "-4 of 10 at 300.00", .cancelled = 1, .cust_dist = 0, .want_trans_price = -12000,
         .want_wait_price = -2000},
        {.name = "customer distance below 0: no transport share", .cancelled = 1, .cust_dist = -1,
         .want_trans_price = 0, .want_wait_price = -2000},
        {.name = "the cancelled ticket does not exist", .cancelled = 99, .cust_dist = 0, .want_trans_price = 0,
         .want_wait_price = 0},
    };
    // Number 1 is taken by the cancelled ticket, so the cases start at 2.
    int number = 1;
    for (const TCancel_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add_Ticket(++number, With(Carried, {{u"SHD_QNT"_s, -4.0}, {u"SHD_CANCEL_REF"_s, c.cancelled},
                                            {u"SHD_RET_PLANT_NUM"_s, 5}, {u"SHD_CUST_DIST"_s, c.cust_dist},
                                            {u"SHD_CUST_WAIT_TIME"_s, -10}}));
        Price(number);
        EXPECT_EQ(Int(number, u"SHD_TRANS_PRICE"_s), c.want_trans_price);
        EXPECT_EQ(Int(number, u"SHD_WAIT_PRICE"_s), c.want_wait_price);
        // The minutes taken back are input for the waiting share and have to survive the pricing;
        // a 0 here would lose the share the next time.
        EXPECT_EQ(Int(number, u"SHD_CUST_WAIT_TIME"_s), -10);
    }
}

// Two sources meet in one ticket: the transport price is a share of the cancelled ticket, 30000 x
// 4 / 10, while the partial load is credited at the contract's rate, 3 x 5.00.
TEST_F(TicketCosts, ACancellationCreditsThePartialLoadItTakesBack)
{
    Customer_Transport(8, 5);  // minimum 8 a load, 5.00 a missing unit
    Add_Ticket(1, {{u"SHD_QNT"_s, 10.0}, {u"SHD_TRANS_PRICE"_s, 30000}, {u"SHD_INVOICE_NO"_s, 900}});
    // Taking back 4 of a load that was charged a partial load of 3.
    Add_Ticket(2, With(Carried, {{u"SHD_QNT"_s, -4.0}, {u"SHD_CANCEL_REF"_s, 1}, {u"SHD_RET_PLANT_NUM"_s, 5},
                                 {u"SHD_PARTIAL_TRAN_CUST"_s, -3.0}}));
    Price(2);
    EXPECT_EQ(Int(2, u"SHD_EXTRA_PRICE"_s), -1500);
    // The base amount is the rate of one missing unit with the sign of the credit, not multiplied
    // by the 3 units: -500 beside -1500.
    EXPECT_EQ(Int(2, u"SHD_EXTRA_PRICE_BASE"_s), -500);
    EXPECT_EQ(Col(2, u"SHD_PARTIAL_TRAN_CUST"_s).toDouble(), -3);
    EXPECT_EQ(Int(2, u"SHD_TRANS_PRICE"_s), -12000);
}

}  // namespace

namespace {

// Every column of a ticket but its number, and its addition rows, as text.
QStringList Priced_State(int number)
{
    // The result is compared between two tickets as well as between two pricings of one ticket, so
    // the ticket number must stay out of it. Each entry carries its column name, which makes a
    // mismatch readable.
    QStringList values;
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_SHIP_DOCK where SHD_PLANT = 5 and SHD_NUMBER = "_s + QString::number(number));
    q.Open();
    for (int i = 0; i < q.FieldCount(); ++i)
        if (q.Fields(i).FieldName() != u"SHD_NUMBER"_s) values << q.Fields(i).FieldName() + u"="_s + q.Fields(i).AsString();
    TDRXQVQuery a;
    // The fixed order keeps the comparison independent of the order in which the database returns
    // rows. SDA_NUMBER is only filtered on, not selected, for the same reason the ticket number is
    // left out above.
    a.SQL.SetText(u"select SDA_TYPE, SDA_CODE, SDA_ITEM, SDA_QNT, SDA_AMMOUNT, SDA_AMMOUNT_BASE, SDA_CALC_QNT, "
                  "SDA_EXPLAIN from ZU_SHD_ADDITION where SDA_PLANT = 5 and SDA_NUMBER = %1 order by SDA_TYPE, "
                  "SDA_CODE"_s.arg(number));
    a.Open();
    for (a.First(); !a.Eof(); a.Next()) {
        // One addition becomes one entry, so a missing or extra row changes the length of the list
        // and fails the comparison too.
        QStringList r;
        for (int i = 0; i < a.FieldCount(); ++i) r << a.Fields(i).AsString();
        values << r.join(u" "_s);
    }
    return values;
}

}  // namespace

// Each ticket 1 to 11 has a twin numbered 100 higher with the same columns and additions. The
// first set is priced in one run, the twins one by one; a difference means that a run carries
// something from one ticket into another.
TEST_F(TicketCosts, ARunOfElevenTicketsPricesEachTicketAsARunOfItsOwnDoes)
{
    Customer_Transport();
    Add_Trans_Contract(8, 6);
    Add_Type(Tbl_Price_Addition_Types, 2, u"ADD"_s, 1);
    Add_Type(Tbl_Cost_Addition_Types, 5, u"ADD"_s, 0);
    // The doubled quotes are SQL escapes: the stored item is O'B and the stored truck number T'2.
    env.Exec_Raw(u"insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC, "
                 "ITM_TRNS_GRP_T, ITM_TRNS_GRP_C) values ('O''B', 0, '', 0, 0, 3);"
                 "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_TYPE, TRU_TYPE_WITH_TRAILER, TRU_OWNER, TRU_TRANS_CONT) "
                 "values (11, 'T''2', 0, 0, 300, 8)"_s);
    Add_Price(20, u"O''B"_s, 80);
    // The list mixes letter case (t1, b30), quotes in keys, a return, a stay at the site, a ticket
    // without transporter and a quantity of 0, so neighbours in the run differ in what they need.
    const TColumns variants[] = {
        Own_Truck,
        With(Own_Truck, {{u"SHD_TRUCK_NO"_s, u"t1"_s}, {u"SHD_QNT"_s, 8.5}}),
        With(Carried, {{u"SHD_TRUCK_NO"_s, u"T'2"_s}, {u"SHD_ITEM"_s, u"O'B"_s}}),
        With(Carried, {{u"SHD_ITEM"_s, u"b30"_s}}),
        With(Own_Truck, {{u"SHD_QNT"_s, -2.0}, {u"SHD_CUST_DIST"_s, -1}}),
        With(Own_Truck, {{u"SHD_TRANSPORT"_s, u"T"_s}, {u"SHD_ARRIVE"_s, Ticket_Day},
                         {u"SHD_LEAVE_SITE"_s, Ticket_Day + 1.0 / 24}}),
        {},
        With(Own_Truck, {{u"SHD_QNT"_s, 0.0}}),
    };
    // More than the 8 variants, so tickets 9 to 11 repeat the first three after other tickets have
    // come between.
    constexpr int Count = 11;
    for (int i = 0; i < Count; ++i) {
        for (const int number : {i + 1, i + 101}) {
            // Twins get exactly the same date, because SHD_DATE is among the compared columns.
            Add_Ticket(number, With(variants[i % std::size(variants)], {{u"SHD_DATE"_s, Ticket_Day + i / 100.0}}));
            Add_Addition(number, u"C"_s, 2, 1, u""_s, 0);
            Add_Addition(number, u"P"_s, 5, 1, u""_s, 0);
        }
    }
    // The second condition keeps the twins out of this run; otherwise they would not be priced
    // alone.
    EXPECT_EQ(Calc_Ship_Docs({u"and SHD_PLANT= 5"_s, u"and SHD_NUMBER <= 11"_s}, false), Count);
    for (int i = 0; i < Count; ++i) Price(i + 101);
    for (int i = 0; i < Count; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(Priced_State(i + 1), Priced_State(i + 101));
    }
    // The item and the truck with a quote were found.
    EXPECT_EQ(Int(3, u"SHD_ITEM_PRICE"_s), 40000);
    // Ticket 3 is the third variant: 5 x 80.00 for the item and 5 x 6.00 by contract 8 for the
    // truck. Without these two checks, twins that both failed to find their rows would still
    // compare equal.
    EXPECT_EQ(Int(3, u"SHD_TRANS_COST"_s), 3000);
}

namespace {

// 30 minutes at the site.
const TColumns Stay{{u"SHD_ARRIVE"_s, Ticket_Day}, {u"SHD_LEAVE_SITE"_s, Ticket_Day + 30.0 / 1440}};

// One mode serves both addition rows of a ticket. With a stay of 30 minutes the price row is 3 x
// 30 x 10.00 = 90000 and the cost row 3 x 30 x 4.00 = 36000.
struct TMarker_Case {
    const char* name;
    TColumns ticket;
    int mode;                // of the price row and the cost row: 11 customer, 21 carrier minutes
    int want_cust_wait;
    int want_carrier_wait;
    qint64 want_price_row;   // 3 x the minutes at 10.00
    qint64 want_cost_row;    // 3 x the minutes at 4.00
};

}  // namespace

// Minutes that were not computed must not reach the rows as the marker -1: a price row would then
// come to 3 x -1 x 10.00 = -30.00.
TEST_F(TicketCosts, MinutesThatNoStepComputedAreZeroStoredAndPriced)
{
    Customer_Transport();       // contract 20: transport contract 7, a line for group 3
    Add_Trans_Contract(8, 6);   // truck T1's, a line for group 3
    Add_Trans_Contract(9, 6);   // a line for group 4 only
    // Contract 50 and truck T9 both point to transport contract 9, whose line no longer fits group
    // 3. Customer and carrier thus each find a contract but no line in it, which is a different
    // path from having no contract.
    env.Exec_Raw(u"update ZU_TRANS_CONT_LNS set TRCL_ITEM_GRP = 4 where TRCL_NUMBER = 9;"
                 "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, "
                 "CTR_PAYMENT_TERMS, CTR_MIN_DAILY_QNT) values (50, 'F', 9, 0, 0, 0);"
                 "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_TYPE, TRU_TYPE_WITH_TRAILER, TRU_OWNER, TRU_TRANS_CONT) "
                 "values (12, 'T9', 0, 0, 300, 9)"_s);
    // The tickets on these contracts need a price for the concrete and for the addition. With them
    // in place, an expected 0 can only come from the minutes, not from a missing price.
    for (const int contract : {40, 50}) {
        Add_Price(contract, u"B30"_s, 100);
        Add_Price(contract, u"ADD"_s, 10);
    }
    for (const int mode : {11, 21}) {
        Add_Type(Tbl_Price_Addition_Types, mode, u"ADD"_s, mode);
        Add_Type(Tbl_Cost_Addition_Types, mode, u"ADD"_s, mode);
    }
    const TColumns priced = With(Own_Truck, Stay);
    const TColumns no_contract = With(Carried, With(Stay, {{u"SHD_CONTRACT"_s, 40}}));  // nor the transporter's
    const TColumns no_line = With(Stay, {{u"SHD_CONTRACT"_s, 50}, {u"SHD_TRANSPORTER"_s, 300},
                                         {u"SHD_TRUCK_NO"_s, u"T9"_s}});
    // Only the priced ticket has minutes, 30 on each side. Its price row is charged in both modes,
    // but its cost row gets an amount only for carrier minutes and stays 0 for customer minutes.
    const TMarker_Case cases[] = {
        {.name = "priced, customer minutes", .ticket = priced, .mode = 11, .want_cust_wait = 30,
         .want_carrier_wait = 30, .want_price_row = 90000, .want_cost_row = 0},
        {.name = "priced, carrier minutes", .ticket = priced, .mode = 21, .want_cust_wait = 30,
         .want_carrier_wait = 30, .want_price_row = 90000, .want_cost_row = 36000},
        {.name = "no transport contract, customer minutes", .ticket = no_contract, .mode = 11, .want_cust_wait = 0,
         .want_carrier_wait = 0, .want_price_row = 0, .want_cost_row = 0},
        {.name = "no transport contract, carrier minutes", .ticket = no_contract, .mode = 21, .want_cust_wait = 0,
         .want_carrier_wait = 0, .want_price_row = 0, .want_cost_row = 0},
        {.name = "no line, customer minutes", .ticket = no_line, .mode = 11, .want_cust_wait = 0,
         .want_carrier_wait = 0, .want_price_row = 0, .want_cost_row = 0},
        {.name = "no line, carrier minutes", .ticket = no_line, .mode = 21, .want_cust_wait = 0,
         .want_carrier_wait = 0, .want_price_row = 0, .want_cost_row = 0},
        {.name = "no transporter, customer minutes", .ticket = Stay, .mode = 11, .want_cust_wait = 0,
         .want_carrier_wait = 0, .want_price_row = 0, .want_cost_row = 0},
        {.name = "no transporter, carrier minutes", .ticket = Stay, .mode = 21, .want_cust_wait = 0,
         .want_carrier_wait = 0, .want_price_row = 0, .want_cost_row = 0},
        {.name = "a return, no line, customer minutes", .ticket = With(no_line, {{u"SHD_QNT"_s, -2.0}}),
         .mode = 11, .want_cust_wait = 0, .want_carrier_wait = 0, .want_price_row = 0, .want_cost_row = 0},
    };
    int number = 0;
    for (const TMarker_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add_Ticket(++number, c.ticket);
        Add_Addition(number, u"C"_s, c.mode, 3);
        Add_Addition(number, u"P"_s, c.mode, 3);
        Price(number);
        EXPECT_EQ(Int(number, u"SHD_CUST_WAIT_TIME"_s), c.want_cust_wait);
        EXPECT_EQ(Int(number, u"SHD_TRAN_WAIT_TIME"_s), c.want_carrier_wait);
        EXPECT_EQ(Col(number, u"SHD_PARTIAL_TRAN_CUST"_s).toDouble(), 0);
        EXPECT_EQ(Col(number, u"SHD_PARTIAL_TRAN_TRNS"_s).toDouble(), 0);
        EXPECT_EQ(Sql_Value(u"select SDA_AMMOUNT from ZU_SHD_ADDITION where SDA_TYPE = 'C' and SDA_NUMBER = %1"_s
                                .arg(number)).toLongLong(), c.want_price_row);
        // The ticket has a single price row, so the sum stored on the ticket must equal it.
        EXPECT_EQ(Int(number, u"SHD_ADDITIONALS_PRICE"_s), c.want_price_row);
        EXPECT_EQ(Sql_Value(u"select SDA_AMMOUNT from ZU_SHD_ADDITION where SDA_TYPE = 'P' and SDA_NUMBER = %1"_s
                                .arg(number)).toLongLong(), c.want_cost_row);
    }
}

namespace {

struct TCredit_Case {
    const char* name;
    int cancelled;   // the SHD_CANCEL_REF
    int cust_dist;   // stored
    qint64 want_trans_price;
    qint64 want_trans_base;
};

}  // namespace

TEST_F(TicketCosts, ACancellationTakesOnlyThePartialLoadCreditFromTheTransportContract)
{
    // 10.00 a unit, 4.10 a missing unit: the contract would charge 40.00 for the 4 taken back.
    Customer_Transport(8, 4.10);
    // Price and base price differ, 30000 and 20000, so their shares of 4 / 10 can be told apart:
    // -12000 and -8000.
    Add_Ticket(1, {{u"SHD_QNT"_s, 10.0}, {u"SHD_TRANS_PRICE"_s, 30000}, {u"SHD_TRANS_PRICE_BASE"_s, 20000},
                   {u"SHD_INVOICE_NO"_s, 900}});
    // The credit for the partial load is the same in all three cases, 2.5 x 4.10 = 10.25, because
    // it depends neither on the cancelled ticket nor on the distance.
    const TCredit_Case cases[] = {
        {.name = "the cancelled ticket does not exist", .cancelled = 99, .cust_dist = 0, .want_trans_price = 0,
         .want_trans_base = 0},
        {.name = "the stored distance is -1", .cancelled = 1, .cust_dist = -1, .want_trans_price = 0,
         .want_trans_base = 0},
        {.name = "a share of the cancelled ticket", .cancelled = 1, .cust_dist = 0, .want_trans_price = -12000,
         .want_trans_base = -8000},
    };
    int number = 1;
    for (const TCredit_Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taking back 4 of a load that was charged a partial load of 2.5.
        Add_Ticket(++number, With(Carried, {{u"SHD_QNT"_s, -4.0}, {u"SHD_CANCEL_REF"_s, c.cancelled},
                                            {u"SHD_RET_PLANT_NUM"_s, 5}, {u"SHD_CUST_DIST"_s, c.cust_dist},
                                            {u"SHD_PARTIAL_TRAN_CUST"_s, -2.5}, {u"SHD_TRANS_PRICE"_s, 555},
                                            {u"SHD_TRANS_PRICE_BASE"_s, 777}}));
        Price(number);
        EXPECT_EQ(Int(number, u"SHD_TRANS_PRICE"_s), c.want_trans_price);
        EXPECT_EQ(Int(number, u"SHD_TRANS_PRICE_BASE"_s), c.want_trans_base);
        EXPECT_EQ(Int(number, u"SHD_EXTRA_PRICE"_s), -1025);
        EXPECT_EQ(Int(number, u"SHD_EXTRA_PRICE_BASE"_s), -410);
        EXPECT_EQ(Col(number, u"SHD_PARTIAL_TRAN_CUST"_s).toDouble(), -2.5);
    }
}

TEST_F(TicketCosts, ACancellationAtALookedUpDistanceOfZeroChargesItsShare)
{
    // Replaces the distance lookup before pricing, so that 0 is a looked-up result. The stored 7
    // must give way to it, and the share is still charged: only a distance below 0 suppresses it.
    Set_Shd_Site_Distance_Hook([](int, int, int, int, int, int& cust, int& carrier, int& actual, int& trip) {
        cust = carrier = actual = trip = 0;
        return -2;
    });
    Add_Ticket(1, {{u"SHD_QNT"_s, 10.0}, {u"SHD_TRANS_PRICE"_s, 30000}, {u"SHD_INVOICE_NO"_s, 900}});
    Add_Ticket(2, With(Carried, {{u"SHD_QNT"_s, -4.0}, {u"SHD_CANCEL_REF"_s, 1}, {u"SHD_RET_PLANT_NUM"_s, 5},
                                 {u"SHD_CUST_DIST"_s, 7}}));
    Price(2);
    EXPECT_EQ(Int(2, u"SHD_CUST_DIST"_s), 0);
    EXPECT_EQ(Int(2, u"SHD_TRANS_PRICE"_s), -12000);
}

namespace {

// No expected values are listed, since the result of the first pricing serves as the expectation
// for the next two.
struct TKind_Case {
    const char* name;
    TColumns ticket;
};

}  // namespace

// Pricing reads columns that it also writes, such as the partial quantity and the minutes of a
// cancellation. If it changed their meaning, a second pass would start from other input and the
// amounts would drift.
TEST_F(TicketCosts, EachKindOfTicketPricedThreeTimesKeepsEveryColumn)
{
    Customer_Transport(8, 4.10);
    Add_Trans_Contract(8, 6);
    Add_Price(40, u"ADD"_s, 10);
    Add_Type(Tbl_Price_Addition_Types, 11, u"ADD"_s, 11);
    Add_Ticket(1, {{u"SHD_QNT"_s, 10.0}, {u"SHD_TRANS_PRICE"_s, 30000}, {u"SHD_CUST_WAIT_TIME"_s, 20},
                   {u"SHD_WAIT_PRICE"_s, 4000}, {u"SHD_INVOICE_NO"_s, 900}});
    const TColumns cancel = With(Carried, {{u"SHD_QNT"_s, -4.0}, {u"SHD_CANCEL_REF"_s, 1},
                                           {u"SHD_RET_PLANT_NUM"_s, 5}, {u"SHD_CUST_WAIT_TIME"_s, -10}});
    const TKind_Case cases[] = {
        {.name = "a load priced by both sides", .ticket = With(Own_Truck, Stay)},
        {.name = "a load without a transport contract", .ticket = With(Carried, {{u"SHD_CONTRACT"_s, 40}})},
        {.name = "a load at a fixed transport price and cost",
         .ticket = With(Own_Truck, {{u"SHD_FIXED_TRANS_PRICE"_s, u"T"_s}, {u"SHD_FIXED_TRANS_COST"_s, u"T"_s},
                                    {u"SHD_TRANS_PRICE"_s, 4321}, {u"SHD_TRANS_COST"_s, 1234}})},
        {.name = "a return", .ticket = With(Own_Truck, {{u"SHD_QNT"_s, -2.0}, {u"SHD_PARTIAL_TRAN_CUST"_s, 1.5}})},
        {.name = "a cancellation crediting its partial load", .ticket = With(cancel, {{u"SHD_PARTIAL_TRAN_CUST"_s, -2.5}})},
        {.name = "a cancellation without a transport contract",
         .ticket = With(cancel, {{u"SHD_PARTIAL_TRAN_CUST"_s, -1.5}, {u"SHD_CONTRACT"_s, 40}})},
        {.name = "a cancellation taking back no partial load", .ticket = With(cancel, {{u"SHD_PARTIAL_TRAN_CUST"_s, 1.5}})},
        {.name = "a cancellation at a fixed transport price",
         .ticket = With(cancel, {{u"SHD_PARTIAL_TRAN_CUST"_s, -1.5}, {u"SHD_FIXED_TRANS_PRICE"_s, u"T"_s}})},
    };
    // The first case becomes ticket 2. The checks after the loop address tickets 7 and 8, the
    // sixth and seventh case, so reordering the list means changing those numbers.
    int number = 1;
    for (const TKind_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Add_Ticket(++number, c.ticket);
        Add_Addition(number, u"C"_s, 11, 3);
        Price(number);
        const QStringList first = Priced_State(number);
        // The ticket is not added again, so each further pass starts from what the previous one
        // stored.
        for (int again = 2; again <= 3; ++again) {
            SCOPED_TRACE(again);
            Price(number);
            EXPECT_EQ(Priced_State(number), first);
        }
    }
    // A cancellation that credits nothing keeps its stored partial quantity.
    EXPECT_EQ(Col(7, u"SHD_PARTIAL_TRAN_CUST"_s).toDouble(), -1.5);
    EXPECT_EQ(Col(8, u"SHD_PARTIAL_TRAN_CUST"_s).toDouble(), 1.5);
}

// Own production costs every batched row, a material from two silos and silo 0 among them;
// returned concrete (silo code below 0) was paid for by the ticket it came from.
TEST_F(TicketCosts, OwnProductionCostsTheBatchedRowsOfEverySiloAndNoReturnedConcrete)
{
    // A real quantity of 0 falls back to the requested one, so the first row counts 300, while
    // silo 0 counts its real 900 and not the requested 1000. The two rows with negative silo codes
    // would add 180.00 and 5.00 if they were included.
    env.Exec_Raw(uR"(
insert into ZU_BBK_RAW_SRC (BBS_BOOK_NO, BBS_RAW_MAT_CODE, BBS_SUPP_CODE, BBS_PLANT_CODE, BBS_DEFAULT_PRICE)
  values (7, 1, 600, 0, 0.5), (7, 2, 600, 0, 0.01);
insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT, SDQ_SILO_CODE, SDQ_REQ_QNT, SDQ_REAL_QNT) values
  (5, 1, 1, 1, 300, 0), (5, 1, 1, 2, 0, 200), (5, 1, 2, 0, 1000, 900),
  (5, 1, 1, -1, 360, 360), (5, 1, 2, -2, 500, 500);
)"_s);
    // The batch book links the ticket to the raw material prices above, which are stored under
    // book 7.
    Add_Ticket(1, {{u"SHD_BATCH_BOOK"_s, 7}});
    Price(1);
    // (300 + 200) x 0.50 + 900 x 0.01 = 259.00
    EXPECT_EQ(Int(1, u"SHD_RAW_MAT_COST"_s), 25900);
}
