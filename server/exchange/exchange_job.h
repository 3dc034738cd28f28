#pragma once

class TFrm_Wolk_Main;

// The exchange job of the head office (job 99978): imports what the plants sent, exports the
// rows marked for sending as one XML file each into the outgoing folders of the plants
// concerned, hands the communication requests to the plants and runs them, removes cancelled
// active orders and passes the broadcast files on.
//
// A row is marked sent only once its file was written whole and copied into every plant folder
// it goes to, and that folder was synced to disk: the copies of a step go out unsynced and each
// plant folder written is synced once (its files, then the folder) before the step's marks; a
// folder whose sync fails keeps all rows that wrote there to send (one error line naming the
// folder and the file until it syncs again). A row whose export or copy failed stays marked for
// sending and goes out at the next run, to the plants that did not take that same file (held for
// the process on the main object). A plant's failure is written to the error log once per file until that plant takes a
// file again. Marks are set by key and the mark value read, so a row changed meanwhile keeps its
// new mark.
//
// One run is bounded: after about 500 rows (files, for the broadcast) or 5 s by the clock it
// goes back to the main loop; the next run goes on after the last row done, and starts with the
// step after the one the bound ended (temporary tickets, requests, customers, contracts, sites,
// work plans, orders and the broadcast), so that no backlog holds the others. Within a run each
// exchange folder is resolved and listed once; the fixed folders are kept for the process while
// they exist (one look at each per run). An exception ends the run with an error-log line
// (code 99978); the next run starts with the step after the one it ended; the row that raised
// is tried once more and, when it raises again, passed until the step's next pass. Raises
// nothing.
void Timer_Xml_Import_ExportTimer(TFrm_Wolk_Main& wolk);

// Installs the job in the scheduler's job table.
void Install_Exchange_Job();
