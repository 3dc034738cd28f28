#include "server/trucks/trck_client.h"

// Placeholders until the receiving side is written.
void TTrck_Client::exec_server_commands() {}
void TTrck_Client::Process_server_msg(Tcommon_msg&) {}
