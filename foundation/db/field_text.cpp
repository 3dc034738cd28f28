/*
 * Reads typed text as a value of a field's class and builds the message for text that does not
 * fit. Callers must tell two results apart: an empty optional is a failed conversion, while an
 * optional holding an invalid QVariant is a null value.
 */
#include "foundation/db/field_text.h"

#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"

using namespace Qt::StringLiterals;

std::optional<QVariant> Field_Text_Value(TField_Class cls, const QString& text)
{
    switch (cls) {
    case TField_Class::Integer: {
        if (text.isEmpty()) return QVariant();
        int64_t r = 0;
        if (!Try_Str_To_Int64(text, r)) return std::nullopt;
        return QVariant(static_cast<qlonglong>(r));
    }
    case TField_Class::Float: {
        if (text.isEmpty()) return QVariant();
        double r = 0;
        if (!Try_Str_To_Float(text, r)) return std::nullopt;
        return QVariant(r);
    }
    case TField_Class::DateTime: {
        if (text.isEmpty()) return QVariant();
        TDateTime r = 0;
        if (!Try_Str_To_Date_Time(text, r)) return std::nullopt;
        return QVariant(r);
    }
    case TField_Class::Boolean: {
        // An empty text becomes the null character and matches no letter, so for booleans it is an
        // error and not null.
        const QChar c = text.isEmpty() ? QChar() : text[0].toUpper();
        if (c == u'T' || c == u'Y') return QVariant(true);
        if (c == u'F' || c == u'N') return QVariant(false);
        return std::nullopt;
    }
    case TField_Class::Text:
    case TField_Class::Blob: break;
    }
    // Texts and blobs cannot fail, and an empty text stays an empty text, not null.
    return QVariant(text);
}

QString Field_Class_Value_Name(TField_Class cls)
{
    switch (cls) {
    case TField_Class::Integer: return u"integer value"_s;
    case TField_Class::Float: return u"floating point value"_s;
    case TField_Class::DateTime: return u"date and time"_s;
    case TField_Class::Boolean: return u"boolean value"_s;
    case TField_Class::Text:
    case TField_Class::Blob: break;
    }
    return QString();
}

QString Field_Text_Error(const TField& field, const QString& text)
{
    // For texts and blobs the class name would be empty, but Field_Text_Value does not reject
    // those.
    return u"'"_s + text + u"' is not a valid "_s + Field_Class_Value_Name(field.Class()) + u" for field '"_s +
           field.DisplayLabel() + u"'"_s;
}
