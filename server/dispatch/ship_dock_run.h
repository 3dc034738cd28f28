#pragma once

class TTrck_Client;

// A temporary ticket requested longer ago than this (days) is removed by the run.
constexpr double Temp_Ticket_Stale_Age = 1.0;

// The delivery-ticket creation run. First it removes temporary tickets requested more than a
// day ago (unless SDT_PHYSICAL_NUM is negative) with their additions and mix components, except
// a finished one that was not built: that one stays for a person, named by one error line a
// day. Then it turns every finished temporary ticket (SDT_SHD_NUM above 0, SDT_SHD_CREATED 'F')
// into a delivery ticket with its follow-up writes, one transaction per ticket; the trip start
// and the printing follow the commit. keep_rows marks a processed temporary ticket 'T' instead
// of deleting it; client is the truck-tracking client (null: tracking off), used while
// Truck_Tracking_Mode is 2.
// A ticket that fails is rolled back, reported once (error log: ticket, key and the failure
// with its statement) and skipped by later runs of this process until its row changes; the run
// goes on with the next ticket. A failure of the database itself (busy or locked, full,
// read-only, failing storage) or a lost connection ends the run with a table error and leaves
// the ticket to the next run; so does a failed trip start, once its ticket is committed and
// printed.
void do_shd(bool keep_rows, TTrck_Client* client);

// Forgets the failed and reported temporary tickets of this process (for tests).
void Forget_Ticket_Run_Failures();

// Installs job 99974 in the job table.
void Install_Ship_Dock_Jobs();
