#include "plain_values.h"

#include "transfer/batch/export_file_name.h"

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
