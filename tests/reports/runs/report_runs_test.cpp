/*
 * Drives whole report runs over two database rows and checks what they leave behind: print jobs,
 * files, messages, error lines and bound connections. A run binds its queries to named
 * connections, loads the project from the report folder, lays out the pages and sends them where
 * the mode and the output name say. Mode 0 prints directly, 1 and 2 go through the setup dialog
 * unless a name settles the output in mode 1, 3 designs, and higher modes do nothing. Log,
 * printers and globals carry over between the cases of a loop, so the loops clear the jobs and
 * compare just the lines that were added.
 */
#include "tests/reports/runs/report_run_fixture.h"

#include "reports/engine/report_project.h"
#include "reports/runs/rep_connections.h"
#include "reports/runs/report_printing.h"

#include "foundation/log/ui_port.h"
#include "foundation/log/debug_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/debug_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Report ZU_T_7_1: a title with the description, the rows of connection 1 and of connection 2.
const QByteArray Project_7 = R"(<ReportProject version="1">
 <Report name="ZU_T_7_1">
  <Page size="A4" margins="10 10 10 10"/>
  <DataView name="H" connection="RPQueryConnection1"/>
  <DataView name="L" connection="RPQueryConnection2"/>
  <Band kind="Title" height="6"><Text x="0" y="0" w="150" h="5">Title:{Param.ZU_DESCRIPTION}</Text></Band>
  <Band kind="Detail" view="H" height="5"><Text x="0" y="0" w="150" h="5">H {H.N} {H.NAME}</Text></Band>
  <Band kind="Detail" view="L" height="5"><Text x="0" y="0" w="150" h="5">L {L.N}</Text></Band>
 </Report>
</ReportProject>
)";

// What a run over one query prints. The description is empty, so the title ends at its colon, and
// connection 2 is not bound, so the L band adds no line.
const QStringList Printed_7 = {u"Title:"_s, u"H 1 one"_s, u"H 2 two"_s};

class ReportRuns : public TReport_Run_Test {
protected:
    // The base class has already made the temp database and the report folder, which the table and
    // the project file need.
    ReportRuns()
    {
        Exec_Sql(u"create table T_ROWS (N INTEGER, NAME TEXT)"_s);
        Exec_Sql(u"insert into T_ROWS values (1, 'one'), (2, 'two')"_s);
        Write_Project(u"Prj_T_7.RAV"_s, Project_7);
        rows.SQL.SetText(u"select N, NAME from T_ROWS order by N"_s);
        rows.Open();
    }

    // Print_Rep_Qry of report 1 of object 7 over the rows.
    void Run(int mode, const QString& output = QString(), int copies = 1, const QString& sql = QString())
    {
        // The SQL text is passed apart from the open query and serves for the range description.
        // With no report name given, the name is built from T, 7 and 1 as ZU_T_7_1.
        Print_Rep_Qry(&rows, sql, QString(), u"T"_s, 7, 1, mode, copies, output);
    }
    // The printer of each job.
    QStringList Job_Printers()
    {
        QStringList names;
        for (const auto& job : Fake().Jobs) names << job.Printer;
        return names;
    }
    // The list grows over the whole test, so callers note its size before a run and look at what
    // comes after it.
    QStringList Service_Messages() const { return Log().filter(u"Msg in Service Mode:"_s); }

    TDRXQVQuery rows;
};

TEST_F(ReportRuns, PrintersOfARun)
{
    // The expected current printer shows which selections last: a printer named for one run gives
    // way to P0 again, while the one from REPORT_PRINTER stays selected after the run.
    struct {
        const char* name;
        const char* output = "";
        const char* report_printer = "*";  // GENERAL/REPORT_PRINTER
        const char* current = "P0";
        int copies = 1;
        QStringList want_printers;
        const char* want_current = "P0";
        QStringList want_messages = {};
    } cases[] = {
        {.name = "a printer by name, the one before selected again", .output = "HP1", .copies = 2,
         .want_printers = {u"HP1"_s}},
        {.name = "an unknown printer: the current one", .output = "ZZ", .want_printers = {u"P0"_s},
         .want_messages = {u"Msg in Service Mode:Printer not found ZZ"_s}},
        {.name = "REPORT_PRINTER is selected and kept", .report_printer = "  HP2 ", .want_printers = {u"HP2"_s},
         .want_current = "HP2"},
        {.name = "REPORT_PRINTER DEF: the current one", .report_printer = "DEF", .want_printers = {u"P0"_s}},
        {.name = "a name wins over REPORT_PRINTER", .output = "HP1", .report_printer = "HP2",
         .want_printers = {u"HP1"_s}},
        {.name = "LPT names the queue, with the copies", .output = "lpt1", .copies = 3,
         .want_printers = {u"lpt1"_s}},
        {.name = "PRN names the queue", .output = "PRN", .want_printers = {u"PRN"_s}},
        {.name = "an unknown queue: the current one", .output = "LPT9", .want_printers = {u"P0"_s},
         .want_messages = {u"Msg in Service Mode:Printer not found LPT9"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Jobs.clear();
        // LPT1 and PRN join the fake's printers so that these port names find a queue. LPT9 has
        // none and falls back to the current printer. The lookup ignores case, yet the job carries
        // the name as it was given, "lpt1".
        Fake().Printers << u"LPT1"_s << u"PRN"_s;
        // Set anew for each case, because the REPORT_PRINTER case leaves HP2 selected.
        Fake().Current = QString::fromUtf8(c.current);
        Put_INI(u"GENERAL"_s, u"REPORT_PRINTER"_s, QString::fromUtf8(c.report_printer));
        const QStringList before = Service_Messages();

        Run(0, QString::fromUtf8(c.output), c.copies);

        EXPECT_EQ(Job_Printers(), c.want_printers);
        // A failed EXPECT does not end the test, so the first job is read only if there is one.
        if (!Fake().Jobs.empty()) {
            EXPECT_EQ(Fake().Jobs[0].Copies, c.copies);
            EXPECT_EQ(Page_Texts(Fake().Jobs[0].Pages), Printed_7);
        }
        EXPECT_EQ(Fake().Current, QString::fromUtf8(c.want_current));
        EXPECT_EQ(Service_Messages().mid(before.size()), c.want_messages);
    }
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(ReportRuns, ReportPrinterNameIsTakenOnceAndNeverThePdfPrinter)
{
    Fake().Current = Pdf_Printer_Name;
    // Mode 4 prints nothing but still notes the current printer, which lets the test watch
    // Report_Printer_Name on its own. The PDF printer is passed over, then P0 is taken, and the
    // later change to HP1 no longer counts.
    Run(4);
    EXPECT_EQ(Report_Printer_Name, QString());
    Fake().Current = u"P0"_s;
    Run(4);
    EXPECT_EQ(Report_Printer_Name, u"P0"_s);
    Fake().Current = u"HP1"_s;
    Run(4);
    EXPECT_EQ(Report_Printer_Name, u"P0"_s);
    EXPECT_TRUE(Fake().Jobs.empty());
}

// Nothing printed is a failed run: told as before, and its error line gives the printer's reason.
TEST_F(ReportRuns, WithoutAnyPrinterNothingPrintsAndTheRunFailsWithThePrintersReason)
{
    // With neither a list nor a current printer there is nothing to fall back on, so both runs
    // fail: one without a name, one with a name that is not found.
    Fake().Printers.clear();
    Fake().Current.clear();
    Run(0);
    Run(0, u"HP1"_s);
    EXPECT_TRUE(Fake().Jobs.empty());
    // The first message ends after the space because no printer name was known.
    EXPECT_EQ(Service_Messages(), QStringList({u"Msg in Service Mode:Printer not found "_s,
                                               u"Msg in Service Mode:Printer not found HP1"_s}));
    const QStringList errors = Errors();
    ASSERT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].contains(u"Report ZU_T_7_1 of "_s + Rep_Path(u"Prj_T_7.RAV"_s) +
                                   u": no printer to print the report on"_s))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(u": printing on HP1: no such printer"_s)) << errors[1].toStdString();
}

TEST_F(ReportRuns, MessagesOfMissingProjectsAndReports)
{
    // The texts are compared exactly: for a missing report, mode 0 puts one space before the name,
    // modes 1 and 2 put two.
    struct {
        const char* name;
        int object = 7;
        int report = 1;
        int mode = 0;
        QString want;
    } cases[] = {
        {.name = "project missing", .object = 8, .want = u"Not Found "_s},
        {.name = "project missing, mode 2", .object = 8, .mode = 2, .want = u"Not Found "_s},
        {.name = "report missing, mode 0", .report = 9, .want = u"Not found ZU_T_7_9"_s},
        {.name = "report missing, mode 1", .report = 9, .mode = 1, .want = u"Not found  ZU_T_7_9"_s},
        {.name = "report missing, mode 2", .report = 9, .mode = 2, .want = u"Not found  ZU_T_7_9"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = Service_Messages();
        Print_Rep_Qry(&rows, QString(), QString(), u"T"_s, c.object, c.report, c.mode, 1, QString());
        QString want = u"Msg in Service Mode:"_s + c.want;
        // The path lies in the temp folder and is known only at run time, so it is appended here
        // for the cases of object 8, which has no project file.
        if (c.object == 8) want += Rep_Path(u"Prj_T_8.RAV"_s);
        EXPECT_EQ(Service_Messages().mid(before.size()), QStringList{want});
    }
    EXPECT_TRUE(Fake().Jobs.empty());
    // A missing project or report is told as a message. The error log is kept for projects that
    // exist but cannot be used.
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(ReportRuns, AProjectOfAnotherSystemGivesItsOneErrorLine)
{
    // The file exists but does not hold a project in the expected format, so the run ends with an
    // error line, not with the "Not Found" message.
    Write_Project(u"Prj_T_7.RAV"_s, "RAVE PROJECT \x01\x02 binary");
    Run(0);
    EXPECT_TRUE(Fake().Jobs.empty());
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_TRUE(Errors()[0].contains(u"Report ZU_T_7_1 of "_s + Rep_Path(u"Prj_T_7.RAV"_s)));
    EXPECT_TRUE(Errors()[0].contains(u"not a report project of this system: "_s + Rep_Path(u"Prj_T_7.RAV"_s)));
    // A run that fails while loading must give its connections back too, or the next run would
    // find the names taken.
    EXPECT_TRUE(Rep_Connection_Names().isEmpty());
}

// A project at fault fails its run whole: nothing printed or written, one error line naming the
// report, the project and the fault. A valid project, also through a link within the folder,
// still prints.
TEST_F(ReportRuns, AProjectAtFaultFailsTheRunWithOneLineNamingTheFault)
{
    const QByteArray title = "Title:{Param.ZU_DESCRIPTION}";
    // Cuts the project before its first band and closes the open elements again, so that the XML
    // stays well formed and the missing band is the one fault.
    const QByteArray no_bands = Project_7.left(Project_7.indexOf("  <Band")) + " </Report>\n</ReportProject>\n";
    ASSERT_TRUE(QDir().mkpath(env.Path(u"elsewhere"_s)));
    ASSERT_TRUE(QDir().mkpath(env.Path(u"rep/sub"_s)));
    // Both link targets hold the same valid project, so where the link leads is the only
    // difference between the case that fails and the one that prints.
    env.Write_File(u"elsewhere/Prj_T_7.RAV"_s, Project_7);
    env.Write_File(u"rep/sub/Prj_T_7.RAV"_s, Project_7);
    const struct {
        const char* name;
        QByteArray xml = Project_7;   // the project file's text
        qint64 size = 0;              // above 0: the file is grown to this size (sparse)
        QString link;                 // the project file is a link to this file instead
        QString fault;                // empty: the report prints
    } cases[] = {
        {.name = "a DOCTYPE declaring an entity",
         .xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE ReportProject [<!ENTITY x \"boom\">]>\n"
                + QByteArray(Project_7).replace(title, "&x;"),
         .fault = u"Prj_T_7.RAV line 2: a DOCTYPE is not allowed"_s},
        {.name = "an entity XML does not define", .xml = QByteArray(Project_7).replace(title, "Title:&x;"),
         .fault = u"Prj_T_7.RAV line 6: unknown entity \"&x;\""_s},
        {.name = "an element inside a text", .xml = QByteArray(Project_7).replace("H {H.N}", "H <b>{H.N}</b>"),
         .fault = u"Prj_T_7.RAV line 7: <b> inside <Text>"_s},
        {.name = "a text over its limit",
         .xml = QByteArray(Project_7).replace(title, QByteArray(Max_Text_Chars + 1, 'x')),
         .fault = u"Prj_T_7.RAV line 6: the text of <Text> longer than 10000 characters"_s},
        {.name = "a file over its limit", .size = 100 * Max_Project_Bytes,
         .fault = u"Prj_T_7.RAV: larger than 1048576 bytes"_s},
        {.name = "a report without a band", .xml = no_bands,
         .fault = u"Prj_T_7.RAV line 2: report \"ZU_T_7_1\" has no band"_s},
        {.name = "a link out of the report folder", .link = env.Path(u"elsewhere/Prj_T_7.RAV"_s),
         .fault = u"Prj_T_7.RAV: leads outside the report folder, to "_s
                  + QFileInfo(env.Path(u"elsewhere/Prj_T_7.RAV"_s)).canonicalFilePath()},
        {.name = "a valid project"},
        {.name = "a link within the report folder", .link = env.Path(u"rep/sub/Prj_T_7.RAV"_s)},
    };
    const QString project = Rep_Path(u"Prj_T_7.RAV"_s);
    const QString pdf = env.Path(u"out/t.pdf"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left a link here. Writing without removing it would go through
        // to the link's target, and making a new link fails while the name exists.
        QFile::remove(project);
        if (c.link.isEmpty()) Write_Project(u"Prj_T_7.RAV"_s, c.xml);
        else ASSERT_TRUE(QFile::link(c.link, project));
        // Grown after writing, so the file still starts with a valid project and its size alone is
        // at fault: 100 times the limit of 1048576 bytes.
        if (c.size > 0) ASSERT_TRUE(QFile(project).resize(c.size));
        Fake().Jobs.clear();
        // Without this, the PDF of an earlier valid case would still be there and hide whether
        // this run wrote one.
        QFile::remove(pdf);
        const qsizetype before = Errors().size();

        // Two runs, one to the printer and one to a PDF file, so a faulty project adds two error
        // lines, one for each run.
        Run(0);
        Run(0, pdf);

        const QStringList errors = Errors().mid(before);
        if (c.fault.isEmpty()) {
            ASSERT_EQ(Fake().Jobs.size(), 1u);
            EXPECT_EQ(Page_Texts(Fake().Jobs[0].Pages), Printed_7);
            EXPECT_TRUE(QFile::exists(pdf));
            EXPECT_EQ(errors, QStringList());
            continue;
        }
        EXPECT_TRUE(Fake().Jobs.empty());
        EXPECT_FALSE(QFile::exists(pdf));
        ASSERT_EQ(errors.size(), 2) << "one line a run";
        // Comparing the end of the line, from the report name through the fault to the code, also
        // rules out further text after the fault.
        for (const QString& line : errors)
            EXPECT_TRUE(line.endsWith(u"->Report ZU_T_7_1 of "_s + project + u": "_s + c.fault + u" Code : 0"_s))
                << line.toStdString();
    }
}

// A printer that went away after the run checked it.
class TVanishing_Printer_Backend : public TFake_Printer_Backend {
public:
    // Overrides the print alone, so the run still finds HP1 among the fake's printers and fails
    // only once it hands over the pages.
    void Print(const TReport_Pages&, const QString& printer, int) override
    {
        throw EDrxError(u"Printer not found "_s + printer);
    }
};

TEST_F(ReportRuns, AnExceptionInsideARunIsLoggedAndTheConnectionsFreed)
{
    // A plain file at the place where the output path needs a folder makes creating
    // "blocker/out.pdf" fail.
    env.Write_File(u"blocker"_s, "a file, not a folder");
    struct {
        const char* name;
        QString output;
        bool vanishing_printer = false;
    } cases[] = {
        {.name = "an output folder that cannot be made", .output = env.Path(u"blocker/out.pdf"_s)},
        {.name = "a printer gone before the print", .output = u"HP1"_s, .vanishing_printer = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TPrinter_Backend> previous;
        // Set_Printer_Backend hands back the backend it replaces. The test keeps it alive
        // meanwhile and puts it back at the end of the case.
        if (c.vanishing_printer) previous = Set_Printer_Backend(std::make_unique<TVanishing_Printer_Backend>());
        const qsizetype before = Errors().size();

        Run(0, c.output);

        const QStringList errors = Errors().mid(before);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(u"Report ZU_T_7_1 of "_s + Rep_Path(u"Prj_T_7.RAV"_s)));
        EXPECT_TRUE(Rep_Connection_Names().isEmpty());
        // Asks whichever backend is installed now. The printer chosen for the run has to be
        // deselected even when the print throws.
        EXPECT_EQ(Printer_Backend().Current_Printer(), u"P0"_s);
        if (previous) Set_Printer_Backend(std::move(previous));
    }
}

// The ticket printing counts a print only when its run returned: while failures raise, every
// fault of a run raises its text instead of a message or a log line.
TEST_F(ReportRuns, WhileFailuresRaiseEachFaultOfARunRaisesItsText)
{
    // Again a file in a folder's place, for the case whose output cannot be written.
    env.Write_File(u"blocker"_s, "a file, not a folder");
    struct {
        const char* name;
        int object = 7;
        int report = 1;
        QString output = {};
        bool no_printer = false;
        bool refusing = false;
        QString want = {};  // empty: the run prints
    } cases[] = {
        {.name = "project missing", .object = 8, .want = u"Not Found "_s + Rep_Path(u"Prj_T_8.RAV"_s)},
        {.name = "report missing", .report = 9, .want = u"Not found ZU_T_7_9"_s},
        {.name = "a printer not found, no other in its place", .output = u"ZZ"_s,
         .want = u"printing on ZZ: no such printer"_s},
        {.name = "no printer at all", .no_printer = true, .want = u"no printer to print the report on"_s},
        {.name = "the PDF pseudo-printer", .output = Pdf_Printer_Name, .want = u"asks for a file name"_s},
        {.name = "a job refused", .output = u"HP1"_s, .refusing = true, .want = u"HP1 refuses the job"_s},
        {.name = "a file not written", .output = env.Path(u"blocker/out.pdf"_s), .want = env.Path(u"blocker"_s)},
        {.name = "printed", .output = u"HP1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Jobs.clear();
        Fake().Current = c.no_printer ? QString() : u"P0"_s;
        // The hook is replaced for each case and refers to that case's row, which outlives the
        // loop. The last row does not refuse, so the hook left in place lets the run after the
        // loop print.
        Fake().Refuse = [&c](const TFake_Printer_Backend::TJob& job) {
            if (c.refusing) throw EDrxError(job.Printer + u" refuses the job"_s);
        };
        const QStringList messages = Service_Messages();
        const qsizetype errors = Errors().size();

        // Stays empty when nothing was thrown, which tells a run that returned from one that
        // raised an empty text.
        std::optional<QString> raised;
        try {
            // Lives just for this one call and ends with the try block, also when the run throws,
            // so the checks below and the next case start without it.
            TReport_Failures_Raise raising;
            Print_Rep_Qry(&rows, QString(), QString(), u"T"_s, c.object, c.report, 0, 1, c.output);
        } catch (const EDrxError& e) {
            raised = e.Message();
        }

        if (c.want.isEmpty()) {
            EXPECT_FALSE(raised) << raised.value_or(QString()).toStdString();
            EXPECT_EQ(Job_Printers(), QStringList{u"HP1"_s});
        } else {
            ASSERT_TRUE(raised);
            EXPECT_TRUE(raised->contains(c.want)) << raised->toStdString();
            EXPECT_TRUE(Fake().Jobs.empty());
        }
        // The raised text takes the place of both the message and the error line, so neither log
        // may have grown.
        EXPECT_EQ(Service_Messages(), messages);
        EXPECT_EQ(Errors().size(), errors);
        EXPECT_TRUE(Rep_Connection_Names().isEmpty());
        // The earlier printer is selected again even when an exception leaves the run. The case
        // that starts without a current printer has none to return to.
        if (!c.no_printer) EXPECT_EQ(Fake().Current, u"P0"_s);
    }
    // Without the scope the run tells and goes on as before.
    Fake().Jobs.clear();
    // The same unknown printer raised inside the scope. Here the run reports it and prints on the
    // current printer instead.
    Run(0, u"ZZ"_s);
    EXPECT_EQ(Job_Printers(), QStringList{u"P0"_s});
}

TEST_F(ReportRuns, ModesAboveThreeRunNothing)
{
    Run(4);
    // A printer name turns mode 1 into a direct print but does nothing for a mode above 3, and HP1
    // is not even selected.
    Run(7, u"HP1"_s);
    EXPECT_TRUE(Fake().Jobs.empty());
    EXPECT_TRUE(Service_Messages().isEmpty());
    EXPECT_EQ(Fake().Current, u"P0"_s);
}

TEST_F(ReportRuns, FileOutputsByName)
{
    // Each row on a page of its own.
    Write_Project(u"Prj_T_7.RAV"_s, QByteArray(Project_7).replace(R"(view="H" height="5")", R"(view="H" height="200")"));
    // The later extension decides: ".txt.pdf" gives a PDF under the full name and no text file
    // beside it.
    Run(0, env.Path(u"out/a.txt.pdf"_s), 3);
    // The file name settles the output, so mode 1 writes the file directly instead of going to the
    // setup dialog.
    Run(1, env.Path(u"out/a.dat"_s), 3);
    Run(0, env.Path(u"out/a.TXT"_s));
    Run(0, env.Path(u"out/a.htm"_s));
    EXPECT_TRUE(Fake().Jobs.empty());
    // A PDF file starts with these characters, so this tells real PDF output from text stored
    // under that name.
    EXPECT_TRUE(env.Read_File(u"out/a.txt.pdf"_s).startsWith("%PDF"));
    EXPECT_FALSE(QFile::exists(env.Path(u"out/a.txt"_s)));
    const QByteArray dat = env.Read_File(u"out/a.dat"_s), txt = env.Read_File(u"out/a.TXT"_s);
    EXPECT_TRUE(dat.contains("H 2 two"));
    EXPECT_FALSE(dat.contains('\f'));
    // The two rows are on separate pages, so the page break has to fall between them. The .dat
    // file holds the same pages without one.
    const qsizetype feed = txt.indexOf('\f');
    EXPECT_GT(feed, txt.indexOf("H 1 one"));
    EXPECT_LT(feed, txt.indexOf("H 2 two"));
    EXPECT_TRUE(env.Read_File(u"out/a.htm"_s).contains("H 1 one"));
    EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(ReportRuns, TheRangeDescriptionOfTheSqlTextIsTheParameter)
{
    // This text is not what the open query ran. The run takes the description from its comment,
    // and the leading space after "O_" stays, hence "Title: Plant 3".
    Run(0, QString(), 1, u"select * from T_ROWS /*O_ Plant 3 <<Date 01/01>>_O*/"_s);
    ASSERT_EQ(Fake().Jobs.size(), 1u);
    EXPECT_EQ(Page_Texts(Fake().Jobs[0].Pages).value(0), u"Title: Plant 3 Date 01/01"_s);
}

TEST_F(ReportRuns, MasterAndDetailAreConnectionsOneAndTwo)
{
    TDRXQVQuery detail;
    detail.SQL.SetText(u"select N from T_ROWS where N = 2 /*O_not this_O*/"_s);
    detail.Open();
    // Without a separate SQL text the description comes from the master's own statement. "A,B"
    // splits into ZU_DESCRIPTION1 = A and ZU_DESCRIPTION = B, and the project shows only the
    // latter, so the title reads "Title:B". The comment in the detail query is ignored.
    rows.SQL.SetText(u"select N, NAME from T_ROWS where N = 1 /*O_A,B_O*/"_s);
    rows.Open();
    Print_Rep_Master_Detail(&rows, &detail, QString(), u"T"_s, 7, 1, 0, 1, QString());
    ASSERT_EQ(Fake().Jobs.size(), 1u);
    EXPECT_EQ(Page_Texts(Fake().Jobs[0].Pages), QStringList({u"Title:B"_s, u"H 1 one"_s, u"L 2"_s}));
}

TEST_F(ReportRuns, AConnectionNameLeftBehindIsFreedAndTheRunGoesOn)
{
    TDRXQVQuery stale;
    // Creating a name that exists raises, so the run has to free this one first. Were the stale
    // query kept instead, the H rows would be missing from the page.
    Create_Rep_Connection(u"RPQueryConnection1"_s, &stale);
    Run(0);
    ASSERT_EQ(Fake().Jobs.size(), 1u);
    EXPECT_EQ(Page_Texts(Fake().Jobs[0].Pages), Printed_7);
    EXPECT_TRUE(Rep_Connection_Names().isEmpty());
}

// Without a dialog to ask, a run that would open it prints on the printer it would preselect.
TEST_F(ReportRuns, TheServicePrintsWhereTheSetupDialogWouldPreselect)
{
    // A one-letter output such as "a" is not taken as a printer: mode 1 stays and the report
    // printer is used. The PDF request would preselect a printer that needs a file name, and with
    // nobody to ask, the run fails.
    struct {
        const char* name;
        int mode = 1;
        const char* output = "";
        const char* report_printer_name = "";
        bool pdf_request = false;
        bool service = true;
        QStringList want_printers;
        const char* want_log;
        const char* want_error = "";
    } cases[] = {
        {.name = "mode 1 without a name: the report printer", .report_printer_name = "HP2",
         .want_printers = {u"HP2"_s}, .want_log = "Report ZU_T_7_1 printed on HP2 without its setup dialog"},
        {.name = "mode 1 with a one-letter name", .output = "a", .report_printer_name = "HP1",
         .want_printers = {u"HP1"_s}, .want_log = "Report ZU_T_7_1 printed on HP1 without its setup dialog"},
        {.name = "mode 2 without a report printer: the current one", .mode = 2, .want_printers = {u"P0"_s},
         .want_log = "Report ZU_T_7_1 printed on P0 without its setup dialog"},
        {.name = "a desktop without a dialog installed", .report_printer_name = "HP1", .service = false,
         .want_printers = {u"HP1"_s}, .want_log = "Report ZU_T_7_1 printed on HP1 without its setup dialog"},
        {.name = "the PDF request cannot ask for a file name", .report_printer_name = "HP1", .pdf_request = true,
         .want_printers = {}, .want_log = nullptr,
         .want_error = "Report ZU_T_7_1 not printed: the printer Microsoft Print to PDF asks for a file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Jobs.clear();
        Report_Printer_Name = QString::fromUtf8(c.report_printer_name);
        Print_To_Pdf_Request = c.pdf_request;
        // The desktop case clears both flags. It prints the same way because the fixture installs
        // no dialog.
        In_Service_Mode = Run_As_Service = c.service;
        const qsizetype before = Log().size(), errors_before = Errors().size();

        Run(c.mode, QString::fromUtf8(c.output), 2);
        // The fixture does not reset this flag, so it is cleared before any check can leave the
        // test.
        Run_As_Service = false;

        EXPECT_EQ(Job_Printers(), c.want_printers);
        if (!Fake().Jobs.empty()) {
            EXPECT_EQ(Fake().Jobs[0].Copies, 2);
        }
        // A null want_log stands for a run that adds no line to the general log.
        EXPECT_EQ(Log().mid(before), c.want_log ? QStringList{QString::fromUtf8(c.want_log)} : QStringList());
        const QStringList errors = Errors().mid(errors_before);
        if (*c.want_error) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.want_error))) << errors[0].toStdString();
        } else {
            EXPECT_EQ(errors, QStringList());
        }
        // The request holds for one run and is used up even when that run fails. Otherwise the
        // next report would go to the PDF printer as well.
        EXPECT_FALSE(Print_To_Pdf_Request);
    }
}

// A setup dialog that answers as told and records what it was shown.
class TScripted_Report_Ui : public TReport_Ui {
public:
    // The defaults describe a user who confirms a print of one copy, so a case names just what
    // differs.
    struct TScript {
        bool ok = true;
        TReport_Destination destination = TReport_Destination::Printer;
        QString printer = {};
        int copies = 1;
        QString file = {};
    };
    // The lists are held by reference and by pointer and must outlive each run that shows the
    // dialog. The connections list is optional.
    TScripted_Report_Ui(TScript script, QStringList& shown, QStringList* connections = nullptr)
        : script_(std::move(script)), shown_(shown), connections_(connections)
    {
    }

    bool Setup_Dialog(TReport_Setup& setup) override
    {
        // Recorded before the answers overwrite the setup, so the line shows what the run offered.
        // A setup without pages counts as 0.
        shown_ << u"setup %1 copies %2 pages %3"_s.arg(setup.Report_Name).arg(setup.Copies).arg(
                      setup.Pages ? setup.Pages->Pages.size() : 0);
        // The run frees its connections when it ends, so the names can be read only while the
        // dialog is open.
        if (connections_) *connections_ = Rep_Connection_Names();
        // The answers are written on Cancel too, so the Cancel case, which names HP1, proves that
        // the run ignores them.
        setup.Destination = script_.destination;
        setup.Printer = script_.printer;
        setup.Copies = script_.copies;
        setup.File_Name = script_.file;
        return script_.ok;
    }
    void Preview(const TReport_Pages& pages, const QString& report_name) override
    {
        shown_ << u"preview "_s + report_name + u": "_s + Page_Texts(pages).join(u'|');
    }

private:
    TScript script_;
    QStringList& shown_;
    QStringList* connections_;
};

TEST_F(ReportRuns, TheSetupDialogChoosesTheDestination)
{
    using TScript = TScripted_Report_Ui::TScript;
    // The PDF printer and the File destination both end in a file. The first gives a PDF, the
    // second goes by the extension, here .txt.
    struct {
        const char* name;
        TScript script;
        QStringList want_printers = {};
        const char* want_file = "";  // written, under the temp folder
        bool want_preview = false;
    } cases[] = {
        {.name = "Cancel prints nothing", .script = {.ok = false, .printer = u"HP1"_s}},
        {.name = "a printer with its copies", .script = {.printer = u"HP1"_s, .copies = 4},
         .want_printers = {u"HP1"_s}},
        {.name = "the PDF printer writes the file it asked for",
         .script = {.printer = Pdf_Printer_Name, .file = u"d/pdf printer.pdf"_s}, .want_file = "d/pdf printer.pdf"},
        {.name = "a text file by its extension",
         .script = {.destination = TReport_Destination::File, .file = u"d/rows.txt"_s}, .want_file = "d/rows.txt"},
        {.name = "preview", .script = {.destination = TReport_Destination::Preview}, .want_preview = true},
    };
    In_Service_Mode = false;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Jobs.clear();
        QStringList shown;
        // The cases hold relative names because the temp folder is known only now, which is why
        // the loop variable is not const.
        if (!c.script.file.isEmpty()) c.script.file = env.Path(c.script.file);
        Set_Report_Ui(std::make_unique<TScripted_Report_Ui>(c.script, shown));

        Run(2, QString(), 2);

        // The dialog has to appear exactly once, with the two copies passed to the run and the
        // page already laid out.
        QStringList want_shown{u"setup ZU_T_7_1 copies 2 pages 1"_s};
        if (c.want_preview) want_shown << u"preview ZU_T_7_1: "_s + Printed_7.join(u'|');
        EXPECT_EQ(shown, want_shown);
        EXPECT_EQ(Job_Printers(), c.want_printers);
        if (!Fake().Jobs.empty()) {
            // The number from the dialog replaces the one passed in: 4 copies are printed although
            // the run was started with 2.
            EXPECT_EQ(Fake().Jobs[0].Copies, c.script.copies);
        }
        if (*c.want_file) {
            const QByteArray written = env.Read_File(QString::fromUtf8(c.want_file));
            EXPECT_TRUE(c.script.destination == TReport_Destination::File ? written.contains("H 1 one")
                                                                           : written.startsWith("%PDF"));
        }
    }
    EXPECT_TRUE(Errors().isEmpty());
}

// The desktop logs its messages once initialised (In_Service_Mode) and still has someone to ask;
// only the service process never shows the dialog.
TEST_F(ReportRuns, OnlyTheServiceProcessPrintsWithoutTheSetupDialog)
{
    // The report printer is HP1 and the dialog answers HP2, so the printer of the job tells who
    // decided. In_Service_Mode is set in both cases, which shows that Run_As_Service makes the
    // difference.
    struct {
        const char* name;
        bool run_as_service;
        QStringList want_shown, want_printers;
        qsizetype want_log_lines;
    } cases[] = {
        {.name = "the desktop after its initialisation", .run_as_service = false,
         .want_shown = {u"setup ZU_T_7_1 copies 1 pages 1"_s}, .want_printers = {u"HP2"_s}, .want_log_lines = 0},
        {.name = "the service", .run_as_service = true, .want_shown = {}, .want_printers = {u"HP1"_s},
         .want_log_lines = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Jobs.clear();
        Report_Printer_Name = u"HP1"_s;
        In_Service_Mode = true;
        Run_As_Service = c.run_as_service;
        QStringList shown;
        Set_Report_Ui(std::make_unique<TScripted_Report_Ui>(TScripted_Report_Ui::TScript{.printer = u"HP2"_s}, shown));
        // The general log keeps the lines of the earlier case, so only the increase is compared.
        const qsizetype before = Log().filter(u"without its setup dialog"_s).size();

        Run(1);

        Run_As_Service = false;
        EXPECT_EQ(shown, c.want_shown);
        EXPECT_EQ(Job_Printers(), c.want_printers);
        EXPECT_EQ(Log().filter(u"without its setup dialog"_s).size() - before, c.want_log_lines);
    }
}

TEST_F(ReportRuns, ThreeQueriesBindOnlyTheOnesWithAStatementAndNoDescription)
{
    In_Service_Mode = false;
    rows.SQL.SetText(u"select N, NAME from T_ROWS order by N /*O_not passed_O*/"_s);
    rows.Open();
    TDRXQVQuery second, third;
    second.SQL.SetText(u"selec"_s);  // five characters: not bound
    // This query has a statement and is bound, under its own number 3. The skipped second query
    // does not move it up to 2.
    third.SQL.SetText(u"select N from T_ROWS where N = 2 /*O_x_O*/"_s);
    third.Open();
    QStringList shown, connections;
    Set_Report_Ui(std::make_unique<TScripted_Report_Ui>(
        TScripted_Report_Ui::TScript{.destination = TReport_Destination::Preview}, shown, &connections));

    Print_Rep_3_Qry(&rows, &second, &third, QString(), u"T"_s, 7, 1, 2, 1, QString());

    // The names come from inside the dialog. RPQueryConnection2 is absent, so the L band prints
    // nothing and the preview equals a run over one query.
    EXPECT_EQ(connections, QStringList({u"RPQueryConnection1"_s, u"RPQueryConnection3"_s}));
    // The first line recorded is the setup dialog, the second the preview. The title is empty
    // after its colon although the first query carries an O_ comment.
    EXPECT_EQ(shown.value(1), u"preview ZU_T_7_1: "_s + Printed_7.join(u'|'));
    EXPECT_TRUE(Rep_Connection_Names().isEmpty());
    EXPECT_TRUE(Errors().isEmpty());
}

// A port that answers Yes and counts the questions.
class TYes_Port : public TUi_Port {
public:
    // Keeps a reference to the caller's list, which must exist for as long as questions can be
    // asked.
    explicit TYes_Port(QStringList& asked) : asked_(asked) {}
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList&) override { return false; }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    TUi_Answer Confirm(const QString& question, TUi_Buttons, TUi_Icon) override
    {
        asked_ << question;
        return TUi_Answer::Yes;
    }
    bool Show_Window(const QString&) override { return false; }
    void Show_Message(const QString&) override {}

private:
    QStringList& asked_;
};

TEST_F(ReportRuns, DesignInTheServiceSavesNothing)
{
    Debug_Mode = 0;
    const QByteArray before = env.Read_File(u"rep/Prj_T_7.RAV"_s);
    // Designs the report that exists. The call after it asks for report 9, which does not, and so
    // goes on with the default report ZU_DEF_REP.
    Run(3, QString(), 1);
    Print_Rep_Qry(&rows, QString(), QString(), u"T"_s, 7, 9, 3, 1, QString());
    // Compares the bytes of the file, so even a save that left the meaning unchanged would be
    // noticed.
    EXPECT_EQ(env.Read_File(u"rep/Prj_T_7.RAV"_s), before);
    EXPECT_EQ(Service_Messages(),
              QStringList({u"Msg in Service Mode:Before Design report ZU_T_7_1"_s,
                           u"Msg in Service Mode:After Designing Save Your Report as ZU_T_7_9"_s,
                           u"Msg in Service Mode:Before Design report ZU_DEF_REP"_s}));
    // One such line for each of the two design runs.
    EXPECT_EQ(Log().filter(u"Service UI: "_s).size(), 2);
    EXPECT_TRUE(Fake().Jobs.empty());
}

TEST_F(ReportRuns, DesignOfAMissingReportSavesTheDefaultReportAndOpensTheProject)
{
    In_Service_Mode = false;
    QStringList asked, opened, shown;
    Set_Ui_Port(std::make_unique<TYes_Port>(asked));
    // The comma operator appends the path first and then returns true.
    Set_Open_Path_Hook([&](const QString& path) { return opened << path, true; });
    Set_Message_Box_Hook([&](const QString& text) { shown << text; });

    Print_Rep_Qry(&rows, QString(), QString(), u"T"_s, 7, 9, 3, 1, QString());
    // The port and the hook refer to the local lists, so they are removed before the checks, some
    // of which can leave the test early.
    Set_Ui_Port(nullptr);
    Set_Open_Path_Hook({});

    EXPECT_EQ(shown, QStringList({u"After Designing Save Your Report as ZU_T_7_9"_s}));
    EXPECT_EQ(asked, QStringList({u" Save ? "_s}));
    EXPECT_EQ(opened, QStringList({Rep_Path(u"Prj_T_7.RAV"_s)}));
    // Read back from disk, which proves the default report was saved and not just built in memory.
    // The report that was there before has to survive the save.
    const TReport_Project saved = Load_Report_Project(Rep_Path(u"Prj_T_7.RAV"_s));
    ASSERT_NE(saved.Find_Report(u"ZU_T_7_1"_s), nullptr);
    // Found in lower case although the report is named ZU_DEF_REP, so the lookup ignores case.
    const TReport_Def* def = saved.Find_Report(u"zu_def_rep"_s);
    ASSERT_NE(def, nullptr);
    // Texts outside a page header are collected as detail, so a text in an unexpected band would
    // show up as a difference.
    QStringList header, detail;
    for (const TReport_Band& band : def->Bands)
        for (const TReport_Element& e : band.Elements)
            if (const auto* t = std::get_if<TReport_Text>(&e))
                (band.Kind == TBand_Kind::PageHeader ? header : detail) << t->Text;
    // The default report is made from the fields of the query: each field name becomes a heading
    // and a placeholder of view V1, so N gives "N" and "{V1.N}".
    EXPECT_EQ(header, QStringList({u"N"_s, u"NAME"_s}));
    EXPECT_EQ(detail, QStringList({u"{V1.N}"_s, u"{V1.NAME}"_s}));
    EXPECT_EQ(def->Views.at(0).Connection, u"RPQueryConnection1"_s);
}

TEST_F(ReportRuns, DesignOfAMissingProjectCopiesTheDefaultProject)
{
    Debug_Mode = 0;
    Write_Project(u"Default.RAV"_s, Project_7);
    // The spaces around the file name are trimmed before it is looked up in the report folder.
    Put_INI(u"GENERAL"_s, u"REP_DEFAULT_PROJECT"_s, u" Default.RAV "_s);
    const QString path = Rep_Path(u"Prj_T_12.RAV"_s), source = Rep_Path(u"Default.RAV"_s);

    // The report name is given here, so it is not built from the object number. That way the
    // copied project contains the report, and the design opens it directly.
    Print_Rep_Qry(&rows, QString(), u"ZU_T_7_1"_s, u"T"_s, 12, 1, 3, 1, QString());
    Put_INI(u"GENERAL"_s, u"REP_DEFAULT_PROJECT"_s, u"Nothing.RAV"_s);
    // The default project does not exist this time. The copy fails, and the run goes on to design
    // the default report.
    Print_Rep_Qry(&rows, QString(), u"ZU_T_7_1"_s, u"T"_s, 13, 1, 3, 1, QString());

    EXPECT_EQ(env.Read_File(u"rep/Prj_T_12.RAV"_s), Project_7);
    const QString p13 = Rep_Path(u"Prj_T_13.RAV"_s);
    // The first four messages belong to object 12 and end with the design of the copied report.
    // The other five belong to object 13, where "Fail" is followed by the hint to save under the
    // wanted name.
    EXPECT_EQ(Service_Messages(),
              QStringList({u"Msg in Service Mode:Not Found  "_s + path,
                           u"Msg in Service Mode:"_s + path + u"  -> "_s + source, u"Msg in Service Mode:success"_s,
                           u"Msg in Service Mode:Before Design report ZU_T_7_1"_s,
                           u"Msg in Service Mode:Not Found  "_s + p13,
                           u"Msg in Service Mode:"_s + p13 + u"  -> "_s + Rep_Path(u"Nothing.RAV"_s),
                           u"Msg in Service Mode:Fail"_s,
                           u"Msg in Service Mode:After Designing Save Your Report as ZU_T_7_1"_s,
                           u"Msg in Service Mode:Before Design report ZU_DEF_REP"_s}));
    // A copy that fails is told as a message and adds no error line.
    EXPECT_TRUE(Errors().isEmpty());
}

}  // namespace
