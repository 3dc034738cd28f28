/*
 * Ties the scheduler's balance job to the recalculation, with 0 standing for all customers.
 */
#include "balance_jobs.h"

#include "job_table.h"

#include "foundation/money/customer_balance.h"

void Install_Balance_Jobs()
{
    Set_Job_Operation(Job_Recalc_Inv_Rct_Debit, [](TFrm_Wolk_Main&) { ReCalc_Inv_Rct_Debit(0); });
}
