#include "systemd_unit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char* const Default_Unit_Dir = "/etc/systemd/system";

// One argument of ExecStart, quoted when needed; "%" is a specifier in unit files.
QString Unit_Arg(const QString& arg)
{
    QString a = arg;
    a.replace('%', QLatin1String("%%"));
    if (!a.contains(' ') && !a.contains('"') && !a.contains('\\') && !a.contains('\'')) return a;
    a.replace('\\', QLatin1String("\\\\"));
    a.replace('"', QLatin1String("\\\""));
    return '"' + a + '"';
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

QString Service_Unit_Text(const QString& display_name, const QString& exe_path,
                          const QString& working_dir)
{
    QString t;
    t += QStringLiteral("[Unit]\n");
    t += QStringLiteral("Description=") + display_name + '\n';
    t += QStringLiteral("After=network-online.target\n");
    t += QStringLiteral("Wants=network-online.target\n\n");
    t += QStringLiteral("[Service]\n");
    t += QStringLiteral("Type=simple\n");
    t += QStringLiteral("ExecStart=") + Unit_Arg(exe_path) + '\n';
    t += QStringLiteral("WorkingDirectory=") + Unit_Arg(working_dir) + '\n';
    t += QStringLiteral("Restart=on-failure\n\n");
    t += QStringLiteral("[Install]\n");
    t += QStringLiteral("WantedBy=multi-user.target\n");
    return t;
}

bool Install_Service_Unit(const QString& dir, const QString& service_name,
                          const QString& display_name, const QString& exe_path,
                          const QString& working_dir, QString* error)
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
    f.write(Service_Unit_Text(display_name, exe_path, working_dir).toUtf8());
    if (!f.commit()) {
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
