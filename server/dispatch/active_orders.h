#pragma once

#include "foundation/util/date_time.h"

class TRead_Scope;

// ACO_ACTIVE states of ZU_ACTIVE_ORDER.
constexpr char Aco_Waiting = 'F';
constexpr char Aco_Active = 'T';
constexpr char Aco_Withdrawn = 'C';

// The dispatcher job (job 99976): refresh, activation, overdue trucks, automatic assignment.
void dispatcher_timer_oper(int dispatcher, bool centre);

// Each step on its own, or with the job's read scope, which it ends before its first write.
void Activate_Due_Orders(int dispatcher);
void Activate_Due_Orders(int dispatcher, TRead_Scope& look);
void Refresh_Active_Orders(int dispatcher, bool centre);
void Refresh_Active_Orders(int dispatcher, bool centre, TRead_Scope& look);
void Rebuild_Active_Order(int order_plant, int order_number);
void Deactivate_Order(int order_plant, int order_number);

// Consumes the order's first scheduled load (if any) and computes the next arrival, supply and
// plant. base_kind: 3 base_time is the arrival on site of the load just made; 2 it has left the
// plant; 1 its batching is done; 0 it has just started.
void Shift_Scheduled_Loads(int order_plant, int order_number, int default_plant, int requested_plant, int customer,
                           int walkin_branch, int site, int destination, int truck, double quantity,
                           double spacing_minutes, bool confirm, bool ignore_scheduled_loads, int base_kind,
                           TDateTime base_time, TDateTime& next_arrival, TDateTime& next_supply, int& next_plant);

// Installs job 99976 in the job table.
void Install_Dispatcher_Jobs();
