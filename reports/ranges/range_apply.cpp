#include "reports/ranges/range_apply.h"

#include "reports/ranges/continuity_check.h"
#include "reports/runs/report_runs.h"

#include "foundation/db/query.h"
#include "foundation/db/sql_literal.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/debug_messages.h"
#include "foundation/db/debug_query.h"
#include "foundation/util/drx_error.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString Get_OrdStr(const QString& QBF_TYPE, int QBF_OBJ_NO, int QBF_NO)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"Select QFS_FIELD_NAME from ZU_QBF_SORT Where (QFS_OBJ_NO=:OBJ_NO) And QFS_NO=:QBF_NO"
                  " AND QFS_TYPE=:QBF_TYPE ORDER BY QFS_SORT_ORDER"_s);
    q.ParamByName(u"OBJ_NO"_s).SetAsInteger(QBF_OBJ_NO);
    q.ParamByName(u"QBF_NO"_s).SetAsInteger(QBF_NO);
    q.ParamByName(u"QBF_TYPE"_s).SetAsString(QBF_TYPE);
    q.Open();
    QStringList names;
    for (q.First(); !q.Eof(); q.Next()) names << q.FieldSTRByName(u"QFS_FIELD_NAME"_s).GetAsString();
    return names.join(u',');
}

namespace {

// Upper case character by character, so that every position stays where it was.
QString Upper(const QString& s)
{
    QString u = s;
    for (QChar& c : u) c = c.toUpper();
    return u;
}

// The statement's own words at their positions: quoted texts blanked, comments skipped (and
// blanked when asked), and with nested the insides of parentheses blanked too.
QString Own_Words(const QString& s, bool blank_comments, bool blank_nested)
{
    QString out = s;
    const int n = static_cast<int>(s.size());
    int depth = 0;
    for (int i = 0; i < n;) {
        int end = Quoted_Text_End(s, i);
        bool blank = end > i;
        if (!blank) {
            end = Sql_Comment_End(s, i);
            blank = end > i && blank_comments;
        }
        if (end > i) {
            if (blank || (blank_nested && depth > 0))
                for (int k = i; k < end; ++k) out[k] = u' ';
            i = end;
            continue;
        }
        if (blank_nested) {
            if (s[i] == u')' && depth > 0) --depth;
            if (depth > 0) out[i] = u' ';
            if (s[i] == u'(') ++depth;
        }
        ++i;
    }
    return out;
}

bool Is_Name_Char(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'@';
}

// The word standing alone, not as a part of a name.
bool Has_Word(const QString& words, QLatin1StringView word)
{
    for (qsizetype p = words.indexOf(word); p >= 0; p = words.indexOf(word, p + 1)) {
        const qsizetype end = p + word.size();
        if ((p == 0 || !Is_Name_Char(words[p - 1])) && (end == words.size() || !Is_Name_Char(words[end])))
            return true;
    }
    return false;
}

// Whether the text ends inside a "--" comment.
bool Ends_In_Line_Comment(const QString& s)
{
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < n;) {
        int end = Quoted_Text_End(s, i);
        if (end == i) {
            end = Sql_Comment_End(s, i);
            if (end == n && end > i && s[i] == u'-') return true;
        }
        i = end > i ? end : i + 1;
    }
    return false;
}

// A text for the marker that cannot end or nest the comment, nor open or close its description.
QString Marker_Safe(QString text)
{
    static const std::pair<QLatin1StringView, QLatin1StringView> pairs[] = {
        {"/*"_L1, "/ *"_L1}, {"*/"_L1, "* /"_L1}, {"<<"_L1, "< <"_L1}, {">>"_L1, "> >"_L1}};
    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& [from, to] : pairs)
            if (text.contains(from)) {
                text.replace(from, to);
                changed = true;
            }
    }
    return text;
}

}  // namespace

QString Range_Query_Text(const QString& sql, const QString& condition, const QString& description,
                         const QString& order)
{
    QString s = sql.trimmed() + u' ';

    // The marker of an earlier application: its own text stays, its description goes.
    QString inner;
    {
        const QString words = Own_Words(s, false, false);
        const qsizetype start = words.indexOf("/*O_"_L1);
        if (start >= 0) {
            const qsizetype close = words.indexOf("_O*/"_L1, start + 4);
            const qsizetype inner_end = close < 0 ? s.size() : close;
            inner = s.mid(start + 4, inner_end - start - 4);
            s.remove(start, (close < 0 ? s.size() : close + 4) - start);
            const qsizetype open = inner.indexOf("<<"_L1);
            const qsizetype shut = open < 0 ? -1 : inner.indexOf(">>"_L1, open + 2);
            if (shut >= 0) inner.remove(open, shut + 2 - open);
            inner = inner.trimmed();
        }
    }

    // The statement's top level: sub-queries, quoted texts and comments are not its clauses.
    QString top = Own_Words(s, true, true);
    const QString top_upper = Upper(top);

    // Grouping: the last GROUP BY up to the ORDER BY after it; one followed by a FROM or WHERE
    // of the top level belongs to a further statement and stays in place.
    qsizetype g = top_upper.lastIndexOf("GROUP BY"_L1);
    QString grouping;
    if (g >= 0) {
        const qsizetype o = top_upper.indexOf("ORDER BY"_L1, g);
        const qsizetype len = (o < 0 ? s.size() : o) - g;
        const QString words = top_upper.mid(g, len);
        if (Has_Word(words, "FROM"_L1) || Has_Word(words, "WHERE"_L1)) g = -1;
        else grouping = Upper(s.mid(g, len));
        while (grouping.endsWith(u' ')) grouping.chop(1);
        if (!grouping.isEmpty()) grouping += u' ';
    }

    // The condition an earlier application wrote.
    qsizetype cut = top.indexOf("wHeRe"_L1);
    if (cut < 0) cut = top.indexOf("aNd"_L1);
    if (cut >= 0) {
        s.truncate(cut);
        while (s.endsWith(u' ')) s.chop(1);
        s += u' ';
        top = top.left(s.size() - 1) + u' ';
    }

    s = Upper(s);
    if (g >= 0 && g < s.size()) {
        s.truncate(g);
        top.truncate(g);
    }

    // The statement's order goes; its last character (a blank) stays.
    const qsizetype o = Upper(top).indexOf("ORDER BY"_L1);
    if (o >= 0) {
        const QChar last = s.back();
        s = s.left(o) + last;
        top = top.left(o) + u' ';
    }

    // Nothing appended may land in a line comment that ends the text.
    const auto append = [&s](const QString& text) {
        if (text.isEmpty()) return;
        if (Ends_In_Line_Comment(s)) s += u'\n';
        s += text;
    };
    if (!condition.isEmpty()) append((Has_Word(Upper(top), "WHERE"_L1) ? u" aNd "_s : u" wHeRe "_s) + condition);
    append(grouping);
    if (!order.isEmpty()) append(u" ORDER BY "_s + order);
    append(u"/*O_ "_s + Marker_Safe(inner) + u" <<"_s + Marker_Safe(description) + u">>_O*/"_s);
    return s;
}

void Apply_Range_To_Query(TDRXQVQuery& Q, TDRXQVQuery* Detail, const TRange_Apply& range, TRange_Use use)
{
    QString condition;
    if (range.Has_Fields) {
        if (range.By_Filter) {
            Debug_Msg(u"the Filter :"_s);
            Debug_Msg(range.Filter_Result);
            Debug_Show_Query(Q);
            Q.SetFiltered(false);
            Q.SetFilter(range.Filter_Result);
            Q.SetFiltered(true);
        } else {
            condition = range.Filter_Result;
        }
    }
    if (use == TRange_Use::Continuity_Check && !Continuity_Fields(range.Order).Checks()) return;

    const QString s =
        Range_Query_Text(Q.SQL.Text(), condition, range.Has_Fields ? range.Desc_Condition : QString(), range.Order);
    Debug_Msg(s);
    if (!range.By_Filter || !range.Order.isEmpty()) {
        try {
            Q.Close();
            Q.SQL.SetText(s);
        } catch (...) {
            // The steps go on with the text the query has.
            Write_Log(u"Range of "_s + range.QBF_TYPE + u'/' + QString::number(range.QBF_OBJ_NO) +
                      u": the query text was not set: "_s + Current_Exception_Log_Text());
        }
        try {
            Q.Open();
        } catch (...) {
            Show_Or_Log_Msg(Q.SQL.Text());
        }
    }
    if (use == TRange_Use::Run && !range.QBF_REP_NAME.trimmed().isEmpty())
        Print_Rep_Master_Detail(&Q, Detail, range.QBF_REP_NAME, range.QBF_TYPE, range.QBF_OBJ_NO, 0, 1, 1, QString());
}
