/*
 * Works out the distances, costs and customer charges of one delivery ticket, reading its stored
 * row and leaving the results in the TShd_Ticket. Distances and stored amounts are filled first,
 * so a later step that is skipped leaves the stored amounts standing. A positive quantity then
 * gets raw-material, carrier and cost-addition amounts, and a ticket not yet invoiced gets its
 * customer charges and price additions. The cost and charge steps both write Trans_Contract and
 * the customer's waiting minutes, so costs must come before charges. The run object carries the
 * contracts and caches the pricing calls work with.
 */
#include "ticket_costs.h"

#include "pricing/price/ticket_additions.h"
#include "pricing/price/ticket_services.h"
#include "pricing/price/trans_price.h"

#include "foundation/db/query.h"
#include "foundation/util/conversions.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The sign steers the calculation: above 0 the ticket is a load and its costs are computed, at 0
// or below the stored costs stand.
double Qnt_Of(const TShd_Ticket& t)
{
    return Field_Float(*t.Row, u"SHD_QNT"_s);
}

// The ticket's site destination.
struct TSite_Key {
    int Walkin = 0;
    int Customer = 0;
    int Site = 0;
    int Destination = 0;
};

TSite_Key Site_Of(const TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    // The values fill TSite_Key by position. All four are int, so a swapped pair would compile and
    // look up the wrong site.
    return {Field_Int(r, u"SHD_WALKIN_CUST_BR"_s), Field_Int(r, u"SHD_CUST_CODE"_s), Field_Int(r, u"SHD_SITE"_s),
            Field_Int(r, u"SHD_DEST_NUM"_s)};
}

// Callers read a result of 0 or less as found and one above 0 as not found. The four outputs are
// all int references, so their order must be kept with care.
int Lookup(int plant, const TSite_Key& k, int& cust, int& carrier, int& actual, int& trip)
{
    return Shd_Site_Distance(plant, k.Walkin, k.Customer, k.Site, k.Destination, cust, carrier, actual, trip);
}

// The plant of the external supplier's zone; 0 when its site has no zone or the zone no plant.
int Supplier_Zone_Plant(const TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    TDRXQVQuery site;
    // For an external ticket SHD_RET_SHD_PLANT holds the supplier's site number, and the
    // supplier's sites are looked up under branch 0.
    site.SQL.SetText(u"select * from ZU_SITES where SITE_ACC_BRANCH = 0 and SITE_ACCOUNT_NO = :SUPPLIER and "
                     "SITE_NUMBER = :SITE"_s);
    site.ParamByName(u"SUPPLIER"_s).SetAsInteger(Field_Int(r, u"SHD_EXTERNAL_SUPP"_s));
    site.ParamByName(u"SITE"_s).SetAsInteger(Field_Int(r, u"SHD_RET_SHD_PLANT"_s));
    site.Open();
    const int zone = site.IsEmpty() ? 0 : Field_Int(site, u"SITE_ZONE"_s);
    if (zone <= 0) return 0;
    TDRXQVQuery plants;
    plants.SQL.SetText(u"select * from ZU_BR_PL where B_P_ZONE = :ZONE"_s);
    plants.ParamByName(u"ZONE"_s).SetAsInteger(zone);
    plants.Open();
    return plants.IsEmpty() ? 0 : Field_Int(plants, u"B_P_NUM"_s);
}

// An external ticket takes its raw cost from the supplier's contract instead of silo rows, and its
// distances from the supplier's zone plant.
bool External(const TShd_Ticket& t)
{
    return Field_Int(*t.Row, u"SHD_EXTERNAL_SUPP"_s) > 0;
}

bool Own_Truck(const TShd_Ticket& t)
{
    return t.Truck_Id > 0;
}

// Sums quantity times unit cost over the ticket's rows with a silo code of 0 or more. A row with
// real quantity 0, requested quantity 500 and unit cost 0.2 adds 100.
void Own_Production_Raw_Cost(TShd_Price_Run& run, TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    const int book = Field_Int(r, u"SHD_BATCH_BOOK"_s);
    const TDateTime date = Field_Date(r, u"SHD_DATE"_s);
    // Ticket_Stored_Values has already loaded the stored cost here; without this reset the sum
    // would be added on top of it.
    t.Raw_Mat_Cost = 0;
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_SHD_PQNT where SDQ_PLANT = :PLANT and SDQ_NUMBER = :NUMBER and "
                  "SDQ_SILO_CODE >= 0 "_s);
    q.ParamByName(u"PLANT"_s).SetAsInteger(t.Plant);
    q.ParamByName(u"NUMBER"_s).SetAsInteger(t.Number);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        double unit = 0;
        // A result of 999 or more leaves this material out of the sum, and the other rows still
        // count.
        if (Get_Raw_Mat_Unit_Cost(Field_Int(q, u"SDQ_RAW_MAT"_s), book, Field_Int(q, u"SDQ_PLANT"_s), date, unit,
                                  run.Cost_Cache) >= 999)
            continue;
        const double real = Field_Float(q, u"SDQ_REAL_QNT"_s);
        t.Raw_Mat_Cost += (real != 0 ? real : Field_Float(q, u"SDQ_REQ_QNT"_s)) * unit;
    }
}

// Prices the ticket's item under the supplier's contract and takes that as the raw cost; a result
// above 10 makes the cost 0. Ticket_Costs reads Supplier_Contract afterwards to choose the
// carrier's contract, so this has to run first.
void Supplier_Raw_Cost(TShd_Price_Run& run, TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    t.Supplier_Contract = 0;
    double base = 0;
    int term = -1;
    if (Calc_Item_Price_For_Ticket(0, Field_Int(r, u"SHD_EXTERNAL_SUPP"_s), Field_Int(r, u"SHD_RET_SHD_PLANT"_s),
                                   t.Supplier_Contract, t.Plant, t.Item, Field_Date(r, u"SHD_DATE"_s), run.Contracts,
                                   Qnt_Of(t), t.Raw_Mat_Cost, base, term, true, true, nullptr) > 10)
        t.Raw_Mat_Cost = 0;
}

// The transporter's account contract and, without one from the truck, its transport contract.
void Transporter_Contract(TShd_Ticket& t, int transporter)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = :CODE"_s);
    q.ParamByName(u"CODE"_s).SetAsInteger(transporter);
    q.Open();
    t.Transporter_Contract = q.IsEmpty() ? 0 : Field_Int(q, u"BA_CONTRACT_NUMBER"_s);
    // A transport contract taken from the truck wins over the account's. Transporter_Contract is
    // set before this test because the cost additions need it in either case.
    if (q.IsEmpty() || t.Trans_Contract != 0) return;
    TDRXQVQuery c;
    c.SQL.SetText(u"select * from ZU_CONTRACTS where CTR_NUMBER = :NUMBER"_s);
    c.ParamByName(u"NUMBER"_s).SetAsInteger(t.Transporter_Contract);
    c.Open();
    t.Trans_Contract = c.IsEmpty() ? 0 : Field_Int(c, u"CTR_TRANS_CONT"_s);
}

// Holds the amounts of one pricing call apart from the ticket: Normal_Charges copies them all,
// while Cancellation_Charges takes just the partial-load amounts and turns their sign.
struct TCharges {
    double Trans = 0;
    double Partial = 0;
    double Wait = 0;
    double Trans_Base = 0;
    double Partial_Base = 0;
    double Wait_Base = 0;
};

// The customer's side of Calc_Trans_Price: the ticket's plant and customer transport group under
// the transport contract.
bool Customer_Trans_Price(TShd_Price_Run& run, TShd_Ticket& t, int distance, double& charged, double& partial,
                          TCharges& c, int& wait_minutes, int& min_qnt, bool& partial_flag, bool min_switch)
{
    const TDRXQVQuery& r = *t.Row;
    // Local copies go into the call, so the ticket's own group and truck type stay as they are.
    int group = t.Itm_Trns_Grp_C;
    int truck_type = t.Truck_Type;
    return Calc_Trans_Price(distance, t.Trans_Contract, t.Plant, group, truck_type, t.Contract, charged,
                            Field_Date(r, u"SHD_DATE"_s), Field_Date(r, u"SHD_ARRIVE"_s),
                            Field_Date(r, u"SHD_LEAVE_SITE"_s), run.Trn_Contracts, run.Contracts, partial, c.Trans,
                            c.Partial, c.Wait, c.Trans_Base, c.Partial_Base, c.Wait_Base, wait_minutes, min_qnt,
                            partial_flag, min_switch);
}

// A load's minutes and partial quantities start as "to be computed" (-1); what no step
// computed counts, and is stored, as 0.
void Not_Computed_Is_Zero(int& minutes, double& partial)
{
    if (minutes < 0) minutes = 0;
    if (partial < 0) partial = 0;
}

// Leaves Cust_Wait_Minutes alone; a caller that wants no minutes must clear them itself, as
// Ticket_Customer_Charges does.
void Zero_Charges(TShd_Ticket& t)
{
    t.Trans_Price = t.Partial_Price = t.Wait_Price = 0;
    t.Trans_Base = t.Partial_Base = t.Wait_Base = 0;
    t.Cust_Partial_Qnt = 0;
}

void Set_Charges(TShd_Ticket& t, const TCharges& c)
{
    t.Trans_Price = c.Trans;
    t.Partial_Price = c.Partial;
    t.Wait_Price = c.Wait;
    t.Trans_Base = c.Trans_Base;
    t.Partial_Base = c.Partial_Base;
    t.Wait_Base = c.Wait_Base;
}

// A ticket that cancels no other: the charges of its transport contract.
void Normal_Charges(TShd_Price_Run& run, TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    const TDateTime date = Field_Date(r, u"SHD_DATE"_s);
    // With no slot above 0, ok stays false and the charges are cleared at the end.
    const int slot = Open_Contract_Slot(run.Contracts, t.Contract, date);
    bool ok = false;
    if (slot > 0) {
        TDm_Contracts& m = run.Contracts[slot];
        t.Trans_Contract = m.Trans_contract_no;
        if (Flag_Set(r, u"SHD_FIXED_TRANS_PRICE"_s)) {
            // A fixed price keeps the amounts loaded by Ticket_Stored_Values. A load's partial
            // quantity is still -1 here, and the caller turns it into 0.
            ok = true;
        } else if (t.Trans_Contract > 0) {
            // Without a readable contract row the daily minimum is 0, which switches off the
            // exemption for small loads below.
            const double min_daily = m.contract.Active() && !m.contract.IsEmpty()
                                         ? Field_Float(m.contract, u"CTR_MIN_DAILY_QNT"_s)
                                         : 0;
            // Ticket_Costs has turned a load's marker into 0, and a return brings its stored
            // minutes, so the marker is set again to have the minutes computed.
            t.Cust_Wait_Minutes = -1;
            TCharges c;
            int min_qnt = 0;
            bool partial_flag = false;
            // The first pass runs with min_switch on. Its partial_flag and min_qnt decide whether
            // the second pass is needed.
            ok = Customer_Trans_Price(run, t, t.Cust_Dist, t.Cust_Charged_Qnt, t.Cust_Partial_Qnt, c,
                                      t.Cust_Wait_Minutes, min_qnt, partial_flag, true);
            // The first small load of an order that reaches the daily minimum is spared.
            if (partial_flag && min_daily > 0
                && Is_Partial_Load_Ticket(Field_Int(r, u"SHD_ORDER_PLANT"_s), Field_Int(r, u"SHD_ORDER_NO"_s), min_qnt,
                                          min_daily, date, run.Order_Cache)) {
                // The second pass starts from the ticket's own quantity and a partial quantity of
                // 0, not -1, and runs with min_switch off. Its amounts replace those of the first
                // pass.
                t.Cust_Partial_Qnt = 0;
                t.Cust_Charged_Qnt = Qnt_Of(t);
                ok = Customer_Trans_Price(run, t, t.Cust_Dist, t.Cust_Charged_Qnt, t.Cust_Partial_Qnt, c,
                                          t.Cust_Wait_Minutes, min_qnt, partial_flag, false);
            }
            // Minutes the contract could not compute (no line) are none, for a return too.
            if (t.Cust_Wait_Minutes < 0) t.Cust_Wait_Minutes = 0;
            Set_Charges(t, c);
        }
    }
    // Covers a contract that did not open, one without a transport contract, and a pricing call
    // that failed.
    if (!ok) Zero_Charges(t);
}

// A cancellation: its share of the cancelled ticket's transport and waiting charges, and a
// credit of the partial load it takes back.
void Cancellation_Charges(TShd_Price_Run& run, TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    // A fixed price keeps the stored amounts, minutes and partial quantity already on the ticket.
    if (Flag_Set(r, u"SHD_FIXED_TRANS_PRICE"_s)) return;
    const TDateTime date = Field_Date(r, u"SHD_DATE"_s);
    const double qnt = Qnt_Of(t);
    TDRXQVQuery cancelled;
    cancelled.SQL.SetText(u" select * from ZU_SHIP_DOCK where SHD_PLANT = :PLANT and SHD_NUMBER = :NUMBER"_s);
    cancelled.ParamByName(u"PLANT"_s).SetAsInteger(Field_Int(r, u"SHD_RET_PLANT_NUM"_s));
    cancelled.ParamByName(u"NUMBER"_s).SetAsInteger(Field_Int(r, u"SHD_CANCEL_REF"_s));
    cancelled.Open();
    const bool found = !cancelled.IsEmpty();

    // The transport charge is only ever a share of the cancelled ticket's (below).
    t.Trans_Price = 0;
    t.Trans_Base = 0;
    t.Partial_Price = 0;
    const double stored_partial = Field_Float(r, u"SHD_PARTIAL_TRAN_CUST"_s);
    // A cancellation stores the partial quantity it takes back as a negative number: -2.5 gives
    // 2.5 here. A stored value of 0 or more takes nothing back and ends in the else branch.
    const double taken_back = -stored_partial;
    const int slot = Open_Contract_Slot(run.Contracts, t.Contract, date);
    if (slot > 0 && taken_back > 0 && run.Contracts[slot].Trans_contract_no > 0) {
        t.Trans_Contract = run.Contracts[slot].Trans_contract_no;
        // Only the partial load is taken from this call. A cancellation of 0 or less is priced
        // as the load it takes back (or, for 0, as its partial quantity): only a positive
        // charged quantity prices a partial load. A distance not known (-1) counts as 0.
        double charged = qnt > 0 ? t.Cust_Charged_Qnt : (qnt < 0 ? -qnt : taken_back);
        double partial = taken_back;
        TCharges c;
        // A local marker, so that this call cannot touch the ticket's minutes, which are read from
        // the row further down.
        int wait_minutes = -1;
        int min_qnt = 0;
        bool partial_flag = false;
        Customer_Trans_Price(run, t, std::max(t.Cust_Dist, 0), charged, partial, c, wait_minutes, min_qnt,
                             partial_flag, true);
        // The load is priced as a positive quantity, so amounts and quantity change sign to become
        // a credit: a partial quantity of 2 is kept as -2.
        t.Partial_Price = -c.Partial;
        t.Partial_Base = -c.Partial_Base;
        t.Cust_Partial_Qnt = -partial;
    } else {
        // Nothing was credited: the stored quantity stands.
        t.Cust_Partial_Qnt = stored_partial;
    }

    t.Wait_Price = 0;
    t.Wait_Base = 0;
    t.Cust_Wait_Minutes = Field_Int(r, u"SHD_CUST_WAIT_TIME"_s);
    if (t.Cust_Wait_Minutes != 0 && found) {
        const int its_minutes = Field_Int(cancelled, u"SHD_CUST_WAIT_TIME"_s);
        if (its_minutes > 0) {
            // Stored amounts are in hundredths, hence the division by 100. With a stored price of
            // 6000 for 30 minutes, a cancellation of -15 minutes gets 6000 * -15 / 30 / 100 = -30.
            t.Wait_Price = Field_Float(cancelled, u"SHD_WAIT_PRICE"_s) * t.Cust_Wait_Minutes / its_minutes / 100;
            t.Wait_Base = Field_Float(cancelled, u"SHD_WAIT_PRICE_BASE"_s) * t.Cust_Wait_Minutes / its_minutes / 100;
        }
    }
    // A negative distance or a cancelled ticket that was not found leaves the transport charge at
    // 0.
    if (t.Cust_Dist >= 0 && found) {
        const double its_qnt = Field_Float(cancelled, u"SHD_QNT"_s);
        // The share follows the quantities: a stored price of 40000 for 8 units and a cancellation
        // of -2 give 400 * -2 / 8 = -100. A cancelled quantity of 0 gives 0 instead of a division
        // by zero.
        t.Trans_Price = its_qnt != 0 ? Field_Float(cancelled, u"SHD_TRANS_PRICE"_s) / 100 * qnt / its_qnt : 0;
        t.Trans_Base = its_qnt != 0 ? Field_Float(cancelled, u"SHD_TRANS_PRICE_BASE"_s) / 100 * qnt / its_qnt : 0;
    }
}

// Distances: looked up for a load, the stored ones (looked up again unless below 0) for a
// return or a cancellation.
void Ticket_Distances(TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    const TSite_Key site = Site_Of(t);
    const int phis_plant = Field_Int(r, u"SHD_PHIS_PLANT"_s);
    t.Actual_Dist = Field_Int(r, u"SHD_ACTUAL_DIST"_s);
    t.Carrier_Dist = 0;
    t.Zone_Plant = 0;
    int scratch_dist = 0;
    int scratch_trip = 0;
    if (Qnt_Of(t) > 0) {
        bool found = false;
        if (!External(t)) {
            found = Lookup(phis_plant, site, t.Cust_Dist, t.Carrier_Dist, t.Actual_Dist, t.Trip_Time) <= 0;
        } else {
            // The plant of the supplier's zone is the starting point for both lookups. The first
            // one is for the carrier's and actual distances, and its customer distance and trip
            // time go to scratch variables.
            t.Zone_Plant = Supplier_Zone_Plant(t);
            if (t.Zone_Plant > 0)
                Lookup(t.Zone_Plant, site, scratch_dist, t.Carrier_Dist, t.Actual_Dist, scratch_trip);
            else
                t.Zone_Plant = phis_plant;
            int second_carrier = 0;
            int second_actual = 0;
            // Runs with or without a zone plant and supplies the customer's distance and trip
            // time. It alone decides whether the site counts as found.
            found = Lookup(t.Zone_Plant, site, t.Cust_Dist, second_carrier, second_actual, t.Trip_Time) <= 0;
            // Without a carrier distance, as when there was no zone plant and the first lookup was
            // skipped, this lookup's actual distance stands in.
            if (t.Carrier_Dist == 0) t.Carrier_Dist = second_actual;
        }
        // These markers ask the pricing calls to compute the values. Ticket_Costs and
        // Ticket_Customer_Charges must turn any left over into 0.
        t.Cust_Wait_Minutes = -1;
        t.Cust_Partial_Qnt = -1;
        t.Carrier_Wait_Minutes = -1;
        t.Carrier_Partial_Qnt = -1;
        if (!found) {
            t.Cust_Dist = 0;
            t.Carrier_Dist = 0;
        }
        return;
    }
    // A return or a cancellation: the stored distances, looked up again unless below 0.
    t.Cust_Dist = Field_Int(r, u"SHD_CUST_DIST"_s);
    // The test for a negative distance comes first, so such a value is kept and no lookup
    // overwrites it. The carrier distance written here is replaced by the stored one just below.
    if (t.Cust_Dist >= 0 && Lookup(phis_plant, site, t.Cust_Dist, t.Carrier_Dist, t.Actual_Dist, t.Trip_Time) > 0)
        t.Cust_Dist = 0;
    t.Cust_Wait_Minutes = Field_Int(r, u"SHD_CUST_WAIT_TIME"_s);
    t.Cust_Partial_Qnt = Field_Float(r, u"SHD_PARTIAL_TRAN_CUST"_s);
    t.Carrier_Dist = Field_Int(r, u"SHD_TRAN_DIST"_s);
    // The customer distance goes to a scratch variable, so the one settled above is not
    // overwritten.
    if (t.Carrier_Dist >= 0 && Lookup(phis_plant, site, scratch_dist, t.Carrier_Dist, t.Actual_Dist, t.Trip_Time) > 0)
        t.Carrier_Dist = 0;
    t.Carrier_Wait_Minutes = Field_Int(r, u"SHD_TRAN_WAIT_TIME"_s);
    t.Carrier_Partial_Qnt = Field_Float(r, u"SHD_PARTIAL_TRAN_TRNS"_s);
}

// Loads the stored amounts, kept in hundredths (12345 becomes 123.45), as the values that stand
// when a later step is skipped or a price is fixed. It must run before the cost and charge steps,
// or it would overwrite their results.
void Ticket_Stored_Values(TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    const auto money = [&r](const QString& f) { return Field_Float(r, f) / 100; };
    t.Trans_Cost = money(u"SHD_TRANS_COST"_s);
    t.Wait_Cost = money(u"SHD_WAIT_COST"_s);
    t.Raw_Mat_Cost = money(u"SHD_RAW_MAT_COST"_s);
    t.Trans_Price = money(u"SHD_TRANS_PRICE"_s);
    t.Wait_Price = money(u"SHD_WAIT_PRICE"_s);
    t.Partial_Price = money(u"SHD_EXTRA_PRICE"_s);
    t.Trans_Base = money(u"SHD_TRANS_PRICE_BASE"_s);
    t.Wait_Base = money(u"SHD_WAIT_PRICE_BASE"_s);
    t.Partial_Base = money(u"SHD_EXTRA_PRICE_BASE"_s);
    t.Additions_Price = money(u"SHD_ADDITIONALS_PRICE"_s);
    t.Partial_Cost = 0;
    t.Additions_Cost = money(u"SHD_ADDITIONALS_COST"_s);
    // Both charged quantities start as the ticket's quantity; the pricing calls receive them by
    // reference.
    t.Cust_Charged_Qnt = t.Carrier_Charged_Qnt = Qnt_Of(t);
}

// Raw materials, the carrier's transport and the cost additions of a load.
void Ticket_Costs(TShd_Price_Run& run, TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    if (External(t))
        Supplier_Raw_Cost(run, t);
    else
        Own_Production_Raw_Cost(run, t);

    const int transporter = Field_Int(r, u"SHD_TRANSPORTER"_s);
    if (transporter <= 0) {
        // Without a transporter there is no carrier cost, and the cost additions are not priced
        // either. The raw-material cost computed above stays.
        t.Trans_Cost = t.Partial_Cost = t.Wait_Cost = t.Additions_Cost = 0;
        t.Carrier_Wait_Minutes = 0;
        t.Carrier_Partial_Qnt = 0;
        t.Carrier_Dist = 0;
        return;
    }

    const bool by_supplier = External(t) && !Own_Truck(t);  // carried for the supplier, no truck of ours
    const TDateTime date = Field_Date(r, u"SHD_DATE"_s);
    // The truck's transport contract applies only when the ticket's transporter is also the
    // truck's owner; otherwise the contract is searched for below.
    t.Trans_Contract = Own_Truck(t) && transporter == t.Truck_Owner ? t.Truck_Trans_Cont : 0;
    // A group of 0 counts as not set, and the customer's group is used in its place.
    t.Trans_Group = t.Itm_Trns_Grp_T != 0 ? t.Itm_Trns_Grp_T : t.Itm_Trns_Grp_C;
    if (t.Trans_Contract == 0 && by_supplier && t.Supplier_Contract > 0) {
        const int slot = Open_Contract_Slot(run.Contracts, t.Supplier_Contract, date);
        TDm_Contracts* m = slot > 0 ? &run.Contracts[slot] : nullptr;
        if (m && m->contract.Active() && !m->contract.IsEmpty())
            t.Trans_Contract = Field_Int(m->contract, u"CTR_TRANS_CONT"_s);
    }
    t.Transporter_Contract = 0;
    // Also fills Trans_Contract from the transporter's account contract when the truck gave none,
    // so it must come before the test of that field below.
    if (!by_supplier) Transporter_Contract(t, transporter);

    // The contract under which the carrier is paid and its cost additions are priced: the
    // transporter's, or the supplier's for a load carried for the supplier.
    int& contract = by_supplier ? t.Supplier_Contract : t.Transporter_Contract;
    bool ok = false;
    if (t.Trans_Contract <= 0) {
        ok = false;
    } else if (Flag_Set(r, u"SHD_FIXED_TRANS_COST"_s)) {
        // The stored transport and waiting costs stand, and the partial cost stays at the 0 set by
        // Ticket_Stored_Values.
        ok = true;
    } else {
        // A load carried for the supplier has no truck of ours, so the type is 0. It is priced
        // from Zone_Plant, the plant its distances were measured from.
        int truck_type = by_supplier ? 0 : t.Truck_Type;
        // The ticket keeps no base amounts for the carrier, so these three are dropped after the
        // call.
        double trans_base = 0;
        double partial_base = 0;
        double wait_base = 0;
        int min_qnt = 0;
        bool partial_flag = false;
        ok = Calc_Trans_Price(t.Carrier_Dist, t.Trans_Contract, by_supplier ? t.Zone_Plant : t.Plant, t.Trans_Group,
                              truck_type, contract, t.Carrier_Charged_Qnt, date, Field_Date(r, u"SHD_ARRIVE"_s),
                              Field_Date(r, u"SHD_LEAVE_SITE"_s), run.Trn_Contracts, run.Contracts,
                              t.Carrier_Partial_Qnt, t.Trans_Cost, t.Partial_Cost, t.Wait_Cost, trans_base,
                              partial_base, wait_base, t.Carrier_Wait_Minutes, min_qnt, partial_flag, true);
    }
    if (!ok) {
        t.Trans_Cost = 0;
        t.Partial_Cost = 0;
        t.Carrier_Partial_Qnt = 0;
    }
    Not_Computed_Is_Zero(t.Carrier_Wait_Minutes, t.Carrier_Partial_Qnt);
    // The customer's minutes are not known before the charges: the cost rows see 0, never the
    // marker. The charge step computes them anew.
    if (t.Cust_Wait_Minutes < 0) t.Cust_Wait_Minutes = 0;
    t.Additions_Cost = Calc_Cost_Additions(run, t, contract);
}

// The customer's transport, partial-load and waiting charges and the price additions.
void Ticket_Customer_Charges(TShd_Price_Run& run, TShd_Ticket& t)
{
    const TDRXQVQuery& r = *t.Row;
    // With no transporter, or with the SHD_TRANSPORT flag set, the customer pays no transport,
    // partial-load or waiting charge. The price additions below are still computed.
    if (Field_Int(r, u"SHD_TRANSPORTER"_s) <= 0 || Flag_Set(r, u"SHD_TRANSPORT"_s)) {
        Zero_Charges(t);
        t.Cust_Wait_Minutes = 0;
    } else if (Field_Int(r, u"SHD_CANCEL_REF"_s) <= 0) {
        Normal_Charges(run, t);
        // Only for a load does a negative value mean not computed. A return's negative partial
        // quantity is a real stored value and must not be cleared.
        if (Qnt_Of(t) > 0) Not_Computed_Is_Zero(t.Cust_Wait_Minutes, t.Cust_Partial_Qnt);
    } else {
        Cancellation_Charges(run, t);
    }
    t.Additions_Price = Calc_Price_Additions(run, t);
}

}  // namespace

// The leading :: calls the free function declared in ticket_additions.h. Without it the name would
// resolve to this member, which would call itself without end.
void TTicket_Cost_Steps::Insert_Computed_Additions(TShd_Price_Run& run, TShd_Ticket& ticket)
{
    ::Insert_Computed_Additions(run, ticket);
}

void TTicket_Cost_Steps::Distances_Costs_Charges(TShd_Price_Run& run, TShd_Ticket& t)
{
    Ticket_Distances(t);
    Ticket_Stored_Values(t);
    // Needs the distances and markers set by the first call. A quantity of 0 or less keeps its
    // stored costs.
    if (Qnt_Of(t) > 0) Ticket_Costs(run, t);
    // An invoiced ticket keeps the stored charges and price additions, even when its costs were
    // computed anew just above.
    if (!t.Invoiced) Ticket_Customer_Charges(run, t);
}
