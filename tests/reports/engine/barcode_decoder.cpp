/*
 * Turns a page image into 8-bit gray and has ZXing look for one bar code format in it.
 */
#include "tests/reports/engine/barcode_decoder.h"

#include <ZXing/ReadBarcode.h>

QString Decode_Barcode(const QImage& page, ZXing::BarcodeFormat format)
{
    const QImage gray = page.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into gray, which must outlive the read. QImage pads rows to 4 bytes, so
    // the stride is passed: 1417 pixels take 1420 bytes.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QStringLiteral("(not read)");
}
