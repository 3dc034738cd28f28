/*
 * Prices a selection of shipping tickets and writes prices, costs and distances back to them.
 * Calc_Ship_Docs reads the shared tables, selects the tickets and hands them in turn to
 * Price_Ticket, which fills one TShd_Ticket step by step: invoicing party, item, truck, contract
 * and order, item price, then the replaceable cost steps. The order matters, since later steps
 * read what earlier ones left in the ticket. TRun_State carries what the tickets share, including
 * table cursors that the look-ups move. A ticket already invoiced keeps its stored prices, while
 * its cost columns are still rewritten.
 */
#include "ship_dock_price.h"

#include "pricing/contracts/dm_additions.h"
#include "pricing/price/price_run_rows.h"
#include "pricing/price/ticket_costs.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/money/round_amount.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/log/debug_messages.h"
#include "foundation/db/debug_query.h"
#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/progress/progress_port.h"

#include <QElapsedTimer>
#include <QHash>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString Perf_Category = u"PERFORMANCE"_s;
// At 10 tickets items and trucks are queried one by one; from 11 on they are found through
// in-memory indexes and progress is shown.
constexpr int In_Memory_Above = 10;
// The run's stage in the global progress variables (no table's id).
constexpr int Progress_Stage_Id = -1;

// An integer kept in a text column ("2"); 0 when it is not one.
int Int_Of_Text(const TDRXQVQuery& q, const QString& field)
{
    // Only a text field is parsed, with the blanks around the number dropped first; other classes
    // are read as integers directly.
    const TField& f = q.FieldByName(field);
    if (f.Class() != TField_Class::Text) return f.AsInteger();
    return Str_To_Int_Def(Trim_Both(f.AsString()), 0);
}

// The run's state beside the objects the steps see.
struct TRun_State {
    TShd_Price_Run Run;
    QHash<int, int> Plant_Rows;       // B_P_NUM -> RecNo
    QHash<QString, int> Item_Rows;    // ITEM_CODE -> RecNo (In_Memory)
    QHash<QString, int> Truck_Rows;   // TRU_NO -> RecNo (In_Memory)
    // A row is kept after its first read, so a change made to it during the run goes unseen.
    TSup_Cus_Rows Customers;          // ZU_SUP_CUS rows read in this run
    bool Raise_Zero_Status = false;
    // The progress of a run of more than 10 tickets: its window (desktop only) and its stage.
    TProgress_Window* Progress = nullptr;
    TProgress_Stage* Stage = nullptr;
    int Items_Read = 0;
};

// The plant's row made current; false when the plant is missing.
bool Find_Plant(TRun_State& s, int plant)
{
    // This moves the cursor shared by the whole run, so read the fields of one plant before asking
    // for another.
    const auto it = s.Plant_Rows.constFind(plant);
    if (it == s.Plant_Rows.constEnd()) return false;
    s.Run.Plants.SetRecNo(it.value());
    return true;
}

// Leaves the cursor on the plant asked for; a missing plant gives company 0.
int Plant_Company(TRun_State& s, int plant)
{
    return Find_Plant(s, plant) ? Field_Int(s.Run.Plants, u"B_P_COMPANY_CODE"_s) : 0;
}

// Steps 3 and 4: the plant's VAT default and zone, the invoicing company and customer, the
// customer's VAT type and the payment term.
void Invoicing_Party(TRun_State& s, TShd_Ticket& t)
{
    const TDRXQVQuery& row = *t.Row;
    t.Plant_Vat = 0;
    t.Zone = 0;
    // These are read before the company is worked out, because that may move the cursor to the
    // customer's factory branch.
    if (Find_Plant(s, t.Plant)) {
        t.Plant_Vat = Int_Of_Text(s.Run.Plants, u"B_P_VAT_00"_s);
        t.Zone = Field_Int(s.Run.Plants, u"B_P_ZONE"_s);
    }
    const int customer = Field_Int(row, u"SHD_CUST_CODE"_s);
    // A walk-in ticket is invoiced to its own customer by the plant's company. With VAT type 0,
    // Vat_Code falls through to the plant's default unless the site has a code.
    if (Field_Int(row, u"SHD_WALKIN_CUST_BR"_s) != 0) {
        t.Company = Plant_Company(s, t.Plant);
        t.Invoice_Customer = customer;
        t.Cust_Vat_Type = 0;
    } else {
        const TSup_Cus_Row c = s.Customers.Row(customer);
        // The factory branch decides the company only when it has a plant row; otherwise the
        // ticket's own plant does.
        t.Company = c.Factory_Branch != 0 && Find_Plant(s, c.Factory_Branch) ? Plant_Company(s, c.Factory_Branch)
                                                                                : Plant_Company(s, t.Plant);
        t.Invoice_Customer = s.Customers.Main_Account(customer);
        t.Cust_Vat_Type = c.Vat_Type;
    }
    // The term is that of the account invoiced, which may be the main account and not the ticket's
    // customer; -1 stands for no term.
    const int term = s.Customers.Row(t.Invoice_Customer).Payment_Term;
    t.Payment_Term = term > 0 ? term : -1;
}

// Step 5: the item's attributes (empty for a missing item).
void Read_Item(TRun_State& s, TShd_Ticket& t)
{
    t.Itm_Prc_Calc = 0;
    t.Itm_Base_Item.clear();
    t.Itm_Base_Ratio = 0;
    t.Itm_Trns_Grp_T = 0;
    t.Itm_Trns_Grp_C = 0;
    // Declared outside the branches because q may point to it until the fields have been read.
    TDRXQVQuery one;
    TDRXQVQuery* q = nullptr;
    if (s.Run.In_Memory) {
        // Index_Rows stores its keys by Text_Key, so the code sought must be folded the same way
        // to be found.
        const auto it = s.Item_Rows.constFind(Text_Key(t.Item));
        if (it != s.Item_Rows.constEnd()) {
            s.Run.Items.SetRecNo(it.value());
            q = &s.Run.Items;
        }
    } else {
        if (Open_By_Text_Key(one, u"select * from ZU_ITEMS"_s, u"ITEM_CODE"_s, t.Item)) q = &one;
    }
    if (!q) return;
    t.Itm_Prc_Calc = Field_Int(*q, u"ITM_PRC_CALC"_s);
    t.Itm_Base_Item = Field_Text(*q, u"ITM_BASE_ITEM_PRC"_s);
    t.Itm_Base_Ratio = Field_Float(*q, u"ITM_BASE_ITEM_QNT_PRC"_s);
    t.Itm_Trns_Grp_T = Field_Int(*q, u"ITM_TRNS_GRP_T"_s);
    t.Itm_Trns_Grp_C = Field_Int(*q, u"ITM_TRNS_GRP_C"_s);
}

// Step 6: the truck's id and type (0 without a truck row).
void Read_Truck(TRun_State& s, TShd_Ticket& t)
{
    t.Truck_Id = 0;
    t.Truck_Type = 0;
    t.Truck_Owner = 0;
    t.Truck_Trans_Cont = 0;
    const QString truck = Field_Text(*t.Row, u"SHD_TRUCK_NO"_s);
    TDRXQVQuery one;
    TDRXQVQuery* q = nullptr;
    if (s.Run.In_Memory) {
        const auto it = s.Truck_Rows.constFind(Text_Key(truck));
        if (it != s.Truck_Rows.constEnd()) {
            s.Run.Trucks.SetRecNo(it.value());
            q = &s.Run.Trucks;
        }
    } else {
        if (Open_By_Text_Key(one, u" select * from ZU_TRUCKS"_s, u"TRU_NO"_s, truck)) q = &one;
    }
    if (!q) return;
    // A trailer number counts only from three characters on, blanks trimmed: "12" reads the plain
    // truck type, "123" the type with trailer.
    const bool trailer = Trim_Both(t.Row->FieldByName(u"SHD_TRAILER_NO"_s).AsString()).size() > 2;
    t.Truck_Id = Field_Int(*q, u"TRU_ID"_s);
    t.Truck_Type = Field_Int(*q, trailer ? u"TRU_TYPE_WITH_TRAILER"_s : u"TRU_TYPE"_s);
    t.Truck_Owner = Field_Int(*q, u"TRU_OWNER"_s);
    t.Truck_Trans_Cont = Field_Int(*q, u"TRU_TRANS_CONT"_s);
}

// Steps 7 and 8: the contract, the calculation plant and the order's price.
void Contract_And_Order(TShd_Price_Run& run, TShd_Ticket& t)
{
    const TDRXQVQuery& row = *t.Row;
    t.Contract = Field_Int(row, u"SHD_CONTRACT"_s);
    t.Calc_Plant = t.Plant;
    t.Order_Price = 0;
    const int order = Field_Int(row, u"SHD_ORDER_NO"_s);
    if (order > 0) {
        // An order number sets the ticket's own contract aside even when no order row is found;
        // the site's contract then fills the gap below.
        t.Contract = 0;
        TDRXQVQuery& q = run.Statement(u"select COR_CONTRACT,COR_CALC_PLANT,COR_ITEM_PRICE from ZU_ORDERS where "
                                       "COR_PLANT = :PLANT and COR_NUMBER = :NUMBER"_s);
        q.ParamByName(u"PLANT"_s).SetAsInteger(Field_Int(row, u"SHD_ORDER_PLANT"_s));
        q.ParamByName(u"NUMBER"_s).SetAsInteger(order);
        q.Open();
        if (!q.IsEmpty()) {
            // Rounded before Item_Price multiplies it by the quantity. A price that rounds to 0
            // counts as no order price, and the contract is used instead.
            t.Order_Price = Round_Amount(u"R"_s, Field_Float(q, u"COR_ITEM_PRICE"_s), 0.01);
            t.Contract = Field_Int(q, u"COR_CONTRACT"_s);
            const int calc_plant = Field_Int(q, u"COR_CALC_PLANT"_s);
            if (calc_plant != 0) t.Calc_Plant = calc_plant;
        }
    }
    // The selection's site row is the ticket's own site.
    if (t.Contract == 0) t.Contract = Field_Int(row, u"SITE_CONTRACT"_s);
}

// Appends one entry with its amounts in hundredths. A null list means no details are wanted, so
// callers need not check. The contract reference stays 0 for the entries made here.
void Add_Detail(Price_Detail_List* details, int type, const QString& item, double quantity, double amount,
                double base)
{
    if (!details) return;
    auto e = std::make_unique<TMyItem>();
    e->ref_type_2 = type;
    e->ITEM_CODE_I = item;
    e->Quantity = quantity;
    e->Amount_Net = static_cast<int>(Amount_To_Hundredths(amount));
    e->Unit_price_base = static_cast<int>(Amount_To_Hundredths(base));
    details->Add(item, std::move(e));
}

struct TItem_Price {
    int Contract = 0;
    double Price = 0;
    double Base = 0;
    int Payment_Term = -1;
};

// Step 9: the item price of the ticket as a fixed price, from its order or under its contract.
TItem_Price Item_Price(TRun_State& s, const TShd_Ticket& t, Price_Detail_List* details)
{
    const TDRXQVQuery& row = *t.Row;
    const double qnt = Field_Float(row, u"SHD_QNT"_s);
    // Starts from the ticket's contract and term; only the contract look-up is given them to
    // change.
    TItem_Price r{t.Contract, 0, 0, t.Payment_Term};
    if (Flag_Set(row, u"SHD_FIXED_PRICE"_s)) {
        // The stored figure is the whole amount in hundredths, not a unit price: 12550 gives
        // 125.50 whatever the quantity.
        r.Price = Field_Float(row, u"SHD_ITEM_PRICE"_s) / 100;
        r.Base = r.Price;
        Add_Detail(details, 2, t.Item, qnt, r.Price, r.Base);
    } else if (t.Order_Price > 0) {
        QString item = t.Item;
        double detail_qnt = qnt;
        // In mode 1 without a ratio the order's price is the whole amount. With a ratio it is a
        // price per unit of the base item: 8 units at ratio 0.5 and price 50 give 200, detailed as
        // 4 units of the base item. In other modes 8 units at 50 give 400.
        if (t.Itm_Prc_Calc == 1 && t.Itm_Base_Ratio == 0) {
            r.Price = t.Order_Price;
        } else if (t.Itm_Prc_Calc == 1) {
            r.Price = Round_Amount(u"R"_s, qnt * t.Order_Price * t.Itm_Base_Ratio, 0.01);
            item = t.Itm_Base_Item;
            detail_qnt = qnt * t.Itm_Base_Ratio;
        } else {
            r.Price = Round_Amount(u"R"_s, qnt * t.Order_Price, 0.01);
        }
        r.Base = r.Price;
        Add_Detail(details, 1, item, detail_qnt, r.Price, r.Base);
    } else {
        const int result = Calc_Item_Price_For_Ticket(
            Field_Int(row, u"SHD_WALKIN_CUST_BR"_s), Field_Int(row, u"SHD_CUST_CODE"_s), Field_Int(row, u"SHD_SITE"_s),
            r.Contract, t.Calc_Plant, t.Item, Field_Date(row, u"SHD_DATE"_s), s.Run.Contracts, qnt, r.Price, r.Base,
            r.Payment_Term, true, true, details);
        // Codes 99 and 100 mean no price, so whatever the call left in the amounts is dropped. The
        // term of 0 later makes the extra factor -1.
        if (result > 10) {
            r.Price = 0;
            r.Base = 0;
            r.Payment_Term = 0;
        }
    }
    return r;
}

// Step 11: the ticket's contract loaded in its slot of the pool.
void Load_Contract(TRun_State& s, int contract)
{
    // The slot may still hold the contract from an earlier ticket, in which case nothing is read
    // again; otherwise the module is told which contract to load and opened.
    TDm_Contracts& m = s.Run.Contracts[Find_Contract_Slot(s.Run.Contracts, contract)];
    if (m.Contract_No == contract) return;
    m.Contract_No_Req = contract;
    m.OpenDm();
}

int Vat_Code(const TShd_Ticket& t)
{
    // The most specific code above 0 wins: site 0, customer 3 and plant 1 give 3.
    const int site_vat = Field_Int(*t.Row, u"SITE_VAT_CODE"_s);
    if (site_vat > 0) return site_vat;
    if (t.Cust_Vat_Type > 0) return t.Cust_Vat_Type;
    return t.Plant_Vat;
}

// The lines of the write-back statement for an invoiced ticket or not, with or without the
// detail link.
QString Write_Back_Text(bool invoiced, bool store_details)
{
    // Write_Back binds these names under the same condition, so a column added here needs its
    // value bound there.
    QStringList lines;
    lines << u" update ZU_SHIP_DOCK "_s;
    lines << u" set SHD_ACTUAL_DIST = :SHD_ACTUAL_DIST"_s;
    // For an invoiced ticket these columns stay out of the statement, which keeps its invoice
    // number, status and prices as they are.
    if (!invoiced) {
        for (const char* column : {"SHD_INVOICE_BRANCH", "SHD_INVOICE_NO", "SHD_STATUS", "SHD_CONTRACT",
                                   "SHD_EXTRA_FACTOR", "SHD_CUST_WAIT_TIME", "SHD_WAIT_PRICE", "SHD_PARTIAL_TRAN_CUST",
                                   "SHD_ITEM_PRICE", "SHD_ADDITIONALS_PRICE", "SHD_TRANS_PRICE", "SHD_EXTRA_PRICE",
                                   "SHD_ITEM_PRICE_BASE", "SHD_TRANS_PRICE_BASE", "SHD_WAIT_PRICE_BASE",
                                   "SHD_EXTRA_PRICE_BASE", "SHD_CUST_DIST"}) {
            const QString c = QString::fromLatin1(column);
            lines << u" , "_s + c + u" = :"_s + c;
        }
        if (store_details) lines << u" , SHD_ERP_LINK = 0"_s;
    }
    for (const char* column : {"SHD_TRAN_WAIT_TIME", "SHD_WAIT_COST", "SHD_PARTIAL_TRAN_TRNS", "SHD_ADDITIONALS_COST",
                               "SHD_RAW_MAT_COST", "SHD_TRANS_COST", "SHD_TRAN_DIST"}) {
        const QString c = QString::fromLatin1(column);
        lines << u" , "_s + c + u" = :"_s + c;
    }
    lines << u" where SHD_PLANT = :SHD_PLANT"_s;
    lines << u" and SHD_NUMBER = :SHD_NUMBER"_s;
    return lines.join(u'\n');
}

// The one statement that writes the ticket's values back, its values bound; its four texts
// are built once.
TDRXQVQuery& Write_Back(TShd_Price_Run& run, const TShd_Ticket& t, int extra_factor, bool store_details)
{
    static const QString texts[4] = {Write_Back_Text(false, false), Write_Back_Text(false, true),
                                     Write_Back_Text(true, false), Write_Back_Text(true, true)};
    // The index is 2 for invoiced plus 1 for details, in the order of the array. The two invoiced
    // texts are equal, so Statement gives both the same query.
    TDRXQVQuery& q = run.Statement(texts[(t.Invoiced ? 2 : 0) + (store_details ? 1 : 0)]);

    // An amount is read back as a 32-bit number of hundredths: one beyond it (a quantity no load
    // has) fails the ticket, naming it, rather than being stored cut or at a limit.
    const auto cents = [&q, &t](const QString& name, double v) {
        // The largest amount that passes is 21474836.47, or 2147483647 hundredths; one hundredth
        // more throws before anything is executed.
        const int64_t h = Amount_To_Hundredths(v);
        if (!std::isfinite(v) || h > std::numeric_limits<int32_t>::max() || h < std::numeric_limits<int32_t>::min())
            throw EDrxError(u"ticket "_s + QString::number(t.Plant) + u'/' + QString::number(t.Number) + u": "_s +
                            name + u' ' + Float_To_Str(v) + u" is beyond what an amount holds (SHD_QNT "_s +
                            Float_To_Str(Field_Float(*t.Row, u"SHD_QNT"_s)) + u')');
        q.ParamByName(name).SetAsLargeInt(h);
    };
    q.ParamByName(u"SHD_ACTUAL_DIST"_s).SetAsLargeInt(t.Actual_Dist);
    if (!t.Invoiced) {
        // Company and customer are stored negated as a proposal: customer 4521 becomes -4521, and
        // since Price_Ticket takes only a number above 0 as invoiced, the ticket can be priced
        // again.
        q.ParamByName(u"SHD_INVOICE_BRANCH"_s).SetAsLargeInt(-static_cast<qint64>(t.Company));
        q.ParamByName(u"SHD_INVOICE_NO"_s).SetAsLargeInt(-static_cast<qint64>(t.Invoice_Customer));
        q.ParamByName(u"SHD_STATUS"_s).SetAsLargeInt(t.Status);
        q.ParamByName(u"SHD_CONTRACT"_s).SetAsLargeInt(t.Contract);
        q.ParamByName(u"SHD_EXTRA_FACTOR"_s).SetAsLargeInt(extra_factor);
        q.ParamByName(u"SHD_CUST_WAIT_TIME"_s).SetAsLargeInt(t.Cust_Wait_Minutes);
        cents(u"SHD_WAIT_PRICE"_s, t.Wait_Price);
        q.ParamByName(u"SHD_PARTIAL_TRAN_CUST"_s).SetAsFloat(t.Cust_Partial_Qnt);
        cents(u"SHD_ITEM_PRICE"_s, t.Item_Price);
        cents(u"SHD_ADDITIONALS_PRICE"_s, t.Additions_Price);
        cents(u"SHD_TRANS_PRICE"_s, t.Trans_Price);
        cents(u"SHD_EXTRA_PRICE"_s, t.Partial_Price);
        cents(u"SHD_ITEM_PRICE_BASE"_s, t.Item_Base);
        cents(u"SHD_TRANS_PRICE_BASE"_s, t.Trans_Base);
        cents(u"SHD_WAIT_PRICE_BASE"_s, t.Wait_Base);
        cents(u"SHD_EXTRA_PRICE_BASE"_s, t.Partial_Base);
        q.ParamByName(u"SHD_CUST_DIST"_s).SetAsLargeInt(t.Cust_Dist);
    }
    q.ParamByName(u"SHD_TRAN_WAIT_TIME"_s).SetAsLargeInt(t.Carrier_Wait_Minutes);
    cents(u"SHD_WAIT_COST"_s, t.Wait_Cost);
    q.ParamByName(u"SHD_PARTIAL_TRAN_TRNS"_s).SetAsFloat(t.Carrier_Partial_Qnt);
    cents(u"SHD_ADDITIONALS_COST"_s, t.Additions_Cost);
    cents(u"SHD_RAW_MAT_COST"_s, t.Raw_Mat_Cost);
    // The carrier's transport and partial-load costs share one column, and the range check applies
    // to their sum. On the customer's side the partial load has its own column.
    cents(u"SHD_TRANS_COST"_s, t.Trans_Cost + t.Partial_Cost);
    q.ParamByName(u"SHD_TRAN_DIST"_s).SetAsLargeInt(t.Carrier_Dist);
    q.ParamByName(u"SHD_PLANT"_s).SetAsLargeInt(t.Plant);
    q.ParamByName(u"SHD_NUMBER"_s).SetAsLargeInt(t.Number);
    return q;
}

void Write_Details(TShd_Price_Run& run, const TShd_Ticket& t, const Price_Detail_List& details)
{
    // The old rows go first, even when the new list is empty, so pricing a ticket again neither
    // doubles its details nor leaves stale ones.
    TDRXQVQuery& del =
        run.Statement(u"delete from ZU_SHD_PRICE_CALC where SPC_SHD_PLANT = :PLANT and SPC_SHD_NUMBER = :NUMBER"_s);
    del.ParamByName(u"PLANT"_s).SetAsInteger(t.Plant);
    del.ParamByName(u"NUMBER"_s).SetAsInteger(t.Number);
    del.ExecSQL();
    if (details.Is_Empty()) return;
    TDRXQVQuery& ins = run.Statement(
        u"insert into ZU_SHD_PRICE_CALC (SPC_SHD_PLANT,SPC_SHD_NUMBER, SPC_ITEM, SPC_CALC_TYPE, SPC_CALC_REF, "
        "SPC_ITEM_QTY, SPC_ITEM_PRICE)  values(:SPC_SHD_PLANT,:SPC_SHD_NUMBER, :SPC_ITEM, :SPC_CALC_TYPE, "
        ":SPC_CALC_REF, :SPC_ITEM_QTY, :SPC_ITEM_PRICE) "_s);
    for (const auto& e : details) {
        const TMyItem& d = *e.Object;
        ins.ParamByName(u"SPC_SHD_PLANT"_s).SetAsInteger(t.Plant);
        ins.ParamByName(u"SPC_SHD_NUMBER"_s).SetAsInteger(t.Number);
        ins.ParamByName(u"SPC_ITEM"_s).SetAsString(d.ITEM_CODE_I);
        ins.ParamByName(u"SPC_CALC_TYPE"_s).SetAsInteger(d.ref_type_2);
        ins.ParamByName(u"SPC_CALC_REF"_s).SetAsInteger(d.ref_code_2);
        ins.ParamByName(u"SPC_ITEM_QTY"_s).SetAsFloat(d.Quantity);
        ins.ParamByName(u"SPC_ITEM_PRICE"_s).SetAsInteger(d.Amount_Net);
        ins.ExecSQL();
    }
}

// One selected ticket, the selection standing on it.
void Price_Ticket(TRun_State& s, TDRXQVQuery& sel)
{
    TShd_Price_Run& run = s.Run;
    // The list outlives the ticket, so it is emptied here; otherwise the previous ticket's entries
    // would be written under this one.
    if (run.Store_Details) Free_List_Objects(run.Details);
    Price_Detail_List* details = run.Store_Details ? &run.Details : nullptr;

    TShd_Ticket t;
    t.Row = &sel;
    t.Plant = Field_Int(sel, u"SHD_PLANT"_s);
    t.Number = Field_Int(sel, u"SHD_NUMBER"_s);
    t.Invoiced = Field_Int(sel, u"SHD_INVOICE_NO"_s) > 0;
    // Only the last three digits are kept, so 2003 becomes 3 and 1000 becomes 0, which the next
    // line may raise to 1.
    t.Status = Field_Int(sel, u"SHD_STATUS"_s) % 1000;
    if (s.Raise_Zero_Status && t.Status == 0) t.Status = 1;
    t.Item = Field_Text(sel, u"SHD_ITEM"_s);

    Invoicing_Party(s, t);
    Read_Item(s, t);
    if (s.Progress) s.Progress->Prg_Add(1);
    // Counted once the item is read, not when the ticket is finished, so the stage reaches its
    // total while the last ticket is still being priced.
    if (s.Stage) s.Stage->Set_Executed(++s.Items_Read);
    Read_Truck(s, t);
    Contract_And_Order(run, t);

    if (!t.Invoiced) {
        // The look-up may have settled on another contract, so the result is copied back before
        // Load_Contract uses it.
        const TItem_Price p = Item_Price(s, t, details);
        t.Contract = p.Contract;
        t.Item_Price = p.Price;
        t.Item_Base = p.Base;
        t.Payment_Term = p.Payment_Term;
    } else {
        t.Item_Price = Field_Float(sel, u"SHD_ITEM_PRICE"_s) / 100;
        t.Item_Base = Field_Float(sel, u"SHD_ITEM_PRICE_BASE"_s) / 100;
        // Only the detail list is rebuilt; the stored prices stand.
        if (details) Item_Price(s, t, details);
    }

    // The ticket's writes belong together: an error leaves it as it was.
    TScoped_Transaction tx(Main_Connection());
    // The contract is loaded before the steps run, and they run before Write_Back binds its
    // values: they take the ticket by reference, and what they leave in it is what gets stored.
    Load_Contract(s, t.Contract);
    if (!t.Invoiced && !Flag_Set(sel, u"SHD_FIXED_PRICE"_s)) Shd_Price_Steps().Insert_Computed_Additions(run, t);
    Shd_Price_Steps().Distances_Costs_Charges(run, t);

    // VAT code and term are packed into one number: code 2 with a term of 30 gives 2030. Without a
    // term the VAT code is dropped too and -1 is stored.
    const int extra_factor = t.Payment_Term <= 0 ? -1 : Vat_Code(t) * 1000 + t.Payment_Term;
    TDRXQVQuery& upd = Write_Back(run, t, extra_factor, run.Store_Details);
    if (Debug_Mode >= 0) Debug_Msg(Shown_Sql(upd));
    upd.ExecSQL();
    if (run.Store_Details) Write_Details(run, t, run.Details);
    tx.Commit();
}

}  // namespace

TDRXQVQuery& TShd_Price_Run::Statement(const QString& text)
{
    // The steps pass their texts as constants: the same data is the same text (a kept copy
    // holds it).
    for (const auto& [kept, q] : statements_)
        if (kept.constData() == text.constData() && kept.size() == text.size()) return *q;
    // The same text may arrive in another buffer, so the contents are compared before a new query
    // is made.
    for (const auto& [kept, q] : statements_)
        if (kept == text) return *q;
    auto q = std::make_unique<TDRXQVQuery>();
    q->SQL.SetText(text);
    statements_.emplace_back(text, std::move(q));
    // The query is held by pointer, so references handed out earlier stay valid when the list
    // grows.
    return *statements_.back().second;
}

namespace {

std::unique_ptr<TShd_Price_Steps>& Installed_Steps()
{
    // Made on the first call, so steps can be installed at any point of start-up.
    static std::unique_ptr<TShd_Price_Steps> steps;
    return steps;
}

}  // namespace

void Set_Shd_Price_Steps(std::unique_ptr<TShd_Price_Steps> steps)
{
    // Replaces and destroys the steps installed before, so no reference to them may still be in
    // use. A null pointer brings the default steps back.
    Installed_Steps() = std::move(steps);
}

bool Flag_Set(const TDRXQVQuery& q, const QString& field)
{
    // Only a capital T counts, blanks around it ignored; a lower-case t is not set.
    return Trim_Both(q.FieldByName(field).AsString()) == u"T"_s;
}

TShd_Price_Steps& Shd_Price_Steps()
{
    static TTicket_Cost_Steps defaults;
    if (Installed_Steps()) return *Installed_Steps();
    return defaults;
}

int Calc_Ship_Docs(const QStringList& conditions, bool raise_zero_status)
{
    auto state = std::make_unique<TRun_State>();
    TRun_State& s = *state;
    TShd_Price_Run& run = s.Run;
    s.Raise_Zero_Status = raise_zero_status;

    Open_All(run.Plants, u" select * from ZU_BR_PL "_s);
    for (run.Plants.First(); !run.Plants.Eof(); run.Plants.Next()) {
        const int plant = Field_Int(run.Plants, u"B_P_NUM"_s);
        // Of several rows with one plant number the first is kept.
        if (!s.Plant_Rows.contains(plant)) s.Plant_Rows.insert(plant, run.Plants.RecNo());
    }
    Open_All(run.Items, u" select * from ZU_ITEMS "_s);

    Write_Log(u"Start Calc Ship Doc."_s, Perf_Category);
    QElapsedTimer timer;
    timer.start();

    Create_Dm_additions();
    Init_Round_Item_Price();
    run.Store_Details = Get_Ini_Bool(u"CONCRETE"_s, u"STORE_CALC_DETAILS"_s, false, true);

    TDRXQVQuery sel;
    sel.SQL.Add(u"Select * from ZU_SHIP_DOCK,ZU_SITES where "_s);
    // An inner join: a ticket without a matching site row is not selected, and so is neither
    // priced nor counted.
    sel.SQL.Add(u" SHD_WALKIN_CUST_BR = SITE_ACC_BRANCH and SHD_CUST_CODE = SITE_ACCOUNT_NO and SHD_SITE = SITE_NUMBER "_s);
    // The lines land inside the where clause, so the first must begin with "and".
    for (const QString& line : conditions) sel.SQL.Add(line);
    // Within one invoice number, tickets of the same site and item follow each other by date.
    sel.SQL.Add(u" Order by SHD_INVOICE_NO , SHD_SITE , SHD_ITEM, SHD_DATE"_s);
    sel.Open();
    const int n = sel.RecordCount();

    std::optional<TProgress_Stage> stage;
    std::unique_ptr<TProgress_Window> progress;
    if (n > In_Memory_Above) {
        Open_All(run.Trucks, u" select * from ZU_TRUCKS "_s);
        // The indexes hold row numbers of these open result sets, so neither query may be reopened
        // while the run uses them.
        s.Truck_Rows = Index_Rows(run.Trucks, u"TRU_NO"_s);
        s.Item_Rows = Index_Rows(run.Items, u"ITEM_CODE"_s);
        run.In_Memory = true;
        const QString title = Translate(u"Calc. Price for Tickets"_s);
        // A plain pointer into the local stage; it is cleared below before the stage is destroyed.
        s.Stage = &stage.emplace(Progress_Stage_Id, n, title);
        if (!Run_As_Service) progress = Open_Progress_Window();
        if (progress) {
            progress->Prg_Start(n, title);
            s.Progress = progress.get();
        }
    }

    Write_Log(u"Before Calc ("_s + QString::number(n) + u")"_s, Perf_Category);
    Debug_Show_Query(sel);

    {
        // Tickets commit in batches; each ticket is a savepoint of its batch, and the tickets
        // priced before an error stay priced.
        TBatch_Transaction batch(Main_Connection());
        try {
            for (sel.First(); !sel.Eof(); sel.Next()) {
                batch.Next_Row();
                Price_Ticket(s, sel);
            }
        } catch (...) {
            // The failing ticket's own transaction has already been unwound here, so this keeps
            // only the finished ones; the error still reaches the caller.
            batch.Commit_Before_Error();
            throw;
        }
        batch.Commit();
    }
    s.Progress = nullptr;
    s.Stage = nullptr;
    progress.reset();
    stage.reset();
    // Frees the loaded tables, contracts and kept statements; s and run refer into this object and
    // must not be used from here on.
    state.reset();

    const double secs = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // 250 tickets in 4 seconds log 62.5; an empty run logs 0 and avoids the division. Reading
    // plants and items came before the timer and is not counted.
    const double rate = n > 0 && secs > 0 ? Round_Amount(u"R"_s, n / secs, 0.01) : 0;
    Write_Log(u"After Calc ("_s + Float_To_Str(rate) + u" Trans Per Second)"_s, Perf_Category);
    return n;
}

void Calc_One_Ship_Dock(int plant, int number, bool raise_zero_status)
{
    // Both lines begin with "and" because they continue the where clause. The count is not passed
    // on, so a ticket that is not found goes by without an error.
    const QStringList conditions{u"and SHD_PLANT= "_s + QString::number(plant),
                                 u"and SHD_NUMBER = "_s + QString::number(number)};
    Calc_Ship_Docs(conditions, raise_zero_status);
}
