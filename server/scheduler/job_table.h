#pragma once

#include <QString>

#include <functional>

class TFrm_Wolk_Main;

// The scheduler's jobs by code. A job's code is also the error-log code of its failures.
inline constexpr int Job_Batch_Operation = 99970;
inline constexpr int Job_Recalc_Inv_Rct_Debit = 99971;
inline constexpr int Job_Recalc_Open_Trn_Debit = 99972;
inline constexpr int Job_Dispatcher_Daily = 99973;  // per dispatcher
inline constexpr int Job_Do_Shd = 99974;
inline constexpr int Job_Release_Tickets = 99975;
inline constexpr int Job_Dispatcher_Timer = 99976;  // per dispatcher
inline constexpr int Job_Comm_Status = 99977;
inline constexpr int Job_Exchange = 99978;
inline constexpr int Job_Truck_Work_Plan = 99979;
inline constexpr int Job_Block_Clients = 99980;
inline constexpr int Job_Block_Trucks = 99981;

// The operations behind the scheduler's jobs, by job code. The subsystem that owns a job installs
// its operation; a job without one is skipped (its counter still resets as the cycle says).
using TJob_Operation = std::function<void(TFrm_Wolk_Main&)>;
// Per-dispatcher operations (jobs 99973 and 99976 run them for every dispatcher on the central
// database).
using TDispatcher_Operation = std::function<void(TFrm_Wolk_Main&, int dispatcher)>;

void Set_Job_Operation(int code, TJob_Operation op);
TJob_Operation Job_Operation(int code);
void Set_Dispatcher_Operation(int code, TDispatcher_Operation op);
TDispatcher_Operation Dispatcher_Operation(int code);
void Reset_Job_Table();  // tests
