/*
 * Encodes text as a bar code with the zint library and returns plain rectangles and text positions
 * that outlive the library's symbol. A type name is first turned into a type, Encode_Barcode
 * builds the symbol in zint's own units, and Fit_Barcode scales it into a target box. Failures
 * come back as an empty symbol, with the reason in the optional Error string.
 */
#include "reports/engine/barcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace {

// Lets unique_ptr free the zint symbol, with the vector data it owns, on every return path.
struct TZint_Delete {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// EANX covers both EAN lengths, zint choosing by the digits given. The return after the switch
// gives a value outside the enum Code 128.
int Zint_Symbology(TBarcode_Type type)
{
    switch (type) {
    case TBarcode_Type::Code128: return BARCODE_CODE128;
    case TBarcode_Type::Code39: return BARCODE_CODE39;
    case TBarcode_Type::EAN: return BARCODE_EANX;
    case TBarcode_Type::UPCA: return BARCODE_UPCA;
    case TBarcode_Type::I2of5: return BARCODE_C25INTER;
    case TBarcode_Type::PostNet: return BARCODE_POSTNET;
    }
    return BARCODE_CODE128;
}

// zint places a string by its alignment: 0 centre, 1 left end, 2 right end.
double Text_Centre_X(const zint_vector_string& text)
{
    // The result is the text's middle whatever the alignment: a left-aligned text at x 10 with
    // width 20 gives 20, a right-aligned one gives 0.
    switch (text.halign) {
    case 1: return text.x + text.width / 2;
    case 2: return text.x - text.width / 2;
    default: return text.x;
    }
}

// The message is copied into a QString because errtxt lies inside the symbol, which is freed when
// the encoder returns.
TBarcode_Symbol Refused(const zint_symbol& symbol, QString* Error)
{
    if (Error) *Error = QString::fromUtf8(symbol.errtxt);
    return {};
}

}  // namespace

// Matching ignores case. EAN13 and EAN8 share one type, so the name does not enforce a length; an
// unknown name gives nullopt, leaving the fallback to the caller.
std::optional<TBarcode_Type> Barcode_Type_Of(const QString& name)
{
    static const struct {
        const char* Name;
        TBarcode_Type Type;
    } names[] = {
        {"Code128", TBarcode_Type::Code128}, {"Code39", TBarcode_Type::Code39},
        {"EAN13", TBarcode_Type::EAN},       {"EAN8", TBarcode_Type::EAN},
        {"UPCA", TBarcode_Type::UPCA},       {"I2of5", TBarcode_Type::I2of5},
        {"PostNet", TBarcode_Type::PostNet},
    };
    for (const auto& entry : names) {
        if (name.compare(QLatin1String(entry.Name), Qt::CaseInsensitive) == 0) return entry.Type;
    }
    return std::nullopt;
}

TBarcode_Symbol Encode_Barcode(TBarcode_Type type, const QString& value, bool human_text,
                               QString* Error)
{
    if (Error) Error->clear();
    std::unique_ptr<zint_symbol, TZint_Delete> symbol(ZBarcode_Create());
    if (!symbol) {
        if (Error) *Error = QStringLiteral("bar code library out of memory");
        return {};
    }
    symbol->symbology = Zint_Symbology(type);
    // Tells zint the input is UTF-8, which must agree with the toUtf8 conversion below.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = human_text ? 1 : 0;
    const QByteArray data = value.toUtf8();
    // zint's warning codes lie below ZINT_ERROR, so a symbol encoded with a warning is still
    // drawn.
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        int(data.size())) >= ZINT_ERROR)
        return Refused(*symbol, Error);
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        return Refused(*symbol, Error);

    // Bars and texts are copied out of zint's linked lists, since those go away with the symbol.
    TBarcode_Symbol result;
    const zint_vector& vector = *symbol->vector;
    result.Size = QSizeF(vector.width, vector.height);
    for (const zint_vector_rect* r = vector.rectangles; r; r = r->next)
        result.Bars.emplace_back(r->x, r->y, r->width, r->height);
    for (const zint_vector_string* s = vector.strings; s; s = s->next) {
        result.Texts.push_back({.Base = QPointF(Text_Centre_X(*s), s->y),
                                .Height = s->fsize,
                                .Text = QString::fromUtf8(reinterpret_cast<const char*>(s->text),
                                                          s->length)});
    }
    return result;
}

TBarcode_Symbol Fit_Barcode(const TBarcode_Symbol& symbol, const QRectF& box)
{
    // A zero width or height would make the scale factors divide by zero.
    if (symbol.Empty() || symbol.Size.isEmpty()) return {};
    // The axes scale independently, so the bars fill the box even if its shape differs. A 100 by
    // 50 symbol in a 200 by 50 box gets factors 2 and 1: bars double in width, while text height
    // keeps factor 1.
    const double sx = box.width() / symbol.Size.width();
    const double sy = box.height() / symbol.Size.height();
    const auto map = [&](const QPointF& p) {
        return QPointF(box.left() + p.x() * sx, box.top() + p.y() * sy);
    };
    TBarcode_Symbol fitted;
    fitted.Size = box.size();
    fitted.Bars.reserve(symbol.Bars.size());
    // Mapping two opposite corners moves and scales a bar in one step, so bars that touch in the
    // symbol still touch in the box.
    for (const QRectF& bar : symbol.Bars)
        fitted.Bars.emplace_back(map(bar.topLeft()), map(bar.bottomRight()));
    // Texts keep their proportions: the smaller scale keeps them inside their space.
    for (const auto& text : symbol.Texts)
        fitted.Texts.push_back({.Base = map(text.Base),
                                .Height = text.Height * std::min(sx, sy),
                                .Text = text.Text});
    return fitted;
}
