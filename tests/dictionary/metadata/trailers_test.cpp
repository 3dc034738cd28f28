/*
 * Checks how records of ZU_TRLR_DATA are written, searched and read back, with plain SQL
 * confirming what reached the table. TDm_Trailers inserts, updates and deletes by full key plus
 * the data last read, so a stale copy is refused and logged. TDm_QryTrlr reads the records of one
 * key and unpacks their text into calculated fields, using kinds reached through the global
 * dm_Kind. The single-record flow joins both: Prepare_Trailer_Data puts the record read into
 * Cur_Trlr_Record_Id and Cur_Trlr_Record_Data, and Save_Trailer_Record relies on them to choose
 * between insert and update. The tests therefore prepare before saving, and their fixture sets and
 * clears these globals.
 */
#include "dictionary/metadata/trailers.h"

#include "dictionary/metadata/field_types.h"
#include "foundation/db/db_error.h"
#include "foundation/params/dm_kind.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Object 100 of branch 1, object type 30; record type 2.
constexpr int Branch = 1;
constexpr int Object = 100;
constexpr int Obj_Type = 30;
constexpr int Rec_Type = 2;

// The tail of a select on one record. The key values are written out as digits, so they must
// change together with the constants above.
QString Where_Record(int id)
{
    return u" from ZU_TRLR_DATA where OBJECT_BRANCH = 1 and OBJECT_CODE = 100 and OBJECT_TYPE_9001 = 30"
           " and RECORD_TYPE = 2 and RECORD_ID = "_s
           + QString::number(id);
}

// The stored RECORD_DATA of a record; invalid when there is no such record.
QVariant Stored_Data(int id)
{
    // COALESCE turns NULL data into the text <null>, so an invalid QVariant can only mean that the
    // row is missing.
    return Sql_Value(u"select COALESCE(RECORD_DATA, '<null>')"_s + Where_Record(id));
}

int Record_Count()
{
    // Counts the whole table, not one key, so stray copies under other keys show up too.
    return Sql_Value(u"select count(*) from ZU_TRLR_DATA"_s).toInt();
}

// A record written as it stands (padding and NULL included), bypassing the module.
void Insert_Raw(const TDb_Env& env, int id, const QString& data_literal)
{
    // The literal is pasted in as it stands, so the caller brings the SQL quotes: 'AAA   ' with
    // them, NULL without.
    env.Exec_Raw(u"insert into ZU_TRLR_DATA (OBJECT_BRANCH, OBJECT_CODE, OBJECT_TYPE_9001, RECORD_TYPE, RECORD_ID,"
                 " RECORD_DATA) values (1, 100, 30, 2, "_s
                 + QString::number(id) + u", "_s + data_literal + u")"_s);
}

// Runs each test once per database path. Members are built in the order written, and env has to
// come first because TDm_Trailers opens its table while it is being constructed.
class TrailerWrites : public ::testing::TestWithParam<TDb_Path> {
protected:
    TDb_Env env{GetParam()};
    TMessage_Capture messages;
    TDm_Trailers trailers;

    QStringList Log() const { return Log_Messages(env.General_Log()); }
};

TEST_P(TrailerWrites, UpdateWithTheDataReadChangesTheRecord)
{
    trailers.InsertToTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"AAA"_s);
    // The two fives are the record id read and the id to store, equal here because the record
    // stays in place. The new text loses its trailing blanks on the way in.
    EXPECT_TRUE(trailers.UpdateTrlr(Branch, Object, Obj_Type, Rec_Type, 5, 5, u"AAA"_s, u"BBB   "_s));
    EXPECT_EQ(Stored_Data(5).toString(), u"BBB"_s);
    EXPECT_TRUE(Log().isEmpty()) << Log().join('\n').toStdString();
}

TEST_P(TrailerWrites, UpdateWithStaleDataChangesNothingAndLogsTheKey)
{
    trailers.InsertToTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"BBB"_s);
    // The caller read AAA but the row now holds BBB, so the update must be refused. The new id 9
    // differs from 5 so that a half-done move would leave a record 9 behind.
    EXPECT_FALSE(trailers.UpdateTrlr(Branch, Object, Obj_Type, Rec_Type, 5, 9, u"AAA"_s, u"CCC"_s));
    EXPECT_EQ(Stored_Data(5).toString(), u"BBB"_s);
    EXPECT_FALSE(Stored_Data(9).isValid());
    const QStringList log = Log();
    // Fatal on purpose: the checks below index log[0], which does not exist when the log is empty.
    ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains(u"not updated"_s)) << log[0].toStdString();
    // The logged key carries the id that was searched for, 5, and not the requested new id 9.
    EXPECT_TRUE(log[0].contains(u"OBJECT_BRANCH=1 OBJECT_CODE=100 OBJECT_TYPE_9001=30 RECORD_TYPE=2 RECORD_ID=5"_s))
        << log[0].toStdString();
}

TEST_P(TrailerWrites, DeleteWithStaleDataKeepsTheRecordAndLogsTheKey)
{
    trailers.InsertToTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"BBB"_s);
    EXPECT_FALSE(trailers.DeleteTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"AAA"_s));
    EXPECT_EQ(Stored_Data(5).toString(), u"BBB"_s);
    const QStringList log = Log();
    ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains(u"not deleted"_s)) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(u"OBJECT_CODE=100"_s) && log[0].contains(u"RECORD_ID=5"_s)) << log[0].toStdString();

    // The same call with the current text succeeds, so a refused delete leaves both the record and
    // the module usable.
    EXPECT_TRUE(trailers.DeleteTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"BBB"_s));
    EXPECT_FALSE(Stored_Data(5).isValid());
}

TEST_P(TrailerWrites, UpdateWithANewRecordIdMovesTheRecord)
{
    trailers.InsertToTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"AAA"_s);
    // Record 6 holds the same text as record 5. An update that matched on the data without the
    // record id would move it as well.
    trailers.InsertToTrlr(Branch, Object, Obj_Type, Rec_Type, 6, u"AAA"_s);
    EXPECT_TRUE(trailers.UpdateTrlr(Branch, Object, Obj_Type, Rec_Type, 5, 9, u"AAA"_s, u"AAA"_s));
    EXPECT_FALSE(Stored_Data(5).isValid());
    EXPECT_EQ(Stored_Data(9).toString(), u"AAA"_s);
    EXPECT_EQ(Stored_Data(6).toString(), u"AAA"_s);
    // A move leaves no copy behind: records 5 and 6 become 9 and 6, still two rows.
    EXPECT_EQ(Record_Count(), 2);
}

TEST_P(TrailerWrites, StoredTextMatchesTheOldTextWithoutTrailingBlanks)
{
    // Pairs of stored and remembered text that must count as equal. Trailing blanks are ignored on
    // both sides, and an empty old text matches NULL, an empty string and a run of blanks alike.
    struct Case {
        const char* stored;  // SQL literal
        QString old_data;
    };
    const Case cases[] = {
        {.stored = "'AAA      '", .old_data = "AAA"},
        {.stored = "'AAA'", .old_data = "AAA   "},
        {.stored = "NULL", .old_data = ""},
        {.stored = "''", .old_data = ""},
        {.stored = "'   '", .old_data = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / <" + c.old_data.toStdString() + ">");
        // InsertToTrlr would strip the blanks that this case is about, so the row is written by
        // plain SQL.
        Insert_Raw(env, 5, QString::fromLatin1(c.stored));
        EXPECT_TRUE(trailers.UpdateTrlr(Branch, Object, Obj_Type, Rec_Type, 5, 5, c.old_data, u"NEW"_s));
        EXPECT_EQ(Stored_Data(5).toString(), u"NEW"_s);
        // Clears the key so that the delete half can insert the same stored form again.
        env.Exec_Raw(u"delete from ZU_TRLR_DATA"_s);

        Insert_Raw(env, 5, QString::fromLatin1(c.stored));
        EXPECT_TRUE(trailers.DeleteTrlr(Branch, Object, Obj_Type, Rec_Type, 5, c.old_data));
        EXPECT_EQ(Record_Count(), 0);
        // Expected to find nothing. It keeps a failed delete from leaving a row that would collide
        // with the insert of the next case.
        env.Exec_Raw(u"delete from ZU_TRLR_DATA"_s);
    }
}

TEST_P(TrailerWrites, EmptyOldTextDoesNotMatchAFilledRecord)
{
    Insert_Raw(env, 5, u"'AAA'"_s);
    // A null QString as old text means that the record was read as empty. It must not act as a
    // wildcard that overwrites or deletes whatever is stored.
    EXPECT_FALSE(trailers.UpdateTrlr(Branch, Object, Obj_Type, Rec_Type, 5, 5, QString(), u"NEW"_s));
    EXPECT_FALSE(trailers.DeleteTrlr(Branch, Object, Obj_Type, Rec_Type, 5, QString()));
    EXPECT_EQ(Stored_Data(5).toString(), u"AAA"_s);
}

TEST_P(TrailerWrites, DataWithQuotesRoundTripsWithoutTrailingBlanks)
{
    trailers.InsertToTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"O'Brien  "_s);
    EXPECT_EQ(Stored_Data(5).toString(), u"O'Brien"_s);
    // The text has to reach the database as a value. Spliced into a statement, its quotes would
    // end the literal and the rest would be read as a condition.
    EXPECT_TRUE(trailers.UpdateTrlr(Branch, Object, Obj_Type, Rec_Type, 5, 5, u"O'Brien"_s, u"D'Arcy' or '1'='1"_s));
    EXPECT_EQ(Stored_Data(5).toString(), u"D'Arcy' or '1'='1"_s);
    EXPECT_TRUE(trailers.DeleteTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"D'Arcy' or '1'='1"_s));
    EXPECT_EQ(Record_Count(), 0);
}

TEST_P(TrailerWrites, OnlyTheAddressedRecordIsTouched)
{
    // Same data under every neighbouring key: only the one addressed changes.
    env.Exec_Raw(u"insert into ZU_TRLR_DATA values (2, 100, 30, 2, 5, 'AAA');"
                 "insert into ZU_TRLR_DATA values (1, 101, 30, 2, 5, 'AAA');"
                 "insert into ZU_TRLR_DATA values (1, 100, 31, 2, 5, 'AAA');"
                 "insert into ZU_TRLR_DATA values (1, 100, 30, 3, 5, 'AAA');"
                 "insert into ZU_TRLR_DATA values (1, 100, 30, 2, 6, 'AAA');"
                 "insert into ZU_TRLR_DATA values (1, 100, 30, 2, 5, 'AAA');"_s);
    EXPECT_TRUE(trailers.UpdateTrlr(Branch, Object, Obj_Type, Rec_Type, 5, 5, u"AAA"_s, u"NEW"_s));
    // Five of the six rows differ from the addressed key in exactly one column each, so a key
    // column dropped from the update would lower this count. The delete below repeats the check,
    // leaving five rows.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_TRLR_DATA where RECORD_DATA = 'AAA'"_s).toInt(), 5);
    EXPECT_TRUE(trailers.DeleteTrlr(Branch, Object, Obj_Type, Rec_Type, 5, u"NEW"_s));
    EXPECT_EQ(Record_Count(), 5);
}

// The last argument names the test instances after their path. GoogleTest needs these names to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Paths, TrailerWrites, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

TEST(TrailerTable, FindTheRecordNeedsTheKeyAndTheSameDataAndSetRecordParamsWritesTheRow)
{
    TDb_Env env;
    TDm_Trailers trailers;
    // The table is open right after construction, with no call to open it.
    EXPECT_TRUE(trailers.TblTrlrDATA.Active());
    Insert_Raw(env, 5, u"'AAA   '"_s);
    Insert_Raw(env, 6, u"'BBB'"_s);

    // AA is only the beginning of the stored AAA, so a partial match does not count, while the
    // trailing blanks of the row do not hinder the full match further down.
    EXPECT_FALSE(trailers.FindTheRecord(Branch, Object, Obj_Type, Rec_Type, 5, u"AA"_s));
    EXPECT_FALSE(trailers.FindTheRecord(Branch, Object, Obj_Type, Rec_Type, 7, u"AAA"_s));
    // Fatal because SetRecordParams takes no search key: it overwrites the row on which the find
    // has left the table.
    ASSERT_TRUE(trailers.FindTheRecord(Branch, Object, Obj_Type, Rec_Type, 5, u"AAA"_s));
    EXPECT_EQ(trailers.TblTrlrDATA.FieldByName(u"RECORD_ID"_s).AsInteger(), 5);

    // Writes key and data over the current row, so record 5 turns into record 8 rather than
    // gaining a sibling, and record 6 keeps its text.
    trailers.SetRecordParams(Branch, Object, Obj_Type, Rec_Type, 8, u"O'Brien  "_s);
    EXPECT_FALSE(Stored_Data(5).isValid());
    EXPECT_EQ(Stored_Data(8).toString(), u"O'Brien"_s);
    EXPECT_EQ(Stored_Data(6).toString(), u"BBB"_s);
}

// Code table 60 and the trailer kinds of object type 30: grid kind 701, detail kind 702.
class TrailerQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Values that no test stores. A test can thus tell whether Prepare_Trailer_Data has set a
        // global or left it alone.
        Cur_Trlr_Record_Id = -1;
        Cur_Trlr_Record_Data = u"before"_s;
        dict.Table({.id = 60, .description = "Codes"}).Line(12, "Twelve");
        // Here from is the first position in the packed text, counted from 1, and size is the
        // width. The fields lie end to end: 1 to 4, 5 to 8, 9 to 14, 15 to 22, then 23 and 24.
        dict.Kind(701).Fields({
            {.id = 1, .name = "CODE_F", .type = Field_Type::Code_Table, .from = 1, .size = 4, .select_id = 60,
             .gridp = 3, .select_size = 30, .select_field_name = "SELECT_CODE_F"},
            {.id = 2, .name = "LOOK_F", .type = Field_Type::Sql_Lookup, .from = 5, .size = 4, .gridp = 4,
             .lookup_by = "LINEID", .lookup_result = "DESCRIPTION",
             .lookup_sql_1 = "select LINEID, DESCRIPTION from ZUVALUES where TABLEID = 60",
             .select_field_name = "LOOK_DESC"},
            {.id = 3, .name = "DB_F", .type = Field_Type::Db_Select, .from = 9, .size = 6, .gridp = 5,
             .lookup_by = "DESCRIPTION", .lookup_result = "LINEID",
             .lookup_sql_1 = "select LINEID from ZUVALUES where TABLEID = 60", .lookup_sql_2 = "and DESCRIPTION =",
             .lookup_str_code = "T", .select_field_name = "DB_DESC"},
            {.id = 4, .name = "DATE_F", .type = Field_Type::Date, .from = 15, .size = 8, .gridp = 6},
            {.id = 5, .name = "CHECK_F", .type = Field_Type::Check_Box, .from = 23, .size = 1, .gridp = 7},
            {.id = 6, .name = "CHOICE_F", .type = Field_Type::Yes_No_Choice, .from = 24, .size = 1,
             .true_value = "Yes", .false_value = "No", .gridp = 8},
        });
        dict.Object_Input({.object_type = Obj_Type, .main_code = 0, .data_type = Rec_Type, .grid_kind = 701,
                           .detail_kind = 702, .single_multiple = "F"});
        // The global points at a member of this fixture, so it is valid for the length of one
        // test.
        dm_Kind = &kind;
    }
    void TearDown() override
    {
        // Cleared before the fixture and its kind are destroyed, otherwise the global would dangle
        // into the next test.
        dm_Kind = nullptr;
        Cur_Trlr_Record_Id = 0;
        Cur_Trlr_Record_Data.clear();
    }

    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
    Tdm_Kind kind;
};

TEST_F(TrailerQuery, CalculatedFieldsShowThePackedValuesByTypeWithDescriptionsInTheSelectField)
{
    // One packed text, the field to read from it and, where the type has one, the companion field
    // that shows the description.
    struct Case {
        QString packed;
        const char* field;
        QString want;
        const char* companion = "";
        QString want_companion = {};
    };
    // A text that ends before a field gives an empty value, while one that reaches past it gives
    // blanks: the T at position 24 makes CODE_F four blanks. The code is shown as stored but
    // looked up without its blanks, so " 12 " still finds Twelve. A date is packed as a day count
    // from 30 December 1899, which makes 45292 the first of January 2024.
    const Case cases[] = {
        {.packed = "", .field = "CODE_F", .want = "", .companion = "SELECT_CODE_F", .want_companion = ""},
        {.packed = Pack({{24, "T"}}), .field = "CODE_F", .want = "    ", .companion = "SELECT_CODE_F",
         .want_companion = ""},
        {.packed = Pack({{1, " 12 "}, {24, "F"}}), .field = "CODE_F", .want = " 12 ", .companion = "SELECT_CODE_F",
         .want_companion = "Twelve"},
        {.packed = Pack({{5, "12"}}), .field = "LOOK_F", .want = "12", .companion = "LOOK_DESC",
         .want_companion = "Twelve"},
        // Type 25 has no description here.
        {.packed = Pack({{9, "Twelve"}}), .field = "DB_F", .want = "Twelve", .companion = "DB_DESC",
         .want_companion = ""},
        {.packed = Pack({{15, "45292"}}), .field = "DATE_F", .want = "01/01/2024"},
        {.packed = Pack({{24, "T"}}), .field = "DATE_F", .want = ""},
        {.packed = Pack({{23, "T"}}), .field = "CHECK_F", .want = "X"},
        {.packed = Pack({{23, "F"}}), .field = "CHECK_F", .want = ""},
        {.packed = Pack({{24, "T"}}), .field = "CHOICE_F", .want = "Yes"},
        {.packed = Pack({{24, "F"}}), .field = "CHOICE_F", .want = "No"},
    };
    TDm_Trailers trailers;
    int id = 0;
    // Records get the ids 1 to 11 in the order of the cases. The reading loop counts the same way
    // to find the record of each case.
    for (const Case& c : cases) trailers.InsertToTrlr(Branch, Object, Obj_Type, Rec_Type, ++id, c.packed);

    TDm_QryTrlr module;
    module.SetParams(Branch, Object, Obj_Type, Rec_Type, 702, 701, 0, u"F"_s);
    // The field definitions of the grid kind are loaded and the calculated fields added before
    // FindTrailers fetches the records whose text fills them.
    kind.ExecQryKind(701);
    for (const char* name : {"CODE_F", "SELECT_CODE_F", "LOOK_F", "LOOK_DESC", "ZULookUp_LOOK_F", "DB_F", "DB_DESC",
                             "DbSelect_DB_F", "DATE_F", "CHECK_F", "CHOICE_F"})
        module.QryTrlr.Add_Calculated_Field(QString::fromLatin1(name), TField_Class::Text, 30);
    module.FindTrailers();
    // At this point id is still the number of records inserted. It restarts at 0 for the second
    // pass.
    ASSERT_EQ(module.QryTrlr.RecordCount(), id);
    id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <" + c.packed.toStdString() + ">");
        ASSERT_TRUE(module.QryTrlr.Locate(u"RECORD_ID"_s, {++id}));
        EXPECT_EQ(module.QryTrlr.FieldByName(QString::fromLatin1(c.field)).AsString(), c.want);
        // An empty companion name means that there is no description field to check for this case.
        if (*c.companion) {
            EXPECT_EQ(module.QryTrlr.FieldByName(QString::fromLatin1(c.companion)).AsString(), c.want_companion);
        }
        // Both fields name a select field of their own in the kind, so the description goes there
        // and the fields with the prefixed names stay empty.
        EXPECT_EQ(module.QryTrlr.FieldByName(u"ZULookUp_LOOK_F"_s).AsString(), u""_s);
        EXPECT_EQ(module.QryTrlr.FieldByName(u"DbSelect_DB_F"_s).AsString(), u""_s);
    }
}

TEST_F(TrailerQuery, FindTrailersReadsOnlyTheRecordsOfTheParams)
{
    // The first four rows each differ from the wanted key in one column and hold x, so a condition
    // missing from the query would bring in foreign text. The last two rows belong to the key.
    env.Exec_Raw(u"insert into ZU_TRLR_DATA values (2, 100, 30, 2, 1, 'x');"
                 "insert into ZU_TRLR_DATA values (1, 101, 30, 2, 1, 'x');"
                 "insert into ZU_TRLR_DATA values (1, 100, 31, 2, 1, 'x');"
                 "insert into ZU_TRLR_DATA values (1, 100, 30, 3, 1, 'x');"
                 "insert into ZU_TRLR_DATA values (1, 100, 30, 2, 4, 'mine');"
                 "insert into ZU_TRLR_DATA values (1, 100, 30, 2, 7, 'mine');"_s);
    TDm_QryTrlr module;
    // Without SetParams there is no key to read by, and the query refuses to run. The refusal does
    // no lasting harm: the same module works once the params are set.
    EXPECT_THROW(module.FindTrailers(), EDrxError);
    module.SetParams(Branch, Object, Obj_Type, Rec_Type, 702, 701, 0, u"F"_s);
    module.FindTrailers();
    ASSERT_EQ(module.QryTrlr.RecordCount(), 2);
    for (module.QryTrlr.First(); !module.QryTrlr.Eof(); module.QryTrlr.Next())
        EXPECT_EQ(module.QryTrlr.FieldSTRByName(u"RECORD_DATA"_s).GetAsString(), u"mine"_s);
}

TEST_F(TrailerQuery, SingleRecordTypeWithoutARecordStartsEmptyAndItsSaveInserts)
{
    // The detail kind is passed before the grid kind, as the checks on DATAInputTYPED and
    // DATAInputTYPEG confirm. T asks for a single record.
    TTrailer_Data_Start start = Prepare_Trailer_Data(Branch, Object, Obj_Type, Rec_Type, 702, 701, 0, u"T"_s);
    ASSERT_TRUE(start.Qry_Trlr);
    EXPECT_TRUE(start.Single);
    // Finding no record still sets both globals, replacing the -1 and "before" of SetUp, so
    // nothing of an earlier edit can leak into the save.
    EXPECT_EQ(Cur_Trlr_Record_Id, 0);
    EXPECT_EQ(Cur_Trlr_Record_Data, u""_s);
    ASSERT_TRUE(start.Qry_Trlr->params);
    EXPECT_EQ(start.Qry_Trlr->params->DATAInputTYPED, 702);
    EXPECT_EQ(start.Qry_Trlr->params->DATAInputTYPEG, 701);

    TDm_Trailers trailers;
    EXPECT_TRUE(Save_Trailer_Record(trailers, *start.Qry_Trlr->params, 0, u"NEW  "_s));
    EXPECT_EQ(Stored_Data(0).toString(), u"NEW"_s);
    EXPECT_EQ(Record_Count(), 1);
}

TEST_F(TrailerQuery, SingleRecordTypeWithARecordEditsItAndItsSaveUpdates)
{
    // Stored with padding to show that the remembered text is trimmed: Cur_Trlr_Record_Data
    // becomes OLD.
    Insert_Raw(env, 0, u"'OLD      '"_s);
    TTrailer_Data_Start start = Prepare_Trailer_Data(Branch, Object, Obj_Type, Rec_Type, 702, 701, 0, u"T"_s);
    EXPECT_TRUE(start.Single);
    EXPECT_EQ(Cur_Trlr_Record_Id, 0);
    EXPECT_EQ(Cur_Trlr_Record_Data, u"OLD"_s);

    TDm_Trailers trailers;
    // The save finds the record by the remembered id 0 and text OLD, then stores it under id 3. It
    // does not advance the globals to the new state, so a caller has to prepare again before
    // saving a second time.
    EXPECT_TRUE(Save_Trailer_Record(trailers, *start.Qry_Trlr->params, 3, u"NEW"_s));
    EXPECT_FALSE(Stored_Data(0).isValid());
    EXPECT_EQ(Stored_Data(3).toString(), u"NEW"_s);
    EXPECT_EQ(Record_Count(), 1);

    // The same save again: the record read is gone, nothing is written.
    EXPECT_FALSE(Save_Trailer_Record(trailers, *start.Qry_Trlr->params, 3, u"NEWER"_s));
    EXPECT_EQ(Stored_Data(3).toString(), u"NEW"_s);
}

TEST_F(TrailerQuery, SingleRecordStoredBlankIsUpdatedByItsSaveNotInsertedAgain)
{
    // A blank record reads back as empty text, just like no record at all. Choosing by the text
    // alone would insert a second record under key 0, so the save has to recognise the existing
    // blank one.
    Insert_Raw(env, 0, u"'   '"_s);
    TTrailer_Data_Start start = Prepare_Trailer_Data(Branch, Object, Obj_Type, Rec_Type, 702, 701, 0, u"T"_s);
    EXPECT_EQ(Cur_Trlr_Record_Id, 0);
    EXPECT_EQ(Cur_Trlr_Record_Data, QString());

    TDm_Trailers trailers;
    EXPECT_TRUE(Save_Trailer_Record(trailers, *start.Qry_Trlr->params, 0, u"FILLED"_s));
    EXPECT_EQ(Stored_Data(0).toString(), u"FILLED"_s);
    EXPECT_EQ(Record_Count(), 1);

    // A new record under the key of another one is still refused.
    Cur_Trlr_Record_Id = 0;
    // Back to the state of a new record. Unlike the blank row above, record 5 holds text, so the
    // save must raise a database error instead of overwriting it.
    Cur_Trlr_Record_Data.clear();
    Insert_Raw(env, 5, u"'FIVE'"_s);
    EXPECT_THROW(Save_Trailer_Record(trailers, *start.Qry_Trlr->params, 5, u"OTHER"_s), EDb_Error);
    EXPECT_EQ(Stored_Data(5).toString(), u"FIVE"_s);
}

TEST_F(TrailerQuery, MultipleRecordTypeTakesTheFirstIdAndLeavesTheDataAlone)
{
    Insert_Raw(env, 4, u"'FOUR'"_s);
    TTrailer_Data_Start start = Prepare_Trailer_Data(Branch, Object, Obj_Type, Rec_Type, 702, 701, 0, u"F"_s);
    EXPECT_FALSE(start.Single);
    EXPECT_EQ(Cur_Trlr_Record_Id, 4);
    // Still the marker from SetUp: with several records only the id of the first is taken over,
    // and the text is left for a later choice.
    EXPECT_EQ(Cur_Trlr_Record_Data, u"before"_s);
    EXPECT_EQ(start.Qry_Trlr->QryTrlr.RecordCount(), 1);
}

TEST(TrailerSave, ChoiceInsertsWithoutDataReadAndElseUpdatesTheRecordRead)
{
    struct Case {
        int cur_id;
        QString cur_data;
        TTrlr_Save_Action want;
    };
    // The text alone decides. Id 7 with blanks inserts, and id 0 with A updates, because 0 is a
    // valid record id and cannot stand for "no record".
    const Case cases[] = {
        {.cur_id = 0, .cur_data = "", .want = TTrlr_Save_Action::Insert},
        {.cur_id = 7, .cur_data = "   ", .want = TTrlr_Save_Action::Insert},
        {.cur_id = 0, .cur_data = "A", .want = TTrlr_Save_Action::Update},
        {.cur_id = 7, .cur_data = "  AAA", .want = TTrlr_Save_Action::Update},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cur_id);
        const TTrlr_Save_Choice choice = Choose_Trailer_Save(c.cur_id, c.cur_data);
        EXPECT_EQ(choice.Action, c.want);
        // Old id and text matter only to an update. They are handed on unchanged, leading blanks
        // included, since they must match the stored record.
        if (c.want == TTrlr_Save_Action::Update) {
            EXPECT_EQ(choice.Old_Id, c.cur_id);
            EXPECT_EQ(choice.Old_Data, c.cur_data);
        }
    }
}

TEST_F(TrailerQuery, TrailerListShowsTheRecordIdInTheCodeColumnAndFillsTheFields)
{
    // Position 2 puts the code column second, which is index 1 in plan.Columns. CODE_F has gridp 3
    // and so follows at index 2.
    env.Exec_Raw(u"update ZUKIND set CODEGREEDP = 2, CODEWIDTH = 55, DESCRIPTIONGREEDP = 0 where KINDID = 701"_s);
    TDm_Trailers trailers;
    trailers.InsertToTrlr(Branch, Object, Obj_Type, Rec_Type, 9, Pack({{1, "12"}, {23, "T"}}));
    TDm_QryTrlr module;
    module.SetParams(Branch, Object, Obj_Type, Rec_Type, 702, 701, 0, u"F"_s);
    // A field left from an earlier list. Preparing the list has to drop it, which the FindField
    // check below confirms.
    module.QryTrlr.Add_Calculated_Field(u"LEFT_OVER"_s, TField_Class::Text, 10);

    // One call does what the calculated field test does by hand: it loads the kind, creates the
    // fields and opens the query.
    const TGrid_Plan plan = module.Prepare_Trailer_List(701);
    ASSERT_GE(plan.Columns.size(), 2u);
    EXPECT_EQ(plan.Columns[1].Field_Name, u"RECORD_ID"_s);
    EXPECT_TRUE(plan.Columns[1].Visible);
    EXPECT_EQ(plan.Columns[1].Width, 55);
    EXPECT_EQ(plan.Columns[2].Field_Name, u"CODE_F"_s);

    TDRXQVQuery& q = module.QryTrlr;
    ASSERT_TRUE(q.Active());
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FindField(u"LEFT_OVER"_s), nullptr);
    EXPECT_EQ(q.FieldByName(u"RECORD_ID"_s).AsInteger(), 9);
    // The code fills its four positions with blanks because the T packed at position 23 lies
    // beyond it.
    EXPECT_EQ(q.FieldByName(u"CODE_F"_s).AsString(), u"12  "_s);
    EXPECT_EQ(q.FieldByName(u"SELECT_CODE_F"_s).AsString(), u"Twelve"_s);
    EXPECT_EQ(q.FieldByName(u"CHECK_F"_s).AsString(), u"X"_s);
}

}  // namespace
