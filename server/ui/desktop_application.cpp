/*
 * Runs the main object and its window under one QApplication and returns the exit code of the
 * event loop. The hooks go in before the main object is built, so that it already finds the
 * desktop's boxes and windows.
 */
#include "desktop_application.h"

#include "progress_window.h"
#include "wolk_main_view.h"

#include "foundation/widgets/debug_query_window.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/message_box.h"
#include "foundation/widgets/ui_direction.h"
#include "reports/ui/desktop_report_ui.h"
#include "server/host/instance_lock.h"
#include "server/host/server_calls.h"
#include "server/host/signal_bridge.h"

#include "foundation/config/ini_config.h"

#include <QApplication>

#include <memory>

void Install_Desktop_Hooks()
{
    Install_Widget_Message_Box();
    Install_Desktop_Ui_Port();
    Install_Debug_Query_Window();
    Install_Desktop_Ui_Hook();
    Install_Progress_Window();
    Install_Report_Ui();
}

int Run_Desktop_Application(int argc, char** argv)
{
    QApplication app(argc, argv);
    Install_Server_Calls();
    Install_Desktop_Hooks();

    auto main = std::make_unique<TFrm_Wolk_Main>();
    Frm_Wolk_Main = main.get();
    const auto lock = Lock_Desktop_Jobs(*main, Ini_File_Name);
    int rc = 0;
    {
        // The inner scope ends the view and the bridge before main.reset(), because the view holds
        // a reference to the main object.
        TFrm_Wolk_Main_View view(*main);
        Mark_Server_Window(view);
        TSignal_Bridge bridge;
        QObject::connect(&bridge, &TSignal_Bridge::Stop_Requested, &view, &QWidget::close);
        view.show();
        rc = app.exec();
    }
    main.reset();
    Set_Ui_Port(nullptr);
    return rc;
}
