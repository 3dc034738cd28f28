#pragma once

// The statements a job issues on the embedded database, captured on the main connection
// (sqlite3 statement trace) and replayed straight through sqlite3: the bare cost the job's
// own time is measured against.

#include "bench/bench_database.h"

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// One statement as the job issued it: its text with the driver's placeholders and the values
// bound, as SQL literals (NULL, numbers, 'text', x'blob').
struct TStatement {
    std::string sql;
    std::vector<std::string> values;
};

sqlite3* Main_Handle();                          // of Main_Db_Object's connection

// The statements that job issues while it runs.
std::vector<TStatement> Capture_Statements(const std::function<void()>& job);

// Runs the statements, each text prepared once (kept in prepared), every row and column read.
void Replay_Statements(sqlite3* db, const std::vector<TStatement>& statements,
                       std::map<std::string, sqlite3_stmt*>& prepared);
void Finalize_Statements(std::map<std::string, sqlite3_stmt*>& prepared);
