#include "trans_price.h"

#include "pricing/price/ship_dock_price.h"

#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/money/round_amount.h"
#include "foundation/params/code_tables.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The rates of the transport line found, read once after Find.
struct TTrans_Line {
    int Min_Qnt = 0;
    double Partial_Cost = 0;
    double D[4] = {};   // per quantity unit: base band, RNG1..RNG3
    double U[4] = {};   // per quantity unit and distance unit
    double F[4] = {};   // per distance unit
    int Wait_Base = 0;
    int Wait_Unit = 0;
    double Wait_Cost = 0;
};

TTrans_Line Read_Line(const TDRXQVQuery& lines)
{
    TTrans_Line l;
    l.Min_Qnt = lines.FieldByName(u"TRCL_MIN_QNT"_s).AsInteger();
    l.Partial_Cost = lines.FieldByName(u"TRCL_PARTIAL_TRAN_COST"_s).AsFloat();
    // TRCL_<band>_COST_D, _U, _F of the bands BASE, RNG1..RNG3.
    static const QString names[4][3] = {
        {u"TRCL_BASE_COST_D"_s, u"TRCL_BASE_COST_U"_s, u"TRCL_BASE_COST_F"_s},
        {u"TRCL_RNG1_COST_D"_s, u"TRCL_RNG1_COST_U"_s, u"TRCL_RNG1_COST_F"_s},
        {u"TRCL_RNG2_COST_D"_s, u"TRCL_RNG2_COST_U"_s, u"TRCL_RNG2_COST_F"_s},
        {u"TRCL_RNG3_COST_D"_s, u"TRCL_RNG3_COST_U"_s, u"TRCL_RNG3_COST_F"_s}};
    for (int i = 0; i < 4; ++i) {
        l.D[i] = lines.FieldByName(names[i][0]).AsFloat();
        l.U[i] = lines.FieldByName(names[i][1]).AsFloat();
        l.F[i] = lines.FieldByName(names[i][2]).AsFloat();
    }
    l.Wait_Base = lines.FieldByName(u"TRCL_WAIT_BASE"_s).AsInteger();
    l.Wait_Unit = lines.FieldByName(u"TRCL_WAIT_UNIT"_s).AsInteger();
    l.Wait_Cost = lines.FieldByName(u"TRCL_WAIT_COST"_s).AsFloat();
    return l;
}

double Round_Cents(double value)
{
    return Round_Item_Price ? Round_Amount(u"R"_s, value, 0.01) : value;
}

// Progressive bands: each band up to its limit, the distance's own band for the rest.
double Progressive_Amount(const TTrans_Line& l, const int limits[3], double d, double q)
{
    double a = l.D[0] * q;
    double from = 0;
    for (int band = 0; band < 3; ++band) {
        if (d <= limits[band]) return a + l.U[band] * (d - from) * q + l.F[band] * (d - from);
        const double width = limits[band] - from;
        a += l.U[band] * width * q + l.F[band] * width + l.D[band + 1] * q;
        from = limits[band];
    }
    return a + l.U[3] * (d - from) * q + l.F[3] * (d - from);
}

double Band_Amount(const TTrans_Line& l, const int limits[3], double d, double q)
{
    int band = 0;
    if (d > limits[2])
        band = 3;
    else if (d > limits[1])
        band = 2;
    else if (d > limits[0])
        band = 1;
    return l.D[band] * q + l.U[band] * d * q + l.F[band] * d;
}

// The item of a transport group's line (ITEM_CODE, ITEM_PART, ITEM_WAIT); empty without one.
QString Group_Item(int trans_group, const QString& field)
{
    QString item;
    if (!Get_Str_Fld(Tbl_Transport_Group_Items, trans_group, field, item)) return QString();
    return Trim_Right(item);
}

// Prices a transport item under the item contract; amount and base 0 without an item or a price.
void Price_Group_Item(int trans_group, const QString& field, int& contract, int plant, TDateTime date,
                      Contract_array& pool, double quantity, double& amount, double& base)
{
    amount = 0;
    base = 0;
    const QString item = Group_Item(trans_group, field);
    if (item.isEmpty()) return;
    int term = 0;
    double price = 0, price_base = 0;
    const int r = Calc_Item_Price_For_Ticket(0, 0, 0, contract, plant, item, date, pool, quantity, price,
                                             price_base, term, true, true, nullptr);
    if (r > 10) return;
    amount = price;
    base = price_base;
}

// Whole minutes between arrival and departure, halves to even; the difference is first taken
// to whole milliseconds so that a half minute stays a half.
int64_t Stay_Minutes(TDateTime arrival, TDateTime departure)
{
    const int64_t ms = Round((departure - arrival) * 86400000.0);
    return Round(static_cast<double>(ms) / 60000.0);
}

// The contract's index factor at the date, asked once and only when a step needs it.
class TIndex_Factor {
public:
    TIndex_Factor(TDm_trn_Contracts& module, TDateTime date) : module_(module), date_(date) {}
    double operator()()
    {
        if (!factor_) factor_ = module_.calc_auto_index(date_);
        return *factor_;
    }

private:
    TDm_trn_Contracts& module_;
    TDateTime date_;
    std::optional<double> factor_;
};

// Prices the items of a transport group's line under the item contract, which a step may
// replace before.
struct TGroup_Items {
    int Trans_Group;
    int& Contract;
    int Plant;
    TDateTime Date;
    Contract_array& Pool;

    void Price(const QString& field, double quantity, double& amount, double& base) const
    {
        Price_Group_Item(Trans_Group, field, Contract, Plant, Date, Pool, quantity, amount, base);
    }
};

// Amount A by the last digit of the calculation mode; none for an unknown digit. The band
// limits are read whatever the mode.
std::optional<double> Formula_Amount(const TDm_trn_Contracts& module, const TTrans_Line& line, int calc_mode,
                                     int distance, double charged)
{
    const int limits[3] = {module.contract.FieldByName(u"TRC_DIST_1"_s).AsInteger(),
                           module.contract.FieldByName(u"TRC_DIST_2"_s).AsInteger(),
                           module.contract.FieldByName(u"TRC_DIST_3"_s).AsInteger()};
    const double d = distance;
    switch (calc_mode % 10) {
    case 0:
        return Progressive_Amount(line, limits, d, charged);
    case 1:
        return Band_Amount(line, limits, d, charged);
    case 2:
        return module.Trn_Rngs.FieldByName(u"TRCR_UNIT_COST"_s).AsFloat() * charged
               + module.Trn_Rngs.FieldByName(u"TRCR_FIXED_COST"_s).AsFloat();
    default:
        return std::nullopt;
    }
}

// The transport amount and base: the transport item priced for A units, or A itself.
void Transport_Amount(int calc_mode, double a, TIndex_Factor& index_factor, const TGroup_Items& items,
                      double& trans_amount, double& trans_base)
{
    if (calc_mode >= 10) {
        // The formula counts the units of the transport item.
        items.Price(u"ITEM_CODE"_s, a, trans_amount, trans_base);
    } else {
        trans_base = Round_Cents(a);
        trans_amount = Round_Cents(a * index_factor());
    }
}

// The partial-load charge of a load below the line's minimum (with the minimum switch on).
void Partial_Load(const TTrans_Line& line, double quantity, TIndex_Factor& index_factor, const TGroup_Items& items,
                  int& min_qnt, double& partial_qnt, double& partial_amount, double& partial_base,
                  bool& partial_flag)
{
    min_qnt = line.Min_Qnt;
    if (line.Partial_Cost < 0) {
        if (partial_qnt < 0) {
            partial_qnt = 0;
            partial_amount = 0;
            partial_base = 0;
        }
        return;
    }
    if (partial_qnt < 0) partial_qnt = line.Min_Qnt - quantity;
    if (partial_qnt > 0) {
        partial_flag = true;
        if (line.Partial_Cost > 0) {
            partial_base = line.Partial_Cost;
            partial_amount = line.Partial_Cost * partial_qnt * index_factor();
        } else {
            items.Price(u"ITEM_PART"_s, partial_qnt, partial_amount, partial_base);
        }
    } else {
        partial_qnt = 0;
        partial_amount = 0;
        partial_base = 0;
    }
}

// The waiting minutes: given ones (0 or above) stand; else the stay beyond the line's allowance.
int Waiting_Minutes(int given, TDateTime arrival, TDateTime departure, const TTrans_Line& line, double charged)
{
    if (given >= 0) return given;
    if (departure > arrival && departure > 0)
        return static_cast<int>(Stay_Minutes(arrival, departure) - line.Wait_Base - Round(line.Wait_Unit * charged));
    return 0;
}

// The waiting amount and base, per hour by the line's cost or as the waiting item.
void Waiting_Amount(const TTrans_Line& line, TIndex_Factor& index_factor, const TGroup_Items& items,
                    int& wait_minutes, double& wait_amount, double& wait_base)
{
    if (wait_minutes < 1) {
        wait_amount = 0;
        wait_base = 0;
        wait_minutes = 0;
    } else if (line.Wait_Cost > 0) {
        wait_base = line.Wait_Cost;
        wait_amount = Round_Cents(line.Wait_Cost * wait_minutes / 60.0 * index_factor());
    } else {
        items.Price(u"ITEM_WAIT"_s, wait_minutes / 60.0, wait_amount, wait_base);
    }
}

}  // namespace

bool Calc_Trans_Price(int distance, int trn_contract, int plant, int& trans_group, int& truck_type, int& contract,
                      double& quantity, TDateTime date, TDateTime arrival, TDateTime departure,
                      Trn_Contract_array& trn_pool, Contract_array& pool, double& partial_qnt, double& trans_amount,
                      double& partial_amount, double& wait_amount, double& trans_base, double& partial_base,
                      double& wait_base, int& wait_minutes, int& min_qnt, bool& partial_flag, bool min_switch)
{
    trans_amount = 0;
    partial_amount = 0;
    partial_base = 0;
    partial_flag = false;

    TDm_trn_Contracts& module = trn_pool[Find_Trn_Contract_Slot(trn_pool, trn_contract)];
    module.Account_no_req = 0;
    module.Contract_No_Req = trn_contract;
    module.Value_Date = date;

    int line_plant = plant;
    int range = distance;
    int calc_mode = 0;
    const int r = module.Find(module.contract, module.Price_List, line_plant, trans_group, truck_type, range, calc_mode);
    if (r > 10) {
        partial_qnt = 0;
        wait_amount = 0;
        trans_base = 0;
        partial_base = 0;
        wait_base = 0;
        wait_minutes = -1;
        return false;
    }

    const TTrans_Line line = Read_Line(module.Price_List);
    TIndex_Factor index_factor(module, date);
    const TGroup_Items items{trans_group, contract, plant, date, pool};

    // Minimum quantity, first pass: a line that charges the minimum raises the load to it.
    double charged = quantity;
    if (quantity > 0 && Trunc(quantity) < line.Min_Qnt && line.Partial_Cost < 0 && min_switch) {
        charged = line.Min_Qnt;
        partial_qnt = line.Min_Qnt - quantity;
        quantity = line.Min_Qnt;
        partial_flag = true;
    }

    bool result = false;
    if (quantity <= 0) {
        // Nothing to carry: no transport or partial charge; waiting is still priced.
        trans_amount = 0;
        trans_base = 0;
        min_switch = false;
        partial_qnt = -1;
        partial_amount = 0;
        partial_base = 0;
    } else {
        const std::optional<double> a = Formula_Amount(module, line, calc_mode, distance, charged);
        if (!a)
            Show_Or_Log_Msg(
                Translate(u"Wrong Calc. type for transportation , [Contract/Plant/Item Group/Truck Type] : "_s)
                + u"["_s + QString::number(trn_contract) + u"/"_s + QString::number(plant) + u"/"_s
                + QString::number(trans_group) + u"/"_s + QString::number(truck_type) + u"]"_s);
        result = a.has_value();

        // Item contract: the transport contract's account, when it has one.
        const int account_no = module.contract.FieldByName(u"TRC_ACCOUNT_NO"_s).AsInteger();
        if (account_no > 0) contract = account_no;

        Transport_Amount(calc_mode, a.value_or(0), index_factor, items, trans_amount, trans_base);
        if (min_switch)
            Partial_Load(line, quantity, index_factor, items, min_qnt, partial_qnt, partial_amount, partial_base,
                         partial_flag);
    }

    wait_minutes = Waiting_Minutes(wait_minutes, arrival, departure, line, charged);
    Waiting_Amount(line, index_factor, items, wait_minutes, wait_amount, wait_base);
    return result;
}

bool Is_Partial_Load_Ticket(int order_plant, int order_number, int min_qnt, double min_daily_qnt,
                            TDateTime ticket_date, TOwned_String_List<Torder_rec>& order_cache)
{
    if (order_plant < 1 || order_number < 1) return false;

    const QString key = QString::number(order_plant) + u'-' + QString::number(order_number);
    Torder_rec* order = order_cache.Find(key);
    if (!order) {
        TDRXQVQuery q;
        q.SQL.SetText(u"select sum(SHD_QNT) ORDER_QNT from ZU_SHIP_DOCK where SHD_ORDER_PLANT = :PLANT and "
                      "SHD_ORDER_NO = :ORDER_NO"_s);
        q.ParamByName(u"PLANT"_s).SetAsInteger(order_plant);
        q.ParamByName(u"ORDER_NO"_s).SetAsInteger(order_number);
        q.Open();
        auto rec = std::make_unique<Torder_rec>();
        rec->Order_plant = order_plant;
        rec->Order_number = order_number;
        rec->Order_Total_qnt = q.IsEmpty() ? 0 : q.FieldByName(u"ORDER_QNT"_s).AsFloat();
        rec->first_partial_removed = false;
        order = rec.get();
        order_cache.Add(key, std::move(rec));
    }

    if (min_daily_qnt > order->Order_Total_qnt) return false;
    if (order->first_partial_removed) return false;

    TDRXQVQuery q;
    q.SQL.SetText(u" select SHD_NUMBER from ZU_SHIP_DOCK where SHD_ORDER_PLANT = :PLANT and SHD_ORDER_NO = :ORDER_NO"
                  " and SHD_QNT < :MIN_QNT and SHD_QNT > 0  and SHD_DATE < :SHD_DATE and SHD_PARTIAL_TRAN_CUST = 0"
                  " and SHD_INVOICE_BRANCH < 999999999"_s);
    q.ParamByName(u"PLANT"_s).SetAsInteger(order_plant);
    q.ParamByName(u"ORDER_NO"_s).SetAsInteger(order_number);
    q.ParamByName(u"MIN_QNT"_s).SetAsInteger(min_qnt);
    q.ParamByName(u"SHD_DATE"_s).SetAsDateTime(ticket_date);
    q.Open();
    order->first_partial_removed = true;
    return q.IsEmpty();
}
