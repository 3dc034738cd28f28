/*
 * Paints laid out report pages with QPainter, on an image or on a paged device such as a printer
 * or a PDF. Paint_Report_Page is the common core: it makes a TPage_Painter for the page, which
 * converts millimetres to device pixels and draws the items in stored order. Render_Report_Page
 * prepares an image for it, and Paint_Report_Pages repeats it over all pages and passes. Margins
 * are added by TPage_Painter itself, so Report_Page_Layout gives the device a layout without any.
 */
#include "reports/output/page_painter.h"

#include "reports/output/report_outputs.h"

#include "foundation/util/drx_error.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr double Mm_Per_Inch = 25.4;
constexpr double Points_Per_Inch = 72;

// Draws page items in device pixels: mm from the printable area's corner times the resolution.
class TPage_Painter {
public:
    // At 300 dpi on a device reporting 96, pt_scale_ is 3.125: a 10 pt font is set as 31.25 pt and
    // comes out 41.7 pixels high, as 10 pt should at 300 dpi. origin_ uses px_per_mm_, so that
    // field must stay declared before it.
    TPage_Painter(QPainter& painter, const TPage_Format& format, double dpi)
        : painter_(painter), px_per_mm_(dpi / Mm_Per_Inch),
          // fonts take their pixel size from the device's own resolution
          pt_scale_(dpi / std::max(1, painter.device()->logicalDpiY())),
          // the corner is added to each position: a painter transform makes every text cost more
          origin_(format.Margins.left() * px_per_mm_, format.Margins.top() * px_per_mm_)
    {
        // Paired with the restore in the destructor, so pen, brush, font and text direction do not
        // leak to the caller or the next page.
        painter_.save();
        painter_.setPen(Qt::black);
        painter_.setBrush(Qt::NoBrush);
    }
    ~TPage_Painter() { painter_.restore(); }
    TPage_Painter(const TPage_Painter&) = delete;
    TPage_Painter& operator=(const TPage_Painter&) = delete;

    void operator()(const TPage_Text& text)
    {
        if (text.Text.isEmpty()) return;
        Use_Font(text.Font.Family, text.Font.Size_Pt, text.Font.Bold);
        // The direction affects only the order of the text; AlignAbsolute in the flags keeps left
        // at the left even for right-to-left text.
        painter_.setLayoutDirection(text.Rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // drawText clips at the box unless told not to
        int flags = Qt::AlignTop | Qt::AlignAbsolute | Horizontal_Flag(text.Align);
        if (text.Wrap) flags |= Qt::TextWordWrap | Qt::TextDontClip;
        painter_.drawText(Device_Rect(text.Box), flags, text.Text);
    }

    void operator()(const TPage_Line& line)
    {
        painter_.setPen(Pen(line.Width));
        painter_.drawLine(Device_Point(line.From), Device_Point(line.To));
    }

    void operator()(const TPage_Rect& rect)
    {
        painter_.setPen(Pen(rect.Width));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(Device_Rect(rect.Box));
    }

    void operator()(const TPage_Image& image)
    {
        if (image.Image.isNull()) return;
        // Confines smooth scaling to this image. The font is the same after the restore, so the
        // font remembered by Use_Font stays valid.
        painter_.save();
        painter_.setRenderHint(QPainter::SmoothPixmapTransform);
        painter_.drawImage(Device_Rect(image.Box), image.Image);
        painter_.restore();
    }

    void operator()(const TPage_Barcode& barcode)
    {
        // Filled without a pen, whose width would make the bars thicker and the gaps narrower.
        for (const QRectF& bar : barcode.Symbol.Bars)
            painter_.fillRect(Device_Rect(bar), Qt::black);
        if (barcode.Symbol.Texts.empty()) return;
        // An earlier right-to-left text may have left its direction in the painter.
        painter_.setLayoutDirection(Qt::LeftToRight);
        const TPage_Font font;
        for (const auto& text : barcode.Symbol.Texts) {
            // The height is in mm and fonts take points: 2.54 mm gives 7.2 pt.
            Use_Font(font.Family, text.Height * Points_Per_Inch / Mm_Per_Inch, false);
            // Measured for the painter's own device, as the text is centred on its base point by
            // half this width.
            const double width = QFontMetricsF(painter_.font(), painter_.device())
                                     .horizontalAdvance(text.Text);
            const QPointF base = Device_Point(text.Base);
            painter_.drawText(QPointF(base.x() - width / 2, base.y()), text.Text);
        }
    }

private:
    static int Horizontal_Flag(TText_Align align)
    {
        switch (align) {
        case TText_Align::Center: return Qt::AlignHCenter;
        case TText_Align::Right: return Qt::AlignRight;
        case TText_Align::Left: break;
        }
        return Qt::AlignLeft;
    }

    QPointF Device_Point(const QPointF& mm) const { return origin_ + mm * px_per_mm_; }
    QRectF Device_Rect(const QRectF& mm) const
    {
        return {origin_.x() + mm.x() * px_per_mm_, origin_.y() + mm.y() * px_per_mm_, mm.width() * px_per_mm_,
                mm.height() * px_per_mm_};
    }

    // Negative widths count as 0. Square caps reach half a width past the ends, so lines meeting
    // at a corner leave no notch.
    QPen Pen(double width_mm) const
    {
        // width 0: the device's thinnest line
        return QPen(Qt::black, std::max(0.0, width_mm) * px_per_mm_, Qt::SolidLine,
                    Qt::SquareCap, Qt::MiterJoin);
    }

    void Use_Font(const QString& family, double size_pt, bool bold)
    {
        const double device_pt = size_pt * pt_scale_;
        // Setting a font is costly and neighbouring texts often share one, so an unchanged font is
        // skipped. This holds only while all font changes in this class go through here.
        if (font_set_ && family == family_ && device_pt == size_ && bold == bold_) return;
        QFont font(family);
        // Qt refuses point sizes of zero or less. The size remembered below is the one before this
        // limit, so that the comparison above still matches.
        font.setPointSizeF(std::max(device_pt, 0.1));
        font.setBold(bold);
        painter_.setFont(font);
        font_set_ = true;
        family_ = family;
        size_ = device_pt;
        bold_ = bold;
    }

    QPainter& painter_;
    double px_per_mm_;
    double pt_scale_;
    QPointF origin_;  // the printable area's corner, device pixels
    bool font_set_ = false;
    QString family_;
    double size_ = 0;
    bool bold_ = false;
};

}  // namespace

void Paint_Report_Page(QPainter& painter, const TReport_Pages& pages, int page_index, double dpi)
{
    // The index counts from 0 but the message from 1: index 3 in a report of three pages is
    // reported as page 4.
    if (page_index < 0 || page_index >= int(pages.Pages.size()))
        throw EDrxError(u"no page %1 in a report of %2 pages"_s.arg(page_index + 1)
                            .arg(pages.Pages.size()));
    // A new object for each page, since its destructor restores the old font and the remembered
    // one would no longer be true.
    TPage_Painter page_painter(painter, pages.Format, dpi);
    for (const TPage_Item& item : pages.Pages[page_index].Items) std::visit(page_painter, item);
}

QImage Render_Report_Page(const TReport_Pages& pages, int page_index, double dpi)
{
    const double px_per_mm = dpi / Mm_Per_Inch;
    // At 100 dpi a page of 210 x 297 mm becomes 827 x 1169 pixels. At least one pixel each way is
    // kept, because an image of size zero is null and cannot be painted on.
    QImage image(std::max(1, qRound(pages.Format.Size.width() * px_per_mm)),
                 std::max(1, qRound(pages.Format.Size.height() * px_per_mm)),
                 QImage::Format_RGB32);
    // Tells the image its resolution, so that its logical dpi agrees with dpi and the font scale
    // stays close to 1.
    const int dots_per_meter = qRound(px_per_mm * 1000);
    image.setDotsPerMeterX(dots_per_meter);
    image.setDotsPerMeterY(dots_per_meter);
    // A new QImage has undefined pixels, and the items paint no background.
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint_Report_Page(painter, pages, page_index, dpi);
    return image;
}

QPageLayout Report_Page_Layout(const TPage_Format& format, QPageSize::SizeMatchPolicy match)
{
    const QSizeF size = format.Size;
    const bool landscape = size.width() > size.height();
    // QPageSize describes the upright sheet and the orientation turns it: 297 x 210 mm is passed
    // as 210 x 297 with Landscape. Passing the wide size together with Landscape would turn it
    // twice.
    const QPageSize page_size(landscape ? size.transposed() : size, QPageSize::Millimeter,
                              QString(), match);
    QPageLayout layout(page_size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Full page mode puts the painter's origin at the sheet's corner, from which TPage_Painter
    // counts the margins.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

// Passes repeat the whole report, so copies come out collated: three pages in two passes give 1 2
// 3 1 2 3. On failure it returns false with the reason in error, and pages painted before may
// already be out.
bool Paint_Report_Pages(QPagedPaintDevice& device, const TReport_Pages& pages, int passes,
                        QString& error)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        error = u"the device cannot be painted"_s;
        return false;
    }
    const double dpi = device.logicalDpiY();
    bool first = true;
    // Zero or negative passes still print the report once.
    for (int pass = 0; pass < std::max(1, passes); ++pass) {
        for (int i = 0; i < int(pages.Pages.size()); ++i) {
            // begin() has already started the first page, so a new one is asked for only before
            // the later ones: six pages need five calls.
            if (!first && !device.newPage()) {
                error = u"no new page"_s;
                painter.end();
                return false;
            }
            first = false;
            Paint_Report_Page(painter, pages, i, dpi);
        }
    }
    // Ending the painter completes the output, so a failure here means the result is not usable
    // even though every page was painted.
    if (!painter.end()) {
        error = u"the output was not finished"_s;
        return false;
    }
    return true;
}
