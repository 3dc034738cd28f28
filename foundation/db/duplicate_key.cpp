/*
 * Tells whether a database error reports a key that is already stored, by native codes first and
 * message texts second. The std::exception overload casts and forwards to the EDb_Error one.
 */
#include "duplicate_key.h"

#include "db_error.h"

#include <QStringList>

#include <sqlite3.h>

#include <initializer_list>

namespace {

bool Contains_Any(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* p : parts)
        if (text.contains(QLatin1String(p))) return true;
    return false;
}

}  // namespace

bool Is_Duplicate_Key(const EDb_Error& error, TDb_Product product)
{
    const QList<int> codes = error.Native_Codes();
    if (product == TDb_Product::Sqlite) {
        if (codes.contains(SQLITE_CONSTRAINT_PRIMARYKEY) || codes.contains(SQLITE_CONSTRAINT_UNIQUE)) return true;
        // For SQLite the text is consulted even when codes are present, since a primary code alone
        // does not name the kind of constraint.
        return Contains_Any(error.Message(), {"UNIQUE constraint failed"});
    }
    // A message may quote a value (a truncated value names it); the code decides where known.
    if (!codes.isEmpty()) return codes.contains(2627) || codes.contains(2601);
    // Reached only when the error carries no numeric code.
    return Contains_Any(error.Message(), {"2627", "2601", "Violation of PRIMARY KEY", "Cannot insert duplicate key"});
}

bool Is_Duplicate_Key(const std::exception& error, TDb_Product product)
{
    const auto* db = dynamic_cast<const EDb_Error*>(&error);
    return db && Is_Duplicate_Key(*db, product);
}
