/*
 * Builds and reads the text frames of the link with functions that share no state. Outgoing,
 * Udp_Xmt_Str appends the checksum to a body and Frame_To_Wire turns the result into bytes.
 * Incoming, the text from Wire_To_Text is what Scan_Frame cuts at the terminator, and the body it
 * finds is what Parse_Body splits into items and checks. The two directions differ on the wire:
 * one byte a character out, two bytes in.
 */
#include "server/link/udp_frame.h"

#include "foundation/util/conversions.h"

quint16 Calc_Msg_CRC(const QString& text)
{
    quint32 reg = 0;
    for (const QChar ch : text) {
        const unsigned byte = ch.unicode() & 0xFFu;
        for (int bit = 0; bit < 8; ++bit) {
            if ((byte >> bit) & 1u) reg ^= 0x8000u;
            // XOR with 0x4002 before the shift, plus 1 after it, equals XOR with 0x8005 after the
            // shift. A first set bit shows it: 0x8000 becomes 0xC002, then 0x18005, and the mask
            // leaves 0x8005.
            if (reg & 0x8000u)
                reg = ((reg ^ 0x4002u) << 1) + 1;
            else
                reg <<= 1;
            reg &= 0xFFFFu;
        }
    }
    return static_cast<quint16>(reg);
}

QString Crc_Hex(quint16 crc)
{
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

namespace {

// An empty item needs no quotes, so a list holding one empty item and an empty list both give an
// empty text.
bool Needs_Quotes(const QString& item)
{
    for (const QChar ch : item)
        if (ch.unicode() <= ' ' || ch == QLatin1Char(',') || ch == QLatin1Char('"')) return true;
    return false;
}

bool Is_Blank(QChar ch) { return ch.unicode() >= 1 && ch.unicode() <= ' '; }

} // namespace

QString Comma_Text(const QStringList& items)
{
    QString result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) result += QLatin1Char(',');
        const QString& item = items[i];
        if (Needs_Quotes(item)) {
            QString quoted = item;
            quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
            result += QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            result += item;
        }
    }
    return result;
}

QStringList Split_Comma_Text(const QString& text)
{
    QStringList items;
    const qsizetype len = text.indexOf(QChar(0)) >= 0 ? text.indexOf(QChar(0)) : text.size();
    qsizetype p = 0;
    while (p < len && Is_Blank(text[p])) ++p;
    // Each pass starts on a non-blank character and takes one item, so a b,c gives three items. A
    // comma found here yields an empty item. A quoted item with no closing quote runs to the end
    // of the text.
    while (p < len) {
        QString item;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < len) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < len && text[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < len && text[p].unicode() > ' ' && text[p] != QLatin1Char(',')) ++p;
            item = text.mid(start, p - start);
        }
        items << item;
        while (p < len && Is_Blank(text[p])) ++p;
        if (p < len && text[p] == QLatin1Char(',')) {
            // After a final comma the loop ends before another pass, so the empty last item has to
            // be added here.
            if (p + 1 >= len) items << QString();
            do ++p;
            while (p < len && Is_Blank(text[p]));
        }
    }
    return items;
}

// Items without "=" are skipped, and the value may itself contain "=". The found flag tells an
// empty value from an absent item, as both return an empty string.
QString Item_Value(const QStringList& items, const QString& name, bool* found)
{
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(item).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            if (found) *found = true;
            return item.mid(eq + 1);
        }
    }
    if (found) *found = false;
    return QString();
}

// The checksum covers the body alone, not the kind or the colon. The body must be in the form
// Comma_Text gives, because Parse_Body checks the re-joined items, and must not contain end_char,
// because Scan_Frame cuts at the first one.
QString Udp_Xmt_Str(QChar kind, const QString& body, QChar end_char)
{
    return QString(kind) + QLatin1Char(':') + body + QStringLiteral(",CRC=") + Crc_Hex(Calc_Msg_CRC(body)) +
           end_char;
}

QByteArray Frame_To_Wire(const QString& frame)
{
    QByteArray bytes;
    bytes.reserve(frame.size());
    for (const QChar ch : frame) bytes += ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : '?';
    return bytes;
}

QString Wire_To_Text(const QByteArray& bytes)
{
    QString text;
    const qsizetype chars = bytes.size() / 2;
    text.reserve(chars);
    for (qsizetype i = 0; i < chars; ++i) {
        // The unsigned casts keep bytes from 0x80 up from being sign-extended and spilling into
        // the other half of the character.
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        text += QChar(static_cast<char16_t>(low | (high << 8)));
    }
    return text;
}

namespace {

// The CRC item as a hexadecimal number, as the platform reads "$" + text into an Integer.
int Crc_Value(const QString& text)
{
    if (text.isEmpty()) return -1000000;
    qsizetype first = 0;
    while (first < text.size() - 1 && text[first] == QLatin1Char('0')) ++first;
    // Leading zeros don't count towards the limit, and eight digits just fill the 32 bits. Values
    // from 80000000 up turn negative: FFFFFFFF gives -1, which Parse_Body takes as readable but
    // which matches no checksum.
    if (text.size() - first > 8) return -1000000;
    quint32 value = 0;
    for (const QChar ch : QStringView(text).mid(first)) {
        const int digit = QStringLiteral("0123456789ABCDEF").indexOf(ch.toUpper());
        if (digit < 0 || ch.unicode() > 127) return -1000000;
        value = value * 16 + static_cast<quint32>(digit);
    }
    return static_cast<int>(value);
}

} // namespace

TParsed_Body Parse_Body(const QString& body, bool link_form)
{
    TParsed_Body parsed;
    QStringList items = Split_Comma_Text(body);
    bool has_crc = false;
    const QString crc_text = Item_Value(items, QStringLiteral("CRC"), &has_crc);
    parsed.Crc = has_crc ? Crc_Value(crc_text) : -1000000;
    bool readable;
    if (link_form) {
        readable = parsed.Crc > -100000 && items.size() >= 2;
    } else {
        parsed.Number = Str_To_Int_Def(Item_Value(items, QStringLiteral("MSGID")), 0);
        readable = parsed.Number >= 1 && parsed.Crc >= -99999 && items.size() >= 2;
    }
    if (!readable) {
        parsed.Result = 1;
        return parsed;
    }
    // The CRC item is looked up by name but removed by position, so it must come last. The
    // checksum is computed over the re-joined items, not the raw body, so blanks around separators
    // don't count. Items are filled in for a wrong checksum (Result 2) as well.
    items.removeLast();
    parsed.Result = Calc_Msg_CRC(Comma_Text(items)) == parsed.Crc ? 0 : 2;
    parsed.Items = items;
    return parsed;
}

TScanned_Frame Scan_Frame(const QString& buffer, QChar end_char)
{
    TScanned_Frame frame;
    const qsizetype end = buffer.indexOf(end_char);
    if (end < 0) return frame;
    frame.Text = buffer.left(end);
    // The length test comes first so that buffer[1] lies before the terminator. With M:a and a
    // terminator, end is 3 and the body is one character; end 2 is a valid frame with an empty
    // body.
    if (end < 2 || buffer[1] != QLatin1Char(':')) {
        frame.Status = TFrame_Scan::Malformed;
        return frame;
    }
    frame.Status = TFrame_Scan::Frame;
    frame.Kind = buffer[0];
    frame.Body = buffer.mid(2, end - 2);
    return frame;
}
