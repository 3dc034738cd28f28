#pragma once

// Whether a failed statement may succeed when it runs again later: the database was busy or
// locked, or the connection was lost. Any other database error is one of the data.

#include "sql_connection.h"

#include <exception>

class EDb_Error;

// SQLite: the result codes SQLITE_BUSY and SQLITE_LOCKED with any of their extended codes.
// SQL Server: the native codes 1205 (deadlock victim) and 1222 (lock request time-out).
// Any product: an SQLSTATE of class "08" (connection), "40001" (serialization failure),
// "HYT00" or "HYT01" (time-outs).
bool Is_Transient_Db_Error(const EDb_Error& error, TDb_Product product);
// false for an error that is no database error.
bool Is_Transient_Db_Error(const std::exception& error, TDb_Product product);
// The same for an error of the main database (Main_Db_Object; SQLite's codes when there is none).
bool Is_Transient_Main_Db_Error(const std::exception& error);
