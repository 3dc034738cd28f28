/*
 * Looks up a plant's batch book and sums a ticket's raw-material quantities from the database.
 * Site distances and batch books can be redirected: a setter stores a function in a static slot,
 * and the matching lookup calls it, or the real routine while the slot is empty. The slots are
 * shared by the whole process, so a function stays in force until another is installed.
 */
#include "ticket_services.h"

#include "site_trips.h"

#include "foundation/db/query.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The static is built on first call, so a setter run during static initialisation still finds a
// constructed slot.
TShd_Site_Distance_Fn& Distance_Hook()
{
    static TShd_Site_Distance_Fn fn;
    return fn;
}

TPlant_Batch_Book_Fn& Batch_Book_Hook()
{
    static TPlant_Batch_Book_Fn fn;
    return fn;
}

}  // namespace

int Get_Plant_Batch_Book(int plant, TDateTime& at)
{
    if (at < 1) at = Now();
    TDRXQVQuery q;
    q.SQL.SetText(u"select PLB_PERIOD_START, PLB_BATCH_BOOK_NO from ZU_PLANT_BOOKS where PLB_PLANT = :PL "
                  "and PLB_PERIOD_START <= :AT order by PLB_PERIOD_START desc"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"AT"_s).SetAsDateTime(at);
    q.Open();
    if (q.IsEmpty()) {
        at = 0;
        return 0;
    }
    // Rows come newest start first, so the first one is the latest period begun by the moment.
    at = q.FieldByName(u"PLB_PERIOD_START"_s).AsDateTime();
    return Field_Int(q, u"PLB_BATCH_BOOK_NO"_s);
}

double Get_Shd_Raw_Qnt(int plant, int ticket_number, int first_raw_mat, int last_raw_mat)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select SDQ_REQ_QNT, SDQ_REAL_QNT from ZU_SHD_PQNT where SDQ_PLANT = :PL and SDQ_NUMBER = :NO "
                  "and SDQ_RAW_MAT >= :FIRST and SDQ_RAW_MAT <= :LAST"_s);
    q.ParamByName(u"PL"_s).SetAsInteger(plant);
    q.ParamByName(u"NO"_s).SetAsInteger(ticket_number);
    q.ParamByName(u"FIRST"_s).SetAsInteger(first_raw_mat);
    q.ParamByName(u"LAST"_s).SetAsInteger(last_raw_mat);
    q.Open();
    double total = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const double real = Field_Float(q, u"SDQ_REAL_QNT"_s);
        // The choice is made row by row: real 0 with requested 5, then real 4 with requested 6,
        // gives 5 + 4 = 9.
        total += real > 0 ? real : Field_Float(q, u"SDQ_REQ_QNT"_s);
    }
    return total;
}

void Set_Shd_Site_Distance_Hook(TShd_Site_Distance_Fn fn)
{
    Distance_Hook() = std::move(fn);
}

int Shd_Site_Distance(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes)
{
    if (Distance_Hook())
        return Distance_Hook()(plant, walkin_branch, customer, site, destination, cust_distance, carrier_distance,
                               actual_distance, trip_minutes);
    return Get_Site_Distance(plant, walkin_branch, customer, site, destination, cust_distance, carrier_distance,
                             actual_distance, trip_minutes);
}

void Set_Plant_Batch_Book_Hook(TPlant_Batch_Book_Fn fn)
{
    Batch_Book_Hook() = std::move(fn);
}

int Plant_Batch_Book(int plant, TDateTime& at)
{
    return Batch_Book_Hook() ? Batch_Book_Hook()(plant, at) : Get_Plant_Batch_Book(plant, at);
}
