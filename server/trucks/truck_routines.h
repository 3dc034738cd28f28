#pragma once

#include "foundation/util/date_time.h"

#include <QString>

// Answers about trucks, loads, tickets and plants that the dispatch, price and batch-card
// routines share. Missing rows give neutral values; database errors raise unless said otherwise.

// False when another temporary ticket books the truck in the window. Truck "0" or "" is free.
bool Truck_Is_Free(const QString& truck_no, int dispatcher, int day, TDateTime window_end, TDateTime window_start);

// The tare weight of the newest valid weighing of the truck (with its trailer when the trailer
// number has 2 or more characters); 0 when there is none.
int Get_Truck_Tare(const QString& truck_no, const QString& trailer_no, TDateTime& next_tare_date, int& max_weight,
                   int& tare_freq);

// The quantity the truck may load for the order; 0 when it lacks a feature the order requires.
double Max_Load_Size(int order_plant, int order_number, int truck_id);

// Sort key of an active order (smaller first) from its priority and next supply time.
int Calc_Order_Priority(int priority, TDateTime next_supply);

// The ticket's amount in hundredths (truncated when taxed); 0 without the ticket or when the
// tax cannot be built.
int Get_Ticket_Amount(int plant, int ticket_number, bool with_tax);

// Stores the trimmed remark in rows of 80 characters; a failed row is reported and the next
// one still tried.
void Add_Ticket_Remarks(int plant, int ticket_number, const QString& remark, TDateTime at);

// Recomputes the value of the uninvoiced tickets of a customer (0 = every active customer) and
// marks the customer for sending when it moved by more than 1. False when no customer was found.
bool Recalc_Open_Tickets_Debit(int customer);

// Get_Plant_Batch_Book and Get_Shd_Raw_Qnt, which the price run shares: pricing/price/ticket_services.h;
// Get_Plant_Mapping, which the ticket printing shares: foundation/params/plant_mapping.h.
