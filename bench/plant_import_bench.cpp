// One exchange run's import of 1,000 delivery-ticket files received from plant 1 (one ticket row
// each, for 20 orders of customer 100 at its site 1) on the embedded database file, with the
// full road of each file as the server runs it: import, the real price run (installed as at the
// server's start), the follow-up (customer debit with its tax, order totals), deletion. Every
// ticket is priced under the site's contract 20 and costed by distance. main prints files per
// second; the target is at least 200 files/s.

#include "server/dispatch/ship_dock_services.h"
#include "server/exchange/plant_import.h"
#include "server/host/wolk_main.h"

#include "bench/bench_database.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Files = 1000;
constexpr int Orders = 20;
constexpr int Plant = 1;
const TDateTime Price_Day = 45292;  // 2024-01-01: the price list and transport contract start

TFrm_Wolk_Main* Wolk = nullptr;
QString Rcv_Folder;
QString Db_File;
int Next_Ticket = 1;

bool Build_Database(const QString& file)
{
    sqlite3* db = Open_Schema_Database(file);
    if (!db) return false;
    bool ok = Exec(db, "BEGIN") && Seed_Priced_Ticket_Rows(db, Price_Day);
    for (int o = 1; ok && o <= Orders; ++o)
        ok = Exec(db, "insert into ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_REQ_PLANT, COR_QNT, COR_CURR_QNT, "
                      "COR_TERMINATION, COR_FREQ, COR_CUST_CODE, COR_SITE, COR_DESTINATION) values (1, " +
                          QByteArray::number(o) + ", 1, 100000, 100000, '<', 15, 100, 1, 1)");
    ok = ok && Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

QByteArray Field(const char* name, int type, const QByteArray& text, bool key = false)
{
    return QByteArray("<") + name + " TypeId=\"" + QByteArray::number(type) + "\" IsKey=\"" + (key ? "T" : "F") +
           "\">" + text + "</" + name + ">";
}

// A ticket document as a plant writes it.
QByteArray Ticket_Doc(int number, TDateTime date)
{
    const QByteArray n = QByteArray::number(number);
    const QByteArray order = QByteArray::number(number % Orders + 1);
    const QByteArray day = QByteArray::number(date, 'f', 5);
    return "<?xml version='1.0'?><DRXDb><ZU_Tbl_1 TblName=\"ZU_SHIP_DOCK\"><NEW_ROW>" + Field("SHD_PLANT", 1, "1", true) +
           Field("SHD_NUMBER", 1, n, true) + Field("SHD_DATE", 10, day) + Field("SHD_ORDER_PLANT", 1, "1") +
           Field("SHD_ORDER_NO", 1, order) + Field("SHD_CUST_CODE", 1, "100") + Field("SHD_WALKIN_CUST_BR", 1, "0") +
           Field("SHD_SITE", 1, "1") + Field("SHD_DEST_NUM", 1, "1") + Field("SHD_STATUS", 1, "1") +
           Field("SHD_PHIS_PLANT", 1, "1") +
           Field("SHD_ITEM", 4, "B30") + Field("SHD_ITEM_PROD", 4, "B30") + Field("SHD_QNT", 2, "8.5") +
           Field("SHD_QNT_PROD", 2, "8.5") + Field("SHD_TRUCK_NO", 4, "T-" + n) + Field("SHD_DISPATCHER", 1, "-1") +
           Field("SHD_RET_PLANT_NUM", 1, "1") + Field("SHD_BATCH_BOOK", 1, "1") + Field("SHD_INVOICE_BRANCH", 1, "0") +
           Field("SHD_INVOICE_NO", 1, "0") + Field("SHD_LOAD_NUM", 1, "1") + Field("SHD_TRANSPORTER", 1, "1") +
           "</NEW_ROW></ZU_Tbl_1></DRXDb>";
}

void Drop_Files(TDateTime now)
{
    for (int i = 0; i < Files; ++i, ++Next_Ticket) {
        QFile f(Rcv_Folder + QStringLiteral("S%1.XML").arg(Next_Ticket));
        f.open(QIODevice::WriteOnly);
        f.write(Ticket_Doc(Next_Ticket, now));
    }
}

void BM_Import_Cycle(benchmark::State& state)
{
    // Files just written and looked at once are ready for a clock a minute ahead.
    TManual_Clock clock(System_Now());
    for (auto _ : state) {
        state.PauseTiming();
        clock.Set(System_Now());
        Drop_Files(clock.Get());
        Import_Received_Files(*Wolk);
        clock.Advance_Secs(60);
        state.ResumeTiming();
        Import_Received_Files(*Wolk);
        state.PauseTiming();
        if (!QDir(Rcv_Folder).isEmpty()) {
            state.SkipWithError("files left in the receive folder");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Files);
}
BENCHMARK(BM_Import_Cycle)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    Db_File = dir.filePath(QStringLiteral("bench.db"));
    if (!Build_Database(Db_File)) return 1;
    auto db = Open_Bench_Database(dir, Db_File, "db_Sql_Trn=" QV_SOURCE_DIR "/db/sql/sqlite.trn\n");
    if (!db) return 1;
    Put_INI(QStringLiteral("GENERAL"), QStringLiteral("IMPORT_XML_TABLES"), QStringLiteral("*"));
    Value_Err_Msg_Mode = 1;  // as in the service

    auto wolk = std::make_unique<TFrm_Wolk_Main>();
    wolk->run_as_service = true;
    wolk->Comm_Dir = dir.filePath(QStringLiteral("comm"));
    Rcv_Folder = dir.filePath(QStringLiteral("comm/P1/RCV/"));
    QDir().mkpath(Rcv_Folder);
    auto plant = std::make_unique<TObj_Plant>();
    plant->plant = Plant;
    wolk->Lst_Comm_Plants.Add(QString::number(Plant), std::move(plant));
    Wolk = wolk.get();

    TRatio_Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const QStringList errors = Unexpected_Error_Lines(dir);
    const auto it = reporter.times.find("BM_Import_Cycle");
    if (it != reporter.times.end() && it->second > 0)
        std::printf("import with pricing: %d ticket files in %.0f ms: %.0f files/s (target >= 200)%s\n", Files,
                    it->second, Files / (it->second / 1000.0), errors.isEmpty() ? "" : "; ERRORS IN THE ROAD, see above");
    Wolk = nullptr;
    wolk.reset();
    Set_Calc_Ship_Dock_Hook(nullptr);
    Main_Db_Object = nullptr;
    return 0;
}
