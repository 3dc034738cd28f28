#pragma once

// Bar codes through libzint: the symbol as rectangles and its human-readable texts.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

enum class TBarcode_Type { Code128, Code39, EAN, UPCA, I2of5, PostNet };

struct TBarcode_Symbol {
    struct TText {
        QPointF Base;            // centre of the text's base line
        double Height = 0;       // font height, same units as the bars
        QString Text;
    };
    std::vector<QRectF> Bars;
    std::vector<TText> Texts;
    QSizeF Size;                 // the whole symbol, texts included

    bool Empty() const { return Bars.empty(); }
};

// "Code128", "Code39", "EAN13", "EAN8" (both EAN: the length decides), "UPCA", "I2of5",
// "PostNet"; without regard to case. Nothing for another name.
std::optional<TBarcode_Type> Barcode_Type_Of(const QString& name);

// The symbol of the value in the library's own units. A value the symbology refuses gives an
// empty symbol and the library's reason in Error.
TBarcode_Symbol Encode_Barcode(TBarcode_Type type, const QString& value, bool human_text,
                               QString* Error = nullptr);

// The symbol scaled into the box (its aspect is not kept: bars fill the box).
TBarcode_Symbol Fit_Barcode(const TBarcode_Symbol& symbol, const QRectF& box);
