// The ASCII import of a delimited file of 20,000 records of 8 fields (integers, floats, texts
// and a date) against the bare loop of one prepared INSERT with the same values already
// converted, committed in the same batches. main prints the ratio; the target is at most 2.

#include "bench/bench_database.h"
#include "bench/statement_replay.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/util/date_time.h"
#include "transfer/ascii/ascii_import.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Records = 20000;
// Build_Database repeats this id as the literal 9 in its SQL; change both together.
constexpr int Definition = 9;

QString Data_File;

// One record's values.
struct TRecord {
    int k, i1, i2;
    double f1, f2;
    QByteArray s1, s2;
    int year, month, day;
};

// Computes the values from n alone, so the data file and the bare loop get the same records.
// Record 100 is 100, 300, 3, 25.0, 12.5, "Name 100", "Site 100" and 2024-05-17. The day stays
// within 1 to 28, which is valid in every month.
TRecord Record(int n)
{
    return {n, n * 3, n % 97, n * 0.25, n / 8.0, "Name " + QByteArray::number(n % 313),
            "Site " + QByteArray::number(n), 2020 + n % 6, 1 + n % 12, 1 + n % 28};
}

// BENCH_IMP and the delimited definition of its 8 fields, without keys (every record inserts).
bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    bool ok = Exec(db, "CREATE TABLE BENCH_IMP (K INTEGER PRIMARY KEY, I1 INTEGER, I2 INTEGER, F1 REAL, F2 REAL, "
                       "S1 CHAR(20) COLLATE NOCASE, S2 CHAR(20) COLLATE NOCASE, D DATETIME)") &&
              Exec(db, "INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, DELIMITED, DELIMITER) "
                       "VALUES (9, 'BENCH_IMP', 'T', ';')");
    // Column name and type code; the code is text because it is spliced into the SQL as it stands.
    // The date is a plain date here, type 3.
    const char* fields[][2] = {{"K", "1"},  {"I1", "1"}, {"I2", "1"}, {"F1", "2"},
                               {"F2", "2"}, {"S1", "4"}, {"S2", "4"}, {"D", "3"}};
    for (int f = 0; ok && f < 8; ++f)
        ok = Exec(db, "INSERT INTO ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, "
                      "AFD_INDEX, SELECT_TYPE) VALUES (9, " + QByteArray::number(f + 1) + ", '" + fields[f][0] +
                          "', " + QByteArray::number(f + 1) + ", " + fields[f][1] + ", 'F', 0)");
    sqlite3_close(db);
    return ok;
}

// Packs the date into eight digits as YYYYMMDD: 2024, 5, 17 gives 20240517.
QByteArray Date_Digits(const TRecord& r)
{
    return QByteArray::number(r.year * 10000 + r.month * 100 + r.day);
}

// Writes the fields in the order of the definition, separated by its ';', one record per CRLF
// line. F1 and F2 are multiples of 1/4 and 1/8 up to 5000, so 15 significant digits give them
// exactly. A short write counts as failure.
bool Write_Data_File(const QString& file)
{
    QByteArray content;
    for (int n = 1; n <= Records; ++n) {
        const TRecord r = Record(n);
        content += QByteArray::number(r.k) + ';' + QByteArray::number(r.i1) + ';' + QByteArray::number(r.i2) + ';' +
                   QByteArray::number(r.f1, 'g', 15) + ';' + QByteArray::number(r.f2, 'g', 15) + ';' + r.s1 + ';' +
                   r.s2 + ';' + Date_Digits(r) + "\r\n";
    }
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Returns -1 if the count cannot be read, which can never equal Records and so shows up as missing
// rows.
int Stored_Rows(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM BENCH_IMP", -1, &st, nullptr);
    const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

void BM_Import_Ascii_By_Def(benchmark::State& state)
{
    sqlite3* db = Main_Handle();
    for (auto _ : state) {
        state.PauseTiming();
        // K is the primary key and each pass brings the same keys, so the table must be emptied
        // first; the timer is stopped meanwhile.
        Exec(db, "DELETE FROM BENCH_IMP");
        state.ResumeTiming();
        if (!Import_Ascii_By_Def(QString(), Data_File, 0, Definition, QString())) {
            state.SkipWithError("import failed");
            break;
        }
    }
    // As each pass starts from an empty table, this counts the rows of the last pass alone.
    if (Stored_Rows(db) != Records) state.SkipWithError("rows missing after the import");
    state.SetItemsProcessed(state.iterations() * Records);
}
// Wall time is taken, so that waiting for the disk at the commits counts on both sides of the
// ratio.
BENCHMARK(BM_Import_Ascii_By_Def)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The values converted beforehand, bound to one prepared statement, in the import's batches.
void BM_Bare_Insert(benchmark::State& state)
{
    sqlite3* db = Main_Handle();
    std::vector<TRecord> records;
    records.reserve(Records);
    // Built before the timed loop, so that making the texts and numbers is not charged to the
    // inserts.
    for (int n = 1; n <= Records; ++n) records.push_back(Record(n));
    for (auto _ : state) {
        state.PauseTiming();
        Exec(db, "DELETE FROM BENCH_IMP");
        state.ResumeTiming();
        // Prepared once per pass and inside the timing; its cost is spread over all records.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO BENCH_IMP (K,I1,I2,F1,F2,S1,S2,D) VALUES (?,?,?,?,?,?,?,?)", -1, &st,
                           nullptr);
        // Next_Row is called ahead of each insert, and Commit after the loop closes the last
        // batch.
        TBatch_Transaction batch(Main_Connection());
        for (const TRecord& r : records) {
            batch.Next_Row();
            sqlite3_bind_int(st, 1, r.k);
            sqlite3_bind_int(st, 2, r.i1);
            sqlite3_bind_int(st, 3, r.i2);
            sqlite3_bind_double(st, 4, r.f1);
            sqlite3_bind_double(st, 5, r.f2);
            // SQLITE_STATIC makes SQLite use the bytes in place without copying them. This holds
            // because records is neither changed nor destroyed while the statement runs.
            sqlite3_bind_text(st, 6, r.s1.constData(), static_cast<int>(r.s1.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 7, r.s2.constData(), static_cast<int>(r.s2.size()), SQLITE_STATIC);
            sqlite3_bind_double(st, 8, Encode_Date(r.year, r.month, r.day));
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
            // A statement must be reset before it can be bound and stepped again. The old bindings
            // survive the reset, but all eight are overwritten for the next record.
            sqlite3_reset(st);
        }
        batch.Commit();
        sqlite3_finalize(st);
    }
    if (Stored_Rows(db) != Records) state.SkipWithError("rows missing after the loop");
    state.SetItemsProcessed(state.iterations() * Records);
}
BENCHMARK(BM_Bare_Insert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    Data_File = dir.filePath(QStringLiteral("IMP9.TXT"));
    // Both files are complete before the database is opened for the benchmarks; Build_Database has
    // closed its own connection by then.
    if (!Build_Database(db_file) || !Write_Data_File(Data_File)) return 1;
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Unexpected_Error_Lines(dir);
    const double import_ms = reporter.times["BM_Import_Ascii_By_Def"], bare_ms = reporter.times["BM_Bare_Insert"];
    // Printed only if both benchmarks gave a time: 300 ms against 200 ms gives 1.50.
    if (import_ms > 0 && bare_ms > 0)
        std::printf("ratio Import_Ascii_By_Def / INSERT: %.2f (target <= 2)\n", import_ms / bare_ms);
    // Cleared while db still exists, so the global does not outlive it.
    Main_Db_Object = nullptr;
    return 0;
}
