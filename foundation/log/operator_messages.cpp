/*
 * Routes operator messages to the general log, a window, an installed box or standard error, and
 * ends or restarts the process. In_Service_Mode picks the route in Show_Or_Log_Msg; Run_As_Service
 * and the per-thread job counter can then keep a message off the screen. The two hooks are shared
 * between threads: they are set and copied under Process_Lock and run after it is released.
 */
#include "operator_messages.h"

#include "log_files.h"
#include "ui_port.h"

#include "../config/ini_config.h"
#include "../util/app_info.h"
#include "../util/process_lock.h"

#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

bool In_Service_Mode = false;
bool Run_As_Service = false;

namespace {
thread_local int server_job_depth = 0;
TMessage_Box_Fn message_box;
TStart_Program_Fn start_program;

// The INI reader reports through the operator messages from the start.
[[maybe_unused]] const bool ini_reports_installed = [] {
    // Runs during static initialisation; message_box is defined above it and so is already
    // constructed when the INI reader can first report.
    Set_Ini_Message_Hook(&Show_Or_Log_Msg);
    return true;
}();

qint64 Start_Detached(const QString& program, const QStringList& args)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, args, QString(), &pid)) return 0;
    return pid;
}
}  // namespace

void Set_Message_Box_Hook(TMessage_Box_Fn hook)
{
    TProcess_Guard guard(Process_Lock());
    message_box = std::move(hook);
}

void Set_Start_Program_Hook(TStart_Program_Fn hook)
{
    TProcess_Guard guard(Process_Lock());
    start_program = std::move(hook);
}

TServer_Job_Scope::TServer_Job_Scope()
{
    // A counter rather than a flag lets scopes nest: after two entries and one exit it is 1, so
    // Active still holds.
    ++server_job_depth;
}

TServer_Job_Scope::~TServer_Job_Scope()
{
    --server_job_depth;
}

bool TServer_Job_Scope::Active()
{
    return server_job_depth > 0;
}

void Show_Or_Log_Msg(const QString& message)
{
    if (In_Service_Mode) {
        Write_Log(QStringLiteral("Msg in Service Mode:") + message, QString());
        if (Run_As_Service || TServer_Job_Scope::Active()) return;
        TUi_Port& port = Current_Ui_Port();
        if (port.User_Window_Active()) port.Show_Message(message);
        return;
    }
    TMessage_Box_Fn box;
    {
        TProcess_Guard guard(Process_Lock());
        // Copied so that a box that stays open does not hold the lock.
        box = message_box;
    }
    if (box) {
        box(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void Show_Msg_And_Err_Log(const QString& message)
{
    TMessage_Box_Fn box;
    {
        TProcess_Guard guard(Process_Lock());
        box = message_box;
    }
    if (box) box(message);
    else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    Write_Err_Log(message, 0);
}

int Restart_Program()
{
    if (Run_As_Service) {
        Write_Log(QStringLiteral("Exit Service, Code = 1"), QString());
        Write_Err_Log(QStringLiteral("Exit Service, Code = 1"), 1);
        std::_Exit(1);
    }
    const QString exe = Application_Exe_Name();
    if (!QFileInfo(exe).isFile()) return 0;
    TStart_Program_Fn start;
    {
        TProcess_Guard guard(Process_Lock());
        start = start_program ? start_program : TStart_Program_Fn(Start_Detached);
    }
    // The same arguments as a vector, so that paths with blanks survive.
    const qint64 pid = start(exe, Command_Line_Params());
    // _Exit runs no destructors or exit handlers. A replacement start hook that returns 1 or more
    // ends the process here too; one that returns 0 lets the call return.
    if (pid >= 1) std::_Exit(0);
    return 0;
}

void Application_Handle_Exception(const QString& text)
{
    Show_Or_Log_Msg(text);
}
