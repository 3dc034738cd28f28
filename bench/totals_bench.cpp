// Save_Total_Res over a definition of 50,000 rows that fall into 1,000 groups (two keys, three
// totals), against the bare work it stands for: the same SELECT read through the query class,
// then the delete and 1,000 INSERTs in one transaction. Both on a database file on disk, in
// wall time. main prints the ratio of the two times.

#include "bench/bench_database.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/runtime/totals.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Rows = 50000;
// Fifty rows fall into each group. BM_Save_Total_Res checks its result against this number, and
// the bare side inserts as many rows.
constexpr int Groups = 1000;
// Repeated as the literals 70 and -70 in the SQL of Build_Database.
constexpr int Table_Id = 70;

// The schema, the data table BENCH and the definition: keys K1 (integer) and K2 (text),
// totals T1, T2 (real) and T3 (integer).
bool Build_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    bool ok = Exec(db, schema.readAll())
              && Exec(db, "CREATE TABLE BENCH (K1 INTEGER, K2 CHAR(20) COLLATE NOCASE, T1 REAL, T2 REAL, T3 INTEGER,"
                          " OTHER CHAR(30) COLLATE NOCASE)")
              && Exec(db, "INSERT INTO ZUTBLDEF (TABLEID, TABLETYPE, KINDID, TBD_RT_VIEW_GRP) VALUES (70, 'SQL TABLE', 0, 0)")
              && Exec(db, "INSERT INTO ZUVALUES (TABLEID, LINEID, DATA) VALUES (70, 1, 'select * from BENCH')");
    // reportp numbers the keys and the totals separately: K1 and K2 are 1 and 2, and T1 to T3
    // start at 1 again, with is_key telling the two series apart. The column OTHER is in BENCH but
    // gets no field here.
    struct {
        const char* name;
        int type;
        int reportp;
        const char* is_key;
    } fields[] = {{"K1", 1, 1, "T"}, {"K2", 4, 2, "T"}, {"T1", 2, 1, "F"}, {"T2", 2, 2, "F"}, {"T3", 1, 3, "F"}};
    int id = 0;
    for (const auto& f : fields)
        ok = ok && Exec(db, "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, REPORTP, IS_KEY) VALUES (-70, "
                                + QByteArray::number(++id) + ", '" + f.name + "', " + QByteArray::number(f.type) + ", "
                                + QByteArray::number(f.reportp) + ", '" + f.is_key + "')");
    // Only the 50,000 data rows are in this transaction; the definition rows above have committed
    // one by one.
    ok = ok && Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BENCH VALUES (?, ?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (int r = 0; ok && r < Rows; ++r) {
        // K1 takes g % 100 and K2 is built from g / 100, which pairs 100 integers with 10 texts to
        // 1,000 distinct keys: row 2537 has g = 537 and so 37 and Code 5. With 50 rows in a group,
        // its T2 adds up to 50 * 1.5 = 75.
        const int g = r % Groups;
        const QByteArray code = "Code " + QByteArray::number(g / 100);
        const QByteArray other = "Row " + QByteArray::number(r);
        sqlite3_bind_int(ins, 1, g % 100);
        sqlite3_bind_text(ins, 2, code.constData(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(ins, 3, r * 0.25);
        sqlite3_bind_double(ins, 4, 1.5);
        sqlite3_bind_int(ins, 5, r % 7);
        sqlite3_bind_text(ins, 6, other.constData(), static_cast<int>(other.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// Counts all rows of ZU_TOTAL_RES, whatever their owner, so the check against Groups holds only
// while the table contains nothing but the last result.
int Result_Rows()
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select count(*) from ZU_TOTAL_RES"));
    q.Open();
    return q.Fields(0).AsInteger();
}

// The check runs after the timed loop. Since the loop may save many times, the count equals Groups
// only if each save replaces the rows of the one before.
void BM_Save_Total_Res(benchmark::State& state)
{
    for (auto _ : state) Save_Total_Res(Table_Id, {});
    if (Result_Rows() != Groups) state.SkipWithError("wrong number of groups");
    state.SetItemsProcessed(state.iterations() * Rows);
}
// Real time is used because waiting for the disk at a commit does not show in CPU time.
BENCHMARK(BM_Save_Total_Res)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Bare_Select_Insert(benchmark::State& state)
{
    for (auto _ : state) {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select * from BENCH"));
        q.Open();
        // The fields are looked up once after Open and used for all rows: the references follow
        // the current record as Next moves on, so the loop pays for no search by name.
        const TField& k1 = q.FieldByName(QStringLiteral("K1"));
        const TField& k2 = q.FieldByName(QStringLiteral("K2"));
        const TField& t1 = q.FieldByName(QStringLiteral("T1"));
        const TField& t2 = q.FieldByName(QStringLiteral("T2"));
        const TField& t3 = q.FieldByName(QStringLiteral("T3"));
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next())
            sum += k1.AsInteger() + k2.AsString().size() + t1.AsFloat() + t2.AsFloat() + t3.AsFloat();
        benchmark::DoNotOptimize(sum);

        // One transaction makes the delete and the 1,000 inserts a single commit instead of 1,001.
        // It opens after the rows are read and is committed explicitly at the end of the
        // iteration.
        TScoped_Transaction tx(*Main_Db_Object);
        TDRXQVQuery del;
        del.SQL.SetText(QStringLiteral("delete from ZU_TOTAL_RES where TBS_OWNER = :TBS_OWNER"));
        // The inserts below use owner 0 too, so each iteration removes the rows of the previous
        // one and the table does not grow.
        del.ParamByName(QStringLiteral("TBS_OWNER")).SetAsInteger(0);
        del.ExecSQL();
        TDRXQVQuery ins;
        ins.SQL.SetText(QStringLiteral("insert into ZU_TOTAL_RES (TBS_OWNER, TBS_KEY1_INT, TBS_KEY2_STR, TBS_TOTAL_1,"
                                       " TBS_TOTAL_2, TBS_TOTAL_3) values (:O, :K1, :K2, :T1, :T2, :T3)"));
        // The keys are formed as in BENCH, so g = 537 again gives 37 and Code 5. The SQL text was
        // set once above; only the parameters change from row to row.
        for (int g = 0; g < Groups; ++g) {
            ins.ParamByName(QStringLiteral("O")).SetAsInteger(0);
            ins.ParamByName(QStringLiteral("K1")).SetAsInteger(g % 100);
            ins.ParamByName(QStringLiteral("K2")).SetAsString(QStringLiteral("Code ") + QString::number(g / 100));
            ins.ParamByName(QStringLiteral("T1")).SetAsFloat(g * 0.25);
            ins.ParamByName(QStringLiteral("T2")).SetAsFloat(75);
            ins.ParamByName(QStringLiteral("T3")).SetAsFloat(g % 7);
            ins.ExecSQL();
        }
        tx.Commit();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Bare_Select_Insert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Beside the executable: a temporary folder may be in memory, where commits cost nothing.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/totals_bench-XXXXXX"));
    // The folder beside the executable may not be writable. Then there is no place for the
    // database, and the run ends here.
    if (!dir.isValid()) return 1;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;
    auto engine = std::make_unique<TFrmManagScreen>();

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Unexpected_Error_Lines(dir);
    const auto a = reporter.times.find("BM_Save_Total_Res");
    const auto b = reporter.times.find("BM_Bare_Select_Insert");
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("totals of %d rows into %d groups: %.1f ms, bare select + %d inserts: %.1f ms,"
                    " ratio Save_Total_Res / bare: %.2f (target <= 2)\n",
                    Rows, Groups, a->second, Groups, b->second, a->second / b->second);
    // The engine goes first, then the global pointer, while db still exists. db is destroyed
    // before dir, which removes the folder with the database file.
    engine.reset();
    Main_Db_Object = nullptr;
    return 0;
}
