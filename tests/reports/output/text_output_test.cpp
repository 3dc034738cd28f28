/*
 * Writes report pages as plain text and compares the bytes. Texts placed in millimetres land in a
 * grid of character cells, and the tests fix how position, alignment, width and overlap turn into
 * columns and rows. The same pages go out with form feeds (TXT) or without (DAT). A last test
 * sends text, HTML and PDF output to a full disk, where each must raise and leave no file.
 */
#include "reports/output/report_outputs.h"

#include "foundation/util/code_page.h"
#include "foundation/util/drx_error.h"

#include "tests/reports/output/report_pages_fixture.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A printable area of 200 x 264 mm in 80 x 66 cells: a cell is 2.5 mm wide and 4 mm high.
TPage_Format Grid_Format()
{
    TPage_Format format;
    format.Size = QSizeF(220, 284);
    format.Margins = QMarginsF(10, 10, 10, 10);
    format.Text_Columns = 80;
    format.Text_Rows = 66;
    return format;
}

class TextOutput : public ::testing::Test {
protected:
    QByteArray Written(const TReport_Pages& pages, bool form_feeds)
    {
        const QString path = dir_.filePath(form_feeds ? u"r.TXT"_s : u"r.DAT"_s);
        Write_Report_Text(pages, path, form_feeds);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    TReport_Pages Two_Pages() const
    {
        TReport_Pages pages;
        pages.Format = Grid_Format();
        // 25 mm / 2.5 = column 10 and 8 mm / 4 = row 2, counted from zero: two empty lines, then
        // ten blanks before AB.
        pages.Pages.push_back({.Items = {Page_Text(u"AB"_s, QRectF(25, 8, 10, 4))}});
        pages.Pages.push_back({.Items = {Page_Text(u"א"_s, QRectF(0, 0, 10, 4))}});
        return pages;
    }

    QTemporaryDir dir_;
};

TEST_F(TextOutput, TxtPlacesTextsInTheirCellsWithAFormFeedBeforeEachNextPage)
{
    // A page ends after its last row with text and is not filled up to 66 rows. The form feed
    // stands between pages, not before the first or after the last, and the Hebrew letter goes out
    // as a single byte.
    const QByteArray want = "\r\n"
                            "\r\n"
                            "          AB\r\n"
                            "\f"
                            "\xE0\r\n";
    EXPECT_EQ(Written(Two_Pages(), true), want);
}

TEST_F(TextOutput, DatIsTheSameWithoutTheFormFeed)
{
    EXPECT_EQ(Written(Two_Pages(), false), "\r\n\r\n          AB\r\n\xE0\r\n");
}

TEST_F(TextOutput, TextsAreAlignedInTheirColumnsCutAtTheirWidthLaterOnesOnTop)
{
    struct TCase {
        const char* name;
        std::vector<TPage_Text> texts;
        QByteArray want;  // the first line
    };
    // Each box is first turned into cells. Centre: 2.5 mm is column 1 and 10 mm are 4 columns, so
    // XY leaves 2 free, one goes in front, and it starts at column 2. Overwriting: B replaces one
    // cell of AAAA at column 1, and the unused second column of its box does not blank the A
    // below. Last column: 195 mm is column 78, so just cells 78 and 79 of the 80 remain for ABCD.
    const TCase cases[] = {
        {.name = "right in 4 columns",
         .texts = {Page_Text(u"XY"_s, QRectF(0, 0, 10, 4), TText_Align::Right)},
         .want = "  XY"},
        {.name = "centre in 4 columns",
         .texts = {Page_Text(u"XY"_s, QRectF(2.5, 0, 10, 4), TText_Align::Center)},
         .want = "  XY"},
        {.name = "cut at 2 columns",
         .texts = {Page_Text(u"ABCDEF"_s, QRectF(5, 0, 5, 4))},
         .want = "  AB"},
        {.name = "the later text overwrites",
         .texts = {Page_Text(u"AAAA"_s, QRectF(0, 0, 10, 4)), Page_Text(u"B"_s, QRectF(2.5, 0, 5, 4))},
         .want = "ABAA"},
        {.name = "a character outside the code page's plane takes one cell",
         .texts = {Page_Text(u"\U0001F600b"_s, QRectF(0, 0, 10, 4)), Page_Text(u"X"_s, QRectF(5, 0, 2.5, 4))},
         .want = Encode_Ansi(QString(QChar::ReplacementCharacter)) + "bX"},
        {.name = "beyond the last column",
         .texts = {Page_Text(u"ABCD"_s, QRectF(195, 0, 20, 4))},
         .want = QByteArray(78, ' ') + "AB"},
    };
    for (const TCase& c : cases) {
        TReport_Pages pages;
        pages.Format = Grid_Format();
        TReport_Page page;
        // The order of the items decides which text wins where two share a cell. The character
        // made of two UTF-16 units also fills one cell: b follows at column 1 and X, at 5 mm, at
        // column 2.
        for (const TPage_Text& text : c.texts) page.Items.push_back(text);
        pages.Pages.push_back(page);
        EXPECT_EQ(Written(pages, true), c.want + "\r\n") << c.name;
    }
}

TEST_F(TextOutput, LinesOfATextFillTheRowsOfItsBox)
{
    TReport_Pages pages;
    pages.Format = Grid_Format();
    // The box is 8 mm high, which makes 2 rows of 4 mm, so the third line is dropped and does not
    // run on below the box.
    pages.Pages.push_back({.Items = {Page_Text(u"one\ntwo\nthree"_s, QRectF(0, 0, 20, 8))}});
    EXPECT_EQ(Written(pages, true), "one\r\ntwo\r\n");
}

// Every file output, small or large, on a disk without room.
TEST_F(TextOutput, AFileOutputOntoAFullDiskRaisesAndLeavesNoFile)
{
    const QString folder = dir_.filePath(u"full"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder has to exist before the small file system is mounted over it, and the object must
    // stay alive through all the cases to keep it there.
    const TFull_Disk disk(folder);
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    const TReport_Pages pages = Two_Pages();
    struct TCase {
        const char* name;
        // Lambdas that capture nothing convert to this pointer, which gives the outputs one
        // signature although the text writer takes an extra flag.
        void (*write)(const TReport_Pages&, const QString&);
    };
    const TCase cases[] = {
        {.name = "r.TXT", .write = [](const TReport_Pages& p, const QString& f) { Write_Report_Text(p, f, true); }},
        {.name = "r.DAT", .write = [](const TReport_Pages& p, const QString& f) { Write_Report_Text(p, f, false); }},
        {.name = "r.HTM", .write = [](const TReport_Pages& p, const QString& f) { Write_Report_Html(p, f); }},
        {.name = "r.pdf", .write = [](const TReport_Pages& p, const QString& f) { Write_Report_Pdf(p, f); }},
    };
    for (const TCase& c : cases) {
        EXPECT_THROW(c.write(pages, QDir(folder).filePath(QString::fromLatin1(c.name))), EDrxError) << c.name;
        // The file that fills the disk is the one entry allowed. Hidden files are listed as well,
        // so a temporary file with a leading dot would be noticed.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QString::fromLatin1(TFull_Disk::Filler_Name)}) << c.name;
    }
}

}  // namespace
