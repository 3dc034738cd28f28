#include "server/exchange/plant_import.h"

#include "server/dispatch/ship_dock_services.h"
#include "server/exchange/transfer_calls.h"
#include "server/host/wolk_main.h"

#include "transfer/ascii/ascii_import.h"
#include "transfer/xml/xml_import.h"


#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"

#include "tests/support/db_env.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <ctime>
#include <functional>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// An exchange document; a table element with one row; a document with one row.
QByteArray Doc(const QString& body)
{
    return ("<?xml version='1.0'?><DRXDb>" + body + "</DRXDb>").toUtf8();
}
QString Table(const QString& table, const QString& fields)
{
    return "<ZU_Tbl_1 TblName=\"" + table + "\"><NEW_ROW>" + fields + "</NEW_ROW></ZU_Tbl_1>";
}
QByteArray Row_Doc(const QString& table, const QString& fields)
{
    return Doc(Table(table, fields));
}
QString Int_Field(const QString& name, int value, bool key = true)
{
    return QString("<%1 TypeId=\"1\" IsKey=\"%2\">%3</%1>").arg(name, key ? "T" : "F").arg(value);
}
QString Order_Row(int number)
{
    return Int_Field("COR_PLANT", 1) + Int_Field("COR_NUMBER", number);
}
QByteArray Order_Doc(int number)
{
    return Row_Doc("ZU_ORDERS", Order_Row(number));
}
// Supplier docket type/branch/number of plant 3, as its file D<type>_<branch>_<number>.XML names
// it; its account marks which content was stored.
QByteArray Docket_Doc(int type, int branch, int number, int account)
{
    return Row_Doc("ZU_SUPP_DOCK", Int_Field("SPD_PLANT", 3) + Int_Field("SPD_DOCKET_NO", number) +
                                       Int_Field("SPD_DOCKET_TYPE", type, false) +
                                       Int_Field("SPD_BRANCH_NO", branch, false) +
                                       Int_Field("SPD_ACCOUNT", account, false));
}
QByteArray Docket_1_2_3_Doc(int account)
{
    return Docket_Doc(1, 2, 3, account);
}
const QByteArray Empty_Doc = "<?xml version='1.0'?><DRXDb/>";
const QByteArray Broken_Doc = "<?xml version='1.0'?><DRXDb><ZU_Tbl_1";

struct TTicket_Call {
    int plant;
    int number;
    QString path;
    bool operator==(const TTicket_Call&) const = default;
};
void PrintTo(const TTicket_Call& c, std::ostream* os)
{
    *os << "{" << c.plant << ", " << c.number << ", " << c.path.toStdString() << "}";
}

// An exchange tree under comm/ with plants 3 and 7 communicating, a clock two days after the
// files' times, the import installed as the exchange job's Do_Import and a fake ticket road
// that records its calls (and raises what it is told to).
class PlantImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        Put_INI("GENERAL", "IMPORT_XML_TABLES", "*");
        Value_Err_Msg_Mode = 1;
        main.Comm_Dir = "C:" + QString(env.Path("comm")).replace('/', '\\');
        for (int plant : {3, 7}) {
            auto p = std::make_unique<TObj_Plant>();
            p->plant = plant;
            main.Lst_Comm_Plants.Add(QString::number(plant), std::move(p));
            QDir().mkpath(Rcv(plant));
        }
        QDir().mkpath(env.Path("comm/RCV"));
        Set_Ship_Dock_File_Import([this](TFrm_Wolk_Main&, int plant, int number, const QString& path) {
            tickets.push_back({plant, number, path});
            if (ticket_fails) throw EDrxError("ticket road broke");
            if (ticket_error) ticket_error();
            return true;
        });
    }
    void TearDown() override
    {
        Set_Do_Import(nullptr);
        Set_Ship_Dock_File_Import(nullptr);
        Set_Calc_Supp_Dock_Cost(nullptr);
        Set_Calc_Ship_Dock_Hook({});
        Set_Import_Received_Ascii(nullptr);
        Value_Err_Msg_Mode = 0;
    }

    QString Rcv(int plant) const { return env.Path("comm/P" + QString::number(plant) + "/RCV"); }
    QString Own() const { return env.Path("comm/RCV"); }
    void Drop(const QString& folder, const QString& name, const QByteArray& content) const
    {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QStringList Files(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The names of the "file ... rcvd" lines, in order.
    QStringList Received() const
    {
        QStringList names;
        for (const QString& line : main.lbx_console.Items()) {
            const int at = line.indexOf(":file ");
            if (at >= 0) names << line.mid(at + 6, line.indexOf("rcvd") - at - 6);
        }
        return names;
    }
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }
    static int Orders(int number)
    {
        return Sql_Value(QString("select count(*) from ZU_ORDERS where COR_NUMBER = %1").arg(number)).toInt();
    }
    static int Dockets(int account)
    {
        return Sql_Value(QString("select count(*) from ZU_SUPP_DOCK where SPD_ACCOUNT = %1").arg(account)).toInt();
    }

    // One look of the import at the folders, as one exchange run makes it.
    void Look() { Do_Import(main); }
    // A run that takes the files that lay there since the run before: a look, then one after
    // the settling time.
    void Run()
    {
        Look();
        clock.Advance_Secs(Received_File_Settle_Secs);
        Look();
    }
    static void Set_Time(const QString& path, const QDateTime& time)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    static void Append(const QString& path, const QByteArray& content)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(content);
    }
    int Error_Lines_With(const QString& part) const
    {
        int lines = 0;
        for (const QString& e : Errors()) lines += e.contains(part);
        return lines;
    }

    static inline const int Day = Day_Number(System_Now()) + 2;
    TDb_Env env;
    TMessage_Capture messages;
    TManual_Clock clock{Day + 0.5};
    TFrm_Wolk_Main main;
    std::vector<TTicket_Call> tickets;
    bool ticket_fails = false;
    std::function<void()> ticket_error;
};

TEST(PlantImportNames, SortKeyAndAsciiDefinition)
{
    struct TCase {
        const char* name;
        const char* key = "";
        int definition = 0;
    };
    const TCase cases[] = {
        {.name = "S10.XML", .key = "0_S_0_10"},
        {.name = "P1_2_3#4.XML", .key = "4_P_2_3"},
        {.name = "IMP12_A.TXT", .definition = 12},
        {.name = "IMP7.TXT", .definition = 7},
        {.name = "IMPX.TXT"},
        {.name = "IMP_3.TXT"},
        {.name = "IMP12.XML"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.key) { EXPECT_EQ(Received_File_Sort_Key(c.name), QString(c.key)); }
        EXPECT_EQ(Auto_Import_File_Name(c.name), c.definition);
    }
}

// Station by station, kind by kind, then by the texts of k2 and k3; text files stay unlogged.
TEST_F(PlantImport, PlantFilesInKeyOrder)
{
    for (const char* name : {"S9.XML", "S10.XML", "Q5#1.XML", "P1_2_3#1.XML", "P9_1_1#1.XML", "S4#2.XML",
                             "O1_1_1.XML", "NOTE.TXT"})
        Drop(Rcv(3), name, Empty_Doc);

    Run();

    EXPECT_EQ(Received(), QStringList({"O1_1_1.XML", "S10.XML", "S9.XML", "P9_1_1#1.XML", "P1_2_3#1.XML", "Q5#1.XML",
                                       "S4#2.XML"}));
    EXPECT_EQ(Files(Rcv(3)), QStringList({"NOTE.TXT"}));
    for (const QString& line : env.General_Log()) EXPECT_FALSE(line.contains("NOTE.TXT")) << line.toStdString();
    EXPECT_EQ(tickets, (std::vector<TTicket_Call>{{3, 10, Rcv(3) + "/S10.XML"},
                                                  {3, 9, Rcv(3) + "/S9.XML"},
                                                  {3, 5, Rcv(3) + "/Q5#1.XML"},
                                                  {3, 4, Rcv(3) + "/S4#2.XML"}}));
}

// Names as they are on disk: a lower-case file, a comma in a name; the plant is the folder's.
TEST_F(PlantImport, FilesAreTakenByTheirNamesOnDisk)
{
    Drop(Rcv(7), "s15#3.xml", Empty_Doc);
    Drop(Rcv(7), "o1_2_3.xml", Order_Doc(41));
    Drop(Rcv(7), "O1,2.XML", Order_Doc(42));
    Drop(Own(), "a,b.xml", Order_Doc(43));

    Run();

    EXPECT_EQ(tickets, (std::vector<TTicket_Call>{{7, 15, Rcv(7) + "/s15#3.xml"}}));
    EXPECT_EQ(Orders(41), 1);
    EXPECT_EQ(Orders(42), 1);
    EXPECT_EQ(Orders(43), 1);
    EXPECT_EQ(Files(Rcv(7)), QStringList());
    EXPECT_EQ(Files(Own()), QStringList());
    EXPECT_EQ(Errors(), QStringList());
}

TEST_F(PlantImport, TraceCopyIsStampedWithTheTimeOfTheImport)
{
    // The import comes one settling time after the first look.
    clock.Set(Encode_Date_Time(2024, 3, 5, 7, 8, 9) - Received_File_Settle_Secs / Secs_Per_Day);
    // A name as long as a name can be loses characters at its start to take the stamp.
    const QString longest = "S" + QString(250, u'7') + ".XML";
    const QString traces[][2] = {{"S15.XML", "20240305070809_S15.XML"},
                                 {longest, "20240305070809_" + longest.mid(15)}};
    for (const auto& [file, trace] : traces) {
        Drop(Rcv(3), file, file.toUtf8());
        QFile f(Rcv(3) + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(To_QDateTime(Encode_Date(2024, 3, 4)), QFileDevice::FileModificationTime));
    }
    main.File_Trace = true;

    Run();

    EXPECT_EQ(Files(Rcv(3)), QStringList());
    for (const auto& [file, trace] : traces) EXPECT_EQ(env.Read_File("comm/P3/TRC/" + trace), file.toUtf8());
    EXPECT_EQ(Errors(), QStringList());
}

TEST_F(PlantImport, HeadOfficeFolderImportsXmlAndTheFilesItsNamesSelect)
{
    std::vector<std::pair<int, QString>> ascii;
    Set_Import_Received_Ascii([&](const QString& table, const QString& file, int branch, int definition,
                                const QString& params) {
        EXPECT_EQ(table, "");
        EXPECT_EQ(branch, 0);
        EXPECT_EQ(params, "");
        ascii.push_back({definition, file});
        return true;
    });
    for (const char* name : {"IMP12_A.TXT", "imp5.txt", "IMPX.TXT", "DATA.CSV"}) Drop(Own(), name, "1;2\r\n");
    Drop(Own(), "ORDERS.XML", Order_Doc(44));

    Run();
    Run();

    EXPECT_EQ(ascii, (std::vector<std::pair<int, QString>>{{12, Own() + "/IMP12_A.TXT"}, {5, Own() + "/imp5.txt"}}));
    EXPECT_EQ(Orders(44), 1);
    EXPECT_EQ(Files(Own()), QStringList({"DATA.CSV", "IMPX.TXT"}));
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains("IMPX.TXT"));
}

// Text files of the own folder go through their definitions: an imported file is removed, one
// with a line that cannot be written or without its definition is kept with one error line,
// nothing of it stored; the line of a refused file names its line, its key and why.
TEST_F(PlantImport, AsciiFileIsImportedByItsDefinitionOrKept)
{
    env.Exec_Raw(R"(
create table IMP_T (K INTEGER PRIMARY KEY, V CHECK (V <> 'bad'));
insert into ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, FILE_NAME, DELIMITED, DELIMITER, DELETE_FILE_AFTER_INPUT)
  values (7, 'IMP_T', '', 'T', ';', 'F'), (9, 'IMP_T', '', 'T', ';', 'F');
insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, AFD_INDEX, SELECT_TYPE)
  values (7, 1, 'K', 1, 1, 'T', 0), (7, 2, 'V', 2, 4, 'F', 0), (9, 1, 'K', 1, 1, 'T', 0), (9, 2, 'V', 2, 4, 'F', 0);
)");
    Drop(Own(), "IMP7.TXT", "1;one\r\n2;two\r\n");
    Drop(Own(), "IMP9.TXT", "3;three\r\n4;bad\r\n");  // the second line breaks the table's check
    Drop(Own(), "IMP8.TXT", "5;five\r\n");

    Run();
    Run();

    EXPECT_EQ(Files(Own()), QStringList());
    EXPECT_EQ(Files(env.Path("comm/FAILED")), QStringList({"IMP8.TXT", "IMP9.TXT"}));
    EXPECT_EQ(Sql_Value("select group_concat(K || V, ',') from (select * from IMP_T order by K)").toString(),
              "1one,2two");
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_EQ(Error_Lines_With("ASCII transfer definition 8 does not exist"), 1) << errors.join('\n').toStdString();
    EXPECT_EQ(Error_Lines_With("Error in Import_ApI: " + Own() + "/IMP9.TXT ,Line_No: 2, Error:key K = 4: the insert "
                               "into IMP_T failed: CHECK constraint failed"),
              1)
        << errors.join('\n').toStdString();
    EXPECT_EQ(Error_Lines_With("the update found no row | file kept: " + env.Path("comm/FAILED/IMP9.TXT")), 1);
}

// A text file whose last line has not ended stays where it is, said once, however many runs
// find it so; once its writer ends the line it is imported whole.
TEST_F(PlantImport, AsciiFileWaitsForItsLastLineEnd)
{
    env.Exec_Raw(R"(
create table IMP_T (K INTEGER PRIMARY KEY, V);
insert into ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, FILE_NAME, DELIMITED, DELIMITER, DELETE_FILE_AFTER_INPUT)
  values (7, 'IMP_T', '', 'T', ';', 'F');
insert into ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, AFD_INDEX, SELECT_TYPE)
  values (7, 1, 'K', 1, 1, 'T', 0), (7, 2, 'V', 2, 4, 'F', 0);
)");
    Drop(Own(), "IMP7.TXT", "1;one\r\n2;tw");

    Run();
    Run();

    EXPECT_EQ(Files(Own()), QStringList({"IMP7.TXT"}));
    EXPECT_EQ(Sql_Value("select count(*) from IMP_T").toInt(), 0);
    EXPECT_EQ(Errors(), QStringList({"ASCII import: " + Own() + "/IMP7.TXT is not taken yet: it does not end with a "
                                     "line end Code : 99978"}));

    Append(Own() + "/IMP7.TXT", "o\r\n");
    Run();

    EXPECT_EQ(Files(Own()), QStringList());
    EXPECT_EQ(Files(env.Path("comm/FAILED")), QStringList());
    EXPECT_EQ(Sql_Value("select group_concat(K || V, ',') from (select * from IMP_T order by K)").toString(),
              "1one,2two");
    EXPECT_EQ(Errors().size(), 1);
}

// A text file is removed only when nothing of it may be lost: its rows gone with a database
// file removed under the connection leave it for the next run (also when a line failed), and
// one written again while it was imported stays for a later look unless the definition runs an
// operation that may rewrite it.
TEST_F(PlantImport, AsciiFileStaysWhileItsRowsMayBeLost)
{
    env.Exec_Raw(R"(
insert into ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, FILE_NAME, DELIMITED, DELIMITER, OS_OPER_BEFORE)
  values (6, 'IMP_T', '', 'T', ';', 5);
)");
    const QString away = env.Db_File() + ".away";
    struct TCase {
        const char* name;
        const char* file;
        bool db_gone;
        bool result;
        bool want_left;
        const char* want_error;
        bool refused = false;  // a line error refuses the file
    };
    const TCase cases[] = {
        {.name = "database file gone", .file = "IMP7.TXT", .db_gone = true, .result = true, .want_left = true,
         .want_error = "IMP7.TXT met the database busy or gone"},
        {.name = "database file gone, a line failed", .file = "IMP8.TXT", .db_gone = true, .result = false,
         .want_left = true, .want_error = "IMP8.TXT met the database busy or gone"},
        {.name = "database file gone, a line refused the file", .file = "IMP9.TXT", .db_gone = true,
         .result = false, .want_left = true, .want_error = "IMP9.TXT met the database busy or gone",
         .refused = true},
        {.name = "written again meanwhile", .file = "IMP7.TXT", .db_gone = false, .result = true, .want_left = true,
         .want_error = nullptr},
        {.name = "written again by its own operation", .file = "IMP6.TXT", .db_gone = false, .result = true,
         .want_left = false, .want_error = nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(env.Path("DRX_ERR.LOG"));
        Set_Import_Received_Ascii([&](const QString&, const QString& path, int, int, const QString&) {
            if (c.db_gone) EXPECT_TRUE(QFile::rename(env.Db_File(), away));
            else Append(path, "2;more\r\n");
            if (c.refused) throw EAscii_Import_Failure("Error in Import_ApI: " + path + " ,Line_No: 1, Error:no row");
            return c.result;
        });
        Drop(Own(), c.file, "1;one\r\n");
        Run();
        if (c.db_gone) { ASSERT_TRUE(QFile::rename(away, env.Db_File())); }
        EXPECT_EQ(Files(Own()), c.want_left ? QStringList({c.file}) : QStringList());
        EXPECT_EQ(Files(env.Path("comm/FAILED")), QStringList());
        if (c.want_error) EXPECT_EQ(Error_Lines_With(c.want_error), 1) << Errors().join('\n').toStdString();
        else EXPECT_EQ(Errors(), QStringList());
        QFile::remove(Own() + "/" + c.file);
        Run();  // the state of the file that was left is forgotten
    }
}

// A file that fails moves to the kept folder beside its folder once, with one error line, and
// leaves nothing of itself in the database; a later failure of the same name keeps both.
TEST_F(PlantImport, FailedFileIsKeptOnce)
{
    struct TCase {
        const char* name;
        const char* file;
        QByteArray content;
        const char* from;  // below comm/
        const char* kept;
        int docket = 0;    // the account of the docket row the file would have written
    };
    const TCase cases[] = {
        {.name = "broken document", .file = "O1_1_1.XML", .content = Broken_Doc, .from = "P3/RCV", .kept = "P3/FAILED"},
        {.name = "costing raises", .file = "D1_2_3.XML", .content = Docket_1_2_3_Doc(45), .from = "P3/RCV",
         .kept = "P3/FAILED", .docket = 45},
        {.name = "ticket road raises", .file = "S16.XML", .content = Empty_Doc, .from = "P7/RCV", .kept = "P7/FAILED"},
        {.name = "own folder", .file = "o9.xml", .content = Broken_Doc, .from = "RCV", .kept = "FAILED"},
    };
    Set_Calc_Supp_Dock_Cost([](int, int, int) { throw EDrxError("costing broke"); });
    ticket_fails = true;
    for (const TCase& c : cases) Drop(env.Path(QString("comm/") + c.from), c.file, c.content);

    Run();
    const QStringList errors = Errors();
    Run();

    EXPECT_EQ(errors.size(), std::size(cases)) << errors.join('\n').toStdString();
    EXPECT_EQ(Errors(), errors);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Files(env.Path(QString("comm/") + c.from)), QStringList());
        EXPECT_EQ(env.Read_File(QString("comm/") + c.kept + "/" + c.file), c.content);
        if (c.docket) { EXPECT_EQ(Dockets(c.docket), 0); }
        int lines = 0;
        for (const QString& e : Errors()) lines += e.contains("file kept") && e.contains(c.file);
        EXPECT_EQ(lines, 1);
    }
    EXPECT_EQ(tickets.size(), 1u);

    Drop(Rcv(3), "O1_1_1.XML", Broken_Doc + "again");
    Run();
    EXPECT_EQ(Files(env.Path("comm/P3/FAILED")).size(), 3);
}

// A kept folder that cannot be made (a file holds its name): the failed file stays, reported
// once, and is not taken again.
TEST_F(PlantImport, FailedFileStaysWhenTheKeptFolderCannotBeMade)
{
    Drop(env.Path("comm/P3"), "FAILED", "not a folder");
    Drop(Rcv(3), "O1_1_1.XML", Broken_Doc);

    Run();
    const QStringList errors = Errors();
    Run();

    EXPECT_EQ(Files(Rcv(3)), QStringList({"O1_1_1.XML"}));
    EXPECT_EQ(Errors(), errors);
    int lines = 0;
    for (const QString& e : errors) lines += e.contains("cannot be moved") && e.contains("O1_1_1.XML");
    EXPECT_EQ(lines, 1);
}

// Names differing only in case are two files.
TEST_F(PlantImport, NamesDifferingInCaseAreEachImportedOnce)
{
    Drop(Rcv(3), "O1_1_1.XML", Order_Doc(47));
    Drop(Rcv(3), "o1_1_1.xml", Order_Doc(48));

    Run();

    EXPECT_EQ(Orders(47), 1);
    EXPECT_EQ(Orders(48), 1);
    EXPECT_EQ(Files(Rcv(3)), QStringList());
    EXPECT_FALSE(QFileInfo::exists(env.Path("comm/P3/FAILED")));
}

// A refused row, a row not written or a document of another kind fails the file whole: it is
// kept, with one line saying why, and none of its rows is stored.
TEST_F(PlantImport, RefusedFileIsKeptWithNothingWritten)
{
    struct TCase {
        const char* name;
        QByteArray content;
        const char* want_reason;
    };
    const QString first = Table("ZU_ORDERS", Order_Row(70));
    const TCase cases[] = {
        {.name = "table not allowed",
         .content = Doc(first + Table("ZU_SHDT_ADDITION", Int_Field("SDAT_DISPATCHER", 4))),
         .want_reason = "ZU_SHDT_ADDITION | the table is not allowed"},
        {.name = "unknown column",
         .content = Doc(first + Table("ZU_ORDERS", Order_Row(71) + Int_Field("NOPE", 1, false))),
         .want_reason = "the column NOPE does not exist"},
        {.name = "constraint failure",
         .content = Doc(first + Table("ZU_ORDERS", Int_Field("COR_PLANT", 1) +
                                                       "<COR_NUMBER TypeId=\"5\" IsKey=\"T\"></COR_NUMBER>" +
                                                       Int_Field("COR_REQ_PLANT", 2, false))),
         .want_reason = "NOT NULL constraint failed: ZU_ORDERS.COR_NUMBER"},
        {.name = "unknown root", .content = "<?xml version='1.0'?><Other/>", .want_reason = "Unknown document type!"},
    };
    Put_INI("GENERAL", "IMPORT_XML_TABLES", "ZU_ORDERS");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(env.Path("DRX_ERR.LOG"));
        QDir(env.Path("comm/P3/FAILED")).removeRecursively();
        Drop(Rcv(3), "O1_1_1.XML", c.content);

        Run();

        EXPECT_EQ(Orders(70), 0);
        EXPECT_EQ(Files(Rcv(3)), QStringList());
        EXPECT_EQ(env.Read_File("comm/P3/FAILED/O1_1_1.XML"), c.content);
        const QStringList errors = Errors();
        ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].contains(c.want_reason)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains("file kept: " + env.Path("comm/P3/FAILED/O1_1_1.XML")))
            << errors[0].toStdString();
    }
}

// A file is taken once its size and time stayed the same across two looks the settling time
// apart: one still being written waits, also when the writer keeps its time, and is imported
// once, whole.
TEST_F(PlantImport, FileGrownBetweenTwoLooksWaitsAndIsImportedOnceWhole)
{
    struct TCase {
        const char* name;
        bool keeps_time;  // the writer sets the first chunk's time again (a copy keeping its source's)
    };
    const TCase cases[] = {{.name = "time moves on", .keeps_time = false}, {.name = "time kept", .keeps_time = true}};
    const QByteArray whole = Order_Doc(72);
    const QString path = Rcv(3) + "/O1_1_1.XML";
    const QDateTime first_time = To_QDateTime(Encode_Date(2024, 3, 4));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_ORDERS");
        Drop(Rcv(3), "O1_1_1.XML", whole.left(40));
        Set_Time(path, first_time);

        Look();
        clock.Advance_Secs(3);
        Append(path, whole.mid(40));
        Set_Time(path, c.keeps_time ? first_time : first_time.addSecs(3));
        Look();
        clock.Advance_Secs(Received_File_Settle_Secs - 1);
        Look();

        EXPECT_EQ(Files(Rcv(3)), QStringList({"O1_1_1.XML"}));
        EXPECT_EQ(Orders(72), 0);

        clock.Advance_Secs(1);
        Look();
        Look();

        EXPECT_EQ(Files(Rcv(3)), QStringList());
        EXPECT_EQ(Orders(72), 1);
        EXPECT_FALSE(QFileInfo::exists(env.Path("comm/P3/FAILED")));
        EXPECT_EQ(Errors(), QStringList());
    }
}

// A kept file that still changes (a writer was at it when it failed) comes back once.
TEST_F(PlantImport, KeptFileThatChangesComesBackOnce)
{
    const QByteArray whole = Order_Doc(73);
    Drop(Rcv(3), "O1_1_1.XML", whole.left(40));
    Drop(Rcv(3), "O2_1_1.XML", whole.left(40));
    Run();
    const QString kept = env.Path("comm/P3/FAILED/");
    ASSERT_EQ(Files(kept), QStringList({"O1_1_1.XML", "O2_1_1.XML"}));

    Append(kept + "O1_1_1.XML", whole.mid(40));
    Append(kept + "O2_1_1.XML", "<still broken");
    Run();

    EXPECT_EQ(Orders(73), 1);
    EXPECT_EQ(Files(Rcv(3)), QStringList());
    EXPECT_EQ(Files(kept), QStringList({"O2_1_1.XML"}));
    EXPECT_EQ(Error_Lines_With("back for import"), 2);

    Append(kept + "O2_1_1.XML", "<more");
    Run();

    EXPECT_EQ(Files(kept), QStringList({"O2_1_1.XML"}));
    EXPECT_EQ(Files(Rcv(3)), QStringList());
    EXPECT_EQ(Error_Lines_With("back for import"), 2);
}

// A kept file that comes back into a folder a stat shows unchanged since its empty listing is
// seen by that run's listing.
TEST_F(PlantImport, KeptFileBackInAnUnchangedEmptyFolderIsSeenAtOnce)
{
    const QByteArray whole = Order_Doc(76);
    Drop(Rcv(3), "O1_1_1.XML", whole.left(40));
    Run();
    const QString kept = env.Path("comm/P3/FAILED/");
    ASSERT_EQ(Files(kept), QStringList({"O1_1_1.XML"}));
    // Its times a minute back, the empty folder is left unlisted after one more look.
    const timespec back{std::time(nullptr) - 60, 0};
    const timespec times[2] = {back, back};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(Rcv(3)).constData(), times, 0), 0);
    Look();

    Append(kept + "O1_1_1.XML", whole.mid(40));
    Run();

    EXPECT_EQ(Orders(76), 1);
    EXPECT_EQ(Files(Rcv(3)), QStringList());
}

// The once is the file's: a later file of the same name that fails and still changes comes
// back as well.
TEST_F(PlantImport, LaterFileOfAReturnedNameComesBackToo)
{
    const QString kept = env.Path("comm/P3/FAILED/");
    for (int number : {74, 75}) {
        SCOPED_TRACE(number);
        const QByteArray doc = Order_Doc(number);
        Drop(Rcv(3), "O1_1_1.XML", doc.left(40));
        Run();
        ASSERT_EQ(Files(kept), QStringList({"O1_1_1.XML"}));

        Append(kept + "O1_1_1.XML", doc.mid(40));
        Run();

        EXPECT_EQ(Orders(number), 1);
        EXPECT_EQ(Files(kept), QStringList());
        EXPECT_EQ(Files(Rcv(3)), QStringList());
    }
}

// A file written again while it was imported (the same size, an older time) is not deleted
// nor kept as it failed: the newer file is taken at a later look.
TEST_F(PlantImport, FileRewrittenDuringItsImportIsTakenAgain)
{
    struct TCase {
        const char* name;
        QByteArray first;
        bool costing_fails;
        int want_first_order;  // orders of the first content, after both runs
    };
    const TCase cases[] = {
        {.name = "imported", .first = Docket_1_2_3_Doc(91), .costing_fails = false, .want_first_order = 1},
        {.name = "failed", .first = Docket_1_2_3_Doc(91), .costing_fails = true, .want_first_order = 0},
    };
    const QByteArray second = Docket_1_2_3_Doc(92);
    ASSERT_EQ(second.size(), Docket_1_2_3_Doc(91).size());
    const QString path = Rcv(3) + "/D1_2_3.XML";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_SUPP_DOCK");
        int costings = 0;
        Set_Calc_Supp_Dock_Cost([&](int, int, int) {
            if (++costings > 1) return;
            Drop(Rcv(3), "D1_2_3.XML", second);
            Set_Time(path, QFileInfo(path).lastModified().addSecs(-3600));
            if (c.costing_fails) throw EDrxError("costing broke");
        });
        Drop(Rcv(3), "D1_2_3.XML", c.first);

        Run();

        EXPECT_EQ(env.Read_File("comm/P3/RCV/D1_2_3.XML"), second);
        EXPECT_EQ(Dockets(91), c.want_first_order);

        Run();

        EXPECT_EQ(Files(Rcv(3)), QStringList());
        EXPECT_EQ(Dockets(92), 1);
        EXPECT_FALSE(QFileInfo::exists(env.Path("comm/P3/FAILED")));
        EXPECT_EQ(Errors(), QStringList());
    }
}

// Rows written after the embedded database file was removed under the connection go with it:
// the file stays, the run ends there, and once the file is back both files are imported.
TEST_F(PlantImport, DatabaseFileGoneMidRunLeavesTheFile)
{
    const QString away = env.Db_File() + ".away";
    Set_Calc_Supp_Dock_Cost([&](int, int, int) {
        if (QFileInfo::exists(env.Db_File())) { ASSERT_TRUE(QFile::rename(env.Db_File(), away)); }
    });
    Drop(Rcv(3), "D1_2_3.XML", Docket_1_2_3_Doc(93));
    Drop(Rcv(7), "O1_1_1.XML", Order_Doc(94));

    Run();

    EXPECT_EQ(Files(Rcv(3)), QStringList({"D1_2_3.XML"}));
    EXPECT_EQ(Files(Rcv(7)), QStringList({"O1_1_1.XML"}));
    EXPECT_EQ(Error_Lines_With("D1_2_3.XML met the database busy or gone"), 1);

    Set_Calc_Supp_Dock_Cost(nullptr);
    ASSERT_TRUE(QFile::rename(away, env.Db_File()));
    Look();

    EXPECT_EQ(Files(Rcv(3)), QStringList());
    EXPECT_EQ(Files(Rcv(7)), QStringList());
    EXPECT_EQ(Dockets(93), 1);
    EXPECT_EQ(Orders(94), 1);
    EXPECT_EQ(Errors().size(), 1) << Errors().join('\n').toStdString();
}

// A file's time ahead of the clock (a clock set back, a copy keeping the time of a plant's
// clock that runs ahead) does not hold it: two looks the settling time apart take it.
TEST_F(PlantImport, FileTimeAheadOfTheClockDoesNotHoldIt)
{
    struct TCase {
        const char* name;
        double file_ahead_days;   // the file's time against the clock at the first look
        double clock_back_days;   // the clock set back after the first look
    };
    const TCase cases[] = {
        {.name = "plant clock ahead", .file_ahead_days = 1.0 / 24, .clock_back_days = 0},
        {.name = "clock set back", .file_ahead_days = -1.0 / 24, .clock_back_days = 2.0 / 24},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_ORDERS");
        Drop(Rcv(3), "O1_1_1.XML", Order_Doc(95));
        Set_Time(Rcv(3) + "/O1_1_1.XML", To_QDateTime(clock.Get() + c.file_ahead_days));
        Look();
        clock.Set(clock.Get() - c.clock_back_days);

        Run();

        EXPECT_EQ(Files(Rcv(3)), QStringList());
        EXPECT_EQ(Orders(95), 1);
    }
}

// A supplier docket is costed by the keys of its name once its rows are in.
TEST_F(PlantImport, SupplierDocketIsCostedAfterItsImport)
{
    std::vector<std::vector<int>> costed;
    Set_Calc_Supp_Dock_Cost([&](int type, int branch, int number) {
        costed.push_back({type, branch, number, Dockets(46)});
    });
    Drop(Rcv(3), "D1_2_3.XML", Docket_1_2_3_Doc(46));

    Run();

    EXPECT_EQ(costed, (std::vector<std::vector<int>>{{1, 2, 3, 1}}));
    EXPECT_EQ(Files(Rcv(3)), QStringList());
}

// With the pricing installed, a supplier docket received from plant 3 (D1_2_3.XML): 25 x CEM1
// at 450.00 under the supplier's contract 2, the transport by the transporter's contract 3
// (transport contract 2, band RNG2 15.00 + 0.20 over the site's 25 km).
class PlantImportOfSupplierDocket : public PlantImport {
protected:
    void SetUp() override
    {
        PlantImport::SetUp();
        env.Exec_Raw("insert into ZU_BR_PL (B_P_NUM, B_P_COMPANY_CODE) values (3, 30);"
                     "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, MAIN_CUSTOMER_CODE, BA_CONTRACT_NUMBER) values "
                     "(200, 0, 2), (300, 0, 3);"
                     "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT, "
                     "SITE_DEFAULT_DIST_CUST, SITE_DEFAULT_DIST_CARR) values (0, 200, 5, 0, 25, 25);"
                     "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT) values "
                     "(2, 'F', 0, 0), (3, 'F', 2, 0);"
                     "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                     "PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX) values "
                     "(2, 1, 43831, 0, 'CEM1', 450, 0, 0, 0, 0, 0);"
                     "insert into ZU_ITEMS (ITEM_CODE, ITM_TRNS_GRP_T) values ('CEM1', 0);"
                     "insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_DIST_1, TRC_DIST_2, "
                     "TRC_DIST_3, TRC_ACCOUNT_NO) values (2, 1, 0, 10, 20, 30, 0);"
                     "insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, "
                     "TRCL_TRUCK_TYPE, TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_RNG2_COST_D, TRCL_RNG2_COST_U) "
                     "values (2, 1, 43831, 0, 0, 0, 0, -1, 15, 0.2);");
        const QString docket = Int_Field("SPD_PLANT", 3) + Int_Field("SPD_DOCKET_NO", 3) +
                               Int_Field("SPD_DOCKET_TYPE", 1, false) + Int_Field("SPD_BRANCH_NO", 2, false) +
                               "<SPD_DATETIME TypeId=\"10\" IsKey=\"F\">45444</SPD_DATETIME>" +
                               Int_Field("SPD_ACCOUNT", 200, false) + Int_Field("SPD_SITE", 5, false) +
                               Int_Field("SPD_TRANSPORTER", 300, false) +
                               "<SPD_TRUCK_NO TypeId=\"4\" IsKey=\"F\">201</SPD_TRUCK_NO>"
                               "<SPD_RM_QNT TypeId=\"2\" IsKey=\"F\">25</SPD_RM_QNT>";
        const QString line = Int_Field("SPDL_BRANCH", 2) + Int_Field("SPDL_DOCKET_NO", 3) +
                             Int_Field("SPDL_LINE_NO", 1) +
                             "<SPDL_ITEM_CODE TypeId=\"4\" IsKey=\"F\">CEM1</SPDL_ITEM_CODE>"
                             "<SPDL_QNT TypeId=\"2\" IsKey=\"F\">25</SPDL_QNT>";
        Drop(Rcv(3), "D1_2_3.XML", Doc(Table("ZU_SUPP_DOCK", docket) + Table("ZU_SUPP_DOCK_LINES", line)));
    }
};

TEST_F(PlantImportOfSupplierDocket, ReceivedSupplierDocketIsCostedByThePricing)
{
    Run();

    EXPECT_EQ(Files(Rcv(3)), QStringList());
    EXPECT_EQ(Errors(), QStringList());
    const QString of_docket = " from ZU_SUPP_DOCK where SPD_PLANT = 3 and SPD_DOCKET_NO = 3";
    const QString of_line = " from ZU_SUPP_DOCK_LINES where SPDL_BRANCH = 2 and SPDL_DOCKET_NO = 3";
    EXPECT_EQ(Sql_Value("select SPDL_COST" + of_line).toLongLong(), 1125000);
    EXPECT_EQ(Sql_Value("select SPDL_INV_BRANCH || '/' || SPDL_INV_NUMBER" + of_line).toString(), "-30/-200");
    EXPECT_DOUBLE_EQ(Sql_Value("select SPD_COST" + of_docket).toDouble(), 11250);
    EXPECT_DOUBLE_EQ(Sql_Value("select SPD_TRAN_COST" + of_docket).toDouble(), 500);
    EXPECT_EQ(Sql_Value("select SPD_CONTRACT_NO || '/' || SPD_INV_BRANCH || '/' || SPD_INV_NUMBER" + of_docket)
                  .toString(),
              "2/-30/-300");
}

// A line the costing finds no contract or price for keeps its amount of 0, and says so; the
// docket is stored all the same.
TEST_F(PlantImportOfSupplierDocket, UnpricedLineIsReported)
{
    struct TCase {
        const char* name;
        const char* sql;
        QString want;
    };
    const TCase cases[] = {
        {.name = "no price", .sql = "delete from ZU_PRICE_LIST",
         .want = "supplier docket 1/2/3 line 1 not priced: no price for item CEM1 under contract 2 on " +
                 Date_To_Str(45444)},
        {.name = "no contract", .sql = "update ZU_SUP_CUS set BA_CONTRACT_NUMBER = 0 where SUPPLIER_CUSTOMER_CODE = 200",
         .want = "supplier docket 1/2/3 line 1 not priced: no contract for site 5 of supplier 200"},
    };
    const QByteArray file = env.Read_File("comm/P3/RCV/D1_2_3.XML");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw(c.sql);
        Drop(Rcv(3), "D1_2_3.XML", file);

        Run();

        EXPECT_EQ(Files(Rcv(3)), QStringList());
        EXPECT_EQ(Error_Lines_With(c.want), 1) << Errors().join('\n').toStdString();
        EXPECT_EQ(Sql_Value("select SPDL_COST from ZU_SUPP_DOCK_LINES where SPDL_DOCKET_NO = 3").toLongLong(), 0);
    }
}

// The costing fails on the docket's row after its line was written: nothing of the file stays.
TEST_F(PlantImportOfSupplierDocket, CostingThatFailsLeavesNothingOfTheFile)
{
    env.Exec_Raw("create trigger DOCKET_LOCKED before update on ZU_SUPP_DOCK begin "
                 "select raise(abort, 'docket locked'); end");

    Run();

    EXPECT_EQ(Files(Rcv(3)), QStringList());
    EXPECT_EQ(Files(env.Path("comm/P3/FAILED")), QStringList({"D1_2_3.XML"}));
    EXPECT_EQ(Error_Lines_With("docket locked"), 1);
    EXPECT_EQ(Sql_Value("select count(*) from ZU_SUPP_DOCK").toInt(), 0);
    EXPECT_EQ(Sql_Value("select count(*) from ZU_SUPP_DOCK_LINES").toInt(), 0);
}

// Temporary tickets: the additions of the dispatcher and date of the name go before the import;
// a file that fails leaves them.
TEST_F(PlantImport, TempTicketFileReplacesItsAdditions)
{
    const QString addition = Int_Field("SDAT_DISPATCHER", 4) + Int_Field("SDAT_DATETIME", 5001) +
                             Int_Field("SDAT_CODE", 2);
    struct TCase {
        const char* name;
        QByteArray content;
        const char* want;  // codes of (4, 5001), then the other rows
    };
    const TCase cases[] = {
        {.name = "imported", .content = Row_Doc("ZU_SHDT_ADDITION", addition), .want = "4/5001/2,4/5002/1"},
        {.name = "broken", .content = Broken_Doc, .want = "4/5001/1,4/5002/1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.Exec_Raw("delete from ZU_SHDT_ADDITION; insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, "
                     "SDAT_CODE) values (4, 5001, 1), (4, 5002, 1);");
        Drop(Rcv(3), "P1_4_5001.XML", c.content);

        Run();

        EXPECT_EQ(Sql_Value("select group_concat(SDAT_DISPATCHER || '/' || SDAT_DATETIME || '/' || SDAT_CODE) from "
                            "(select * from ZU_SHDT_ADDITION order by 1, 2, 3)")
                      .toString(),
                  c.want);
        EXPECT_EQ(Files(Rcv(3)), QStringList());
    }
}

// Another program holds the embedded database's write lock: the file meets SQLITE_BUSY, stays
// in its folder with one line and ends the run (the next plant's file waits too); the next run
// imports both once.
TEST_F(PlantImport, FileMeetingABusyDatabaseWaitsForTheNextRun)
{
    Put_INI("GENERAL", "SQL_COMMAND_TIMEOUT", "1");
    Drop(Rcv(3), "O1_1_1.XML", Order_Doc(50));
    Drop(Rcv(7), "O1_1_2.XML", Order_Doc(51));
    Look();
    clock.Advance_Secs(Received_File_Settle_Secs);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(env.Db_File().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    Look();

    EXPECT_EQ(Files(Rcv(3)), QStringList({"O1_1_1.XML"}));
    EXPECT_EQ(Files(Rcv(7)), QStringList({"O1_1_2.XML"}));
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains("O1_1_1.XML met the database busy or gone")) << errors[0].toStdString();

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Look();
    Look();

    EXPECT_EQ(Orders(50), 1);
    EXPECT_EQ(Orders(51), 1);
    EXPECT_EQ(Files(Rcv(3)), QStringList());
    EXPECT_EQ(Files(Rcv(7)), QStringList());
    EXPECT_FALSE(QFileInfo::exists(env.Path("comm/P3/FAILED")));
    EXPECT_EQ(Errors(), errors);
}

// A file that meets such a database five runs in a row is kept then; a data error at once.
TEST_F(PlantImport, FileMeetingABusyDatabaseFiveRunsInARowIsKept)
{
    struct TCase {
        const char* name;
        EDb_Error error;
        int want_waiting_runs;
    };
    const TCase cases[] = {
        {.name = "busy", .error = EDb_Error("database is locked", "", "BEGIN IMMEDIATE", "5"), .want_waiting_runs = 4},
        {.name = "connection lost", .error = EDb_Error("link failure", "", "", "", "08S01"), .want_waiting_runs = 4},
        {.name = "constraint", .error = EDb_Error("constraint failed", "", "", "19"), .want_waiting_runs = 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(env.Path("DRX_ERR.LOG"));
        QDir(env.Path("comm/P3/FAILED")).removeRecursively();
        env.Exec_Raw("delete from ZU_ORDERS");
        ticket_error = [&c] { throw c.error; };
        Drop(Rcv(3), "S16.XML", Empty_Doc);
        Drop(Rcv(7), "O1_1_1.XML", Order_Doc(60));
        Look();
        clock.Advance_Secs(Received_File_Settle_Secs);

        for (int run = 1; run <= 5; ++run) {
            SCOPED_TRACE(run);
            Look();
            const bool waiting = run <= c.want_waiting_runs;
            EXPECT_EQ(Files(Rcv(3)), waiting ? QStringList({"S16.XML"}) : QStringList());
            EXPECT_EQ(Orders(60), waiting ? 0 : 1);
        }

        EXPECT_EQ(Files(env.Path("comm/P3/FAILED")), QStringList({"S16.XML"}));
        EXPECT_EQ(Orders(60), 1);
        const QStringList errors = Errors();
        ASSERT_EQ(errors.size(), c.want_waiting_runs ? 2 : 1) << errors.join('\n').toStdString();
        EXPECT_TRUE(errors.last().contains("file kept")) << errors.last().toStdString();
        EXPECT_EQ(errors.last().contains("5 runs in a row"), c.want_waiting_runs > 0) << errors.last().toStdString();
    }
}

// The runs in a row are those of one file: a waiting file taken away, and one of its name that
// comes later, starts at the first run again (its own line, kept only after five of its own).
TEST_F(PlantImport, FileTakenAwayWhileWaitingStartsItsRunsAgain)
{
    ticket_error = [] { throw EDb_Error("database is locked", "", "BEGIN IMMEDIATE", "5"); };
    for (int file = 1; file <= 2; ++file) {
        SCOPED_TRACE(file);
        Drop(Rcv(3), "S16.XML", Empty_Doc);
        Look();
        clock.Advance_Secs(Received_File_Settle_Secs);
        for (int run = 1; run <= 4; ++run) Look();

        EXPECT_EQ(Files(Rcv(3)), QStringList({"S16.XML"}));
        EXPECT_FALSE(QFileInfo::exists(env.Path("comm/P3/FAILED")));
        EXPECT_EQ(Error_Lines_With("S16.XML met the database busy or gone"), file);
        QFile::remove(Rcv(3) + "/S16.XML");
        Look();
    }
}

TEST(PlantImportNames, ReceivedFileNames)
{
    struct TCase {
        const char* name;
        bool want = false;
    };
    const TCase cases[] = {
        {.name = "O1_1_1.XML", .want = true}, {.name = "a,b.xml", .want = true}, {.name = "..\\..\\victim.XML"},
        {.name = "sub/S1.XML"},                {.name = ".S1.XML"},               {.name = ".."},
        {.name = "C:S1.XML"},                  {.name = ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Is_Received_File_Name(c.name), c.want);
    }
}

// Names from a plant folder never leave it: one that would reach outside (a Windows path in a
// name), or begins with ".", is skipped, reported once, and nothing outside the folder changes.
TEST_F(PlantImport, NamesThatWouldLeaveTheFolderAreSkipped)
{
    QDir().mkpath(env.Path("outside"));
    Drop(env.Path("outside"), "victim.XML", "keep me");
    const QByteArray other_root = "<?xml version='1.0'?><Other/>";
    Drop(Rcv(3), "..\\..\\..\\outside\\victim.XML", other_root);
    Drop(Rcv(3), ".O1_1_2.XML", Order_Doc(62));
    Drop(Rcv(3), "O1_1_1.XML", Order_Doc(61));

    Run();
    Run();

    EXPECT_EQ(env.Read_File("outside/victim.XML"), "keep me");
    EXPECT_EQ(Files(Rcv(3)), QStringList({"..\\..\\..\\outside\\victim.XML", ".O1_1_2.XML"}));
    EXPECT_EQ(Orders(61), 1);
    EXPECT_EQ(Orders(62), 0);
    EXPECT_FALSE(QFileInfo::exists(env.Path("comm/P3/FAILED")));
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_EQ(Error_Lines_With("is no plain file name: " + Rcv(3) + "/..\\..\\..\\outside\\victim.XML"), 1);
    EXPECT_EQ(Error_Lines_With("is no plain file name: " + Rcv(3) + "/.O1_1_2.XML"), 1);
}

// A link in a plant folder is not followed: the file it points at is neither read nor moved,
// the link stays, and it is reported once.
TEST_F(PlantImport, LinksInAPlantFolderAreSkipped)
{
    QDir().mkpath(env.Path("outside"));
    Drop(env.Path("outside"), "O1_1_3.XML", Order_Doc(63));
    ASSERT_TRUE(QFile::link(env.Path("outside/O1_1_3.XML"), Rcv(3) + "/O1_1_3.XML"));
    Drop(Rcv(3), "O1_1_1.XML", Order_Doc(61));

    Run();
    Run();

    EXPECT_EQ(Orders(61), 1);
    EXPECT_EQ(Orders(63), 0);
    EXPECT_EQ(Files(Rcv(3)), QStringList({"O1_1_3.XML"}));
    EXPECT_TRUE(QFileInfo::exists(env.Path("outside/O1_1_3.XML")));
    EXPECT_FALSE(QFileInfo::exists(env.Path("comm/P3/FAILED")));
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_EQ(Error_Lines_With("it is a link: " + Rcv(3) + "/O1_1_3.XML"), 1);
}

// With reports kept as message rows, the one report of a failed file is made after the file's
// writes were rolled back, so it stays.
TEST_F(PlantImport, FailedFileReportOutlivesTheRollback)
{
    Value_Err_Msg_Mode = 2;
    ticket_error = [] {
        TScoped_Transaction tx(*Main_Db_Object);
        Exec_Sql("insert into ZU_ORDERS (COR_PLANT, COR_NUMBER) values (1, 63)");
        throw EXml_Import_Failure("Error on Ship Doc. Import :S16.XML,no price list");
    };
    Drop(Rcv(3), "S16.XML", Empty_Doc);

    Run();

    EXPECT_EQ(Orders(63), 0);
    EXPECT_EQ(Sql_Value("select count(*) from ZU_MESSAGES where MSG_DESCRIPTION like "
                        "'Error on Ship Doc. Import :S16.XML,no price list | file kept: %'")
                  .toInt(),
              1);
}

// What the import does not take is named, once: a FIFO in a receive folder (never opened), the
// receive folder of a plant no plant of the list reads (once an hour while it holds files), and
// an empty text file, which goes to FAILED once it stayed empty for a minute.
TEST_F(PlantImport, WhatIsNotTakenIsNamedOnce)
{
    ASSERT_EQ(mkfifo((Rcv(3) + "/S17.XML").toLocal8Bit().constData(), 0600), 0);
    QDir().mkpath(env.Path("comm/P9/RCV"));
    Drop(env.Path("comm/P9/RCV"), "S18.XML", Empty_Doc);
    // Beside plant 3's own folder: one of another spelling.
    QDir().mkpath(env.Path("comm/p3/RCV"));
    Drop(env.Path("comm/p3/RCV"), "S19.XML", Empty_Doc);
    Drop(Own(), "IMP5.TXT", "");

    Run();
    Run();

    EXPECT_EQ(Files(Own()), QStringList({"IMP5.TXT"}));
    QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 4) << errors.join('\n').toStdString();
    EXPECT_EQ(Error_Lines_With("Received files in " + env.Path("comm/p3/RCV") +
                               " are not taken: plant 3 reads its files from " + Rcv(3) + "/"),
              1);
    EXPECT_EQ(Error_Lines_With("no regular file (a FIFO, socket or device), left where it is: " + Rcv(3) + "/S17.XML"),
              1);
    EXPECT_EQ(Error_Lines_With("Received files in " + env.Path("comm/P9/RCV") +
                               " are not taken: plant 9 is not in the plants table ZU_BR_PL"),
              1);
    EXPECT_EQ(Error_Lines_With(Own() + "/IMP5.TXT is not taken yet: it is empty"), 1);

    clock.Advance_Secs(60);
    Run();
    Run();

    EXPECT_EQ(Files(Own()), QStringList());
    EXPECT_EQ(Files(env.Path("comm/FAILED")), QStringList({"IMP5.TXT"}));
    EXPECT_EQ(Error_Lines_With("Error in Import_ApI: " + Own() + "/IMP5.TXT ,Line_No: 0, Error:the file is empty and "
                               "stayed so for 60 seconds | file kept: " + env.Path("comm/FAILED/IMP5.TXT") +
                               " Code : 2304"),
              1)
        << Errors().join('\n').toStdString();
    EXPECT_EQ(Errors().size(), 5);

    clock.Advance_Secs(3600);
    Run();
    EXPECT_EQ(Error_Lines_With("Received files in " + env.Path("comm/P9/RCV")), 2);
    EXPECT_EQ(Error_Lines_With("Received files in " + env.Path("comm/p3/RCV")), 2);
    EXPECT_TRUE(QFileInfo::exists(Rcv(3) + "/S17.XML"));
    EXPECT_TRUE(tickets.empty());
}

}  // namespace
