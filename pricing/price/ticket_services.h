#pragma once

#include <functional>

// Site distances and a ticket's raw-material quantities for the price run. The server installs
// its routines; until then a site does not exist and a ticket has no raw materials.

// As the server's site distance: 1 = the site does not exist (outputs -1, -1, 0, -1); 0 or
// below = found (from a distance row or the defaults).
using TShd_Site_Distance_Fn =
    std::function<int(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes)>;
void Set_Shd_Site_Distance_Hook(TShd_Site_Distance_Fn fn);  // empty: back to the default
int Shd_Site_Distance(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes);

// The quantity of the ticket's raw materials first..last.
using TShd_Raw_Qnt_Fn = std::function<double(int plant, int number, int first_raw_mat, int last_raw_mat)>;
void Set_Shd_Raw_Qnt_Hook(TShd_Raw_Qnt_Fn fn);  // empty: back to the default
double Shd_Raw_Qnt(int plant, int number, int first_raw_mat, int last_raw_mat);
