/*
 * Copies batch cards and their items, adds a raw material to a mix and stores an item's
 * modification. Assign_to_Card copies the card's own fields and then has Assign_To_Item fill the
 * items, either in a newly built list or position by position in the present one. Afterwards it
 * rebuilds the sorted reference list, which only points at items that Card_List owns. Add_RM_2_mix
 * looks items up by the plain material code, the same key a rebuilt list uses. Save_Modif_Oper
 * replaces the stored modification in one transaction.
 */
#include "batch_card.h"
#include "batch_card_raw_mat.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/operator_messages.h"
#include "foundation/money/round_amount.h"
#include "foundation/text/translation.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/log/free_list_safe.h"

#include "pricing/price/price_run_rows.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

// Copies field by field into an existing item; Including_Modif decides whether a modification
// stays separate or becomes part of the base quantity. A new field of the item has to be added
// here too, or copied cards and silo parts will go without it.
void TBatch_card_item::Assign_To_Item(TBatch_card_item& Dest, bool Including_Modif) const
{
    Dest.Raw_mat_code = Raw_mat_code;
    Dest.Raw_Mat_desc = Raw_Mat_desc;
    Dest.Raw_Mat_Batched_RM_code = Raw_Mat_Batched_RM_code;
    Dest.Raw_mat_mix_unit_code = Raw_mat_mix_unit_code;
    Dest.raw_mat_mix_unit_desc = raw_mat_mix_unit_desc;
    Dest.Raw_mat_usage_unit_code = Raw_mat_usage_unit_code;
    Dest.raw_mat_usage_unit_desc = raw_mat_usage_unit_desc;
    Dest.Base_qnt_total = Base_qnt_total;
    Dest.Raw_Mat_added_Manualy = Raw_Mat_added_Manualy;
    Dest.Mdo_modif_Mask = Mdo_modif_Mask;
    Dest.Real_qnt = Real_qnt;
    Dest.Related_Rm_Grp = Related_Rm_Grp;
    Dest.Related_rm_codes_list = Related_rm_codes_list;
    Dest.Rm_Relativity_Group = Rm_Relativity_Group;
    Dest.Rm_Replace = Rm_Replace;
    Dest.Rm_Modif_grp = Rm_Modif_grp;
    Dest.factor_mult = factor_mult;
    Dest.factor_div = factor_div;
    Dest.returned_qnt = returned_qnt;
    Dest.returned_qnt_real = returned_qnt_real;
    Dest.bus_adjustment_factor = bus_adjustment_factor;
    Dest.bus_adjustment_method = bus_adjustment_method;
    Dest.Total_qnt = Total_qnt;
    Dest.Max_diff_up = Max_diff_up;
    Dest.Max_diff_down = Max_diff_down;
    Dest.Phis_Silo_num = Phis_Silo_num;
    Dest.Bu_Silo_num = Bu_Silo_num;
    Dest.Bu_Silo_percent = Bu_Silo_percent;
    Dest.Hum_per = Hum_per;
    Dest.Density = Density;
    Dest.Rm_Volume_Factor = Rm_Volume_Factor;
    Dest.RM_Density_volume_unit = RM_Density_volume_unit;
    Dest.RM_Density_weigh_unit = RM_Density_weigh_unit;
    Dest.RM_weigh_factor = RM_weigh_factor;
    Dest.RM_Is_Volumetric = RM_Is_Volumetric;
    Dest.Batch_Book_item = Batch_Book_item;
    Dest.GRD_PASS = GRD_PASS;
    Dest.GRD_REMAIN = GRD_REMAIN;
    Dest.Impact_on_screen_Up = Impact_on_screen_Up;
    Dest.Impact_on_Screen_Down = Impact_on_Screen_Down;
    Dest.Count_Of_Grades = Count_Of_Grades;
    Dest.itm_Screens_tbl = itm_Screens_tbl;
    Dest.itm_gradation_type = itm_gradation_type;
    Dest.SUPP = SUPP;
    Dest.SUPP_PLANT = SUPP_PLANT;
    Dest.Unit_price = Unit_price;
    Dest.COST = COST;
    Dest.Def_unit_price = Def_unit_price;
    Dest.Itm_Total_Pass = Itm_Total_Pass;
    Dest.Itm_Fineness_modulus = Itm_Fineness_modulus;
    Dest.Aggregate_Contibution_to_Diff = Aggregate_Contibution_to_Diff;
    Dest.Grd_Pos = Grd_Pos;
    Dest.Active_Screen = Active_Screen;
    Dest.Aggregate_Diff_Percent = Aggregate_Diff_Percent;
    Dest.RM_TYPE = RM_TYPE;

    if (Including_Modif) {
        // Base_Qnt must take Modif in before Modif is cleared, which matters when an item is
        // copied onto itself. A base of 300 with a modification of 20 becomes 320 with none, and
        // the number, version and type of the modification are dropped.
        Dest.Base_Qnt = Base_Qnt + Modif;
        Dest.Modif = 0;
        Dest.Modif_Percent = 0;
        Dest.Mdo_No = 0;
        Dest.Mdo_Ver = 0;
        Dest.Modif_Type = false;
    } else {
        Dest.Base_Qnt = Base_Qnt;
        Dest.Modif = Modif;
        Dest.Modif_Percent = Modif_Percent;
        Dest.Mdo_No = Mdo_No;
        Dest.Mdo_Ver = Mdo_Ver;
        Dest.Modif_Type = Modif_Type;
    }
    // The destination keeps Phis_Silo_modif_grp, Active_modif_grp, W_Order, D_Method,
    // returned_qnt_base, Accumulated_qnt, Screen_Size, Owner, Total_calculated and Relative_qnt.
}

// With Rebuild the other card gets new items. Without it, its present items are overwritten by
// position and keep their keys, and those beyond this card's count stay as they were. Card fields
// not assigned here, such as Bu_Fit, W_order_code, Prod_Batch_unit and water_cement_ratio, keep
// the other card's values.
void TBatch_card::Assign_to_Card(TBatch_card& Another_Card, bool Including_Modif, bool Rebuild) const
{
    const int count = Card_List ? Card_List->Count() : 0;
    const int other_count = Another_Card.Card_List ? Another_Card.Card_List->Count() : 0;
    // Copying by position needs an item of the other card for each of this card's.
    if (!Rebuild && other_count < count)
        throw EDrxError(u"Assign_to_Card: card of "_s + Item_Code + u" has "_s + QString::number(count) +
                        u" items, the card copied into has "_s + QString::number(other_count) +
                        u"; nothing copied"_s);

    TBatch_card& o = Another_Card;
    o.Item_Code = Item_Code;
    o.item_desc = item_desc;
    o.Item_Unit_Code = Item_Unit_Code;
    o.Item_unit_code_desc = Item_unit_code_desc;
    o.Item_def_weigh_unit = Item_def_weigh_unit;
    o.Item_def_weigh_Unit_desc = Item_def_weigh_Unit_desc;
    o.ITM_WEIGH_ON_EXIT = ITM_WEIGH_ON_EXIT;
    o.Truck_No = Truck_No;
    o.Plant_no = Plant_no;
    o.Mix_Plant = Mix_Plant;
    o.Mix_Batch_Unit = Mix_Batch_Unit;
    o.Cust_code = Cust_code;
    o.Job_site_code = Job_site_code;
    o.Batch_book = Batch_book;
    o.Date_time = Date_time;
    o.C_Ver = C_Ver;
    o.Prod_qnt = Prod_qnt;
    o.Returned_Shd_Qnt = Returned_Shd_Qnt;
    o.Returned_shd_total_qnt = Returned_shd_total_qnt;
    o.Returned_From_shd_No = Returned_From_shd_No;
    o.Returned_From_shd_Plant = Returned_From_shd_Plant;
    o.Calc_datetime = Calc_datetime;
    o.Count_Of_Grades = Count_Of_Grades;
    o.Total_Diff_From_Opt = Total_Diff_From_Opt;
    o.Total_Agregate_qnt = Total_Agregate_qnt;
    o.No_Of_Aggregates = No_Of_Aggregates;
    o.Total_Cost = Total_Cost;
    o.Total_Pass = Total_Pass;
    o.Total_Kg = Total_Kg;
    o.Total_Volume = Total_Volume;
    o.Fineness_modulus = Fineness_modulus;
    o.Screens_tbl = Screens_tbl;
    o.gradation_type = gradation_type;
    o.Design_type = Design_type;
    // The count itself is copied as it is, but the arrays are only walked up to Batch_Card_Grades.
    // Positions past the count keep the other card's old values.
    const int grades = std::clamp(Count_Of_Grades, 0, Batch_Card_Grades);
    for (size_t k = 0; k < static_cast<size_t>(grades); ++k) {
        o.GRD_PASS_card[k] = GRD_PASS_card[k];
        o.Grd_Desc[k] = Grd_Desc[k];
        o.Max_Grd[k] = Max_Grd[k];
        o.Min_Grd[k] = Min_Grd[k];
        o.Opt_Grd[k] = Opt_Grd[k];
        o.OPT_diff[k] = OPT_diff[k];
        o.OPT_diff_Accept[k] = OPT_diff_Accept[k];
        o.Grd_Value[k] = Grd_Value[k];
    }

    // Taken before the other card changes: it may be this card.
    const bool by_grading = Card_List_By_Grading != nullptr;
    // The keys are saved as text because a rebuild onto this same card replaces the list they are
    // read from.
    QStringList keys;
    for (int i = 0; i < count; ++i) keys << Card_List->Text(i);

    if (Rebuild) {
        // The new items are built before the other card's go.
        auto rebuilt = std::make_unique<TBatch_card_list>();
        for (int i = 0; i < count; ++i) {
            const TBatch_card_item& from = *Card_List->Object(i);
            // The new item is tied to the other card here, since Assign_To_Item does not set
            // Owner.
            auto item = std::make_unique<TBatch_card_item>(&o);
            from.Assign_To_Item(*item, Including_Modif);
            // Parts of a material split over silos get the plain code as their key here, without
            // the suffix that Split_Over_Silos added.
            rebuilt->Add(QString::number(from.Raw_mat_code), std::move(item));
        }
        // The other card's grading list points at the items about to be freed.
        o.Card_List_By_Grading.reset();
        if (o.Card_List) Free_List_Objects_Safe(*o.Card_List);
        o.Card_List = std::move(rebuilt);
    } else {
        // The count check at the top guarantees an item at each of these positions in the other
        // list.
        for (int i = 0; i < count; ++i) Card_List->Object(i)->Assign_To_Item(*o.Card_List->Object(i), Including_Modif);
    }

    // The new list is sorted by sieve passing even if this card's own list was last filled in
    // weighing order by calc_W_Order.
    if (by_grading) {
        if (o.Card_List_By_Grading)
            o.Card_List_By_Grading->Clear();
        else
            o.Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();
        for (int i = 0; i < o.Card_List->Count(); ++i) {
            TBatch_card_item* item = o.Card_List->Object(i);
            // The offset keeps the leading number at eight digits so that text order follows the
            // passing. A total of 412.73 under key 35 gives 10000412 followed by 35, while the
            // 999999 that Get_GRD sets for materials other than aggregates gives 10999999 and
            // sorts behind.
            const auto pass = static_cast<long long>(std::trunc(item->Itm_Total_Pass));
            // An item of the other card past this card's count goes under its own key.
            const QString key = i < count ? keys[i] : o.Card_List->Text(i);
            o.Card_List_By_Grading->Add(QString::number(pass + 10000000) + key, item);
        }
        o.Card_List_By_Grading->Sort();
    }
}

// Returns false when the material was already in the mix and only its base quantity was replaced.
// True covers both a newly added item and a code that ZU_RAW_MAT does not know, so it does not
// prove that an item was added.
bool TBatch_card::Add_RM_2_mix(int Rm_code_prm, double Rm_Qty_prm, const QString& Item_code_param)
{
    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();
    const QString key = QString::number(Rm_code_prm);
    if (TBatch_card_item* present = Card_List->Find(key)) {
        // Real_qnt and Total_qnt are not recalculated here and keep their values.
        present->Base_Qnt = Round_By_Magnitude(Rm_Qty_prm);
        return false;
    }

    TDRXQVQuery raw_mat;
    raw_mat.Name = u"Add_RM_2_mix"_s;
    raw_mat.SQL.SetText(u"select * from ZU_RAW_MAT where RM_CODE = :RM_CODE"_s);
    raw_mat.ParamByName(u"RM_CODE"_s).SetAsInteger(Rm_code_prm);
    raw_mat.Open();
    if (raw_mat.IsEmpty()) {
        // Still not in the mix.
        Show_Or_Log_Msg(Translate(u"Raw material not found, not added to the mix : "_s) + key + u" ("_s +
                        Item_Code + u")"_s);
        return true;
    }
    // The query is handed to New_Mix_Item with its row current, so it has to be positioned first.
    raw_mat.First();

    Card_List->Add(key, New_Mix_Item(*this, Rm_code_prm, Rm_Qty_prm, Item_code_param, &raw_mat));
    return true;
}

// Stores the modification of the item at this index under its number, version, item code and
// modification group. An index outside the list is ignored, while a null connection object throws.
void TBatch_card::Save_Modif_Oper(int Card_Item_Indx)
{
    if (!Card_List || Card_Item_Indx < 0 || Card_Item_Indx >= Card_List->Count()) return;
    const TBatch_card_item& it = *Card_List->Object(Card_Item_Indx);
    if (!Main_Db_Object) throw EDrxError(u"Missing Connection or ConnectionString"_s);
    // Delete and insert belong together: if the insert failed after a delete committed on its own,
    // the stored modification would be lost.
    TScoped_Transaction tx(*Main_Db_Object);

    TDRXQVQuery q;
    q.Name = u"Save_Modif_Oper"_s;
    const auto bind_key = [&] {
        q.ParamByName(u"MDO_NO"_s).SetAsInteger(it.Mdo_No);
        q.ParamByName(u"MDO_VER"_s).SetAsInteger(it.Mdo_Ver);
        q.ParamByName(u"MDO_ITEM_MASK"_s).SetAsString(Item_Code);
        q.ParamByName(u"MDO_RAW_MAT_GRP"_s).SetAsInteger(it.Active_modif_grp);
    };
    q.SQL.SetText(u" delete from ZU_MODIF_OPERATIONS  WHERE MDO_NO=:MDO_NO AND MDO_VER=:MDO_VER AND "
                  "MDO_ITEM_MASK=:MDO_ITEM_MASK AND MDO_RAW_MAT_GRP=:MDO_RAW_MAT_GRP"_s);
    bind_key();
    if (Debug_Mode >= 0) Debug_Msg(Shown_Sql(q));
    q.ExecSQL();

    q.SQL.SetText(u" Insert Into ZU_MODIF_OPERATIONS (MDO_NO,MDO_VER,MDO_ITEM_MASK,MDO_RAW_MAT_GRP,MDO_MODIF_TYPE,"
                  "MDO_MODIF)VALUES(:MDO_NO,:MDO_VER,:MDO_ITEM_MASK,:MDO_RAW_MAT_GRP,:MDO_MODIF_TYPE,:MDO_MODIF)"_s);
    // The insert is a new statement with parameters of its own, so the key is bound again.
    bind_key();
    // A percentage is taken from this item alone, whereas amounts are added up over the items of
    // the same material: parts with 6 and 4 are stored as 10.
    double modif = it.Modif_Percent;
    if (!it.Modif_Type) {
        // The material's parts in several silos together.
        modif = 0;
        for (const auto& e : *Card_List)
            if (e.Object->Raw_mat_code == it.Raw_mat_code) modif += e.Object->Modif;
    }
    // T marks MDO_MODIF as a percentage, F as an amount.
    q.ParamByName(u"MDO_MODIF_TYPE"_s).SetAsString(it.Modif_Type ? u"T"_s : u"F"_s);
    q.ParamByName(u"MDO_MODIF"_s).SetAsFloat(modif);
    q.ExecSQL();
    tx.Commit();
}
