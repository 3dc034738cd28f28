#include "foundation/util/general_routines.h"

#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/debug_services.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include "tests/support/db_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>


namespace {

QStringList Texts(const QVariantList& values)
{
    QStringList out;
    for (const QVariant& v : values) out << (v.isValid() ? v.toString() : QStringLiteral("<unassigned>"));
    return out;
}

}  // namespace

TEST(GeneralRoutines, CleanNumberTexts)
{
    TTemp_Env env;
    struct {
        bool as_float;
        char separator;
        const char* text;
        const char* clean;
    } cases[] = {
        {true, '.', "$1a-F.2", "$1F.2"},
        {true, ',', "12 345,6 kg", "12345,6"},
        {true, ',', "-1.234,5", "-1234,5"},
        {false, '.', "-12.5", "-125"},
        {false, '.', "$1F.2", "$1F2"},
        {false, '.', "x$12", "12"},  // "$" counts only at the start
        {true, '.', "", ""},
    };
    for (const auto& c : cases) {
        Format_Settings().DecimalSeparator = QLatin1Char(c.separator);
        EXPECT_EQ(c.as_float ? Clean_Float_Str(c.text) : Clean_Int_Str(c.text), QString(c.clean)) << c.text;
    }
}

TEST(GeneralRoutines, StrToFloatDefKeepsNumberCharactersOrGivesTheDefault)
{
    TTemp_Env env;
    struct {
        char separator;
        const char* text;
        double result;
    } cases[] = {
        {'.', "abc", 7},
        {'.', "1-2", 7},
        {'.', "", 7},
        {'.', "1.2.3", 7},
        {'.', "-3.5 kg", -3.5},
        {',', "12 345,6 kg", 12345.6},
        {',', "2.5", 25},  // the point is not the separator
    };
    for (const auto& c : cases) {
        Format_Settings().DecimalSeparator = QLatin1Char(c.separator);
        EXPECT_DOUBLE_EQ(Str_To_Float_Def(c.text, 7), c.result) << c.text;
    }
}

TEST(GeneralRoutines, StrToVarArrayPieces)
{
    TTemp_Env env;
    struct {
        const char* text;
        const char* separator;
        QStringList elements;
    } cases[] = {
        {"a b  c ", " ", {"a", "b", "", "c"}},
        {"10;;20;", ";", {"10", "", "20"}},
        {"x::y::", "::", {"x", "y"}},
        {"", ";", {}},
        {";", ";", {""}},
        // Without a final separator the rest is the last element.
        {"a;b", ";", {"a", "b"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        QVariantList values{"stale"};
        Str_To_Var_Array(c.text, c.separator, values);
        EXPECT_EQ(Texts(values), c.elements) << c.text;
    }
}

TEST(GeneralRoutines, StrToVarArrayTrace)
{
    TTemp_Env env;
    env.Write_Ini("[GENERAL]\n");
    TMessage_Capture messages;
    Debug_Mode = 0;
    QVariantList values;
    Str_To_Var_Array("a b  c ", " ", values);
    Debug_Mode = -1;
    EXPECT_EQ(messages.lines, (QStringList{"4", "a b  c ", "b  c ", " c ", "c ", "End Of Vars"}));
}

class BuildVarsArray : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Date literals that differ from day numbers.
        env.Write_File("dates.trn", "DATE=='[&0]-[&1]-[&2]T[&3]:[&4]:[&5]';\n");
        env.Write_Ini("[GENERAL]\ndb_def=" + env.Path("db.def").toUtf8() + "\ndb_Sql_Trn=" + env.Path("dates.trn").toUtf8()
                      + "\n");
        env.Reconnect();
        env.Exec_Raw("create table T_VARS (CUST_CODE TEXT, QTY INTEGER, PRICE REAL, DUE DATETIME, "
                      "DONE BOOLEAN, PIC BLOB)");
        env.Exec_Raw("insert into T_VARS values ('C-17', 42, 2.5, 45721.75, 1, x'00')");
        q.SQL.SetText("select * from T_VARS");
        q.Open();
    }
    void TearDown() override { Calc_Fld_Trn_List.reset(); }

    QStringList Build(const QString& items, bool raw, int table = 77)
    {
        QVariantList values{"stale"};
        if (raw)
            Build_Vars_Array_Raw(items, table, q, values);
        else
            Build_Vars_Array(items, table, q, values);
        return Texts(values);
    }

    TDb_Env env;
    TManual_Clock clock{Encode_Date_Time(2025, 3, 5, 9, 30, 0)};
    TDRXQVQuery q;
};

TEST_F(BuildVarsArray, LiteralMacroAndField)
{
    const QString now_literal = "'2025-03-05T09:30:00'";
    EXPECT_EQ(Build("[5],[%NOW],CUST_CODE,", false), (QStringList{"5", now_literal, "\"C-17"}));
    EXPECT_EQ(Build("[5],[%NOW],CUST_CODE,", true), (QStringList{"5", now_literal, "C-17"}));
}

TEST_F(BuildVarsArray, RawGivesEachElementsSource)
{
    QVariantList values;
    QList<TVar_Source> sources{TVar_Source::Date_Field};
    Build_Vars_Array_Raw("[45000],[%NOW],DUE,QTY,CUST_CODE,PRICE,", 77, q, values, &sources);
    EXPECT_EQ(sources, (QList<TVar_Source>{TVar_Source::Bracketed, TVar_Source::Bracketed, TVar_Source::Date_Field,
                                           TVar_Source::Other_Field, TVar_Source::Other_Field,
                                           TVar_Source::Other_Field}));
    Build_Vars_Array_Raw("", 77, q, values, &sources);
    EXPECT_TRUE(sources.isEmpty());
}

TEST_F(BuildVarsArray, ElementsByFieldClass)
{
    const QString items = "CUST_CODE,QTY,PRICE,DUE,DONE,PIC,";
    EXPECT_EQ(Build(items, false), (QStringList{"\"C-17", "42", "2.5", "'2025-03-05T18:00:00'",
                                                "<unassigned>", "<unassigned>"}));
    EXPECT_EQ(Build(items, true),
              (QStringList{"C-17", "42", "2.5", "45721.75", "<unassigned>", "<unassigned>"}));
}

TEST_F(BuildVarsArray, Literals)
{
    struct {
        const char* item;
        const char* plain;
        const char* raw;
    } cases[] = {
        {"[007]", "007", "7"},
        {"[$10]", "$10", "16"},
        {"[5a]", "5a", "5a"},
        {"[5 ]", "5 ", "5 "},                           // trailing blank: not an integer
        {"[-099999999]", "-099999999", "-099999999"},  // the no-number value stays as written
        {"[]", "", ""},
        {"[", "", ""},
    };
    for (const auto& c : cases) {
        const QString items = QString(c.item) + ",";
        EXPECT_EQ(Build(items, false), QStringList{c.plain}) << c.item;
        EXPECT_EQ(Build(items, true), QStringList{c.raw}) << c.item;
    }
}

TEST_F(BuildVarsArray, ItemsTrimmedAndAnUnterminatedLastItemCounts)
{
    struct {
        const char* items;
        QStringList elements;
    } cases[] = {
        {"  [5] ,\tQTY , ", {"5", "42"}},
        {"[5],QTY", {"5", "42"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Build(c.items, true), c.elements) << c.items;
}

TEST_F(BuildVarsArray, CalculatedFieldNamesTranslatedPerTable)
{
    Calc_Fld_Trn_List = std::make_unique<TOwned_String_List<TMyTrn_Calc_Fld_Obj>>();
    auto entry = std::make_unique<TMyTrn_Calc_Fld_Obj>();
    entry->Calc_Name = "QTY";
    entry->Tbl_id = 77;
    Calc_Fld_Trn_List->Add("77C_QNT", std::move(entry));

    EXPECT_EQ(Build("c_qnt,CUST_CODE,", true, 77), (QStringList{"42", "C-17"}));
    EXPECT_THROW(Build("C_QNT,", true, 78), EDrxError);
}

TEST_F(BuildVarsArray, UnknownFieldRaises)
{
    EXPECT_THROW(Build("[1],NO_SUCH,", false), EDrxError);
    EXPECT_THROW(Build("[1],,", true), EDrxError);  // an empty item names no field
}

TEST(GeneralRoutines, LoadValuesLines)
{
    TDb_Env env;
    const QString long_data = QString(250, 'a') + "   " + "tail";
    Insert_Code_Line(700, 2, "x", "where X = 1   ");
    Insert_Code_Line(700, 1, "x", "select *");
    Insert_Code_Line(700, 3, "x", long_data);
    Insert_Code_Line(701, 1, "x", "other table");

    QStringList memo{"old line"};
    Load_Values_Lines(memo, 700);
    EXPECT_EQ(memo, (QStringList{"select * ", "where X = 1 ", QString(250, 'a') + " "}));

    Load_Values_Lines(memo, 0);
    EXPECT_TRUE(memo.isEmpty());
}

TEST(GeneralRoutines, DateAndTimeDigits)
{
    TTemp_Env env;
    const TDateTime dt = Encode_Date_Time(2025, 3, 5, 7, 4, 9);
    struct {
        bool date;
        const char* format;
        TDateTime value;
        const char* text;
    } cases[] = {
        {true, "", dt, "20250305"},
        {true, "", Encode_Date(987, 11, 25), "9871125"},
        {true, "yyyy-mm-dd", dt, "2025-03-05"},
        {false, "", dt, "070409"},
        {false, "", Encode_Time(23, 59, 59), "235959"},
        {false, "hh:nn", dt, "07:04"},
        {false, "yyyy hh", dt, "1899 07"},  // only the time of day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.date ? Format_Date_Digits(c.format, c.value) : Format_Time_Digits(c.format, c.value),
                  QString(c.text))
            << c.format << " " << c.text;
    }
}

TEST(GeneralRoutines, MatchMask)
{
    struct TCase {
        const char* mask;
        const char* text;
        bool want;
    };
    const std::vector<TCase> cases = {
        {.mask = "A?C", .text = "ABCD", .want = true}, {.mask = "A?C", .text = "AB", .want = false},
        {.mask = "", .text = "XYZ", .want = true},     {.mask = "", .text = "", .want = true},
        {.mask = "A?C", .text = "AXD", .want = false}, {.mask = "a?c", .text = "ABC", .want = false},
        {.mask = "???", .text = "123", .want = true},
    };
    for (const TCase& c : cases) EXPECT_EQ(Match_Mask(c.mask, c.text), c.want) << c.mask << " / " << c.text;
}

TEST(GeneralRoutines, CalcUnitRatio)
{
    TDb_Env env;
    TMessage_Capture messages;
    Value_Err_Msg_Mode = 0;
    Reset_Code_Table_Caches();
    env.Exec_Raw(R"(
insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (301, 'TRAN TABLE', 31);
insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values
  (31, 1, 'RATIO_MUL', 1, 1, 6), (31, 2, 'RATIO_DIV', 1, 7, 6);
)");
    const struct {
        int unit, mul, div;
    } units[] = {{10, 1000, 1}, {11, 1, 1}, {12, 1, 0}, {13, 0, 1}, {14, 3, 7}};
    for (const auto& u : units)
        Insert_Code_Line(301, u.unit, "x", Pack({{1, QString::number(u.mul)}, {7, QString::number(u.div)}}));

    struct {
        int from, to;
        double ratio;
        int64_t numerator, denominator;
    } cases[] = {
        {10, 11, 1000, 1000, 1},
        {11, 10, 0.001, 1, 1000},
        {14, 11, 3.0 / 7, 3, 7},
        {10, 10, 1, 1, 1},
        {12, 11, 1, 1, 0},   // RATIO_DIV 0
        {13, 11, 1, 0, 1},   // RATIO_MUL 0
        {10, 99, 1, 1, 1},   // a unit without a line
        {0, 0, 1, 1, 1},
    };
    for (const auto& c : cases) {
        int64_t numerator = -5, denominator = -5;
        EXPECT_DOUBLE_EQ(Calc_Unit_Ratio(c.from, c.to, numerator, denominator), c.ratio) << c.from << "->" << c.to;
        EXPECT_EQ(numerator, c.numerator) << c.from << "->" << c.to;
        EXPECT_EQ(denominator, c.denominator) << c.from << "->" << c.to;
    }
    Reset_Code_Table_Caches();
}

class FindReadyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(env.Dir()).mkpath("Rcv/SUBDIR1"));
        // The folder's own time stamp is real; the clock stands well after it.
        const TDateTime now = From_QDateTime(QFileInfo(env.Path("Rcv/SUBDIR1")).lastModified()) + 1.0 / 24;
        clock.Set(now);
        Touch("old1.xml", now - 10 / Secs_Per_Day);
        Touch("OLD2.XML", now - 10 / Secs_Per_Day);
        Touch("note.txt", now - 1);
        Touch("plainname", now - 1);
        Touch("ABCD", now - 1);
        Touch("fresh.xml", now - 0.5 / Secs_Per_Day);
    }

    void Touch(const QString& name, TDateTime modified)
    {
        QFile f(env.Path("Rcv/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();  // a later flush would stamp the file again
        ASSERT_TRUE(f.setFileTime(To_QDateTime(modified), QFileDevice::FileModificationTime));
    }

    // The folder as the system writes it: a Windows path in another case.
    QString Windows_Folder() const
    {
        return "C:" + QString(env.Dir()).replace('/', '\\') + "\\RCV\\";
    }

    TTemp_Env env;
    TManual_Clock clock{0};
};

TEST_F(FindReadyFile, ReadyNamesByMask)
{
    struct {
        const char* mask;
        const char* names;
    } cases[] = {
        {"*.xml", "old1.xml,OLD2.XML"},
        {"O?D*", "old1.xml,OLD2.XML"},
        {"*.*", "note.txt,old1.xml,OLD2.XML,plainname"},
        {"", "note.txt,old1.xml,OLD2.XML,plainname,SUBDIR1"},
        {"ABCD", ""},
        {"*.doc", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Find_Ready_File(Windows_Folder(), c.mask), QString(c.names)) << c.mask;
}

// A file still being written under its partial name is not ready, however old; a dot name
// of another kind is an ordinary name.
TEST_F(FindReadyFile, FileBeingWrittenIsNotReady)
{
    Touch(".old3.xml.77-1.part", clock.Get() - 1);
    Touch(".hidden.xml", clock.Get() - 1);
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), "*.*"), ".hidden.xml,note.txt,old1.xml,OLD2.XML,plainname");
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), ""), ".hidden.xml,note.txt,old1.xml,OLD2.XML,plainname,SUBDIR1");
}

TEST_F(FindReadyFile, AnyReadyFileStopsAtTheFirst)
{
    const struct {
        const char* mask;
        bool any;
    } cases[] = {
        {.mask = "*.xml", .any = true}, {.mask = "*.doc", .any = false}, {.mask = "f*", .any = false}};
    for (const auto& c : cases) EXPECT_EQ(Has_Ready_File(Windows_Folder(), c.mask), c.any) << c.mask;
    EXPECT_FALSE(Has_Ready_File(Windows_Folder() + "NOWHERE\\", "*.xml"));
    Touch(".old3.xml.77-1.part", clock.Get() - 1);
    EXPECT_FALSE(Has_Ready_File(Windows_Folder(), "*.part"));
}

TEST_F(FindReadyFile, AFileBecomesReadyAfterAboutTwoSeconds)
{
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), "f*"), "");
    clock.Advance_Secs(1.0);  // 1.5 s old: still being written
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), "f*"), "");
    clock.Advance_Secs(0.5);
    EXPECT_EQ(Find_Ready_File(Windows_Folder(), "f*"), "fresh.xml");
}

TEST_F(FindReadyFile, MissingFolderGivesNothing)
{
    EXPECT_EQ(Find_Ready_File(Windows_Folder() + "NOWHERE\\", "*.xml"), "");
}

TEST_F(FindReadyFile, FileCanOpenReadsAnExistingFileOnly)
{
    // A pipe would block the open until someone writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(env.Path("Rcv/pipe.txt")).constData(), 0600), 0);
    struct {
        const char* name;
        QString path;
        bool can_open;
    } cases[] = {
        {.name = "a file by its Windows path in another case", .path = Windows_Folder() + "Note.TXT", .can_open = true},
        {.name = "a missing file", .path = Windows_Folder() + "missing.txt", .can_open = false},
        {.name = "a folder", .path = Windows_Folder() + "SUBDIR1", .can_open = false},
        {.name = "no name", .path = "", .can_open = false},
        {.name = "a pipe", .path = Windows_Folder() + "pipe.txt", .can_open = false},
    };
    for (const auto& c : cases) EXPECT_EQ(File_Can_Open(c.path), c.can_open) << c.name;
    // The check leaves the file as it was.
    EXPECT_EQ(QFile(env.Path("Rcv/note.txt")).size(), 1);
}
