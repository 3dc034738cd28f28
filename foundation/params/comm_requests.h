#pragma once

#include "foundation/util/date_time.h"

#include <QString>

// Communication requests (ZU_COMM_REQ): created here, executed by the server, closed here
// with a message to the requesting terminal.

// Request numbers of a plant: plant x 1000 to plant x 1000 + 999.
constexpr int Comm_Request_Block_Size = 1000;

// The error-log code of a failed insert: the code of the exchange job that executes the requests
// (Job_Exchange of server/scheduler/job_table.h; the job table checks that both agree, since
// foundation cannot include the server's header).
inline constexpr int Comm_Request_Error_Code = 99978;

// Queues a request and returns its number; 0 when no request was created: a request for a
// station above 0 whose due time is not more than one day before now, or a failed insert
// (written to the error log with Comm_Request_Error_Code).
int Add_Comm_Request(int station, int op_code, const QString& param1, TDateTime due_time,
                     const QString& param2, const QString& param3);

// Deletes a request. Result 1 (success) or 2 (failure) first leaves the creating terminal
// (when above 0) a message naming the operation, its parameters and the station; other
// results above 0 leave the message without a verdict. Database errors raise EDrxError.
void Finish_Comm_Request(int request_number, int result);
