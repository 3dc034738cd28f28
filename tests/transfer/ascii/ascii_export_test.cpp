/*
 * Tests the export of query rows to a text file, with a second file that holds the row count. The
 * first fixture stores a table and transfer definition 7, runs whole exports into a folder of its
 * own and compares the bytes, the folder's listing and the errors raised. The second skips the
 * files and calls the line builders directly to check how single values are converted, in
 * delimited and in fixed layout. Both set process-wide flags in the constructor and put them back
 * in the destructor, and the hooks for operations and write faults must likewise be cleared before
 * the next test.
 */
#include "transfer/ascii/ascii_export.h"

#include "transfer/batch/exec_operation.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/whole_file.h"

#include "tests/support/c_locale.h"
#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One definition row with usable defaults, so a test names only the columns it cares about. An
// empty table lets the rows come from tbl_def or from the SQL text instead.
struct TDef_Row {
    QString table = u"EXP"_s;
    int tbl_def = 0;
    QString file = {};
    QString delimited = u"T"_s;
    QString delimiter = u";"_s;
    QString delete_after = {};
    int before = 0;
    int after = 0;
};

// One field of definition 7; the serial gives its place in the delimited line, counted from 1.
struct TFld_Row {
    int no = 0;
    QString name = {};
    int serial = 0;
    int type = 4;
};

// EXP holds three rows; transfer definition 7 writes N, NAME and QTY delimited by ";".
class AsciiExport : public ::testing::Test {
protected:
    AsciiExport()
    {
        // Process-wide flags, set before the first export and reset in the destructor, so tests of
        // other fixtures do not inherit them.
        Value_Err_Msg_Mode = 1;
        In_Service_Mode = true;
        Exec_Sql(u"create table EXP (N INTEGER, NAME TEXT, QTY REAL)"_s);
        Insert_Row(1, u"Alpha"_s, 1.5);
        Insert_Row(2, Hebrew_Name, 2);
        Insert_Row(3, u"Gamma"_s, 0.25);
        // The one file name column holds two paths joined by a comma: first the data file, then
        // the count file.
        Definition({.file = Out() + u"out.txt,"_s + Out() + u"count.txt"_s});
        Field({.no = 1, .name = u"N"_s, .serial = 1, .type = 1});
        Field({.no = 2, .name = u"NAME"_s, .serial = 2, .type = 4});
        Field({.no = 3, .name = u"QTY"_s, .serial = 3, .type = 2});
        // Made here so that the listings in Files() and the files that tests write beforehand have
        // a folder.
        QDir().mkpath(Out());
    }
    ~AsciiExport() override
    {
        // An operation set by a test captures that test's locals by reference, so it must not stay
        // behind. Clearing both hooks here covers a test that ends early too.
        Set_Exec_Operation(nullptr);
        Set_Whole_File_Fault(nullptr);
        Value_Err_Msg_Mode = 0;
        In_Service_Mode = false;
    }

    static void Insert_Row(int n, const QString& name, double qty)
    {
        // Values are bound as parameters, so the Hebrew name needs no quoting or escaping in the
        // SQL text.
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into EXP (N, NAME, QTY) values (:N, :NAME, :QTY)"_s);
        q.ParamByName(u"N"_s).SetAsInteger(n);
        q.ParamByName(u"NAME"_s).SetAsString(name);
        q.ParamByName(u"QTY"_s).SetAsFloat(qty);
        q.ExecSQL();
    }

    static void Definition(const TDef_Row& d)
    {
        // Deleting first lets a test call this again to replace definition 7. Its fields are in
        // another table and stay as they are.
        Exec_Sql(u"delete from ZUASCIIDEF where ASCII_DEF_ID = 7"_s);
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, TBL_DEF_NUMBER, FILE_NAME, DELIMITED, "
                      "DELIMITER, DELETE_FILE_AFTER_INPUT, OS_OPER_BEFORE, OS_OPER_AFTER) values (7, :TABLE_NAME, "
                      ":TBL_DEF_NUMBER, :FILE_NAME, :DELIMITED, :DELIMITER, :DELETE_AFTER, :BEFORE, :AFTER)"_s);
        q.ParamByName(u"TABLE_NAME"_s).SetAsString(d.table);
        q.ParamByName(u"TBL_DEF_NUMBER"_s).SetAsInteger(d.tbl_def);
        q.ParamByName(u"FILE_NAME"_s).SetAsString(d.file);
        q.ParamByName(u"DELIMITED"_s).SetAsString(d.delimited);
        q.ParamByName(u"DELIMITER"_s).SetAsStringAscii(d.delimiter);
        q.ParamByName(u"DELETE_AFTER"_s).SetAsString(d.delete_after);
        q.ParamByName(u"BEFORE"_s).SetAsInteger(d.before);
        q.ParamByName(u"AFTER"_s).SetAsInteger(d.after);
        q.ExecSQL();
    }

    static void Field(const TFld_Row& f)
    {
        TDRXQVQuery q;
        // The length is stored as 0, so these fields serve the delimited layout only; the fixed
        // layout takes fields with a length above 0.
        q.SQL.SetText(u"insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, LEN) "
                      "values (7, :FIELD_NO, :FIELDNAME, :SERIAL_ASCII, :AFD_TYPE, 0)"_s);
        q.ParamByName(u"FIELD_NO"_s).SetAsInteger(f.no);
        q.ParamByName(u"FIELDNAME"_s).SetAsString(f.name);
        q.ParamByName(u"SERIAL_ASCII"_s).SetAsInteger(f.serial);
        q.ParamByName(u"AFD_TYPE"_s).SetAsInteger(f.type);
        q.ExecSQL();
    }

    QString Out() const { return env.Path(u"out"_s) + u'/'; }
    QByteArray Read(const QString& name) const { return env.Read_File(u"out/"_s + name); }
    QStringList Files() const
    {
        // Hidden and system files are listed too, so a temporary file left by an export would show
        // up. Sorting by name makes the list comparable.
        return QDir(Out()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Four letters from U+05D1 to U+05DF; Three_Lines holds the same name as the four bytes E1 E8
    // E5 EF.
    static inline const QString Hebrew_Name = u"\u05D1\u05D8\u05D5\u05DF"_s;

    TDb_Env env;
};

QByteArray Three_Lines()
{
    // The delimiter also follows the last value, the quantity 2 is written without decimals, and
    // each record ends with CR LF.
    return "1;Alpha;1.5;\r\n2;\xE1\xE8\xE5\xEF;2;\r\n3;Gamma;0.25;\r\n";  // the name in windows-1255
}

// Three runs over the same files: the first creates them, the second appends to the data file, the
// third overwrites it.
TEST_F(AsciiExport, DataFileIsAppendedToUnlessOverwriteAndTheCountFileHoldsThisRunsRows)
{
    Export_Ascii_By_Def(QString(), QString(), 7, {}, QString());
    EXPECT_EQ(Read(u"out.txt"_s), Three_Lines());
    EXPECT_EQ(Read(u"count.txt"_s), "3\r\n");

    Export_Ascii_By_Def(QString(), QString(), 7, {}, QString());
    EXPECT_EQ(Read(u"out.txt"_s), Three_Lines() + Three_Lines());
    // The data file now has six lines, but the count is still 3: the count file is rewritten with
    // this run's rows, not added up.
    EXPECT_EQ(Read(u"count.txt"_s), "3\r\n");

    // Same names, but now with the delete flag "T", which makes the data file start anew.
    Definition({.file = Out() + u"out.txt,"_s + Out() + u"count.txt"_s, .delete_after = u"T"_s});
    Export_Ascii_By_Def(QString(), QString(), 7, {}, QString());
    EXPECT_EQ(Read(u"out.txt"_s), Three_Lines());
    EXPECT_EQ(Files(), (QStringList{u"count.txt"_s, u"out.txt"_s}));
}

// Covers where the rows may come from, and which source wins when more than one is given.
TEST_F(AsciiExport, RowsComeFromTheTableTheTableDefinitionOrTheSqlText)
{
    const auto engine = std::make_unique<TFrmManagScreen>();
    TDictionary_Builder dict;
    dict.Table({.id = 30, .type = u"SQL TABLE"_s, .name = u"EXP"_s});
    // The first parameter takes the place of [&0]. With 2 and the extra text "and N < 3" the
    // condition becomes N >= 2 and N < 3, which leaves row 2 alone.
    dict.Line(1, QString(), u"select * from EXP where N >= [&0]"_s);
    // In the second case the stored table NOPE does not exist, so the export succeeds only if the
    // table argument is preferred over it.
    struct {
        const char* name;
        QString table_arg = {};
        TDef_Row def;
        QVariantList params = {};
        QString sql = {};
        QByteArray first_digits;  // the N of each line
    } cases[] = {
        {.name = "definition's table", .def = {.table = u"EXP"_s}, .first_digits = "123"},
        {.name = "table argument first", .table_arg = u"EXP"_s, .def = {.table = u"NOPE"_s}, .first_digits = "123"},
        {.name = "table definition with values and extra condition", .def = {.table = {}, .tbl_def = 30},
         .params = {2}, .sql = u"and N < 3"_s, .first_digits = "2"},
        {.name = "SQL text", .def = {.table = {}}, .sql = u"select * from EXP where N = 3"_s, .first_digits = "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDef_Row def = c.def;
        def.file = Out() + u"out.txt"_s;
        // The cases write to one file; overwriting keeps the rows of one case out of the next.
        def.delete_after = u"T"_s;
        Definition(def);

        Export_Ascii_By_Def(c.table_arg, QString(), 7, c.params, c.sql);

        QByteArray firsts;
        // Splitting leaves an empty piece after the last line end, which is skipped. One character
        // is enough, as N has a single digit in the three rows.
        for (const QByteArray& line : Read(u"out.txt"_s).split('\n'))
            if (!line.isEmpty()) firsts += line.left(1);
        EXPECT_EQ(firsts, c.first_digits);
    }
}

TEST_F(AsciiExport, OperationsRunBeforeAndAfterTheWriteWithTheFileName)
{
    // The stored name is a dummy: the name passed to the export must win, otherwise x.txt would
    // not appear.
    Definition({.file = u"not used"_s, .before = 5, .after = 6});
    const QString name = Out() + u"x.txt,"_s + Out() + u"n.txt"_s;
    QStringList seen;
    // Each operation gets a single value, the whole name with both paths, and notes whether the
    // data file exists at that moment. Operation 5 must find it missing and operation 6 must find
    // it written.
    Set_Exec_Operation([&](int id, const QVariantList& values) {
        seen << QString::number(id) + u" "_s + values.value(0).toString() + u" "_s +
                    (QFile::exists(Out() + u"x.txt"_s) ? u"written"_s : u"missing"_s);
        EXPECT_EQ(values.size(), 1);
    });

    Export_Ascii_By_Def(QString(), name, 7, {}, QString());

    EXPECT_EQ(seen, (QStringList{u"5 "_s + name + u" missing"_s, u"6 "_s + name + u" written"_s}));
    EXPECT_EQ(Read(u"n.txt"_s), "3\r\n");
}

TEST_F(AsciiExport, QueryWithoutRowsCreatesAndTouchesNoFile)
{
    env.Write_File(u"out/out.txt"_s, "old\r\n");
    // Without a table the SQL text supplies the rows, and its condition N > 99 matches none.
    Definition({.table = {}, .file = Out() + u"out.txt,"_s + Out() + u"count.txt"_s});

    Export_Ascii_By_Def(QString(), QString(), 7, {}, u"select * from EXP where N > 99"_s);

    EXPECT_EQ(Read(u"out.txt"_s), "old\r\n");
    // The count file is not created either, not even with a 0 in it.
    EXPECT_EQ(Files(), QStringList{u"out.txt"_s});
}

// Missing folders of the data and the count file are made, as for report outputs; an export
// without rows makes none.
TEST_F(AsciiExport, MissingTargetFolderIsMadeWhenThereAreRows)
{
    Definition({.table = {}});
    const QString name = Out() + u"new/deeper/out.txt,"_s + Out() + u"other/count.txt"_s;
    // No rows, so neither new folder may appear. The next call uses the same name with rows, which
    // shows that the name itself is fine.
    Export_Ascii_By_Def(QString(), name, 7, {}, u"select * from EXP where N > 99"_s);
    EXPECT_FALSE(QDir(Out() + u"new"_s).exists());
    EXPECT_FALSE(QDir(Out() + u"other"_s).exists());

    // The order by makes the line order certain, since the file is compared byte by byte.
    Export_Ascii_By_Def(QString(), name, 7, {}, u"select * from EXP order by N"_s);
    EXPECT_EQ(Read(u"new/deeper/out.txt"_s), Three_Lines());
    EXPECT_EQ(Read(u"other/count.txt"_s), "3\r\n");
}

// A failed export must leave both targets with their old bytes and no extra file in the folder,
// whether it fails on the data or on the disk.
TEST_F(AsciiExport, FailedExportRaisesAndLeavesTheTargetsAsTheyWere)
{
    struct {
        const char* name;
        QString missing_field = {};
        // Returns an error number for a file to be written; left empty, nothing is made to fail.
        // The second case answers ENOSPC for whatever file it is asked about.
        TWhole_File_Fault fault = {};
    } cases[] = {
        {.name = "a field the query lacks", .missing_field = u"NOPE"_s},
        {.name = "a full disk", .fault = [](const QString&) { return ENOSPC; }},
    };
    env.Write_File(u"out/out.txt"_s, "old\r\n");
    env.Write_File(u"out/count.txt"_s, "9\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the extra field of the case before, so the full disk case fails for its own
        // reason. In the first round there is nothing to delete.
        Exec_Sql(u"delete from ZUASCIIFLDDEF where FIELD_NO = 4"_s);
        if (!c.missing_field.isEmpty()) Field({.no = 4, .name = c.missing_field, .serial = 4});
        Set_Whole_File_Fault(c.fault);

        EXPECT_THROW(Export_Ascii_By_Def(QString(), QString(), 7, {}, QString()), EDrxError);

        // Cleared before the checks and the next round, so the fault affects the export alone.
        Set_Whole_File_Fault(nullptr);
        EXPECT_EQ(Read(u"out.txt"_s), "old\r\n");
        EXPECT_EQ(Read(u"count.txt"_s), "9\r\n");
        EXPECT_EQ(Files(), (QStringList{u"count.txt"_s, u"out.txt"_s}));
    }
}

// Checks both files in turn: if either is read-only the export is refused and neither is changed,
// otherwise both are written and keep their permissions.
TEST_F(AsciiExport, ReadOnlyTargetIsRefusedAndAReplacedTargetKeepsItsMode)
{
    const QFileDevice::Permissions read_only = QFileDevice::ReadOwner | QFileDevice::ReadGroup;
    const QFileDevice::Permissions private_rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    struct {
        const char* name;
        QFileDevice::Permissions data_mode;
        QFileDevice::Permissions count_mode;
        bool refused;
    } cases[] = {
        {.name = "read-only data file", .data_mode = read_only, .count_mode = private_rw, .refused = true},
        {.name = "read-only count file", .data_mode = private_rw, .count_mode = read_only, .refused = true},
        {.name = "writable files keep their mode", .data_mode = private_rw, .count_mode = private_rw,
         .refused = false},
    };
    const QString data = Out() + u"out.txt"_s;
    const QString count = Out() + u"count.txt"_s;
    // Qt's user bits tell what the current process may do, so they depend on who runs the tests.
    // Masking them leaves owner, group and others, which the cases can state exactly.
    const auto mode = [](const QString& path) {  // without the bits of what this process may do
        return QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& path : {data, count}) {
            // Makes a read-only file of the last case writable before it is removed. In the first
            // round the files do not exist yet, and the failing calls are ignored.
            QFile::setPermissions(path, private_rw);
            QFile::remove(path);
        }
        env.Write_File(u"out/out.txt"_s, "old\r\n");
        env.Write_File(u"out/count.txt"_s, "9\r\n");
        // The modes are set after the contents are written, as a read-only file could not be
        // filled.
        QFile::setPermissions(data, c.data_mode);
        QFile::setPermissions(count, c.count_mode);

        if (c.refused) {
            // With only the count file read-only, the data file must still hold its old line, so
            // the refusal has to come before either target is changed.
            EXPECT_THROW(Export_Ascii_By_Def(QString(), QString(), 7, {}, QString()), EDrxError);
            EXPECT_EQ(Read(u"out.txt"_s), "old\r\n");
            EXPECT_EQ(Read(u"count.txt"_s), "9\r\n");
        } else {
            Export_Ascii_By_Def(QString(), QString(), 7, {}, QString());
            // No delete flag is set, so the three lines follow the old one, while the count 9 is
            // replaced by 3.
            EXPECT_EQ(Read(u"out.txt"_s), "old\r\n" + Three_Lines());
            EXPECT_EQ(Read(u"count.txt"_s), "3\r\n");
        }
        EXPECT_EQ(mode(data), c.data_mode);
        EXPECT_EQ(mode(count), c.count_mode);
        EXPECT_EQ(Files(), (QStringList{u"count.txt"_s, u"out.txt"_s}));
    }
    // Leaves the files writable, so that the temporary folder can be removed without trouble.
    for (const QString& path : {data, count}) QFile::setPermissions(path, private_rw);
}

// Two rules are tested: a path with a parent segment is refused wherever it comes from, and values
// that were received may not shape a stored name. The same kind of value is accepted when it is
// not received.
TEST_F(AsciiExport, NameThatLeavesItsFolderOrComesFromReceivedValuesIsRefused)
{
    // With this folder present, sub/../../x.txt is a path that resolves, to x.txt one level above
    // Out(), so the refusal is not just the result of a missing folder.
    QDir().mkpath(Out() + u"sub"_s);
    struct {
        const char* name;
        QString stored = {};
        QString given = {};
        QVariantList params = {};
        // Defaults to refused, so the two cases that must succeed say so themselves.
        bool received = false;
        bool refused = true;
    } cases[] = {
        {.name = "parent segment given", .given = Out() + u"sub/../../x.txt"_s},
        {.name = "parent segment in the count name", .given = Out() + u"a.txt,"_s + Out() + u"sub/../../c.txt"_s},
        {.name = "parent segment from a value", .stored = Out() + u"[&0].txt"_s, .params = {u"sub/../../x"_s}},
        {.name = "received values in a stored name", .stored = Out() + u"r[&0].txt"_s, .params = {1},
         .received = true},
        {.name = "received values, fixed stored name", .stored = Out() + u"fixed.txt"_s, .params = {1},
         .received = true, .refused = false},
        {.name = "own values in a stored name", .stored = Out() + u"own[&0].txt"_s, .params = {1}, .refused = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Definition({.file = c.stored});
        // Holds the mark for received values until the end of this round; cases without it run
        // with the pointer empty.
        std::unique_ptr<TReceived_Params_Scope> scope;
        if (c.received) scope = std::make_unique<TReceived_Params_Scope>();

        if (c.refused)
            EXPECT_THROW(Export_Ascii_By_Def(QString(), c.given, 7, c.params, QString()), EDrxError);
        else
            EXPECT_NO_THROW(Export_Ascii_By_Def(QString(), c.given, 7, c.params, QString()));
    }
    // Exactly the two accepted cases left a file; own[&0].txt with the value 1 became own1.txt.
    EXPECT_EQ(Files(), (QStringList{u"fixed.txt"_s, u"own1.txt"_s}));
    // The parent segments lead to the folder above Out(), so this checks that nothing was written
    // there.
    EXPECT_EQ(QDir(env.Dir()).entryList({u"*.txt"_s}, QDir::Files), QStringList());
}

TEST_F(AsciiExport, MissingDefinitionRaises)
{
    try {
        // A table and a file name are given, yet definition 8 is still required and the export
        // must raise.
        Export_Ascii_By_Def(u"EXP"_s, Out() + u"out.txt"_s, 8, {}, QString());
        // Reached only when nothing was thrown; without it the test would pass in silence.
        FAIL() << "no error";
    } catch (const EDrxError& e) {
        EXPECT_EQ(e.Message(), u"ASCII transfer definition 8 does not exist"_s);
    }
    EXPECT_EQ(Files(), QStringList());
}

// One field on a one-row query, built in both layouts.
class AsciiExportValues : public ::testing::Test {
protected:
    // No definition rows or files are needed here: the tests hand their fields and queries
    // straight to the line builders.
    AsciiExportValues()
    {
        Value_Err_Msg_Mode = 1;
        In_Service_Mode = true;
        // Code table 6: input masks, MASK packed at 1.
        dict.Table({.id = 6, .detail_kind = 600}).Field({.id = 1, .name = u"MASK"_s, .type = 4, .from = 1, .size = 20});
        dict.Line(2, u"one decimal"_s, Pack({{1, u"00.0"_s}}));
    }
    ~AsciiExportValues() override
    {
        Value_Err_Msg_Mode = 0;
        In_Service_Mode = false;
    }

    TDb_Env env;
    TDictionary_Builder dict;
};

TEST_F(AsciiExportValues, EachTypeIsConvertedAsItsLayoutSays)
{
    // The fraction 0.6 is 14.4 hours, so 14:24. The [%NOW] case depends on this day.
    const TManual_Clock clock(45721.6);  // 5 March 2025 14:24
    // On fixed width, numbers are set to the right and strings to the left, and each is cut on the
    // side it is padded on. So 123456 in four places gives 3456, while 'abcdef' gives abcd. The
    // delimited value is not cut.
    struct {
        const char* name;
        // A date is written as a day number: 45721 is 5 March 2025 and 870 / 1440.0 adds 870
        // minutes, 14:30. The decimal in 1440.0 matters, since a division of integers would give
        // 0.
        QString value;  // SQL expression of column V
        TAscii_Fld_Def field;
        QByteArray delimited;
        QByteArray fixed;
    } cases[] = {
        {.name = "integer", .value = u"42"_s, .field = {.LEN = 5, .AFD_TYPE = 1}, .delimited = "42", .fixed = "   42"},
        {.name = "integer keeps its last digits", .value = u"123456"_s, .field = {.LEN = 4, .AFD_TYPE = 1},
         .delimited = "123456", .fixed = "3456"},
        {.name = "integer beyond 32 bits", .value = u"3000000000"_s, .field = {.LEN = 10, .AFD_TYPE = 1},
         .delimited = "3000000000", .fixed = "3000000000"},
        {.name = "integer beyond 32 bits through a mask", .value = u"-3000000000"_s,
         .field = {.LEN = 14, .AFD_TYPE = 1, .PICTURE = u"#,##0"_s}, .delimited = "-3,000,000,000",
         .fixed = "-3,000,000,000"},
        {.name = "string", .value = u"'abc'"_s, .field = {.LEN = 5, .AFD_TYPE = 4}, .delimited = "abc",
         .fixed = "abc  "},
        {.name = "string keeps its first characters", .value = u"'abcdef'"_s, .field = {.LEN = 4, .AFD_TYPE = 4},
         .delimited = "abcdef", .fixed = "abcd"},
        {.name = "string with trailing blanks", .value = u"'ab  '"_s, .field = {.LEN = 4, .AFD_TYPE = 4},
         .delimited = "ab", .fixed = "ab  "},
        {.name = "float through a mask", .value = u"1234.5"_s,
         .field = {.LEN = 8, .AFD_TYPE = 2, .PICTURE = u"#,##0.00"_s}, .delimited = "1,234.50", .fixed = "1,234.50"},
        {.name = "integer through a mask", .value = u"42"_s, .field = {.LEN = 4, .AFD_TYPE = 1, .PICTURE = u"0000"_s},
         .delimited = "0042", .fixed = "0042"},
        {.name = "mask of the input-mask table", .value = u"3.14159"_s,
         .field = {.LEN = 4, .AFD_TYPE = 2, .PICTURE = u"2"_s}, .delimited = "03.1", .fixed = "03.1"},
        {.name = "float without a mask", .value = u"2.5"_s, .field = {.LEN = 5, .AFD_TYPE = 2}, .delimited = "2.5",
         .fixed = "  2.5"},
        {.name = "date: the mask on fixed width only", .value = u"45721.75"_s,
         .field = {.LEN = 8, .AFD_TYPE = 3, .PICTURE = u"dd/mm/yy"_s}, .delimited = "20250305", .fixed = "05/03/25"},
        {.name = "date and time", .value = u"45721 + 870 / 1440.0"_s, .field = {.LEN = 14, .AFD_TYPE = 10},
         .delimited = "20250305143000", .fixed = "20250305143000"},
        {.name = "time: fixed width only", .value = u"45721 + 870 / 1440.0"_s,
         .field = {.LEN = 5, .AFD_TYPE = 11, .PICTURE = u"hh:nn"_s}, .delimited = "", .fixed = "14:30"},
        {.name = "a type without a conversion", .value = u"'T'"_s, .field = {.LEN = 3, .AFD_TYPE = 8},
         .delimited = "", .fixed = "   "},
        {.name = "constant, trimmed, no column read", .value = u"1"_s,
         .field = {.FIELDNAME = u"NOT_THERE"_s, .LEN = 5, .AFD_TYPE = 4, .SELECT_TYPE = 3, .AFD_DEF = u"  fix  "_s},
         .delimited = "fix", .fixed = "fix  "},
        {.name = "constant date macro", .value = u"1"_s,
         .field = {.FIELDNAME = u"NOT_THERE"_s, .LEN = 8, .AFD_TYPE = 3, .SELECT_TYPE = 3, .AFD_DEF = u" [%NOW]"_s},
         .delimited = "20250305", .fixed = "20250305"},
        {.name = "constant of type 0", .value = u"1"_s,
         .field = {.FIELDNAME = u"NOT_THERE"_s, .LEN = 3, .AFD_TYPE = 0, .AFD_DEF = u"K"_s}, .delimited = "K",
         .fixed = "K  "},
    };
    // The same results are expected under a C locale with a decimal comma, where careless number
    // formatting would turn 2.5 into 2,5.
    for (const char* locale : {"C", Comma_Locale}) {
        const TScoped_C_Locale scope(locale);
        // Skips a locale that could not be set on this machine.
        if (!scope.Active()) continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.name);
            TDRXQVQuery data;
            data.SQL.SetText(u"select "_s + c.value + u" as V"_s);
            data.Open();
            TAscii_Fld_Def def = c.field;
            // Puts the value at the start of the fixed line, where the check below cuts out LEN
            // characters.
            def.LOCATION = 1;
            // Constant cases keep their own name NOT_THERE, which the query lacks, so they would
            // fail if the builder looked up the column.
            if (def.FIELDNAME.isEmpty()) def.FIELDNAME = u"V"_s;
            const std::vector<TAscii_Export_Field> fields = Ascii_Export_Fields({def});

            // An empty value still gets its delimiter, so a type without a conversion gives just
            // ";".
            EXPECT_EQ(Build_Ascii_Delimited_Line(fields, data, u";"_s), c.delimited + ";");
            const QByteArray line = Build_Ascii_Fixed_Line(fields, data);
            EXPECT_EQ(line.left(def.LEN), c.fixed);
            // The line is filled with blanks to its full width, however short the field.
            EXPECT_EQ(line.size(), Ascii_Fixed_Line_Width);
        }
    }
    // Expects an empty error log too, so a conversion that falls back to the right text after
    // logging an error does not pass.
    EXPECT_TRUE(env.Error_Log().isEmpty()) << env.Error_Log().join(u'\n').toStdString();
}

TEST_F(AsciiExportValues, DelimitedLineEndsWithItsDelimiterUnlessItIsWhiteSpace)
{
    // The builder puts the delimiter after the last value each time; only Ascii_Record tells the
    // cases apart. It drops the final tab but keeps a comma or semicolon before the line end.
    struct {
        QString delimiter;
        QString values;
        QByteArray line;
        QByteArray record;
    } cases[] = {
        {.delimiter = u","_s, .values = u"'1', 'x', ''"_s, .line = "1,x,,", .record = "1,x,,\r\n"},
        {.delimiter = u";"_s, .values = u"'a', 'b', 'c'"_s, .line = "a;b;c;", .record = "a;b;c;\r\n"},
        {.delimiter = u"\t"_s, .values = u"'a', 'b', 'c'"_s, .line = "a\tb\tc\t", .record = "a\tb\tc\r\n"},
    };
    std::vector<TAscii_Fld_Def> layout;
    // The serial is left at its default because the fields go to the builder directly, in list
    // order, without passing through Delimited_Layout.
    for (const QString& name : {u"A"_s, u"B"_s, u"C"_s}) layout.push_back({.FIELDNAME = name, .AFD_TYPE = 4});
    const std::vector<TAscii_Export_Field> fields = Ascii_Export_Fields(layout);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        TDRXQVQuery data;
        // Splits the three SQL literals at comma and blank, so a literal must not contain that
        // pair itself.
        const QStringList values = c.values.split(u", "_s);
        data.SQL.SetText(u"select "_s + values[0] + u" as A, "_s + values[1] + u" as B, "_s + values[2] + u" as C"_s);
        data.Open();

        const QByteArray line = Build_Ascii_Delimited_Line(fields, data, c.delimiter);

        EXPECT_EQ(line, c.line);
        EXPECT_EQ(Ascii_Record(line), c.record);
    }
}

TEST_F(AsciiExportValues, FixedFieldBeyondTheBlankLineLengthensIt)
{
    TDRXQVQuery data;
    data.SQL.SetText(u"select 7 as N, 'abc' as S"_s);
    data.Open();
    // The second field starts at 1030, past the end of the blank line, so the line has to grow
    // instead of losing the value.
    const std::vector<TAscii_Export_Field> fields = Ascii_Export_Fields({
        {.FIELDNAME = u"N"_s, .LOCATION = 1, .LEN = 2, .AFD_TYPE = 1},
        {.FIELDNAME = u"S"_s, .LOCATION = 1030, .LEN = 3, .AFD_TYPE = 4},
    });

    const QByteArray record = Ascii_Record(Build_Ascii_Fixed_Line(fields, data));

    // The 7 fills positions 1 and 2, set to the right. Positions 3 to 1029 are 1027 blanks, and
    // abc follows at 1030.
    EXPECT_EQ(record, " 7" + QByteArray(1027, ' ') + "abc\r\n");
}

}  // namespace
