// Painting a table grid of 10,000 customers at 250 scroll positions with the status colour rule
// (the cell drawing handler colouring the status column by the line of code table 3240) against
// the same grid whose table object has no rules. main prints both times and their ratio.

#include "bench/bench_database.h"
#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/grid_colours.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/runtime/tbl_object.h"
#include "dictionary/ui/ctrl_handlers.h"
#include "dictionary/ui/grid_drawing.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/widgets/data_controls.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Rows = 10000;
constexpr int Positions = 250;
constexpr int Rule_Tag = 1;
constexpr int Plain_Tag = 2;

// The schema, the demo rows (code table 3240: colours of lines 0, 1 and 9) and the customers,
// whose statuses run 0, 1, 9 and 4 (a line without a colour).
bool Build_Database(const QString& file)
{
    QFile demo(QStringLiteral(QV_SOURCE_DIR "/demo/demo_data.sql"));
    if (!demo.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    bool ok = Exec(db, demo.readAll())
              && Exec(db, "CREATE TABLE BENCH_CUST (CODE INTEGER PRIMARY KEY, NAME CHAR(40), STATUS INTEGER,"
                          " CREDIT REAL, CITY CHAR(30))")
              && Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BENCH_CUST VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
    const int statuses[] = {0, 1, 9, 4};
    for (int r = 0; ok && r < Rows; ++r) {
        const QByteArray name = "Customer " + QByteArray::number(r);
        const QByteArray city = "City " + QByteArray::number(r % 97);
        sqlite3_bind_int(ins, 1, r + 1);
        sqlite3_bind_text(ins, 2, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 3, statuses[r % 4]);
        sqlite3_bind_double(ins, 4, r * 10.5);
        sqlite3_bind_text(ins, 5, city.constData(), static_cast<int>(city.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// The grid over the customers, shown at a screen's size, under the table object of tag.
struct TBench_Grid {
    TDRXQVQuery q;
    TDataSource source;
    TDBGrid grid;

    explicit TBench_Grid(int tag)
    {
        q.Tag = tag;
        q.SQL.SetText(QStringLiteral("select * from BENCH_CUST order by CODE"));
        q.Open();
        source.Set_DataSet(&q);
        grid.Tag = -tag;
        grid.Set_DataSource(&source);
        for (const char* field : {"CODE", "NAME", "STATUS", "CREDIT", "CITY"})
            grid.Columns.push_back({.FieldName = QString::fromLatin1(field), .Width = 120});
        grid.Apply_Columns();
        Hook_Cell_Drawing(grid);
        grid.resize(700, 600);
        grid.show();
    }
};

void Add_Object(int tag, TDRXQVQuery& q, bool with_rule)
{
    auto object = std::make_unique<TTblObject>();
    object->DataCtrl_Obj.Qry = &q;
    if (with_rule) {
        auto rule = std::make_unique<TMyColor_Obj>();
        rule->Color_Fld = QStringLiteral("STATUS");
        rule->Color_Tbl = 3240;
        object->Color_Lst.Add(QStringLiteral("STATUS"), std::move(rule));
    }
    Tbl_Obj_List->Add(QString::number(tag), std::move(object));
}

// Each iteration: the rows reopened (the colours looked up anew), then 250 positions painted.
void Paint_Positions(benchmark::State& state, TBench_Grid& g)
{
    QImage image(g.grid.size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = g.grid.verticalScrollBar();
    for (auto _ : state) {
        g.q.Close();
        g.q.Open();
        const int step = bar->maximum() / (Positions - 1);
        for (int p = 0; p < Positions; ++p) {
            bar->setValue(p * step);
            g.grid.render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * Positions);
}

TBench_Grid* Rule_Grid = nullptr;
TBench_Grid* Plain_Grid = nullptr;

void BM_Grid_Paint_Status_Rule(benchmark::State& state)
{
    Paint_Positions(state, *Rule_Grid);
    // A grid that drew no colour would measure nothing.
    if (TRow_Color_Cache::Of(Rule_Grid->q).Lookups() == 0) state.SkipWithError("no colour looked up");
}
BENCHMARK(BM_Grid_Paint_Status_Rule)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_Grid_Paint_No_Rules(benchmark::State& state)
{
    Paint_Positions(state, *Plain_Grid);
}
BENCHMARK(BM_Grid_Paint_No_Rules)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;
    auto engine = std::make_unique<TFrmManagScreen>();
    if (!Attach_Ctrl_Handlers(*engine)) return 1;
    {
        TBench_Grid rule_grid(Rule_Tag), plain_grid(Plain_Tag);
        Add_Object(Rule_Tag, rule_grid.q, true);
        Add_Object(Plain_Tag, plain_grid.q, false);
        Rule_Grid = &rule_grid;
        Plain_Grid = &plain_grid;

        TRatio_Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        const auto a = reporter.times.find("BM_Grid_Paint_Status_Rule");
        const auto b = reporter.times.find("BM_Grid_Paint_No_Rules");
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("250 positions with the status rule: %.1f ms, without rules: %.1f ms, ratio: %.2f"
                        " (target <= 1.5)\n",
                        a->second, b->second, a->second / b->second);
        // Line 4 has no colour: reported once for each reopening of the rows.
        Unexpected_Error_Lines(dir, QStringLiteral("Field Not Found > COLOR"));
    }
    engine.reset();
    Main_Db_Object = nullptr;
    return 0;
}
