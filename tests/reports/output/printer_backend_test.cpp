/*
 * Tests the printer backend against a private CUPS server, against a socket that never answers,
 * and with a fake put in its place. The CUPS tests print small reports, then read the server's
 * list of printed jobs and the PDF in each to see which queue got what. Failures are compared by
 * the text of the error raised, which names the printer or the server. Several tests stop and
 * restart the server or change its default on the way, so the order of their steps matters.
 */
#include "reports/output/printer_backend.h"

#include "foundation/util/drx_error.h"
#include "tests/reports/output/pdf_reader.h"
#include "tests/reports/output/report_pages_fixture.h"
#include "tests/support/fake_printer_backend.h"
#include "tests/support/private_cupsd.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The message of the EDrxError the call raises; "(nothing raised)" when it returns.
QString Raised(const std::function<void()>& call)
{
    // Just EDrxError is turned into text. An exception of another type passes through and fails
    // the test that made the call.
    try {
        call();
    } catch (const EDrxError& e) {
        return e.Message();
    }
    return u"(nothing raised)"_s;
}

// A private cupsd with the queue Yard_Laser as its default destination.
class CupsPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so on a machine where the server
        // cannot start these tests count as skipped, not as failed. The queue can be added only
        // once the server runs, and must exist before it becomes the default.
        if (!cupsd.Start()) GTEST_SKIP() << cupsd.Skip_Reason().toStdString();
        cupsd.Add_Queue(u"Yard_Laser"_s);
        cupsd.Set_Default(u"Yard_Laser"_s);
    }

    TPrivate_Cupsd cupsd;
    std::unique_ptr<TPrinter_Backend> backend = Make_Cups_Printer_Backend();
};

TEST_F(CupsPrinter, AReportArrivesAtTheQueueAsOnePdfJobWithItsCopies)
{
    EXPECT_EQ(backend->Printer_Names(), QStringList{u"Yard_Laser"_s});
    EXPECT_TRUE(backend->Printer_Exists(u"YARD_LASER"_s));
    // Names match without regard to case, but the backend reports the queue's own spelling:
    // yard_laser is selected and Yard_Laser comes back.
    ASSERT_TRUE(backend->Select_Printer(u"yard_laser"_s));
    EXPECT_EQ(backend->Current_Printer(), u"Yard_Laser"_s);

    backend->Print(Report_Of_Texts({u"Ticket 5001"_s, u"Demo Builders 2,560.00"_s}), u"yard_laser"_s, 3);

    const std::vector<TPrivate_Cupsd::TJob> jobs = cupsd.Printed_Jobs();
    // Three copies are one job with a copy count of 3, not three jobs, and both pages travel in
    // the same PDF.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].Queue, u"Yard_Laser"_s);
    EXPECT_EQ(jobs[0].Copies, 3);
    const std::vector<TPdf_Page> pages = Read_Pdf(jobs[0].File);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].Text.contains(u"Ticket 5001"_s)) << pages[0].Text.toStdString();
    EXPECT_TRUE(pages[1].Text.contains(u"Demo Builders 2,560.00"_s)) << pages[1].Text.toStdString();
    EXPECT_NEAR(Points_To_Mm(pages[0].Size.width()), 210, 0.5);
}

TEST_F(CupsPrinter, AJobCupsDoesNotTakeRaisesWithCupsTextAndThePrinter)
{
    // The members with defaults let a case leave out set_up or printer. The initialisers must name
    // the members in the order declared here.
    struct {
        const char* name;
        std::function<void(TPrivate_Cupsd&)> set_up = {};
        QString printer = u"Yard_Laser"_s;
        QString want;
    } cases[] = {
        {.name = "the queue rejects jobs", .set_up = [](TPrivate_Cupsd& c) { c.Reject(u"Yard_Laser"_s); },
         .want = u"printing on Yard_Laser: Destination \"Yard_Laser\" is not accepting jobs."_s},
        {.name = "no such queue", .printer = u"Gone_Printer"_s,
         .want = u"printing on Gone_Printer: The printer or class does not exist."_s},
        {.name = "a name no queue can have", .printer = u"../admin"_s,
         .want = u"printing on ../admin: not a name of a CUPS queue"_s},
        {.name = "the server is down", .set_up = [](TPrivate_Cupsd& c) { c.Stop(); },
         .want = u"printing on Yard_Laser: the print server "_s + cupsd.Socket() + u" does not answer: "_s},
    };
    // The cases share one server and run in order. The rejection set by the first stays in force,
    // which does not disturb the two that print to other names, and stopping the server comes last
    // because nothing after it could reach a queue.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.set_up) c.set_up(cupsd);

        const QString raised = Raised([&] { backend->Print(Report_Of_Texts({u"x"_s}), c.printer, 1); });

        // Only the start is compared, as the message for a server that is down goes on after the
        // colon with a reason not fixed here.
        EXPECT_TRUE(raised.startsWith(c.want)) << raised.toStdString();
    }
    // The last case stopped the server, so it has to run again before it can be asked for jobs.
    // None of the failed prints may have left one.
    ASSERT_TRUE(cupsd.Start());
    EXPECT_EQ(cupsd.Printed_Jobs().size(), 0u);
    // Lifts the rejection from the first case; without it the print below would be refused as
    // well.
    cupsd.Accept(u"Yard_Laser"_s);
    backend->Print(Report_Of_Texts({u"after cupsaccept"_s}), u"Yard_Laser"_s, 1);
    EXPECT_EQ(cupsd.Printed_Jobs().size(), 1u);
}

// Nothing of the server is kept for the process: a server down at the first print, or a default
// changed since, does not decide the next print.
TEST_F(CupsPrinter, TheDefaultQueueIsAskedAtEveryPrint)
{
    cupsd.Add_Queue(u"Office"_s);
    cupsd.Stop();
    // With the server down, asking for the current printer gives an empty name and does not raise,
    // while a print without a printer name does.
    EXPECT_EQ(backend->Current_Printer(), QString());
    const QString raised = Raised([&] { backend->Print(Report_Of_Texts({u"first"_s}), QString(), 1); });
    EXPECT_TRUE(raised.startsWith(u"no printer to print the report on: the print server "_s)) << raised.toStdString();

    ASSERT_TRUE(cupsd.Start());
    // The same backend object that failed a moment ago must now reach the server and its default,
    // Yard_Laser.
    backend->Print(Report_Of_Texts({u"second"_s}), QString(), 1);
    cupsd.Set_Default(u"Office"_s);
    backend->Print(Report_Of_Texts({u"third"_s}), QString(), 1);
    // a queue selected by name holds until the selection goes back to the default
    ASSERT_TRUE(backend->Select_Printer(u"Yard_Laser"_s));
    backend->Print(Report_Of_Texts({u"fourth"_s}), QString(), 1);
    ASSERT_TRUE(backend->Select_Printer(QString()));
    EXPECT_EQ(backend->Selected_Printer(), QString());
    backend->Print(Report_Of_Texts({u"last"_s}), QString(), 1);

    // Each job becomes "queue:text", so one comparison covers the order, the queue and the
    // content. The report "first" is missing because its print raised.
    QStringList printed;
    for (const TPrivate_Cupsd::TJob& job : cupsd.Printed_Jobs())
        printed << job.Queue + u':' + Read_Pdf(job.File).at(0).Text.trimmed();
    EXPECT_EQ(printed, QStringList({u"Yard_Laser:second"_s, u"Office:third"_s, u"Yard_Laser:fourth"_s,
                                    u"Office:last"_s}));
}

// A job is found by its name on whichever queue it went to, while waiting and once printed (cupsd
// lists the names of printed jobs only for some of them); a job the queue refused, or never sent,
// is not; a server that does not answer cannot tell.
TEST_F(CupsPrinter, AJobIsFoundByItsNameOnEveryQueueOnceTheServerAcceptedIt)
{
    cupsd.Add_Queue(u"Office"_s);
    // The job name is held in a named local so that it lives through the Print call; a temporary
    // would be gone before it.
    const auto print = [&](const QString& name, const QString& queue) {
        const TPrint_Job_Name job(name);
        backend->Print(Report_Of_Texts({name}), queue, 1);
    };
    for (int i = 1; i <= 3; ++i) print(u"ticket 1/500%1 original 2026-12-17T08:00:00.000Z"_s.arg(i), u"Yard_Laser"_s);
    print(u"ticket 1/5004 copies 2026-12-17T08:00:00.000Z"_s, u"Office"_s);
    // From here on Office takes no more jobs, so ticket 5005 is refused, while 5004, accepted
    // earlier, must still be found.
    cupsd.Reject(u"Office"_s);
    EXPECT_NE(Raised([&] { print(u"ticket 1/5005 original 2026-12-17T08:00:00.000Z"_s, u"Office"_s); }),
              u"(nothing raised)"_s);
    // Three jobs on Yard_Laser and one on Office; the refused one is not among them.
    ASSERT_EQ(cupsd.Printed_Jobs().size(), 4u);

    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(backend->Job_Submitted(u"ticket 1/500%1 original 2026-12-17T08:00:00.000Z"_s.arg(i))) << i;
    EXPECT_TRUE(backend->Job_Submitted(u"ticket 1/5004 copies 2026-12-17T08:00:00.000Z"_s));
    EXPECT_FALSE(backend->Job_Submitted(u"ticket 1/5005 original 2026-12-17T08:00:00.000Z"_s));
    // One millisecond off the name of a printed job: the whole name has to match, not just the
    // ticket number.
    EXPECT_FALSE(backend->Job_Submitted(u"ticket 1/5001 original 2026-12-17T08:00:00.001Z"_s));
    EXPECT_FALSE(backend->Job_Submitted(u"QV_WOLK"_s));

    cupsd.Stop();
    const QString first = u"ticket 1/5001 original 2026-12-17T08:00:00.000Z"_s;
    // With the server stopped the call raises even for a job known to be printed. A plain false
    // would read as "not submitted" and could lead a caller to print the ticket twice.
    const QString raised = Raised([&] { backend->Job_Submitted(first); });
    EXPECT_TRUE(raised.startsWith(u"the print server cannot tell whether it holds the job \""_s + first +
                                  u"\": the print server "_s + cupsd.Socket() + u" does not answer"_s))
        << raised.toStdString();
}

// A socket that takes connections and never answers: every call ends within its timeouts.
TEST(CupsSilentServer, AServerThatNeverAnswersFailsThePrintInsteadOfHangingIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"silent.sock"_s);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // No accept call follows. The kernel completes connections to a listening socket by itself, so
    // a client connects without trouble and then waits for an answer that does not come.
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The path must be shorter than sun_path, not equal to it: the structure was zeroed above, so
    // the byte after the copied name is the closing zero.
    ASSERT_LT(name.size(), qsizetype(sizeof(address.sun_path)));
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(fd, 16), 0);
    const QByteArray before = qgetenv("CUPS_SERVER");
    // The variable is set before the backend is made, so that the backend talks to this socket.
    qputenv("CUPS_SERVER", name);
    // The timeout is in milliseconds: 300 here shows up as "0.3 s" in the message below.
    const auto backend = Make_Cups_Printer_Backend(300);

    const QString raised = Raised([&] { backend->Print(Report_Of_Texts({u"x"_s}), u"Yard_Laser"_s, 1); });
    EXPECT_EQ(raised, u"printing on Yard_Laser: the print server "_s + path + u" does not answer within 0.3 s"_s);
    // The queries fail softly: a server that does not answer yields an empty name and an empty
    // list, where a print raises.
    EXPECT_EQ(backend->Current_Printer(), QString());
    EXPECT_EQ(backend->Printer_Names(), QStringList());

    qputenv("CUPS_SERVER", before);
    ::close(fd);
}

TEST(CupsPrinterAlone, ThePdfPseudoPrinterIsSelectableButPrintsOnlyThroughTheDialog)
{
    // No private server is started here, so the pseudo printer must be known without any queue
    // behind it. The print below names no printer and so goes to the selected one, which refuses
    // it.
    const auto backend = Make_Cups_Printer_Backend();
    EXPECT_TRUE(backend->Printer_Exists(Pdf_Printer_Name));
    ASSERT_TRUE(backend->Select_Printer(Pdf_Printer_Name));
    EXPECT_EQ(backend->Current_Printer(), Pdf_Printer_Name);
    EXPECT_EQ(Raised([&] { backend->Print(Report_Of_Texts({u"x"_s}), QString(), 1); }),
              u"printing on Microsoft Print to PDF: the printer prints only through the print setup dialog"_s);
}

TEST(PrinterBackend, AnInstalledBackendServesUntilTheCupsOneIsBack)
{
    {
        // The fake serves as the global backend as long as this object lives. The closing brace of
        // the block ends that, and the checks after it must find the CUPS backend again.
        TFake_Printer_Scope fake;
        EXPECT_EQ(&Printer_Backend(), &fake.Fake());
        Printer_Backend().Print(Report_Of_Texts({u"x"_s}), u"HP1"_s, 3);
        ASSERT_EQ(fake.Fake().Jobs.size(), 1u);
        EXPECT_EQ(fake.Fake().Jobs[0].Printer, u"HP1"_s);
        EXPECT_EQ(fake.Fake().Jobs[0].Copies, 3);
    }
    // The cast gives null for any backend that is not the fake, so null shows that the fake is no
    // longer in place.
    EXPECT_EQ(dynamic_cast<TFake_Printer_Backend*>(&Printer_Backend()), nullptr);
    EXPECT_TRUE(Printer_Backend().Printer_Exists(Pdf_Printer_Name));
}

}  // namespace
