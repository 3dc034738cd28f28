// A peak day's price run: Calc_Ship_Docs over 900 delivery tickets of plant 1 (30 orders, half
// of them with an order price, the others priced under their site's contract; 20 trucks) on
// the embedded database, against the bare statements that run issues: those of one run are
// captured on the connection (sqlite3 statement trace) and replayed straight through sqlite3,
// each text prepared once, with the same values and transactions. main prints both times and
// the ratio; the target is at most 2, and the run under 5 s. Every step has work: each ticket is
// carried by transporter 300 in its own truck (transport contract 8), its customer contract
// charges transport by contract 7, its contract and order bring computed additions, it has two
// price-side and one cost-side addition and two raw materials; distances come from a fixed hook.

#include "pricing/contracts/dm_additions.h"
#include "pricing/price/ship_dock_price.h"
#include "pricing/price/ticket_services.h"

#include "bench/bench_database.h"
#include "bench/statement_replay.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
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

// Build_Database and Build_Step_Rows create a closed set of master data, orders and tickets whose
// keys refer to each other. main then connects with the translation file, fixes the clock and the
// distances, and prices the day once to warm up. A second run is recorded into Run_Statements,
// which BM_Bare_Statements replays, while BM_Price_Run repeats the real calculation. Recording has
// to come before the benchmarks start. Both work on the same database and price the same tickets
// again, so later runs meet rows already priced.
constexpr int Tickets = 900;
constexpr int Orders = 30;
constexpr int Trucks = 20;
// Tickets are dated within this day; price lists and transport lines start 60 days earlier, at
// 45292, so they are already in force.
const TDateTime Day = 45352;  // 2024-03-01

// Transport contracts, the transporter, addition types and rows, automatic and ordered
// additions, raw materials with their book's sources.
bool Build_Step_Rows(sqlite3* db, const QByteArray& day)
{
    // The 23 columns are matched by position with the two value rows below, for transport
    // contracts 7 and 8, so a new column needs a value in both.
    const QByteArray line_cols =
        "insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, TRCL_TRUCK_TYPE, "
        "TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, TRCL_BASE_COST_F, "
        "TRCL_RNG1_COST_D, TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, "
        "TRCL_RNG3_COST_D, TRCL_RNG3_COST_U, TRCL_RNG3_COST_F, TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST) values ";
    // The order counts: the update gives transport contract 7 to contracts 20 and 21, which
    // Build_Database has inserted before calling this function. Contract 30, the transporter's
    // own, is added afterwards and so keeps 0. The price lists for item ADD carry the numbers of
    // these three contracts, with prices 12, 11 and 4. After a failed statement the && chain runs
    // no further ones.
    bool ok =
        Exec(db, "insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT, TRC_DIST_1, "
                 "TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) values (7, 0, 0, 0, 10, 20, 30, 0), "
                 "(8, 1, 0, 0, 10, 20, 30, 0)") &&
        Exec(db, line_cols + "(7, 1, " + day + " - 60, 0, 0, 0, 9, 4, 10, 0.5, 0, 12, 0.4, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                 "0), (8, 1, " + day + " - 60, 0, 0, 0, 0, -1, 6, 0.3, 0, 8, 0.2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)") &&
        Exec(db, "update ZU_CONTRACTS set CTR_TRANS_CONT = 7, CTR_MIN_DAILY_QNT = 20") &&
        Exec(db, "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_BASE_CONT, CTR_PAYMENT_TERMS, "
                 "CTR_TRANS_CONT) values (30, 'F', 0, 0, 0)") &&
        Exec(db, "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_PAYMENT_TERM, VAT_TYPE_CODE, BA_CONTRACT_NUMBER) "
                 "values (300, 0, 0, 30)") &&
        Exec(db, "insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC) values "
                 "('ADD', 0, '', 0)") &&
        Exec(db, "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                 "PRC_ITEM_DISCOUNT_TYPE) values (20, 1, " + day + " - 60, 0, 'ADD', 12, 0), (21, 1, " + day +
                 " - 60, 0, 'ADD', 11, 0), (30, 1, " + day + " - 60, 0, 'ADD', 4, 0)") &&
        Exec(db, "insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (3203, 'TRAN TABLE', 3203), "
                 "(3604, 'TRAN TABLE', 3604)");
    // Describes the fixed-width DATA text of both addition tables: ten characters for the item,
    // then three numbers of four characters each, starting at 1, 11, 15 and 19. In 'ADD       12
    // 1   100 ' this gives item ADD, multiply by 12, factor 1 and divisor 100. Both tables get the
    // same layout, with the table number replacing every %1.
    for (const char* kind : {"3203", "3604"})
        ok = ok && Exec(db, QByteArray("insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, "
                                       "ZUDATA_SIZE) values (%1, 1, 'ITEM_CODE', 4, 1, 10), (%1, 2, 'MULTIPLY_BY', 1, "
                                       "11, 4), (%1, 3, 'MULT_FACTOR', 1, 15, 4), (%1, 4, 'DIV_FACTOR', 1, 19, 4)")
                                .replace("%1", kind));
    // The blanks in DATA are part of the format: removing one shifts the numbers after it out of
    // their fields. Code 11 has to be the same in ZU_AUTO_ADDITIONS and in the row for contract
    // 20, which link through it. The ordered addition goes to orders 3, 6 and so on up to 30, ten
    // of the 30.
    return ok &&
           // Price side: 2 and 3 by quantity, 5 a hundredth of the item price; cost side: 2.
           Exec(db, "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values "
                    "(3203, 2, 'pump', 'ADD       0   '), (3203, 3, 'night', 'ADD       1   1   2   '), "
                    "(3203, 5, 'share', 'ADD       12  1   100 '), (3604, 2, 'hire', 'ADD       0   ')") &&
           Exec(db, "insert into ZU_AUTO_ADDITIONS (AAD_ADDITION_CODE, AAD_FROM_PLANT, AAD_TO_PLANT, AAD_FROM_ZONE, "
                    "AAD_TO_ZONE, AAD_PERIOD_ID, AAD_ADDITION_QNT, AAD_ADDITION_DESC, AAD_ADDITION_TYPE) values "
                    "(11, 0, 99, 0, 99, 0, 1, 'Winter', 3)") &&
           Exec(db, "insert into ZU_CONTRACT_ADDITIONS (CAD_CONTRACT_ID, CAD_ADDITION_CODE, CAD_ADDITION_DESC) values "
                    "(20, 11, 'Winter surcharge')") &&
           Exec(db, "with recursive N(I) as (select 1 union all select I + 1 from N where I < " +
                        QByteArray::number(Orders) +
                        ") insert into ZU_ORD_ADDITION (CORA_PLANT, CORA_NUMBER, CORA_CODE, CORA_ADDITION_TYPE, "
                        "CORA_QNT, CORA_ITEM, CORA_EXPLAIN) select 1, I, 2, 'C', 1, '', 'pump' from N where I % 3 = 0") &&
           Exec(db, "insert into ZU_RAW_MAT (RM_CODE, RM_USAGE_FACTOR_M, RM_USAGE_FACTOR_D, RM_STOCK_UNIT, "
                    "RM_USAGE_UNIT) values (11, 1, 1000, 1, 1), (12, 1, 1, 1, 1)") &&
           Exec(db, "insert into ZU_BBK_RAW_SRC (BBS_BOOK_NO, BBS_RAW_MAT_CODE, BBS_DEFAULT_PRICE, BBS_SUPP_CODE, "
                    "BBS_PLANT_CODE) values (3, 11, 95, 700, 2), (3, 12, 4.2, 700, 2)");
}

// Runs the project's real schema file and then inserts the data in one transaction. The schema
// path is fixed at compile time, so the source tree must be present when the benchmark runs.
bool Build_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) return false;
    // The date as SQL text with one decimal, "45352.0", ready to be joined into expressions such
    // as "45352.0 - 60".
    const QByteArray day = QByteArray::number(Day, 'f', 1);
    // Tickets come before their additions and raw materials, which are selected from ZU_SHIP_DOCK:
    // three additions and two materials per ticket, 2700 and 1800 rows. Ticket 1 gets customer
    // 101, quantity 9, item B40, truck T2 and order 2, which has contract 20 and its own price of
    // 240.5. The moduli keep trucks within 1 to 20 and orders within 1 to 30, so the references
    // find their rows. I / 1000.0 reaches 0.9 at most, which keeps the 900 tickets on one day.
    // Every fiftieth is marked as fixed price.
    bool ok =
        Exec(db, schema.readAll()) && Exec(db, "BEGIN") &&
        Exec(db, "insert into ZU_BR_PL (B_P_NUM, B_P_COMPANY_CODE, B_P_VAT_00, B_P_ZONE) values (1, 10, '2', 1)") &&
        Exec(db, "insert into ZU_ITEMS (ITEM_CODE, ITM_PRC_CALC, ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC) values "
                 "('B30', 0, '', 0), ('B40', 0, '', 0), ('P1', 1, 'B30', 0.5)") &&
        Exec(db, "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CST_PAYMENT_TERM, VAT_TYPE_CODE) values "
                 "(100, 30, 0), (101, 60, 3), (102, 0, 0)") &&
        Exec(db, "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT, SITE_VAT_CODE) "
                 "values (0, 100, 1, 20, 0), (0, 101, 1, 21, 0), (0, 102, 1, 20, 4)") &&
        Exec(db, "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_BASE_CONT, CTR_PAYMENT_TERMS) values "
                 "(20, 'F', 0, 0), (21, 'F', 0, 45)") &&
        Exec(db, "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                 "PRC_ITEM_DISCOUNT_TYPE) values (20, 1, " + day + " - 60, 0, 'B30', 250, 0), (20, 1, " + day +
                 " - 60, 0, 'B40', 280, 0), (21, 1, " + day + " - 60, 0, 'B40', 275.5, 0), (21, 1, " + day + " - 60, 0, 'B30', 245, 0)") &&
        Exec(db, "with recursive N(I) as (select 1 union all select I + 1 from N where I < " +
                     QByteArray::number(Trucks) +
                     ") insert into ZU_TRUCKS (TRU_ID, TRU_NO, TRU_TYPE, TRU_TYPE_WITH_TRAILER, TRU_OWNER, "
                     "TRU_TRANS_CONT) select I, 'T' || I, 1, 2, 300, 8 from N") &&
        Build_Step_Rows(db, day) &&
        Exec(db, "with recursive N(I) as (select 1 union all select I + 1 from N where I < " +
                     QByteArray::number(Orders) +
                     ") insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CONTRACT, COR_CALC_PLANT, COR_ITEM_PRICE) "
                     "select 1, I, 20 + I % 2, 0, case when I % 2 = 0 then 240.5 else 0 end from N") &&
        Exec(db, "with recursive N(I) as (select 1 union all select I + 1 from N where I < " +
                     QByteArray::number(Tickets) +
                     ") insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_PHIS_PLANT, SHD_STATUS, SHD_DATE, "
                     "SHD_CUST_CODE, SHD_WALKIN_CUST_BR, SHD_SITE, SHD_QNT, SHD_ITEM, SHD_TRUCK_NO, SHD_TRAILER_NO, "
                     "SHD_CONTRACT, SHD_ORDER_PLANT, SHD_ORDER_NO, SHD_INVOICE_NO, SHD_FIXED_PRICE, SHD_ITEM_PRICE, "
                     "SHD_TRANS_COST, SHD_RAW_MAT_COST, SHD_ACTUAL_DIST, SHD_TRANSPORTER, SHD_BATCH_BOOK) "
                     "select 1, I, 1, 1, " +
                     day + " + I / 1000.0, 100 + I % 3, 0, 1, 8 + I % 3, case I % 3 when 0 then 'B30' when 1 "
                     "then 'B40' else 'P1' end, 'T' || (1 + I % " +
                     QByteArray::number(Trucks) +
                     "), case when I % 4 = 0 then 'TR1' else '' end, 0, 1, 1 + I % " + QByteArray::number(Orders) +
                     ", 0, case when I % 50 = 0 then 'T' else 'F' end, 100000, 12000, 34000, 12, 300, 3 from N") &&
        Exec(db, "insert into ZU_SHD_ADDITION (SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_ITEM, SDA_QNT, "
                 "SDA_AMMOUNT) select 1, SHD_NUMBER, 'C', 2, 'ADD', 1, 0 from ZU_SHIP_DOCK union all "
                 "select 1, SHD_NUMBER, 'C', 5, '', 1, 0 from ZU_SHIP_DOCK union all "
                 "select 1, SHD_NUMBER, 'P', 2, '', 2, 0 from ZU_SHIP_DOCK") &&
        Exec(db, "insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT, SDQ_REQ_QNT, SDQ_REAL_QNT, "
                 "SDQ_SILO_CODE) select 1, SHD_NUMBER, 11, 2400, 2390, 1 from ZU_SHIP_DOCK union all "
                 "select 1, SHD_NUMBER, 12, 2.5, 0, 2 from ZU_SHIP_DOCK") &&
        Exec(db, "COMMIT");
    // If a step failed before COMMIT, closing rolls the inserted rows back.
    sqlite3_close(db);
    return ok;
}

// Every ticket belongs to plant 1, so this condition selects the whole day.
const QStringList Conditions{QStringLiteral("and SHD_PLANT= 1")};

// Shared by the warm-up, the recording and the timed loop, so the replayed statements belong to
// the same work that is timed.
void Price_Day()
{
    Calc_Ship_Docs(Conditions, true);
}

void BM_Price_Run(benchmark::State& state)
{
    for (auto _ : state) Price_Day();
}
// Two iterations in five repetitions make ten full runs. BM_Bare_Statements uses the same numbers,
// so both times rest on equally many passes.
BENCHMARK(BM_Price_Run)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->Repetitions(5);

// Filled by main before the benchmarks run; if empty, the replay would have nothing to measure.
std::vector<TStatement> Run_Statements;

// The captured statements straight through sqlite3, each text prepared once, every row and
// column read.
void BM_Bare_Statements(benchmark::State& state)
{
    sqlite3* db = Main_Handle();
    // Keeps the compiled statements by their SQL text across iterations, so a text is prepared in
    // the first pass and reused in the second. A new repetition starts with an empty map.
    std::map<std::string, sqlite3_stmt*> prepared;
    for (auto _ : state) Replay_Statements(db, Run_Statements, prepared);
    // Must happen while the connection is open, and outside the loop so that it is not timed.
    Finalize_Statements(prepared);
    state.counters["statements"] = double(Run_Statements.size());
}
BENCHMARK(BM_Bare_Statements)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    TBench_Session session(argc, argv, Build_Database, QByteArray(), true);
    if (!session.Ok()) return 1;
    // The raw-material prices compare dates: the connection needs the SQL translation file.
    session.Db.reset();
    Put_INI(QStringLiteral("GENERAL"), QStringLiteral("db_Sql_Trn"), QStringLiteral(QV_SOURCE_DIR "/db/sql/sqlite.trn"));
    session.Db = std::make_unique<TQV_DATABASE_OBJECT>();
    // The global is a plain pointer, so it has to be moved to the new object; the session keeps
    // ownership.
    Main_Db_Object = session.Db.get();
    // A fixed time of 45442, 90 days after the tickets, so the result does not depend on the day
    // the benchmark is run.
    TManual_Clock clock(Day + 90);
    // Answers with constants and ignores the six inputs, so no distance lookup enters the times.
    // It is installed before the first Price_Day so that the warm-up, the recording and the timed
    // runs see the same distances.
    Set_Shd_Site_Distance_Hook([](int, int, int, int, int, int& cust, int& carrier, int& actual, int& trip) {
        cust = 18;
        carrier = 19;
        actual = 17;
        trip = 25;
        return -2;
    });

    // The statements of one run, caches warm (the run prices the same day again and again).
    Price_Day();
    {
        // What the steps wrote on one ticket: every amount has come out of its step.
        TDRXQVQuery q;
        // One plant exists, so the number alone finds a single row. The query ends with its block,
        // before recording starts, and stays out of the captured statements.
        q.SQL.SetText(QStringLiteral("select SHD_TRANS_COST, SHD_TRANS_PRICE, SHD_RAW_MAT_COST, SHD_ADDITIONALS_COST, "
                                     "SHD_ADDITIONALS_PRICE, SHD_CUST_DIST from ZU_SHIP_DOCK where SHD_NUMBER = 1"));
        q.Open();
        std::printf("ticket 1: transport cost %lld, charge %lld, raw materials %lld, additions cost %lld, "
                    "price %lld, distance %lld\n",
                    q.Fields(0).AsLargeInt(), q.Fields(1).AsLargeInt(), q.Fields(2).AsLargeInt(),
                    q.Fields(3).AsLargeInt(), q.Fields(4).AsLargeInt(), q.Fields(5).AsLargeInt());
    }
    // Recorded after the warm-up, so statements issued only while caches fill are not replayed.
    Run_Statements = Capture_Statements(Price_Day);
    std::map<std::string, double> times = session.Run();
    // A benchmark that was filtered out reads as 0, and the summary is then left out. Times of 900
    // and 600 ms would print a ratio of 1.50.
    const double run = times["BM_Price_Run"], bare = times["BM_Bare_Statements"];
    if (run > 0 && bare > 0)
        std::printf("price run of %d tickets: %.0f ms (target < 5000); bare statements: %.0f ms; "
                    "ratio run / bare: %.2f (target <= 2)\n",
                    Tickets, run, bare, run / bare);
    Free_Dm_additions();
    return 0;
}
