#pragma once

#include "bench/console_options.h"
#include "foundation/db/main_db_object.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Points the INI in dir at the SQLite file and opens the main database object on it (set as
// Main_Db_Object). Null, with a line on stderr, when it cannot connect. general_lines: more
// lines of the INI's GENERAL section ("db_Sql_Trn=...\n").
std::unique_ptr<TQV_DATABASE_OBJECT> Open_Bench_Database(const QTemporaryDir& dir, const QString& db_file,
                                                         const QByteArray& general_lines = QByteArray());

// The lines of the error log beside the stand-in executable in dir (DRX_ERR.LOG) but those
// that hold expected (" CLOSED: "; empty: none expected). Each line found goes to stderr: a
// benchmark whose road reports errors measures another road.
QStringList Unexpected_Error_Lines(const QTemporaryDir& dir, const QString& expected = QString());

// What the real price run needs to price and cost a delivery ticket of customer 100 (payment
// term 30) at its site 1, destination 1, of plant 1 (company 100), item B30: contract 20 with
// B30 at 250.00 from day from, transport contract 1 by distance band (site 1 lies 25 from
// plant 1), and the tax codes (code table 2: 0 none, 1 VAT 17 %) that the customer's
// open-ticket debit reads. The site's VAT code is 1.
bool Seed_Priced_Ticket_Rows(sqlite3* db, double from);

bool Exec(sqlite3* db, const QByteArray& sql);  // a failure is written to stderr

// The SQLite file opened with the embedded schema applied; null (a line on stderr) when either
// fails. The caller closes it.
sqlite3* Open_Schema_Database(const QString& file);

// benchmark::Initialize with the repetitions of the benchmarks run in random order (unless the
// command line sets --benchmark_enable_random_interleaving): the two sides of a ratio are then
// measured over the same stretch of time, and a busy moment of the machine falls on both.
void Initialize_Interleaved(int& argc, char** argv);

// Keeps the time per iteration of each benchmark for the ratio (the median with repetitions).
// Prints as the library's own console reporter would (--benchmark_color and the like).
class TRatio_Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;

private:
    std::set<std::string> medians;
};

// The start every benchmark over its own database file shares: the application, the benchmark
// library's options, a temporary folder with the file that build writes ("vorn.db"), and the
// main database object on it (general_lines as for Open_Bench_Database). Not Ok, with a line on
// stderr, when the file cannot be built or opened. interleaved: repetitions in random order
// (Initialize_Interleaved).
class TBench_Session {
public:
    TBench_Session(int& argc, char** argv, const std::function<bool(const QString&)>& build,
                   const QByteArray& general_lines = QByteArray(), bool interleaved = false);
    ~TBench_Session();
    TBench_Session(const TBench_Session&) = delete;
    TBench_Session& operator=(const TBench_Session&) = delete;

    bool Ok() const { return Db != nullptr; }
    const QTemporaryDir& Dir() const { return dir_; }
    // Runs the registered benchmarks: the time per iteration of each, by name.
    std::map<std::string, double> Run();

    std::unique_ptr<TQV_DATABASE_OBJECT> Db;

private:
    QCoreApplication app_;
    QTemporaryDir dir_;
};
