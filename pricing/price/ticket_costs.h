#pragma once

#include "pricing/price/ship_dock_price.h"

// The run's addition, distance, cost and charge steps: the computed additions, then the
// distances, the stored values, the costs with the cost additions, and the customer's
// transport, partial-load and waiting charges with the price additions.
class TTicket_Cost_Steps : public TShd_Price_Steps {
public:
    void Insert_Computed_Additions(TShd_Price_Run& run, TShd_Ticket& ticket) override;
    void Distances_Costs_Charges(TShd_Price_Run& run, TShd_Ticket& ticket) override;
};
