/*
 * Checks values from outside before they reach a command line or an operation. Two functions judge
 * single characters; the other two look at blank-separated pieces and give the reason for a
 * refusal.
 */
#include "plain_values.h"

#include "transfer/batch/export_file_name.h"

#include <algorithm>

using namespace Qt::StringLiterals;

bool Is_Plain_Command_Value(const QString& v)
{
    static const QString shell_characters = u";&|`$()<>\\'\"*?[]{}~#!"_s;
    for (const QChar c : v)
        if (c.unicode() < 32 || shell_characters.contains(c)) return false;
    return true;
}

bool Is_Plain_Word_Value(const QString& v)
{
    const QString text = v.startsWith('"') ? v.mid(1) : v;
    if (text.contains(u"--"_s)) return false;  // "*" is no word character, so no "/*" either
    static const QString word_characters = u"_.:/,+@-"_s;
    for (const QChar c : text)
        if (c != ' ' && !c.isLetter() && !c.isDigit() && !word_characters.contains(c)) return false;
    return true;
}

QString Path_Word_Fault(const QString& v)
{
    const QString text = v.startsWith('"') ? v.mid(1) : v;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
        if (Has_Parent_Segment(piece)) return u"it has a \"..\" segment"_s;
        for (const QChar c : {u'/', u'\\', u'-'})
            if (piece.startsWith(c)) return u"it starts with \""_s + c + u'"';
    }
    return QString();
}

QString Received_Path_Word_Fault(const QString& path)
{
    // Without a separator both searches give -1, so name is 0 and the whole path counts as the
    // name.
    const qsizetype name = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
    const qsizetype blank = path.indexOf(u' ', name);
    // For "/in/-a b.txt" joined is "-a", which passes, and " b.txt" goes on to Path_Word_Fault.
    const QString joined = blank < 0 ? path.mid(name) : path.mid(name, blank - name);
    if (joined == u".."_s) return u"it has a \"..\" segment"_s;
    return blank < 0 ? QString() : Path_Word_Fault(path.mid(blank));
}
