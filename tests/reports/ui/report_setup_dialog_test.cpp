/*
 * Checks the print setup dialog, the preview and one whole desktop run against fake printers.
 * Run_Setup queues an action, starts the blocking dialog and lets the action work on it from the
 * dialog's event loop; the result comes back in the TReport_Setup passed in. The question for a
 * file name is replaced by a function that records the filter and returns a prepared answer. The
 * printer name, the PDF request and that question are shared state, so the fixture sets them
 * before each test and clears them afterwards.
 */
#include "reports/ui/report_setup_dialog.h"

#include "reports/output/printer_backend.h"
#include "reports/runs/report_runs.h"
#include "reports/ui/desktop_report_ui.h"
#include "tests/reports/runs/report_run_fixture.h"
#include "tests/support/fake_printer_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::StringLiterals;

// A dialog still open after a while is cancelled, so a fault cannot hang the test.
class TModal_Guard {
public:
    // Has to be created before the blocking call, since the dialog's event loop is what lets the
    // timer fire. After 10 seconds the dialog is rejected and the test goes on with a recorded
    // failure; if the scope ends earlier, the timer dies with it.
    TModal_Guard()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            ADD_FAILURE() << "the dialog did not close";
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        timer_.start(10000);
    }

private:
    QTimer timer_;
};

class ReportSetupDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        Report_Printer_Name = u"HP1"_s;
        Print_To_Pdf_Request = false;
        // answer_ is read when the question is asked, so a test can change it for each case. An
        // empty answer stands for a user who gave no file name.
        Set_Report_File_Question([this](const QString& filter) {
            filters_ << filter;
            return answer_;
        });
    }
    void TearDown() override
    {
        // The installed function refers to this fixture and must not stay behind when the fixture
        // is destroyed.
        Set_Report_File_Question(nullptr);
        Report_Printer_Name.clear();
        Print_To_Pdf_Request = false;
    }

    // Runs the desktop's setup dialog; act (if any) works on the shown dialog.
    bool Run_Setup(TReport_Setup& setup, std::function<void(TRPSetupForm&)> act = {})
    {
        if (act)
            QTimer::singleShot(0, [act] {
                if (auto* form = qobject_cast<TRPSetupForm*>(QApplication::activeModalWidget())) act(*form);
            });
        TModal_Guard guard;
        return TDesktop_Report_Ui().Setup_Dialog(setup);
    }

    template <typename T>
    static T* Child(QWidget& form, const QString& name)
    {
        auto* w = form.findChild<T*>(name);
        // The check is a non-fatal one because a fatal assertion cannot be used in a function that
        // returns a value; the name in the message tells which child is missing.
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    TFake_Printer_Scope printers_;
    QString answer_;
    QStringList filters_;
    // Report_Setup is static and so does not depend on the fixture's other members, which are
    // still being built here. Tests that run the dialog work on a copy and leave setup_ as it was.
    TReport_Setup setup_ = Report_Setup();

    static TReport_Setup Report_Setup()
    {
        TReport_Setup setup;
        setup.Report_Name = u"ZU_T_1201_0"_s;
        setup.Copies = 2;
        return setup;
    }
};

TEST_F(ReportSetupDialog, HidesThePageRangeAndDisablesTheSelectionAndTheFileName)
{
    TRPSetupForm form(setup_);
    form.show();
    // Children of a window not yet shown count as invisible, so without this wait the checks for
    // hidden fields would pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const QString& name : {u"Page_From_Label"_s, u"Page_From_Edit"_s, u"Page_To_Label"_s, u"Page_To_Edit"_s})
        EXPECT_FALSE(Child<QWidget>(form, name)->isVisible()) << name.toStdString();
    for (const QString& name : {u"Selection_Label"_s, u"Selection_Edit"_s, u"File_Name_Edit"_s, u"File_Browse_Button"_s}) {
        QWidget* w = Child<QWidget>(form, name);
        // These fields stay in sight but cannot be used, unlike the page range above, which is
        // hidden altogether.
        EXPECT_TRUE(w->isVisible() && !w->isEnabled()) << name.toStdString();
    }
    for (const QString& name : {u"Report_Name_Label"_s, u"Printer_Combo"_s, u"Copies_Edit"_s, u"Dest_Preview"_s,
                                u"Dest_Printer"_s, u"Dest_File"_s, u"OK_Button"_s, u"Cancel_Button"_s})
        EXPECT_TRUE(Child<QWidget>(form, name)->isVisible()) << name.toStdString();
    EXPECT_TRUE(Child<QLabel>(form, u"Report_Name_Label"_s)->text().endsWith(u"ZU_T_1201_0"_s));
    EXPECT_TRUE(Child<QAbstractButton>(form, u"Dest_Printer"_s)->isChecked());
    EXPECT_EQ(Child<QSpinBox>(form, u"Copies_Edit"_s)->value(), 2);
    // Nothing is cut off: every text has the room it asks for.
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // Only visible labels and buttons are measured, against the size hint that Qt works out
        // from their text and font.
        if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) continue;
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
    }
    // QV_WINDOW_PNG names a file for a picture of the dialog (scripts/screenshot.sh report_setup).
    if (const QString png = qEnvironmentVariable("QV_WINDOW_PNG"); !png.isEmpty()) form.grab().save(png);
}

TEST_F(ReportSetupDialog, PreselectsThePdfPrinterOnRequestElseTheReportPrinter)
{
    // A PDF request wins over the report's printer. Otherwise the name is matched without regard
    // to case, so "hp2" selects HP2, and an unknown or empty name falls back to P0.
    const struct {
        bool pdf_request;
        QString report_printer, want;
    } cases[] = {
        {.pdf_request = true, .report_printer = u"HP1"_s, .want = Pdf_Printer_Name},
        {.pdf_request = false, .report_printer = u"HP1"_s, .want = u"HP1"_s},
        {.pdf_request = false, .report_printer = u"hp2"_s, .want = u"HP2"_s},
        {.pdf_request = false, .report_printer = u"GONE"_s, .want = u"P0"_s},
        {.pdf_request = false, .report_printer = {}, .want = u"P0"_s},
    };
    for (const auto& c : cases) {
        Print_To_Pdf_Request = c.pdf_request;
        Report_Printer_Name = c.report_printer;
        TRPSetupForm form(setup_);
        auto* combo = Child<QComboBox>(form, u"Printer_Combo"_s);
        EXPECT_EQ(combo->currentText(), c.want) << c.report_printer.toStdString();
        EXPECT_EQ(combo->count(), 4);
        // The PDF printer comes last, after the three others, so its index is 3.
        EXPECT_EQ(combo->itemText(3), Pdf_Printer_Name);
        // Building the form uses up the request; the next dialog would otherwise choose the PDF
        // printer as well.
        EXPECT_FALSE(Print_To_Pdf_Request);
    }
}

TEST_F(ReportSetupDialog, ConfirmsItselfForThePdfPrinterAndAsksForTheFileName)
{
    // The extension is added only where it is lacking: "daily" becomes "daily.pdf", while
    // "daily.PDF" is kept, as the comparison ignores case. An empty answer makes the dialog return
    // false.
    const struct {
        QString answer;
        bool want_ok;
        QString want_file;
    } cases[] = {
        {.answer = u"/tmp/out/daily"_s, .want_ok = true, .want_file = u"/tmp/out/daily.pdf"_s},
        {.answer = u"/tmp/out/daily.PDF"_s, .want_ok = true, .want_file = u"/tmp/out/daily.PDF"_s},
        {.answer = {}, .want_ok = false, .want_file = {}},
    };
    for (const auto& c : cases) {
        Print_To_Pdf_Request = true;
        answer_ = c.answer;
        filters_.clear();
        TReport_Setup setup = setup_;
        // Starts from Preview to show that the PDF printer changes the destination to Printer.
        setup.Destination = TReport_Destination::Preview;
        // No action is passed, so the dialog has to close by itself; if it stayed open, the guard
        // would end it with a failure.
        EXPECT_EQ(Run_Setup(setup), c.want_ok) << c.answer.toStdString();
        ASSERT_EQ(filters_.size(), 1);
        EXPECT_EQ(filters_[0], u"PDF (*.pdf)"_s);
        // After a refusal only the return value and the single question count; the setup is not
        // looked at.
        if (!c.want_ok) continue;
        EXPECT_EQ(setup.Destination, TReport_Destination::Printer);
        EXPECT_EQ(setup.Printer, Pdf_Printer_Name);
        EXPECT_EQ(setup.File_Name, c.want_file);
        EXPECT_EQ(setup.Copies, 2);
    }
}

TEST_F(ReportSetupDialog, OkReturnsThePrinterAndCopiesChosen)
{
    TReport_Setup setup = setup_;
    EXPECT_TRUE(Run_Setup(setup, [](TRPSetupForm& form) {
        auto* combo = form.findChild<QComboBox*>(u"Printer_Combo"_s);
        combo->setCurrentIndex(combo->findText(u"HP2"_s));
        auto* copies = form.findChild<QSpinBox*>(u"Copies_Edit"_s);
        // The box already holds 2, so its content is selected first and the typed 3 replaces it
        // instead of joining it.
        copies->selectAll();
        QTest::keyClicks(copies, u"3"_s);
        QTest::mouseClick(form.findChild<QAbstractButton*>(u"OK_Button"_s), Qt::LeftButton);
    }));
    EXPECT_EQ(setup.Destination, TReport_Destination::Printer);
    EXPECT_EQ(setup.Printer, u"HP2"_s);
    EXPECT_EQ(setup.Copies, 3);
    EXPECT_TRUE(setup.File_Name.isEmpty());
    // An ordinary printer needs no file, so the question must not have been asked.
    EXPECT_TRUE(filters_.isEmpty());
}

TEST_F(ReportSetupDialog, TheFileDestinationAsksForTheFileOnOk)
{
    answer_ = u"/tmp/out/daily.htm"_s;
    TReport_Setup setup = setup_;
    EXPECT_TRUE(Run_Setup(setup, [](TRPSetupForm& form) {
        // File is chosen before OK is clicked, and the one recorded question shows that the name
        // is asked for once. The name already ends in .htm and comes back unchanged.
        QTest::mouseClick(form.findChild<QAbstractButton*>(u"Dest_File"_s), Qt::LeftButton);
        QTest::mouseClick(form.findChild<QAbstractButton*>(u"OK_Button"_s), Qt::LeftButton);
    }));
    EXPECT_EQ(setup.Destination, TReport_Destination::File);
    EXPECT_EQ(setup.File_Name, u"/tmp/out/daily.htm"_s);
    ASSERT_EQ(filters_.size(), 1);
    EXPECT_TRUE(filters_[0].contains(u"*.htm"_s) && filters_[0].contains(u"*.dat"_s)) << filters_[0].toStdString();
}

TEST_F(ReportSetupDialog, CancelPrintsNothing)
{
    TReport_Setup setup = setup_;
    EXPECT_FALSE(Run_Setup(setup, [](TRPSetupForm& form) {
        QTest::mouseClick(form.findChild<QAbstractButton*>(u"Cancel_Button"_s), Qt::LeftButton);
    }));
    // Cancelling must end the dialog without asking for a file.
    EXPECT_TRUE(filters_.isEmpty());
}

TEST(ReportPreview, ShowsEveryLaidOutPageOnTheReportsPaper)
{
    TReport_Pages pages;
    pages.Format.Size = {210, 99};  // a pre-printed ticket form
    pages.Pages.resize(3);
    // Stays at -1 if no preview is found, which cannot be mistaken for a page count.
    int shown = -1;
    QSizeF paper;
    // Queued before Preview blocks, as in Run_Setup. The action reads the page count and paper
    // while the dialog is alive, then rejects it so that Preview can return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) shown = preview->pageCount();
        paper = dialog->printer()->pageLayout().fullRect(QPageLayout::Millimeter).size();
        dialog->reject();
    });
    {
        TModal_Guard guard;
        TDesktop_Report_Ui().Preview(pages, u"ZU_T_1201_0"_s);
    }
    EXPECT_EQ(shown, 3);
    // The half millimetre allows for rounding between units of length.
    EXPECT_NEAR(paper.width(), 210, 0.5);
    EXPECT_NEAR(paper.height(), 99, 0.5);
}

// A run of the desktop: the report manager's PDF button, then a run that opens the dialog.
class DesktopReportRun : public TReport_Run_Test {};

TEST_F(DesktopReportRun, APdfRequestConfirmsTheDialogAndWritesTheFileAskedFor)
{
    In_Service_Mode = false;
    Install_Report_Ui();
    // The project's file name carries type T and object 7, and its report adds definition 1,
    // matching the arguments given to Print_Rep_Qry below.
    Write_Project(u"Prj_T_7.RAV"_s, R"(<ReportProject version="1">
 <Report name="ZU_T_7_1">
  <DataView name="H" connection="RPQueryConnection1"/>
  <Band kind="Detail" view="H" height="5"><Text w="150" h="5">H {H.NAME}</Text></Band>
 </Report>
</ReportProject>
)");
    Exec_Sql(u"create table T_ROWS (NAME TEXT)"_s);
    Exec_Sql(u"insert into T_ROWS values ('one')"_s);
    TDRXQVQuery rows;
    rows.SQL.SetText(u"select NAME from T_ROWS"_s);
    rows.Open();
    QStringList asked;
    // The function refers to the local list asked, so it is removed again before the test ends.
    Set_Report_File_Question([&](const QString& filter) {
        asked << filter;
        return env.Path(u"out/one"_s);
    });
    Print_To_Pdf_Request = true;
    {
        TModal_Guard guard;
        Print_Rep_Qry(&rows, QString(), QString(), u"T"_s, 7, 1, 2, 1, QString());
    }
    Set_Report_File_Question(nullptr);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(Print_To_Pdf_Request);
    // The PDF goes straight to the file and leaves no job with the fake printers. The answer
    // "out/one" had no extension, so the file is looked for as "out/one.pdf", and its first bytes
    // must be the PDF signature.
    EXPECT_TRUE(Fake().Jobs.empty());
    EXPECT_TRUE(env.Read_File(u"out/one.pdf"_s).startsWith("%PDF"));
}

}  // namespace
