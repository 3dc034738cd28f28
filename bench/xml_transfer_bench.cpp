// The XML exchange file both ways: export of a table definition of 20,000 rows of 10 fields to a
// file, and the import of that file into the empty table. main prints rows per second for each;
// the target is at least 20,000 rows/s each way. Then five rounds over a table of 270,000 rows
// (an exchange file of about 105 MB, made here): the peak RSS of the export and of the import
// against the file's size, with the RSS left after the import; the target is at most 3x the
// file each. The export's SHA-256 shows that the bytes of a build stay the same.

#include "bench/bench_database.h"
#include "bench/statement_replay.h"
#include "dictionary/engine/screen_engine.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "transfer/xml/xml_export.h"
#include "transfer/xml/xml_import.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int Rows = 20000;
constexpr int Large_Rows = 270000;
constexpr int Table_Id = 71;
constexpr int Transfer_Id = 9;
constexpr int Large_Transfer_Id = 10;
constexpr int Rounds = 5;
constexpr double Rss_Target = 3.0;

QString Export_Folder;

// BENCH (K, I1..I3 integers, F1..F3 reals, S1, S2 texts, D date) with its table definition and
// transfer definition.
bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    const QByteArray columns = " (K INTEGER PRIMARY KEY, I1 INTEGER, I2 INTEGER, I3 INTEGER, F1 REAL, F2 REAL, "
                               "F3 REAL, S1 CHAR(20) COLLATE NOCASE, S2 CHAR(20) COLLATE NOCASE, D DATETIME)";
    bool ok = Exec(db, "CREATE TABLE BENCH" + columns) && Exec(db, "CREATE TABLE BIG" + columns) &&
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
    const QByteArray rows = " SELECT I, I * 3, I % 97, -I, I * 0.25, I / 7.0, 1.5, 'Name ' || (I % 313), "
                            "' lead ' || I, 45000.5 + I / 1000.0 FROM N";
    ok = ok && Exec(db, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                            QByteArray::number(Rows) + ") INSERT INTO BENCH" + rows) &&
         // The large table: the same columns and definition fields, its own transfer definition.
         Exec(db, "INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, TBL_SQL, TBD_RT_VIEW_GRP) "
                  "VALUES (72, 'BIG', 'SQL TABLE', 0, 'BIG_ROWS', 0)") &&
         Exec(db, "INSERT INTO ZUVALUES (TABLEID, LINEID, DATA) VALUES (72, 1, 'select * from BIG')") &&
         Exec(db, "INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) VALUES (10, 72)") &&
         Exec(db, "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, IS_KEY) "
                  "SELECT -72, FIELDID, FIELDNAME, FIELDTYPEID, IS_KEY FROM ZUKNFLDDEF WHERE KINDID = -71") &&
         Exec(db, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " +
                      QByteArray::number(Large_Rows) + ") INSERT INTO BIG" + rows) &&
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

// kB of a line of /proc/self/status ("VmHWM", "VmRSS").
double Status_MB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Sets the peak RSS back to the current RSS (Linux 4.0 and later).
void Reset_Peak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

QByteArray File_Sha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly)) hash.addData(&file);
    return hash.result().toHex();
}

struct TRss_Round {
    double file_mb = 0, export_peak = 0, import_peak = 0, after_import = 0, before = 0;
};

// One round over the large table: export, empty the table, import; false when a step failed.
bool Large_Round(TRss_Round& r, QByteArray& sha)
{
    const QString file = Export_Folder + QStringLiteral("BIG.XML");
    r.before = Status_MB("VmRSS");
    Reset_Peak();
    if (!Export_Xml_By_Def(Large_Transfer_Id, QVariantList{}, Export_Folder, QStringLiteral("BIG.XML"))) return false;
    r.export_peak = Status_MB("VmHWM");
    r.file_mb = QFileInfo(file).size() / (1024.0 * 1024.0);
    sha = File_Sha256(file);
    Exec(Main_Handle(), "DELETE FROM BIG");
    Reset_Peak();
    if (!Import_Xml_By_Def(0, file, true)) return false;
    r.import_peak = Status_MB("VmHWM");
    r.after_import = Status_MB("VmRSS");
    TDRXQVQuery count;
    count.SQL.SetText(QStringLiteral("select count(*) as N from BIG"));
    count.Open();
    return count.FieldByName(QStringLiteral("N")).AsInteger() == Large_Rows;
}

// The rounds and their summary line; false when a round failed.
bool Report_Large_Rounds()
{
    double worst_export = 0, worst_import = 0, file_mb = 0;
    bool within = true;
    for (int round = 1; round <= Rounds; ++round) {
        TRss_Round r;
        QByteArray sha;
        if (!Large_Round(r, sha)) {
            std::printf("round %d: the large export or import failed\n", round);
            return false;
        }
        file_mb = r.file_mb;
        const double e = r.export_peak / r.file_mb, i = r.import_peak / r.file_mb;
        worst_export = std::max(worst_export, e);
        worst_import = std::max(worst_import, i);
        within = within && e <= Rss_Target && i <= Rss_Target;
        std::printf("round %d: file %.1f MB, RSS before %.0f MB; export peak %.0f MB (%.2fx), import peak %.0f MB "
                    "(%.2fx), RSS after import %.0f MB; export sha256 %s\n",
                    round, r.file_mb, r.before, r.export_peak, e, r.import_peak, i, r.after_import, sha.constData());
    }
    std::printf("%d rows, %.1f MB file, %d rounds: peak RSS export %.2fx, import %.2fx of the file (target <= %.1fx "
                "each): %s\n",
                Large_Rows, file_mb, Rounds, worst_export, worst_import, Rss_Target, within ? "within" : "MISSED");
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The summary lines' numbers with ".", whatever the host's locale.
    std::setlocale(LC_NUMERIC, "C");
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
    std::fflush(stdout);
    const bool large = Report_Large_Rounds();
    engine.reset();
    Main_Db_Object = nullptr;
    return large ? 0 : 1;
}
