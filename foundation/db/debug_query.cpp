/*
 * Traces a query to the log and, outside service mode, hands it to the installed window hook,
 * which is shared state read and written under the process lock.
 */
#include "debug_query.h"

#include "foundation/db/query.h"
#include "foundation/log/debug_messages.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/process_lock.h"

namespace {
TDebug_Query_Window_Fn debug_window;
}  // namespace

void Set_Debug_Query_Window_Hook(TDebug_Query_Window_Fn hook)
{
    TProcess_Guard guard(Process_Lock());
    debug_window = std::move(hook);
}

void Debug_Show_Query(TDRXQVQuery& query)
{
    if (Debug_Mode != 0) return;
    Show_Or_Log_Msg(QStringLiteral("DB#") + QString::number(query.GetDatabaseNumber()) + ':' + query.SQL.Text());
    if (In_Service_Mode) return;
    TDebug_Query_Window_Fn window;
    {
        TProcess_Guard guard(Process_Lock());
        // Copied, so that the window runs without the lock held.
        window = debug_window;
    }
    if (!window) return;
    // Queries of the window itself are not traced again.
    const int saved = Debug_Mode;
    // Any nonzero value makes a nested Debug_Show_Query return at once.
    Debug_Mode = -1;
    try {
        window(query);
    } catch (...) {
        Debug_Mode = saved;
        throw;
    }
    Debug_Mode = saved;
}
