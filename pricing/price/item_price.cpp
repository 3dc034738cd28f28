/*
 * Prices an item for a ticket from contract price lines held in a pool of loaded contracts.
 * Calc_Item_Price_For_Ticket settles which contract applies and starts Price_calc_r, which follows
 * base items, walks the chain of base contracts, and then prices from the line found or from the
 * included items. Discounts and included items call Price_calc_r again, so a deeper call may
 * reload a pool slot that an outer call was using; values needed later are therefore copied first.
 * Results up to 10 mean a line was found, 99 and 100 that there is no price. The pool also keeps
 * look-up results and prepared statements between calls.
 */
#include "item_price.h"

#include "pricing/price/price_run_rows.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_literal.h"
#include "foundation/log/log_files.h"
#include "foundation/util/conversions.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// While set, unit prices and discounts are rounded to hundredths before they are multiplied, which
// can change the total. It stays true until Init_Round_Item_Price reads the setting.
bool Round_Item_Price = true;

void Init_Round_Item_Price()
{
    Round_Item_Price = Get_Ini_Bool(u"CONCRETE"_s, u"ROUND_ITEM_PRICE"_s, true, true);
}

namespace {

// Items and contracts may refer to each other in a circle; at this depth Price_calc_r gives up
// with 100 instead of exhausting the stack.
constexpr int Max_Depth = 40;
// Stops the walk when base contracts point back at one another.
constexpr int Max_Chain_Passes = 20;
// The Hit_Counter a new module starts with; it must stay equal to the value in the module structs.
constexpr int Never_Used = 999999998;
// Stands above real payment terms so that the first one found is lower; it must not reach the
// caller as a term.
constexpr int No_Term = 999999999;

const QString Pcalc = u"PCALC"_s;

// The look-up statements the pool keeps.
enum : size_t { Item_Statement, Contract_Statement, Site_Statement, Account_Statement, Walk_In_Statement };
const QString Item_Select =
    u" select ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC from ZU_ITEMS"_s;

// The call a recursive price serves.
struct TPrice_Call {
    TDateTime Date;
    // Shared by all levels of the recursion, so a reference to a slot may show another contract
    // after a deeper call.
    Contract_array& Pool;
    bool Index_Switch;
    // Lets an item priced from its parts succeed even when some parts have no price.
    bool Parts_Switch;
    // May be null, in which case no details are recorded.
    Price_Detail_List* Details;
    int Calc_Plant;
};

QString Num(int value)
{
    return QString::number(value);
}

// Nearest hundredth, halves to even on the decimal value.
double Round_Cents(double value)
{
    return static_cast<double>(Amount_To_Hundredths(value)) / 100.0;
}

int Hundredths(double value)
{
    return static_cast<int>(Amount_To_Hundredths(value));
}

// Chooses the slot for a contract and keeps the reuse order: the chosen slot becomes the most
// recent, every other loaded slot grows one older.
int Take_Contract_Slot(Contract_array& pool, int contract)
{
    // The choice comes before the ageing, because it depends on the counters as the previous call
    // left them.
    const int slot = Find_Contract_Slot(pool, contract);
    for (int i = 1; i <= pool.Count(); ++i) {
        if (i == slot) {
            pool[i].Hit_Counter = 0;
            continue;
        }
        if (!pool.Made(i)) continue;
        TDm_Contracts& m = pool[i];
        // Ageing stops one below Never_Used, so a loaded slot stays distinguishable from an unused
        // one. Counters 0, 1, 2 become 1, 0, 3 when the second slot is taken.
        if (m.Contract_No != 0 && m.Hit_Counter < Never_Used - 1) ++m.Hit_Counter;
    }
    return slot;
}

// The slot holding the contract (the last when several do); else an empty slot, else the one
// with the highest Hit_Counter (the first of equals).
template <typename TModule>
int Choose_Slot(const TContract_Pool<TModule>& pool, int contract)
{
    // An unused slot reads as a new module.
    const auto contract_of = [&](int i) { return pool.Made(i) ? pool.Made(i)->Contract_No : 0; };
    const auto hits_of = [&](int i) { return pool.Made(i) ? pool.Made(i)->Hit_Counter : Never_Used; };
    int found = 0;
    for (int i = 1; i <= pool.Count(); ++i)
        if (contract_of(i) == contract) found = i;
    // Contract 0 matches the empty slots in the loop above, so it ends here with the last of them.
    if (found > 0) return found;
    for (int i = 1; i <= pool.Count(); ++i)
        if (contract_of(i) == 0) return i;
    // Reached only when all slots hold other contracts. The strict comparison keeps the first of
    // equals: counters 3, 7, 7 give slot 2.
    int best = 1;
    for (int i = 2; i <= pool.Count(); ++i)
        if (hits_of(i) > hits_of(best)) best = i;
    return best;
}

struct TIncluded_Part {
    QString Item;
    double Qnt = 0;
};

// Declared ahead because pricing from parts and pricing from a discount line both call back into
// it. With record false the call leaves the detail list alone.
int Price_calc_r(const TPrice_Call& call, int contract, const QString& item, double& price, double quantity,
                 double& base, int& term, int depth, bool record);

// An item priced as the sum of its included items.
int Price_From_Parts(const TPrice_Call& call, int contract, const QString& item, double& price, double quantity,
                     double& base, int& term, int depth, bool record)
{
    // Copied out first, so that the query is gone before the recursion starts and is not held open
    // at each level.
    std::vector<TIncluded_Part> parts;
    {
        TDRXQVQuery q;
        q.SQL.Add(u"select * from ZU_ITEMS_INCLUDE where ITMI_MAIN_ITEM_CODE = "_s + Sql_Quote(item) +
                  u" and ITMI_TYPE = 'S' "_s);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            parts.push_back({q.FieldSTRByName(u"ITMI_INCLUDED_ITEM"_s).GetAsString(),
                             q.FieldByName(u"ITMI_INCLUDED_QNT"_s).AsFloat()});
    }
    price = 0;
    base = 0;
    int lowest_term = No_Term;
    // Price and base are already 0 here, so an item without parts does not keep amounts from the
    // caller.
    if (parts.empty()) return 100;

    int result = 0;
    for (const TIncluded_Part& part : parts) {
        // The part's quantity is per unit of the main item: 0.5 for a quantity of 8 prices 4. A
        // stored 0 prices one unit, whatever the main quantity.
        const double part_qnt = part.Qnt == 0 ? 1 : part.Qnt * quantity;
        // A term already known is passed down unchanged; -1 asks the part's own line to supply
        // one.
        int part_term = term > 0 ? term : -1;
        double part_price = 0;
        double part_base = 0;
        const int r2 = Price_calc_r(call, contract, part.Item, part_price, part_qnt, part_base, part_term, depth + 1,
                                    record);
        // Parts without a price add nothing to the sums and offer no term.
        if (r2 <= 10) {
            price += part_price;
            base += part_base;
            if (term <= 0 && part_term > 0 && part_term < lowest_term) lowest_term = part_term;
        }
        Write_Log(u"Price_calc_r-after recursion1 "_s + Num(contract) + ',' + part.Item + ',' + Num(result) + ',' +
                      Num(r2),
                  Pcalc);
        if (call.Parts_Switch) {
            if (r2 > 10)
                Write_Log(u"Price_calc_r-part without price "_s + Num(contract) + ',' + item + ',' + part.Item + ',' +
                              Num(r2),
                          Pcalc);
            // The result starts at 0 and the codes are not negative, so it stays 0 here and a
            // missing part shows only in the log. In the other branch the worst code wins: parts
            // with 0 and 99 give 99, while price still holds the sum of the priced parts.
            result = std::min(result, r2);
        } else {
            result = std::max(result, r2);
        }
        Write_Log(u"Price_calc_r-after recursion2 "_s + Num(contract) + ',' + part.Item + ',' + Num(result) + ',' +
                      Num(r2) + u",P:"_s + Float_To_Str(part_price) + '/' + Float_To_Str(price),
                  Pcalc);
    }
    // The shortest term among the priced parts applies, for example 30 out of 30 and 60, but only
    // when the caller had none.
    if (term <= 0 && lowest_term > 0 && lowest_term < No_Term) term = lowest_term;
    return result;
}

void Record_Detail(const TPrice_Call& call, int contract, const QString& priced_item, double priced_qnt,
                   double unit_base, double price)
{
    Price_Detail_List& list = *call.Details;
    // An item has one entry per list. A repeated item adds to its quantity and amount, while the
    // contract and the unit base stay those of the first time.
    int i = list.Index_Of(priced_item);
    if (i < 0) {
        auto entry = std::make_unique<TMyItem>();
        entry->ITEM_CODE_I = priced_item;
        entry->ref_type_2 = 0;
        entry->ref_code_2 = contract;
        entry->Unit_price_base = Hundredths(unit_base);
        list.Add(priced_item, std::move(entry));
        // Relies on Add putting the new entry at the end of the list.
        i = list.Count() - 1;
    }
    TMyItem& entry = *list.Object(i);
    entry.Quantity += priced_qnt;
    // Each amount is converted to hundredths before it is added, so the total is a sum of rounded
    // amounts.
    entry.Amount_Net += Hundredths(price);
}

// How an item is priced (ITM_PRC_CALC): 1 through its base item, 2 from its included items.
using TItem_Mode = TPrice_Lookups::TItem_Mode;

// Reads the item's price mode; a mode 1 without another base item prices the item itself.
TItem_Mode Read_Item_Mode(const TPrice_Call& call, const QString& item)
{
    TPrice_Lookups& kept = call.Pool.Lookups();
    if (kept.Kept)
        if (const auto it = kept.Item_Modes.constFind(item); it != kept.Item_Modes.constEnd()) return *it;
    TItem_Mode m;
    {
        // The columns read, the code bound: one prepared statement serves every item. Read
        // whole before a deeper call runs it again.
        TDRXQVQuery& q = call.Pool.Statement(Item_Statement, QString());
        if (Open_By_Text_Key(q, Item_Select, u"ITEM_CODE"_s, item)) {
            m.Mode = q.FieldByName(u"ITM_PRC_CALC"_s).AsInteger();
            m.Base_Item = Trim_Right(q.FieldByName(u"ITM_BASE_ITEM_PRC"_s).AsString());
            m.Ratio = q.FieldByName(u"ITM_BASE_ITEM_QNT_PRC"_s).AsFloat();
        }
    }
    // Without this an item naming itself as its base would recurse to Max_Depth and end without a
    // price. It runs before the result is kept, so later calls get the corrected mode too.
    if (m.Mode == 1 && (m.Base_Item.isEmpty() || m.Base_Item.compare(item, Qt::CaseInsensitive) == 0)) m.Mode = 0;
    if (kept.Kept) kept.Item_Modes.insert(item, m);
    return m;
}

// Finds the item's line along the contract's chain of base contracts; the term from the first
// line found when it is still to be taken.
int Chain_Walk(const TPrice_Call& call, TDm_Contracts& module, const QString& item, int mode, int& term)
{
    int r = 100;
    for (int pass = 0; pass < Max_Chain_Passes; ++pass) {
        // Find takes both by reference and may change them, so each contract in the chain is
        // searched with the original item and plant.
        QString find_item = item;
        int plant = call.Calc_Plant;
        r = module.Find(module.contract, module.Price_List, find_item, plant);
        // The -1 is replaced at the first line found, even by 0, so contracts further down the
        // chain cannot supply the term.
        if (term == -1 && r <= 10) {
            const int line_term = Field_Int(module.Price_List, u"PRC_PAYMENT_TERMS"_s);
            term = line_term != 0 ? line_term : Field_Int(module.contract, u"CTR_PAYMENT_TERMS"_s);
        }
        if (r < 10) break;
        // A mask line (10) ends the walk only when it carries a discount; otherwise a base
        // contract may have a more exact line. If there is no base contract to go to, the mask
        // line itself is used.
        if (r == 10 && Field_Int(module.Price_List, u"PRC_ITEM_DISCOUNT_TYPE"_s) > 0) break;
        if (r >= 100) break;
        const int base_cont = Field_Int(module.contract, u"CTR_BASE_CONT"_s);
        // Items of mode 2 do not go on to base contracts; without a line here they are priced from
        // their parts.
        if (base_cont <= 0 || mode >= 2) break;
        // The same module is asked for the base contract, so the line and contract fields read
        // after the loop belong to the contract where the walk stopped.
        module.Contract_No_Req = base_cont;
    }
    return r;
}

// The line found prices the item: its unit price, or a discount on the base contract's price.
int Price_From_Line(const TPrice_Call& call, TDm_Contracts& module, int contract, const QString& item, double& price,
                    double quantity, double& base, int depth, bool record, int r)
{
    // Everything of the line is read here: a deeper call may reload this slot.
    const int type = Field_Int(module.Price_List, u"PRC_ITEM_DISCOUNT_TYPE"_s);
    const double discount = Field_Float(module.Price_List, u"PRC_ITEM_DISCOUNT"_s);
    const double unit = Field_Float(module.Price_List, u"PRC_ITEM_PRICE"_s);
    const int line_base_cont = Field_Int(module.Price_List, u"PRC_BASE_CONT"_s);
    const int ctr_base_cont = Field_Int(module.contract, u"CTR_BASE_CONT"_s);
    const double factor = module.calc_auto_index(call.Date);

    double unit_base = unit;
    if (type > 0) {
        // A base contract named on the line takes precedence over the one of the contract.
        const int base_contract = line_base_cont != 0 ? line_base_cont : ctr_base_cont;
        double b_price = 0;
        double b_base = 0;
        int b_term = 0;
        // The term passed is 0, not -1, so the base contract's line does not supply one, and
        // record is false so that the base price gets no detail entry. The returned code replaces
        // the line's: a discount on a missing price counts as no price.
        r = Price_calc_r(call, base_contract, item, b_price, quantity, b_base, b_term, depth + 1, false);
        unit_base = b_base;
        if (type == 1) {
            if (discount > 100)
                Write_Log(u"Price_calc_r-discount above 100 "_s + Num(contract) + ',' + item + ',' +
                              Float_To_Str(discount),
                          Pcalc);
            // Type 1 is a percentage: 15 off a base price of 200 leaves 170.
            price = (100 - discount) * b_price / 100;
            base = (100 - discount) * b_base / 100;
            if (Round_Item_Price) {
                price = Round_Cents(price);
                base = Round_Cents(base);
            }
        } else if (type == 2) {
            // Type 2 is an amount per unit. With a discount of 2.50, factor 1.1 and quantity 8,
            // 22.00 comes off the base price. The base above takes the discount without the index.
            double off = Round_Item_Price ? Round_Cents(discount) : discount;
            base = b_base - off;
            if (call.Index_Switch) off *= factor;
            const double total_off = Round_Item_Price ? Round_Cents(quantity * off) : quantity * off;
            price = b_price - total_off;
        } else {
            price = 0;
            base = 0;
        }
    } else {
        double priced_unit = call.Index_Switch ? unit * factor : unit;
        // Rounding the unit before multiplying keeps the total a multiple of the unit price:
        // 10.333 becomes 10.33, and 3 units cost 30.99.
        if (Round_Item_Price) priced_unit = Round_Cents(priced_unit);
        price = priced_unit * quantity;
        base = unit;
    }
    // For a discount line the unit base recorded is that of the base contract, before the
    // discount.
    if (record && call.Details) Record_Detail(call, contract, item, quantity, unit_base, price);
    return r;
}

int Price_calc_r(const TPrice_Call& call, int contract, const QString& item, double& price, double quantity,
                 double& base, int& term, int depth, bool record)
{
    // The line is built only where it is written.
    if (Log_Category_Written(Pcalc))
        Write_Log(u"Price_calc_r_start "_s + Num(contract) + ',' + item + ',' + (call.Parts_Switch ? u"Yes"_s : u"No"_s),
                  Pcalc);
    if (depth >= Max_Depth) return 100;

    const TItem_Mode m = Read_Item_Mode(call, item);
    if (m.Mode == 1) {
        // The quantity is converted into units of the base item: 6 at a ratio of 0.25 prices 1.5.
        const double base_qnt = m.Ratio == 0 ? 1 : quantity * m.Ratio;
        return Price_calc_r(call, contract, m.Base_Item, price, base_qnt, base, term, depth + 1, record);
    }

    const int slot = Take_Contract_Slot(call.Pool, contract);
    TDm_Contracts& module = call.Pool[slot];
    // The slot may carry requests from its previous use; clearing them leaves the contract number
    // as the only request.
    module.Walkin_Branch_req = 0;
    module.Account_no_req = 0;
    module.Site_no_req = 0;
    module.Contract_No_Req = contract;
    module.Value_Date = call.Date;

    const int r = Chain_Walk(call, module, item, m.Mode, term);
    if (r <= 10) return Price_From_Line(call, module, contract, item, price, quantity, base, depth, record, r);
    // Parts count only when the contract has no line for the item itself, so a line overrides the
    // sum of the parts.
    if (m.Mode == 2) return Price_From_Parts(call, contract, item, price, quantity, base, term, depth, record);
    // Price and base are left as the caller passed them.
    return r;
}

// The field of the pool's statement's first row as an integer; 0 without a row. The values are
// bound to :K1, :K2, :K3 in their order.
int First_Int(const Contract_array& pool, size_t which, const QString& text, const QString& field,
              std::initializer_list<int> values)
{
    // Three names, so a statement can take at most three values.
    static const QString names[] = {u"K1"_s, u"K2"_s, u"K3"_s};
    TDRXQVQuery& q = pool.Statement(which, text);
    const QString* name = names;
    for (const int value : values) q.ParamByName(*name++).SetAsInteger(value);
    q.Open();
    return q.IsEmpty() ? 0 : Field_Int(q, field);
}

}  // namespace

// Returns the code of Price_calc_r. A contract number given by the caller is kept if it has a row;
// otherwise one is looked up from the site, then from the customer or the walk-in plant, and
// written back to contract.
int Calc_Item_Price_For_Ticket(int walkin_branch, int customer, int site, int& contract, int calc_plant,
                               const QString& item, TDateTime date, Contract_array& pool, double quantity,
                               double& price, double& base, int& payment_term, bool index_switch,
                               bool parts_switch, Price_Detail_List* detail_list)
{
    TPrice_Lookups& kept = pool.Lookups();
    int resolved = 0;
    if (contract > 0) {
        const auto known = kept.Kept ? kept.Contract_Rows.constFind(contract) : kept.Contract_Rows.constEnd();
        bool has_row = false;
        if (known != kept.Contract_Rows.constEnd()) {
            has_row = *known;
        } else {
            TDRXQVQuery& q = pool.Statement(Contract_Statement, u"select CTR_NUMBER from ZU_CONTRACTS where "
                                                                "CTR_NUMBER = :CTR_NUMBER"_s);
            q.ParamByName(u"CTR_NUMBER"_s).SetAsInteger(contract);
            q.Open();
            has_row = !q.IsEmpty();
            // Numbers without a row are remembered as well, so an unknown contract is not queried
            // for each item.
            if (kept.Kept) kept.Contract_Rows.insert(contract, has_row);
        }
        if (has_row) resolved = contract;
    }
    if (resolved == 0) {
        // The plant only counts for a walk-in branch.
        const std::array<int, 4> key{walkin_branch, customer, site, walkin_branch == 0 ? 0 : calc_plant};
        const auto known = kept.Kept ? kept.Resolved.find(key) : kept.Resolved.end();
        if (known != kept.Resolved.end()) {
            resolved = known->second;
        } else {
            if (site > 0)
                resolved = First_Int(pool, Site_Statement,
                                     u"select SITE_CONTRACT from ZU_SITES where SITE_ACC_BRANCH = :K1 and "
                                     "SITE_ACCOUNT_NO = :K2 and SITE_NUMBER = :K3"_s,
                                     u"SITE_CONTRACT"_s, {walkin_branch, customer, site});
            // A site without a contract of its own falls back here, just as a ticket without a
            // site does.
            if (resolved == 0) {
                if (walkin_branch == 0)
                    resolved = First_Int(pool, Account_Statement,
                                         u"select BA_CONTRACT_NUMBER from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = :K1"_s,
                                         u"BA_CONTRACT_NUMBER"_s, {customer});
                else
                    resolved = First_Int(pool, Walk_In_Statement,
                                         u"select B_P_WALK_IN_PRICE_LIST from ZU_BR_PL where B_P_NUM = :K1"_s,
                                         u"B_P_WALK_IN_PRICE_LIST"_s, {calc_plant});
            }
            if (kept.Kept) kept.Resolved.emplace(key, resolved);
        }
        contract = resolved;
    }

    const TPrice_Call call{.Date = date,
                           .Pool = pool,
                           .Index_Switch = index_switch,
                           .Parts_Switch = parts_switch,
                           .Details = detail_list,
                           .Calc_Plant = calc_plant};
    // Marks the term as still to be taken from the first line found.
    int term = -1;
    const int result = Price_calc_r(call, contract, item, price, quantity, base, term, 0, true);
    // The caller's payment term survives when no positive term was found.
    if (term > 0) payment_term = term;
    return result;
}

int Find_Contract_Slot(const Contract_array& pool, int contract)
{
    return Choose_Slot(pool, contract);
}

int Find_Trn_Contract_Slot(const Trn_Contract_array& pool, int trn_contract)
{
    // Only chooses: the counters are neither reset nor aged here, unlike in Take_Contract_Slot.
    return Choose_Slot(pool, trn_contract);
}

int Open_Contract_Slot(Contract_array& pool, int contract, TDateTime date)
{
    const int slot = Take_Contract_Slot(pool, contract);
    TDm_Contracts& m = pool[slot];
    m.Contract_No_Req = contract;
    m.Value_Date = date;
    m.Account_no_req = 0;
    m.Walkin_Branch_req = 0;
    m.Site_no_req = 0;
    // Slots count from 1, so 0 can stand for a contract that did not open. The slot has by then
    // already become the most recent.
    return m.OpenDm() ? slot : 0;
}
