// The recipe of a batch card: Calc_qnt (SilentMode, nothing saved) for 200 items, each with a mix
// of 12 materials and a base item of 12 more (some shared), over a ZU_RAW_MAT of 2000 rows, on the
// embedded database in a file on disk; against the bare statements those recipes issue: those of
// one pass are captured on the connection (sqlite3 statement trace) and replayed straight through
// sqlite3, each text prepared once, with the same values. main prints both times, the cards per
// second and the ratio; the target is at most 2. Every item's mix has two versions (the later one
// active), and every fifth material is dosed against the binders, so each step of the recipe has
// work.
// The card as the screens' totals run it (Calc_qnt, Calc_Cost, Save_batch_card for one unit under
// stamp 0) for 200 customer mixes, each with a modification book, every material with a source,
// a general price of two dates and every fourth a plant surcharge: measured the same way against
// its own statements.

#include "pricing/batchcard/batch_card.h"

#include "bench/bench_database.h"
#include "bench/statement_replay.h"
#include "foundation/db/main_db_object.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Items = 200;
constexpr int Base_Items = 20;
constexpr int Materials = 2000;
constexpr int Per_Mix = 12;
constexpr int Book = 7;
constexpr int Modif_Book = 5;
const TDateTime Day = 45352;  // 2024-03-01

QByteArray Num(long long v)
{
    return QByteArray::number(v);
}

// Units (301), raw-material groups (3401) and the related group line (3411), packed as the
// kinds lay them out.
bool Build_Code_Tables(sqlite3* db)
{
    bool ok = Exec(db, "insert into ZUTBLDEF (TABLEID, TABLETYPE, INPUT_TYPE_ID_D) values (301, 'TRAN TABLE', 301), "
                       "(3401, 'TRAN TABLE', 3401), (3411, 'TRAN TABLE', 3411)") &&
              Exec(db, "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) "
                       "values (301, 1, 'ABBR', 4, 1, 6), (301, 2, 'RATIO_MUL', 1, 7, 6), (301, 3, 'RATIO_DIV', 1, 13, 6), "
                       "(301, 4, 'DISPLAY_WEIGH_UNIT', 1, 19, 4), (301, 5, 'DENSITY_VOLUME_UNIT', 1, 23, 4), "
                       "(301, 6, 'DENSITY_WEIGH_UNIT', 1, 27, 4), (301, 7, 'IS_VOLUME_UNIT', 8, 31, 1), "
                       "(3401, 1, 'TYPE', 4, 1, 10)") &&
              Exec(db, "insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values "
                       "(301, 1, 'kg', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s', 'kg', 1, 1, 1, 4, 1, 'F')), "
                       "(301, 3, 'm3', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s', 'm3', 1000, 1, 1, 0, 0, 'T')), "
                       "(301, 4, 'l', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s', 'l', 1, 1, 0, 0, 0, 'T')), "
                       "(3401, 1, 'C', 'C'), (3401, 2, 'P', 'P'), (3401, 3, 'W', 'W'), (3401, 4, 'A', 'A'), "
                       "(3401, 5, 'X', 'X'), (3411, 1, 'binders', printf('%-6d%-6d%-6d%-6d%-6d%-6d%-6d%-6d%-6d', "
                       "0, 0, 0, 0, 0, 0, 0, 0, 0))");
    for (int k = 1; k <= 9; ++k)
        ok = ok && Exec(db, "insert into ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE) "
                            "values (3411, " + Num(k) + ", 'RM_" + Num(k) + "', 1, " + Num(1 + (k - 1) * 6) + ", 6)");
    return ok;
}

// The components of one mix version: 12 materials spread over the table.
bool Add_Components(sqlite3* db, const QByteArray& item, int version, int seed, int step)
{
    QByteArray values;
    for (int k = 0; k < Per_Mix; ++k) {
        const int rm = 1 + (seed + k * step) % Materials;
        if (!values.isEmpty()) values += ", ";
        values += "(" + Num(Book) + ", 0, 0, '" + item + "', 0, 0, " + Num(version) + ", " + Num(rm) + ", " +
                  Num(rm % 5 == 4 ? 1 : 50 + (rm * 7) % 900) + ", 3, 2, 0)";
    }
    return Exec(db, "insert into ZU_BBK_MIX_COMP (BBC_BOOK_NO, BBC_CUST_CODE, BBC_SITE_NUMBER, BBC_ITEM_CODE, "
                    "BBC_PLANT, BBC_BATCH_UNIT, BBC_VER_NO, BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, BBC_MAX_DIFF_DOWN, "
                    "BBC_MOD_BOOK) values " + values);
}

bool Add_Ticket(sqlite3* db, const QByteArray& item, int version, TDateTime active, const QByteArray& base_item)
{
    return Exec(db, "insert into ZU_BBK_MIX_TICKETS (BBM_BOOK_NO, BBM_CUST_CODE, BBM_SITE_NUMBER, BBM_ITEM_CODE, "
                    "BBM_PLANT, BBM_BATCH_UNIT, BBM_VER_NO, BBM_ACTIVE_DATE, BBM_WEIGH_ORDER, BBM_DISCHARGE_TYPE, "
                    "BBM_BASE_ITEM, BBM_GRD_SPEC) values (" + Num(Book) + ", 0, 0, '" + item + "', 0, 0, " +
                    Num(version) + ", " + QByteArray::number(active, 'f', 6) + ", 3, 1, '" + base_item + "', 0)");
}

QByteArray Item_Code(int i)
{
    return "P" + QByteArray::number(i).rightJustified(3, '0');
}

QByteArray Base_Code(int j)
{
    return "B" + QByteArray::number(j).rightJustified(2, '0');
}

// Customer i's mix of item i: one version of version 2's 12 materials (a base item would be
// looked up under the customer too) and the book once.
// The book lowers the water group by 10 % and sets it off on the aggregates.
bool Add_Customer_Mixes(sqlite3* db)
{
    bool ok = true;
    for (int i = 1; ok && i <= Items; ++i) {
        const QByteArray item = Item_Code(i), cust = Num(i);
        const QByteArray key = Num(Book) + ", " + cust + ", 0, '" + item + "', 0, 0, 1";
        ok = Exec(db, "insert into ZU_BBK_MIX_TICKETS (BBM_BOOK_NO, BBM_CUST_CODE, BBM_SITE_NUMBER, BBM_ITEM_CODE, "
                      "BBM_PLANT, BBM_BATCH_UNIT, BBM_VER_NO, BBM_ACTIVE_DATE, BBM_WEIGH_ORDER, BBM_DISCHARGE_TYPE, "
                      "BBM_BASE_ITEM, BBM_GRD_SPEC) values (" + key + ", " + QByteArray::number(Day - 30, 'f', 6) +
                      ", 3, 1, '', 0)") &&
             Exec(db, "insert into ZU_BBK_MIX_COMP (BBC_BOOK_NO, BBC_CUST_CODE, BBC_SITE_NUMBER, BBC_ITEM_CODE, "
                      "BBC_PLANT, BBC_BATCH_UNIT, BBC_VER_NO, BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, "
                      "BBC_MAX_DIFF_DOWN, BBC_MOD_BOOK) select BBC_BOOK_NO, " + cust + ", BBC_SITE_NUMBER, "
                      "BBC_ITEM_CODE, BBC_PLANT, BBC_BATCH_UNIT, 1, BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, "
                      "BBC_MAX_DIFF_DOWN, 0 from ZU_BBK_MIX_COMP where BBC_BOOK_NO = " + Num(Book) +
                      " and BBC_CUST_CODE = 0 and BBC_ITEM_CODE = '" + item + "' and BBC_VER_NO = 2") &&
             Exec(db, "insert into ZU_BBK_MIX_COMP (BBC_BOOK_NO, BBC_CUST_CODE, BBC_SITE_NUMBER, BBC_ITEM_CODE, "
                      "BBC_PLANT, BBC_BATCH_UNIT, BBC_VER_NO, BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, "
                      "BBC_MAX_DIFF_DOWN, BBC_MOD_BOOK) values (" + key + ", 0, 1, 0, 0, " + Num(Modif_Book) + ")");
    }
    // The book's own rows.
    if (ok)
        ok = Exec(db, "insert into ZU_MODIF_BOOKS (MBK_NO, MBK_OPER_TYPE) values (" + Num(Modif_Book) + ", 'G')") &&
             Exec(db, "insert into ZU_MODIF_TICKETS (MDT_NO, MDT_VER, MDT_ACTIVE_DATE) values (" + Num(Modif_Book) +
                          ", 1, " + QByteArray::number(Day - 60, 'f', 6) + ")") &&
             Exec(db, "insert into ZU_MODIF_OPERATIONS (MDO_NO, MDO_VER, MDO_ITEM_MASK, MDO_RAW_MAT_GRP, MDO_MODIF, "
                      "MDO_MODIF_TYPE, MDO_SET_OFF_RMG, MDO_SET_OFF_RATIO_MUL, MDO_SET_OFF_RATIO_DIV) values (" +
                      Num(Modif_Book) + ", 1, 'P\?\?\?', 3, -10, 'T', 4, -1, 1)");
    return ok;
}

// Every material's source in the book, a general price of two dates (the later one after the
// day) and a surcharge of plant 1 on every fourth.
bool Add_Prices(sqlite3* db)
{
    const QByteArray n = "with recursive N(I) as (select 1 union all select I + 1 from N where I < " + Num(Materials) +
                         ") ";
    return Exec(db, n + "insert into ZU_BBK_RAW_SRC (BBS_BOOK_NO, BBS_RAW_MAT_CODE, BBS_DEFAULT_PRICE, BBS_SUPP_CODE, "
                        "BBS_PLANT_CODE) select " + Num(Book) + ", I, 5, 1 + I % 3, 1 from N") &&
           Exec(db, n + "insert into ZU_RAW_PRICE (RMP_SUPP_CODE, RMP_SUPP_PLANT, RMP_RAW_MAT_CODE, RMP_PLANT, "
                        "RMP_DATE, RMP_PRICE) select 1 + I % 3, 1, I, 0, " + QByteArray::number(Day - 100, 'f', 6) +
                        ", 10 + I % 50 from N union all select 1 + I % 3, 1, I, 0, " +
                        QByteArray::number(Day + 10, 'f', 6) + ", 99 from N union all select 1 + I % 3, 1, I, 1, " +
                        QByteArray::number(Day - 100, 'f', 6) + ", 2 from N where I % 4 = 0");
}

bool Build_Database(const QString& file)
{
    QFile schema(QStringLiteral(QV_SOURCE_DIR "/db/sqlite/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK) return false;
    // Groups 1 and 2 are the binders (relative group 1), group 5 is dosed against them at 1/100.
    bool ok = Exec(db, schema.readAll()) && Exec(db, "BEGIN") && Build_Code_Tables(db) &&
              Exec(db, "with recursive N(I) as (select 1 union all select I + 1 from N where I < " + Num(Materials) +
                           ") insert into ZU_RAW_MAT (RM_CODE, RM_DESCRIPTION, RM_USAGE_FACTOR_M, RM_USAGE_FACTOR_D, "
                           "RM_STOCK_UNIT, RM_USAGE_UNIT, RM_LINKED_RM_CODE, RM_MIX_UNIT, RM_GROUP, RM_RELATIVE_GRP, "
                           "RM_REPLACE, RM_MODIF_GRP, RM_RELATIVE_MAT_GRP, RM_RELATIVE_M, RM_RELATIVE_D) "
                           "select I, 'material ' || I, 1, 1, 1, 1, 0, 1, 1 + I % 5, "
                           "case when I % 5 < 2 then 1 else 0 end, 0, 1 + I % 5, "
                           "case when I % 5 = 4 then 1 else 0 end, 1, 100 from N");
    for (int j = 1; ok && j <= Base_Items; ++j)
        ok = Add_Ticket(db, Base_Code(j), 1, Day - 90, "") && Add_Components(db, Base_Code(j), 1, j * 53, 97);
    for (int i = 1; ok && i <= Items; ++i) {
        const QByteArray item = Item_Code(i);
        const QByteArray base = Base_Code(1 + i % Base_Items);
        ok = Exec(db, "insert into ZU_ITEMS (ITEM_CODE, DESCRIPTION, ITM_UNIT_CODE) values ('" + item + "', 'mix " +
                          item + "', 3)") &&
             Add_Ticket(db, item, 1, Day - 60, base) && Add_Components(db, item, 1, i * 37, 151) &&
             Add_Ticket(db, item, 2, Day - 30, base) && Add_Components(db, item, 2, i * 41, 149);
    }
    ok = ok && Add_Customer_Mixes(db) && Add_Prices(db) && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

int Materials_Seen = 0;

void Recipes()
{
    Materials_Seen = 0;
    for (int i = 1; i <= Items; ++i) {
        TBatch_card card;
        card.Item_Code = QString::fromLatin1(Item_Code(i));
        card.Batch_book = Book;
        card.Plant_no = 1;
        card.Date_time = i;
        card.Prod_qnt = 8;
        card.Calc_datetime = Day;
        card.SilentMode = true;
        if (card.Calc_qnt() == 0) Materials_Seen += card.Card_List->Count();
        card.close(false);
    }
}

void BM_Recipes(benchmark::State& state)
{
    for (auto _ : state) Recipes();
    state.counters["materials"] = Materials_Seen;
}
BENCHMARK(BM_Recipes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->Repetitions(5);

int Cards_Costed = 0;
double Cost_Seen = 0;

// Customer i's card of item i as the totals run it: one unit under stamp 0.
void Sequences()
{
    Cards_Costed = 0;
    Cost_Seen = 0;
    for (int i = 1; i <= Items; ++i) {
        TBatch_card card;
        card.Plant_no = 1;
        card.Item_Code = QString::fromLatin1(Item_Code(i));
        card.Date_time = 0;
        card.Batch_book = Book;
        card.Cust_code = i;
        card.Mix_Plant = 0;
        card.Mix_Batch_Unit = 0;
        card.Calc_datetime = Day;
        card.Prod_qnt = 1;
        if (card.Calc_qnt() == 0) {
            card.Calc_Cost(true);
            card.Save_batch_card(false, false);
            ++Cards_Costed;
            Cost_Seen += card.Total_Cost;
        }
        card.close(false);
    }
}

void BM_Sequences(benchmark::State& state)
{
    for (auto _ : state) Sequences();
    state.counters["cards"] = Cards_Costed;
}
BENCHMARK(BM_Sequences)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->Repetitions(5);

std::vector<TStatement> Run_Statements;
std::vector<TStatement> Sequence_Statements;

void Bare(benchmark::State& state, const std::vector<TStatement>& statements)
{
    sqlite3* db = Main_Handle();
    std::map<std::string, sqlite3_stmt*> prepared;
    for (auto _ : state) Replay_Statements(db, statements, prepared);
    Finalize_Statements(prepared);
    state.counters["statements"] = double(statements.size());
}

void BM_Bare_Statements(benchmark::State& state)
{
    Bare(state, Run_Statements);
}
BENCHMARK(BM_Bare_Statements)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->Repetitions(5);

void BM_Bare_Sequence_Statements(benchmark::State& state)
{
    Bare(state, Sequence_Statements);
}
BENCHMARK(BM_Bare_Sequence_Statements)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    TBench_Session session(argc, argv, Build_Database, QByteArray(), true);
    if (!session.Ok()) return 1;
    TManual_Clock clock(Day);

    Recipes();
    std::printf("%d recipes: %d materials\n", Items, Materials_Seen);
    if (!Unexpected_Error_Lines(session.Dir()).isEmpty()) return 1;
    Sequences();
    std::printf("%d customer cards costed: %.2f in all\n", Cards_Costed, Cost_Seen);
    if (Cards_Costed != Items || !Unexpected_Error_Lines(session.Dir()).isEmpty()) return 1;
    Run_Statements = Capture_Statements(Recipes);
    Sequence_Statements = Capture_Statements(Sequences);
    std::map<std::string, double> times = session.Run();
    // One summary line: the recipes, then the costed cards.
    const double run = times["BM_Recipes"], bare = times["BM_Bare_Statements"];
    const double seq = times["BM_Sequences"], seq_bare = times["BM_Bare_Sequence_Statements"];
    QByteArray line;
    if (run > 0 && bare > 0)
        line += QByteArray("batch card recipes of %1 items: %2 ms, %3 cards/s, bare %4 ms, ratio recipes / bare: %5 (target <= 2)")
                    .replace("%1", QByteArray::number(Items))
                    .replace("%2", QByteArray::number(run, 'f', 0))
                    .replace("%3", QByteArray::number(Items * 1000.0 / run, 'f', 0))
                    .replace("%4", QByteArray::number(bare, 'f', 0))
                    .replace("%5", QByteArray::number(run / bare, 'f', 2));
    if (seq > 0 && seq_bare > 0)
        line += QByteArray(line.isEmpty() ? "" : "; ") +
                QByteArray("costed cards of %1 customer mixes: %2 ms, %3 cards/s, bare %4 ms, ratio cards / bare: %5 (target <= 2)")
                    .replace("%1", QByteArray::number(Items))
                    .replace("%2", QByteArray::number(seq, 'f', 0))
                    .replace("%3", QByteArray::number(Items * 1000.0 / seq, 'f', 0))
                    .replace("%4", QByteArray::number(seq_bare, 'f', 0))
                    .replace("%5", QByteArray::number(seq / seq_bare, 'f', 2));
    if (!line.isEmpty()) std::printf("%s\n", line.constData());
    return 0;
}
