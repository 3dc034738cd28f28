#pragma once

#include "foundation/util/date_time.h"

// Moves the truck's current work-plan row and its ticket one status on along table 3230 (a
// requested status of 0 always means one step). Returns the status reached; the requested
// status when the truck is already at or beyond it (nothing written); -1 when the truck has no
// current row with a ticket, or when the cycle would end and returns are not allowed. On a
// return the work plan is freed and the trip and return samples are recorded.
int Update_Truck_Status(int truck, int requested_status, int location_ew, int location_ns, TDateTime at,
                        bool allow_return);

// Brings the truck to the target status: directly when it has no ticket or the target lies at
// or behind its status (and is no return status), else step by step (at most 10 steps).
void Set_Truck_Status(int truck, int target_status, int location_ew, int location_ns, TDateTime at,
                      bool allow_return);
