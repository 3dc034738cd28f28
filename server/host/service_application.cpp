/*
 * Takes the service process from its command line to its exit code. With an install or uninstall
 * switch it writes or removes the systemd unit and returns before any lock or event loop.
 * Otherwise it takes the instance lock, lets TService_Runner move the service object to a thread
 * of its own, and stays in the main event loop, where signals arrive as stop, pause and continue
 * requests. The runner passes each on and waits for the service thread to finish it. A granted
 * stop brings the service object back to the main thread and ends the loop through Finished.
 */
#include "service_application.h"

#include "server_calls.h"
#include "signal_bridge.h"
#include "systemd_unit.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/app_info.h"
#include "foundation/util/native_path.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <QDir>

#include <pwd.h>
#include <unistd.h>

// Other parameters, such as an INI path, are passed over without an error. INSTALL and UNINSTALL
// can both end up set; Install_Service then installs, because it tests Install first.
TService_Switches Parse_Service_Switches(const QStringList& params)
{
    TService_Switches s;
    for (const QString& param : params) {
        const QString p = Service_Switch_Name(param);
        if (p == QLatin1String("INSTALL")) s.Install = true;
        else if (p == QLatin1String("UNINSTALL")) s.Uninstall = true;
        else if (p == QLatin1String("SILENT")) s.Silent = true;
    }
    return s;
}

bool Is_System_Shutting_Down()
{
    // This folder exists only where systemd is the running init system; elsewhere the question has
    // no answer and a stop counts as an ordinary one.
    if (!QFileInfo::exists(QStringLiteral("/run/systemd/system"))) return false;
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty()) return false;
    QProcess p;
    p.start(systemctl, {QStringLiteral("is-system-running")});
    // The runner's Stop waits for this answer, so the time is bounded: 2000 ms, then a kill and at
    // most 500 ms more. No answer counts as not shutting down.
    if (!p.waitForFinished(2000)) {
        p.kill();
        p.waitForFinished(500);
        return false;
    }
    // The printed state is compared and not the exit code, which is non-zero for other states as
    // well, such as "degraded".
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed() == QLatin1String("stopping");
}

// Takes the configured name first, then the user who called sudo, then the effective user. Returns
// an empty string with the reason in *error, so error must not be null. From a plain root shell
// without SUDO_USER the result would be root, which is refused unless SERVICE_USER names root
// itself.
QString Service_User(QString* error)
{
    QString user = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("SERVICE_USER"));
    const bool asked = user != QLatin1String("*");
    if (!asked) {
        user = qEnvironmentVariable("SUDO_USER");
        if (user.isEmpty()) {
            const passwd* me = ::getpwuid(::geteuid());
            if (me) user = QString::fromLocal8Bit(me->pw_name);
        }
    }
    // The check covers a configured name too: a misspelt SERVICE_USER is an error and does not
    // fall back to the sudo user.
    if (user.isEmpty() || !::getpwnam(QFile::encodeName(user).constData())) {
        *error = QStringLiteral("no user named \"") + user + QStringLiteral("\" (GENERAL/SERVICE_USER)");
        return {};
    }
    if (user == QLatin1String("root") && !asked) {
        *error = QStringLiteral("the service would run as root: name its user in GENERAL/SERVICE_USER "
                                "(root only when set so)");
        return {};
    }
    return user;
}

namespace {

// The INI the command line names (or the one beside the executable) that is not there: the
// server reads the default file instead, and says so.
void Log_Missing_Ini()
{
    const QString text = Missing_Ini_Text();
    if (!text.isEmpty()) Write_Log(text);
}

}  // namespace

int Install_Service(TDRXQVHeadOfficeSrvr& service, const TService_Switches& switches)
{
    const QString dir = Service_Unit_Dir();
    QString error;
    if (switches.Install) {
        TService_Unit unit;
        unit.display_name = service.DisplayName();
        unit.exe_path = Application_Exe_Name();
        // Relative paths of the INI resolve from where it was installed, as they did then.
        unit.working_dir = QDir::currentPath();
        // When the INI file does not exist, ini_path stays empty and the unit starts the program
        // without an argument.
        if (File_Exists(Ini_File_Name)) unit.ini_path = QFileInfo(Resolve_Path(Ini_File_Name)).absoluteFilePath();
        unit.user = Service_User(&error);
        // The order matters: without a user nothing is written, and error still holds the text
        // from Service_User. SILENT mutes only the success line, not this one.
        if (unit.user.isEmpty() || !Install_Service_Unit(dir, service.Name(), unit, &error)) {
            std::fprintf(stderr, "Service \"%s\" failed to install with error: \"%s\"\n",
                         qPrintable(service.Name()), qPrintable(error));
            return 1;
        }
        service.ServiceAfterInstall();
        if (!switches.Silent) std::printf("Service installed successfully\n");
        return 0;
    }
    if (!Uninstall_Service_Unit(dir, service.Name(), &error)) {
        std::fprintf(stderr, "Service \"%s\" failed to uninstall with error: \"%s\"\n",
                     qPrintable(service.Name()), qPrintable(error));
        return 1;
    }
    service.ServiceAfterUninstall();
    if (!switches.Silent) std::printf("Service uninstalled successfully\n");
    return 0;
}

TService_Runner::TService_Runner(TDRXQVHeadOfficeSrvr& service) : service_(service)
{
    thread_.setObjectName(QStringLiteral("service"));
}

TService_Runner::~TService_Runner()
{
    // Destroying a QThread that still runs aborts the program. After a granted Stop the thread has
    // already ended and there is nothing to wait for.
    if (thread_.isRunning()) {
        thread_.quit();
        thread_.wait();
    }
}

// Blocks the caller until fn has ended on the service thread, which is why the lambdas may capture
// locals by reference. Called from the service thread itself it would deadlock, and it needs that
// thread's event loop running, or about to run, to return at all.
template <typename Fn>
void TService_Runner::On_Service_Thread(Fn&& fn)
{
    QMetaObject::invokeMethod(&service_, [&] { Run_Guarded(fn); }, Qt::BlockingQueuedConnection);
}

void TService_Runner::Start()
{
    if (running_) return;
    // Moved before the first call, because invokeMethod runs the lambda on the thread the object
    // belongs to; left on the calling thread, the blocking call would wait for itself.
    service_.moveToThread(&thread_);
    thread_.start();
    running_ = true;
    On_Service_Thread([this] {
        bool started = false;
        service_.ServiceStart(started);
    });
}

void TService_Runner::Stop()
{
    if (!running_) return;
    const bool shutting_down = Shutdown_Probe && Shutdown_Probe();
    bool stopped = true;
    QThread* main_thread = thread();
    On_Service_Thread([&] {
        // ServiceShutdown gives no answer, so stopped stays true and the runner ends; ServiceStop
        // can refuse by setting it to false.
        if (shutting_down) service_.ServiceShutdown();
        else service_.ServiceStop(stopped);
        // Qt lets an object be moved away only from its current thread, so this runs inside the
        // lambda. The service object outlives the runner and is then destroyed on the main thread.
        if (stopped) service_.moveToThread(main_thread);
    });
    if (!stopped) return;  // the service goes on running
    running_ = false;
    thread_.quit();
    thread_.wait();
    emit Finished(0);
}

void TService_Runner::Pause()
{
    if (!running_ || paused_) return;
    On_Service_Thread([this] {
        bool paused = false;
        service_.ServicePause(paused);
        // The service's answer decides: after a refusal the runner does not count as paused, and
        // the next request asks again.
        paused_ = paused;
    });
}

void TService_Runner::Continue()
{
    if (!running_ || !paused_) return;
    On_Service_Thread([this] {
        bool continued = false;
        service_.ServiceContinue(continued);
        if (continued) paused_ = false;
    });
}

int Run_Service_Application(int argc, char** argv)
{
    // The offscreen platform lets QGuiApplication start without a display; a value already in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Set_Application_Title(QStringLiteral("QV - Head office APP Server"));
    Value_Err_Msg_Mode = 1;
    Install_Server_Calls();

    TDRXQVHeadOfficeSrvr service;
    const TService_Switches switches = Parse_Service_Switches(Command_Line_Params());
    if (switches.Install || switches.Uninstall) return Install_Service(service, switches);

    const TInstance_Lock lock(Instance_Lock_Files(Ini_File_Name));
    if (lock.Held_Elsewhere()) {
        const QString line = QStringLiteral("Service not started: another instance runs with ") + Ini_File_Name;
        Write_Log(line);
        std::fprintf(stderr, "%s\n", qPrintable(line));
        return 1;
    }
    // Failing to get the lock for a reason other than a second instance is only logged, and the
    // service starts all the same.
    if (!lock.Acquired()) Write_Log(QStringLiteral("Service runs without its instance lock: ") + Ini_File_Name);
    Log_Missing_Ini();

    TService_Runner runner(service);
    TSignal_Bridge bridge;
    QObject::connect(&bridge, &TSignal_Bridge::Stop_Requested, &runner, &TService_Runner::Stop);
    QObject::connect(&bridge, &TSignal_Bridge::Pause_Requested, &runner, &TService_Runner::Pause);
    QObject::connect(&bridge, &TSignal_Bridge::Continue_Requested, &runner, &TService_Runner::Continue);
    QObject::connect(&runner, &TService_Runner::Finished, &app, [&app](int rc) { app.exit(rc); });
    // Returns once ServiceStart is over. A signal that comes in meanwhile waits in the bridge's
    // socket pair until exec() runs the loop.
    runner.Start();
    return app.exec();
}
