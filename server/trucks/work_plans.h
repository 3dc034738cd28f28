#pragma once

#include "foundation/util/date_time.h"

class TTrck_Client;

// Closes (status 100) the dated work-plan rows (TWP_SERIAL above 0) dated before 23:58:33.6 of
// yesterday; the statement does not depend on the dispatcher.
void Close_Old_Work_Plans(int dispatcher);
// Job 99973, per dispatcher on the central database: Close_Old_Work_Plans.
void dispatcher_daily_oper(int dispatcher);

// The largest archive serial of the truck on the day of day (midnight inclusive to the next
// midnight exclusive) plus one; 1 when the truck has no archive row that day.
int Next_Hist_Serial(int truck, TDateTime day);

// Job 99979, in one transaction: closes the dated rows of earlier days, archives each closed
// row (status 100) to ZU_TRC_WORK_PLAN_HIST and deletes it from the live table (both or
// neither, per row), and deletes the rows beyond 100 unarchived. A row whose archiving fails
// is written to the error log ("Failed to write to ZU_TRC_WORK_PLAN_HIST" with its key, code
// 19; once while it keeps failing in this process) and stays live; the others go on. Any other
// failure rolls the run back and is raised.
// After the commit, the trucks whose archived row is of today and has a GPS code are withdrawn
// from the tracking server through client while Truck_Tracking_Mode is 2 (client null: none).
void Process_truck_work_plan(TTrck_Client* client);

// Installs jobs 99973 (per dispatcher) and 99979 in the job table.
void Install_Work_Plan_Jobs();
