// Opening the table view of an SQL table over 10,000 and over 100,000 orders up to the first
// paint of its grid, against preparing the same definition's query (BuildSqlTable) and opening
// it alone (all its rows read). main prints both medians and their ratio for each size.

#include "bench/bench_database.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/runtime/table_query.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/views/frm_view_tbl.h"
#include "foundation/db/query.h"
#include "foundation/params/dm_kind.h"
#include "foundation/widgets/data_controls.h"

#include <QApplication>
#include <QFile>
#include <QImage>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The view's definitions: table 1901 shows the orders of plant 7, table 1903 those of plant 8.
struct TView_Size {
    int Table;
    int Plant;
    int Rows;
    const char* Label;
};
// Each entry drives the fill of ZU_ORDERS, a pair of benchmarks and one ratio printed by main.
// Table and Plant also stand as literals in the SQL of Build_Database, so a further size needs its
// own definition and select there.
constexpr TView_Size Sizes[] = {{1901, 7, 10000, "10,000"}, {1903, 8, 100000, "100,000"}};

// The schema, the demo rows and two SQL table definitions over 10,000 and 100,000 orders.
bool Build_Database(const QString& file)
{
    QFile demo(QStringLiteral(QV_SOURCE_DIR "/demo/demo_data.sql"));
    if (!demo.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    // Both tables have object type 19, and ZU_OBJ_INPUT_DEF leads from it to grid kind 1902, so
    // they share the same five columns and differ only in the plant they select and its number of
    // rows.
    bool ok = Exec(db, demo.readAll())
              && Exec(db, "INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G,"
                          " INPUT_TYPE_ID_D, TBL_SQL, TABLEDESCRIPTION, TBD_RT_VIEW_GRP) VALUES (1901, 'ZU_ORDERS', 19,"
                          " 'SQL TABLE', 0, 0, 0, 'ZU_ORDERS', 'Bench orders', 0)")
              // Object type 19: its grid kind 1902 shows the five columns.
              && Exec(db, "INSERT INTO ZU_OBJ_INPUT_DEF (OBJECT_TYPE_9001, MAIN_CODE, DATA_TYPE, DATA_INPUT_DEF_CODE,"
                          " DATA_INPUT_DEF_CODE_G, DATA_INPUT_DEF_CODE_D, SINGLE_MULTIPLE, DESCPRIPTION)"
                          " VALUES (19, 1, 0, 0, 1902, 0, 'T', 'Bench orders')")
              && Exec(db, "INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES (1902, 'Bench orders')")
              && Exec(db, "INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID,"
                          " GRIDP, DATAWIDTH, DATACFONT, LABELCFONT, IS_KEY) VALUES"
                          " (1902, 1, 'COR_PLANT', 'Plant', 1, 0, 1, 60, -1, -1, 'F'),"
                          " (1902, 2, 'COR_NUMBER', 'Order', 1, 0, 2, 80, -1, -1, 'F'),"
                          " (1902, 3, 'COR_CUST_CODE', 'Customer', 1, 0, 3, 80, -1, -1, 'F'),"
                          " (1902, 4, 'COR_ITEM', 'Item', 4, 0, 4, 100, -1, -1, 'F'),"
                          " (1902, 5, 'COR_QNT', 'Quantity', 2, 0, 5, 80, -1, -1, 'F')")
              && Exec(db, "INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G,"
                          " INPUT_TYPE_ID_D, TBL_SQL, TABLEDESCRIPTION, TBD_RT_VIEW_GRP) VALUES (1903, 'ZU_ORDERS', 19,"
                          " 'SQL TABLE', 0, 0, 0, 'ZU_ORDERS', 'Bench orders', 0)")
              && Exec(db, "INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES (1901, 1, '',"
                          " 'select COR_PLANT, COR_NUMBER, COR_CUST_CODE, COR_ITEM, COR_QNT from ZU_ORDERS"
                          " where COR_PLANT = 7'),"
                          " (1903, 1, '', 'select COR_PLANT, COR_NUMBER, COR_CUST_CODE, COR_ITEM, COR_QNT from ZU_ORDERS"
                          " where COR_PLANT = 8')")
              && Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CUST_CODE, COR_ITEM, COR_QNT)"
                       " VALUES (?, ?, 100, '30MPA', ?)",
                       -1, &ins, nullptr);
    // Order numbers restart at 1 for each plant, so only plant and number together tell these
    // orders apart. Quantities run from 5 to 44.
    for (const TView_Size& size : Sizes) {
        for (int r = 0; ok && r < size.Rows; ++r) {
            sqlite3_bind_int(ins, 1, size.Plant);
            sqlite3_bind_int(ins, 2, r + 1);
            sqlite3_bind_double(ins, 3, 5 + r % 40);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
    }
    sqlite3_finalize(ins);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

void BM_View_Tbl_To_First_Paint(benchmark::State& state, int table)
{
    for (auto _ : state) {
        auto view = std::make_unique<TFrm_View_Tbl>();
        // The unique_ptr owns the view; if closing also deleted it, reset would delete it a second
        // time.
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        // The table number has to be in place before show, since the view is expected to have its
        // query and its grid right after that call.
        view->Question.Tbl_Def_No = table;
        view->resize(900, 600);
        view->show();
        if (!view->Qry_was_built || !view->DgMyGrID) {
            state.SkipWithError("the view was not built");
            break;
        }
        // render paints the grid into an image at once, without waiting for the event loop to
        // deliver a paint event, so the paint falls inside the measured time.
        QImage image(view->DgMyGrID->size(), QImage::Format_ARGB32_Premultiplied);
        view->DgMyGrID->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        // Up to the first paint: the close is not measured.
        state.PauseTiming();
        view->Do_Exit();
        view.reset();
        // The timer has to run again before the loop comes round, because the library stops it
        // itself after the last iteration and the next pass pauses it anew.
        state.ResumeTiming();
    }
}
void BM_Build_Sql_Table_And_Open(benchmark::State& state, int table)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Held by a pointer so that owned.reset() can destroy the query while the timer is paused;
        // a plain local would be destroyed at the end of the pass, after ResumeTiming.
        auto owned = std::make_unique<TDRXQVQuery>();
        TDRXQVQuery& q = *owned;
        state.ResumeTiming();
        QVariantList params;
        if (!BuildSqlTable(q, table, false, params, QString())) {
            state.SkipWithError("BuildSqlTable failed");
            break;
        }
        q.Open();
        benchmark::DoNotOptimize(q.RecordCount());
        state.PauseTiming();
        Clear_Tbl_Qry(q);
        owned.reset();
        state.ResumeTiming();
    }
}
// Builds names such as BM_View_Tbl_To_First_Paint_10000. Registration and the search in main both
// go through it, so the keys match.
std::string Name_Of(const char* what, int rows)
{
    return std::string(what) + '_' + std::to_string(rows);
}

// Registers at run time, since names and table numbers come from Sizes. It has to be called before
// RunSpecifiedBenchmarks, which runs only what is registered by then.
void Register_Benchmarks()
{
    for (const TView_Size& size : Sizes) {
        // The lambda holds a copy of the table number, because it runs after this function has
        // returned.
        benchmark::RegisterBenchmark(Name_Of("BM_View_Tbl_To_First_Paint", size.Rows).c_str(),
                                     [table = size.Table](benchmark::State& s) { BM_View_Tbl_To_First_Paint(s, table); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        benchmark::RegisterBenchmark(Name_Of("BM_Build_Sql_Table_And_Open", size.Rows).c_str(),
                                     [table = size.Table](benchmark::State& s) { BM_Build_Sql_Table_And_Open(s, table); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin in the constructor, so the variable has to be set
    // before it. The offscreen plugin lets the windows open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Repetitions of both sides in random order: a busy moment of the machine falls on both.
    Initialize_Interleaved(argc, argv);
    Register_Benchmarks();

    QTemporaryDir dir;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    // The window translates its texts (the demo's translation file) and sets up its grid's fonts
    // (a font file of one font: without one each build reports its absence).
    QFile fonts(dir.filePath(QStringLiteral("fonts.txt")));
    if (!fonts.open(QIODevice::WriteOnly) || fonts.write("K,Plain,DejaVu Sans,0,1,96,0,13,9,0000,\n") < 0) return 1;
    // Closing flushes the line to the file before the settings below name it.
    fonts.close();
    // The last argument is a list of settings, one name=value per line, each ended by a newline.
    auto db = Open_Bench_Database(dir, db_file,
                                  "tranfile=" QV_SOURCE_DIR "/demo/demo_translation.txt\nFont_File="
                                      + fonts.fileName().toUtf8() + "\n");
    if (!db) return 1;
    auto engine = std::make_unique<TFrmManagScreen>();
    if (!Attach_Ctrl_Handlers(*engine)) return 1;
    {
        // kind and values are locals of this block, published through the globals dm_Kind and
        // Dm_Values. dm_Kind is set before values is constructed, both pointers are cleared before
        // the block ends, and the two objects are gone before the engine is reset.
        Tdm_Kind kind;
        dm_Kind = &kind;
        TDm_Values values;
        Dm_Values = &values;

        TRatio_Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        std::string ratios;
        bool within = true;
        for (const TView_Size& size : Sizes) {
            const auto a = reporter.times.find(Name_Of("BM_View_Tbl_To_First_Paint", size.Rows));
            const auto b = reporter.times.find(Name_Of("BM_Build_Sql_Table_And_Open", size.Rows));
            // A size without both times counts as missed, so a run whose filter leaves out one
            // side ends with MISSED in the last line.
            if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) {
                within = false;
                continue;
            }
            const double ratio = a->second / b->second;
            // One size above the target is enough: ratios of 1.20 and 1.60 leave within false.
            within = within && ratio <= 1.5;
            std::printf("the view of %s rows to its first paint: %.1f ms, BuildSqlTable and Open: %.1f ms,"
                        " ratio: %.2f (target <= 1.5)\n",
                        size.Label, a->second, b->second, ratio);
            // The parts join to a text such as 10,000 rows 1.20, 100,000 rows 1.35. snprintf cuts
            // at the buffer size, and a part of this form is far shorter than 64 characters.
            char part[64];
            std::snprintf(part, sizeof part, "%s%s rows %.2f", ratios.empty() ? "" : ", ", size.Label, ratio);
            ratios += part;
        }
        // The verdict is in the text alone; the exit code is 0 after MISSED as well.
        std::printf("table view first paint / BuildSqlTable and Open: %s (target <= 1.5 each): %s\n",
                    ratios.c_str(), within ? "within" : "MISSED");
        Unexpected_Error_Lines(dir);
        Dm_Values = nullptr;
        dm_Kind = nullptr;
    }
    engine.reset();
    Main_Db_Object = nullptr;
    return 0;
}
