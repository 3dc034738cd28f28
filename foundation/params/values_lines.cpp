/*
 * Fills a string list with the stored text lines of one code table, replacing what the list held.
 */
#include "values_lines.h"

#include "foundation/db/query.h"
#include "foundation/util/conversions.h"

namespace {
constexpr int Values_Line_Length = 253;
}  // namespace

void Load_Values_Lines(QStringList& memo, int table_id)
{
    memo.clear();
    if (table_id == 0) return;
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select DATA from ZUVALUES where TABLEID = :T order by LINEID"));
    q.ParamByName(QStringLiteral("T")).SetAsInteger(table_id);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const QString data = Trim_Right(q.FieldByName(QStringLiteral("DATA")).AsString());
        // Trimmed again because the cut at 253 can leave blanks at the new end.
        memo << Trim_Right(data.left(Values_Line_Length)) + QLatin1Char(' ');
    }
}
