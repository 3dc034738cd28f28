/*
 * Builds a card's recipe from its batch book and turns it into quantities. Calc_qnt empties the
 * card and calls Load_Mix_From_Book, which reads the active version's materials, calls itself for
 * the base item and then applies the modification books. calc_total_qnt follows, computing each
 * item through calc_related_rm, which first computes the materials a relative one is dosed
 * against; it then drops zero items and makes replacements. Both recursions keep their current
 * path in a member of the card to detect cycles, and TOn_Exit takes entries off again on every way
 * out.
 */
#include "batch_card.h"
#include "batch_card_mix_key.h"
#include "batch_card_raw_mat.h"

#include "pricing/price/price_run_rows.h"

#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/money/round_amount.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/db/debug_query.h"
#include "foundation/log/free_list_safe.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using batch_card_detail::Bind_Mix_Key;
using batch_card_detail::Mix_Key;

namespace {

const QString Calc_Mix_Category = u"CALC_MIX"_s;

double R3(double value)
{
    return Round_Amount(u"R"_s, value, 0.001);
}

// Runs a function when the scope is left, also by an exception.
template <typename F>
class TOn_Exit {
public:
    explicit TOn_Exit(F f) : f_(std::move(f)) {}
    // Runs inside a destructor, so the function must not throw: an exception leaving it would end
    // the program.
    ~TOn_Exit() { f_(); }
    // A copy would run the function a second time, for example popping an entry that belongs to an
    // outer call.
    TOn_Exit(const TOn_Exit&) = delete;
    TOn_Exit& operator=(const TOn_Exit&) = delete;

private:
    F f_;
};

}  // namespace

QString Unit_Abbr(int unit)
{
    QString abbr;
    Get_Str_Fld(Tbl_Units_Of_Measure, unit, u"ABBR"_s, abbr);
    return abbr;
}

int Unit_Int(int unit, const QString& field)
{
    int value = 0;
    Get_Int_Fld(Tbl_Units_Of_Measure, unit, field, value);
    return value;
}

// The first letter of the group's TYPE; a blank when the text is empty.
QChar Raw_Mat_Type(int group)
{
    QString type;
    Get_Str_Fld(Tbl_Raw_Mat_Groups, group, u"TYPE"_s, type);
    return type.isEmpty() ? QChar(u' ') : type.at(0);
}

namespace {

// "#" + each of the line's nine codes, closed by "#".
QString Related_Codes_List(int line)
{
    // Codes 12 and 7 with the other places empty give "#12#7#0#0#0#0#0#0#0#"; a place that cannot
    // be read counts as 0.
    QString list;
    for (int k = 1; k <= 9; ++k) {
        int code = 0;
        if (!Get_Int_Fld(Tbl_Related_Raw_Mat_Groups, line, u"RM_"_s + QString::number(k), code)) code = 0;
        list += u"#"_s + QString::number(code);
    }
    return list + u"#"_s;
}

// Whether a list made by Related_Codes_List holds the code ("#code#"), without a text per test.
bool List_Holds(const QString& list, int code)
{
    // Room enough for any int: at most 11 characters with the sign, plus the two "#".
    char text[16] = {'#'};
    char* end = std::to_chars(text + 1, text + sizeof text - 1, code).ptr;
    *end++ = '#';
    // The enclosing "#" make it a match of whole codes: 12 is not found in "#112#" or "#120#".
    return list.contains(QLatin1String(text, end - text));
}

// The ZU_RAW_MAT columns an item takes; a recipe reads them for every raw material.
const QString Raw_Mats_Sql = u"select RM_CODE, RM_DESCRIPTION, RM_LINKED_RM_CODE, RM_MIX_UNIT, RM_USAGE_UNIT, RM_GROUP, "
                             u"RM_RELATIVE_GRP, RM_REPLACE, RM_MODIF_GRP, RM_RELATIVE_MAT_GRP, RM_RELATIVE_M, "
                             u"RM_RELATIVE_D from ZU_RAW_MAT"_s;

}  // namespace

// Raw_mat_code must be set before the call, because a material without a linked code is batched
// under its own. The query has to stand on the material's row.
void Fill_Raw_Mat(TBatch_card_item& item, TDRXQVQuery& raw_mats)
{
    item.Raw_Mat_desc = raw_mats.FieldSTRByName(u"RM_DESCRIPTION"_s).GetAsString();
    const int linked = Field_Int(raw_mats, u"RM_LINKED_RM_CODE"_s);
    item.Raw_Mat_Batched_RM_code = linked != 0 ? linked : item.Raw_mat_code;
    item.Raw_mat_mix_unit_code = Field_Int(raw_mats, u"RM_MIX_UNIT"_s);
    item.raw_mat_mix_unit_desc = Unit_Abbr(item.Raw_mat_mix_unit_code);
    const int usage = Field_Int(raw_mats, u"RM_USAGE_UNIT"_s);
    item.Raw_mat_usage_unit_code = usage;
    item.raw_mat_usage_unit_desc = Unit_Abbr(usage);
    // Density units and the volumetric flag follow the usage unit, not the mix unit.
    item.RM_Density_volume_unit = Unit_Int(usage, u"DENSITY_VOLUME_UNIT"_s);
    item.RM_Density_weigh_unit = Unit_Int(usage, u"DENSITY_WEIGH_UNIT"_s);
    bool volume = false;
    Get_Bool_Fld(Tbl_Units_Of_Measure, usage, u"IS_VOLUME_UNIT"_s, volume);
    item.RM_Is_Volumetric = volume;
    item.Rm_Relativity_Group = Field_Int(raw_mats, u"RM_RELATIVE_GRP"_s);
    item.Rm_Replace = Field_Int(raw_mats, u"RM_REPLACE"_s);
    item.Rm_Modif_grp = Field_Int(raw_mats, u"RM_MODIF_GRP"_s);
    item.Related_Rm_Grp = Field_Int(raw_mats, u"RM_RELATIVE_MAT_GRP"_s);
    // The ratio is read for relatively dosed materials only; calc_related_rm uses it for no
    // others.
    if (item.Related_Rm_Grp > 0) {
        item.factor_mult = Field_Int(raw_mats, u"RM_RELATIVE_M"_s);
        item.factor_div = Field_Int(raw_mats, u"RM_RELATIVE_D"_s);
    }
}

std::unique_ptr<TBatch_card_item> New_Mix_Item(TBatch_card& card, int code, double base_qnt, const QString& mask,
                                               TDRXQVQuery* raw_mat)
{
    auto item = std::make_unique<TBatch_card_item>(&card);
    item->Batch_Book_item = card.Batch_book;
    item->itm_Screens_tbl = card.Screens_tbl;
    item->Raw_mat_code = code;
    // Kept when there is no row; Fill_Raw_Mat overwrites it with the linked code where one exists.
    item->Raw_Mat_Batched_RM_code = code;
    item->Base_Qnt = base_qnt;
    item->Bu_Silo_num = 0;
    item->Bu_Silo_percent = 100;
    item->Mdo_modif_Mask = mask;
    if (raw_mat) {
        Fill_Raw_Mat(*item, *raw_mat);
        item->RM_TYPE = Raw_Mat_Type(Field_Int(*raw_mat, u"RM_GROUP"_s));
    }
    // Has to come after Fill_Raw_Mat, which sets Related_Rm_Grp. The base of a relative material
    // is a factor, so it yields no quantity yet. For the others Real_qnt is needed already now,
    // because a modification book shares its amounts by it before the first full calculation.
    if (item->Related_Rm_Grp <= 0) {
        item->Real_qnt = item->Base_Qnt;
        item->Total_qnt = Round_By_Magnitude(item->Real_qnt * card.Prod_qnt);
    }
    return item;
}

namespace {

// The grading list without a freed item.
void Drop_Grading_Entry(TBatch_card_item_refs* refs, const TBatch_card_item* item)
{
    // The grading list only points at items that Card_List owns, and it may not have been built
    // yet.
    if (!refs) return;
    TBatch_card_item_refs kept;
    for (const auto& e : *refs)
        if (e.Object != item) kept.Add(e.Text, e.Object);
    *refs = std::move(kept);
}

// One error-log line about a material of the card's recipe.
void Report(const QString& routine, const TBatch_card& card, const TBatch_card_item& it, const QString& text)
{
    Write_Err_Log(routine + u": "_s + card.Item_Code + u" raw material "_s + QString::number(it.Raw_mat_code) + text,
                  Batch_Card_Err_Code);
}

QString Replace_Line(const QString& prefix, int position, const TBatch_card_item& it, bool with_replace)
{
    return prefix + QString::number(position) + u":"_s + QString::number(it.Raw_mat_code) +
           (with_replace ? u",Replace:"_s + QString::number(it.Rm_Replace) : QString()) + u",Total_Qty:"_s +
           Float_To_Str(it.Total_qnt) + u",Density:"_s + Float_To_Str(it.Density);
}

}  // namespace

// Returns 0, or the 98 or 99 of Load_Mix_From_Book. After a failure the list may hold part of the
// recipe, and its final totals are not calculated.
int TBatch_card::Calc_qnt()
{
    // Load_Mix_From_Book fills these two only while they are 0, so values left from an earlier
    // calculation would win over the book's.
    W_order_code = 0;
    D_Method_code = 0;
    // The items of an earlier calculation go, and with them the lists that point at them.
    Card_List_By_Grading.reset();
    if (Card_List) Free_List_Objects_Safe(*Card_List);
    Card_List = std::make_unique<TBatch_card_list>();
    if (Calc_datetime == 0) Calc_datetime = Now();

    int result = 0;
    {
        TDRXQVQuery raw_mats;
        raw_mats.Name = u"Calc_qnt"_s;
        raw_mats.SQL.SetText(Raw_Mats_Sql);
        raw_mats.Open();
        // Lends the open query to the nested loads, so the raw materials are read once for the
        // whole chain of base items. The guard is destroyed before raw_mats, so the member does
        // not outlive the query it points at.
        Raw_Mat_Query = &raw_mats;
        const TOn_Exit forget([this] { Raw_Mat_Query = nullptr; });

        // Item texts and units are looked up only while the unit is unknown; a later calculation
        // of the same card keeps them.
        if (Item_Unit_Code == 0) {
            TDRXQVQuery item;
            item.Name = u"Calc_qnt"_s;
            if (Open_By_Text_Key(item, u"select ITEM_CODE,ITM_UNIT_CODE,DESCRIPTION from ZU_ITEMS"_s, u"ITEM_CODE"_s,
                                 Item_Code)) {
                item_desc = item.FieldSTRByName(u"DESCRIPTION"_s).GetAsString();
                Item_Unit_Code = Field_Int(item, u"ITM_UNIT_CODE"_s);
                Item_unit_code_desc = Unit_Abbr(Item_Unit_Code);
                Item_def_weigh_unit = Unit_Int(Item_Unit_Code, u"DISPLAY_WEIGH_UNIT"_s);
                Item_def_weigh_Unit_desc = Unit_Abbr(Item_def_weigh_unit);
            }
        }
        result = Load_Mix_From_Book(Item_Code);
    }

    // The trim is spread over the water items by their share: 10 off waters of 150 and 50 takes
    // 7.5 and 2.5. It is taken from the base, and Real_qnt follows in calc_total_qnt.
    if (Trim_water_per_unit != 0) {
        double water = 0;
        for (const auto& e : *Card_List)
            if (e.Object->RM_TYPE == QChar(u'W')) water += e.Object->Real_qnt;
        // Without water there is nothing to trim, and the share would divide by 0.
        if (water != 0)
            for (const auto& e : *Card_List)
                if (e.Object->RM_TYPE == QChar(u'W'))
                    e.Object->Base_Qnt -= e.Object->Real_qnt * Trim_water_per_unit / water;
    }
    log_mix(u"Calc_qnt1"_s);
    // The modifications of the books become part of the base here, so the finished recipe has
    // Modif 0 throughout.
    if (result == 0) calc_total_qnt(!Keep_Zero_qty, true);
    return result;
}

// Returns 0 on success, 99 when the item has no ticket for the version, and 98 when its base item
// could not be loaded or closes a cycle. Items are added as they are read, so a failure leaves
// those already loaded in the list.
int TBatch_card::Load_Mix_From_Book(const QString& item_code)
{
    if (Calc_datetime == 0) Calc_datetime = Now();
    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();

    // A base item that is already being loaded would load the chain again without end (item codes
    // compare as the database compares them).
    const auto same_item = [&item_code](const QString& loading) {
        return loading.compare(item_code, Qt::CaseInsensitive) == 0;
    };
    // With A based on B and B based on A, the second call for A stops here, and the 98 passes up
    // through B to the first caller.
    if (std::any_of(Items_Loading.begin(), Items_Loading.end(), same_item)) {
        QStringList chain(Items_Loading.begin(), Items_Loading.end());
        chain << item_code;
        Write_Err_Log(u"Load_Mix_From_Book: base items of "_s + Item_Code + u" return to "_s + item_code + u": "_s +
                          chain.join(u" -> "_s),
                      Batch_Card_Err_Code);
        return 98;
    }
    // The entry stays for the length of this call, so the list is the path from the card's item
    // down to the present one.
    Items_Loading.push_back(item_code);
    const TOn_Exit pop([this] { Items_Loading.pop_back(); });

    // Without Calc_qnt's query of the raw materials, one of its own.
    std::unique_ptr<TDRXQVQuery> own_raw_mats;
    // Outside Calc_qnt the member is null, and each nested load then opens a query of its own.
    TDRXQVQuery* raw_mats = Raw_Mat_Query;
    if (!raw_mats) {
        own_raw_mats = std::make_unique<TDRXQVQuery>();
        own_raw_mats->Name = u"Load_Mix_From_Book"_s;
        own_raw_mats->SQL.SetText(Raw_Mats_Sql);
        own_raw_mats->Open();
        raw_mats = own_raw_mats.get();
    }

    TDRXQVQuery q;
    q.Name = u"Load_Mix_From_Book"_s;
    // Strictly before the card's date: a mix version dated exactly at that moment is not active
    // yet, while a modification book's version would be.
    q.SQL.SetText(u"select max(BBM_VER_NO) ACTIVE_VER from ZU_BBK_MIX_TICKETS where "_s + Mix_Key(u"BBM_"_s) +
                  u" and BBM_ACTIVE_DATE < :AT"_s);
    Bind_Mix_Key(q, *this, item_code);
    q.ParamByName(u"AT"_s).SetAsDateTime(Calc_datetime);
    q.Open();
    const int version = q.IsEmpty() ? 0 : Field_Int(q, u"ACTIVE_VER"_s);

    q.SQL.SetText(u"select * from ZU_BBK_MIX_TICKETS where "_s + Mix_Key(u"BBM_"_s) + u" and BBM_VER_NO = :VER"_s);
    Bind_Mix_Key(q, *this, item_code);
    q.ParamByName(u"VER"_s).SetAsInteger(version);
    q.Open();
    Debug_Show_Query(q);
    if (q.IsEmpty()) return 99;
    q.First();
    // The card's own item is read first, so its weigh order and discharge type win; a base item
    // only supplies those still 0.
    if (W_order_code == 0) W_order_code = Field_Int(q, u"BBM_WEIGH_ORDER"_s);
    if (D_Method_code == 0) D_Method_code = Field_Int(q, u"BBM_DISCHARGE_TYPE"_s);
    const QString base_item = Trim_Both(Field_Text(q, u"BBM_BASE_ITEM"_s));
    // C_Ver records the version of the card's own item; versions of base items are not kept.
    if (item_code == Item_Code) C_Ver = version;

    const QString components = u"select * from ZU_BBK_MIX_COMP where "_s + Mix_Key(u"BBC_"_s) +
                               u" and BBC_VER_NO = :VER"_s;
    // Reuses q, so the ticket row is gone after the first call; whatever is needed from it has to
    // be read before this point.
    const auto open_components = [&](const QString& rows) {
        q.SQL.SetText(components + rows);
        Bind_Mix_Key(q, *this, item_code);
        q.ParamByName(u"VER"_s).SetAsInteger(version);
        q.Open();
    };
    open_components(u" and BBC_RM_CODE > 0 order by BBC_RM_CODE"_s);
    for (q.First(); !q.Eof(); q.Next()) {
        const int code = Field_Int(q, u"BBC_RM_CODE"_s);
        const double qnt = Round_By_Magnitude(Field_Float(q, u"BBC_QNT"_s));
        const QString key = QString::number(code);
        // A code gets one item only: a repeated one replaces the base quantity, while the item's
        // mask and tolerances stay as they were.
        if (TBatch_card_item* present = Card_List->Find(key)) {
            present->Base_Qnt = qnt;
            continue;
        }
        // Locate moves the shared query to the material's row, which New_Mix_Item reads at once.
        // An unknown material passes null and stays without attributes.
        const bool known = raw_mats->Locate(u"RM_CODE"_s, {code});
        auto item = New_Mix_Item(*this, code, qnt, item_code, known ? raw_mats : nullptr);
        item->Max_diff_up = Field_Int(q, u"BBC_MAX_DIFF_UP"_s);
        item->Max_diff_down = Field_Int(q, u"BBC_MAX_DIFF_DOWN"_s);
        Card_List->Add(key, std::move(item));
    }

    // The base item's materials must be in the list before the books below run, so that this
    // item's books modify them too. The base item's own books have been applied inside the nested
    // call.
    if (!base_item.isEmpty() && Load_Mix_From_Book(base_item) != 0) return 98;

    open_components(u" and BBC_MOD_BOOK > 0 order by BBC_MOD_BOOK"_s);
    for (q.First(); !q.Eof(); q.Next()) {
        const int book = Field_Int(q, u"BBC_MOD_BOOK"_s);
        // In a book row the quantity column serves as the factor for the book's operations. The
        // result is not used, so a missing book does not fail the recipe.
        if (book > 0) Modify_book(book, Field_Float(q, u"BBC_QNT"_s), true, false);
    }
    return 0;
}

// Works in passes: all flags are cleared, every item is computed, the card is saved unless silent,
// and only then are zero items removed and negative ones replaced.
void TBatch_card::calc_total_qnt(bool remove_zero_qnt, bool add_modif_to_base)
{
    if (!Card_List) Card_List = std::make_unique<TBatch_card_list>();
    for (const auto& e : *Card_List) {
        // Cleared for all items before any is computed, because calc_related_rm jumps ahead to
        // later items and would take an old flag for a finished result.
        e.Object->Total_calculated = false;
        e.Object->Relative_qnt = 0;
    }
    Relation_Cycle_Reported = false;
    for (int i = 0; i < Card_List->Count(); ++i) {
        TBatch_card_item& it = *Card_List->Object(i);
        if (add_modif_to_base) {
            it.Base_Qnt += it.Modif;
            it.Modif = 0;
        }
        // An item may already have been computed as part of an earlier, relatively dosed one.
        if (!it.Total_calculated) calc_related_rm(i);
    }

    // Comes before the removal and replacement below, while the list still has every item with its
    // total as computed.
    if (!SilentMode) Save_batch_card(false, false);

    // The index advances only when the item stays, since a deletion moves the next one into its
    // place.
    for (int i = 0; i < Card_List->Count();) {
        TBatch_card_item& it = *Card_List->Object(i);
        if (it.Total_qnt == 0 && remove_zero_qnt) {
            // The reference has to go before Delete frees the item, or the grading list would
            // point at freed memory.
            Drop_Grading_Entry(Card_List_By_Grading.get(), &it);
            Card_List->Delete(i);
            continue;
        }
        // A total falls below 0 when, for example, more of the material comes back with
        // returned_qnt than the production needs.
        const int j = it.Total_qnt < 0 && it.Rm_Replace > 0 ? get_index_of_batched_RM(it.Rm_Replace) : -1;
        if (j >= 0) {
            // The replacement takes over the missing volume, so the concrete's volume stays.
            TBatch_card_item& with = *Card_List->Object(j);
            const TDateTime now = Now();
            it.Get_GRD(now, 0);
            with.Get_GRD(now, 0);
            Write_Log(Replace_Line(u"replace->RM#"_s, i, it, true), Calc_Mix_Category);
            Write_Log(Replace_Line(u"With   ->RM#"_s, j, with, false), Calc_Mix_Category);
            // Volumes need both densities. Without them the negative total stays as it is and only
            // a log line is written.
            if (it.Density <= 0 || with.Density <= 0) {
                Report(u"calc_total_qnt"_s, *this, it,
                       u" is not replaced by "_s + QString::number(with.Raw_mat_code) + u": density "_s +
                           Float_To_Str(it.Density) + u" and "_s + Float_To_Str(with.Density));
            } else {
                // A total of -260 at density 2.6 is a volume of -100. A replacement of 540 at 2.7
                // has 200, keeps 100 and ends at 270, and the item goes to 0. With only 135,
                // volume 50, the replacement goes to 0 and the item keeps -130.
                const double vi = it.Total_qnt / it.Density;
                const double vj = with.Total_qnt / with.Density;
                if (std::abs(vi) > vj) {
                    it.Total_qnt = it.Density * (vi + vj);
                    with.Total_qnt = 0;
                } else {
                    with.Total_qnt = with.Density * (vj + vi);
                    it.Total_qnt = 0;
                }
            }
        }
        ++i;
    }
    log_mix(u"Calc_Total_qnt"_s);
}

// Computes one item, going depth first through the materials it is dosed against. It reads flags
// that calc_total_qnt has cleared; a finished item returns at once, so each is computed once per
// pass.
void TBatch_card::calc_related_rm(int item_position)
{
    if (!Card_List || item_position < 0 || item_position >= Card_List->Count()) return;
    TBatch_card_item& it = *Card_List->Object(item_position);
    if (it.Total_calculated) return;
    // Marks the item as in progress. The list holds addresses, so items must not be added to or
    // removed from the card while the recursion runs.
    Items_In_Calc.push_back(&it);
    const TOn_Exit pop([this] { Items_In_Calc.pop_back(); });

    if (it.Related_Rm_Grp > 0) {
        if (it.Related_rm_codes_list.isEmpty()) it.Related_rm_codes_list = Related_Codes_List(it.Related_Rm_Grp);
        double relative = 0;
        for (int k = 0; k < Card_List->Count(); ++k) {
            const TBatch_card_item& other = *Card_List->Object(k);
            // Skips the item itself and other items batched under the same code, so a material is
            // not dosed against its own quantity.
            if (other.Raw_Mat_Batched_RM_code == it.Raw_Mat_Batched_RM_code) continue;
            const bool related = other.Rm_Relativity_Group == it.Related_Rm_Grp ||
                                 List_Holds(it.Related_rm_codes_list, other.Raw_Mat_Batched_RM_code);
            if (!related) continue;
            // If A is dosed against B and B against A, B finds A in progress here and uses its
            // present Real_qnt; going on would recurse without end.
            if (std::find(Items_In_Calc.begin(), Items_In_Calc.end(), &other) != Items_In_Calc.end()) {
                // Dosed against each other: the one in progress counts as it stands.
                if (!Relation_Cycle_Reported) {
                    Relation_Cycle_Reported = true;
                    Report(u"calc_related_rm"_s, *this, it,
                           u" is dosed against "_s + QString::number(other.Raw_mat_code) +
                               u", whose quantity depends on it"_s);
                }
            } else {
                calc_related_rm(k);
            }
            // Read after the nested call, which has just brought the other item's Real_qnt up to
            // date.
            relative += other.Real_qnt;
        }
        it.Relative_qnt = relative;
        // A ratio with no divisor doses the material 0.
        const auto dosed = [&it](double quantity) {
            return it.factor_div != 0 ? quantity * it.factor_mult / it.factor_div : 0.0;
        };
        if (it.factor_div == 0) {
            Report(u"calc_related_rm"_s, *this, it,
                   u" has a dosing ratio of "_s + QString::number(it.factor_mult) + u"/0: dosed 0"_s);
        }
        // The base is a factor on the related quantity: 1.2 with 300 related and ratio 1/100 gives
        // a Real_qnt of 3.6, and 7.2 in total for a production of 2 with nothing returned.
        it.Base_qnt_total = R3(dosed(it.Base_Qnt * relative * Prod_qnt));
        it.Real_qnt = R3(dosed((it.Base_Qnt + it.Modif) * relative));
        it.Total_qnt = R3(it.Real_qnt * Prod_qnt - it.returned_qnt);
    } else {
        it.Real_qnt = it.Base_Qnt + it.Modif;
        // Returned material lowers the total only; Real_qnt remains the full recipe quantity per
        // unit, which other materials are dosed against.
        it.Total_qnt = R3(it.Real_qnt * Prod_qnt - it.returned_qnt);
        it.Base_qnt_total = R3(it.Base_Qnt * Prod_qnt);
    }
    // Set last, so that until the quantities are final the item counts as in progress and not as
    // finished.
    it.Total_calculated = true;
}
