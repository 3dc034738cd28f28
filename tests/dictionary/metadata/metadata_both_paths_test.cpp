/*
 * Runs the table module, the code table plan, the trailers and the sort assignments against a test
 * database, each test once per access path given as parameter. LayoutBothPaths fills a dictionary
 * of kinds and fields, SortBothPaths the groups and values for one object. The tests change rows
 * through a module or behind it with plain SQL, then compare what is stored with what the module's
 * data sets show. Where a save or delete fails halfway, nothing of it may be kept, and the data
 * sets must be ready for the same call to succeed.
 */
#include "dictionary/metadata/dm_sort_obj.h"
#include "dictionary/metadata/dm_tables.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/field_types.h"
#include "dictionary/metadata/trailers.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Reads by its own statement and not through a module's data set, so the tests see what is stored
// and not what is buffered.
int Int_Value(const QString& sql)
{
    return Sql_Value(sql).toInt();
}

// Code table 50 with grid kind 501 (MIX at column 3, PLANT at column 5 with its description at
// column 4) and detail kind 502; a kind with a negative id holds one field.
class LayoutBothPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        Value_Err_Msg_Mode = 0;
        env.Exec_Raw("insert into ZUTYPES (TYPEID, TYPE) values (4, 'Text'), (7, 'Code');");
        dict.Table({.id = 60, .description = "Plants"}).Line(3, "North");
        dict.Table({.id = 50, .description = "Mixes", .grid_kind = 501, .detail_kind = 502});
        dict.Kind(501).Fields({
            {.id = 1, .name = "MIX", .type = Field_Type::Text, .from = 1, .size = 6, .gridp = 3},
            {.id = 2, .name = "PLANT", .type = Field_Type::Code_Table, .from = 7, .size = 3, .select_id = 60,
             .gridp = 5, .select_size = 30},
        });
        dict.Kind(502).Field({.id = 1, .name = "OTHER", .type = Field_Type::Text, .from = 1, .size = 6, .gridp = 3});
        dict.Kind(-3).Field({.id = 1, .name = "NEGATIVE", .type = Field_Type::Text, .from = 1, .size = 6});
        Exec_Sql("update ZUKNFLDDEF set SELECTGRIDP = 4 where KINDID = 501 and FIELDID = 2");
        env.Write_File("fonts.txt", "a,Zero,Arial,0,1,96,1,0,10,,\n"
                                    "b,One,Arial,255,2,96,177,0,12,1000,\n");
        Put_INI("General", "Font_File", env.Path("fonts.txt"));
        TFont_List fonts;
        Load_Font_File(env.Path("fonts.txt"), fonts);
        values.Grid_Font = *fonts.Object(1);
        values.Window = {.Top = 20, .Left = 30, .Width = 800, .Height = 600};
        // Name and width of the columns in grid order. LINEID's width goes to CODEWIDTH of the
        // kind, PLANT's to DATAWIDTH and Select_PLANT's to SELECTWIDTH of one and the same field
        // row.
        values.Columns = {{"LINEID", 40}, {"DESCRIPTION", 120}, {"MIX", 60}, {"Select_PLANT", 80}, {"PLANT", 70}};
    }

    // Declared first, so it is built before the members below and destroyed after them; the rows
    // they work on are in its database.
    TDb_Env env{GetParam()};
    TDictionary_Builder dict;
    TMessage_Capture messages;
    TGrid_Layout_Values values;
};

INSTANTIATE_TEST_SUITE_P(Paths, LayoutBothPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return Db_Path_Name(info.param); });

}  // namespace

TEST_P(LayoutBothPaths, FieldsFollowTheKindBackWhenANewKindIsCancelled)
{
    TDM_TABLES module;
    ASSERT_TRUE(module.TBLKIND.Locate("KINDID", {502}));
    module.TBLKIND.Insert();
    EXPECT_EQ(module.TblKnFldDef.RecordCount(), 0);
    module.TBLKIND.Cancel();
    EXPECT_EQ(module.TBLKIND.FieldByName("KINDID").AsInteger(), 502);
    ASSERT_EQ(module.TblKnFldDef.RecordCount(), 1);
    EXPECT_EQ(module.TblKnFldDef.FieldByName("FIELDNAME").AsString(), "OTHER");
}

TEST_P(LayoutBothPaths, FieldsFollowAKindWithANegativeId)
{
    TDM_TABLES module;
    ASSERT_TRUE(module.TBLKIND.Locate("KINDID", {-3}));
    // The minus sign has to survive on the way into the detail's condition; -3 is a key like
    // another and does not mean that no kind is chosen.
    ASSERT_EQ(module.TblKnFldDef.RecordCount(), 1);
    EXPECT_EQ(module.TblKnFldDef.FieldByName("FIELDNAME").AsString(), "NEGATIVE");
}

TEST_P(LayoutBothPaths, GridSaveSucceedsAndLeavesTheFieldsOfTheFirstKind)
{
    TDM_TABLES module;
    // The caller passes the id of the code table, not of the kind; the save finds kind 501 as the
    // grid kind of table 50.
    module.Save_Grid_Kind_Layout(50, values);
    EXPECT_EQ(Int_Value("select CODEWIDTH from ZUKIND where KINDID = 501"), 40);
    EXPECT_EQ(Int_Value("select CODECFONT from ZUKIND where KINDID = 501"), 1);
    EXPECT_EQ(Int_Value("select DATAWIDTH from ZUKNFLDDEF where KINDID = 501 and FIELDID = 2"), 70);
    EXPECT_EQ(Int_Value("select SELECTWIDTH from ZUKNFLDDEF where KINDID = 501 and FIELDID = 2"), 80);
    EXPECT_TRUE(!module.TBLKIND.Filtered() || module.TBLKIND.Filter().isEmpty());
    // The detail follows the first kind of the unfiltered list again.
    const int first_kind = module.TBLKIND.FieldByName("KINDID").AsInteger();
    EXPECT_EQ(module.TblKnFldDef.RecordCount(),
              Int_Value(u"select count(*) from ZUKNFLDDEF where KINDID = "_s + QString::number(first_kind)));
}

TEST_P(LayoutBothPaths, GridSaveThatFailsAtAFieldKeepsNothingAndRemovesTheFilter)
{
    // Opened before the change below, so the module still holds the old width of PLANT. A module
    // opened afterwards would read 33, and the save would meet no change by others.
    TDM_TABLES module;
    // Another user changed PLANT's width: the save fails at column 5, after MIX (column 3) and
    // PLANT's description (column 4) were written.
    Exec_Sql("update ZUKNFLDDEF set DATAWIDTH = 33 where KINDID = 501 and FIELDID = 2");
    EXPECT_THROW(module.Save_Grid_Kind_Layout(50, values), EDb_Error);

    // Columns 3 and 4 had been written as 60 and 80; 100 and 150 are the widths from before the
    // save, and 33 is the other user's. The form's top likewise stays 10, not 20.
    EXPECT_EQ(Int_Value("select DATAWIDTH from ZUKNFLDDEF where KINDID = 501 and FIELDID = 1"), 100);
    EXPECT_EQ(Int_Value("select SELECTWIDTH from ZUKNFLDDEF where KINDID = 501 and FIELDID = 2"), 150);
    EXPECT_EQ(Int_Value("select DATAWIDTH from ZUKNFLDDEF where KINDID = 501 and FIELDID = 2"), 33);
    EXPECT_EQ(Int_Value("select FORMTOP from ZUKIND where KINDID = 501"), 10);
    // Neither data set may be left in the middle of an edit, and the three kinds 501, 502 and -3
    // must be visible again.
    EXPECT_EQ(module.TBLKIND.State(), TDataSet_State::Browse);
    EXPECT_EQ(module.TblKnFldDef.State(), TDataSet_State::Browse);
    EXPECT_TRUE(!module.TBLKIND.Filtered() || module.TBLKIND.Filter().isEmpty());
    EXPECT_EQ(module.TBLKIND.RecordCount(), 3);

    // The buffers hold what is stored: the save goes through now.
    module.Save_Grid_Kind_Layout(50, values);
    EXPECT_EQ(Int_Value("select DATAWIDTH from ZUKNFLDDEF where KINDID = 501 and FIELDID = 2"), 70);
    EXPECT_EQ(Int_Value("select DATAWIDTH from ZUKNFLDDEF where KINDID = 501 and FIELDID = 1"), 60);
}

TEST_P(LayoutBothPaths, GridSaveWithAnEmptyOrBadFontFileStoresTheFirstCode)
{
    struct Case {
        const char* what;
        QByteArray content;  // empty: no file
        bool file;
        QStringList messages;
    };
    const Case cases[] = {
        {.what = "empty file", .content = "", .file = true, .messages = {}},
        {.what = "bad colour", .content = "b,One,Arial,red,2,96,177,0,12,1000,\n", .file = true,
         .messages = {" No Font file !!"}},
        {.what = "character set out of range", .content = "b,One,Arial,255,2,96,-1,0,12,1000,\n", .file = true,
         .messages = {" No Font file !!"}},
        {.what = "no file", .content = "", .file = false, .messages = {" No Font file !!"}},
    };
    TDM_TABLES module;
    // Gives each round its own file name and form position: the first uses fonts_100.txt and
    // stores 101. The new position proves that the rest of the save went through although no font
    // was read.
    int top = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 7 is a code that no round expects, so the 0 read at the end was written by this save and
        // not left over.
        Exec_Sql("update ZUKIND set CODECFONT = 7 where KINDID = 501");
        module.TBLKIND.Open();
        const QString name = u"fonts_"_s + QString::number(top) + u".txt"_s;
        if (c.file) env.Write_File(name, c.content);
        Put_INI("General", "Font_File", env.Path(name));
        messages.lines.clear();
        values.Window.Top = ++top;
        module.Save_Grid_Kind_Layout(50, values);
        EXPECT_EQ(messages.lines, c.messages);
        EXPECT_EQ(Int_Value("select CODECFONT from ZUKIND where KINDID = 501"), 0);
        EXPECT_EQ(Int_Value("select FORMTOP from ZUKIND where KINDID = 501"), top);
    }
}

TEST_P(LayoutBothPaths, KindBeforeDeleteThatFailsMidwayKeepsEveryField)
{
    TDM_TABLES module;
    ASSERT_TRUE(module.TBLKIND.Locate("KINDID", {501}));
    ASSERT_EQ(module.TblKnFldDef.RecordCount(), 2);
    // The second field is gone already: the delete of the kind's fields stops there.
    Exec_Sql("delete from ZUKNFLDDEF where KINDID = 501 and FIELDID = 2");
    EXPECT_THROW(module.TblKindBeforeDelete(module.TBLKIND), EDb_Error);
    // The field that was still there survives, so a delete that stops halfway takes nothing with
    // it.
    EXPECT_EQ(Int_Value("select count(*) from ZUKNFLDDEF where KINDID = 501"), 1);
    EXPECT_EQ(module.TblKnFldDef.State(), TDataSet_State::Browse);
    // The detail has been read again and no longer holds the missing field, which is why the
    // second call can succeed.
    EXPECT_EQ(module.TblKnFldDef.RecordCount(), 1);

    // Now it goes through.
    module.TblKindBeforeDelete(module.TBLKIND);
    EXPECT_EQ(Int_Value("select count(*) from ZUKNFLDDEF where KINDID = 501"), 0);
    EXPECT_EQ(Int_Value("select count(*) from ZUKNFLDDEF where KINDID = 502"), 1);
}

TEST_P(LayoutBothPaths, CodeTablePlanCopesWithOddDefinitionsAndData)
{
    // A kind without a row and without fields; lines with NULL data, a date field and a field
    // whose place and size are out of range.
    dict.Table({.id = 70, .grid_kind = 0});
    dict.Table({.id = 80, .grid_kind = 801});
    dict.Kind(801).Fields({
        {.id = 1, .name = "DAY", .type = Field_Type::Date, .from = 1, .size = 8, .gridp = 3},
        {.id = 2, .name = "WILD", .type = Field_Type::Text, .from = -4, .size = 1000, .gridp = 4},
        {.id = 3, .name = "PLANT", .type = Field_Type::Code_Table, .from = 9, .size = 4, .select_id = 60, .gridp = 5},
    });
    // Places count from 1: "45000.5" fills 1 to 7 and "  3 " fills 9 to 12. The quotes in the
    // description must not break the statement that stores them.
    Insert_Code_Line(80, 1, "Odd 'quoted' line", Pack({{1, "45000.5"}, {9, "  3 "}}));
    Exec_Sql("insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (80, 2, NULL, NULL)");
    Insert_Code_Line(70, 1, "Plain", "");

    TDm_Values dm_values;
    Tdm_Kind kind;
    // These two pointers outlive the test while the objects are local, so they are set back to
    // null at the end.
    Dm_Values = &dm_values;
    dm_Kind = &kind;
    TDRXQVQuery& lines = dm_values.QryValues;

    // Without definitions four columns remain, and the table's line is still listed.
    const TGrid_Plan none = Apply_Code_Table_Plan(70);
    EXPECT_TRUE(none.Calc_Fields.empty());
    EXPECT_EQ(none.Columns.size(), 4u);
    ASSERT_EQ(lines.RecordCount(), 1);

    Apply_Code_Table_Plan(80);
    ASSERT_EQ(lines.RecordCount(), 2);
    EXPECT_EQ(lines.FieldByName("DAY").AsString(), Date_To_Str(45000));
    // Place -4 with size 1000 is cut to the data there is, so WILD shows the whole line: DAY's
    // text, one blank at place 8, then PLANT's text.
    EXPECT_EQ(lines.FieldByName("WILD").AsString().trimmed(), "45000.5   3");
    EXPECT_EQ(lines.FieldByName("PLANT").AsString(), "  3 ");
    EXPECT_EQ(lines.FieldByName("Select_PLANT").AsString(), "North");
    lines.Next();
    // NULL data reads as empty text in the calculated fields, not as a date or a code of 0.
    EXPECT_EQ(lines.FieldByName("DAY").AsString(), "");
    EXPECT_EQ(lines.FieldByName("WILD").AsString(), "");
    EXPECT_EQ(lines.FieldByName("Select_PLANT").AsString(), "");

    Dm_Values = nullptr;
    dm_Kind = nullptr;
}

// ---- trailers ----

TEST_P(LayoutBothPaths, SingleTrailerRecordStoredBlankIsUpdatedByItsSave)
{
    env.Exec_Raw("insert into ZU_TRLR_DATA (OBJECT_BRANCH, OBJECT_CODE, OBJECT_TYPE_9001, RECORD_TYPE, RECORD_ID,"
                 " RECORD_DATA) values (1, 100, 30, 2, 0, NULL)");
    TTrailer_Data_Start start = Prepare_Trailer_Data(1, 100, 30, 2, 702, 701, 0, u"T"_s);
    EXPECT_EQ(Cur_Trlr_Record_Data, QString());
    TDm_Trailers trailers;
    // The quote and the percent sign have to be stored as they are, while the blanks at the end
    // are dropped, as the next check shows.
    EXPECT_TRUE(Save_Trailer_Record(trailers, *start.Qry_Trlr->params, 0, u"it's 100%  "_s));
    EXPECT_EQ(Sql_Value("select RECORD_DATA from ZU_TRLR_DATA where RECORD_ID = 0").toString(), "it's 100%");
    // Still one row: the blank record was taken as existing and updated, not inserted a second
    // time.
    EXPECT_EQ(Int_Value("select count(*) from ZU_TRLR_DATA"), 1);

    // Read again and saved again: an update of what was read.
    start = Prepare_Trailer_Data(1, 100, 30, 2, 702, 701, 0, u"T"_s);
    EXPECT_EQ(Cur_Trlr_Record_Data, "it's 100%");
    EXPECT_TRUE(Save_Trailer_Record(trailers, *start.Qry_Trlr->params, 0, u"next"_s));
    EXPECT_EQ(Sql_Value("select RECORD_DATA from ZU_TRLR_DATA where RECORD_ID = 0").toString(), "next");
    // These values are not part of the fixture, so they are put back for the tests that follow.
    Cur_Trlr_Record_Id = 0;
    Cur_Trlr_Record_Data.clear();
}

TEST_P(LayoutBothPaths, TrailerKeysWithNegativeNumbersAreFoundAndWritten)
{
    TDm_Trailers trailers;
    trailers.InsertToTrlr(-1, -100, -30, -2, -5, u"neg"_s);
    TDm_QryTrlr query;
    query.SetParams(-1, -100, -30, -2, 0, 0, 0, u"F"_s);
    query.FindTrailers();
    ASSERT_EQ(query.QryTrlr.RecordCount(), 1);
    EXPECT_EQ(query.QryTrlr.FieldByName("RECORD_ID").AsInteger(), -5);
    // Takes the old id, the new id, the old text and the new text. The delete after it has to name
    // the row as it now is, with -6 and neg2.
    EXPECT_TRUE(trailers.UpdateTrlr(-1, -100, -30, -2, -5, -6, u"neg"_s, u"neg2"_s));
    EXPECT_TRUE(trailers.DeleteTrlr(-1, -100, -30, -2, -6, u"neg2"_s));
    EXPECT_EQ(Int_Value("select count(*) from ZU_TRLR_DATA"), 0);
}

// ---- sort groups ----

namespace {

// Object type 7 with the groups Colour (code table 50) and Size (60); object 100 of branch 2
// holds Colour = Blue.
class SortBothPaths : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        env.Exec_Raw(
            "insert into ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC, TABLE_NO) values"
            " (7, 1, 'Colour', 50), (7, 2, 'Size', 60);"
            "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION) values"
            " (50, 1, 'Red'), (50, 2, 'Blue'), (60, 1, 'Small'), (60, 2, 'Large');"
            "insert into ZU_SORT_GROUP_RELATION (OBJECT_TYPE, SORT_GROUP_CODE, OBJECT_NO, OBJECT_BRANCH, RELATION_VALUE)"
            " values (7, 1, 100, 2, 2);");
        sort.Open_For_Object(7, 2, 100);
    }

    // Tells a closed query from an open one without rows, which gives an empty list. Sorting makes
    // the result independent of the query's order. The cursor is left at the end.
    QStringList Value_List()
    {
        TDRXQVQuery& q = sort.Qry_value_tab;
        if (!q.Active()) return {u"<closed>"_s};
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) out << q.FieldSTRByName(u"DESCRIPTION"_s).GetAsString();
        out.sort();
        return out;
    }

    TDb_Env env{GetParam()};
    TMessage_Capture messages;
    TDM_SORT_OBJ sort;
};

INSTANTIATE_TEST_SUITE_P(Paths, SortBothPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return Db_Path_Name(info.param); });

}  // namespace

TEST_P(SortBothPaths, CancelOfANewRowTakesTheValueListBackToTheRow)
{
    sort.New_Assignment();
    // The group decides the value list: group 2 points at table 60, so its lines replace those of
    // table 50 before the row is saved.
    sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").SetAsInteger(2);
    ASSERT_EQ(Value_List(), (QStringList{"Large", "Small"}));
    sort.Qry_Sort.Cancel();
    EXPECT_EQ(sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").AsInteger(), 1);
    EXPECT_EQ(Value_List(), (QStringList{"Blue", "Red"}));
}

TEST_P(SortBothPaths, NewUpdateChangeAndDeleteWriteTheRelation)
{
    TDRXQVQuery& q = sort.Qry_Sort;
    sort.New_Assignment();
    q.FieldByName("SORT_GROUP_CODE").SetAsInteger(2);
    q.FieldByName("RELATION_VALUE").SetAsInteger(1);
    ASSERT_TRUE(sort.Update_Assignment());
    EXPECT_EQ(Int_Value("select RELATION_VALUE from ZU_SORT_GROUP_RELATION where SORT_GROUP_CODE = 2"), 1);
    ASSERT_EQ(q.RecordCount(), 2);

    ASSERT_TRUE(q.Locate("SORT_GROUP_CODE", {2}));
    EXPECT_EQ(q.FieldByName("VALUE_DESC").AsString(), "Small");
    q.Edit();
    q.FieldByName("RELATION_VALUE").SetAsInteger(2);
    ASSERT_TRUE(sort.Update_Assignment());
    EXPECT_EQ(Int_Value("select RELATION_VALUE from ZU_SORT_GROUP_RELATION where SORT_GROUP_CODE = 2"), 2);

    ASSERT_TRUE(q.Locate("SORT_GROUP_CODE", {1}));
    sort.Delete_Assignment();
    EXPECT_EQ(Int_Value("select count(*) from ZU_SORT_GROUP_RELATION"), 1);
    // The cursor moves to the row that is left, and the value list follows it to table 60.
    EXPECT_EQ(q.FieldByName("SORT_GROUP_CODE").AsInteger(), 2);
    EXPECT_EQ(Value_List(), (QStringList{"Large", "Small"}));
}

TEST_P(SortBothPaths, ObjectTypeWithoutGroupsOpensAndRefusesAnEmptyAssignment)
{
    // Opens again for a type that has no groups. The value list must then be open and empty, as a
    // closed one would give "<closed>".
    sort.Open_For_Object(9, 2, 100);
    EXPECT_EQ(sort.Qry_Sort_Groups.RecordCount(), 0);
    EXPECT_EQ(sort.Qry_Sort.RecordCount(), 0);
    EXPECT_EQ(Value_List(), QStringList{});
    sort.New_Assignment();
    // The relation's value stays unset, so the update is refused and the row from SetUp remains
    // the one row stored.
    sort.Qry_Sort.FieldByName("SORT_GROUP_CODE").SetAsInteger(1);
    EXPECT_FALSE(sort.Update_Assignment());
    EXPECT_EQ(messages.lines, QStringList{"Please fill all the necessary fields"});
    EXPECT_EQ(Int_Value("select count(*) from ZU_SORT_GROUP_RELATION"), 1);
}

TEST_P(LayoutBothPaths, ModuleWhoseTableIsMissingReportsItAndOpensTheRest)
{
    // Dropped before the module exists, because the module opens its tables while it is
    // constructed.
    env.Exec_Raw("drop table ZU_OBJECT_TYPES;");
    {
        TDM_TABLES module;
        // Two lines for each of the two failures, the table first and the query after it: what
        // could not be opened, then the text of the error.
        ASSERT_EQ(messages.lines.size(), 4) << messages.lines.join('\n').toStdString();
        EXPECT_EQ(messages.lines[0], "can not open table :ZU_OBJECT_TYPES(TblOBJECTTYPEs)");
        EXPECT_TRUE(messages.lines[2].startsWith("can not open Query :select * from ZU_OBJECT_TYPES"))
            << messages.lines[2].toStdString();
        EXPECT_TRUE(messages.lines[2].endsWith("(qry_Object_type)")) << messages.lines[2].toStdString();
        for (int i : {1, 3}) {
            EXPECT_TRUE(messages.lines[i].startsWith("Message :")) << messages.lines[i].toStdString();
            EXPECT_TRUE(messages.lines[i].contains("ZU_OBJECT_TYPES", Qt::CaseInsensitive));
        }
        EXPECT_TRUE(module.TBLKIND.Active());
        EXPECT_TRUE(module.TblLookupTblDef.Active());
        EXPECT_FALSE(module.qry_Object_type.Active());
        EXPECT_TRUE(module.QryTbldef.Active());
        // The inner block ends the module's life here; its destructor has to clear the global
        // pointer, or it would point at a dead object.
        DM_TABLES = &module;
    }
    EXPECT_EQ(DM_TABLES, nullptr);
}
