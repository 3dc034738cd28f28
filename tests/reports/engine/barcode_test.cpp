/*
 * Checks the bar code encoder by drawing symbols on a page and reading them back, and by looking
 * at the symbol's bars and texts directly. The way is the same as in a report: name to type, type
 * and value to symbol, symbol fitted into a box in millimetres, page rendered to pixels.
 */
#include "reports/engine/barcode.h"

#include "reports/output/report_outputs.h"

#include "tests/reports/engine/barcode_decoder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr double Dpi = 300;
constexpr double Margin = 5;  // mm

// A page with the symbol fitted into a box, drawn at 300 dpi through the page painter.
QImage Page_With(const TBarcode_Symbol& symbol, const QRectF& box)
{
    TReport_Pages pages;
    pages.Format.Size = QSizeF(120, 60);
    pages.Format.Margins = QMarginsF(Margin, Margin, Margin, Margin);
    // The box is measured from the margins and not from the paper's edge, so a pixel position has
    // to add Margin first.
    pages.Pages.push_back({.Items = {TPage_Barcode{.Box = box, .Symbol = Fit_Barcode(symbol, box)}}});
    return Render_Report_Page(pages, 0, Dpi);
}

TEST(Barcode, SymbolsDrawnOnAPageDecodeToTheirValueWithTheLibrarysCheckDigits)
{
    struct TCase {
        const char* type;
        QString value;
        ZXing::BarcodeFormat format;
        QString want;
    };
    // The EAN and UPC values are given without their last digit, and the decoder must return it:
    // 590123412345 comes back with a 7 added. EAN13 and EAN8 are the same type, so the length of
    // the value decides between them.
    const TCase cases[] = {
        {.type = "Code128", .value = u"15001"_s, .format = ZXing::BarcodeFormat::Code128, .want = u"15001"_s},
        {.type = "Code39", .value = u"ABC-123"_s, .format = ZXing::BarcodeFormat::Code39, .want = u"ABC-123"_s},
        {.type = "EAN13", .value = u"590123412345"_s, .format = ZXing::BarcodeFormat::EAN13, .want = u"5901234123457"_s},
        {.type = "EAN8", .value = u"9638507"_s, .format = ZXing::BarcodeFormat::EAN8, .want = u"96385074"_s},
        {.type = "UPCA", .value = u"03600029145"_s, .format = ZXing::BarcodeFormat::UPCA, .want = u"036000291452"_s},
        {.type = "I2of5", .value = u"123456"_s, .format = ZXing::BarcodeFormat::ITF, .want = u"123456"_s},
    };
    for (const TCase& c : cases) {
        const auto type = Barcode_Type_Of(QLatin1String(c.type));
        // Stops the test here, since the optional is dereferenced below.
        ASSERT_TRUE(type) << c.type;
        QString error;
        const TBarcode_Symbol symbol = Encode_Barcode(*type, c.value, true, &error);
        ASSERT_FALSE(symbol.Empty()) << c.type << " " << error.toStdString();
        EXPECT_EQ(Decode_Barcode(Page_With(symbol, QRectF(10, 10, 70, 25)), c.format), c.want) << c.type;
    }
}

TEST(Barcode, PostNetOfFiveDigitsIsThirtyTwoBarsOnThePage)
{
    const TBarcode_Symbol symbol = Encode_Barcode(TBarcode_Type::PostNet, u"12345"_s, true);
    // Five digits and a check digit make six groups of five bars, and a frame bar at each end
    // brings them to 6 x 5 + 2 = 32.
    ASSERT_EQ(symbol.Bars.size(), 32u);

    // all bars stand on the base line: a row just above it crosses each once
    const QRectF box(10, 10, 60, 6);
    const QImage page = Page_With(symbol, box);
    // 0.3 mm above the foot of the bars, low enough to meet the short ones too: (5 + 16 - 0.3) x
    // 300 / 25.4 is pixel row 244.
    const int y = qRound((Margin + box.bottom() - 0.3) * Dpi / 25.4);
    int runs = 0;
    bool in_bar = false;
    for (int x = 0; x < page.width(); ++x) {
        const bool black = qGray(page.pixel(x, y)) < 128;
        // Counts only the step from white to black, so a bar several pixels wide counts once.
        if (black && !in_bar) ++runs;
        in_bar = black;
    }
    EXPECT_EQ(runs, 32);
}

TEST(Barcode, ARefusedValueGivesAnEmptySymbolAndTheReason)
{
    QString error;
    const TBarcode_Symbol symbol = Encode_Barcode(TBarcode_Type::EAN, u"12AB"_s, true, &error);
    EXPECT_TRUE(symbol.Empty());
    EXPECT_TRUE(symbol.Texts.empty());
    EXPECT_TRUE(error.contains(u"Invalid character"_s)) << error.toStdString();
    // Fitting an empty symbol must be harmless, as a caller may pass a refused value straight on.
    EXPECT_TRUE(Fit_Barcode(symbol, QRectF(0, 0, 50, 20)).Empty());
}

TEST(Barcode, TheHumanReadableTextIsThereOnlyWhenAskedFor)
{
    const auto with_text = Encode_Barcode(TBarcode_Type::Code128, u"15001"_s, true);
    ASSERT_EQ(with_text.Texts.size(), 1u);
    EXPECT_EQ(with_text.Texts[0].Text, u"15001"_s);
    EXPECT_TRUE(Encode_Barcode(TBarcode_Type::Code128, u"15001"_s, false).Texts.empty());
}

TEST(Barcode, AFittedSymbolFillsItsBox)
{
    const QRectF box(20, 30, 50, 15);
    const TBarcode_Symbol fitted =
        Fit_Barcode(Encode_Barcode(TBarcode_Type::Code128, u"15001"_s, true), box);

    // Starts as a null rectangle, which a union ignores, so the origin does not stretch the
    // result.
    QRectF bars;
    for (const QRectF& bar : fitted.Bars) bars |= bar;
    EXPECT_NEAR(bars.left(), box.left(), 1e-3);
    EXPECT_NEAR(bars.right(), box.right(), 1e-3);
    EXPECT_NEAR(bars.top(), box.top(), 1e-3);
    EXPECT_LT(bars.bottom(), box.bottom());  // the text stands below the bars
    ASSERT_EQ(fitted.Texts.size(), 1u);
    EXPECT_NEAR(fitted.Texts[0].Base.x(), box.center().x(), 1e-3);
    EXPECT_GT(fitted.Texts[0].Base.y(), bars.bottom());
    EXPECT_LE(fitted.Texts[0].Base.y(), box.bottom() + 1e-3);
    EXPECT_EQ(fitted.Size, box.size());
}

TEST(Barcode, TypesAreKnownByNameWithoutRegardToCase)
{
    struct TCase {
        QString name;
        std::optional<TBarcode_Type> want;
    };
    // Both EAN names give the same type. An unknown name gives no type instead of a default one.
    const TCase cases[] = {
        {.name = u"code128"_s, .want = TBarcode_Type::Code128},
        {.name = u"CODE39"_s, .want = TBarcode_Type::Code39},
        {.name = u"EAN13"_s, .want = TBarcode_Type::EAN},
        {.name = u"ean8"_s, .want = TBarcode_Type::EAN},
        {.name = u"UpcA"_s, .want = TBarcode_Type::UPCA},
        {.name = u"I2OF5"_s, .want = TBarcode_Type::I2of5},
        {.name = u"postnet"_s, .want = TBarcode_Type::PostNet},
        {.name = u"QRCode"_s, .want = std::nullopt},
        {.name = QString(), .want = std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(Barcode_Type_Of(c.name), c.want) << c.name.toStdString();
}

}  // namespace
