/*
 * Runs ASCII file imports against a scratch database and checks the stored rows, the error log,
 * the shown messages and what becomes of the source file. A test stores a definition through
 * Add_Def, writes an input file, calls an import function with the definition's id and reads the
 * result back with SQL. The fixture owns the database and a recorder for batch operations, and
 * sets process-wide switches that its destructor puts back. Loops over cases share one database,
 * so they take a new definition id or clear the old rows, and empty the table and, where lines are
 * counted, the error log between imports.
 */
#include "transfer/ascii/ascii_import.h"

#include "transfer/batch/batch_executor.h"
#include "transfer/batch/exec_operation.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/transient_error.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One ZUASCIIFLDDEF row.
struct TFld {
    int no = 1;
    QString name = {};
    // Place and width of the field in a fixed-width record, counted in bytes from 1: location 4
    // with len 10 takes bytes 4 to 13. Delimited records are addressed through serial instead, so
    // many delimited definitions below leave both at 0.
    int location = 0;
    int len = 0;
    // Number of the value in a delimited line, counted from 1: in "100;;30" serial 2 is the empty
    // value and serial 3 is 30.
    int serial = 0;
    // Decides how the text is converted. The cases use 1 for integers, 2 for floats, 3 for dates,
    // 4 for text, 8 for booleans, 10 for a date with a time, 12 for a number drawn from a counter,
    // and 0 for a field that gives no value.
    int type = 4;
    // "T" makes the field part of the key. Key fields choose the row to update after a failed
    // insert, and their values may not occur twice together in one file.
    QString index = u"F"_s;
    // Where the text comes from: 0 takes it from the record, 2 from the parameter text passed to
    // the import, 3 from the constant in def. With 4 the field has no value, so even a key field
    // counts as absent.
    int select = 0;
    QString def = {};
    int param_location = 0;
    int param_len = 0;
    QString picture = {};
    // A code table to look the text up in: the text is the line number and data_field names the
    // field of that line whose content is stored. With 0, as in the plain cases, the text itself
    // is converted.
    int table_no = 0;
    QString data_field = {};
    QString accept = {};
    QString hex = {};
    QString boolean_true = {};
    int counter = 0;
    // Parts of a date as start and length, counted from 1. With every part left at 0 the text is
    // read in the order year (4), month (2), day (2), then hour and minute for type 10. If year
    // and month are given without a day, the day is 1: "202503" becomes 1 March 2025.
    int year_from = 0, year_len = 0, month_from = 0, month_len = 0, day_from = 0, day_len = 0;
    int hour_from = 0, hour_len = 0, minute_from = 0, minute_len = 0;
};

// One ZUASCIIDEF row.
struct TDef {
    // The default equals the id that AsciiImport::Import passes, so a test with a single
    // definition need not name it.
    int id = 7;
    QString table = u"IMP_T"_s;
    QString file = {};
    bool delimited = true;
    QString delimiter = u";"_s;
    // Also decides what happens to a file refused for a line error: with true it moves to the
    // FAILED folder, with false it stays where it was and the error line names no kept file.
    bool delete_after = false;
    // Ids of the batch operations run before and after the import. The tests use 3 and 4, which
    // then show up in runs in that order.
    int before = 0;
    int after = 0;
};

// Stores one definition and its fields under the same ASCII_DEF_ID. It only inserts: a test that
// uses an id again deletes the old rows of both tables first, otherwise the fields of both
// definitions would stand under one id.
void Add_Def(const TDef& d, const std::vector<TFld>& fields)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"insert into ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, FILE_NAME, DELIMITED, DELIMITER, END_OF_LINE, "
                  "DELETE_FILE_AFTER_INPUT, OS_OPER_BEFORE, OS_OPER_AFTER) values (:ID, :TBL, :FILE, :DLM, :SEP, 0, "
                  ":DEL, :BEFORE, :AFTER)"_s);
    q.ParamByName(u"ID"_s).SetAsInteger(d.id);
    q.ParamByName(u"TBL"_s).SetAsString(d.table);
    q.ParamByName(u"FILE"_s).SetAsString(d.file);
    q.ParamByName(u"DLM"_s).SetAsString(d.delimited ? u"T"_s : u"F"_s);
    q.ParamByName(u"SEP"_s).SetAsStringAscii(d.delimiter);
    q.ParamByName(u"DEL"_s).SetAsString(d.delete_after ? u"T"_s : u"F"_s);
    q.ParamByName(u"BEFORE"_s).SetAsInteger(d.before);
    q.ParamByName(u"AFTER"_s).SetAsInteger(d.after);
    q.ExecSQL();
    TDRXQVQuery f;
    f.SQL.SetText(u"insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, LOCATION, LEN, SERIAL_ASCII, "
                  "AFD_TYPE, AFD_INDEX, SELECT_TYPE, AFD_DEF, PARAM_LOCATION, PARAM_LEN, PICTURE, SELECT_TABLE_NO, "
                  "DATA_FIELD_NAME, ACCEPT_NOT_EXISTING, IS_HEX, BOOLEAN_TRUE, COUNTER_ID, YEAR_FROM, YEAR_LEN, "
                  "MONTH_FROM, MONTH_LEN, DAY_FROM, DAY_LEN, HOUR_FROM, HOUR_LEN, MINUTE_FROM, MINUTE_LEN) values "
                  "(:ID, :NO, :NAME, :LOC, :LEN, :SER, :TYPE, :IDX, :SEL, :DEF, :PLOC, :PLEN, :PIC, :TNO, :DFN, "
                  ":ACC, :HEX, :BT, :CNT, :YF, :YL, :MF, :ML, :DF, :DL, :HF, :HL, :NF, :NL)"_s);
    // One query object serves all the fields. Both loops below set the full list of parameters
    // again before ExecSQL, so no value of the previous field is left in a later row.
    for (const TFld& x : fields) {
        // Parameter names beside their values. A column added to the insert above needs an entry
        // here or in texts, and the name must match the placeholder without its colon.
        const std::pair<const char*, int> ints[] = {
            {"ID", d.id}, {"NO", x.no}, {"LOC", x.location}, {"LEN", x.len}, {"SER", x.serial}, {"TYPE", x.type},
            {"SEL", x.select}, {"PLOC", x.param_location}, {"PLEN", x.param_len}, {"TNO", x.table_no},
            {"CNT", x.counter}, {"YF", x.year_from}, {"YL", x.year_len}, {"MF", x.month_from}, {"ML", x.month_len},
            {"DF", x.day_from}, {"DL", x.day_len}, {"HF", x.hour_from}, {"HL", x.hour_len}, {"NF", x.minute_from},
            {"NL", x.minute_len}};
        for (const auto& [param, value] : ints) f.ParamByName(QString::fromLatin1(param)).SetAsInteger(value);
        // Pointers to the strings of x avoid copies. They are valid because x refers to an element
        // of the caller's vector, which does not change during the pass.
        const std::pair<const char*, const QString*> texts[] = {
            {"NAME", &x.name}, {"IDX", &x.index},  {"DEF", &x.def},          {"PIC", &x.picture},
            {"DFN", &x.data_field}, {"ACC", &x.accept}, {"HEX", &x.hex}, {"BT", &x.boolean_true}};
        for (const auto& [param, value] : texts) f.ParamByName(QString::fromLatin1(param)).SetAsStringAscii(*value);
        f.ExecSQL();
    }
}

// Code table 50 (kind 501): field VAL at 1..10 on lines 0 and 2.
const char* const Code_Table = R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (50, 'TRAN TABLE', 501);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (501, 1, 'VAL', 4, 1, 10);
insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (50, 0, 'zero', 'from line0');
insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (50, 2, 'two', 'from line2');
)";

// IMP_T (K key, V and W of no declared type, so each holds what was bound), a batch runner that
// records what it runs, error lines to the error log.
class AsciiImport : public ::testing::Test {
protected:
    explicit AsciiImport(TDb_Path path = TDb_Path::Native) : env(path)
    {
        // No unique index is made here, so by default two rows with the same K can both be
        // inserted. Tests that need an insert to fail, and so the update by key to be tried, add
        // an index or use a table with its own constraints.
        Exec_Sql(u"create table IMP_T (K INTEGER, V, W, N INTEGER)"_s);
        Value_Err_Msg_Mode = 1;
        // The code-table caches outlive a fixture while the database belongs to it. They are
        // cleared here and again in the destructor, so that no test reads the code tables of
        // another one's database.
        Reset_Code_Table_Caches();
        // Replaces the batch executor with a recorder. An entry reads "3:/path/in.txt", with "
        // (own)" added when the received values are not in use, so comparing runs with plain
        // entries also checks that the file name came in as a received value. The two-argument arg
        // fills both places in one pass, so a percent sign in a path is not taken for a
        // placeholder.
        Set_Exec_Operation([this](int id, const QVariantList& values) {
            runs << u"%1:%2%3"_s.arg(id).arg(values.value(0).toString(), Received_Params_In_Use() ? u""_s : u" (own)"_s);
        });
    }
    ~AsciiImport() override
    {
        // The installed function captures this or a test's local variables, so it has to go before
        // the fixture does.
        Set_Exec_Operation(nullptr);
        Value_Err_Msg_Mode = 0;
        Reset_Code_Table_Caches();
    }

    // Returns the full path of the written file, which is the form the import takes and the form
    // in which error lines and operations give the name back.
    QString Write(const QString& name, const QByteArray& content) const
    {
        env.Write_File(name, content);
        return env.Path(name);
    }
    // Imports content by definition 7 for branch 0. The empty first argument leaves the table to
    // the definition. The file is in.txt on each call, so a second call replaces the first
    // content.
    bool Import(const QByteArray& content, const QString& params = {}) const
    {
        return Import_Ascii_By_Def(QString(), Write(u"in.txt"_s, content), 0, 7, params);
    }
    static QVariant Value(const QString& sql) { return Sql_Value(sql); }
    static int Rows(const QString& table = u"IMP_T"_s) { return Sql_Value(u"select count(*) from "_s + table).toInt(); }
    // Reads the log anew on each call. Lines of earlier imports stay in it, which is why loops
    // that count lines or look at the first one remove DRX_ERR.LOG before importing.
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }

    // Declared first, so it is built before the other members and destroyed after them, and it
    // still exists while the destructor's body runs.
    TDb_Env env;
    TMessage_Capture messages;
    QStringList runs;
};

// A stored value against the one wanted: numbers within 1e-9 (dates with a time), texts exactly.
void Expect_Stored(const QVariant& got, const QVariant& want)
{
    // The type of want picks the comparison, so 31 and 31.0 are treated alike here. Whether an
    // integer or a real was stored is checked by the exact test further down.
    if (want.typeId() == QMetaType::Double || want.typeId() == QMetaType::Int) {
        // A NULL would read as 0 and pass for a wanted 0, so it is ruled out first. An ASSERT
        // leaves just this helper: the calling test goes on with its next case.
        ASSERT_TRUE(got.isValid()) << "NULL stored";
        EXPECT_NEAR(got.toDouble(), want.toDouble(), 1e-9) << got.toString().toStdString();
    } else if (!want.isValid()) {
        EXPECT_TRUE(got.isNull()) << got.toString().toStdString();
    } else {
        EXPECT_EQ(got.toString(), want.toString());
    }
}

// Each field definition turns its text into the value stored in V (and W), in its layout.
TEST_F(AsciiImport, FieldsAreConvertedByTheirDefinitions)
{
    // The DATA texts are exactly ten characters long, so "from line2" fills the places 1 to 10
    // that field VAL covers.
    env.Exec_Raw(QString::fromLatin1(Code_Table));
    struct TCase {
        const char* name;
        bool delimited = true;
        QString delimiter = u";"_s;
        QChar decimal = u'.';  // the format settings' decimal separator
        std::vector<TFld> fields;
        QByteArray line;
        QString params = {};
        // An invalid value stands for NULL in Expect_Stored.
        QVariant want_v;
        // Left invalid when the case says nothing about W; the loop then skips the check, so a
        // NULL in W cannot be demanded this way.
        QVariant want_w = {};
    };
    // The field under test. The cases give just what differs, and with() adds the number and the
    // name V to it, so that each of them ends up in the column the loop reads.
    const TFld v{.no = 1, .name = u"V"_s, .serial = 1};
    const auto with = [&v](TFld f) {
        f.no = v.no;
        f.name = v.name;
        return f;
    };
    // Dates are stored as days counted from 30 December 1899: 1 January 2024 is 45292 and 5 March
    // 2025 is 45721. A time is the fraction of a day: 14:30 is 14 * 60 + 30 = 870 minutes, so 870
    // / 1440 is added. Two-digit years 24 and 25 are read as 2024 and 2025. With the delimiter
    // ";;" the line "a;;b;;c" gives "a", ";b" and ";c": the second character stays at the head of
    // the next value. Parameter place 3 with length 2 takes "CD" from "ABCDEF".
    const TCase cases[] = {
        {.name = "two-character delimiter",
         .delimiter = u";;"_s,
         .fields = {{.no = 1, .name = u"K"_s, .serial = 1, .type = 4}, {.no = 2, .name = u"V"_s, .serial = 2},
                    {.no = 3, .name = u"W"_s, .serial = 3}},
         .line = "a;;b;;c",
         .want_v = u";b"_s,
         .want_w = u";c"_s},
        {.name = "boolean Y", .fields = {with({.serial = 1, .type = 8, .boolean_true = u"Y"_s})}, .line = "Y;",
         .want_v = u"T"_s},
        {.name = "boolean y", .fields = {with({.serial = 1, .type = 8, .boolean_true = u"Y"_s})}, .line = "y;",
         .want_v = u"F"_s},
        {.name = "from the parameter text",
         .fields = {with({.serial = 1, .type = 4, .select = 2, .param_location = 3, .param_len = 2})},
         .line = "xx",
         .params = u"ABCDEF"_s,
         .want_v = u"CD"_s},
        {.name = "hexadecimal integer", .fields = {with({.serial = 1, .type = 1, .hex = u"T"_s})}, .line = "1F;",
         .want_v = 31},
        {.name = "code-table line 2",
         .fields = {with({.serial = 1, .type = 4, .table_no = 50, .data_field = u"VAL"_s})},
         .line = "2;",
         .want_v = u"from line2"_s},
        {.name = "missing code-table line taken as line 0",
         .fields = {with({.serial = 1, .type = 4, .table_no = 50, .data_field = u"VAL"_s, .accept = u"T"_s})},
         .line = "9;",
         .want_v = u"from line0"_s},
        {.name = "constant, trailing blanks removed",
         .fields = {with({.serial = 1, .type = 4, .select = 3, .def = u"  fix  "_s})},
         .line = "zz",
         .want_v = u"  fix"_s},
        {.name = "TRIM picture", .fields = {with({.serial = 1, .type = 4, .picture = u"trim"_s})}, .line = "  ab  ;",
         .want_v = u"ab"_s},
        {.name = "float", .fields = {with({.serial = 1, .type = 2})}, .line = "12.5;", .want_v = 12.5},
        {.name = "float in the process's comma format", .decimal = u',', .fields = {with({.serial = 1, .type = 2})},
         .line = " 7,5 ;", .want_v = 7.5},
        {.name = "float with an exponent", .fields = {with({.serial = 1, .type = 2})}, .line = "-2.5e2;",
         .want_v = -250.0},
        {.name = "integer with blanks around", .fields = {with({.serial = 1, .type = 1})}, .line = "  42 ;",
         .want_v = 42},
        {.name = "blank integer is none", .fields = {with({.serial = 1, .type = 1})}, .line = " ;", .want_v = 0},
        {.name = "delimited four-digit year stands",
         .fields = {with({.serial = 1, .type = 3, .year_from = 1, .year_len = 4, .month_from = 5, .month_len = 2,
                          .day_from = 7, .day_len = 2})},
         .line = "19990715",
         .want_v = 36356},
        {.name = "delimited two-digit year",
         .fields = {with({.serial = 1, .type = 3, .year_from = 1, .year_len = 2, .month_from = 3, .month_len = 2,
                          .day_from = 5, .day_len = 2})},
         .line = "240101",
         .want_v = 45292},
        {.name = "fixed two-digit year",
         .delimited = false,
         .fields = {with({.location = 1, .len = 6, .type = 3, .year_from = 1, .year_len = 2, .month_from = 3,
                          .month_len = 2, .day_from = 5, .day_len = 2})},
         .line = "240101",
         .want_v = 45292},
        {.name = "date parts in their places", .fields = {with({.serial = 1, .type = 3})}, .line = "20250305",
         .want_v = 45721},
        {.name = "zero date is none", .fields = {with({.serial = 1, .type = 3})}, .line = "00000000", .want_v = 0},
        {.name = "zero date and time is none", .fields = {with({.serial = 1, .type = 10})}, .line = "000000000000",
         .want_v = 0},
        {.name = "no day part: the first",
         .fields = {with({.serial = 1, .type = 3, .year_from = 1, .year_len = 4, .month_from = 5, .month_len = 2})},
         .line = "202503",
         .want_v = 45717},
        {.name = "date and time in their places", .fields = {with({.serial = 1, .type = 10})},
         .line = "202503051430", .want_v = 45721 + 870.0 / 1440},
        {.name = "date and time by parts, fixed",
         .delimited = false,
         .fields = {with({.location = 1, .len = 12, .type = 10, .year_from = 1, .year_len = 2, .month_from = 3,
                          .month_len = 2, .day_from = 5, .day_len = 2, .hour_from = 8, .hour_len = 2,
                          .minute_from = 11, .minute_len = 2})},
         .line = "250305 14:30",
         .want_v = 45721 + 870.0 / 1440},
    };
    int id = 100;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts up before use, so the first case has id 101. Definitions of earlier cases stay
        // stored, and a new id keeps their fields out of this import.
        Add_Def({.id = ++id, .delimited = c.delimited, .delimiter = c.delimiter}, c.fields);
        Exec_Sql(u"delete from IMP_T"_s);
        // The line end is part of a complete file: one whose last line lacks it is not taken at
        // all.
        const QString file = Write(u"case.txt"_s, c.line + "\r\n");
        // The format settings are shared by the process. The case's separator holds for the import
        // alone and is reset before the stored values are read.
        Format_Settings().DecimalSeparator = c.decimal;
        EXPECT_TRUE(Import_Ascii_By_Def(QString(), file, 0, id, c.params)) << Errors().join('\n').toStdString();
        Reset_Format_Settings();
        // Stops the test if there is not exactly one row, since the selects below have no
        // condition and count on a single one.
        ASSERT_EQ(Rows(), 1);
        Expect_Stored(Value(u"select V from IMP_T"_s), c.want_v);
        if (c.want_w.isValid()) Expect_Stored(Value(u"select W from IMP_T"_s), c.want_w);
    }
}

// Numbers and dates are stored exactly as their texts read, with the class of their field, in
// the common forms and the others (blanks, an exponent, parts with blanks); a text that does not
// read refuses the file with the field and the text named.
TEST_F(AsciiImport, NumbersAndDatesAreStoredExactlyAsTheirTextsRead)
{
    struct TCase {
        int type;
        QByteArray line;
        // Its C++ type is part of the expectation: an int asks for an SQLite integer and a double
        // for a real, so "42" in a float field wants 42.0 and not 42.
        QVariant want = {};     // stored exactly, as integer or real
        // When set, the file must be refused and want is not looked at.
        QString error = {};     // else the file is refused for field V with this
        QChar decimal = u'.';
        QString picture = {};
        QString hex = {};
    };
    // Dates are cut by place: "2025 3 5" gives " 3" and " 5", which read as numbers, while
    // "2025-3-5" gives "-3" and is refused. A leading blank shifts the parts of " 20250305" to "
    // 202", "50" and "30", unless TRIM removes it first. Digits after the eighth do not count, as
    // in "2025030512". 12345678901234567.5 lies above 2^53, where doubles are 2 apart, so both
    // sides must round to 12345678901234568. The smallest int is written as -2147483647 - 1
    // because 2147483648 does not fit an int.
    const TCase cases[] = {
        {.type = 1, .line = "42;", .want = 42},
        {.type = 1, .line = "  -42 ;", .want = -42},
        {.type = 1, .line = "+7;", .want = 7},
        {.type = 1, .line = "007;", .want = 7},
        {.type = 1, .line = "2147483647;", .want = 2147483647},
        {.type = 1, .line = "-2147483648;", .want = -2147483647 - 1},
        {.type = 1, .line = "1F;", .want = 31, .hex = u"T"_s},
        {.type = 1, .line = "10;", .want = 16, .hex = u"T"_s},
        {.type = 1, .line = "2147483648;", .error = u"'2147483648' is not a valid integer value"_s},
        {.type = 1, .line = "12 3;", .error = u"'12 3' is not a valid integer value"_s},
        {.type = 1, .line = "-;", .error = u"'-' is not a valid integer value"_s},
        {.type = 2, .line = "12.5;", .want = 12.5},
        {.type = 2, .line = "0.1;", .want = 0.1},
        {.type = 2, .line = " -2500.25 ;", .want = -2500.25},
        {.type = 2, .line = "123456789.123456;", .want = 123456789.123456},
        {.type = 2, .line = "42;", .want = 42.0},
        {.type = 2, .line = "1e3;", .want = 1000.0},
        {.type = 2, .line = "12345678901234567.5;", .want = 12345678901234567.5},
        {.type = 2, .line = " ;", .want = 0.0},
        {.type = 2, .line = "1,000.5;", .error = u"'1,000.5' is not a valid floating point value"_s},
        {.type = 2, .line = "7,25;", .want = 7.25, .decimal = u','},
        {.type = 2, .line = "-0,1;", .want = -0.1, .decimal = u','},
        {.type = 2, .line = "7.25;", .error = u"'7.25' is not a valid floating point value"_s, .decimal = u','},
        {.type = 3, .line = "20250305;", .want = 45721.0},
        {.type = 3, .line = "2025030512;", .want = 45721.0},
        {.type = 3, .line = "2025 3 5;", .want = 45721.0},
        {.type = 3, .line = " 20250305 ;", .want = 45721.0, .picture = u"TRIM"_s},
        {.type = 3, .line = "00000000;", .want = 0.0},
        {.type = 3, .line = " 20250305;", .error = u"' 20250305' is not a valid date"_s},
        {.type = 3, .line = "20240231;", .error = u"'20240231' is not a valid date"_s},
        {.type = 3, .line = "2025-3-5;", .error = u"'2025-3-5' is not a valid date"_s},
    };
    int id = 200;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line.constData());
        Add_Def({.id = ++id}, {{.no = 1, .name = u"V"_s, .serial = 1, .type = c.type, .picture = c.picture,
                                .hex = c.hex}});
        Exec_Sql(u"delete from IMP_T"_s);
        // The check below takes the first line of the log, which would otherwise belong to an
        // earlier refused case.
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        Format_Settings().DecimalSeparator = c.decimal;
        const bool imported = Import_Ascii_By_Def(QString(), Write(u"n.txt"_s, c.line + "\r\n"), 0, id, QString());
        Reset_Format_Settings();
        if (!c.error.isEmpty()) {
            EXPECT_FALSE(imported);
            EXPECT_EQ(Rows(), 0);
            // value(0) gives an empty string when nothing was logged, so a missing line shows up
            // as a failed check and not as an access outside the list.
            EXPECT_TRUE(Errors().value(0).contains(u",Line_No: 1, Error:field V: "_s + c.error))
                << Errors().join('\n').toStdString();
            continue;
        }
        EXPECT_TRUE(imported) << Errors().join('\n').toStdString();
        // V has no declared type, so SQLite keeps the class that was bound and typeof shows
        // whether the import bound an integer or a real.
        const bool real = c.want.typeId() == QMetaType::Double;
        EXPECT_EQ(Value(u"select typeof(V) from IMP_T"_s).toString(), real ? u"real"_s : u"integer"_s);
        if (real) {
            // Compared without a tolerance: 0.1 must arrive as the same double the compiler makes
            // of the literal.
            EXPECT_EQ(Value(u"select V from IMP_T"_s).toDouble(), c.want.toDouble());
        } else {
            EXPECT_EQ(Value(u"select V from IMP_T"_s).toLongLong(), c.want.toLongLong());
        }
    }
}

// An empty delimited name binds one blank, so the update by key stores it empty; the same empty
// field in a fixed-width record is not present and leaves the stored name.
TEST_F(AsciiImport, EmptyDelimitedFieldIsWrittenAndEmptyFixedFieldIsNot)
{
    struct TCase {
        const char* name;
        bool delimited;
        QByteArray line;
        QString want_name;
    };
    // In the fixed record, bytes 1 to 3 hold the code, 4 to 13 are the blank name and 14 to 15
    // hold the term. Both lines carry the same three values and differ in the layout alone.
    const TCase cases[] = {
        {.name = "delimited", .delimited = true, .line = "100;;30\r\n", .want_name = u""_s},
        {.name = "fixed width", .delimited = false, .line = "100" + QByteArray(10, ' ') + "30\r\n",
         .want_name = u"Old"_s},
    };
    int id = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves a single customer, so the selects below need no condition and the second case
        // starts from the name Old again.
        Exec_Sql(u"delete from ZU_SUP_CUS"_s);
        Exec_Sql(u"insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CST_PAYMENT_TERM) values (100, 'Old', 10)"_s);
        Add_Def({.id = ++id, .table = u"ZU_SUP_CUS"_s, .delimited = c.delimited},
                {{.no = 1, .name = u"SUPPLIER_CUSTOMER_CODE"_s, .location = 1, .len = 3, .serial = 1, .type = 1,
                  .index = u"T"_s},
                 {.no = 2, .name = u"NAME"_s, .location = 4, .len = 10, .serial = 2, .type = 4},
                 {.no = 3, .name = u"CST_PAYMENT_TERM"_s, .location = 14, .len = 2, .serial = 3, .type = 1}});
        EXPECT_TRUE(Import_Ascii_By_Def(QString(), Write(u"cus.txt"_s, c.line), 0, id, QString()));
        EXPECT_EQ(Rows(u"ZU_SUP_CUS"_s), 1);
        EXPECT_EQ(Value(u"select NAME from ZU_SUP_CUS"_s).toString(), c.want_name);
        // The term goes from 10 to 30 in both cases. This proves that the update ran, so a name
        // still reading Old was left out of it and not merely missed by an import that wrote
        // nothing.
        EXPECT_EQ(Value(u"select CST_PAYMENT_TERM from ZU_SUP_CUS"_s).toInt(), 30);
    }
    // Updating a row that exists already is a normal result: neither the log nor the shown
    // messages mention the insert that was tried for it.
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_TRUE(messages.lines.isEmpty());
}

// Runs its tests once for each database path, where the plain fixture uses the native one. Tests
// belong here when their result depends on how failed statements and rollbacks behave on the
// connection.
class AsciiImportPaths : public AsciiImport, public ::testing::WithParamInterface<TDb_Path> {
protected:
    // AsciiImport is built before the parameter base class. Calling GetParam this early works
    // because it is static and the framework sets the parameter before it creates the fixture.
    AsciiImportPaths() : AsciiImport(GetParam()) {}
};

// A keyed file imported again updates its rows (a name changed since is written back), adds
// none and leaves the counter column as stored; without keys the second run's inserts fail, so
// it is refused with one line and changes nothing, its counters included.
TEST_P(AsciiImportPaths, SameFileTwice)
{
    // Makes the inserts of the second run fail. With a key the import then updates the row;
    // without one it has nothing to fall back on.
    Exec_Sql(u"create unique index IMP_T_K on IMP_T (K)"_s);
    struct TCase {
        const char* name;
        QString key_index;
        QString want_after_second;
        bool want_second = true;
    };
    const TCase cases[] = {
        {.name = "keyed", .key_index = u"T"_s, .want_after_second = u"one"_s},
        {.name = "without keys", .key_index = u"F"_s, .want_after_second = u"changed"_s, .want_second = false},
    };
    int id = 20;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from IMP_T"_s);
        Add_Def({.id = ++id},
                {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1, .index = c.key_index},
                 {.no = 2, .name = u"V"_s, .serial = 2, .type = 4},
                 {.no = 3, .name = u"N"_s, .serial = 3, .type = 12, .counter = 4}});
        const QString file = Write(u"twice.txt"_s, "1;one\r\n2;two\r\n");
        ASSERT_TRUE(Import_Ascii_By_Def(QString(), file, 0, id, QString()));
        // Changes a row between the runs, so the second one leaves a trace: "one" means the file
        // was written again, "changed" means the table was left alone.
        Exec_Sql(u"update IMP_T set V = 'changed' where K = 1"_s);
        // From here on the log holds just what the second run writes.
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        EXPECT_EQ(Import_Ascii_By_Def(QString(), file, 0, id, QString()), c.want_second);
        EXPECT_EQ(Rows(), 2);
        EXPECT_EQ(Value(u"select V from IMP_T where K = 1"_s).toString(), c.want_after_second);
        // The first run drew 1 and 2. The keyed second run draws 3 and 4 as well but does not
        // write them, so K = 2 keeps 2.
        EXPECT_EQ(Value(u"select N from IMP_T where K = 2"_s).toInt(), 2);
        // After two keyed runs the counter stands at 4 although the rows still hold 1 and 2. The
        // refused run takes its numbers back together with its rows, which leaves the counter at
        // 2.
        EXPECT_EQ(Value(u"select COUNTER_VALUE from ZU_COUNTERS where COUNTER_TYPE = 4"_s).toInt(),
                  c.want_second ? 4 : 2);
        const QStringList errors = Errors();
        EXPECT_EQ(errors.size(), c.want_second ? 0 : 1) << errors.join('\n').toStdString();
        if (!c.want_second) {
            EXPECT_TRUE(errors.value(0).contains(u",Line_No: 1, Error:the insert into IMP_T failed: "_s))
                << errors.value(0).toStdString();
        }
        // The definition does not delete its file, so it stays in both cases, also after the
        // refusal.
        EXPECT_EQ(QFileInfo::exists(file), true);
        messages.lines.clear();
        // The expected numbers are absolute, so the next case has to start counting at 1 again.
        Exec_Sql(u"delete from ZU_COUNTERS"_s);
    }
}

// The text of a file in UTF-16 little endian, with or without its byte-order mark.
QByteArray Utf16_Le(const QString& text, bool bom)
{
    // The mark is the two bytes FF FE at the head of the file. Read as single-byte text, the first
    // of them is what the import reports at position 1.
    QByteArray out = bom ? QByteArray("\xFF\xFE") : QByteArray();
    // The low byte goes first: "1" becomes 31 00, which is why the variant without a mark is
    // refused for a NUL byte at position 2. The line feed becomes 0A 00, so such a file ends in a
    // NUL and not in the line feed itself.
    for (const QChar c : text) out += static_cast<char>(c.unicode() & 0xFF), out += static_cast<char>(c.unicode() >> 8);
    return out;
}

// A record of the fixed-width customer layout: code in 6, name in 20, term in 3 bytes.
QByteArray Fixed(const char* code, const char* name, const char* term)
{
    // The widths 6, 20 and 3 put the fields at bytes 1, 7 and 27, as the definition of the fixed
    // layout has them. Padding does not shorten a longer text: a code of seven characters would
    // push the name and the term one byte to the right.
    return QByteArray(code).rightJustified(6) + QByteArray(name).leftJustified(20) +
           QByteArray(term).rightJustified(3) + "\r\n";
}

// ZU_SUP_CUS as one text, in code order.
QString Customers()
{
    // In SQLite, joining with NULL gives NULL, and group_concat leaves such rows out. ifnull keeps
    // a customer with an empty column in the text, so that a lost row cannot go unnoticed.
    return Sql_Value(u"select group_concat(SUPPLIER_CUSTOMER_CODE || '|' || ifnull(NAME, '') || '|' || "
                     "ifnull(CST_PAYMENT_TERM, '') || '|' || ifnull(MAXIMUM_CREDIT, ''), ',') from (select * from "
                     "ZU_SUP_CUS order by SUPPLIER_CUSTOMER_CODE)"_s)
        .toString();
}

// A line error refuses the received file whole: the customers stay as they were (also those of
// its good lines), the file moves to the FAILED folder beside its folder, and one error line
// names the file, the line, the field and why. A file whose last line has no line end stays
// where it is, with one line, until its writer ends it.
TEST_P(AsciiImportPaths, LineErrorRefusesTheFileWhole)
{
    // Customers 100 and 111 appear again in many of the files below, so a line that was written by
    // mistake would change one of them or add another, and Customers() would differ from before.
    Exec_Sql(u"insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CST_PAYMENT_TERM, MAXIMUM_CREDIT) values "
             "(100, 'Demo Builders', 30, 5), (111, 'Old 111', 20, 0)"_s);
    const TFld code{.no = 1, .name = u"SUPPLIER_CUSTOMER_CODE"_s, .location = 1, .len = 6, .serial = 1, .type = 1,
                    .index = u"T"_s};
    const TFld name{.no = 2, .name = u"NAME"_s, .location = 7, .len = 20, .serial = 2, .type = 4};
    const TFld term{.no = 3, .name = u"CST_PAYMENT_TERM"_s, .location = 27, .len = 3, .serial = 3, .type = 1};
    const TFld credit{.no = 2, .name = u"MAXIMUM_CREDIT"_s, .serial = 2, .type = 2};
    // The same field without its key mark: for definition 9 a failed insert cannot turn into an
    // update.
    TFld keyless_code = code;
    keyless_code.index = u"F"_s;
    // 7 delimited by ";" as the demo's, 8 fixed width, 9 without keys, 10 a float, 11 a date, 12 a
    // date and time.
    Add_Def({.id = 7, .table = u"ZU_SUP_CUS"_s, .delete_after = true}, {code, name, term});
    Add_Def({.id = 8, .table = u"ZU_SUP_CUS"_s, .delimited = false, .delete_after = true}, {code, name, term});
    Add_Def({.id = 9, .table = u"ZU_SUP_CUS"_s, .delete_after = true}, {keyless_code, name, term});
    Add_Def({.id = 10, .table = u"ZU_SUP_CUS"_s, .delete_after = true}, {code, credit});
    Add_Def({.id = 11, .table = u"ZU_SUP_CUS"_s, .delete_after = true},
            {code, {.no = 2, .name = u"OPENING_BALANCE_DATE"_s, .serial = 2, .type = 3}});
    Add_Def({.id = 12, .table = u"ZU_SUP_CUS"_s, .delete_after = true},
            {code, {.no = 2, .name = u"OPENING_BALANCE_DATE"_s, .serial = 2, .type = 10}});
    // Taken once for the whole loop. No case may change the table, so each is measured against the
    // same text and nothing has to be restored in between.
    const QString before = Customers();
    // Stands for a receiving folder. Refused files are expected in comm/FAILED, next to comm/RCV
    // and not inside it.
    QDir().mkpath(env.Path(u"comm/RCV"_s));

    struct TCase {
        const char* name;
        int definition = 7;
        QByteArray content;
        int line = 0;            // 0: the file is not taken yet
        QString field = {};
        QString why;
    };
    // Positions count bytes from 1: in "115;Bad " eight bytes come before 0xCA, so it is at 9. "
    // 114Short na" has 6 + 8 = 14 bytes, which ends inside the name's 7 to 26. In "2025O305" the
    // month is cut as "O3". "abc;bad;x" has two bad values, and the one line names the term, not
    // the key. "0200" and "200" are the same integer key. Where a bad line follows good ones, as
    // with 119 before the second 100, the good ones must leave nothing behind.
    const TCase cases[] = {
        {.name = "truncated delimited line", .content = "110;Trunc new;45\r\n111;Trunc tar\r\n", .line = 2,
         .field = u"CST_PAYMENT_TERM"_s, .why = u"the line has 2 values, the field is value 3"_s},
        {.name = "blank fixed-width key", .definition = 8,
         .content = Fixed("112", "Blank next", "45") + Fixed("", "Blank key", "45"), .line = 2,
         .field = u"SUPPLIER_CUSTOMER_CODE"_s, .why = u"the key is blank"_s},
        {.name = "short fixed-width line", .definition = 8,
         .content = Fixed("113", "Short ok", "45") + "   114Short na\r\n", .line = 2, .field = u"NAME"_s,
         .why = u"the line ends after byte 14, the field takes bytes 7 to 26"_s},
        {.name = "bytes the code page does not define", .content = "115;Bad \xCA\xFF;30\r\n", .line = 1,
         .field = u"NAME"_s, .why = u"position 9: byte 0xCA, which windows-1255 does not define"_s},
        {.name = "value over the column's size", .content = "116;" + QByteArray(51, 'N') + ";30\r\n", .line = 1,
         .field = u"NAME"_s, .why = u"51 characters, the column holds 50"_s},
        {.name = "last line without its line end", .content = "117;Slow one;30\r\n118;Slow tw",
         .why = u" is not taken yet: it does not end with a line end"_s},
        {.name = "keyless definition, insert fails", .definition = 9, .content = "119;New;10\r\n100;Dup;10\r\n",
         .line = 2, .why = u"Error:the insert into ZU_SUP_CUS failed: "_s},
        {.name = "UTF-16 with its byte-order mark", .content = Utf16_Le(u"120;Wide;10\r\n"_s, true), .line = 1,
         .field = u"SUPPLIER_CUSTOMER_CODE"_s, .why = u"position 1: byte 0xFF, which windows-1255 does not define"_s},
        {.name = "UTF-16 without one: NUL bytes", .content = Utf16_Le(u"121;Wide;10\r\n"_s, false), .line = 1,
         .field = u"SUPPLIER_CUSTOMER_CODE"_s, .why = u"position 2: a NUL byte"_s},
        {.name = "letters for the key", .content = "122;ok;1\r\nabc;bad;30\r\n", .line = 2,
         .field = u"SUPPLIER_CUSTOMER_CODE"_s, .why = u"'abc' is not a valid integer value"_s},
        {.name = "abc;bad;x", .content = "abc;bad;x\r\n", .line = 1, .field = u"CST_PAYMENT_TERM"_s,
         .why = u"'x' is not a valid integer value"_s},
        {.name = "hexadecimal text in a decimal integer", .content = "123;Hex;0x1F\r\n", .line = 1,
         .field = u"CST_PAYMENT_TERM"_s, .why = u"'0x1F' is not a valid integer value"_s},
        {.name = "decimal comma in a float", .definition = 10, .content = "100;7,5\r\n", .line = 1,
         .field = u"MAXIMUM_CREDIT"_s, .why = u"'7,5' is not a valid floating point value"_s},
        {.name = "second separator in a float", .definition = 10, .content = "100;7.5.1\r\n", .line = 1,
         .field = u"MAXIMUM_CREDIT"_s, .why = u"'7.5.1' is not a valid floating point value"_s},
        {.name = "letters in a date", .definition = 11, .content = "100;2025O305\r\n", .line = 1,
         .field = u"OPENING_BALANCE_DATE"_s, .why = u"'2025O305' is not a valid date: 'O3'"_s},
        {.name = "31 February", .definition = 11, .content = "100;20240301\r\n100;20240231\r\n", .line = 2,
         .field = u"OPENING_BALANCE_DATE"_s, .why = u"'20240231' is not a valid date"_s},
        {.name = "month 13", .definition = 11, .content = "100;20251305\r\n", .line = 1,
         .field = u"OPENING_BALANCE_DATE"_s, .why = u"'20251305' is not a valid date"_s},
        {.name = "a date cut short", .definition = 11, .content = "100;2024\r\n", .line = 1,
         .field = u"OPENING_BALANCE_DATE"_s, .why = u"'2024' is not a valid date"_s},
        {.name = "minute 60", .definition = 12, .content = "100;202403051460\r\n", .line = 1,
         .field = u"OPENING_BALANCE_DATE"_s, .why = u"'202403051460' is not a valid time"_s},
        {.name = "one customer twice", .content = "200;First;30\r\n100;Other;45\r\n200;Again;10\r\n", .line = 3,
         .why = u"Error:key SUPPLIER_CUSTOMER_CODE = 200 was given at line 1 already, table ZU_SUP_CUS"_s},
        {.name = "one customer twice, fixed width", .definition = 8,
         .content = Fixed("200", "First", "30") + Fixed("0200", "Again", "10"), .line = 2,
         .why = u"Error:key SUPPLIER_CUSTOMER_CODE = 200 was given at line 1 already, table ZU_SUP_CUS"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases with the same definition use the same file name, so a file kept by an earlier case
        // could pass for this one's. The folder does not exist when the import starts, and the
        // import has to make it.
        QDir(env.Path(u"comm/FAILED"_s)).removeRecursively();
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        const QString file_name = u"IMP%1.TXT"_s.arg(c.definition);
        const QString file = Write(u"comm/RCV/"_s + file_name, c.content);
        const QString kept = env.Path(u"comm/FAILED/"_s + file_name);

        EXPECT_FALSE(Import_Ascii_By_Def(QString(), file, 0, c.definition, QString()));

        EXPECT_EQ(Customers(), before);
        const QStringList errors = Errors();
        // One refusal gives one line. The ASSERT also protects the access to the first line below.
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        const QString& error = errors[0];
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
        // For the unfinished file the content must be unchanged, its complete first line must not
        // be stored, and nothing may appear in FAILED, because the writer is expected to go on
        // with the same file.
        if (c.line == 0) {
            EXPECT_EQ(env.Read_File(u"comm/RCV/"_s + file_name), c.content);
            EXPECT_FALSE(QFileInfo::exists(kept));
            EXPECT_TRUE(error.startsWith(u"ASCII import: "_s + file)) << error.toStdString();
            // Nothing else takes it away, since the import left it in place.
            QFile::remove(file);
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(file));
        // The kept file is compared byte by byte, so it can be looked at or sent again exactly as
        // it was received.
        EXPECT_EQ(env.Read_File(u"comm/FAILED/"_s + file_name), c.content);
        // The line has three parts: this place, then the reason, then where the file is kept.
        // Errors that concern the whole record, such as a failed insert or a repeated key, have no
        // field part, and their reason follows "Error:" at once.
        const QString where = u"Error in Import_ApI: "_s + file + u" ,Line_No: "_s + QString::number(c.line) +
                              u", Error:"_s + (c.field.isEmpty() ? QString() : u"field "_s + c.field + u": "_s);
        EXPECT_TRUE(error.startsWith(where)) << error.toStdString();
        EXPECT_TRUE(error.endsWith(u" | file kept: "_s + kept + u" Code : 2304"_s)) << error.toStdString();
    }
}

// A key looser than the table's: an update by it that would write two rows refuses the file
// whole, the row the line before updated included.
TEST_P(AsciiImportPaths, UpdateThatWouldWriteSeveralRowsRefusesTheFile)
{
    // J may not be NULL and the definition does not supply it, so every insert fails and the
    // import turns to the update by K alone. K = 2 fits one row, K = 1 fits two.
    Exec_Sql(u"create table LOOSE_T (K INTEGER NOT NULL, J INTEGER NOT NULL, V TEXT, primary key (K, J))"_s);
    Exec_Sql(u"insert into LOOSE_T (K, J, V) values (1, 1, 'a'), (1, 2, 'b'), (2, 1, 'c')"_s);
    Add_Def({.table = u"LOOSE_T"_s}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1, .index = u"T"_s},
                                      {.no = 2, .name = u"V"_s, .serial = 2, .type = 4}});
    const auto stored = [] {
        return Sql_Value(u"select group_concat(K || J || V, ',') from (select * from LOOSE_T order by K, J)"_s)
            .toString();
    };

    // The first line updates (2, 1) and is accepted; the second would write two rows and refuses
    // the file. That 21c is still stored afterwards shows that the update of the first line was
    // undone.
    EXPECT_FALSE(Import("2;new\r\n1;x\r\n"));

    EXPECT_EQ(stored(), u"11a,12b,21c"_s);
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(u"Error in Import_ApI: "_s + env.Path(u"in.txt"_s) +
                                     u" ,Line_No: 2, Error:key K = 1: the insert into LOOSE_T failed: "_s))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(u"; the update would write 2 rows of LOOSE_T, one at most Code : 2304"_s))
        << errors[0].toStdString();
}

// A fixed-width record whose key fields are all absent names no row: its update would write
// every row, so the file is refused and the stored row stays.
TEST_F(AsciiImport, FixedRecordWithoutAPresentKeyUpdatesNothing)
{
    // The record's V is "a", which the stored row has too, so this index makes the insert fail and
    // leads the import to the update.
    Exec_Sql(u"create unique index IMP_T_V on IMP_T (V)"_s);
    Exec_Sql(u"insert into IMP_T (K, V, W) values (1, 'a', 'old')"_s);
    // K is the only key field, but select 4 gives it no value even though byte 1 holds a "1". The
    // update would then have no condition left.
    Add_Def({.delimited = false}, {{.no = 1, .name = u"K"_s, .location = 1, .len = 1, .type = 1, .index = u"T"_s,
                                    .select = 4},
                                   {.no = 2, .name = u"V"_s, .location = 2, .len = 1},
                                   {.no = 3, .name = u"W"_s, .location = 3, .len = 3}});

    EXPECT_FALSE(Import("1anew\r\n"));

    EXPECT_EQ(Value(u"select W from IMP_T"_s).toString(), u"old"_s);
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(u",Line_No: 1, Error:no key field is present: the insert into IMP_T failed: "_s))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(u"; the update needs a key Code : 2304"_s)) << errors[0].toStdString();
}

// Gives every TEST_P of AsciiImportPaths one run for each path and puts the path's name into the
// test's name, so a failure shows which connection it came from.
INSTANTIATE_TEST_SUITE_P(Paths, AsciiImportPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return Db_Path_Name(info.param); });

// The keys of one file compare as the databases compare them: integers by their number, texts
// without regard to case and trailing blanks. A key given twice refuses the file, naming the key
// and both lines; keys that differ in any key field import.
TEST_F(AsciiImport, KeyGivenTwiceInOneFileRefusesIt)
{
    // k, v and w fill bytes 1 to 3, 4 to 7 and 8 to 9 of the fixed record and are also values 1 to
    // 3 of the delimited one. k and v are key fields unless a case passes them through plain().
    const TFld k{.no = 1, .name = u"K"_s, .location = 1, .len = 3, .serial = 1, .type = 1, .index = u"T"_s};
    const TFld v{.no = 2, .name = u"V"_s, .location = 4, .len = 4, .serial = 2, .type = 4, .index = u"T"_s};
    const TFld w{.no = 3, .name = u"W"_s, .location = 8, .len = 2, .serial = 3, .type = 4};
    const auto plain = [](TFld f) {
        f.index = u"F"_s;
        return f;
    };
    struct TCase {
        const char* name;
        std::vector<TFld> fields;
        QByteArray content;
        bool delimited = true;
        int line = 0;  // 0: imported
        QString why = {};
    };
    const TCase cases[] = {
        {.name = "integer key by its number", .fields = {k, plain(v)}, .content = "7;a\r\n8;b\r\n007;c\r\n",
         .line = 3, .why = u"key K = 7 was given at line 1 already, table IMP_T"_s},
        {.name = "text key in another case", .fields = {plain(k), v, w}, .content = "1;abc;1\r\n2;ABC;2\r\n",
         .line = 2, .why = u"key V = ABC was given at line 1 already, table IMP_T"_s},
        {.name = "text key with a trailing blank", .fields = {plain(k), v, w}, .content = "1;abc ;1\r\n2;abc;2\r\n",
         .line = 2, .why = u"key V = abc was given at line 1 already, table IMP_T"_s},
        {.name = "a leading blank makes another text", .fields = {plain(k), v, w},
         .content = "1; abc;1\r\n2;abc;2\r\n"},
        {.name = "two key fields, one differs", .fields = {k, v, w}, .content = "1;a;1\r\n1;b;2\r\n2;a;3\r\n"},
        {.name = "two key fields, both alike", .fields = {k, v, w}, .content = "1;a;1\r\n2;a;2\r\n1;A;3\r\n",
         .line = 3, .why = u"key K = 1 and V = A was given at line 1 already, table IMP_T"_s},
        {.name = "fixed width", .fields = {k, v, w}, .content = "  7abc 01\r\n  8abc 02\r\n007ABC 03\r\n",
         .delimited = false, .line = 3, .why = u"key K = 7 and V = ABC was given at line 1 already, table IMP_T"_s},
    };
    int id = 300;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Add_Def({.id = ++id, .delimited = c.delimited}, c.fields);
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        const QString file = Write(u"keys.txt"_s, c.content);

        const bool imported = Import_Ascii_By_Def(QString(), file, 0, id, QString());

        const QStringList errors = Errors();
        if (c.line == 0) {
            EXPECT_TRUE(imported) << errors.join('\n').toStdString();
            // Every line ends with CR LF, so their number is the number of records that must be
            // stored.
            EXPECT_EQ(Rows(), c.content.count("\r\n"));
        } else {
            EXPECT_FALSE(imported);
            EXPECT_EQ(Rows(), 0);
            ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
            // The code follows the reason directly, with no mention of a kept file, because these
            // definitions do not delete their file.
            EXPECT_TRUE(errors[0].startsWith(u"Error in Import_ApI: "_s + file + u" ,Line_No: "_s +
                                             QString::number(c.line) + u", Error:"_s + c.why + u" Code : 2304"_s))
                << errors[0].toStdString();
        }
        Exec_Sql(u"delete from IMP_T"_s);
    }
}

// A negative branch numbers by INI General/Branch: two records draw 1 and 2 of that branch.
TEST_F(AsciiImport, CounterOfANegativeBranchIsTheIniBranch)
{
    // Branch -1 in the call below means that the import takes the branch from the INI file, so the
    // setting has to be there first. The counter is then kept under branch 3, where the last check
    // looks for it.
    Put_INI(u"General"_s, u"Branch"_s, u"3"_s);
    // N is a counter field, so its number is drawn and the empty second value of "1;" and "2;"
    // does not matter.
    Add_Def({}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1},
                 {.no = 2, .name = u"N"_s, .serial = 2, .type = 12, .counter = 5}});
    ASSERT_TRUE(Import_Ascii_By_Def(QString(), Write(u"c.txt"_s, "1;\r\n2;\r\n"), -1, 7, QString()));
    EXPECT_EQ(Value(u"select N from IMP_T where K = 1"_s).toInt(), 1);
    EXPECT_EQ(Value(u"select N from IMP_T where K = 2"_s).toInt(), 2);
    EXPECT_EQ(Value(u"select COUNTER_VALUE from ZU_COUNTERS where BRANCH = 3 and COUNTER_TYPE = 5"_s).toInt(), 2);
}

// Fields without a value of their own (type 0, SELECT_TYPE above 3) are never written by an
// update, and no record takes a value of the one before.
TEST_F(AsciiImport, RecordsNeverCarryAnotherRecordsValue)
{
    // Needed so that the line for K = 1 fails as an insert and updates the stored row.
    Exec_Sql(u"create unique index IMP_T_K on IMP_T (K)"_s);
    Exec_Sql(u"insert into IMP_T (K, V, W, N) values (1, 'stored', 'kept', 70)"_s);
    // W is named by two fields, one of type 0 and one with select 4. Neither has a value, so W
    // must be NULL in new rows and keep "kept" in the updated one, although the lines contain w1,
    // w2 and x.
    Add_Def({}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1, .index = u"T"_s},
                 {.no = 2, .name = u"N"_s, .serial = 2, .type = 1},
                 {.no = 3, .name = u"V"_s, .serial = 3, .type = 4},
                 {.no = 4, .name = u"W"_s, .serial = 4, .type = 0},
                 {.no = 5, .name = u"W"_s, .serial = 5, .type = 4, .select = 4}});
    // Record 2 is new with every value; 3 has no number; 1 updates the stored row.
    EXPECT_TRUE(Import("2;20;v2;w2;x\r\n3;;v3;w3;x\r\n1;71;v1;w1;x\r\n"));
    EXPECT_EQ(Rows(), 3);
    // Reads N, V and W of one row. NULL is spelled out, because as a plain string it could not be
    // told from an empty text.
    const auto row = [](int k) {
        TDRXQVQuery q;
        q.SQL.SetText(u"select N, V, W from IMP_T where K = :K"_s);
        q.ParamByName(u"K"_s).SetAsInteger(k);
        q.Open();
        return QStringList{q.Fields(0).IsNull() ? u"NULL"_s : q.Fields(0).AsString(),
                           q.Fields(1).IsNull() ? u"NULL"_s : q.Fields(1).AsString(),
                           q.Fields(2).IsNull() ? u"NULL"_s : q.Fields(2).AsString()};
    };
    EXPECT_EQ(row(2), QStringList({u"20"_s, u"v2"_s, u"NULL"_s}));
    // The number is blank in this record: 0 is stored, as for a blank integer elsewhere, and not
    // the 20 of the record before it.
    EXPECT_EQ(row(3), QStringList({u"0"_s, u"v3"_s, u"NULL"_s}));
    EXPECT_EQ(row(1), QStringList({u"71"_s, u"v1"_s, u"kept"_s}));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_TRUE(messages.lines.isEmpty());
}

// Fields of one name write one column: the value of the last of them that has one.
TEST_F(AsciiImport, TheLastFieldOfANameWithAValueIsWritten)
{
    // Three fields write V. For "1;a;b;c" the second gives a, the third gives b and the fourth has
    // type 0 and gives nothing, so b is stored.
    Add_Def({}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1},
                 {.no = 2, .name = u"V"_s, .serial = 2, .type = 4},
                 {.no = 3, .name = u"V"_s, .serial = 3, .type = 4},
                 {.no = 4, .name = u"V"_s, .serial = 4, .type = 0}});
    EXPECT_TRUE(Import("1;a;b;c\r\n2;d;e;f\r\n")) << Errors().join('\n').toStdString();
    EXPECT_EQ(Value(u"select group_concat(K || V, ',') from (select * from IMP_T order by K)"_s).toString(),
              u"1b,2e"_s);
}

// A file whose import deletes it is deleted once written; a file whose import keeps it stays.
TEST_F(AsciiImport, ImportedFileIsDeletedWhenItsDefinitionSaysSo)
{
    for (const bool delete_after : {true, false}) {
        SCOPED_TRACE(delete_after);
        // Both passes use definition 7. Without these deletes the second would find the definition
        // and the fields of the first as well.
        Exec_Sql(u"delete from ZUASCIIDEF"_s);
        Exec_Sql(u"delete from ZUASCIIFLDDEF"_s);
        Exec_Sql(u"delete from IMP_T"_s);
        Add_Def({.delimited = false, .delete_after = delete_after},
                {{.no = 1, .name = u"K"_s, .location = 1, .len = 3, .type = 1},
                 {.no = 2, .name = u"V"_s, .location = 4, .len = 3}});
        const QString file = Write(u"IMP7.TXT"_s, "  1abc\r\n  2def\r\n");
        EXPECT_TRUE(Import_Ascii_By_Def(QString(), file, 0, 7, QString()));
        EXPECT_EQ(Rows(), 2);
        // The rows are stored either way; the flag decides about the file alone.
        EXPECT_EQ(QFileInfo::exists(file), !delete_after);
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

// The embedded database file going away under the connection takes the rows with it: a file
// the import would delete stays where it is, also one a line error refused (it was judged
// against what is gone), and the error is one the caller waits out.
TEST_F(AsciiImport, FileToDeleteStaysWhenTheDatabaseFileWentAway)
{
    const QString away = env.Db_File() + u".away"_s;
    // A good file of one line, a good one of two, and one whose second line has "  x" for the
    // integer K. The last would normally be moved to FAILED, which must not happen here.
    const QByteArray contents[] = {"  1abc\r\n", "  1abc\r\n  2def\r\n", "  1abc\r\n  xdef\r\n"};
    Add_Def({.delimited = false, .delete_after = true, .before = 3},
            {{.no = 1, .name = u"K"_s, .location = 1, .len = 3, .type = 1},
             {.no = 2, .name = u"V"_s, .location = 4, .len = 3}});
    // The operation before the import is used as a hook: at that moment the import is already
    // running, so the database file disappears while its connection is in use.
    Set_Exec_Operation([&](int, const QVariantList&) { ASSERT_TRUE(QFile::rename(env.Db_File(), away)); });
    QDir().mkpath(env.Path(u"comm/RCV"_s));
    const QString file = env.Path(u"comm/RCV/IMP7.TXT"_s);
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.constData());
        Write(u"comm/RCV/IMP7.TXT"_s, content);
        bool transient = false;
        // The import has to raise. If it returned normally, transient would stay false and the
        // check below would fail.
        try {
            Import_Ascii_By_Def(QString(), file, 0, 7, QString());
        } catch (const std::exception& e) {
            transient = Is_Transient_Main_Db_Error(e);
        }
        // Put back before anything is checked, since the next pass needs the database at its usual
        // place. If this fails the test cannot go on, hence the ASSERT.
        ASSERT_TRUE(QFile::rename(away, env.Db_File()));
        EXPECT_TRUE(transient);
        EXPECT_EQ(env.Read_File(u"comm/RCV/IMP7.TXT"_s), content);
        EXPECT_FALSE(QFileInfo::exists(env.Path(u"comm/FAILED/IMP7.TXT"_s)));
    }
}

// An insert that fails and an update by the key that finds no row refuse the file with one
// line that names the key and both reasons, shown too. A missing definition or a table name that
// is no plain name raises; a missing file gives false without a word, one that cannot be opened
// says so.
TEST_F(AsciiImport, WhatIsNotWrittenIsReported)
{
    // V is required but missing from the definition, so the insert fails, and in the empty table
    // the update for K = 5 finds nothing. Both reasons must appear in the same line.
    Exec_Sql(u"create table REQ_T (K INTEGER PRIMARY KEY, V TEXT NOT NULL, W TEXT)"_s);
    Add_Def({.table = u"REQ_T"_s}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1, .index = u"T"_s},
                                    {.no = 2, .name = u"W"_s, .serial = 2, .type = 4}});
    EXPECT_FALSE(Import("5;x\r\n"));
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    const QString want = u"Error in Import_ApI: "_s + env.Path(u"in.txt"_s) +
                         u" ,Line_No: 1, Error:key K = 5: the insert into REQ_T failed: "_s;
    EXPECT_TRUE(errors[0].startsWith(want)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(u"NOT NULL"_s)) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(u"; the update found no row Code : 2304"_s)) << errors[0].toStdString();
    // The shown message starts like the logged line, so the user and the log get the same file,
    // line and key.
    ASSERT_EQ(messages.lines.size(), 1);
    EXPECT_TRUE(messages.lines[0].startsWith(want));
    EXPECT_EQ(Rows(u"REQ_T"_s), 0);

    // Another type of exception would leave the test here and fail it. ADD_FAILURE covers the case
    // that nothing is raised.
    try {
        Import_Ascii_By_Def(QString(), env.Path(u"in.txt"_s), 0, 8, QString());
        ADD_FAILURE() << "no error";
    } catch (const EDrxError& e) {
        EXPECT_EQ(e.Message(), u"ASCII transfer definition 8 does not exist"_s);
    }

    // A table name goes into the statement only when it is a plain name.
    EXPECT_THROW(Import_Ascii_By_Def(u"REQ_T where 1=1"_s, env.Path(u"in.txt"_s), 0, 7, QString()), EDrxError);

    // Drops the message of the refused import above, so that the next two checks see just what
    // their own calls show.
    messages.lines.clear();
    EXPECT_FALSE(Import_Ascii_By_Def(QString(), env.Path(u"none.txt"_s), 0, 7, QString()));
    EXPECT_TRUE(messages.lines.isEmpty());
    // A folder with the name of a file passes as existing but cannot be opened for reading, which
    // separates this case from the missing file before it.
    QDir().mkpath(env.Path(u"folder.txt"_s));
    EXPECT_FALSE(Import_Ascii_By_Def(QString(), env.Path(u"folder.txt"_s), 0, 7, QString()));
    EXPECT_EQ(messages.lines, QStringList({u"File Not Found"_s}));
}

// The batch operations run with the file name as a received value, the one after the import
// once the rows are committed (another connection sees them).
TEST_F(AsciiImport, OperationsRunAroundTheImportWithTheFileName)
{
    Add_Def({.before = 3, .after = 4}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1}});
    // Stays -1 if operation 4 does not run or its query gives no row, so that can be told from 0,
    // which would mean that the rows were not committed yet.
    int committed_before_after = -1;
    Set_Exec_Operation([&](int id, const QVariantList& values) {
        // Records as the fixture's own function does, because setting a new function replaces that
        // one and runs would otherwise stay empty.
        runs << u"%1:%2%3"_s.arg(id).arg(values.value(0).toString(), Received_Params_In_Use() ? u""_s : u" (own)"_s);
        if (id != 4) return;
        // Opens a second connection of its own. The import's connection would count its
        // uncommitted rows too, while this one sees what has been committed.
        sqlite3* db = nullptr;
        sqlite3_open_v2(env.Db_File().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select count(*) from IMP_T", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) committed_before_after = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
    });
    EXPECT_TRUE(Import("11\r\n12\r\n"));
    const QString file = env.Path(u"in.txt"_s);
    EXPECT_EQ(runs, QStringList({u"3:"_s + file, u"4:"_s + file}));
    EXPECT_EQ(committed_before_after, 2);
}

// Ready files matching the pattern are imported in name order without regard to case, each by
// its name on disk with a time-stamped copy in the TRC folder (an older copy replaced) and its
// two operations; a file too new stays. Without a TRC folder there is no copy and no error line.
TEST_F(AsciiImport, PatternImportsReadyFilesInOrder)
{
    // Holds the time at 14:30:00, which fixes the stamp in the copies' names as 20250305143000 and
    // lets the age of each file be chosen exactly.
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 14, 30, 0));
    struct TCase {
        const char* name;
        bool trc_folder;
    };
    const TCase cases[] = {{.name = "with a TRC folder", .trc_folder = true},
                           {.name = "without one", .trc_folder = false}};
    const QString folder = env.Path(u"in/"_s);
    // The pattern is stored with a drive letter and backslashes, while the operations and the
    // folder checks below expect the plain path with forward slashes. The import has to translate
    // it.
    Add_Def({.file = u"C:"_s + QString(folder).replace(u'/', u'\\') + u"*.txt"_s, .delete_after = true, .before = 3,
             .after = 4},
            {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1}, {.no = 2, .name = u"V"_s, .serial = 2}});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (c.trc_folder) {
            QDir().mkpath(folder + u"trc"_s);
            // Has the very name that the copy of A.TXT will get. Its content is compared later to
            // show that the copy replaced it.
            env.Write_File(u"in/trc/A_20250305143000.txt"_s, "older copy");
        }
        Exec_Sql(u"delete from IMP_T"_s);
        runs.clear();
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        // Half an hour before the clock's time, so these files count as finished. d.txt gets 14:30
        // itself and is therefore too new.
        const QDateTime ready(QDate(2025, 3, 5), QTime(14, 0));
        const std::pair<const char*, QByteArray> files[] = {
            {"b.txt", "2;b\r\n"}, {"A.TXT", "1;A\r\n"}, {"c.Txt", "3;c\r\n"}, {"d.txt", "4;d\r\n"}, {"e.dat", "5;e\r\n"}};
        for (const auto& [name, content] : files) {
            QFile f(folder + QString::fromLatin1(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
            // Writes the buffered bytes out before the time is set. Writing them later, on
            // closing, would give the file the current time again.
            f.flush();
            f.setFileTime(QString::fromLatin1(name) == u"d.txt"_s ? QDateTime(QDate(2025, 3, 5), QTime(14, 30)) : ready,
                          QFileDevice::FileModificationTime);
        }

        // The empty second argument leaves the file pattern to the definition's FILE_NAME.
        EXPECT_TRUE(Import_Ascii_Files_By_Def(QString(), QString(), 0, 7, QString()));
        // The rows were inserted into an empty table, so rowid order is the order in which the
        // files were taken.
        EXPECT_EQ(Value(u"select group_concat(V, ',') from (select V from IMP_T order by rowid)"_s).toString(),
                  u"A,b,c"_s);
        // Operations 3 and 4 of a file stand together before those of the next one, so each file
        // is imported completely before another is started.
        QStringList want_runs;
        for (const char* name : {"A.TXT", "b.txt", "c.Txt"})
            want_runs << u"3:"_s + folder + QString::fromLatin1(name) << u"4:"_s + folder + QString::fromLatin1(name);
        EXPECT_EQ(runs, want_runs);
        // The three imported files are deleted. d.txt is too new, and e.dat does not match the
        // pattern.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({u"d.txt"_s, u"e.dat"_s}));
        if (c.trc_folder) {
            EXPECT_EQ(QDir(folder + u"trc"_s).entryList(QDir::Files, QDir::Name),
                      QStringList({u"A_20250305143000.txt"_s, u"b_20250305143000.txt"_s, u"c_20250305143000.txt"_s}));
            EXPECT_EQ(env.Read_File(u"in/trc/A_20250305143000.txt"_s), "1;A\r\n");
        } else {
            // A missing folder turns the copies off; the import must not create it.
            EXPECT_FALSE(QFileInfo::exists(folder + u"TRC"_s));
        }
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    }
}

}  // namespace

namespace {

// A batch line of type I over the pattern: a refused file moves to the kept folder with its one
// line, a file without its last line end stays with one; the operation goes on as the lines of
// imports have it, and nothing of either file is stored.
TEST_F(AsciiImport, BatchLineReportsARefusedAndAnUnfinishedFile)
{
    const QString folder = env.Path(u"in/"_s);
    QDir().mkpath(folder);
    Add_Def({.file = u"C:"_s + QString(folder).replace(u'/', u'\\') + u"*.txt"_s, .delete_after = true},
            {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1}, {.no = 2, .name = u"V"_s, .serial = 2}});
    // Operation 900 has a single line of type I, whose operation code 7 is the id of the import
    // definition stored above.
    env.Exec_Raw(u"insert into ZU_BATCH_OPER (ID, DESCRIPTION, BATCH_FILE, WINDOW_SIZE, BATCH_PARAM) "
                 "values (900, 'import', 'P', 0, '');"
                 "insert into ZU_BATCH_LINES (ID, LINE_NUMBER, DESCRIPTION, PROGRAM, BLINE_OPER_CODE, BLINE_TYPE) "
                 "values (900, 1, 'text files', '', 7, 'I');"_s);
    // bad.txt has a good first line and a letter for the integer K in its second. open.txt has one
    // complete line and a second one without its end.
    const std::pair<const char*, QByteArray> files[] = {{"bad.txt", "1;a\r\nx;b\r\n"}, {"open.txt", "2;c\r\n3;d"}};
    for (const auto& [name, content] : files) {
        QFile f(folder + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.flush();
        // No manual clock is set in this test, so the file is dated a minute back from the real
        // time to count as ready.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    Set_Exec_Operation(nullptr);  // the batch executor

    // The result is true although neither file was imported: a refused file does not stop the
    // batch, and the log is the place where it shows.
    EXPECT_TRUE(ExecOperation(900, {0}));

    // Includes the good first line of each file, so neither was stored in part.
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({u"open.txt"_s}));
    // FAILED lies beside the folder "in", here directly in the test's root.
    EXPECT_EQ(env.Read_File(u"FAILED/bad.txt"_s), "1;a\r\nx;b\r\n");
    const QStringList errors = Errors();
    // One line for each file in name order, so bad.txt is the first and open.txt the second.
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(u"Error in Import_ApI: "_s + folder + u"bad.txt ,Line_No: 2, Error:field K: "_s))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(u" | file kept: "_s + env.Path(u"FAILED/bad.txt"_s))) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith(u"ASCII import: "_s + folder + u"open.txt is not taken yet"_s))
        << errors[1].toStdString();
}

}  // namespace
