/*
 * Fills the "[&n]" markers of a default text in one pass from left to right, so a marker inside an
 * inserted value is not expanded again.
 */
#include "dictionary/runtime/default_text.h"

#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

namespace {

QString Element_Text(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::Double:
    case QMetaType::Float: return Float_To_Str(value.toDouble());
    case QMetaType::Bool: return Bool_To_Str(value.toBool());
    case QMetaType::QString: {
        const QString text = value.toString();
        // One leading mark is removed; a second one stays as part of the text.
        return text.startsWith(u'"') ? text.mid(1) : text;
    }
    default: return value.toString();
    }
}

}  // namespace

QString Expand_Default_Text(const QString& text, const QVariantList& parameters)
{
    static const QString open = u"[&"_s;
    if (!text.contains(open)) return text;
    if (parameters.isEmpty()) return QString();
    QString out;
    // copied is the end of what is already in out, from is where the search goes on. A skipped
    // marker moves from alone, so it is copied later with the plain text: "A[&x]B[&0]" with 5
    // gives "A[&x]B5".
    qsizetype copied = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0) break;
        const qsizetype close = text.indexOf(u']', start + open.size());
        if (close < 0) break;
        int n = 0;
        from = close + 1;
        if (!Try_Str_To_Int(text.mid(start + open.size(), close - start - open.size()), n) || n < 0) continue;
        // With two parameters "[&1]" is the last valid marker and "[&2]" raises.
        if (n >= parameters.size())
            throw EDrxError(u"Default value "_s + text + u": parameter [&"_s + QString::number(n) + u"] not given ("_s
                            + QString::number(parameters.size()) + u" given)"_s);
        out += QStringView(text).mid(copied, start - copied);
        out += Element_Text(parameters.at(n));
        copied = from;
    }
    out += QStringView(text).mid(copied);
    return out;
}
