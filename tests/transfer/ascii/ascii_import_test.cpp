#include "transfer/ascii/ascii_import.h"

#include "transfer/batch/exec_operation.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/transient_error.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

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
    int location = 0;
    int len = 0;
    int serial = 0;
    int type = 4;
    QString index = u"F"_s;
    int select = 0;
    QString def = {};
    int param_location = 0;
    int param_len = 0;
    QString picture = {};
    int table_no = 0;
    QString data_field = {};
    QString accept = {};
    QString hex = {};
    QString boolean_true = {};
    int counter = 0;
    int year_from = 0, year_len = 0, month_from = 0, month_len = 0, day_from = 0, day_len = 0;
    int hour_from = 0, hour_len = 0, minute_from = 0, minute_len = 0;
};

// One ZUASCIIDEF row.
struct TDef {
    int id = 7;
    QString table = u"IMP_T"_s;
    QString file = {};
    bool delimited = true;
    QString delimiter = u";"_s;
    bool delete_after = false;
    int before = 0;
    int after = 0;
};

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
    for (const TFld& x : fields) {
        const std::pair<const char*, int> ints[] = {
            {"ID", d.id}, {"NO", x.no}, {"LOC", x.location}, {"LEN", x.len}, {"SER", x.serial}, {"TYPE", x.type},
            {"SEL", x.select}, {"PLOC", x.param_location}, {"PLEN", x.param_len}, {"TNO", x.table_no},
            {"CNT", x.counter}, {"YF", x.year_from}, {"YL", x.year_len}, {"MF", x.month_from}, {"ML", x.month_len},
            {"DF", x.day_from}, {"DL", x.day_len}, {"HF", x.hour_from}, {"HL", x.hour_len}, {"NF", x.minute_from},
            {"NL", x.minute_len}};
        for (const auto& [param, value] : ints) f.ParamByName(QString::fromLatin1(param)).SetAsInteger(value);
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
        Exec_Sql(u"create table IMP_T (K INTEGER, V, W, N INTEGER)"_s);
        Value_Err_Msg_Mode = 1;
        Reset_Code_Table_Caches();
        Set_Exec_Operation([this](int id, const QVariantList& values) {
            runs << u"%1:%2%3"_s.arg(id).arg(values.value(0).toString(), Received_Params_In_Use() ? u""_s : u" (own)"_s);
        });
    }
    ~AsciiImport() override
    {
        Set_Exec_Operation(nullptr);
        Value_Err_Msg_Mode = 0;
        Reset_Code_Table_Caches();
    }

    QString Write(const QString& name, const QByteArray& content) const
    {
        env.Write_File(name, content);
        return env.Path(name);
    }
    bool Import(const QByteArray& content, const QString& params = {}) const
    {
        return Import_Ascii_By_Def(QString(), Write(u"in.txt"_s, content), 0, 7, params);
    }
    static QVariant Value(const QString& sql) { return Sql_Value(sql); }
    static int Rows(const QString& table = u"IMP_T"_s) { return Sql_Value(u"select count(*) from "_s + table).toInt(); }
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }

    TDb_Env env;
    TMessage_Capture messages;
    QStringList runs;
};

// A stored value against the one wanted: numbers within 1e-9 (dates with a time), texts exactly.
void Expect_Stored(const QVariant& got, const QVariant& want)
{
    if (want.typeId() == QMetaType::Double || want.typeId() == QMetaType::Int) {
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
    env.Exec_Raw(QString::fromLatin1(Code_Table));
    struct TCase {
        const char* name;
        bool delimited = true;
        QString delimiter = u";"_s;
        std::vector<TFld> fields;
        QByteArray line;
        QString params = {};
        QVariant want_v;
        QVariant want_w = {};
    };
    const TFld v{.no = 1, .name = u"V"_s, .serial = 1};
    const auto with = [&v](TFld f) {
        f.no = v.no;
        f.name = v.name;
        return f;
    };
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
        {.name = "fixed field beyond the line's end",
         .delimited = false,
         .fields = {with({.location = 5, .len = 10, .type = 4})},
         .line = "12345678",
         .want_v = u"5678"_s},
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
        {.name = "month 13 is no date", .fields = {with({.serial = 1, .type = 3})}, .line = "20251305", .want_v = 0},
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
        Add_Def({.id = ++id, .delimited = c.delimited, .delimiter = c.delimiter}, c.fields);
        Exec_Sql(u"delete from IMP_T"_s);
        const QString file = Write(u"case.txt"_s, c.line + "\r\n");
        EXPECT_TRUE(Import_Ascii_By_Def(QString(), file, 0, id, c.params));
        ASSERT_EQ(Rows(), 1);
        Expect_Stored(Value(u"select V from IMP_T"_s), c.want_v);
        if (c.want_w.isValid()) Expect_Stored(Value(u"select W from IMP_T"_s), c.want_w);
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
    const TCase cases[] = {
        {.name = "delimited", .delimited = true, .line = "100;;30", .want_name = u""_s},
        {.name = "fixed width", .delimited = false, .line = "100" + QByteArray(10, ' ') + "30", .want_name = u"Old"_s},
    };
    int id = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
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
        EXPECT_EQ(Value(u"select CST_PAYMENT_TERM from ZU_SUP_CUS"_s).toInt(), 30);
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    EXPECT_TRUE(messages.lines.isEmpty());
}

class AsciiImportPaths : public AsciiImport, public ::testing::WithParamInterface<TDb_Path> {
protected:
    AsciiImportPaths() : AsciiImport(GetParam()) {}
};

// A keyed file imported again updates its rows (a name changed since is written back), adds
// none and leaves the counter column as stored; without keys the second run changes nothing
// and reports nothing.
TEST_P(AsciiImportPaths, SameFileTwice)
{
    Exec_Sql(u"create unique index IMP_T_K on IMP_T (K)"_s);
    struct TCase {
        const char* name;
        QString key_index;
        QString want_after_second;
    };
    const TCase cases[] = {
        {.name = "keyed", .key_index = u"T"_s, .want_after_second = u"one"_s},
        {.name = "without keys", .key_index = u"F"_s, .want_after_second = u"changed"_s},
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
        Exec_Sql(u"update IMP_T set V = 'changed' where K = 1"_s);
        EXPECT_TRUE(Import_Ascii_By_Def(QString(), file, 0, id, QString()));
        EXPECT_EQ(Rows(), 2);
        EXPECT_EQ(Value(u"select V from IMP_T where K = 1"_s).toString(), c.want_after_second);
        EXPECT_EQ(Value(u"select N from IMP_T where K = 2"_s).toInt(), 2);
        EXPECT_TRUE(messages.lines.isEmpty()) << messages.lines.join('\n').toStdString();
        Exec_Sql(u"delete from ZU_COUNTERS"_s);
    }
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, AsciiImportPaths, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return Db_Path_Name(info.param); });

// A negative branch numbers by INI General/Branch: two records draw 1 and 2 of that branch.
TEST_F(AsciiImport, CounterOfANegativeBranchIsTheIniBranch)
{
    Put_INI(u"General"_s, u"Branch"_s, u"3"_s);
    Add_Def({}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1},
                 {.no = 2, .name = u"N"_s, .serial = 2, .type = 12, .counter = 5}});
    ASSERT_TRUE(Import_Ascii_By_Def(QString(), Write(u"c.txt"_s, "1;\r\n2;\r\n"), -1, 7, QString()));
    EXPECT_EQ(Value(u"select N from IMP_T where K = 1"_s).toInt(), 1);
    EXPECT_EQ(Value(u"select N from IMP_T where K = 2"_s).toInt(), 2);
    EXPECT_EQ(Value(u"select COUNTER_VALUE from ZU_COUNTERS where BRANCH = 3 and COUNTER_TYPE = 5"_s).toInt(), 2);
}

// A line that fails is written to the error log with code 2304 and shown, the lines after it
// are imported, and the result is false.
TEST_F(AsciiImport, FailedLineIsReportedAndTheNextLineFollows)
{
    struct TCase {
        const char* name;
        bool delimited;
        std::vector<TFld> fields;
        QByteArray content;
        QStringList failed_lines;
        int rows;
    };
    const TCase cases[] = {
        {.name = "position above 256",
         .delimited = true,
         .fields = {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1}, {.no = 2, .name = u"V"_s, .serial = 300}},
         .content = "1;a\r\n2;b\r\n",
         .failed_lines = {u"1"_s, u"2"_s},
         .rows = 0},
        {.name = "fixed-width conversion error",
         .delimited = false,
         .fields = {{.no = 1, .name = u"K"_s, .location = 1, .len = 3, .type = 1},
                    {.no = 2, .name = u"V"_s, .location = 4, .len = 3, .type = 4}},
         .content = "1-2abc\r\n\r\n  3def\r\n",
         .failed_lines = {u"1"_s},
         .rows = 1},
    };
    int id = 30;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from IMP_T"_s);
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        messages.lines.clear();
        Add_Def({.id = ++id, .delimited = c.delimited}, c.fields);
        const QString file = Write(u"bad.txt"_s, c.content);
        EXPECT_FALSE(Import_Ascii_By_Def(QString(), file, 0, id, QString()));
        EXPECT_EQ(Rows(), c.rows);
        const QStringList errors = Errors();
        ASSERT_EQ(errors.size(), c.failed_lines.size()) << errors.join('\n').toStdString();
        for (int i = 0; i < errors.size(); ++i) {
            EXPECT_TRUE(errors[i].startsWith(u"Error in Import_ApI: "_s + file + u" ,Line_No: "_s + c.failed_lines[i] +
                                             u", Error:"_s))
                << errors[i].toStdString();
            EXPECT_TRUE(errors[i].endsWith(u" Code : 2304"_s)) << errors[i].toStdString();
        }
        EXPECT_EQ(messages.lines.size(), c.failed_lines.size());
    }
    EXPECT_EQ(Value(u"select V from IMP_T where K = 3"_s).toString(), u"def"_s);
}

// A field that does not convert writes one error line and leaves the field NULL in a new row
// and as stored in an updated one; fields without a value of their own (type 0, SELECT_TYPE
// above 3) are never written by an update, and no record takes a value of the one before.
TEST_F(AsciiImport, RecordsNeverCarryAnotherRecordsOrABadValue)
{
    Exec_Sql(u"create unique index IMP_T_K on IMP_T (K)"_s);
    Exec_Sql(u"insert into IMP_T (K, V, W, N) values (1, 'stored', 'kept', 70)"_s);
    Add_Def({}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1, .index = u"T"_s},
                 {.no = 2, .name = u"N"_s, .serial = 2, .type = 1},
                 {.no = 3, .name = u"V"_s, .serial = 3, .type = 4},
                 {.no = 4, .name = u"W"_s, .serial = 4, .type = 0}});
    // Record 2 is new with every value; 3 and the update of 1 have a bad number.
    EXPECT_TRUE(Import("2;20;v2;w2\r\n3;1-2;v3;w3\r\n1;4-5;v1;w1\r\n"));
    EXPECT_EQ(Rows(), 3);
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
    EXPECT_EQ(row(3), QStringList({u"NULL"_s, u"v3"_s, u"NULL"_s}));
    EXPECT_EQ(row(1), QStringList({u"70"_s, u"v1"_s, u"kept"_s}));
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(u",Line_No: 2, Error:field N: '1-2' is not a valid integer value"_s))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(u",Line_No: 3, Error:field N: "_s)) << errors[1].toStdString();
    EXPECT_TRUE(messages.lines.isEmpty());
}

// A file whose import deletes it is deleted once every line was written; with a failed line it
// moves to the kept folder beside its folder, with an error line counting the failed lines,
// and its good rows stay.
TEST_F(AsciiImport, FileToDeleteWithAFailedLineIsKept)
{
    struct TCase {
        const char* name;
        QByteArray content;
        bool want_result;
        bool want_kept;
        int rows;
    };
    const TCase cases[] = {
        {.name = "every line written", .content = "  1abc\r\n  2def\r\n", .want_result = true, .want_kept = false,
         .rows = 2},
        {.name = "one bad line", .content = "  1abc\r\n1-2bad\r\n  3ghi\r\n", .want_result = false,
         .want_kept = true, .rows = 2},
    };
    Add_Def({.delimited = false, .delete_after = true}, {{.no = 1, .name = u"K"_s, .location = 1, .len = 3, .type = 1},
                                                         {.no = 2, .name = u"V"_s, .location = 4, .len = 3}});
    QDir().mkpath(env.Path(u"comm/RCV"_s));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec_Sql(u"delete from IMP_T"_s);
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        const QString file = Write(u"comm/RCV/IMP7.TXT"_s, c.content);
        EXPECT_EQ(Import_Ascii_By_Def(QString(), file, 0, 7, QString()), c.want_result);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_FALSE(QFileInfo::exists(file));
        const QString kept = env.Path(u"comm/FAILED/IMP7.TXT"_s);
        EXPECT_EQ(QFileInfo::exists(kept), c.want_kept);
        if (!c.want_kept) continue;
        EXPECT_EQ(env.Read_File(u"comm/FAILED/IMP7.TXT"_s), c.content);
        EXPECT_TRUE(Errors().last().contains(u"1 failed line(s), file kept: "_s + kept)) << Errors().join('\n').toStdString();
    }
}

// The embedded database file going away under the connection takes the rows with it: a file
// the import would delete or keep stays where it is, and the error is one the caller waits out.
TEST_F(AsciiImport, FileToDeleteStaysWhenTheDatabaseFileWentAway)
{
    const QString away = env.Db_File() + u".away"_s;
    const QByteArray contents[] = {"  1abc\r\n", "  1abc\r\n1-2bad\r\n"};
    Add_Def({.delimited = false, .delete_after = true, .before = 3},
            {{.no = 1, .name = u"K"_s, .location = 1, .len = 3, .type = 1},
             {.no = 2, .name = u"V"_s, .location = 4, .len = 3}});
    Set_Exec_Operation([&](int, const QVariantList&) { ASSERT_TRUE(QFile::rename(env.Db_File(), away)); });
    QDir().mkpath(env.Path(u"comm/RCV"_s));
    const QString file = env.Path(u"comm/RCV/IMP7.TXT"_s);
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.constData());
        Write(u"comm/RCV/IMP7.TXT"_s, content);
        bool transient = false;
        try {
            Import_Ascii_By_Def(QString(), file, 0, 7, QString());
        } catch (const std::exception& e) {
            transient = Is_Transient_Main_Db_Error(e);
        }
        ASSERT_TRUE(QFile::rename(away, env.Db_File()));
        EXPECT_TRUE(transient);
        EXPECT_EQ(env.Read_File(u"comm/RCV/IMP7.TXT"_s), content);
        EXPECT_FALSE(QFileInfo::exists(env.Path(u"comm/FAILED/IMP7.TXT"_s)));
    }
}

// An insert that fails and an update by the key that finds no row: the update's SQL is shown
// and the line counts as failed. A missing definition or a table name that is no plain name
// raises; a missing file gives false without a word, one that cannot be opened says so.
TEST_F(AsciiImport, WhatIsNotWrittenIsReported)
{
    Exec_Sql(u"create table REQ_T (K INTEGER PRIMARY KEY, V TEXT NOT NULL, W TEXT)"_s);
    Add_Def({.table = u"REQ_T"_s}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1, .index = u"T"_s},
                                    {.no = 2, .name = u"W"_s, .serial = 2, .type = 4}});
    EXPECT_FALSE(Import("5;x\r\n"));
    ASSERT_EQ(messages.lines.size(), 1);
    EXPECT_EQ(messages.lines[0], u"update REQ_T set \nW = :W \n where K = :K"_s);

    try {
        Import_Ascii_By_Def(QString(), env.Path(u"in.txt"_s), 0, 8, QString());
        ADD_FAILURE() << "no error";
    } catch (const EDrxError& e) {
        EXPECT_EQ(e.Message(), u"ASCII transfer definition 8 does not exist"_s);
    }

    // A table name goes into the statement only when it is a plain name.
    EXPECT_THROW(Import_Ascii_By_Def(u"REQ_T where 1=1"_s, env.Path(u"in.txt"_s), 0, 7, QString()), EDrxError);

    messages.lines.clear();
    EXPECT_FALSE(Import_Ascii_By_Def(QString(), env.Path(u"none.txt"_s), 0, 7, QString()));
    EXPECT_TRUE(messages.lines.isEmpty());
    QDir().mkpath(env.Path(u"folder.txt"_s));
    EXPECT_FALSE(Import_Ascii_By_Def(QString(), env.Path(u"folder.txt"_s), 0, 7, QString()));
    EXPECT_EQ(messages.lines, QStringList({u"File Not Found"_s}));
}

// The batch operations run with the file name as a received value, the one after the import
// once the rows are committed (another connection sees them).
TEST_F(AsciiImport, OperationsRunAroundTheImportWithTheFileName)
{
    Add_Def({.before = 3, .after = 4}, {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1}});
    int committed_before_after = -1;
    Set_Exec_Operation([&](int id, const QVariantList& values) {
        runs << u"%1:%2%3"_s.arg(id).arg(values.value(0).toString(), Received_Params_In_Use() ? u""_s : u" (own)"_s);
        if (id != 4) return;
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
    TManual_Clock clock(Encode_Date_Time(2025, 3, 5, 14, 30, 0));
    struct TCase {
        const char* name;
        bool trc_folder;
    };
    const TCase cases[] = {{.name = "with a TRC folder", .trc_folder = true},
                           {.name = "without one", .trc_folder = false}};
    const QString folder = env.Path(u"in/"_s);
    Add_Def({.file = u"C:"_s + QString(folder).replace(u'/', u'\\') + u"*.txt"_s, .delete_after = true, .before = 3,
             .after = 4},
            {{.no = 1, .name = u"K"_s, .serial = 1, .type = 1}, {.no = 2, .name = u"V"_s, .serial = 2}});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (c.trc_folder) {
            QDir().mkpath(folder + u"trc"_s);
            env.Write_File(u"in/trc/A_20250305143000.txt"_s, "older copy");
        }
        Exec_Sql(u"delete from IMP_T"_s);
        runs.clear();
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        const QDateTime ready(QDate(2025, 3, 5), QTime(14, 0));
        const std::pair<const char*, QByteArray> files[] = {
            {"b.txt", "2;b\r\n"}, {"A.TXT", "1;A\r\n"}, {"c.Txt", "3;c\r\n"}, {"d.txt", "4;d\r\n"}, {"e.dat", "5;e\r\n"}};
        for (const auto& [name, content] : files) {
            QFile f(folder + QString::fromLatin1(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
            f.flush();
            f.setFileTime(QString::fromLatin1(name) == u"d.txt"_s ? QDateTime(QDate(2025, 3, 5), QTime(14, 30)) : ready,
                          QFileDevice::FileModificationTime);
        }

        EXPECT_TRUE(Import_Ascii_Files_By_Def(QString(), QString(), 0, 7, QString()));
        EXPECT_EQ(Value(u"select group_concat(V, ',') from (select V from IMP_T order by rowid)"_s).toString(),
                  u"A,b,c"_s);
        QStringList want_runs;
        for (const char* name : {"A.TXT", "b.txt", "c.Txt"})
            want_runs << u"3:"_s + folder + QString::fromLatin1(name) << u"4:"_s + folder + QString::fromLatin1(name);
        EXPECT_EQ(runs, want_runs);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({u"d.txt"_s, u"e.dat"_s}));
        if (c.trc_folder) {
            EXPECT_EQ(QDir(folder + u"trc"_s).entryList(QDir::Files, QDir::Name),
                      QStringList({u"A_20250305143000.txt"_s, u"b_20250305143000.txt"_s, u"c_20250305143000.txt"_s}));
            EXPECT_EQ(env.Read_File(u"in/trc/A_20250305143000.txt"_s), "1;A\r\n");
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder + u"TRC"_s));
        }
        EXPECT_TRUE(Errors().isEmpty()) << Errors().join('\n').toStdString();
    }
}

}  // namespace
