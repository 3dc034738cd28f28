// A peak day of delivery tickets printed: 900 tickets of plant 1, each with two additions and
// three raw materials, printed one by one by Print_Ship_Dock in the demo's print format (table
// definitions 1201 and 1202 of the demo rows, a third one of the ticket's raw materials) with the
// demo's report project into a PDF file, against the bare work it stands for: the three ticket
// SELECTs and the same texts drawn by QPainter on a QPdfWriter at the same places. Both write a
// file on disk per ticket, in wall time, on the embedded database. main prints the ratio of the
// two times and the time of the 900.

#include "bench/bench_database.h"
#include "reports/tickets/ship_dock_print.h"

#include "dictionary/engine/screen_engine.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/date_time.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

// Seed writes this range as literals, tickets 10001 to 10900, so a change of Tickets or
// First_Ticket must be made there as well.
constexpr int Tickets = 900;
constexpr int First_Ticket = 10001;

// Set by main before the benchmarks run. The same path goes into the configuration as
// SHIP_DOCK_PRINTER, so both benchmarks write to one place.
QString Pdf_File;

// The raw materials of a ticket, the format's third table definition.
const char* const Seed = R"(
insert into ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D, TBL_SQL,
    TABLEDESCRIPTION, TBD_RT_VIEW_GRP) values (1203, 'ZU_SHD_PQNT', 0, 'SQL TABLE', 0, 0, 0, 'ZU_SHD_PQNT',
    'Delivery ticket materials print', 0);
insert into ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) values
    (1203, 1, '', 'select SDQ_RAW_MAT, SDQ_REQ_QNT, SDQ_REAL_QNT from ZU_SHD_PQNT'),
    (1203, 2, '', ' where SDQ_PLANT = [&0] and SDQ_NUMBER = [&1] order by SDQ_RAW_MAT');
update ZUVALUES set DATA = printf('%-6d%-6d%-6d%-4d%-4d', 1201, 1202, 1203, 0, 0) where TABLEID = 121 and LINEID = 1;
with recursive n(i) as (select 10001 union all select i + 1 from n where i < 10900)
insert into ZU_SHIP_DOCK (SHD_PLANT, SHD_NUMBER, SHD_DATE, SHD_QNT, SHD_CUST_CODE, SHD_WALKIN_CUST_BR, SHD_SITE,
    SHD_ITEM, SHD_ITEM_PRICE, SHD_PHIS_PLANT, SHD_TRUCK_NO)
    select 1, i, 45800 + i / 1000.0, 8, 100, 0, 1, '30MPA', 256000, 1, '103' from n;
insert into ZU_SHD_ADDITION (SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_QNT, SDA_AMMOUNT, SDA_EXPLAIN)
    select 1, SHD_NUMBER, 'A', 1, 8, 4000, 'Pump' from ZU_SHIP_DOCK where SHD_NUMBER >= 10001;
insert into ZU_SHD_ADDITION (SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_QNT, SDA_AMMOUNT, SDA_EXPLAIN)
    select 1, SHD_NUMBER, 'A', 2, 1, 1500, 'Waiting' from ZU_SHIP_DOCK where SHD_NUMBER >= 10001;
insert into ZU_SHD_PQNT (SDQ_PLANT, SDQ_NUMBER, SDQ_RAW_MAT, SDQ_REQ_QNT, SDQ_REAL_QNT)
    select 1, SHD_NUMBER, m.c, m.q, m.q from ZU_SHIP_DOCK, (select 10 as c, 2400 as q union all select 40, 6400
    union all select 50, 8000) m where SHD_NUMBER >= 10001;
)";

// Fills the file with the demo rows first and Seed after them, since Seed updates a ZUVALUES row
// that it does not insert, and its tickets refer to customer 100, site 1 and item 30MPA, which it
// does not insert either. Ticket dates come from the number: 45800 + 10001 / 1000.0 is 45810.001,
// so each ticket has its own time.
bool Build_Database(const QString& file)
{
    QFile demo(QStringLiteral(QV_SOURCE_DIR "/demo/demo_data.sql"));
    if (!demo.open(QIODevice::ReadOnly)) return false;
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    // The chain stops at the first step that fails; COMMIT is then not reached and closing the
    // connection rolls the rows back.
    const bool ok = Exec(db, "BEGIN") && Exec(db, demo.readAll()) && Exec(db, Seed) && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

void BM_Print_Ship_Dock(benchmark::State& state)
{
    for (auto _ : state)
        for (int n = First_Ticket; n < First_Ticket + Tickets; ++n)
            Print_Ship_Dock(1, n, 0, 0, false, QString(), QString(), 0);
    // A missing file has size 0 just like an empty one. The check tells something only while this
    // benchmark runs before the bare one, which writes the same path; the order of registration
    // gives that.
    if (QFile(Pdf_File).size() == 0) state.SkipWithError("no ticket printed");
    state.SetItemsProcessed(state.iterations() * Tickets);
}
// One iteration is already the whole day of 900 tickets. Real time is taken because CPU time would
// leave out the waiting for the disk.
BENCHMARK(BM_Print_Ship_Dock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The statements of the format's three definitions, bound.
const char* const Ticket_Sql =
    "select SHD_PLANT, SHD_NUMBER, SHD_DATE, SHD_QNT, SHD_ITEM, ZU_ITEMS.DESCRIPTION as ITEM_DESCRIPTION, "
    "SHD_ITEM_PRICE / 100.0 as ITEM_PRICE, SHD_TRUCK_NO, ZU_SUP_CUS.NAME as CUSTOMER_NAME, SITE_DESCRIPTION, "
    "PLANT.B_P_NAME as PLANT_NAME, COMPANY.B_P_NAME as COMPANY_NAME from ZU_SHIP_DOCK "
    "left join ZU_ITEMS on ITEM_CODE = SHD_ITEM left join ZU_SUP_CUS on SUPPLIER_CUSTOMER_CODE = SHD_CUST_CODE "
    "left join ZU_SITES on SITE_ACC_BRANCH = SHD_WALKIN_CUST_BR and SITE_ACCOUNT_NO = SHD_CUST_CODE "
    "and SITE_NUMBER = SHD_SITE left join ZU_BR_PL PLANT on PLANT.B_P_NUM = SHD_PLANT "
    "left join ZU_BR_PL COMPANY on COMPANY.B_P_NUM = PLANT.B_P_COMPANY_CODE where SHD_PLANT = :PL and SHD_NUMBER = :NO";
// Amounts are stored in hundredths. The divisor is 100.0 and not 100 because SQLite divides two
// integers to an integer: 1550 / 100 gives 15, 1550 / 100.0 gives 15.5.
const char* const Additions_Sql =
    "select SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_ITEM, SDA_QNT, SDA_AMMOUNT / 100.0 as SDA_AMOUNT, "
    "SDA_EXPLAIN from ZU_SHD_ADDITION where SDA_PLANT = :PL and SDA_NUMBER = :NO order by SDA_TYPE, SDA_CODE";
const char* const Materials_Sql = "select SDQ_RAW_MAT, SDQ_REQ_QNT, SDQ_REAL_QNT from ZU_SHD_PQNT "
                                  "where SDQ_PLANT = :PL and SDQ_NUMBER = :NO order by SDQ_RAW_MAT";

// A statement passed here must hold both :PL and :NO. The plant is fixed at 1, the plant of the
// seeded tickets.
void Open_Bound(TDRXQVQuery& q, const char* sql, int number)
{
    q.SQL.SetText(QString::fromLatin1(sql));
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(1);
    q.ParamByName(QStringLiteral("NO")).SetAsInteger(number);
    q.Open();
}

// The texts of the demo's ticket layout (A5 landscape, margins 10) at their places.
class TBare_Ticket {
public:
    // The painter starts on the writer here and the resolution is read once, so page size, margins
    // and resolution must be set on the writer before. At 1200 dots per inch, dots_ is 1200 /
    // 25.4, about 47.24 dots per millimetre.
    explicit TBare_Ticket(QPdfWriter& writer) : painter_(&writer), dots_(writer.resolution() / 25.4) {}
    void Text(double x, double y, double w, double h, const QString& text, int size = 10, bool bold = false,
              Qt::Alignment align = Qt::AlignLeft)
    {
        // The size is in points, which Qt scales by the writer's resolution itself; only the
        // places need dots_.
        QFont font(QStringLiteral("DejaVu Sans"), size);
        font.setBold(bold);
        painter_.setFont(font);
        // Places are millimetres inside the layout's margin; the 10 is added here because the
        // page's own margins are set to 0. The price column, x 150 and w 40, thus ends at 200 mm,
        // 10 mm short of the page edge.
        painter_.drawText(QRectF((10 + x) * dots_, (10 + y) * dots_, w * dots_, h * dots_), align | Qt::AlignTop, text);
    }

private:
    // Its destructor ends the painting, which completes the PDF, so a TBare_Ticket must be
    // destroyed before its writer and file.
    QPainter painter_;
    double dots_;
};

// For each ticket, opens the three queries, draws the fixed part from the row of h and then walks
// l for the additions. At the end of the loop body t, writer and file are destroyed in that order,
// so completing the PDF falls inside the measured time.
void BM_Bare_Selects_And_Pdf_Writer(benchmark::State& state)
{
    // Fixed to English so that the texts do not depend on the machine's locale: 2560 comes out as
    // 2,560.00.
    const QLocale numbers(QLocale::English);
    const auto amount = [&numbers](const TField& f) { return numbers.toString(f.AsFloat(), 'f', 2); };
    for (auto _ : state) {
        for (int n = First_Ticket; n < First_Ticket + Tickets; ++n) {
            TDRXQVQuery h, l, m;
            Open_Bound(h, Ticket_Sql, n);
            Open_Bound(l, Additions_Sql, n);
            // Run for the cost of the SELECT; the layout draws none of its rows.
            Open_Bound(m, Materials_Sql, n);
            QFile file(Pdf_File);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            QPdfWriter writer(&file);
            writer.setPageSize(QPageSize(QSizeF(210, 148), QPageSize::Millimeter));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setResolution(1200);
            TBare_Ticket t(writer);
            const auto field = [&h](const char* name) { return h.FieldByName(QString::fromLatin1(name)).AsString(); };
            t.Text(0, 0, 120, 7, field("COMPANY_NAME"), 14, true);
            t.Text(0, 8, 120, 6, field("PLANT_NAME") + QStringLiteral(", plant ") + field("SHD_PLANT"));
            t.Text(120, 0, 70, 7, QStringLiteral("Delivery ticket"), 14, true, Qt::AlignRight);
            t.Text(120, 8, 70, 7, QStringLiteral("Original"), 12, true, Qt::AlignRight);
            const char* const labels[] = {"Ticket", "Date", "Customer", "Site", "Truck"};
            const QString values[] = {field("SHD_NUMBER"), Date_Time_To_Str(Field_Date(h, QStringLiteral("SHD_DATE"))),
                                      field("CUSTOMER_NAME"), field("SITE_DESCRIPTION"), field("SHD_TRUCK_NO")};
            // Labels and values pair by index. The rows start at 20, 27, 34, 41 and 48 and end at
            // 54, above the item heading at 58.
            for (int i = 0; i < 5; ++i) {
                t.Text(0, 20 + 7 * i, 28, 6, QString::fromLatin1(labels[i]), 10, true);
                t.Text(28, 20 + 7 * i, 85, 6, values[i]);
            }
            t.Text(0, 58, 25, 6, QStringLiteral("Item"), 10, true);
            t.Text(25, 58, 75, 6, QStringLiteral("Description"), 10, true);
            t.Text(100, 58, 30, 6, QStringLiteral("Quantity"), 10, true, Qt::AlignRight);
            t.Text(150, 58, 40, 6, QStringLiteral("Price"), 10, true, Qt::AlignRight);
            t.Text(0, 65, 25, 6, field("SHD_ITEM"));
            t.Text(25, 65, 75, 6, field("ITEM_DESCRIPTION"));
            t.Text(100, 65, 30, 6, amount(h.FieldByName(QStringLiteral("SHD_QNT"))), 10, false, Qt::AlignRight);
            t.Text(150, 65, 40, 6, amount(h.FieldByName(QStringLiteral("ITEM_PRICE"))), 10, false, Qt::AlignRight);
            t.Text(0, 74, 100, 6, QStringLiteral("Additions"), 10, true);
            // y is the top of the next free row and is still needed after the loop. The two seeded
            // additions lie at 81 and 87, y ends at 93, and the total is drawn at 95 as 40.00 +
            // 15.00 = 55.00. Without additions it would be 0.00 at 83.
            double y = 81, total = 0;
            for (l.First(); !l.Eof(); l.Next(), y += 6) {
                t.Text(0, y, 25, 6, l.FieldByName(QStringLiteral("SDA_CODE")).AsString());
                t.Text(25, y, 75, 6, l.FieldByName(QStringLiteral("SDA_EXPLAIN")).AsString());
                t.Text(100, y, 30, 6, amount(l.FieldByName(QStringLiteral("SDA_QNT"))), 10, false, Qt::AlignRight);
                t.Text(150, y, 40, 6, amount(l.FieldByName(QStringLiteral("SDA_AMOUNT"))), 10, false, Qt::AlignRight);
                total += l.FieldByName(QStringLiteral("SDA_AMOUNT")).AsFloat();
            }
            t.Text(0, y + 2, 100, 6, QStringLiteral("Additions total"), 10, true);
            t.Text(150, y + 2, 40, 6, numbers.toString(total, 'f', 2), 10, true, Qt::AlignRight);
            // The foot has a fixed place. The box of the total ends at y + 8, so up to five
            // additions (y = 111) stay clear of 119.
            t.Text(0, 119, 120, 6, QStringLiteral("Received by: ______________________"));
            t.Text(120, 119, 70, 6, QStringLiteral("Page 1 of 1"), 9, false, Qt::AlignRight);
        }
    }
    state.SetItemsProcessed(state.iterations() * Tickets);
}
BENCHMARK(BM_Bare_Selects_And_Pdf_Writer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // Fonts and painting need a QGuiApplication; the offscreen platform needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Beside the executable: a temporary folder may be in memory.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/ship_dock_print_bench-XXXXXX"));
    if (!dir.isValid()) return 1;
    const QString db_file = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(db_file)) return 1;
    Pdf_File = dir.filePath(QStringLiteral("tickets/SHIP_DOCK.PDF"));
    auto db = Open_Bench_Database(dir, db_file,
                                  "db_Sql_Trn=" QV_SOURCE_DIR "/db/sql/sqlite.trn\nRep_Dir=" QV_SOURCE_DIR
                                  "/demo/reports\n[CONCRETE]\nSHIP_DOCK_PRINTER=" +
                                      Pdf_File.toUtf8() + "\n");
    if (!db) return 1;
    In_Service_Mode = true;
    auto engine = std::make_unique<TFrmManagScreen>();

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Unexpected_Error_Lines(dir);
    // A benchmark left out by a command line filter is missing here, and then nothing is printed.
    // The times count as milliseconds: 9000 against 6000 would print a ratio of 1.50 and 9.0 s.
    const auto a = reporter.times.find("BM_Print_Ship_Dock");
    const auto b = reporter.times.find("BM_Bare_Selects_And_Pdf_Writer");
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio Print_Ship_Dock / bare: %.2f (target <= 2); %d tickets: %.1f s (target < 20)\n",
                    a->second / b->second, Tickets, a->second / 1000);
    // The engine and the cached tables go while the database is still there. On return db is
    // destroyed before dir, which removes the files, because locals go in reverse order of
    // declaration.
    engine.reset();
    Reset_Code_Table_Caches();
    Main_Db_Object = nullptr;
    return 0;
}
