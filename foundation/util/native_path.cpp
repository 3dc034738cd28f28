#include "native_path.h"

#include <QDir>
#include <QFileInfo>

QString Native_Path(const QString& path)
{
    QString p = path;
    if (p.size() >= 2 && p[1] == ':' && p[0].isLetter()) p.remove(0, 2);
    p.replace('\\', '/');
    return p;
}

QString Resolve_Path(const QString& path)
{
    const QString p = Native_Path(path);
    if (p.isEmpty()) return p;
    // A path that names an existing entry as written is its own resolution.
    if (!p.contains(QLatin1String("//")) && QFileInfo::exists(p)) return p;
    const bool absolute = p.startsWith('/');
    const QStringList parts = p.split('/', Qt::KeepEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool missing = false;
    QString result = current;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty()) continue;
        QString chosen = part;
        if (!missing && part != "." && part != "..") {
            const QString dir = result.isEmpty() ? QStringLiteral(".") : result;
            if (!QFileInfo::exists(dir + (dir.endsWith('/') ? "" : "/") + part)) {
                QDir d(dir);
                const QStringList entries =
                    d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                bool found = false;
                for (const QString& e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = e;
                        found = true;
                        break;
                    }
                }
                if (!found) missing = true;
            }
        }
        if (!result.isEmpty() && !result.endsWith('/')) result += '/';
        result += chosen;
    }
    if (p.endsWith('/') && !result.endsWith('/')) result += '/';
    return result;
}

bool Force_Directories(const QString& path)
{
    const QString p = Resolve_Path(path);
    if (p.isEmpty()) return false;
    return QDir().mkpath(p);
}

QString Extract_File_Path(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString Extract_File_Name(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString Change_File_Ext(const QString& path, const QString& ext)
{
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    if (dot > slash) return path.left(dot) + ext;
    return path + ext;
}

bool File_Exists(const QString& path)
{
    const QFileInfo fi(Resolve_Path(path));
    return fi.exists() && !fi.isDir();
}

bool Directory_Exists(const QString& path)
{
    return QFileInfo(Resolve_Path(path)).isDir();
}
