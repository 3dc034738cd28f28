/*
 * Reads and writes exchange XML in two ways: whole documents through pugixml, and piece by piece
 * through TXml_File_Reader and TXml_File_Writer. Both share the helpers at the top for encoding
 * names, strict decoding and the test of what a code page holds. On reading, a byte-order mark
 * wins, then the declaration, then UTF-8, and last the ANSI code page. On writing, the markup is
 * encoded last, so a character the encoding lacks can still become a reference. The document
 * functions report through a bool and an error text; the streaming classes also throw EDrxError.
 */
#include "xml_document.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/code_page.h"
#include "foundation/util/conversions.h"
#include "foundation/util/whole_file.h"
#include "foundation/util/drx_error.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cctype>
#include <cmath>
#include <optional>
#include <sstream>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// An empty name counts as UTF-8, which is what XML assumes without a declaration.
bool Is_Utf8_Name(const QString& encoding)
{
    const QString n = encoding.trimmed().toLower();
    return n.isEmpty() || n == u"utf-8"_s || n == u"utf8"_s;
}

// The name in upper case without "-", "_" and blanks: "utf-16le" and "UTF_16LE" are one.
QString Encoding_Key(const QString& encoding)
{
    QString key = encoding.trimmed().toUpper();
    key.remove(u'-').remove(u'_').remove(u' ');
    return key;
}

// UTF-16 in any spelling: the byte order it names, little-endian when it names none.
std::optional<QStringConverter::Encoding> Utf16_Encoding(const QString& encoding)
{
    const QString key = Encoding_Key(encoding);
    if (key == u"UTF16BE"_s) return QStringConverter::Utf16BE;
    if (key == u"UTF16"_s || key == u"UTF16LE"_s || key == u"UCS2"_s) return QStringConverter::Utf16LE;
    return std::nullopt;
}

// Used only to refuse these names for writing; a file that declares one is still handed to Qt's
// decoder.
bool Is_Utf32_Name(const QString& encoding)
{
    const QString key = Encoding_Key(encoding);
    return key == u"UTF32"_s || key == u"UTF32LE"_s || key == u"UTF32BE"_s || key == u"UCS4"_s;
}

// Decodes the whole text; false when a byte sequence is not valid in the encoding (it would
// otherwise become U+FFFD).
bool Decode_Strict(QStringDecoder& decoder, const QByteArray& bytes, QString& text)
{
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Applied to the serialised UTF-8: a CR, which pugixml writes raw in texts and a reader turns
// into LF, becomes "&#13;"; the references pugixml writes for the other characters below 32
// ("&#01;", also in attributes) are dropped, TAB, LF and CR kept. Gives the number dropped.
// (pugixml's format_skip_control_chars would drop TAB, LF and CR from attributes too.)
int Write_Control_Characters(QByteArray& xml)
{
    // Without a raw CR or a numeric reference there is nothing to change, and the copy is skipped.
    if (!xml.contains('\r') && !xml.contains("&#")) return 0;
    QByteArray out;
    out.reserve(xml.size());
    int dropped = 0;
    for (qsizetype i = 0; i < xml.size(); ++i) {
        const char c = xml[i];
        if (c == '\r') {
            out += "&#13;";
            continue;
        }
        // Matches five characters: "&#", two digits and ";". "&#01;" gives code 1 and is dropped,
        // "&#09;" gives 9 and stays, and "&#8364;" has no ";" at i + 4 and is copied. The same
        // characters typed by a user are serialised as "&amp;#01;" and do not match.
        if (c == '&' && i + 4 < xml.size() && xml[i + 1] == '#' && xml[i + 4] == ';' &&
            std::isdigit(static_cast<unsigned char>(xml[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(xml[i + 3]))) {
            const int code = (xml[i + 2] - '0') * 10 + (xml[i + 3] - '0');
            if (code < 32 && code != '\t' && code != '\n' && code != '\r') {
                ++dropped;
                // Four steps here and the loop's own ++i pass the whole reference.
                i += 4;
                continue;
            }
        }
        out += c;
    }
    xml = out;
    return dropped;
}

// The encoding named in the declaration at the start of the bytes; empty without one.
QString Declared_Encoding(const QByteArray& bytes)
{
    // The declaration must be the very first bytes, so a caller takes a byte-order mark off before
    // asking.
    if (!bytes.startsWith("<?xml")) return QString();
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0) return QString();
    static const QRegularExpression re(u"\\bencoding\\s*=\\s*(['\"])([^'\"]*)\\1"_s);
    // Latin-1 turns each byte into one character, so bytes beyond ASCII cannot spoil the match.
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(2).trimmed() : QString();
}

// Whether the encoder holds the character (code point) and gives it back unchanged.
bool Encodes(const QString& encoding, char32_t cp, QHash<char32_t, bool>& known)
{
    // Answers are kept per code point, since each new one costs two converters and a round trip.
    const auto it = known.constFind(cp);
    if (it != known.constEnd()) return *it;
    const QString one = QString::fromUcs4(&cp, 1);
    QStringEncoder enc(encoding.toLatin1().constData(), QStringConverter::Flag::Stateless);
    const QByteArray bytes = enc.encode(one);
    // The way back shows a loss that the encoder does not report, such as a look-alike put in
    // place of the character.
    QStringDecoder dec(encoding.toLatin1().constData(), QStringConverter::Flag::Stateless);
    const QString back = dec.decode(bytes);
    const bool ok = !enc.hasError() && !dec.hasError() && back == one;
    known.insert(cp, ok);
    return ok;
}

// The serialised document with every character the encoding cannot hold written as a character
// reference. Such a character in a name cannot be written at all: false with the error text.
bool Refer_Unencodable(const QString& xml, const QString& encoding, QString& out, QString& error)
{
    QHash<char32_t, bool> known;
    out.clear();
    out.reserve(xml.size());
    // Inside a tag and outside quotes is a name, inside quotes an attribute value, outside a tag
    // text. Only the first cannot take a reference. A ">" within quotes does not end the tag.
    bool in_tag = false;
    QChar quote;
    for (qsizetype i = 0; i < xml.size(); ++i) {
        const QChar c = xml[i];
        if (c.unicode() < 128) {
            if (!in_tag) {
                if (c == u'<') in_tag = true;
            } else if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == u'\'' || c == u'"') {
                quote = c;
            } else if (c == u'>') {
                in_tag = false;
            }
            out += c;
            continue;
        }
        char32_t cp = c.unicode();
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < xml.size() && xml[i + 1].isLowSurrogate()) {
            // U+1F600 arrives as the halves D83D and DE00. Joined they give one reference,
            // "&#128512;"; two separate ones would name surrogates, which XML forbids.
            cp = QChar::surrogateToUcs4(c, xml[i + 1]);
            len = 2;
        }
        if (Encodes(encoding, cp, known)) {
            out += xml.mid(i, len);
        } else if (in_tag && quote.isNull()) {
            error = u"a name holds a character that "_s + encoding + u" cannot hold (U+"_s +
                    QString::number(static_cast<uint>(cp), 16).toUpper() + u')';
            return false;
        } else {
            out += u"&#"_s + QString::number(static_cast<uint>(cp)) + u';';
        }
        // The loop adds the last step itself, so a pair moves i by one here.
        i += len - 1;
    }
    return true;
}

// Looks at one UTF-16 unit at a time. A surrogate half is no letter, so a name with characters
// above U+FFFF is refused.
bool Is_Name_Start(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128) return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':';
    return c.isLetter();
}

// Marks are taken so that a letter followed by a combining accent, such as "e" and U+0301, stays a
// name.
bool Is_Name_Char(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128) return Is_Name_Start(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
    return c.isLetterOrNumber() || c.isMark();
}

// Why a file is not written in the encoding (XML_ENCODING); empty when it is.
QString Write_Encoding_Refusal(const QString& encoding)
{
    if (Is_Utf32_Name(encoding))
        return u"the encoding "_s + encoding + u" is not written (XML_ENCODING): the readers of the exchange files "
               u"take UTF-8, UTF-16 and 8-bit code pages"_s;
    // UTF-16 has to return before the ASCII probe, which it would fail with its two bytes for "<";
    // its readers go by the byte-order mark instead.
    if (Utf16_Encoding(encoding) || Is_Utf8_Name(encoding)) return QString();
    QStringEncoder probe(encoding.toLatin1().constData());
    if (!probe.isValid()) return u"unknown encoding "_s + encoding;
    // A reader finds the declaration only where it is written in ASCII.
    const QByteArray declaration = "<?xml version='1.0'";
    if (probe.encode(QString::fromLatin1(declaration)) != declaration)
        return u"the encoding "_s + encoding + u" is not written (XML_ENCODING): it does not write ASCII as "
               u"ASCII, so no reader finds its declaration"_s;
    return QString();
}

// Piece_Size counts the bytes of one read, Flush_Chars the UTF-16 units gathered before the writer
// encodes them.
constexpr qint64 Piece_Size = 256 * 1024;
constexpr qsizetype Flush_Chars = 64 * 1024;

// Bytes at the end that begin a UTF-8 sequence the piece does not finish.
qsizetype Utf8_Cut(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        // The lead byte gives the length of its sequence. For E2 82 AC cut after 82, the loop
        // passes 82, meets E2 at back 2, needs 3 and gives 2. With all three bytes there, back is
        // 3 and nothing is cut.
        const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    // No lead byte among the last four bytes: nothing is held back, and the validity check in
    // Utf8_Piece decides.
    return 0;
}

// UTF-8 bytes cut where a character ends (the rest carried to the next piece); false when
// they are not valid.
bool Utf8_Piece(QByteArray& carry, const QByteArray& bytes, bool last, QByteArray& data)
{
    data = carry.isEmpty() ? bytes : carry + bytes;
    carry.clear();
    // The last piece keeps an unfinished sequence in data, so a file that ends inside a character
    // fails the check.
    if (!last) {
        const qsizetype cut = Utf8_Cut(data);
        carry = data.right(cut);
        data.chop(cut);
    }
    return data.isValidUtf8();
}

// Whether the whole file, from its start, is valid UTF-8; read a piece at a time.
bool Is_Utf8_File(QFile& file)
{
    // Moves the file position and does not restore it; the caller has to seek before reading on.
    file.seek(0);
    QByteArray carry, data;
    while (true) {
        const QByteArray piece = file.read(Piece_Size);
        if (piece.isEmpty()) return carry.isEmpty();
        if (!Utf8_Piece(carry, piece, file.atEnd(), data)) return false;
    }
}

}  // namespace

QString Xml_Configured_Encoding()
{
    const QString v = Get_Ini(u"GENERAL"_s, u"XML_ENCODING"_s).trimmed();
    // A value of three characters or fewer counts as not set. The empty result makes the writers
    // use UTF-8 and name no encoding in the declaration.
    return v.size() > 3 && v != u"*"_s ? v : QString();
}

// Empties doc first, so node handles taken from it earlier are no longer valid. Gives back the
// root element to fill. The encoding is not checked until Xml_Save_Document.
pugi::xml_node Xml_Start_Document(pugi::xml_document& doc, const QString& encoding)
{
    doc.reset();
    // A processing instruction, not pugixml's declaration node: its data is written exactly.
    pugi::xml_node pi = doc.append_child(pugi::node_pi);
    pi.set_name("xml");
    const QString data = encoding.isEmpty() ? u"version='1.0'"_s : u"version='1.0' encoding='"_s + encoding + u"'"_s;
    pi.set_value(Xml_Utf8(data).constData());
    return doc.append_child(Xml_Root_Name);
}

// Takes the encoding from the document itself, serialises to UTF-8 and recodes that. The path is
// not touched before every conversion has succeeded, and *dropped is set on success only.
bool Xml_Save_Document(const pugi::xml_document& doc, const QString& path, QString& error, int* dropped)
{
    QString encoding;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        // A document begun by Xml_Start_Document holds a processing instruction, a loaded one a
        // declaration node, so both kinds are looked for.
        if ((n.type() == pugi::node_pi || n.type() == pugi::node_declaration) && std::string_view(n.name()) == "xml") {
            encoding = n.type() == pugi::node_declaration ? Xml_Text(n.attribute("encoding").value())
                                                          : Declared_Encoding("<?xml " + QByteArray(n.value()) + "?>");
            break;
        }
    }
    error = Write_Encoding_Refusal(encoding);
    if (!error.isEmpty()) return false;
    std::ostringstream stream;
    // format_no_declaration only keeps pugixml from adding a declaration of its own; the one in
    // the tree is still written. The raw format adds no line breaks or indentation.
    doc.save(stream, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    QByteArray bytes = QByteArray::fromStdString(stream.str());
    // Has to run while the text is still UTF-8, because it searches for single bytes.
    const int control = Write_Control_Characters(bytes);
    if (const auto utf16 = Utf16_Encoding(encoding)) {
        // With its byte-order mark, by which the readers know it.
        QStringEncoder enc(*utf16, QStringConverter::Flag::WriteBom);
        bytes = enc.encode(QString::fromUtf8(bytes));
    } else if (!Is_Utf8_Name(encoding)) {
        QString text;
        // Comes before the encoder, which would otherwise put a substitute for each character it
        // cannot hold.
        if (!Refer_Unencodable(QString::fromUtf8(bytes), encoding, text, error)) return false;
        QStringEncoder enc(encoding.toLatin1().constData());
        bytes = enc.encode(text);
    }
    if (!Write_File_Whole(path, bytes, error)) return false;
    if (dropped) *dropped = control;
    return true;
}

// Brings the whole file to UTF-8 in memory before pugixml sees it. On false error is set; doc is
// then empty, or holds what was parsed up to a syntax error.
bool Xml_Load_Document(pugi::xml_document& doc, const QString& path, QString& error)
{
    doc.reset();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"cannot read "_s + path + u": "_s + file.errorString();
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    // A byte-order mark decides over the declaration, as XML has it.
    const bool utf8_bom = bytes.startsWith("\xEF\xBB\xBF");
    // With this mark the file is UTF-8 whatever its declaration says, and an invalid byte is an
    // error, not a reason to try the code page.
    if (utf8_bom) bytes.remove(0, 3);
    const bool utf16_le = bytes.startsWith("\xFF\xFE");
    const bool utf16_be = bytes.startsWith("\xFE\xFF");
    QString text;
    if (utf16_le || utf16_be) {
        QStringDecoder dec(utf16_le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
        // Qt's UTF-16 decoder reports neither a cut character nor a lone surrogate.
        if (bytes.size() % 2 != 0 || !Decode_Strict(dec, bytes.sliced(2), text) ||
            !QStringView(text).isValidUtf16()) {
            error = u"not valid UTF-16: "_s + path;
            return false;
        }
        bytes = text.toUtf8();
    } else if (const QString declared = Declared_Encoding(bytes); !utf8_bom && !Is_Utf8_Name(declared)) {
        // Stateless makes a sequence cut off at the end an error at once; a decoder with state
        // would wait for more input.
        QStringDecoder dec(declared.toLatin1().constData(), QStringConverter::Flag::Stateless);
        if (!dec.isValid()) {
            error = u"unknown encoding "_s + declared + u" in "_s + path;
            return false;
        }
        if (!Decode_Strict(dec, bytes, text)) {
            error = u"bytes that "_s + declared + u" does not define: "_s + path;
            return false;
        }
        bytes = text.toUtf8();
    } else if (QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
               !Decode_Strict(utf8, bytes, text)) {
        // Only a file that states no encoding gets a second try. Bytes that contradict a mark or a
        // declared UTF-8 are an error.
        if (utf8_bom || !declared.isEmpty()) {
            error = u"not valid UTF-8: "_s + path;
            return false;
        }
        // Undeclared and not UTF-8: an 8-bit file, in the ANSI code page.
        const QString code_page = Ansi_Code_Page();
        QStringDecoder dec(code_page.toLatin1().constData(), QStringConverter::Flag::Stateless);
        if (!dec.isValid() || !Decode_Strict(dec, bytes, text)) {
            error = u"neither UTF-8 nor "_s + code_page + u" (no encoding declared): "_s + path;
            return false;
        }
        bytes = text.toUtf8();
    }
    // parse_declaration keeps the declaration node, from which a later save takes the encoding.
    // encoding_utf8 stops pugixml from guessing, as the declaration may still name the encoding
    // the file had before.
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                                     pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (r) return true;
    // The offset counts bytes of the UTF-8 text handed over, which in a recoded file is not the
    // place in the file.
    error = QString::fromUtf8(r.description()) + u" at offset "_s + QString::number(r.offset) + u" in "_s + path;
    return false;
}

// glibc keeps freed blocks for reuse; malloc_trim gives free pages back to the system. Call it
// after the document is gone, since memory still in use cannot be returned. Below 16 MiB (16777216
// bytes) nothing is done.
void Xml_Return_Freed_Memory(qint64 file_bytes)
{
#if defined(__GLIBC__)
    if (file_bytes >= 16 * 1024 * 1024) ::malloc_trim(0);
#else
    (void)file_bytes;
#endif
}

QString Xml_Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray Xml_Utf8(const QString& text)
{
    return text.toUtf8();
}

// Takes the first text or CDATA child only: "a<b/>c" gives "a". A node without text gives an empty
// string.
QString Xml_Node_Text(const pugi::xml_node& node)
{
    // XML white space only: a no-break space is part of the text.
    const QString text = Xml_Text(node.text().get());
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// Counts from 0 in document order. Past the end, or for a null node, the result is a null
// attribute, which tests false.
pugi::xml_attribute Xml_Attribute_At(const pugi::xml_node& node, int index)
{
    pugi::xml_attribute a = node.first_attribute();
    for (int i = 0; a && i < index; ++i) a = a.next_attribute();
    return a;
}

// Narrower than Is_Xml_Name: "a-b" and "a:b" pass there and fail here.
bool Is_Plain_Identifier(const QString& name)
{
    if (name.isEmpty() || name[0].isDigit()) return false;
    for (QChar c : name)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool Is_Xml_Name(const QString& name)
{
    if (name.isEmpty() || !Is_Name_Start(name[0])) return false;
    for (QChar c : name)
        if (!Is_Name_Char(c)) return false;
    return true;
}

QString Xml_Day_Number_Text(double day)
{
    return Xml_Number_Text(day);
}

QString Xml_Number_Text(double value)
{
    const QString general = Float_To_Str(value, u"."_s);
    // A finite value whose text has an exponent is written out in digits, 1E20 as
    // "100000000000000000000". Infinity and NaN have no such form and keep the general text.
    if (!std::isfinite(value) || !general.contains(u'E')) return general;
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// Fixes mode_, decoder_ and the wording of later decoding errors, then places the file behind its
// byte-order mark. It has to succeed before Next is called.
bool TXml_File_Reader::Open(const QString& path, QString& error)
{
    path_ = path;
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly)) {
        error = u"cannot read "_s + path + u": "_s + file_.errorString();
        return false;
    }
    // Names then come as written, prefix included, and an undeclared prefix is no error.
    reader_.setNamespaceProcessing(false);
    // peek does not move the position. A declaration that does not end within these 4096 bytes
    // counts as none.
    const QByteArray head = file_.peek(4096);
    // A byte-order mark decides over the declaration, as XML has it.
    const bool utf8_bom = head.startsWith("\xEF\xBB\xBF");
    const QByteArray rest = utf8_bom ? head.mid(3) : head;
    qint64 skip = utf8_bom ? 3 : 0;
    const bool utf16_le = rest.startsWith("\xFF\xFE");
    const bool utf16_be = rest.startsWith("\xFE\xFF");
    if (utf16_le || utf16_be) {
        skip += 2;
        mode_ = TMode::Utf16;
        // Needs no state: Piece_Size is even, so a full piece ends between UTF-16 units, and
        // Decode itself carries a surrogate pair that is cut in two.
        decoder_.emplace(utf16_le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                         QStringConverter::Flag::Stateless);
        decode_error_ = u"not valid UTF-16"_s;
        if ((file_.size() - skip) % 2 != 0) {
            error = u"not valid UTF-16: "_s + path;
            return false;
        }
    } else if (const QString declared = Declared_Encoding(rest); !utf8_bom && !Is_Utf8_Name(declared)) {
        // Keeps its state, unlike the UTF-16 decoder: a multi-byte character may lie across two
        // pieces, and its first bytes wait for the next call.
        decoder_.emplace(declared.toLatin1().constData());
        if (!decoder_->isValid()) {
            error = u"unknown encoding "_s + declared + u" in "_s + path;
            return false;
        }
        mode_ = TMode::Other;
        decode_error_ = u"bytes that "_s + declared + u" does not define"_s;
    } else {
        mode_ = TMode::Utf8;
        decode_error_ = u"not valid UTF-8"_s;
        // Reads the file through once beforehand, so the choice between UTF-8 and the code page is
        // settled before any token is given out. With a mark or a declared UTF-8 the check is left
        // to Feed, which throws.
        if (!utf8_bom && declared.isEmpty() && !Is_Utf8_File(file_)) {
            // Undeclared and not UTF-8: an 8-bit file, in the ANSI code page.
            const QString code_page = Ansi_Code_Page();
            decode_error_ = u"neither UTF-8 nor "_s + code_page + u" (no encoding declared)"_s;
            decoder_.emplace(code_page.toLatin1().constData());
            if (!decoder_->isValid()) {
                error = decode_error_ + u": "_s + path;
                return false;
            }
            mode_ = TMode::Other;
        }
    }
    // Also undoes the move that Is_Utf8_File made.
    file_.seek(skip);
    return true;
}

void TXml_File_Reader::Decode_Error(const QString& text) const
{
    // The line of the first character that could not be read.
    const qsizetype bad = text.indexOf(QChar(QChar::ReplacementCharacter));
    // lines_fed_ covers the earlier pieces only, so Feed has to raise it after the piece at hand
    // has been decoded.
    const qint64 line = lines_fed_ + QStringView(text).left(bad < 0 ? text.size() : bad).count(u'\n');
    throw EDrxError(decode_error_ + u" at line "_s + QString::number(line) + u" of "_s + path_);
}

QString TXml_File_Reader::Decode(const QByteArray& bytes, bool last)
{
    QString text;
    bool ok = true;
    if (mode_ == TMode::Utf16) {
        // Qt's UTF-16 decoder reports neither a cut character nor a lone surrogate.
        ok = Decode_Strict(*decoder_, bytes, text);
        // With U+1F600 cut between pieces, D83D was held back and now goes in front of DE00, so
        // the test below sees the pair. The exchange empties the member for the next cut.
        if (!high_surrogate_.isNull()) text.prepend(std::exchange(high_surrogate_, QChar()));
        // In the last piece nothing more can follow, so a trailing half stays in the text and
        // fails the test below.
        if (!last && !text.isEmpty() && text.back().isHighSurrogate()) {
            high_surrogate_ = text.back();
            text.chop(1);
        }
        ok = ok && QStringView(text).isValidUtf16();
    } else {
        ok = Decode_Strict(*decoder_, bytes, text);
    }
    if (!ok) Decode_Error(text);
    return text;
}

// Hands the parser the next piece; false means the end of the file. A read error throws, so it
// cannot pass for the end.
bool TXml_File_Reader::Feed()
{
    const QByteArray piece = file_.read(Piece_Size);
    if (piece.isEmpty()) {
        if (file_.error() != QFileDevice::NoError) Fail(u"cannot read the file: "_s + file_.errorString());
        return false;
    }
    if (mode_ == TMode::Utf8) {
        // Checked, and given as it is: the reader's decoding is UTF-8 from the first piece on.
        QByteArray data;
        if (!Utf8_Piece(carry_, piece, file_.atEnd(), data)) Decode_Error(QString::fromUtf8(data));
        // Measures the input since the last token, for the limit in Next: bytes in this mode,
        // UTF-16 units in the others.
        pending_ += data.size();
        lines_fed_ += data.count('\n');
        if (encoding_locked_) reader_.addData(data);
        else reader_.addData(QString::fromUtf8(data));
        encoding_locked_ = true;
        return true;
    }
    // Text, by which the reader takes no encoding of its own (not the declaration's).
    const QString text = Decode(piece, file_.atEnd());
    pending_ += text.size();
    lines_fed_ += text.count(u'\n');
    reader_.addData(text);
    return true;
}

// Feeds the parser whenever it runs dry and gives back only start, end, characters or end of
// document. Failures leave by a throw, so callers have no error token to test.
QXmlStreamReader::TokenType TXml_File_Reader::Next()
{
    for (;;) {
        const QXmlStreamReader::TokenType t = reader_.readNext();
        if (reader_.hasError()) {
            // Running out of input is an error the parser recovers from once more data is added,
            // so the loop simply tries again.
            if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                // Tested before feeding, so the input collected for a single token stays within
                // the limit plus one piece.
                if (pending_ > Max_Xml_Token_Chars)
                    Fail(u"a tag or text longer than "_s + QString::number(Max_Xml_Token_Chars) + u" characters"_s);
                // At the end of the file this falls through to Fail with the parser's own message
                // about the early end.
                if (Feed()) continue;
            }
            Fail(reader_.errorString());
        }
        pending_ = 0;
        switch (t) {
        // Without a DOCTYPE a document cannot declare entities; XML's five built-in ones and
        // character references still work.
        case QXmlStreamReader::DTD:
            Fail(u"a DOCTYPE is not allowed"_s);
        case QXmlStreamReader::EntityReference:
            Fail(u"the entity "_s + reader_.name().toString() + u" is not declared"_s);
        case QXmlStreamReader::Characters:
            // White space alone is no node, as the DOM reads it.
            if (!reader_.isCDATA() && reader_.isWhitespace()) continue;
            break;
        case QXmlStreamReader::StartElement:
            // depth_ includes the element just opened, so the deepest level allowed passes and the
            // next one fails.
            if (++depth_ > Max_Xml_Element_Depth)
                Fail(u"elements nested deeper than "_s + QString::number(Max_Xml_Element_Depth) + u" levels"_s);
            break;
        case QXmlStreamReader::EndElement:
            --depth_;
            break;
        case QXmlStreamReader::EndDocument:
            break;
        default:
            continue;
        }
        token_ = t;
        return t;
    }
}

// Call it on the start tag: depth_ already counts the element, so at depth 3 its end tag is the
// one that leaves depth_ at 2.
void TXml_File_Reader::Skip_Element()
{
    Skip_To_Depth(depth_ - 1);
}

// Looks at the current token before reading, so it returns at once when the reader already stands
// on that end tag.
void TXml_File_Reader::Skip_To_Depth(int depth)
{
    while (!(token_ == QXmlStreamReader::EndElement && depth_ == depth)) Next();
}

// Call it on the start tag; it ends on the matching end tag. All text pieces are joined, so "7<!--
// -->.5" gives "7.5", where Xml_Node_Text would give "7".
QString TXml_File_Reader::Element_Text()
{
    const int depth = depth_;
    const QString name = Name();
    QString text;
    for (;;) {
        Next();
        if (token_ == QXmlStreamReader::EndElement && depth_ == depth - 1) break;
        // Its first piece alone would be another value ("7" of "7<!-- -->.5").
        if (token_ == QXmlStreamReader::StartElement) Fail(u"the value of "_s + name + u" holds an element"_s);
        if (token_ == QXmlStreamReader::Characters) text += Text();
    }
    // XML white space only: a no-break space is part of the text.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// Uses the parser's own line. Decode_Error cannot, because the parser has not been given the
// faulty piece.
void TXml_File_Reader::Fail(const QString& why) const
{
    throw EDrxError(why + u" at line "_s + QString::number(reader_.lineNumber()) + u" of "_s + path_);
}

TXml_File_Writer::TXml_File_Writer() = default;
TXml_File_Writer::~TXml_File_Writer() = default;

// Refuses the encoding before the target is opened. On success the declaration and the root's
// start tag wait in buffer_, the root still open for attributes until the first content.
bool TXml_File_Writer::Open(const QString& path, const QString& encoding, QString& error)
{
    encoding_ = encoding;
    error = Write_Encoding_Refusal(encoding);
    if (!error.isEmpty()) return false;
    if (const auto utf16 = Utf16_Encoding(encoding)) {
        // With its byte-order mark, by which the readers know it.
        mode_ = TMode::Utf16;
        // One encoder serves the whole file, so the mark goes out once, with the first flush.
        encoder_.emplace(*utf16, QStringConverter::Flag::WriteBom);
    } else if (!Is_Utf8_Name(encoding)) {
        mode_ = TMode::Other;
        encoder_.emplace(encoding.toLatin1().constData());
    }
    out_ = std::make_unique<TWhole_File_Stream>(path);
    if (!out_->Is_Open()) {
        error = out_->Error();
        return false;
    }
    buffer_ = encoding.isEmpty() ? u"<?xml version='1.0'?>"_s : u"<?xml version='1.0' encoding='"_s + encoding + u"'?>"_s;
    Start_Element(QString::fromLatin1(Xml_Root_Name));
    return true;
}

// A start tag stays without its ">" until content follows, so that Attribute can add to it and
// End_Element can make it "/>".
void TXml_File_Writer::Close_Start()
{
    if (!start_open_) return;
    buffer_ += u'>';
    start_open_ = false;
}

void TXml_File_Writer::Start_Element(const QString& name)
{
    Close_Start();
    // UTF-8 and UTF-16 hold every character, so only this mode can fail. The form of the name is
    // not checked here.
    if (mode_ == TMode::Other) {
        for (qsizetype i = 0; i < name.size(); ++i) {
            char32_t cp = name[i].unicode();
            if (cp < 128) continue;
            if (name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate())
                cp = QChar::surrogateToUcs4(name[i], name[i + 1]);
            if (!Encodes(encoding_, cp, known_))
                throw EDrxError(u"a name holds a character that "_s + encoding_ + u" cannot hold (U+"_s +
                                QString::number(static_cast<uint>(cp), 16).toUpper() + u')');
        }
    }
    buffer_ += u'<';
    buffer_ += name;
    // End_Element takes its closing names from this stack; what is left on it, Finish closes.
    open_.append(name);
    start_open_ = true;
}

// Call it right after Start_Element or another Attribute: once the start tag is closed, this would
// land in the content. The attribute name is written without any check.
void TXml_File_Writer::Attribute(const char* name, const QString& value)
{
    buffer_ += u' ';
    buffer_ += QLatin1StringView(name);
    buffer_ += u"=\""_s;
    Escaped(value, true);
    buffer_ += u'"';
}

// Even an empty text closes the start tag, so the element is written as "<a></a>" and not as
// "<a/>".
void TXml_File_Writer::Text(const QString& value)
{
    Close_Start();
    Escaped(value, false);
    Flush(false);
}

// Needs an open element, since last() and removeLast() are not defined on an empty list.
void TXml_File_Writer::End_Element()
{
    if (start_open_) {
        buffer_ += u"/>"_s;
        start_open_ = false;
    } else {
        buffer_ += u"</"_s;
        buffer_ += open_.last();
        buffer_ += u'>';
    }
    open_.removeLast();
    Flush(false);
}

// The escapes of the DOM's raw save: "&", "<" everywhere, ">" in texts, '"' in attributes, TAB
// and LF as references in attributes, CR always; the other characters below 32 are dropped
// and counted, a text ends at a NUL. A character the encoding cannot hold is a reference.
void TXml_File_Writer::Escaped(const QString& value, bool attribute)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        const char16_t u = c.unicode();
        if (u == 0) break;
        if (u < 128) {
            switch (u) {
            case '&': buffer_ += u"&amp;"_s; break;
            case '<': buffer_ += u"&lt;"_s; break;
            case '>': buffer_ += attribute ? u">"_s : u"&gt;"_s; break;
            case '"': buffer_ += attribute ? u"&quot;"_s : u"\""_s; break;
            // A reader turns a raw TAB or LF in an attribute into a blank; only a reference brings
            // it back unchanged.
            case '\t': buffer_ += attribute ? u"&#09;"_s : u"\t"_s; break;
            case '\n': buffer_ += attribute ? u"&#10;"_s : u"\n"_s; break;
            case '\r': buffer_ += u"&#13;"_s; break;
            default:
                if (u < 32) ++dropped_;
                else buffer_ += c;
            }
            continue;
        }
        char32_t cp = u;
        qsizetype len = 1;
        if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, value[i + 1]);
            len = 2;
        } else if (c.isSurrogate()) {
            // A lone half: "?", as in the UTF-8 of the document save.
            buffer_ += u'?';
            continue;
        }
        // The mode is tested first, so UTF-8 and UTF-16 skip the round trip. In ISO-8859-1 the
        // euro sign becomes "&#8364;".
        if (mode_ == TMode::Other && !Encodes(encoding_, cp, known_)) {
            buffer_ += u"&#"_s + QString::number(static_cast<uint>(cp)) + u';';
        } else {
            buffer_ += QStringView(value).sliced(i, len);
        }
        i += len - 1;
    }
}

// Called from Text, End_Element and Finish only, so attributes gather until then. Surrogate pairs
// enter buffer_ in one call and are not split between two encodings.
void TXml_File_Writer::Flush(bool all)
{
    if (!all && buffer_.size() < Flush_Chars) return;
    const QByteArray bytes = mode_ == TMode::Utf8 ? buffer_.toUtf8() : encoder_->encode(buffer_);
    buffer_.clear();
    // A failed write is thrown, so Text, End_Element and Finish may all raise EDrxError.
    if (!out_->Put(bytes.constData(), bytes.size())) throw EDrxError(out_->Error());
}

// Has to be the last call. It closes the open elements, innermost first and the root last, and
// writes the rest of buffer_ before Commit. A failed Commit gives false and the error text, and
// leaves *dropped alone.
bool TXml_File_Writer::Finish(QString& error, int* dropped)
{
    while (!open_.isEmpty()) End_Element();
    Flush(true);
    if (!out_->Commit()) {
        error = out_->Error();
        return false;
    }
    if (dropped) *dropped = dropped_;
    return true;
}
