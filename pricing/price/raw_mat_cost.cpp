/*
 * Works out what one usage unit of a raw material costs under a batch book. The book's source row
 * gives a default price, dated supplier prices replace or raise it, and a factor turns the price
 * per stock unit into one per usage unit. The result, even a missing source, goes into the
 * caller's cache, so the queries run only for a key not yet held.
 */
#include "raw_mat_cost.h"

#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/params/unit_ratio.h"

#include <cstdint>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The letters keep neighbouring numbers apart: material 12 with book 3 starts 12R3P, material 1
// with book 23 starts 1R23P. Times within one day share a key.
QString Cache_Key(int raw_material, int batch_book, int plant, TDateTime date)
{
    return QString::number(raw_material) + u"R"_s + QString::number(batch_book) + u"P"_s + QString::number(plant) +
           u"B"_s + QString::number(Trunc(date));
}

// Price per stock unit to price per usage unit.
double Usage_Factor(int raw_material)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_RAW_MAT where RM_CODE = "_s + QString::number(raw_material));
    q.Open();
    int m = 0, d = 0, usage_unit = 0, stock_unit = 0;
    if (!q.IsEmpty()) {
        m = Field_Int(q, u"RM_USAGE_FACTOR_M"_s);
        d = Field_Int(q, u"RM_USAGE_FACTOR_D"_s);
        usage_unit = Field_Int(q, u"RM_USAGE_UNIT"_s);
        stock_unit = Field_Int(q, u"RM_STOCK_UNIT"_s);
    }
    // The material's own factors win when both are set, so 3 and 2 give 1.5; a zero in either, or
    // no row, leaves the ratio to the two units.
    if (m != 0 && d != 0) return static_cast<double>(m) / static_cast<double>(d);
    int64_t numerator = 0, denominator = 0;
    return Calc_Unit_Ratio(usage_unit, stock_unit, numerator, denominator);
}

// The latest supplier price on or before the date for the batching plant (0: every plant).
bool Supplier_Price(int supplier, int supplier_plant, int raw_material, int plant, TDateTime date, double& price)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select RMP_PRICE from ZU_RAW_PRICE where RMP_SUPP_CODE = :SUPP and RMP_SUPP_PLANT = :SUPP_PLANT"
                  " and RMP_RAW_MAT_CODE = :RAW_MAT and RMP_PLANT = :PLANT and RMP_DATE <= :AT"
                  " order by RMP_DATE desc"_s);
    q.ParamByName(u"SUPP"_s).SetAsInteger(supplier);
    q.ParamByName(u"SUPP_PLANT"_s).SetAsInteger(supplier_plant);
    q.ParamByName(u"RAW_MAT"_s).SetAsInteger(raw_material);
    q.ParamByName(u"PLANT"_s).SetAsInteger(plant);
    q.ParamByName(u"AT"_s).SetAsDateTime(date);
    q.Open();
    // Without a row the caller's price is left as it was; otherwise the first row is the newest.
    if (q.IsEmpty()) return false;
    q.First();
    price = Field_Float(q, u"RMP_PRICE"_s);
    return true;
}

}  // namespace

int Get_Raw_Mat_Unit_Cost(int raw_material, int batch_book, int plant, TDateTime date, double& unit_cost,
                          TRaw_Cost_Cache& cache)
{
    const QString key = Cache_Key(raw_material, batch_book, plant, date);
    double cost = 0;
    if (const Tcost_rec* hit = cache.Find(key)) {
        cost = hit->Rm_cost;
    } else {
        const double factor = Usage_Factor(raw_material);
        TDRXQVQuery src;
        src.SQL.SetText(u"select * from ZU_BBK_RAW_SRC where BBS_BOOK_NO = "_s + QString::number(batch_book) +
                        u" and BBS_RAW_MAT_CODE = "_s + QString::number(raw_material));
        src.Open();
        if (src.IsEmpty()) {
            // The negative mark is cached like a cost, so later calls return 999 without a query.
            cost = -1;
        } else {
            double price = Field_Float(src, u"BBS_DEFAULT_PRICE"_s);
            const int supplier = Field_Int(src, u"BBS_SUPP_CODE"_s);
            const int supplier_plant = Field_Int(src, u"BBS_PLANT_CODE"_s);
            double found = 0;
            // A price for plant 0 replaces the default, and one for the batching plant is added on
            // top: default 10, then 12 and 1.5, give 13.5.
            if (Supplier_Price(supplier, supplier_plant, raw_material, 0, date, found)) price = found;
            if (Supplier_Price(supplier, supplier_plant, raw_material, plant, date, found)) price = found + price;
            cost = price * factor;
        }
        auto rec = std::make_unique<Tcost_rec>();
        rec->Plant_code = plant;
        rec->Rec_Date = static_cast<TDateTime>(Trunc(date));
        rec->Rm_code = raw_material;
        rec->Rm_cost = cost;
        cache.Add(key, std::move(rec));
    }
    if (cost >= 0) {
        unit_cost = cost;
        return 0;
    }
    unit_cost = 0;
    return 999;
}
