#include "server/dispatch/load_assignment.h"

#include "server/dispatch/active_orders.h"
#include "server/dispatch/ship_dock_run.h"
#include "server/host/wolk_main.h"
#include "server/trucks/status_schedule.h"
#include "server/trucks/truck_routines.h"
#include "server/trucks/truck_status.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/log/log_files.h"
#include "foundation/money/round_amount.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/date_time.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double Minute = 1.0 / 1440;
constexpr int Block_Rows = 200;
constexpr double Due_Ahead = 5 * Minute;
constexpr double Plant_Pending_Ahead = 0.01;  // days
constexpr double Free_Window = 10 * Minute;
constexpr int Err_Order_Quantity = 211401;

// A free truck of the dispatcher (status 0) with what a load request takes of it.
struct TFree_Truck {
    int truck_id = 0;
    int serial = 0;
    int plant = 0;
    int order_plant = 0;
    int order_number = 0;
    int transporter = 0;
    int driver_code = 0;
    QString driver_name;
    QString truck_no;
    double net_qnt = 0;
    TDateTime last_return = 0;
    bool requested = false;  // given a load request in this run
};

// Reads a list in blocks of Block_Rows: select_rest is the statement after SELECT, with
// "%1" where the condition after the last row read goes ("1 = 1" for the first block).
// bind sets the statement's own parameters and, after the first block, those of the
// condition; read takes one row and returns false to stop.
void Read_In_Blocks(const QString& select_rest, const QString& after_last,
                    const std::function<void(TDRXQVQuery&, bool)>& bind,
                    const std::function<void(const TDRXQVQuery&)>& read)
{
    const TSql_Dialect& dialect = Main_Connection().Dialect();
    TDRXQVQuery q;
    bool first = true;
    for (;;) {
        q.SQL.SetText(dialect.Select_First(Block_Rows, select_rest.arg(first ? u"1 = 1"_s : after_last)));
        bind(q, !first);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) read(q);
        if (q.RecordCount() < Block_Rows) return;
        first = false;
    }
}

// Free trucks of the dispatcher, the truck back longest first.
std::vector<TFree_Truck> Read_Free_Trucks(int dispatcher)
{
    std::vector<TFree_Truck> trucks;
    Read_In_Blocks(
        u"TWP_TRUCK_ID, TWP_SERIAL, TWP_PLANT, TWP_ORDER_PLANT, TWP_ORDER_NUMBER, TWP_TRANSPORTER, "
        "TWP_DRIVER_CODE, TWP_DRIVER_NAME, TRU_NO, TRU_NET_QNT, COALESCE(TWP_LAST_RETURN, 0) AS LAST_RETURN "
        "from ZU_TRC_WORK_PLAN join ZU_TRUCKS on TRU_ID = TWP_TRUCK_ID "
        "where TWP_STATUS = 0 and TWP_DISPATCHER = :DISP and (%1) "
        "order by COALESCE(TWP_LAST_RETURN, 0), TWP_TRUCK_ID, TWP_SERIAL"_s,
        u"COALESCE(TWP_LAST_RETURN, 0) > :LR1 or (COALESCE(TWP_LAST_RETURN, 0) = :LR2 and "
        "(TWP_TRUCK_ID > :TR1 or (TWP_TRUCK_ID = :TR2 and TWP_SERIAL > :SER)))"_s,
        [&](TDRXQVQuery& q, bool after) {
            q.ParamByName(u"DISP"_s).SetAsInteger(dispatcher);
            if (!after) return;
            const TFree_Truck& last = trucks.back();
            q.ParamByName(u"LR1"_s).SetAsDateTime(last.last_return);
            q.ParamByName(u"LR2"_s).SetAsDateTime(last.last_return);
            q.ParamByName(u"TR1"_s).SetAsInteger(last.truck_id);
            q.ParamByName(u"TR2"_s).SetAsInteger(last.truck_id);
            q.ParamByName(u"SER"_s).SetAsInteger(last.serial);
        },
        [&](const TDRXQVQuery& q) {
            TFree_Truck t;
            t.truck_id = Field_Int(q, u"TWP_TRUCK_ID"_s);
            t.serial = Field_Int(q, u"TWP_SERIAL"_s);
            t.plant = Field_Int(q, u"TWP_PLANT"_s);
            t.order_plant = Field_Int(q, u"TWP_ORDER_PLANT"_s);
            t.order_number = Field_Int(q, u"TWP_ORDER_NUMBER"_s);
            t.transporter = Field_Int(q, u"TWP_TRANSPORTER"_s);
            t.driver_code = Field_Int(q, u"TWP_DRIVER_CODE"_s);
            t.driver_name = Field_Text(q, u"TWP_DRIVER_NAME"_s);
            t.truck_no = Field_Text(q, u"TRU_NO"_s);
            t.net_qnt = Field_Float(q, u"TRU_NET_QNT"_s);
            t.last_return = q.FieldByName(u"LAST_RETURN"_s).AsDateTime();
            trucks.push_back(std::move(t));
        });
    return trucks;
}

// Active orders of the dispatcher due within five minutes, by calculated priority, neither
// withdrawn nor of an order that is no longer active (an order withdrawn in this run keeps
// its row until the exchange job deletes it). The list is read whole before any request
// moves an active order on.
std::vector<TDue_Order> Read_Due_Orders(int dispatcher, TDateTime now)
{
    std::vector<TDue_Order> orders;
    Read_In_Blocks(
        u"ACO_PLANT, ACO_NUMBER, ACO_REQ_PLANT, ACO_REQ_DATE, ACO_NEXT_SUPP_REQ, "
        "COALESCE(ACO_CALC_PRIORITY, 0) AS CALC_PRIORITY, COR_PLANT, COR_NUMBER, COR_AUTO_DISPATCH_MODE, "
        "COR_CURR_QNT, COR_QNT, COR_QNT_SUPP, COR_PROD_QTY, COR_ITEM, COR_PROD_ITEM, COR_CUST_CODE, "
        "COR_WALKIN_BRANCH, COR_SITE, COR_DESTINATION, COR_REQ_PLANT, COR_EXTRA_FACTOR, COR_ELEMENT, "
        "COR_ADD_WATER_ON_SITE, COR_TRIM_WATER, COR_PROD_TRIM_WATER_RATIO, COR_FREQ, COR_PRIORITY "
        "from ZU_ACTIVE_ORDER join ZU_ORDERS on COR_PLANT = ACO_PLANT and COR_NUMBER = ACO_NUMBER "
        "where ACO_DISPATCHER = :DISP and ACO_NEXT_SUPP_REQ < :DUE and COALESCE(ACO_ACTIVE, '') <> :WITHDRAWN "
        "and COR_ACTIVE = :ACTIVE and (%1) "
        "order by COALESCE(ACO_CALC_PRIORITY, 0), ACO_PLANT, ACO_NUMBER"_s,
        u"COALESCE(ACO_CALC_PRIORITY, 0) > :PR1 or (COALESCE(ACO_CALC_PRIORITY, 0) = :PR2 and "
        "(ACO_PLANT > :PL1 or (ACO_PLANT = :PL2 and ACO_NUMBER > :NO)))"_s,
        [&](TDRXQVQuery& q, bool after) {
            q.ParamByName(u"DISP"_s).SetAsInteger(dispatcher);
            q.ParamByName(u"DUE"_s).SetAsDateTime(now + Due_Ahead);
            q.ParamByName(u"WITHDRAWN"_s).SetAsString(QString(QChar::fromLatin1(Aco_Withdrawn)));
            q.ParamByName(u"ACTIVE"_s).SetAsString(u"T"_s);
            if (!after) return;
            const TDue_Order& last = orders.back();
            q.ParamByName(u"PR1"_s).SetAsInteger(last.aco_calc_priority);
            q.ParamByName(u"PR2"_s).SetAsInteger(last.aco_calc_priority);
            q.ParamByName(u"PL1"_s).SetAsInteger(last.aco_plant);
            q.ParamByName(u"PL2"_s).SetAsInteger(last.aco_plant);
            q.ParamByName(u"NO"_s).SetAsInteger(last.aco_number);
        },
        [&](const TDRXQVQuery& q) {
            TDue_Order o;
            o.aco_plant = Field_Int(q, u"ACO_PLANT"_s);
            o.aco_number = Field_Int(q, u"ACO_NUMBER"_s);
            o.aco_req_plant = Field_Int(q, u"ACO_REQ_PLANT"_s);
            o.aco_req_date = q.FieldByName(u"ACO_REQ_DATE"_s).AsDateTime();
            o.aco_next_supp_req = q.FieldByName(u"ACO_NEXT_SUPP_REQ"_s).AsDateTime();
            o.aco_calc_priority = Field_Int(q, u"CALC_PRIORITY"_s);
            o.cor_plant = Field_Int(q, u"COR_PLANT"_s);
            o.cor_number = Field_Int(q, u"COR_NUMBER"_s);
            o.cor_auto_dispatch_mode = Field_Text(q, u"COR_AUTO_DISPATCH_MODE"_s);
            o.cor_curr_qnt = Field_Float(q, u"COR_CURR_QNT"_s);
            o.cor_qnt = Field_Float(q, u"COR_QNT"_s);
            o.cor_qnt_supp = Field_Float(q, u"COR_QNT_SUPP"_s);
            o.cor_prod_qty = Field_Float(q, u"COR_PROD_QTY"_s);
            o.cor_item = Field_Text(q, u"COR_ITEM"_s);
            o.cor_prod_item = Field_Text(q, u"COR_PROD_ITEM"_s);
            o.cor_cust_code = Field_Int(q, u"COR_CUST_CODE"_s);
            o.cor_walkin_branch = Field_Int(q, u"COR_WALKIN_BRANCH"_s);
            o.cor_site = Field_Int(q, u"COR_SITE"_s);
            o.cor_destination = Field_Int(q, u"COR_DESTINATION"_s);
            o.cor_req_plant = Field_Int(q, u"COR_REQ_PLANT"_s);
            o.cor_extra_factor = Field_Int(q, u"COR_EXTRA_FACTOR"_s);
            o.cor_element = Field_Int(q, u"COR_ELEMENT"_s);
            o.cor_add_water_on_site = Field_Float(q, u"COR_ADD_WATER_ON_SITE"_s);
            o.cor_trim_water = Field_Float(q, u"COR_TRIM_WATER"_s);
            o.cor_prod_trim_water_ratio = Field_Float(q, u"COR_PROD_TRIM_WATER_RATIO"_s);
            o.cor_freq = Field_Int(q, u"COR_FREQ"_s);
            o.cor_priority = Field_Int(q, u"COR_PRIORITY"_s);
            orders.push_back(std::move(o));
        });
    return orders;
}

double Pending_Quantity(const QString& where, const std::function<void(TDRXQVQuery&)>& bind)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select SUM(SDT_QNT_PROD) from ZU_SHD_TEMP where SDT_STATUS = 0 and "_s + where);
    bind(q);
    q.Open();
    return q.Fields(0).AsFloat();
}

// Whether the plant can take another load: the loads pending within 14.4 minutes stay below
// a quarter of an hour's production of its batch units.
bool Plant_Has_Capacity(int plant, TDateTime now)
{
    const double pending = Pending_Quantity(u"SDT_REQ_PLANT = :PL and SDT_REQ_DATE <= :UNTIL"_s, [&](TDRXQVQuery& q) {
        q.ParamByName(u"PL"_s).SetAsInteger(plant);
        q.ParamByName(u"UNTIL"_s).SetAsDateTime(now + Plant_Pending_Ahead);
    });
    TDRXQVQuery q;
    q.SQL.SetText(u"select SUM(BTU_PROD_QNT_PER_HOUR) from ZU_BATCH_UNITS where BTU_PLANT = :PL"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.Open();
    const double capacity = static_cast<double>(Round(q.Fields(0).AsFloat())) / 4;
    return pending < capacity;
}

bool Order_Needs_Load(const TDue_Order& o)
{
    const double pending =
        Pending_Quantity(u"SDT_ORDER_PLANT = :PL and SDT_ORDER_NO = :NO"_s, [&](TDRXQVQuery& q) {
            q.ParamByName(u"PL"_s).SetAsInteger(o.cor_plant);
            q.ParamByName(u"NO"_s).SetAsInteger(o.cor_number);
        });
    return pending < o.cor_curr_qnt;
}

bool Items_Differ(const TDue_Order& o)
{
    return o.cor_item != o.cor_prod_item;
}

// An order whose order item quantity cannot be converted to production quantity.
bool Quantity_Ratio_Missing(const TDue_Order& o)
{
    return Items_Differ(o) && (o.cor_prod_qty == 0 || o.cor_qnt == 0);
}

QString Order_Text(const TDue_Order& o)
{
    return QString::number(o.cor_plant) + u"/"_s + QString::number(o.cor_number);
}

// The first stamp from the given one on that no request or request addition of the
// dispatcher holds: a run within the same tick of the stamp clock, the dispatcher's own
// requests or rows left behind may hold it already.
int Unused_Stamp(int dispatcher, int stamp)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select (select COUNT(*) from ZU_SHD_TEMP where SDT_DISPATCHER = :D1 and SDT_DATE = :S1) + "
                  "(select COUNT(*) from ZU_SHDT_ADDITION where SDAT_DISPATCHER = :D2 and SDAT_DATETIME = :S2)"_s);
    for (;; ++stamp) {
        q.ParamByName(u"D1"_s).SetAsInteger(dispatcher);
        q.ParamByName(u"S1"_s).SetAsInteger(stamp);
        q.ParamByName(u"D2"_s).SetAsInteger(dispatcher);
        q.ParamByName(u"S2"_s).SetAsInteger(stamp);
        q.Open();
        if (q.Fields(0).AsInteger() == 0) return stamp;
    }
}

// A truck requested in this run is booked by its request (due within five minutes, pending,
// physical number 0), as Truck_Is_Free would find: known without asking the database again.
bool Free_Now(const TFree_Truck& t, TDateTime now)
{
    if (t.requested && !t.truck_no.isEmpty() && t.truck_no != u"0"_s) return false;
    return Truck_Is_Free(t.truck_no, 0, 0, now + Free_Window, now);
}

bool Dedicated_To(const TFree_Truck& t, const TDue_Order& o)
{
    return t.order_plant == o.cor_plant && t.order_number == o.cor_number;
}

// Mode 'A': the first free truck in the plant, not dedicated to another order, that the
// remaining quantity fills and that may load for the order.
TFree_Truck* Choose_Any_Truck(std::vector<TFree_Truck>& trucks, const TDue_Order& o, int plant,
                                    TDateTime now, double& load_size)
{
    for (TFree_Truck& t : trucks) {
        if (t.plant != plant) continue;
        if (!Free_Now(t, now)) continue;
        if (t.order_plant != 0 && !Dedicated_To(t, o)) continue;
        if (!(static_cast<double>(Trunc(o.cor_curr_qnt + 1)) > t.net_qnt)) continue;
        load_size = Max_Load_Size(o.cor_plant, o.cor_number, t.truck_id);
        if (load_size > 0) return &t;
    }
    return nullptr;
}

// Mode 'S': the truck planned for the order's next scheduled load, else a free truck
// dedicated to the order. A planned truck that is not among the free trucks at all is not
// requested: the request's truck data (number, driver, transporter) comes from the free-truck
// rows only, so such a load falls back to a dedicated free truck like a missing plan does;
// so does a planned truck already requested in this run or booked by another request.
TFree_Truck* Choose_Scheduled_Truck(std::vector<TFree_Truck>& trucks, const TDue_Order& o, int plant,
                                          TDateTime now, double& load_size, int& requested_plant, int& return_plant)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select SLR_SCHDLD_TRUCK_ID, SLR_SCHDLD_PLANT, SLR_SCHDLD_RET_PLANT from ZU_SCHDLD_LOAD_REQ "
                  "where SLR_ORDER_PLANT = :PL and SLR_ORDER_NUM = :NO and SLR_REC_ID >= 0 order by SLR_REC_ID"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(o.cor_plant);
    q.ParamByName(u"NO"_s).SetAsInteger(o.cor_number);
    q.Open();
    if (!q.IsEmpty()) {
        const int planned = Field_Int(q, u"SLR_SCHDLD_TRUCK_ID"_s);
        requested_plant = Field_Int(q, u"SLR_SCHDLD_PLANT"_s);
        return_plant = Field_Int(q, u"SLR_SCHDLD_RET_PLANT"_s);
        for (TFree_Truck& t : trucks) {
            if (t.truck_id != planned || t.plant != plant) continue;
            // Booked in this run (whatever its number) or elsewhere: the planned truck is passed over.
            if (t.requested || !Free_Now(t, now)) break;
            load_size = Max_Load_Size(o.cor_plant, o.cor_number, t.truck_id);
            return &t;
        }
    }
    for (TFree_Truck& t : trucks) {
        if (t.plant != plant || !Dedicated_To(t, o) || !Free_Now(t, now)) continue;
        load_size = Max_Load_Size(o.cor_plant, o.cor_number, t.truck_id);
        return &t;
    }
    return nullptr;
}

// Production quantity Q and order-item quantity q of a load of the given size.
void Request_Quantities(const TDue_Order& o, double load_size, double& qnt, double& qnt_prod)
{
    qnt_prod = std::min(load_size, o.cor_curr_qnt);
    if (!Items_Differ(o)) {
        qnt = qnt_prod;
        return;
    }
    if (Quantity_Ratio_Missing(o))
        throw EDrxError(u"Order "_s + Order_Text(o) + u": no quantity of its item or of its production item"_s);
    qnt = Round_Amount(u"D"_s, o.cor_qnt * qnt_prod / o.cor_prod_qty, 0.25);
    qnt_prod = Round_Amount(u"R"_s, o.cor_prod_qty * qnt / o.cor_qnt, 0.01);
}

void Insert_Request_Additions(int dispatcher, int stamp, const TDue_Order& o)
{
    TDRXQVQuery additions;
    additions.SQL.SetText(u"select CORA_CODE, CORA_ITEM, CORA_QNT, CORA_EXPLAIN from ZU_ORD_ADDITION "
                          "where CORA_PLANT = :PL and CORA_NUMBER = :NO"_s);
    additions.ParamByName(u"PL"_s).SetAsInteger(o.cor_plant);
    additions.ParamByName(u"NO"_s).SetAsInteger(o.cor_number);
    additions.Open();
    TDRXQVQuery ins;
    ins.SQL.SetText(u"insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_TYPE, SDAT_CODE, SDAT_ITEM, "
                    "SDAT_QNT, SDAT_AMMOUNT, SDAT_EXPLAIN, SDAT_MANUAL) "
                    "values (:DISP, :STAMP, :TYPE, :CODE, :ITEM, :QNT, 0, :EXPL, 0)"_s);
    for (additions.First(); !additions.Eof(); additions.Next()) {
        ins.ParamByName(u"DISP"_s).SetAsInteger(dispatcher);
        ins.ParamByName(u"STAMP"_s).SetAsInteger(stamp);
        ins.ParamByName(u"TYPE"_s).SetAsString(u"C"_s);
        ins.ParamByName(u"CODE"_s).SetAsInteger(Field_Int(additions, u"CORA_CODE"_s));
        ins.ParamByName(u"ITEM"_s).SetAsString(Field_Text(additions, u"CORA_ITEM"_s));
        ins.ParamByName(u"QNT"_s).SetAsFloat(Field_Float(additions, u"CORA_QNT"_s));
        ins.ParamByName(u"EXPL"_s).SetAsString(Field_Text(additions, u"CORA_EXPLAIN"_s));
        ins.ExecSQL();
    }
}

// The columns of a load request with their bound values, in the order of the insert.
class TRequest_Row {
public:
    void Field_Int(const char* column, int v) { Add(column, [v](TDRXDBParam& p) { p.SetAsInteger(v); }); }
    void Field_Float(const char* column, double v) { Add(column, [v](TDRXDBParam& p) { p.SetAsFloat(v); }); }
    void Text(const char* column, const QString& v) { Add(column, [v](TDRXDBParam& p) { p.SetAsString(v); }); }
    void Time(const char* column, TDateTime v) { Add(column, [v](TDRXDBParam& p) { p.SetAsDateTime(v); }); }

    void Insert() const
    {
        QStringList names, params;
        for (const TColumn& c : columns_) {
            names << QString::fromLatin1(c.name);
            params << u":"_s + QString::fromLatin1(c.name);
        }
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_SHD_TEMP ("_s + names.join(u", "_s) + u") values ("_s + params.join(u", "_s) +
                      u")"_s);
        for (const TColumn& c : columns_) {
            TDRXDBParam& p = q.ParamByName(QString::fromLatin1(c.name));
            c.bind(p);
        }
        q.ExecSQL();
    }

private:
    struct TColumn {
        const char* name;
        std::function<void(TDRXDBParam&)> bind;
    };
    void Add(const char* column, std::function<void(TDRXDBParam&)> bind) { columns_.push_back({column, std::move(bind)}); }
    std::vector<TColumn> columns_;
};

}  // namespace

void Create_Temp_Ticket(int dispatcher, int truck, int driver_code, int transporter, int requested_plant,
                        int return_plant, int stamp, double load_size, const QString& truck_no,
                        const QString& driver_name, TDateTime next_supply, TDateTime required_arrival,
                        const TDue_Order& o)
{
    const TDateTime now = Now();
    if (stamp == 0) stamp = Unused_Stamp(dispatcher, Time_Stamp_Number(1000000, now));

    double qnt = 0, qnt_prod = 0;
    Request_Quantities(o, load_size, qnt, qnt_prod);

    int batch_part = 0, load_part = 0;
    const int load_seconds = Get_Load_Time(0, o.cor_req_plant, 0, batch_part, load_part, qnt_prod);
    const TDateTime leave_plant = next_supply + (load_seconds + Get_Clean_Time(truck, o.cor_req_plant)) / Secs_Per_Day;
    const TDateTime t0 = required_arrival;
    const TDateTime t1 = t0 + Get_Pouring_Time(truck, o.cor_plant, o.cor_number, qnt_prod) / Secs_Per_Day;
    const TDateTime t2 = t1 + Get_Washout_Time(truck, o.cor_plant, o.cor_number, o.cor_destination, o.cor_site,
                                               o.cor_walkin_branch, o.cor_cust_code) /
                                  Secs_Per_Day;
    const TDateTime t3 = t2 + Get_Trip_Minutes(truck, o.cor_req_plant, true, t2, o.cor_destination, o.cor_site,
                                               o.cor_walkin_branch, o.cor_cust_code, o.cor_number, o.cor_plant) /
                                  1440.0;

    TRequest_Row r;
    r.Field_Int("SDT_DISPATCHER", dispatcher);
    r.Field_Int("SDT_DATE", stamp);
    r.Field_Int("SDT_REQ_PLANT", requested_plant);
    r.Field_Int("SDT_REQ_BATCH_TERMINAL", 0);
    r.Field_Int("SDT_SHD_PLANT", 0);
    r.Field_Int("SDT_SHD_NUM", 0);
    r.Text("SDT_SHD_CREATED", u"T"_s);
    r.Time("SDT_REQ_DATE", next_supply);
    r.Field_Int("SDT_WALKIN_CUST_BR", o.cor_walkin_branch);
    r.Field_Int("SDT_CUST_CODE", o.cor_cust_code);
    r.Field_Int("SDT_SITE", o.cor_site);
    r.Field_Int("SDT_DEST_NUM", o.cor_destination);
    r.Field_Int("SDT_CONTRACT", 0);
    r.Field_Int("SDT_ORDER_PLANT", o.cor_plant);
    r.Field_Int("SDT_ORDER_NO", o.cor_number);
    r.Field_Float("SDT_ORDER_SUPP_QNT", o.cor_qnt_supp);
    r.Text("SDT_ITEM", o.cor_item);
    r.Text("SDT_ITEM_PROD", o.cor_prod_item);
    r.Field_Float("SDT_QNT", qnt);
    r.Field_Float("SDT_QNT_PROD", qnt_prod);
    r.Field_Int("SDT_EXTRA_FACTOR", o.cor_extra_factor);
    r.Time("SDT_START_PROD", 0);
    r.Time("SDT_END_PROD", 0);
    r.Text("SDT_TRUCK_NO", truck_no);
    r.Field_Int("SDT_TRUCK_ID", truck);
    r.Field_Int("SDT_DRIVER_CODE", driver_code);
    r.Text("SDT_DRIVER_NAME", driver_name);
    r.Field_Int("SDT_TRANSPORTER", transporter);
    r.Field_Int("SDT_ELEMENT", o.cor_element);
    r.Field_Float("SDT_TARA_WGT", 0);
    r.Field_Float("SDT_TOTAL_WGT", 0);
    r.Field_Int("SDT_DISP_EMP_CODE", -dispatcher);
    r.Field_Int("SDT_BATCHER", 0);
    r.Field_Int("SDT_STATUS", 0);
    r.Text("SDT_TRANSPORT", u"T"_s);
    r.Field_Int("SDT_BATCH_BOOK", 0);
    r.Field_Int("SDT_EXTERNAL_SUPP", 0);
    r.Field_Int("SDT_RET_SHD_PLANT", 0);
    r.Field_Int("SDT_RET_SHD_NO", 0);
    r.Field_Float("SDT_RET_QNT", 0.0);
    r.Field_Float("SDT_ADD_WATER_ON_SITE", o.cor_add_water_on_site);
    r.Field_Float("SDT_TRIM_WATER", o.cor_trim_water);
    r.Field_Float("SDT_PROD_TRIM_WATER_RATIO", o.cor_prod_trim_water_ratio);
    r.Field_Int("SDT_RET_PLANT_NUM", return_plant);
    r.Text("SDT_REMARK", QString());
    r.Time("SDT_SCHDLD_LEAVE_PLANT", leave_plant);
    r.Time("SDT_SCHDLD_ON_SITE", t0);
    r.Time("SDT_SCHDLD_START_POUR", t0);
    r.Time("SDT_SCHDLD_END_POUR", t1);
    r.Time("SDT_SCHDLD_LEAVE_SITE", t2);
    r.Time("SDT_SCHDLD_RETURN", t3);

    // The request, its additions and the move of its active order belong together.
    TScoped_Transaction tx(Main_Connection());
    r.Insert();
    Insert_Request_Additions(dispatcher, stamp, o);
    if (o.cor_freq > 0) {
        TDateTime next_arrival = 0, next_supp = 0;
        int next_plant = 0;
        Shift_Scheduled_Loads(o.cor_plant, o.cor_number, o.cor_req_plant, o.aco_req_plant, o.cor_cust_code,
                              o.cor_walkin_branch, o.cor_site, o.cor_destination, truck, qnt_prod, o.cor_freq, false,
                              false, 0, o.aco_next_supp_req, next_arrival, next_supp, next_plant);
        TDRXQVQuery q;
        q.SQL.SetText(u"update ZU_ACTIVE_ORDER set ACO_REQ_DATE = :ARR, ACO_NEXT_SUPP_REQ = :SUPP, ACO_LAST_SUPP = :NOW, "
                      "ACO_CALC_PRIORITY = :PRIO, ACO_REQ_PLANT = :RP where ACO_PLANT = :PL and ACO_NUMBER = :NO"_s);
        q.ParamByName(u"ARR"_s).SetAsDateTime(next_arrival);
        q.ParamByName(u"SUPP"_s).SetAsDateTime(next_supp);
        q.ParamByName(u"NOW"_s).SetAsDateTime(now);
        q.ParamByName(u"PRIO"_s).SetAsInteger(Calc_Order_Priority(o.cor_priority, next_supp));
        q.ParamByName(u"RP"_s).SetAsInteger(next_plant);
        q.ParamByName(u"PL"_s).SetAsInteger(o.cor_plant);
        q.ParamByName(u"NO"_s).SetAsInteger(o.cor_number);
        q.ExecSQL();
    }
    tx.Commit();
}

namespace {

// A request for a next supply the ticket run would remove as stale (a late plant ticket can
// move it days back) would be removed and written again on every cycle: the order's next
// supply moves to now, its required arrival by as much, and the request goes from there.
TDue_Order Request_Not_Stale(const TDue_Order& o, TDateTime now)
{
    if (o.aco_next_supp_req >= now - Temp_Ticket_Stale_Age + Due_Ahead) return o;
    TDue_Order moved = o;
    moved.aco_next_supp_req = now;
    moved.aco_req_date = o.aco_req_date + (now - o.aco_next_supp_req);
    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_ACTIVE_ORDER set ACO_NEXT_SUPP_REQ = :SUPP, ACO_REQ_DATE = :ARR, ACO_CALC_PRIORITY = :PRIO "
                  "where ACO_PLANT = :PL and ACO_NUMBER = :NO"_s);
    q.ParamByName(u"SUPP"_s).SetAsDateTime(moved.aco_next_supp_req);
    q.ParamByName(u"ARR"_s).SetAsDateTime(moved.aco_req_date);
    q.ParamByName(u"PRIO"_s).SetAsInteger(Calc_Order_Priority(o.cor_priority, moved.aco_next_supp_req));
    q.ParamByName(u"PL"_s).SetAsInteger(o.aco_plant);
    q.ParamByName(u"NO"_s).SetAsInteger(o.aco_number);
    q.ExecSQL();
    Write_Log(u"Auto_Assign_Loads: order "_s + Order_Text(o) + u" next supply "_s + Date_Time_To_Str(o.aco_next_supp_req) +
              u" too old for a load request, moved to "_s + Date_Time_To_Str(moved.aco_next_supp_req));
    return moved;
}

}  // namespace

void Auto_Assign_Loads(int dispatcher)
{
    TRead_Scope look(Main_Connection());
    Auto_Assign_Loads(dispatcher, look);
}

void Auto_Assign_Loads(int dispatcher, TRead_Scope& look)
{
    const TDateTime now = Now();
    int stamp = Time_Stamp_Number(1000000, now);

    // Both lists are read before any write, so either may come first: the due orders, which an
    // idle dispatcher has none of.
    const std::vector<TDue_Order> orders = Read_Due_Orders(dispatcher, now);
    if (orders.empty()) return;
    std::vector<TFree_Truck> trucks = Read_Free_Trucks(dispatcher);
    if (trucks.empty()) return;

    for (const TDue_Order& o : orders) {
        const QString mode = o.cor_auto_dispatch_mode.toUpper();
        if (mode != u"A"_s && mode != u"S"_s) continue;
        if (o.cor_curr_qnt <= 0) continue;
        // Such an order cannot be split into loads: it is reported and left to the dispatcher,
        // and the orders after it are still served.
        if (Quantity_Ratio_Missing(o)) {
            Write_Err_Log(u"Auto_Assign_Loads: order "_s + Order_Text(o) + u" skipped: COR_QNT="_s +
                              Float_To_Str(o.cor_qnt) + u", COR_PROD_QTY="_s + Float_To_Str(o.cor_prod_qty),
                          Err_Order_Quantity);
            continue;
        }
        const int plant = o.aco_req_plant;
        if (!Plant_Has_Capacity(plant, now)) continue;
        if (!Order_Needs_Load(o)) continue;

        int requested_plant = 0, return_plant = 0;
        double load_size = 0;
        TFree_Truck* truck =
            mode == u"A"_s ? Choose_Any_Truck(trucks, o, plant, now, load_size)
                           : Choose_Scheduled_Truck(trucks, o, plant, now, load_size, requested_plant, return_plant);
        if (!truck) continue;
        if (requested_plant == 0) requested_plant = o.aco_req_plant;
        if (return_plant == 0) return_plant = o.aco_req_plant;

        look.End();
        const TDue_Order due = Request_Not_Stale(o, now);
        stamp = Unused_Stamp(dispatcher, stamp);
        Create_Temp_Ticket(dispatcher, truck->truck_id, truck->driver_code, truck->transporter, requested_plant,
                           return_plant, stamp, load_size, truck->truck_no, truck->driver_name, due.aco_next_supp_req,
                           due.aco_req_date, due);
        Write_Log(u"Auto_Assign_Loads: load request "_s + QString::number(stamp) + u" for order "_s + Order_Text(o) +
                  u", truck "_s + truck->truck_no);
        truck->requested = true;
        ++stamp;
    }
}

void Advance_Overdue_Trucks(int dispatcher)
{
    TRead_Scope look(Main_Connection());
    Advance_Overdue_Trucks(dispatcher, look);
}

void Advance_Overdue_Trucks(int dispatcher, TRead_Scope& look)
{
    if (Truck_Tracking_Mode < 1) return;
    const TDateTime now = Now();
    TDRXQVQuery q;
    q.SQL.SetText(u"select TWP_TRUCK_ID, TWP_GPS_CODE from ZU_TRC_WORK_PLAN join ZU_TRUCKS on TRU_ID = TWP_TRUCK_ID "
                  "where TWP_DISPATCHER = :DISP and TWP_SERIAL = 0 and TWP_STATUS between 1 and 99 "
                  "and TWP_NEXT_STATUS_TIME < :NOW order by TWP_TRUCK_ID"_s);
    q.ParamByName(u"DISP"_s).SetAsInteger(dispatcher);
    q.ParamByName(u"NOW"_s).SetAsDateTime(now);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // Under mode 2 the tracking server reports the trucks that have a GPS code.
        if (Truck_Tracking_Mode != 1 && Field_Int(q, u"TWP_GPS_CODE"_s) != 0) continue;
        look.End();
        Update_Truck_Status(Field_Int(q, u"TWP_TRUCK_ID"_s), 0, -1, -1, now, Simulation_Mode);
    }
}
