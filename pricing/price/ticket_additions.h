#pragma once

#include "pricing/price/ship_dock_price.h"

// Additions of a delivery ticket (ZU_SHD_ADDITION): "C" rows are charged to the customer, "P"
// rows are costs under the carrier's contract. A negative SDA_CODE marks a row the price run
// computed; its addition type is the absolute value.

// Code tables of the addition types (line = type): ITEM_CODE, MULTIPLY_BY, MULT_FACTOR,
// DIV_FACTOR, RM_CODE_FROM, RM_CODE_TO.
constexpr int Tbl_Price_Addition_Types = 3203;
constexpr int Tbl_Cost_Addition_Types = 3604;

// Rebuilds the ticket's computed "C" rows from its contract's automatic additions (the module
// loaded for t.Contract in run.Contracts) and its order's additions.
void Insert_Computed_Additions(TShd_Price_Run& run, const TShd_Ticket& t);

// Costs the ticket's "P" rows under the carrier's contract (in and out) and writes their
// amounts; the additions cost.
double Calc_Cost_Additions(TShd_Price_Run& run, const TShd_Ticket& t, int& contract);

// Prices the ticket's "C" rows (computed rows first) under its contract and writes their
// amounts; the additions price.
double Calc_Price_Additions(TShd_Price_Run& run, TShd_Ticket& t);
