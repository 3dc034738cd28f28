/*
 * Writes hand-built report pages as HTML and compares the markup with the exact strings expected.
 * The first test covers the frame of a page and the escaping of its text, the second the position
 * of each kind of element. Both go through one helper that writes to a temporary file and reads it
 * back, so they see what really reached the disk.
 */
#include "reports/output/report_outputs.h"

#include "tests/reports/output/report_pages_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString Html_Of(const TReport_Pages& pages)
{
    // The folder and the file in it are deleted on return, so the content is handed back and not
    // the path.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"r.htm"_s);
    Write_Report_Html(pages, path);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

TEST(HtmlOutput, EachPageIsOneBlockOfItsSizeWithTextsEscaped)
{
    const QString html = Html_Of(Report_Of_Texts({u"<A&B>"_s, u"two"_s}));

    EXPECT_TRUE(html.contains(u"<meta charset=\"utf-8\">"_s));
    // The pages keep the default format, A4 upright, and two texts give two pages.
    EXPECT_EQ(html.count(u"<div class=\"page\" style=\"width:210mm;height:297mm\">"_s), 2);
    EXPECT_TRUE(html.contains(u"page-break-after:always"_s));
    EXPECT_TRUE(html.contains(u">&lt;A&amp;B&gt;</div>"_s));
    EXPECT_FALSE(html.contains(u"<A&B>"_s));
}

TEST(HtmlOutput, ElementsStandAtTheirPlaceOnThePage)
{
    TReport_Pages pages;
    pages.Format.Margins = QMarginsF(15, 12.5, 10, 10);
    QImage logo(4, 4, QImage::Format_RGB32);
    logo.fill(Qt::red);
    TBarcode_Symbol symbol;
    symbol.Bars = {QRectF(40, 50, 0.5, 10), QRectF(41, 50, 0.5, 10)};
    symbol.Size = QSizeF(2, 10);
    pages.Pages.push_back({.Items = {
        Page_Text(u"שלום"_s, QRectF(20, 30, 60, 8), TText_Align::Right, true),
        TPage_Image{.Box = QRectF(0, 0, 30, 15), .Image = logo},
        TPage_Barcode{.Box = QRectF(40, 50, 2, 10), .Symbol = symbol},
        TPage_Line{.From = QPointF(0, 7), .To = QPointF(190, 7), .Width = 0.3},
    }});
    const QString html = Html_Of(pages);

    // Texts are placed from the sheet's corner, so the margins are added: left 15 + 20 = 35 mm,
    // top 12.5 + 30 = 42.5 mm.
    EXPECT_TRUE(html.contains(
        u"style=\"left:35mm;top:42.5mm;width:60mm;height:8mm;font:10pt 'DejaVu Sans';"
        "text-align:right\" dir=\"rtl\">שלום</div>"_s))
        << html.toStdString();
    EXPECT_TRUE(html.contains(u"<img alt=\"\" style=\"left:15mm;top:12.5mm;width:30mm;height:15mm\" "
                              "src=\"data:image/png;base64,"_s));
    // bar code and line share one layer over the printable area
    EXPECT_EQ(html.count(u"<svg "_s), 1);
    // Inside the svg layer the coordinates stay relative to the printable area: the bar keeps x 40
    // and y 50, with no margin added.
    EXPECT_TRUE(html.contains(u"<rect x=\"40\" y=\"50\" width=\"0.5\" height=\"10\"/>"_s));
    EXPECT_TRUE(html.contains(u"<line x1=\"0\" y1=\"7\" x2=\"190\" y2=\"7\""_s));
}

}  // namespace
