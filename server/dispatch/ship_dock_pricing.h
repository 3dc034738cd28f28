#pragma once

// Makes Do_Perform_Calc_Ship_dock run the delivery-ticket price run.
void Install_Ship_Dock_Pricing();
