#pragma once

#include "pricing/price/item_price.h"

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

class Torder_rec;

// Code table 311: the items of a transport group's line (ITEM_CODE transport, ITEM_PART partial
// load, ITEM_WAIT waiting per hour) for transport priced as items.
constexpr int Tbl_Transport_Group_Items = 311;

// Transport, partial-load and waiting amounts of one load by the transport contract's line for
// the plant, transport group and truck type. partial_qnt and wait_minutes of -1 are computed;
// true when a transport amount was computed.
bool Calc_Trans_Price(int distance, int trn_contract, int plant, int& trans_group, int& truck_type, int& contract,
                      double& quantity, TDateTime date, TDateTime arrival, TDateTime departure,
                      Trn_Contract_array& trn_pool, Contract_array& pool, double& partial_qnt, double& trans_amount,
                      double& partial_amount, double& wait_amount, double& trans_base, double& partial_base,
                      double& wait_base, int& wait_minutes, int& min_qnt, bool& partial_flag, bool min_switch);

// Whether this small load of the order is the one spared the partial-load charge in this run
// (the order reaches the contract's minimum daily quantity): the run's order cache and the
// date of the ticket being priced.
bool Is_Partial_Load_Ticket(int order_plant, int order_number, int min_qnt, double min_daily_qnt,
                            TDateTime ticket_date, TOwned_String_List<Torder_rec>& order_cache);
