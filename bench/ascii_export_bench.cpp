// The ASCII export by definition: 20,000 rows of 8 fields (integers, floats through masks, texts,
// a date and time) written to a file, delimited and fixed width. main prints rows per second for
// each layout; the target is at least 20,000 rows/s.

#include "bench/bench_database.h"
#include "foundation/db/main_db_object.h"
#include "transfer/ascii/ascii_export.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <exception>

namespace {

constexpr int Rows = 20000;
// These two ids are repeated as literals 9 and 10 in the SQL of Build_Database; change both places
// together.
constexpr int Delimited_Id = 9;
constexpr int Fixed_Id = 10;

// Ends with a slash, as file names are appended directly. It must be set before Build_Database,
// which writes the full paths into the definitions.
QString Export_Folder;

// BENCH (K, I1, I2 integers, F1, F2 reals, S1, S2 texts, D date and time) with a delimited and a
// fixed-width transfer definition of its 8 columns.
bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    const QByteArray folder = Export_Folder.toUtf8();
    // The && chain stops at the first statement that fails. The delimited definition names two
    // files in one FILE_NAME, separated by a comma; the fixed-width one names a single file.
    bool ok = Exec(db, "CREATE TABLE BENCH (K INTEGER PRIMARY KEY, I1 INTEGER, I2 INTEGER, F1 REAL, F2 REAL, "
                       "S1 CHAR(20) COLLATE NOCASE, S2 CHAR(20) COLLATE NOCASE, D DATETIME)") &&
              Exec(db, "BEGIN") &&
              Exec(db, "INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, FILE_NAME, DELIMITED, DELIMITER, "
                       "DELETE_FILE_AFTER_INPUT) VALUES (9, 'BENCH', '" + folder + "bench.txt," + folder + "count.txt', 'T', ';', 'T')") &&
              Exec(db, "INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, TABLE_NAME, FILE_NAME, DELIMITED, "
                       "DELETE_FILE_AFTER_INPUT) VALUES (10, 'BENCH', '" + folder + "bench.dat', 'F', 'T')");
    // Name, type code, width and mask of each column. The types follow the columns of BENCH: 1 for
    // the integers, 2 for the reals, 4 for the texts, 10 for the date and time. The width is used
    // by the fixed layout only.
    struct {
        const char* name;
        int type;
        int len;
        const char* picture;
    } fields[] = {{"K", 1, 6, ""},  {"I1", 1, 6, "000000"},   {"I2", 1, 4, ""}, {"F1", 2, 12, "#,##0.00"},
                  {"F2", 2, 10, ""}, {"S1", 4, 20, ""},        {"S2", 4, 20, ""}, {"D", 10, 14, ""}};
    // Start column of the next fixed-width field, counted from 1. The widths 6, 6, 4, 12, 10, 20,
    // 20 and 14 give the starts 1, 7, 13, 17, 29, 39, 59 and 79, a record of 92 characters.
    int location = 1;
    for (int f = 0; ok && f < 8; ++f) {
        const QByteArray no = QByteArray::number(f + 1);
        // The values both definitions share, for the second field: 2, 'I1', 1, '000000'.
        const QByteArray common = no + ", '" + fields[f].name + "', " + QByteArray::number(fields[f].type) + ", '" +
                                  fields[f].picture + "'";
        ok = Exec(db, "INSERT INTO ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, AFD_TYPE, PICTURE, SERIAL_ASCII) "
                      "VALUES (9, " + common + ", " + no + ")") &&
             Exec(db, "INSERT INTO ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, AFD_TYPE, PICTURE, LOCATION, "
                      "LEN) VALUES (10, " + common + ", " + QByteArray::number(location) + ", " +
                          QByteArray::number(fields[f].len) + ")");
        location += fields[f].len;
    }
    // The recursive query counts from 1 to Rows. Row 1000, for example, gets I1 3000, I2 30, F1
    // 10250, 'Name 61', 'Site 1000' and the date value 45001.5.
    ok = ok && Exec(db, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                            QByteArray::number(Rows) +
                            ") INSERT INTO BENCH SELECT I, I * 3, I % 97, I * 10.25, I / 7.0, 'Name ' || (I % 313), "
                            "'Site ' || I, 45000.5 + I / 1000.0 FROM N") &&
         Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// Exports the whole table once per iteration. An exception marks the benchmark as failed and
// leaves the loop, so no further export is tried. Items are rows, which makes the reported item
// rate rows per second.
void Run_Export(benchmark::State& state, int definition_id)
{
    for (auto _ : state) {
        try {
            Export_Ascii_By_Def(QString(), QString(), definition_id, {}, QString());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_Export_Delimited(benchmark::State& state)
{
    Run_Export(state, Delimited_Id);
}
BENCHMARK(BM_Export_Delimited)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Export_Fixed(benchmark::State& state)
{
    Run_Export(state, Fixed_Id);
}
BENCHMARK(BM_Export_Fixed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    Export_Folder = dir.path() + QStringLiteral("/");
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Unexpected error lines suppress the summary and make the exit code 1, even if both layouts
    // were timed.
    const bool clean = Unexpected_Error_Lines(dir).isEmpty();
    const double delimited_ms = reporter.times["BM_Export_Delimited"], fixed_ms = reporter.times["BM_Export_Fixed"];
    // The tests for zero protect the divisions below. Times are in milliseconds: 500 ms for the
    // 20,000 rows is 40,000 rows/s.
    if (clean && delimited_ms > 0 && fixed_ms > 0)
        std::printf("ASCII export of %d rows of 8 fields: delimited %.0f rows/s, fixed width %.0f rows/s "
                    "(target >= 20000 rows/s each)\n",
                    Rows, Rows / (delimited_ms / 1000.0), Rows / (fixed_ms / 1000.0));
    // Cleared before db goes out of scope, so the global is not left pointing to a destroyed
    // object.
    Main_Db_Object = nullptr;
    return clean ? 0 : 1;
}
