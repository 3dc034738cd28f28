#include "lookups.h"

#include "foundation/db/query.h"
#include "foundation/db/read_only_sql.h"
#include "foundation/db/sql_literal.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

using namespace Qt::StringLiterals;

namespace {

// A code that has to be an integer; raises otherwise, as the filter or statement built from it
// would fail.
int64_t Integer_Code(const QString& code, const QString& field_name)
{
    int64_t number = 0;
    if (!Try_Str_To_Int64(code, number))
        throw EDrxError(Translate(u"Not An Integer Value....!!"_s) + field_name + u"*"_s + code);
    return number;
}

QString First_Row_Field(const TDRXQVQuery& q, const QString& result_field)
{
    if (q.Eof()) return QString();
    return q.FieldByName(result_field).AsString();
}

}  // namespace

QString Get_Values_Desc(int table_id, int line_id)
{
    TDRXQVQuery q;
    q.Name = u"Get_Values_Desc"_s;
    q.SQL.SetText(u"select DESCRIPTION from ZUVALUES where TABLEID=:TABLEID and LINEID=:LINEID"_s);
    q.ParamByName(u"TABLEID"_s).SetAsInteger(table_id);
    q.ParamByName(u"LINEID"_s).SetAsInteger(line_id);
    q.Open();
    if (q.IsEmpty()) return QString();
    return q.FieldSTRByName(u"DESCRIPTION"_s).GetAsString();
}

QString Get_Lookup_Value(const QString& lookup_sql, const QString& by_field, const QString& result_field,
                         const QString& value)
{
    if (value.isEmpty()) return QString();
    const QString code = Trim_Right(value);
    TDRXQVQuery q;
    q.Name = u"Get_Lookup_Value"_s;
    q.SQL.SetText(lookup_sql);
    q.Open();
    // The value goes into the filter text, never into the statement.
    switch (q.FieldByName(by_field).Class()) {
    case TField_Class::Integer: {
        const int64_t number = Integer_Code(code, by_field);
        q.SetFilter(by_field + u" = "_s + QString::number(number));
        q.SetFiltered(true);
        break;
    }
    case TField_Class::Text:
        q.SetFilter(by_field + u" = "_s + Sql_Quote(code));
        q.SetFiltered(true);
        break;
    default:
        Show_Or_Log_Msg(u"InvalID Lookup By Field Class"_s);
        break;
    }
    return First_Row_Field(q, result_field);
}

QString Get_DbSelect_Value(const QString& select_sql, const QString& by_field, const QString& result_field,
                           const QString& value, bool code_is_text)
{
    Q_UNUSED(by_field);
    if (value.isEmpty()) return QString();
    const QString code = Trim_Right(value);
    // The statement as far as it was made, for the message.
    QString statement = select_sql;
    try {
        // The stored statement is expanded first: the quote normalisation must not touch the code.
        statement = Expand_Sql_Vars(select_sql, {});
        QString literal;
        int64_t number = 0;
        if (code_is_text) {
            literal = Sql_Quote(code);
        } else if (!Try_Str_To_Int64(code, number)) {
            statement += code;
            throw EDrxError(u"not an integer code"_s);
        } else {
            // In parentheses, so that a minus sign never meets one that ends the statement.
            literal = number < 0 ? u"("_s + QString::number(number) + u")"_s : QString::number(number);
        }
        statement += literal;
        TDRXQVQuery q;
        q.Name = u"Get_DbSelect_Value"_s;
        q.SQL.SetText(statement);
        Check_Read_Only_Sql(q, q.Name);
        q.Open();
        return First_Row_Field(q, result_field);
    } catch (...) {
        Show_Or_Log_Msg(u"InvalID Sql Operations :"_s + statement);
        return QString();
    }
}
