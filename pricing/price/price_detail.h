#pragma once

#include "foundation/util/owned_list.h"

#include <QString>

// One entry of a ticket's price detail: how the amount of an item was formed.
class TMyItem : public TList_Object {
public:
    int Ref_BRANCH = 0;
    int Ref_Code_I = 0;
    int ref_type_2 = 0;   // 0 a contract's price line, 1 the order's price, 2 the ticket's fixed price
    int ref_branch_2 = 0;
    int ref_code_2 = 0;   // the contract for type 0
    int Branch_No = 0;
    QString ITEM_CODE_I;
    int Item_taxation_grp = 0;
    bool Item_untaxed = false;
    double Quantity = 0;
    int Amount_Net = 0;        // hundredths
    int Unit_price_base = 0;   // hundredths
};

// Keyed by item code, entries in the order they were added.
using Price_Detail_List = TOwned_String_List<TMyItem>;
