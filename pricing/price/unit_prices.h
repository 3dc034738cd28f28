#pragma once

#include "pricing/price/item_price.h"

#include "foundation/util/date_time.h"

#include <QString>

// ITM_TRNS_GRP_C of the item (the customer's transport group); 0 without an item row.
int Customer_Transport_Group(const QString& item);

// The transport price of one quantity unit of an item carried by the default truck type
// (GENERAL/DEF_TRUCK_TYPE, default 2) at the local distance. A plant of 0 means the INI plant;
// the customer, walk-in branch, site, destination and mirror site take no part. 0 when there is
// no price or the quantity is 0. The pools are the caller's and may gain opened contracts.
double Calc_Def_Trans_Price(const QString& item, int plant, int trn_contract, int customer, int walkin_branch,
                            int site, int destination, int mirror_site, int local_distance, TDateTime date,
                            Contract_array& pool, Trn_Contract_array& trn_pool, double quantity);
