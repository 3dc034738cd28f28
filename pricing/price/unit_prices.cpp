#include "unit_prices.h"

#include "pricing/price/trans_price.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"

using namespace Qt::StringLiterals;

int Customer_Transport_Group(const QString& item)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select ITM_TRNS_GRP_C from ZU_ITEMS where ITEM_CODE = :ITEM"_s);
    q.ParamByName(u"ITEM"_s).SetAsString(item);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName(u"ITM_TRNS_GRP_C"_s).AsInteger();
}

double Calc_Def_Trans_Price(const QString& item, int plant, int trn_contract, int /*customer*/,
                            int /*walkin_branch*/, int /*site*/, int /*destination*/, int /*mirror_site*/,
                            int local_distance, TDateTime date, Contract_array& pool, Trn_Contract_array& trn_pool,
                            double quantity)
{
    if (quantity == 0) return 0;
    if (plant == 0) plant = Get_Ini_Int(u"CONCRETE"_s, u"PLANT"_s, 0, true);
    int truck_type = Get_Ini_Int(u"GENERAL"_s, u"DEF_TRUCK_TYPE"_s, 2, true);
    int trans_group = Customer_Transport_Group(item);

    int contract = 0;
    double qnt = quantity;
    double partial_qnt = 0, trans_amount = 0, partial_amount = 0, wait_amount = 0;
    double trans_base = 0, partial_base = 0, wait_base = 0;
    int wait_minutes = 0, min_qnt = 0;
    bool partial_flag = false;
    const bool priced = Calc_Trans_Price(local_distance, trn_contract, plant, trans_group, truck_type, contract, qnt,
                                         date, date, date, trn_pool, pool, partial_qnt, trans_amount, partial_amount,
                                         wait_amount, trans_base, partial_base, wait_base, wait_minutes, min_qnt,
                                         partial_flag, false);
    return priced ? trans_amount / quantity : 0;
}
