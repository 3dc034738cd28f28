#include "batch_card.h"

#include "foundation/db/query.h"
#include "foundation/money/round_amount.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/general_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

double R2(double value)
{
    return Round_Amount(u"R"_s, value, 0.01);
}

double Unit_Ratio(int from_unit, int to_unit)
{
    int64_t numerator = 0, denominator = 0;
    return Calc_Unit_Ratio(from_unit, to_unit, numerator, denominator);
}

const QString Pass_Field = u"RTR_PASS_"_s;

}  // namespace

void TBatch_card_item::Calc_Supp_And_Supp_Plant(int Batch_Book)
{
    TDRXQVQuery q;
    q.Name = u"Calc_Supp_And_Supp_Plant"_s;
    q.SQL.SetText(u"select * from ZU_BBK_RAW_SRC where BBS_BOOK_NO = :BOOK and BBS_RAW_MAT_CODE = :RM"_s);
    q.ParamByName(u"BOOK"_s).SetAsInteger(Batch_Book);
    q.ParamByName(u"RM"_s).SetAsInteger(Raw_mat_code);
    q.Open();
    SUPP = 0;
    SUPP_PLANT = 0;
    Def_unit_price = 0;
    if (q.IsEmpty()) return;
    q.First();
    SUPP = Field_Int(q, u"BBS_SUPP_CODE"_s);
    SUPP_PLANT = Field_Int(q, u"BBS_PLANT_CODE"_s);
    Def_unit_price = Field_Float(q, u"BBS_DEFAULT_PRICE"_s);
}

void TBatch_card_item::Get_GRD(TDateTime The_date, int No_of_days)
{
    if (SUPP == 0) Calc_Supp_And_Supp_Plant(Batch_Book_item);

    TDRXQVQuery q;
    q.Name = u"Get_GRD"_s;
    q.SQL.SetText(u"select * from ZU_RAW_TEST_RES where RTR_TYPE = :TYPE and RTR_SUPP_CODE = :SUPP"
                  " and RTR_SUPP_PLANT_CODE = :SUPP_PLANT and RTR_RAW_MAT_CODE = :RM and RTR_DATE <= :AT"
                  " order by RTR_DATE desc"_s);
    q.ParamByName(u"TYPE"_s).SetAsInteger(itm_gradation_type);
    q.ParamByName(u"SUPP"_s).SetAsInteger(SUPP);
    q.ParamByName(u"SUPP_PLANT"_s).SetAsInteger(SUPP_PLANT);
    q.ParamByName(u"RM"_s).SetAsInteger(Raw_mat_code);
    q.ParamByName(u"AT"_s).SetAsDateTime(The_date);
    q.Open();

    const int grades = std::clamp(Count_Of_Grades, 0, Batch_Card_Grades);
    if (q.IsEmpty()) {
        Density = 1;
    } else {
        // The latest test alone, or every test of the last No_of_days days.
        q.First();
        const TDateTime from = The_date - No_of_days;
        const bool latest_only = No_of_days == 0 || Field_Date(q, u"RTR_DATE"_s) < from;
        double pass_sum[Batch_Card_Grades] = {};
        double density_sum = 0;
        int n = 0;
        for (; !q.Eof(); q.Next()) {
            if (n > 0 && (latest_only || Field_Date(q, u"RTR_DATE"_s) < from)) break;
            for (int p = 0; p < grades; ++p) pass_sum[p] += R2(Field_Float(q, Pass_Field + QString::number(p)));
            density_sum += Field_Float(q, u"RTR_DENSITY"_s);
            ++n;
        }

        Itm_Total_Pass = 0;
        Itm_Fineness_modulus = 0;
        for (int p = 0; p < grades; ++p) {
            GRD_PASS[p] = R2(pass_sum[p] / n);
            double factor = 0;
            if (itm_Screens_tbl != 0) Get_Float_Fld(itm_Screens_tbl, p, u"CALC_FACTOR"_s, factor);
            Itm_Fineness_modulus += GRD_PASS[p] * factor;
            Itm_Total_Pass += GRD_PASS[p];
        }
        Density = density_sum > 0 ? R2(density_sum / n) : 1;

        if (RM_TYPE != QChar(u'A')) {
            for (int p = 0; p < grades; ++p) GRD_REMAIN[p] = 0;
            Itm_Total_Pass = 999999;
        } else {
            // From the coarsest sieve down: what stays on each sieve, and the finest sieve that
            // passes more than half.
            double prev = 100, top = 100;
            Active_Screen = 0;
            for (int p = grades - 1; p >= 0; --p) {
                GRD_REMAIN[p] = prev - GRD_PASS[p];
                prev = GRD_PASS[p];
                if (GRD_PASS[p] <= top && GRD_PASS[p] > 50) {
                    top = GRD_PASS[p];
                    Active_Screen = p;
                }
            }
            for (int p = 0; p < grades; ++p) {
                Impact_on_screen_Up[p] = GRD_PASS[p] / (std::abs(p - Active_Screen) + 1);
                Impact_on_Screen_Down[p] = (100 - GRD_PASS[p]) / (std::abs(p - Active_Screen - 1) + 1);
            }
        }
    }

    if ((Rm_Volume_Factor == 0 || RM_weigh_factor == 0) && Owner) {
        if (RM_Is_Volumetric) {
            Rm_Volume_Factor = Unit_Ratio(Raw_mat_usage_unit_code, Owner->Item_Unit_Code);
            RM_weigh_factor = Unit_Ratio(Raw_mat_usage_unit_code, RM_Density_volume_unit) *
                              Unit_Ratio(RM_Density_weigh_unit, Owner->Item_def_weigh_unit);
        } else {
            Rm_Volume_Factor = Unit_Ratio(RM_Density_volume_unit, Owner->Item_Unit_Code);
            RM_weigh_factor = Unit_Ratio(Raw_mat_usage_unit_code, Owner->Item_def_weigh_unit);
        }
    }
}
