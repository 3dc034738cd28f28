// A day's delivery tickets: one ticket run (do_shd) over 900 finished temporary tickets (one
// addition each) for 30 orders of plant 1 on the embedded database, with the real price run
// installed as at the server's start: every ticket is priced under its site's contract 20 with
// its addition (a pump) and charged transport by distance (transporter 1, no truck), and its
// customer's debit takes it with its tax. Against it, the bare statements that run issues: those
// of one run are captured on the connection (sqlite3 statement trace) and replayed straight
// through sqlite3, each text prepared once, with the same values and transactions. main prints
// both times and the ratio; the target is at most 2, and the run under 5 s. Printing is
// installed as a no-op.

#include "server/dispatch/ship_dock_run.h"
#include "server/dispatch/ship_dock_services.h"

#include "bench/bench_database.h"
#include "bench/statement_replay.h"
#include "foundation/db/main_db_object.h"
#include "foundation/params/tables_error.h"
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
#include <string>
#include <vector>

namespace {

constexpr int Tickets = 900;
constexpr int Orders = 30;
const TDateTime Now_ = 46000.5;

bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    bool ok = Exec(db, "BEGIN") && Seed_Priced_Ticket_Rows(db, Now_ - 60) &&
              Exec(db, "insert into ZU_BATCH_TERMINALS (BTT_PLANT, BTT_NUMBER, BTT_SHD_PRINTER) values (1, 0, 'P')") &&
              // Price addition type 1 (code table 3203): item PUMP by quantity, 150.00 under contract 20.
              Exec(db, "insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3203, 'TRAN TABLE', 3203)") &&
              Exec(db, "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) "
                       "values (3203, 1, 'ITEM_CODE', 4, 1, 10), (3203, 2, 'MULTIPLY_BY', 1, 11, 4), "
                       "(3203, 3, 'MULT_FACTOR', 1, 15, 4), (3203, 4, 'DIV_FACTOR', 1, 19, 4)") &&
              Exec(db, "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values (3203, 1, 'pump', "
                       "'PUMP      0   1   1   ')") &&
              Exec(db, "insert into ZU_ITEMS (ITEM_CODE, ITM_TAX_CODE, ITM_PRC_CALC) values ('PUMP', 0, 0)") &&
              Exec(db, "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                       "PRC_ITEM_DISCOUNT_TYPE) values (20, 1, " + QByteArray::number(Now_ - 60, 'f', 1) +
                       ", 0, 'PUMP', 150, 0)");
    for (int o = 1; ok && o <= Orders; ++o) {
        const QByteArray n = QByteArray::number(o);
        ok = Exec(db, "insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_REQ_PLANT, COR_QNT, COR_WALKIN_BRANCH, "
                      "COR_TERMINATION, COR_MAX_LOAD_SIZE, COR_FREQ, COR_PRIORITY, COR_CUST_CODE, COR_SITE, "
                      "COR_DESTINATION) values (1, " +
                          n + ", 1, 1000, 0, '=', 10, 15, 1, 100, 1, 1)") &&
             Exec(db, "insert into ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_DISPATCHER, ACO_ACTIVE) values (1, " + n +
                          ", 1, 'T')");
    }
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// The day as it starts: no tickets, the orders without totals, 900 finished temporary tickets.
void Reset_Day()
{
    sqlite3* db = Main_Handle();
    const QByteArray now = QByteArray::number(Now_ - 0.01, 'f', 8);
    Exec(db, "BEGIN");
    Exec(db, "delete from ZU_SHIP_DOCK");
    Exec(db, "delete from ZU_SHD_ADDITION");
    Exec(db, "delete from ZU_SHD_REMARKS");
    Exec(db, "delete from ZU_SHD_TEMP");
    Exec(db, "delete from ZU_SHDT_ADDITION");
    Exec(db, "update ZU_ORDERS set COR_QNT_SUPP = 0, COR_LOAD_NUM = 0, COR_PROD_QTY_SUPP = 0, COR_CURR_QNT = 1000");
    Exec(db, "update ZU_SUP_CUS set DEBIT_SHIPING_DOCUMENTS = 0");
    Exec(db, "with recursive N(I) as (select 1 union all select I + 1 from N where I < " + QByteArray::number(Tickets) +
                 ") insert into ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_SHD_PLANT, SDT_SHD_NUM, SDT_SHD_CREATED, "
                 "SDT_REQ_DATE, SDT_PHYSICAL_NUM, SDT_REQ_PLANT, SDT_ORDER_PLANT, SDT_ORDER_NO, SDT_CUST_CODE, "
                 "SDT_WALKIN_CUST_BR, SDT_SITE, SDT_DEST_NUM, SDT_ITEM, SDT_ITEM_PROD, SDT_QNT, SDT_QNT_PROD, "
                 "SDT_TRUCK_ID, SDT_TRANSPORTER, SDT_REQ_BATCH_TERMINAL, SDT_RET_PLANT_NUM, SDT_REMARK) "
                 "select 1, I, 1, I, 'F', " +
                 now + ", 0, 1, 1, 1 + I % " + QByteArray::number(Orders) +
                 ", 100, 0, 1, 1, 'B30', 'B30', 8, 8, 0, 1, 0, 1, 'remark' from N");
    Exec(db, "insert into ZU_SHDT_ADDITION (SDAT_DISPATCHER, SDAT_DATETIME, SDAT_TYPE, SDAT_CODE, SDAT_ITEM, "
             "SDAT_QNT, SDAT_MANUAL) select 1, SDT_DATE, 'C', 1, 'P', 1, 0 from ZU_SHD_TEMP");
    Exec(db, "COMMIT");
}

void BM_Ticket_Run(benchmark::State& state)
{
    TManual_Clock clock(Now_);
    for (auto _ : state) {
        state.PauseTiming();
        Reset_Day();
        state.ResumeTiming();
        do_shd(false, nullptr);
    }
}
BENCHMARK(BM_Ticket_Run)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->Repetitions(5);

std::vector<TStatement> Run_Statements;

// The statements of one run, captured on the connection itself (caches already warm).
void Capture_Run()
{
    TManual_Clock clock(Now_);
    Reset_Day();
    do_shd(false, nullptr);
    Reset_Day();
    Run_Statements = Capture_Statements([] { do_shd(false, nullptr); });
}

// The captured statements straight through sqlite3, each text prepared once, every row and
// column read.
void BM_Bare_Statements(benchmark::State& state)
{
    sqlite3* db = Main_Handle();
    std::map<std::string, sqlite3_stmt*> prepared;
    for (auto _ : state) {
        state.PauseTiming();
        Reset_Day();
        state.ResumeTiming();
        Replay_Statements(db, Run_Statements, prepared);
    }
    Finalize_Statements(prepared);
    state.counters["statements"] = double(Run_Statements.size());
}
BENCHMARK(BM_Bare_Statements)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    TBench_Session session(argc, argv, Build_Database, "db_Sql_Trn=" QV_SOURCE_DIR "/db/sql/sqlite.trn\n", true);
    if (!session.Ok()) return 1;
    Value_Err_Msg_Mode = 1;  // as in the service
    Set_Print_Ship_Dock_Hook([](const TPrint_Ship_Dock_Request&) {});

    Capture_Run();
    std::map<std::string, double> times = session.Run();
    // Tickets without a truck are reported as closed; nothing else may be.
    const QStringList errors = Unexpected_Error_Lines(session.Dir(), QStringLiteral(" CLOSED: "));
    const double run = times["BM_Ticket_Run"], bare = times["BM_Bare_Statements"];
    if (run > 0 && bare > 0)
        std::printf("ticket run of %d tickets with pricing: %.0f ms (target < 5000); bare statements: %.0f ms; "
                    "ratio run / bare: %.2f (target <= 2)%s\n",
                    Tickets, run, bare, run / bare, errors.isEmpty() ? "" : "; ERRORS IN THE ROAD, see above");
    Set_Calc_Ship_Dock_Hook({});
    Set_Print_Ship_Dock_Hook({});
    return 0;
}
