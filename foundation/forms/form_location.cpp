#include "foundation/forms/form_location.h"

#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

namespace {

// The text between the first `open` and the first `close`, as the platform's Copy takes it:
// empty when a letter is missing or the closing one comes first.
QString Between(const QString& value, QChar open, QChar close)
{
    const qsizetype from = value.indexOf(open) + 1;  // 0 when missing, as the platform's Pos
    const qsizetype to = value.indexOf(close) + 1;
    const qsizetype count = to - from - 1;
    if (count <= 0) return QString();
    return value.mid(from, count);
}

bool Read_Number(const QString& value, QChar open, QChar close, int& result, QString& error)
{
    const QString text = Between(value, open, close);
    if (Try_Str_To_Int(text, result)) return true;
    error = u"'"_s + text + u"' is not a valid integer value"_s;
    return false;
}

}  // namespace

TForm_Location_Read Read_Form_Location(const QString& value)
{
    TForm_Location_Read r;
    if (value == u"*"_s) return r;
    TForm_Location& l = r.Location;
    // The order of the reads is the order of the checks: the first bad number is the one named.
    if (!Read_Number(value, u'T', u't', l.Top, r.Error) ||
        !Read_Number(value, u'W', u'w', l.Width, r.Error) ||
        !Read_Number(value, u'H', u'h', l.Height, r.Error) ||
        !Read_Number(value, u'L', u'l', l.Left, r.Error)) {
        r.Kind = TForm_Location_Kind::Malformed;
        r.Location = {};
        return r;
    }
    r.Kind = l.Height == Maximized_Form_Extent && l.Width == Maximized_Form_Extent
                 ? TForm_Location_Kind::Maximized
                 : TForm_Location_Kind::Placed;
    return r;
}

QString Form_Location_Text(const TForm_Location& location)
{
    return u"T"_s + QString::number(location.Top) + u"tH"_s + QString::number(location.Height) +
           u"hL"_s + QString::number(location.Left) + u"lW"_s + QString::number(location.Width) +
           u"w"_s;
}

QString Maximized_Form_Location_Text()
{
    return Form_Location_Text({.Top = 0,
                               .Height = Maximized_Form_Extent,
                               .Left = 0,
                               .Width = Maximized_Form_Extent});
}
