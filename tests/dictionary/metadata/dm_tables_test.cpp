/*
 * Tests the TDM_TABLES data module, which holds table definitions, kinds and their fields,
 * together with the free functions that read a definition or build a code table's grid. The
 * fixture describes code tables 50 and 60 and the kinds 501 and 502; the derived fixture adds the
 * fonts, sizes and colours of a grid layout to be saved. In the module TblKnFldDef follows the
 * current row of TBLKIND, and the delete handlers and field tests rely on that link. The save
 * tests read the result back with SQL, and also check that no filter or open edit is left on the
 * module's data sets.
 */
#include "dictionary/metadata/dm_tables.h"

#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/field_types.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// An empty result also comes back as 0, since that is what QVariant::toInt gives for a value it
// cannot convert. An expected 0 therefore does not prove that a row exists.
int Int_Value(const QString& sql)
{
    return Sql_Value(sql).toInt();
}

// Code table 50 with grid kind 501 (MIX at column 3, PLANT at column 5 naming code table 60)
// and detail kind 502, whose one field also sits at column 3.
class DmTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This is a global and would otherwise carry over whatever an earlier test had set.
        Value_Err_Msg_Mode = 0;
        // The names that FieldTYPE looks up for the two field types used here.
        env.Exec_Raw("insert into ZUTYPES (TYPEID, TYPE) values (4, 'Text'), (7, 'Code');");
        dict.Table({.id = 60, .description = "Plants"}).Line(3, "North");
        dict.Table({.id = 50, .description = "Mixes", .grid_kind = 501, .detail_kind = 502});
        // The two fields lie side by side in the packed data: MIX takes positions 1 to 6, PLANT 7
        // to 9.
        dict.Kind(501).Fields({
            {.id = 1, .name = "MIX", .type = Field_Type::Text, .from = 1, .size = 6, .gridp = 3},
            {.id = 2, .name = "PLANT", .type = Field_Type::Code_Table, .from = 7, .size = 3, .select_id = 60,
             .gridp = 5, .select_size = 30},
        });
        // Sits at the same grid column as MIX on purpose, so that a save which looks for the
        // column but not for the kind would change this field too.
        dict.Kind(502).Field({.id = 1, .name = "OTHER", .type = Field_Type::Text, .from = 1, .size = 6, .gridp = 3});
    }

    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
};

TEST_F(DmTables, CreateOpensEveryDataSetAndTheDestructorClearsTheGlobal)
{
    auto module = std::make_unique<TDM_TABLES>();
    // Finds the data sets through the Qt object tree, so a query that the module does not own
    // would be missing from the count.
    const auto data_sets = module->findChildren<TDRXQVQuery*>();
    EXPECT_EQ(data_sets.size(), 9);
    for (const TDRXQVQuery* q : data_sets) EXPECT_TRUE(q->Active()) << q->Name.toStdString();
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
    EXPECT_EQ(module->TblOBJECTTYPEs.FieldCount(), 2);
    EXPECT_EQ(module->QryTbldef.FieldByName("TABLEID").AsInteger(), 50);

    // The test sets the global itself and then destroys the module, which must clear it so that no
    // pointer to a dead module remains.
    DM_TABLES = module.get();
    module.reset();
    EXPECT_EQ(DM_TABLES, nullptr);
}

TEST_F(DmTables, FieldDefinitionsFollowTheKindAndLookUpTheirNames)
{
    TDM_TABLES module;
    // Moving in TBLKIND is enough: the field definitions are never reopened here, yet must change
    // from the two fields of 501 to the one of 502.
    module.TBLKIND.First();
    ASSERT_EQ(module.TBLKIND.FieldByName("KINDID").AsInteger(), 501);
    ASSERT_EQ(module.TblKnFldDef.RecordCount(), 2);
    ASSERT_TRUE(module.TblKnFldDef.Locate("FIELDNAME", {"PLANT"}));
    EXPECT_EQ(module.TblKnFldDef.FieldByName("FieldTYPE").AsString(), "Code");
    EXPECT_EQ(module.TblKnFldDef.FieldByName("SelectTable").AsString(), "Plants");
    ASSERT_TRUE(module.TblKnFldDef.Locate("FIELDNAME", {"MIX"}));
    EXPECT_EQ(module.TblKnFldDef.FieldByName("FieldTYPE").AsString(), "Text");
    // MIX names no code table, so its lookup is null, whereas PLANT finds the description of table
    // 60.
    EXPECT_TRUE(module.TblKnFldDef.FieldByName("SelectTable").IsNull());

    module.TBLKIND.Next();
    ASSERT_EQ(module.TBLKIND.FieldByName("KINDID").AsInteger(), 502);
    ASSERT_EQ(module.TblKnFldDef.RecordCount(), 1);
    EXPECT_EQ(module.TblKnFldDef.FieldByName("FIELDNAME").AsString(), "OTHER");

    // A new kind has no fields yet.
    module.TBLKIND.Append();
    // While the appended kind has no id yet, the fields of the kind shown before must not remain
    // in view.
    EXPECT_EQ(module.TblKnFldDef.RecordCount(), 0);
    module.TBLKIND.Cancel();
}

TEST_F(DmTables, DefinitionLookupsReadTheirColumn)
{
    // The type is stored with two trailing blanks and must come back without them.
    dict.Table({.id = 80, .type = "DB TABLE  ", .grid_kind = 0, .detail_kind = 0});
    Exec_Sql("update ZUTBLDEF set INPUT_TYPE_ID_G = NULL where TABLEID = 80");
    struct Case {
        int table;
        QString type;
        int grid;
    };
    // A grid kind that is null (table 80) and a definition that does not exist (table 99) both
    // read as 0, and the missing one has an empty type.
    const Case cases[] = {
        {.table = 50, .type = "TRAN TABLE", .grid = 501},
        {.table = 80, .type = "DB TABLE", .grid = 0},
        {.table = 99, .type = "", .grid = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Get_Tbl_Type(c.table), c.type);
        EXPECT_EQ(Get_Tbl_Grid_Kind(c.table), c.grid);
    }
    EXPECT_EQ(Get_Tbl_Detail_Kind(50), 502);
    // A stored detail kind of 0 is an answer like any other; it is null or a missing row that
    // raises an error.
    EXPECT_EQ(Get_Tbl_Detail_Kind(80), 0);
}

TEST_F(DmTables, DetailKindOfAMissingDefinitionOrAnUnsetValueRaises)
{
    dict.Table({.id = 80});
    Exec_Sql("update ZUTBLDEF set INPUT_TYPE_ID_D = NULL where TABLEID = 80");
    // Table 80 has a definition whose detail kind is null, and table 99 has no definition. The
    // error must name the table number in both cases.
    for (int table : {80, 99}) {
        SCOPED_TRACE(table);
        try {
            Get_Tbl_Detail_Kind(table);
            // Reached only when the call returns, which makes a missing exception a failure.
            ADD_FAILURE() << "no error";
        } catch (const EDrxError& e) {
            EXPECT_TRUE(e.Message().contains(QString::number(table))) << e.Message().toStdString();
        }
    }
}

// Adds a complete set of layout values to the tables and kinds of DmTables. Each test may alter
// its own copy before saving it.
class DmTablesSave : public DmTables {
protected:
    void SetUp() override
    {
        // Has to run first, because the update that follows changes a field this call creates.
        DmTables::SetUp();
        // Puts the description column of PLANT at 4, beside PLANT itself at 5. Counted from 1, the
        // columns listed below then match the definitions: MIX is third, Select_PLANT fourth and
        // PLANT fifth.
        Exec_Sql("update ZUKNFLDDEF set SELECTGRIDP = 4 where KINDID = 501 and FIELDID = 2");
        env.Write_File("fonts.txt", "a,Zero,Arial,0,1,96,1,0,10,,\n"
                                    "b,One,Arial,255,2,96,177,0,12,1000,\n"
                                    "c,Two,Arial,0,1,96,1,0,14,0100,\n");
        Put_INI("General", "Font_File", env.Path("fonts.txt"));
        TFont_List fonts;
        Load_Font_File(env.Path("fonts.txt"), fonts);
        // Takes entry 2 of the font file and changes only its name. The save must still store 2 in
        // CODECFONT, so recognising the font cannot depend on the name.
        values.Grid_Font = *fonts.Object(2);
        values.Grid_Font.Name = "Tahoma";
        // The numbers within each rectangle differ, so a top stored as a left, or a width as a
        // height, makes the comparison fail.
        values.Panel = {.Top = 240, .Left = 5, .Width = 600, .Height = 150};
        values.Panel_Color = 11;
        values.Window = {.Top = 20, .Left = 30, .Width = 800, .Height = 600};
        values.Window_Color = 12;
        values.Grid = {.Top = 1, .Left = 2, .Width = 700, .Height = 300};
        values.Grid_Color = 13;
        // 'description' is in lower case and must still be taken for the DESCRIPTION column. The
        // last entry has no name and belongs to no field.
        values.Columns = {{"LINEID", 40}, {"description", 120}, {"MIX", 60}, {"Select_PLANT", 80}, {"PLANT", 70}, {"", 64}};
    }

    TGrid_Layout_Values values;
};

TEST_F(DmTablesSave, GridLayoutWritesTheKindAndItsFieldsAndRemovesTheFilter)
{
    TDM_TABLES module;
    module.Save_Grid_Kind_Layout(50, values);

    const std::pair<const char*, int> kind_columns[] = {
        {"CODEWIDTH", 40},        {"DESCRIPTIONWIDTH", 120}, {"ADDDATAPANELTOP", 240}, {"ADDDATAPANELLEFT", 5},
        {"ADDDATAPANELWIDTH", 600}, {"ADDDATAPANELHEIGHT", 150}, {"ADDDATAPANELCOLOR", 11}, {"FORMTOP", 20},
        {"FORMLEFT", 30},         {"FORMWIDTH", 800},        {"FORMHEIGHT", 600},      {"FORMCOLOR", 12},
        {"GRIDTOP", 1},           {"GRIDLEFT", 2},           {"GRIDWIDTH", 700},       {"GRIDHEIGHT", 300},
        {"CODECFONT", 2},
    };
    for (const auto& [column, want] : kind_columns)
        EXPECT_EQ(Int_Value(QString("select %1 from ZUKIND where KINDID = 501").arg(column)), want) << column;

    const auto width = [](const char* column, int kind, int field) {
        return Int_Value(
            QString("select %1 from ZUKNFLDDEF where KINDID = %2 and FIELDID = %3").arg(column).arg(kind).arg(field));
    };
    EXPECT_EQ(width("DATAWIDTH", 501, 1), 60);
    EXPECT_EQ(width("SELECTWIDTH", 501, 2), 80);
    EXPECT_EQ(width("DATAWIDTH", 501, 2), 70);
    // MIX has no description column in the grid, so its SELECTWIDTH keeps the value it had before
    // the save.
    EXPECT_EQ(width("SELECTWIDTH", 501, 1), 150);
    // The detail kind's field at the same column is another kind's.
    EXPECT_EQ(width("DATAWIDTH", 502, 1), 100);
    EXPECT_EQ(Int_Value("select CODEWIDTH from ZUKIND where KINDID = 502"), 80);

    // The filter may be switched off or left on with an empty text; either way both kinds must be
    // visible again.
    EXPECT_TRUE(!module.TBLKIND.Filtered() || module.TBLKIND.Filter().isEmpty());
    EXPECT_EQ(module.TBLKIND.RecordCount(), 2);
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
}

TEST_F(DmTablesSave, WindowWithoutAColourStoresTheGridColour)
{
    TDM_TABLES module;
    // With no window colour given, the colour of the grid, 13, is stored in its place.
    values.Window_Color.reset();
    module.Save_Grid_Kind_Layout(50, values);
    EXPECT_EQ(Int_Value("select FORMCOLOR from ZUKIND where KINDID = 501"), 13);
}

TEST_F(DmTablesSave, FailedPostKeepsNothingAndStillRemovesTheFilter)
{
    TDM_TABLES module;
    // Changed elsewhere after the module read it: the kind's row is not overwritten.
    Exec_Sql("update ZUKIND set CODEWIDTH = 99 where KINDID = 501");
    EXPECT_THROW(module.Save_Grid_Kind_Layout(50, values), EDb_Error);

    EXPECT_EQ(Int_Value("select CODEWIDTH from ZUKIND where KINDID = 501"), 99);
    // FORMTOP and DATAWIDTH still hold 10 and 100 from before the save, not the 20 and 60 it was
    // given, so nothing was half written.
    EXPECT_EQ(Int_Value("select FORMTOP from ZUKIND where KINDID = 501"), 10);
    EXPECT_EQ(Int_Value("select DATAWIDTH from ZUKNFLDDEF where KINDID = 501 and FIELDID = 1"), 100);
    // Neither data set may stay in an edit, or the next move or save would start with the rejected
    // values.
    EXPECT_EQ(module.TBLKIND.State(), TDataSet_State::Browse);
    EXPECT_EQ(module.TblKnFldDef.State(), TDataSet_State::Browse);
    EXPECT_TRUE(!module.TBLKIND.Filtered() || module.TBLKIND.Filter().isEmpty());
    EXPECT_EQ(module.TBLKIND.RecordCount(), 2);

    // The module reads what is stored again, so a second save goes through.
    module.Save_Grid_Kind_Layout(50, values);
    EXPECT_EQ(Int_Value("select CODEWIDTH from ZUKIND where KINDID = 501"), 40);
}

TEST_F(DmTablesSave, GridKindWithoutARowRaisesAndAddsNoKind)
{
    // Grid kind 0 has no row in ZUKIND. The save must stop there, and not append a kind to hold
    // the layout: the count stays at 2.
    dict.Table({.id = 70, .grid_kind = 0});
    TDM_TABLES module;
    EXPECT_THROW(module.Save_Grid_Kind_Layout(70, values), EDrxError);
    EXPECT_EQ(Int_Value("select count(*) from ZUKIND"), 2);
    EXPECT_TRUE(!module.TBLKIND.Filtered() || module.TBLKIND.Filter().isEmpty());
}

TEST_F(DmTablesSave, DetailKindFormWritesTheDetailKindsWindow)
{
    TDM_TABLES module;
    // Leaves the cursor on the wrong kind deliberately: the method has to find detail kind 502 by
    // itself.
    module.TBLKIND.First();  // on the grid kind
    struct Case {
        TGeometry window;
        std::optional<int> color;
        int want_color;
    };
    // The second case gives no colour and expects the 77 stored by the first, so a missing colour
    // leaves the old one alone and the order of the cases matters.
    const Case cases[] = {
        {.window = {.Top = 11, .Left = 12, .Width = 13, .Height = 14}, .color = 77, .want_color = 77},
        {.window = {.Top = 21, .Left = 22, .Width = 23, .Height = 24}, .color = std::nullopt, .want_color = 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.Top);
        module.Save_Detail_Kind_Form(50, c.window, c.color);
        EXPECT_EQ(Int_Value("select FORMTOP from ZUKIND where KINDID = 502"), c.window.Top);
        EXPECT_EQ(Int_Value("select FORMLEFT from ZUKIND where KINDID = 502"), c.window.Left);
        EXPECT_EQ(Int_Value("select FORMWIDTH from ZUKIND where KINDID = 502"), c.window.Width);
        EXPECT_EQ(Int_Value("select FORMHEIGHT from ZUKIND where KINDID = 502"), c.window.Height);
        EXPECT_EQ(Int_Value("select FORMCOLOR from ZUKIND where KINDID = 502"), c.want_color);
        // Kind 501 was the current row and must keep its own window.
        EXPECT_EQ(Int_Value("select FORMTOP from ZUKIND where KINDID = 501"), 10);
    }
    // Table 60's detail kind 0 has no row.
    EXPECT_THROW(module.Save_Detail_Kind_Form(60, {}, std::nullopt), EDrxError);
}

TEST_F(DmTables, CodeTablePlanFillsTheLinesQueryWithTheUnpackedValues)
{
    TDm_Values dm_values;
    Tdm_Kind kind;
    // Apply_Code_Table_Plan gets its modules through these globals. They point at locals here and
    // are set back to null by the end of the test.
    Dm_Values = &dm_values;
    dm_Kind = &kind;
    Insert_Code_Line(50, 1, "First", Pack({{1, "M-1"}, {7, "3"}}));
    Insert_Code_Line(50, 2, "Second", Pack({{1, "M-2"}}));

    const TGrid_Plan plan = Apply_Code_Table_Plan(50);
    TDRXQVQuery& lines = dm_values.QryValues;
    ASSERT_TRUE(lines.Active());
    ASSERT_EQ(lines.RecordCount(), 2);
    // MIX is cut from positions 1 to 6 and keeps its padding, because PLANT follows at 7. The data
    // of the second line ends after 'M-2', so there the same field comes back without blanks.
    EXPECT_EQ(lines.FieldByName("MIX").AsString(), "M-1   ");
    EXPECT_EQ(lines.FieldByName("PLANT").AsString(), "3");
    EXPECT_EQ(lines.FieldByName("Select_PLANT").AsString(), "North");
    lines.Next();
    EXPECT_EQ(lines.FieldByName("MIX").AsString(), "M-2");
    EXPECT_EQ(lines.FieldByName("Select_PLANT").AsString(), "");
    ASSERT_EQ(plan.Columns.size(), 8u);
    EXPECT_EQ(plan.Columns[0].Field_Name, "LINEID");
    // Index 2 is the third column, as the field's grid column 3 asks.
    EXPECT_EQ(plan.Columns[2].Field_Name, "MIX");
    // PLANT is the one field that selects from a code table, so one control is expected, on its
    // description column.
    ASSERT_EQ(plan.Ctrls.size(), 1u);
    EXPECT_EQ(plan.Ctrls[0].Field_Name, "Select_PLANT");

    // Another table: the fields of the first are gone.
    Apply_Code_Table_Plan(60);
    EXPECT_EQ(lines.FindField("MIX"), nullptr);
    ASSERT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(lines.FieldByName("DESCRIPTION").AsString(), "North");

    Dm_Values = nullptr;
    // Without the module that holds the lines there is nothing to fill, and the call must raise
    // instead of using the null pointer.
    EXPECT_THROW(Apply_Code_Table_Plan(50), EDrxError);
    dm_Kind = nullptr;
}

TEST_F(DmTables, TableDefinitionBeforeDeleteDeletesThatTablesLinesByParameter)
{
    // A line in the other table, which must survive the delete.
    Insert_Code_Line(50, 1, "Mix", "");
    TDM_TABLES module;
    ASSERT_TRUE(module.QryTbldef.Locate("TABLEID", {60}));
    // Starts after the module has opened its data sets, so the counts below concern the handler's
    // statements.
    TStatement_Trace trace;
    // Called directly and not through a Delete, so the lines of table 60 go while its definition
    // row stays.
    module.QryTblDefBeforeDelete(module.QryTbldef);
    EXPECT_EQ(messages.lines, QStringList{"Going To Delete Values Of Table No 60"});
    EXPECT_EQ(Int_Value("select count(*) from ZUVALUES where TABLEID = 60"), 0);
    EXPECT_EQ(Int_Value("select count(*) from ZUVALUES where TABLEID = 50"), 1);
    EXPECT_EQ(Int_Value("select count(*) from ZUTBLDEF where TABLEID = 60"), 1);
    EXPECT_EQ(trace.Count("Delete From ZUValues"), 1);
    // The id must not appear in the text of the statement, which shows that it was passed as a
    // parameter.
    EXPECT_EQ(trace.Count("TABLEID=60"), 0);
}

TEST_F(DmTables, KindBeforeDeleteDeletesTheFieldsOfThatKindOnly)
{
    TDM_TABLES module;
    ASSERT_TRUE(module.TBLKIND.Locate("KINDID", {501}));
    // The handler removes the two fields of 501 but not the kind itself, so both kinds are still
    // counted.
    module.TblKindBeforeDelete(module.TBLKIND);
    EXPECT_EQ(messages.lines, QStringList{"Going To delete The fields !"});
    EXPECT_EQ(Int_Value("select count(*) from ZUKNFLDDEF where KINDID = 501"), 0);
    EXPECT_EQ(Int_Value("select count(*) from ZUKNFLDDEF where KINDID = 502"), 1);
    EXPECT_EQ(Int_Value("select count(*) from ZUKIND"), 2);
}

TEST_F(DmTables, KindBeforeDeleteOfAnotherKindThanTheFieldsShownDeletesNothing)
{
    TDM_TABLES module;
    ASSERT_TRUE(module.TBLKIND.Locate("KINDID", {501}));
    TDRXQVQuery other;
    other.SQL.Add("select * from ZUKIND where KINDID = 502");
    other.Open();
    // The module shows the fields of 501 while the data set passed in stands on 502. As the two
    // disagree, the fields on show must not be deleted: the two of 501 and the one of 502 remain.
    module.TblKindBeforeDelete(other);
    EXPECT_EQ(Int_Value("select count(*) from ZUKNFLDDEF"), 3);
}

}  // namespace
