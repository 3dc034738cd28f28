// The XML exchange file both ways: export of a table definition of 20,000 rows of 10 fields to a
// file, and the import of that file into the empty table. main prints rows per second for each;
// the target is at least 20,000 rows/s each way.

#include "bench/bench_database.h"
#include "bench/statement_replay.h"
#include "dictionary/engine/screen_engine.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "transfer/xml/xml_export.h"
#include "transfer/xml/xml_import.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Rows = 20000;
constexpr int Table_Id = 71;
constexpr int Transfer_Id = 9;

QString Export_Folder;

// BENCH (K, I1..I3 integers, F1..F3 reals, S1, S2 texts, D date) with its table definition and
// transfer definition.
bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    bool ok = Exec(db, "CREATE TABLE BENCH (K INTEGER PRIMARY KEY, I1 INTEGER, I2 INTEGER, I3 INTEGER, F1 REAL, "
                       "F2 REAL, F3 REAL, S1 CHAR(20) COLLATE NOCASE, S2 CHAR(20) COLLATE NOCASE, D DATETIME)") &&
              Exec(db, "BEGIN") &&
              Exec(db, "INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, TBL_SQL, TBD_RT_VIEW_GRP) "
                       "VALUES (71, 'BENCH', 'SQL TABLE', 0, 'BENCH_ROWS', 0)") &&
              Exec(db, "INSERT INTO ZUVALUES (TABLEID, LINEID, DATA) VALUES (71, 1, 'select * from BENCH')") &&
              Exec(db, "INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) VALUES (9, 71)");
    const char* fields[][2] = {{"K", "1"},  {"I1", "1"}, {"I2", "1"}, {"I3", "1"}, {"F1", "2"},
                               {"F2", "2"}, {"F3", "2"}, {"S1", "4"}, {"S2", "4"}, {"D", "10"}};
    for (int f = 0; ok && f < 10; ++f)
        ok = Exec(db, "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, IS_KEY) VALUES (-71, " +
                          QByteArray::number(f + 1) + ", '" + fields[f][0] + "', " + fields[f][1] + ", '" +
                          (f == 0 ? "T" : "F") + "')");
    ok = ok && Exec(db, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                            QByteArray::number(Rows) +
                            ") INSERT INTO BENCH SELECT I, I * 3, I % 97, -I, I * 0.25, I / 7.0, 1.5, "
                            "'Name ' || (I % 313), ' lead ' || I, 45000.5 + I / 1000.0 FROM N") &&
         Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

QString Export_File()
{
    return Export_Folder + QStringLiteral("BENCH.XML");
}

void BM_Export(benchmark::State& state)
{
    for (auto _ : state)
        if (!Export_Xml_By_Def(Transfer_Id, QVariantList{}, Export_Folder, QStringLiteral("BENCH.XML"))) {
            state.SkipWithError("export failed");
            break;
        }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import(benchmark::State& state)
{
    sqlite3* db = Main_Handle();
    for (auto _ : state) {
        state.PauseTiming();
        Exec(db, "DELETE FROM BENCH");
        state.ResumeTiming();
        if (!Import_Xml_By_Def(0, Export_File(), true)) {
            state.SkipWithError("import failed");
            break;
        }
    }
    TDRXQVQuery count;
    count.SQL.SetText(QStringLiteral("select count(*) as N from BENCH"));
    count.Open();
    if (count.FieldByName(QStringLiteral("N")).AsInteger() != Rows) state.SkipWithError("rows missing after import");
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;
    Export_Folder = dir.path() + QStringLiteral("/");
    auto engine = std::make_unique<TFrmManagScreen>();

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double export_ms = reporter.times["BM_Export"], import_ms = reporter.times["BM_Import"];
    if (export_ms > 0 && import_ms > 0)
        std::printf("%d rows of 10 fields: export %.0f rows/s, import %.0f rows/s (target >= 20000 each)\n", Rows,
                    Rows / (export_ms / 1000.0), Rows / (import_ms / 1000.0));
    engine.reset();
    Main_Db_Object = nullptr;
    return 0;
}
