// The Excel export of an open query of 10,000 rows x 10 fields (integers, reals, texts, dates)
// on the embedded database, against libxlsxwriter writing the same cells from plain arrays.
// main prints both times, the export's rate and the ratio; the target is at most 1.5.

#include "bench/bench_database.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/qry_to_excel.h"
#include "foundation/db/query.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// main builds a scratch database, opens one query over it and lends that query to the other
// functions through a global pointer. Load_Arrays drains the query into Arrays before timing
// starts, so the libxlsxwriter benchmark pays nothing for reading rows. The export benchmark gets
// the same open query again in each iteration. Both benchmarks therefore depend on main's setup,
// and the reporter hands their times back to main for the ratio.
constexpr int Rows = 10000;
// Load_Arrays reads by position: 0 to 3 are numbers, 4 to 7 texts, 8 and 9 dates. Reordering this
// list means changing those offsets and the header list in BM_Libxlsxwriter.
constexpr const char* Sql = "select K, I2, F1, F2, S1, S2, S3, S4, D1, D2 from BENCH order by K";

QString Folder;
// Points at a local of main, so it can be used only between Load_Arrays and the end of the
// benchmark run.
TDRXQVQuery* Query = nullptr;

// Fills the table with one recursive insert, so SQLite commits the 10,000 rows once. Row 10 gets
// I2 = 10, F1 = 102.5 and D1 = 45000.51; D2 cycles through 45100 to 45129.
bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    const bool ok =
        Exec(db, "CREATE TABLE BENCH (K INTEGER PRIMARY KEY, I2 INTEGER, F1 REAL, F2 REAL, S1 TEXT, S2 TEXT, "
                 "S3 TEXT, S4 TEXT, D1 DATETIME, D2 DATETIME)") &&
        Exec(db, "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < " + QByteArray::number(Rows) +
                     ") INSERT INTO BENCH SELECT I, I % 97, I * 10.25, I / 7.0, 'Name ' || (I % 313), 'Site ' || I, "
                     "'Truck ' || (I % 41), 'Remark for row ' || I, 45000.5 + I / 1000.0, 45100 + I % 30 FROM N");
    sqlite3_close(db);
    return ok;
}

// The same cells as plain values.
struct TArrays {
    std::vector<double> numbers[4];
    std::vector<std::string> texts[4];
    std::vector<double> dates[2];
};
TArrays Arrays;

// Appends without clearing, so a second call would double the vectors. It leaves the query at its
// end.
void Load_Arrays()
{
    Query->First();
    while (!Query->Eof()) {
        for (int i = 0; i < 4; ++i) Arrays.numbers[i].push_back(Query->Fields(i).AsFloat());
        for (int i = 0; i < 4; ++i) Arrays.texts[i].push_back(Query->Fields(4 + i).AsString().toStdString());
        for (int i = 0; i < 2; ++i) Arrays.dates[i].push_back(Query->Fields(8 + i).AsDateTime());
        Query->Next();
    }
}

void BM_Qry_To_Excel(benchmark::State& state)
{
    QList<TExcel_Column> columns;
    // Tags count from 1, in the order of the select list.
    for (int i = 0; i < Query->FieldCount(); ++i)
        columns.append({.Field_Name = Query->Fields(i).FieldName(), .Tag = i + 1, .Label = {}, .Time_Only = false});
    const QString file = Folder + QStringLiteral("export.xlsx");
    for (auto _ : state) {
        try {
            if (!QRY_TO_EXCEL(*Query, file, QStringLiteral("Bench,Rows"), 1, 1, columns)) {
                state.SkipWithError("export failed");
                break;
            }
        } catch (const std::exception& e) {
            // An exception must not leave the benchmark function, so it becomes a skipped result
            // with its message.
            state.SkipWithError(e.what());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Qry_To_Excel)->Unit(benchmark::kMillisecond)->Iterations(3);

// Creates and closes a whole workbook per iteration, so building, compressing and writing the file
// are all in the measured time.
void BM_Libxlsxwriter(benchmark::State& state)
{
    const std::string file = (Folder + QStringLiteral("arrays.xlsx")).toStdString();
    const char* headers[] = {"K", "I2", "F1", "F2", "S1", "S2", "S3", "S4", "D1", "D2"};
    for (auto _ : state) {
        lxw_workbook* book = workbook_new(file.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* date_format = workbook_add_format(book);
        format_set_num_format(date_format, "mm/dd/yyyy hh:mm");
        worksheet_write_string(sheet, 0, 0, "Bench", nullptr);
        worksheet_write_string(sheet, 1, 0, "Rows", nullptr);
        for (lxw_col_t c = 0; c < 10; ++c) worksheet_write_string(sheet, 2, c, headers[c], nullptr);
        for (int r = 0; r < Rows; ++r) {
            // Rows are zero-based here: two title lines and the headers take 0 to 2, so record 0
            // lands in row 3 and record 9999 in row 10002.
            const lxw_row_t row = static_cast<lxw_row_t>(3 + r);
            for (lxw_col_t c = 0; c < 4; ++c) worksheet_write_number(sheet, row, c, Arrays.numbers[c][r], nullptr);
            for (lxw_col_t c = 0; c < 4; ++c)
                worksheet_write_string(sheet, row, 4 + c, Arrays.texts[c][r].c_str(), nullptr);
            for (lxw_col_t c = 0; c < 2; ++c) worksheet_write_number(sheet, row, 8 + c, Arrays.dates[c][r], date_format);
        }
        // Closing writes the file and frees the workbook with its sheet and format, so none of
        // these pointers may be used afterwards.
        if (workbook_close(book) != LXW_NO_ERROR) {
            state.SkipWithError("workbook_close failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_Libxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    Folder = dir.path() + QStringLiteral("/");
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    auto db = Open_Bench_Database(dir, db_file);
    if (!db) return 1;
    {
        // The inner block destroys the query while the database object still exists.
        TDRXQVQuery query;
        query.SQL.SetText(QString::fromLatin1(Sql));
        query.Open();
        Query = &query;
        Load_Arrays();

        TRatio_Reporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        Query = nullptr;
        const bool clean = Unexpected_Error_Lines(dir).isEmpty();
        // A benchmark left out by a command-line filter reads as 0 here, which suppresses the
        // summary and avoids dividing by zero. With 600 ms against 400 ms the line shows 16667
        // rows/s and a ratio of 1.50.
        const double export_ms = reporter.times["BM_Qry_To_Excel"], arrays_ms = reporter.times["BM_Libxlsxwriter"];
        if (clean && export_ms > 0 && arrays_ms > 0)
            std::printf("QRY_TO_EXCEL of %d rows x 10 fields: %.0f ms, libxlsxwriter from arrays: %.0f ms; "
                        "export: %.0f rows/s; ratio QRY_TO_EXCEL / libxlsxwriter: %.2f (target <= 1.5)\n",
                        Rows, export_ms, arrays_ms, Rows / (export_ms / 1000.0), export_ms / arrays_ms);
        if (!clean) {
            Main_Db_Object = nullptr;
            return 1;
        }
    }
    Main_Db_Object = nullptr;
    return 0;
}
