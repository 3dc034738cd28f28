#include "ticket_services.h"

#include <utility>

namespace {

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

TShd_Raw_Qnt_Fn& Raw_Qnt_Hook()
{
    static TShd_Raw_Qnt_Fn fn;
    return fn;
}

}  // namespace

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
    cust_distance = -1;
    carrier_distance = -1;
    actual_distance = 0;
    trip_minutes = -1;
    return 1;
}

void Set_Plant_Batch_Book_Hook(TPlant_Batch_Book_Fn fn)
{
    Batch_Book_Hook() = std::move(fn);
}

int Plant_Batch_Book(int plant, TDateTime& at)
{
    if (Batch_Book_Hook()) return Batch_Book_Hook()(plant, at);
    at = 0;
    return 0;
}

void Set_Shd_Raw_Qnt_Hook(TShd_Raw_Qnt_Fn fn)
{
    Raw_Qnt_Hook() = std::move(fn);
}

double Shd_Raw_Qnt(int plant, int number, int first_raw_mat, int last_raw_mat)
{
    return Raw_Qnt_Hook() ? Raw_Qnt_Hook()(plant, number, first_raw_mat, last_raw_mat) : 0;
}
