/*
 * Fits a calculated batch card to one batch unit of a plant and hands the requested quantities to
 * it through the database. build_for_bu places each material on its silos and splits the
 * quantities among them; it has to come first, because send_to_bu finds the silo rows by the
 * Bu_Silo_num left on the items. send_to_bu calls calc_W_Order itself, after setting the plant and
 * unit that method queries by. The items in Card_List carry the results from step to step, and
 * Bu_Fit remembers the outcome of the split.
 */
#include "batch_card.h"

#include "pricing/price/price_run_rows.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/money/round_amount.h"
#include "foundation/text/translation.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"

#include <QHash>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Grnt = u"GRNT"_s;

double R2(double value)
{
    return Round_Amount(u"R"_s, value, 0.01);
}

// p percent of a quantity.
double Share(int p, double value)
{
    // The product is already a double before the division, so no fraction is lost: 33 percent of
    // 250 gives 82.5.
    return p * value / 100;
}

// The silos of the batch unit that hold a raw material; tail: further conditions and the order.
void Open_Silos(TDRXQVQuery& q, const QString& tail, int plant, int batch_unit, int rm)
{
    q.Name = u"build_for_bu"_s;
    q.SQL.SetText(u"select * from ZU_BU_SILOS, ZU_PHIS_SILOS where BUS_PLANT = PHS_PLANT "
                  "and BUS_PHISICAL_SILO_NUM = PHS_NUM and BUS_PLANT = :PLANT and BUS_BU_NUMBER = :BU "
                  "and PHS_RAW_MAT_CODE = :RM "_s + tail);
    q.ParamByName(u"PLANT"_s).SetAsInteger(plant);
    q.ParamByName(u"BU"_s).SetAsInteger(batch_unit);
    q.ParamByName(u"RM"_s).SetAsInteger(rm);
    q.Open();
}

// The silo of the current row.
void Take_Silo(TBatch_card_item& it, const TDRXQVQuery& q)
{
    it.Phis_Silo_num = q.FieldByName(u"PHS_NUM"_s).AsInteger();
    it.Bu_Silo_num = q.FieldByName(u"BUS_NUM"_s).AsInteger();
    it.Bu_Silo_percent = q.FieldByName(u"BUS_RAW_MAT_PERCENT"_s).AsInteger();
}

// Splits an item of a positive total over its silos of the batch unit: each silo's part takes
// its share of every quantity. Returns the sum of the shares.
int Split_Over_Silos(TBatch_card& card, TBatch_card_item& it, int plant, int batch_unit)
{
    // The whole quantities are read before the loop because the item itself becomes the first part
    // and is overwritten with its share. With silos at 60 and 40 percent and a total of 500, the
    // item ends with 300 and a new item gets 200.
    const double total = it.Total_qnt;
    const double real = it.Real_qnt;
    // For an item with a Related_Rm_Grp the modification is worked into the base here, and Modif
    // is set to 0 below so that it does not count twice.
    const double base = it.Related_Rm_Grp > 0 ? it.Base_Qnt + it.Modif : it.Real_qnt;
    const double returned = it.returned_qnt;
    const double base_total = it.Base_qnt_total;
    const double returned_real = it.returned_qnt_real;

    TDRXQVQuery q;
    Open_Silos(q, u"and BUS_RAW_MAT_PERCENT > 0 order by BUS_NUM"_s, plant, batch_unit,
               it.Raw_Mat_Batched_RM_code);
    // Stays 0 when the material has no silo with a share; the item is then left unchanged and the
    // caller counts an error.
    int percent_sum = 0;
    bool first = true;
    for (q.First(); !q.Eof(); q.Next()) {
        const int p = q.FieldByName(u"BUS_RAW_MAT_PERCENT"_s).AsInteger();
        TBatch_card_item* part = &it;
        if (first) {
            // The first silo's weighing channel and adjustment hold for every part.
            first = false;
            it.Modif = 0;
            it.Raw_Mat_added_Manualy = q.FieldByName(u"BUS_WGH_CHN_NUM"_s).AsInteger() <= 0;
            it.bus_adjustment_factor = q.FieldByName(u"BUS_ADJUSTMENT_FACTOR"_s).AsFloat();
            const QString method = Trim_Both(Field_Text(q, u"BUS_ADJUSTMENT_METHOD"_s));
            it.bus_adjustment_method = method.isEmpty() ? QChar(u'Q') : method.at(0).toUpper();
        } else {
            auto added = std::make_unique<TBatch_card_item>(&card);
            // The item already holds the first silo's share at this point, but the split
            // quantities are overwritten below from the saved wholes.
            it.Assign_To_Item(*added, false);
            part = added.get();
            // The suffix keeps the key apart from the plain code that Add_RM_2_mix looks for:
            // material 35 on silo 4 becomes 35_4.
            card.Card_List->Add(QString::number(it.Raw_mat_code) + u"_"_s + q.FieldByName(u"BUS_NUM"_s).AsString(),
                                std::move(added));
        }
        percent_sum += p;
        part->Total_qnt = Share(p, total);
        part->Real_qnt = Share(p, real);
        part->Base_Qnt = Share(p, base);
        part->returned_qnt = Share(p, returned);
        part->Base_qnt_total = Share(p, base_total);
        part->returned_qnt_real = Share(p, returned_real);
        Take_Silo(*part, q);
        // Set for each part, since Assign_To_Item leaves this field out.
        part->Phis_Silo_modif_grp = q.FieldByName(u"PHS_MODIF_GROUP"_s).AsInteger();
    }
    return percent_sum;
}

// Whether an item already stands on a silo of a batch unit (the items were fitted to one).
bool On_Silos(const TBatch_card_list& items)
{
    for (const auto& e : items)
        if (e.Object->Raw_mat_code > 0 && e.Object->Bu_Silo_num > 0) return true;
    return false;
}

}  // namespace

// Returns the number of items whose silo percentages did not add up to 100, with their
// descriptions in reply_msg, separated by commas. Such an item keeps the parts it was given, and
// the remaining items are still processed. A refused second split returns 1 with a message of its
// own.
int TBatch_card::build_for_bu(int plant, int batch_unit, QString& reply_msg)
{
    reply_msg.clear();
    int errors = 0;
    if (!Card_List) return 0;
    // Split once: the same batch unit again gives the same answer and leaves the items as they
    // are; another one is refused.
    if (On_Silos(*Card_List)) {
        // Splitting again would take the share of a share: 300 out of 500 would shrink to 180 at
        // 60 percent.
        if (Bu_Fit && Bu_Fit->Plant == plant && Bu_Fit->Batch_unit == batch_unit) {
            reply_msg = Bu_Fit->Reply;
            return Bu_Fit->Errors;
        }
        reply_msg = u"Batch card "_s + QString::number(Date_time) + u" ("_s + Item_Code +
                    u") is already split over the silos of a batch unit; not split again for plant "_s +
                    QString::number(plant) + u", batch unit "_s + QString::number(batch_unit);
        Show_Or_Log_Msg(reply_msg);
        return 1;
    }
    // Parts added for further silos are not visited again.
    const int count = Card_List->Count();
    for (int i = 0; i < count; ++i) {
        TBatch_card_item& it = *Card_List->Object(i);
        if (it.Raw_mat_code <= 0) continue;
        if (it.Total_qnt > 0) {
            if (Split_Over_Silos(*this, it, plant, batch_unit) != 100) {
                ++errors;
                Show_Or_Log_Msg(Translate(u"The Total percentage is not 100%, for "_s) + it.Raw_Mat_desc);
                if (!reply_msg.isEmpty()) reply_msg += u","_s;
                reply_msg += it.Raw_Mat_desc;
            }
            continue;
        }
        // Nothing to weigh: the silo of the largest share, unsplit.
        TDRXQVQuery q;
        Open_Silos(q, u"order by BUS_RAW_MAT_PERCENT desc, BUS_NUM"_s, plant, batch_unit,
                   it.Raw_mat_code);
        // Cleared first so that a material without a silo in this unit ends with number 0, which
        // On_Silos reads as not placed.
        it.Phis_Silo_num = 0;
        it.Bu_Silo_num = 0;
        it.Bu_Silo_percent = 0;
        if (!q.IsEmpty()) {
            q.First();
            Take_Silo(it, q);
        }
    }
    Bu_Fit = TBu_Fit{plant, batch_unit, errors, reply_msg};
    return errors;
}

// Sorts the card by the weighing order of its materials and accumulates the quantities within each
// group. The sorted references go into Card_List_By_Grading, which calc_grading fills by sieve
// passing, so whichever filled it last decides its order. Without items or a W_order_code the
// earlier values stay.
void TBatch_card::calc_W_Order()
{
    if (!Card_List || Card_List->Is_Empty() || W_order_code < 1) return;
    TDRXQVQuery q;
    q.Name = u"calc_W_Order"_s;
    q.SQL.SetText(u"select * from ZU_WGH_ORDER where WGHO_CODE = :CODE and WGHO_PLANT = :PLANT "
                  "and WGHO_BATCH_UNIT = :BU"_s);
    q.ParamByName(u"CODE"_s).SetAsInteger(W_order_code);
    q.ParamByName(u"PLANT"_s).SetAsInteger(Plant_no);
    q.ParamByName(u"BU"_s).SetAsInteger(Prod_Batch_unit);
    q.Open();
    QHash<int, std::pair<int, int>> orders;  // raw material -> weighing order, discharge method
    for (q.First(); !q.Eof(); q.Next())
        orders.insert(q.FieldByName(u"WGHO_RAW_MAT"_s).AsInteger(),
                      {q.FieldByName(u"WGHO_W_ORDER"_s).AsInteger(), q.FieldByName(u"WGHO_D_METHOD"_s).AsInteger()});

    if (Card_List_By_Grading) Card_List_By_Grading->Clear();
    else Card_List_By_Grading = std::make_unique<TBatch_card_item_refs>();
    for (int i = 0; i < Card_List->Count(); ++i) {
        TBatch_card_item& it = *Card_List->Object(i);
        // The parts of a split material share its code and so get the same order; a material
        // missing from the table gets 0 for both values.
        const std::pair<int, int> order = orders.value(it.Raw_mat_code, {0, 0});
        it.W_Order = order.first;
        it.D_Method = order.second;
        // The offset gives keys of equal length, so that text order follows the number: 9 and 12
        // become 100000009 and 100000012, whereas a plain "12" would sort before "9".
        Card_List_By_Grading->Add(QString::number(it.W_Order + 100000000), &it);
    }
    // Items of one order keep their list order.
    Card_List_By_Grading->Sort();

    // The materials of a group are weighed on one scale, one after the other; an item without
    // an order starts a group of its own.
    int group = -1;
    double running = 0;
    for (const auto& entry : *Card_List_By_Grading) {
        TBatch_card_item& it = *entry.Object;
        // The order without its last digit names the group. Orders 11, 12 and 21 with quantities
        // 300, 200 and 50 accumulate to 300, 500 and 50.
        if (it.W_Order == 0 || it.W_Order / 10 != group) {
            group = it.W_Order / 10;
            running = 0;
        }
        running += it.Total_qnt;
        it.Accumulated_qnt = running;
    }
}

// Returns 0 once the transaction is committed. An empty card still clears the unit's requests but
// leaves the stamp alone. Silos without an item end with zero quantities and keep their earlier
// BUS_WGH_ORDER, which the clear does not touch.
int TBatch_card::send_to_bu(int plant, int batch_unit)
{
    // Both must be set before calc_W_Order, whose query binds them.
    Plant_no = plant;
    Prod_Batch_unit = batch_unit;
    calc_W_Order();
    Write_Log(u"send_to_bu: "_s + QString::number(batch_unit), Grnt);

    // The batching control reads the unit once its stamp changes: the clear, the requests and
    // the stamp are committed together or not at all.
    TScoped_Transaction tx(Main_Connection());
    TDRXQVQuery clear;
    clear.Name = u"send_to_bu"_s;
    clear.SQL.SetText(u"update ZU_BU_SILOS set BUS_REQ_QNT = 0, BUS_RET_QTY = 0, BUS_BASE_REQ_QNT = 0, "
                      "BUS_PERM_MODIF_QTY = 0, BUS_ACTUAL_QNT = 0, BUS_ACTUAL_QNT_TOTAL = 0, BUS_REQ_QNT_TOTAL = 0, "
                      "BUS_RET_QTY_REAL = 0 where BUS_PLANT = :PLANT and BUS_BU_NUMBER = :BU"_s);
    clear.ParamByName(u"PLANT"_s).SetAsInteger(plant);
    clear.ParamByName(u"BU"_s).SetAsInteger(batch_unit);
    clear.ExecSQL();

    if (Card_List && !Card_List->Is_Empty()) {
        TDRXQVQuery upd;
        upd.Name = u"send_to_bu"_s;
        upd.SQL.SetText(u"update ZU_BU_SILOS set BUS_REQ_QNT = :REQ_QNT, BUS_REQ_QNT_TOTAL = :QNT_TOTAL, "
                        "BUS_BASE_REQ_QNT = :BASE_QNT, BUS_RET_QTY = :RET_QTY, BUS_RET_QTY_REAL = :RET_QTY_REAL, "
                        "BUS_WGH_ORDER = :WGH_ORDER, BUS_ACTUAL_QNT = 0, BUS_ACTUAL_QNT_TOTAL = 0 "
                        "where BUS_PLANT = :PLANT and BUS_BU_NUMBER = :BU and BUS_NUM = :NUM"_s);
        for (int i = 0; i < Card_List->Count(); ++i) {
            const TBatch_card_item& it = *Card_List->Object(i);
            double qnt = it.Total_qnt;
            // P adds a percentage and Q a fixed amount: for a quantity of 200, a factor of 5 gives
            // 210 under P and 205 under Q. A negative factor lowers the request, and another
            // method leaves it as it is.
            if (it.bus_adjustment_factor != 0) {
                if (it.bus_adjustment_method == u'P') qnt = (it.bus_adjustment_factor + 100) * qnt / 100;
                else if (it.bus_adjustment_method == u'Q') qnt = it.bus_adjustment_factor + qnt;
            }
            upd.ParamByName(u"REQ_QNT"_s).SetAsFloat(R2(qnt));
            upd.ParamByName(u"QNT_TOTAL"_s).SetAsFloat(R2(qnt));
            upd.ParamByName(u"BASE_QNT"_s).SetAsFloat(R2(it.Base_qnt_total));
            upd.ParamByName(u"RET_QTY"_s).SetAsFloat(R2(it.returned_qnt));
            upd.ParamByName(u"RET_QTY_REAL"_s).SetAsFloat(R2(it.returned_qnt_real));
            // Type D sends its discharge method in the column that carries the weighing order for
            // the other types.
            upd.ParamByName(u"WGH_ORDER"_s).SetAsInteger(it.RM_TYPE == u'D' ? it.D_Method : it.W_Order);
            upd.ParamByName(u"PLANT"_s).SetAsInteger(plant);
            upd.ParamByName(u"BU"_s).SetAsInteger(batch_unit);
            upd.ParamByName(u"NUM"_s).SetAsInteger(it.Bu_Silo_num);
            if (Debug_Mode >= 0) Debug_Msg(Shown_Sql(upd));
            // No row is updated when, for example, build_for_bu found no silo and left number 0.
            // The item is logged and the others are still sent.
            if (upd.ExecSQL() == 0)
                Write_Log(u"send_to_bu: raw material %1 (%2) not sent: batch unit %3 of plant %4 has no silo %5"_s
                              .arg(it.Raw_mat_code)
                              .arg(it.Raw_Mat_desc)
                              .arg(batch_unit)
                              .arg(plant)
                              .arg(it.Bu_Silo_num),
                          Grnt);
        }

        TDRXQVQuery stamp;
        stamp.Name = u"send_to_bu"_s;
        stamp.SQL.SetText(u"update ZU_BATCH_UNITS set BTU_TMP_DISPATCHER = :DISPATCHER, BTU_TMP_DATETIME = :STAMP "
                          "where BTU_PLANT = :PLANT and BTU_NUMBER = :BU"_s);
        stamp.ParamByName(u"DISPATCHER"_s).SetAsInteger(Plant_no);
        stamp.ParamByName(u"STAMP"_s).SetAsInteger(Date_time);
        stamp.ParamByName(u"PLANT"_s).SetAsInteger(plant);
        stamp.ParamByName(u"BU"_s).SetAsInteger(batch_unit);
        stamp.ExecSQL();
    }
    tx.Commit();
    return 0;
}
