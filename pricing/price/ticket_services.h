#pragma once

#include "foundation/util/date_time.h"

#include <functional>

// Plant batch books and a ticket's raw-material quantities, which the price run, the table
// screens and the server share; the site distances are in site_trips.h.

// The plant's batch book valid at the moment (now when below 1); the moment becomes the start
// of the book's period, or 0 without a book.
int Get_Plant_Batch_Book(int plant, TDateTime& at);

// The quantity of the ticket's raw materials first..last: the real quantity where above 0,
// else the requested one.
double Get_Shd_Raw_Qnt(int plant, int ticket_number, int first_raw_mat, int last_raw_mat);

// The price run and the table screens look up site distances and batch books through these two;
// tests install others to see and steer the lookups. An empty function (the default) is the real
// routine.

// Get_Site_Distance: 1 = the site does not exist (outputs -1, -1, 0, -1); 0 or below = found
// (from a distance row or the defaults).
using TShd_Site_Distance_Fn =
    std::function<int(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes)>;
void Set_Shd_Site_Distance_Hook(TShd_Site_Distance_Fn fn);
int Shd_Site_Distance(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes);

// Get_Plant_Batch_Book.
using TPlant_Batch_Book_Fn = std::function<int(int plant, TDateTime& at)>;
void Set_Plant_Batch_Book_Hook(TPlant_Batch_Book_Fn fn);
int Plant_Batch_Book(int plant, TDateTime& at);
