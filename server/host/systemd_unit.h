#pragma once

#include <QString>

// The systemd unit that stands for the registered service.

// The folder of unit files: QV_SYSTEMD_UNIT_DIR when set, else /etc/systemd/system.
QString Service_Unit_Dir();
QString Service_Unit_File(const QString& dir, const QString& service_name);

QString Service_Unit_Text(const QString& display_name, const QString& exe_path,
                          const QString& working_dir);

bool Install_Service_Unit(const QString& dir, const QString& service_name,
                          const QString& display_name, const QString& exe_path,
                          const QString& working_dir, QString* error);
bool Uninstall_Service_Unit(const QString& dir, const QString& service_name, QString* error);
