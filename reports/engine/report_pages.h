#pragma once

// The laid-out pages of one report run: primitives in mm, placed relative to the top-left
// corner of the page's printable area (inside the margins). Every output draws these.

#include "reports/engine/barcode.h"

#include <QImage>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <variant>
#include <vector>

enum class TText_Align { Left, Center, Right };

struct TPage_Format {
    QSizeF Size{210, 297};       // mm, orientation applied
    QMarginsF Margins{10, 10, 10, 10};  // mm: left, top, right, bottom
    bool Landscape = false;
    int Text_Columns = 80;       // the grid of the text outputs
    int Text_Rows = 66;
    QString Paper;               // "A4", "A5", "Letter"; empty for a size given in mm

    QSizeF Printable() const
    {
        return {Size.width() - Margins.left() - Margins.right(),
                Size.height() - Margins.top() - Margins.bottom()};
    }
};

struct TPage_Font {
    QString Family = QStringLiteral("DejaVu Sans");
    double Size_Pt = 10;
    bool Bold = false;
};

struct TPage_Text {
    QRectF Box;                  // mm
    QString Text;
    TPage_Font Font;
    TText_Align Align = TText_Align::Left;
    bool Rtl = false;
    bool Wrap = false;
};

struct TPage_Line {
    QPointF From, To;            // mm
    double Width = 0.3;          // mm
};

struct TPage_Rect {
    QRectF Box;
    double Width = 0.3;
};

struct TPage_Image {
    QRectF Box;
    QImage Image;                // null when the file could not be read: nothing is drawn
};

struct TPage_Barcode {
    QRectF Box;
    TBarcode_Symbol Symbol;      // already fitted into Box (mm); empty: nothing is drawn
};

using TPage_Item = std::variant<TPage_Text, TPage_Line, TPage_Rect, TPage_Image, TPage_Barcode>;

struct TReport_Page {
    std::vector<TPage_Item> Items;   // in the order the project stores them
};

struct TReport_Pages {
    TPage_Format Format;
    std::vector<TReport_Page> Pages;
};
