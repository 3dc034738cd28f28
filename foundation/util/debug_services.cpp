#include "debug_services.h"

#include "foundation/util/native_path.h"
#include "foundation/util/process_lock.h"

#include <QFileInfo>
#include <QProcess>

namespace {
TOpen_Path_Fn open_path;
}  // namespace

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
