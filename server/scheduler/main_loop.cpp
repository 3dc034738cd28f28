// The main loop (heartbeat and jobs), the job runner and the watchdog of the main window.

#include "job_table.h"

#include "server/host/dm_drx.h"
#include "server/host/wolk_main.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"
#include "foundation/util/format_settings.h"

#include <algorithm>
#include <limits>

namespace {

const QString Wolk = QStringLiteral("WOLK");

constexpr double Exchange_Interval_Days = 3000.0 / MSecs_Per_Day;
constexpr int Block_Window_Start_Ms = 22 * 3600 * 1000;
constexpr double Block_Repeat_Days = 90;
constexpr double Slow_Job_Secs = 30;

const QString Block_Key = QStringLiteral("BLOCK_INACTIVE_CLIENTS_AND_TRUCKS");
const QString Block_Last_Key = QStringLiteral("BLOCK_INACTIVE_CLIENTS_AND_TRUCKS_LASTTIME");

// Every pending (negative) ticket status becomes positive.
const QString Pending_Tickets = QStringLiteral(" where SHD_STATUS < 0 ");
const QString Release_Tickets_Sql =
    QStringLiteral("update ZU_SHIP_DOCK set SHD_STATUS = 0 - SHD_STATUS") + Pending_Tickets;
const QString Pending_Ticket_Look = QStringLiteral("1 from ZU_SHIP_DOCK") + Pending_Tickets;

// Seconds with one decimal, by the decimal separator of the format settings.
QString One_Decimal(double value)
{
    QString text = QString::number(value, 'f', 1);
    text.replace(QLatin1Char('.'), Format_Settings().DecimalSeparator);
    return text;
}

// Later than 22:00:00, to the millisecond.
bool In_Block_Window(TDateTime now)
{
    int h, n, s, z;
    Decode_Time(now, h, n, s, z);
    return ((h * 60 + n) * 60 + s) * 1000 + z > Block_Window_Start_Ms;
}

// Clears the cycle's running mark however the cycle ends.
struct TCycle_Mark {
    bool& mark;
    explicit TCycle_Mark(bool& m) : mark(m) { mark = true; }
    ~TCycle_Mark() { mark = false; }
};

// A failure around a job run (the runner's own logging): one error line with the job's code.
void Log_Escaped_Job(const QString& log_name, int code) noexcept
{
    Write_Err_Log(QStringLiteral("QV_WOLK ERROR: %1 | Exception: %2").arg(log_name, Current_Exception_Log_Text()), code);
}

// One job call of the cycle: a job without an operation is skipped, and nothing it raises
// reaches the cycle. True when the operation was run (also when it failed).
bool Run_Job(TFrm_Wolk_Main& main, const QString& log_name, int code) noexcept
{
    try {
        const TJob_Operation op = Job_Operation(code);
        if (!op) return false;
        main.TryRunProcessSafely(log_name, [&] { op(main); }, code);
        return true;
    } catch (...) {
        Log_Escaped_Job(log_name, code);
        return true;
    }
}

// A per-dispatcher job: the operation for every dispatcher on the central database, in list
// order, inside one run.
void Run_Dispatcher_Job(TFrm_Wolk_Main& main, const QString& log_name, int code) noexcept
{
    try {
        const TDispatcher_Operation op = Dispatcher_Operation(code);
        if (!op) return;
        main.TryRunProcessSafely(log_name, [&] {
            for (int i = 0; i < main.lst_controlled_dispatchers.Count(); ++i) {
                const TObj_Dispatcher* d = main.lst_controlled_dispatchers.Object(i);
                if (d && d->on_central_db) op(main, d->Dispatcher);
            }
        }, code);
    } catch (...) {
        Log_Escaped_Job(log_name, code);
    }
}

// A statement job of the cycle itself: the statement (a write lock) runs when the look, the
// rest of a select of one row after SELECT, finds a row for it.
void Run_Sql_Job(TFrm_Wolk_Main& main, const QString& log_name, const QString& look, const QString& sql,
                 int code) noexcept
{
    try {
        main.TryRunProcessSafely(log_name, [&] {
            TDRXQVQuery found;
            found.SQL.SetText(Main_Connection().Dialect().Select_First(1, look));
            found.Open();
            if (found.IsEmpty()) return;
            TDRXQVQuery q;
            q.SQL.SetText(sql);
            q.ExecSQL();
        }, code);
    } catch (...) {
        Log_Escaped_Job(log_name, code);
    }
}

// The heartbeat's four cases: rebuild the data modules, healthy, probe failed, connections closed.
enum class THeartbeat_Case { Rebuild, Healthy, Probe_Failed, Not_Open };

// The probe result counts only when the data modules exist and the connections are open.
THeartbeat_Case Heartbeat_Case(bool has_data_module, bool connections_open, bool probe_ok)
{
    if (!has_data_module) return THeartbeat_Case::Rebuild;
    if (!connections_open) return THeartbeat_Case::Not_Open;
    return probe_ok ? THeartbeat_Case::Healthy : THeartbeat_Case::Probe_Failed;
}

}  // namespace

bool TFrm_Wolk_Main::TryRunProcessSafely(const QString& log_name, const std::function<void()>& operation,
                                         int job_code)
{
    const TDateTime start = Now();
    Log_Srv_Detailed(QStringLiteral("[BEG] %1").arg(log_name), Wolk);
    bool result = true;
    try {
        operation();
    } catch (...) {
        result = false;
        Log_srv(QStringLiteral("QV_WOLK ERROR: %1 %2").arg(log_name, Date_Time_To_Str(Now())), Wolk);
        Write_Err_Log(QStringLiteral("QV_WOLK ERROR: %1 | Exception: %2").arg(log_name, Current_Exception_Log_Text()),
                      job_code);
    }
    const double elapsed = (Now() - start) * Secs_Per_Day;
    Log_Srv_Detailed(QStringLiteral("[END] %1 (%2 sec)").arg(log_name, One_Decimal(elapsed)), Wolk);
    if (elapsed > Slow_Job_Secs)
        Log_Srv_Detailed(QStringLiteral("\u26A0 PERFORMANCE WARNING: \"") + log_name +
                             QStringLiteral("\" exceeded 30s (") + One_Decimal(elapsed) + QStringLiteral(" sec)"),
                         Wolk);
    return result;
}

void TFrm_Wolk_Main::Run_Blocking_Jobs()
{
    Run_Job(*this, QStringLiteral("Block_Inactive_Clients"), Job_Block_Clients);
    Run_Job(*this, QStringLiteral("Block_Inactive_Trucks"), Job_Block_Trucks);
}

void TFrm_Wolk_Main::Heartbeat()
{
    // Each value is asked only where it decides: the connections with the data modules there,
    // the probe query with the connections open.
    const bool has_data_module = DM_DRX != nullptr;
    const bool connections_open = has_data_module && Main_Db_Object && Main_Db_Object->Connections_are_open;
    if (connections_open) {
        try {
            Cycle_Reads = std::make_unique<TRead_Scope>(*Main_Db_Object);
        } catch (...) {
            // the probe reports what is wrong with the database
            Cycle_Reads.reset();
        }
    }
    const bool probe_ok = connections_open && DM_DRX->check_db();
    switch (Heartbeat_Case(has_data_module, connections_open, probe_ok)) {
    case THeartbeat_Case::Rebuild:
        Log_System(QStringLiteral("Heartbeat, ReBuild DM,H_LAST_Cycle"), Wolk);
        Dm_Drx_Owned.reset();
        Dm_Drx_Owned = std::make_unique<TDM_DRX>();
        DM_DRX = Dm_Drx_Owned.get();
        Recreate_Kind_And_Values();
        Timer_General.setInterval(H_Timer);
        break;
    case THeartbeat_Case::Not_Open:
        Log_System(QStringLiteral("Heartbeat, Connections Not Open,H_LAST_Cycle"), Wolk);
        if (Main_Db_Object && Main_Db_Object->Activate_connections()) {
            Log_System(QStringLiteral("Heartbeat, Connections ReConnected,H_LAST_Cycle"), Wolk);
        } else {
            Log_System(QStringLiteral("Heartbeat, Connections Failed to Reconnect,H_LAST_Cycle"), Wolk);
            Free_Dm_Drx();
        }
        break;
    case THeartbeat_Case::Healthy:
        Db_Is_OK = true;
        if (Day_Number(Now()) > Day_Number(H_Last_Cycle) || Counter_Do_shd > Freq_do_shd ||
            counter_Activate_Order > Freq_Activate_Order || counter_DO_IMP_EXP >= Freq_DO_IMP_EXP ||
            counter_General >= Freq_General)
            w_dog_counter = 0;
        break;
    case THeartbeat_Case::Probe_Failed:
        Write_Err_Log(QStringLiteral("DB_Not_OK"), 3002);
        Log_System(QStringLiteral("Heartbeat, DB Failed ,H_LAST_Cycle"), Wolk);
        Free_Dm_Drx();
        // Ten times slower, within what a timer can hold.
        Timer_General.setInterval(static_cast<int>(
            std::min<qint64>(qint64(H_Timer) * 10, std::numeric_limits<int>::max())));
        break;
    }
}

void TFrm_Wolk_Main::Run_Due_Jobs()
{
    QString step;
    try {
        Log_System(QStringLiteral("Heartbeat, DB OK,H_LAST_Cycle"), Wolk);

        if (Run_Every_3sec_LastRun + Exchange_Interval_Days < Now()) {
            Run_Every_3sec_LastRun = Now();
            step = QStringLiteral("STL8");
            Run_Job(*this, QStringLiteral("Timer_Xml_Import_ExportTimer"), Job_Exchange);
        }

        if (In_Block_Window(Now())) {
            if (Get_Ini(QStringLiteral("CONCRETE"), Block_Key).trimmed() == QLatin1String("*"))
                Put_INI(QStringLiteral("CONCRETE"), Block_Key, QStringLiteral("FALSE"));
            if (Get_Ini_Bool(QStringLiteral("CONCRETE"), Block_Key, true, true)) {
                const double last = Str_To_Float_Platform_Def(Get_Ini(QStringLiteral("CONCRETE"), Block_Last_Key), 0);
                if (last == 0 || Now() - last >= Block_Repeat_Days) {
                    Put_INI(QStringLiteral("CONCRETE"), Block_Last_Key, Float_To_Str(Now()));
                    Run_Blocking_Jobs();
                }
            }
        }

        if (Day_Number(Now()) > Day_Number(H_Last_Cycle)) {
            step = QStringLiteral("STL1");
            Run_Job(*this, QStringLiteral("ReCalc_Inv_Rct_Debit"), Job_Recalc_Inv_Rct_Debit);
            step = QStringLiteral("STL2");
            Run_Job(*this, QStringLiteral("ReCalc_Open_Trn_Debit"), Job_Recalc_Open_Trn_Debit);
            step = QStringLiteral("STL3:") + QString::number(0);
            Run_Dispatcher_Job(*this, QStringLiteral("dispatcher_daily_oper"), Job_Dispatcher_Daily);
        }

        H_Last_Cycle = Now();

        if (Counter_Do_shd > Freq_do_shd) {
            step = QStringLiteral("STL4");
            Run_Job(*this, QStringLiteral("do_shd"), Job_Do_Shd);
            step = QStringLiteral("STL5");
            Run_Sql_Job(*this, QStringLiteral("STL5"), Pending_Ticket_Look, Release_Tickets_Sql, Job_Release_Tickets);
            Counter_Do_shd = 0;
        }
        if (counter_Activate_Order > Freq_Activate_Order) {
            Run_Dispatcher_Job(*this, QStringLiteral("dispatcher_timer_oper"), Job_Dispatcher_Timer);
            counter_Activate_Order = 0;
        }
        if (counter_Do_Check_Comm > Freq_Do_Check_Comm) {
            step = QStringLiteral("STL7");
            Run_Job(*this, QStringLiteral("Timer_Comm_StatusTimer"), Job_Comm_Status);
            counter_Do_Check_Comm = 0;
        }
        if (counter_DO_IMP_EXP >= Freq_DO_IMP_EXP) {
            step = QStringLiteral("STL9");
            Run_Job(*this, QStringLiteral("Process_truck_work_plan"), Job_Truck_Work_Plan);
            counter_DO_IMP_EXP = 0;
        }
        if (counter_General >= Freq_General) {
            if (WOLK_BATCH_OPERATION > -1) {
                Log_srv(QStringLiteral("Exec OPER:") + QString::number(WOLK_BATCH_OPERATION), Wolk);
                step = QStringLiteral("STL10");
                Run_Job(*this, QStringLiteral("Start_Exec_Batch_Operation"), Job_Batch_Operation);
            }
            counter_General = 0;
        }

        ++counter_Activate_Order;
        ++counter_DO_IMP_EXP;
        ++counter_General;
        ++counter_Do_Check_Comm;
        ++Counter_Do_shd;

        Put_INI(QStringLiteral("Concrete"), QStringLiteral("H_Last_Cycle"), Float_To_Str(Now()), TIni_Write::Unsynced);
    } catch (const std::exception& e) {
        if (Main_Db_Object) Main_Db_Object->Connections_are_open = false;
        Write_Err_Log(QStringLiteral("QV_WOLK DATABASE ERROR:") + step + QStringLiteral(",excp:") + Exception_Text(e),
                      9997);
    } catch (...) {
        if (Main_Db_Object) Main_Db_Object->Connections_are_open = false;
        Write_Err_Log(QStringLiteral("QV_WOLK DATABASE ERROR:") + step + QStringLiteral(",excp:Unknown exception"),
                      9997);
    }
}

void TFrm_Wolk_Main::End_Cycle_Reads()
{
    if (!Cycle_Reads) return;
    try {
        Cycle_Reads->End();
    } catch (const std::exception& e) {
        Write_Err_Log(QStringLiteral("QV_WOLK DATABASE ERROR:end of the cycle's reads,excp:") + Exception_Text(e), 9997);
    }
    Cycle_Reads.reset();
}

void TFrm_Wolk_Main::Timer_GeneralTimer()
{
    // A tick that arrives while a cycle runs (a job letting events through) starts nothing,
    // also after the watchdog has cleared Global_In_Timer.
    if (Cycle_Running || Global_In_Timer || Jobs_Off) return;
    TCycle_Mark running(Cycle_Running);
    Global_In_Timer = true;
    Db_Is_OK = false;

    try {
        Heartbeat();
        // Only a healthy heartbeat runs jobs.
        if (!Db_Is_OK) {
            Log_System(QStringLiteral("Heartbeat, DB NOT OK,H_LAST_Cycle:") + Date_Time_To_Str(H_Last_Cycle), Wolk);
            Set_Edit1(QString());
        } else {
            Run_Due_Jobs();
        }
        End_Cycle_Reads();
        Global_In_Timer = false;
    } catch (const std::exception& e) {
        // A failing heartbeat leaves Global_In_Timer set: the loop idles until the watchdog.
        Cycle_Reads.reset();
        Application_Handle_Exception(Exception_Text(e));
    } catch (...) {
        Cycle_Reads.reset();
        Application_Handle_Exception(QStringLiteral("Unknown exception"));
    }
}

void TFrm_Wolk_Main::Timer1Timer()
{
    if (!run_as_service) {
        Run_Guarded([this] {
            const TDateTime now = Now();
            Set_Status_Panel(1, Date_To_Str(now));
            Set_Status_Panel(2, Time_To_Str(now));
        });
    }
    if (Jobs_Off) return;  // no loop to watch
    ++w_dog_counter;
    if (w_dog_counter > 100) {
        Global_In_Timer = false;
        Counter_Do_shd = Freq_do_shd;
        counter_Activate_Order = Freq_Activate_Order;
        counter_DO_IMP_EXP = Freq_DO_IMP_EXP;
        counter_General = Freq_General;
        w_dog_counter = 0;
        Run_Guarded([] { Write_Err_Log(QStringLiteral("QV_WOLK WDOG EVENT"), 9999); });
    }
}
