// Reading a whole result through TDRXQVQuery (open, then every field of every row by name, as
// the system's code reads) against a bare forward-only QSqlQuery over the same table. main
// prints the ratio of the two times; the target is at most 1.5.

#include "bench/bench_database.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/util/app_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Columns is the single description of the table: Build_Table turns it into DDL, and both readers
// use it to choose the accessor for a cell. main fills the database, opens the connection and then
// runs the benchmarks, which open their own query in each iteration, so opening is part of both
// times. They do the same summing and differ in how they reach a value: by field name in one, by
// column index in the other. The connection must be open before either runs, since the bare reader
// takes it from Main_Db_Object.
constexpr int Rows = 10000;

struct TColumn {
    const char* name;
    const char* type;
    TField_Class cls;
};

// The order matters: the insert binds parameters 1 to 10 in this order, and the bare reader uses
// the index here as the result column of "select *". A new column also needs another placeholder
// and bind in Build_Table.
const TColumn Columns[] = {
    {"ID", "INTEGER", TField_Class::Integer},
    {"CUSTOMER", "INTEGER", TField_Class::Integer},
    {"QTY", "INTEGER", TField_Class::Integer},
    {"PRICE", "REAL", TField_Class::Float},
    {"AMOUNT", "REAL", TField_Class::Float},
    {"NAME", "CHAR(30) COLLATE NOCASE", TField_Class::Text},
    {"ADDRESS", "CHAR(50) COLLATE NOCASE", TField_Class::Text},
    {"STATUS", "CHAR(1) COLLATE NOCASE", TField_Class::Text},
    {"ORDERED", "DATETIME", TField_Class::DateTime},
    {"DELIVERED", "DATETIME", TField_Class::DateTime},
};
constexpr int Column_Count = sizeof(Columns) / sizeof(Columns[0]);

// Writes the rows through one prepared statement inside one transaction; without BEGIN and COMMIT
// SQLite would commit 10,000 times. For r = 11 the price is 261.5, the quantity 77 % 13 = 12 and
// the amount 3138.
void Build_Table(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    QByteArray ddl = "CREATE TABLE ZUDATABASES (DB_ID INTEGER PRIMARY KEY, DB_NAME CHAR(30), DB_ACTIVE CHAR(1),"
                     " DB_INI_FILE CHAR(250), DB_TRN_FILE CHAR(250));CREATE TABLE BENCH (";
    for (int c = 0; c < Column_Count; ++c)
        ddl += QByteArray(c ? ", " : "") + Columns[c].name + ' ' + Columns[c].type;
    ddl += ");";
    sqlite3_exec(db, ddl.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BENCH VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (int r = 0; r < Rows; ++r) {
        const QByteArray name = "Customer " + QByteArray::number(r % 701);
        const QByteArray address = "Industrial zone " + QByteArray::number(r % 97) + ", gate " + QByteArray::number(r % 7);
        // Bindings survive sqlite3_reset, so each pass must set all ten parameters, nulls
        // included, or a value of the previous row would stay.
        sqlite3_bind_int(ins, 1, r + 1);
        sqlite3_bind_int(ins, 2, r % 701);
        sqlite3_bind_int(ins, 3, (r * 7) % 13);
        sqlite3_bind_double(ins, 4, 250.5 + r % 40);
        // One amount in ten is null, and below one delivery date in four, so the readers also meet
        // empty values.
        if (r % 10 == 0) sqlite3_bind_null(ins, 5);
        else sqlite3_bind_double(ins, 5, (250.5 + r % 40) * ((r * 7) % 13));
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as name and address are rebuilt on each
        // pass. The status below is a literal that outlives the statement, so SQLITE_STATIC is
        // enough.
        sqlite3_bind_text(ins, 6, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 7, address.constData(), static_cast<int>(address.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 8, r % 3 ? "A" : "C", 1, SQLITE_STATIC);
        // r / 50 is an integer division giving 50 rows per day, and the fraction moves in quarter
        // hours: r = 60 gives 45701.625, which is 15:00 on the second day.
        sqlite3_bind_double(ins, 9, 45700 + r / 50 + (r % 96) / 96.0);
        if (r % 4 == 0) sqlite3_bind_null(ins, 10);
        else sqlite3_bind_double(ins, 10, 45700 + r / 50 + (r % 96) / 96.0 + 0.1);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    // The statement has to be finalized first, because sqlite3_close refuses a connection that
    // still has one.
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// What a reader does with a value: numbers summed, texts' lengths summed.
struct TSink {
    double sum = 0;
};

void BM_Query_Read(benchmark::State& state)
{
    // Names are converted once, outside the timed loop; the lookup by name, 100,000 times per
    // pass, stays inside it.
    QStringList names;
    for (const TColumn& c : Columns) names << QString::fromLatin1(c.name);
    for (auto _ : state) {
        TSink sink;
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select * from BENCH"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            for (int c = 0; c < Column_Count; ++c) {
                const TField& f = q.FieldByName(names[c]);
                switch (Columns[c].cls) {
                case TField_Class::Integer: sink.sum += f.AsInteger(); break;
                case TField_Class::Float: sink.sum += f.AsFloat(); break;
                case TField_Class::DateTime: sink.sum += f.AsDateTime(); break;
                default: sink.sum += f.AsString().size(); break;
                }
            }
        }
        // Keeps the compiler from dropping the sum and the reads that feed it.
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Query_Read)->Unit(benchmark::kMillisecond);

void BM_Bare_Read(benchmark::State& state)
{
    for (auto _ : state) {
        TSink sink;
        QSqlQuery q(Main_Db_Object->Database());
        // Has to be set before exec; it lets Qt skip caching rows for backward movement.
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select * from BENCH"));
        while (q.next()) {
            for (int c = 0; c < Column_Count; ++c) {
                const QVariant v = q.value(c);
                switch (Columns[c].cls) {
                case TField_Class::Integer: sink.sum += v.toInt(); break;
                // Dates are stored as REAL day numbers, so they are read like floats. A null
                // becomes 0 and adds nothing to the sum.
                case TField_Class::Float:
                case TField_Class::DateTime: sink.sum += v.toDouble(); break;
                default: sink.sum += v.toString().size(); break;
                }
            }
        }
        benchmark::DoNotOptimize(sink.sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Bare_Read)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    Build_Table(db_file);
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // find leaves a benchmark filtered out on the command line missing, and then no ratio is
    // printed. Times of 30 and 20 ms would give 1.50.
    const auto a = reporter.times.find("BM_Query_Read"), b = reporter.times.find("BM_Bare_Read");
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio TDRXQVQuery / QSqlQuery: %.2f (target <= 1.5)\n", a->second / b->second);
    Main_Db_Object = nullptr;
    return 0;
}
