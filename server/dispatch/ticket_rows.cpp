/*
 * Writes the database rows of a delivery ticket from a temporary ticket. The main row comes from
 * Build_Ship_Dock, which settles quantity, tare, fixed prices and status first and lets a failed
 * insert reach the caller. The batch rows, driver name and additions are secondary: their
 * statements go through Exec_Ignoring_Failure, so a failure there leaves the main row standing. No
 * transaction is opened or committed here; that belongs to the caller.
 */
#include "ticket_rows.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/money/round_amount.h"
#include "foundation/util/app_info.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/params/unit_ratio.h"
#include "server/trucks/truck_routines.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int Closed_Ticket_Code = 180228;
constexpr int Status_Released = 10000;

// Column values of one insert, each bound by its class under the column's own name.
class TInsert_Values {
public:
    // Each setter keeps its own copy of the value inside the stored function, which runs only in
    // Prepare, so the caller's variable need not live that long.
    void Int(const QString& column, int v) { Add(column, [v](TDRXDBParam& p) { p.SetAsInteger(v); }); }
    void Float(const QString& column, double v) { Add(column, [v](TDRXDBParam& p) { p.SetAsFloat(v); }); }
    void Text(const QString& column, const QString& v) { Add(column, [v](TDRXDBParam& p) { p.SetAsString(v); }); }
    void Date(const QString& column, TDateTime v) { Add(column, [v](TDRXDBParam& p) { p.SetAsDateTime(v); }); }

    int Count() const { return int(columns_.size()); }

    // Builds the statement from one column list, so names and parameters cannot drift apart:
    // columns A and B give "(A, B) values (:A, :B)". Call it after the last value is added, and
    // add each column once. Table and column names go into the text as they are, so pass fixed
    // names only; the values are bound.
    void Prepare(TDRXQVQuery& q, const QString& table) const
    {
        QStringList params;
        for (const QString& c : columns_) params << u":"_s + c;
        q.SQL.SetText(u"insert into "_s + table + u" ("_s + columns_.join(u", "_s) + u") values ("_s +
                      params.join(u", "_s) + u")"_s);
        // Binding follows SetText because the parameters are looked up by the names in that text.
        for (int i = 0; i < Count(); ++i) binds_[i](q.ParamByName(columns_[i]));
    }

private:
    // The only place that grows the two lists, and it grows both, so index i means the same column
    // in each.
    void Add(const QString& column, std::function<void(TDRXDBParam&)> bind)
    {
        columns_ << column;
        binds_.push_back(std::move(bind));
    }

    QStringList columns_;
    std::vector<std::function<void(TDRXDBParam&)>> binds_;
};

// Runs a statement whose failure the ticket run ignores.
void Exec_Ignoring_Failure(TDRXQVQuery& q)
{
    // Only EDrxError and types derived from it are swallowed; any other exception still reaches
    // the caller.
    try {
        q.ExecSQL();
    } catch (const EDrxError&) {
        // an existing row or a missing one leaves the run going on with its next step
    }
}

// Hundredths of a fixed price by the money rule; beyond 32 bits the run fails.
int Fixed_Price_Hundredths(double amount)
{
    // The range is checked in 64 bits before narrowing, so a large price raises an error instead
    // of wrapping. The largest amount that passes is 21474836.47, stored as 2147483647.
    const int64_t h = Amount_To_Hundredths(amount);
    if (h > std::numeric_limits<int>::max() || h < std::numeric_limits<int>::min())
        throw EDrxError(u"Fixed price out of range: "_s + Float_To_Str(amount));
    return int(h);
}

QString Flag(bool on)
{
    return on ? u"T"_s : u"F"_s;
}

}  // namespace

// Returns the unrounded quantity and hands back the tare that belongs with it. An item that is not
// weighed takes the ticket's own quantity, and its tare is passed on as recorded, even when it is
// 0.
double Ticket_Quantity(const TTemp_Ticket& t, const TTicket_Item& item, int& tare)
{
    tare = t.SDT_TARA_WGT;
    if (!item.Weighed) return t.SDT_QNT;
    // A tare of 0 counts as not recorded, so it is looked up by truck and trailer. The other three
    // results of the lookup are not used.
    if (tare == 0) {
        TDateTime next_tare = 0;
        int max_weight = 0;
        int tare_freq = 0;
        tare = Get_Truck_Tare(t.SDT_TRUCK_NO, t.SDT_TRAILER_NO, next_tare, max_weight, tare_freq);
    }
    const double net = double(t.SDT_TOTAL_WGT) - double(tare);
    // The default of -1 marks a missing setting, which makes any negative code select the plain
    // division by 1000 below. A total of 24000 with a tare of 9000 then gives 15.0.
    const int scale_unit = Get_Ini_Int(u"CONCRETE"_s, u"SCALE_UOM_CODE"_s, -1, true);
    if (scale_unit < 0) return net / 1000.0;
    int64_t numerator = 1;
    int64_t denominator = 1;
    // With a scale unit set, the net weight is converted to the item's own unit; only the returned
    // ratio is used, not the numerator and denominator.
    return net * Calc_Unit_Ratio(scale_unit, item.ITM_UNIT_CODE, numerator, denominator);
}

// Gives 9 unless both transporter and truck id are above 0. With both present it gives 1 when
// SDT_STATUS is 10000 or SDT_EXTERNAL_SUPP is above 0, otherwise 0. Transporter 5 with truck 12
// and status 10000 gives 1; the same ticket with truck 0 gives 9.
int Initial_Ship_Dock_Status(const TTemp_Ticket& t)
{
    if (t.SDT_TRANSPORTER > 0 && t.SDT_TRUCK_ID > 0)
        return t.SDT_STATUS == Status_Released || t.SDT_EXTERNAL_SUPP > 0 ? 1 : 0;
    return 9;
}

// Asks the same function that sets SHD_STATUS, so the log line appears exactly for tickets whose
// row gets status 9. It writes to the log only and changes no row.
void Write_Closed_Ticket_Line(const TTemp_Ticket& t)
{
    if (Initial_Ship_Dock_Status(t) != 9) return;
    Write_Err_Log(Application_Title() + u": SHIP DOCK "_s + QString::number(t.SDT_SHD_NUM) +
                      u" CLOSED: TRANSPORTER="_s + QString::number(t.SDT_TRANSPORTER) + u", TRUCK="_s +
                      QString::number(t.SDT_TRUCK_ID),
                  Closed_Ticket_Code);
}

// Inserts the ticket row and returns the quantity before rounding, while the row itself holds it
// rounded to 0.01. prev_loads and supplied describe what came before this load and must not
// include it.
double Build_Ship_Dock(const TTemp_Ticket& t, const TTicket_Item& item, int prev_loads, double supplied,
                       double expected_secs)
{
    int tare = 0;
    const double q = Ticket_Quantity(t, item, tare);
    // Only an exact "T" switches a fixed price on; any other value is stored as "F".
    const bool fixed_price = t.SDT_FIXED_PRICE == u"T"_s;
    const bool fixed_trans = t.SDT_FIXED_TRANS_PRICE == u"T"_s;
    // With a fixed price, SDT_TRIM_WATER carries the price per unit and is multiplied by the
    // unrounded quantity: 3.5 times 10 is stored as 3500. SDT_ADD_WATER_ON_SITE carries the
    // transport price, taken whole and not multiplied. Both are worked out before the insert, so
    // an amount out of range throws before the row is written.
    const int item_price = fixed_price ? Fixed_Price_Hundredths(t.SDT_TRIM_WATER * q) : 0;
    const int trans_price = fixed_trans ? Fixed_Price_Hundredths(t.SDT_ADD_WATER_ON_SITE) : 0;
    const int status = Initial_Ship_Dock_Status(t);
    // Read once, so the ticket date and the expected return are counted from the same moment.
    const TDateTime now = Now();

    TInsert_Values v;
    v.Int(u"SHD_PLANT"_s, t.SDT_SHD_PLANT);
    v.Int(u"SHD_NUMBER"_s, t.SDT_SHD_NUM);
    // A ticket with a nonzero SDT_EXTERNAL_SUPP keeps its requested date; the others are dated at
    // the time of the run.
    v.Date(u"SHD_DATE"_s, t.SDT_EXTERNAL_SUPP == 0 ? now : t.SDT_REQ_DATE);
    v.Int(u"SHD_PHIS_PLANT"_s, t.SDT_REQ_PLANT);
    v.Int(u"SHD_PHYSICAL_NUM"_s, t.SDT_PHYSICAL_NUM);
    v.Int(u"SHD_WALKIN_CUST_BR"_s, t.SDT_WALKIN_CUST_BR);
    v.Int(u"SHD_CUST_CODE"_s, t.SDT_CUST_CODE);
    v.Int(u"SHD_CONTRACT"_s, t.SDT_CONTRACT);
    v.Int(u"SHD_SITE"_s, t.SDT_SITE);
    v.Int(u"SHD_DEST_NUM"_s, t.SDT_DEST_NUM);
    v.Int(u"SHD_ORDER_PLANT"_s, t.SDT_ORDER_PLANT);
    v.Int(u"SHD_ORDER_NO"_s, t.SDT_ORDER_NO);
    v.Float(u"SHD_ORDER_SUPP_QNT"_s, t.SDT_ORDER_SUPP_QNT);
    v.Text(u"SHD_ITEM"_s, t.SDT_ITEM);
    v.Text(u"SHD_ITEM_PROD"_s, t.SDT_ITEM_PROD);
    v.Float(u"SHD_QNT"_s, Round_Amount(u"R"_s, q, 0.01));
    v.Float(u"SHD_QNT_PROD"_s, t.SDT_QNT_PROD);
    v.Float(u"SHD_TRIM_WATER"_s, t.SDT_TRIM_WATER);
    v.Float(u"SHD_PROD_TRIM_WATER"_s, (t.SDT_TRIM_WATER + t.SDT_ADD_WATER_ON_SITE) * t.SDT_PROD_TRIM_WATER_RATIO);
    v.Float(u"SHD_WATER_ADDED_ON_SITE"_s, 0.0);
    v.Int(u"SHD_EXTRA_FACTOR"_s, t.SDT_EXTRA_FACTOR);
    v.Date(u"SHD_REQ_TIME"_s, t.SDT_REQ_DATE);
    v.Date(u"SHD_START_PROD"_s, t.SDT_START_PROD);
    v.Date(u"SHD_END_PROD"_s, t.SDT_END_PROD);
    v.Date(u"SHD_ARRIVE"_s, 0);
    v.Date(u"SHD_START_PLACING"_s, 0);
    v.Date(u"SHD_LEAVE_SITE"_s, 0);
    v.Date(u"SHD_RET_TO_PLANT"_s, 0);
    v.Int(u"SHD_RET_PLANT_NUM"_s, t.SDT_RET_PLANT_NUM);
    v.Text(u"SHD_TRUCK_NO"_s, t.SDT_TRUCK_NO);
    v.Text(u"SHD_TRAILER_NO"_s, t.SDT_TRAILER_NO);
    v.Int(u"SHD_DRIVER_CODE"_s, t.SDT_DRIVER_CODE);
    v.Int(u"SHD_TRANSPORTER"_s, t.SDT_TRANSPORTER);
    v.Text(u"SHD_TRANSPORT"_s, t.SDT_TRANSPORT);
    // Stores the tare used for the quantity, which may come from the truck lookup, so that the
    // weights in the row agree with it.
    v.Int(u"SHD_TARA_WGT"_s, tare);
    v.Int(u"SHD_TOTAL_WGT"_s, t.SDT_TOTAL_WGT);
    v.Int(u"SHD_DISPATCHER"_s, t.SDT_DISPATCHER);
    v.Int(u"SHD_DISP_EMP_CODE"_s, t.SDT_DISP_EMP_CODE);
    v.Int(u"SHD_BATCHER"_s, t.SDT_BATCHER);
    v.Int(u"SHD_PROD_UNIT"_s, t.SDT_PROD_UNIT);
    v.Int(u"SHD_STATUS"_s, status);
    v.Int(u"SHD_INVOICE_BRANCH"_s, 0);
    v.Int(u"SHD_INVOICE_NO"_s, 0);
    v.Int(u"SHD_CUST_DIST"_s, 0);
    v.Float(u"SHD_PARTIAL_TRAN_CUST"_s, 0.0);
    v.Float(u"SHD_PARTIAL_TRAN_TRNS"_s, 0.0);
    v.Int(u"SHD_TRAN_DIST"_s, 0);
    v.Int(u"SHD_CUST_WAIT_TIME"_s, 0);
    v.Int(u"SHD_TRAN_WAIT_TIME"_s, 0);
    // The sign is dropped: -7 is stored as 7.
    v.Int(u"SHD_BATCH_BOOK"_s, t.SDT_BATCH_BOOK < 0 ? -t.SDT_BATCH_BOOK : t.SDT_BATCH_BOOK);
    v.Int(u"SHD_EXTERNAL_SUPP"_s, t.SDT_EXTERNAL_SUPP);
    v.Int(u"SHD_RET_SHD_PLANT"_s, t.SDT_RET_SHD_PLANT);
    v.Int(u"SHD_RET_SHD_NO"_s, t.SDT_RET_SHD_NO);
    v.Float(u"SHD_RET_QNT"_s, t.SDT_RET_QNT);
    v.Float(u"SHD_ADD_WATER_ON_SITE"_s, t.SDT_ADD_WATER_ON_SITE);
    v.Text(u"SHD_CHANGED_DEST"_s, u"F"_s);
    v.Int(u"SHD_CANCEL_REF"_s, 0);
    v.Text(u"SHD_FIXED_PRICE"_s, Flag(fixed_price));
    v.Text(u"SHD_FIXED_TRANS_PRICE"_s, Flag(fixed_trans));
    v.Int(u"SHD_ITEM_PRICE"_s, item_price);
    v.Int(u"SHD_EXTRA_PRICE"_s, 0);
    v.Int(u"SHD_TRANS_PRICE"_s, trans_price);
    v.Int(u"SHD_WAIT_PRICE"_s, 0);
    v.Int(u"SHD_ADDITIONALS_PRICE"_s, 0);
    v.Text(u"SHD_FIXED_TRANS_COST"_s, u"F"_s);
    v.Int(u"SHD_RAW_MAT_COST"_s, 0);
    v.Int(u"SHD_TRANS_COST"_s, 0);
    v.Int(u"SHD_WAIT_COST"_s, 0);
    v.Int(u"SHD_ADDITIONALS_COST"_s, 0);
    v.Int(u"SHD_ELEMENT"_s, t.SDT_ELEMENT);
    // Counts this load too, so the first one, with prev_loads 0, gets number 1.
    v.Int(u"SHD_LOAD_NUM"_s, prev_loads + 1);
    // The running total includes this load, unrounded: 12 supplied before plus 7.5 gives 19.5.
    v.Float(u"SHD_TOTAL_QTY_SUPP"_s, supplied + q);
    v.Date(u"SHD_SCHDLD_LEAVE_PLANT"_s, t.SDT_SCHDLD_LEAVE_PLANT);
    v.Date(u"SHD_SCHDLD_ON_SITE"_s, t.SDT_SCHDLD_ON_SITE);
    v.Date(u"SHD_SCHDLD_START_POUR"_s, t.SDT_SCHDLD_START_POUR);
    v.Date(u"SHD_SCHDLD_END_POUR"_s, t.SDT_SCHDLD_END_POUR);
    v.Date(u"SHD_SCHDLD_LEAVE_SITE"_s, t.SDT_SCHDLD_LEAVE_SITE);
    v.Date(u"SHD_SCHDLD_RETURN"_s, t.SDT_SCHDLD_RETURN);
    // Date values count in days, so the seconds are divided down first: 5400 seconds add 0.0625 of
    // a day.
    v.Date(u"SHD_EXPCTD_RETURN"_s, now + expected_secs / Secs_Per_Day);
    v.Text(u"SHD_PAID"_s, u"N"_s);
    v.Float(u"SHD_AMOUNT_PAID"_s, 0.0);
    v.Int(u"SHD_FICTIVE"_s, t.SDT_FICTIVE);

    TDRXQVQuery ins;
    v.Prepare(ins, u"ZU_SHIP_DOCK"_s);
    ins.ExecSQL();
    return q;
}

// Moves rows filed under the temporary key, the negated dispatcher and date, to the ticket's real
// plant and number. Dispatcher 3 with date 500 is found as plant -3, number -500. SDT_SHD_PLANT
// and SDT_SHD_NUM must already hold their final values.
void Renumber_Ticket_Rows(const TTemp_Ticket& t)
{
    const auto renumber = [&t](const QString& table, const QString& plant_col, const QString& number_col) {
        TDRXQVQuery q;
        q.SQL.SetText(u"update "_s + table + u" set "_s + plant_col + u" = :PLANT, "_s + number_col +
                      u" = :NUM where "_s + plant_col + u" = :TMP_PLANT and "_s + number_col + u" = :TMP_NUM"_s);
        q.ParamByName(u"PLANT"_s).SetAsInteger(t.SDT_SHD_PLANT);
        q.ParamByName(u"NUM"_s).SetAsInteger(t.SDT_SHD_NUM);
        q.ParamByName(u"TMP_PLANT"_s).SetAsInteger(-t.SDT_DISPATCHER);
        q.ParamByName(u"TMP_NUM"_s).SetAsInteger(-t.SDT_DATE);
        // The two tables are updated independently: if one update fails, its rows keep the
        // temporary key and the other is still tried.
        Exec_Ignoring_Failure(q);
    };
    renumber(u"ZU_SHD_BATCH_QNT"_s, u"SBQ_PLANT"_s, u"SBQ_SHD_NUMBER"_s);
    renumber(u"ZU_SHD_PQNT"_s, u"SDQ_PLANT"_s, u"SDQ_NUMBER"_s);
}

void Insert_Driver_Row(const TTemp_Ticket& t)
{
    // The name is kept only when no driver code identifies the driver. Trimming serves the blank
    // test alone; the name is stored as typed.
    if (t.SDT_DRIVER_CODE != 0 || Trim_Right(t.SDT_DRIVER_NAME).isEmpty()) return;
    TDRXQVQuery q;
    q.SQL.SetText(u"insert into ZU_SHD_DRIVERS (SDD_PLANT, SDD_NUMBER, SDD_DRIVER_NAME) values (:PL, :NO, :NAME)"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(t.SDT_SHD_PLANT);
    q.ParamByName(u"NO"_s).SetAsInteger(t.SDT_SHD_NUM);
    q.ParamByName(u"NAME"_s).SetAsString(t.SDT_DRIVER_NAME);
    Exec_Ignoring_Failure(q);
}

// Copies the additions with SDAT_MANUAL 0 from the temporary ticket, found by dispatcher and stamp
// with their signs unchanged. It must run before those source rows are deleted.
void Insert_Additions(int dispatcher, int stamp, int plant, int number)
{
    TDRXQVQuery src;
    src.SQL.SetText(u"select SDAT_TYPE, SDAT_CODE, SDAT_ITEM, SDAT_QNT from ZU_SHDT_ADDITION "
                    "where SDAT_DISPATCHER = :DISP and SDAT_DATETIME = :STAMP and SDAT_MANUAL = 0"_s);
    src.ParamByName(u"DISP"_s).SetAsInteger(dispatcher);
    src.ParamByName(u"STAMP"_s).SetAsInteger(stamp);
    src.Open();

    TDRXQVQuery ins;
    ins.SQL.SetText(u"insert into ZU_SHD_ADDITION (SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_ITEM, SDA_QNT, "
                    "SDA_EXPLAIN) values (:PL, :NO, :TYPE, :CODE, :ITEM, :QNT, :EXPLAIN)"_s);
    // One insert statement serves all rows, so every parameter is set again on each pass. A row
    // that fails is skipped and the next one is still copied.
    for (src.First(); !src.Eof(); src.Next()) {
        ins.ParamByName(u"PL"_s).SetAsInteger(plant);
        ins.ParamByName(u"NO"_s).SetAsInteger(number);
        ins.ParamByName(u"TYPE"_s).SetAsString(src.FieldByName(u"SDAT_TYPE"_s).AsString());
        ins.ParamByName(u"CODE"_s).SetAsInteger(src.FieldByName(u"SDAT_CODE"_s).AsInteger());
        ins.ParamByName(u"ITEM"_s).SetAsString(src.FieldByName(u"SDAT_ITEM"_s).AsString());
        ins.ParamByName(u"QNT"_s).SetAsFloat(src.FieldByName(u"SDAT_QNT"_s).AsFloat());
        ins.ParamByName(u"EXPLAIN"_s).SetAsString(u""_s);
        Exec_Ignoring_Failure(ins);
    }
}
