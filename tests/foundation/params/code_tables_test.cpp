/*
 * Checks the typed readers of packed code table lines, the trailer record reader and the kind
 * queries of Tdm_Kind. A line is stored as one string, and the field definitions of the table's
 * kind say where each field begins, how long it is and of what type, so each test pairs a packed
 * string with those definitions. The readers give back a success flag, a value and perhaps a
 * report, and the tests check all three. Lines and trailer records are kept after the first read,
 * so several tests change or delete the rows behind them to see which reads still reach the
 * database.
 */
#include "foundation/params/code_tables.h"

#include "foundation/db/query.h"
#include "foundation/params/dm_kind.h"
#include "foundation/params/tables_error.h"
#include "foundation/log/debug_messages.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Code table 500 (kind 50), a DB TABLE 600 (kind 50) and trailer kind 60 of object type 30.
const char* const Metadata = R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (500, 'tran table', 50);
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (600, 'DB TABLE', 50);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (50, 1, 'NUM', 1, 1, 4), (50, 2, 'TXT', 4, 5, 6), (50, 3, 'BAD', 1, 11, 2), (50, 4, 'EMPTYI', 1, 13, 3),
  (50, 5, 'FLAG1', 13, 16, 4), (50, 6, 'FLAG2', 8, 20, 1), (50, 7, 'RATE', 2, 21, 6),
  (50, 8, 'BADRATE', 2, 27, 3), (50, 9, 'DAY', 3, 30, 10), (50, 10, 'HOUR', 11, 40, 5),
  (50, 11, 'STAMP', 10, 45, 16), (50, 12, 'BADDAY', 3, 61, 10), (50, 13, 'EMPTYD', 3, 71, 10),
  (50, 14, 'EMPTYS', 10, 81, 10), (50, 15, 'SQLK', 24, 91, 4), (50, 16, 'TAIL', 1, 95, 5),
  (50, 17, 'BEYOND', 4, 120, 5);
insert into ZUKIND (KINDID, KINDDESCRIPTION) values (60, 'Truck trailer');
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE, GRIDP) values
  (60, 1, 'Code', 1, 1, 4, 2), (60, 2, 'NAME', 4, 5, 8, 1);
insert into ZU_OBJ_INPUT_DEF (OBJECT_TYPE_9001, MAIN_CODE, DATA_TYPE, DATA_INPUT_DEF_CODE_D) values (30, 0, 2, 60);
)";

// Each pair is a place and its text, at the ZUDATA_FROM of a kind 50 field. BAD, BADRATE and
// BADDAY hold text their types cannot take. The string ends two characters into TAIL, which is
// defined five long, and well before BEYOND at 120.
const QString Line_1 = Pack({{1, " 12 "}, {5, " ab   "}, {11, "1A"}, {13, "   "}, {16, "TRUE"}, {20, "t"},
                             {21, "2.5"}, {27, "x1"}, {30, "05/03/2025"}, {40, "09:30"}, {45, "05/03/2025 09:30"},
                             {61, "31/02/2025"}, {91, "7"}, {95, "77"}});

// Branch, object type, record type and record id are fixed to the values the tests ask for, so
// records differ by object code alone.
void Insert_Trailer(int object_code, const QString& data)
{
    TDRXQVQuery q;
    q.SQL.SetText("insert into ZU_TRLR_DATA (OBJECT_BRANCH, OBJECT_CODE, OBJECT_TYPE_9001, RECORD_TYPE, RECORD_ID, "
                  "RECORD_DATA) values (1, :C, 30, 2, 1, :X)");
    q.ParamByName("C").SetAsInteger(object_code);
    q.ParamByName("X").SetAsStringAscii(data);
    q.ExecSQL();
}

// What Tables_Error shows in message mode 0 (no prefix).
QString Shown(const QString& text)
{
    return text + " : ";
}

class CodeTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reports are worded by this mode, and the expected texts made by Shown hold for 0 only.
        Value_Err_Msg_Mode = 0;
        Reset_Code_Table_Caches();
        env.Exec_Raw(Metadata);
        Insert_Code_Line(500, 1, "Line one", Line_1);
        // 45721.75 is a day number with a time of day in its fraction; read as a date it gives
        // 45721, 5 March 2025. 0.375 of a day is 09:00.
        Insert_Code_Line(500, 2, "Day numbers", Pack({{30, "45721.75"}, {40, "0.375"}}));
        // The same data as in table 500, so a read of table 600 can only be refused for its table
        // type.
        Insert_Code_Line(600, 1, "Db row", Line_1);
    }
    void TearDown() override { Reset_Code_Table_Caches(); }

    TDb_Env env;
    TMessage_Capture messages;
};

enum class TRead { Int, Str, Bool, Float, Time, Date };

// The QVariant lets one table of cases hold the results of all the readers.
struct TRead_Result {
    bool ok;
    QVariant value;
};

// Runs one reader and returns its flag and value together. Each variable starts with something a
// failed read does not leave behind (-1, "?", true), so a reader that fails without setting its
// result is noticed.
TRead_Result Read(TRead how, int table, int line, const QString& field)
{
    switch (how) {
    case TRead::Int: {
        int v = -1;
        const bool ok = Get_Int_Fld(table, line, field, v);
        return {ok, v};
    }
    case TRead::Str: {
        QString v = "?";
        const bool ok = Get_Str_Fld(table, line, field, v);
        return {ok, v};
    }
    case TRead::Bool: {
        bool v = true;
        const bool ok = Get_Bool_Fld(table, line, field, v);
        return {ok, v};
    }
    case TRead::Float: {
        double v = -1;
        const bool ok = Get_Float_Fld(table, line, field, v);
        return {ok, v};
    }
    case TRead::Time: {
        TDateTime v = -1;
        // Get_Date_Fld is the reader for times of day: it takes HOUR and refuses DAY.
        // Get_DateTime_Fld below does the reverse.
        const bool ok = Get_Date_Fld(table, line, field, v);
        return {ok, v};
    }
    case TRead::Date: {
        TDateTime v = -1;
        const bool ok = Get_DateTime_Fld(table, line, field, v);
        return {ok, v};
    }
    }
    // Each enumerator returns inside the switch; this gives the function a value on the remaining
    // path.
    return {false, {}};
}

// report is the text before Shown adds its ending, and an empty one means that no message at all
// may appear.
struct TRead_Case {
    TRead how;
    int line;
    QString field;
    bool ok;
    QVariant value;
    QString report;  // empty: none
};

const QString Tail = " , Tbl : 500 , Rec : 1";

}  // namespace

TEST_F(CodeTables, TypedReadsOfAPackedLine)
{
    // Unreadable text and a wrong type end differently. "1A" in an integer field is reported but
    // still succeeds with 0, and a bad real does the same, while a bad date fails. Asking for a
    // field by the wrong type fails and leaves the empty value of the type asked for. Text keeps
    // its blanks: TXT comes back as " ab   ".
    const std::vector<TRead_Case> cases = {
        {TRead::Int, 1, "NUM", true, 12, {}},
        {TRead::Int, 1, "num", true, 12, {}},
        {TRead::Str, 1, "TXT", true, QString(" ab   "), {}},
        {TRead::Int, 1, "TAIL", true, 77, {}},       // the line ends inside the field
        {TRead::Str, 1, "BEYOND", true, QString(), {}},  // ... or before it
        {TRead::Int, 1, "BAD", true, 0, "InValid Data For Integer Value....!!BAD*1A" + Tail},
        {TRead::Int, 1, "EMPTYI", true, 0, {}},
        {TRead::Int, 1, "SQLK", true, 7, {}},
        {TRead::Str, 1, "SQLK", true, QString("7"), {}},
        {TRead::Bool, 1, "FLAG1", true, false, {}},  // only the letter counts
        {TRead::Bool, 1, "FLAG2", true, true, {}},
        {TRead::Float, 1, "RATE", true, 2.5, {}},
        {TRead::Float, 1, "BADRATE", true, 0.0, "InValid Data For Real/Float Value....!!BADRATE*x1" + Tail},
        {TRead::Date, 1, "DAY", true, Encode_Date(2025, 3, 5), {}},
        {TRead::Time, 1, "HOUR", true, Encode_Time(9, 30, 0), {}},
        {TRead::Date, 1, "EMPTYD", false, 0.0, {}},
        // as the table screens pack them: day numbers
        {TRead::Date, 2, "DAY", true, 45721.0, {}},
        {TRead::Time, 2, "HOUR", true, 0.375, {}},
        {TRead::Date, 1, "BADDAY", false, 0.0, "InValid Data For Date Value....!!BADDAY*31/02/2025" + Tail},
        // wrong types
        {TRead::Int, 1, "TXT", false, 0, "Not An Integer Value....!!TXT* ab   " + Tail},
        {TRead::Str, 1, "NUM", false, QString(), "Not A String Value....!! on 500:NUM"},
        {TRead::Bool, 1, "NUM", false, false, "Not A Boolean Value....!!'NUM" + Tail},
        {TRead::Float, 1, "NUM", false, 0.0, "Not A Real Value....!!NUM" + Tail},
        {TRead::Date, 1, "HOUR", false, 0.0, "Not A Date Value....!!HOUR" + Tail},
        {TRead::Time, 1, "DAY", false, 0.0, "Not A Date Value....!!DAY" + Tail},
        // missing field or line
        {TRead::Int, 1, "NOPE", false, 0, "Field Not Found > NOPE" + Tail},
        {TRead::Str, 9, "TXT", false, QString(), "Field Not Found > TXT , Tbl : 500 , Rec : 9"},
    };
    for (const TRead_Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString() + " line " + std::to_string(c.line));
        // Messages add up over the loop, so they are cleared for the comparison to see this case
        // alone.
        messages.lines.clear();
        const TRead_Result r = Read(c.how, 500, c.line, c.field);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(messages.lines, c.report.isEmpty() ? QStringList() : QStringList{Shown(c.report)});
    }
}

TEST_F(CodeTables, ReadsOfATableThatIsNoCodeTable)
{
    struct TCase {
        int table;
        QString first_report;
    } cases[] = {
        {600, "Table Is Not A Tran Table : 600"},
        {700, "Table Not Found : 700"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.table);
        for (int k = 0; k < 2; ++k) {  // nothing is cached for such a table
            messages.lines.clear();
            int v = -1;
            EXPECT_FALSE(Get_Int_Fld(c.table, 1, "NUM", v));
            EXPECT_EQ(v, 0);
            const QString tail = " , Tbl : " + QString::number(c.table) + " , Rec : 1";
            // Two reports are expected each time, first why the table was refused and then the
            // field that could not be found in it.
            EXPECT_EQ(messages.lines, (QStringList{Shown(c.first_report), Shown("Field Not Found > NUM" + tail)}));
        }
    }
    int kind = -1;
    // The table type is stored in lower case for table 500, so the check does not depend on case.
    // The kind returned is INPUT_TYPE_ID_D.
    EXPECT_TRUE(Check_Tran_Table(500, kind));
    EXPECT_EQ(kind, 50);
}

TEST_F(CodeTables, ALineIsReadOnceAndKeptAfterItChanges)
{
    int num = 0;
    QString description;
    // This first read brings in the whole line, its description included, which is why the next
    // call finds one.
    ASSERT_TRUE(Get_Int_Fld(500, 1, "NUM", num));
    ASSERT_TRUE(Get_Cached_Values_Desc(500, 1, description));
    EXPECT_EQ(description, "Line one");

    env.Exec_Raw("update ZUVALUES set DATA = '  99', DESCRIPTION = 'Changed' where TABLEID = 500 and LINEID = 1");
    ASSERT_TRUE(Get_Int_Fld(500, 1, "NUM", num));
    // The row now holds 99, so 12 can only come from the kept line.
    EXPECT_EQ(num, 12);
    env.Exec_Raw("delete from ZUVALUES where TABLEID = 500");
    // With the definitions gone as well, the reads below need both the data and the layout from
    // memory.
    env.Exec_Raw("delete from ZUKNFLDDEF where KINDID = 50");

    // Another field of the line, never asked for, came with the first read.
    QString text;
    EXPECT_TRUE(Get_Str_Fld(500, 1, "TXT", text));
    EXPECT_EQ(text, " ab   ");
    EXPECT_TRUE(Get_Cached_Values_Desc(500, 1, description));
    EXPECT_EQ(description, "Line one");
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();

    Debug_Mode = 0;
    EXPECT_FALSE(Get_Cached_Values_Desc(500, 2, description));
    EXPECT_EQ(description, "");
    EXPECT_EQ(messages.lines, QStringList{"Description not found Tbl :500 rec:2"});
    // TearDown of this fixture does not touch Debug_Mode, so it is put back here.
    Debug_Mode = -1;
}

TEST_F(CodeTables, FieldDefinitionWithoutNameOrPlaceNeitherHidesTheDescriptionNorFails)
{
    // Added before the first read of the line, since definitions are kept with it and later ones
    // would not be seen.
    env.Exec_Raw("insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values "
                 "(50, 18, NULL, 4, 1, 4), (50, 19, 'NOPLACE', 4, NULL, NULL)");
    int num = 0;
    ASSERT_TRUE(Get_Int_Fld(500, 1, "NUM", num));
    QString description = "?";
    EXPECT_TRUE(Get_Cached_Values_Desc(500, 1, description));
    EXPECT_EQ(description, "Line one");
    QString text = "?";
    // A field without a place is still a known field: the read succeeds with empty text and
    // nothing is reported.
    EXPECT_TRUE(Get_Str_Fld(500, 1, "NOPLACE", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
}

TEST_F(CodeTables, VariantReadByTheTargetFieldClass)
{
    // The class of the target field chooses the reader. DateTime takes both a full stamp and a
    // plain date but refuses a time of day, and an empty stamp fails without a report. Boolean has
    // no reader here, so even a good flag field fails, silently and with an invalid QVariant.
    struct TCase {
        TField_Class target;
        QString field;
        bool ok;
        QVariant value;
        QString report;
    } cases[] = {
        {TField_Class::Text, "TXT", true, QString(" ab   "), {}},
        {TField_Class::Integer, "NUM", true, 12, {}},
        {TField_Class::Float, "RATE", true, 2.5, {}},
        {TField_Class::DateTime, "STAMP", true, Encode_Date_Time(2025, 3, 5, 9, 30, 0), {}},
        {TField_Class::DateTime, "DAY", true, Encode_Date(2025, 3, 5), {}},
        {TField_Class::DateTime, "EMPTYS", false, 0.0, {}},
        {TField_Class::DateTime, "HOUR", false, 0.0, "Not A Date Value....!!HOUR" + Tail},
        {TField_Class::DateTime, "NOPE", false, 0.0, "Field Not Found > NOPE" + Tail},
        {TField_Class::Integer, "TXT", false, 0, "Not An Integer Value....!!TXT* ab   " + Tail},
        {TField_Class::Boolean, "FLAG2", false, QVariant(), {}},
    };
    TDRXQVQuery owner;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        messages.lines.clear();
        // Only the class changes from case to case; the owner query is never opened and just gives
        // the field something to belong to.
        const TField target(owner, 0, "TARGET", c.target, 0, false);
        // The starting text must be replaced even when the read fails, which the expected values
        // of the failing rows check.
        QVariant v = "?";
        EXPECT_EQ(Get_Var_Fld(500, 1, c.field, v, target), c.ok);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(messages.lines, c.report.isEmpty() ? QStringList() : QStringList{Shown(c.report)});
    }
}

TEST_F(CodeTables, TrailerRecordIsReadOnceUntilAnotherIsRead)
{
    // NAME covers places 5 to 12, so it is "Mixer" with three blanks, which are cut off, and the x
    // at place 13 lies outside it.
    Insert_Trailer(100, "  42Mixer   x");
    Insert_Trailer(101, "   7Pump");

    QString v;
    EXPECT_TRUE(Get_Trlr_Fld(100, 30, 2, 1, 1, "code", v));
    EXPECT_EQ(v, "  42");  // trailing blanks only are removed
    env.Exec_Raw("delete from ZU_TRLR_DATA where OBJECT_CODE = 100");
    // The row is already deleted, so this value comes from the record kept by the read before. The
    // field name is matched without regard to case.
    EXPECT_TRUE(Get_Trlr_Fld(100, 30, 2, 1, 1, "Name", v));
    EXPECT_EQ(v, "Mixer");

    // Only one record is kept, so reading 101 pushes out 100.
    EXPECT_TRUE(Get_Trlr_Fld(101, 30, 2, 1, 1, "NAME", v));
    EXPECT_EQ(v, "Pump");
    EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();

    // Record 100 is read again, and is gone now; so is a field no kind has.
    EXPECT_FALSE(Get_Trlr_Fld(100, 30, 2, 1, 1, "CODE", v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(Get_Trlr_Fld(101, 30, 2, 1, 1, "NOPE", v));
    EXPECT_EQ(messages.lines, (QStringList{Shown("Field Not Found CODE"), Shown("Field Not Found NOPE")}));
}

TEST_F(CodeTables, TrailerReadUsesTheProcessKindModule)
{
    Insert_Trailer(100, "  42Mixer");
    Tdm_Kind kind;
    // With dm_Kind set, the trailer read opens the queries of this module, so the checks below can
    // look at what it left open.
    dm_Kind = &kind;
    QString v;
    EXPECT_TRUE(Get_Trlr_Fld(100, 30, 2, 1, 1, "NAME", v));
    EXPECT_EQ(v, "Mixer");
    ASSERT_TRUE(kind.QryKind.Active());
    EXPECT_EQ(kind.QryKind.FieldByName("KINDDESCRIPTION").AsString(), "Truck trailer");
    EXPECT_EQ(kind.QryKnFld.RecordCount(), 2);
    // The module is a local object, so the global pointer is cleared while it still exists.
    dm_Kind = nullptr;
}

TEST_F(CodeTables, KindQueries)
{
    Tdm_Kind kind;
    // This variant opens the kind alone and leaves the field query closed.
    kind.ExecQryKindNoDATA(60);
    EXPECT_EQ(kind.QryKind.RecordCount(), 1);
    EXPECT_FALSE(kind.QryKnFld.Active());

    kind.ExecQryKind(60);
    QStringList names;
    for (kind.QryKnFld.First(); !kind.QryKnFld.Eof(); kind.QryKnFld.Next())
        names << kind.QryKnFld.FieldByName("FIELDNAME").AsString();
    EXPECT_EQ(names, (QStringList{"NAME", "Code"}));  // by GRIDP, then FIELDID

    env.Exec_Raw("insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, GRIDP) values (60, 3, 'EXTRA', 1)");
    env.Exec_Raw("update ZUKIND set KINDDESCRIPTION = 'Renamed' where KINDID = 60");
    // Takes no kind number: both queries are reopened with the one last given, 60, and pick up the
    // new field and the changed description.
    kind.RefreshQryKind();
    EXPECT_EQ(kind.QryKnFld.RecordCount(), 3);
    EXPECT_EQ(kind.QryKind.FieldByName("KINDDESCRIPTION").AsString(), "Renamed");

    Tdm_Kind fresh;
    EXPECT_NO_THROW(fresh.RefreshQryKind());  // no SQL yet: nothing to reopen
    EXPECT_FALSE(fresh.QryKind.Active());
}

TEST(CodeTablesBaseDate, IsTheFirstOf2000)
{
    // Day numbers count from 30 December 1899, which makes 1 January 2000 day 36526, at midnight
    // as there is no fraction.
    EXPECT_EQ(Get_Base_Date(), 36526.0);
}
