// Item prices through contract pools on the embedded database: 900 prices over 50 contracts,
// each contract with a three-deep base chain (a percentage line off a middle contract, whose
// amount line is off a root contract with the price). One pool kept for all the prices against
// a new pool per price; main ends with both rates and their ratio.

#include "bench/bench_database.h"

#include "foundation/util/date_time.h"
#include "pricing/price/item_price.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

// Fills a new SQLite file with linked contracts, then times the same pass of
// Calc_Item_Price_For_Ticket calls under two pool lifetimes. Both benchmarks go through Price_All
// and differ in the callback that hands it a pool, so the gap between their times comes from how
// long a pool lives. main builds and closes the file before opening it as the bench database, and
// turns the two times into prices per second. The first price that fails ends its benchmark with
// an error.
constexpr int Contracts = 50;
constexpr int Middles = 5;      // contracts 101..105
constexpr int Roots = 2;        // contracts 201..202
constexpr int Items = 18;       // per contract: 900 prices
constexpr int Prices = Contracts * Items;
constexpr int Plant = 1;

const TDateTime Version_Day = Encode_Date(2024, 1, 1);
// Prices are asked for 60 days after the date of the price lines, so version 1 is already in the
// list on that day.
const TDateTime Price_Day = Encode_Date(2024, 3, 1);

// Pads to two digits: 7 gives I07, 18 gives I18. The rows and the price calls both take their
// codes from here, so they match.
QString Item(int i)
{
    return QStringLiteral("I%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Returns false if the file cannot be opened or a statement fails. The rows go in under one
// transaction, which spares a commit for each insert.
bool Build_Database(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) return false;
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    bool ok = schema.open(QIODevice::ReadOnly) && Exec(db, schema.readAll()) && Exec(db, "BEGIN");

    // Both lambdas test and set the shared ok, so after one failed statement the later inserts are
    // skipped and the failure reaches the return value.
    auto contract = [&](int number, int base) {
        ok = ok && Exec(db, QStringLiteral("insert into ZU_CONTRACTS (CTR_NUMBER, CTR_AUTO_INDEX, CTR_TRANS_CONT, "
                                           "CTR_BASE_CONT, CTR_PAYMENT_TERMS) values (%1, 'F', 0, %2, 30)")
                                .arg(number).arg(base).toUtf8());
    };
    auto line = [&](int number, int item, double price, int type, double discount) {
        ok = ok && Exec(db, QStringLiteral("insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, "
                                           "PRC_ITEM, PRC_ITEM_PRICE, PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, "
                                           "PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, PRC_INDEX_PERCENT) values "
                                           "(%1, 1, %2, 0, '%3', %4, %5, %6, 0, 0, 0, 0)")
                                .arg(number).arg(Version_Day, 0, 'f', 6).arg(Item(item)).arg(price).arg(type)
                                .arg(discount).toUtf8());
    };
    // Only root lines carry a price: item 1 of contract 201 gets 100 + 1 + 1 = 102. Base 0 ends
    // the chain.
    for (int r = 1; r <= Roots; ++r) {
        contract(200 + r, 0);
        for (int i = 1; i <= Items; ++i) line(200 + r, i, 100 + i + r, 0, 0);
    }
    for (int m = 1; m <= Middles; ++m) {
        contract(100 + m, 200 + 1 + m % Roots);
        for (int i = 1; i <= Items; ++i) line(100 + m, i, 0, 2, 1.5);
    }
    // The remainder spreads the contracts evenly, ten to a middle one. Contract 1 goes to 102 and
    // from there to 201; contract 5 goes to 101 and then 202.
    for (int c = 1; c <= Contracts; ++c) {
        contract(c, 100 + 1 + c % Middles);
        for (int i = 1; i <= Items; ++i) line(c, i, 0, 1, 5);
    }
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// The 900 prices, contract after contract; a pool from make_pool for each price or one for all.
template <typename TMake_Pool>
bool Price_All(TMake_Pool&& pool_for_price, double& sum)
{
    for (int c = 1; c <= Contracts; ++c)
        for (int i = 1; i <= Items; ++i) {
            // Asked for once before each price; the reference has to stay valid until the call
            // below has returned.
            Contract_array& pool = pool_for_price();
            int contract = c;
            double price = 0, base = 0;
            int term = 0;
            const int r = Calc_Item_Price_For_Ticket(0, 0, 0, contract, Plant, Item(i), Price_Day, pool, 8, price,
                                                     base, term, true, true, nullptr);
            // A result above 10 counts as no price and stops the pass, so a broken chain cannot
            // pass for a fast one.
            if (r > 10) return false;
            sum += price;
        }
    return true;
}

void BM_Cached_Pool(benchmark::State& state)
{
    // Declared outside the loop, so what the first pass leaves in the pool serves the other four;
    // the cost of filling it is part of the measured time.
    Contract_array pool;
    for (auto _ : state) {
        double sum = 0;
        if (!Price_All([&]() -> Contract_array& { return pool; }, sum)) {
            state.SkipWithError("an item without a price");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Prices);
}
BENCHMARK(BM_Cached_Pool)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Cold_Pool(benchmark::State& state)
{
    for (auto _ : state) {
        double sum = 0;
        // Owned out here because the callback returns a reference: a pool local to the callback
        // would be gone before the price call used it.
        std::unique_ptr<Contract_array> pool;
        if (!Price_All(
                [&]() -> Contract_array& {
                    // Replacing the pointer also destroys the previous pool, so the time covers
                    // both building and freeing a pool for each price.
                    pool = std::make_unique<Contract_array>();
                    return *pool;
                },
                sum)) {
            state.SkipWithError("an item without a price");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Prices);
}
BENCHMARK(BM_Cold_Pool)->Unit(benchmark::kMillisecond)->Iterations(2);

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

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto cached = reporter.times.find("BM_Cached_Pool"), cold = reporter.times.find("BM_Cold_Pool");
    // Prints only when both times exist and are above zero, as both are divisors. Times are in
    // milliseconds: 900 prices in 90 ms would give 10000/s. The ratio of the rates is the inverse
    // of the ratio of the times, hence cold over cached.
    if (cached != reporter.times.end() && cold != reporter.times.end() && cached->second > 0 && cold->second > 0)
        std::printf("Item prices: cached pool %.0f/s, new pool per price %.0f/s, ratio cached / cold: %.1f\n",
                    Prices * 1000.0 / cached->second, Prices * 1000.0 / cold->second, cold->second / cached->second);
    // Releases the database while its folder still exists; dir was declared earlier and removes
    // the folder when main ends.
    db.reset();
    Main_Db_Object = nullptr;
    return 0;
}
