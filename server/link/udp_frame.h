#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// Frames of the UDP message link, without sockets: checksum, comma text, building, parsing.

// CRC-16, polynomial 0x8005, initial 0, over the characters' low bytes taken least significant
// bit first, result not reflected ("123456789" -> 0xBCDD).
quint16 Calc_Msg_CRC(const QString& text);
// Four upper-case hexadecimal digits.
QString Crc_Hex(quint16 crc);

// Items joined by ","; an item with a space, a control character, a comma or a double quote is
// quoted, its double quotes doubled.
QString Comma_Text(const QStringList& items);
// The reverse; unquoted spaces and control characters also separate items, a trailing comma
// gives one empty item, a NUL ends the text.
QStringList Split_Comma_Text(const QString& text);
// The value after "=" of the first item whose name matches without regard to case.
QString Item_Value(const QStringList& items, const QString& name, bool* found = nullptr);

// kind + ":" + body + ",CRC=" + checksum of the body + end_char.
QString Udp_Xmt_Str(QChar kind, const QString& body, QChar end_char);

// Sent frames: 7-bit ASCII, one byte a character, "?" for anything else.
QByteArray Frame_To_Wire(const QString& frame);
// Received datagrams: UTF-16, low byte first; an odd last byte is no character.
QString Wire_To_Text(const QByteArray& bytes);

// The body of a received frame. Result 0 accepted, 1 unreadable, 2 wrong checksum.
struct TParsed_Body {
    int Result = 1;
    int Number = 0;        // the MSGID item (data, acknowledgement and negative forms)
    int Crc = -1000000;    // the CRC item; -1000000 when absent or not a number
    QStringList Items;     // the items without the CRC item (when readable)
};
// link_form: the rules of kind C frames (no MSGID needed).
TParsed_Body Parse_Body(const QString& body, bool link_form);

// The first frame of a receive buffer.
enum class TFrame_Scan { Incomplete, Malformed, Frame };
struct TScanned_Frame {
    TFrame_Scan Status = TFrame_Scan::Incomplete;
    QChar Kind;
    QString Body;    // from the third character to the one before the terminator
    QString Text;    // everything before the terminator
};
TScanned_Frame Scan_Frame(const QString& buffer, QChar end_char);
