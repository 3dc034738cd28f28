/*
 * Derives per-unit prices for an item: transport by the default truck, and production cost
 * including the plant's technical additions. Transport runs a whole load through Calc_Trans_Price
 * and divides the amount by the quantity. Production cost fills a batch card, computes its
 * quantities, applies the additions as modification books, then costs the card and divides by its
 * production quantity. That order matters, because the additions must be on the card before
 * Calc_Cost runs.
 */
#include "unit_prices.h"

#include "pricing/batchcard/batch_card.h"
#include "pricing/contracts/dm_additions.h"
#include "pricing/price/ticket_services.h"
#include "pricing/price/price_run_rows.h"
#include "pricing/price/trans_price.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"

using namespace Qt::StringLiterals;

namespace {

// The given plant, or this installation's plant for 0.
int Plant_Or_Ini(int plant)
{
    return plant != 0 ? plant : Get_Ini_Int(u"CONCRETE"_s, u"PLANT"_s, 0, true);
}

// A row's start may differ from the period start by this much (8.64 s).
constexpr double Tech_Start_Tolerance = 0.0001;

// Applies the plant-wide technical additions of the period that hold for the date to the card.
void Apply_Tech_Additions(TBatch_card& card, int plant, TDateTime period_start, TDateTime date)
{
    TDRXQVQuery q;
    q.Name = u"Calc_Tech_Additions_Cost"_s;
    // The start is matched within a tolerance because date-times are floating-point day counts,
    // where an exact comparison could miss a row of the same period. Book number 0 selects the
    // plant-wide rows.
    q.SQL.SetText(u"select * from ZU_TECH_ADD where TCA_PLANT = :PLANT and TCA_BU_NUMBER = 0 "
                  "and TCA_START_DATE <= :TO_DATE and TCA_START_DATE >= :FROM_DATE"_s);
    q.ParamByName(u"PLANT"_s).SetAsInteger(plant);
    q.ParamByName(u"TO_DATE"_s).SetAsDateTime(period_start + Tech_Start_Tolerance);
    q.ParamByName(u"FROM_DATE"_s).SetAsDateTime(period_start - Tech_Start_Tolerance);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const double qty_to = Field_Float(q, u"TCA_PROD_QTY_TO"_s);
        // An upper limit of 0 or below leaves the window open and the lower limit unread. At the
        // costing quantity of 8, a row for 5 to 10 applies, one for 10 to 20 does not, and one
        // from 10 with upper limit 0 does.
        const bool in_window = qty_to <= 0 || (Field_Float(q, u"TCA_PROD_QTY_FROM"_s) <= Tech_Additions_Prod_Qnt &&
                                               Tech_Additions_Prod_Qnt <= qty_to);
        if (!in_window) continue;
        const int period = Field_Int(q, u"TCA_PERIOD_CODE"_s);
        // A row without a period code holds at any date; with one, its time frame must cover the
        // date.
        if (period > 0 && Create_Dm_additions().get_time_frame(period, date) <= 0) continue;
        const int type = Field_Int(q, u"TCA_ADDITION_TYPE"_s);
        if (type <= 0) continue;
        int book = 0;
        Get_Int_Fld(Tbl_Tech_Addition_Types, type, u"OPERATION_BOOK_NUMBER"_s, book);
        if (book <= 0) continue;
        const double times = Field_Float(q, u"TCA_QNT"_s);
        // A stored quantity of 0 counts as one application, so a row left without a quantity still
        // takes effect.
        card.Modify_book(book, times == 0 ? 1.0 : times, false, false);
    }
}

}  // namespace

int Customer_Transport_Group(const QString& item)
{
    TDRXQVQuery q;
    if (!Open_By_Text_Key(q, u"select ITM_TRNS_GRP_C from ZU_ITEMS"_s, u"ITEM_CODE"_s, item)) return 0;
    return q.FieldByName(u"ITM_TRNS_GRP_C"_s).AsInteger();
}

double Calc_Def_Trans_Price(const QString& item, int plant, int trn_contract, int /*customer*/,
                            int /*walkin_branch*/, int /*site*/, int /*destination*/, int /*mirror_site*/,
                            int local_distance, TDateTime date, Contract_array& pool, Trn_Contract_array& trn_pool,
                            double quantity)
{
    // Returning here also keeps the division at the end away from zero.
    if (quantity == 0) return 0;
    plant = Plant_Or_Ini(plant);
    int truck_type = Get_Ini_Int(u"GENERAL"_s, u"DEF_TRUCK_TYPE"_s, 2, true);
    int trans_group = Customer_Transport_Group(item);

    int contract = 0;
    // Calc_Trans_Price takes the load by reference and can raise it to a minimum, so it gets a
    // copy and the caller's quantity stays the divisor.
    double qnt = quantity;
    double partial_qnt = 0, trans_amount = 0, partial_amount = 0, wait_amount = 0;
    double trans_base = 0, partial_base = 0, wait_base = 0;
    int wait_minutes = 0, min_qnt = 0;
    bool partial_flag = false;
    // The same date for arrival and departure, with waiting minutes given as 0, yields no waiting
    // charge. The final false switches the minimum-quantity rules off, so a small load is priced
    // as it is. A load of 8 priced at 400 returns 50.
    const bool priced = Calc_Trans_Price(local_distance, trn_contract, plant, trans_group, truck_type, contract, qnt,
                                         date, date, date, trn_pool, pool, partial_qnt, trans_amount, partial_amount,
                                         wait_amount, trans_base, partial_base, wait_base, wait_minutes, min_qnt,
                                         partial_flag, false);
    return priced ? trans_amount / quantity : 0;
}

double Calc_Tech_Additions_Cost(const QString& item, int plant, int batch_book, TDateTime date)
{
    plant = Plant_Or_Ini(plant);
    TDateTime period_start = date;
    // The call moves period_start from the pricing date to the start of the book's period, or to 0
    // without a book; 0 then skips the additions below.
    const int plant_book = Plant_Batch_Book(plant, period_start);
    if (batch_book != 0 && batch_book != plant_book)
        period_start = 0;  // another book: no technical addition
    else
        batch_book = plant_book;

    TBatch_card card;
    card.Plant_no = plant;
    card.Batch_book = batch_book;
    card.Item_Code = item;
    card.Calc_datetime = date;
    card.Prod_qnt = Tech_Additions_Prod_Qnt;
    // A costing, not a load: the card's stored rows (stamp 0, as the totals' cards) stay as they are.
    card.SilentMode = true;
    card.Calc_qnt();
    if (period_start > 0) Apply_Tech_Additions(card, plant, period_start, date);
    card.Calc_Cost(true);
    // Total_Cost covers the whole card, so a total of 2000 for 8 units returns 250.
    const double cost = card.Total_Cost / card.Prod_qnt;
    card.close(false);
    return cost;
}
