#pragma once

#include "pricing/contracts/dm_contracts.h"
#include "pricing/contracts/dm_trn_contracts.h"
#include "pricing/price/price_detail.h"

#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <memory>
#include <vector>

// Contract and transport prices are rounded to 0.01 while this is set (CONCRETE/ROUND_ITEM_PRICE,
// default true, read at start-up).
extern bool Round_Item_Price;
void Init_Round_Item_Price();

// What the price routines look up by key, kept by a pool whose owner asks for it: a run that
// writes none of these rows (ZU_CONTRACTS, ZU_SITES, ZU_SUP_CUS, ZU_BR_PL, ZU_ITEMS) keeps them
// while its pool lives; a pool that outlives the rows it read (the screen engine's) reads
// them every time.
struct TPrice_Lookups {
    bool Kept = false;
    // The contract a ticket's walk-in branch, customer, site and (for a walk-in branch) plant
    // resolve to without a contract number.
    std::map<std::array<int, 4>, int> Resolved;
    QHash<int, bool> Contract_Rows;  // CTR_NUMBER -> the contract has a row
    struct TItem_Mode {
        int Mode = 0;
        QString Base_Item;
        double Ratio = 0;
    };
    QHash<QString, TItem_Mode> Item_Modes;  // by the item code as asked for
};

// A pool of loaded contract modules, slots 1..Count() (ten in every pool the system builds).
// The pool owns its modules; the price routines only choose and load slots.
template <typename TModule>
class TContract_Pool {
public:
    explicit TContract_Pool(int slot_count = 10) : modules_(static_cast<size_t>(slot_count)) {}
    int Count() const { return static_cast<int>(modules_.size()); }
    // A slot's module is made on its first use: most runs load one or two contracts.
    TModule& operator[](int slot) const
    {
        std::unique_ptr<TModule>& m = modules_.at(static_cast<size_t>(slot - 1));
        if (!m) m = std::make_unique<TModule>();
        return *m;
    }
    // The slot's module, null while it is unused (then as a new module: no contract, oldest).
    const TModule* Made(int slot) const { return modules_.at(static_cast<size_t>(slot - 1)).get(); }

    // A statement the price routines run on every look-up (which: 0..Statement_Count - 1), made
    // with its text on first use and kept while the pool lives: a run builds each one once.
    static constexpr size_t Statement_Count = 5;
    TDRXQVQuery& Statement(size_t which, const QString& text) const
    {
        std::unique_ptr<TDRXQVQuery>& q = statements_.at(which);
        if (!q) {
            q = std::make_unique<TDRXQVQuery>();
            q->SQL.SetText(text);
        }
        return *q;
    }

    // Kept only when Keep_Lookups was called; freed with the pool.
    void Keep_Lookups() { lookups_.Kept = true; }
    TPrice_Lookups& Lookups() const { return lookups_; }

    // Every module as a new one and the look-ups forgotten (kept further if they were): the
    // pool answers as a new one, with its modules and statements made already.
    void Forget()
    {
        for (const std::unique_ptr<TModule>& m : modules_)
            if (m) m->Forget();
        const bool kept = lookups_.Kept;
        lookups_ = TPrice_Lookups();
        lookups_.Kept = kept;
    }

private:
    mutable TPrice_Lookups lookups_;
    mutable std::vector<std::unique_ptr<TModule>> modules_;
    mutable std::array<std::unique_ptr<TDRXQVQuery>, Statement_Count> statements_;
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
