#include "server/dispatch/ship_dock_pricing.h"

#include "server/dispatch/ship_dock_services.h"

#include "pricing/contracts/dm_additions.h"

#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(ShipDockPricing, InstalledHookPricesTheTicketUnderItsSiteContract)
{
    TManual_Clock clock{Encode_Date(2024, 6, 1)};
    TDb_Env env;
    env.Exec_Raw(u"insert into ZU_BR_PL (B_P_NUM, B_P_COMPANY_CODE, B_P_VAT_00) values (5, 50, '2');"
                 "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_PAYMENT_TERM) values (100, 30);"
                 "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT) values (0, 100, 1, 20);"
                 "insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC) values ('B30', 0);"
                 "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_BASE_CONT) values (20, 'F', 0);"
                 "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                 "PRC_ITEM_DISCOUNT_TYPE) values (20, 1, 45292, 0, 'B30', 250, 0);"
                 "insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_STATUS, SHD_DATE, SHD_CUST_CODE, "
                 "SHD_WALKIN_CUST_BR, SHD_SITE, SHD_QNT, SHD_ITEM, SHD_ORDER_NO, SHD_INVOICE_NO) values "
                 "(5, 501, 0, 45352.4, 100, 0, 1, 8, 'B30', 0, 0);"_s);
    Install_Ship_Dock_Pricing();
    Do_Perform_Calc_Ship_dock(5, 501, false);
    Set_Calc_Ship_Dock_Hook({});
    Free_Dm_additions();
    EXPECT_EQ(Sql_Value(u"select SHD_ITEM_PRICE from ZU_SHIP_DOCK where SHD_NUMBER = 501"_s).toInt(), 200000);
    EXPECT_EQ(Sql_Value(u"select SHD_EXTRA_FACTOR from ZU_SHIP_DOCK where SHD_NUMBER = 501"_s).toInt(), 2030);
    EXPECT_EQ(Sql_Value(u"select SHD_INVOICE_BRANCH from ZU_SHIP_DOCK where SHD_NUMBER = 501"_s).toInt(), -50);
}

}  // namespace
