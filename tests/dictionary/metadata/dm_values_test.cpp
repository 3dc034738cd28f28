/*
 * Tests the TDm_Values data module, which loads the lines of a code table, its definition and the
 * input definitions of its object type. For the calculated fields the kind is loaded into the
 * global dm_Kind and the fields are declared on QryValues; ExecQryValues then opens the lines and
 * unpacks their data into those fields. Filter_Queries goes from table id to definition, and from
 * there to the object type and its input definitions. Other tests cover finding a line again
 * before it is changed, reopening the queries, and what the module does when created and
 * destroyed.
 */
#include "dictionary/metadata/dm_values.h"

#include "dictionary/metadata/field_types.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

namespace {

// Code table 50 (kind 501, object type 3) and the code table 60 that its CODE_F field names.
class DmValues : public ::testing::Test {
protected:
    void SetUp() override
    {
        Value_Err_Msg_Mode = 0;
        dict.Table({.id = 60, .description = "Codes"}).Line(12, "Twelve");
        dict.Table({.id = 50, .description = "Plants", .object_type = 3, .grid_kind = 501, .detail_kind = 501})
            .Fields({
                {.id = 1, .name = "DATE_F", .type = Field_Type::Date, .from = 1, .size = 8},
                {.id = 2, .name = "CHECK_F", .type = Field_Type::Check_Box, .from = 9, .size = 1},
                {.id = 3, .name = "CHOICE_F", .type = Field_Type::Yes_No_Choice, .from = 10, .size = 1,
                 .true_value = "Yes", .false_value = "No"},
                {.id = 4, .name = "CODE_F", .type = Field_Type::Code_Table, .from = 11, .size = 4, .select_id = 60},
                {.id = 6, .name = "LOOK_F", .type = Field_Type::Sql_Lookup, .from = 15, .size = 4,
                 .lookup_by = "LINEID", .lookup_result = "DESCRIPTION",
                 .lookup_sql_1 = "select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 60"},
                {.id = 7, .name = "DB_F", .type = Field_Type::Db_Select, .from = 19, .size = 6,
                 .lookup_by = "DESCRIPTION", .lookup_result = "LINEID",
                 .lookup_sql_1 = "select LINEID from ZUVALUES where TABLEID = 60", .lookup_sql_2 = "and DESCRIPTION =",
                 .lookup_str_code = "T"},
                // Not a column of QryValues: neither it nor its companion is filled.
                {.id = 5, .name = "GHOST", .type = Field_Type::Code_Table, .from = 11, .size = 4, .select_id = 60},
            });
        // The row for object type 0 serves tables without an object type of their own. The two
        // rows for type 3 go in with main code 2 first, so reading 1 first shows that the query
        // sorts them.
        dict.Object_Input({.object_type = 0, .main_code = 1, .grid_kind = 9});
        dict.Object_Input({.object_type = 3, .main_code = 2, .detail_kind = 502});
        dict.Object_Input({.object_type = 3, .main_code = 1, .grid_kind = 501});
        dm_Kind = &kind;
    }
    // The global points at a member of the fixture, so it must not outlive the test.
    void TearDown() override { dm_Kind = nullptr; }

    // The grid builder's part: the grid kind loaded, the fields declared.
    void Prepare_Grid()
    {
        kind.ExecQryKind(501);
        // The fields have to exist before ExecQryValues opens the query. GHOST is left out while
        // SELECT_GHOST is declared, to show that a description column stays empty when its own
        // field is not there.
        for (const char* name : {"DATE_F", "CHECK_F", "CHOICE_F", "CODE_F", "SELECT_CODE_F", "LOOK_F", "ZULookUp_LOOK_F",
                                 "DB_F", "DbSelect_DB_F", "SELECT_GHOST"})
            values.QryValues.Add_Calculated_Field(name, TField_Class::Text, 30);
    }

    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
    Tdm_Kind kind;
    TDm_Values values;
};

TEST_F(DmValues, CalculatedFieldsShowThePackedValuesByType)
{
    struct Case {
        const char* field;
        QString packed;
        int from;
        QString want;
        const char* companion = "";
        QString want_companion = {};
    };
    const Case cases[] = {
        {.field = "DATE_F", .packed = "", .from = 1, .want = ""},
        {.field = "DATE_F", .packed = "45292", .from = 1, .want = "01/01/2024"},
        {.field = "CHECK_F", .packed = "T", .from = 9, .want = "X"},
        {.field = "CHECK_F", .packed = "F", .from = 9, .want = ""},
        {.field = "CHECK_F", .packed = " ", .from = 9, .want = ""},
        {.field = "CHOICE_F", .packed = "T", .from = 10, .want = "Yes"},
        {.field = "CHOICE_F", .packed = "F", .from = 10, .want = "No"},
        {.field = "CHOICE_F", .packed = "t", .from = 10, .want = "No"},
        {.field = "CODE_F", .packed = " 12 ", .from = 11, .want = " 12 ", .companion = "SELECT_CODE_F",
         .want_companion = "Twelve"},
        {.field = "CODE_F", .packed = "12x", .from = 11, .want = "12x", .companion = "SELECT_CODE_F",
         .want_companion = ""},
        {.field = "LOOK_F", .packed = "12", .from = 15, .want = "12", .companion = "ZULookUp_LOOK_F",
         .want_companion = "Twelve"},
        {.field = "DB_F", .packed = "Twelve", .from = 19, .want = "Twelve", .companion = "DbSelect_DB_F",
         .want_companion = "12"},
    };
    int line = 0;
    for (const Case& c : cases) {
        // Lines are numbered from 1 in the order of the cases, which lets the second loop reach
        // the line of a case by its record number.
        ++line;
        Insert_Code_Line(50, line, "Line", Pack({{c.from, c.packed}}));
    }
    Prepare_Grid();
    values.ExecQryValues(50);
    ASSERT_EQ(values.QryValues.RecordCount(), line);
    line = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <" + c.packed.toStdString() + ">");
        ++line;
        values.QryValues.SetRecNo(line);
        EXPECT_EQ(values.QryValues.FieldByName(c.field).AsString(), c.want);
        if (*c.companion) {
            EXPECT_EQ(values.QryValues.FieldByName(c.companion).AsString(), c.want_companion);
        }
        // GHOST covers the same positions and names the same table as CODE_F, so its description
        // would be filled for a code like ' 12 ' if the undeclared field were not passed over.
        EXPECT_EQ(values.QryValues.FieldByName("SELECT_GHOST").AsString(), "");
    }
}

TEST_F(DmValues, LookupOfACodeThatIsNoNumberLeavesTheCompanionEmptyWithoutAMessage)
{
    // Position 15 is the start of LOOK_F, whose lookup compares with the numeric LINEID. A code
    // like '12x' cannot match; it must stay visible and must not bring up an error message.
    Insert_Code_Line(50, 1, "Line", Pack({{15, "12x"}}));
    Prepare_Grid();
    values.ExecQryValues(50);
    ASSERT_EQ(values.QryValues.RecordCount(), 1);
    EXPECT_EQ(values.QryValues.FieldByName("LOOK_F").AsString(), "12x");
    EXPECT_EQ(values.QryValues.FieldByName("ZULookUp_LOOK_F").AsString(), "");
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
}

TEST_F(DmValues, DateThatIsNoNumberFailsTheFetch)
{
    Insert_Code_Line(50, 1, "Line", Pack({{1, "1.1.2024"}}));
    Prepare_Grid();
    // The error comes from opening the query, before the test has read any field: a text in a date
    // field stops the load instead of showing as an empty date.
    EXPECT_THROW(values.ExecQryValues(50), EDrxError);
}

TEST_F(DmValues, FilterQueriesReloadsTheDefinitionOnceAndTheInputDefinitionsEveryTime)
{
    TStatement_Trace trace;
    values.Filter_Queries(50);
    values.Filter_Queries(50);
    // The second call with the same id must not query the lines or the definition again. The trace
    // compares the text of the statements, so even a change of spacing in the SQL would alter
    // these counts.
    EXPECT_EQ(trace.Count("from ZUVALUES where TABLEID = 50"), 1);
    EXPECT_EQ(trace.Count("from ZUTBLDEF where TABLEID=50"), 1);
    // The 3 is the object type in the definition of table 50. These rows are read on both calls.
    EXPECT_EQ(trace.Count("from ZU_OBJ_INPUT_DEF  where OBJECT_TYPE_9001=3 Order by MAIN_CODE,DATA_TYPE"), 2);
    ASSERT_EQ(values.QryTblDef.RecordCount(), 1);
    EXPECT_EQ(values.QryTblDef.FieldSTRByName("TABLEDESCRIPTION").GetAsString(), "Plants");
    ASSERT_EQ(values.QryObjDef.RecordCount(), 2);
    EXPECT_EQ(values.QryObjDef.FieldByName("MAIN_CODE").AsInteger(), 1);

    values.Filter_Queries(60);
    EXPECT_EQ(trace.Count("from ZUTBLDEF where TABLEID=60"), 1);
    // Table 60 was given no object type and reads the input definitions of type 0.
    EXPECT_EQ(values.QryObjDef.FieldByName("OBJECT_TYPE_9001").AsInteger(), 0);
}

TEST_F(DmValues, FilterQueriesOnAnUnknownIdLeavesNoDefinitionAndObjectTypeZero)
{
    values.Filter_Queries(77);
    // An unknown id is no error: the definition query is open but has no rows, and the input
    // definitions fall back to type 0.
    EXPECT_TRUE(values.QryTblDef.Active());
    EXPECT_TRUE(values.QryTblDef.IsEmpty());
    EXPECT_TRUE(values.QryValues.IsEmpty());
    ASSERT_EQ(values.QryObjDef.RecordCount(), 1);
    EXPECT_EQ(values.QryObjDef.FieldByName("OBJECT_TYPE_9001").AsInteger(), 0);
    EXPECT_EQ(values.QryObjDef.FieldByName("DATA_INPUT_DEF_CODE_G").AsInteger(), 9);
}

TEST_F(DmValues, FilterQueriesAfterAnIdWithoutDefinitionLoadsDefinitionZero)
{
    dict.Table({.id = 0, .description = "Zero", .object_type = 3}).Line(1, "Only");
    values.Filter_Queries(77);
    ASSERT_TRUE(values.QryTblDef.IsEmpty());
    // After id 77 no definition is loaded. Id 0 must not be mistaken for that empty state and
    // skipped as if it were already there; it has its own row and one line.
    values.Filter_Queries(0);
    ASSERT_EQ(values.QryTblDef.RecordCount(), 1);
    EXPECT_EQ(values.QryTblDef.FieldSTRByName("TABLEDESCRIPTION").GetAsString(), "Zero");
    EXPECT_EQ(values.QryValues.RecordCount(), 1);
    EXPECT_EQ(values.QryObjDef.RecordCount(), 2);
}

TEST_F(DmValues, FindValuesRecordAcceptsOnlyAnUnchangedLine)
{
    Insert_Code_Line(50, 7, "Seven long", "ABC   DEF");
    struct Case {
        int line;
        QString description;
        QString data;
        bool found;
    };
    const Case cases[] = {
        {.line = 7, .description = "Seven long", .data = "ABC   DEF", .found = true},
        {.line = 7, .description = "Seven", .data = "ABC", .found = true},
        {.line = 7, .description = "Seven longer", .data = "ABC   DEF", .found = false},
        {.line = 7, .description = "even", .data = "ABC", .found = false},
        {.line = 7, .description = "Seven long", .data = "ABD", .found = false},
        {.line = 8, .description = "Seven long", .data = "ABC   DEF", .found = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description.toStdString() + " / " + c.data.toStdString());
        // Each case expects either no message or exactly one, so those of the case before must be
        // gone.
        messages.lines.clear();
        EXPECT_EQ(values.FindValuesRecord(50, c.line, c.description, c.data), c.found);
        const QStringList want = c.found ? QStringList()
                                         : QStringList{"Locate Failed ,The Record Was Changed By Another User..."};
        EXPECT_EQ(messages.lines, want);
        if (c.found) {
            // A found line must also be the current row of TblValues, not just reported as found.
            EXPECT_EQ(values.TblValues.FieldByName("LINEID").AsInteger(), 7);
        }
    }
}

TEST_F(DmValues, FindValuesRecordSeesAChangeMadeAfterTheModuleOpened)
{
    Insert_Code_Line(50, 7, "Seven", "ABC");
    // Loads the old description first, so the search below would succeed if it relied on the rows
    // already in memory.
    values.TblValues.Open();
    Exec_Sql("update ZUVALUES set DESCRIPTION = 'Changed' where TABLEID = 50 and LINEID = 7");
    EXPECT_FALSE(values.FindValuesRecord(50, 7, "Seven", "ABC"));
    EXPECT_TRUE(values.FindValuesRecordBySql(50, 7, "Seven", "ABC"));
    EXPECT_FALSE(values.FindValuesRecordBySql(50, 8, "", ""));
}

TEST_F(DmValues, ReopenOperationsLoadTheirRows)
{
    Insert_Code_Line(50, 2, "Two", "");
    Insert_Code_Line(50, 1, "One", "");
    values.ExecQryValues(50);
    ASSERT_EQ(values.QryValues.RecordCount(), 2);
    EXPECT_EQ(values.QryValues.FieldByName("LINEID").AsInteger(), 1);

    values.ExecQryObjDef(3);
    ASSERT_EQ(values.QryObjDef.RecordCount(), 2);
    EXPECT_EQ(values.QryObjDef.FieldByName("MAIN_CODE").AsInteger(), 1);

    // This filter would hide table 50. The reopening must not let it stand in the way of the row
    // asked for.
    values.QryTblDef.SetFilter("TABLEID = 60");
    values.QryTblDef.SetFiltered(true);
    values.ExecQryTblDef_ToDesign(50);
    ASSERT_EQ(values.QryTblDef.RecordCount(), 1);
    EXPECT_EQ(values.QryTblDef.FieldByName("TABLEID").AsInteger(), 50);

    // User 4 may see both tables and user 5 only table 60, so a query that ignores the user would
    // return a third row.
    env.Exec_Raw("create table if not exists ZUUSERMENU (USERID INTEGER, TABLEID INTEGER);"
                 "insert into ZUUSERMENU (USERID, TABLEID) values (4, 50), (4, 60), (5, 60);");
    values.ExecQryTblDef(4);
    ASSERT_EQ(values.QryTblDef.RecordCount(), 2);
    // 'Codes' comes before 'Plants' although its id 60 is the higher one, so the rows are not in
    // the order of the table ids.
    EXPECT_EQ(values.QryTblDef.FieldSTRByName("TABLEDESCRIPTION").GetAsString(), "Codes");
    EXPECT_EQ(values.QryTblDef.FieldByName("USERID").AsInteger(), 4);
}

TEST(DmValuesLife, OpensAllLinesOnlyWhenConnectedAndClearsTheGlobal)
{
    TDb_Env env;
    // The constructor looks at this flag to decide whether to open the lines. The database itself
    // is there in both halves of the test; only the flag changes.
    env.Db().Connections_are_open = true;
    EXPECT_TRUE(TDm_Values().TblValues.Active());
    env.Db().Connections_are_open = false;
    auto module = std::make_unique<TDm_Values>();
    EXPECT_FALSE(module->TblValues.Active());
    // As the destructor has to clear the global, the test sets it first and then destroys the
    // module.
    Dm_Values = module.get();
    module.reset();
    EXPECT_EQ(Dm_Values, nullptr);
}

}  // namespace
