// Files received from the plants on the demo's rows with the real import, the real price run and
// costing: a file that would write rows it is not named for, values its columns cannot hold, one
// key twice, or that lies in the wrong folder is refused whole, every stored row unchanged, one
// error line naming it; the demo's own files still import with their values.

#include "server/dispatch/ship_dock_run.h"
#include "server/exchange/plant_import.h"
#include "server/host/wolk_main.h"


#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include "tests/support/db_env.h"
#include "tests/support/demo_plant_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The demo's ticket row of S5002.XML (its NEW_ROW element) and docket row of D1_1_7001.XML.
QByteArray Ticket_Row()
{
    // Takes the first NEW_ROW element of the demo file, tags included, so the result can be
    // searched for and swapped as one piece of text. The 10 is the length of the closing tag,
    // which the slice has to contain.
    const QByteArray file = Demo_Plant_File(u"S5002.XML"_s);
    const qsizetype from = file.indexOf("<NEW_ROW>"), to = file.indexOf("</NEW_ROW>") + 10;
    return file.mid(from, to - from);
}
// Writes one field with its type id and key flag as attributes. The text goes in unescaped, so a
// value with markup characters would break the document.
QByteArray Field(const char* name, int type, const QByteArray& text, bool key = false)
{
    return QByteArray("<") + name + " TypeId=\"" + QByteArray::number(type) + "\" IsKey=\"" + (key ? "T" : "F") +
           "\">" + text + "</" + name + ">";
}
// The row with one field's text replaced, or a field added before its end.
QByteArray With(QByteArray row, const char* name, const QByteArray& from, const QByteArray& to)
{
    // The text is matched together with its closing tag, so ">7.5</SHD_QNT>" changes while the
    // same 7.5 in SHD_QNT_PROD stays. The check matters because a replacement that finds nothing
    // would hand back the demo's row and the case would test something else.
    const QByteArray tag = QByteArray(">") + from + "</" + name + ">";
    EXPECT_TRUE(row.contains(tag)) << name;
    return row.replace(tag, QByteArray(">") + to + "</" + name + ">");
}
// The field lands before each closing tag found in the argument, so pass one row at a time.
QByteArray Plus(QByteArray row, const QByteArray& field)
{
    return row.replace("</NEW_ROW>", field + "</NEW_ROW>");
}
// Swaps the demo's row for the given rows and leaves the rest of the document alone. Two rows
// joined together give a file with two tickets under one file name.
QByteArray Ticket_File(const QByteArray& rows)
{
    QByteArray file = Demo_Plant_File(u"S5002.XML"_s);
    return file.replace(Ticket_Row(), rows);
}
// The extra rows go in behind the closing tag of ZU_Tbl_42, outside that element. The case using
// this expects them to be read as rows of ZU_SUPP_DOCK.
QByteArray Docket_File_With(const QByteArray& extra_rows)
{
    QByteArray file = Demo_Plant_File(u"D1_1_7001.XML"_s);
    return file.replace("</ZU_Tbl_42>", "</ZU_Tbl_42>" + extra_rows);
}
// Builds a one-table document. The target table is named by the TblName attribute, while the
// element itself is called ZU_Tbl_1 whatever the table.
QByteArray Table_File(const char* table, const QByteArray& rows)
{
    return QByteArray("<?xml version='1.0'?>\n<DRXDb><ZU_Tbl_1 TblName=\"") + table + "\">" + rows +
           "</ZU_Tbl_1></DRXDb>\n";
}

// Every row of every table, as text, sorted: compared whole before and after a file.
QStringList All_Rows()
{
    QStringList rows;
    // The table list comes from the database itself, so a table added later is compared without a
    // change here.
    QStringList tables = Main_Db_Object->Dialect().Table_Names(*Main_Db_Object);
    std::sort(tables.begin(), tables.end());
    for (const QString& table : tables) {
        TDRXQVQuery q;
        q.SQL.SetText(u"select * from "_s + table);
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // The row starts with its table's name, so equal values in two tables stay apart, as
            // in "ZU_TRUCKS|77|T-12". Equal rows are kept as separate entries, so a row stored
            // twice shows up as a difference.
            QString row = table;
            for (int i = 0; i < q.FieldCount(); ++i) row += u'|' + q.Fields(i).AsString();
            rows << row;
        }
    }
    // The select has no order, so the rows are sorted before two snapshots are compared.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Looks among plant 1's tickets only. The column name is put into the SQL as it stands.
QVariant Ticket(int number, const char* column)
{
    return Sql_Value(u"select "_s + QLatin1String(column) +
                     u" from ZU_SHIP_DOCK where SHD_PLANT = 1 and SHD_NUMBER = "_s + QString::number(number));
}

// The demo's rows with ticket 5001 built by the ticket run and invoiced under branch 2 (invoice
// 77), plant 1 communicating, the demo's import lists, the real price run and costing.
class ReceivedFiles : public ::testing::TestWithParam<TDb_Path> {
protected:
    void SetUp() override
    {
        QDir().mkpath(env.Path(u"comm/RCV"_s));
        // The ticket run has to come first: the update below needs the row of ticket 5001 to exist
        // before it can mark it as invoiced.
        do_shd(false, nullptr);
        env.Exec_Raw(u"update ZU_SHIP_DOCK set SHD_INVOICE_BRANCH = 2, SHD_INVOICE_NO = 77 where SHD_NUMBER = 5001"_s);
    }

    // The file dropped into folder (below comm/) and taken by the import, which looks twice, a
    // minute apart.
    void Receive(const QString& folder, const QString& name, const QByteArray& content)
    {
        // The folder is joined without a separator, so it must end in a slash. Moving the manual
        // clock before each look lets a minute pass without the test waiting for it.
        env.Write_File(u"comm/"_s + folder + name, content);
        for (int look = 0; look < 2; ++look) {
            clock.Advance_Secs(60);
            Import_Received_Files(main);
        }
    }
    QStringList Errors() const { return Log_Messages(env.Error_Log()); }

    // The order of these members counts. The demo files are built from env and main, so both must
    // be declared before demo, and env, being first, is destroyed last.
    TDb_Env env{GetParam()};
    TMessage_Capture messages;
    TManual_Clock clock{System_Now()};
    TFrm_Wolk_Main main;
    TDemo_Plant_Files demo{env, main};
};

TEST_P(ReceivedFiles, FileThatWouldWriteWhatItIsNotForIsRefusedWhole)
{
    const QByteArray row = Ticket_Row();
    // This row aims at the ticket already invoiced as 77 and gives it 80 instead of the file's
    // 7.5, so writing it would change an invoiced ticket.
    const QByteArray ticket_5001 = With(With(row, "SHD_NUMBER", "5002", "5001"), "SHD_QNT", "7.5", "80");
    // Ticket 5005 of S5005.XML with one quantity of the demo's row given otherwise.
    const auto ticket_5005 = [&](const char* field, const char* value) {
        // Works for SHD_QNT and SHD_QNT_PROD because the demo's row holds 7.5 in both.
        return With(With(row, "SHD_NUMBER", "5002", "5005"), field, "7.5", value);
    };
    // Only the plant is flagged as a key and no ticket number is given, so a write going by the
    // flagged keys would put quantity 99 on all of plant 1's tickets.
    const QByteArray loose = "<NEW_ROW>" + Field("SHD_PLANT", 1, "1", true) + Field("SHD_QNT", 2, "99") +
                             Field("SHD_CUST_CODE", 1, "101") + "</NEW_ROW>";
    // Both key fields are present and flagged, so the row is complete in itself. What makes it
    // wrong is number 7002 in a file named for 7001.
    const QByteArray docket_7002 =
        "<NEW_ROW>" + Field("SPD_PLANT", 1, "1", true) + Field("SPD_DOCKET_NO", 1, "7002", true) +
        Field("SPD_DOCKET_TYPE", 1, "1") + Field("SPD_BRANCH_NO", 1, "1") + Field("SPD_COST", 2, "1") + "</NEW_ROW>";
    struct TCase {
        const char* name;
        QString folder;  // below comm/
        QString file;
        QByteArray content;
        QStringList line;  // what the one error line says, each part
        std::function<void()> setting = {};
    };
    // The quantity cases differ in where the value stops fitting. 1e300 is refused as a quantity,
    // at a fixed price too. 1e9 is still a usable number, but at the demo's rate of 32000 a unit
    // (240000 for 7.5) it comes to 3.2e13, beyond a 32-bit integer, so that line names
    // SHD_ITEM_PRICE as well.
    const TCase cases[] = {
        {.name = "a ticket file with a row of another ticket",
         .folder = u"P1/RCV/"_s,
         .file = u"S5002.XML"_s,
         .content = Ticket_File(row + ticket_5001),
         .line = {u"S5002.XML"_s, u"ZU_SHIP_DOCK"_s, u"SHD_NUMBER"_s, u"5001"_s, u"ticket 1/5002"_s}},
        {.name = "a ticket file with a row of the plant's every ticket",
         .folder = u"P1/RCV/"_s,
         .file = u"S5002.XML"_s,
         .content = Ticket_File(row + loose),
         .line = {u"S5002.XML"_s, u"ZU_SHIP_DOCK"_s, u"SHD_NUMBER"_s, u"ticket 1/5002"_s}},
        {.name = "a docket file with another docket",
         .folder = u"P1/RCV/"_s,
         .file = u"D1_1_7001.XML"_s,
         .content = Docket_File_With(docket_7002),
         .line = {u"D1_1_7001.XML"_s, u"ZU_SUPP_DOCK"_s, u"SPD_DOCKET_NO"_s, u"7002"_s}},
        {.name = "a table file's row without the table's whole key",
         .folder = u"P1/RCV/"_s,
         .file = u"U1.XML"_s,
         .content = Table_File("ZU_SHIP_DOCK", "<NEW_ROW>" + Field("SHD_NUMBER", 1, "5001", true) +
                                                   Field("SHD_QNT", 2, "99") + "</NEW_ROW>"),
         .line = {u"U1.XML"_s, u"ZU_SHIP_DOCK"_s, u"SHD_PLANT"_s}},
        {.name = "a text for an integer column",
         .folder = u"P1/RCV/"_s,
         .file = u"S5002.XML"_s,
         .content = Ticket_File(Plus(row, Field("SHD_TOTAL_WGT", 4, "heavy"))),
         .line = {u"S5002.XML"_s, u"SHD_TOTAL_WGT"_s, u"heavy"_s}},
        {.name = "a text for a number column",
         .folder = u"P1/RCV/"_s,
         .file = u"S5002.XML"_s,
         .content = Ticket_File(Plus(row, Field("SHD_AMOUNT_PAID", 4, "all of it"))),
         .line = {u"S5002.XML"_s, u"SHD_AMOUNT_PAID"_s, u"all of it"_s}},
        {.name = "a text longer than its column",
         .folder = u"P1/RCV/"_s,
         .file = u"S5002.XML"_s,
         .content = Ticket_File(Plus(row, Field("SHD_TRUCK_NO", 4, QByteArray(2000, 'X')))),
         .line = {u"S5002.XML"_s, u"SHD_TRUCK_NO"_s}},
        {.name = "customer values their columns cannot hold",
         .folder = u"P1/RCV/"_s,
         .file = u"C100.XML"_s,
         .content = Table_File("ZU_SUP_CUS", "<NEW_ROW>" + Field("SUPPLIER_CUSTOMER_CODE", 1, "100", true) +
                                                 Field("CST_PAYMENT_TERM", 4, "thirty") +
                                                 Field("MAXIMUM_CREDIT", 4, "plenty") +
                                                 Field("OPENING_BALANCE_DATE", 4, "someday") + "</NEW_ROW>"),
         .line = {u"C100.XML"_s, u"CST_PAYMENT_TERM"_s, u"thirty"_s},
         .setting = [] { Put_INI(u"GENERAL"_s, u"IMPORT_XML_TABLES"_s, u"*"_s); }},
        {.name = "one ticket twice",
         .folder = u"P1/RCV/"_s,
         .file = u"S5003.XML"_s,
         .content = Ticket_File(With(row, "SHD_NUMBER", "5002", "5003") +
                                With(With(row, "SHD_NUMBER", "5002", "5003"), "SHD_QNT", "7.5", "9")),
         .line = {u"S5003.XML"_s, u"ZU_SHIP_DOCK"_s, u"5003"_s}},
        {.name = "a plant's ticket file in the head office's folder",
         .folder = u"RCV/"_s,
         .file = u"S5002.XML"_s,
         .content = Demo_Plant_File(u"S5002.XML"_s),
         .line = {u"S5002.XML"_s, u"plant's RCV folder"_s}},
        {.name = "a quantity no amount can hold",
         .folder = u"P1/RCV/"_s,
         .file = u"S5005.XML"_s,
         .content = Ticket_File(ticket_5005("SHD_QNT", "1e300")),
         .line = {u"S5005.XML"_s, u"ticket 1/5005"_s, u"SHD_QNT 1E300"_s}},
        {.name = "such a quantity at a fixed price",
         .folder = u"P1/RCV/"_s,
         .file = u"S5005.XML"_s,
         .content = Ticket_File(Plus(Plus(ticket_5005("SHD_QNT", "1e300"), Field("SHD_FIXED_PRICE", 4, "T")),
                                     Field("SHD_ITEM_PRICE", 1, "240000"))),
         .line = {u"S5005.XML"_s, u"ticket 1/5005"_s, u"SHD_QNT 1E300"_s}},
        {.name = "such a produced quantity",
         .folder = u"P1/RCV/"_s,
         .file = u"S5005.XML"_s,
         .content = Ticket_File(ticket_5005("SHD_QNT_PROD", "-1e300")),
         .line = {u"S5005.XML"_s, u"ticket 1/5005"_s, u"SHD_QNT_PROD -1E300"_s}},
        {.name = "an amount beyond what a ticket holds",
         .folder = u"P1/RCV/"_s,
         .file = u"S5005.XML"_s,
         .content = Ticket_File(ticket_5005("SHD_QNT", "1e9")),
         .line = {u"S5005.XML"_s, u"ticket 1/5005"_s, u"SHD_ITEM_PRICE"_s, u"SHD_QNT 1000000000"_s}},
        {.name = "a customer given twice in a text file",
         .folder = u"RCV/"_s,
         .file = u"IMP7.TXT"_s,
         .content = Demo_Plant_File(u"IMP7.TXT"_s) + Demo_Plant_File(u"IMP7.TXT"_s).split('\n').first() + '\n',
         .line = {u"IMP7.TXT"_s, u"given at line"_s, u" Code : 2304"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the first snapshot, so nothing it changes can be taken for a change made by
        // the import.
        if (c.setting) c.setting();
        // The cases share one log, and the count of one line below holds only when it starts
        // empty.
        QFile::remove(env.Path(u"DRX_ERR.LOG"_s));
        const QStringList before = All_Rows();

        Receive(c.folder, c.file, c.content);

        EXPECT_EQ(All_Rows(), before);
        // FAILED lies beside RCV, so "P1/RCV/" leads to comm/P1/FAILED and "RCV/" to comm/FAILED.
        const QString failed = u"comm/"_s + c.folder + u"../FAILED/"_s + c.file;
        EXPECT_EQ(env.Read_File(failed), c.content);
        // Several cases use the name S5002.XML. A copy left here could pass for the refused file
        // of a later case.
        QDir(env.Path(u"comm/"_s + c.folder + u"../FAILED"_s)).removeRecursively();
        // A refused file must also leave the receiving folder, or the next look would find it
        // there again.
        EXPECT_TRUE(QDir(env.Path(u"comm/"_s + c.folder)).isEmpty(QDir::Files));
        const QStringList lines = env.Error_Log();
        // Two lines would mean that the second look reported the file again. The check stops the
        // test because the parts are searched in the first line.
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        for (const QString& part : c.line)
            EXPECT_TRUE(lines[0].contains(part)) << lines[0].toStdString() << "\nlacks: " << part.toStdString();
        // The customer case opens IMPORT_XML_TABLES to "*". Putting the demo's lists back keeps
        // that setting away from the cases after it.
        Put_Demo_Import_Lists();
    }
}

// The demo's files keep their values; a ticket naming no order that exists and a truck number
// stored with a trailing blank are taken as before, the first with one line.
TEST_P(ReceivedFiles, GoodFilesImportWithTheirValues)
{
    Receive(u"P1/RCV/"_s, u"S5002.XML"_s, Demo_Plant_File(u"S5002.XML"_s));
    // 240000 for 7.5 is 32000 a unit, the rate behind the later figures in this test.
    EXPECT_EQ(Ticket(5002, "SHD_ITEM_PRICE").toInt(), 240000);
    EXPECT_DOUBLE_EQ(Sql_Value(u"select COR_QNT_SUPP from ZU_ORDERS where COR_NUMBER = 1001"_s).toDouble(), 15.5);

    Receive(u"P1/RCV/"_s, u"D1_1_7001.XML"_s, Demo_Plant_File(u"D1_1_7001.XML"_s));
    EXPECT_EQ(Sql_Value(u"select SPD_COST from ZU_SUPP_DOCK where SPD_DOCKET_NO = 7001"_s).toDouble(), 11250);
    // The docket line carries its cost at a hundred times the docket's scale: 1125000 here against
    // 11250 above.
    EXPECT_EQ(Sql_Value(u"select SPDL_COST from ZU_SUPP_DOCK_LINES where SPDL_DOCKET_NO = 7001"_s).toInt(), 1125000);

    Receive(u"RCV/"_s, u"IMP7.TXT"_s, Demo_Plant_File(u"IMP7.TXT"_s));
    EXPECT_EQ(Sql_Value(u"select CST_PAYMENT_TERM from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = 100"_s).toInt(), 45);
    EXPECT_EQ(Errors(), QStringList());

    // Sent again without a key flagged: the row of its primary key takes it.
    QByteArray unflagged = Ticket_File(With(Ticket_Row(), "SHD_QNT", "7.5", "7"));
    // Clears the key flag throughout the document, so the stored row has to be found by the
    // table's own primary key.
    unflagged.replace("IsKey=\"T\"", "IsKey=\"F\"");
    Receive(u"P1/RCV/"_s, u"S5002.XML"_s, unflagged);
    EXPECT_DOUBLE_EQ(Ticket(5002, "SHD_QNT").toDouble(), 7);
    // The price follows the new quantity: 7 times 32000 is 224000.
    EXPECT_EQ(Ticket(5002, "SHD_ITEM_PRICE").toInt(), 224000);
    EXPECT_EQ(Errors(), QStringList());

    const QByteArray row = Ticket_Row();
    Receive(u"P1/RCV/"_s, u"S5004.XML"_s,
            Ticket_File(With(With(row, "SHD_NUMBER", "5002", "5004"), "SHD_ORDER_NO", "1001", "9999")));
    // The unknown order does not stop the ticket from being stored and priced; it only adds the
    // line checked next.
    EXPECT_EQ(Ticket(5004, "SHD_ITEM_PRICE").toInt(), 240000);
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(u"ticket 1/5004"_s) && errors[0].contains(u"order 1/9999"_s)) << errors[0].toStdString();

    // A load of today by truck 103, stored as "103 ": the truck's work plan takes it.
    env.Exec_Raw(u"update ZU_TRUCKS set TRU_NO = '103 ' where TRU_NO = '103'"_s);
    // The demo's date is the fixed day 45719, and the work plan passes over old loads, so the
    // ticket is given the present time.
    const QByteArray today = QByteArray::number(Now(), 'f', 6);
    Receive(u"P1/RCV/"_s, u"S5007.XML"_s,
            Ticket_File(Plus(With(With(row, "SHD_NUMBER", "5002", "5007"), "SHD_DATE", "45719.3125", today),
                             Field("SHD_TRUCK_NO", 4, "103"))));
    // The stored number keeps its trailing blank and the file says "103", so finding ticket 5007
    // here shows that the two were matched.
    EXPECT_EQ(Sql_Value(u"select TWP_SD_NUMBER from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = "
                        "(select TRU_ID from ZU_TRUCKS where TRU_NO = '103 ') and TWP_SERIAL = 0"_s)
                  .toInt(),
              5007);
    // The log is not emptied in this test, so the one line is still that of ticket 5004 and the
    // truck's ticket added none.
    EXPECT_EQ(Errors().size(), 1) << Errors().join('\n').toStdString();
}

// Both suites of checks run once on the native database path and once through ODBC, with the
// path's name in the test name.
INSTANTIATE_TEST_SUITE_P(Paths, ReceivedFiles, ::testing::Values(TDb_Path::Native, TDb_Path::Odbc),
                         [](const auto& info) { return std::string(Db_Path_Name(info.param)); });

}  // namespace
