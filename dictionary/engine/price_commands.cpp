/*
 * Computes the price commands that calculated fields call by number. Price_Command builds the
 * argument list from the current row, reads the elements by position and passes them to the
 * matching C_ method. Those methods fill in missing plant or contract numbers and call the pricing
 * routines, lending them the engine's contract pools. The transport prices of 404 and 405 first
 * find a distance, then price one average truck load and divide it back to a unit price.
 * Unreadable numbers and missing pools raise, while a price that cannot be found comes back as 0.
 */
#include "dictionary/engine/price_commands.h"

#include "dictionary/engine/screen_engine.h"

#include "pricing/price/item_price.h"
#include "pricing/price/ticket_services.h"
#include "pricing/price/trans_price.h"
#include "pricing/price/unit_prices.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/db/vars_array.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// SQL Server's day 0 is 1 January 1900, which is day 2 in TDateTime numbering, so adding 2 lines
// the two up.
int Price_Date_Added_Days(TVar_Source source, TDb_Product product)
{
    switch (source) {
    case TVar_Source::Bracketed:
        return 2;
    case TVar_Source::Other_Field:
        return product == TDb_Product::Sql_Server ? 2 : 0;
    case TVar_Source::Date_Field:
        return 0;
    }
    return 0;
}

namespace {

Contract_array& Customer_Pool(TFrmManagScreen& engine)
{
    // The pools exist only when the engine was created with the main connections open, so this
    // raises instead of dereferencing null.
    if (!engine.Gen_contracts) throw EDrxError(u"The screen engine has no contract pools"_s);
    return *engine.Gen_contracts;
}

Trn_Contract_array& Transport_Pool(TFrmManagScreen& engine)
{
    if (!engine.gen_trans_contracts) throw EDrxError(u"The screen engine has no contract pools"_s);
    return *engine.gen_trans_contracts;
}

int Ini_Plant()
{
    return Get_Ini_Int(u"CONCRETE"_s, u"PLANT"_s, 0, true);
}

int Walk_In_Price_List(int plant)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select B_P_WALK_IN_PRICE_LIST from ZU_BR_PL where B_P_NUM = :P"_s);
    q.ParamByName(u"P"_s).SetAsInteger(plant);
    q.Open();
    // A plant without a row gives contract 0.
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

// The customer (or carrier) distance of a site from the plant; 0 when the site is not known.
int Site_Distance(int plant, int walkin, int customer, int site, int destination, int mirror_site, bool carrier)
{
    int cust_distance = 0, carrier_distance = 0, actual = 0, trip = 0;
    // With mirror_site 0 the lookup is made with the plant alone and zeros for the rest; otherwise
    // the full site key is passed.
    const int found = mirror_site == 0
                          ? Shd_Site_Distance(plant, 0, 0, 0, 0, cust_distance, carrier_distance, actual, trip)
                          : Shd_Site_Distance(plant, walkin, customer, site, destination, cust_distance,
                                              carrier_distance, actual, trip);
    // A positive result means the lookup found no distance; the outputs are then ignored.
    if (found > 0) return 0;
    return carrier ? carrier_distance : cust_distance;
}

// The transport price of one average load by the transport contract, per quantity unit; 0 when
// the calculation fails.
double Load_Trans_Price(TFrmManagScreen& engine, int distance, int trn_contract, int plant, const QString& item,
                        int& contract, TDateTime date)
{
    int trans_group = Customer_Transport_Group(item);
    int truck_type = 0;
    // One average load is priced as a whole, so the size must not be 0; C_404 and C_405 check that
    // before calling.
    double quantity = engine.avg_truck_size;
    double partial_qnt = 0, trans_amount = 0, partial_amount = 0, wait_amount = 0;
    double trans_base = 0, partial_base = 0, wait_base = 0;
    int wait_minutes = 0, min_qnt = 0;
    bool partial_flag = false;
    if (!Calc_Trans_Price(distance, trn_contract, plant, trans_group, truck_type, contract, quantity, date, date, date,
                          Transport_Pool(engine), Customer_Pool(engine), partial_qnt, trans_amount, partial_amount,
                          wait_amount, trans_base, partial_base, wait_base, wait_minutes, min_qnt, partial_flag,
                          false))
        return 0;
    // Only the load's main amount counts, not the partial-load or waiting amounts. An amount of
    // 450 for a size of 9 gives 50 per unit.
    return trans_amount / engine.avg_truck_size;
}

// The arguments of one command: element k of the list, 1-based, with its absent value.
class TPrice_Args {
public:
    TPrice_Args(const QString& var_list, int table_number, TDRXQVQuery& data_set)
    {
        // Values and sources are filled together, so sources_[k - 1] tells where element k came
        // from, which Date needs for its day shift.
        Build_Vars_Array_Raw(var_list, table_number, data_set, values_, &sources_);
        // The product decides how numeric dates are read. A data set without its own connection
        // uses the main one, and without either the embedded database is assumed.
        const TDRXCustomConnection* conn = data_set.Connection();
        if (!conn) conn = Main_Db_Object;
        product_ = conn ? conn->Product() : TDb_Product::Sqlite;
    }
    int Count() const { return static_cast<int>(values_.size()); }
    QString Text(int k) const { return k <= Count() ? values_[k - 1].toString() : QString(); }
    int Integer(int k) const
    {
        // An element past the end of the list reads as 0, but one that is present and not an
        // integer raises.
        if (k > Count()) return 0;
        int value = 0;
        if (!Try_Str_To_Int(Text(k), value)) throw EDrxError(u"'%1' is not a valid integer value"_s.arg(Text(k)));
        return value;
    }
    double Real(int k) const
    {
        double value = 0;
        if (!Try_Str_To_Float(Text(k), value))
            throw EDrxError(u"'%1' is not a valid floating point value"_s.arg(Text(k)));
        return value;
    }
    // from_1900: the element may count days from 1 January 1900.
    TDateTime Date(int k, bool from_1900) const
    {
        // A missing date means the present moment, so a shorter list prices as of now.
        if (k > Count()) return Now();
        // The date arrives as a day number; an SQL Server field of 45000 that is not of the date
        // class becomes 45002 when from_1900 is set.
        return Real(k) + (from_1900 ? Price_Date_Added_Days(sources_[k - 1], product_) : 0);
    }

private:
    QVariantList values_;
    QList<TVar_Source> sources_;
    TDb_Product product_ = TDb_Product::Sqlite;
};

}  // namespace

double TFrmManagScreen::Price_Command(int command, const QString& var_list, int table_number, TDRXQVQuery& data_set)
{
    const TPrice_Args a(var_list, table_number, data_set);
    switch (command) {
    case 401: {
        const QString item = a.Text(1);
        const int plant = a.Integer(2), batch_book = a.Integer(3);
        return C_401(item, plant, batch_book, a.Date(4, true));
    }
    case 402:
    case 403: {
        const QString item = a.Text(1);
        const int plant = a.Integer(2), contract = a.Integer(3), customer = a.Integer(4), walkin = a.Integer(5),
                  site = a.Integer(6);
        // Commands 402 and 403 take the same arguments and differ only in Do_index, which is true
        // for 402. Their date is taken as it stands, without the 1900 shift.
        return C_402_3(item, plant, contract, customer, walkin, site, a.Date(7, false), command == 402);
    }
    case 404:
    case 405: {
        const QString item = a.Text(1);
        const int plant = a.Integer(2), contract = a.Integer(3), customer = a.Integer(4), walkin = a.Integer(5),
                  site = a.Integer(6), destination = a.Integer(7), mirror_site = a.Integer(8);
        // The nine arguments are shared by both commands; the third is a customer contract for 404
        // and a transport contract for 405.
        const TDateTime date = a.Date(9, false);
        return command == 404 ? C_404(item, plant, contract, customer, walkin, site, destination, mirror_site, date)
                              : C_405(item, plant, contract, customer, walkin, site, destination, mirror_site, date);
    }
    case 414: {
        const QString item = a.Text(1);
        const int plant = a.Integer(2);
        // Reading it still has an effect: a third element that is not an integer raises.
        a.Integer(3);  // read, not used
        const TDateTime date = a.Date(4, true);
        const int distance = a.Integer(5);
        // The transport contract is not an argument here; it comes from the INI setting, with 100
        // as the default, and the customer and site numbers are passed as 0.
        const int trn_contract = Get_Ini_Int(u"GENERAL"_s, u"DEF_TRANS_CONTRACT"_s, 100, true);
        return C_414(item, plant, trn_contract, 0, 0, 0, 0, 0, distance, date);
    }
    case 415: {
        double sum = 0;
        // Elements after the tenth are ignored, and an empty list sums to 0.
        for (int k = 1; k <= std::min(a.Count(), 10); ++k) sum += a.Real(k);
        return sum;
    }
    default:
        return 0;
    }
}

double TFrmManagScreen::C_401(const QString& item_code_prm, int plant_prm, int batch_book_prm,
                              TDateTime calc_date_prm)
{
    return Calc_Tech_Additions_Cost(item_code_prm, plant_prm, batch_book_prm, calc_date_prm);
}

double TFrmManagScreen::C_402_3(const QString& item_code_prm, int plant_prm, int contract_prm, int cust_code_prm,
                                int walkin_prm, int site_prm, TDateTime calc_date_prm, bool Do_index)
{
    // The plant must be settled first, because the walk-in price list is looked up by it.
    if (plant_prm == 0) plant_prm = Ini_Plant();
    if (contract_prm == 0) contract_prm = Walk_In_Price_List(plant_prm);
    double price = 0, base = 0;
    int payment_term = 0;
    const int found = Calc_Item_Price_For_Ticket(walkin_prm, cust_code_prm, site_prm, contract_prm, plant_prm,
                                                 item_code_prm, calc_date_prm, Customer_Pool(*this), 1.0, price, base,
                                                 payment_term, Do_index, true, nullptr);
    // Result codes up to 10 count as a price found; higher ones give 0.
    return found <= 10 ? price : 0;
}

double TFrmManagScreen::C_404(const QString& item_code_prm, int plant_prm, int contract_prm, int cust_code_prm,
                              int walkin_prm, int site_prm, int Dest_prm, int Mirror_site_prm, TDateTime calc_date_prm)
{
    // Load_Trans_Price divides by this size, and a size that could not be read stays 0.
    if (avg_truck_size == 0) return 0;
    if (plant_prm == 0) plant_prm = Ini_Plant();
    if (contract_prm == 0) contract_prm = Walk_In_Price_List(plant_prm);
    const int distance =
        Site_Distance(plant_prm, walkin_prm, cust_code_prm, site_prm, Dest_prm, Mirror_site_prm, false);
    // The customer contract is opened in the pool only to learn its transport contract number.
    // Slots count from 1, so 0 or less means the contract could not be opened.
    const int slot = Open_Contract_Slot(Customer_Pool(*this), contract_prm, calc_date_prm);
    if (slot <= 0) return 0;
    const int trn_contract = Customer_Pool(*this)[slot].Trans_contract_no;
    return Load_Trans_Price(*this, distance, trn_contract, plant_prm, item_code_prm, contract_prm, calc_date_prm);
}

double TFrmManagScreen::C_405(const QString& item_code_prm, int plant_prm, int Trans_contract_prm, int cust_code_prm,
                              int walkin_prm, int site_prm, int Dest_prm, int Mirror_site_prm, TDateTime calc_date_prm)
{
    if (avg_truck_size == 0) return 0;
    if (plant_prm == 0) plant_prm = Ini_Plant();
    // This asks for the carrier distance, where C_404 uses the customer's.
    const int distance =
        Site_Distance(plant_prm, walkin_prm, cust_code_prm, site_prm, Dest_prm, Mirror_site_prm, true);
    // The transport contract is already given, so no customer contract is opened; the variable
    // only satisfies the reference parameter and its final value is dropped.
    int contract = 0;
    return Load_Trans_Price(*this, distance, Trans_contract_prm, plant_prm, item_code_prm, contract, calc_date_prm);
}

double TFrmManagScreen::C_414(const QString& item_code_prm, int plant_prm, int Trans_contract_prm, int cust_code_prm,
                              int walkin_prm, int site_prm, int Dest_prm, int Mirror_site_prm, int local_dist,
                              TDateTime calc_date_prm)
{
    // The distance is supplied by the caller instead of being looked up by Site_Distance, and the
    // average truck size is passed on without a check for 0 here.
    return Calc_Def_Trans_Price(item_code_prm, plant_prm, Trans_contract_prm, cust_code_prm, walkin_prm, site_prm,
                                Dest_prm, Mirror_site_prm, local_dist, calc_date_prm, Customer_Pool(*this),
                                Transport_Pool(*this), avg_truck_size);
}
