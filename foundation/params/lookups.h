#pragma once

#include <QString>

// Descriptions and lookups of codes shown beside code fields.

// DESCRIPTION of a ZUVALUES line (its own query); empty when there is no such line.
QString Get_Values_Desc(int table_id, int line_id);

// The result field of the first row of the lookup statement whose by-field equals the value
// (without trailing blanks); empty for an empty value or when no row matches. The statement
// runs as stored and the rows are filtered on the by-field by its class: an integer field takes
// the value as an integer (a value that is none raises EDrxError), a
// text field as a quoted text; another class shows "InvalID Lookup By Field Class" and the
// rows stay unfiltered.
QString Get_Lookup_Value(const QString& lookup_sql, const QString& by_field, const QString& result_field,
                         const QString& value);

// The result field of the first row of the select statement (its "[&" placeholders and quotes
// expanded) followed by the value without trailing blanks: quoted when the code is text,
// otherwise as an integer. Empty for an empty value or when there is no row. Any failure (a
// code that is no integer, a statement that writes or does not run) shows or logs "InvalID Sql
// Operations :" + the statement and gives empty.
QString Get_DbSelect_Value(const QString& select_sql, const QString& by_field, const QString& result_field,
                           const QString& value, bool code_is_text);
