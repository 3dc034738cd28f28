#pragma once

// The demo's plant files (demo/plant_files) on the demo's rows: plant 1 communicating, the demo
// INI's lists of what an imported file may write, the service's message mode, no ticket
// printed; all put back at its end.

#include "server/dispatch/ship_dock_services.h"
#include "server/host/wolk_main.h"

#include "pricing/contracts/dm_additions.h"
#include "foundation/config/ini_config.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"

#include "tests/support/db_env.h"

#include <QDir>
#include <QFile>

#include <memory>

inline QByteArray Demo_Plant_File(const QString& name)
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/demo/plant_files/") + name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The demo INI's GENERAL settings of what an imported file may write (IMPORT_XML_...).
inline void Put_Demo_Import_Lists()
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/demo/QV_WOLK.INI"));
    f.open(QIODevice::ReadOnly);
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        if (!line.startsWith(QStringLiteral("IMPORT_XML_"))) continue;
        const qsizetype at = line.indexOf('=');
        Put_INI(QStringLiteral("GENERAL"), line.left(at), line.mid(at + 1).trimmed());
    }
}

class TDemo_Plant_Files {
public:
    TDemo_Plant_Files(TDb_Env& env, TFrm_Wolk_Main& main)
    {
        // What an earlier test left on another database.
        Free_Dm_additions();
        Reset_Code_Table_Caches();
        Value_Err_Msg_Mode = 1;  // as in the service
        env.Exec_Raw(Demo_Sql());
        main.Comm_Dir = env.Path(QStringLiteral("comm"));
        auto plant = std::make_unique<TObj_Plant>();
        plant->plant = 1;
        main.Lst_Comm_Plants.Add(QStringLiteral("1"), std::move(plant));
        QDir().mkpath(env.Path(QStringLiteral("comm/P1/RCV")));
        Put_Demo_Import_Lists();
        Set_Print_Ship_Dock_Hook([](const TPrint_Ship_Dock_Request&) {});
    }
    ~TDemo_Plant_Files()
    {
        Set_Print_Ship_Dock_Hook({});
        Free_Dm_additions();
        Reset_Code_Table_Caches();
        Value_Err_Msg_Mode = 0;
    }
    TDemo_Plant_Files(const TDemo_Plant_Files&) = delete;
    TDemo_Plant_Files& operator=(const TDemo_Plant_Files&) = delete;
};
