#pragma once

// Whether a failed statement may succeed when it runs again later: the database itself failed
// (busy, locked, full, read-only, out of memory, unreadable) or the connection was lost. Any
// other database error is one of the data; a corrupt page may hold one row only, so it is too.

#include "sql_connection.h"

#include <exception>

class EDb_Error;

// SQLite: BUSY, LOCKED, NOMEM, READONLY, IOERR, FULL, CANTOPEN, PROTOCOL, NOTADB with any of
// their extended codes. SQL Server: the native codes 1205 (deadlock victim), 1222 (lock request
// time-out), 1105 and 9002 (file group or log full), 701 (no memory).
// Any product: an SQLSTATE of class "08" (connection), "40001" (serialization failure),
// "HYT00" or "HYT01" (time-outs).
bool Is_Transient_Db_Error(const EDb_Error& error, TDb_Product product);
// false for an error that is no database error.
bool Is_Transient_Db_Error(const std::exception& error, TDb_Product product);
// The same for an error of the main database (Main_Db_Object; SQLite's codes when there is none).
bool Is_Transient_Main_Db_Error(const std::exception& error);
