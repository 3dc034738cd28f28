/*
 * Builds the query text and column titles that follow a click on a grid column's title.
 * Sort_Grid_By_Column drops the old sort with Base_Text, which relies on the mask from Top_Level,
 * then has Sort_Expression look for an alias by reading backwards with Get_Prev_Word. Nothing is
 * stored between clicks: the direction is read from the marker in the clicked title, so the caller
 * has to pass back the titles it was last given.
 */
#include "foundation/db/grid_sort.h"

#include <QRegularExpression>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// For each character: whether it stands outside brackets, quoted texts and bracketed names.
std::vector<bool> Top_Level(const QString& sql)
{
    // The brackets and quotes themselves stay false too. In "a (b) c" only the a, the c and the
    // two blanks become true.
    std::vector<bool> top(sql.size(), false);
    int depth = 0;
    QChar close;  // the end of the quoted text or name being read
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!close.isNull()) {
            // A doubled quote inside a text closes it here and reopens it at the next character,
            // so the rest of the text stays masked.
            if (c == close) close = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            close = c;
        } else if (c == u'[') {
            close = u']';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // A stray closing bracket must not take the depth below 0, or no later character would
            // count as top level.
            if (depth > 0) --depth;
        } else {
            top[i] = depth == 0;
        }
    }
    return top;
}

// The text before the last top-level ORDER BY, or the whole text; it ends with white space.
QString Base_Text(const QString& sql)
{
    static const QRegularExpression order_by(u"\\bORDER\\s+BY\\b"_s, QRegularExpression::CaseInsensitiveOption);
    const std::vector<bool> top = Top_Level(sql);
    qsizetype cut = -1;
    for (auto it = order_by.globalMatch(sql); it.hasNext();) {
        // Testing the first letter of the match is enough to pass over an ORDER BY in a subselect,
        // a quoted text or OVER (...).
        const qsizetype at = it.next().capturedStart();
        if (top[at]) cut = at;
    }
    QString base = cut < 0 ? sql : sql.left(cut);
    if (!base.isEmpty() && !base.back().isSpace()) base += u'\n';
    return base;
}

// The field's expression when the select list names it as an alias ("SUM(Q) AS TOTAL"),
// else the field name.
QString Sort_Expression(const QString& base, const QString& field)
{
    const QRegularExpression spaced(u"\\s"_s + QRegularExpression::escape(field) + u"\\s"_s,
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = spaced.match(base);
    if (!m.hasMatch()) return field;
    const int blank = static_cast<int>(m.capturedStart());
    const QString word = Get_Prev_Word(base, u',', blank);
    if (word.trimmed().compare(u"AS"_s, Qt::CaseInsensitive) != 0) return field;
    // In "SELECT SUM(Q) AS TOTAL FROM T" the blank before TOTAL is at 16 and the word is "AS "
    // with its blank, size 3, so it starts at 14. Reading on from 13 gives "SUM(Q)".
    const int word_start = blank - static_cast<int>(word.size()) + 1;
    const QString expression = Get_Prev_Word(base, u',', word_start - 1).trimmed();
    // An expression with blanks inside ("SUM(A + B)") is not one word: the alias sorts as well.
    if (expression.isEmpty() || expression.count(u'(') != expression.count(u')')) return field;
    return expression;
}

}  // namespace

QString Cut_Sort_Marker(const QString& title)
{
    qsizetype at = title.indexOf(Asc_Marker);
    if (at < 0) at = title.indexOf(Desc_Marker);
    return at < 0 ? title : title.left(at);
}

QString Get_Prev_Word(const QString& text, QChar delimiter, int position)
{
    if (text.isEmpty() || position < 0) return QString();
    if (position >= text.size()) position = static_cast<int>(text.size()) - 1;
    const bool delimiter_stops = !delimiter.isNull() && !delimiter.isSpace();
    bool started = false;
    int from = position + 1;
    for (int i = position; i >= 0; --i) {
        const QChar c = text[i];
        if (c.isSpace()) {
            if (started) break;
        } else if (delimiter_stops && c == delimiter) {
            break;
        } else {
            started = true;
        }
        from = i;
    }
    // Only blanks, or a delimiter met before a word began, give an empty result.
    return started ? text.mid(from, position - from + 1) : QString();
}

TGrid_Sort Sort_Grid_By_Column(const QString& sql, const TSort_Column& clicked, const QList<TSort_Column>& others)
{
    TGrid_Sort result;
    result.Sql = sql;
    result.Title = clicked.Title;
    for (const TSort_Column& c : others) result.Other_Titles << c.Title;
    const QString field = clicked.Field_Name.trimmed();
    if (field.isEmpty()) return result;

    result.Sorted = true;
    for (qsizetype i = 0; i < others.size(); ++i)
        if (others[i].Field_Name.compare(clicked.Field_Name, Qt::CaseInsensitive) != 0)
            result.Other_Titles[i] = Cut_Sort_Marker(others[i].Title);

    const QString base = Base_Text(sql);
    const QString order_by = base + u"Order By "_s + Sort_Expression(base, field);
    const QString& title = clicked.Title;
    const qsizetype asc = title.indexOf(Asc_Marker), desc = title.indexOf(Desc_Marker);
    // "Qty" becomes "Qty/\" ascending, then "Qty\/" with DESC, then "Qty/\" again.
    if (desc >= 0) {
        result.Sql = order_by;
        result.Title = title.left(desc) + Asc_Marker;
    } else if (asc >= 0) {
        result.Sql = order_by + u" DESC"_s;
        result.Title = title.left(asc) + Desc_Marker;
    } else {
        result.Sql = order_by;
        result.Title = title + Asc_Marker;
    }
    return result;
}
