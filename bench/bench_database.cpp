/*
 * Sets up a throwaway SQLite database for a benchmark and reduces the library's results to one
 * time per benchmark name. A TBench_Session takes the command line, lets a callback write the
 * database file in its temporary folder, then has Open_Bench_Database write the settings beside it
 * and connect; Run measures, and the destructor disconnects. The connected object is owned by the
 * session, while the global Main_Db_Object merely points at it, so the two have to be set and
 * cleared together. The free functions help callbacks fill a database through Exec and check the
 * error log afterwards.
 */
#include "bench/bench_database.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/app_info.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

// The settings form a chain: the INI names db.def, and db.def names the SQLite file. Both are
// written and closed before the database object is constructed. The caller owns the result and
// must clear Main_Db_Object before destroying it.
std::unique_ptr<TQV_DATABASE_OBJECT> Open_Bench_Database(const QTemporaryDir& dir, const QString& db_file,
                                                         const QByteArray& general_lines)
{
    Set_Application_Exe_Name(dir.filePath(QStringLiteral("QV_WOLK")));
    QFile def(dir.filePath(QStringLiteral("db.def")));
    def.open(QIODevice::WriteOnly);
    def.write("Provider=SQLite\nData Source=" + db_file.toUtf8() + "\n");
    def.close();
    QFile ini(dir.filePath(QStringLiteral("QV_WOLK.INI")));
    ini.open(QIODevice::WriteOnly);
    // general_lines follows db_def directly, so it falls in the GENERAL section; its entries need
    // their own line ends.
    ini.write("[GENERAL]\ndb_def=" + dir.filePath(QStringLiteral("db.def")).toUtf8() + "\n" + general_lines);
    ini.close();
    Reset_Ini_Cache();
    Set_Command_Line_Params({dir.filePath(QStringLiteral("QV_WOLK.INI"))});
    Init_Ini_File_Name();
    auto db = std::make_unique<TQV_DATABASE_OBJECT>();
    Main_Db_Object = db.get();
    if (!db->Connected()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(db_file));
        // The object is destroyed on return, so the global pointer is cleared first and does not
        // dangle.
        Main_Db_Object = nullptr;
        return nullptr;
    }
    return db;
}

QStringList Unexpected_Error_Lines(const QTemporaryDir& dir, const QString& expected)
{
    QFile log(dir.filePath(QStringLiteral("DRX_ERR.LOG")));
    // A log that is absent or cannot be opened counts as no errors.
    if (!log.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        // Splitting leaves an empty piece after the final line end, which is skipped. The test for
        // an empty expected is needed because contains is true for an empty string, and every line
        // would be dropped.
        if (text.isEmpty() || (!expected.isEmpty() && text.contains(expected))) continue;
        // Printing stops after five lines, but the returned list holds all that were found.
        if (lines.size() < 5) std::fprintf(stderr, "%s\n", qPrintable(text));
        lines << text;
    }
    return lines;
}

// The inserts run in order and stop at the first failure. No transaction is opened here, so
// earlier rows stay unless the caller rolls back.
bool Seed_Priced_Ticket_Rows(sqlite3* db, double from)
{
    const QByteArray day = QByteArray::number(from, 'f', 1);
    // A tax-code line: ITEMS_TAX_TABLE, RATE .. RATE3, TAX_DESC .. TAX_DESC3, the six flags.
    const auto tax_line = [](int line, const char* rate, const char* desc) {
        // The widths must match the ZUKNFLDDEF rows below: 4 + 7 + 3 * 7 + 10 + 30 = 72
        // characters, so the flags fill positions 73 to 78. They are minimum widths: a desc longer
        // than 10 would shift what follows.
        return "(2, " + QByteArray::number(line) + ", '" + desc + "', printf('%-4d%-7s%-7d%-7d%-7d%-10s%-30sFFFFFF', 0, '" +
               rate + "', 0, 0, 0, '" + desc + "', ''))";
    };
    return Exec(db, "insert into ZU_BR_PL (B_P_NUM, B_P_IS_COMPANY, B_P_COMPANY_CODE, B_P_ZONE) values "
                    "(100, 'T', 100, 0), (1, 'F', 100, 1)") &&
           Exec(db, "insert into ZU_ITEMS (ITEM_CODE, ITM_TAX_CODE, ITM_WEIGH_ON_ENTRY, ITM_WEIGH_ON_EXIT, ITM_PRC_CALC, "
                    "ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC, ITM_TRNS_GRP_T, ITM_TRNS_GRP_C) values "
                    "('B30', 0, 'F', 'F', 0, '', 0, 0, 0)") &&
           Exec(db, "insert into ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, CUSTOMER, CUSTOMERS_STATUS, INTERNAL_EXTERNAL, "
                    "CST_PAYMENT_TERM, DEBIT_SHIPING_DOCUMENTS) values (100, 'T', 0, 'F', 30, 0)") &&
           Exec(db, "insert into ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_CONTRACT, SITE_VAT_CODE) "
                    "values (0, 100, 1, 20, 1)") &&
           Exec(db, "insert into ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_AUTO_INDEX, CTR_TRANS_CONT, "
                    "CTR_BASE_CONT, CTR_INDEX_TYPE, CTR_INDEX_PERCENT, CTR_PAYMENT_TERMS) values "
                    "(20, 0, 100, 'F', 1, 0, 0, 0, 0)") &&
           Exec(db, "insert into ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE, "
                    "PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, "
                    "PRC_INDEX_PERCENT) values (20, 1, " + day + ", 0, 'B30', 250, 0, 0, 0, 0, 0, 0)") &&
           Exec(db, "insert into ZU_TRANS_CONT (TRC_NUMBER, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT, "
                    "TRC_DIST_1, TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) values (1, 1, 0, 0, 10, 20, 30, 0)") &&
           Exec(db, "insert into ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, "
                    "TRCL_TRUCK_TYPE, TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, "
                    "TRCL_BASE_COST_F, TRCL_RNG1_COST_D, TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, "
                    "TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, TRCL_RNG3_COST_D, TRCL_RNG3_COST_U, TRCL_RNG3_COST_F, "
                    "TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST) values (1, 1, " + day +
                    ", 0, 0, 0, 0, -1, 10, 0.1, 0, 12, 0.15, 0, 15, 0.2, 0, 18, 0.25, 0, 0, 0, 0)") &&
           Exec(db, "insert into ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, "
                    "SID_PLANT_NUM, SID_DIST_CUST, SID_DIST_CARRIER, SID_ACTUAL_DIST, SID_TRIP_TIME, "
                    "SID_TRIP_TIME_FROM_DEST) values (0, 100, 1, 1, 1, 25, 25, 25, 0, 0)") &&
           Exec(db, "insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (2, 'TRAN TABLE', 2)") &&
           Exec(db, "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) values "
                    "(2, 1, 'ITEMS_TAX_TABLE', 1, 1, 4), (2, 2, 'RATE', 1, 5, 7), (2, 3, 'RATE1', 1, 12, 7), "
                    "(2, 4, 'RATE2', 1, 19, 7), (2, 5, 'RATE3', 1, 26, 7), (2, 6, 'TAX_DESC', 4, 33, 10), "
                    "(2, 7, 'TAX_DESC1', 4, 43, 10), (2, 8, 'TAX_DESC2', 4, 53, 10), (2, 9, 'TAX_DESC3', 4, 63, 10), "
                    "(2, 10, 'TAX1_OVER_TAX', 8, 73, 1), (2, 11, 'TAX2_OVER_TAX', 8, 74, 1), "
                    "(2, 12, 'TAX2_OVER_TAX1', 8, 75, 1), (2, 13, 'TAX3_OVER_TAX', 8, 76, 1), "
                    "(2, 14, 'TAX3_OVER_TAX1', 8, 77, 1), (2, 15, 'TAX3_OVER_TAX2', 8, 78, 1)") &&
           Exec(db, "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values " + tax_line(0, "0", "NONE") +
                        ", " + tax_line(1, "170000", "VAT"));
}

// The text may hold several statements, as the schema does. They run in order up to the first
// error, and those already run are not undone by this function.
bool Exec(sqlite3* db, const QByteArray& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) == SQLITE_OK) return true;
    std::fprintf(stderr, "%s\n", err ? err : "sqlite error");
    // SQLite allocates the message, so its own free function releases it; null is accepted.
    sqlite3_free(err);
    return false;
}

sqlite3* Open_Schema_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "embedded schema not found\n");
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) == SQLITE_OK && Exec(db, schema.readAll())) return db;
    std::fprintf(stderr, "cannot open %s\n", file.toUtf8().constData());
    // This also covers a failed open, where SQLite may still have handed out a handle; closing
    // null does nothing.
    sqlite3_close(db);
    return nullptr;
}

bool TRatio_Reporter::ReportContext(const Context& context)
{
    // Run passes its own reporter to the library, so the console options are put in here, before
    // the base class prints its heading.
    output_options_ = Bench_Console_Options();
    return ConsoleReporter::ReportContext(context);
}

// Times are keyed by the bare function name, without suffixes such as the iteration count, so
// variants of one function share an entry. Repetitions of 10, 11 and 15 leave 15 until the median
// row replaces it with 11; after that, single runs of that name are ignored. The values are in the
// benchmark's own time unit, so both sides of a ratio need the same one.
void TRatio_Reporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& r : runs) {
        const std::string& name = r.run_name.function_name;
        if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
            times[name] = r.GetAdjustedRealTime();
            medians.insert(name);
        } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred && !medians.count(name)) {
            times[name] = r.GetAdjustedRealTime();
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

void Initialize_Interleaved(int& argc, char** argv)
{
    // A flag given on the command line comes later and wins.
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    // The library removes the flags it recognises, here from a copy, so the caller's argc and argv
    // stay unchanged.
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + (argc > 0 ? 1 : 0), interleaved);
    // Counted before the closing null is added, which is not an argument.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
}

TBench_Session::TBench_Session(int& argc, char** argv, const std::function<bool(const QString&)>& build,
                               const QByteArray& general_lines, bool interleaved)
    : app_(argc, argv)
{
    if (interleaved) Initialize_Interleaved(argc, argv);
    else benchmark::Initialize(&argc, argv);
    const QString db_file = dir_.filePath(QStringLiteral("vorn.db"));
    if (!build(db_file)) {
        std::fprintf(stderr, "cannot build %s\n", qPrintable(db_file));
        // Db stays null, which is how Ok reports the failure.
        return;
    }
    Db = Open_Bench_Database(dir_, db_file, general_lines);
}

// Members are destroyed in reverse order of declaration, and Db is declared first, so without the
// explicit reset it would outlive the folder and the application.
TBench_Session::~TBench_Session()
{
    Main_Db_Object = nullptr;
    // The database closes before its folder and the application go.
    Db.reset();
}

// A benchmark that did not run, for instance one filtered out, has no entry in the map, so callers
// should test for a time above zero before dividing.
std::map<std::string, double> TBench_Session::Run()
{
    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.times;
}
