#pragma once

#include "pricing/contracts/dm_contracts.h"
#include "pricing/contracts/dm_trn_contracts.h"
#include "pricing/price/price_detail.h"

#include <QString>

#include <memory>
#include <vector>

// Contract and transport prices are rounded to 0.01 while this is set (CONCRETE/ROUND_ITEM_PRICE,
// default true, read at start-up).
extern bool Round_Item_Price;
void Init_Round_Item_Price();

// A pool of loaded contract modules, slots 1..Count() (ten in every pool the system builds).
// The pool owns its modules; the price routines only choose and load slots.
template <typename TModule>
class TContract_Pool {
public:
    explicit TContract_Pool(int slot_count = 10)
    {
        for (int i = 0; i < slot_count; ++i) modules_.push_back(std::make_unique<TModule>());
    }
    int Count() const { return static_cast<int>(modules_.size()); }
    TModule& operator[](int slot) const { return *modules_.at(static_cast<size_t>(slot - 1)); }

private:
    std::vector<std::unique_ptr<TModule>> modules_;
};
using Contract_array = TContract_Pool<TDm_Contracts>;
using Trn_Contract_array = TContract_Pool<TDm_trn_Contracts>;

// The result codes of the look-ups: 0, 1, 2 and 10 found, 99 no line, 100 not priceable.
int Calc_Item_Price_For_Ticket(int walkin_branch, int customer, int site, int& contract, int calc_plant,
                               const QString& item, TDateTime date, Contract_array& pool, double quantity,
                               double& price, double& base, int& payment_term, bool index_switch,
                               bool parts_switch, Price_Detail_List* detail_list);

int Find_Contract_Slot(const Contract_array& pool, int contract);
int Find_Trn_Contract_Slot(const Trn_Contract_array& pool, int trn_contract);
// The slot in which the contract is now open; 0 when it could not be opened.
int Open_Contract_Slot(Contract_array& pool, int contract, TDateTime date);
