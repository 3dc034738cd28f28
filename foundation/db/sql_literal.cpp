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

int Quoted_Text_End(const QString& sql, int pos)
{
    if (pos >= sql.size()) return pos;
    const QChar c = sql[pos];
    if (c != '\'' && c != '"' && c != '[') return pos;
    const QChar close = c == '[' ? QChar(']') : c;
    int k = pos + 1;
    while (k < sql.size() && sql[k] != close) ++k;
    return k < sql.size() ? k + 1 : k;
}
