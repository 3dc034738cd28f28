#include "xml_document.h"

// Placeholder bodies; the document module replaces them.

#include "foundation/config/ini_config.h"

QString Xml_Configured_Encoding()
{
    const QString v = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("XML_ENCODING")).trimmed();
    return v.size() > 3 && v != QLatin1String("*") ? v : QString();
}

pugi::xml_node Xml_Start_Document(pugi::xml_document& doc, const QString& encoding)
{
    doc.reset();
    pugi::xml_node pi = doc.append_child(pugi::node_declaration);
    pi.set_name("xml");
    pi.set_value(encoding.isEmpty() ? "version='1.0'" : ("version='1.0' encoding='" + Xml_Utf8(encoding) + "'").constData());
    return doc.append_child(Xml_Root_Name);
}

bool Xml_Save_Document(const pugi::xml_document& doc, const QString& path, QString& error)
{
    if (doc.save_file(path.toLocal8Bit().constData(), "", pugi::format_raw | pugi::format_no_declaration)) return true;
    error = QStringLiteral("cannot write ") + path;
    return false;
}

bool Xml_Load_Document(pugi::xml_document& doc, const QString& path, QString& error)
{
    const pugi::xml_parse_result r = doc.load_file(path.toLocal8Bit().constData(), pugi::parse_default | pugi::parse_declaration);
    if (r) return true;
    error = QString::fromUtf8(r.description());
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

QString Xml_Day_Number_Text(double day)
{
    return QString::number(day, 'g', 15);
}
