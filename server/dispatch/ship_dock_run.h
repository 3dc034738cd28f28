#pragma once

class TTrck_Client;

// The delivery-ticket creation run: removes stale temporary tickets, then turns every finished
// one (SDT_SHD_NUM above 0, SDT_SHD_CREATED 'F') into a delivery ticket with its follow-up
// writes, all in one transaction per ticket. keep_rows marks a processed temporary ticket 'T'
// instead of deleting it; client is the truck-tracking client (null: tracking off), used while
// Truck_Tracking_Mode is 2. A failure ends the run with a table error; before the ticket's commit
// it rolls the ticket back. The trip start and the printing follow the commit.
void do_shd(bool keep_rows, TTrck_Client* client);

// Installs job 99974 in the job table.
void Install_Ship_Dock_Jobs();
