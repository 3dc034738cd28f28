#pragma once

// Bar codes on a page image read back by an independent decoder (ZXing).

#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>

#include <QImage>
#include <QString>

// The text of the first symbol of the format on the image; "(not read)" when none is found.
QString Decode_Barcode(const QImage& page, ZXing::BarcodeFormat format);
