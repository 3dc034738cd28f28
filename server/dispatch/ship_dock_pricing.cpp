#include "ship_dock_pricing.h"

#include "ship_dock_services.h"

#include "pricing/price/ship_dock_price.h"
#include "pricing/price/ticket_services.h"
#include "server/trucks/site_trips.h"
#include "server/trucks/truck_routines.h"

void Install_Ship_Dock_Pricing()
{
    Set_Calc_Ship_Dock_Hook(&Calc_One_Ship_Dock);
    Set_Shd_Site_Distance_Hook(&Get_Site_Distance);
    Set_Shd_Raw_Qnt_Hook([](int plant, int number, int first_raw_mat, int last_raw_mat) {
        return Get_Shd_Raw_Qnt(plant, number, first_raw_mat, last_raw_mat);
    });
}
