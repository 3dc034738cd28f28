#pragma once

struct sqlite3;

// Registers on an SQLite handle the SQL Server functions that stored SQL uses, with SQL Server's
// results on TDateTime numbers (REAL):
//   GETDATE()                 now, by the injectable clock
//   ISNULL(a, b)              a unless NULL, then b
//   LEN(s)                    characters without trailing blanks; NULL -> NULL
//   CONCAT(a, b, ...)         texts joined, NULL as empty; 2 to 254 arguments
//   DATEADD(part, n, date)    n truncated to a whole number; months clip the day
//   DATEDIFF(part, start, end) boundaries crossed (weeks start on Sunday)
// The date part is a text ('day', 'dd', 'month', 'mi' ...), case-insensitive; an unknown part
// raises "Invalid parameter 1 specified for dateadd." (or datediff). A NULL number or date gives
// NULL.
// SQLite's parser takes ISNULL as an operator keyword, so the function is reached only by a
// quoted name ("ISNULL"(a, b)); Sqlite_Statement_Text turns the call into IFNULL.
// Raises EDrxError when SQLite refuses a registration.
void Register_Sqlite_Functions(sqlite3* db);

#include <QString>

// A statement as SQLite must read it: calls of ISNULL( outside quoted texts become IFNULL(.
QString Sqlite_Statement_Text(const QString& sql);
