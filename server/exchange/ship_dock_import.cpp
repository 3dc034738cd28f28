/*
 * Takes a ticket file from a plant into the database and carries its effects into the order, the
 * truck's work plan and the customer. Import_Ship_Dock_File drives it: it looks up the ticket
 * first, then imports, checks, prices and re-reads it inside one transaction. The re-read row
 * travels as a TReceived_Ticket through the follow-up steps, which run just for a ticket that was
 * not there before. Those steps rely on the imported row, because the order's totals are summed
 * from the ticket table. They hand back the plants to forward to, and the files for these are
 * written after the commit.
 */
#include "ship_dock_import.h"

#include "server/dispatch/active_orders.h"
#include "server/dispatch/dispatch_settings.h"
#include "server/dispatch/ship_dock_services.h"
#include "server/exchange/exchange_files.h"
#include "server/exchange/transfer_calls.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"
#include "server/trucks/truck_routines.h"
#include "server/trucks/truck_status.h"
#include "transfer/xml/xml_import.h"

#include "pricing/price/price_run_rows.h"

#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/transient_error.h"
#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A ticket with exactly this invoice branch counts as internal. Read_Order_Totals repeats the
// number as a literal in its SQL, so both must change together.
constexpr int Internal_Invoice_Branch = 999999999;
constexpr int Reset_Erp_Link_Code = 2012;
constexpr int Work_Plan_Insert_Code = 123;
constexpr int Missing_Order_Code = Job_Exchange;
constexpr int Tbl_Dispatchers = 3208;
// Marks up to this limit can still be raised by Mark_Customer. The largest result is 99999999 +
// 100000001 = 200000000 plus the plant number, which leaves room in a 32-bit integer.
constexpr int Customer_Mark_Limit = 99999999;
constexpr int Customer_Mark_Base = 100000001;
const QString Import_Category = u"IMPORT_XML"_s;

// Raises a no-connection error when the main database object is not set, so the transactions below
// can take the result as a reference without testing it.
TDRXCustomConnection& Import_Connection()
{
    if (!Main_Db_Object)
        throw EDb_Error(u"Missing Connection or ConnectionString"_s, QString(), QString(), QString(),
                        Sql_State_No_Connection);
    return *Main_Db_Object;
}

// Plant 3 and number 4711 give "3/4711", the form used in logs, errors and scope names.
QString Ticket_Text(int plant, int number)
{
    return QString::number(plant) + u"/"_s + QString::number(number);
}

// The statement must carry the parameters :PL and :NO; Bind_Order expects :OPL and :ONO. The names
// differ so that one statement can take both, as the work-plan update does.
void Bind_Ticket(TDRXQVQuery& q, int plant, int number)
{
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"NO"_s).SetAsInteger(number);
}

void Bind_Order(TDRXQVQuery& q, int order_plant, int order_number)
{
    q.ParamByName(u"OPL"_s).SetAsInteger(order_plant);
    q.ParamByName(u"ONO"_s).SetAsInteger(order_number);
}

// The values of the received ticket that its follow-up needs.
struct TReceived_Ticket {
    int Order_Plant = 0;   // op
    int Order_No = 0;      // on
    double Qnt = 0;
    double Qnt_Prod = 0;
    int Cust_Code = 0;
    int Walkin_Cust_Br = 0;
    QString Truck_No;
    int Dispatcher = 0;
    TDateTime Date = 0;
    int Ret_Plant = 0;     // ret
    TDateTime Schdld_Leave_Plant = 0;
    TDateTime Expctd_Return = 0;
    int Driver_Code = 0;
    int Load_Num = 0;
    int Phis_Plant = 0;
    int Transporter = 0;
    // Set when SHD_BATCH_BOOK is below zero. Such a ticket still counts in the order's totals, but
    // moves no truck, shifts no scheduled load and is forwarded to no plant.
    bool Negative_Book = false;
    bool Internal = false;
    double Produced = 0;  // P
};

// Gives false and leaves t as it was when the ticket has no row. Pricing must have run before,
// since the values are taken as they stand in the table at this moment.
bool Read_Ticket(int plant, int number, TReceived_Ticket& t)
{
    TDRXQVQuery q;
    q.SQL.SetText(u" Select * from ZU_SHIP_DOCK  Where SHD_PLANT=:PL ANd SHD_NUMBER=:NO"_s);
    Bind_Ticket(q, plant, number);
    q.Open();
    if (q.IsEmpty()) return false;
    t.Order_Plant = Field_Int(q, u"SHD_ORDER_PLANT"_s);
    t.Order_No = Field_Int(q, u"SHD_ORDER_NO"_s);
    t.Qnt = Field_Float(q, u"SHD_QNT"_s);
    t.Qnt_Prod = Field_Float(q, u"SHD_QNT_PROD"_s);
    t.Cust_Code = Field_Int(q, u"SHD_CUST_CODE"_s);
    t.Walkin_Cust_Br = Field_Int(q, u"SHD_WALKIN_CUST_BR"_s);
    t.Truck_No = Field_Text(q, u"SHD_TRUCK_NO"_s);
    t.Dispatcher = Field_Int(q, u"SHD_DISPATCHER"_s);
    t.Date = Field_Date(q, u"SHD_DATE"_s);
    t.Ret_Plant = Field_Int(q, u"SHD_RET_PLANT_NUM"_s);
    t.Schdld_Leave_Plant = Field_Date(q, u"SHD_SCHDLD_LEAVE_PLANT"_s);
    t.Expctd_Return = Field_Date(q, u"SHD_EXPCTD_RETURN"_s);
    t.Driver_Code = Field_Int(q, u"SHD_DRIVER_CODE"_s);
    t.Load_Num = Field_Int(q, u"SHD_LOAD_NUM"_s);
    t.Phis_Plant = Field_Int(q, u"SHD_PHIS_PLANT"_s);
    t.Transporter = Field_Int(q, u"SHD_TRANSPORTER"_s);
    t.Negative_Book = Field_Int(q, u"SHD_BATCH_BOOK"_s) < 0;
    t.Internal = Field_Int(q, u"SHD_INVOICE_BRANCH"_s) == Internal_Invoice_Branch;
    // When the ordered and the produced item have the same text key, the delivered quantity is
    // taken, otherwise the produced one. With Qnt 8 and Qnt_Prod 7.5, equal items give 8 and
    // different items give 7.5.
    t.Produced = Text_Key(Field_Text(q, u"SHD_ITEM"_s)) == Text_Key(Field_Text(q, u"SHD_ITEM_PROD"_s)) ? t.Qnt : t.Qnt_Prod;
    return true;
}

// A quantity whose amount no 32-bit number of hundredths holds at any price (0.01 a unit and
// up) is no load: it would be summed into the order and spread over its scheduled loads.
void Check_Quantities(int plant, int number)
{
    // At 0.01 a unit, 2147483647 units come to 2147483647 hundredths, the last amount that fits.
    constexpr double Most = std::numeric_limits<int32_t>::max();
    TDRXQVQuery q;
    q.SQL.SetText(u" Select SHD_QNT, SHD_QNT_PROD from ZU_SHIP_DOCK  Where SHD_PLANT=:PL ANd SHD_NUMBER=:NO"_s);
    Bind_Ticket(q, plant, number);
    q.Open();
    // A missing row passes here; Read_Ticket finds it missing later and the import is then
    // refused.
    if (q.IsEmpty()) return;
    for (const QString& column : {u"SHD_QNT"_s, u"SHD_QNT_PROD"_s}) {
        const double value = Field_Float(q, column);
        // The finite test is needed on its own, because a comparison with NaN is false and would
        // let it through. The absolute value puts the same bound on negative quantities.
        if (!std::isfinite(value) || std::fabs(value) > Most)
            throw EDrxError(u"ticket "_s + Ticket_Text(plant, number) + u": "_s + column + u' ' + Float_To_Str(value) +
                            u" is beyond what a ticket's quantity holds (at most "_s + Float_To_Str(Most) + u')');
    }
}

// The temporary ticket that became this ticket, with its additions and mix rows.
void Remove_Temp_Ticket(int plant, int number)
{
    TDRXQVQuery q;
    q.SQL.SetText(u" Select * From ZU_SHD_TEMP  Where SDT_SHD_PLANT=:PL AND SDT_SHD_NUM=:NO"_s);
    Bind_Ticket(q, plant, number);
    q.Open();
    if (q.IsEmpty()) return;
    // The rows to delete are keyed by dispatcher and stamp and not by the ticket's number, so both
    // values are read before the temporary ticket itself goes. The mix rows hold the dispatcher in
    // MCT_PLANT_NO.
    const int dispatcher = Field_Int(q, u"SDT_DISPATCHER"_s);
    const int stamp = Field_Int(q, u"SDT_DATE"_s);
    const QString statements[] = {
        u" Delete From ZU_SHDT_ADDITION  WHERE SDAT_DISPATCHER=:D AND SDAT_DATETIME=:T"_s,
        u" DELETE From ZU_SHD_TEMP  Where SDT_DISPATCHER=:D AND SDT_DATE=:T"_s,
        u" Delete From ZU_TEMP_MIX_COMP  Where  MCT_PLANT_NO=:D AND MCT_DATETIME =:T"_s,
    };
    for (const QString& sql : statements) {
        TDRXQVQuery del;
        del.SQL.SetText(sql);
        del.ParamByName(u"D"_s).SetAsInteger(dispatcher);
        del.ParamByName(u"T"_s).SetAsInteger(stamp);
        del.ExecSQL();
    }
}

// Called when the ticket's produced quantity is zero, so that no produced-quantity rows stay
// behind for it.
void Delete_Produced_Quantities(int plant, int number)
{
    TDRXQVQuery q;
    q.SQL.SetText(u" delete from ZU_SHD_PQNT  where SDQ_PLANT = :SDQ_PLANT and SDQ_NUMBER = :SDQ_NUMBER"_s);
    q.ParamByName(u"SDQ_PLANT"_s).SetAsString(QString::number(plant));
    q.ParamByName(u"SDQ_NUMBER"_s).SetAsString(QString::number(number));
    q.ExecSQL();
}

// The truck's current work-plan row takes the ticket; a truck without one gets a new row.
void Update_Work_Plan(int plant, int number, const TReceived_Ticket& t, int truck)
{
    TDRXQVQuery current;
    current.SQL.SetText(
        u" select TWP_START_DATETIME from ZU_TRC_WORK_PLAN  where TWP_TRUCK_ID = :TR and  TWP_SERIAL = 0"_s);
    current.ParamByName(u"TR"_s).SetAsInteger(truck);
    current.Open();
    if (!current.IsEmpty()) {
        // The truck's tickets since the row started, its number compared as the keys are.
        TDRXQVQuery trips;
        const TDateTime start = Field_Date(current, u"TWP_START_DATETIME"_s);
        // The trip count is the number of matching tickets dated after the row's start. The ticket
        // being imported is already stored, so it counts itself when its date is later than that
        // start.
        const int total_trips = static_cast<int>(
            Open_Rows_By_Text_Key(trips, u"select SHD_TRUCK_NO from ZU_SHIP_DOCK"_s, u"SHD_TRUCK_NO"_s, t.Truck_No,
                                  u" and SHD_DATE > :START"_s,
                                  [&](TDRXQVQuery& b) { b.ParamByName(u"START"_s).SetAsDateTime(start); })
                .size());

        TDRXQVQuery q;
        q.SQL.SetText(u"update ZU_TRC_WORK_PLAN set TWP_TRIPS = :TRIPS, TWP_OUT_OF_PLANT = 'T' , TWP_SD_PLANT = :PL "
                      ", TWP_SD_NUMBER = :NO , TWP_SD_QTY = :QTY , TWP_SD_ORDER_PLANT = :OPL "
                      ", TWP_SD_ORDER_NUMBER = :ONO , TWP_DISTANCE = 1000000 , TWP_STATUS = 0 , TWP_PLANT = :RET "
                      ", TWP_LAST_RETURN = :LR , TWP_NEXT_STATUS_TIME = :NST "
                      "where TWP_TRUCK_ID = :TR and  TWP_SERIAL = 0"_s);
        q.ParamByName(u"TRIPS"_s).SetAsInteger(total_trips);
        Bind_Ticket(q, plant, number);
        q.ParamByName(u"QTY"_s).SetAsFloat(t.Qnt_Prod);
        Bind_Order(q, t.Order_Plant, t.Order_No);
        q.ParamByName(u"RET"_s).SetAsInteger(t.Ret_Plant);
        q.ParamByName(u"LR"_s).SetAsDateTime(t.Expctd_Return);
        q.ParamByName(u"NST"_s).SetAsDateTime(t.Schdld_Leave_Plant);
        q.ParamByName(u"TR"_s).SetAsInteger(truck);
        q.ExecSQL();
        return;
    }

    try {
        // A failed insert leaves the rest of the file's writes as they are.
        TScoped_Transaction row(Import_Connection());
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_TRC_WORK_PLAN (TWP_DATE, TWP_TRUCK_ID, TWP_DISPATCHER, TWP_CHECKIN_PLANT, "
                      "TWP_PLANT, TWP_SERIAL, TWP_TRANSPORTER, TWP_DRIVER_CODE, TWP_DRIVER_NAME, TWP_DISTANCE, "
                      "TWP_SD_PLANT, TWP_SD_NUMBER, TWP_SD_ORDER_PLANT, TWP_SD_ORDER_NUMBER, TWP_ORDER_PLANT, "
                      "TWP_ORDER_NUMBER, TWP_LAST_RETURN, TWP_SCHDLD_START_DATETIME, TWP_START_DATETIME, "
                      "TWP_END_DATETIME, TWP_TRIPS, TWP_TOTAL_QTY, TWP_STATUS, TWP_OUT_OF_PLANT, TWP_XMT_STATUS) "
                      "values (:DAY, :TR, :DISP, :PL, :RET, 0, :TRANS, :DRV, :DRVN, 0, :PL2, :NO, :OPL, :ONO, 0, "
                      "0, :LR, :SST, :ST, :ET, 1, :QTY, 0, 'T', -1)"_s);
        // The plan's day is the date without its time, while the two start columns below keep the
        // full date and time of the ticket.
        q.ParamByName(u"DAY"_s).SetAsDateTime(Day_Number(t.Date));
        q.ParamByName(u"TR"_s).SetAsInteger(truck);
        q.ParamByName(u"DISP"_s).SetAsInteger(t.Dispatcher);
        q.ParamByName(u"PL"_s).SetAsInteger(plant);
        q.ParamByName(u"RET"_s).SetAsInteger(t.Ret_Plant);
        q.ParamByName(u"TRANS"_s).SetAsInteger(t.Transporter);
        q.ParamByName(u"DRV"_s).SetAsInteger(t.Driver_Code);
        q.ParamByName(u"DRVN"_s).SetAsString(QString());
        q.ParamByName(u"PL2"_s).SetAsInteger(plant);
        q.ParamByName(u"NO"_s).SetAsInteger(number);
        Bind_Order(q, t.Order_Plant, t.Order_No);
        q.ParamByName(u"LR"_s).SetAsDateTime(t.Expctd_Return);
        q.ParamByName(u"SST"_s).SetAsDateTime(t.Date);
        q.ParamByName(u"ST"_s).SetAsDateTime(t.Date);
        q.ParamByName(u"ET"_s).SetAsDateTime(0);
        q.ParamByName(u"QTY"_s).SetAsFloat(t.Qnt);
        q.ExecSQL();
        // Without this the inner transaction is undone when it leaves the block, which is what
        // happens when the insert raises.
        row.Commit();
    } catch (const std::exception& e) {
        // An error that may pass goes up and rolls back the whole import, so the file can be tried
        // again. Other errors are just logged, and the ticket comes in without a work-plan row.
        if (Is_Transient_Main_Db_Error(e)) throw;
        Write_Err_Log(u"truck:"_s + QString::number(truck) + u" Date : "_s + u",Doc #"_s + Ticket_Text(plant, number) +
                          u",serial:0"_s,
                      Work_Plan_Insert_Code);
    }
}

// The customer is sent to the plants again (CST_XMT_STATUS, see the exchange job).
void Mark_Customer(int customer, int plant)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select CST_XMT_STATUS from ZU_SUP_CUS  WHERE SUPPLIER_CUSTOMER_CODE=:CU"_s);
    q.ParamByName(u"CU"_s).SetAsInteger(customer);
    q.Open();
    // A customer that is not found reads as 0; the update below then matches no row.
    const qint64 c = q.IsEmpty() ? 0 : q.FieldByName(u"CST_XMT_STATUS"_s).AsLargeInt();
    // A customer already marked is left alone. With plant 7, a status of 0 becomes 100000008; the
    // next ticket finds that value above the limit and changes nothing, so the first plant's mark
    // stays.
    if (c > Customer_Mark_Limit) return;
    const qint64 v = c + Customer_Mark_Base + plant;
    // Just a strongly negative stored status can bring the sum to zero or below; it is not written
    // then.
    if (v <= 0) return;
    TDRXQVQuery update;
    update.SQL.SetText(u"Update ZU_SUP_CUS  SET CST_XMT_STATUS = :V WHERE SUPPLIER_CUSTOMER_CODE=:CU"_s);
    update.ParamByName(u"V"_s).SetAsInteger(static_cast<int>(v));
    update.ParamByName(u"CU"_s).SetAsInteger(customer);
    update.ExecSQL();
}

// Whether the order the ticket names is in ZU_ORDERS; a ticket without an order names none.
bool Names_Missing_Order(const TReceived_Ticket& t)
{
    // Order number 0 means a ticket without an order, which is not reported as missing.
    if (t.Order_No == 0) return false;
    TDRXQVQuery q;
    q.SQL.SetText(u"select count(*) from ZU_ORDERS WHERE COR_PLANT=:OPL AND COR_NUMBER=:ONO"_s);
    Bind_Order(q, t.Order_Plant, t.Order_No);
    q.Open();
    return q.Fields(0).AsInteger() == 0;
}

void Reduce_Current_Quantity(const TReceived_Ticket& t)
{
    TDRXQVQuery q;
    // The condition tests the quantity before the subtraction: an order whose current quantity is
    // null, zero or negative is left as it is.
    q.SQL.SetText(u" Update ZU_ORDERS  SET COR_CURR_QNT=COR_CURR_QNT-:QNT WHERE COR_PLANT=:OPL AND COR_NUMBER=:ONO "
                  "AND COR_CURR_QNT>0"_s);
    q.ParamByName(u"QNT"_s).SetAsFloat(t.Qnt);
    Bind_Order(q, t.Order_Plant, t.Order_No);
    q.ExecSQL();
}

// The order's totals over its tickets.
struct TOrder_Totals {
    // Q sums the delivered quantities and QP the produced ones over all the order's tickets,
    // internal ones included. L counts the loads without the internal ones. Tickets of 8, 8 and 6,
    // the last one internal, give Q = 22 and L = 2.
    double Q = 0;
    double QP = 0;
    int L = 0;
};

TOrder_Totals Read_Order_Totals(int order_plant, int order_number)
{
    TOrder_Totals totals;
    TDRXQVQuery q;
    q.SQL.SetText(u" Select sum(SHD_QNT) as TOTAL_SHD_QNT , sum(SHD_QNT_PROD) as TOTAL_SHD_QNT_PROD from "
                  "ZU_SHIP_DOCK  Where SHD_ORDER_PLANT=:OPL ANd SHD_ORDER_NO=:ONO"_s);
    Bind_Order(q, order_plant, order_number);
    q.Open();
    if (!q.IsEmpty()) {
        totals.Q = Field_Float(q, u"TOTAL_SHD_QNT"_s);
        totals.QP = Field_Float(q, u"TOTAL_SHD_QNT_PROD"_s);
    }
    TDRXQVQuery loads;
    // COALESCE turns a null invoice branch into 0. Without it the comparison would be neither true
    // nor false, and a ticket not yet invoiced would drop out of the count.
    loads.SQL.SetText(u" Select count(SHD_PLANT) as NUM_OF_LOADS from ZU_SHIP_DOCK  Where SHD_ORDER_PLANT=:OPL ANd "
                      "SHD_ORDER_NO=:ONO and COALESCE(SHD_INVOICE_BRANCH, 0) < 999999999 "_s);
    Bind_Order(loads, order_plant, order_number);
    loads.Open();
    if (!loads.IsEmpty()) totals.L = Field_Int(loads, u"NUM_OF_LOADS"_s);
    return totals;
}

// Completes the order or moves its next load on; false when the order is complete (the totals
// are written then).
bool Follow_Order(const TReceived_Ticket& t, const TOrder_Totals& totals)
{
    TDRXQVQuery order;
    order.SQL.SetText(u"Select * from ZU_ORDERS  WHERE COR_PLANT=:OPL AND COR_NUMBER=:ONO"_s);
    Bind_Order(order, t.Order_Plant, t.Order_No);
    order.Open();
    // A ticket without an order (or of an order not here) has nothing to complete or move on.
    if (order.IsEmpty()) return true;
    const int order_plant = Field_Int(order, u"COR_PLANT"_s);
    const int order_number = Field_Int(order, u"COR_NUMBER"_s);
    const QString termination = Field_Text(order, u"COR_TERMINATION"_s);

    // The delivered sum alone does not complete an order; its termination must also be "=" or ">".
    // An order of 20 with tickets of 8, 8 and 4 reaches 20 and closes with either sign, but stays
    // open with a different one.
    if (totals.Q >= Field_Float(order, u"COR_QNT"_s) && (termination == u"="_s || termination == u">"_s)) {
        TDRXQVQuery q;
        // The totals go in with the closing status because the caller skips Write_Order_Totals
        // after false. That call would set COR_UPDATE_CENTER to another letter than the 'F'
        // written here.
        q.SQL.SetText(u" Update ZU_ORDERS  SET COR_STATUS=100 , COR_ACTIVE='F' , COR_UPDATE_CENTER = 'F'  , "
                      "COR_QNT_SUPP = :Q , COR_PROD_QTY_SUPP = :QP , COR_LOAD_NUM = :L WHERE COR_PLANT=:OPL AND   "
                      "COR_NUMBER=:ONO"_s);
        q.ParamByName(u"Q"_s).SetAsFloat(totals.Q);
        q.ParamByName(u"QP"_s).SetAsFloat(totals.QP);
        q.ParamByName(u"L"_s).SetAsInteger(totals.L);
        Bind_Order(q, order_plant, order_number);
        q.ExecSQL();
        Deactivate_Order(order_plant, order_number);
        return false;
    }

    // The schedule moves on just when this ticket is the latest load. Load 3 arriving as the third
    // counted ticket shifts the remaining loads; load 2 arriving late, when three are counted,
    // does not shift them a second time.
    if (totals.L == t.Load_Num && !t.Negative_Book) {
        int truck = 0;
        // A truck number that is not known does not stop the shift; it goes on with truck 0.
        if (!Truck_Id_Of_Number(t.Truck_No, truck)) truck = 0;
        const double frequency = Field_Float(order, u"COR_FREQ"_s);
        // Without a maximum load size the order's frequency is scaled by the size of this load. If
        // Avarage_Truck_Size were 8, a frequency of 30 and a produced quantity of 6 would give 30
        // * 6 / 8 = 22.5; with a maximum load size set, the spacing stays 30.
        const double spacing = Field_Int(order, u"COR_MAX_LOAD_SIZE"_s) == 0
                                   ? frequency * t.Produced / Avarage_Truck_Size
                                   : frequency;
        // These three start at zero and are handed to the shift to be filled; the update of the
        // active order below writes them, so it has to come after the call.
        TDateTime next_arrival = 0, next_supply = 0;
        int next_plant = 0;
        Shift_Scheduled_Loads(t.Order_Plant, t.Order_No, Field_Int(order, u"COR_REQ_PLANT"_s), t.Phis_Plant,
                              Field_Int(order, u"COR_CUST_CODE"_s), Field_Int(order, u"COR_WALKIN_BRANCH"_s),
                              Field_Int(order, u"COR_SITE"_s), Field_Int(order, u"COR_DESTINATION"_s), truck,
                              t.Qnt_Prod, spacing, true, false, 1, t.Date, next_arrival, next_supply, next_plant);
        TDRXQVQuery q;
        q.SQL.SetText(u" update ZU_ACTIVE_ORDER  set ACO_NEXT_SUPP_REQ = :NS , ACO_REQ_DATE = :RD , "
                      "ACO_LAST_SUPP = :LS , ACO_CALC_PRIORITY = :PR , ACO_REQ_PLANT = :RP WHERE ACO_PLANT=:OPL AND ACO_NUMBER= :ONO"_s);
        q.ParamByName(u"NS"_s).SetAsDateTime(next_supply);
        q.ParamByName(u"RD"_s).SetAsDateTime(next_arrival);
        q.ParamByName(u"LS"_s).SetAsDateTime(t.Date);
        // The priority is worked out from the new supply time and not from the one the active
        // order held before.
        q.ParamByName(u"PR"_s).SetAsInteger(Calc_Order_Priority(Field_Int(order, u"COR_PRIORITY"_s), next_supply));
        q.ParamByName(u"RP"_s).SetAsInteger(next_plant);
        Bind_Order(q, order_plant, order_number);
        q.ExecSQL();
    }
    return true;
}

// Runs for an order that stays open. The SQL gets the :param_update parameter just for a ticket
// without a negative booking, so the text and the binding below test the same condition; for a
// negative booking COR_UPDATE_CENTER keeps its value.
void Write_Order_Totals(const TFrm_Wolk_Main& wolk, int plant, int dp, const TReceived_Ticket& t,
                        const TOrder_Totals& totals)
{
    TDRXQVQuery q;
    QString sql = u" Update ZU_ORDERS  SET COR_QNT_SUPP = :Q ,  COR_PROD_QTY_SUPP = :QP ,  COR_LOAD_NUM = :L"_s;
    if (!t.Negative_Book) sql += u" ,  COR_UPDATE_CENTER = :param_update "_s;
    q.SQL.SetText(sql + u" WHERE COR_PLANT=:OPL AND COR_NUMBER=:ONO"_s);
    q.ParamByName(u"Q"_s).SetAsFloat(totals.Q);
    q.ParamByName(u"QP"_s).SetAsFloat(totals.QP);
    q.ParamByName(u"L"_s).SetAsInteger(totals.L);
    if (!t.Negative_Book) {
        // "E" is written when the long and the short order export are the same definition and the
        // dispatcher's plant is also the ticket's plant. With equal definitions, plant 3 and dp 3
        // give "E", while dp 0 (no plant found) gives "D".
        const QString letter = wolk.Order_XML_E_long != wolk.Order_XML_E_short ? u"D"_s
                               : dp == plant                                   ? u"E"_s
                                                                               : u"D"_s;
        q.ParamByName(u"param_update"_s).SetAsString(letter);
    }
    Bind_Order(q, t.Order_Plant, t.Order_No);
    q.ExecSQL();
}

// Steps of a new ticket: work plan, totals, customer mark, the order. Gives the plants the
// ticket is to be forwarded to.
std::vector<int> Follow_New_Ticket(TFrm_Wolk_Main& wolk, int plant, int number, const TReceived_Ticket& t)
{
    int truck = 0;
    // The work plan follows tickets less than a day old, as dates count in days; an old ticket
    // arriving late must not overwrite the truck's current row. The truck lookup stands last
    // because it also fills the id used inside the block.
    if (!t.Internal && !t.Negative_Book && t.Transporter > 0 && t.Date > Now() - 1 &&
        Truck_Id_Of_Number(t.Truck_No, truck)) {
        Update_Work_Plan(plant, number, t, truck);
        if (Truck_Tracking_Mode == 1 && t.Qnt_Prod > 0) Update_Truck_Status(truck, 0, 0, 0, t.Date, false);
    }

    // Read from the stored tickets, so the new one is already included and must not be added
    // again.
    const TOrder_Totals totals = Read_Order_Totals(t.Order_Plant, t.Order_No);
    int dp = 0;
    // A negative dispatcher or a failed lookup leaves dp at 0, which turns off forwarding below.
    if (t.Dispatcher >= 0 && !Get_Int_Fld(Tbl_Dispatchers, t.Dispatcher, u"PLANT"_s, dp)) dp = 0;

    Mark_Customer(t.Cust_Code, plant);
    // Subtracts the ticket's quantity each time it runs, so it must stay on the road of new
    // tickets: a repeated import of the same ticket would take the quantity off twice.
    Reduce_Current_Quantity(t);

    std::vector<int> targets;
    if (!t.Internal && !t.Negative_Book) {
        // With ticket plant 1, return plant 2 and dispatcher's plant 3, both 2 and 3 are targets
        // if Is_Comm_Plant accepts them. The ticket's own plant is not sent its ticket back.
        if (plant != t.Ret_Plant && dp > 0 && Is_Comm_Plant(wolk, t.Ret_Plant)) targets.push_back(t.Ret_Plant);
        if (dp != plant && dp > 0 && Is_Comm_Plant(wolk, dp)) targets.push_back(dp);
    }

    if (Follow_Order(t, totals)) Write_Order_Totals(wolk, plant, dp, t, totals);
    return targets;
}

}  // namespace

TXml_Row_Scope Ship_Dock_Row_Scope(int plant, int number)
{
    // Each table with its ticket's plant and number columns.
    static const char* const tables[][3] = {
        {"ZU_SHIP_DOCK", "SHD_PLANT", "SHD_NUMBER"},      {"ZU_SHD_ADDITION", "SDA_PLANT", "SDA_NUMBER"},
        {"ZU_SHD_PQNT", "SDQ_PLANT", "SDQ_NUMBER"},       {"ZU_SHD_REMARKS", "SDR_PLANT", "SDR_NUMBER"},
        {"ZU_SHD_BATCH_QNT", "SBQ_PLANT", "SBQ_SHD_NUMBER"}, {"ZU_SHD_DRIVERS", "SDD_PLANT", "SDD_NUMBER"},
        {"ZU_SHD_PRICE_CALC", "SPC_SHD_PLANT", "SPC_SHD_NUMBER"},
    };
    TXml_Row_Scope scope;
    scope.Object = u"ticket "_s + Ticket_Text(plant, number);
    // Each table gets the column values that its rows must carry. For ticket 3/4711,
    // ZU_SHD_BATCH_QNT is held to SBQ_PLANT = 3 and SBQ_SHD_NUMBER = 4711.
    for (const auto& t : tables)
        scope.Tables.insert(QString::fromLatin1(t[0]),
                            {{QString::fromLatin1(t[1]), plant}, {QString::fromLatin1(t[2]), number}});
    return scope;
}

TXml_Row_Scope Supp_Dock_Row_Scope(int plant, int type, int branch, int number)
{
    TXml_Row_Scope scope;
    // Type 1, branch 2 and number 55 of plant 3 read "supplier docket 1/2/55 of plant 3".
    scope.Object = u"supplier docket "_s + QString::number(type) + u'/' + QString::number(branch) + u'/' +
                   QString::number(number) + u" of plant "_s + QString::number(plant);
    scope.Tables.insert(u"ZU_SUPP_DOCK"_s, {{u"SPD_PLANT"_s, plant},
                                            {u"SPD_DOCKET_TYPE"_s, type},
                                            {u"SPD_BRANCH_NO"_s, branch},
                                            {u"SPD_DOCKET_NO"_s, number}});
    scope.Tables.insert(u"ZU_SUPP_DOCK_LINES"_s, {{u"SPDL_BRANCH"_s, branch}, {u"SPDL_DOCKET_NO"_s, number}});
    return scope;
}

int Check_Shd_Exist(int plant, int number)
{
    TDRXQVQuery q;
    q.SQL.SetText(u" Select * from ZU_SHIP_DOCK  Where SHD_PLANT=:PL And SHD_NUMBER=:NO"_s);
    Bind_Ticket(q, plant, number);
    q.Open();
    if (q.IsEmpty()) return -1;
    const int branch = Field_Int(q, u"SHD_INVOICE_BRANCH"_s);
    // An invoice number above 0 with branch 5 gives 5. The same invoice number with the internal
    // branch gives 0, so an internal ticket is treated as not invoiced.
    if (Field_Int(q, u"SHD_INVOICE_NO"_s) > 0 && branch < Internal_Invoice_Branch) return branch;
    return 0;
}

void Reset_SHD_ERP_LINK(int plant, int number)
{
    const QString ticket = Ticket_Text(plant, number);
    const auto report = [&](const QString& text) {
        const QString line = u"Exception at Reset_SHD_ERP_LINK : "_s + ticket + u" : "_s + text;
        Write_Log(line, Import_Category);
        Write_Err_Log(line, Reset_Erp_Link_Code);
    };
    try {
        TDRXQVQuery q;
        q.SQL.SetText(u" Update ZU_SHIP_DOCK  Set SHD_ERP_LINK = 0 Where SHD_PLANT=:PL And SHD_NUMBER=:NO"_s);
        Bind_Ticket(q, plant, number);
        q.ExecSQL();
        Write_Log(u"Reset_SHD_ERP_LINK : "_s + ticket, Import_Category);
    } catch (const std::exception& e) {
        // Raised on so that the surrounding import rolls back as a whole instead of going on over
        // a broken connection.
        if (Is_Transient_Main_Db_Error(e)) throw;
        report(Exception_Text(e));
    } catch (...) {
        report(u"unknown error"_s);
    }
}

bool Import_Ship_Dock_File(TFrm_Wolk_Main& wolk, int plant, int number, const QString& path)
{
    // Must be asked before the import, which stores the ticket: afterwards a new ticket could not
    // be told from a repeated one.
    const int existing = Check_Shd_Exist(plant, number);
    // Invoiced under another branch: that branch's copy stands.
    if (existing > 0 && existing != plant) return false;

    std::vector<int> targets;
    QString missing_order;  // said once the ticket is in
    {
        // Leaving this block by an exception, before the commit, undoes the import and the
        // follow-up writes together.
        TScoped_Transaction tx(Import_Connection());
        const TXml_Row_Scope scope = Ship_Dock_Row_Scope(plant, number);
        // Stands outside the try below, so its errors reach the caller without the "Error on Ship
        // Doc. Import" text.
        Import_Xml_File(wolk.SD_XML_I, path, true, &scope);
        Reset_SHD_ERP_LINK(plant, number);

        // The file as the report names it: its name in upper case.
        const QString reported = Extract_File_Path(path) + Extract_File_Name(path).toUpper();
        try {
            // Comes before pricing and totals, so that an impossible quantity reaches neither of
            // them.
            Check_Quantities(plant, number);
            Do_Perform_Calc_Ship_dock(plant, number, true);
            Remove_Temp_Ticket(plant, number);
            TReceived_Ticket t;
            if (!Read_Ticket(plant, number, t))
                throw EDrxError(u"Ship Doc. "_s + Ticket_Text(plant, number) + u" not found after the import"_s);
            if (t.Qnt_Prod == 0) Delete_Produced_Quantities(plant, number);
            // A ticket without a walk-in branch has the open debit of its customer worked out
            // anew, after pricing has set the ticket's values.
            if (t.Walkin_Cust_Br == 0) Recalc_Open_Tickets_Debit(t.Cust_Code);
            if (Names_Missing_Order(t))
                missing_order = u"ticket "_s + Ticket_Text(plant, number) + u" of "_s + reported + u" names order "_s +
                                Ticket_Text(t.Order_Plant, t.Order_No) +
                                u", which is not in ZU_ORDERS: the ticket is stored and priced, no order follows it"_s;
            // A repeated ticket is priced again but skips these steps, since its quantity and its
            // customer mark were dealt with when it first came in.
            if (existing < 0) targets = Follow_New_Ticket(wolk, plant, number, t);
        } catch (const std::exception& e) {
            // Rolled back on the way out; the caller reports after that.
            if (Is_Transient_Main_Db_Error(e)) throw;
            throw EXml_Import_Failure(u"Error on Ship Doc. Import :"_s + reported + u","_s + Exception_Text(e));
        } catch (...) {
            throw EXml_Import_Failure(u"Error on Ship Doc. Import :"_s + reported + u",unknown error"_s);
        }
        // Outside the try, so a failing commit raises its own error.
        tx.Commit();
    }
    // Logged after the commit because the text says the ticket is stored, which would be untrue
    // after a rollback.
    if (!missing_order.isEmpty()) Write_Err_Log(missing_order, Missing_Order_Code);

    // Files for other plants leave only with the committed ticket.
    const QString name = u"S"_s + QString::number(number) + u".XML"_s;
    for (int target : targets)
        Export_Xml_By_Def(wolk.SD_XML_E, {QString::number(plant), QString::number(number)},
                          Plant_Xmt_Folder(wolk.Comm_Dir, target), name);
    return true;
}
