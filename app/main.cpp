// Entry: the service (headless, in the foreground) or, with "/W", the desktop window.

#include "app/display_check.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/designer/frm_design_screen.h"
#include "dictionary/views/frm_view_tbl.h"
#include "dictionary/views/param_dialogs.h"
#include "foundation/config/ini_config.h"
#include "foundation/util/code_page.h"
#include "foundation/util/native_path.h"
#include "foundation/util/app_info.h"
#include "foundation/log/log_files.h"
#include "server/dispatch/dispatch_settings.h"
#include "server/host/module_factories.h"
#include "server/host/service_application.h"
#include "server/ui/desktop_application.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList params;
    for (int i = 1; i < argc; ++i) params << QString::fromLocal8Bit(argv[i]);
    Set_Command_Line_Params(params);

    // The first log line (a new file's header) carries the version; the settings add the date.
    Version_Text = Get_File_Version_Text();
    const bool window = Init_Ini_File_Name();
    // The INI names the database and the logs: without one nothing runs, and no log is written
    // beside the executable.
    const QString missing_ini = Missing_Ini_Text();
    if (!missing_ini.isEmpty()) std::fprintf(stderr, "QV_WOLK: %s\n", qPrintable(missing_ini));
    if (!File_Exists(Ini_File_Name)) {
        std::fprintf(stderr, "usage: QV_WOLK [/W] [INSTALL | UNINSTALL] [SILENT] INI (the demo's: run/QV_WOLK.INI)\n");
        return 2;
    }
    if (window && !Has_Display()) {
        std::fprintf(stderr, "QV_WOLK: no display for the desktop window (DISPLAY and WAYLAND_DISPLAY are not set): "
                             "run /W on a desktop, or the service without /W\n");
        return 2;
    }
    const QString code_page = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("ANSI_CODE_PAGE"));
    if (code_page != QLatin1String("*")) Set_Ansi_Code_Page(code_page);

    // The desktop's screen engines carry the control handlers and its port asks parameters
    // through dialogs; the service has neither.
    if (window) {
        Set_Screen_Engine_Factory(With_Ctrl_Handlers(Dictionary_Screen_Engine_Factory()));
        Install_Param_Dialogs();
        Install_Table_View();
        Install_Designer_Factory();
    }

    if (!window) return Run_Service_Application(argc, argv);
    return Run_Desktop_Application(argc, argv);
}
