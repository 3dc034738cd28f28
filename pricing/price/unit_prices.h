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

// Code table of the technical-addition types: OPERATION_BOOK_NUMBER names the modification book
// that carries an addition's effect on the mix.
constexpr int Tbl_Tech_Addition_Types = 3205;

// The quantity at which the technical additions are costed: their windows are tested against it
// and the card's cost is divided by it.
constexpr double Tech_Additions_Prod_Qnt = 8.0;

// The cost of one production unit of the item at the plant, with the plant's technical additions
// (ZU_TECH_ADD rows of the book's period, plant-wide) applied to its mix. A plant of 0 means the
// INI plant; a batch book of 0 means the plant's book at the date (Plant_Batch_Book). Another
// book than the plant's, or a plant without a book, takes no addition. The card is computed
// without being saved. An item without a mix costs 0. Database errors rise.
double Calc_Tech_Additions_Cost(const QString& item, int plant, int batch_book, TDateTime date);
