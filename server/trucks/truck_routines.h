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

// The quantity of the ticket's raw materials first..last: the real quantity where above 0,
// else the requested one.
double Get_Shd_Raw_Qnt(int& plant, int& ticket_number, int& first_raw_mat, int& last_raw_mat);

// Recomputes the value of the uninvoiced tickets of a customer (0 = every active customer) and
// marks the customer for sending when it moved by more than 1. False when no customer was found.
bool Recalc_Open_Tickets_Debit(int customer);

// The plant's batch book valid at the moment (now when below 1); the moment becomes the start
// of the book's period, or 0 without a book.
int Get_Plant_Batch_Book(int plant, TDateTime& at);

// Get_Plant_Mapping, which the ticket printing shares: foundation/params/plant_mapping.h.
