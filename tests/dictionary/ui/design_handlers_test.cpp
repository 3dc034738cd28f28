/*
 * Replaces the designer's dialogs with recorders and checks what the design handlers pass to them
 * and take back. The fixture installs callbacks in the shared Design_Hooks() and points the
 * globals at its own data; a test then calls a handler directly and reads the noted senders, kinds
 * and counters. Grid settings travel from the Grd_ globals into the dialog's values and, for a
 * panel grid, back into the globals. Hooks and globals outlive a test, so TearDown has to undo
 * them.
 */
#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/ui/screen_layout.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The design handlers with recording dialogs: each run notes its sender and kind, and the grid
// dialog changes the grid settings (OK or Cancel as set).
class DesignHandlers : public ::testing::Test {
protected:
    void SetUp() override
    {
        Design_Hooks().Field_Dialog = [this](QWidget* sender) {
            field_senders.push_back(sender);
            return answer_ok;
        };
        // The values are changed before the answer is returned, so they differ after Cancel as
        // well as after OK.
        Design_Hooks().Grid_Dialog = [this](QWidget* sender, TGrid_Dialog_Values& v) {
            grid_senders.push_back(sender);
            grid_kinds.push_back(v.KindId);
            seen_height = v.Grd_Panel_Height;
            v.GRD_Color_Tbl = 3208;
            v.Grd_Color_Fld = u"STATUS"_s;
            v.Grd_Panel_Height = 35;
            return answer_ok;
        };
        Design_Hooks().Raise_Change = [this] { ++changes; };
        Design_Hooks().Raise_Grid_Changes = [this] { ++grid_changes; };
        Design_Hooks().Raise_Detailes_Changes = [this] { ++detail_changes; };
        auto object = std::make_unique<TTblObject>();
        object->Grd_KindId = 1301;
        objects.Add(u"7"_s, std::move(object));
        Tbl_Obj_List = &objects;
        Grd_Color_Tbl = 0;
        Grd_Color_Fld.clear();
        Grd_Panel_Height = 20;
    }
    void TearDown() override
    {
        // The hooks capture this fixture and Tbl_Obj_List points at its member, so both must be
        // dropped before the fixture is destroyed.
        Design_Hooks() = {};
        Tbl_Obj_List = nullptr;
        Grd_Color_Tbl = 0;
        Grd_Color_Fld.clear();
        Grd_Panel_Height = 0;
    }

    TCtrl_Handlers handlers;
    TTbl_Obj_List objects;
    bool answer_ok = true;
    std::vector<QWidget*> field_senders, grid_senders;
    std::vector<int> grid_kinds;
    int seen_height = -1;
    int changes = 0, grid_changes = 0, detail_changes = 0;
};

TEST_F(DesignHandlers, ALabelOpensTheFieldDialogAndOkWithChangesRaisesTheFlag)
{
    TLabel label;
    handlers.YYY(&label);
    ASSERT_EQ(field_senders.size(), 1u);
    EXPECT_EQ(field_senders[0], &label);
    EXPECT_TRUE(grid_senders.empty());
    EXPECT_EQ(changes, 1);
    answer_ok = false;
    handlers.YYY(&label);
    EXPECT_EQ(changes, 1);
}

TEST_F(DesignHandlers, ADataGridOpensTheGridDialogWithKindZeroAndReadsNothingBack)
{
    TDBGrid grid;
    handlers.DBGrid1CellClick(&grid);
    ASSERT_EQ(grid_senders.size(), 1u);
    EXPECT_EQ(grid_senders[0], &grid);
    EXPECT_EQ(grid_kinds[0], 0);
    // The dialog wrote 35 into its values; the global still at 20 shows that nothing was copied
    // back.
    EXPECT_EQ(Grd_Panel_Height, 20);
    // OK with changes: the designer's change flag is raised as for every dialog.
    EXPECT_EQ(changes, 1);
}

TEST_F(DesignHandlers, ThePanelGridRowTakesItsObjectsKindAndTheGlobalsComeBackAlsoAfterCancel)
{
    TPanel ctrl_grid;
    ctrl_grid.setObjectName(u"myctrlgrid_to_design"_s);
    auto* row = new TPanel(&ctrl_grid);
    // The tag is on the row, not on the clicked box inside it. It matches the key "7" of the
    // fixture's object, whose kind is 1301.
    Set_Tag(row, 7);
    auto* box = new TScrollBox(row);
    answer_ok = false;
    handlers.YYY(box);
    ASSERT_EQ(grid_kinds.size(), 1u);
    EXPECT_EQ(grid_kinds[0], 1301);
    EXPECT_EQ(seen_height, 20);
    EXPECT_EQ(Grd_Color_Tbl, 3208);
    EXPECT_EQ(Grd_Color_Fld, "STATUS");
    EXPECT_EQ(Grd_Panel_Height, 35);
    EXPECT_EQ(changes, 0);

    answer_ok = true;
    // Now the grid itself is the sender and carries the tag, so the kind must be found without a
    // row.
    Set_Tag(&ctrl_grid, 7);
    handlers.YYY(&ctrl_grid);
    EXPECT_EQ(grid_kinds[1], 1301);
    EXPECT_EQ(changes, 1);
}

TEST_F(DesignHandlers, DockOverRaisesTheFlagOfItsDesignAndTheLookupForwardsToTheClick)
{
    handlers.DesignScrollBoxDockOver_Grid(nullptr);
    handlers.DesignScrollBoxDockOver_Detailes(nullptr);
    handlers.DesignScrollBoxDockOver_Detailes(nullptr);
    EXPECT_EQ(grid_changes, 1);
    EXPECT_EQ(detail_changes, 2);

    handlers.Publish();
    QComboBox combo;
    // The combo must arrive as the sender of the field dialog, just as if it had been clicked
    // itself.
    handlers.MouseForDbLookup(&combo);
    ASSERT_EQ(field_senders.size(), 1u);
    EXPECT_EQ(field_senders[0], &combo);
}

}  // namespace
