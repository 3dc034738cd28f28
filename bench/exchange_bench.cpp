// One exchange cycle of 2,000 changed customers to two plants on the embedded database file: the
// exchange job runs until no customer is left to send, each customer exported with its transfer
// definition and copied into both plants' outgoing folders. Once with the outgoing folders
// empty and once with 5,000 files already waiting in each (a plant that stopped collecting).
// main prints both times, the ratio waiting / empty (target <= 1.2) and the files placed per
// second (target >= 500).

#include "server/exchange/exchange_job.h"
#include "server/exchange/transfer_calls.h"
#include "server/host/wolk_main.h"

#include "bench/bench_database.h"
#include "dictionary/engine/screen_engine.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Customers = 2000;
constexpr int Waiting = 5000;
constexpr int Plants[] = {1, 2};
constexpr int Cust_Def = 21;

TFrm_Wolk_Main* Wolk = nullptr;
QString Root;
int Cycle = 0;

// The customers, each related to all plants, and the customer transfer definition (table 51:
// the customer's row of 10 columns).
bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    bool ok = Exec(db, "BEGIN") &&
              Exec(db, "INSERT INTO ZU_BR_PL (B_P_NUM, B_P_ZONE) VALUES (1, 1), (2, 1)") &&
              Exec(db, "INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, TBL_SQL, TBD_RT_VIEW_GRP) "
                       "VALUES (51, 'ZU_SUP_CUS', 'SQL TABLE', 0, 'CUSTOMERS', 0)") &&
              Exec(db, "INSERT INTO ZUVALUES (TABLEID, LINEID, DATA) VALUES (51, 1, "
                       "'select * from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = [&0]')") &&
              Exec(db, "INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, TBL_DEF_NUMBER) VALUES (21, 51)");
    const char* fields[][2] = {{"SUPPLIER_CUSTOMER_CODE", "1"}, {"NAME", "4"},          {"CUSTOMERS_STATUS", "1"},
                               {"CST_PAYMENT_TERM", "1"},       {"CST_REMARK_2", "4"},  {"CST_EMAIL", "4"},
                               {"CUSTOMER", "4"},               {"MAXIMUM_CREDIT", "2"}, {"VAT_TYPE_CODE", "1"},
                               {"LAST_MODIFICATION_DATE", "10"}};
    for (int f = 0; ok && f < 10; ++f)
        ok = Exec(db, "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, IS_KEY) VALUES (-51, " +
                          QByteArray::number(f + 1) + ", '" + fields[f][0] + "', " + fields[f][1] + ", '" +
                          (f == 0 ? "T" : "F") + "')");
    const QByteArray n = QByteArray::number(Customers);
    ok = ok &&
         Exec(db, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + n +
                      ") INSERT INTO ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CUSTOMERS_STATUS, CST_PAYMENT_TERM, "
                      "CST_REMARK_2, CST_EMAIL, CUSTOMER, MAXIMUM_CREDIT, VAT_TYPE_CODE, LAST_MODIFICATION_DATE, "
                      "CST_XMT_STATUS, SUPPLIER) SELECT 1000 + I, 'Customer ' || I, 0, 30, 'remark ' || (I % 17), "
                      "'c' || I || '@example.com', 'T', 50000 + I * 0.5, 1, 45000.25, 0, 'F' FROM N") &&
         Exec(db, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + n +
                      ") INSERT INTO ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, "
                      "SID_PLANT_NUM) SELECT 0, 1000 + I, -1, 0, 0 FROM N") &&
         Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

QString Xmt(int plant)
{
    return Wolk->Comm_Dir + QStringLiteral("/P%1/XMT/").arg(plant);
}

// A fresh exchange tree for each cycle (deleting thousands of files just before a cycle would
// slow down the file creations that follow on some file systems), with the files that wait in
// the outgoing folders; every customer to send again.
void Prepare_Cycle(int waiting)
{
    Wolk->Comm_Dir = Root + QStringLiteral("/comm%1").arg(++Cycle);
    QDir().mkpath(Wolk->Comm_Dir + QStringLiteral("/temp"));
    QDir().mkpath(Wolk->Comm_Dir + QStringLiteral("/xmt"));
    for (int plant : Plants) {
        QDir().mkpath(Xmt(plant));
        for (int i = 0; i < waiting; ++i) {
            QFile f(Xmt(plant) + QStringLiteral("W%1_1.XML").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write("<?xml version='1.0'?><DRXDb/>");
        }
    }
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("update ZU_SUP_CUS set CST_XMT_STATUS = 0"));
    q.ExecSQL();
}

int Left_To_Send()
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select count(*) as N from ZU_SUP_CUS where CST_XMT_STATUS >= 0"));
    q.Open();
    return q.FieldByName(QStringLiteral("N")).AsInteger();
}

// Runs the job until nothing is left to send; the number of runs.
int Exchange_Until_Sent()
{
    int runs = 0;
    do {
        Timer_Xml_Import_ExportTimer(*Wolk);
        ++runs;
    } while (Left_To_Send() > 0 && runs < 1000);
    return runs;
}

void Run_Cycle(benchmark::State& state, int waiting)
{
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Prepare_Cycle(waiting);
        state.ResumeTiming();
        runs += Exchange_Until_Sent();
        state.PauseTiming();
        for (int plant : Plants)
            if (QDir(Xmt(plant)).entryList(QDir::Files).size() != Customers + waiting)
                state.SkipWithError("a plant folder lacks files");
        state.ResumeTiming();
    }
    state.counters["runs"] = benchmark::Counter(runs, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * Customers * static_cast<int>(std::size(Plants)));
}

void BM_Cycle_Empty(benchmark::State& state)
{
    Run_Cycle(state, 0);
}
BENCHMARK(BM_Cycle_Empty)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_Cycle_Waiting(benchmark::State& state)
{
    Run_Cycle(state, Waiting);
}
BENCHMARK(BM_Cycle_Waiting)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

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
    auto engine = std::make_unique<TFrmManagScreen>();
    Set_Do_Import([](TFrm_Wolk_Main&) {});

    Root = dir.path();
    auto wolk = std::make_unique<TFrm_Wolk_Main>();
    wolk->run_as_service = true;
    wolk->Cust_XML_E = Cust_Def;
    for (int plant : Plants) {
        auto p = std::make_unique<TObj_Plant>();
        p->plant = plant;
        wolk->Lst_Comm_Plants.Add(QString::number(plant), std::move(p));
    }
    Wolk = wolk.get();
    // One cycle beforehand, so that both measured ones start from the same warm caches.
    Prepare_Cycle(0);
    Exchange_Until_Sent();

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double empty_ms = reporter.times["BM_Cycle_Empty"], waiting_ms = reporter.times["BM_Cycle_Waiting"];
    if (empty_ms > 0 && waiting_ms > 0) {
        const int files = Customers * static_cast<int>(std::size(Plants));
        std::printf("exchange cycle, %d customers to %zu plants: empty %.0f ms, %d waiting %.0f ms\n", Customers,
                    std::size(Plants), empty_ms, Waiting, waiting_ms);
        std::printf("ratio waiting / empty: %.2f (target <= 1.2)\n", waiting_ms / empty_ms);
        std::printf("export: %.0f files/s with the folders empty, %.0f files/s with files waiting (target >= 500)\n",
                    files / (empty_ms / 1000.0), files / (waiting_ms / 1000.0));
    }
    Wolk = nullptr;
    wolk.reset();
    Set_Do_Import(nullptr);
    engine.reset();
    Main_Db_Object = nullptr;
    return 0;
}
