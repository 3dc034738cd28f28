/*
 * Turns a typed code into SQL text, either quoted or as a whole number.
 */
#include "foundation/db/select_code_literal.h"

#include "foundation/db/sql_literal.h"
#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

QString Select_Code_Literal(const QString& code, bool str_code)
{
    if (str_code) return Sql_Quote(code);
    int value = 0;
    if (!Try_Str_To_Int(Trim_Both(code), value)) value = No_Select_Code;
    const QString number = QString::number(value);
    // "12" gives 12, "-5" gives (-5) and "abc" gives (-999999999).
    return value < 0 ? u"("_s + number + u")"_s : number;
}
