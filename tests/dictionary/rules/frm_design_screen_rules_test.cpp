/*
 * Checks the rules of a screen designer apart from its form: snapping controls to a grid, mapping
 * a control's prefix to dictionary columns, and the buttons and exit question of the designer
 * model. The model is driven in order: Start sets the table type and SQL, then grid design is
 * entered and details design on top of it. Save_Design_Infos brings the mapping to the database,
 * writing each control to the ZUKNFLDDEF or ZUKIND row that its prefix selects. The store tests
 * read the rows back by SQL and use SQLite triggers to make chosen updates fail.
 */
#include "dictionary/rules/frm_design_screen_rules.h"

#include "dictionary/metadata/dm_tables.h"
#include "foundation/db/query.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DesignerGriding, StepEightSnapsLeftsWithHalvesToEvenAndKeepsSizes)
{
    // Halves go to the even multiple: 12 / 8 is 1.5 and becomes 2, giving 16, while 20 / 8 is 2.5
    // and also becomes 2. In the same way 4 gives 0, 36 gives 32 and 44 gives 48. Only 27 is no
    // half: 3.375 becomes 3, giving 24.
    const std::vector<int> lefts = {12, 20, 4, 27, 36, 44};
    const std::vector<int> want = {16, 16, 0, 24, 32, 48};
    std::vector<TDesign_Bounds> ctrls;
    // The tops differ from the lefts and mostly lie off the multiples of 8, so applying the step
    // for lefts to them would be noticed.
    for (int left : lefts) ctrls.push_back({.Left = left, .Top = left + 1, .Width = 33, .Height = 17});
    Griding(ctrls, 8, 1);
    for (size_t i = 0; i < ctrls.size(); ++i) {
        EXPECT_EQ(ctrls[i].Left, want[i]) << "left " << lefts[i];
        EXPECT_EQ(ctrls[i].Top, lefts[i] + 1);
        EXPECT_EQ(ctrls[i].Width, 33);
        EXPECT_EQ(ctrls[i].Height, 17);
    }
}

TEST(DesignerGriding, AStepBelowOneMovesNothing)
{
    std::vector<TDesign_Bounds> ctrls = {{.Left = 13, .Top = 27, .Width = 5, .Height = 6}};
    // Zero cannot be divided by, and a negative step has no meaning as a distance, so both leave
    // the position as it is. Used as 4, the second step would have moved the top from 27 to 28.
    Griding(ctrls, 0, -4);
    EXPECT_EQ(ctrls[0].Left, 13);
    EXPECT_EQ(ctrls[0].Top, 27);
    // A text that is no number gives 0, which Griding takes as no snapping, so a missing INI entry
    // simply turns the grid off.
    EXPECT_EQ(Grid_Step_From_Ini(""), 0);
    EXPECT_EQ(Grid_Step_From_Ini("eight"), 0);
    EXPECT_EQ(Grid_Step_From_Ini(" 8"), 8);
}

TEST(DesignerNames, PrefixesWriteTheirColumnsAndTheKindPrefixesCompareAsWritten)
{
    struct Case {
        const char* prefix;
        TDesign_Table table;
        const char* left;
        const char* font;
        const char* label;
        // Set when the label column is written even for an empty caption. Without it, an empty
        // caption leaves the stored label alone.
        bool always;
        // Set when the prefix also stores the reading direction in HEBREW_ENABLED.
        bool hebrew;
    };
    // Lower case val still maps to its columns, while cval finds no table, so the two groups
    // compare differently. The font columns follow no common pattern, LABELCFONT against
    // SELECTCLABELFONT, and cannot be built from the prefix. Prefixes of the kind table have no
    // label column, and unknown ones give empty names throughout.
    const Case cases[] = {
        {"VAL", TDesign_Table::Field_Def, "DATALEFT", "DATACFONT", "FIELDDISPLAYLABEL", false, true},
        {"val", TDesign_Table::Field_Def, "DATALEFT", "DATACFONT", "FIELDDISPLAYLABEL", false, true},
        {"BTN", TDesign_Table::Field_Def, "DATALEFT", "DATACFONT", "FIELDDISPLAYLABEL", false, false},
        {"PN_TBL", TDesign_Table::Field_Def, "DATALEFT", "DATACFONT", "FIELDDISPLAYLABEL", false, false},
        {"SVAL", TDesign_Table::Field_Def, "SELECTLEFT", "SELECTCFONT", "SELECTFIELDDISPLAYLABEL", false, false},
        {"LB", TDesign_Table::Field_Def, "LABELLEFT", "LABELCFONT", "FIELDDISPLAYLABEL", true, false},
        {"SLB", TDesign_Table::Field_Def, "SELECTLABELLEFT", "SELECTCLABELFONT", "SELECTFIELDDISPLAYLABEL", true,
         false},
        {"CVAL", TDesign_Table::Kind, "CODELEFT", "CODECFONT", "", false, false},
        {"CLB", TDesign_Table::Kind, "CODELABELLEFT", "CODECLABELFONT", "", false, false},
        {"DVAL", TDesign_Table::Kind, "DESCRIPTIONLEFT", "DESCRIPTIONCFONT", "", false, true},
        {"DLB", TDesign_Table::Kind, "DESCLABELLEFT", "DESCRIPTIONCLABELFONT", "", false, false},
        {"cval", TDesign_Table::None, "", "", "", false, false},
        {"DBSELECT", TDesign_Table::None, "", "", "", false, false},
        {"SELECT", TDesign_Table::None, "", "", "", false, false},
    };
    for (const Case& c : cases) {
        const TDesign_Columns cols = Design_Columns_Of(c.prefix);
        EXPECT_EQ(cols.Table, c.table) << c.prefix;
        EXPECT_EQ(cols.Left, c.left) << c.prefix;
        EXPECT_EQ(cols.Font, c.font) << c.prefix;
        EXPECT_EQ(cols.Label, c.label) << c.prefix;
        EXPECT_EQ(cols.Label_Always, c.always) << c.prefix;
        EXPECT_EQ(cols.Hebrew, c.hebrew) << c.prefix;
    }
}

TEST(DesignerNames, ReadingDirectionCodesAndReportButtonCaptions)
{
    // A direction inherited from the parent is stored as one blank, which is not the same as an
    // empty text.
    EXPECT_EQ(Hebrew_Enabled_Code(TDesign_Direction::Parent), " ");
    EXPECT_EQ(Hebrew_Enabled_Code(TDesign_Direction::Left_To_Right), "F");
    EXPECT_EQ(Hebrew_Enabled_Code(TDesign_Direction::Right_To_Left), "T");
    // The leading "X " is dropped with 2 as second argument and kept with 0. A caption without
    // that mark stays whole even with 2, so Orders does not lose its first two letters.
    EXPECT_EQ(Stored_Button_Caption("X Orders", 2), "Orders");
    EXPECT_EQ(Stored_Button_Caption("X Orders", 0), "X Orders");
    EXPECT_EQ(Stored_Button_Caption("Orders", 2), "Orders");
}

TEST(DesignerModel, AGridSqlOfSixCharactersStartsTheGridDesignAndClosesAfterConfirm)
{
    TDesigner_Model m;
    // Eight characters are enough to count as a grid SQL. The model then opens in grid design and
    // uses this text instead of building a select from the table name.
    m.Start("db table", "Select 1");
    EXPECT_TRUE(m.Starts_Grid_Design_At_Show());
    EXPECT_EQ(m.Grid_Design_Sql("CUSTOMERS"), "Select 1");
    m.Enter_Grid_Design(false);
    TDesigner_Buttons b = m.Buttons();
    // While the grid is being designed, the button that starts it is off, and the ways onward and
    // out are on: details, confirm and cancel.
    EXPECT_FALSE(b.Design_Enabled);
    EXPECT_TRUE(b.Design_Details_Enabled && b.Confirm_Grid_Enabled && b.Cancel_Grid_Enabled);
    EXPECT_EQ(b.Drag_Resize_Caption, "Drag Mode");
    // A designer opened straight into grid design has nothing to return to, so confirming ends it.
    // The model below, started with a short SQL, stays open.
    EXPECT_TRUE(m.Closes_After_Grid_Confirm());
    m.Toggle_Drag_Mode();
    EXPECT_EQ(m.Buttons().Drag_Resize_Caption, "Resize Mode");

    TDesigner_Model short_sql;
    // Five characters are too few, so the text is ignored and a DB TABLE falls back to selecting
    // everything from the named table.
    short_sql.Start("DB TABLE", "12345");
    EXPECT_FALSE(short_sql.Starts_Grid_Design_At_Show());
    EXPECT_EQ(short_sql.Grid_Design_Sql("CUSTOMERS"), "Select * From CUSTOMERS");
    EXPECT_FALSE(short_sql.Closes_After_Grid_Confirm());
    EXPECT_FALSE(short_sql.Buttons().Drag_Resize_Enabled);
    EXPECT_TRUE(short_sql.Buttons().Design_Enabled);
    // Starting again replaces the earlier type. An SQL TABLE has no table to fall back on, so a
    // short SQL leaves it with an empty query.
    short_sql.Start("SQL TABLE", "12345");
    EXPECT_EQ(short_sql.Grid_Design_Sql("X"), "");
}

TEST(DesignerModel, StartButtonsFollowTheTableType)
{
    struct Case {
        const char* type;
        bool design, values;
    };
    // SQL TABLE and BATCH offer both designs, DB TABLE lacks the values design and TRAN TABLE has
    // nothing else. An unknown type enables neither button instead of failing.
    const Case cases[] = {{"DB TABLE", true, false},
                          {"SQL TABLE", true, true},
                          {"BATCH", true, true},
                          {"TRAN TABLE", false, true},
                          {"OTHER", false, false}};
    for (const Case& c : cases) {
        TDesigner_Model m;
        m.Start(c.type, "");
        EXPECT_EQ(m.Buttons().Design_Enabled, c.design) << c.type;
        EXPECT_EQ(m.Buttons().Design_Values_Enabled, c.values) << c.type;
    }
}

TEST(DesignerModel, DetailsConfirmOnlyForDbTablesAndValuesAndExitAsksForPendingChanges)
{
    TDesigner_Model m;
    m.Start("SQL TABLE", "");
    m.Enter_Grid_Design(false);
    m.Enter_Details_Design();
    TDesigner_Buttons b = m.Buttons();
    EXPECT_TRUE(b.Confirm_Details_Visible && b.Cancel_Details_Visible);
    // For an SQL TABLE the confirm button is shown but stays disabled, so cancel is the way out of
    // the details.
    EXPECT_FALSE(b.Confirm_Details_Enabled);
    // The grid buttons are off while details are open, which keeps the grid design from being
    // closed underneath them.
    EXPECT_FALSE(b.Design_Details_Enabled || b.Confirm_Grid_Enabled || b.Cancel_Grid_Enabled);
    EXPECT_EQ(m.Exit_Question(), "");
    // Raise_Change takes no argument: it marks the design that is open at the moment, here the
    // details. After Leave_Details_Design the same call marks the grid.
    m.Raise_Change();
    EXPECT_TRUE(m.Detailes_Changes);
    EXPECT_EQ(m.Exit_Question(), "Changes Where Not Saved In Detaile Design! Continue ?!");
    m.Leave_Details_Design();
    EXPECT_FALSE(m.Detailes_Changes);
    m.Raise_Change();
    EXPECT_EQ(m.Exit_Question(), "Changes Where Not Saved In Grid Design! Continue ?!");
    // Set by hand, because leaving the details has just cleared it. The grid flag is still up from
    // the last Raise_Change, so the question now names both designs.
    m.Detailes_Changes = true;
    EXPECT_EQ(m.Exit_Question(), "Changes Where Not Saved In Grid and Detaile Design! Continue ?!");

    m.Start("DB TABLE", "");
    m.Enter_Details_Design();
    EXPECT_TRUE(m.Buttons().Confirm_Details_Enabled);
    m.Start("TRAN TABLE", "");
    // Entered with true, the details of a TRAN TABLE can be confirmed, although the SQL TABLE
    // entered with false above could not be.
    m.Enter_Grid_Design(true);
    m.Enter_Details_Design();
    EXPECT_TRUE(m.Buttons().Confirm_Details_Enabled);
}

// Kind 12 with fields 5 (ORDERS) and 6 (NAME), whose FIELDDISPLAYLABEL starts as "Old".
class DesignStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kind 12 serves as both grid and detail kind, so each field has a single row to check.
        dict.Table({.id = 40, .type = "DB TABLE", .grid_kind = 12, .detail_kind = 12});
        dict.Fields({{.id = 5, .name = "ORDERS", .label = "Old"}, {.id = 6, .name = "NAME", .label = "Old"}});
    }

    // Reads by SQL rather than through TDM_TABLES, so the checks see what was posted and not what
    // a table object still holds in its buffer.
    QVariant Fld(int field, const QString& column)
    {
        return Sql_Value("select " + column +
                         " from ZUKNFLDDEF where KINDID = 12 and FIELDID = " + QString::number(field));
    }
    QVariant Kind(const QString& column) { return Sql_Value("select " + column + " from ZUKIND where KINDID = 12"); }

    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
};

TEST_F(DesignStore, EachPrefixWritesItsColumns)
{
    TDM_TABLES tables;
    // Every number is different, so two swapped columns cannot cancel each other out.
    const TCtrl_Design_Info btn{.Prefix = "BTN", .Kind = 12, .Field = 5, .Top = 11, .Left = 22, .Width = 33,
                                .Height = 44, .Font = 3, .Label = "Orders"};
    Save_Design_Infos(tables, {btn});
    EXPECT_EQ(Fld(5, "DATATOP").toInt(), 11);
    EXPECT_EQ(Fld(5, "DATALEFT").toInt(), 22);
    EXPECT_EQ(Fld(5, "DATAWIDTH").toInt(), 33);
    EXPECT_EQ(Fld(5, "DATAHEIGHT").toInt(), 44);
    EXPECT_EQ(Fld(5, "DATACFONT").toInt(), 3);
    EXPECT_EQ(Fld(5, "FIELDDISPLAYLABEL").toString(), "Orders");
    // The sibling field in the same kind keeps its label, so the post went to the addressed row
    // only.
    EXPECT_EQ(Fld(6, "FIELDDISPLAYLABEL").toString(), "Old");

    // Two controls share the row of field 6 and four share the row of kind 12, so each post must
    // keep the columns written by the ones before. Order counts too: SVAL puts Sel into
    // SELECTFIELDDISPLAYLABEL, and SLB, which has no caption, then empties it.
    Save_Design_Infos(tables, {
        {.Prefix = "SVAL", .Kind = 12, .Field = 6, .Left = 7, .Font = 2, .Label = "Sel"},
        {.Prefix = "SLB", .Kind = 12, .Field = 6, .Left = 8, .Font = 1},
        {.Prefix = "CVAL", .Kind = 12, .Left = 9, .Font = 4},
        {.Prefix = "CLB", .Kind = 12, .Left = 10},
        {.Prefix = "DVAL", .Kind = 12, .Left = 11, .Direction = TDesign_Direction::Right_To_Left},
        {.Prefix = "DLB", .Kind = 12, .Left = 12, .Font = 5},
    });
    EXPECT_EQ(Fld(6, "SELECTLEFT").toInt(), 7);
    EXPECT_EQ(Fld(6, "SELECTCFONT").toInt(), 2);
    EXPECT_EQ(Fld(6, "SELECTLABELLEFT").toInt(), 8);
    EXPECT_EQ(Fld(6, "SELECTCLABELFONT").toInt(), 1);
    EXPECT_EQ(Fld(6, "SELECTFIELDDISPLAYLABEL").toString(), "");  // a label writes also when empty
    EXPECT_EQ(Kind("CODELEFT").toInt(), 9);
    EXPECT_EQ(Kind("CODECFONT").toInt(), 4);
    EXPECT_EQ(Kind("CODELABELLEFT").toInt(), 10);
    EXPECT_EQ(Kind("DESCRIPTIONLEFT").toInt(), 11);
    EXPECT_EQ(Kind("HEBREW_ENABLED").toString(), "T");
    EXPECT_EQ(Kind("DESCLABELLEFT").toInt(), 12);
    EXPECT_EQ(Kind("DESCRIPTIONCLABELFONT").toInt(), 5);
    // A filter left on TBLKIND would hide the other kinds from whoever uses the table next.
    EXPECT_FALSE(tables.TBLKIND.Filtered());
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
}

TEST_F(DesignStore, ValueLabelsAndReadingDirections)
{
    TDM_TABLES tables;
    struct Case {
        TDesign_Direction direction;
        const char* want;
    };
    // Each round overwrites the result of the one before. Parent comes last and has to replace F
    // with a blank, so it is a value to store and not a reason to skip the column.
    for (const Case c : {Case{TDesign_Direction::Right_To_Left, "T"}, Case{TDesign_Direction::Left_To_Right, "F"},
                         Case{TDesign_Direction::Parent, " "}}) {
        Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 6, .Direction = c.direction}});
        EXPECT_EQ(Fld(6, "HEBREW_ENABLED").toString(), c.want);
    }
    EXPECT_EQ(Fld(6, "FIELDDISPLAYLABEL").toString(), "Old");  // a value without caption leaves it
    // VAL and LB share this column, but LB writes its label always, so an empty caption erases Old
    // where VAL had left it in place.
    Save_Design_Infos(tables, {{.Prefix = "LB", .Kind = 12, .Field = 6, .Label = ""}});
    EXPECT_EQ(Fld(6, "FIELDDISPLAYLABEL").toString(), "");
}

TEST_F(DesignStore, AFailingPostIsReportedAndTheNextControlIsStored)
{
    // The trigger aborts updates of field 5 alone, which lets the same store fail on one control
    // and succeed on another.
    env.Exec_Raw("create trigger no_5 before update on ZUKNFLDDEF when new.FIELDID = 5 "
                 "begin select raise(abort, 'field 5 is locked'); end;");
    TDM_TABLES tables;
    // A control that fails, one whose prefix maps to no table and one that is fine. The single
    // message expected below shows that the unknown prefix is passed over in silence.
    Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 40},
                               {.Prefix = "DBSELECT", .Kind = 12, .Field = 6, .Left = 41},
                               {.Prefix = "VAL", .Kind = 12, .Field = 6, .Left = 42}});
    // Fatal because lines[0] is read next.
    ASSERT_EQ(messages.lines.size(), 1);
    EXPECT_TRUE(messages.lines[0].startsWith("not Post or filter:")) << messages.lines[0].toStdString();
    EXPECT_TRUE(messages.lines[0].contains("field 5 is locked"));
    EXPECT_NE(Fld(5, "DATALEFT").toInt(), 40);
    EXPECT_EQ(Fld(6, "DATALEFT").toInt(), 42);
}

TEST_F(DesignStore, AFailingKindPostEndsTheStoreAndKeepsTheRowsBefore)
{
    env.Exec_Raw("create trigger no_kind before update on ZUKIND "
                 "begin select raise(abort, 'kind locked'); end;");
    TDM_TABLES tables;
    // Unlike a failed field post, a failed kind post is not turned into a message: the exception
    // leaves Save_Design_Infos. The first control is already stored and is not rolled back, and
    // the third is never reached.
    EXPECT_ANY_THROW(Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 40},
                                                {.Prefix = "CVAL", .Kind = 12, .Left = 1},
                                                {.Prefix = "VAL", .Kind = 12, .Field = 6, .Left = 42}}));
    EXPECT_EQ(Fld(5, "DATALEFT").toInt(), 40);
    EXPECT_NE(Fld(6, "DATALEFT").toInt(), 42);
    // The filter has to be released on the way out of the exception as well.
    EXPECT_FALSE(tables.TBLKIND.Filtered());
}

// The designer's store and snapping at their edges.

// Kinds 12 (grid) and 13 (details), fields 5 and 6 in each.
class DesignStoreEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two kinds this time, so the same field id exists in two rows and a row is only found by
        // kind and field together.
        dict.Table({.id = 40, .type = "DB TABLE", .grid_kind = 12, .detail_kind = 13});
        dict.Fields({{.id = 5, .name = "ORDERS", .label = "Old"}, {.id = 6, .name = "NAME", .label = "Old"}});
    }
    QVariant Fld(int kind, int field, const QString& column)
    {
        return Sql_Value("select " + column + " from ZUKNFLDDEF where KINDID = " + QString::number(kind) +
                         " and FIELDID = " + QString::number(field));
    }
    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
};

TEST_F(DesignStoreEdges, ControlsOfTwoKindsInOneStoreAreBothStored)
{
    TDM_TABLES tables;
    // The store goes from kind 12 to 13 and back. Field 6 is written in both, so staying on the
    // earlier kind would put 32 or 33 into the wrong row.
    Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 31},
                               {.Prefix = "VAL", .Kind = 13, .Field = 6, .Left = 32},
                               {.Prefix = "VAL", .Kind = 12, .Field = 6, .Left = 33}});
    EXPECT_EQ(Fld(12, 5, "DATALEFT").toInt(), 31);
    EXPECT_EQ(Fld(13, 6, "DATALEFT").toInt(), 32);
    EXPECT_EQ(Fld(12, 6, "DATALEFT").toInt(), 33);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
}

TEST_F(DesignStoreEdges, AfterAFailedKindPostTheNextStoreWorks)
{
    env.Exec_Raw("create trigger no_kind before update on ZUKIND "
                 "begin select raise(abort, 'kind locked'); end;");
    TDM_TABLES tables;
    EXPECT_ANY_THROW(Save_Design_Infos(tables, {{.Prefix = "CVAL", .Kind = 12, .Left = 1}}));
    env.Exec_Raw("drop trigger no_kind;");
    // The same tables object is used again, so an edit or a filter left over from the failed store
    // would spoil this one. It writes a kind row and a field row to cover both tables.
    EXPECT_NO_THROW(Save_Design_Infos(tables, {{.Prefix = "CVAL", .Kind = 12, .Left = 2},
                                               {.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 3}}));
    EXPECT_EQ(Sql_Value("select CODELEFT from ZUKIND where KINDID = 12").toInt(), 2);
    EXPECT_EQ(Fld(12, 5, "DATALEFT").toInt(), 3);
}

TEST_F(DesignStoreEdges, AFailedFieldPostLeavesTheTableUsable)
{
    env.Exec_Raw("create trigger no_5 before update on ZUKNFLDDEF when new.FIELDID = 5 "
                 "begin select raise(abort, 'locked'); end;");
    TDM_TABLES tables;
    Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 40}});
    env.Exec_Raw("drop trigger no_5;");
    // Repeats the store on the same object once the trigger is gone. The message count stays at 1,
    // which belongs to the first attempt.
    Save_Design_Infos(tables, {{.Prefix = "VAL", .Kind = 12, .Field = 5, .Left = 41}});
    EXPECT_EQ(Fld(12, 5, "DATALEFT").toInt(), 41);
    EXPECT_EQ(messages.lines.size(), 1);
}

TEST(DesignSnapEdges, NegativeHalvesGoToTheEvenMultiple)
{
    // The rule for halves mirrors around zero: -12 / 8 is -1.5 and goes to -2, giving -16, and -20
    // / 8 is -2.5 and goes to -2 as well. Rounding halves away from zero would give -24 for the
    // latter.
    EXPECT_EQ(Snap_To_Grid(-12, 8), -16);
    EXPECT_EQ(Snap_To_Grid(-4, 8), 0);
    EXPECT_EQ(Snap_To_Grid(-20, 8), -16);
    EXPECT_EQ(Snap_To_Grid(5, 10), 0);
    EXPECT_EQ(Snap_To_Grid(15, 10), 20);
    EXPECT_EQ(Snap_To_Grid(7, 1), 7);
    // With the largest int as step the quotient is nearly 0, so the result is 0 and no multiple
    // beyond the int range is formed.
    EXPECT_EQ(Snap_To_Grid(7, std::numeric_limits<int>::max()), 0);
}

// The INI texts a step can be read from.
TEST(DesignSnapEdges, IniStepTexts)
{
    struct Case {
        const char* text;
        int want;
    };
    // The whole text must be an integer: "8.0" and "8,0" give 0 and not 8, and a number too large
    // for an int gives 0 too. A negative step is passed on as read, since Griding itself ignores
    // steps below one.
    for (const Case c : {Case{"8", 8}, Case{" 8", 8}, Case{"", 0}, Case{"x", 0}, Case{"8.0", 0}, Case{"8,0", 0},
                         Case{"-8", -8}, Case{"99999999999", 0}})
        EXPECT_EQ(Grid_Step_From_Ini(c.text), c.want) << c.text;
}
TEST(DesignModelEdges, ChangeFlagsClearedOnlyByTheirDesign)
{
    TDesigner_Model m;
    m.Start("DB TABLE", "Select * From X");
    m.Enter_Grid_Design(false);
    m.Raise_Change();
    EXPECT_TRUE(m.Grid_changes);
    m.Enter_Details_Design();
    // This second change belongs to the details, so now both flags are up and each must be cleared
    // by its own leave call.
    m.Raise_Change();
    EXPECT_TRUE(m.Detailes_Changes);
    m.Leave_Details_Design();
    EXPECT_FALSE(m.Detailes_Changes);
    EXPECT_TRUE(m.Grid_changes);
    EXPECT_EQ(m.Exit_Question(), "Changes Where Not Saved In Grid Design! Continue ?!");
    const TDesigner_Buttons b = m.Buttons();
    // Leaving the details returns to the grid design, which is still open with its change pending,
    // so its confirm button has to come back.
    EXPECT_TRUE(b.Confirm_Grid_Enabled);
    EXPECT_FALSE(b.Confirm_Details_Visible);
    // Leaving the grid drops the last pending change, and an empty question means that the
    // designer can close without asking.
    m.Leave_Grid_Design();
    EXPECT_TRUE(m.Exit_Question().isEmpty());
    // SQL TABLE details: confirm disabled, cancel the way back.
    m.Start("SQL TABLE", "");
    m.Enter_Grid_Design(false);
    m.Enter_Details_Design();
    EXPECT_FALSE(m.Buttons().Confirm_Details_Enabled);
    EXPECT_TRUE(m.Buttons().Cancel_Details_Visible);
    EXPECT_FALSE(m.Buttons().Design_Details_Enabled);
    // Both ways out of the grid level stay blocked until the details are left.
    EXPECT_FALSE(m.Buttons().Cancel_Grid_Enabled);
}

}  // namespace
