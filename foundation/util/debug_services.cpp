#include "debug_services.h"

#include "foundation/log/operator_messages.h"

#include "foundation/db/query.h"
#include "foundation/util/conversions.h"
#include "foundation/util/native_path.h"
#include "foundation/util/process_lock.h"

#include <QFileInfo>
#include <QProcess>

#include <cmath>

int Debug_Mode = -1;

namespace {
TDebug_Query_Window_Fn debug_window;
TOpen_Path_Fn open_path;
}  // namespace

void Debug_Msg_Level(int level, const QString& text)
{
    if (Debug_Mode == 0 || Debug_Mode == level) Show_Or_Log_Msg(text);
}

void Debug_Msg(const QString& text)
{
    Debug_Msg_Level(0, text);
}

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
        window = debug_window;
    }
    if (!window) return;
    // Queries of the window itself are not traced again.
    const int saved = Debug_Mode;
    Debug_Mode = -1;
    try {
        window(query);
    } catch (...) {
        Debug_Mode = saved;
        throw;
    }
    Debug_Mode = saved;
}

int Time_Stamp_Number(int scale, TDateTime moment)
{
    const double days = std::trunc(moment);
    const double value = (std::fmod(days, 100.0) + (moment - days)) * scale;
    return static_cast<int>(Round(value));
}

void Set_Open_Path_Hook(TOpen_Path_Fn hook)
{
    TProcess_Guard guard(Process_Lock());
    open_path = std::move(hook);
}

bool Open_In_Explorer(const QString& path)
{
    const QString resolved = Resolve_Path(path.trimmed());
    if (resolved.isEmpty() || !QFileInfo::exists(resolved)) return false;
    // Absolute, so that a name beginning with "-" is never read as an option by the handler.
    const QString p = QFileInfo(resolved).absoluteFilePath();
    TOpen_Path_Fn hook;
    {
        TProcess_Guard guard(Process_Lock());
        hook = open_path;
    }
    if (hook) return hook(p);
    return QProcess::startDetached(QStringLiteral("xdg-open"), {p});
}

QString Get_Keyboard_Layout_Name()
{
    return QString();
}

void Set_Keyboard_Layout(const QString&)
{
}
