/*
 * Sorts database failures into those worth a later retry and the rest. The overloads for a general
 * exception and for the main database both end in the EDb_Error one, which tests the SQLSTATEs
 * first and then the native codes by product; one match is enough.
 */
#include "transient_error.h"

#include "db_error.h"
#include "main_db_object.h"

#include <QStringList>

#include <sqlite3.h>

namespace {

bool Is_Sqlite_Failure(int code)
{
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT (517) gives 5, SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

// Deadlock victim, lock time-out, a full file group or log, no memory.
bool Is_Sql_Server_Failure(int code)
{
    return code == 1205 || code == 1222 || code == 1105 || code == 9002 || code == 701;
}

}  // namespace

bool Is_Transient_Db_Error(const EDb_Error& error, TDb_Product product)
{
    // The state text may hold several states separated by ";".
    for (const QString& state : error.Sql_State().split(';', Qt::SkipEmptyParts)) {
        const QString s = state.trimmed().toUpper();
        if (s.startsWith(QLatin1String("08")) || s == QLatin1String("40001") || s == QLatin1String("HYT00") ||
            s == QLatin1String("HYT01"))
            return true;
    }
    for (const int code : error.Native_Codes()) {
        if (product == TDb_Product::Sqlite ? Is_Sqlite_Failure(code) : Is_Sql_Server_Failure(code)) return true;
    }
    return false;
}

bool Is_Transient_Db_Error(const std::exception& error, TDb_Product product)
{
    // Casting the address gives null for another exception type, where casting the reference would
    // throw.
    const auto* db = dynamic_cast<const EDb_Error*>(&error);
    return db && Is_Transient_Db_Error(*db, product);
}

bool Is_Transient_Main_Db_Error(const std::exception& error)
{
    return Is_Transient_Db_Error(error, Main_Db_Object ? Main_Db_Object->Product() : TDb_Product::Sqlite);
}
