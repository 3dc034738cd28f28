// Supplier-docket costing on the embedded database: 200 dockets costed one at a time, as the
// plant-file import costs each docket it stores (Calc_Supp_Dock_Cost), and one run over 500
// dockets (Calc_In_Bound_Tickets), three lines each, among 500 trucks and 3,000 items, with the
// site distances of Get_Site_Distance. Against each, the bare statements it
// issues: captured on the connection (sqlite3 statement trace) and replayed straight through
// sqlite3, each text prepared once, with the same values and transactions. Ten suppliers, each
// with its contract pricing 30 items; two transporters, each with a contract naming a transport
// contract by distance band; a third of the trucks belong to the other transporter, so their
// dockets take the transport contract of the transporter's contract instead of the truck's.
// main prints the dockets per second and the ratios (of the medians of three repetitions); the
// targets are ratios of at most 2 and at least 200 dockets per second one by one.

#include "pricing/price/supp_dock_cost.h"

#include "bench/bench_database.h"
#include "bench/statement_replay.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Dockets = 500;
constexpr int Single_Calls = 200;
constexpr int Trucks = 500;
constexpr int Items = 3000;
constexpr int Suppliers = 10;          // accounts 200..209, contracts 20..29
constexpr int Priced_Items = 30;       // of each supplier, items M(300 k + 1) ..
const TDateTime Day = 45444;           // 2024-06-01

QByteArray N(int n)
{
    return QByteArray::number(n);
}

bool Build_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) return false;
    const QByteArray day = QByteArray::number(Day, 'f', 1);
    const QByteArray count = "with recursive N(I) as (select 1 union all select I + 1 from N where I < ";
    const QByteArray line_cols =
        "insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, TRCL_TRUCK_TYPE, "
        "TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, TRCL_BASE_COST_F, "
        "TRCL_RNG1_COST_D, TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, "
        "TRCL_RNG3_COST_D, TRCL_RNG3_COST_U, TRCL_RNG3_COST_F, TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST) values ";
    const bool ok =
        Exec(db, schema.readAll()) && Exec(db, "BEGIN") &&
        Exec(db, "insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE, B_P_ZONE) values "
                 "(100, 'T', 100, 0), (1, 'F', 100, 1), (2, 'F', 100, 2)") &&
        Exec(db, count + N(Items) +
                     ") insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC, "
                     "ITM_TRNS_GRP_T) select 'M' || I, 0, '', 0, I % 3 from N") &&
        // The suppliers, every other one invoiced through a main account.
        Exec(db, count + N(Suppliers) +
                     ") insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, BA_CONTRACT_NUMBER, MAIN_CUSTOMER_CODE) "
                     "select 199 + I, 19 + I, case when I % 2 = 0 then 250 else 0 end from N") &&
        Exec(db, count + N(Suppliers) +
                     ") insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT) "
                     "select 0, 199 + I, 1, 0 from N") &&
        Exec(db, count + N(Suppliers) +
                     ") insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, "
                     "SID_PLANT_NUM, SID_DIST_CUST, SID_DIST_CARRIER, SID_ACTUAL_DIST, SID_TRIP_TIME) "
                     "select 0, 199 + I, 1, 0, 1, 5 + 3 * I, 5 + 3 * I, 5 + 3 * I, 0 from N") &&
        Exec(db, count + N(Suppliers) +
                     ") insert into ZU_CONTRACTS (CTR_NUMBER, CTR_CUSTOMER, CTR_AUTO_INDEX, CTR_TRANS_CONT, "
                     "CTR_BASE_CONT, CTR_PAYMENT_TERMS) select 19 + I, 199 + I, 'F', 0, 0, 0 from N") &&
        Exec(db, count + N(Suppliers * Priced_Items) +
                     ") insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, "
                     "PRC_ITEM_PRICE, PRC_ITEM_DISCOUNT_TYPE) select 20 + (I - 1) / " + N(Priced_Items) + ", 1, " +
                     day + " - 400, 0, 'M' || (300 * ((I - 1) / " + N(Priced_Items) + ") + 1 + (I - 1) % " +
                     N(Priced_Items) + "), 40 + I % 17 + 0.25, 0 from N") &&
        // The transporters: 300 with contract 40 (transport contract 7), 301 with 41 (8).
        Exec(db, "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, BA_CONTRACT_NUMBER, MAIN_CUSTOMER_CODE) values "
                 "(300, 40, 0), (301, 41, 0)") &&
        Exec(db, "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_CUSTOMER, CTR_AUTO_INDEX, CTR_TRANS_CONT, CTR_BASE_CONT, "
                 "CTR_PAYMENT_TERMS) values (40, 300, 'F', 7, 0, 0), (41, 301, 'F', 8, 0, 0)") &&
        Exec(db, "insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT, TRC_DIST_1, "
                 "TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) values (7, 1, 0, 0, 10, 20, 30, 0), "
                 "(8, 1, 0, 0, 10, 20, 30, 0), (9, 1, 0, 0, 10, 20, 30, 0)") &&
        Exec(db, line_cols + "(7, 1, " + day + " - 400, 0, 0, 0, 0, -1, 10, 0.1, 0, 12, 0.15, 0, 15, 0.2, 0, 18, "
                 "0.25, 0, 0, 0, 0), (8, 1, " + day + " - 400, 0, 0, 0, 0, -1, 9, 0.1, 0, 11, 0.15, 0, 14, 0.2, 0, "
                 "17, 0.25, 0, 0, 0, 0), (9, 1, " + day + " - 400, 0, 0, 0, 0, -1, 8, 0.1, 0, 10, 0.15, 0, 13, 0.2, "
                 "0, 16, 0.25, 0, 0, 0, 0)") &&
        // Trucks of 300 name transport contract 9; the trucks of 301 name none.
        Exec(db, count + N(Trucks) +
                     ") insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_OWNER, TRU_TYPE, TRU_TRANS_CONT, TRU_NET_QNT) "
                     "select I, 'T' || I, case when I % 3 = 0 then 301 else 300 end, 1 + I % 2, "
                     "case when I % 3 = 0 then 0 else 9 end, 30 from N") &&
        Exec(db, count + N(Dockets) +
                     ") insert into ZU_SUPP_DOCK (SPD_PLANT, SPD_DOCKET_NO, SPD_DOCKET_TYPE, SPD_DATETIME, "
                     "SPD_ACCOUNT, SPD_BRANCH_NO, SPD_SITE, SPD_CONTRACT_NO, SPD_TRANSPORTER, SPD_TRUCK_NO, "
                     "SPD_RM_QNT, SPD_COST, SPD_TRAN_COST, SPD_INV_BRANCH, SPD_INV_NUMBER) select 1, I, 1, " +
                     day + " + I / 1000.0, 200 + I % " + N(Suppliers) +
                     ", 1, 1, 0, 300 + I % 2, 'T' || (1 + (I * 7) % " + N(Trucks) + "), 27, 0, 0, 0, 0 from N") &&
        Exec(db, "insert into ZU_SUPP_DOCK_LINES (SPDL_BRANCH, SPDL_DOCKET_NO, SPDL_LINE_NO, SPDL_ITEM_CODE, SPDL_QNT, "
                 "SPDL_COST, SPDL_INV_BRANCH, SPDL_INV_NUMBER) select 1, SPD_DOCKET_NO, L.N, 'M' || (300 * "
                 "(SPD_ACCOUNT - 200) + 1 + (SPD_DOCKET_NO + 7 * L.N) % " + N(Priced_Items) +
                 "), 8 + L.N, 0, 0, 0 from ZU_SUPP_DOCK, (select 1 as N union all select 2 union all select 3) L") &&
        Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

void Cost_One_By_One()
{
    for (int number = 1; number <= Single_Calls; ++number) Calc_Supp_Dock_Cost(1, 1, number);
}

void Cost_Run()
{
    Calc_In_Bound_Tickets({QStringLiteral("and SPD_BRANCH_NO= 1")}, true, true, false);
}

std::vector<TStatement> One_By_One_Statements;
std::vector<TStatement> Run_Statements;

void Replay(benchmark::State& state, const std::vector<TStatement>& statements)
{
    sqlite3* db = Main_Handle();
    std::map<std::string, sqlite3_stmt*> prepared;
    for (auto _ : state) Replay_Statements(db, statements, prepared);
    Finalize_Statements(prepared);
    state.counters["statements"] = double(statements.size());
}

void BM_One_By_One(benchmark::State& state)
{
    for (auto _ : state) Cost_One_By_One();
}
BENCHMARK(BM_One_By_One)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime()->Repetitions(5);

void BM_One_By_One_Bare(benchmark::State& state)
{
    Replay(state, One_By_One_Statements);
}
BENCHMARK(BM_One_By_One_Bare)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime()->Repetitions(5);

void BM_Run(benchmark::State& state)
{
    for (auto _ : state) Cost_Run();
}
BENCHMARK(BM_Run)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime()->Repetitions(5);

void BM_Run_Bare(benchmark::State& state)
{
    Replay(state, Run_Statements);
}
BENCHMARK(BM_Run_Bare)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime()->Repetitions(5);

// What the costing wrote on one docket of each transporter: every amount has come out of its step.
void Print_Costed(int number)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select SPD_CONTRACT_NO, SPD_COST, SPD_TRAN_COST, SPD_INV_BRANCH, SPD_INV_NUMBER, "
                                 "(select group_concat(SPDL_COST || '/' || SPDL_INV_NUMBER, ' ') from "
                                 "ZU_SUPP_DOCK_LINES where SPDL_BRANCH = 1 and SPDL_DOCKET_NO = :N1) from ZU_SUPP_DOCK "
                                 "where SPD_DOCKET_TYPE = 1 and SPD_BRANCH_NO = 1 and SPD_DOCKET_NO = :N2"));
    q.ParamByName(QStringLiteral("N1")).SetAsInteger(number);
    q.ParamByName(QStringLiteral("N2")).SetAsInteger(number);
    q.Open();
    std::printf("docket %d: contract %d, cost %.2f, transport %.2f, company %d, transporter %d, lines %s\n", number,
                q.Fields(0).AsInteger(), q.Fields(1).AsFloat(), q.Fields(2).AsFloat(), q.Fields(3).AsInteger(),
                q.Fields(4).AsInteger(), qPrintable(q.Fields(5).AsString()));
}

}  // namespace

int main(int argc, char** argv)
{
    TBench_Session session(argc, argv, Build_Database, "db_Sql_Trn=" QV_SOURCE_DIR "/db/sql/sqlite.trn\n", true);
    if (!session.Ok()) return 1;
    Value_Err_Msg_Mode = 1;  // as in the service
    TManual_Clock clock(Day + 30);

    // The statements of each road, caches warm.
    Cost_Run();
    for (int number : {1, 2, 3}) Print_Costed(number);
    One_By_One_Statements = Capture_Statements(Cost_One_By_One);
    Run_Statements = Capture_Statements(Cost_Run);
    std::map<std::string, double> times = session.Run();
    const QStringList errors = Unexpected_Error_Lines(session.Dir());
    const double single = times["BM_One_By_One"], single_bare = times["BM_One_By_One_Bare"];
    const double run = times["BM_Run"], run_bare = times["BM_Run_Bare"];
    if (single > 0 && single_bare > 0 && run > 0 && run_bare > 0)
        std::printf("supplier dockets, %d one by one: %.0f dockets/s (target >= 200), ratio calls / bare: %.2f "
                    "(target <= 2); run of %d: %.0f dockets/s, ratio run / bare: %.2f (target <= 2)%s\n",
                    Single_Calls, Single_Calls * 1000 / single, single / single_bare, Dockets, Dockets * 1000 / run,
                    run / run_bare,
                    errors.isEmpty() ? "" : "; ERRORS IN THE ROAD, see above");
    return 0;
}
