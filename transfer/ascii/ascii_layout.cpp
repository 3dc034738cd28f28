/*
 * Turns transfer file content into lines, field values and text, and builds lines from values for
 * the way back. On reading, Ascii_File_Lines cuts the content into lines in the ANSI code page and
 * marks the first bad place of a line; the line is then split by delimiter or by column, and a
 * field's bytes are decoded before Ascii_Import_String shifts and reorders them. On writing, the
 * text is shifted, reordered and encoded, then joined or placed by column. Both directions need
 * one and the same TAscii_Char_Shift, since the bytes of its range bypass the code page.
 */
#include "ascii_layout.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/code_page.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

bool In_Range(int code, int first, int last)
{
    return code >= first && code <= last;
}

// The character of a moved code; the code stays when the moved one is no single UTF-16 unit.
bool Moved_Char(QChar c, int delta, QChar& out)
{
    const int code = c.unicode() + delta;
    if (code < 0 || code > 0xFFFF || QChar::isSurrogate(static_cast<char32_t>(code))) return false;
    out = QChar(static_cast<char16_t>(code));
    return true;
}

// Each character in first..last gets its code + delta.
QString Move_Codes(const QString& value, int first, int last, int delta, bool* changed)
{
    QString out = value;
    bool any = false;
    for (QChar& c : out) {
        QChar moved;
        if (In_Range(c.unicode(), first, last) && Moved_Char(c, delta, moved)) {
            // A character counts as changed only when its code really differs, so an offset of 0
            // reports nothing. Ascii_Import_String relies on this to decide whether a text is
            // reordered.
            any = any || moved != c;
            c = moved;
        }
    }
    if (changed) *changed = any;
    return out;
}

bool Is_Hebrew_Block(QChar c)
{
    return c.unicode() >= 0x0590 && c.unicode() <= 0x05FF;
}

QString Hex_Code(int code, int digits)
{
    return QString::number(code, 16).toUpper().rightJustified(digits, u'0');
}

// A line of a UTF-8 file in the ANSI code page; a NUL or a character the page cannot hold
// marks it where it stands (or would stand).
TAscii_Line Utf8_Line(const QByteArray& raw)
{
    const QString text = QString::fromUtf8(raw);
    TAscii_Line line;
    qsizetype bad = -1;
    if (!Try_Encode_Ansi(text, line.Bytes, &bad)) {
        // The failed position counts UTF-16 units of the text. Encoding the part before it again
        // gives the position in converted bytes, which is what Bad_At holds; Bytes then ends at
        // the bad character.
        Try_Encode_Ansi(text.left(bad), line.Bytes);
        // A NUL in the converted part stands before the character that cannot be held, so it is
        // the one reported, by the check below.
        if (!line.Bytes.contains('\0')) {
            line.Bad_At = line.Bytes.size();
            const char32_t code = QStringView(text).sliced(bad).toUcs4().value(0);
            line.Bad_Why = u"character U+"_s + Hex_Code(int(code), 4) + u", which "_s + Ansi_Code_Page() +
                           u" cannot hold"_s;
            return line;
        }
    }
    if (const qsizetype nul = line.Bytes.indexOf('\0'); nul >= 0) {
        line.Bad_At = nul;
        line.Bad_Why = u"a NUL byte"_s;
    }
    return line;
}

// A line of an 8-bit file; a NUL or a byte the code page does not define marks it, the bytes of
// the shift's range being characters of their own.
TAscii_Line Ansi_Line(const QByteArray& raw, const TAscii_Char_Shift& shift)
{
    TAscii_Line line;
    line.Bytes = raw;
    qsizetype first = raw.indexOf('\0');
    unsigned char bits = 0;
    // The bytes are OR-ed together so that one test of the high bit shows whether any byte is 0x80
    // or above. A line of 7-bit bytes skips the trial decoding.
    for (const char b : raw) bits |= static_cast<unsigned char>(b);
    if (bits & 0x80) {
        // Bytes of the shift's range may be undefined in the code page and still be valid here.
        // Each is masked by one plain letter, byte for byte, so a position found in the probe also
        // holds in raw.
        QByteArray probe = raw;
        if (shift.On())
            for (char& b : probe)
                if (In_Range(static_cast<unsigned char>(b), shift.First, shift.Last)) b = 'A';
        QString unused;
        qsizetype bad = -1;
        // The earlier of the NUL and the undefined byte is the one reported.
        if (!Try_Decode_Ansi(probe, unused, &bad) && (first < 0 || bad < first)) first = bad;
    }
    if (first < 0) return line;
    line.Bad_At = first;
    line.Bad_Why = raw[first] == '\0' ? u"a NUL byte"_s
                                       : u"byte 0x"_s + Hex_Code(static_cast<unsigned char>(raw[first]), 2) +
                                             u", which "_s + Ansi_Code_Page() + u" does not define"_s;
    return line;
}

}  // namespace

// --- Reading

bool Ascii_Content_Complete(const QByteArray& content)
{
    // A UTF-16 file ends with its line end and a NUL: taken, so that the import refuses it.
    const QByteArray bytes = content.endsWith('\0') ? content.chopped(1) : content;
    return !bytes.isEmpty() && (bytes.endsWith('\n') || bytes.endsWith('\r'));
}

QList<TAscii_Line> Ascii_File_Lines(const QByteArray& content, const TAscii_Char_Shift& shift)
{
    // The encoding is decided once for the whole content, not line by line. The byte order mark is
    // dropped only for UTF-8; otherwise its three bytes would join the first field.
    const bool utf8 = Shows_Utf8(content);
    const QByteArray bytes = utf8 && content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
    QList<TAscii_Line> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    const auto add = [&](qsizetype end) {
        const QByteArray raw = bytes.mid(start, end - start);
        lines.append(utf8 ? Utf8_Line(raw) : Ansi_Line(raw, shift));
    };
    // The next line end: the first CR or LF after start.
    const char* const data = bytes.constData();
    // Gives n when no line end follows. The CR is searched only up to the LF found, so a file with
    // bare LF ends is not scanned to its end for each line.
    const auto line_end = [data, n](qsizetype from) {
        const void* lf = std::memchr(data + from, '\n', static_cast<size_t>(n - from));
        const qsizetype until = lf ? static_cast<const char*>(lf) - data : n;
        const void* cr = std::memchr(data + from, '\r', static_cast<size_t>(until - from));
        return cr ? static_cast<const char*>(cr) - data : until;
    };
    while (start < n) {
        qsizetype i = line_end(start);
        if (i == n) break;
        add(i);
        // CR LF is one line end, while a bare CR or LF also ends a line. "A", CR LF, CR LF, "B"
        // gives three lines, the middle one empty; empty lines stay in the list, so an index still
        // matches the line's place in the file.
        if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a line end is still returned. Content that ends with a line end gives no
    // extra empty line.
    if (start < n) add(n);
    return lines;
}

bool Ascii_Line_Skipped(const QByteArray& line)
{
    // A line of a single byte is skipped as well, not just an empty one.
    return line.size() < 2;
}

// --- Delimited records

TAscii_Delimiter Ascii_Delimiter(const QString& delimiter)
{
    TAscii_Delimiter d;
    d.Bytes = Encode_Ansi(delimiter);
    if (d.Bytes.isEmpty()) return d;
    // The import steps over one character of the delimiter only.
    const qsizetype first_len = delimiter.at(0).isHighSurrogate() && delimiter.size() > 1 ? 2 : 1;
    // The step is the encoded size of the first character, with a surrogate pair taken as one.
    // With "||" as delimiter, "a||b" is found at 1 and the next value starts at 2, giving "a" and
    // "|b". At least 1 keeps the split moving forward.
    d.Step = std::max<qsizetype>(1, Encode_Ansi(delimiter.left(first_len)).size());
    return d;
}

// The values are views into line, so its bytes must outlive them. The vector is cleared, not
// replaced, so a caller can reuse its storage from line to line.
void Split_Ascii_Delimited(QByteArrayView line, const TAscii_Delimiter& delimiter, std::vector<QByteArrayView>& values)
{
    values.clear();
    if (delimiter.Bytes.isEmpty()) {
        values.push_back(line);
        return;
    }
    qsizetype start = 0;
    // After the last permitted cut, the rest of the line becomes one value, with any delimiters
    // still in it. There can thus be one value more than there are cuts.
    while (values.size() < static_cast<size_t>(Ascii_Max_Delimiter_Cuts)) {
        const qsizetype p = line.indexOf(delimiter.Bytes, start);
        if (p < 0) break;
        values.push_back(line.sliced(start, p - start));
        start = std::min(p + delimiter.Step, line.size());
    }
    // Added even when empty: "A,B," gives "A", "B" and an empty third value, and an empty line
    // gives one empty value.
    values.push_back(line.sliced(start));
}

QList<QByteArray> Split_Ascii_Delimited(const QByteArray& line, const TAscii_Delimiter& delimiter)
{
    std::vector<QByteArrayView> views;
    Split_Ascii_Delimited(line, delimiter, views);
    QList<QByteArray> values;
    values.reserve(static_cast<qsizetype>(views.size()));
    for (const QByteArrayView v : views) values.append(v.toByteArray());
    return values;
}

QList<QByteArray> Split_Ascii_Delimited(const QByteArray& line, const QString& delimiter)
{
    return Split_Ascii_Delimited(line, Ascii_Delimiter(delimiter));
}

QByteArrayView Delimited_Value(std::span<const QByteArrayView> values, int serial_ascii)
{
    if (serial_ascii > Ascii_Max_Serial)
        throw EDrxError(u"Range check error: SERIAL_ASCII "_s + QString::number(serial_ascii));
    // Serials count from 1. One below 1 or past the last value reads as empty, so a missing value
    // looks the same as a blank one; a caller that must tell them apart has to compare the number
    // of values itself.
    if (serial_ascii < 1 || static_cast<size_t>(serial_ascii) > values.size()) return {};
    return values[static_cast<size_t>(serial_ascii - 1)];
}

QByteArray Delimited_Value(const QList<QByteArray>& values, int serial_ascii)
{
    const std::vector<QByteArrayView> views(values.begin(), values.end());
    return Delimited_Value(views, serial_ascii).toByteArray();
}

QByteArray Join_Ascii_Delimited(const QList<QByteArray>& values, const QString& delimiter)
{
    const QByteArray delim = Encode_Ansi(delimiter);
    QByteArray line;
    // The delimiter also follows the last value: "A" and "B" with "," give "A,B,", which splits
    // back into three values, the last empty.
    for (const QByteArray& v : values) line += v + delim;
    return line;
}

// --- Fixed-width records

QByteArrayView Fixed_Field_View(QByteArrayView line, int location, int len)
{
    if (len <= 0) return {};
    // Locations count bytes from 1, and anything lower is taken as 1.
    const qsizetype start = std::max(location, 1) - 1;
    if (start >= line.size()) return {};
    // A field that runs over the end of the line gives what is there: in a line of 10 bytes,
    // location 8 with length 5 starts at index 7 and gives 3 bytes.
    return line.sliced(start, std::min<qsizetype>(len, line.size() - start));
}

QByteArray Fixed_Field_Bytes(const QByteArray& line, int location, int len)
{
    return Fixed_Field_View(line, location, len).toByteArray();
}

TFixed_Align Fixed_Align_Of(int afd_type)
{
    // Pad_Left puts the blanks before a short value. Keep_Last decides which end of a long one
    // survives: "12345" in 3 bytes becomes "345" with it and "123" without.
    switch (afd_type) {
    case 1: case 2: case 7: case 24: case 25: return {.Pad_Left = true, .Keep_Last = true};
    case 3: case 10: case 11: return {.Pad_Left = true, .Keep_Last = false};
    default: return {};
    }
}

// For a positive len the result has exactly len bytes, which Place_Fixed_Value needs to leave the
// other columns where they are.
QByteArray Fit_Fixed_Value(const QByteArray& value, int len, TFixed_Align align)
{
    if (len <= 0) return {};
    if (value.size() > len) return align.Keep_Last ? value.right(len) : value.left(len);
    const QByteArray pad(len - value.size(), ' ');
    return align.Pad_Left ? pad + value : value + pad;
}

QByteArray New_Fixed_Line()
{
    return QByteArray(Ascii_Fixed_Line_Width, ' ');
}

void Place_Fixed_Value(QByteArray& line, int location, int len, const QByteArray& value, TFixed_Align align)
{
    if (len <= 0) return;
    const qsizetype start = std::max(location, 1) - 1;
    // A line too short for the field grows with blanks first, so the replacement swaps len bytes
    // for len bytes. With 10 bytes, location 9 and length 5, the field ends at 13 and 3 blanks are
    // added.
    if (line.size() < start + len) line.append(QByteArray(start + len - line.size(), ' '));
    line.replace(start, len, Fit_Fixed_Value(value, len, align));
}

// --- Writing

QByteArray Trim_Ascii_Line(const QByteArray& line)
{
    // Trailing control characters go as well as blanks. Leading ones stay, since removing them
    // would move the columns of a fixed-width line. The unsigned comparison keeps bytes from 0x80
    // up, which are negative where char is signed.
    qsizetype end = line.size();
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= ' ') --end;
    return line.left(end);
}

QByteArray Ascii_Record(const QByteArray& line)
{
    return Trim_Ascii_Line(line) + "\r\n";
}

// --- Count file

TAscii_File_Names Split_Ascii_File_Name(const QString& file_name)
{
    // Only the first comma separates; later ones stay in the count file's name.
    const qsizetype comma = file_name.indexOf(u',');
    if (comma < 0) return {.Data_File = file_name, .Count_File = {}};
    return {.Data_File = file_name.left(comma), .Count_File = file_name.mid(comma + 1)};
}

// --- Character-range shift and visual order

TAscii_Char_Shift Ascii_Char_Shift()
{
    return {.First = Get_Ini_Int(u"GENERAL"_s, u"OLD_2_NEW_FIRST"_s, 0, true),
            .Last = Get_Ini_Int(u"GENERAL"_s, u"OLD_2_NEW_LAST"_s, 0, true),
            .Offset = Get_Ini_Int(u"GENERAL"_s, u"OLD_2_NEW_OFFSET"_s, 0, true)};
}

bool Ansi_Keeps_Ascii()
{
    // All 128 codes are tried in both directions. Only when each maps to itself may
    // Decode_Ascii_Field take 7-bit bytes over directly, without the code page.
    QByteArray ascii(128, 0);
    for (int i = 0; i < 128; ++i) ascii[i] = static_cast<char>(i);
    const QString latin1 = QString::fromLatin1(ascii);
    return Encode_Ansi(latin1) == ascii && Decode_Ansi(ascii) == latin1;
}

QString Decode_Ascii_Field(QByteArrayView bytes, const TAscii_Char_Shift& shift, bool ansi_keeps_ascii)
{
    // 7-bit bytes are their own characters, in the range of the shift or not.
    if (ansi_keeps_ascii && std::all_of(bytes.begin(), bytes.end(), [](char b) { return (b & 0x80) == 0; }))
        return QString::fromLatin1(bytes);
    return Decode_Ascii_Field(bytes.toByteArray(), shift);
}

QString Decode_Ascii_Field(const QByteArray& bytes, const TAscii_Char_Shift& shift)
{
    if (!shift.On()) return Decode_Ansi(bytes);
    QString out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Bytes outside the range collect into a run that the code page decodes as a whole. A byte
        // inside it becomes the character of the same number, ready for Shift_Ascii_Import: with a
        // range of 128 to 154 and an offset of 1360, byte 128 becomes U+0080 here and U+05D0 after
        // the shift.
        if (!In_Range(b, shift.First, shift.Last)) continue;
        out += Decode_Ansi(bytes.mid(start, i - start));
        out += QChar(b);
        start = i + 1;
    }
    return out + Decode_Ansi(bytes.mid(start));
}

QByteArray Encode_Ascii_Field(const QString& text, const TAscii_Char_Shift& shift)
{
    if (!shift.On()) return Encode_Ansi(text);
    QByteArray out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = text[i].unicode();
        // The reverse of Decode_Ascii_Field: a code in the range is written as the byte of that
        // number. Codes above 0xFF fit no byte and go through the code page even if the range
        // reaches that far.
        if (code > 0xFF || !In_Range(code, shift.First, shift.Last)) continue;
        out += Encode_Ansi(text.mid(start, i - start));
        out += static_cast<char>(code);
        start = i + 1;
    }
    return out + Encode_Ansi(text.mid(start));
}

QString Shift_Ascii_Import(const QString& value, const TAscii_Char_Shift& shift, bool* changed)
{
    if (!shift.On()) {
        if (changed) *changed = false;
        return value;
    }
    return Move_Codes(value, shift.First, shift.Last, shift.Offset, changed);
}

QString Shift_Ascii_Export(const QString& value, const TAscii_Char_Shift& shift)
{
    if (!shift.On()) return value;
    // The range to move back is where the import put the characters: with 128 to 154 and an offset
    // of 1360 it is 1488 to 1514, and 1488 returns to 128.
    return Move_Codes(value, shift.First + shift.Offset, shift.Last + shift.Offset, -shift.Offset, nullptr);
}

QString Visual_Order_Import(const QString& value, const TAscii_Char_Shift& shift)
{
    const QString s = Trim_Both(value);
    const int lo = shift.First + shift.Offset;
    const int hi = shift.Last + shift.Offset;
    QString out;
    out.reserve(s.size());
    qsizetype i = s.size() - 1;
    // The text is read from its end. Characters outside "0" to "z" are copied one by one and so
    // come out reversed, while a run starting at a digit or Latin letter is copied in its own
    // order. With X and Y as moved letters, "12 XY" becomes "YX 12".
    while (i >= 0) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'z') {
            out += s[i];
            --i;
            continue;
        }
        // The run reaches left until a moved letter, so it takes in blanks and punctuation too.
        // Its leading blanks are then given back and copied singly after it: "X 12" becomes "12
        // X", with the blank kept between the two.
        qsizetype j = i;
        while (j > 0 && !In_Range(s[j - 1].unicode(), lo, hi)) --j;
        while (s[j] == u' ') ++j;  // s[i] is no blank
        out += s.mid(j, i - j + 1);
        i = j - 1;
    }
    return out;
}

QString Visual_Order_Export(const QString& value, int len, const TAscii_Char_Shift& shift)
{
    // The width is measured in encoded bytes, with the same shift, because the field is len bytes
    // wide. The text must already have gone through Shift_Ascii_Export.
    const qsizetype pad = std::max<qsizetype>(0, len - Encode_Ascii_Field(value, shift).size());
    // A text that still holds Hebrew block characters after the shift keeps its order and only
    // gets blanks in front. Any other is reversed together with its padding: "AB" in 4 becomes two
    // blanks and "BA".
    if (std::any_of(value.begin(), value.end(), Is_Hebrew_Block)) return QString(pad, u' ') + value;
    QString out = value + QString(pad, u' ');
    std::reverse(out.begin(), out.end());
    return out;
}

QString Ascii_Import_String(const QString& value, bool visual_order, const TAscii_Char_Shift& shift)
{
    bool changed = false;
    const QString shifted = Shift_Ascii_Import(value, shift, &changed);
    // A text in which the shift moved nothing keeps its order, and its outer blanks too, as only
    // Visual_Order_Import trims.
    return visual_order && changed ? Visual_Order_Import(shifted, shift) : shifted;
}

QByteArray Ascii_Export_Fixed_String(const QString& value, int len, bool visual_order,
                                     const TAscii_Char_Shift& shift)
{
    // A negative len must become 0, as left() would return the whole text for it. The cut is made
    // before the reordering, so the end of the stored text is lost and not its beginning. Without
    // visual_order the result may be shorter than len.
    QString s = Shift_Ascii_Export(value.left(std::max(len, 0)), shift);
    if (visual_order) s = Visual_Order_Export(s, len, shift);
    return Encode_Ascii_Field(s, shift);
}
