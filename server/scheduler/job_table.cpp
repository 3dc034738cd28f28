/*
 * Keeps two tables from job code to operation, where setting an empty function removes the code
 * and looking up an absent one gives an empty function, which the job runner skips.
 */
#include "job_table.h"

#include "foundation/params/comm_requests.h"

#include <QHash>

// Foundation logs a failed communication request under the code of the job that executes them.
static_assert(Comm_Request_Error_Code == Job_Exchange);

namespace {
QHash<int, TJob_Operation>& Job_Operations()
{
    // Created on first use, so an operation can be installed even during static initialization,
    // whatever the file order.
    static QHash<int, TJob_Operation> table;
    return table;
}

QHash<int, TDispatcher_Operation>& Dispatcher_Operations()
{
    static QHash<int, TDispatcher_Operation> table;
    return table;
}
}  // namespace

void Set_Job_Operation(int code, TJob_Operation op)
{
    if (op) Job_Operations().insert(code, std::move(op));
    else Job_Operations().remove(code);
}

TJob_Operation Job_Operation(int code)
{
    return Job_Operations().value(code);
}

void Set_Dispatcher_Operation(int code, TDispatcher_Operation op)
{
    if (op) Dispatcher_Operations().insert(code, std::move(op));
    else Dispatcher_Operations().remove(code);
}

TDispatcher_Operation Dispatcher_Operation(int code)
{
    return Dispatcher_Operations().value(code);
}

void Reset_Job_Table()
{
    Job_Operations().clear();
    Dispatcher_Operations().clear();
}
