#pragma once

// Whether a failed statement met a key that is already stored (a primary key or a unique
// index), as each database product reports it.

#include "sql_connection.h"

#include <exception>

class EDb_Error;

// SQLite: the extended codes SQLITE_CONSTRAINT_PRIMARYKEY and SQLITE_CONSTRAINT_UNIQUE, or the
// text "UNIQUE constraint failed" (the ODBC driver gives only the primary code). SQL Server:
// the native codes 2627 and 2601; without a native code the texts "2627", "2601",
// "Violation of PRIMARY KEY" and "Cannot insert duplicate key".
bool Is_Duplicate_Key(const EDb_Error& error, TDb_Product product);
// false for an error that is no database error.
bool Is_Duplicate_Key(const std::exception& error, TDb_Product product);
