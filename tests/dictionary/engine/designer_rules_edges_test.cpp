// The designer's store and snapping at their edges.
#include "dictionary/engine/designer_rules.h"

#include "dictionary/metadata/dm_tables.h"
#include "foundation/db/query.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Kinds 12 (grid) and 13 (details), fields 5 and 6 in each.
class DesignStoreEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        dict.Table({.id = 40, .type = "DB TABLE", .grid_kind = 12, .detail_kind = 13});
        dict.Fields({{.id = 5, .name = "ORDERS", .label = "Old"}, {.id = 6, .name = "NAME", .label = "Old"}});
    }
    // Reads the column back with a query of its own, so a test sees what reached the database and
    // not what TDM_TABLES may still hold.
    QVariant Fld(int kind, int field, const QString& column)
    {
        return Sql_Value("select " + column + " from ZUKNFLDDEF where KINDID = " + QString::number(kind)
                         + " and FIELDID = " + QString::number(field));
    }
    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
};

// The kinds come in the order 12, 13, 12, so the store has to go back to a kind it has already
// left without losing either edit.
TEST_F(DesignStoreEdges, ControlsOfTwoKindsInOneStoreAreBothStored)
{
    TDM_TABLES tables;
    Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 31},
                               {.Prefix = "VAL", .Kind = 13, .Field = 6, .Left = 32},
                               {.Prefix = "VAL", .Kind = 12, .Field = 6, .Left = 33}});
    EXPECT_EQ(Fld(12, 5, "DATALEFT").toInt(), 31);
    EXPECT_EQ(Fld(13, 6, "DATALEFT").toInt(), 32);
    EXPECT_EQ(Fld(12, 6, "DATALEFT").toInt(), 33);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
}

// An entry without a field is stored in the kind's own row, here CODELEFT of ZUKIND, and a failure
// there is thrown to the caller. The same TDM_TABLES is used again afterwards, because an edit
// left open by the failed post would spoil the next store.
TEST_F(DesignStoreEdges, AfterAFailedKindPostTheNextStoreWorks)
{
    env.Exec_Raw("create trigger no_kind before update on ZUKIND "
                 "begin select raise(abort, 'kind locked'); end;");
    TDM_TABLES tables;
    EXPECT_ANY_THROW(Save_Design_Infos(tables, {{.Prefix = "CVAL", .Kind = 12, .Left = 1}}));
    env.Exec_Raw("drop trigger no_kind;");
    EXPECT_NO_THROW(Save_Design_Infos(tables, {{.Prefix = "CVAL", .Kind = 12, .Left = 2},
                                               {.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 3}}));
    EXPECT_EQ(Sql_Value("select CODELEFT from ZUKIND where KINDID = 12").toInt(), 2);
    EXPECT_EQ(Fld(12, 5, "DATALEFT").toInt(), 3);
}

// Unlike a failed kind post, a failed field post does not throw: it leaves one message, and the
// call returns. The second store through the same tables must then succeed without adding another
// message.
TEST_F(DesignStoreEdges, AFailedFieldPostLeavesTheTableUsable)
{
    env.Exec_Raw("create trigger no_5 before update on ZUKNFLDDEF when new.FIELDID = 5 "
                 "begin select raise(abort, 'locked'); end;");
    TDM_TABLES tables;
    Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 40}});
    env.Exec_Raw("drop trigger no_5;");
    Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 41}});
    EXPECT_EQ(Fld(12, 5, "DATALEFT").toInt(), 41);
    EXPECT_EQ(messages.lines.size(), 1);
}

// Halves round to the even multiple: -12 / 8 is -1.5 and goes to -2, giving -16, while -20 / 8 is
// -2.5 and also goes to -2. In the same way 5 on a grid of 10 falls to 0 and 15 rises to 20. A
// step of 1 changes nothing, and a huge step must not overflow.
TEST(DesignSnapEdges, NegativeHalvesGoToTheEvenMultiple)
{
    EXPECT_EQ(Snap_To_Grid(-12, 8), -16);
    EXPECT_EQ(Snap_To_Grid(-4, 8), 0);
    EXPECT_EQ(Snap_To_Grid(-20, 8), -16);
    EXPECT_EQ(Snap_To_Grid(5, 10), 0);
    EXPECT_EQ(Snap_To_Grid(15, 10), 20);
    EXPECT_EQ(Snap_To_Grid(7, 1), 7);
    EXPECT_EQ(Snap_To_Grid(7, std::numeric_limits<int>::max()), 0);
}

// The INI texts a step can be read from.
TEST(DesignSnapEdges, IniStepTexts)
{
    struct Case {
        const char* text;
        int want;
    };
    // A text that is not a whole int gives 0, including "8.0", "8,0" and a number too large for an
    // int. A leading blank is accepted and a negative step is passed on as it is.
    for (const Case c : {Case{"8", 8}, Case{" 8", 8}, Case{"", 0}, Case{"x", 0}, Case{"8.0", 0}, Case{"8,0", 0},
                         Case{"-8", -8}, Case{"99999999999", 0}})
        EXPECT_EQ(Grid_Step_From_Ini(c.text), c.want) << c.text;
}
// The two change flags are independent. Details are entered from within the grid design, so
// Raise_Change marks the design that is active, and leaving details clears that flag while the
// grid's stays up and still drives the exit question.
TEST(DesignModelEdges, ChangeFlagsClearedOnlyByTheirDesign)
{
    TDesigner_Model m;
    m.Start("DB TABLE", "Select * From X");
    m.Enter_Grid_Design(false);
    m.Raise_Change();
    EXPECT_TRUE(m.Grid_changes);
    m.Enter_Details_Design();
    m.Raise_Change();
    EXPECT_TRUE(m.Detailes_Changes);
    m.Leave_Details_Design();
    EXPECT_FALSE(m.Detailes_Changes);
    EXPECT_TRUE(m.Grid_changes);
    EXPECT_EQ(m.Exit_Question(), "Changes Where Not Saved In Grid Design! Continue ?!");
    const TDesigner_Buttons b = m.Buttons();
    EXPECT_TRUE(b.Confirm_Grid_Enabled);
    EXPECT_FALSE(b.Confirm_Details_Visible);
    m.Leave_Grid_Design();
    EXPECT_TRUE(m.Exit_Question().isEmpty());
    // SQL TABLE details: confirm disabled, cancel the way back.
    m.Start("SQL TABLE", "");
    m.Enter_Grid_Design(false);
    m.Enter_Details_Design();
    EXPECT_FALSE(m.Buttons().Confirm_Details_Enabled);
    EXPECT_TRUE(m.Buttons().Cancel_Details_Visible);
    EXPECT_FALSE(m.Buttons().Design_Details_Enabled);
    EXPECT_FALSE(m.Buttons().Cancel_Grid_Enabled);
}

}  // namespace
