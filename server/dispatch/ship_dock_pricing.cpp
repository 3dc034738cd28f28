/*
 * Runs the price calculation for one delivery ticket and then checks from the stored row whether
 * it took effect. The row is read back only after the calculation, into a plain struct, and the
 * choice of reason works on that struct alone without touching the database. An empty reason means
 * nothing to report; any other text goes to Tables_Error with the ticket's plant and number.
 */
#include "ship_dock_pricing.h"

#include "pricing/price/ship_dock_price.h"

#include "foundation/db/query.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/conversions.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

TShd_Price_Outcome Read_Price_Outcome(int plant, int number)
{
    TDRXQVQuery q;
    // The site is counted in a subquery rather than joined, so a ticket without a site row still
    // comes back, with SITE_ROWS 0.
    q.SQL.SetText(u"select SHD_CUST_CODE, SHD_WALKIN_CUST_BR, SHD_SITE, SHD_INVOICE_NO, SHD_FIXED_PRICE, SHD_QNT, "
                  "SHD_ITEM, SHD_DATE, SHD_CONTRACT, SHD_ITEM_PRICE, SHD_ITEM_PRICE_BASE, "
                  "(select count(*) from ZU_SITES where SITE_ACC_BRANCH = SHD_WALKIN_CUST_BR and "
                  "SITE_ACCOUNT_NO = SHD_CUST_CODE and SITE_NUMBER = SHD_SITE) as SITE_ROWS "
                  "from ZU_SHIP_DOCK where SHD_PLANT = :PL and SHD_NUMBER = :NO"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"NO"_s).SetAsInteger(number);
    q.Open();
    TShd_Price_Outcome t;
    if (q.IsEmpty()) return t;
    t.Exists = true;
    // The NULL flags are kept apart from the numbers because 0 is a real value here: walk-in
    // branch 0 means an ordinary customer.
    t.Has_Customer = !q.FieldByName(u"SHD_CUST_CODE"_s).IsNull();
    t.Has_Walkin_Branch = !q.FieldByName(u"SHD_WALKIN_CUST_BR"_s).IsNull();
    t.Has_Site = !q.FieldByName(u"SHD_SITE"_s).IsNull();
    t.Customer = Field_Int(q, u"SHD_CUST_CODE"_s);
    t.Walkin_Branch = Field_Int(q, u"SHD_WALKIN_CUST_BR"_s);
    t.Site = Field_Int(q, u"SHD_SITE"_s);
    t.Site_Found = Field_Int(q, u"SITE_ROWS"_s) > 0;
    t.Invoiced = Field_Int(q, u"SHD_INVOICE_NO"_s) > 0;
    t.Fixed_Price = Flag_Set(q, u"SHD_FIXED_PRICE"_s);
    t.Qnt = Field_Float(q, u"SHD_QNT"_s);
    t.Item = Trim_Both(Field_Text(q, u"SHD_ITEM"_s));
    t.Date = Field_Date(q, u"SHD_DATE"_s);
    t.Contract = Field_Int(q, u"SHD_CONTRACT"_s);
    t.Item_Price = q.FieldByName(u"SHD_ITEM_PRICE"_s).AsLargeInt();
    t.Item_Base = q.FieldByName(u"SHD_ITEM_PRICE_BASE"_s).AsLargeInt();
    return t;
}

// "site 1 of customer 100", "site 1 of walk-in customer 100 of branch 3"
QString Site_Text(const TShd_Price_Outcome& t)
{
    QString text = u"site "_s + QString::number(t.Site) + u" of "_s;
    if (t.Walkin_Branch == 0) return text + u"customer "_s + QString::number(t.Customer);
    return text + u"walk-in customer "_s + QString::number(t.Customer) + u" of branch "_s +
           QString::number(t.Walkin_Branch);
}

}  // namespace

void Price_Ship_Dock(int plant, int number, bool raise_zero_status)
{
    Calc_One_Ship_Dock(plant, number, raise_zero_status);
    const QString reason = Unpriced_Reason(Read_Price_Outcome(plant, number));
    if (!reason.isEmpty())
        Tables_Error(u"ticket "_s + QString::number(plant) + u"/"_s + QString::number(number) + u" not priced: "_s +
                     reason);
}

// The order of the tests matters: a NULL key also makes the site count 0, so empty columns are
// named before the site is called missing.
QString Unpriced_Reason(const TShd_Price_Outcome& t)
{
    if (!t.Exists) return u"the ticket is not in ZU_SHIP_DOCK"_s;
    QStringList empty;
    if (!t.Has_Customer) empty << u"SHD_CUST_CODE"_s;
    if (!t.Has_Walkin_Branch) empty << u"SHD_WALKIN_CUST_BR"_s;
    if (!t.Has_Site) empty << u"SHD_SITE"_s;
    if (!empty.isEmpty()) return u"the ticket has no "_s + empty.join(u", "_s);
    if (!t.Site_Found) return Site_Text(t) + u" is not in ZU_SITES"_s;
    // One non-zero price is enough to count as priced. With quantity 8, both prices 0 and contract
    // 0, the test falls through to "no contract for site 1 of customer 100".
    if (t.Invoiced || t.Fixed_Price || t.Qnt <= 0 || t.Item_Price != 0 || t.Item_Base != 0) return {};
    if (t.Contract == 0) return u"no contract for "_s + Site_Text(t);
    return u"no price for item "_s + t.Item + u" under contract "_s + QString::number(t.Contract) + u" on "_s +
           Date_To_Str(t.Date);
}
