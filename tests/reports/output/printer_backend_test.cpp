#include "reports/output/printer_backend.h"
#include "reports/output/qt_printer_backend.h"

#include "foundation/util/drx_error.h"
#include "tests/reports/output/pdf_reader.h"
#include "tests/reports/output/report_pages_fixture.h"
#include "tests/support/fake_printer_backend.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(QtPrinter, CopiesThePrinterCannotMakeArePaintedAgain)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"copies.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_FALSE(printer.supportsMultipleCopies());

    Print_Report_On_Printer(printer, Report_Of_Texts({u"one"_s, u"two"_s}), 2);

    const auto pages = Read_Pdf(pdf);
    ASSERT_EQ(pages.size(), 4u);
    const char* want[] = {"one", "two", "one", "two"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pages[i].Text.contains(QLatin1String(want[i]))) << i;
    EXPECT_NEAR(Points_To_Mm(pages[0].Size.width()), 210, 0.5);
}

TEST(QtPrinter, ThePdfPseudoPrinterIsSelectableButPrintsOnlyThroughTheDialog)
{
    const auto backend = Make_Qt_Printer_Backend();
    EXPECT_TRUE(backend->Printer_Exists(Pdf_Printer_Name));
    ASSERT_TRUE(backend->Select_Printer(Pdf_Printer_Name));
    EXPECT_EQ(backend->Current_Printer(), Pdf_Printer_Name);
    EXPECT_THROW(backend->Print(Report_Of_Texts({u"x"_s}), QString(), 1), EDrxError);
}

TEST(QtPrinter, AnUnknownQueueIsNeitherSelectedNorPrintedOn)
{
    const auto backend = Make_Qt_Printer_Backend();
    const QString before = backend->Current_Printer();
    const QString unknown = u"no such queue 4711"_s;

    EXPECT_FALSE(backend->Printer_Exists(unknown));
    EXPECT_FALSE(backend->Select_Printer(unknown));
    EXPECT_EQ(backend->Current_Printer(), before);
    EXPECT_THROW(backend->Print(Report_Of_Texts({u"x"_s}), unknown, 1), EDrxError);
}

TEST(PrinterBackend, AnInstalledBackendServesUntilTheQtOneIsBack)
{
    {
        TFake_Printer_Scope fake;
        EXPECT_EQ(&Printer_Backend(), &fake.Fake());
        Printer_Backend().Print(Report_Of_Texts({u"x"_s}), u"HP1"_s, 3);
        ASSERT_EQ(fake.Fake().Jobs.size(), 1u);
        EXPECT_EQ(fake.Fake().Jobs[0].Printer, u"HP1"_s);
        EXPECT_EQ(fake.Fake().Jobs[0].Copies, 3);
    }
    EXPECT_EQ(dynamic_cast<TFake_Printer_Backend*>(&Printer_Backend()), nullptr);
    EXPECT_TRUE(Printer_Backend().Printer_Exists(Pdf_Printer_Name));
}

}  // namespace
