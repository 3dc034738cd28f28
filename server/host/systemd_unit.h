#pragma once

#include <QString>

// The systemd unit that stands for the registered service.

// The folder of unit files: QV_SYSTEMD_UNIT_DIR when set, else /etc/systemd/system.
QString Service_Unit_Dir();
QString Service_Unit_File(const QString& dir, const QString& service_name);

// What the unit runs: the executable with the INI it was installed with (none: the
// executable's own), as the named user, in the named folder.
struct TService_Unit {
    QString display_name;
    QString exe_path;
    QString working_dir;
    QString ini_path;
    QString user;
};

QString Service_Unit_Text(const TService_Unit& unit);

bool Install_Service_Unit(const QString& dir, const QString& service_name, const TService_Unit& unit,
                          QString* error);
bool Uninstall_Service_Unit(const QString& dir, const QString& service_name, QString* error);
