#pragma once

#include "foundation/util/date_time.h"

#include <functional>

// Site distances, plant batch books and a ticket's raw-material quantities for the price run and
// the table screens. The server installs its routines; until then a site does not exist, a plant
// has no batch book and a ticket has no raw materials.

// As the server's site distance: 1 = the site does not exist (outputs -1, -1, 0, -1); 0 or
// below = found (from a distance row or the defaults).
using TShd_Site_Distance_Fn =
    std::function<int(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes)>;
void Set_Shd_Site_Distance_Hook(TShd_Site_Distance_Fn fn);  // empty: back to the default
int Shd_Site_Distance(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes);

// As the server's plant batch book: the book valid at the moment (now when below 1); the moment
// becomes the start of the book's period, or 0 without a book (result 0).
using TPlant_Batch_Book_Fn = std::function<int(int plant, TDateTime& at)>;
void Set_Plant_Batch_Book_Hook(TPlant_Batch_Book_Fn fn);  // empty: back to the default
int Plant_Batch_Book(int plant, TDateTime& at);

// The quantity of the ticket's raw materials first..last.
using TShd_Raw_Qnt_Fn = std::function<double(int plant, int number, int first_raw_mat, int last_raw_mat)>;
void Set_Shd_Raw_Qnt_Hook(TShd_Raw_Qnt_Fn fn);  // empty: back to the default
double Shd_Raw_Qnt(int plant, int number, int first_raw_mat, int last_raw_mat);
