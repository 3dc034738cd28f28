#include "xml_document.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/code_page.h"
#include "foundation/util/conversions.h"
#include "foundation/util/whole_file.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cctype>
#include <cmath>
#include <optional>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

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
        if (c == '&' && i + 4 < xml.size() && xml[i + 1] == '#' && xml[i + 4] == ';' &&
            std::isdigit(static_cast<unsigned char>(xml[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(xml[i + 3]))) {
            const int code = (xml[i + 2] - '0') * 10 + (xml[i + 3] - '0');
            if (code < 32 && code != '\t' && code != '\n' && code != '\r') {
                ++dropped;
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
    if (!bytes.startsWith("<?xml")) return QString();
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0) return QString();
    static const QRegularExpression re(u"\\bencoding\\s*=\\s*(['\"])([^'\"]*)\\1"_s);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(end)));
    return m.hasMatch() ? m.captured(2).trimmed() : QString();
}

// Whether the encoder holds the character (code point) and gives it back unchanged.
bool Encodes(const QString& encoding, char32_t cp, QHash<char32_t, bool>& known)
{
    const auto it = known.constFind(cp);
    if (it != known.constEnd()) return *it;
    const QString one = QString::fromUcs4(&cp, 1);
    QStringEncoder enc(encoding.toLatin1().constData(), QStringConverter::Flag::Stateless);
    const QByteArray bytes = enc.encode(one);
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
        i += len - 1;
    }
    return true;
}

bool Is_Name_Start(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128) return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':';
    return c.isLetter();
}

bool Is_Name_Char(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128) return Is_Name_Start(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
    return c.isLetterOrNumber() || c.isMark();
}

}  // namespace

QString Xml_Configured_Encoding()
{
    const QString v = Get_Ini(u"GENERAL"_s, u"XML_ENCODING"_s).trimmed();
    return v.size() > 3 && v != u"*"_s ? v : QString();
}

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

bool Xml_Save_Document(const pugi::xml_document& doc, const QString& path, QString& error, int* dropped)
{
    QString encoding;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if ((n.type() == pugi::node_pi || n.type() == pugi::node_declaration) && std::string_view(n.name()) == "xml") {
            encoding = n.type() == pugi::node_declaration ? Xml_Text(n.attribute("encoding").value())
                                                          : Declared_Encoding("<?xml " + QByteArray(n.value()) + "?>");
            break;
        }
    }
    if (Is_Utf32_Name(encoding)) {
        error = u"the encoding "_s + encoding + u" is not written (XML_ENCODING): the readers of the exchange files "
                u"take UTF-8, UTF-16 and 8-bit code pages"_s;
        return false;
    }
    std::ostringstream stream;
    doc.save(stream, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    QByteArray bytes = QByteArray::fromStdString(stream.str());
    const int control = Write_Control_Characters(bytes);
    if (const auto utf16 = Utf16_Encoding(encoding)) {
        // With its byte-order mark, by which the readers know it.
        QStringEncoder enc(*utf16, QStringConverter::Flag::WriteBom);
        bytes = enc.encode(QString::fromUtf8(bytes));
    } else if (!Is_Utf8_Name(encoding)) {
        QStringEncoder probe(encoding.toLatin1().constData());
        if (!probe.isValid()) {
            error = u"unknown encoding "_s + encoding;
            return false;
        }
        // A reader finds the declaration only where it is written in ASCII.
        const QByteArray declaration = "<?xml version='1.0'";
        if (probe.encode(QString::fromLatin1(declaration)) != declaration) {
            error = u"the encoding "_s + encoding + u" is not written (XML_ENCODING): it does not write ASCII as "
                    u"ASCII, so no reader finds its declaration"_s;
            return false;
        }
        QString text;
        if (!Refer_Unencodable(QString::fromUtf8(bytes), encoding, text, error)) return false;
        bytes = probe.encode(text);
    }
    if (!Write_File_Whole(path, bytes, error)) return false;
    if (dropped) *dropped = control;
    return true;
}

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
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()),
                                                     pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (r) return true;
    error = QString::fromUtf8(r.description()) + u" at offset "_s + QString::number(r.offset) + u" in "_s + path;
    return false;
}

QString Xml_Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray Xml_Utf8(const QString& text)
{
    return text.toUtf8();
}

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

pugi::xml_attribute Xml_Attribute_At(const pugi::xml_node& node, int index)
{
    pugi::xml_attribute a = node.first_attribute();
    for (int i = 0; a && i < index; ++i) a = a.next_attribute();
    return a;
}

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
    if (!std::isfinite(value) || !general.contains(u'E')) return general;
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
