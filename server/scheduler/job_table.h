#pragma once

#include <QString>

#include <functional>

class TFrm_Wolk_Main;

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
