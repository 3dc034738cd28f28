#include "debug_query_window.h"

#include "foundation/db/debug_query.h"
#include "foundation/widgets/frm_dbg_qry.h"
#include "foundation/util/debug_services.h"

#include <QDesktopServices>
#include <QUrl>

void Install_Debug_Query_Window()
{
    Set_Debug_Query_Window_Hook([](TDRXQVQuery& query) { Show_Debug_Query_Window(query); });
}

void Install_Desktop_Open_Path()
{
    Set_Open_Path_Hook([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}
