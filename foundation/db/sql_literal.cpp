/*
 * Quotes text for SQL and steps over quoted parts and comments; a scanner calls the two end
 * functions at each position, and an unchanged pos means that nothing starts there.
 */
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
    // A doubled quote ends one part and starts the next: for 'it''s' at 0 this gives 4, and from 4
    // it gives 7.
    return k < sql.size() ? k + 1 : k;
}

int Sql_Comment_End(const QString& sql, int pos)
{
    if (pos + 1 >= sql.size()) return pos;
    if (sql[pos] == '-' && sql[pos + 1] == '-') {
        const int eol = static_cast<int>(sql.indexOf('\n', pos));
        return eol < 0 ? static_cast<int>(sql.size()) : eol;
    }
    if (sql[pos] == '/' && sql[pos + 1] == '*') {
        const int close = static_cast<int>(sql.indexOf(QLatin1String("*/"), pos + 2));
        return close < 0 ? static_cast<int>(sql.size()) : close + 2;
    }
    return pos;
}
