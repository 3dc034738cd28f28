#include "ship_dock_run.h"

#include "active_orders.h"
#include "dispatch_settings.h"
#include "ship_dock_print_marks.h"
#include "ship_dock_services.h"
#include "ticket_rows.h"

#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/transient_error.h"
#include "foundation/log/log_files.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "reports/tickets/ship_dock_print.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"
#include "server/trucks/status_schedule.h"
#include "server/trucks/trck_client.h"
#include "server/trucks/truck_routines.h"
#include "server/trucks/truck_status.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QSet>

#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int Print_Error_Code = 98;
// A ticket's print failed (one line a failure), and a ticket whose prints failed Print_Tries times.
constexpr int Ticket_Not_Printed_Code = 9801;
constexpr int Print_Given_Up_Code = 9802;
const QString Log_Category = u"GRNT"_s;

void Log(const QString& text)
{
    Write_Log(text, Log_Category);
}

QString Ticket_Text(int plant, int number)
{
    return QString::number(plant) + u"/"_s + QString::number(number);
}

// A statement on the temporary ticket's key (:DISP, :STAMP).
int Exec_On_Key(const QString& sql, int dispatcher, int stamp)
{
    return TSql_Statement(sql).Int(u"DISP"_s, dispatcher).Int(u"STAMP"_s, stamp).Exec();
}

void Delete_Temp_Additions(int dispatcher, int stamp)
{
    Exec_On_Key(u"delete from ZU_SHDT_ADDITION where SDAT_DISPATCHER = :DISP and SDAT_DATETIME = :STAMP "
                "and SDAT_MANUAL = 0"_s,
                dispatcher, stamp);
}

void Delete_Mix_Components(int dispatcher, int stamp)
{
    Exec_On_Key(u"delete from ZU_TEMP_MIX_COMP where MCT_PLANT_NO = :DISP and MCT_DATETIME = :STAMP"_s, dispatcher,
                stamp);
}

// The key of a temporary ticket: dispatcher and stamp.
using TTemp_Key = std::pair<int, int>;

// Fingerprints of the finished temporary tickets whose build failed in this process (the row's
// values at the failure): such a row is skipped until it changes.
QSet<QByteArray> Failed_Rows;
// Finished temporary tickets older than a day and not built, with the day of their last report.
std::map<TTemp_Key, int> Reported_Unbuilt;

QString Key_Text(int dispatcher, int stamp)
{
    return u"dispatcher "_s + QString::number(dispatcher) + u", stamp "_s + QString::number(stamp);
}

// 1 for a finished temporary ticket that is still to be built (what step B takes), else 0.
const QString Unbuilt_Case = u"case when SDT_SHD_NUM > 0 and SDT_SHD_CREATED = 'F' then 1 else 0 end"_s;

// Temporary tickets requested more than a day ago whose physical number is not negative.
const QString Stale_Condition = u" from ZU_SHD_TEMP where SDT_REQ_DATE < :OLDER and SDT_PHYSICAL_NUM >= 0 and "_s;

// A. Stale temporary tickets, unless finished and not built: those stay for a person.
void Remove_Stale_Temp_Tickets(TRead_Scope& look)
{
    const QString condition = Stale_Condition + Unbuilt_Case + u" = 0"_s;
    TDRXQVQuery sel;
    sel.SQL.SetText(u"select SDT_DISPATCHER, SDT_DATE, SDT_SHD_PLANT, SDT_SHD_NUM"_s + condition);
    sel.ParamByName(u"OLDER"_s).SetAsDateTime(Now() - Temp_Ticket_Stale_Age);
    sel.Open();
    if (sel.IsEmpty()) return;
    look.End();

    TScoped_Transaction tx(Main_Connection());
    for (sel.First(); !sel.Eof(); sel.Next()) {
        Log(u"Remove: "_s + Ticket_Text(Field_Int(sel, u"SDT_SHD_PLANT"_s), Field_Int(sel, u"SDT_SHD_NUM"_s)));
        const int dispatcher = Field_Int(sel, u"SDT_DISPATCHER"_s);
        const int stamp = Field_Int(sel, u"SDT_DATE"_s);
        Delete_Temp_Additions(dispatcher, stamp);
        Delete_Mix_Components(dispatcher, stamp);
    }
    TDRXQVQuery del;
    del.SQL.SetText(u"delete"_s + condition);
    del.ParamByName(u"OLDER"_s).SetAsDateTime(Now() - Temp_Ticket_Stale_Age);
    del.ExecSQL();
    tx.Commit();
    Log(u"Remove completed"_s);
}

// After B: the stale finished temporary tickets that are still not built, one error line a day
// for each (a ticket that a plant finished late and the run built gives none).
void Report_Stale_Unbuilt(TRead_Scope& look)
{
    TDRXQVQuery sel;
    sel.SQL.SetText(u"select SDT_DISPATCHER, SDT_DATE, SDT_SHD_PLANT, SDT_SHD_NUM"_s + Stale_Condition +
                    Unbuilt_Case + u" = 1"_s);
    sel.ParamByName(u"OLDER"_s).SetAsDateTime(Now() - Temp_Ticket_Stale_Age);
    sel.Open();
    look.End();

    const int today = Day_Number(Now());
    std::map<TTemp_Key, int> reported;
    for (sel.First(); !sel.Eof(); sel.Next()) {
        const int dispatcher = Field_Int(sel, u"SDT_DISPATCHER"_s);
        const int stamp = Field_Int(sel, u"SDT_DATE"_s);
        const TTemp_Key key{dispatcher, stamp};
        const auto last = Reported_Unbuilt.find(key);
        if (last == Reported_Unbuilt.end() || last->second < today)
            Write_Err_Log(u"Do_Shd: ticket "_s +
                              Ticket_Text(Field_Int(sel, u"SDT_SHD_PLANT"_s), Field_Int(sel, u"SDT_SHD_NUM"_s)) +
                              u" ("_s + Key_Text(dispatcher, stamp) +
                              u") not built a day after its request; left in ZU_SHD_TEMP"_s,
                          Job_Do_Shd);
        reported[key] = today;
    }
    Reported_Unbuilt = std::move(reported);
}

// A field's text as stored, trailing blanks too (the temporary ticket's texts pass to the ticket
// unchanged).
QString Stored_Text(const TDRXQVQuery& q, const QString& field)
{
    return q.FieldByName(field).AsString();
}

TTemp_Ticket Read_Temp_Ticket(const TDRXQVQuery& q)
{
    TTemp_Ticket t;
    t.SDT_DISPATCHER = Field_Int(q, u"SDT_DISPATCHER"_s);
    t.SDT_DATE = Field_Int(q, u"SDT_DATE"_s);
    t.SDT_SHD_PLANT = Field_Int(q, u"SDT_SHD_PLANT"_s);
    t.SDT_SHD_NUM = Field_Int(q, u"SDT_SHD_NUM"_s);
    t.SDT_REQ_DATE = Field_Date(q, u"SDT_REQ_DATE"_s);
    t.SDT_REQ_PLANT = Field_Int(q, u"SDT_REQ_PLANT"_s);
    t.SDT_PHYSICAL_NUM = Field_Int(q, u"SDT_PHYSICAL_NUM"_s);
    t.SDT_WALKIN_CUST_BR = Field_Int(q, u"SDT_WALKIN_CUST_BR"_s);
    t.SDT_CUST_CODE = Field_Int(q, u"SDT_CUST_CODE"_s);
    t.SDT_CONTRACT = Field_Int(q, u"SDT_CONTRACT"_s);
    t.SDT_SITE = Field_Int(q, u"SDT_SITE"_s);
    t.SDT_DEST_NUM = Field_Int(q, u"SDT_DEST_NUM"_s);
    t.SDT_ORDER_PLANT = Field_Int(q, u"SDT_ORDER_PLANT"_s);
    t.SDT_ORDER_NO = Field_Int(q, u"SDT_ORDER_NO"_s);
    t.SDT_ORDER_SUPP_QNT = Field_Float(q, u"SDT_ORDER_SUPP_QNT"_s);
    t.SDT_ITEM = Stored_Text(q, u"SDT_ITEM"_s);
    t.SDT_ITEM_PROD = Stored_Text(q, u"SDT_ITEM_PROD"_s);
    t.SDT_QNT = Field_Float(q, u"SDT_QNT"_s);
    t.SDT_QNT_PROD = Field_Float(q, u"SDT_QNT_PROD"_s);
    t.SDT_TRIM_WATER = Field_Float(q, u"SDT_TRIM_WATER"_s);
    t.SDT_ADD_WATER_ON_SITE = Field_Float(q, u"SDT_ADD_WATER_ON_SITE"_s);
    t.SDT_PROD_TRIM_WATER_RATIO = Field_Float(q, u"SDT_PROD_TRIM_WATER_RATIO"_s);
    t.SDT_EXTRA_FACTOR = Field_Int(q, u"SDT_EXTRA_FACTOR"_s);
    t.SDT_START_PROD = Field_Date(q, u"SDT_START_PROD"_s);
    t.SDT_END_PROD = Field_Date(q, u"SDT_END_PROD"_s);
    t.SDT_RET_PLANT_NUM = Field_Int(q, u"SDT_RET_PLANT_NUM"_s);
    t.SDT_TRUCK_NO = Stored_Text(q, u"SDT_TRUCK_NO"_s);
    t.SDT_TRAILER_NO = Stored_Text(q, u"SDT_TRAILER_NO"_s);
    t.SDT_TRUCK_ID = Field_Int(q, u"SDT_TRUCK_ID"_s);
    t.SDT_DRIVER_CODE = Field_Int(q, u"SDT_DRIVER_CODE"_s);
    t.SDT_DRIVER_NAME = Stored_Text(q, u"SDT_DRIVER_NAME"_s);
    t.SDT_TRANSPORTER = Field_Int(q, u"SDT_TRANSPORTER"_s);
    t.SDT_TRANSPORT = Stored_Text(q, u"SDT_TRANSPORT"_s);
    t.SDT_TARA_WGT = Field_Int(q, u"SDT_TARA_WGT"_s);
    t.SDT_TOTAL_WGT = Field_Int(q, u"SDT_TOTAL_WGT"_s);
    t.SDT_DISP_EMP_CODE = Field_Int(q, u"SDT_DISP_EMP_CODE"_s);
    t.SDT_BATCHER = Field_Int(q, u"SDT_BATCHER"_s);
    t.SDT_PROD_UNIT = Field_Int(q, u"SDT_PROD_UNIT"_s);
    t.SDT_STATUS = Field_Int(q, u"SDT_STATUS"_s);
    t.SDT_BATCH_BOOK = Field_Int(q, u"SDT_BATCH_BOOK"_s);
    t.SDT_EXTERNAL_SUPP = Field_Int(q, u"SDT_EXTERNAL_SUPP"_s);
    t.SDT_RET_SHD_PLANT = Field_Int(q, u"SDT_RET_SHD_PLANT"_s);
    t.SDT_RET_SHD_NO = Field_Int(q, u"SDT_RET_SHD_NO"_s);
    t.SDT_RET_QNT = Field_Float(q, u"SDT_RET_QNT"_s);
    t.SDT_FIXED_PRICE = Stored_Text(q, u"SDT_FIXED_PRICE"_s);
    t.SDT_FIXED_TRANS_PRICE = Stored_Text(q, u"SDT_FIXED_TRANS_PRICE"_s);
    t.SDT_ELEMENT = Field_Int(q, u"SDT_ELEMENT"_s);
    t.SDT_SCHDLD_LEAVE_PLANT = Field_Date(q, u"SDT_SCHDLD_LEAVE_PLANT"_s);
    t.SDT_SCHDLD_ON_SITE = Field_Date(q, u"SDT_SCHDLD_ON_SITE"_s);
    t.SDT_SCHDLD_START_POUR = Field_Date(q, u"SDT_SCHDLD_START_POUR"_s);
    t.SDT_SCHDLD_END_POUR = Field_Date(q, u"SDT_SCHDLD_END_POUR"_s);
    t.SDT_SCHDLD_LEAVE_SITE = Field_Date(q, u"SDT_SCHDLD_LEAVE_SITE"_s);
    t.SDT_SCHDLD_RETURN = Field_Date(q, u"SDT_SCHDLD_RETURN"_s);
    t.SDT_FICTIVE = Field_Int(q, u"SDT_FICTIVE"_s);
    return t;
}

TTicket_Item Read_Item(const QString& code)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select ITM_UNIT_CODE, ITM_WEIGH_ON_ENTRY, ITM_WEIGH_ON_EXIT from ZU_ITEMS where ITEM_CODE = :CODE"_s);
    q.ParamByName(u"CODE"_s).SetAsString(code);
    q.Open();
    TTicket_Item item;
    if (q.IsEmpty()) return item;
    item.ITM_UNIT_CODE = Field_Int(q, u"ITM_UNIT_CODE"_s);
    item.Weighed = Stored_Text(q, u"ITM_WEIGH_ON_ENTRY"_s) == u"T"_s || Stored_Text(q, u"ITM_WEIGH_ON_EXIT"_s) == u"T"_s;
    return item;
}

void Open_Order(TDRXQVQuery& q, const QString& columns, int plant, int number)
{
    q.SQL.SetText(u"select "_s + columns + u" from ZU_ORDERS where COR_PLANT = :PL and COR_NUMBER = :NO"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"NO"_s).SetAsInteger(number);
    q.Open();
}

bool Ticket_Exists(int plant, int number)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select count(*) from ZU_SHIP_DOCK where SHD_PLANT = :PL and SHD_NUMBER = :NO"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"NO"_s).SetAsInteger(number);
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// 5. The truck's current work-plan row takes the ticket; true when the trip start is due on the
// tracking server (sent after the commit), else the truck has moved one status on.
bool Update_Work_Plan(const TTemp_Ticket& t, double expected_secs, bool tracking)
{
    const TDateTime now = Now();
    TDRXQVQuery upd;
    upd.SQL.SetText(u"update ZU_TRC_WORK_PLAN set TWP_TRIPS = COALESCE(TWP_TRIPS, 0) + 1, TWP_OUT_OF_PLANT = 'T', "
                    "TWP_SD_PLANT = :PL, TWP_SD_NUMBER = :NO, TWP_SD_QTY = :QTY, TWP_SD_ORDER_PLANT = :OPL, "
                    "TWP_SD_ORDER_NUMBER = :ONO, TWP_DISTANCE = 1000000, TWP_STATUS = :STATUS, TWP_PLANT = :PLANT, "
                    "TWP_LAST_RETURN = :RET, TWP_NEXT_STATUS_TIME = :NEXT "
                    "where TWP_TRUCK_ID = :TRUCK and TWP_SERIAL = 0"_s);
    upd.ParamByName(u"PL"_s).SetAsInteger(t.SDT_SHD_PLANT);
    upd.ParamByName(u"NO"_s).SetAsInteger(t.SDT_SHD_NUM);
    upd.ParamByName(u"QTY"_s).SetAsFloat(t.SDT_QNT_PROD);
    upd.ParamByName(u"OPL"_s).SetAsInteger(t.SDT_ORDER_PLANT);
    upd.ParamByName(u"ONO"_s).SetAsInteger(t.SDT_ORDER_NO);
    upd.ParamByName(u"STATUS"_s).SetAsInteger(Truck_Status_On_New_Ticket);
    upd.ParamByName(u"PLANT"_s).SetAsInteger(t.SDT_RET_PLANT_NUM);
    upd.ParamByName(u"RET"_s).SetAsDateTime(now + expected_secs / Secs_Per_Day);
    upd.ParamByName(u"NEXT"_s).SetAsDateTime(t.SDT_SCHDLD_LEAVE_PLANT);
    upd.ParamByName(u"TRUCK"_s).SetAsInteger(t.SDT_TRUCK_ID);
    upd.ExecSQL();

    TDRXQVQuery gps;
    gps.SQL.SetText(u"select TWP_GPS_CODE from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = :TRUCK and TWP_SERIAL = 0"_s);
    gps.ParamByName(u"TRUCK"_s).SetAsInteger(t.SDT_TRUCK_ID);
    gps.Open();
    const int gps_code = gps.IsEmpty() ? 0 : gps.Fields(0).AsInteger();
    if (tracking && gps_code > 0) return true;
    Update_Truck_Status(t.SDT_TRUCK_ID, 0, 0, 0, now, false);
    return false;
}

// A quantity rounded to a whole number, halves to even; beyond 64 bits a double is whole already.
double Whole_Quantity(double value)
{
    return std::abs(value) < 0x1p62 ? double(Round(value)) : value;
}

// C and D: completion of the order, or the next supply of its active order.
void Update_Order_And_Active_Order(const TTemp_Ticket& t, double q, double p)
{
    TDRXQVQuery ord;
    Open_Order(ord,
               u"COR_PLANT, COR_NUMBER, COR_REQ_PLANT, COR_QNT, COR_QNT_SUPP, COR_WALKIN_BRANCH, COR_TERMINATION, "
               "COR_MAX_LOAD_SIZE, COR_FREQ, COR_PRIORITY"_s,
               t.SDT_ORDER_PLANT, t.SDT_ORDER_NO);
    if (ord.IsEmpty()) return;
    const int plant = Field_Int(ord, u"COR_PLANT"_s);
    const int number = Field_Int(ord, u"COR_NUMBER"_s);
    const double supplied = Whole_Quantity(Field_Float(ord, u"COR_QNT_SUPP"_s));
    const double ordered = Whole_Quantity(Field_Float(ord, u"COR_QNT"_s));
    const QString termination = Stored_Text(ord, u"COR_TERMINATION"_s).trimmed();
    const bool complete = supplied + q >= ordered && Field_Int(ord, u"COR_WALKIN_BRANCH"_s) == 0 &&
                          (termination == u"="_s || termination == u">"_s);
    if (complete) {
        TDRXQVQuery upd;
        upd.SQL.SetText(u"update ZU_ORDERS set COR_STATUS = 100, COR_ACTIVE = 'F', COR_UPDATE_CENTER = 'G' "
                        "where COR_PLANT = :PL and COR_NUMBER = :NO"_s);
        upd.ParamByName(u"PL"_s).SetAsInteger(plant);
        upd.ParamByName(u"NO"_s).SetAsInteger(number);
        upd.ExecSQL();
        Deactivate_Order(plant, number);
        return;
    }

    const int freq = Field_Int(ord, u"COR_FREQ"_s);
    const double spacing =
        Field_Int(ord, u"COR_MAX_LOAD_SIZE"_s) == 0 ? freq * p / Avarage_Truck_Size : double(freq);
    const TDateTime now = Now();
    int base_kind = 1;
    TDateTime base_time = now;
    int truck = t.SDT_TRUCK_ID;
    if (t.SDT_EXTERNAL_SUPP > 0) {
        base_kind = 3;
        base_time = t.SDT_SCHDLD_ON_SITE;
        truck = 0;
    } else {
        const TDateTime leave = now + (Get_Discharge_Time(t.SDT_TRUCK_ID, t.SDT_REQ_PLANT, t.SDT_PROD_UNIT, t.SDT_QNT_PROD) +
                                       Get_Clean_Time(t.SDT_TRUCK_ID, t.SDT_REQ_PLANT)) /
                                          Secs_Per_Day;
        if (leave <= t.SDT_SCHDLD_LEAVE_PLANT) {
            base_kind = 3;
            base_time = t.SDT_SCHDLD_ON_SITE;
        }
    }
    TDateTime next_arrival = 0;
    TDateTime next_supply = 0;
    int next_plant = 0;
    Shift_Scheduled_Loads(t.SDT_ORDER_PLANT, t.SDT_ORDER_NO, Field_Int(ord, u"COR_REQ_PLANT"_s), t.SDT_REQ_PLANT,
                          t.SDT_CUST_CODE, t.SDT_WALKIN_CUST_BR, t.SDT_SITE, t.SDT_DEST_NUM, truck, t.SDT_QNT_PROD,
                          spacing, true, false, base_kind, base_time, next_arrival, next_supply, next_plant);
    TDRXQVQuery aco;
    aco.SQL.SetText(u"update ZU_ACTIVE_ORDER set ACO_REQ_DATE = :ARR, ACO_NEXT_SUPP_REQ = :SUPP, ACO_LAST_SUPP = :NOW, "
                    "ACO_CALC_PRIORITY = :PRIO, ACO_REQ_PLANT = :RPL where ACO_PLANT = :PL and ACO_NUMBER = :NO"_s);
    aco.ParamByName(u"ARR"_s).SetAsDateTime(next_arrival);
    aco.ParamByName(u"SUPP"_s).SetAsDateTime(next_supply);
    aco.ParamByName(u"NOW"_s).SetAsDateTime(now);
    aco.ParamByName(u"PRIO"_s).SetAsInteger(Calc_Order_Priority(Field_Int(ord, u"COR_PRIORITY"_s), next_supply));
    aco.ParamByName(u"RPL"_s).SetAsInteger(next_plant);
    aco.ParamByName(u"PL"_s).SetAsInteger(plant);
    aco.ParamByName(u"NO"_s).SetAsInteger(number);
    aco.ExecSQL();
}

QString Terminal_Printer(int plant, int requested_terminal)
{
    const int terminal = requested_terminal < 0 ? 0 : std::abs(requested_terminal) % 10000;
    TDRXQVQuery q;
    q.SQL.SetText(u"select BTT_SHD_PRINTER from ZU_BATCH_TERMINALS where BTT_PLANT = :PL and BTT_NUMBER = :NO"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"NO"_s).SetAsInteger(terminal);
    q.Open();
    return q.IsEmpty() ? QString() : Trim_Right(q.Fields(0).AsString());
}

// 14. The temporary ticket is deleted, or marked 'T' when rows are kept.
void Retire_Temp_Ticket(const TTemp_Ticket& t, bool keep_rows)
{
    const QString ticket = Ticket_Text(t.SDT_SHD_PLANT, t.SDT_SHD_NUM);
    QString sql;
    if (keep_rows) {
        sql = u"update ZU_SHD_TEMP set SDT_SHD_CREATED = 'T' where SDT_DISPATCHER = :DISP and SDT_DATE = :STAMP"_s;
    } else {
        Log(u"Do_Shd: Delete from ZU_SHD_TEMP: "_s + ticket);
        sql = u"delete from ZU_SHD_TEMP where SDT_DISPATCHER = :DISP and SDT_DATE = :STAMP"_s;
    }
    Debug_Msg_Level(2000, sql);
    Exec_On_Key(sql, t.SDT_DISPATCHER, t.SDT_DATE);
    Log(u"Update SDT_SHD_CREATED=T: "_s + ticket);
}

void Add_Order_Totals(const TTemp_Ticket& t, double q, double p)
{
    TDRXQVQuery upd;
    upd.SQL.SetText(u"update ZU_ORDERS set COR_QNT_SUPP = COALESCE(COR_QNT_SUPP, 0) + :Q, "
                    "COR_LOAD_NUM = COALESCE(COR_LOAD_NUM, 0) + 1, COR_PROD_QTY_SUPP = COALESCE(COR_PROD_QTY_SUPP, 0) + :P, "
                    "COR_CURR_QNT = COALESCE(COR_CURR_QNT, 0) - :P2 where COR_PLANT = :PL and COR_NUMBER = :NO"_s);
    upd.ParamByName(u"Q"_s).SetAsFloat(q);
    upd.ParamByName(u"P"_s).SetAsFloat(p);
    upd.ParamByName(u"P2"_s).SetAsFloat(p);
    upd.ParamByName(u"PL"_s).SetAsInteger(t.SDT_ORDER_PLANT);
    upd.ParamByName(u"NO"_s).SetAsInteger(t.SDT_ORDER_NO);
    upd.ExecSQL();
    TDRXQVQuery zero;
    zero.SQL.SetText(u"update ZU_ORDERS set COR_CURR_QNT = 0 where COR_PLANT = :PL and COR_NUMBER = :NO "
                     "and COR_CURR_QNT < 0"_s);
    zero.ParamByName(u"PL"_s).SetAsInteger(t.SDT_ORDER_PLANT);
    zero.ParamByName(u"NO"_s).SetAsInteger(t.SDT_ORDER_NO);
    zero.ExecSQL();
}

void Add_Customer_Debit(const TTemp_Ticket& t)
{
    const int amount = Get_Ticket_Amount(t.SDT_SHD_PLANT, t.SDT_SHD_NUM, true);
    TDRXQVQuery upd;
    upd.SQL.SetText(u"update ZU_SUP_CUS set DEBIT_SHIPING_DOCUMENTS = COALESCE(DEBIT_SHIPING_DOCUMENTS, 0) + :A "
                    "where SUPPLIER_CUSTOMER_CODE = :CUST"_s);
    upd.ParamByName(u"A"_s).SetAsFloat(amount / 100.0);
    upd.ParamByName(u"CUST"_s).SetAsInteger(t.SDT_CUST_CODE);
    upd.ExecSQL();
}

// True when the database rather than the ticket failed (Is_Transient_Main_Db_Error), or its
// connection no longer answers. Only inside a catch block.
bool Database_Failed()
{
    try {
        throw;
    } catch (const std::exception& e) {
        if (Is_Transient_Main_Db_Error(e)) return true;
    } catch (...) {
    }
    try {
        TDRXQVQuery probe;
        probe.SQL.SetText(u"select count(*) from ZU_SHD_TEMP where 1 = 0"_s);
        probe.Open();
        return false;
    } catch (...) {
        return true;
    }
}

QString Or_Not_Chosen(const QString& text)
{
    return text.isEmpty() ? u"(not chosen)"_s : text;
}

// A failed print (only inside a catch block): the line with code 98, one line that names the
// ticket, its report and printer, and one more try counted; the last try is reported once.
void Report_Print_Failure(const TPrint_Mark& mark)
{
    QString reason, report, printer;
    try {
        throw;
    } catch (const EShip_Dock_Print_Error& e) {
        reason = e.Message();
        report = e.Report;
        printer = e.Printer;
    } catch (const std::exception& e) {
        reason = Exception_Text(e);
    } catch (...) {
        reason = u"unknown error"_s;
    }
    const QString ticket = Ticket_Text(mark.Plant, mark.Number);
    Debug_Msg(u"print error"_s);
    Write_Err_Log(u"Print Error:"_s + reason + u":"_s + QString::number(mark.Number), Print_Error_Code);
    Write_Err_Log(u"ticket "_s + ticket + u" not printed: report "_s + Or_Not_Chosen(report) + u", printer "_s +
                      Or_Not_Chosen(printer) + u": "_s + reason,
                  Ticket_Not_Printed_Code);
    if (Count_Failed_Print(mark, printer, reason) == Print_Tries)
        Write_Err_Log(u"ticket "_s + ticket + u" not printed after "_s + QString::number(Print_Tries) + u" tries: "_s +
                          Or_Not_Chosen(printer) + u": "_s + reason,
                      Print_Given_Up_Code);
}

// 17. The ticket printed by its mark. Each run's job name is on the mark before the run goes to
// the printer, and the mark goes as soon as the printer accepted the last run (an accepted
// original is recorded on its own when copies follow): a run cut off between the printer's
// acceptance and the mark is found by its name at the next try instead of being sent again. A
// failure of the database itself ends the run and leaves the mark as it was.
void Print_Ticket(const TPrint_Mark& mark)
{
    Debug_Msg(u"before print"_s);
    bool removed = false;
    try {
        TPrint_Ship_Dock_Request request;
        request.Plant = mark.Plant;
        request.Number = mark.Number;
        request.Printer_Key = mark.Printer_Key;
        request.Original_Done = mark.Original_Done;
        request.In_Flight = mark.Job_Name;
        request.Submitting = [&](const QString& job_name) { Set_Print_In_Flight(mark, job_name); };
        request.Accepted = [&](bool all_done) {
            if (!all_done) {
                Set_Original_Printed(mark);
                return;
            }
            Remove_Print_Mark(mark);
            removed = true;
        };
        Print_Ship_Dock_Request(request);
        if (!removed) Remove_Print_Mark(mark);
        Log(u"Printed: "_s + Ticket_Text(mark.Plant, mark.Number));
    } catch (...) {
        if (removed || Database_Failed()) throw;
        Report_Print_Failure(mark);
    }
    Debug_Msg(u"after print"_s);
}

// The prints that failed or that a crash cut off, before any new ticket: oldest first, each
// until its tries are used up.
void Print_Pending_Tickets(TRead_Scope& look)
{
    const std::vector<TPrint_Mark> marks = Print_Marks_To_Try();
    if (!marks.empty()) look.End();
    for (const TPrint_Mark& mark : marks) {
        Log(u"Print pending: "_s + Ticket_Text(mark.Plant, mark.Number) + u", failed "_s + QString::number(mark.Tries) +
            u" times"_s);
        Print_Ticket(mark);
    }
}

// A ticket number that exists already: reported, nothing of the ticket repeated, and the
// temporary ticket retired so that it is not taken again.
void Retire_Duplicate(const TTemp_Ticket& t, bool keep_rows)
{
    Write_Err_Log(u"Do_Shd: ticket exists already: "_s + Ticket_Text(t.SDT_SHD_PLANT, t.SDT_SHD_NUM) + u" ("_s +
                      Key_Text(t.SDT_DISPATCHER, t.SDT_DATE) + u")"_s,
                  Job_Do_Shd);
    TScoped_Transaction tx(Main_Connection());
    Retire_Temp_Ticket(t, keep_rows);
    Delete_Temp_Additions(t.SDT_DISPATCHER, t.SDT_DATE);
    Delete_Mix_Components(t.SDT_DISPATCHER, t.SDT_DATE);
    tx.Commit();
}

// What follows a ticket's commit: its closing line, the trip start and the printing.
struct TBuilt_Ticket {
    bool Start_Trip = false;
    QString Printer_Key;
};

// B. One temporary ticket into a delivery ticket, in one transaction; nothing when its number
// exists already. remark and terminal are the temporary ticket's SDT_REMARK and
// SDT_REQ_BATCH_TERMINAL.
std::optional<TBuilt_Ticket> Build_Ticket(const TTemp_Ticket& t, const QString& remark, int terminal, bool keep_rows,
                                          TTrck_Client* client)
{
    const int p = t.SDT_SHD_PLANT;
    const int n = t.SDT_SHD_NUM;
    const QString ticket = Ticket_Text(p, n);

    const TTicket_Item item = Read_Item(t.SDT_ITEM);
    int prev_loads = 0;
    double supplied = 0;
    if (t.SDT_ORDER_NO > 0) {
        TDRXQVQuery ord;
        Open_Order(ord, u"COR_LOAD_NUM, COR_QNT_SUPP"_s, t.SDT_ORDER_PLANT, t.SDT_ORDER_NO);
        if (!ord.IsEmpty()) {
            prev_loads = Field_Int(ord, u"COR_LOAD_NUM"_s);
            supplied = Field_Float(ord, u"COR_QNT_SUPP"_s);
        }
    }
    double expected = 0;
    if (t.SDT_TRUCK_ID > 0 && t.SDT_ORDER_NO > 0) {
        int plant_and_trip = 0;
        int at_site = 0;
        int return_time = 0;
        expected = Calc_Expected_Status_Time(t.SDT_TRUCK_ID, t.SDT_REQ_PLANT, t.SDT_ORDER_PLANT, t.SDT_ORDER_NO,
                                             t.SDT_WALKIN_CUST_BR, t.SDT_CUST_CODE, t.SDT_SITE, t.SDT_DEST_NUM,
                                             t.SDT_QNT_PROD, Now(), false, plant_and_trip, at_site, return_time);
    }

    if (Ticket_Exists(p, n)) {
        Retire_Duplicate(t, keep_rows);
        return std::nullopt;
    }

    TBuilt_Ticket built;
    TScoped_Transaction tx(Main_Connection());
    Log(u"SHD CREATED: "_s + ticket);
    const double q = Build_Ship_Dock(t, item, prev_loads, supplied, expected);
    Renumber_Ticket_Rows(t);
    Insert_Driver_Row(t);

    if (t.SDT_TRANSPORTER > 0 && t.SDT_TRUCK_ID > 0)
        built.Start_Trip = Update_Work_Plan(t, expected, Truck_Tracking_Mode == 2 && client != nullptr);

    Log(u"Insert_Additions: "_s + ticket);
    Insert_Additions(t.SDT_DISPATCHER, t.SDT_DATE, p, n);
    Log(u"Ship_Dock_Remark: "_s + ticket);
    Add_Ticket_Remarks(p, n, remark, Now());

    Log(u"Do_Perform_Calc_Ship_dock: "_s + ticket);
    Debug_Msg_Level(1000, u"before Do_Perform calc"_s);
    Do_Perform_Calc_Ship_dock(p, n, false);
    Debug_Msg_Level(1000, u"AFTER Do_Perform calc"_s);

    const double prod = t.SDT_ITEM == t.SDT_ITEM_PROD ? q : t.SDT_QNT_PROD;
    if (t.SDT_ORDER_NO > 0) Update_Order_And_Active_Order(t, q, prod);
    Log(u"Update Order: "_s + ticket);

    Add_Customer_Debit(t);
    Log(u"Update Cust: "_s + ticket);

    built.Printer_Key = Terminal_Printer(t.SDT_REQ_PLANT, terminal);
    Retire_Temp_Ticket(t, keep_rows);
    if (t.SDT_ORDER_NO > 0) Add_Order_Totals(t, q, prod);
    Delete_Temp_Additions(t.SDT_DISPATCHER, t.SDT_DATE);
    Delete_Mix_Components(t.SDT_DISPATCHER, t.SDT_DATE);
    // Printed after the commit; the mark keeps the print due until the printer accepted it.
    Add_Print_Mark(p, n, built.Printer_Key);
    tx.Commit();
    return built;
}

// What the commit cannot take back. The ticket is kept: it is printed even when its trip start
// fails, and that failure then ends the run.
void Finish_Ticket(const TTemp_Ticket& t, const TBuilt_Ticket& built, TTrck_Client* client)
{
    Write_Closed_Ticket_Line(t);
    std::exception_ptr trip_failure;
    if (built.Start_Trip) {
        try {
            client->start_trip(t.SDT_SHD_PLANT, t.SDT_SHD_NUM, true);
        } catch (...) {
            trip_failure = std::current_exception();
        }
    }
    Print_Ticket({.Plant = t.SDT_SHD_PLANT, .Number = t.SDT_SHD_NUM, .Printer_Key = built.Printer_Key});
    if (trip_failure) std::rethrow_exception(trip_failure);
}

// The current row's values in short, to tell whether a failed row has changed since.
QByteArray Row_Fingerprint(const TDRXQVQuery& q)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (int i = 0; i < q.FieldCount(); ++i) out << q.Fields(i).Value();
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// B over every finished temporary ticket. A ticket that fails is rolled back, reported once and
// skipped until its row changes; the run goes on with the next one. A failure of the database
// itself ends the run and marks nothing.
void Build_Tickets(bool keep_rows, TTrck_Client* client, TRead_Scope& look)
{
    TDRXQVQuery sel;
    sel.SQL.SetText(u"select * from ZU_SHD_TEMP where SDT_SHD_CREATED = 'F' and SDT_SHD_NUM > 0"_s);
    sel.Open();
    if (!sel.IsEmpty()) look.End();
    QSet<QByteArray> failed;
    int i = 1;
    for (sel.First(); !sel.Eof(); sel.Next(), ++i) {
        QByteArray row;
        if (!Failed_Rows.isEmpty()) {
            row = Row_Fingerprint(sel);
            if (Failed_Rows.contains(row)) {
                failed.insert(row);
                continue;
            }
        }
        std::optional<TTemp_Ticket> t;
        std::optional<TBuilt_Ticket> built;
        try {
            t = Read_Temp_Ticket(sel);
            Log(u"Init Prika: "_s + QString::number(i) + u"= "_s + Ticket_Text(t->SDT_SHD_PLANT, t->SDT_SHD_NUM));
            built = Build_Ticket(*t, Stored_Text(sel, u"SDT_REMARK"_s), Field_Int(sel, u"SDT_REQ_BATCH_TERMINAL"_s),
                                 keep_rows, client);
        } catch (...) {
            if (Database_Failed()) throw;
            Write_Err_Log(u"Error on DO_SHD: ticket "_s + Stored_Text(sel, u"SDT_SHD_PLANT"_s) + u"/"_s +
                              Stored_Text(sel, u"SDT_SHD_NUM"_s) + u" (dispatcher "_s +
                              Stored_Text(sel, u"SDT_DISPATCHER"_s) + u", stamp "_s + Stored_Text(sel, u"SDT_DATE"_s) +
                              u") not built, skipped until its row changes: "_s + Current_Exception_Log_Text(),
                          Job_Do_Shd);
            // Kept at once: a run that a later ticket ends does not report this one again.
            if (row.isEmpty()) row = Row_Fingerprint(sel);
            failed.insert(row);
            Failed_Rows.insert(row);
            continue;
        }
        if (built) Finish_Ticket(*t, *built, client);
    }
    Failed_Rows = std::move(failed);
}

}  // namespace

void do_shd(bool keep_rows, TTrck_Client* client)
{
    try {
        // An idle run reads in one transaction; each step ends it before it does its work.
        TRead_Scope look(Main_Connection());
        Remove_Stale_Temp_Tickets(look);
        Print_Pending_Tickets(look);
        Build_Tickets(keep_rows, client, look);
        Report_Stale_Unbuilt(look);
    } catch (const std::exception& e) {
        Tables_Error(u"Error on DO_SHD:"_s + Exception_Text(e));
    } catch (...) {
        Tables_Error(u"Error on DO_SHD:"_s + u"unknown error"_s);
    }
}

void Forget_Ticket_Run_Failures()
{
    Failed_Rows.clear();
    Reported_Unbuilt.clear();
}

void Install_Ship_Dock_Jobs()
{
    Set_Job_Operation(Job_Do_Shd, [](TFrm_Wolk_Main& main) {
        TTrck_Client* client = Truck_Tracking_Mode == 2 ? dynamic_cast<TTrck_Client*>(main.truck_trk_client.get())
                                                        : nullptr;
        do_shd(false, client);
    });
}
