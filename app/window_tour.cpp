// Opens one window by name on the database the INI names, after the start-up the desktop runs
// for its data modules, without the main window and its jobs; prints "shown: " + the window's
// title once it is on the screen. For screenshots of single windows.
//   qv_window_tour NAME [INI]

#include "app/display_check.h"
#include "app/tour/designer_screen_windows.h"
#include "app/tour/designer_windows.h"
#include "app/tour/dictionary_windows.h"
#include "app/tour/foundation_windows.h"
#include "app/tour/report_windows.h"
#include "app/tour/view_windows.h"
#include "app/tour/window_registry.h"
#include "dictionary/designer/frm_design_screen.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/views/frm_view_tbl.h"
#include "dictionary/views/param_dialogs.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/open_datasets.h"
#include "foundation/text/translation.h"
#include "foundation/util/app_info.h"
#include "foundation/util/code_page.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "reports/manage/rep_manage.h"
#include "server/host/dm_drx.h"
#include "server/host/module_factories.h"
#include "server/host/signal_bridge.h"
#include "server/ui/desktop_application.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Writes one line in the local 8-bit encoding. The flush matters when stdout is a pipe: a script
// waiting for "shown: " gets the line while the window is still open, not at exit.
void Print(const QString& line, FILE* to = stdout)
{
    std::fprintf(to, "%s\n", line.toLocal8Bit().constData());
    std::fflush(to);
}

// Prints "shown: " + the title after the window's first paint, once.
class TShown_Reporter : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter sees the paint event before the window handles it, so the printing is put off by
    // a zero timer until control is back in the event loop. The QPointer turns null if the window
    // is destroyed in between, and then nothing is printed. The event itself is passed on
    // unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QPointer<QWidget> w = qobject_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [w] {
                if (w) Print(u"shown: "_s + w->windowTitle());
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

// The data modules of the desktop's initialisation, released in reverse order.
struct TData_Modules {
    std::unique_ptr<TDM_DRX> Drx;
    std::unique_ptr<Tdm_Kind> Kind;
    std::unique_ptr<QObject> Values;

    // Each global is cleared before its module is destroyed, and only if it still points to that
    // module, so a pointer set elsewhere stays. Modules never created, as after an early return,
    // are null here and reset() does nothing.
    ~TData_Modules()
    {
        if (Dm_Values == Values.get()) Dm_Values = nullptr;
        Values.reset();
        if (dm_Kind == Kind.get()) dm_Kind = nullptr;
        Kind.reset();
        if (DM_DRX == Drx.get()) DM_DRX = nullptr;
        Drx.reset();
    }
};

// Qt ends the process without a platform to draw on.
}  // namespace

int main(int argc, char** argv)
{
    // The names and the INI are checked before the application exists: they need no display.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    Register_Foundation_Windows();
    Register_Reports_Windows();
    Register_Dictionary_Windows();
    Register_Dictionary_View_Windows();
    Register_Designer_Windows();
    Register_Designer_Screen_Windows();
    // The check relies on the registrations above: a name is known only once its Register function
    // has run.
    if (args.isEmpty() || !Registered_Windows().contains(args.first())) {
        if (!args.isEmpty()) Print(u"qv_window_tour: no window is named "_s + args.first(), stderr);
        Print(u"usage: qv_window_tour NAME [INI]; NAME one of: "_s + Registered_Windows().join(u", "_s), stderr);
        return 2;
    }
    const QString name = args.first();
    // The INI as the desktop takes it ("/W" and the file).
    QStringList params{u"/W"_s};
    if (args.size() > 1) params << args.at(1);
    Set_Command_Line_Params(params);
    Init_Ini_File_Name();
    const QString missing_ini = Missing_Ini_Text();
    // A missing INI text is only a message; the run ends just below, and only if the file itself
    // does not exist.
    if (!missing_ini.isEmpty()) Print(u"qv_window_tour: "_s + missing_ini, stderr);
    if (!File_Exists(Ini_File_Name)) {
        Print(u"usage: qv_window_tour "_s + name + u" INI (the demo's: run/QV_WOLK.INI)"_s, stderr);
        return 2;
    }
    if (!Has_Display()) {
        Print(u"qv_window_tour: no display to open "_s + name + u" on (DISPLAY and WAYLAND_DISPLAY are not set): "
              u"run it on a desktop, or as QT_QPA_PLATFORM=offscreen qv_window_tour "_s + name +
                  u" INI to draw it off the screen (scripts/screenshot.sh -w "_s + name + u" takes its picture)"_s,
              stderr);
        return 2;
    }
    QApplication app(argc, argv);
    const QString code_page = Get_Ini(u"GENERAL"_s, u"ANSI_CODE_PAGE"_s);
    // "*" leaves the code page as it is.
    if (code_page != QLatin1String("*")) Set_Ansi_Code_Page(code_page);

    // The factories and hooks are installed before the data modules and the window are built
    // below.
    Set_Screen_Engine_Factory(With_Ctrl_Handlers(Dictionary_Screen_Engine_Factory()));
    Install_Rep_Manage_Hooks();
    Install_Desktop_Hooks();
    Install_Param_Dialogs();
    Install_Table_View();
    Install_Designer_Factory();

    // Declared after app and outside the block below, so the port is released once the window and
    // the modules are gone but while the application still exists, on the early returns too.
    const auto release_port = qScopeGuard([] { Set_Ui_Port(nullptr); });
    int rc = 0;
    {
        // Declared before window: on an early return or an exception the window is destroyed
        // first, while the modules it was built on still exist.
        TData_Modules modules;
        std::unique_ptr<QWidget> window;
        try {
            Run_As_Service = false;
            In_Service_Mode = true;
            Load_Ui_Settings_Once();
            modules.Drx = std::make_unique<TDM_DRX>();
            DM_DRX = modules.Drx.get();
            // Tested once TDM_DRX exists and before the other modules are made; without an open
            // connection the program ends with 1.
            if (!Main_Db_Object || !Main_Db_Object->Connections_are_open) {
                Print(u"No connection to the database of "_s + Ini_File_Name, stderr);
                return 1;
            }
            modules.Kind = std::make_unique<Tdm_Kind>();
            dm_Kind = modules.Kind.get();
            modules.Values = Make_Dm_Values(nullptr);
            Dm_Values = qobject_cast<TDm_Values*>(modules.Values.get());
            window = Make_Registered_Window(name);
        } catch (const std::exception& e) {
            Print(name + u": "_s + Exception_Text(e), stderr);
            return 1;
        }
        TShown_Reporter reporter;
        window->installEventFilter(&reporter);
        // A stop request ends the event loop through quit, so the window and the modules are still
        // released in order instead of the process being cut off.
        TSignal_Bridge bridge;
        QObject::connect(&bridge, &TSignal_Bridge::Stop_Requested, &app, &QCoreApplication::quit);
        window->show();
        rc = app.exec();
        // Closing has only hidden the window, as the registry turned off deletion on close. It is
        // destroyed here, ahead of the bridge, the reporter and the modules.
        window.reset();
    }
    return rc;
}
