// A table report of 5,000 rows and 5 fields (a Detail band of 5 texts under a page header and
// a page footer "Page {Page} of {Pages}"), laid out and written to PDF, against the bare work
// it stands for: the same query read and the same 25,000 texts drawn by QPainter on a
// QPdfWriter at the same places, page by page. Both write a file on disk, in wall time. main
// prints the ratio of the two times (medians of five repetitions: one run disturbed by another
// process does not decide) and the report's own time.

#include "bench/bench_database.h"
#include "foundation/db/query.h"
#include "reports/engine/report_layout.h"
#include "reports/engine/report_project.h"
#include "reports/output/report_outputs.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

// main creates the data and the report definition in a temporary folder, loads both, and publishes
// the query, the definition and the output path through globals. One benchmark sends them through
// the layout and PDF stages of the report engine; the other walks the same query and paints the
// page itself. The geometry constants drive the hand-painted version and the expected page count,
// while the engine takes its geometry from the XML, so the two descriptions must be changed
// together. Both benchmarks overwrite the same PDF file.
constexpr int Rows = 5000;
constexpr int Fields = 5;
// A4, margins 10; page header 10, page footer 10, detail 5 mm; texts 36 mm wide, 38 mm apart.
constexpr double Page_W = 210, Page_H = 297, Margin = 10;
constexpr double Header_H = 10, Footer_H = 10, Detail_H = 5, Text_W = 36, Text_Step = 38;
// (297 - 20 - 10 - 10) / 5 is 51.4, and the cast drops the part row, leaving 51.
constexpr int Rows_Per_Page = static_cast<int>((Page_H - 2 * Margin - Header_H - Footer_H) / Detail_H);
// Rounds up: 5050 / 51 gives 99 pages. The first 98 hold 4998 rows and the last one holds 2.
constexpr int Pages = (Rows + Rows_Per_Page - 1) / Rows_Per_Page;

// Detail texts start 38 mm apart and are 36 mm wide, matching Text_Step and Text_W; 190 is the
// sheet width less both margins. The connection name must equal the key BM_Report_Pdf puts into
// Connections, and the fields F1 to F5 come from the BENCH table.
const char* const Project = R"(<ReportProject version="1">
 <Report name="ZU_T_90_1">
  <Page size="A4" orientation="portrait" margins="10 10 10 10"/>
  <DataView name="H" connection="RPQueryConnection1"/>
  <Band kind="PageHeader" height="10">
   <Text x="0" y="0" w="190" h="6" bold="1">Deliveries by customer</Text>
  </Band>
  <Band kind="Detail" view="H" height="5">
   <Text x="0" y="0" w="36" h="5">{H.F1}</Text>
   <Text x="38" y="0" w="36" h="5">{H.F2}</Text>
   <Text x="76" y="0" w="36" h="5">{H.F3}</Text>
   <Text x="114" y="0" w="36" h="5">{H.F4}</Text>
   <Text x="152" y="0" w="36" h="5">{H.F5}</Text>
  </Band>
  <Band kind="PageFooter" height="10">
   <Text x="0" y="4" w="190" h="6" align="right">Page {Page} of {Pages}</Text>
  </Band>
 </Report>
</ReportProject>
)";

QString Pdf_File;
// Owned by main's unique_ptr; the benchmarks only borrow it.
TDRXQVQuery* Rows_Query = nullptr;
const TReport_Def* Report = nullptr;

// Creates the table before preparing the insert, since preparing needs the table to exist. A
// failed step skips the row loop and the commit, and closing the connection then rolls back an
// open transaction. Row 12 becomes "Customer 12", "Plant 3", 1 and "T100012".
bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    bool ok = Exec(db, "CREATE TABLE BENCH (F1 INTEGER, F2 CHAR(30), F3 CHAR(20), F4 INTEGER, F5 CHAR(12))")
              && Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO BENCH VALUES (?, ?, ?, ?, ?)", -1, &ins, nullptr);
    for (int r = 1; ok && r <= Rows; ++r) {
        const QByteArray customer = "Customer " + QByteArray::number(r % 137);
        const QByteArray plant = "Plant " + QByteArray::number(r % 9);
        const QByteArray ticket = "T" + QByteArray::number(100000 + r);
        sqlite3_bind_int(ins, 1, r);
        sqlite3_bind_text(ins, 2, customer.constData(), static_cast<int>(customer.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, plant.constData(), static_cast<int>(plant.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 4, r % 12 + 1);
        sqlite3_bind_text(ins, 5, ticket.constData(), static_cast<int>(ticket.size()), SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

// Times layout and writing together, with a new page set in each iteration.
void BM_Report_Pdf(benchmark::State& state)
{
    TReport_Data data;
    data.Connections.insert(QStringLiteral("RPQueryConnection1"), Rows_Query);
    size_t pages = 0;
    for (auto _ : state) {
        const TReport_Pages laid_out = Layout_Report(*Report, data);
        Write_Report_Pdf(laid_out, Pdf_File);
        pages = laid_out.Pages.size();
    }
    // Guards against a fast time for an empty result: the last iteration must have laid out 99
    // pages and left a file that is not empty.
    if (pages != Pages || QFile(Pdf_File).size() == 0) state.SkipWithError("the report did not print its pages");
    state.SetItemsProcessed(state.iterations() * Rows);
}
// Wall time is used because CPU time would leave out waiting for the disk.
BENCHMARK(BM_Report_Pdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

void BM_Bare_Pdf_Writer(benchmark::State& state)
{
    TField* fields[Fields];
    // Looked up once, before timing. The pointers rely on the query staying open, and AsString
    // then reads the value of the current row.
    for (int f = 0; f < Fields; ++f) fields[f] = &Rows_Query->FieldByName(QStringLiteral("F%1").arg(f + 1));
    for (auto _ : state) {
        QFile file(Pdf_File);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QSizeF(Page_W, Page_H), QPageSize::Millimeter));
        // With no writer margins the origin is the corner of the sheet; box adds the 10 mm margin
        // itself.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        // Dots per millimetre: 1200 / 25.4 is about 47.24, so a text at x = 38 starts at (10 + 38)
        // * 47.24, about 2268 dots.
        const double dots = writer.resolution() / 25.4;
        const auto box = [dots](double x, double y, double w, double h) {
            return QRectF((Margin + x) * dots, (Margin + y) * dots, w * dots, h * dots);
        };
        QPainter painter(&writer);
        QFont plain(QStringLiteral("DejaVu Sans"), 10);
        QFont bold = plain;
        bold.setBold(true);
        // Draws the title and footer of one page. The footer text starts at 297 - 20 - 10 + 4 =
        // 271 mm inside the margin. It leaves the plain font set, which the row texts depend on.
        const auto page_frame = [&](int page) {
            painter.setFont(bold);
            painter.drawText(box(0, 0, 190, 6), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Deliveries by customer"));
            painter.setFont(plain);
            painter.drawText(box(0, Page_H - 2 * Margin - Footer_H + 4, 190, 6), Qt::AlignRight | Qt::AlignTop,
                             QStringLiteral("Page %1 of %2").arg(page).arg(Pages));
        };
        int page = 1, row_on_page = 0;
        page_frame(page);
        for (Rows_Query->First(); !Rows_Query->Eof(); Rows_Query->Next()) {
            // The check comes before drawing, so a page starts only when a row needs it and a full
            // last page is not followed by a blank one.
            if (row_on_page == Rows_Per_Page) {
                writer.newPage();
                page_frame(++page);
                row_on_page = 0;
            }
            // The first row of a page is at 10 mm and the 51st at 260 mm, ending at 265 mm, just
            // above the footer band at 267 mm.
            const double y = Header_H + row_on_page++ * Detail_H;
            for (int f = 0; f < Fields; ++f)
                painter.drawText(box(f * Text_Step, y, Text_W, Detail_H), Qt::AlignLeft | Qt::AlignTop,
                                 fields[f]->AsString());
        }
        // Ending the painter completes the PDF, so it must come before the file is closed.
        painter.end();
        file.close();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Bare_Pdf_Writer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

}  // namespace

int main(int argc, char** argv)
{
    // Fonts and painting need a QGuiApplication; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the variable must be set by now.
    QGuiApplication app(argc, argv);
    Initialize_Interleaved(argc, argv);

    // Beside the executable: a temporary folder may be in memory.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/report_pdf_bench-XXXXXX"));
    if (!dir.isValid()) return 1;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;
    const QString project_file = dir.filePath(QStringLiteral("Prj_T_90.RAV"));
    {
        // The block closes the file, which flushes it, before Load_Report_Project reads it.
        QFile file(project_file);
        if (!file.open(QIODevice::WriteOnly) || file.write(Project) < 0) return 1;
    }
    // Declared at main's level so that it outlives the benchmarks, which work from the definition
    // found in it.
    TReport_Project project;
    try {
        project = Load_Report_Project(project_file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    Report = project.Find_Report(QStringLiteral("ZU_T_90_1"));
    if (!Report) return 1;
    Pdf_File = dir.filePath(QStringLiteral("report.pdf"));
    // Held by pointer so that it can be destroyed explicitly before the database object goes.
    auto query = std::make_unique<TDRXQVQuery>();
    query->SQL.SetText(QStringLiteral("select * from BENCH order by F1"));
    query->Open();
    Rows_Query = query.get();

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Unexpected_Error_Lines(dir);
    const auto a = reporter.times.find("BM_Report_Pdf");
    const auto b = reporter.times.find("BM_Bare_Pdf_Writer");
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio report / bare QPdfWriter: %.2f (target <= 2); report: %.0f ms (target < 1000)\n",
                    a->second / b->second, a->second);
    query.reset();
    Main_Db_Object = nullptr;
    return 0;
}
