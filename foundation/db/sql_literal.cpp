#include "sql_literal.h"

QString Sql_Quote(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (QChar c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}
