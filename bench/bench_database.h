#pragma once

#include "foundation/db/main_db_object.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTemporaryDir;

// Points the INI in dir at the SQLite file and opens the main database object on it (set as
// Main_Db_Object). Null, with a line on stderr, when it cannot connect.
std::unique_ptr<TQV_DATABASE_OBJECT> Open_Bench_Database(const QTemporaryDir& dir, const QString& db_file);

bool Exec(sqlite3* db, const QByteArray& sql);  // a failure is written to stderr

// Keeps the time per iteration of each benchmark for the ratio (the median with repetitions).
class TRatio_Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run>& runs) override;

private:
    std::set<std::string> medians;
};
