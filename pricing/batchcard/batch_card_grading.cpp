/*
 * Works out the sieve grading, weight, volume and cost of a batch card from test results, grading
 * limits and price rows. calc_grading settles the sieve table, passes it down to the items, lets
 * Get_GRD load their passings and density, then mixes the aggregates' passings by quantity and
 * compares the result with the limits. Calc_Cost works separately, through Get_Cost. Both item
 * methods look up the supplier through Calc_Supp_And_Supp_Plant while SUPP is 0. Sieve arrays run
 * from the finest sieve upward.
 */
#include "batch_card.h"
#include "batch_card_raw_mat.h"
#include "batch_card_mix_key.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/money/round_amount.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/unit_ratio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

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

// The sieve position is appended to this prefix, so position 3 reads the column RTR_PASS_3.
const QString Pass_Field = u"RTR_PASS_"_s;

// The positions in use of a count: at most the card's.
int Grades_In_Use(int count)
{
    return std::clamp(count, 0, Batch_Card_Grades);
}

}  // namespace

// Takes supplier, supplier plant and default price from the batch book's row for this material.
// The three are zeroed first, so without a row SUPP stays 0 and the next Get_GRD or Get_Cost looks
// again.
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

// Loads passings and density from tests no later than The_date and derives the item's grading
// figures from them. Count_Of_Grades, itm_Screens_tbl and itm_gradation_type have to be set
// beforehand, which calc_grading does.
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
        // Without a test only the density is set, to a value that calc_grading can divide by.
        Density = 1;
    } else {
        // The latest test alone, or every test of the last No_of_days days.
        q.First();
        const TDateTime from = The_date - No_of_days;
        // With 30 days and tests that are 5, 20 and 40 days old, the first two are averaged; if
        // the newest is already 40 days old, it is used alone.
        const bool latest_only = No_of_days == 0 || Field_Date(q, u"RTR_DATE"_s) < from;
        double pass_sum[Batch_Card_Grades] = {};
        double density_sum = 0;
        int n = 0;
        for (; !q.Eof(); q.Next()) {
            // The first row gets through in either case, so n is at least 1 at the divisions
            // below. Rows come newest first, which lets the loop stop at the first one that is too
            // old.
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
            // The sieve position serves as the line id in the screens table.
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
            // Passings of 5, 30, 70 and 100 from the finest sieve up leave 25, 40, 30 and 0 on the
            // sieves, and position 2 becomes the active screen. If no sieve passes more than 50,
            // it stays 0.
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
                // The impact fades with the distance from the active screen. With the passings
                // above, position 1 gets 30 / 2 = 15 upward; downward the centre lies one sieve
                // higher, so it gets 70 / 3, about 23.3.
                Impact_on_screen_Up[p] = GRD_PASS[p] / (std::abs(p - Active_Screen) + 1);
                Impact_on_Screen_Down[p] = (100 - GRD_PASS[p]) / (std::abs(p - Active_Screen - 1) + 1);
            }
        }
    }

    // The factors are derived while one of them is still 0 and kept afterwards; Owner supplies the
    // target units. A volumetric material needs the density units to reach a weight, the others
    // need them to reach a volume.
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

// Prices the item's Total_qnt at the given date. A plant number of 0 or less returns before
// anything changes, as plant 0 stands for the general price in the table.
void TBatch_card_item::Get_Cost(int plant_no, int, TDateTime the_date)
{
    if (plant_no <= 0) return;
    // The item's own book names the source.
    if (SUPP == 0) Calc_Supp_And_Supp_Plant(Batch_Book_item);

    TDRXQVQuery q;
    q.Name = u"Get_Cost"_s;
    // The latest price of the plant at the date (plant 0: the general price); 0 without one.
    const auto latest_price = [&](int plant) {
        q.SQL.SetText(u"select RMP_PRICE from ZU_RAW_PRICE where RMP_SUPP_CODE = :SUPP and RMP_SUPP_PLANT = :SUPP_PLANT"
                      " and RMP_RAW_MAT_CODE = :RM and RMP_PLANT = :PLANT and RMP_DATE <= :Param_Date"
                      " order by RMP_DATE desc"_s);
        q.ParamByName(u"SUPP"_s).SetAsInteger(SUPP);
        q.ParamByName(u"SUPP_PLANT"_s).SetAsInteger(SUPP_PLANT);
        q.ParamByName(u"RM"_s).SetAsInteger(Raw_mat_code);
        q.ParamByName(u"PLANT"_s).SetAsInteger(plant);
        q.ParamByName(u"Param_Date"_s).SetAsDateTime(the_date);
        q.Open();
        if (q.IsEmpty()) return 0.0;
        q.First();
        return Field_Float(q, u"RMP_PRICE"_s);
    };
    // The plant's price is added to the general one and does not replace it. A general price of 80
    // with 5 for the plant gives 85; with no general price and a default of 75, the result is 80.
    Unit_price = latest_price(0);
    if (Unit_price == 0) Unit_price = Def_unit_price;
    Unit_price += latest_price(plant_no);

    q.SQL.SetText(u"select RM_USAGE_FACTOR_M, RM_USAGE_FACTOR_D, RM_USAGE_UNIT, RM_STOCK_UNIT from ZU_RAW_MAT"
                  " where RM_CODE = :RM"_s);
    q.ParamByName(u"RM"_s).SetAsInteger(Raw_mat_code);
    q.Open();
    // Without a row the factors and units are 0, and the units' ratio is 1.
    int m = 0, d = 0, usage = 0, stock = 0;
    if (!q.IsEmpty()) {
        q.First();
        m = Field_Int(q, u"RM_USAGE_FACTOR_M"_s);
        d = Field_Int(q, u"RM_USAGE_FACTOR_D"_s);
        usage = Field_Int(q, u"RM_USAGE_UNIT"_s);
        stock = Field_Int(q, u"RM_STOCK_UNIT"_s);
    }
    // The usage factors take precedence when both are nonzero, and the cast avoids integer
    // division: 1 and 1000 give 0.001. At a price of 85, a quantity of 350 then costs 29.75.
    const double factor = m != 0 && d != 0 ? double(m) / d : Unit_Ratio(usage, stock);
    COST = Unit_price * Total_qnt * factor;
}

// The argument has no effect and the return value is 0 in either case; the sum is left in
// Total_Cost.
int TBatch_card::Calc_Cost(bool)
{
    Total_Cost = 0;
    if (!Card_List) return 0;
    // Every material, also the part of one split over silos.
    for (const auto& e : *Card_List) {
        TBatch_card_item& it = *e.Object;
        if (it.Raw_mat_code <= 0) continue;
        it.Get_Cost(Plant_no, Batch_book, Calc_datetime);
        Total_Cost += it.COST;
    }
    return 0;
}

// Fills Grd_Desc and OPT_diff_Accept by position while counting, and leaves storing the count to
// the caller.
int TBatch_card::Get_Count_Of_Grades()
{
    TDRXQVQuery q;
    q.Name = u"Get_Count_Of_Grades"_s;
    q.SQL.SetText(u"select LINEID, DESCRIPTION from ZUVALUES where TABLEID = :TABLEID order by LINEID"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(Screens_tbl);
    q.Open();
    int lines = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        // Tested before a row is stored, so a table with exactly Batch_Card_Grades lines passes
        // without a log entry.
        if (lines == Batch_Card_Grades) {
            // The card has no position for more sieves.
            Write_Err_Log(u"Get_Count_Of_Grades: screens table "_s + QString::number(Screens_tbl) + u" of item "_s +
                              Item_Code + u" has more than "_s + QString::number(Batch_Card_Grades) +
                              u" lines: the first "_s + QString::number(Batch_Card_Grades) + u" are used"_s,
                          Batch_Card_Err_Code);
            break;
        }
        Grd_Desc[lines] = q.FieldSTRByName(u"DESCRIPTION"_s).GetAsString();
        double accept = 0;
        Get_Float_Fld(Screens_tbl, Field_Int(q, u"LINEID"_s), u"OPT_DIFF"_s, accept);
        OPT_diff_Accept[lines] = accept;
        ++lines;
    }
    return lines;
}

// Looks for the limits code in the mix ticket first and, if that gives 0, in the newest item
// specification dated no later than Calc_datetime. Count_Of_Grades must be known by now, since
// only the positions in use are filled.
void TBatch_card::Get_Max_Min_Opt_Grd()
{
    TDRXQVQuery q;
    q.Name = u"Get_Max_Min_Opt_Grd"_s;
    // The grading limits of the highest version, whatever its date.
    q.SQL.SetText(u"select BBM_GRD_SPEC from ZU_BBK_MIX_TICKETS where "_s + batch_card_detail::Mix_Key(u"BBM_"_s) +
                  u" order by BBM_VER_NO desc"_s);
    batch_card_detail::Bind_Mix_Key(q, *this, Item_Code);
    q.Open();
    int limits = 0;
    if (!q.IsEmpty()) {
        q.First();
        limits = Field_Int(q, u"BBM_GRD_SPEC"_s);
    }
    if (limits == 0) {
        q.SQL.SetText(u"select ITS_SPEC_CODE from ZU_ITEM_SPECS where ITS_BBK_NO = :BOOK and ITS_ITEM_CODE = :ITEM"
                      " and ITS_DATE <= :AT order by ITS_DATE desc"_s);
        q.ParamByName(u"BOOK"_s).SetAsInteger(Batch_book);
        q.ParamByName(u"ITEM"_s).SetAsString(Item_Code);
        q.ParamByName(u"AT"_s).SetAsDateTime(Calc_datetime);
        q.Open();
        if (!q.IsEmpty()) {
            q.First();
            limits = Field_Int(q, u"ITS_SPEC_CODE"_s);
        }
    }

    q.SQL.SetText(u"select * from ZU_GRD_SPEC where GRS_CODE = :CODE"_s);
    q.ParamByName(u"CODE"_s).SetAsInteger(limits);
    q.Open();
    // Without grading limits they are all 0.
    const bool found = !q.IsEmpty();
    if (found) q.First();
    for (int p = 0; p < Grades_In_Use(Count_Of_Grades); ++p) {
        const QString n = QString::number(p);
        Max_Grd[p] = found ? Field_Float(q, u"GRS_MAX_G"_s + n) : 0;
        Min_Grd[p] = found ? Field_Float(q, u"GRS_MIN_G"_s + n) : 0;
        Opt_Grd[p] = found ? Field_Float(q, u"GRS_OPT_G"_s + n) : 0;
        Grd_Value[p] = found ? Field_Int(q, u"GRS_WGT_"_s + n) : 0;
    }
}

// Get_Grd forces the tests and limits to be read again; otherwise they are read only while no
// sorted list exists. calc_W_Order fills that same list, so after it the tests are loaded only
// when Get_Grd is true.
int TBatch_card::calc_grading(bool Get_Grd)
{
    if (Count_Of_Grades == 0 || Screens_tbl == 0) {
        TDRXQVQuery q;
        q.Name = u"calc_grading"_s;
        q.SQL.SetText(u"select BBK_GRADE_TYPE from ZU_BATCH_BOOKS where BBK_NO = :BOOK"_s);
        q.ParamByName(u"BOOK"_s).SetAsInteger(Batch_book);
        q.Open();
        if (!q.IsEmpty()) {
            q.First();
            const int grade_type = Field_Int(q, u"BBK_GRADE_TYPE"_s);
            int screens = 0;
            Get_Int_Fld(Tbl_Grade_Types, grade_type, u"SCREENS_TBL"_s, screens);
            Screens_tbl = screens;
            QString design;
            Get_Str_Fld(Tbl_Grade_Types, grade_type, u"DESIGN"_s, design);
            // A design other than A counts as C.
            Design_type = design.trimmed() == u"A"_s ? QChar(u'A') : QChar(u'C');
            gradation_type = grade_type;
        }
        Count_Of_Grades = Get_Count_Of_Grades();
    }
    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();
    // Get_GRD reads these three from the item, so they must be passed down before it runs.
    for (const auto& e : *Card_List) {
        e.Object->Count_Of_Grades = Count_Of_Grades;
        e.Object->itm_Screens_tbl = Screens_tbl;
        e.Object->itm_gradation_type = gradation_type;
    }

    if (Get_Grd || !Card_List_By_Grading) {
        // The list is the card's once it is complete: after an error the next call builds it again.
        Card_List_By_Grading.reset();
        auto by_grading = std::make_unique<TBatch_card_item_refs>();
        // Aggregates by rising total passing, the other materials after them.
        for (const auto& e : *Card_List) {
            e.Object->Get_GRD(Calc_datetime, Grd_Calc_Back);
            const auto pass = static_cast<long long>(std::trunc(e.Object->Itm_Total_Pass));
            by_grading->Add(QString::number(pass + 10000000) + e.Text, e.Object.get());
        }
        by_grading->Sort();
        for (int i = 0; i < by_grading->Count(); ++i) by_grading->Object(i)->Grd_Pos = i;
        Get_Max_Min_Opt_Grd();
        Card_List_By_Grading = std::move(by_grading);
    }

    Total_Agregate_qnt = 0;
    No_Of_Aggregates = 0;
    Total_Volume = 0;
    Total_Kg = 0;
    double water = 0, cement = 0;
    for (const auto& e : *Card_List) {
        const TBatch_card_item& it = *e.Object;
        if (it.RM_TYPE == QChar(u'A')) {
            Total_Agregate_qnt += it.Total_qnt;
            ++No_Of_Aggregates;
        }
        double kg = 0;
        // A volumetric quantity is multiplied by the density to get its weight, and a weighed one
        // is divided by it to get its volume. A weighed material with density 0 therefore adds no
        // volume, which avoids a division by zero.
        if (it.RM_Is_Volumetric) {
            Total_Volume += it.Rm_Volume_Factor * it.Total_qnt;
            kg = it.RM_weigh_factor * it.Density * it.Total_qnt;
        } else {
            if (it.Density > 0) Total_Volume += it.Rm_Volume_Factor * it.Total_qnt / it.Density;
            kg = it.RM_weigh_factor * it.Total_qnt;
        }
        Total_Kg += kg;
        if (it.RM_TYPE == QChar(u'W')) water += kg;
        if (it.RM_TYPE == QChar(u'C')) cement += kg;
    }
    // Water of 180 and cement of 360 give 0.5; without cement the ratio is 0.
    water_cement_ratio = cement > 0 ? water / cement : 0;

    Total_Diff_From_Opt = 0;
    Fineness_modulus = 0;
    Total_Pass = 0;
    // The check protects the division by the aggregate total. Without aggregates the three sums
    // stay 0 and the arrays per sieve are not touched.
    if (Total_Agregate_qnt > 0) {
        for (int p = 0; p < Grades_In_Use(Count_Of_Grades); ++p) {
            double sum = 0;
            for (const auto& e : *Card_List)
                if (e.Object->RM_TYPE == QChar(u'A'))
                    sum += e.Object->GRD_PASS[p] * e.Object->Total_qnt / Total_Agregate_qnt;
            // The passing is weighted by quantity: 600 of an aggregate passing 40 and 400 of one
            // passing 90 give 24 + 36 = 60.
            const double pass = std::clamp(R2(sum), 0.0, 100.0);
            GRD_PASS_card[p] = pass;
            // Inside the limits a deviation counts with the sieve's own weight, outside them a
            // million times. For a passing of 60, an optimum of 55 and a weight of 2, limits of 50
            // to 70 give 10, while limits of 50 to 58 give 5000000.
            const double weight = Min_Grd[p] <= pass && pass <= Max_Grd[p] ? Grd_Value[p] : 1000000.0;
            // OPT_diff keeps the sign to show the direction, while the total adds absolute values
            // so that deviations up and down do not cancel out.
            OPT_diff[p] = (pass - Opt_Grd[p]) * weight;
            Total_Diff_From_Opt += std::abs(pass - Opt_Grd[p]) * weight;
            double factor = 0;
            Get_Float_Fld(Screens_tbl, p, u"CALC_FACTOR"_s, factor);
            Fineness_modulus += (100 - pass) * factor;
            Total_Pass += pass;
        }
    }
    return 0;
}
