/*
 * Connects the query trace's window hook to Show_Debug_Query_Window, passing the query by
 * reference.
 */
#include "debug_query_window.h"

#include "foundation/db/debug_query.h"
#include "foundation/widgets/frm_dbg_qry.h"

void Install_Debug_Query_Window()
{
    Set_Debug_Query_Window_Hook([](TDRXQVQuery& query) { Show_Debug_Query_Window(query); });
}
