/*
 * Writes reports as PDF files and reads them back through poppler to compare pages, texts and
 * positions. Positions come back in points from the sheet's corner, so the tests turn them into
 * millimetres and add the margins to the place given in the report. Other tests cover the file
 * itself: folders made on the way, an old file replaced, a failed write that leaves nothing
 * behind, and writing from a second thread. Each test works in a temporary folder of its own.
 */
#include "reports/output/report_outputs.h"

#include "foundation/util/drx_error.h"
#include "tests/reports/output/pdf_reader.h"
#include "tests/reports/output/report_pages_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The test framework builds a new fixture object for each test, so tests may reuse a name such as
// r.pdf without meeting each other's files.
class PdfOutput : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(PdfOutput, EachPageOfTheReportIsAPageWithItsText)
{
    const QString pdf = Path(u"r.pdf"_s);
    Write_Report_Pdf(Report_Of_Texts({u"First page"_s, u"Second page"_s}), pdf);

    const auto pages = Read_Pdf(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].Text.contains(u"First page"_s)) << pages[0].Text.toStdString();
    EXPECT_FALSE(pages[0].Text.contains(u"Second"_s));
    EXPECT_TRUE(pages[1].Text.contains(u"Second page"_s)) << pages[1].Text.toStdString();
    EXPECT_NEAR(Points_To_Mm(pages[0].Size.width()), 210, 0.1);
    EXPECT_NEAR(Points_To_Mm(pages[0].Size.height()), 297, 0.1);
}

TEST_F(PdfOutput, TextsStandAtTheirPlaceInsideTheMargins)
{
    // a ticket form of its own size, wider than high
    TReport_Pages pages;
    pages.Format.Size = QSizeF(210, 99);
    pages.Format.Margins = QMarginsF(12, 7, 5, 5);
    pages.Pages.push_back({.Items = {Page_Text(u"Left"_s, QRectF(20, 30, 60, 8))}});
    Write_Report_Pdf(pages, Path(u"form.pdf"_s));

    const auto read = Read_Pdf(Path(u"form.pdf"_s));
    ASSERT_EQ(read.size(), 1u);
    // the PDF keeps page sizes in whole points
    EXPECT_NEAR(Points_To_Mm(read[0].Size.width()), 210, 0.2);
    EXPECT_NEAR(Points_To_Mm(read[0].Size.height()), 99, 0.2);
    ASSERT_EQ(read[0].Boxes.size(), 1u);
    // Margin plus box position: 12 + 20 = 32 mm from the left, and 7 + 30 = 37 mm from the top in
    // the next check.
    EXPECT_NEAR(Points_To_Mm(read[0].Boxes[0].Box.left()), 32, 1);
    EXPECT_NEAR(Points_To_Mm(read[0].Boxes[0].Box.top()), 37, 1);
}

TEST_F(PdfOutput, RightAlignedHebrewEndsAtTheRightEdgeOfItsBox)
{
    TReport_Pages pages;
    const QString hebrew = u"שלום עולם"_s;
    pages.Pages.push_back(
        {.Items = {Page_Text(hebrew, QRectF(20, 30, 100, 8), TText_Align::Right, true)}});
    Write_Report_Pdf(pages, Path(u"he.pdf"_s));

    const auto read = Read_Pdf(Path(u"he.pdf"_s));
    ASSERT_EQ(read.size(), 1u);
    ASSERT_FALSE(read[0].Boxes.empty());
    // The text can come back as several boxes, so the outer edges of all of them are taken. The
    // start values lie beyond any real position, and the first box replaces both.
    double left = 1e9, right = 0;
    for (const auto& box : read[0].Boxes) {
        left = std::min(left, box.Box.left());
        right = std::max(right, box.Box.right());
    }
    // margin 10 + box right 120
    EXPECT_NEAR(Points_To_Mm(right), 130, 1);
    // The box runs from 30 to 130 mm on the sheet. A text set from its left edge would start near
    // 30, so a start beyond 90 shows that the short text was really pushed to the right.
    EXPECT_GT(Points_To_Mm(left), 90);
    EXPECT_TRUE(read[0].Text.contains(u"שלום"_s)) << read[0].Text.toStdString();
}

TEST_F(PdfOutput, MissingFoldersAreCreated)
{
    const QString pdf = Path(u"out/daily/r.pdf"_s);
    Write_Report_Pdf(Report_Of_Texts({u"x"_s}), pdf);
    EXPECT_EQ(Read_Pdf(pdf).size(), 1u);
}

TEST_F(PdfOutput, AFileThatCannotBeWrittenRaisesAndLeavesNothing)
{
    // A plain file stands where the path needs a folder, so the folder cannot be created whatever
    // rights the test runs with.
    QFile blocker(Path(u"plain"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString pdf = Path(u"plain/r.pdf"_s);

    try {
        Write_Report_Pdf(Report_Of_Texts({u"x"_s}), pdf);
        FAIL() << "no error";
    } catch (const EDrxError& e) {
        EXPECT_TRUE(e.Message().contains(pdf)) << e.Message().toStdString();
    }
    // The listing takes in the whole folder, so a partly written file under another name would
    // show up too.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{u"plain"_s});
}

TEST_F(PdfOutput, AnExistingFileIsReplacedWhole)
{
    const QString pdf = Path(u"r.pdf"_s);
    Write_Report_Pdf(Report_Of_Texts({u"old"_s, u"old"_s}), pdf);
    Write_Report_Pdf(Report_Of_Texts({u"new"_s}), pdf);

    const auto pages = Read_Pdf(pdf);
    // The old report had two pages and the new one has one, so a leftover of the old content would
    // show in the count.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].Text.contains(u"new"_s));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{u"r.pdf"_s});
}

TEST_F(PdfOutput, AReportRendersOffTheGuiThread)
{
    const QString pdf = Path(u"thread.pdf"_s);
    const TReport_Pages pages = Report_Of_Texts({u"On a job thread"_s, u"two"_s});
    QString error;
    // An exception that leaves a thread's function ends the whole process, so it is caught inside
    // and carried out as text.
    std::thread job([&] {
        try {
            Write_Report_Pdf(pages, pdf);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    // The join must come before error is read, as the job thread writes to it without a lock.
    job.join();

    EXPECT_EQ(error, QString());
    const auto read = Read_Pdf(pdf);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].Text.contains(u"On a job thread"_s));
}

}  // namespace
