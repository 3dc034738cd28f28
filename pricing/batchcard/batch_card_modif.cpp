/*
 * Applies modification books to the recipe a card holds. Modify_book picks the version active at
 * the card's date, gives each item the group it is addressed by, and runs every operation whose
 * mask fits the item code through Do_Modif_oper, with a set-off on another group where one is
 * given. An item's quantity stays split into Base_Qnt and Modif: an operation first folds the
 * earlier Modif into the base, so operations build on each other in order. Real_qnt and the totals
 * of the items already on the card follow only in the closing calc_total_qnt.
 */
#include "batch_card.h"
#include "batch_card_raw_mat.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/money/round_amount.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/general_routines.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

double R1(double value)
{
    return Round_Amount(u"R"_s, value, 0.1);
}

// The item's earlier modification becomes part of its base.
void Fold(TBatch_card_item& it)
{
    // The sum Base_Qnt + Modif stays the same. With base 100 and Modif 5 the base becomes 105, so
    // a following 10 % operation yields 10.5, not 10.
    it.Base_Qnt += it.Modif;
    it.Modif = 0;
}

// No quantity goes below 0.
void Clamp(TBatch_card_item& it)
{
    // Only Modif is cut and the base stays: base 20 with Modif -30 ends with Modif -20.
    if (it.Base_Qnt + it.Modif < 0) it.Modif = -it.Base_Qnt;
}

}  // namespace

// Depends on Active_modif_grp, which Modify_book assigns before it runs the operations. Real_qnt
// is the figure of the last calculation, so modifications made since then are not in the sum.
double Group_Real_Qnt(const TBatch_card& card, int group)
{
    double sum = 0;
    if (!card.Card_List) return sum;
    for (const auto& e : *card.Card_List)
        if (e.Object->Active_modif_grp == group) sum += e.Object->Real_qnt;
    return sum;
}

std::unique_ptr<TBatch_card_item> New_Modified_Raw_Mat(TBatch_card& card, int code, double modif, int book,
                                                       int version, const QString& mask, const QString& routine)
{
    auto item = std::make_unique<TBatch_card_item>(&card);
    item->Raw_mat_code = code;
    // Stands when the material has no row; otherwise Fill_Raw_Mat puts the linked code here, if
    // there is one.
    item->Raw_Mat_Batched_RM_code = code;
    TDRXQVQuery raw_mat;
    raw_mat.Name = routine;
    raw_mat.SQL.SetText(u"select * from ZU_RAW_MAT where RM_CODE = :CODE"_s);
    raw_mat.ParamByName(u"CODE"_s).SetAsInteger(code);
    raw_mat.Open();
    if (!raw_mat.IsEmpty()) {
        raw_mat.First();
        Fill_Raw_Mat(*item, raw_mat);
    }
    item->Bu_Silo_percent = 100;
    item->Modif = modif;
    item->Mdo_No = book;
    item->Mdo_Ver = version;
    item->Mdo_modif_Mask = mask;
    item->itm_Screens_tbl = card.Screens_tbl;
    // Has to follow Fill_Raw_Mat, which is what reads Rm_Modif_grp from the row.
    item->Active_modif_grp = item->Rm_Modif_grp;
    return item;
}

namespace {

// A material the card lacks, added by an amount of a per-material book. Returns the modification.
double Add_Modified_Raw_Mat(TBatch_card& card, int code, double modif, int book, int version, const QString& mask)
{
    auto item = New_Modified_Raw_Mat(card, code, modif, book, version, mask, u"Do_Modif_oper"_s);
    // A relatively dosed material gets its quantities from calc_related_rm, since its Modif is a
    // factor and not an amount.
    if (item->Related_Rm_Grp <= 0) {
        item->Real_qnt = item->Modif;
        item->Total_qnt = item->Real_qnt * card.Prod_qnt;
    }
    // The code as text is the key under which Load_Mix_From_Book looks for a material it already
    // has. The item is moved away here, so the parameter is returned and not its Modif.
    card.Card_List->Add(QString::number(code), std::move(item));
    return modif;
}

}  // namespace

// Returns 99 when the book does not exist and 0 otherwise, also when no operation fits the item.
// With save_modif a fixed book stamps its number on all items, touched or not.
int TBatch_card::Modify_book(int modif_book_No, double oper_factor, bool Add_non_exist_Rm, bool save_modif)
{
    if (Calc_datetime == 0) Calc_datetime = Now();
    Write_Log(u"Modif_book:"_s + QString::number(modif_book_No) + u",Factor:"_s + Float_To_Str(oper_factor) +
                  u"Item="_s + Item_Code + u",load#:"_s + QString::number(Date_time) + u",Batch book:"_s +
                  QString::number(Batch_book) + u",Calc_qty="_s + Float_To_Str(Prod_qnt),
              u"CALC_MIX"_s);
    Item_Code = Item_Code.trimmed();

    TDRXQVQuery q;
    q.Name = u"Modify_book"_s;
    q.SQL.SetText(u"select * from ZU_MODIF_BOOKS where MBK_NO = :BOOK"_s);
    q.ParamByName(u"BOOK"_s).SetAsInteger(modif_book_No);
    q.Open();
    if (q.IsEmpty()) return 99;
    q.First();
    const bool fixed = q.FieldSTRByName(u"MBK_OPER_TYPE"_s).GetAsString().toUpper() == u"F"_s;

    // A version dated at the card's date is already active.
    q.SQL.SetText(u"select max(MDT_VER) LAST_MODIF_VER from ZU_MODIF_TICKETS where MDT_NO = :BOOK and "
                  "MDT_ACTIVE_DATE <= :AT"_s);
    // The version is chosen by the card's date and not by today's, so a card with an earlier date
    // is calculated with the version of that time.
    q.ParamByName(u"BOOK"_s).SetAsInteger(modif_book_No);
    q.ParamByName(u"AT"_s).SetAsDateTime(Calc_datetime);
    q.Open();
    const int version = q.IsEmpty() ? 0 : Field_Int(q, u"LAST_MODIF_VER"_s);

    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();
    for (const auto& e : *Card_List) {
        TBatch_card_item& it = *e.Object;
        it.Mdo_Ver = version;
        if (fixed) {
            it.Active_modif_grp = it.Raw_mat_code;
        } else {
            // The group of the physical silo goes before that of the material; a silo group of 0
            // falls back to the material's.
            it.Active_modif_grp = it.Phis_Silo_num > 0 ? it.Phis_Silo_modif_grp : 0;
            if (it.Active_modif_grp == 0) it.Active_modif_grp = it.Rm_Modif_grp;
        }
    }
    // Folding every item up front leaves Modif holding this book's change alone: an item that no
    // operation reaches ends with Modif 0.
    if (save_modif && fixed) {
        for (const auto& e : *Card_List) {
            TBatch_card_item& it = *e.Object;
            it.Mdo_No = modif_book_No;
            Fold(it);
            it.Modif_Type = false;
            it.Modif_Percent = 0;
        }
    }

    // The order matters because operations compound: in a fixed book, two of +10 % on a base of
    // 100 give 110 and then 121.
    q.SQL.SetText(u"select * from ZU_MODIF_OPERATIONS where MDO_NO = :BOOK and MDO_VER = :VER "
                  "order by MDO_ITEM_MASK, MDO_RAW_MAT_GRP"_s);
    q.ParamByName(u"BOOK"_s).SetAsInteger(modif_book_No);
    q.ParamByName(u"VER"_s).SetAsInteger(version);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString mask = q.FieldSTRByName(u"MDO_ITEM_MASK"_s).GetAsString();
        // Every operation with a fitting mask is applied, not just the first.
        if (!Match_Mask(mask, Item_Code)) continue;
        double r = Do_Modif_oper(fixed, q.FieldSTRByName(u"MDO_MODIF_TYPE"_s).GetAsString() == u"T"_s, Add_non_exist_Rm,
                                 save_modif, modif_book_No, version, Field_Int(q, u"MDO_RAW_MAT_GRP"_s),
                                 Field_Float(q, u"MDO_MODIF"_s), oper_factor, mask);
        const int set_off = Field_Int(q, u"MDO_SET_OFF_RMG"_s);
        if (set_off <= 0 || r == 0) continue;
        const int mul = Field_Int(q, u"MDO_SET_OFF_RATIO_MUL"_s);
        const int div = Field_Int(q, u"MDO_SET_OFF_RATIO_DIV"_s);
        // A 0 on either side of the ratio means one to one. The arithmetic is in double: r = 10
        // with ratio -1/2 sets off -5.
        if (mul != 0 && div != 0) r = r * mul / div;
        // The factor is 1 because r already contains oper_factor. The set-off is an amount, and it
        // does not add a material the card lacks.
        Do_Modif_oper(fixed, false, false, save_modif, modif_book_No, version, set_off, r, 1, mask);
    }

    // Modif is kept apart from the base here; Calc_qnt merges the two at its own end.
    calc_total_qnt(!Keep_Zero_qty, false);
    return 0;
}

// Returns the sum of the modifications made, from which Modify_book derives the set-off. A fixed
// operation finds items by raw-material code, the others by Active_modif_grp, which must be set
// beforehand.
double TBatch_card::Do_Modif_oper(bool Modif_oper_type, bool Modif_type_p, bool Add_non_exist_Rm, bool Save_modif,
                                  int Modif_book_no, int Ver_no, int Modif_RM_grp, double Modif_qnt,
                                  double Oper_factor, const QString& item_mask)
{
    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();
    double result = 0;
    const auto mark = [&](TBatch_card_item& it) {
        it.Mdo_No = Modif_book_no;
        it.Mdo_Ver = Ver_no;
    };

    if (Modif_oper_type) {
        // The group is a raw-material code; every item of the code (also a material split over
        // silos) takes the modification.
        bool held = false;
        for (const auto& e : *Card_List) {
            TBatch_card_item& it = *e.Object;
            if (it.Raw_mat_code != Modif_RM_grp) continue;
            held = true;
            Fold(it);
            it.Modif_Type = Modif_type_p;
            if (Modif_type_p) {
                it.Modif_Percent = Modif_qnt;
                it.Modif = Round_By_Magnitude(Modif_qnt * Oper_factor * it.Base_Qnt / 100);
            } else {
                it.Modif_Percent = 0;
                // Each silo takes its percentage of the amount: 10 over silos of 60 % and 40 %
                // gives 6 and 4.
                it.Modif = it.Bu_Silo_percent * Modif_qnt * Oper_factor / 100;
            }
            // Cut before it is summed, so the set-off matches what was really taken away: base 20
            // with -30 asked returns -20.
            Clamp(it);
            mark(it);
            if (Save_modif) it.Mdo_modif_Mask = item_mask;
            result += it.Modif;
        }
        // A percentage of a material the card lacks has no base to work on, and a reduction has
        // nothing to reduce, so only a positive amount adds an item.
        if (held || Modif_type_p || !Add_non_exist_Rm || Modif_qnt <= 0) return result;
        return Add_Modified_Raw_Mat(*this, Modif_RM_grp, Modif_qnt * Oper_factor, Modif_book_no, Ver_no, item_mask);
    }

    if (Modif_type_p) {
        for (const auto& e : *Card_List) {
            TBatch_card_item& it = *e.Object;
            if (it.Active_modif_grp != Modif_RM_grp) continue;
            Fold(it);
            it.Modif_Type = true;
            it.Modif_Percent = Modif_qnt;
            it.Modif = R1(Modif_qnt * Oper_factor * it.Base_Qnt / 100);
            // The sum is of the percentage as asked, before the clamp.
            result += it.Modif;
            // Base 50 at -150 % adds -75 to the result, while the item itself ends with Modif -50.
            Clamp(it);
            mark(it);
        }
        return result;
    }

    // An amount, shared in proportion to the items' current quantities.
    const double group_qnt = Group_Real_Qnt(*this, Modif_RM_grp);
    // Without a quantity there is no proportion to share by; the 0 also keeps Modify_book from
    // making a set-off.
    if (group_qnt <= 0) return 0;
    for (const auto& e : *Card_List) {
        TBatch_card_item& it = *e.Object;
        if (it.Active_modif_grp != Modif_RM_grp) continue;
        Fold(it);
        // An amount of 10 over items of 60 and 40 gives 6 and 4. Shares are rounded one by one, so
        // three equal items get 3.3 each and the result is 9.9.
        it.Modif = R1(Modif_qnt * Oper_factor * it.Real_qnt / group_qnt);
        Clamp(it);
        it.Modif_Type = false;
        it.Modif_Percent = 0;
        mark(it);
        result += it.Modif;
    }
    return result;
}
