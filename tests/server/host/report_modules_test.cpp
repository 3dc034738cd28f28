/*
 * Follows the report manager through the main window's life: creating the data modules publishes
 * it, and freeing them or destroying the window clears it. The global pointer and Rep_Manage()
 * must agree at each stage.
 */
#include "server/host/dm_drx.h"
#include "server/host/module_factories.h"
#include "server/host/wolk_main.h"

#include "reports/manage/rep_manage.h"

#include "dictionary/runtime/report_hooks.h"
#include "foundation/db/query.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ReportModules, ConnectedDataModulesMakeTheReportManagerThatTheTableRuntimeOpens)
{
    TDb_Env env;
    // Installed before the window exists, so that creating the data modules can make the manager.
    Install_Rep_Manage_Hooks();
    {
        TFrm_Wolk_Main main;
        main.Create_Data_Modules();
        ASSERT_NE(frm_rep_Manage, nullptr);
        EXPECT_EQ(frm_rep_Manage, main.Dm_Drx_Owned->Report_Manager.get());
        auto* manager = qobject_cast<Tfrm_rep_Manage*>(frm_rep_Manage);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(Rep_Manage(), manager);
        EXPECT_TRUE(manager->Qry_ZUGROUPS.Active());

        // Without a window (the service) the opening is declined; the manager holds the query.
        TDRXQVQuery qry;
        EXPECT_TRUE(Run_Report_Manage(u"T"_s, 1101, &qry, nullptr));
        EXPECT_EQ(manager->Rep_Qry, &qry);

        // The rebuilt data module makes a new one.
        main.Free_Dm_Drx();
        EXPECT_EQ(frm_rep_Manage, nullptr);
        EXPECT_EQ(Rep_Manage(), nullptr);
        main.Create_Data_Modules();
        EXPECT_NE(Rep_Manage(), nullptr);
    }
    // The inner scope has ended, so the window's destructor has already run.
    EXPECT_EQ(frm_rep_Manage, nullptr);
    EXPECT_EQ(Rep_Manage(), nullptr);
    // Factories and hook are process-wide and would otherwise carry over into later tests.
    Reset_Module_Factories();
    Set_Report_Manage_Hook(nullptr);
}
