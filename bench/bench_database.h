#pragma once

#include "foundation/db/main_db_object.h"

#include <QString>

#include <memory>

class QTemporaryDir;

// Points the INI in dir at the SQLite file and opens the main database object on it (set as
// Main_Db_Object). Null, with a line on stderr, when it cannot connect.
std::unique_ptr<TQV_DATABASE_OBJECT> Open_Bench_Database(const QTemporaryDir& dir, const QString& db_file);
