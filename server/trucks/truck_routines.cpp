/*
 * Answers questions about trucks, loads and tickets with queries on the ZU_ tables, and writes
 * ticket remarks and customer debits. The public functions keep no state between calls; each
 * builds its own query objects and often reuses one for several statements, so fields must be read
 * before the next statement opens. Max_Load_Size first lets the feature check decide and then
 * works out a quantity from order, unit and truck data. Recalc_Open_Tickets_Debit walks the
 * customers, has the helpers above add up their taxed ticket groups per company, and updates the
 * rows whose total has moved inside one batch transaction.
 */
#include "truck_routines.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/operator_messages.h"
#include "foundation/money/round_amount.h"
#include "foundation/money/tax_object.h"
#include "foundation/params/code_tables.h"
#include "foundation/log/debug_messages.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/date_time.h"
#include "pricing/price/price_run_rows.h"

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// TDateTime counts in days, so a minute is 1/1440 of a day and 5 * Minute can be added to a moment
// directly.
constexpr double Minute = 1.0 / (24 * 60);
// Days between two weighings, used when neither the truck row nor the ini setting gives a number
// other than 0.
constexpr int Default_Tare_Freq = 180;
constexpr int Remark_Piece = 80;
constexpr double Remark_Step = 0.00001;  // days between the rows of one remark
// Numbers of the code tables in which Max_Load_Size looks up the density of a unit and the load
// size of a truck type.
constexpr int Units_Of_Measure = 301;
constexpr int Truck_Types = 3601;

// The text values of a column without blanks at either end (no-break spaces are part of a
// value), or none when the table cannot be read.
std::optional<std::set<QString>> Feature_Values(const QString& sql, const QString& column,
                                                const std::function<void(TDRXQVQuery&)>& bind)
{
    // An exception becomes "no value", which the caller must keep apart from an empty set: an
    // empty set means the query ran and found no features.
    try {
        TDRXQVQuery q;
        q.SQL.SetText(sql);
        bind(q);
        q.Open();
        std::set<QString> values;
        for (q.First(); !q.Eof(); q.Next()) values.insert(Trim_Both(Field_Text(q, column)));
        return values;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool Truck_Has_Order_Features(int order_plant, int order_number, int truck_id)
{
    const auto truck = Feature_Values(u"select TRF_FEATURE from ZU_TRUCK_FEATURES where TRF_ID = :ID"_s,
                                      u"TRF_FEATURE"_s,
                                      [&](TDRXQVQuery& q) { q.ParamByName(u"ID"_s).SetAsInteger(truck_id); });
    const auto order = Feature_Values(
        u"select OTF_TRUCK_FEATURE from ZU_ORDER_TRUCK_FEATURES where OTF_PLANT_NUM = :PL and OTF_ORDER_NUM = :NO"_s,
        u"OTF_TRUCK_FEATURE"_s, [&](TDRXQVQuery& q) {
            q.ParamByName(u"PL"_s).SetAsInteger(order_plant);
            q.ParamByName(u"NO"_s).SetAsInteger(order_number);
        });
    if (!truck || !order) return true;  // a database without the feature tables checks nothing
    // The truck may have more features than the order asks for, but not fewer. An order with A and
    // B refuses a truck with only A, and an order without features accepts every truck.
    for (const QString& f : *order)
        if (!truck->contains(f)) return false;
    return true;
}

// The value of a group of uninvoiced tickets with its tax, in currency units.
double Taxed_Value(ttax_object& tax, bool internal, int cust, int site, const QString& item, int extra_factor,
                   qint64 sum)
{
    double rate = 0;
    // Internal customers keep the rate 0, so their tickets count without tax.
    if (!internal) {
        if (tax.Build_Object(extra_factor / 1000, cust, false, site, 0))
            rate = tax.Calc_Tax_for_item(-1, item);
        else
            rate = -1;  // the tax data cannot be built: the group counts 0
    }
    // The sum comes in hundredths. A sum of 250000 at a rate of 0.17 gives 2500 * 1.17 = 2925, and
    // a rate of -1 makes the factor 0.
    return static_cast<double>(sum) / 100 * (1 + rate);
}

// Adds the customer's uninvoiced tickets of a company to the total.
void Add_Company_Tickets(TDRXQVQuery& sum_qry, ttax_object& tax, int cust, bool internal, int company,
                         bool own_factor_only, double& total)
{
    // COALESCE is needed because one null price would make the whole row's sum null and SUM would
    // pass over it. The cast makes SUM add up in BIGINT, so a large group does not overflow an
    // integer. Site, item and factor form the groups because the tax rate is worked out from them.
    QString sql = u"select SHD_SITE, SHD_ITEM, SHD_EXTRA_FACTOR, "
                  "SUM(CAST(COALESCE(SHD_ITEM_PRICE, 0) + COALESCE(SHD_EXTRA_PRICE, 0) + COALESCE(SHD_TRANS_PRICE, 0)"
                  " + COALESCE(SHD_WAIT_PRICE, 0) + COALESCE(SHD_ADDITIONALS_PRICE, 0) AS BIGINT)) as TOTAL "
                  "from ZU_SHIP_DOCK where SHD_INVOICE_BRANCH = :BR and SHD_INVOICE_NO = :CU"_s;
    if (own_factor_only) sql += u" and SHD_EXTRA_FACTOR >= 0"_s;
    sql += u" group by SHD_SITE, SHD_ITEM, SHD_EXTRA_FACTOR"_s;
    sum_qry.SQL.SetText(sql);
    // Tickets without an invoice are found by negated numbers in the invoice columns: company 3
    // and customer 1250 are looked up as -3 and -1250.
    sum_qry.ParamByName(u"BR"_s).SetAsInteger(-company);
    sum_qry.ParamByName(u"CU"_s).SetAsInteger(-cust);
    sum_qry.Open();
    Debug_Show_Query(sum_qry);
    for (sum_qry.First(); !sum_qry.Eof(); sum_qry.Next())
        total += Taxed_Value(tax, internal, cust, Field_Int(sum_qry, u"SHD_SITE"_s),
                             sum_qry.FieldByName(u"SHD_ITEM"_s).AsString(), Field_Int(sum_qry, u"SHD_EXTRA_FACTOR"_s),
                             sum_qry.FieldByName(u"TOTAL"_s).AsLargeInt());
}

// The total of one customer; none when its plant or company row is not the only one.
std::optional<double> Customer_Open_Total(int cust, int relation, bool internal)
{
    TDRXQVQuery br_qry;
    TDRXQVQuery sum_qry;
    ttax_object tax;
    double total = 0;
    // A customer without a relation is summed over every company row, whatever the extra factor.
    // The company list needs its own query object because sum_qry is reopened for each company
    // while the list is still being walked.
    if (relation == 0) {
        br_qry.SQL.SetText(u"select B_P_COMPANY_CODE from ZU_BR_PL where B_P_IS_COMPANY = 'T'"_s);
        br_qry.Open();
        for (br_qry.First(); !br_qry.Eof(); br_qry.Next())
            Add_Company_Tickets(sum_qry, tax, cust, internal, Field_Int(br_qry, u"B_P_COMPANY_CODE"_s), false, total);
        return total;
    }
    br_qry.SQL.SetText(u"select B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE from ZU_BR_PL where B_P_NUM = :NUM"_s);
    br_qry.ParamByName(u"NUM"_s).SetAsInteger(relation);
    br_qry.Open();
    // No total is not the same as a total of 0: the caller then leaves the stored debit alone
    // instead of clearing it.
    if (br_qry.RecordCount() != 1) return std::nullopt;
    const bool is_company = Trim_Both(Field_Text(br_qry, u"B_P_IS_COMPANY"_s)) == u"T"_s;
    // The relation may name a company or a plant; a plant's tickets are looked up under the
    // company it belongs to.
    const int company = is_company ? relation : Field_Int(br_qry, u"B_P_COMPANY_CODE"_s);
    Add_Company_Tickets(sum_qry, tax, cust, internal, company, true, total);
    return total;
}

}  // namespace

bool Truck_Is_Free(const QString& truck_no, int dispatcher, int day, TDateTime window_end, TDateTime window_start)
{
    const QString truck = truck_no.trimmed();
    if (truck.isEmpty() || truck == u"0"_s) return true;

    const TDateTime now = Now();
    // A window that opens in less than 5 minutes, or has already opened, is judged more strictly:
    // one booking below the limit is enough to refuse the truck, however short its trip.
    const bool starts_now = window_start - now < 5 * Minute;
    TDRXQVQuery q;
    // Bookings of the same dispatcher on the same day are left out; one that differs in either
    // still counts. For a later window of 10:00 to 11:00 the limit is 11:10. At 10:00, a window of
    // 10:03 to 11:03 gets the limit 10:00 + 5 minutes + 1 hour = 11:05.
    const std::vector<int> bookings = Open_Rows_By_Text_Key(
        q, u"select SDT_TRUCK_NO, SDT_REQ_DATE, SDT_SCHDLD_LEAVE_PLANT, SDT_SCHDLD_RETURN from ZU_SHD_TEMP"_s,
        u"SDT_TRUCK_NO"_s, truck,
        u" and SDT_DISPATCHER > 0 and (SDT_DISPATCHER <> :DISP or SDT_DATE <> :DAY) and SDT_PHYSICAL_NUM >= 0 "
        "and SDT_REQ_DATE < :LIMIT"_s,
        [&](TDRXQVQuery& b) {
            b.ParamByName(u"DISP"_s).SetAsInteger(dispatcher);
            b.ParamByName(u"DAY"_s).SetAsInteger(day);
            b.ParamByName(u"LIMIT"_s)
                .SetAsDateTime(starts_now ? now + 5 * Minute + (window_end - window_start) : window_end + 10 * Minute);
            Debug_Msg_Level(3200, b.SQL.Text());
        });
    if (starts_now) return bookings.empty();
    // The booked load lasts from its requested time for as long as its scheduled trip.
    for (const int booking : bookings) {
        q.SetRecNo(booking);
        const double trip = q.FieldByName(u"SDT_SCHDLD_RETURN"_s).AsDateTime() -
                            q.FieldByName(u"SDT_SCHDLD_LEAVE_PLANT"_s).AsDateTime();
        // With a window from 10:00, a load requested for 09:00 with a trip of 45 minutes ends at
        // 09:45 and does not matter, while a trip of 75 minutes ends at 10:15 and blocks the
        // truck.
        if (q.FieldByName(u"SDT_REQ_DATE"_s).AsDateTime() + trip > window_start) return false;
    }
    return true;
}

int Get_Truck_Tare(const QString& truck_no, const QString& trailer_no, TDateTime& next_tare_date, int& max_weight,
                   int& tare_freq)
{
    const QString truck = truck_no.trimmed();
    const QString trailer = trailer_no.trimmed();
    // Blanks after the truck or trailer number make no other key.
    const QString trailer_key = Trim_Right(trailer_no);
    // A truck weighed with its trailer has a key of its own: truck 12 with trailer 77 is "12:77".
    // A shorter trailer number leaves the truck number alone as the key.
    const QString tare_key = trailer_key.size() >= 2 ? truck + u":"_s + trailer_key : truck;

    TDRXQVQuery q;
    const bool has_truck = Open_By_Text_Key(
        q, u"select TRU_NO, TRU_TARA_FREQ, TRU_MAX_WEIGHT, TRU_MAX_WEIGHT_TRLR from ZU_TRUCKS"_s, u"TRU_NO"_s, truck);
    max_weight = 0;
    // The truck's fields are read here because the same query object is reopened for the weighings
    // below.
    if (has_truck) {
        tare_freq = Field_Int(q, u"TRU_TARA_FREQ"_s);
        max_weight = trailer.isEmpty() ? Field_Int(q, u"TRU_MAX_WEIGHT"_s) : Field_Int(q, u"TRU_MAX_WEIGHT_TRLR"_s);
    } else {
        tare_freq = Get_Ini_Int(u"COCNRETE"_s, u"TARE_FREQ"_s, 0, true);
    }
    if (tare_freq == 0) tare_freq = Default_Tare_Freq;

    const TDateTime now = Now();
    // Weighings that are not done or whose next date has passed do not count. The descending order
    // puts the newest one first, which is why front() is taken below.
    const std::vector<int> weighings = Open_Rows_By_Text_Key(
        q, u"select TARA_TRUCK, TARA_WGHT, TARA_DATE, TARA_NEXT from ZU_TARA_WGHT"_s, u"TARA_TRUCK"_s,
        tare_key, u" and TARA_DONE = 'T' and TARA_NEXT > :NOW order by TARA_DATE desc"_s,
        [&](TDRXQVQuery& w) { w.ParamByName(u"NOW"_s).SetAsDateTime(now); });
    if (weighings.empty()) {
        // Without a valid weighing the next one is due today.
        next_tare_date = Date();
        return 0;
    }
    q.SetRecNo(weighings.front());
    const TDateTime next = q.FieldByName(u"TARA_NEXT"_s).AsDateTime();
    // The floor drops the time of day: 45000.75 becomes 45000.
    next_tare_date = std::floor(next);
    // For a truck without a row of its own, the interval of the weighing found replaces the ini or
    // default value, cut to whole days.
    if (!has_truck) tare_freq = static_cast<int>(std::trunc(next - q.FieldByName(u"TARA_DATE"_s).AsDateTime()));
    return Field_Int(q, u"TARA_WGHT"_s);
}

double Max_Load_Size(int order_plant, int order_number, int truck_id)
{
    if (!Truck_Has_Order_Features(order_plant, order_number, truck_id)) return 0;

    TDRXQVQuery q;
    q.SQL.SetText(u"select COR_MAX_LOAD_SIZE, ITM_UNIT_CODE from ZU_ORDERS left join ZU_ITEMS on COR_ITEM = ITEM_CODE "
                  "where COR_PLANT = :PL and COR_NUMBER = :NO"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(order_plant);
    q.ParamByName(u"NO"_s).SetAsInteger(order_number);
    q.Open();
    // Both stay 0 when the order is not found, and 0 means "not known" in the choices below.
    double limit = 0;
    double density = 0;
    if (!q.IsEmpty()) {
        // The order keeps its load size in hundredths: 800 stands for 8.
        limit = Field_Float(q, u"COR_MAX_LOAD_SIZE"_s) / 100;
        if (!q.FieldByName(u"ITM_UNIT_CODE"_s).IsNull())
            Get_Float_Fld(Units_Of_Measure, Field_Int(q, u"ITM_UNIT_CODE"_s), u"DENSITY_FACTOR"_s, density);
    }

    q.SQL.SetText(u"select TRU_TARA_WEIGHT, TRU_MAX_WEIGHT, TRU_NET_QNT, TRU_TYPE from ZU_TRUCKS where TRU_ID = :ID"_s);
    q.ParamByName(u"ID"_s).SetAsInteger(truck_id);
    q.Open();
    if (q.IsEmpty()) return 0;
    const double tare = Field_Float(q, u"TRU_TARA_WEIGHT"_s);
    // With both tare and density known, the quantity comes from weight. Without an order limit, a
    // maximum weight of 30000, a tare of 12000 and a density of 2400 give 18000 / 2400 = 7.5.
    if (tare > 0 && density > 0) {
        if (limit == 0) limit = Field_Float(q, u"TRU_MAX_WEIGHT"_s);
        return (limit - tare) / density;
    }
    // Otherwise the truck's own net quantity counts, and only when that is 0 the load size of its
    // type.
    double result = Field_Float(q, u"TRU_NET_QNT"_s);
    if (result == 0) Get_Float_Fld(Truck_Types, Field_Int(q, u"TRU_TYPE"_s), u"MAX_LOAD_SIZE"_s, result);
    // The order can lower the result but not raise it: a limit of 8 cuts 9 to 8 and leaves 7 as it
    // is. Limits of 1 or less are ignored.
    if (limit > 1 && limit < result) result = limit;
    return result;
}

int Calc_Order_Priority(int priority, TDateTime next_supply)
{
    const int s = Time_Stamp_Number(100000, next_supply);
    // The time number is split around the priority, so orders sort by its thousands first, then by
    // priority, then by its last three digits. For 123456 and priority 3 the key is 123 * 100000 +
    // 7 * 1000 + 456 = 12307456. A higher last digit of the priority gives a smaller key, and the
    // priority part reaches at most 10000 for priorities from 0 up, so it cannot spill into the
    // time part.
    return ((s / 1000) % 1000) * 100000 + (10 - priority % 10) * 1000 + s % 1000;
}

int Get_Ticket_Amount(int plant, int ticket_number, bool with_tax)
{
    TDRXQVQuery q;
    // The joins are inner ones, so a ticket whose plant or item has no row is treated like a
    // missing ticket and gives 0.
    q.SQL.SetText(u"select SHD_ITEM, SHD_ITEM_PRICE, SHD_EXTRA_PRICE, SHD_TRANS_PRICE, SHD_WAIT_PRICE, "
                  "SHD_ADDITIONALS_PRICE, SHD_EXTRA_FACTOR, SHD_SITE, SHD_WALKIN_CUST_BR, SHD_CUST_CODE, ITM_TAX_CODE "
                  "from ZU_SHIP_DOCK join ZU_BR_PL on SHD_PLANT = B_P_NUM join ZU_ITEMS on SHD_ITEM = ITEM_CODE "
                  "where SHD_PLANT = :PL and SHD_NUMBER = :NO"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"NO"_s).SetAsInteger(ticket_number);
    q.Open();
    if (q.IsEmpty()) return 0;
    const int amount = Field_Int(q, u"SHD_ITEM_PRICE"_s) + Field_Int(q, u"SHD_EXTRA_PRICE"_s) + Field_Int(q, u"SHD_TRANS_PRICE"_s) +
                       Field_Int(q, u"SHD_WAIT_PRICE"_s) + Field_Int(q, u"SHD_ADDITIONALS_PRICE"_s);
    if (!with_tax) return amount;
    const double rate = Calc_Item_Tax(Field_Int(q, u"SHD_EXTRA_FACTOR"_s) / 1000, Field_Int(q, u"SHD_CUST_CODE"_s),
                                      Field_Int(q, u"SHD_WALKIN_CUST_BR"_s), false, q.FieldByName(u"SHD_ITEM"_s).AsString(),
                                      Field_Int(q, u"ITM_TAX_CODE"_s), Field_Int(q, u"SHD_SITE"_s));
    // -1 is the sign that no rate could be worked out and must be caught before it is used as a
    // rate.
    if (rate == -1) return 0;
    // An amount of 1050 at a rate of 0.17 is 1228.5 and comes back as 1228.
    return static_cast<int>(Round_Amount(u"D"_s, amount * (1 + rate), 1));
}

void Add_Ticket_Remarks(int plant, int ticket_number, const QString& remark, TDateTime at)
{
    const QString text = remark.trimmed();
    TDRXQVQuery q;
    q.SQL.SetText(u"insert into ZU_SHD_REMARKS (SDR_PLANT, SDR_NUMBER, SDR_DATETIME, SDR_REMARK) "
                  "values (:PL, :NO, :AT, :REMARK)"_s);
    // A remark of 200 characters gives rows of 80, 80 and 40; an empty one gives no row at all.
    for (int i = 0; i * Remark_Piece < text.size(); ++i) {
        try {
            q.ParamByName(u"PL"_s).SetAsInteger(plant);
            q.ParamByName(u"NO"_s).SetAsInteger(ticket_number);
            // Each row is 0.864 seconds later than the one before, so sorting by time puts the
            // pieces back in order.
            q.ParamByName(u"AT"_s).SetAsDateTime(at + i * Remark_Step);
            q.ParamByName(u"REMARK"_s).SetAsString(text.mid(i * Remark_Piece, Remark_Piece));
            q.ExecSQL();
        } catch (const std::exception& e) {
            Show_Msg_And_Err_Log(u"ZU_SHD_REMARKS: Shd_Number= "_s + QString::number(ticket_number) +
                                 u", Exception= "_s + Exception_Text(e));
        }
    }
}

bool Recalc_Open_Tickets_Debit(int customer)
{
    TDRXQVQuery cust_qry;
    QString sql = u"select SUPPLIER_CUSTOMER_CODE, FACTORY_BRANCH_RELATION, INTERNAL_EXTERNAL, "
                  "DEBIT_SHIPING_DOCUMENTS from ZU_SUP_CUS where "_s;
    if (customer == 0) {
        // The status filter applies only to the run over all customers; a customer asked for by
        // number is recomputed whatever its status.
        cust_qry.SQL.SetText(sql + u"CUSTOMER = 'T' and CUSTOMERS_STATUS < 9"_s);
    } else {
        cust_qry.SQL.SetText(sql + u"SUPPLIER_CUSTOMER_CODE = :CU"_s);
        cust_qry.ParamByName(u"CU"_s).SetAsInteger(customer);
    }
    cust_qry.Open();
    if (cust_qry.IsEmpty()) return false;

    TDRXQVQuery update_qry;
    // The updates must run on the connection the batch transaction is opened on, or they would
    // fall outside it.
    update_qry.SetConnection(cust_qry.Connection());
    update_qry.SQL.SetText(u"update ZU_SUP_CUS set CST_XMT_STATUS = 0, DEBIT_SHIPING_DOCUMENTS = :DEBIT "
                           "where SUPPLIER_CUSTOMER_CODE = :CU"_s);
    TBatch_Transaction batch(*cust_qry.Connection());
    try {
        for (cust_qry.First(); !cust_qry.Eof(); cust_qry.Next()) {
            const int cust = Field_Int(cust_qry, u"SUPPLIER_CUSTOMER_CODE"_s);
            const bool internal = Trim_Both(Field_Text(cust_qry, u"INTERNAL_EXTERNAL"_s)) == u"T"_s;
            const std::optional<double> total =
                Customer_Open_Total(cust, Field_Int(cust_qry, u"FACTORY_BRANCH_RELATION"_s), internal);
            // Customers without a total and those that moved by 1 or less are skipped, so small
            // rounding differences do not mark them for sending again.
            if (!total || std::fabs(*total - Field_Float(cust_qry, u"DEBIT_SHIPING_DOCUMENTS"_s)) <= 1) continue;
            batch.Next_Row();
            update_qry.ParamByName(u"DEBIT"_s).SetAsFloat(Round_Amount(u"R"_s, *total, 0.01));
            update_qry.ParamByName(u"CU"_s).SetAsInteger(cust);
            update_qry.ExecSQL();
        }
    } catch (...) {
        // The batch is closed first and the same exception then goes on, so the caller still
        // learns that the run broke off.
        batch.Commit_Before_Error();
        throw;
    }
    batch.Commit();
    // True says that customers were found, not that a debit was changed.
    return true;
}
