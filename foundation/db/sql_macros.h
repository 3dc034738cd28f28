#pragma once

#include <QString>
#include <QVariantList>

// The stored quote mark: the first character of GENERAL/GERESH, "?" when not set.
QChar Stored_Quote_Mark();

// Replaces "[&n]" by element n (a text that begins with a double quote as a quoted SQL
// literal, anything else as its text), then turns stored quote marks and double quotes
// outside the inserted literals into single quotes. An index beyond the array raises
// EDrxError.
QString Expand_Sql_Vars(const QString& text, const QVariantList& values);

// Replaces "[%name]" macros: INI references, USER, dates (SQL literals through the main
// database's "DATE" entry; plain day numbers for the text variant) and date parts.
QString Expand_Sql_Macros(const QString& text);
QString Expand_Text_Macros(const QString& text);

// The value of the first date macro of a text; now for any other.
double Calc_Date_Macro(const QString& text);

// The logged-in user (always 0 in the server).
extern int Current_User;
