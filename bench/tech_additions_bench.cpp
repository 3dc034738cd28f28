// The technical-additions cost as a table screen computes it: 1,000 rows of a table definition
// whose field of type 401 costs each row's item (20 items, each a mix of 8 of 200 materials)
// at plant 1 on the row's date, read row by row, against 1,000 bare Calc_Tech_Additions_Cost
// calls with the same arguments. Plant 1's book comes from the server's own look-up, and its
// period carries a technical addition that applies (book 21 adds 5 % to group 1) beside one
// whose window misses the costing quantity. Embedded database in a file on disk. main ends with
// one line: the rows per second and the ratio rows / bare (target at most 1.2).

#include "bench/bench_database.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/runtime/table_query.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/util/clock.h"
#include "pricing/price/unit_prices.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Rows = 1000;
constexpr int Items = 20;
constexpr int Materials = 200;
constexpr int Per_Mix = 8;
constexpr int Table_Id = 61;
constexpr int Book = 7;
constexpr int Tech_Book = 21;
const TDateTime Period_Start = 45323;  // 2024-02-01
const TDateTime Day = 45352;           // 2024-03-01
const QString Cost_Field = QStringLiteral("Calc_400_MIX_COST_X_401_X__X_");

// Fixed notation with six decimals, never an exponent, so a date goes into the SQL text as a plain
// number: 45323 becomes 45323.000000.
QByteArray Num(double v)
{
    return QByteArray::number(v, 'f', 6);
}

// Pads to two digits: 1 gives T01, 20 gives T20. Build_Rows forms the same codes in SQL, so a
// change of width has to be made in both places.
QByteArray Item_Code(int i)
{
    return "T" + QByteArray::number(i).rightJustified(2, '0');
}

// Units (301: kg, m3), raw-material groups (3401) and the technical-addition types (3205: type
// 1 names book 21), packed as their kinds lay them out.
bool Build_Code_Tables(sqlite3* db)
{
    // Each DATA string is one fixed-width record, and ZUDATA_FROM with ZUDATA_SIZE says where a
    // field sits, counting from 1. The fields of kind 301 start at 1, 7, 13, 19, 23, 27 and 31,
    // which the printf widths 6, 6, 6, 4, 4, 4 and a last single letter reproduce; the 1000 of m3
    // thus begins at position 7. A changed width has to move all the starts behind it.
    return Exec(db, "insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (301, 'TRAN TABLE', 301), "
                    "(3401, 'TRAN TABLE', 3401), (3205, 'TRAN TABLE', 3205)") &&
           Exec(db, "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) "
                    "values (301, 1, 'ABBR', 4, 1, 6), (301, 2, 'RATIO_MUL', 1, 7, 6), (301, 3, 'RATIO_DIV', 1, 13, 6), "
                    "(301, 4, 'DISPLAY_WEIGH_UNIT', 1, 19, 4), (301, 5, 'DENSITY_VOLUME_UNIT', 1, 23, 4), "
                    "(301, 6, 'DENSITY_WEIGH_UNIT', 1, 27, 4), (301, 7, 'IS_VOLUME_UNIT', 8, 31, 1), "
                    "(3401, 1, 'TYPE', 4, 1, 10), (3205, 1, 'OPERATION_BOOK_NUMBER', 1, 1, 6)") &&
           Exec(db, "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values "
                    "(301, 1, 'kg', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s', 'kg', 1, 1, 1, 4, 1, 'F')), "
                    "(301, 3, 'm3', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s', 'm3', 1000, 1, 1, 0, 0, 'T')), "
                    "(3401, 1, 'C', 'C'), (3401, 2, 'W', 'W'), (3401, 3, 'A', 'A'), "
                    "(3205, 1, 'five percent', '" + QByteArray::number(Tech_Book) + "')");
}

// Materials, the items' mixes in book 7 with a source, a general price and plant 1's row for
// every material; plant 1's book by period, its technical additions and book 21.
bool Build_Mix_World(sqlite3* db)
{
    // A prefix for an INSERT that supplies the numbers 1 to 200 as N, so one statement writes a
    // row for every material.
    const QByteArray n = "with recursive N(I) as (select 1 union all select I + 1 from N where I < " +
                         QByteArray::number(Materials) + ") ";
    // The groups go round by 1 + I % 3: material 1 is in group 2, material 2 in 3, material 3 in
    // 1. General prices run from 20 to 59, while every row for plant 1 holds 3. Both are dated 100
    // days before Day, earlier than all the benchmark rows.
    bool ok = Exec(db, n + "insert into ZU_RAW_MAT (RM_CODE, RM_DESCRIPTION, RM_USAGE_FACTOR_M, RM_USAGE_FACTOR_D, "
                           "RM_STOCK_UNIT, RM_USAGE_UNIT, RM_LINKED_RM_CODE, RM_MIX_UNIT, RM_GROUP, RM_RELATIVE_GRP, "
                           "RM_REPLACE, RM_MODIF_GRP, RM_RELATIVE_MAT_GRP, RM_RELATIVE_M, RM_RELATIVE_D) "
                           "select I, 'material ' || I, 1, 1000, 1, 1, 0, 1, 1 + I % 3, 0, 0, 1 + I % 3, 0, 0, 0 "
                           "from N") &&
              Exec(db, n + "insert into ZU_BBK_RAW_SRC (BBS_BOOK_NO, BBS_RAW_MAT_CODE, BBS_DEFAULT_PRICE, "
                           "BBS_SUPP_CODE, BBS_PLANT_CODE) select " + QByteArray::number(Book) + ", I, 5, 500, 1 from N") &&
              Exec(db, n + "insert into ZU_RAW_PRICE (RMP_SUPP_CODE, RMP_SUPP_PLANT, RMP_RAW_MAT_CODE, RMP_PLANT, "
                           "RMP_DATE, RMP_PRICE) select 500, 1, I, 0, " + Num(Day - 100) + ", 20 + I % 40 from N "
                           "union all select 500, 1, I, 1, " + Num(Day - 100) + ", 3 from N");
    for (int i = 1; ok && i <= Items; ++i) {
        const QByteArray item = Item_Code(i);
        QByteArray components;
        for (int k = 0; k < Per_Mix; ++k) {
            // Steps of 23 stay below 200 over eight components (7 * 23 = 161), so no mix names a
            // material twice. Item 1 starts with material 14 at a quantity of 50 + 14 * 3 = 92,
            // goes on with 37 and ends with 175.
            const int rm = 1 + (i * 13 + k * 23) % Materials;
            components += QByteArray(k ? ", " : "") + "(" + QByteArray::number(Book) + ", 0, 0, '" + item +
                          "', 0, 0, 1, " + QByteArray::number(rm) + ", " + QByteArray::number(50 + rm * 3) +
                          ", 3, 2, 0)";
        }
        // Unit 3 is the line of m3 in table 301. Ticket and components share book, item and
        // version 1, and the ticket is active from 60 days before Day, ahead of the first row's
        // date.
        ok = Exec(db, "insert into ZU_ITEMS (ITEM_CODE, DESCRIPTION, ITM_UNIT_CODE) values ('" + item + "', 'mix " +
                          item + "', 3)") &&
             Exec(db, "insert into ZU_BBK_MIX_TICKETS (BBM_BOOK_NO, BBM_CUST_CODE, BBM_SITE_NUMBER, BBM_ITEM_CODE, "
                      "BBM_PLANT, BBM_BATCH_UNIT, BBM_VER_NO, BBM_ACTIVE_DATE, BBM_WEIGH_ORDER, BBM_DISCHARGE_TYPE, "
                      "BBM_BASE_ITEM, BBM_GRD_SPEC) values (" + QByteArray::number(Book) + ", 0, 0, '" + item +
                      "', 0, 0, 1, " + Num(Day - 60) + ", 1, 1, '', 0)") &&
             Exec(db, "insert into ZU_BBK_MIX_COMP (BBC_BOOK_NO, BBC_CUST_CODE, BBC_SITE_NUMBER, BBC_ITEM_CODE, "
                      "BBC_PLANT, BBC_BATCH_UNIT, BBC_VER_NO, BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, "
                      "BBC_MAX_DIFF_DOWN, BBC_MOD_BOOK) values " + components);
    }
    // Plant 1 has book 3 from 60 days before Period_Start and book 7 from Period_Start on. All
    // rows are dated after Period_Start, and only book 7 has mixes. The additions use the same two
    // start dates. The time frame takes in every month, day of the month and weekday. The
    // backslashes in the item mask stop a compiler from reading the two question marks and the
    // quote as a trigraph; the stored mask is a T and two question marks.
    return ok &&
           Exec(db, "insert into ZU_PLANT_BOOKS (PLB_PLANT, PLB_PERIOD_START, PLB_BATCH_BOOK_NO) values (1, " +
                        Num(Period_Start - 60) + ", 3), (1, " + Num(Period_Start) + ", " + QByteArray::number(Book) +
                        ")") &&
           Exec(db, "insert into ZU_TECH_ADD (TCA_PLANT, TCA_BU_NUMBER, TCA_START_DATE, TCA_ADDITION_TYPE, "
                    "TCA_PROD_QTY_FROM, TCA_PROD_QTY_TO, TCA_PERIOD_CODE, TCA_QNT) values "
                    "(1, 0, " + Num(Period_Start) + ", 1, 0, 0, 1, 1), (1, 0, " + Num(Period_Start) +
                    ", 1, 9, 12, 0, 1), (1, 0, " + Num(Period_Start - 60) + ", 1, 0, 0, 0, 1)") &&
           Exec(db, "insert into ZU_TIME_FRAMES (TFD_PRD_ID, TFD_ID, TFD_STRAT_MONTH, TFD_END_MONTH, TFD_START_DAY, "
                    "TFD_END_DAY, TFD_START_TIME, TFD_END_TIME, TFD_START_PERIOD, TFD_END_PERIOD, TFD_SUN_ACTIVE, "
                    "TFD_MON_ACTIVE, TFD_TUE_ACTIVE, TFD_WED_ACTIVE, TFD_THU_ACTIVE, TFD_FRI_ACTIVE, TFD_SAT_ACTIVE, "
                    "TFD_PERIOD_CODE) values (1, 1, 1, 12, 1, 31, 0, 1439, 0, 100000, 'T', 'T', 'T', 'T', 'T', 'T', "
                    "'T', 0)") &&
           Exec(db, "insert into ZU_MODIF_BOOKS (MBK_NO, MBK_OPER_TYPE) values (" + QByteArray::number(Tech_Book) +
                        ", 'G')") &&
           Exec(db, "insert into ZU_MODIF_TICKETS (MDT_NO, MDT_VER, MDT_ACTIVE_DATE) values (" +
                        QByteArray::number(Tech_Book) + ", 1, " + Num(Day - 90) + ")") &&
           Exec(db, "insert into ZU_MODIF_OPERATIONS (MDO_NO, MDO_VER, MDO_ITEM_MASK, MDO_RAW_MAT_GRP, MDO_MODIF, "
                    "MDO_MODIF_TYPE, MDO_SET_OFF_RMG, MDO_SET_OFF_RATIO_MUL, MDO_SET_OFF_RATIO_DIV) values (" +
                    QByteArray::number(Tech_Book) + ", 1, 'T\?\?', 2, 5, 'T', 0, 0, 0)");
}

// The rows (item, plant, date within the period) and the table definition whose MIX_COST field
// costs them.
bool Build_Rows(sqlite3* db)
{
    return Exec(db, "create table BENCH_ROWS (N INTEGER, ITEM CHAR(20) COLLATE NOCASE, PLANT INTEGER, D DATETIME)") &&
           Exec(db, "with recursive N(I) as (select 0 union all select I + 1 from N where I < " +
                        QByteArray::number(Rows - 1) + ") insert into BENCH_ROWS select I, 'T' || substr('0' || "
                        "(1 + I % " + QByteArray::number(Items) + "), -2), 1, " + Num(Period_Start) +
                        " + 1 + (I % 25) + 0.3 from N") &&
           Exec(db, "insert into ZUTBLDEF (TABLEID, TABLETYPE, KINDID, TBD_RT_VIEW_GRP) values (" +
                        QByteArray::number(Table_Id) + ", 'SQL TABLE', 0, 0)") &&
           Exec(db, "insert into ZUVALUES (TABLEID, LINEID, DATA) values (" + QByteArray::number(Table_Id) +
                        ", 1, 'select * from BENCH_ROWS order by N')") &&
           Exec(db, "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, LOOKUP_SQL_1) values (-" +
                        QByteArray::number(Table_Id) + ", 1, 'MIX_COST', 401, 'ITEM,PLANT,[0],D,')");
}

bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    // One transaction covers all the rows. The chain stops at the first failure, so COMMIT is not
    // reached and SQLite rolls the open transaction back on close.
    const bool ok = Exec(db, "BEGIN") && Build_Code_Tables(db) && Build_Mix_World(db) &&
                    Build_Rows(db) && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// What the bare calls cost, to check the field against.
double Expected_Sum = 0;

void BM_Field_Rows(benchmark::State& state)
{
    for (auto _ : state) {
        TDRXQVQuery q;
        QVariantList params;
        if (!BuildSqlTable(q, Table_Id, false, params, QString())) {
            state.SkipWithError("BuildSqlTable failed");
            break;
        }
        q.Open();
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next()) sum += q.FieldByName(Cost_Field).AsFloat();
        // Cleared before the comparison, so the path that breaks out has done it too.
        Clear_Tbl_Qry(q);
        // The tolerance is relative: at an expected sum of 1,000,000 a difference of up to 1
        // passes. It needs a positive Expected_Sum, which main checks before the benchmarks start.
        if (std::fabs(sum - Expected_Sum) > 1e-6 * Expected_Sum) {
            state.SkipWithError("the field's costs differ from the bare calls'");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Field_Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

struct TArgs {
    QString item;
    int plant;
    TDateTime date;
};
// Filled once by main before the benchmarks run and only read afterwards, so the bare side times
// no query. It is global because a benchmark function receives nothing but its state.
std::vector<TArgs> Args;

// Serves twice: main calls it once for Expected_Sum, and BM_Bare_Calls times it. The literal 0 is
// the same argument as [0] in the field's definition.
double Bare_Calls()
{
    double sum = 0;
    for (const TArgs& a : Args) sum += Calc_Tech_Additions_Cost(a.item, a.plant, 0, a.date);
    return sum;
}

void BM_Bare_Calls(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(Bare_Calls());
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Bare_Calls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    auto db = Open_Bench_Database(dir, db_file, "db_Sql_Trn=" QV_SOURCE_DIR "/db/sql/sqlite.trn\n");
    if (!db) return 1;
    // The clock is set to Day before the engine is made and the first cost is computed. Declared
    // ahead of the engine, it also outlives it.
    TManual_Clock clock(Day);
    auto engine = std::make_unique<TFrmManagScreen>();

    {
        // This query lives only in its own block and is gone before timing starts. It orders by N
        // like the definition, so Args holds the rows in the order in which the field is read.
        TDRXQVQuery rows;
        rows.SQL.SetText(QStringLiteral("select ITEM, PLANT, D from BENCH_ROWS order by N"));
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            Args.push_back({rows.Fields(0).AsString(), rows.Fields(1).AsInteger(), rows.Fields(2).AsDateTime()});
    }
    // This also makes every call once before the timing, so any first-time work of these calls
    // falls outside both measurements.
    Expected_Sum = Bare_Calls();
    // Every row costs its mix.
    if (Args.size() != size_t(Rows) || Expected_Sum <= 0 || !Unexpected_Error_Lines(dir).isEmpty()) {
        std::fprintf(stderr, "the costing road is not the one measured (%zu rows, sum %.2f)\n", Args.size(),
                     Expected_Sum);
        return 1;
    }

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto field = reporter.times.find("BM_Field_Rows"), bare = reporter.times.find("BM_Bare_Calls");
    // Times are in milliseconds, hence the factor 1000: 500 ms for the 1,000 rows make 2,000
    // rows/s. Missing or zero times print nothing.
    if (field != reporter.times.end() && bare != reporter.times.end() && field->second > 0 && bare->second > 0)
        std::printf("401 field over %d rows of %d items: %.0f ms, %.0f rows/s, bare Calc_Tech_Additions_Cost: %.0f ms,"
                    " ratio rows / bare: %.2f (target <= 1.2)\n",
                    Rows, Items, field->second, Rows * 1000.0 / field->second, bare->second,
                    field->second / bare->second);
    // The engine is taken down while clock and db still exist.
    engine.reset();
    Main_Db_Object = nullptr;
    return 0;
}
