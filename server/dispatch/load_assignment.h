#pragma once

#include "foundation/util/date_time.h"

#include <QString>

class TRead_Scope;

// One due active order with the columns of its order that a load request needs.
struct TDue_Order {
    int aco_plant = 0;
    int aco_number = 0;
    int aco_req_plant = 0;
    TDateTime aco_req_date = 0;
    TDateTime aco_next_supp_req = 0;
    int aco_calc_priority = 0;
    int cor_plant = 0;
    int cor_number = 0;
    QString cor_auto_dispatch_mode;
    double cor_curr_qnt = 0;
    double cor_qnt = 0;
    double cor_qnt_supp = 0;
    double cor_prod_qty = 0;
    QString cor_item;
    QString cor_prod_item;
    int cor_cust_code = 0;
    int cor_walkin_branch = 0;
    int cor_site = 0;
    int cor_destination = 0;
    int cor_req_plant = 0;
    int cor_extra_factor = 0;
    int cor_element = 0;
    double cor_add_water_on_site = 0;
    double cor_trim_water = 0;
    double cor_prod_trim_water_ratio = 0;
    int cor_freq = 0;
    int cor_priority = 0;
};

// Automatic load assignment: due active orders of the dispatcher become load requests
// (temporary tickets) for free trucks, within the plant's capacity.
void Auto_Assign_Loads(int dispatcher);
// The same inside the dispatcher job's read scope, ended before the first write.
void Auto_Assign_Loads(int dispatcher, TRead_Scope& look);

// Writes one load request for the truck with the order's addition rows and, when the order
// has a spacing, moves its active order on. A stamp of 0 takes one from the clock. Raises
// EDrxError for an order whose items differ while its order or production quantity is 0.
void Create_Temp_Ticket(int dispatcher, int truck, int driver_code, int transporter, int requested_plant,
                        int return_plant, int stamp, double load_size, const QString& truck_no,
                        const QString& driver_name, TDateTime next_supply, TDateTime required_arrival,
                        const TDue_Order& order);

// Moves trucks whose expected status time has passed one status on (when no tracking server
// reports them).
void Advance_Overdue_Trucks(int dispatcher);
void Advance_Overdue_Trucks(int dispatcher, TRead_Scope& look);
