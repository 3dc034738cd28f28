// The ticket run prints the demo's ticket 1/5001 through the installed ticket printing: the
// demo's print format, report project and printer key (a PDF file) on the demo's rows.
// QV_TICKET_PDF names a file for a copy of the PDF (scripts/screenshot.sh ship_dock).

#include "reports/runs/rep_connections.h"
#include "foundation/config/ini_config.h"

#include "tests/reports/engine/barcode_decoder.h"
#include "tests/reports/output/pdf_reader.h"
#include "tests/support/db_env.h"
#include "tests/support/demo_ticket_run.h"
#include "tests/support/private_cupsd.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Read straight from the demo's own settings, so the tests use the printer key the demo has and
// not a copy of it.
const QString Demo_Ini = QStringLiteral(QV_SOURCE_DIR "/demo/QV_WOLK.INI");

// The Code 128 symbol on the PDF's first page rendered by poppler at 300 dpi.
QString Code_128_Of_Page(const QString& pdf)
{
    // poppler hands over a raw pointer that the caller owns, and null when the file cannot be
    // loaded; the page below is owned the same way.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf.toStdString()));
    // Returns a readable text instead of failing here, so the caller's comparison shows what went
    // wrong.
    if (!document || document->pages() < 1) return u"(no page)"_s;
    std::unique_ptr<poppler::page> page(document->create_page(0));
    poppler::page_renderer renderer;
    // One byte per pixel, the layout that Format_Grayscale8 expects below.
    renderer.set_image_format(poppler::image::format_gray8);
    const poppler::image image = renderer.render_page(page.get(), 300, 300);
    // QImage wraps the rendered buffer without copying it, so image has to live until the decoding
    // is done. The row length is passed along because rows may be padded beyond the width.
    const QImage gray(reinterpret_cast<const uchar*>(image.const_data()), image.width(), image.height(),
                      image.bytes_per_row(), QImage::Format_Grayscale8);
    return Decode_Barcode(gray, ZXing::BarcodeFormat::Code128);
}

// The order of the members matters: run is built on env, so env has to come first and is destroyed
// after it.
class ShipDockPrinting : public ::testing::Test {
protected:
    ShipDockPrinting()
    {
        // The demo's printer key; the ticket's file lands in the test's folder.
        printer_key = Read_Ini_Item(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, Demo_Ini);
        Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, printer_key);
    }

    TDb_Env env;
    TDemo_Ticket_Run run{env};
    QString printer_key;
};

TEST_F(ShipDockPrinting, TheTicketRunPrintsTheDemoTicketAsAnOriginalIntoThePdfOfItsPrinterKey)
{
    // The checks below look for the file this key names, so another key in the demo's settings
    // ends the test here. The key has backslashes, while the file is expected under run/tickets
    // with forward slashes.
    ASSERT_EQ(printer_key, u"run\\tickets\\SHIP_DOCK.PDF"_s);
    do_shd(false, nullptr);

    const QString pdf = env.Path(u"run/tickets/SHIP_DOCK.PDF"_s);
    const std::vector<TPdf_Page> pages = Read_Pdf(pdf);
    ASSERT_EQ(pages.size(), 1u) << Log_Messages(env.General_Log()).join('\n').toStdString();
    // 8 x 320.00 and the transport charge of SHD_TRANS_PRICE.
    for (const QString& want : {u"5001"_s, u"Demo Builders"_s, u"Original"_s, u"8.00"_s, u"2,560.00"_s, u"160.00"_s})
        EXPECT_TRUE(pages[0].Text.contains(want)) << want.toStdString() << " in " << pages[0].Text.toStdString();
    EXPECT_FALSE(pages[0].Text.contains(u"Copy"_s));
    // The barcode holds the plant followed directly by the ticket number: 1 and 5001 give 15001.
    EXPECT_EQ(Code_128_Of_Page(pdf), u"15001"_s);
    EXPECT_TRUE(Log_Messages(env.General_Log()).filter(u"No ticket printing installed"_s).isEmpty());
    EXPECT_EQ(env.Error_Log(), QStringList());
    // The run must leave no report connection open behind it.
    EXPECT_TRUE(Rep_Connection_Names().isEmpty());

    if (const QString copy = qEnvironmentVariable("QV_TICKET_PDF"); !copy.isEmpty()) {
        // QFile::copy does not overwrite, so a file left from an earlier run has to go first.
        QFile::remove(copy);
        QFile::copy(pdf, copy);
    }
}

// On a CUPS queue the ticket arrives as the PDF of one job, with the values the ticket row holds.
TEST_F(ShipDockPrinting, TheTicketRunPrintsTheDemoTicketOnTheCupsQueueOfItsPrinterKey)
{
    TPrivate_Cupsd cupsd;
    // A machine where the private CUPS server cannot start skips the test with the reason instead
    // of failing it.
    if (!cupsd.Start()) GTEST_SKIP() << cupsd.Skip_Reason().toStdString();
    Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, cupsd.Add_Queue(u"Yard_Laser"_s));

    do_shd(false, nullptr);

    const std::vector<TPrivate_Cupsd::TJob> jobs = cupsd.Printed_Jobs();
    ASSERT_EQ(jobs.size(), 1u) << env.Error_Log().join('\n').toStdString();
    EXPECT_EQ(jobs[0].Queue, u"Yard_Laser"_s);
    const std::vector<TPdf_Page> pages = Read_Pdf(jobs[0].File);
    ASSERT_EQ(pages.size(), 1u);
    // The ticket shows amounts with English grouping and two decimals, so 2560 is looked for as
    // 2,560.00.
    const QLocale numbers(QLocale::English);
    const double quantity = Sql_Value(u"select SHD_QNT from ZU_SHIP_DOCK where SHD_NUMBER = 5001"_s).toDouble();
    // Prices are stored in hundredths: 256000 in the row is 2,560.00 on paper.
    const double price = Sql_Value(u"select SHD_ITEM_PRICE from ZU_SHIP_DOCK where SHD_NUMBER = 5001"_s).toDouble() / 100;
    const double transport =
        Sql_Value(u"select SHD_TRANS_PRICE from ZU_SHIP_DOCK where SHD_NUMBER = 5001"_s).toDouble() / 100;
    const QString item = Sql_Value(u"select SHD_ITEM from ZU_SHIP_DOCK where SHD_NUMBER = 5001"_s).toString();
    // A zero charge would be looked for as 0.00, which is also the tail of an amount such as
    // 2,560.00, so the search below would prove nothing.
    ASSERT_GT(transport, 0);
    for (const QString& want : {u"5001"_s, u"Demo Builders"_s, u"Original"_s, item, numbers.toString(quantity, 'f', 2),
                                numbers.toString(price, 'f', 2), numbers.toString(transport, 'f', 2)})
        EXPECT_TRUE(pages[0].Text.contains(want)) << want.toStdString() << " in " << pages[0].Text.toStdString();
    EXPECT_EQ(Code_128_Of_Page(jobs[0].File), u"15001"_s);
    EXPECT_EQ(env.Error_Log(), QStringList());
    // The queue replaces the demo's key, so no file may appear under the old one.
    EXPECT_FALSE(QFile::exists(env.Path(u"run/tickets/SHIP_DOCK.PDF"_s)));
}

// A queue that refuses the ticket keeps it pending with a line naming it and CUPS's reason; once
// the queue accepts again, the next run prints it once.
TEST_F(ShipDockPrinting, ATicketTheCupsQueueRefusesStaysPendingAndPrintsOnceItAcceptsAgain)
{
    TPrivate_Cupsd cupsd;
    if (!cupsd.Start()) GTEST_SKIP() << cupsd.Skip_Reason().toStdString();
    Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, cupsd.Add_Queue(u"Yard_Laser"_s));
    // The queue still exists but takes no jobs, which is a different failure from an unknown
    // printer.
    cupsd.Reject(u"Yard_Laser"_s);
    const auto pending = [] { return Sql_Value(u"select count(*) from ZU_SHD_PRINT_PENDING"_s).toInt(); };

    do_shd(false, nullptr);
    EXPECT_EQ(pending(), 1);
    const QStringList lines = Log_Messages(env.Error_Log()).filter(u"ticket 1/5001 not printed: "_s);
    ASSERT_EQ(lines.size(), 1) << env.Error_Log().join('\n').toStdString();
    // Compares only the start, because the rest of the line is the reason that CUPS words itself.
    EXPECT_TRUE(lines[0].startsWith(u"ticket 1/5001 not printed: report ZU_T_1201_0, printer Yard_Laser: "
                                    "printing on Yard_Laser: "_s))
        << lines[0].toStdString();
    EXPECT_TRUE(cupsd.Printed_Jobs().empty());

    cupsd.Accept(u"Yard_Laser"_s);
    do_shd(false, nullptr);
    // The second run after the queue accepts again would show up as a second job if the mark had
    // outlived the print.
    do_shd(false, nullptr);
    EXPECT_EQ(cupsd.Printed_Jobs().size(), 1u);
    EXPECT_EQ(pending(), 0);
}

// A temporary ticket like the demo's with its own number (also its stamp).
void Add_Temp_Ticket(const TDb_Env& env, int number)
{
    // The template is copied from 5001 on the first call and reused later, so that first call has
    // to come while 5001 is still in ZU_SHD_TEMP; otherwise the template is empty and nothing is
    // inserted. For number 5101 both SDT_DATE and SDT_SHD_NUM become 5101.
    env.Exec_Raw(u"create table if not exists TEMP_TEMPLATE as select * from ZU_SHD_TEMP where SDT_SHD_NUM = 5001;"
                 "update TEMP_TEMPLATE set SDT_DATE = %1, SDT_SHD_NUM = %1;"
                 "insert into ZU_SHD_TEMP select * from TEMP_TEMPLATE;"_s.arg(number));
}

// Reads the reason stored with the pending print, so that a test can compare it with what the log
// says.
QString Print_Mark_Error(int number)
{
    return Sql_Value(u"select SPP_LAST_ERROR from ZU_SHD_PRINT_PENDING where SPP_PLANT = 1 and SPP_NUMBER = %1"_s.arg(number))
        .toString();
}

// No printer key: the server's default queue, asked at each print. A server down at the first
// print keeps that ticket pending; once it is back, that ticket and the next reach the queue.
TEST_F(ShipDockPrinting, WithTheCupsServerDownAtTheFirstPrintTheNextTicketsReachTheDefaultQueue)
{
    TPrivate_Cupsd cupsd;
    if (!cupsd.Start()) GTEST_SKIP() << cupsd.Skip_Reason().toStdString();
    cupsd.Set_Default(cupsd.Add_Queue(u"Yard_Laser"_s));
    Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, QString());
    Add_Temp_Ticket(env, 5002);
    // Parks the second ticket under number 0 during the first run. Its stamp SDT_DATE still holds
    // 5002, and the update further down finds the row by it to give the number back.
    env.Exec_Raw(u"update ZU_SHD_TEMP set SDT_SHD_NUM = 0 where SDT_SHD_NUM = 5002"_s);
    cupsd.Stop();

    do_shd(false, nullptr);
    const QStringList lines = Log_Messages(env.Error_Log()).filter(u"ticket 1/5001 not printed: "_s);
    ASSERT_EQ(lines.size(), 1) << env.Error_Log().join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains(u"printer (report printer): no printer to print the report on: the print server "_s))
        << lines[0].toStdString();

    // The server has started once already, so a failure here is a failed test and no longer a
    // reason to skip. The queue and the default are not set up again.
    ASSERT_TRUE(cupsd.Start()) << cupsd.Skip_Reason().toStdString();
    env.Exec_Raw(u"update ZU_SHD_TEMP set SDT_SHD_NUM = 5002 where SDT_DATE = 5002"_s);
    do_shd(false, nullptr);

    // Each job becomes its queue and its ticket, such as Yard_Laser:5001. A page without 5002
    // counts as 5001, and a file without pages shows as (no page).
    QStringList printed;
    for (const TPrivate_Cupsd::TJob& job : cupsd.Printed_Jobs()) {
        const std::vector<TPdf_Page> pages = Read_Pdf(job.File);
        printed << job.Queue + u':' + (pages.empty() ? u"(no page)"_s : pages[0].Text.contains(u"5002"_s) ? u"5002"_s : u"5001"_s);
    }
    // The order counts too: the ticket left pending prints before the new one.
    EXPECT_EQ(printed, QStringList({u"Yard_Laser:5001"_s, u"Yard_Laser:5002"_s})) << env.Error_Log().join('\n').toStdString();
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHD_PRINT_PENDING"_s).toInt(), 0);
}

// A printer key that is no queue's name, whatever queue names it holds, prints nowhere else:
// neither on the queue it names in part nor on the default; the ticket stays pending.
TEST_F(ShipDockPrinting, APrinterKeyWithOddCharactersPrintsOnNoOtherQueue)
{
    TPrivate_Cupsd cupsd;
    if (!cupsd.Start()) GTEST_SKIP() << cupsd.Skip_Reason().toStdString();
    // With a default queue and a second one both accepting jobs, any fallback or partial match
    // would leave a job behind.
    cupsd.Set_Default(cupsd.Add_Queue(u"Yard_Laser"_s));
    cupsd.Add_Queue(u"Office"_s);
    // Keys with a space or a slash are turned down as names. The others reach CUPS and get its
    // answer that there is no such printer; among them is the key with %2F, which must not be
    // decoded into slashes.
    const struct {
        QString key;
        QString want_reason;
    } cases[] = {
        {u"Office -o copies=9"_s, u"not a name of a CUPS queue"_s},
        {u"../Office"_s, u"not a name of a CUPS queue"_s},
        {u"Office/.."_s, u"not a name of a CUPS queue"_s},
        {u"..."_s, u"The printer or class does not exist."_s},
        {u"Yard_Laser/."_s, u"not a name of a CUPS queue"_s},
        {u"Office%2F..%2FYard_Laser"_s, u"The printer or class does not exist."_s},
        {u"-oOffice"_s, u"The printer or class does not exist."_s},
        {u"Yard Laser"_s, u"not a name of a CUPS queue"_s},
    };
    int number = 5100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        Add_Temp_Ticket(env, ++number);
        Put_INI(u"CONCRETE"_s, u"SHIP_DOCK_PRINTER"_s, c.key);

        do_shd(false, nullptr);

        // Key and reason go in with one arg call, which does not look again at text it has
        // inserted. With chained calls the %2 inside the key Office%2F..%2FYard_Laser would be
        // taken for a placeholder and replaced by the reason.
        const QString want = u"ticket 1/%1 not printed: report ZU_T_1201_0, printer %2: printing on %2: %3"_s.arg(number)
                                 .arg(c.key, c.want_reason);
        // Every case has a ticket number of its own, from 5101 on, so lines about earlier tickets
        // that are still pending do not match.
        EXPECT_EQ(Log_Messages(env.Error_Log()).filter(want).size(), 1) << env.Error_Log().join('\n').toStdString();
        EXPECT_TRUE(Print_Mark_Error(number).contains(c.want_reason)) << Print_Mark_Error(number).toStdString();
    }
    EXPECT_TRUE(cupsd.Printed_Jobs().empty());
}

// Each copy of a ticket printed into a file has a file of its own, written whole.
TEST_F(ShipDockPrinting, TheCopiesOfATicketPrintedIntoAFileGetFilesOfTheirOwn)
{
    // The format row is cut by position: the widths 6, 6, 6, 4 and 4 put the values at columns 1,
    // 7, 13, 19 and 23. The 2 at column 19 is the number of copies.
    Exec_Sql(u"update ZUVALUES set DATA = printf('%-6d%-6d%-6d%-4d%-4d', 1201, 1202, 0, 2, 0) "
             "where TABLEID = 121 and LINEID = 1"_s);
    // The row was changed directly in the table, so a code table cached earlier would still carry
    // the old number of copies.
    Reset_Code_Table_Caches();

    do_shd(false, nullptr);

    const QDir tickets(env.Path(u"run/tickets"_s));
    // Hidden files are listed as well, so a partly written file left under a dot name would break
    // the comparison.
    EXPECT_EQ(tickets.entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({u"SHIP_DOCK-copy1.PDF"_s, u"SHIP_DOCK-copy2.PDF"_s, u"SHIP_DOCK.PDF"_s}));
    for (const auto& [file, want] : {std::pair{u"SHIP_DOCK.PDF"_s, u"Original"_s}, std::pair{u"SHIP_DOCK-copy1.PDF"_s, u"Copy"_s},
                                     std::pair{u"SHIP_DOCK-copy2.PDF"_s, u"Copy"_s}}) {
        const std::vector<TPdf_Page> pages = Read_Pdf(tickets.filePath(file));
        ASSERT_EQ(pages.size(), 1u) << file.toStdString();
        EXPECT_TRUE(pages[0].Text.contains(want)) << file.toStdString() << ": " << pages[0].Text.toStdString();
        EXPECT_TRUE(pages[0].Text.contains(u"5001"_s)) << file.toStdString();
    }
    EXPECT_EQ(env.Error_Log(), QStringList());
}

TEST_F(ShipDockPrinting, APrintQueryThatFailsIsThePrintErrorOfTheTicketAndLeavesNoTableRecord)
{
    // The query text itself comes from this table, so a column that does not exist makes the
    // report's query fail while the ticket run goes on normally.
    Exec_Sql(u"update ZUVALUES set DATA = ' where NO_SUCH_COLUMN = [&0]' where TABLEID = 1201 and LINEID = 10"_s);
    // Taken before the run as the baseline: the count afterwards has to match, so table objects
    // registered for the failed report must be gone again.
    const int records = Tbl_Obj_List->Count();
    do_shd(false, nullptr);

    // The ticket's own row survives; a failed print does not take it back.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZU_SHIP_DOCK where SHD_PLANT = 1 and SHD_NUMBER = 5001"_s).toInt(), 1);
    const QStringList errors = Log_Messages(env.Error_Log()).filter(u"Print Error:"_s);
    ASSERT_EQ(errors.size(), 1) << env.Error_Log().join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains(u"NO_SUCH_COLUMN"_s)) << errors[0].toStdString();
    EXPECT_TRUE(env.Error_Log().join('\n').contains(u":5001 Code : 98"_s)) << env.Error_Log().join('\n').toStdString();
    EXPECT_EQ(Tbl_Obj_List->Count(), records);
    // The query fails before any output is written, so not even an empty PDF may be left.
    EXPECT_FALSE(QFile::exists(env.Path(u"run/tickets/SHIP_DOCK.PDF"_s)));
}

}  // namespace
