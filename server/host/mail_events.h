#pragma once

class TFrm_Wolk_Main;

// The report has been started in the current hour.
extern bool Daily_Prod_Mail_Sent;

// Creates Mail_Object and binds its events to the main window.
void InitializeMail(TFrm_Wolk_Main& main);
// The end of a sending: the outcome goes into the newest alarm row of this plant.
void Mail_OnClosed(TFrm_Wolk_Main& main);
// The daily report timer: starts the report once in the configured hour.
void Daily_Report_Timer_Tick(TFrm_Wolk_Main& main);
// The mail part of the initialisation: when code table 1050 has lines.
void Mail_Start(TFrm_Wolk_Main& main);

// Frees the mail component (the stop, tests): the queued sends get Stop_Budget_Ms in all, and the
// alarm rows of those that did not end say so.
void Release_Mail_Object();
