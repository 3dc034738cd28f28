/*
 * Reads kind and field numbers out of button names and switches a caption's print mark, by plain
 * text work without state.
 */
#include "dictionary/runtime/view_tbl_rules.h"

#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

namespace {
const QString Print_Mark = u"X "_s;
}  // namespace

bool Parse_Sub_Table_Button(const QString& button_name, int& kind, int& field)
{
    const qsizetype under = button_name.indexOf(u'_');
    const qsizetype x = button_name.indexOf(u'X');
    // Also catches a missing "X" (-1); "BOX_1X2" fails because its first "X" precedes the "_".
    if (under < 0 || x <= under) return false;
    // Parsing into locals leaves the caller's kind and field untouched on failure.
    int k = 0;
    int f = 0;
    if (!Try_Str_To_Int(button_name.mid(under + 1, x - under - 1), k)) return false;
    if (!Try_Str_To_Int(button_name.mid(x + 1), f)) return false;
    kind = k;
    field = f;
    return true;
}

bool Has_Print_Mark(const QString& caption)
{
    return caption.startsWith(Print_Mark);
}

QString Toggle_Print_Mark(const QString& caption)
{
    return Has_Print_Mark(caption) ? caption.mid(Print_Mark.size()) : Print_Mark + caption;
}
