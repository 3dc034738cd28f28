#pragma once

#include <QString>

#include <exception>
#include <functional>

// When set, operator messages become general-log lines (the server sets it at initialisation).
extern bool In_Service_Mode;
// The process runs as the service; decides how the program ends after "Out of memory".
extern bool Run_As_Service;

// A message that a desktop instance shows in a box; a log line while In_Service_Mode is set.
// Then, outside the service and outside a server job, a text raised while a window the user
// opened is active is also shown through the UI port, so that the window says why.
void Show_Or_Log_Msg(const QString& message);

// Marks the server's own work (its timer jobs) on this thread: its operator messages are
// logged only, whatever window is active.
class TServer_Job_Scope {
public:
    TServer_Job_Scope();
    ~TServer_Job_Scope();
    TServer_Job_Scope(const TServer_Job_Scope&) = delete;
    TServer_Job_Scope& operator=(const TServer_Job_Scope&) = delete;
    static bool Active();
};
// Shows the box and writes the text to the error log with code 0.
void Show_Msg_And_Err_Log(const QString& message);

// The message box of the desktop (installed by the widgets library). Without one the text
// goes to standard error.
using TMessage_Box_Fn = std::function<void(const QString&)>;
void Set_Message_Box_Hook(TMessage_Box_Fn hook);

// Ends a service with exit code 1, or restarts a desktop instance with its own arguments.
// Returns 0 only when the restart could not be started.
int Restart_Program();

// How a restart starts the new instance and how the process ends (tests replace them).
using TStart_Program_Fn = std::function<qint64(const QString& program, const QStringList& args)>;
void Set_Start_Program_Hook(TStart_Program_Fn hook);

// What the application does with an exception that reached the top of an event handler:
// the desktop shows it, the service writes it to its log.
void Application_Handle_Exception(const QString& text);

// Runs a handler so that no exception leaves it.
template <typename Fn>
void Run_Guarded(Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        Application_Handle_Exception(QString::fromUtf8(e.what()));
    } catch (...) {
        Application_Handle_Exception(QStringLiteral("Unknown exception"));
    }
}
