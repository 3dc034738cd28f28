#pragma once

// Next to Field_Int, Field_Float and Field_Date of query.h: the current row's text, and one
// statement run with its parameters bound by their types.

#include "foundation/db/query.h"

#include <QString>

// The stored text of the current row's field by the field facade's rule: trailing blanks and
// control characters removed (CHAR columns come back padded), leading ones and no-break spaces
// kept as stored; null -> empty.
QString Field_Text(const TDRXQVQuery& q, const QString& field);

// One statement with its parameters bound by their types, on the named database (the query's
// default when empty):  TSql_Statement(sql).Int(u"PL"_s, plant).Str(u"NAME"_s, name).Exec();
class TSql_Statement {
public:
    explicit TSql_Statement(const QString& sql, const QString& database = QString());
    TSql_Statement& Int(const QString& name, int value);
    TSql_Statement& Large_Int(const QString& name, qint64 value);
    TSql_Statement& Float(const QString& name, double value);
    TSql_Statement& Date_Time(const QString& name, TDateTime value);
    TSql_Statement& Str(const QString& name, const QString& value);  // trailing blanks removed
    TSql_Statement& Null(const QString& name);
    int Exec();  // the rows affected
    TDRXQVQuery& Query() { return q_; }

private:
    TDRXQVQuery q_;
};

