/*
 * Turns laid out report pages into one self-contained HTML document, with styles and images inside
 * it, and writes it to a file. Report_Html makes a block per page and sends the page's items in
 * order through a THtml_Page, which appends markup to the shared output string. Texts and images
 * become positioned elements; lines, boxes and bar codes go into an SVG layer that opens on demand
 * and must be closed before other markup follows.
 */
#include "reports/output/output_file.h"
#include "reports/output/report_outputs.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// Lengths in mm, never by the locale.
QString Mm(double value)
{
    // Three decimals always leave a point, so stripping zeros stops there at the latest: 12.500
    // gives "12.5", and 100.000 gives "100." and then "100".
    QString s = QString::number(value, 'f', 3);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    // A tiny negative such as -0.0001 is rounded to "-0.000" and stripped to "-0".
    return s == u"-0"_s ? u"0"_s : s;
}

QString Box_Style(const QRectF& box)
{
    return u"left:%1mm;top:%2mm;width:%3mm;height:%4mm"_s.arg(Mm(box.left()), Mm(box.top()),
                                                               Mm(box.width()), Mm(box.height()));
}

QString Stroke(double width)
{
    // width 0: the thinnest line the browser draws
    if (width <= 0) return u"stroke=\"#000\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\""_s;
    // The viewBox of the layer makes one unit a millimetre, so the width needs no conversion.
    return u"stroke=\"#000\" stroke-width=\"%1\""_s.arg(Mm(width));
}

// One page block: texts and images as absolutely placed elements, lines, boxes and bar codes
// in SVG layers over the printable area (in mm), all in their stored order.
class THtml_Page {
public:
    // Holds references only: the format, the image map and the output must outlive the object.
    THtml_Page(const TPage_Format& format, QHash<qint64, QString>& image_uris, QString& out)
        : format_(format), image_uris_(image_uris), out_(out)
    {
    }

    void operator()(const TPage_Text& text)
    {
        // Later elements cover earlier ones, so the layer ends here to keep the stored order; a
        // line after this text opens a new layer above it.
        Close_Svg();
        const char* align = text.Align == TText_Align::Right    ? "right"
                            : text.Align == TText_Align::Center ? "center"
                                                                : "left";
        QString family = text.Font.Family;
        // The family stands between single quotes in the style, and a quote inside it would end
        // the name early.
        family.remove(u'\'');
        const QString style = u"%1;font:%2%3pt '%4';text-align:%5"_s.arg(
            Box_Style(On_Page(text.Box)), text.Font.Bold ? u"bold "_s : QString(),
            Mm(text.Font.Size_Pt), family, QLatin1String(align));
        // All values are filled in by one arg call, so a report text containing "%1" is not taken
        // for a placeholder. Style and text are escaped here, once each.
        out_ += u"<div class=\"%1\" style=\"%2\"%3>%4</div>\n"_s.arg(
            text.Wrap ? u"t w"_s : u"t"_s, style.toHtmlEscaped(),
            text.Rtl ? u" dir=\"rtl\""_s : QString(), text.Text.toHtmlEscaped());
    }

    void operator()(const TPage_Image& image)
    {
        // Leaves before Close_Svg, so a missing image does not split the current layer.
        if (image.Image.isNull()) return;
        Close_Svg();
        out_ += u"<img alt=\"\" style=\"%1\" src=\"%2\">\n"_s.arg(Box_Style(On_Page(image.Box)),
                                                               Data_Uri(image.Image));
    }

    void operator()(const TPage_Line& line)
    {
        Open_Svg();
        out_ += u"<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke-linecap=\"square\" %5/>\n"_s
                    .arg(Mm(line.From.x()), Mm(line.From.y()), Mm(line.To.x()), Mm(line.To.y()),
                         Stroke(line.Width));
    }

    void operator()(const TPage_Rect& rect)
    {
        Open_Svg();
        out_ += u"<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" %5/>\n"_s.arg(
            Mm(rect.Box.x()), Mm(rect.Box.y()), Mm(rect.Box.width()), Mm(rect.Box.height()),
            Stroke(rect.Width));
    }

    void operator()(const TPage_Barcode& barcode)
    {
        // An empty symbol neither opens a layer nor leaves an empty group.
        if (barcode.Symbol.Empty()) return;
        Open_Svg();
        // Colour is set once on the group and inherited by the bars and the texts.
        out_ += u"<g fill=\"#000\">"_s;
        for (const QRectF& bar : barcode.Symbol.Bars)
            out_ += u"<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>"_s.arg(
                Mm(bar.x()), Mm(bar.y()), Mm(bar.width()), Mm(bar.height()));
        for (const auto& text : barcode.Symbol.Texts)
            out_ += u"<text x=\"%1\" y=\"%2\" font-size=\"%3\" font-family=\"DejaVu Sans\" "
                    "text-anchor=\"middle\">%4</text>"_s.arg(Mm(text.Base.x()), Mm(text.Base.y()),
                                                             Mm(text.Height),
                                                             text.Text.toHtmlEscaped());
        out_ += u"</g>\n"_s;
    }

    void Close_Svg()
    {
        // Harmless without an open layer, so callers need not check first.
        if (!svg_open_) return;
        out_ += u"</svg>\n"_s;
        svg_open_ = false;
    }

private:
    // Item positions count from the printable area, but elements are placed from the page's edge:
    // with a left margin of 10 mm, a box at 5 mm lands at 15 mm. SVG items skip this, as their
    // layer already starts at the margins.
    QRectF On_Page(const QRectF& box) const
    {
        return box.translated(format_.Margins.left(), format_.Margins.top());
    }

    void Open_Svg()
    {
        // Neighbouring drawings share one layer until a text or an image closes it.
        if (svg_open_) return;
        // Width and viewBox use the same numbers, so one SVG unit is 1 mm: a 210 mm wide page with
        // side margins of 10 mm gets 190 for both.
        const QSizeF area = format_.Printable();
        out_ += u"<svg class=\"g\" style=\"left:%1mm;top:%2mm\" width=\"%3mm\" height=\"%4mm\" "
                "viewBox=\"0 0 %3 %4\">\n"_s.arg(Mm(format_.Margins.left()),
                                                 Mm(format_.Margins.top()), Mm(area.width()),
                                                 Mm(area.height()));
        svg_open_ = true;
    }

    QString Data_Uri(const QImage& image)
    {
        // Copies of a QImage that share their pixels have the same cache key, so a logo repeated
        // on each page is encoded as PNG once, though its text is written at each place.
        auto found = image_uris_.constFind(image.cacheKey());
        if (found != image_uris_.constEnd()) return *found;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString uri = "data:image/png;base64,"_L1 + QString::fromLatin1(png.toBase64());
        image_uris_.insert(image.cacheKey(), uri);
        return uri;
    }

    const TPage_Format& format_;
    QHash<qint64, QString>& image_uris_;
    QString& out_;
    bool svg_open_ = false;
};

QString Report_Html(const TReport_Pages& pages, const QString& title)
{
    QString out = u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                  "<style>\n"
                  "body{margin:0;background:#ccc}\n"
                  ".page{position:relative;overflow:hidden;background:#fff;margin:0 auto 4mm auto;"
                  "page-break-after:always;break-after:page}\n"
                  ".page>*{position:absolute;margin:0}\n"
                  ".t{overflow:hidden;white-space:pre;color:#000}\n"
                  ".t.w{overflow:visible;white-space:pre-wrap}\n"
                  ".g{overflow:visible;pointer-events:none}\n"
                  "@media print{body{background:none}.page{margin:0}}\n"
                  "</style>\n</head>\n<body>\n"_s.arg(title.toHtmlEscaped());
    // Declared outside the loop so that encoded images are reused across pages.
    QHash<qint64, QString> image_uris;
    for (const TReport_Page& page : pages.Pages) {
        out += u"<div class=\"page\" style=\"width:%1mm;height:%2mm\">\n"_s.arg(
            Mm(pages.Format.Size.width()), Mm(pages.Format.Size.height()));
        THtml_Page html_page(pages.Format, image_uris, out);
        // The visitor is passed as an lvalue, so its open layer carries over from one item to the
        // next.
        for (const TPage_Item& item : page.Items) std::visit(html_page, item);
        // A page ending in a drawing still has its layer open, which must close inside the page
        // block.
        html_page.Close_Svg();
        out += u"</div>\n"_s;
    }
    out += u"</body>\n</html>\n"_s;
    return out;
}

}  // namespace

void Write_Report_Html(const TReport_Pages& pages, const QString& file_name)
{
    // The title is the file name without folder and last extension: "run/list.v2.html" gives
    // "list.v2".
    Write_Report_File(file_name, Report_Html(pages, QFileInfo(file_name).completeBaseName()).toUtf8());
}
