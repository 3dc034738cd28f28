#pragma once

#include "pricing/price/item_price.h"
#include "pricing/price/raw_mat_cost.h"

#include "foundation/db/query.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// An order of a price run's order cache (partial loads spared once per order).
class Torder_rec : public TList_Object {
public:
    int Order_plant = 0;
    int Order_number = 0;
    double Order_Total_qnt = 0;
    bool first_partial_removed = false;
};

// The way an addition type turns its quantity into what is priced.
struct TShd_Addition_Type {
    int Mode = 0;          // MULTIPLY_BY
    double Factor = 1;     // MULT_FACTOR / DIV_FACTOR, each 0 or unread counting as 1
    int Rm_From = 0;
    int Rm_To = 0;
};

// The objects of one price run, made at its start and freed at its end.
struct TShd_Price_Run {
    Contract_array Contracts;
    Trn_Contract_array Trn_Contracts;
    TRaw_Cost_Cache Cost_Cache;
    TOwned_String_List<Torder_rec> Order_Cache;
    Price_Detail_List Details;
    bool Store_Details = false;   // CONCRETE/STORE_CALC_DETAILS
    TDRXQVQuery Plants;           // every ZU_BR_PL row
    TDRXQVQuery Items;            // ZU_ITEMS, in memory when In_Memory
    TDRXQVQuery Trucks;           // ZU_TRUCKS, in memory when In_Memory
    bool In_Memory = false;       // more than 10 tickets

    // A statement the run issues for every ticket, made once with its text; each use sets
    // all its values again.
    TDRXQVQuery& Statement(const QString& text);

    // Addition types of the code tables as read without error in this run, by
    // Addition_Key(table, type): their items, and how they price.
    QHash<qint64, QString> Addition_Items;
    QHash<qint64, TShd_Addition_Type> Addition_Types;
    static qint64 Addition_Key(int table, int type) { return (static_cast<qint64>(table) << 32) | static_cast<quint32>(type); }

private:
    // The texts with their queries; few, found by the text's data first.
    std::vector<std::pair<QString, std::unique_ptr<TDRXQVQuery>>> statements_;
};

// One ticket's values while it is priced. Amounts are in currency units; minutes and partial
// quantities of -1 are to be computed.
struct TShd_Ticket {
    TDRXQVQuery* Row = nullptr;   // the selection, on this ticket (ZU_SHIP_DOCK and ZU_SITES columns)
    int Plant = 0;
    int Number = 0;
    bool Invoiced = false;        // SHD_INVOICE_NO > 0
    int Status = 0;
    int Plant_Vat = 0;
    int Zone = 0;
    int Company = 0;
    int Invoice_Customer = 0;
    int Cust_Vat_Type = 0;
    int Payment_Term = -1;

    // The item and the truck.
    QString Item;
    int Itm_Prc_Calc = 0;
    QString Itm_Base_Item;
    double Itm_Base_Ratio = 0;
    int Itm_Trns_Grp_T = 0;
    int Itm_Trns_Grp_C = 0;
    int Truck_Id = 0;
    int Truck_Type = 0;
    int Truck_Owner = 0;
    int Truck_Trans_Cont = 0;

    // Contract and item price.
    int Contract = 0;
    int Calc_Plant = 0;
    double Order_Price = 0;
    double Item_Price = 0;
    double Item_Base = 0;

    // Distances, minutes, quantities.
    int Actual_Dist = 0;
    int Cust_Dist = 0;
    int Carrier_Dist = 0;
    int Trip_Time = 0;
    int Cust_Wait_Minutes = 0;
    int Carrier_Wait_Minutes = 0;
    double Cust_Partial_Qnt = 0;
    double Carrier_Partial_Qnt = 0;
    double Cust_Charged_Qnt = 0;
    double Carrier_Charged_Qnt = 0;

    // Costs and charges.
    double Raw_Mat_Cost = 0;
    double Trans_Cost = 0;
    double Partial_Cost = 0;
    double Wait_Cost = 0;
    double Trans_Price = 0;
    double Partial_Price = 0;
    double Wait_Price = 0;
    double Trans_Base = 0;
    double Partial_Base = 0;
    double Wait_Base = 0;
    double Additions_Cost = 0;
    double Additions_Price = 0;

    // Contracts and keys of the cost and charge steps.
    int Transporter_Contract = 0;
    int Supplier_Contract = 0;
    int Trans_Contract = 0;
    int Trans_Group = 0;
    int Zone_Plant = 0;
};

// The addition, distance, cost and charge steps of the run (steps 12 and 13).
class TShd_Price_Steps {
public:
    virtual ~TShd_Price_Steps() = default;
    // The computed additions of a ticket that is neither invoiced nor at a fixed price.
    virtual void Insert_Computed_Additions(TShd_Price_Run& run, TShd_Ticket& ticket) = 0;
    // Distances, stored values, costs, customer charges and the additions' amounts.
    virtual void Distances_Costs_Charges(TShd_Price_Run& run, TShd_Ticket& ticket) = 0;
};
// Installs the steps; null: the run's own (TTicket_Cost_Steps).
void Set_Shd_Price_Steps(std::unique_ptr<TShd_Price_Steps> steps);
TShd_Price_Steps& Shd_Price_Steps();

// Whether a flag column holds "T" (blanks around it ignored).
bool Flag_Set(const TDRXQVQuery& q, const QString& field);

// Prices and costs every ticket the condition lines select ("and SHD_PLANT= 5", ...); the
// number of tickets selected. Every error reaches the caller; a ticket that failed is left as
// it was.
int Calc_Ship_Docs(const QStringList& conditions, bool raise_zero_status);
// The run for one ticket.
void Calc_One_Ship_Dock(int plant, int number, bool raise_zero_status);
