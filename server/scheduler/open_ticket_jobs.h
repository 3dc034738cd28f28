#pragma once

// Installs the daily job 99972 of the scheduler: the value of the uninvoiced tickets of every
// customer.
void Install_Open_Ticket_Jobs();
