// The daily balance recalculation over all customers on the embedded database: 5,000
// customers with 50,000 invoices and 50,000 receipts (cheque lines on most receipts, liens on
// every other customer). The database file lies beside the program (in the build folder, on
// disk: a commit there costs a real fsync). main ends with the wall time of the slower run and
// its ratio of wall time to CPU time, which shows the time spent waiting for the disk.

#include "bench/console_options.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/money/customer_balance.h"
#include "foundation/util/app_info.h"
#include "foundation/util/date_time.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/vfs.h>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Ten invoices and ten receipts fall on each customer.
constexpr int Customers = 5000;
constexpr int Invoices = 50000;
constexpr int Receipts = 50000;
constexpr int Branches = 10;  // the last one does not deal with customers

// Folder of the INI, the database definition and the database. main sets it before the first
// Write_Ini.
QString Temp_Dir;

// Runs one or more statements and prints the error if one fails. The message is allocated by
// SQLite and has to be released with sqlite3_free.
bool Exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
    sqlite3_free(err);
    return false;
}

// Creates the schema and fills it in one transaction, as a commit for each row would make the
// set-up very slow. ok carries the first failure through to the end: later statements are then
// skipped, but the statements and the connection are still released.
bool Build_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) return false;
    bool ok = Exec(db, schema.readAll().constData()) && Exec(db, "BEGIN");

    // Fixed days, so each run of the program builds the same data.
    const double today = Encode_Date(2024, 3, 5);
    const double opening = Encode_Date(2023, 1, 1);
    sqlite3_stmt* st = nullptr;
    // Replaces the statement in st; finalizing the null of the first call does nothing. After a
    // failure st stays null and false is returned, so the loop that follows is skipped.
    auto prepare = [&](const char* sql) {
        sqlite3_finalize(st);
        st = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
        return ok;
    };
    // Runs st once with the current bindings and resets it for the next row. Once ok is false
    // nothing more is executed.
    auto step = [&] {
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    };

    if (prepare("insert into ZU_BR_PL (B_P_NUM, B_P_AUTHORIZED_DEALED) values (?, ?)"))
        for (int b = 1; b <= Branches; ++b) {
            sqlite3_bind_int(st, 1, b);
            sqlite3_bind_int(st, 2, b < Branches ? 1 : 0);
            step();
        }
    if (prepare("insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, OPENING_BALANCE_DATE, DEBIT_OPENING_BALANCE,"
                " DEBIT_INVOICE_RECEIPT, DEBIT_DELAYED_CHEQUE, MAXIMUM_CREDIT, CST_XMT_STATUS)"
                " values (?, 'Customer', ?, ?, 0, 0, 20000, 1)"))
        for (int c = 1; c <= Customers; ++c) {
            sqlite3_bind_int(st, 1, c);
            sqlite3_bind_double(st, 2, opening + c % 30);
            sqlite3_bind_double(st, 3, (c % 97) * 10.5);
            step();
        }
    if (prepare("insert into ZU_INVOICES (INV_TYPE, INV_BRANCH_NO, INVOICE_NO, INV_ACCOUNT_NO, INV_WALKIN_BRANCH,"
                " INVOICE_DATE, INVOICE_DUE_DATE, INVOICE_TOTAL, INV_TOTAL_PAID, INV_STATUS)"
                " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
        for (int i = 0; i < Invoices; ++i) {
            // 7 and 430 have no common factor, so the invoices reach all 430 days from opening to
            // today, the last one being 2024-03-05.
            const double date = opening + (i * 7) % 430;
            sqlite3_bind_int(st, 1, i % 10 == 0 ? 21 : 1);
            // The branch repeats every 10 and the customer every 5,000, so all invoices of a
            // customer lie in one branch, and customers 10, 20, 30 and so on have theirs in the
            // last one. i = 7 gives type 1, branch 8, invoice 8, customer 8, dated 2023-02-19, a
            // total of 122.19 with 50 paid and status 10.
            sqlite3_bind_int(st, 2, 1 + i % Branches);
            sqlite3_bind_int(st, 3, i + 1);
            sqlite3_bind_int(st, 4, 1 + i % Customers);
            sqlite3_bind_int(st, 5, i % 25 == 0 ? 3 : 0);
            sqlite3_bind_double(st, 6, date);
            sqlite3_bind_double(st, 7, date + 60);
            sqlite3_bind_double(st, 8, 100 + (i % 500) * 3.17);
            sqlite3_bind_double(st, 9, (i % 3) * 50.0);
            sqlite3_bind_int(st, 10, i % 4 == 0 ? 20 : 10);
            step();
        }
    // A second statement beside st, because the loop below writes a receipt and its line in turn.
    sqlite3_stmt* line = nullptr;
    ok = ok && sqlite3_prepare_v2(db,
                                  "insert into ZU_RCT_LINE_CASHTRN (RCTL_BRANCH_NO, RCTL_NO, RCTL_LINE, RCTL_TYPE,"
                                  " RCTL_AMOUNT, RCTL_STATUS, RCTL_DUE_DATE, RCTL_NO_CONNECTION)"
                                  " values (?, ?, 1, 1, ?, 0, ?, ?)",
                                  -1, &line, nullptr) == SQLITE_OK;
    if (prepare("insert into ZU_RECEIPTS (RCT_TYPE, RCT_BRANCH_NO, RCT_NO, RCT_ACCOUNT_NO, RCT_WALKIN_BRANCH,"
                " RCT_DATE, RCT_AMOUNT) values (?, ?, ?, ?, 0, ?, ?)"))
        for (int r = 0; r < Receipts; ++r) {
            // Every fifth receipt is of type 2 and gets no line, which leaves 40,000 lines for the
            // 50,000 receipts.
            const int type = r % 5 == 0 ? 2 : 1;
            const int branch = 1 + r % Branches;
            sqlite3_bind_int(st, 1, type);
            sqlite3_bind_int(st, 2, branch);
            sqlite3_bind_int(st, 3, r + 1);
            sqlite3_bind_int(st, 4, 1 + r % Customers);
            sqlite3_bind_double(st, 5, opening + (r * 11) % 430);
            sqlite3_bind_double(st, 6, 80 + (r % 300) * 2.5);
            step();
            if (type == 1 && ok) {
                sqlite3_bind_int(line, 1, branch);
                sqlite3_bind_int(line, 2, r + 1);
                // The same formula as the receipt's amount: the single line covers the whole
                // receipt.
                sqlite3_bind_double(line, 3, 80 + (r % 300) * 2.5);
                // Due dates on both sides of today, from 19 days before to 39 days after; r % 60
                // is never 0 here, as those receipts are of type 2.
                sqlite3_bind_double(line, 4, today - 20 + r % 60);
                sqlite3_bind_int(line, 5, r % 2);
                ok = sqlite3_step(line) == SQLITE_DONE;
                sqlite3_reset(line);
            }
        }
    // Both statements must be finalized before sqlite3_close, which refuses to close a connection
    // that still has some. A null statement is accepted.
    sqlite3_finalize(line);
    if (prepare("insert into ZU_LIENS (LN_ID, LN_CUST_CODE, LN_CALC_AMOUNT, LN_ACTIVE, LN_ACTIVE_DATE)"
                " values (?, ?, ?, ?, ?)"))
        for (int c = 2, id = 1; c <= Customers; c += 2)
            for (int k = 0; k < 2; ++k, ++id) {
                sqlite3_bind_int(st, 1, id);
                sqlite3_bind_int(st, 2, c);
                sqlite3_bind_double(st, 3, 5000 + k * 2500);
                sqlite3_bind_text(st, 4, k ? "F" : "T", 1, SQLITE_STATIC);
                sqlite3_bind_double(st, 5, today + 30 - k * 60);
                step();
            }
    sqlite3_finalize(st);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// Rewrites the whole INI and makes the program read it anew. The text in general lands in the
// [GENERAL] section, so it must consist of complete lines. The cache is reset after the file is
// closed, as values read earlier would otherwise stay in force.
void Write_Ini(const QByteArray& general)
{
    QFile ini(Temp_Dir + QStringLiteral("/QV_WOLK.INI"));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write("[GENERAL]\ndb_def=" + Temp_Dir.toUtf8() + "/db.def\ndb_Sql_Trn=" QV_SOURCE_DIR "/db/sql/sqlite.trn\n" +
              general);
    ini.close();
    Reset_Ini_Cache();
    Set_Command_Line_Params({Temp_Dir + QStringLiteral("/QV_WOLK.INI")});
    Init_Ini_File_Name();
}

// Argument: liens off (0) or on (1).
void BM_Daily_Recalculation(benchmark::State& state)
{
    // Done before the timed loop, so switching the liens is not measured.
    Write_Ini(state.range(0) ? "LIEN_ACTIVE=T\n" : "");
    for (auto _ : state) ReCalc_Inv_Rct_Debit(0);
    state.SetItemsProcessed(state.iterations() * Customers);
    // The flags divide the time by customers times iterations, giving seconds per customer: 1 s
    // per iteration shows as 200 microseconds.
    state.counters["per_customer"] =
        benchmark::Counter(static_cast<double>(Customers), benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
// Wall time, since waiting for the disk does not appear in CPU time. The argument's name puts
// "liens:0" or "liens:1" into the benchmark's name, which main looks for.
BENCHMARK(BM_Daily_Recalculation)->ArgName("liens")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps the wall and CPU time of one run of each benchmark.
class TPer_Customer_Reporter : public benchmark::ConsoleReporter {
public:
    struct TTimes {
        double wall = 0, cpu = 0;
    };
    std::map<std::string, TTimes> seconds;
    bool ReportContext(const Context& context) override
    {
        // Set before the base class prints its header, so that the options apply from the first
        // line.
        output_options_ = Bench_Console_Options();
        return ConsoleReporter::ReportContext(context);
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                const double n = static_cast<double>(r.iterations);
                seconds[r.benchmark_name()] = {r.real_accumulated_time / n, r.cpu_accumulated_time / n};
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Tells whether the path is on a file system held in memory. If statfs fails the answer is false
// and no warning appears.
bool On_Tmpfs(const QString& path)
{
    struct statfs fs {};
    return statfs(path.toUtf8().constData(), &fs) == 0 && fs.f_type == 0x01021994;  // TMPFS_MAGIC
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/balance_bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot create a folder beside %s\n", qPrintable(QCoreApplication::applicationFilePath()));
        return 1;
    }
    Temp_Dir = dir.path();
    if (On_Tmpfs(Temp_Dir)) std::fprintf(stderr, "warning: %s is on tmpfs, commits cost no disk time\n", qPrintable(Temp_Dir));
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) {
        std::fprintf(stderr, "cannot build %s\n", qPrintable(db_file));
        return 1;
    }
    Set_Application_Exe_Name(dir.filePath(QStringLiteral("QV_WOLK")));
    // The INI refers to this file by name, so it is written and closed before the database object
    // is created.
    QFile def(dir.filePath(QStringLiteral("db.def")));
    def.open(QIODevice::WriteOnly);
    def.write("Provider=SQLite\nData Source=" + db_file.toUtf8() + "\n");
    def.close();
    Write_Ini("");
    auto db = std::make_unique<TQV_DATABASE_OBJECT>();
    Main_Db_Object = db.get();
    if (!db->Connected()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(db_file));
        return 1;
    }

    TPer_Customer_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::string slowest;
    // Starts at zero, so the first run with a positive wall time is taken and a slower one
    // replaces it.
    TPer_Customer_Reporter::TTimes worst;
    for (const auto& [name, t] : reporter.seconds) {
        // Seconds per iteration over all customers, turned into microseconds for one: 0.5 s gives
        // 100 us.
        std::printf("%s: %.1f us per customer (%.3f s wall, %.3f s cpu for %d customers)\n", name.c_str(),
                    t.wall / Customers * 1e6, t.wall, t.cpu, Customers);
        if (t.wall > worst.wall) {
            worst = t;
            slowest = name.find("liens:1") != std::string::npos ? "liens on" : "liens off";
        }
    }
    // Without any recorded run, for instance when a filter matches nothing, there is no summary
    // line.
    if (!slowest.empty())
        std::printf("balances: %d customers in %.2f s wall (%s, target < 1 s), ratio wall / cpu: %.2f (target <= 1.5)\n",
                    Customers, worst.wall, slowest.c_str(), worst.cpu > 0 ? worst.wall / worst.cpu : 0.0);
    // db is destroyed when main returns; the global is cleared first so it does not point to a
    // destroyed object.
    Main_Db_Object = nullptr;
    return 0;
}
