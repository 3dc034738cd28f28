// The contract price command (402) of the demo order export over 1,000 orders of customer 100 at
// site 1, computed row by row as the calculated field does, against 1,000 bare item-price calls
// with the same arguments on one pool. main prints the ratio of the two times.

#include "bench/bench_database.h"
#include "dictionary/engine/screen_engine.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "pricing/price/item_price.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Measures what the screen engine's price command adds on top of the item-price call it is
// compared with. main opens the orders once and shares the query and the engine with both
// benchmarks through World, which must be set before they run. The command side walks the query
// and passes it to the engine row by row, while the bare side copies the arguments out first and
// times the calls alone. Both must reach the same total, so the ratio compares equal work.
constexpr int Rows = 1000;
constexpr int Order_Table = 1102;
// The bare benchmark reads the same six columns by name; a change to this list has to be made
// there too, or the two sides price different things.
const QString Price_List = QStringLiteral("COR_ITEM,COR_PLANT,[0],COR_CUST_CODE,COR_WALKIN_BRANCH,COR_SITE,COR_REQ_DATE,");

// The schema, the demo rows and 999 more orders like order 1/1003 (numbers 2001 on).
bool Build_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    QFile demo(QStringLiteral(QV_SOURCE_DIR "/demo/demo_data.sql"));
    if (!schema.open(QIODevice::ReadOnly) || !demo.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // The recursion yields 1 to 999, so the new orders are numbered 2001 to 2999, and I % 30 moves
    // their dates 0 to 29 days past that of order 1003. The join gives one set of rows per order
    // numbered 1003, so a second such order would double them; main's row count check catches
    // that.
    const bool ok =
        Exec(db, schema.readAll()) && Exec(db, demo.readAll())
        && Exec(db, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < "
                        + QByteArray::number(Rows - 1)
                        + ") INSERT INTO ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CREATE_DATE, COR_REQ_DATE, "
                          "COR_REQ_PLANT, COR_WALKIN_BRANCH, COR_CUST_CODE, COR_SITE, COR_DESTINATION, COR_ITEM, "
                          "COR_PROD_ITEM, COR_QNT, COR_ACTIVE) SELECT 1, 2000 + I, COR_CREATE_DATE, "
                          "COR_REQ_DATE + I % 30, 2, 0, 100, 1, 1, '30MPA', '30MPA', 10, 'T' FROM N, ZU_ORDERS "
                          "WHERE COR_NUMBER = 1003");
    sqlite3_close(db);
    return ok;
}

// Benchmark functions receive only their state, so what they share is reached through World. The
// optional lets main create the engine in a step of its own.
struct TBench_World {
    std::optional<TFrmManagScreen> engine;
    TDRXQVQuery orders;
};
TBench_World* World = nullptr;

// The lower limit takes in order 1003 itself along with its 999 copies.
void Open_Orders(TDRXQVQuery& q)
{
    q.SQL.SetText(QStringLiteral("select * from ZU_ORDERS where COR_PLANT = 1 and COR_NUMBER >= 1003 order by COR_NUMBER"));
    q.Open();
}

void BM_Price_Command_Rows(benchmark::State& state)
{
    TFrmManagScreen& engine = *World->engine;
    TDRXQVQuery& q = World->orders;
    for (auto _ : state) {
        double sum = 0;
        // First rewinds the result already open, so each iteration walks the same rows without
        // opening the query again. Stepping through the rows is part of the measured time.
        for (q.First(); !q.Eof(); q.Next()) sum += engine.Price_Command(402, Price_List, Order_Table, q);
        // Each row must cost 320, so the total is 320000. Whole numbers of this size add up
        // exactly in a double, which makes the plain comparison valid.
        if (sum != 320.0 * Rows) {
            state.SkipWithError("a row without its contract price");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Price_Command_Rows)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Bare_Item_Price(benchmark::State& state)
{
    struct TArgs {
        QString item;
        int plant, customer, walkin, site;
        TDateTime date;
    };
    std::vector<TArgs> args;
    TDRXQVQuery& q = World->orders;
    // Runs before the timed loop, so field lookups and conversions count on the command side only.
    for (q.First(); !q.Eof(); q.Next())
        args.push_back({q.FieldByName(QStringLiteral("COR_ITEM")).AsString(),
                        q.FieldByName(QStringLiteral("COR_PLANT")).AsInteger(),
                        q.FieldByName(QStringLiteral("COR_CUST_CODE")).AsInteger(),
                        q.FieldByName(QStringLiteral("COR_WALKIN_BRANCH")).AsInteger(),
                        q.FieldByName(QStringLiteral("COR_SITE")).AsInteger(),
                        q.FieldByName(QStringLiteral("COR_REQ_DATE")).AsDateTime()});
    // Borrowed from the engine, not owned; main has checked that it is not null.
    Contract_array& pool = *World->engine->Gen_contracts;
    for (auto _ : state) {
        double sum = 0;
        for (const TArgs& a : args) {
            // Contract, price, base and term start from zero for each row, so no result carries
            // over from the row before.
            int contract = 0;
            double price = 0, base = 0;
            int term = 0;
            // A result above 10 adds nothing, which leaves the sum at least one price short and
            // makes the check after the loop report it.
            if (Calc_Item_Price_For_Ticket(a.walkin, a.customer, a.site, contract, a.plant, a.item, a.date, pool, 1.0,
                                           price, base, term, true, true, nullptr)
                <= 10)
                sum += price;
        }
        if (sum != 320.0 * Rows) {
            state.SkipWithError("a row without its contract price");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Bare_Item_Price)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    {
        // The inner block ends the life of the query and the engine before the database is
        // released below.
        TBench_World world;
        world.engine.emplace();
        Open_Orders(world.orders);
        // Stops before any timing if the demo data does not give exactly 1000 orders, since the
        // expected totals depend on that count, or if the engine has no contract pool.
        if (world.orders.RecordCount() != Rows || !world.engine->Gen_contracts) return 1;
        World = &world;

        TRatio_Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        // Cleared before world goes out of scope, so the global does not keep the address of a
        // destroyed object.
        World = nullptr;
        const auto command = reporter.times.find("BM_Price_Command_Rows");
        const auto bare = reporter.times.find("BM_Bare_Item_Price");
        // Only the bare time is a divisor, so only it is tested against zero. The target is just
        // printed: a ratio above 1.5 still ends with exit code 0.
        if (command != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
            std::printf("ratio price command 402 rows / bare Calc_Item_Price_For_Ticket: %.2f (target <= 1.5)\n",
                        command->second / bare->second);
    }
    db.reset();
    Main_Db_Object = nullptr;
    return 0;
}
