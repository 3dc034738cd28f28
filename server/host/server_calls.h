#pragma once

// What the server hands its job table and the libraries below it before it runs: the
// scheduler's jobs, the batch executor as the runner of operations and the report manager as
// the table runtime's. The service and the desktop run it first.
void Install_Server_Calls();
