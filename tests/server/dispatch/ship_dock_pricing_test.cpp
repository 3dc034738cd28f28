/*
 * Checks how a dock ticket gets its price and how a ticket left without one is explained. Two
 * tests seed a database, run Do_Perform_Calc_Ship_dock on tickets of plant 5 and read the result
 * back from ZU_SHIP_DOCK or the error log. The test between them needs no database: it hands
 * Unpriced_Reason outcomes built by hand and compares the text. The pricing hook and the additions
 * module outlive a single test, so both database tests release them right after the run, before
 * they check anything.
 */
#include "server/dispatch/ship_dock_pricing.h"

#include "server/dispatch/ship_dock_services.h"

#include "pricing/contracts/dm_additions.h"

#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Customer 100 with site 1 under contract 20, which prices B30 from 2024-01-01 (day 45292).
const char* const Priced_Rows =
    "insert into ZU_BR_PL (B_P_NUM, B_P_COMPANY_CODE, B_P_VAT_00) values (5, 50, '2');"
    "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_PAYMENT_TERM) values (100, 30);"
    "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT) values (0, 100, 1, 20);"
    "insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC) values ('B30', 0);"
    "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_BASE_CONT) values (20, 'F', 0);"
    "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
    "PRC_ITEM_DISCOUNT_TYPE) values (20, 1, 45292, 0, 'B30', 250, 0);";

TEST(ShipDockPricing, InstalledHookPricesTheTicketUnderItsSiteContract)
{
    // Declared before env, so the fixed time holds while the environment is built and until after
    // it is torn down.
    TManual_Clock clock{Encode_Date(2024, 6, 1)};
    TDb_Env env;
    // The ticket's SHD_DATE 45352.4 is 60 days after the price line's 45292, which makes it
    // 2024-03-01 at 09:36, a day on which the price already applies.
    env.Exec_Raw(QString::fromLatin1(Priced_Rows) +
                 u"insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_STATUS, SHD_DATE, SHD_CUST_CODE, "
                 "SHD_WALKIN_CUST_BR, SHD_SITE, SHD_QNT, SHD_ITEM, SHD_ORDER_NO, SHD_INVOICE_NO) values "
                 "(5, 501, 0, 45352.4, 100, 0, 1, 8, 'B30', 0, 0);"_s);
    Do_Perform_Calc_Ship_dock(5, 501, false);
    // An empty hook and a freed module keep this run's state from reaching the next test. The
    // checks below read the table, so they don't depend on either.
    Set_Calc_Ship_Dock_Hook({});
    Free_Dm_additions();
    // The list price 250 is kept in hundredths, 25000, and multiplied by the quantity 8, which
    // gives 200000 for the whole ticket.
    EXPECT_EQ(Sql_Value(u"select SHD_ITEM_PRICE from ZU_SHIP_DOCK where SHD_NUMBER = 501"_s).toInt(), 200000);
    // The insert sets neither SHD_EXTRA_FACTOR nor SHD_INVOICE_BRANCH, so the values here and
    // below show that the run filled them in.
    EXPECT_EQ(Sql_Value(u"select SHD_EXTRA_FACTOR from ZU_SHIP_DOCK where SHD_NUMBER = 501"_s).toInt(), 2030);
    EXPECT_EQ(Sql_Value(u"select SHD_INVOICE_BRANCH from ZU_SHIP_DOCK where SHD_NUMBER = 501"_s).toInt(), -50);
}

TEST(ShipDockPricing, UnpricedReasonNamesWhatTheRunLacked)
{
    const TDateTime day = Encode_Date(2024, 3, 1);
    // A ticket the run selected and priced under contract 20.
    const TShd_Price_Outcome priced{.Exists = true,
                                    .Has_Customer = true,
                                    .Has_Walkin_Branch = true,
                                    .Has_Site = true,
                                    .Customer = 100,
                                    .Site = 1,
                                    .Site_Found = true,
                                    .Qnt = 8,
                                    .Item = u"B30"_s,
                                    .Date = day,
                                    .Contract = 20,
                                    .Item_Price = 200000,
                                    .Item_Base = 25000};
    // Works on a copy of the priced ticket, so a case states just what differs from it and cannot
    // affect the next one.
    const auto with = [&](auto change) {
        TShd_Price_Outcome t = priced;
        change(t);
        return t;
    };
    // Both amounts have to go: the case "list price only" clears Item_Price alone, keeps Item_Base
    // at 25000 and expects no report.
    const auto unpriced = [](TShd_Price_Outcome& t) { t.Item_Price = t.Item_Base = 0; };
    // The default for reason lets the silent cases leave it out; a null QString compares equal to
    // an empty one.
    struct TCase {
        const char* name;
        TShd_Price_Outcome ticket;
        QString reason = {};  // empty: nothing to report
    };
    // The cases also fix which reason wins. A missing key column is named before the missing site
    // row, although both hold there, and a zero contract before the missing price. The site cases
    // keep the amount 200000 and are still reported, so the keys and the site are judged without
    // looking at the price. Walkin_Branch 3 switches the wording to the walk-in customer.
    const TCase cases[] = {
        {.name = "priced", .ticket = priced, .reason = {}},
        {.name = "missing", .ticket = {}, .reason = u"the ticket is not in ZU_SHIP_DOCK"_s},
        {.name = "no site",
         .ticket = with([](TShd_Price_Outcome& t) { t.Has_Site = t.Site_Found = false; }),
         .reason = u"the ticket has no SHD_SITE"_s},
        {.name = "no keys",
         .ticket = with([](TShd_Price_Outcome& t) { t.Has_Customer = t.Has_Walkin_Branch = t.Site_Found = false; }),
         .reason = u"the ticket has no SHD_CUST_CODE, SHD_WALKIN_CUST_BR"_s},
        {.name = "site row missing",
         .ticket = with([](TShd_Price_Outcome& t) { t.Site_Found = false; }),
         .reason = u"site 1 of customer 100 is not in ZU_SITES"_s},
        {.name = "walk-in site row missing",
         .ticket = with([](TShd_Price_Outcome& t) { t.Site_Found = false, t.Walkin_Branch = 3; }),
         .reason = u"site 1 of walk-in customer 100 of branch 3 is not in ZU_SITES"_s},
        {.name = "no price line",
         .ticket = with(unpriced),
         .reason = u"no price for item B30 under contract 20 on "_s + Date_To_Str(day)},
        {.name = "no contract",
         .ticket = with([&](TShd_Price_Outcome& t) { unpriced(t), t.Contract = 0; }),
         .reason = u"no contract for site 1 of customer 100"_s},
        // Prices the run keeps, or a ticket without quantity: nothing to report.
        {.name = "invoiced", .ticket = with([&](TShd_Price_Outcome& t) { unpriced(t), t.Invoiced = true; })},
        {.name = "fixed price", .ticket = with([&](TShd_Price_Outcome& t) { unpriced(t), t.Fixed_Price = true; })},
        {.name = "no quantity", .ticket = with([&](TShd_Price_Outcome& t) { unpriced(t), t.Qnt = 0; })},
        {.name = "list price only", .ticket = with([](TShd_Price_Outcome& t) { t.Item_Price = 0; })},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Unpriced_Reason(c.ticket), c.reason);
    }
}

TEST(ShipDockPricing, TicketTheRunLeavesUnpricedIsReportedWithItsReason)
{
    TManual_Clock clock{Encode_Date(2024, 6, 1)};
    TDb_Env env;
    // 501 priced; 502's site 7 has no row, so the run does not select it; 503's item has no price line.
    env.Exec_Raw(QString::fromLatin1(Priced_Rows) +
                 u"insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_STATUS, SHD_DATE, SHD_CUST_CODE, "
                 "SHD_WALKIN_CUST_BR, SHD_SITE, SHD_QNT, SHD_ITEM, SHD_ORDER_NO, SHD_INVOICE_NO) values "
                 "(5, 501, 0, 45352.4, 100, 0, 1, 8, 'B30', 0, 0), (5, 502, 0, 45352.4, 100, 0, 7, 8, 'B30', 0, 0), "
                 "(5, 503, 0, 45352.4, 100, 0, 1, 8, 'B40', 0, 0);"_s);
    Value_Err_Msg_Mode = 1;
    // The priced ticket goes first and must add no line, so the log holds just the lines of 502
    // and 503, in the order of the calls.
    for (int number : {501, 502, 503}) Do_Perform_Calc_Ship_dock(5, number, true);
    Set_Calc_Ship_Dock_Hook({});
    Free_Dm_additions();
    // The mode is a global, so it goes back to 0 before the checks.
    Value_Err_Msg_Mode = 0;
    EXPECT_EQ(Log_Messages(env.Error_Log()),
              QStringList({u"ticket 5/502 not priced: site 7 of customer 100 is not in ZU_SITES :  Code : 9999"_s,
                           u"ticket 5/503 not priced: no price for item B40 under contract 20 on "_s +
                               Date_To_Str(45352) + u" :  Code : 9999"_s}));
    // The two failures after it leave the price of 501 as it was written.
    EXPECT_EQ(Sql_Value(u"select SHD_ITEM_PRICE from ZU_SHIP_DOCK where SHD_NUMBER = 501"_s).toInt(), 200000);
}

}  // namespace
