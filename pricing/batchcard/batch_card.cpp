/*
 * Holds the batch card's clean-up, its item look-ups, the ordering of its reference list and its
 * log output. Card_List owns the items and Card_List_By_Grading only points at them, so the two
 * are dropped together. The stamp in Date_time ties the card to its saved rows in
 * ZU_TEMP_MIX_COMP.
 */
#include "batch_card.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"
#include "foundation/log/free_list_safe.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void TBatch_card_item_refs::Sort()
{
    // Keys compare as text without regard to case: "10" comes before "9", so numeric keys sort by
    // value only at equal length.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Text.compare(b.Text, Qt::CaseInsensitive) < 0; });
}

TBatch_card::TBatch_card() = default;

// Runs no SQL: saved rows stay unless close(true) was called.
TBatch_card::~TBatch_card() = default;

void TBatch_card::close(bool Clear_mix)
{
    if (Card_List) {
        Free_List_Objects_Safe(*Card_List);
        Card_List.reset();
    }
    // Its objects are the items just freed.
    Card_List_By_Grading.reset();
    Bu_Fit.reset();
    // Comes last, so the items are already freed if the delete raises. Date_time is not reset by
    // the steps above and still names the rows.
    if (Clear_mix) {
        TDRXQVQuery q;
        q.Name = u"Batch_card_close"_s;
        q.SQL.SetText(u"delete from ZU_TEMP_MIX_COMP where MCT_DATETIME = :MCT_DATETIME"_s);
        q.ParamByName(u"MCT_DATETIME"_s).SetAsInteger(Date_time);
        q.ExecSQL();
    }
}

int TBatch_card::get_index_of_RM_code(int rm_code_prm) const
{
    // The key is the plain decimal code, so 305 is looked up as "305".
    return Card_List ? Card_List->Index_Of(QString::number(rm_code_prm)) : -1;
}

int TBatch_card::get_index_of_batched_RM(int rm_code_prm) const
{
    if (!Card_List) return -1;
    // The batched code is not the list's key, hence the scan.
    for (int i = 0; i < Card_List->Count(); ++i)
        if (Card_List->Object(i)->Raw_Mat_Batched_RM_code == rm_code_prm) return i;
    return -1;
}

void TBatch_card::log_mix(const QString& msg_prm) const
{
    const QString category = u"CALC_MIX"_s;
    Write_Log(msg_prm + u":Item="_s + Item_Code + u",load#:"_s + QString::number(Date_time) + u",Batch book:"_s
                  + QString::number(Batch_book) + u",Calc_qty="_s + Float_To_Str(Prod_qnt) + u",Ret_Qty="_s
                  + Float_To_Str(Returned_Shd_Qnt) + u",Ret_SHD_total_Qty="_s + Float_To_Str(Returned_shd_total_qnt),
              category);
    // Before the first calculation there is no list, and the header line stands alone.
    if (!Card_List) return;
    for (int i = 0; i < Card_List->Count(); ++i) {
        const TBatch_card_item& item = *Card_List->Object(i);
        // The number after "RM#" is the position, the code follows: a first item of code 305
        // starts "RM#0:305".
        Write_Log(u"RM#"_s + QString::number(i) + u":"_s + QString::number(item.Raw_mat_code) + u",Base_Qty:"_s
                      + Float_To_Str(item.Base_Qnt) + u",modif_Qty:"_s + Float_To_Str(item.Modif) + u",Qty_total:"_s
                      + Float_To_Str(item.Total_qnt) + u",Ret_Qty:"_s + Float_To_Str(item.returned_qnt),
                  category);
    }
}
