/*
 * Ties the scheduler's batch job to the batch executor; the configured operation is read at each
 * run, not at installation.
 */
#include "batch_jobs.h"

#include "job_table.h"

#include "server/host/wolk_main.h"
#include "transfer/batch/batch_executor.h"

void Install_Batch_Operations()
{
    Set_Job_Operation(Job_Batch_Operation, [](TFrm_Wolk_Main& m) { Start_Exec_Batch_Operation(m.WOLK_BATCH_OPERATION); });
}
