#include "xml_document.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/conversions.h"
#include "foundation/util/whole_file.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

bool Is_Utf8_Name(const QString& encoding)
{
    const QString n = encoding.trimmed().toLower();
    return n.isEmpty() || n == u"utf-8"_s || n == u"utf8"_s;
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

bool Xml_Save_Document(const pugi::xml_document& doc, const QString& path, QString& error)
{
    QString encoding;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if ((n.type() == pugi::node_pi || n.type() == pugi::node_declaration) && std::string_view(n.name()) == "xml") {
            encoding = n.type() == pugi::node_declaration ? Xml_Text(n.attribute("encoding").value())
                                                          : Declared_Encoding("<?xml " + QByteArray(n.value()) + "?>");
            break;
        }
    }
    std::ostringstream stream;
    doc.save(stream, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    QByteArray bytes = QByteArray::fromStdString(stream.str());
    if (!Is_Utf8_Name(encoding)) {
        QStringEncoder probe(encoding.toLatin1().constData());
        if (!probe.isValid()) {
            error = u"unknown encoding "_s + encoding;
            return false;
        }
        QString text;
        if (!Refer_Unencodable(QString::fromUtf8(bytes), encoding, text, error)) return false;
        bytes = probe.encode(text);
    }
    return Write_File_Whole(path, bytes, error);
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
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // A byte-order mark of UTF-16 decides over the declaration, as XML has it.
    const bool utf16_le = bytes.startsWith("\xFF\xFE");
    const bool utf16_be = bytes.startsWith("\xFE\xFF");
    const QString encoding = utf16_le || utf16_be ? QString() : Declared_Encoding(bytes);
    if (utf16_le || utf16_be) {
        QStringDecoder dec(utf16_le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        bytes = QString(dec.decode(bytes.sliced(2))).toUtf8();
    } else if (!Is_Utf8_Name(encoding)) {
        QStringDecoder dec(encoding.toLatin1().constData());
        if (!dec.isValid()) {
            error = u"unknown encoding "_s + encoding + u" in "_s + path;
            return false;
        }
        bytes = QString(dec.decode(bytes)).toUtf8();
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
    return Xml_Text(node.text().get()).trimmed();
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
