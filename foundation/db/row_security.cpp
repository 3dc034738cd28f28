/*
 * Scans the shared list for the first entry whose text before "=" is the profile number, and hands
 * out its default and its allowed values.
 */
#include "row_security.h"

#include "foundation/util/conversions.h"

std::unique_ptr<TOwned_String_List<TRow_Security_Values>> Row_Security_List;

// The pointer given out leads into the list's own object, so it holds only while that entry
// exists.
bool Find_Row_Security(int profile, const QStringList*& allowed, int& default_value, bool& default_is_set)
{
    allowed = nullptr;
    default_value = 0;
    default_is_set = false;
    if (!Row_Security_List) return false;
    const QString name = QString::number(profile);
    for (int i = 0; i < Row_Security_List->Count(); ++i) {
        const QString& entry = Row_Security_List->Text(i);
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // Profile 7 matches "7=3" and a bare "7", not "70=3" or "07=3".
        if ((eq < 0 ? entry : entry.left(eq)).trimmed() != name) continue;
        if (const TRow_Security_Values* v = Row_Security_List->Object(i)) allowed = &v->Values;
        const QString value = eq < 0 ? QStringLiteral("*") : entry.mid(eq + 1).trimmed();
        default_is_set = value != QLatin1String("*") && Try_Str_To_Int(value, default_value);
        if (!default_is_set) default_value = 0;
        return true;
    }
    return false;
}
