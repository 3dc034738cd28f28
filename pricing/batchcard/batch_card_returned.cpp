/*
 * Works out what concrete returned from an earlier ticket brings to the current batch card, and
 * stores the returned materials against a ticket. The earlier ticket's materials are read per unit
 * into a temporary card, a modification book chosen by the concrete's age adjusts them there, and
 * the result is merged item by item into the current card. Applying a book first settles each
 * item's modification group, then runs the matching operations in order, and last turns per-unit
 * quantities into totals. That last step overwrites a ratio with the amount it gives, so it must
 * run once per calculation.
 */
#include "batch_card.h"
#include "batch_card_raw_mat.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/money/round_amount.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/general_routines.h"

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

double Round_To(double value, double step)
{
    return Round_Amount(u"R"_s, value, step);
}

// The ZU_BATCH_BOOKS column that names the book for returned concrete of the age (whole
// seconds): under 10 minutes, 20, 30, 45, 60, and older.
QString Returned_Book_Column(long long age_secs)
{
    // The limits ascend, because the search takes the first one above the age. A limit itself
    // belongs to the next band: 1500 seconds fails 600 and 1200, passes 1800 and gives
    // BBK_RET_MODIF_20, while exactly 1800 gives BBK_RET_MODIF_30.
    struct TBand {
        long long below_secs;
        const char16_t* column;
    };
    static constexpr TBand bands[] = {{10 * 60, u"BBK_RET_MODIF_0"},  {20 * 60, u"BBK_RET_MODIF_10"},
                                      {30 * 60, u"BBK_RET_MODIF_20"}, {45 * 60, u"BBK_RET_MODIF_30"},
                                      {60 * 60, u"BBK_RET_MODIF_45"}};
    for (const TBand& b : bands)
        if (age_secs < b.below_secs) return QString::fromUtf16(b.column);
    return u"BBK_RET_MODIF_60"_s;
}

// The modification book for concrete of the ticket's book, batched at the date; 0 for none
// (no book, no book row, or a band without a book).
int Returned_Book(int batch_book, TDateTime batched_at)
{
    if (batch_book <= 0) return 0;
    TDRXQVQuery q;
    q.Name = u"Calc_Returned_Qnt"_s;
    q.SQL.SetText(u"select * from ZU_BATCH_BOOKS where BBK_NO = :BOOK"_s);
    q.ParamByName(u"BOOK"_s).SetAsInteger(batch_book);
    q.Open();
    if (q.IsEmpty()) return 0;
    q.First();
    // The difference is in days. Rounding to the nearest second keeps a floating-point result such
    // as 599.9999 from choosing the younger band.
    const long long age_secs = std::llround((Now() - batched_at) * Secs_Per_Day);
    return Field_Int(q, Returned_Book_Column(age_secs));
}

// A material of the returned concrete, per unit of the earlier ticket (q_per_unit), as an item
// of the work card; raw_mat is the material's row.
std::unique_ptr<TBatch_card_item> Returned_Item(TBatch_card& work, const TBatch_card& card, int code,
                                                double q_per_unit, TDRXQVQuery& raw_mat)
{
    auto item = New_Mix_Item(work, code, q_per_unit, work.Item_Code, &raw_mat);
    item->Raw_Mat_Batched_RM_code = code;
    item->Batch_Book_item = card.Batch_book;
    item->itm_Screens_tbl = card.Screens_tbl;
    item->Real_qnt = q_per_unit;
    item->Total_qnt = 0;
    item->returned_qnt = 0;
    // What the returned concrete holds of this material, fixed before a book changes the dose: 300
    // per unit with 2 units returned gives 600.
    item->returned_qnt_real = q_per_unit * card.Returned_Shd_Qnt;
    if (item->Related_Rm_Grp <= 0) {
        item->factor_mult = 1;
        item->factor_div = 1;
    }
    return item;
}

// A material of the returned concrete that the card's mix lacks: only its returned shares.
std::unique_ptr<TBatch_card_item> Returned_Only_Item(TBatch_card& card, const TBatch_card_item& w,
                                                     const QString& ticket_item)
{
    // A new item of the current card, because w belongs to the temporary card and goes when that
    // card does.
    auto item = std::make_unique<TBatch_card_item>(&card);
    item->Raw_mat_code = w.Raw_mat_code;
    item->Raw_Mat_Batched_RM_code = w.Raw_mat_code;
    item->itm_Screens_tbl = card.Screens_tbl;
    item->Batch_Book_item = card.Batch_book;
    item->returned_qnt = Round_To(w.Total_qnt, 0.1);
    item->returned_qnt_real = w.returned_qnt_real;
    item->Total_qnt = -w.returned_qnt_real;
    item->Rm_Replace = w.Rm_Replace;
    item->Mdo_modif_Mask = ticket_item;
    item->Bu_Silo_percent = 100;
    return item;
}

}  // namespace

// Fills the returned quantities of the card's items from the ticket that Returned_From_shd_Plant
// and Returned_From_shd_No name; number 0 means there is none. A missing ticket, or one without a
// positive quantity, is logged and leaves the card's items as they were.
void TBatch_card::Calc_Returned_Qnt()
{
    if (Returned_From_shd_No == 0) return;

    TDRXQVQuery q;
    q.Name = u"Calc_Returned_Qnt"_s;
    q.SQL.SetText(u"select * from ZU_SHIP_DOCK where SHD_PLANT = :PLANT and SHD_NUMBER = :NUMBER"_s);
    q.ParamByName(u"PLANT"_s).SetAsInteger(Returned_From_shd_Plant);
    q.ParamByName(u"NUMBER"_s).SetAsInteger(Returned_From_shd_No);
    q.Open();
    const auto report = [this](const QString& why) {
        Write_Err_Log(u"Calc_Returned_Qnt: "_s + Item_Code + u" returned concrete from ticket "_s +
                          QString::number(Returned_From_shd_Plant) + u"/"_s + QString::number(Returned_From_shd_No) +
                          why + u": no returned materials"_s,
                      Batch_Card_Err_Code);
    };
    if (q.IsEmpty()) {
        report(u", which does not exist"_s);
        return;
    }
    q.First();
    const double ticket_qnt = Field_Float(q, u"SHD_QNT"_s);
    if (ticket_qnt <= 0) {
        // The per-unit shares would divide by it.
        report(u" of quantity "_s + Float_To_Str(ticket_qnt));
        return;
    }

    TBatch_card work;
    work.Card_List = std::make_unique<TBatch_card_list>();
    // The temporary card has the earlier ticket's plant, number and item, but the returned
    // quantity as its production, so its totals cover only the returned part.
    work.Plant_no = Returned_From_shd_Plant;
    work.Date_time = Returned_From_shd_No;
    work.Prod_qnt = Returned_Shd_Qnt;
    Returned_shd_total_qnt = ticket_qnt;
    work.Item_Code = Trim_Both(Field_Text(q, u"SHD_ITEM"_s));
    // Read before q gets its next statement, which replaces the ticket's row.
    const int book = Returned_Book(Field_Int(q, u"SHD_BATCH_BOOK"_s), Field_Date(q, u"SHD_DATE"_s));

    // One row per material, summed over the ticket's rows. There is no condition on the silo, so
    // rows that save_Returned_qnt stored for that ticket count too. The join supplies the
    // raw-material columns for Returned_Item and drops a code that has no ZU_RAW_MAT row.
    q.SQL.SetText(u"select * from (select SUM(SDQ_REAL_QNT) as REAL_QNT, SUM(SDQ_REQ_QNT) as REQ_QNT, SDQ_RAW_MAT "
                  "from ZU_SHD_PQNT where SDQ_PLANT = :PLANT and SDQ_NUMBER = :NUMBER group by SDQ_RAW_MAT) RET_QNT, "
                  "ZU_RAW_MAT where RM_CODE = RET_QNT.SDQ_RAW_MAT order by SDQ_RAW_MAT"_s);
    q.ParamByName(u"PLANT"_s).SetAsInteger(Returned_From_shd_Plant);
    q.ParamByName(u"NUMBER"_s).SetAsInteger(Returned_From_shd_No);
    q.Open();
    Debug_Show_Query(q);
    for (q.First(); !q.Eof(); q.Next()) {
        const double real = Field_Float(q, u"REAL_QNT"_s);
        const double req = Field_Float(q, u"REQ_QNT"_s);
        // A real quantity of 0, or below half the required one, gives way to the required one:
        // with 100 required, a real 40 gives 100 and a real 60 stays 60.
        const double qnt = real == 0 || real < req / 2 ? req : real;
        const int code = Field_Int(q, u"SDQ_RAW_MAT"_s);
        work.Card_List->Add(QString::number(code), Returned_Item(work, *this, code, qnt / ticket_qnt, q));
    }

    // Modify_book_on_ret computes the totals itself before it returns, so calc_total_qnt_on_ret is
    // called directly only when there is no book.
    if (book != 0) work.Modify_book_on_ret(book, 1.0, true);
    else work.calc_total_qnt_on_ret(true);
    work.log_mix(u"Returned_Ticket:"_s);

    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();
    for (const auto& e : *work.Card_List) {
        const TBatch_card_item& w = *e.Object;
        const int i = get_index_of_batched_RM(w.Raw_mat_code);
        if (i < 0) {
            Card_List->Add(QString::number(w.Raw_mat_code), Returned_Only_Item(*this, w, work.Item_Code));
            continue;
        }
        TBatch_card_item& it = *Card_List->Object(i);
        it.returned_qnt_base = w.Base_Qnt + w.Modif;
        // The returned amount less the change the book made to it. If 600 came back and the book
        // cuts the total to 570, this gives 1200 - 570 = 630; without a change it equals
        // returned_qnt_real, apart from rounding.
        it.returned_qnt = 2 * w.returned_qnt_real - w.Total_qnt;
        it.returned_qnt_real = w.returned_qnt_real;
    }
    log_mix(u"After_ret_calc:"_s);
}

// Turns per-unit quantities into totals for the card's production. An item with a related group
// enters with a ratio in Modif and leaves with an amount there, so a second call would apply the
// factors to that amount again.
void TBatch_card::calc_total_qnt_on_ret(bool /*remove_zero_qnt*/)
{
    if (!Card_List) return;
    for (const auto& e : *Card_List) {
        TBatch_card_item& it = *e.Object;
        if (it.Related_Rm_Grp > 0) {
            // The related group's current quantity. With 300 in the group, a Modif of 2 and
            // factors 1 and 100, Modif becomes 2 * 300 * 1 / 100 = 6 and is added to the base.
            double relative = 0;
            for (const auto& other : *Card_List)
                if (other.Object->Rm_Relativity_Group == it.Related_Rm_Grp) relative += other.Object->Real_qnt;
            // A ratio with no divisor doses nothing beyond the base.
            it.Modif = it.factor_div != 0
                           ? Round_To(it.Modif * relative * it.factor_mult / it.factor_div, 0.001)
                           : 0.0;
            it.Real_qnt = it.Base_Qnt + it.Modif;
        }
        it.Total_qnt = Round_To(it.Real_qnt * Prod_qnt, 0.001);
    }
}

// Applies the book version in force at the card's date. Returns 0 when there is one, even if no
// operation matches the item, and 99 when there is none; the totals are computed either way.
int TBatch_card::Modify_book_on_ret(int modif_book_No, double oper_factor, bool Add_non_exist_Rm)
{
    if (Calc_datetime == 0) Calc_datetime = Now();
    Item_Code = Item_Code.trimmed();
    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();

    // The latest-dated version active at the card's date.
    TDRXQVQuery q;
    q.Name = u"Modify_book_on_ret"_s;
    q.SQL.SetText(u"select * from ZU_MODIF_TICKETS where MDT_NO = :BOOK and MDT_ACTIVE_DATE <= :AT "
                  "order by MDT_ACTIVE_DATE desc, MDT_VER desc"_s);
    q.ParamByName(u"BOOK"_s).SetAsInteger(modif_book_No);
    q.ParamByName(u"AT"_s).SetAsDateTime(Calc_datetime);
    q.Open();

    // A silo's modification group goes before the material's own, which is used when the group
    // would otherwise be 0. The operations select items by Active_modif_grp, so this has to come
    // first.
    for (const auto& e : *Card_List) {
        TBatch_card_item& it = *e.Object;
        if (it.Phis_Silo_num > 0) it.Active_modif_grp = it.Phis_Silo_modif_grp;
        if (it.Active_modif_grp == 0) it.Active_modif_grp = it.Rm_Modif_grp;
    }
    if (q.IsEmpty()) {
        calc_total_qnt_on_ret(true);
        return 99;
    }
    q.First();
    const int version = Field_Int(q, u"MDT_VER"_s);

    q.SQL.SetText(u"select * from ZU_MODIF_BOOKS where MBK_NO = :BOOK"_s);
    q.ParamByName(u"BOOK"_s).SetAsInteger(modif_book_No);
    q.Open();
    // Stays false when the book has no ZU_MODIF_BOOKS row; the operations then address groups, not
    // single materials.
    bool fixed = false;
    if (!q.IsEmpty()) {
        q.First();
        fixed = q.FieldSTRByName(u"MBK_OPER_TYPE"_s).GetAsString().toUpper() == u"F"_s;
    }
    if (fixed)
        for (const auto& e : *Card_List) e.Object->Active_modif_grp = e.Object->Raw_mat_code;

    q.SQL.SetText(u"select * from ZU_MODIF_OPERATIONS where MDO_NO = :BOOK and MDO_VER = :VER "
                  "order by MDO_ITEM_MASK, MDO_RAW_MAT_GRP"_s);
    q.ParamByName(u"BOOK"_s).SetAsInteger(modif_book_No);
    q.ParamByName(u"VER"_s).SetAsInteger(version);
    q.Open();
    // The order of the operations matters: an amount is shared by current quantities, which
    // earlier operations may have changed.
    for (q.First(); !q.Eof(); q.Next()) {
        const QString mask = q.FieldSTRByName(u"MDO_ITEM_MASK"_s).GetAsString();
        if (!Match_Mask(mask, Item_Code)) continue;
        double m = Do_Modif_oper_on_ret(fixed, q.FieldSTRByName(u"MDO_MODIF_TYPE"_s).GetAsString() == u"T"_s,
                                        Add_non_exist_Rm, modif_book_No, version, Field_Int(q, u"MDO_RAW_MAT_GRP"_s),
                                        Field_Float(q, u"MDO_MODIF"_s), oper_factor, mask);
        // A change can be balanced by a second one in another group; an operation that changed
        // nothing has nothing to balance.
        const int set_off = Field_Int(q, u"MDO_SET_OFF_RMG"_s);
        if (set_off <= 0 || m == 0) continue;
        const int mul = Field_Int(q, u"MDO_SET_OFF_RATIO_MUL"_s);
        const int div = Field_Int(q, u"MDO_SET_OFF_RATIO_DIV"_s);
        // A change of 10 with the ratio -1 to 2 becomes 10 * -1 / 2 = -5. A 0 in either part
        // passes the change on unscaled.
        if (mul != 0 && div != 0) m = m * mul / div;
        // The factor is 1.0 because m already includes oper_factor. The set-off is an amount, not
        // a percentage, and never adds a missing material.
        Do_Modif_oper_on_ret(fixed, false, false, modif_book_No, version, set_off, m, 1.0, mask);
    }

    calc_total_qnt_on_ret(true);
    return 0;
}

// Applies one operation and returns the sum of the Modif values it set, or 0 if it touched no
// item. Modif is replaced, not added to, so a later operation on the same item displaces the
// earlier change.
double TBatch_card::Do_Modif_oper_on_ret(bool Modif_oper_type, bool Modif_type_p, bool Add_non_exist_Rm,
                                         int Modif_book_no, int Ver_no, int Modif_RM_grp, double Modif_qnt,
                                         double Oper_factor, const QString& item_mask)
{
    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();
    const auto stamp = [&](TBatch_card_item& it) {
        it.Mdo_No = Modif_book_no;
        it.Mdo_Ver = Ver_no;
    };
    // A percentage of the base; the material is then dosed absolutely.
    const auto percent = [&](TBatch_card_item& it) {
        // With 5 percent, factor 1 and a base of 300, Modif is 15. The link to a related group is
        // cut, or calc_total_qnt_on_ret would take the 15 for a ratio and multiply it.
        it.Modif_Percent = Modif_qnt;
        it.Modif = Round_To(Modif_qnt * Oper_factor * it.Base_Qnt / 100, 0.01);
        it.Related_Rm_Grp = 0;
        it.Related_rm_codes_list.clear();
    };

    if (Modif_oper_type) {
        // The group is a raw-material code.
        if (TBatch_card_item* it = Card_List->Find(QString::number(Modif_RM_grp))) {
            it->Modif_Type = Modif_type_p;
            if (Modif_type_p) {
                percent(*it);
            } else {
                it->Modif = Modif_qnt * Oper_factor;
                it->Modif_Percent = 0;
            }
            // With a related group Modif is still a ratio, so calc_total_qnt_on_ret sets Real_qnt
            // later.
            if (it->Related_Rm_Grp == 0) it->Real_qnt = it->Base_Qnt + it->Modif;
            stamp(*it);
            return it->Modif;
        }
        // A missing material has no base for a percentage and nothing to reduce, so only a
        // positive amount creates an item.
        if (Modif_type_p || !Add_non_exist_Rm || Modif_qnt <= 0) return 0;
        auto item = New_Modified_Raw_Mat(*this, Modif_RM_grp, Modif_qnt * Oper_factor, Modif_book_no, Ver_no,
                                         item_mask, u"Do_Modif_oper_on_ret"_s);
        if (item->Related_Rm_Grp < 1) {
            item->Real_qnt = item->Modif;
            item->Total_qnt = Round_By_Magnitude(item->Real_qnt * Prod_qnt);
        }
        // Read before the move, which leaves item empty.
        const double modif = item->Modif;
        Card_List->Add(QString::number(Modif_RM_grp), std::move(item));
        return modif;
    }

    double result = 0;
    if (Modif_type_p) {
        for (const auto& e : *Card_List) {
            TBatch_card_item& it = *e.Object;
            if (it.Active_modif_grp != Modif_RM_grp) continue;
            it.Modif_Type = true;
            percent(it);
            it.Real_qnt = it.Base_Qnt + it.Modif;
            stamp(it);
            result += it.Modif;
        }
        return result;
    }

    // An amount, shared in proportion to the items' current quantities.
    const double group_qnt = Group_Real_Qnt(*this, Modif_RM_grp);
    // Without a quantity there are no proportions to share by, and the division below would be by
    // 0.
    if (group_qnt <= 0) return 0;
    for (const auto& e : *Card_List) {
        TBatch_card_item& it = *e.Object;
        if (it.Active_modif_grp != Modif_RM_grp) continue;
        // Of an amount of 10 over a group of 500, an item at 200 gets 4. group_qnt was taken
        // before the loop, so changing Real_qnt here does not disturb later shares. Each share is
        // rounded on its own, so their sum can differ slightly from the amount.
        it.Modif = Round_To(Modif_qnt * Oper_factor * it.Real_qnt / group_qnt, 0.1);
        if (it.Related_Rm_Grp == 0) it.Real_qnt = it.Base_Qnt + it.Modif;
        it.Modif_Type = false;
        it.Modif_Percent = 0;
        stamp(it);
        result += it.Modif;
    }
    return result;
}

// Stores the returned materials as quantity rows of the given ticket in one transaction; an error
// leaves before the commit. Rows the ticket already has are not removed first.
void TBatch_card::save_Returned_qnt(int Plant, int Shd_Number)
{
    if (!Card_List) return;
    TScoped_Transaction tx(Main_Connection());
    TDRXQVQuery ins;
    ins.Name = u"save_Returned_qnt"_s;
    ins.SQL.SetText(u"insert into ZU_SHD_PQNT (SDQ_PLANT,SDQ_NUMBER,SDQ_RAW_MAT,SDQ_SILO_CODE,SDQ_BASE_QNT,SDQ_REQ_QNT,"
                    "SDQ_REAL_QNT,SDQ_HUM_PER,SDQ_SUPP,SDQ_SUPP_PLANT) values (:SDQ_PLANT,:SDQ_NUMBER,:SDQ_RAW_MAT,"
                    ":SDQ_SILO_CODE,:SDQ_BASE_QNT,:SDQ_REQ_QNT,:SDQ_REAL_QNT,:SDQ_HUM_PER,:SDQ_SUPP,:SDQ_SUPP_PLANT)"_s);
    for (const auto& e : *Card_List) {
        const TBatch_card_item& it = *e.Object;
        if (it.returned_qnt_real <= 0) continue;
        ins.ParamByName(u"SDQ_PLANT"_s).SetAsInteger(Plant);
        ins.ParamByName(u"SDQ_NUMBER"_s).SetAsInteger(Shd_Number);
        ins.ParamByName(u"SDQ_RAW_MAT"_s).SetAsInteger(it.Raw_mat_code);
        // Always below 0, so the price run never costs the returned concrete again; an item not
        // fitted to a silo of the unit takes -1.
        ins.ParamByName(u"SDQ_SILO_CODE"_s).SetAsInteger(it.Bu_Silo_num > 0 ? -it.Bu_Silo_num : -1);
        ins.ParamByName(u"SDQ_BASE_QNT"_s).SetAsFloat(0);
        // Both columns get the same amount, so these rows raise the required and the real sum in
        // Calc_Returned_Qnt alike.
        ins.ParamByName(u"SDQ_REQ_QNT"_s).SetAsFloat(it.returned_qnt_real);
        ins.ParamByName(u"SDQ_REAL_QNT"_s).SetAsFloat(it.returned_qnt_real);
        ins.ParamByName(u"SDQ_HUM_PER"_s).SetAsFloat(0);
        ins.ParamByName(u"SDQ_SUPP"_s).SetAsInteger(0);
        ins.ParamByName(u"SDQ_SUPP_PLANT"_s).SetAsInteger(0);
        ins.ExecSQL();
    }
    tx.Commit();
}
