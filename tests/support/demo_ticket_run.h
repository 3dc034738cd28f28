#pragma once

// The ticket run on the demo's rows as the service has it: the demo database, its report folder,
// the installed price run and ticket printing, the service's message mode and the working folder
// of the test; all put back at its end. The printer key is the test's to set.

#include "server/dispatch/ship_dock_run.h"
#include "server/dispatch/ship_dock_services.h"
#include "server/exchange/transfer_calls.h"

#include "dictionary/engine/screen_engine.h"
#include "pricing/contracts/dm_additions.h"
#include "reports/runs/report_runs.h"
#include "foundation/config/ini_config.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"

#include "tests/support/db_env.h"

#include <QDir>

#include <memory>

class TDemo_Ticket_Run {
public:
    explicit TDemo_Ticket_Run(TDb_Env& env)
    {
        Free_Dm_additions();
        Reset_Code_Table_Caches();
        Forget_Ticket_Run_Failures();
        Value_Err_Msg_Mode = 1;
        In_Service_Mode = true;
        env.Exec_Raw(Demo_Sql());
        Put_INI(QStringLiteral("General"), QStringLiteral("Rep_Dir"), QStringLiteral(QV_SOURCE_DIR "/demo/reports"));
        QDir::setCurrent(env.Dir());
        engine_ = std::make_unique<TFrmManagScreen>();
    }
    ~TDemo_Ticket_Run()
    {
        Set_Calc_Ship_Dock_Hook({});
        Set_Calc_Supp_Dock_Cost({});
        Set_Print_Ship_Dock_Hook({});
        engine_.reset();
        Free_Rep_Connections();
        Free_Dm_additions();
        Reset_Code_Table_Caches();
        Forget_Ticket_Run_Failures();
        Value_Err_Msg_Mode = 0;
        In_Service_Mode = false;
        QDir::setCurrent(cwd_);
    }
    TDemo_Ticket_Run(const TDemo_Ticket_Run&) = delete;
    TDemo_Ticket_Run& operator=(const TDemo_Ticket_Run&) = delete;

private:
    const QString cwd_ = QDir::currentPath();
    std::unique_ptr<TFrmManagScreen> engine_;
};
