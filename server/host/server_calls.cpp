/*
 * Gathers the installation of the job groups and of the report manager's hooks in one call, which
 * the service makes before it creates its service object.
 */
#include "server_calls.h"

#include "reports/manage/rep_manage.h"
#include "server/dispatch/active_orders.h"
#include "server/dispatch/ship_dock_run.h"
#include "server/exchange/comm_status.h"
#include "server/exchange/exchange_job.h"
#include "server/scheduler/balance_jobs.h"
#include "server/scheduler/batch_jobs.h"
#include "server/scheduler/blocking_jobs.h"
#include "server/scheduler/open_ticket_jobs.h"
#include "server/trucks/work_plans.h"

void Install_Server_Calls()
{
    Install_Balance_Jobs();
    Install_Batch_Operations();
    Install_Open_Ticket_Jobs();
    Install_Blocking_Jobs();
    Install_Dispatcher_Jobs();
    Install_Ship_Dock_Jobs();
    Install_Exchange_Job();
    Install_Comm_Status_Job();
    Install_Work_Plan_Jobs();
    // Install_Report_Modules makes this call too, so a process that uses both runs it twice.
    Install_Rep_Manage_Hooks();
}
