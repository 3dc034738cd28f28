#include "reports/engine/barcode.h"

std::optional<TBarcode_Type> Barcode_Type_Of(const QString&) { return std::nullopt; }
TBarcode_Symbol Encode_Barcode(TBarcode_Type, const QString&, bool, QString*) { return {}; }
TBarcode_Symbol Fit_Barcode(const TBarcode_Symbol& symbol, const QRectF&) { return symbol; }
