#pragma once

#include "foundation/util/date_time.h"

#include <QString>
#include <QVariantList>

#include <functional>

// The stored quote mark: the first character of GENERAL/GERESH, "?" when not set.
QChar Stored_Quote_Mark();

// Replaces "[&n]" by element n, then turns stored quote marks and double quotes outside the
// inserted values into single quotes. A value never changes the statement around it:
// - inside a quoted text of the statement its text goes in with every single quote doubled
//   (a marked text, one that begins with a double quote, without its marker);
// - outside quotes a marked text becomes a quoted SQL literal, a number its SQL number text,
//   and any other value goes in only when it is a number or one quoted SQL literal ('x',
//   written with stored quote marks too, as a "DATE" entry writes dates); a negative number
//   right after "-" goes in parentheses;
// - in a comment or a bracketed name only a number (a quote inside [...] opens no text).
// Any other value raises EDb_Error naming the placeholder, with the stored text as its SQL.
// A marker whose n is not a whole number of 0 or more stays in the text. An index beyond the
// array raises EDrxError; with an empty array only the quotes are turned.
QString Expand_Sql_Vars(const QString& text, const QVariantList& values);

// The same for a file name or another plain text: every value goes in as its text (a marked
// text as a quoted literal, as it always did), with the quotes turned as above.
QString Expand_Text_Vars(const QString& text, const QVariantList& values);

// Replaces "[%name]" macros: INI references, USER, dates (SQL literals through the main
// database's "DATE" entry; plain day numbers for the text variant) and date parts.
// Unknown names are removed, empty ones stay; an unclosed macro is reported and the text is
// returned as it is from there. A macro produced by Macro_Nesting_Limit nested values stays
// unexpanded, as does every macro after Macro_Replacement_Limit replacements. Both limits
// hold across calls: a date written through a "DATE" entry that holds macros itself goes on
// with the nesting and the count of the expansion that asked for it.
QString Expand_Sql_Macros(const QString& text);
QString Expand_Text_Macros(const QString& text);

constexpr int Macro_Nesting_Limit = 20;
constexpr int Macro_Replacement_Limit = 1000;

// The value of the first date macro of a text; now for any other.
TDateTime Calc_Date_Macro(const QString& text);

// Writes the date macros of Expand_Sql_Macros when set (tests); otherwise the main
// database's Db_Trn_Sql_Date, or an empty text without a main database.
void Set_Sql_Date_Literal_Hook(std::function<QString(double)> hook);

// The logged-in user (always 0 in the server).
extern int Current_User;
