// Preparing a table definition with BuildSqlTable (30 columns, 5 lookup fields of its own kind)
// and reading every field of its 10,000 rows, against the same read of the 30 columns through
// the bare query class. main prints the ratio of the two times (medians of five repetitions).

#include "bench/bench_database.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/runtime/table_query.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr int Rows = 10000;
constexpr int Columns = 30;
constexpr int Lookups = 5;     // C1 .. C5 are codes of LK
// LK holds the codes 0 to 99, and the fill takes every lookup code modulo this number, so each
// code in C1 to C5 has its row in LK.
constexpr int Lookup_Rows = 100;
// Build_Database writes this number as the literals 61 and -61 in its SQL, so they have to change
// together.
constexpr int Table_Id = 61;

QString Column(int c)
{
    return QStringLiteral("C") + QString::number(c + 1);
}

// The bounds give 15 INTEGER columns (C1 to C15), 7 REAL (C16 to C22) and 8 text columns (C23 to
// C30). The fill loop in Build_Database repeats 15 and 22 to pick the matching bind call, so a
// change here needs the same change there.
const char* Column_Type(int c)
{
    if (c < 15) return "INTEGER";
    if (c < 22) return "REAL";
    return "CHAR(20) COLLATE NOCASE";
}


// The schema, the data table BENCH, the code table LK and the definition with its own kind.
bool Build_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    QByteArray ddl = "CREATE TABLE BENCH (";
    for (int c = 0; c < Columns; ++c) ddl += QByteArray(c ? ", " : "") + Column(c).toLatin1() + ' ' + Column_Type(c);
    ddl += ");CREATE TABLE LK (K INTEGER, D CHAR(30));";
    // The schema has to run first, since the ZU tables filled below come from it. The open
    // transaction spares SQLite a commit per INSERT.
    bool ok = Exec(db, schema.readAll()) && Exec(db, ddl) && Exec(db, "BEGIN");
    for (int k = 0; ok && k < Lookup_Rows; ++k)
        ok = Exec(db, "INSERT INTO LK VALUES (" + QByteArray::number(k) + ", 'Code " + QByteArray::number(k) + "')");
    ok = ok && Exec(db, "INSERT INTO ZUTBLDEF (TABLEID, TABLETYPE, KINDID, TBD_RT_VIEW_GRP) VALUES (61, 'SQL TABLE', 0, 0)")
         && Exec(db, "INSERT INTO ZUVALUES (TABLEID, LINEID, DATA) VALUES (61, 1, 'select * from BENCH')");
    // The lookup fields go under kind -61, the negated table number, while KINDID in ZUTBLDEF
    // stays 0. For f = 0 the row defines field 1, C1, with K as its key and D as its result; the
    // benchmark later reads it as ZULookUp_C1.
    for (int f = 0; ok && f < Lookups; ++f)
        ok = Exec(db, "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, SELECTSIZE, LOOKUPBYFIELD,"
                      " LOOKUPRESULTBYFIELD, LOOKUP_SQL_1) VALUES (-61, " + QByteArray::number(f + 1) + ", '"
                          + Column(f).toLatin1() + "', 24, 30, 'K', 'D', 'select K, D from LK')");
    sqlite3_stmt* ins = nullptr;
    QByteArray marks;
    for (int c = 0; c < Columns; ++c) marks += c ? ", ?" : "?";
    sqlite3_prepare_v2(db, "INSERT INTO BENCH VALUES (" + marks + ")", -1, &ins, nullptr);
    for (int r = 0; ok && r < Rows; ++r) {
        for (int c = 0; c < Columns; ++c) {
            if (c < Lookups) {
                sqlite3_bind_int(ins, c + 1, (r + c) % Lookup_Rows);
            } else if (c < 15) {
                sqlite3_bind_int(ins, c + 1, r * c);
            } else if (c < 22) {
                sqlite3_bind_double(ins, c + 1, r * 0.25 + c);
            } else {
                const QByteArray text = "Text " + QByteArray::number(r % 313) + '/' + QByteArray::number(c);
                // SQLITE_TRANSIENT makes SQLite copy the text, which is destroyed at the end of
                // this branch, before the row is stepped.
                sqlite3_bind_text(ins, c + 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(ins);
        // A statement has to be reset before its parameters can be bound again for the next row.
        sqlite3_reset(ins);
    }
    // sqlite3_close refuses a connection that still has an open statement, so the INSERT is
    // finalized first.
    sqlite3_finalize(ins);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// Adds up one number per field, the length for text and the value for the rest, so that every
// field is really fetched and converted. The search by name happens for each field of each row and
// is part of the time on both sides.
double Read_All(const TDRXQVQuery& q, const QStringList& names)
{
    double sum = 0;
    for (const QString& n : names) {
        const TField& f = q.FieldByName(n);
        sum += f.Class() == TField_Class::Text ? f.AsString().size() : f.AsFloat();
    }
    return sum;
}

QStringList Bench_Columns()
{
    QStringList names;
    for (int c = 0; c < Columns; ++c) names << Column(c);
    return names;
}

void BM_BuildSqlTable_Read(benchmark::State& state)
{
    QStringList names = Bench_Columns();
    for (int f = 0; f < Lookups; ++f) names << QStringLiteral("ZULookUp_") + Column(f);
    for (auto _ : state) {
        // A new query in each iteration makes every pass pay for the preparation again.
        TDRXQVQuery q;
        QVariantList params;
        if (!BuildSqlTable(q, Table_Id, false, params, QString())) {
            state.SkipWithError("BuildSqlTable failed");
            break;
        }
        q.Open();
        // names.last() is ZULookUp_C5. Without it the run would time a read with no lookups, so it
        // is reported as an error.
        if (!q.FindField(names.last())) {
            state.SkipWithError("no lookup fields");
            break;
        }
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next()) sum += Read_All(q, names);
        benchmark::DoNotOptimize(sum);
        Clear_Tbl_Qry(q);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_BuildSqlTable_Read)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_Query_Read(benchmark::State& state)
{
    const QStringList names = Bench_Columns();
    for (auto _ : state) {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select * from BENCH"));
        q.Open();
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next()) sum += Read_All(q, names);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Query_Read)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Initialize_Interleaved(argc, argv);

    QTemporaryDir dir;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;
    auto engine = std::make_unique<TFrmManagScreen>();

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto a = reporter.times.find("BM_BuildSqlTable_Read"), b = reporter.times.find("BM_Query_Read");
    // With either time absent or a zero divisor no ratio is printed, and the exit code is still 0.
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("BuildSqlTable + read: %.1f ms, TDRXQVQuery read: %.1f ms, ratio BuildSqlTable / TDRXQVQuery: %.2f"
                    " (target <= 2)\n",
                    a->second, b->second, a->second / b->second);
    // The engine goes while db still exists, and the global pointer is cleared before db and then
    // dir are destroyed, in reverse order of declaration.
    engine.reset();
    Main_Db_Object = nullptr;
    return 0;
}
