#pragma once

#include <QString>

class TFrm_Wolk_Main;

// The DATA of line 1 of code table 7010: the statement by which the export-trucks table selects
// the active trucks, padded to the column's 255 characters with "**" at the end.
QString Tbl_Export_Trucks_Sql();

// Marks the customers without a delivery ticket for a long time as blocked (status 9) and logs
// the outcome; a failing statement is logged, not raised.
void Block_Inactive_Clients(TFrm_Wolk_Main& main);
// Rewrites code table 7010 to its one line, then marks the long-inactive trucks as blocked.
void Block_Inactive_Trucks(TFrm_Wolk_Main& main);

// Installs the jobs 99980 (customers) and 99981 (trucks) of the scheduler.
void Install_Blocking_Jobs();
