/*
 * Keeps the table of active orders in step with the orders themselves and works out when an
 * order's next load is due. An active row goes from waiting to active when its supply time comes
 * near, back to waiting when its order has moved far ahead, and to withdrawn when the order is
 * gone or inactive. The timer run shares one read scope among its steps, and here that scope is
 * ended before the first write. Shifting the scheduled loads is a separate path that uses up one
 * requested load and returns plant and times for the next.
 */
#include "active_orders.h"

#include "dispatch_settings.h"
#include "load_assignment.h"

#include "pricing/price/site_trips.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "server/scheduler/job_table.h"
#include "server/trucks/status_schedule.h"
#include "server/trucks/truck_routines.h"

using namespace Qt::StringLiterals;

namespace {

// Load 5 is parked at 5 - 1000000 = -999995 and load 6 at -999994. Parked ids are negative, so
// they are told apart by sign, and they keep their order among themselves.
constexpr int Parked_Offset = 1000000;   // a requested scheduled load is parked at its id less this
constexpr int Moved_Extra_Minutes = 120;  // an order moved this much beyond the popup time is rebuilt

QString Letter(char c)
{
    return QString(QChar::fromLatin1(c));
}

// The parameter names are passed in because one statement can need the same order twice under
// different names, as in Shift_Scheduled_Loads with PL and PL2.
void Bind_Order(TDRXQVQuery& q, const QString& plant_param, int plant, const QString& number_param, int number)
{
    q.ParamByName(plant_param).SetAsInteger(plant);
    q.ParamByName(number_param).SetAsInteger(number);
}

// Opens no transaction of its own; both callers hold one, so the state changes together with their
// other writes.
void Set_Active_State(int order_plant, int order_number, char state)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_ACTIVE_ORDER set ACO_ACTIVE = :ST where ACO_PLANT = :PL and ACO_NUMBER = :NO"_s);
    q.ParamByName(u"ST"_s).SetAsString(Letter(state));
    Bind_Order(q, u"PL"_s, order_plant, u"NO"_s, order_number);
    q.ExecSQL();
}

}  // namespace

// Refreshing comes first, so an order it sets back to waiting can be activated again in the same
// run if its new supply time is already near.
void dispatcher_timer_oper(int dispatcher, bool centre)
{
    // An idle run reads in one transaction; the first step with work ends it before it writes.
    TRead_Scope look(Main_Connection());
    Refresh_Active_Orders(dispatcher, centre, look);
    Activate_Due_Orders(dispatcher, look);
    Advance_Overdue_Trucks(dispatcher, look);
    Auto_Assign_Loads(dispatcher, look);
}

void Activate_Due_Orders(int dispatcher)
{
    TRead_Scope look(Main_Connection());
    Activate_Due_Orders(dispatcher, look);
}

// Moves the dispatcher's waiting orders to active once their next supply time is less than the
// popup time ahead. With a popup time of 60 minutes at 08:00, a row due at 08:59 is taken and one
// due at 09:00 is not.
void Activate_Due_Orders(int dispatcher, TRead_Scope& look)
{
    // The update (a write lock) runs when the look finds a row for it.
    const QString due_rows = u" where ACO_DISPATCHER = :DI and ACO_ACTIVE = :OLD and ACO_NEXT_SUPP_REQ < :DUE"_s;
    // The time is taken once, so the look and the update compare with the same moment. The shared
    // condition text and bind keep their row choice equal as well.
    const TDateTime due = Now() + Order_Popup_Ahead_Time / Mins_Per_Day;
    const auto bind = [&](TDRXQVQuery& q) {
        q.ParamByName(u"DI"_s).SetAsInteger(dispatcher);
        q.ParamByName(u"OLD"_s).SetAsString(Letter(Aco_Waiting));
        q.ParamByName(u"DUE"_s).SetAsDateTime(due);
    };
    TDRXQVQuery found;
    found.SQL.SetText(Main_Connection().Dialect().Select_First(1, u"1 from ZU_ACTIVE_ORDER"_s + due_rows));
    bind(found);
    found.Open();
    if (found.IsEmpty()) return;
    look.End();

    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_ACTIVE_ORDER set ACO_ACTIVE = :NEW"_s + due_rows);
    q.ParamByName(u"NEW"_s).SetAsString(Letter(Aco_Active));
    bind(q);
    q.ExecSQL();
}

void Refresh_Active_Orders(int dispatcher, bool centre)
{
    TRead_Scope look(Main_Connection());
    Refresh_Active_Orders(dispatcher, centre, look);
}

// Visits the dispatcher's active rows and acts on two cases: the order is withdrawn, or it has
// moved well into the future. Rows that fit neither are skipped without a write.
void Refresh_Active_Orders(int dispatcher, bool centre, TRead_Scope& look)
{
    // Each row with its order (no order: COR_PLANT is null); a row's change touches no other
    // row's order.
    TDRXQVQuery rows;
    rows.SQL.SetText(u"select ACO_PLANT, ACO_NUMBER, ACO_NEXT_SUPP_REQ, COR_PLANT, COR_ACTIVE, COR_REQ_DATE "
                     "from ZU_ACTIVE_ORDER left join ZU_ORDERS on COR_PLANT = ACO_PLANT and COR_NUMBER = ACO_NUMBER "
                     "where ACO_ACTIVE = :ST and ACO_DISPATCHER = :DI"_s);
    rows.ParamByName(u"ST"_s).SetAsString(Letter(Aco_Active));
    rows.ParamByName(u"DI"_s).SetAsInteger(dispatcher);
    rows.Open();
    // With a popup time of 60 minutes the limit lies 180 minutes ahead, at 11:00 when it is 08:00.
    // The margin keeps an order near the popup limit from switching between active and waiting.
    const TDateTime moved_after = Now() + (Order_Popup_Ahead_Time + Moved_Extra_Minutes) / Mins_Per_Day;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int plant = Field_Int(rows, u"ACO_PLANT"_s);
        const int number = Field_Int(rows, u"ACO_NUMBER"_s);
        // The left join keeps active rows whose order no longer exists, and a null COR_PLANT marks
        // them. They count as withdrawn, just like orders with the flag F.
        const bool withdrawn = rows.FieldByName(u"COR_PLANT"_s).IsNull() ||
                               Trim_Both(Field_Text(rows, u"COR_ACTIVE"_s)) == Letter('F');
        // Both dates must be past the limit. With a limit of 11:00, an order for 12:00 is rebuilt
        // when its row has a next supply of 11:30, but left alone when the row says 09:00.
        const bool moved = !withdrawn && Field_Date(rows, u"COR_REQ_DATE"_s) > moved_after &&
                           Field_Date(rows, u"ACO_NEXT_SUPP_REQ"_s) > moved_after;
        if (!withdrawn && !moved) continue;
        // The read scope must be over before the transaction starts. The call is reached again for
        // each further row that needs work.
        look.End();
        // The row's change and the order's mark go together: the mark is what sends the order again.
        TScoped_Transaction tx(Main_Connection());
        if (withdrawn) Set_Active_State(plant, number, Aco_Withdrawn);
        else Rebuild_Active_Order(plant, number);
        TDRXQVQuery mark;
        mark.SQL.SetText(u"update ZU_ORDERS set COR_UPDATE_CENTER = :UC where COR_PLANT = :PL and COR_NUMBER = :NO"_s);
        // The letter depends on who runs the refresh: G for the centre, F otherwise. For a row
        // whose order is missing, this update matches nothing.
        mark.ParamByName(u"UC"_s).SetAsString(centre ? u"G"_s : u"F"_s);
        Bind_Order(mark, u"PL"_s, plant, u"NO"_s, number);
        mark.ExecSQL();
        tx.Commit();
    }
}

// Replaces the order's active row by a new one computed from the order's present data. An order
// that is missing or not flagged T is left as it is, including any active row it has.
void Rebuild_Active_Order(int order_plant, int order_number)
{
    TDRXQVQuery order;
    order.SQL.SetText(u"select COR_ACTIVE, COR_DISPATCHER, COR_REQ_DATE, COR_REQ_PLANT, COR_CUST_CODE, "
                      "COR_WALKIN_BRANCH, COR_SITE, COR_DESTINATION, COR_PRIORITY from ZU_ORDERS "
                      "where COR_PLANT = :PL and COR_NUMBER = :NO"_s);
    Bind_Order(order, u"PL"_s, order_plant, u"NO"_s, order_number);
    order.Open();
    if (order.IsEmpty() || Trim_Both(Field_Text(order, u"COR_ACTIVE"_s)) != Letter('T')) return;

    // The order is never left without its active row.
    TScoped_Transaction tx(Main_Connection());
    TDRXQVQuery q;
    q.SQL.SetText(u"delete from ZU_ACTIVE_ORDER where ACO_PLANT = :PL and ACO_NUMBER = :NO"_s);
    Bind_Order(q, u"PL"_s, order_plant, u"NO"_s, order_number);
    q.ExecSQL();

    const TDateTime req_date = Field_Date(order, u"COR_REQ_DATE"_s);
    const int req_plant = Field_Int(order, u"COR_REQ_PLANT"_s);
    int trip_minutes = 0;
    // Truck 0 is passed, as no truck is chosen at this point. The trip minutes come back through
    // the last argument and are not used here.
    const TDateTime next_supply =
        Calc_Latest_Leave_Time(0, req_plant, Field_Int(order, u"COR_CUST_CODE"_s), Field_Int(order, u"COR_WALKIN_BRANCH"_s),
                               Field_Int(order, u"COR_SITE"_s), Field_Int(order, u"COR_DESTINATION"_s), req_date, trip_minutes);

    q.SQL.SetText(u"insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_DISPATCHER, ACO_REQ_DATE, ACO_REQ_PLANT, "
                  "ACO_LAST_SUPP, ACO_NEXT_SUPP_REQ, ACO_CALC_PRIORITY, ACO_ACTIVE) "
                  "values (:PL, :NO, :DI, :RD, :RP, :LS, :NS, :PR, :ST)"_s);
    Bind_Order(q, u"PL"_s, order_plant, u"NO"_s, order_number);
    q.ParamByName(u"DI"_s).SetAsInteger(Field_Int(order, u"COR_DISPATCHER"_s));
    q.ParamByName(u"RD"_s).SetAsDateTime(req_date);
    q.ParamByName(u"RP"_s).SetAsInteger(req_plant);
    q.ParamByName(u"LS"_s).SetAsDateTime(0);
    q.ParamByName(u"NS"_s).SetAsDateTime(next_supply);
    q.ParamByName(u"PR"_s).SetAsInteger(Calc_Order_Priority(Field_Int(order, u"COR_PRIORITY"_s), next_supply));
    // The new row starts as waiting, also when the old one was active, so that Activate_Due_Orders
    // decides when it comes up again.
    q.ParamByName(u"ST"_s).SetAsString(Letter(Aco_Waiting));
    q.ExecSQL();
    tx.Commit();
}

// Withdraws the order and frees what hangs on it in one transaction. Work plan rows stay but lose
// their order, with zeros in both key fields, while the load requests are deleted, parked ones
// included.
void Deactivate_Order(int order_plant, int order_number)
{
    TScoped_Transaction tx(Main_Connection());
    Set_Active_State(order_plant, order_number, Aco_Withdrawn);

    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_TRC_WORK_PLAN set TWP_ORDER_PLANT = 0, TWP_ORDER_NUMBER = 0 "
                  "where TWP_ORDER_PLANT = :PL and TWP_ORDER_NUMBER = :NO"_s);
    Bind_Order(q, u"PL"_s, order_plant, u"NO"_s, order_number);
    q.ExecSQL();

    q.SQL.SetText(u"delete from ZU_SCHDLD_LOAD_REQ where SLR_ORDER_PLANT = :PL and SLR_ORDER_NUM = :NO"_s);
    Bind_Order(q, u"PL"_s, order_plant, u"NO"_s, order_number);
    q.ExecSQL();
    tx.Commit();
}

// Uses up the order's first scheduled load and returns plant, arrival and supply time for the one
// after it. Times come from the following load's row when the spacing stored with the first is 0,
// else they are computed from base_time. Without a scheduled load, or when these are ignored, the
// default plant and the given spacing apply.
void Shift_Scheduled_Loads(int order_plant, int order_number, int default_plant, int requested_plant, int customer,
                           int walkin_branch, int site, int destination, int truck, double quantity,
                           double spacing_minutes, bool confirm, bool ignore_scheduled_loads, int base_kind,
                           TDateTime base_time, TDateTime& next_arrival, TDateTime& next_supply, int& next_plant)
{
    double spacing = spacing_minutes;
    next_plant = default_plant;
    bool times_given = false;

    if (!ignore_scheduled_loads) {
        TDRXQVQuery first;
        // Without confirm, only loads with a positive id are considered, so parked ones are not
        // taken twice. With confirm all ids count, and the ascending order brings a parked load,
        // being negative, before the others.
        first.SQL.SetText(u"select SLR_REC_ID, SLR_SPACING_TO_NEXT from ZU_SCHDLD_LOAD_REQ "
                          "where SLR_ORDER_PLANT = :PL and SLR_ORDER_NUM = :NO"_s +
                          (confirm ? QString() : u" and SLR_REC_ID > 0"_s) + u" order by SLR_REC_ID"_s);
        Bind_Order(first, u"PL"_s, order_plant, u"NO"_s, order_number);
        first.Open();
        if (!first.IsEmpty()) {
            first.First();
            const int first_id = Field_Int(first, u"SLR_REC_ID"_s);
            spacing = first.FieldByName(u"SLR_SPACING_TO_NEXT"_s).AsFloat();

            TDRXQVQuery following;
            // The subquery finds the smallest id above the first one. With ids -999995, 6 and 7
            // and the first one taken, it gives 6.
            following.SQL.SetText(
                u"select SLR_SCHDLD_PLANT, SLR_SCHDLD_ARRIVE_ON_SITE, SLR_SCHDLD_START_LOAD from ZU_SCHDLD_LOAD_REQ "
                "where SLR_ORDER_PLANT = :PL and SLR_ORDER_NUM = :NO and SLR_REC_ID = "
                "(select MIN(SLR_REC_ID) from ZU_SCHDLD_LOAD_REQ where SLR_ORDER_PLANT = :PL2 and "
                "SLR_ORDER_NUM = :NO2 and SLR_REC_ID > :ID)"_s);
            Bind_Order(following, u"PL"_s, order_plant, u"NO"_s, order_number);
            Bind_Order(following, u"PL2"_s, order_plant, u"NO2"_s, order_number);
            following.ParamByName(u"ID"_s).SetAsInteger(first_id);
            following.Open();
            if (!following.IsEmpty()) {
                next_plant = Field_Int(following, u"SLR_SCHDLD_PLANT"_s);
                // A spacing of 0 means the following load's own times hold. With any other spacing
                // only its plant is taken, and the times are computed below.
                if (spacing == 0) {
                    next_arrival = Field_Date(following, u"SLR_SCHDLD_ARRIVE_ON_SITE"_s);
                    next_supply = Field_Date(following, u"SLR_SCHDLD_START_LOAD"_s);
                    times_given = true;
                }
            } else if (spacing == 0) {
                // The first load was the last one and stored no spacing, so the caller's spacing
                // is used again.
                spacing = spacing_minutes;
            }

            TDRXQVQuery consume;
            // Confirming deletes the row for good; a mere request parks it under a negative id,
            // where a later confirm finds it. This runs before the early return below, so the load
            // is used up even when the times are already known.
            consume.SQL.SetText(confirm ? u"delete from ZU_SCHDLD_LOAD_REQ where SLR_ORDER_PLANT = :PL and "
                                          "SLR_ORDER_NUM = :NO and SLR_REC_ID = :ID"_s
                                        : u"update ZU_SCHDLD_LOAD_REQ set SLR_REC_ID = :PARKED where "
                                          "SLR_ORDER_PLANT = :PL and SLR_ORDER_NUM = :NO and SLR_REC_ID = :ID"_s);
            Bind_Order(consume, u"PL"_s, order_plant, u"NO"_s, order_number);
            consume.ParamByName(u"ID"_s).SetAsInteger(first_id);
            if (!confirm) consume.ParamByName(u"PARKED"_s).SetAsInteger(first_id - Parked_Offset);
            consume.ExecSQL();
        }
    }
    if (times_given) return;

    // For kind 3 the base time plus spacing is already the arrival, so only the supply time is
    // worked out, backwards from it.
    if (base_kind == 3) {
        next_arrival = base_time + spacing / Mins_Per_Day;
        int trip_minutes = 0;
        next_supply = Calc_Latest_Leave_Time(truck, next_plant, customer, walkin_branch, site, destination,
                                             next_arrival, trip_minutes);
        return;
    }
    int trip = 0, back = 0;
    Get_Trip_Times(next_plant, walkin_branch, customer, site, destination, base_time, trip, back);
    // A truck number of 0 or less is passed as 0.
    const int clean = Get_Clean_Time(truck > 0 ? truck : 0, requested_plant);
    int batch = 0, load = 0;
    Get_Load_Time(0, next_plant, 0, batch, load, quantity);
    // The lower base_kind is, the more work still lies between base_time and the arrival. Kind 2
    // adds trip and spacing, kind 1 also cleaning and loading, kind 0 the batch time too. Trip and
    // spacing count in minutes, the others in seconds.
    TDateTime arrival = base_time + (trip + spacing) / Mins_Per_Day;
    if (base_kind < 2) arrival += (clean + load) / Secs_Per_Day;
    if (base_kind < 1) arrival += batch / Secs_Per_Day;
    next_arrival = arrival;
    // Goes back from the arrival by the whole chain, whatever the kind. From 08:00 with trip 30
    // and spacing 20 minutes, clean 300, load 600 and batch 300 seconds, kind 0 arrives at 09:10
    // and is supplied at 08:20; kind 2 arrives at 08:50 and is supplied at 08:00.
    next_supply = arrival - trip / Mins_Per_Day - (clean + load + batch) / Secs_Per_Day;
}

void Install_Dispatcher_Jobs()
{
    // The scheduled job runs as the centre, so orders it changes are marked G. The form argument
    // is not needed.
    Set_Dispatcher_Operation(Job_Dispatcher_Timer, [](TFrm_Wolk_Main&, int dispatcher) { dispatcher_timer_oper(dispatcher, true); });
}
