/*
 * Checks that the global pointers to the dictionary modules follow the objects owned by the main
 * form. They are set when the form creates its data modules, point to fresh objects after a
 * rebuild and are null once the form is gone. The form lives in an inner block so that its
 * destructor runs before the last checks.
 */
#include "server/host/dm_drx.h"
#include "server/host/module_factories.h"
#include "server/host/wolk_main.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "foundation/db/main_db_object.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

TEST(DictionaryModules, DataModulesCreateTheValuesModuleAndTheRebuildMakesItAnew)
{
    TDb_Env env;
    {
        TFrm_Wolk_Main main;
        main.Create_Data_Modules();
        ASSERT_NE(Dm_Values, nullptr);
        EXPECT_EQ(Dm_Values, main.Dm_Values_Owned.get());
        EXPECT_TRUE(Dm_Values->TblValues.Active());

        // The flag marks the old module. Comparing pointers would not do, as a new object may be
        // given the address of the freed one.
        Dm_Values->tbl_user = true;
        main.Recreate_Kind_And_Values();
        ASSERT_NE(Dm_Values, nullptr);
        EXPECT_FALSE(Dm_Values->tbl_user);
    }
    EXPECT_EQ(Dm_Values, nullptr);
    Reset_Module_Factories();
}

TEST(DictionaryModules, ConnectedDataModulesMakeTheScreenEngineAndARebuildStartsWithEmptyLists)
{
    TDb_Env env;
    {
        TFrm_Wolk_Main main;
        main.Create_Data_Modules();
        ASSERT_NE(FrmManagScreen, nullptr);
        EXPECT_EQ(FrmManagScreen, main.Dm_Drx_Owned->Screen_Engine.get());
        ASSERT_NE(Tbl_Sql_Info_List, nullptr);
        (*Tbl_Sql_Info_List)[{.table_id = 12, .user = 0}] = std::make_unique<TTbl_Sql_Info_Obj>();
        // With an entry in both lists, finding them empty after the rebuild proves that neither
        // was carried over.
        Tbl_Obj_List->Add("1", std::make_unique<TTblObject>());

        // The heartbeat frees the lost data module and builds it anew.
        main.Free_Dm_Drx();
        EXPECT_EQ(FrmManagScreen, nullptr);
        EXPECT_EQ(Tbl_Sql_Info_List, nullptr);
        EXPECT_EQ(Tbl_Obj_List, nullptr);
        main.Create_Data_Modules();
        ASSERT_NE(FrmManagScreen, nullptr);
        ASSERT_NE(Tbl_Sql_Info_List, nullptr);
        EXPECT_TRUE(Tbl_Sql_Info_List->empty());
        EXPECT_TRUE(Tbl_Obj_List->Is_Empty());
    }
    EXPECT_EQ(FrmManagScreen, nullptr);
    EXPECT_EQ(Tbl_Sql_Info_List, nullptr);
    Reset_Module_Factories();
}
