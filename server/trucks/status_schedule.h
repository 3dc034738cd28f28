#pragma once

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

#include <QString>

#include <memory>

// Digits of EXPECTED_TIME_CALC_METHOD; 0, 8 and 9 add nothing.
enum TStatus_Component {
    Comp_Load = 1,
    Comp_Discharge = 2,
    Comp_Clean = 3,
    Comp_Trip = 4,
    Comp_Pouring = 5,
    Comp_Washout = 6,
    Comp_Return = 7,
};

// TWP_STATUS of the rows of ZU_TRC_WORK_PLAN (the current row has TWP_SERIAL 0, a planned row
// the day number of its day).
constexpr int Twp_Status_Free = 0;               // current row: free in its plant
constexpr int Twp_Status_First_Cycle = 1;        // 1..99: a status of the cycle (table 3230)
constexpr int Twp_Status_Last_Cycle = 99;
constexpr int Twp_Status_Closed = 100;           // archived and deleted by the housekeeping
constexpr int Twp_Status_Day_Started = 101;      // planned row whose day was reported started

// Code tables of the truck cycle.
constexpr int Tbl_Truck_Status_Schedule = 3230;
constexpr int Tbl_Pouring_Methods = 3214;

// One status of the schedule (a line of table 3230).
class TSchedule_obj : public TList_Object {
public:
    int Status_id = 0;
    int Next_status = 0;
    int time_base_seconds = 0;
    int Time_calc_method = 0;
    QString schedule_shd_fld_name;
    QString expctd_shd_fld_name;
    // Written by the last calculation.
    double period_minutes = 0;
    TDateTime start_time = 0;
    TDateTime end_time = 0;
};

// The schedule's statuses 0..9 under their decimal numbers; null until the first calculation
// loads it. Init_Dispatch_Settings drops it. Used by the job thread only.
extern std::unique_ptr<TOwned_String_List<TSchedule_obj>> Status_Schedule;

// Loads Status_Schedule when it is not loaded.
void Load_Status_Schedule();

// The order and ticket of the truck's current work-plan row; false and zeros without one.
bool Get_Work_Plan_Job(int truck, int& order_plant, int& order_number, int& ticket_plant, int& ticket_number);

// Component durations, whole seconds. Plant 0 with a truck takes plant and unit from the
// truck's temporary ticket, else from its current ticket.
int Get_Load_Time(int truck, int plant, int prod_unit, int& batch_part, int& load_part, double quantity);
int Get_Discharge_Time(int truck, int plant, int prod_unit, double quantity);
int Get_Clean_Time(int truck, int plant);
// -1 when the order does not exist.
int Get_Pouring_Time(int truck, int order_plant, int order_number, double quantity);
int Get_Washout_Time(int truck, int order_plant, int order_number, int destination, int site, int walkin_branch,
                     int customer);

// Trip (or return) minutes of the truck's job from the plant; 0 when no table gives one.
int Get_Trip_Minutes(int truck, int plant, bool return_trip, TDateTime moment, int destination, int site,
                     int walkin_branch, int customer, int order_number, int order_plant);

// Expected seconds of the truck's whole cycle from start, split into plant-and-trip, at-site
// and return time. Statuses up to Truck_Status_On_New_Ticket count only with include_passed.
int Calc_Expected_Status_Time(int truck, int plant, int order_plant, int order_number, int walkin_branch,
                              int customer, int site, int destination, double quantity, TDateTime start,
                              bool include_passed, int& plant_and_trip, int& at_site, int& return_time);

// The latest time to leave the plant to be on site at the given time; trip_minutes receives
// the trip time used.
TDateTime Calc_Latest_Leave_Time(int truck, int plant, int customer, int walkin_branch, int site, int destination,
                                 TDateTime on_site_at, int& trip_minutes);
