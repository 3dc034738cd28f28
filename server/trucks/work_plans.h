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

// Job 99979: closes the dated rows of earlier days, archives every closed row (status 100) to
// ZU_TRC_WORK_PLAN_HIST and deletes every row at status 100 or more, all in one transaction. A
// failed archive insert is written to the error log ("Failed to write to ZU_TRC_WORK_PLAN_HIST",
// code 19) and rolls the run back; any other failure rolls it back and is raised. After the
// commit, the trucks whose closed row is of today and has a GPS code are withdrawn from the
// tracking server through client while Truck_Tracking_Mode is 2 (client null: none withdrawn).
void Process_truck_work_plan(TTrck_Client* client);

// Installs jobs 99973 (per dispatcher) and 99979 in the job table.
void Install_Work_Plan_Jobs();
