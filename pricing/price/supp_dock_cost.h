#pragma once

#include <QStringList>

// Costing of inbound supplier dockets (ZU_SUPP_DOCK type 1 with a plant above 0, and their
// ZU_SUPP_DOCK_LINES): each line from the supplier's contract, the docket's transport from the
// transporter's transport contract, and the markers of who is to invoice whom.

// Costs every docket the condition lines select ("and SPD_BRANCH_NO= 2", ...), one after the
// other; with_lines selects only dockets that have a line 1. Without recalc_costs a line keeps
// its stored cost and the docket its contract and cost; without recalc_transport the docket
// keeps its transport cost. A recalculated line that finds no price and stays at 0 is reported
// (Tables_Error) with its docket, line and the missing contract or price. The number of dockets
// selected. Every error reaches the caller:
// the docket that failed is left as it was, the dockets costed before it stay costed.
int Calc_In_Bound_Tickets(const QStringList& conditions, bool recalc_costs, bool recalc_transport, bool with_lines);

// Costs and transport of the one docket of these keys, both recalculated.
void Calc_Supp_Dock_Cost(int docket_type, int branch, int docket_number);
