#pragma once

class TFrm_Wolk_Main;

// The exchange job of the head office (job 99978): imports what the plants sent, exports the
// rows marked for sending as one XML file each into the outgoing folders of the plants
// concerned, hands the communication requests to the plants and runs them, removes cancelled
// active orders and passes the broadcast files on.
//
// A row is marked sent only once its file was written and copied into every plant folder it
// goes to; a row whose export or copy failed stays marked for sending (reported in the error
// log) and goes out at the next run. Marks are set by key and the mark value read, so a row
// changed meanwhile keeps its new mark. An exception before the broadcast ends the run with an
// error-log line (code 99978). Raises nothing.
void Timer_Xml_Import_ExportTimer(TFrm_Wolk_Main& wolk);

// Installs the job in the scheduler's job table.
void Install_Exchange_Job();
