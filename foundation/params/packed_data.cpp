/*
 * Turns typed values into the text of fixed-position records and cuts single fields back out.
 * Pack_Fields drives the writing: for each field that holds a value, Packed_Text makes the text,
 * Validate_Packed_Value checks it and Put_Packed_Field lays it into a working copy, which replaces
 * the caller's record only when the whole list has passed. Reading is separate: Get_Packed_Field
 * cuts a field out and Trim_Packed_Value trims it by its type.
 */
#include "packed_data.h"

#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {


bool Is_Number_Variant(const QVariant& v)
{
    // A bool does not count as a number, so true for a type 1 field leaves Packed_Text as "true",
    // not "1".
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A date-time of a typed value: a number, a QDateTime or a QDate; false for anything else.
bool Variant_Date_Time(const QVariant& v, TDateTime& result)
{
    if (Is_Number_Variant(v)) {
        result = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::QDateTime) {
        result = From_QDateTime(v.toDateTime());
        return true;
    }
    if (v.typeId() == QMetaType::QDate) {
        // UTC has no daylight-saving gap, so a valid date starts at exactly 00:00.
        result = From_QDateTime(v.toDate().startOfDay(Qt::UTC));
        return true;
    }
    return false;
}

}  // namespace

QString New_Packed_Data()
{
    return QString(Packed_Data_Area, QLatin1Char(' ')) + Packed_Data_Marker;
}

QString Get_Packed_Field(const QString& data, int from, int size)
{
    if (from < 1) from = 1;
    if (size <= 0 || from > data.size()) return QString();
    // mid stops where the text ends: from 4 with size 5 on six characters gives characters 4 to 6.
    return data.mid(from - 1, size);
}

QString Trim_Packed_Value(int field_type, const QString& raw)
{
    return field_type == 4 ? raw : Trim_Both(raw);
}

void Put_Packed_Field(QString& data, int from, int size, const QString& text)
{
    // Everything past position 253 is dropped, the old marker included, and a fresh marker is
    // appended at the end.
    QString area = data.left(Packed_Data_Area).leftJustified(Packed_Data_Area, QLatin1Char(' '));
    if (from < 1) from = 1;
    if (size > 0 && from <= Packed_Data_Area) {
        // Only the part that fits is built: a stored size may be far larger than the record.
        const int fits = std::min(size, Packed_Data_Area - from + 1);
        // The padding also blanks out what is left of a longer earlier value.
        area.replace(from - 1, fits, text.left(fits).leftJustified(fits, QLatin1Char(' ')));
    }
    data = area + Packed_Data_Marker;
}

QString Packed_Text(int field_type, const QVariant& value)
{
    if (value.isNull() || !value.isValid()) return QString();
    TDateTime dt = 0;
    // A case that breaks out ends at toString, so a text typed by the user reaches the check
    // unchanged.
    switch (field_type) {
    case 1:
    case 7:
    case 22:
    case 23:
    case 30:
        if (Is_Number_Variant(value)) return QString::number(value.toLongLong());
        break;
    case 2:
        if (Is_Number_Variant(value)) return Float_To_Str(value.toDouble());
        break;
    case 3:
        // 45728.75 is packed as 45728 here, while type 11 keeps the 0.75.
        if (Variant_Date_Time(value, dt)) return Float_To_Str(std::trunc(dt));
        break;
    case 9:
    case 13:
        if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
        break;
    case 10:
        if (Variant_Date_Time(value, dt)) return Float_To_Str(dt);
        break;
    case 11:
        if (value.typeId() == QMetaType::QTime) {
            const QTime t = value.toTime();
            // 06:00 is 21600000 ms into the day, which gives 0.25.
            return Float_To_Str(t.msecsSinceStartOfDay() / 86400000.0);
        }
        if (Variant_Date_Time(value, dt)) return Float_To_Str(dt - std::trunc(dt));
        break;
    default:
        break;
    }
    return value.toString();
}

QString Packed_Value_Error(int field_type, const QString& text)
{
    // Leading blanks stay, so " T" fails as a logical value while "T " passes.
    const QString t = Trim_Right(text);
    int i = 0;
    double d = 0;
    switch (field_type) {
    case 1:
    case 7:
    case 30:
        if (t.isEmpty() || Try_Str_To_Int(t, i)) return QString();
        // The message texts are the keys that Translate looks up; a changed wording no longer
        // finds its dictionary entry.
        return QStringLiteral("InvalID Integer DATA...!..!!..!!!");
    case 2:
        if (Try_Str_To_Float(t, d)) return QString();
        return QStringLiteral("InvalID Float DATA...!..!!..!!!");
    case 3:
        if (Try_Str_To_Float(t, d)) return QString();
        return QStringLiteral("InvalID Date...!..!!..!!!");
    case 9:
    case 13:
        if (t == QLatin1String("T") || t == QLatin1String("F")) return QString();
        return QStringLiteral("InvalID Logical...!..!!..!!!");
    default:
        return QString();
    }
}

bool Validate_Packed_Value(int field_type, const QString& text)
{
    const QString error = Packed_Value_Error(field_type, text);
    if (error.isEmpty()) return true;
    Show_Or_Log_Msg(Translate(error));
    return false;
}

bool Is_Packed_Type(int field_type)
{
    return field_type != 0 && field_type != 999 && field_type != 1000;
}

bool Pack_Fields(QString& data, const std::vector<TPacked_Field_Value>& fields)
{
    QString work = data;
    Put_Packed_Field(work, 1, 0, QString());  // the record's shape, whatever was stored
    for (const TPacked_Field_Value& f : fields) {
        if (!Is_Packed_Type(f.Field_Type)) continue;
        const QString text = Packed_Text(f.Field_Type, f.Value);
        if (!Validate_Packed_Value(f.Field_Type, text)) return false;  // data stays as it was
        // Where two fields overlap, the later one in the list wins.
        Put_Packed_Field(work, f.From, f.Size, text);
    }
    data = work;
    return true;
}
