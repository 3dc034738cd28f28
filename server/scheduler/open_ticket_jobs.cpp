/*
 * Binds Recalc_Open_Tickets_Debit to the job table; the main window argument goes unused.
 */
#include "open_ticket_jobs.h"

#include "job_table.h"

#include "server/trucks/truck_routines.h"

void Install_Open_Ticket_Jobs()
{
    Set_Job_Operation(Job_Recalc_Open_Trn_Debit, [](TFrm_Wolk_Main&) { Recalc_Open_Tickets_Debit(0); });
}
