#include "systemd_unit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

const char* const Default_Unit_Dir = "/etc/systemd/system";

// One word of ExecStart: "%" is a specifier, "$" an environment variable; quoted (with C
// escapes) when it holds a blank, a quote, a backslash or ";".
QString Exec_Word(const QString& arg)
{
    QString a = arg;
    a.replace('%', QLatin1String("%%"));
    a.replace('$', QLatin1String("$$"));
    const bool plain = std::none_of(a.cbegin(), a.cend(), [](QChar c) {
        return c.isSpace() || c == '"' || c == '\\' || c == '\'' || c == ';';
    });
    if (plain) return a;
    a.replace('\\', QLatin1String("\\\\"));
    a.replace('"', QLatin1String("\\\""));
    return '"' + a + '"';
}

// The executable of ExecStart. systemd refuses an executable whose path holds a quote, a backslash
// or a control character; such a path is started through the shell as its argument.
QString Exec_Line(const QString& exe_path)
{
    const bool safe = std::none_of(exe_path.cbegin(), exe_path.cend(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c == '"' || c == '\'' || c == '\\';
    });
    if (safe) return Exec_Word(exe_path);
    return QStringLiteral("/bin/sh -c ") + Exec_Word(QStringLiteral("exec \"$0\" \"$@\"")) + ' ' + Exec_Word(exe_path);
}

// A path setting such as WorkingDirectory= takes the rest of the line as it stands: no quotes,
// only the specifier "%" doubled.
QString Path_Value(const QString& path)
{
    QString p = path;
    p.replace('%', QLatin1String("%%"));
    return p;
}

void Reload_Systemd(const QString& dir)
{
    if (QDir::cleanPath(dir) != QLatin1String(Default_Unit_Dir)) return;
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty() || !QFileInfo::exists(QStringLiteral("/run/systemd/system"))) return;
    QProcess::execute(systemctl, {QStringLiteral("daemon-reload")});
}

}  // namespace

QString Service_Unit_Dir()
{
    const QString dir = qEnvironmentVariable("QV_SYSTEMD_UNIT_DIR");
    return dir.isEmpty() ? QString::fromLatin1(Default_Unit_Dir) : dir;
}

QString Service_Unit_File(const QString& dir, const QString& service_name)
{
    return QDir(dir).filePath(service_name + QStringLiteral(".service"));
}

QString Service_Unit_Text(const TService_Unit& unit)
{
    QString t;
    t += QStringLiteral("[Unit]\n");
    t += QStringLiteral("Description=") + unit.display_name + '\n';
    t += QStringLiteral("After=network-online.target\n");
    t += QStringLiteral("Wants=network-online.target\n\n");
    t += QStringLiteral("[Service]\n");
    t += QStringLiteral("Type=simple\n");
    t += QStringLiteral("ExecStart=") + Exec_Line(unit.exe_path);
    if (!unit.ini_path.isEmpty()) t += ' ' + Exec_Word(unit.ini_path);
    t += '\n';
    if (!unit.user.isEmpty()) t += QStringLiteral("User=") + unit.user + '\n';
    t += QStringLiteral("WorkingDirectory=") + Path_Value(unit.working_dir) + '\n';
    t += QStringLiteral("Restart=on-failure\n");
    // A stop waits for the running job: the longest (the daily run over all customers) takes
    // about 45 s.
    t += QStringLiteral("TimeoutStopSec=120\n");
    // Qt wants a private runtime folder, which a service has no session to give.
    t += QStringLiteral("RuntimeDirectory=DRXQVHeadOfficeSrvr\n");
    t += QStringLiteral("RuntimeDirectoryMode=0700\n");
    t += QStringLiteral("Environment=XDG_RUNTIME_DIR=%t/DRXQVHeadOfficeSrvr\n\n");
    t += QStringLiteral("[Install]\n");
    t += QStringLiteral("WantedBy=multi-user.target\n");
    return t;
}

bool Install_Service_Unit(const QString& dir, const QString& service_name, const TService_Unit& unit,
                          QString* error)
{
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("cannot create ") + dir;
        return false;
    }
    QSaveFile f(Service_Unit_File(dir, service_name));
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    const QByteArray text = Service_Unit_Text(unit).toUtf8();
    // commit() alone misses a failed write still in the buffer (a full disk).
    if (f.write(text) != text.size() || !f.flush() || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    Reload_Systemd(dir);
    return true;
}

bool Uninstall_Service_Unit(const QString& dir, const QString& service_name, QString* error)
{
    const QString path = Service_Unit_File(dir, service_name);
    if (!QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("The specified service does not exist as an installed service.");
        return false;
    }
    if (!QFile::remove(path)) {
        if (error) *error = QStringLiteral("cannot remove ") + path;
        return false;
    }
    Reload_Systemd(dir);
    return true;
}
