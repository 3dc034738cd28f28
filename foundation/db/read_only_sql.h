#pragma once

#include <QString>

class TDRXCustomConnection;
class TDRXQVQuery;

// Stored SQL that is run to read rows (a table query, a lookup, a description) is checked to
// only read before it runs; the check itself runs nothing.
// - Embedded database: the statement prepares, begins with SELECT or WITH, SQLite's read-only
//   test holds and it returns columns.
// - ODBC, where the statement is only prepared: it is one statement that begins with SELECT or
//   WITH, holds no word that starts a writing or batch statement (outside quoted texts, names
//   and comments), and, when the driver tells it before a run, returns columns.
// Otherwise EDb_Error "<name>: not a read-only statement, refused" with the statement. A
// statement that does not prepare passes: its run fails the same way, before anything runs.
void Check_Read_Only_Sql(TDRXCustomConnection& connection, const QString& sql, const QString& name);

// The query's SQL text on the connection it runs on (the main database when it has none yet).
void Check_Read_Only_Sql(TDRXQVQuery& query, const QString& name);
