/*
 * Keeps the executable's path, command line, title and log tag as process-wide state behind one
 * process lock. The path is read on first need; the title and tag derive from it unless a title
 * was set. Changing path or title raises a generation number, which marks the cached tag as stale.
 * Derivations call the public getters with the lock held, so a thread must be able to take it
 * again.
 */
#include "app_info.h"

#include "process_lock.h"

#include <QFileInfo>

namespace {
QString exe_name;
QStringList params;
QString title;
bool title_set = false;
// Counts the changes of the name and the title, for values made from them.
int generation = 1;
QString tag;
// Starts below generation, so the first Program_Tag call computes the tag.
int tag_generation = 0;

QString Read_Self_Exe()
{
    const QFileInfo fi(QStringLiteral("/proc/self/exe"));
    return fi.symLinkTarget();
}
}  // namespace

QString Application_Exe_Name()
{
    TProcess_Guard guard(Process_Lock());
    // Empty means not read yet, so setting an empty name brings the /proc look-up back.
    if (exe_name.isEmpty()) exe_name = Read_Self_Exe();
    return exe_name;
}

QString Application_Exe_Dir()
{
    const QString exe = Application_Exe_Name();
    const int slash = exe.lastIndexOf('/');
    return slash < 0 ? QString() : exe.left(slash + 1);
}

void Set_Application_Exe_Name(const QString& path)
{
    TProcess_Guard guard(Process_Lock());
    exe_name = path;
    ++generation;
}

QStringList Command_Line_Params()
{
    TProcess_Guard guard(Process_Lock());
    return params;
}

void Set_Command_Line_Params(const QStringList& p)
{
    TProcess_Guard guard(Process_Lock());
    params = p;
}

QString Application_Title()
{
    TProcess_Guard guard(Process_Lock());
    if (!title_set) {
        const QString exe = Application_Exe_Name();
        QString base = exe.mid(exe.lastIndexOf('/') + 1);
        const int dot = base.lastIndexOf('.');
        // A leading dot belongs to the name: ".app" stays whole, "main.bin" gives "main".
        if (dot > 0) base = base.left(dot);
        return base;
    }
    return title;
}

void Set_Application_Title(const QString& t)
{
    TProcess_Guard guard(Process_Lock());
    title = t;
    title_set = true;
    ++generation;
}

int App_Info_Generation()
{
    TProcess_Guard guard(Process_Lock());
    return generation;
}

namespace {
QString Make_Program_Tag()
{
    const QString path = Application_Exe_Name();
    const QString upper = path.toUpper();
    const int qv = upper.indexOf(QLatin1String("QV_"));
    const int exe = upper.indexOf(QLatin1String(".EXE"));
    // In "/app/QV_Stock.exe" qv is 5 and exe is 13: 5 characters from position 8 give "Stock".
    if (qv >= 0 && exe > qv) return path.mid(qv + 3, exe - qv - 3);
    if (exe < 0) {
        const int slash = path.lastIndexOf('/');
        // Only the file name is searched, so a folder named "QV_x" gives no tag.
        const QString file = path.mid(slash + 1);
        const int q = file.toUpper().indexOf(QLatin1String("QV_"));
        if (q >= 0) return file.mid(q + 3);
    }
    return Application_Title();
}
}  // namespace

QString Program_Tag()
{
    TProcess_Guard guard(Process_Lock());
    if (tag_generation != generation) {
        tag = Make_Program_Tag();
        tag_generation = generation;
    }
    return tag;
}

void Reset_Application_Title()
{
    TProcess_Guard guard(Process_Lock());
    title.clear();
    title_set = false;
    ++generation;
}

QString Company_Title;
