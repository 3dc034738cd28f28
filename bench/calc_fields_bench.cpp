// 10,000 rows of a table query with five calculated fields that run no SQL (check mark, yes/no
// text, sub-table label, code-table field, trailer value), read field by field, against the
// same rows without them. main prints the ratio of the two times.

#include "bench/bench_database.h"
#include "dictionary/engine/screen_engine.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

// Fills a temporary SQLite file with a small table plus the definition rows its calculated fields
// refer to, then times two benchmarks that walk that table through the program's own query class.
// Both read rows through Read_All, so they differ in the list of field names and in the set-up the
// calculated fields need. The file must be built and opened, and the screen engine created, before
// the benchmarks run; the reporter then hands back their times by benchmark name.
constexpr int Rows = 10000;

// The && chain and the ok tests in the loops stop at the first failing statement, and the result
// is then false. BEGIN comes after the schema and the table, so the rows go in as one transaction
// instead of one commit per insert.
bool Build_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    bool ok = Exec(db, schema.readAll())
              && Exec(db, "CREATE TABLE BENCH (N INTEGER, FLAG CHAR(1), DESK INTEGER, CUST INTEGER, NAME CHAR(20));")
              && Exec(db, "BEGIN")
              && Exec(db, "INSERT INTO ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) VALUES (3208, 'TRAN TABLE', 3208)")
              && Exec(db, "INSERT INTO ZUKIND (KINDID) VALUES (3208)")
              && Exec(db, "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE)"
                          " VALUES (3208, 1, 'ZONE', 4, 1, 5)")
              && Exec(db, "INSERT INTO ZU_OBJ_INPUT_DEF (OBJECT_TYPE_9001, MAIN_CODE, DATA_TYPE, DATA_INPUT_DEF_CODE_D)"
                          " VALUES (0, 0, 3, 3300)")
              && Exec(db, "INSERT INTO ZUKIND (KINDID) VALUES (3300)")
              && Exec(db, "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE)"
                          " VALUES (3300, 1, 'PHONE', 4, 1, 12)");
    // Each of the 50 customers has its trailer record (type 0, record type 3, id 0, branch 0).
    for (int c = 0; ok && c < 50; ++c)
        ok = Exec(db, "INSERT INTO ZU_TRLR_DATA (OBJECT_BRANCH, OBJECT_CODE, OBJECT_TYPE_9001, RECORD_TYPE, RECORD_ID,"
                      " RECORD_DATA) VALUES (0, " + QByteArray::number(c) + ", 0, 3, 0, '555-" + QByteArray::number(c) + "')");
    for (int k = 0; ok && k < 10; ++k)
        ok = Exec(db, "INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES (3208, " + QByteArray::number(k) +
                          ", 'd', 'Z" + QByteArray::number(k) + "')");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BENCH VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (int r = 0; ok && r < Rows; ++r) {
        sqlite3_bind_int(ins, 1, r);
        sqlite3_bind_text(ins, 2, r % 2 ? "T" : "F", 1, SQLITE_STATIC);
        sqlite3_bind_int(ins, 3, r % 10);
        sqlite3_bind_int(ins, 4, r % 50);
        const QByteArray name = "Name " + QByteArray::number(r % 313);
        // SQLITE_TRANSIENT makes SQLite copy the text, because name dies at the end of each pass
        // while the binding stays on the statement. The literals bound to FLAG live as long as the
        // program, so SQLITE_STATIC is enough there.
        sqlite3_bind_text(ins, 5, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    // The statement has to be finalized before sqlite3_close, which refuses to close a connection
    // that still has one.
    sqlite3_finalize(ins);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

const QStringList Data_Fields = {"N", "FLAG", "DESK", "CUST", "NAME"};
// The names carry their own parameters: 3208, DESK and ZONE, or PHONE, 3 and CUST, match the rows
// and columns set up in Build_Database. Change both together.
const QStringList Calc_Fields = {"XCheckedFLAG", "XRadio_T_Yes_F_No_N_FLAG", "Disp_999_SUBT",
                                 "Calc_300_DZ_X_3208_X_DESK_X_ZONE", "TrlrSelect_X_PHONE_X_3_X_CUST"};

// Adding up text lengths and numbers forces each value to be fetched. The lookup by name is part
// of the time in both benchmarks.
double Read_All(const TDRXQVQuery& q, const QStringList& names)
{
    double sum = 0;
    for (const QString& n : names) {
        const TField& f = q.FieldByName(n);
        sum += f.Class() == TField_Class::Text ? f.AsString().size() : f.AsFloat();
    }
    return sum;
}

void BM_Calculated_Read(benchmark::State& state)
{
    const QStringList names = Data_Fields + Calc_Fields;
    for (auto _ : state) {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select * from BENCH"));
        // A new tag for each pass gives the table object its own key in Tbl_Obj_List.
        q.Tag = ++Tbl_Tag_Counter;
        auto rec = std::make_unique<TTblObject>();
        rec->Tbl_Id = 61;
        rec->DataCtrl_Obj.Qry = &q;
        Tbl_Obj_List->Add(QString::number(q.Tag), std::move(rec));
        for (const QString& n : Calc_Fields) q.Add_Calculated_Field(n, TField_Class::Text, 20);
        q.OnCalcFields = Ev_MyRealCalcFields.Code;
        q.Open();
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next()) sum += Read_All(q, names);
        benchmark::DoNotOptimize(sum);
        q.Close();
        // The table object holds a plain pointer to q, a local of this pass, so it must leave the
        // list before q is destroyed.
        Tbl_Obj_List->Delete(Tbl_Obj_List->Index_Of(QString::number(q.Tag)));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Calculated_Read)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_Query_Read(benchmark::State& state)
{
    for (auto _ : state) {
        TDRXQVQuery q;
        q.SQL.SetText(QStringLiteral("select * from BENCH"));
        q.Open();
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next()) sum += Read_All(q, Data_Fields);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Query_Read)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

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
    const QStringList errors = Unexpected_Error_Lines(dir);
    // A benchmark filtered out on the command line has no entry here, and the ratio is then not
    // printed.
    const auto a = reporter.times.find("BM_Calculated_Read"), b = reporter.times.find("BM_Query_Read");
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("five calculated fields + read: %.1f ms, bare read: %.1f ms, ratio calculated / bare: %.2f"
                    " (target <= 2)%s\n",
                    a->second, b->second, a->second / b->second, errors.isEmpty() ? "" : " (errors logged)");
    // The engine goes while db is still alive, and the global pointer is cleared before db is
    // destroyed on return.
    engine.reset();
    Main_Db_Object = nullptr;
    return 0;
}
