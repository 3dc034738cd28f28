// Field_Text and TSql_Statement of query.h.
#include "query.h"

#include "foundation/util/conversions.h"

QString Field_Text(const TDRXQVQuery& q, const QString& field)
{
    return Trim_Right(q.FieldByName(field).AsString());
}

TSql_Statement::TSql_Statement(const QString& sql, const QString& database)
{
    if (!database.isEmpty()) q_.SetDatabaseName(database);
    // Comes before any binding: the text decides which parameters exist.
    q_.SQL.SetText(sql);
}

TSql_Statement& TSql_Statement::Int(const QString& name, int value)
{
    // A name that the text lacks throws EDrxError from the setter, so a misspelt parameter stops
    // the chain before Exec.
    q_.ParamByName(name).SetAsInteger(value);
    return *this;
}

TSql_Statement& TSql_Statement::Large_Int(const QString& name, qint64 value)
{
    q_.ParamByName(name).SetAsLargeInt(value);
    return *this;
}

TSql_Statement& TSql_Statement::Float(const QString& name, double value)
{
    q_.ParamByName(name).SetAsFloat(value);
    return *this;
}

TSql_Statement& TSql_Statement::Date_Time(const QString& name, TDateTime value)
{
    // Date and time go in together as one number, typed DateTime.
    q_.ParamByName(name).SetAsDateTime(value);
    return *this;
}

TSql_Statement& TSql_Statement::Str(const QString& name, const QString& value)
{
    q_.ParamByName(name).SetAsString(value);
    return *this;
}

TSql_Statement& TSql_Statement::Null(const QString& name)
{
    // Only the value is emptied. A parameter not bound before has no type set by this call.
    q_.ParamByName(name).Clear();
    return *this;
}

int TSql_Statement::Exec()
{
    return q_.ExecSQL();
}
