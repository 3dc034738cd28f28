/*
 * Estimates how long a truck's delivery round takes and when its statuses start and end.
 * Calc_Expected_Status_Time follows the chain of statuses in Status_Schedule, which
 * Load_Status_Schedule fills on first use, and adds up the component times that the Get_ functions
 * work out from the database. Several of those fall back on the truck's temporary ticket or work
 * plan when plant or order is not given. Calc_Latest_Leave_Time goes the other way, from the
 * wanted arrival back to the start. Component times are in seconds, trip times in minutes and
 * moments in days.
 */
#include "status_schedule.h"

#include "server/dispatch/dispatch_settings.h"

#include "pricing/price/site_trips.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/conversions.h"

#include <QSet>

// Null until Load_Status_Schedule has run. Calc_Expected_Status_Time writes its start and end
// moments into these shared entries, so a call for another truck overwrites the earlier figures.
std::unique_ptr<TOwned_String_List<TSchedule_obj>> Status_Schedule;

namespace {

// Get_Pouring_Time takes this number, like order plant 0, to mean that the truck's own order is
// wanted.
constexpr int No_Order_Number = 999999999;
constexpr int Default_Trip_Seconds = 1800;

int Round_Seconds(double seconds)
{
    return static_cast<int>(Round(seconds));
}

// Plant and unit of a truck that is asked for with plant 0: its temporary ticket, else its
// current ticket; plant 0 when it has neither.
void Plant_And_Unit_Of_Truck(int truck, int& plant, int& prod_unit)
{
    // With several temporary tickets the first by dispatcher, then by date, decides.
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select SDT_REQ_PLANT, SDT_PROD_UNIT from ZU_SHD_TEMP where SDT_TRUCK_ID = :TR "
                                 "order by SDT_DISPATCHER, SDT_DATE"));
    q.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    q.Open();
    if (!q.IsEmpty()) {
        plant = Field_Int(q, "SDT_REQ_PLANT");
        prod_unit = Field_Int(q, "SDT_PROD_UNIT");
        return;
    }
    int order_plant = 0, order_number = 0, ticket_plant = 0, ticket_number = 0;
    if (!Get_Work_Plan_Job(truck, order_plant, order_number, ticket_plant, ticket_number)) {
        plant = 0;
        prod_unit = 0;
        return;
    }
    // The unit is one of the ticket's plant, so that plant's batch units apply.
    plant = ticket_plant;
    // Stays 0 when the ticket has no row, and Batch_Unit_Sums then takes all units of the plant.
    prod_unit = 0;
    q.SQL.SetText(QStringLiteral("select SHD_PROD_UNIT from ZU_SHIP_DOCK where SHD_PLANT = :PL and SHD_NUMBER = :NU"));
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(ticket_plant);
    q.ParamByName(QStringLiteral("NU")).SetAsInteger(ticket_number);
    q.Open();
    if (!q.IsEmpty()) prod_unit = Field_Int(q, "SHD_PROD_UNIT");
}

// Totals over the matching units, not averages: a caller divides by count and must first rule out
// 0.
struct TBatch_Sums {
    int count = 0;
    double batch = 0;
    double setup = 0;
    double load = 0;
};

// The plant's batch units (only the unit's row when the unit is above 0).
TBatch_Sums Batch_Unit_Sums(int plant, int prod_unit)
{
    TDRXQVQuery q;
    QString sql = QStringLiteral(
        "select count(*) as N, sum(BTU_UNIT_BATCH_TIME) as B, sum(BTU_SETUP_TIME_FOR_LOAD) as S, "
        "sum(BTU_LOAD_TIME) as L from ZU_BATCH_UNITS where BTU_PLANT = :PL");
    if (prod_unit > 0) sql += QStringLiteral(" and BTU_NUMBER = :UN");
    q.SQL.SetText(sql);
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(plant);
    if (prod_unit > 0) q.ParamByName(QStringLiteral("UN")).SetAsInteger(prod_unit);
    q.Open();
    TBatch_Sums s;
    // An aggregate select returns one row even when no unit matches, so N is read without an
    // IsEmpty test.
    s.count = Field_Int(q, "N");
    s.batch = Field_Float(q, "B");
    s.setup = Field_Float(q, "S");
    s.load = Field_Float(q, "L");
    return s;
}

struct TJob {
    int walkin_branch = 0;
    int customer = 0;
    int site = 0;
    int destination = 0;
};

// The job's site: the given one, else the order's (the given order, or the truck's current
// one). False when there is no order or no row of it.
bool Resolve_Job(int truck, int order_plant, int order_number, bool site_given, TJob& job)
{
    // The caller's values in job then stand and no order is read. Get_Washout_Time decides this by
    // the customer, the trip functions by the site.
    if (site_given) return true;
    if (order_number == 0) {
        int ticket_plant = 0, ticket_number = 0;
        if (!Get_Work_Plan_Job(truck, order_plant, order_number, ticket_plant, ticket_number)) return false;
    }
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select COR_WALKIN_BRANCH, COR_CUST_CODE, COR_SITE, COR_DESTINATION from ZU_ORDERS "
                                 "where COR_PLANT = :PL and COR_NUMBER = :NU"));
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(order_plant);
    q.ParamByName(QStringLiteral("NU")).SetAsInteger(order_number);
    q.Open();
    if (q.IsEmpty()) return false;
    job.walkin_branch = Field_Int(q, "COR_WALKIN_BRANCH");
    job.customer = Field_Int(q, "COR_CUST_CODE");
    job.site = Field_Int(q, "COR_SITE");
    job.destination = Field_Int(q, "COR_DESTINATION");
    return true;
}

int Pouring_Of_Method(int method, double quantity)
{
    int setup = 0, unit = 0;
    if (!Get_Int_Fld(Tbl_Pouring_Methods, method, QStringLiteral("SETUP_TIME"), setup)) return 0;
    if (!Get_Int_Fld(Tbl_Pouring_Methods, method, QStringLiteral("UNIT_POURING_TIME"), unit)) return 0;
    return setup + Round_Seconds(unit * quantity);
}

// Seconds of a trip for the cycle: no known trip counts as the default.
int Trip_Seconds(int minutes)
{
    // Get_Trip_Minutes also returns 0 when its lookup fails, so 0 becomes 1800 seconds, while 25
    // minutes become 1500.
    return minutes == 0 ? Default_Trip_Seconds : minutes * 60;
}

}  // namespace

void Load_Status_Schedule()
{
    // Loaded once: as long as the list stands, edits to the code table do not reach it.
    if (Status_Schedule) return;
    auto list = std::make_unique<TOwned_String_List<TSchedule_obj>>();
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select LINEID,DESCRIPTION from ZUVALUES where TABLEID = 3230 and LINEID >= 0 "
                                 "and LINEID < 10 order by LINEID"));
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int line = Field_Int(q, "LINEID");
        auto s = std::make_unique<TSchedule_obj>();
        s->Status_id = line;
        Get_Int_Fld(Tbl_Truck_Status_Schedule, line, QStringLiteral("NEXT_STATUS"), s->Next_status);
        Get_Int_Fld(Tbl_Truck_Status_Schedule, line, QStringLiteral("EXPECTED_TIME_TO_END"), s->time_base_seconds);
        Get_Int_Fld(Tbl_Truck_Status_Schedule, line, QStringLiteral("EXPECTED_TIME_CALC_METHOD"), s->Time_calc_method);
        Get_Str_Fld(Tbl_Truck_Status_Schedule, line, QStringLiteral("UPDATE_SCHDLD_FIELDS"), s->schedule_shd_fld_name);
        Get_Str_Fld(Tbl_Truck_Status_Schedule, line, QStringLiteral("UPDATE_EXPCTD_FIELDS"), s->expctd_shd_fld_name);
        // Column names, kept without the blanks of the packed line.
        s->schedule_shd_fld_name = s->schedule_shd_fld_name.trimmed();
        s->expctd_shd_fld_name = s->expctd_shd_fld_name.trimmed();
        // The key is the line number as text, the form in which Calc_Expected_Status_Time looks a
        // status up.
        list->Add(QString::number(line), std::move(s));
    }
    // Published only when complete: if a read throws, Status_Schedule stays null and the next call
    // loads again.
    Status_Schedule = std::move(list);
}

bool Get_Work_Plan_Job(int truck, int& order_plant, int& order_number, int& ticket_plant, int& ticket_number)
{
    // Cleared first, so a caller that ignores the result, as Get_Pouring_Time does, sees zeros
    // when the truck has no row.
    order_plant = order_number = ticket_plant = ticket_number = 0;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select TWP_SD_ORDER_PLANT, TWP_SD_ORDER_NUMBER, TWP_SD_PLANT, TWP_SD_NUMBER "
                                 "from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    q.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    q.Open();
    if (q.IsEmpty()) return false;
    order_plant = Field_Int(q, "TWP_SD_ORDER_PLANT");
    order_number = Field_Int(q, "TWP_SD_ORDER_NUMBER");
    ticket_plant = Field_Int(q, "TWP_SD_PLANT");
    ticket_number = Field_Int(q, "TWP_SD_NUMBER");
    return true;
}

// Batch time grows with the quantity, setup counts once per load, and both are averaged over the
// units. Two units with sums batch 60, setup 120 and load 40 give for quantity 8 (480 + 120) / 2 =
// 300 and 320 / 2 = 160, together 460 seconds.
int Get_Load_Time(int truck, int plant, int prod_unit, int& batch_part, int& load_part, double quantity)
{
    batch_part = load_part = 0;
    if (truck >= 1 && plant == 0) Plant_And_Unit_Of_Truck(truck, plant, prod_unit);
    if (plant < 1) return 0;
    const TBatch_Sums s = Batch_Unit_Sums(plant, prod_unit);
    if (s.count < 1) return 0;
    batch_part = Round_Seconds((s.batch * quantity + s.setup) / s.count);
    load_part = Round_Seconds(s.load * quantity / s.count);
    return batch_part + load_part;
}

// Uses only the load time of the units, without batch and setup: a sum of 40 over two units and
// quantity 8 give 40 / 2 * 8 = 160 seconds.
int Get_Discharge_Time(int truck, int plant, int prod_unit, double quantity)
{
    if (plant == 0) {
        if (truck < 1) return 0;
        Plant_And_Unit_Of_Truck(truck, plant, prod_unit);
        if (plant == 0) return 0;
    }
    const TBatch_Sums s = Batch_Unit_Sums(plant, prod_unit);
    if (s.count == 0) return 0;
    return Round_Seconds(s.load / s.count * quantity);
}

// The truck's own time plus the plant's; a missing row on one side adds nothing and the other
// still counts.
int Get_Clean_Time(int truck, int plant)
{
    int seconds = 0;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select TRU_CLEAN_TIME from ZU_TRUCKS where TRU_ID = :TR"));
    q.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    q.Open();
    if (!q.IsEmpty()) seconds += Field_Int(q, "TRU_CLEAN_TIME");
    q.SQL.SetText(QStringLiteral("select B_P_CLEAN_OUT_TIME from ZU_BR_PL where B_P_NUM = :PL"));
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(plant);
    q.Open();
    if (!q.IsEmpty()) seconds += Field_Int(q, "B_P_CLEAN_OUT_TIME");
    return seconds;
}

// No order at all means pouring method 0, an order without a row returns -1, and a method whose
// times cannot be read gives 0.
int Get_Pouring_Time(int truck, int order_plant, int order_number, double quantity)
{
    if (order_plant == 0 || order_number == No_Order_Number) {
        int ticket_plant = 0, ticket_number = 0;
        Get_Work_Plan_Job(truck, order_plant, order_number, ticket_plant, ticket_number);
    }
    if (order_plant < 1) return Pouring_Of_Method(0, quantity);
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select COR_POURING_METHOD from ZU_ORDERS where COR_PLANT = :PL and COR_NUMBER = :NU"));
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(order_plant);
    q.ParamByName(QStringLiteral("NU")).SetAsInteger(order_number);
    q.Open();
    if (q.IsEmpty()) return -1;
    return Pouring_Of_Method(Field_Int(q, "COR_POURING_METHOD"), quantity);
}

// Adds the destination's washout time and the truck's wash time, either of which may be missing.
// When no job can be resolved the result is 0, without the truck's time.
int Get_Washout_Time(int truck, int order_plant, int order_number, int destination, int site, int walkin_branch,
                     int customer)
{
    TJob job{walkin_branch, customer, site, destination};
    if (!Resolve_Job(truck, order_plant, order_number, customer != 0, job)) return 0;
    int seconds = 0;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select DEST_WASHOUT_TIME from ZU_SITE_DESTINATIONS where DEST_WALKIN_NUM = :BR and "
                                 "DEST_ACCOUNT_NUM = :CU and DEST_SITE_NUM = :SI and DEST_NUMBER = :DE"));
    q.ParamByName(QStringLiteral("BR")).SetAsInteger(job.walkin_branch);
    q.ParamByName(QStringLiteral("CU")).SetAsInteger(job.customer);
    q.ParamByName(QStringLiteral("SI")).SetAsInteger(job.site);
    q.ParamByName(QStringLiteral("DE")).SetAsInteger(job.destination);
    q.Open();
    if (!q.IsEmpty()) seconds += Field_Int(q, "DEST_WASHOUT_TIME");
    q.SQL.SetText(QStringLiteral("select TRU_WASH_TIME from ZU_TRUCKS where TRU_ID = :TR"));
    q.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    q.Open();
    if (!q.IsEmpty()) seconds += Field_Int(q, "TRU_WASH_TIME");
    return seconds;
}

int Get_Trip_Minutes(int truck, int plant, bool return_trip, TDateTime moment, int destination, int site,
                     int walkin_branch, int customer, int order_number, int order_plant)
{
    TJob job{walkin_branch, customer, site, destination};
    if (!Resolve_Job(truck, order_plant, order_number, site != 0, job)) return 0;
    const TDateTime now = Now();
    // Moments count in days: with now at 100.5, a moment of 99.6 is kept and 99.4 is replaced by
    // now.
    if (moment < now - 1) moment = now;
    int trip = 0, back = 0;
    if (Get_Trip_Times(plant, job.walkin_branch, job.customer, job.site, job.destination, moment, trip, back) < 0)
        return 0;
    return return_trip ? back : trip;
}

// Walks the statuses from 0 along Next_status and splits the time into plant and trip, on site,
// and return, whose sum in seconds is the result. When no job can be resolved all of them are 0
// and the schedule entries keep what they held.
int Calc_Expected_Status_Time(int truck, int plant, int order_plant, int order_number, int walkin_branch,
                              int customer, int site, int destination, double quantity, TDateTime start,
                              bool include_passed, int& plant_and_trip, int& at_site, int& return_time)
{
    plant_and_trip = at_site = return_time = 0;
    Load_Status_Schedule();
    if (quantity == 0) quantity = Avarage_Truck_Size;

    TJob job{walkin_branch, customer, site, destination};
    if (!Resolve_Job(truck, order_plant, order_number, site != 0, job)) return 0;

    TDateTime t = start;
    QSet<int> visited;
    int status = 0;
    for (;;) {
        TSchedule_obj* s = Status_Schedule->Find(QString::number(status));
        if (!s) break;
        // Ends a chain that loops: 0, 3, 5, 3 stops after 5.
        visited.insert(status);
        s->start_time = t;
        // Statuses up to Truck_Status_On_New_Ticket add no time unless include_passed is set; t
        // stands still and the next status starts at the same moment.
        if (s->Status_id > Truck_Status_On_New_Ticket || include_passed) {
            int seconds = 0;
            // Each decimal digit of the method selects one component, taken from the right: 52
            // runs component 2, then 5. The order matters because trips are looked up for the
            // moment t has reached.
            for (int method = s->Time_calc_method; method != 0; method /= 10) {
                int batch_part = 0, load_part = 0;
                int* group = &plant_and_trip;
                switch (method % 10) {
                case Comp_Load: seconds = Get_Load_Time(truck, plant, 0, batch_part, load_part, quantity); break;
                case Comp_Discharge: seconds = Get_Discharge_Time(truck, plant, 0, quantity); break;
                case Comp_Clean: seconds = Get_Clean_Time(truck, plant); break;
                case Comp_Trip:
                    seconds = Trip_Seconds(Get_Trip_Minutes(truck, plant, false, t, job.destination, job.site,
                                                            job.walkin_branch, job.customer, order_number,
                                                            order_plant));
                    break;
                case Comp_Pouring:
                    seconds = Get_Pouring_Time(truck, order_plant, order_number, quantity);
                    group = &at_site;
                    break;
                case Comp_Washout:
                    seconds = Get_Washout_Time(truck, order_plant, order_number, job.destination, job.site,
                                               job.walkin_branch, job.customer);
                    group = &at_site;
                    break;
                case Comp_Return:
                    seconds = Trip_Seconds(Get_Trip_Minutes(truck, plant, true, t, job.destination, job.site,
                                                            job.walkin_branch, job.customer, order_number,
                                                            order_plant));
                    group = &return_time;
                    break;
                default: seconds = 0; break;
                }
                *group += seconds;
                // Moved on after each component, so the next one begins where this one ends.
                t += seconds / Secs_Per_Day;
            }
            s->period_minutes = seconds / 60.0;
            s->end_time = t;
        }
        status = s->Next_status;
        // Status 0 starts the chain, and as a next status it means there is none.
        if (status == 0 || visited.contains(status)) break;
    }
    return plant_and_trip + at_site + return_time;
}

// Counts back from the arrival: on site at 10:00, with load and clean together 1500 seconds and a
// trip of 35 minutes, gives 09:00.
TDateTime Calc_Latest_Leave_Time(int truck, int plant, int customer, int walkin_branch, int site, int destination,
                                 TDateTime on_site_at, int& trip_minutes)
{
    int batch_part = 0, load_part = 0;
    // Truck 0 keeps Get_Load_Time from taking the plant from a ticket, so plant 0 gives no load
    // time.
    const int load = Get_Load_Time(0, plant, 0, batch_part, load_part, Avarage_Truck_Size);
    const int clean = Get_Clean_Time(truck, plant);
    int back = 0;
    // An unknown trip counts as 0 minutes here, not as the default of Trip_Seconds, and the caller
    // receives that 0 too.
    if (Get_Trip_Times(plant, walkin_branch, customer, site, destination, on_site_at, trip_minutes, back) < 0)
        trip_minutes = 0;
    return on_site_at - (load + clean) / Secs_Per_Day - trip_minutes / Mins_Per_Day;
}
