/*
 * Runs Export_Xml_By_Def against a test database and a dictionary built in code, then checks the
 * file, the error log and the folder around it. The fixture creates an order with lines, describes
 * both tables in the dictionary and registers transfer definition 7; a test replaces that
 * definition when it needs another file name or operations. From there the export resolves the
 * target, writes operations, rows and sub-tables, and puts the finished file in place. Most
 * failures are judged by the return value, the new log messages and what is left on disk.
 */
#include "transfer/xml/xml_export.h"

#include "transfer/batch/exec_operation.h"
#include "transfer/xml/xml_document.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/config/ini_config.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/tables_error.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/whole_file.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <memory>
#include <sstream>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Orders (definition 30, "ORD") with their lines as a sub-table without a table name
// (definition 31); transfer definition 7 writes them.
class XmlExport : public ::testing::Test {
protected:
    // The modes are set before the engine is created, and the tables and dictionary lines exist
    // before the first export. The destructor takes the steps back in the opposite order.
    XmlExport()
    {
        Value_Err_Msg_Mode = 1;
        In_Service_Mode = true;
        engine = std::make_unique<TFrmManagScreen>();
        Exec_Sql(u"create table ORD (ORD_NO INTEGER, QTY REAL, DUE DATETIME, NOTE1 TEXT, NOTE2 TEXT, NOTE3 TEXT, "
                 "STAMP DATETIME)"_s);
        // Each column exercises one conversion. The NULL date is expected as 0, the leading blank
        // of ' abc' gets "**" in front, the trailing blanks of 'abc  ' are cut, and the empty
        // NOTE3 takes its default.
        Exec_Sql(u"insert into ORD values (1, 2.5, NULL, ' abc', 'abc  ', '', 45291.5)"_s);
        Exec_Sql(u"create table ORDLINE (ORD_NO INTEGER, LINE_NO INTEGER)"_s);
        Exec_Sql(u"insert into ORDLINE values (1, 1)"_s);
        Exec_Sql(u"insert into ORDLINE values (1, 2)"_s);
        // A line of order 2, which the export of order 1 must leave out.
        Exec_Sql(u"insert into ORDLINE values (2, 3)"_s);

        dict.Table({.id = 30, .type = u"SQL TABLE"_s, .name = u"ORD"_s, .tbl_sql = u"ORDERS"_s});
        // [&0] stands for the first export parameter; with "1" the query selects orders from
        // number 1 on.
        dict.Line(1, QString(), u"select * from ORD where ORD_NO >= [&0] order by ORD_NO"_s);
        // Out of order on purpose: the strings tie on their type and follow their ids.
        dict.Kind(-30).Fields({
            {.id = 8, .name = u"LINES"_s, .type = 999, .select_id = 31, .lookup_sql_1 = u"ORD_NO,"_s},
            {.id = 7, .name = u"STAMP"_s, .type = 10},
            {.id = 6, .name = u"NOTE3"_s, .type = 4, .default_value = u" dflt "_s},
            {.id = 5, .name = u"NOTE2"_s, .type = 4},
            {.id = 4, .name = u"NOTE1"_s, .type = 4},
            {.id = 3, .name = u"DUE"_s, .type = 3},
            {.id = 2, .name = u"QTY"_s, .type = 2},
            {.id = 1, .name = u"ORD_NO"_s, .type = 1, .is_key = u"T"_s},
        });
        // No name is given here, and the expected sub-table element accordingly carries no
        // TblName. Field LINES of definition 30 points here through its select_id 31.
        dict.Table({.id = 31, .type = u"SQL TABLE"_s, .tbl_sql = u"ORD_LINES"_s});
        dict.Line(1, QString(), u"select * from ORDLINE where ORD_NO = [&0] order by LINE_NO"_s);
        // Fields are filed under the negated number of their table definition, -31 for 31 and -30
        // for 30.
        dict.Kind(-31).Field({.id = 1, .name = u"LINE_NO"_s, .type = 1});
        Transfer(7, 30);
        QDir().mkpath(Out());
    }
    ~XmlExport() override
    {
        // The engine goes first, while the database and the modes it was made under are still in
        // place. Only then are the process-wide modes reset for the next test.
        engine.reset();
        Value_Err_Msg_Mode = 0;
        In_Service_Mode = false;
    }

    void Transfer(int id, int table, const QString& file_name = QString(), int before = 0, int after = 0)
    {
        // Deleting first lets a test call this again with number 7, which the constructor has
        // already registered, and so replace the definition instead of adding a second row.
        Exec_Sql(u"delete from ZUASCIIDEF where ASCII_DEF_ID = %1"_s.arg(id));
        Exec_Sql(u"insert into ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER, FILE_NAME, OS_OPER_BEFORE, OS_OPER_AFTER) "
                 "values (%1, %2, '%3', %4, %5)"_s.arg(id).arg(table).arg(file_name).arg(before).arg(after));
    }

    // The trailing slash matters: file names are appended directly, and the same string is passed
    // to the export as its folder.
    QString Out() const { return env.Path(u"out"_s) + u'/'; }
    // Reads the log anew on each call and returns what it holds since the start of the test. Tests
    // with several cases remember the earlier count and look only at the messages after it.
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }

    // Declared first, so it is constructed before the other members and destroyed after them; the
    // dictionary builder needs the database.
    TDb_Env env;
    TDictionary_Builder dict;
    std::unique_ptr<TFrmManagScreen> engine;
};

// Fields come by type and then by id, so the id 8 sub-table of type 999 is last although it was
// declared first. Fields of the main table carry TypeId and IsKey, those of the sub-table do not.
// The default " dflt " loses its blanks like a stored value.
const QByteArray Orders_Element =
    "<ORDERS TblName=\"ORD\"><NEW_ROW>"
    "<ORD_NO TypeId=\"1\" IsKey=\"T\">1</ORD_NO><QTY TypeId=\"2\" IsKey=\"F\">2.5</QTY>"
    "<DUE TypeId=\"3\" IsKey=\"F\">0</DUE><NOTE1 TypeId=\"4\" IsKey=\"F\">** abc</NOTE1>"
    "<NOTE2 TypeId=\"4\" IsKey=\"F\">abc</NOTE2><NOTE3 TypeId=\"4\" IsKey=\"F\">dflt</NOTE3>"
    "<STAMP TypeId=\"10\" IsKey=\"F\">45291.5</STAMP></NEW_ROW>"
    "<ORD_LINES><NEW_ROW><LINE_NO>1</LINE_NO></NEW_ROW><NEW_ROW><LINE_NO>2</LINE_NO></NEW_ROW></ORD_LINES>"
    "</ORDERS>";

// The element expected for an operation run with the parameters "1" and "x": the number appears in
// the element name and in the attribute, and the parameters are numbered from 0.
QByteArray Operation(int id)
{
    const QByteArray n = QByteArray::number(id);
    return "<Exec_oper_" + n + " Exec_oper=\"" + n + "\" No_of_params=\"2\"><PARAM0 Paramid=\"0\">1</PARAM0>"
           "<PARAM1 Paramid=\"1\">x</PARAM1></Exec_oper_" + n + ">";
}

std::string Lines(const QStringList& lines)
{
    return lines.join(u'\n').toStdString();
}

// Prints without indentation or line breaks, so a tree that was read back can be compared with the
// expected bytes directly.
QByteArray Raw(const pugi::xml_node& node)
{
    std::ostringstream s;
    node.print(s, "", pugi::format_raw);
    return QByteArray::fromStdString(s.str());
}

TEST_F(XmlExport, DocumentCarriesOperationsRowsAndSubTablesAndReadsBackTheSame)
{
    // Operation 5 runs before the table and 6 after it, which fixes their places on either side of
    // the table element below.
    Transfer(7, 30, QString(), 5, 6);
    ASSERT_TRUE(Export_Xml_By_Def(7, QVariantList{u"1"_s, u"x"_s}, Out(), u"T1.XML"_s)) << Lines(Errors());

    const QByteArray root = "<DRXDb>" + Operation(5) + Orders_Element + Operation(6) + "</DRXDb>";
    EXPECT_EQ(env.Read_File(u"out/T1.XML"_s), "<?xml version='1.0'?>" + root);

    pugi::xml_document back;
    QString error;
    ASSERT_TRUE(Xml_Load_Document(back, Out() + u"T1.XML"_s, error)) << error.toStdString();
    EXPECT_EQ(Raw(back.child(Xml_Root_Name)), root);
}

TEST_F(XmlExport, ParametersThatAreNoArrayGiveAnOperationWithoutParams)
{
    // A plain number as parameters is not a list. The operation is still written, with a count of
    // 0 and no PARAM elements, and the export as a whole still succeeds.
    Transfer(7, 30, QString(), 5);
    ASSERT_TRUE(Export_Xml_By_Def(7, QVariant(1), Out(), u"T1.XML"_s)) << Lines(Errors());
    // Without parameters the query's placeholder stays, the query fails and the table is empty.
    EXPECT_EQ(env.Read_File(u"out/T1.XML"_s), "<?xml version='1.0'?><DRXDb><Exec_oper_5 Exec_oper=\"5\" "
                                             "No_of_params=\"0\"/><ORDERS TblName=\"ORD\"/></DRXDb>");
    EXPECT_EQ(Errors().filter(u"Error on Qry : "_s).size(), 1) << Lines(Errors());
}

TEST_F(XmlExport, FileAppearsAtItsTargetAndNothingIsLeftBesideItOrInTheWorkingFolder)
{
    // The same folder written in the Windows way, with a drive letter and backslashes. The export
    // has to map it back, since the case expects its file in the ordinary out folder.
    const QString windows_out = u"C:"_s + QString(Out()).replace(u'/', u'\\');
    struct {
        const char* name;
        QString stored = {};  // FILE_NAME of the transfer definition
        QString folder = {};
        QString file_name = {};
        QString target;  // under out/
    } cases[] = {
        {.name = "folder and name", .folder = Out(), .file_name = u"A.XML"_s, .target = u"A.XML"_s},
        {.name = "full path, no folder", .file_name = Out() + u"B.XML"_s, .target = u"B.XML"_s},
        {.name = "stored Windows path", .stored = windows_out + u"C.XML"_s, .target = u"C.XML"_s},
        {.name = "stored name with a placeholder", .stored = Out() + u"D[&0].XML"_s, .target = u"D1.XML"_s},
    };
    QDir().mkpath(env.Path(u"work"_s));
    // A file of this name in the current folder belongs to somebody else; the export may neither
    // overwrite nor delete it.
    env.Write_File(u"work/temp_xml.xml"_s, "not the export's");
    const QString old_current = QDir::currentPath();
    QDir::setCurrent(env.Path(u"work"_s));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transfer(7, 30, c.stored);
        // An old file is already at the target, so each case also shows that existing content is
        // replaced.
        env.Write_File(u"out/"_s + c.target, "old");

        // Cases with a stored path pass no folder and no name, and FILE_NAME then decides.
        // D[&0].XML with the parameter "1" becomes D1.XML.
        EXPECT_TRUE(Export_Xml_By_Def(7, QVariantList{u"1"_s}, c.folder, c.file_name)) << Lines(Errors());

        EXPECT_TRUE(env.Read_File(u"out/"_s + c.target).endsWith(Orders_Element + "</DRXDb>"));
        EXPECT_FALSE(QFile::exists(Out() + u"temp_xml.xml"_s));
        EXPECT_EQ(env.Read_File(u"work/temp_xml.xml"_s), "not the export's");
    }
    // The current folder belongs to the whole process. The loop uses only EXPECTs, so a failed
    // case does not keep this line from running.
    QDir::setCurrent(old_current);
    EXPECT_TRUE(Errors().isEmpty()) << Lines(Errors());
}

// A process killed during the export leaves the old target or the new one: the target is
// replaced by one rename and never deleted first. The folder's events show it.
TEST_F(XmlExport, ExistingTargetIsReplacedByOneRenameAndIsNeverMissing)
{
    env.Write_File(u"out/A.XML"_s, "old");
    // Non-blocking, so that the reading loop below ends when the queue is empty instead of waiting
    // for another event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Set after the old file was written, so the queue holds only what the export does. Creations
    // are not watched: a temporary file may appear, but a deletion or a second rename into the
    // folder would be reported.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(Out()).constData(), IN_DELETE | IN_MOVED_TO), 0);

    EXPECT_TRUE(Export_Xml_By_Def(7, QVariantList{u"1"_s}, Out(), u"A.XML"_s)) << Lines(Errors());

    QStringList events;
    // Aligned for inotify_event, because the records are read in place through a cast pointer.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            events << ((e->mask & IN_DELETE) ? u"deleted "_s : u"moved to "_s) + QString::fromUtf8(e->name);
            // Records differ in length: len counts the bytes of the name behind the fixed part,
            // padding included, and must be added to reach the next record.
            p += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(events, QStringList{u"moved to A.XML"_s});
    EXPECT_TRUE(env.Read_File(u"out/A.XML"_s).endsWith(Orders_Element + "</DRXDb>"));
}

// A write that fails (a full disk, a save that raises) is reported and leaves the folder as
// it was: an existing target stays, and no temporary or empty file is there for a reader.
TEST_F(XmlExport, FailedWriteLeavesNothingInTheTargetFolder)
{
    // The fault stands in for the disk in two ways: it returns an errno value, as a failed system
    // call would, or it raises. Both are tried on a new and on an existing target.
    struct {
        const char* name;
        TWhole_File_Fault fault;
        const char* reason;
    } cases[] = {
        {.name = "full disk", .fault = [](const QString&) { return ENOSPC; }, .reason = "cannot write "},
        {.name = "save raises",
         .fault = [](const QString&) -> int { throw EDrxError(u"save broke"_s); },
         .reason = "save broke"},
    };
    env.Write_File(u"out/OLD.XML"_s, "old");
    for (const auto& c : cases) {
        for (const QString& target : {u"NEW.XML"_s, u"OLD.XML"_s}) {
            SCOPED_TRACE(std::string(c.name) + " " + target.toStdString());
            Set_Whole_File_Fault(c.fault);
            const int errors = static_cast<int>(Errors().size());

            EXPECT_FALSE(Export_Xml_By_Def(7, QVariantList{u"1"_s}, Out(), target));

            // Taken back before the first ASSERT, which would leave the test on failure; the fault
            // would otherwise stay set for later exports in the process.
            Set_Whole_File_Fault(nullptr);
            const QStringList added = Errors().mid(errors);
            // Exactly one new message: the failure must be reported, and must not be logged again
            // on the way out.
            ASSERT_EQ(added.size(), 1) << Lines(added);
            EXPECT_TRUE(added[0].contains(u"File:"_s + target) && added[0].contains(QString::fromLatin1(c.reason)))
                << added[0].toStdString();
            // Hidden and system entries are included, so a temporary file with a leading dot would
            // be seen. The list is the same for both targets, because NEW.XML must not exist even
            // as an empty file.
            EXPECT_EQ(QDir(Out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{u"OLD.XML"_s});
            EXPECT_EQ(env.Read_File(u"out/OLD.XML"_s), "old");
        }
    }
}

TEST_F(XmlExport, FileNameThatLeavesItsFolderOrComesFromReceivedValuesIsRefused)
{
    // The same placeholder is accepted with the program's own values and refused with received
    // ones, while a fixed stored name is fine for both. A value may contain a blank, as in "Fab
    // c.XML", but may not lead out of the folder.
    struct {
        const char* name;
        QString stored = {};
        QString file_name = {};
        QVariantList params;
        bool received = false;
        bool result;
        QString written = {};  // under out/, when the export writes
    } cases[] = {
        {.name = "parent segment in the name", .file_name = u"sub/../../A.XML"_s, .params = {u"1"_s}, .result = false},
        {.name = "parent segment from a value", .stored = Out() + u"B[&1].XML"_s,
         .params = {u"1"_s, u"/../../../B"_s}, .result = false},
        {.name = "received values in a stored name", .stored = Out() + u"C[&0].XML"_s, .params = {u"1"_s},
         .received = true, .result = false},
        {.name = "received values, fixed stored name", .stored = Out() + u"D.XML"_s, .params = {u"1"_s},
         .received = true, .result = true, .written = u"D.XML"_s},
        {.name = "own values in a stored name", .stored = Out() + u"E[&0].XML"_s, .params = {u"1"_s},
         .result = true, .written = u"E1.XML"_s},
        {.name = "own text value in a stored name: no SQL", .stored = Out() + u"F[&1].XML"_s,
         .params = {u"1"_s, u"ab c"_s}, .result = true, .written = u"Fab c.XML"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transfer(7, 30, c.stored);
        const int errors = static_cast<int>(Errors().size());
        std::unique_ptr<TReceived_Params_Scope> scope;
        // Parameters count as received for as long as this object lives, so it must exist before
        // the export is called and be gone before the next case.
        if (c.received) scope = std::make_unique<TReceived_Params_Scope>();

        // The folder is passed only together with a file name; otherwise both are empty and the
        // stored name is used.
        EXPECT_EQ(Export_Xml_By_Def(7, c.params, c.file_name.isEmpty() ? QString() : Out(), c.file_name), c.result);

        scope.reset();
        const QStringList added = Errors().mid(errors);
        if (c.result) {
            EXPECT_TRUE(added.isEmpty()) << Lines(added);
            EXPECT_TRUE(QFile::exists(Out() + c.written));
        } else {
            ASSERT_EQ(added.size(), 1);
            EXPECT_TRUE(added[0].startsWith(u"Global error on XML Export Table:7 Dir:"_s)) << added[0].toStdString();
            EXPECT_TRUE(added[0].contains(u" FileName:"_s + c.stored + u" Error msg:"_s)) << added[0].toStdString();
        }
    }
    EXPECT_EQ(QDir(env.Path(u"out"_s)).entryList(QDir::Files), (QStringList{u"D.XML"_s, u"E1.XML"_s, u"Fab c.XML"_s}));
    // Where the first case would have landed: out/sub/../../A.XML is A.XML in the environment's
    // own folder.
    EXPECT_EQ(QDir(env.Dir()).entryList({u"*.XML"_s}, QDir::Files), QStringList());
    // Where the second would have landed: the value turns B[&1].XML into B/../../../B.XML, which
    // climbs from out to the folder above the environment.
    EXPECT_FALSE(QFile::exists(QDir::cleanPath(env.Dir() + u"/../B.XML"_s)));
}

TEST_F(XmlExport, LabelThatIsNoNameIsClearedAndTheFieldNameUsed)
{
    dict.Table({.id = 40, .type = u"SQL TABLE"_s, .name = u"ORD"_s, .tbl_sql = u"CUST"_s});
    dict.Line(1, QString(), u"select ORD_NO as CUST_NO from ORD"_s);
    // "Cust No" has a blank and cannot be an element name, while the field name CUST_NO can, so
    // the export has something to fall back on.
    dict.Kind(-40).Field({.id = 3, .name = u"CUST_NO"_s, .type = 1, .label = u"Cust No"_s});
    Transfer(8, 40);

    ASSERT_TRUE(Export_Xml_By_Def(8, QVariant(), Out(), u"C.XML"_s)) << Lines(Errors());

    EXPECT_TRUE(env.Read_File(u"out/C.XML"_s)
                    .endsWith("<CUST TblName=\"ORD\"><NEW_ROW><CUST_NO TypeId=\"1\" IsKey=\"F\">1</CUST_NO>"
                              "</NEW_ROW></CUST></DRXDb>"));
    EXPECT_EQ(Errors().filter(u"Tbl : 40,Field:CUST_NO Not Defined Properely,Blanks in Lable Code : 782"_s).size(), 1)
        << Lines(Errors());
    // The bad label is also removed from the stored dictionary, not just passed over for this
    // export.
    EXPECT_EQ(Sql_Value(u"select FIELDDISPLAYLABEL from ZUKNFLDDEF where KINDID = -40 and FIELDID = 3"_s).toString(),
              QString());
}

TEST_F(XmlExport, FieldNameThatIsNoNameEitherEndsTheExportWithAnError)
{
    dict.Table({.id = 40, .type = u"SQL TABLE"_s, .name = u"ORD"_s, .tbl_sql = u"CUST"_s});
    dict.Line(1, QString(), u"select ORD_NO as \"CUST NO\" from ORD"_s);
    // Now the field name has a blank as well, so the fallback fails too. The query names its
    // column "CUST NO" to match, which leaves the name rule as the only obstacle.
    dict.Kind(-40).Field({.id = 3, .name = u"CUST NO"_s, .type = 1, .label = u"Cust No"_s});
    Transfer(8, 40, u"STORED.XML"_s);

    EXPECT_FALSE(Export_Xml_By_Def(8, QVariant(), Out(), u"C.XML"_s));

    const QStringList errors = Errors();
    // Two messages in this order: first the one about the label, then the one that ends the
    // export. The second gives both the name passed by the caller and the stored one.
    ASSERT_EQ(errors.size(), 2) << Lines(errors);
    EXPECT_TRUE(errors[0].endsWith(u" Code : 782"_s)) << Lines(errors);
    EXPECT_TRUE(errors[1].startsWith(u"Global error on XML Export Table:8 Dir:"_s + Out() +
                                     u", File:C.XML FileName:STORED.XML Error msg:"_s))
        << Lines(errors);
    EXPECT_FALSE(QFile::exists(Out() + u"C.XML"_s));
}

// UTF-32 is no encoding the plants read: the export fails, says why, and writes no file.
TEST_F(XmlExport, Utf32SettingEndsTheExportWithTheReason)
{
    // Only the setting changes; the definition and the data are those of the successful export.
    Put_INI(u"GENERAL"_s, u"XML_ENCODING"_s, u"UTF-32LE"_s);

    EXPECT_FALSE(Export_Xml_By_Def(7, QVariantList{u"1"_s}, Out(), u"U.XML"_s));

    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1) << Lines(errors);
    EXPECT_TRUE(errors[0].startsWith(u"Global error on XML Export Table:7 Dir:"_s)) << Lines(errors);
    EXPECT_TRUE(errors[0].contains(u"Error msg:the encoding UTF-32LE is not written (XML_ENCODING)"_s))
        << Lines(errors);
    EXPECT_EQ(QDir(Out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(XmlExport, MissingTableDefinitionWritesNothingAndIsNoFailure)
{
    // No table definition 99 exists. The export logs that and still returns true, so callers
    // cannot take true as proof that a file was written.
    Transfer(9, 99);
    EXPECT_TRUE(Export_Xml_By_Def(9, QVariantList{u"1"_s}, Out(), u"M.XML"_s));
    EXPECT_EQ(Errors().filter(u"Export Table Not found (9:99)"_s).size(), 1) << Lines(Errors());
    EXPECT_FALSE(QFile::exists(Out() + u"M.XML"_s));
}

}  // namespace

// A table of more than 10 rows takes the progress stage and gives it back at its end, also
// in the server, where the progress display is never on.
TEST(XmlExportProgress, StageOfALargeTableIsGivenBackWithoutTheDisplay)
{
    TDb_Env env;
    Value_Err_Msg_Mode = 1;
    auto engine = std::make_unique<TFrmManagScreen>();
    Exec_Sql(u"create table BIG (N INTEGER)"_s);
    // Eleven rows, the smallest number above the limit of 10.
    for (int i = 0; i < 11; ++i) Exec_Sql(u"insert into BIG values (%1)"_s.arg(i));
    TDictionary_Builder dict;
    dict.Table({.id = 40, .type = u"SQL TABLE"_s, .name = u"BIG"_s, .tbl_sql = u"BIG"_s});
    dict.Line(1, QString(), u"select * from BIG"_s);
    dict.Kind(-40).Field({.id = 1, .name = u"N"_s, .type = 1});
    Exec_Sql(u"insert into ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) values (8, 40)"_s);
    // Both globals are set to a known state, so the zeros checked after the export do not depend
    // on what earlier tests left behind.
    Global_Progress_On = false;
    Global_Progress_Id = 0;
    QDir().mkpath(env.Path(u"out"_s));
    ASSERT_TRUE(Export_Xml_By_Def(8, QVariantList{}, env.Path(u"out"_s) + u'/', u"B.XML"_s));
    EXPECT_EQ(Global_Progress_Id, 0);
    EXPECT_EQ(Global_Total_Operations, 0);
    // As in the fixture, the engine is destroyed before the message mode is reset and before the
    // environment goes.
    engine.reset();
    Value_Err_Msg_Mode = 0;
}
