#include "reports/output/report_outputs.h"

#include "tests/reports/output/report_pages_fixture.h"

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
        pages.Pages.push_back({.Items = {Page_Text(u"AB"_s, QRectF(25, 8, 10, 4))}});
        pages.Pages.push_back({.Items = {Page_Text(u"א"_s, QRectF(0, 0, 10, 4))}});
        return pages;
    }

    QTemporaryDir dir_;
};

TEST_F(TextOutput, TxtPlacesTextsInTheirCellsWithAFormFeedBeforeEachNextPage)
{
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
        {.name = "beyond the last column",
         .texts = {Page_Text(u"ABCD"_s, QRectF(195, 0, 20, 4))},
         .want = QByteArray(78, ' ') + "AB"},
    };
    for (const TCase& c : cases) {
        TReport_Pages pages;
        pages.Format = Grid_Format();
        TReport_Page page;
        for (const TPage_Text& text : c.texts) page.Items.push_back(text);
        pages.Pages.push_back(page);
        EXPECT_EQ(Written(pages, true), c.want + "\r\n") << c.name;
    }
}

TEST_F(TextOutput, LinesOfATextFillTheRowsOfItsBox)
{
    TReport_Pages pages;
    pages.Format = Grid_Format();
    pages.Pages.push_back({.Items = {Page_Text(u"one\ntwo\nthree"_s, QRectF(0, 0, 20, 8))}});
    EXPECT_EQ(Written(pages, true), "one\r\ntwo\r\n");
}

}  // namespace
