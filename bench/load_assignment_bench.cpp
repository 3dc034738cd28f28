// One automatic assignment cycle (Auto_Assign_Loads) over 200 due orders, 400 free trucks
// and 5 plants on the embedded database, against the bare statements that cycle issues: those
// of one cycle are captured on the connection (sqlite3 statement trace) and replayed straight
// through sqlite3, each text prepared once, with the same values and transactions. main prints
// both times and the ratio; the target is at most 2, and the cycle under 1 s.

#include "server/dispatch/load_assignment.h"

#include "bench/bench_database.h"
#include "bench/statement_replay.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/util/app_info.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Plants = 5;
constexpr int Trucks = 400;
constexpr int Orders = 200;
constexpr int Disp = 1;
const TDateTime Now_ = 46000.5;
constexpr double Minute = 1.0 / 1440;

bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    bool ok = Exec(db, "BEGIN");
    for (int p = 1; ok && p <= Plants; ++p)
        ok = Exec(db, "insert into ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER, BTU_PROD_QNT_PER_HOUR) values (" +
                          QByteArray::number(p) + ", 1, 100000)");
    for (int t = 1; ok && t <= Trucks; ++t) {
        const QByteArray id = QByteArray::number(t);
        ok = Exec(db, "insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_NET_QNT) values (" + id + ", 'T" + id + "', 10)") &&
             Exec(db, "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_DISPATCHER, TWP_PLANT, "
                      "TWP_ORDER_PLANT, TWP_ORDER_NUMBER, TWP_LAST_RETURN) values (" +
                          id + ", 0, 0, 1, " + QByteArray::number(1 + t % Plants) + ", 0, 0, " +
                          QByteArray::number(Now_ - t * Minute, 'f', 8) + ")");
    }
    for (int o = 1; ok && o <= Orders; ++o) {
        const QByteArray n = QByteArray::number(o), p = QByteArray::number(1 + o % Plants);
        ok = Exec(db, "insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_AUTO_DISPATCH_MODE, COR_CURR_QNT, COR_QNT, "
                      "COR_PROD_QTY, COR_ITEM, COR_PROD_ITEM, COR_REQ_PLANT, COR_FREQ, COR_PRIORITY, COR_ACTIVE, "
                      "COR_DISPATCHER, COR_CUST_CODE, COR_SITE, COR_DESTINATION) values (" +
                          p + ", " + n + ", 'A', 30, 30, 30, 'A', 'A', " + p + ", 0, 1, 'T', 1, 100, 1, 1)") &&
             Exec(db, "insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_DISPATCHER, ACO_REQ_DATE, ACO_REQ_PLANT, "
                      "ACO_LAST_SUPP, ACO_NEXT_SUPP_REQ, ACO_CALC_PRIORITY, ACO_ACTIVE) values (" +
                          p + ", " + n + ", 1, " + QByteArray::number(Now_ + 0.02, 'f', 8) + ", " + p + ", 0, " +
                          QByteArray::number(Now_ - Minute, 'f', 8) + ", " + n + ", 'T')") &&
             Exec(db, "insert into ZU_ORD_ADDITION (CORA_PLANT, CORA_NUMBER, CORA_CODE, CORA_QNT, CORA_ITEM) values (" +
                          p + ", " + n + ", 1, 1, 'P')");
    }
    // Pouring method 0 of the orders (setup 60 s, 2 s a unit), as a configured system has it.
    ok = ok && Exec(db, "insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3214, 'TRAN TABLE', 72)") &&
         Exec(db, "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values "
                  "(72, 1, 'SETUP_TIME', 1, 1, 6), (72, 2, 'UNIT_POURING_TIME', 1, 7, 6)") &&
         Exec(db, "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3214, 0, 'pump', '60    2     ')");
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

void Clear_Requests()
{
    QSqlQuery q(Main_Db_Object->Database());
    q.exec(QStringLiteral("delete from ZU_SHD_TEMP"));
    q.exec(QStringLiteral("delete from ZU_SHDT_ADDITION"));
}

void BM_Assign_Cycle(benchmark::State& state)
{
    TManual_Clock clock(Now_);
    for (auto _ : state) {
        Auto_Assign_Loads(Disp);
        state.PauseTiming();
        Clear_Requests();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Assign_Cycle)->Unit(benchmark::kMillisecond)->Iterations(5);

std::vector<TStatement> Cycle_Statements;

// The statements of one cycle, captured on the connection itself (caches already warm).
void Capture_Cycle()
{
    TManual_Clock clock(Now_);
    Auto_Assign_Loads(Disp);
    Clear_Requests();
    Cycle_Statements = Capture_Statements([] { Auto_Assign_Loads(Disp); });
    Clear_Requests();
}

// The captured statements straight through sqlite3, each text prepared once, every row and
// column read.
void BM_Bare_Statements(benchmark::State& state)
{
    sqlite3* db = Main_Handle();
    std::map<std::string, sqlite3_stmt*> prepared;
    for (auto _ : state) {
        Replay_Statements(db, Cycle_Statements, prepared);
        state.PauseTiming();
        Clear_Requests();
        state.ResumeTiming();
    }
    Finalize_Statements(prepared);
    state.counters["statements"] = double(Cycle_Statements.size());
}
BENCHMARK(BM_Bare_Statements)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    TBench_Session session(argc, argv, Build_Database);
    if (!session.Ok()) return 1;

    Capture_Cycle();
    std::map<std::string, double> times = session.Run();
    const double cycle = times["BM_Assign_Cycle"], bare = times["BM_Bare_Statements"];
    if (cycle > 0 && bare > 0)
        std::printf("assignment cycle: %.0f ms (target < 1000); bare statements: %.0f ms; "
                    "ratio cycle / bare: %.2f (target <= 2)\n",
                    cycle, bare, cycle / bare);
    return 0;
}
