/*
 * Checks the rules behind the report setup dialog without showing one. A presenter takes a
 * destination and a printer, Accept obtains a file name through the function it is given when one
 * is needed, and Fill hands the outcome to a TReport_Setup. Fill therefore comes after Accept, and
 * the file name is checked there.
 */
#include "reports/rules/report_setup_dialog_rules.h"

#include "reports/output/printer_backend.h"
#include "reports/runs/report_runs.h"
#include "tests/support/fake_printer_backend.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

TEST(ReportSetupPresenter, AsksForAFileOnlyForFileOutputAndThePdfPrinter)
{
    TFake_Printer_Scope printers;
    const struct {
        TReport_Destination destination;
        QString printer;
        bool want_self, want_asks;
    } cases[] = {
        {.destination = TReport_Destination::Preview, .printer = u"HP1"_s, .want_self = false, .want_asks = false},
        {.destination = TReport_Destination::Printer, .printer = u"HP1"_s, .want_self = false, .want_asks = false},
        {.destination = TReport_Destination::Printer, .printer = Pdf_Printer_Name, .want_self = true, .want_asks = true},
        {.destination = TReport_Destination::Preview, .printer = Pdf_Printer_Name, .want_self = true, .want_asks = false},
        {.destination = TReport_Destination::File, .printer = u"HP1"_s, .want_self = false, .want_asks = true},
    };
    for (const auto& c : cases) {
        TReport_Setup_Presenter presenter({});
        presenter.Set_Destination(c.destination);
        presenter.Set_Printer(c.printer);
        EXPECT_EQ(presenter.Confirms_Itself(), c.want_self) << c.printer.toStdString();
        EXPECT_EQ(presenter.Asks_File_Name(), c.want_asks) << c.printer.toStdString();
        // Counts the questions: a case that needs a file must ask exactly once, and the others
        // must be accepted without asking.
        int asked = 0;
        EXPECT_TRUE(presenter.Accept([&asked](const QString&) {
            ++asked;
            return u"out.txt"_s;
        }));
        EXPECT_EQ(asked, c.want_asks ? 1 : 0);
        TReport_Setup setup;
        presenter.Fill(setup);
        EXPECT_EQ(setup.File_Name, c.want_asks ? u"out.txt"_s : QString());
    }
}

TEST(ReportSetupPresenter, ANameWithoutExtensionBecomesAPdfAndNoNameIsNoAnswer)
{
    TFake_Printer_Scope printers;
    TReport_Setup no_copies;
    // Zero copies is an invalid start value that the presenter raises to 1.
    no_copies.Copies = 0;
    TReport_Setup_Presenter presenter(no_copies);
    EXPECT_EQ(presenter.Copies(), 1);
    presenter.Set_Destination(TReport_Destination::File);
    TReport_Setup setup;
    // The answer is trimmed before the extension is added, so " out/daily " becomes
    // "out/daily.pdf".
    EXPECT_TRUE(presenter.Accept([](const QString&) { return u" out/daily "_s; }));
    presenter.Fill(setup);
    EXPECT_EQ(setup.File_Name, u"out/daily.pdf"_s);
    // An empty answer makes Accept fail. The same setup is filled again to show that the earlier
    // name is cleared, not kept.
    EXPECT_FALSE(presenter.Accept([](const QString&) { return QString(); }));
    presenter.Fill(setup);
    EXPECT_TRUE(setup.File_Name.isEmpty());
}

}  // namespace
