#pragma once

class TFrm_Wolk_Main;

// Job 99977: watches the outgoing folder of every communicating plant. A plant whose folder has
// held ready XML files for more than five minutes is logged, and at most once an hour written to
// the error log (code 9989) with one operator message to each user of its User_list. Nothing is
// done before Allready_After_Create. Failures are raised to the job runner: a User_list entry
// that is not an integer ends the run, the users before it have their messages.
void Timer_Comm_StatusTimer(TFrm_Wolk_Main& main);

// Installs job 99977 in the job table.
void Install_Comm_Status_Job();
