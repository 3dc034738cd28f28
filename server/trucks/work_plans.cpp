/*
 * Moves truck work-plan rows out of the live table once their day is over. Two jobs feed it: the
 * daily one per dispatcher only sets old dated rows to closed, while the work-plan job closes,
 * archives and deletes in one transaction. Within that transaction each row is archived under its
 * own savepoint, so one bad row does not stop the others. The keys of failing rows are kept for
 * the life of the process, to log a failure once. Trucks are withdrawn from the tracking server
 * last, after the commit.
 */
#include "work_plans.h"

#include "trck_client.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/scoped_transaction.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/log/log_files.h"
#include "foundation/util/drx_error.h"
#include "server/host/wolk_main.h"
#include "server/scheduler/job_table.h"

#include <set>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Rows at exactly this status are archived and then deleted; rows above it are deleted without an
// archive row.
constexpr int Closed = 100;
// In days: 0.001 * 86400 s = 86.4 s before midnight.
constexpr double Close_Margin_Days = 0.001;
constexpr int Hist_Failed_Code = 19;

// Closes the dated rows of days before `before`.
void Close_Dated_Rows(TDateTime before)
{
    // The statement does not look at the current status, so an old dated row that stands beyond
    // 100 is brought back to 100 and is then archived instead of being dropped. Running it again
    // writes the same value. Rows with TWP_SERIAL 0 or below are left alone whatever their date.
    TDRXQVQuery q;
    q.SQL.SetText(u"update ZU_TRC_WORK_PLAN set TWP_STATUS = :CLOSED where TWP_SERIAL > 0 and TWP_DATE < :BEFORE"_s);
    q.ParamByName(u"CLOSED"_s).SetAsInteger(Closed);
    q.ParamByName(u"BEFORE"_s).SetAsDateTime(before);
    q.ExecSQL();
}

// The keys (truck, serial) of the closed rows whose archiving failed in this process: a row
// that keeps failing is reported once, not at every run.
std::set<std::pair<int, int>> Failed_Keys;

// Archives the current row of rows and deletes it from the live table, both or neither (a
// savepoint of the run). A row that fails is reported with its key (once while it keeps
// failing) and stays live.
bool Archive_Row(TDRXQVQuery& rows)
{
    // The key and the reason are held outside the try block because the log entry is written after
    // the savepoint has ended.
    const int truck = rows.FieldByName(u"TWP_TRUCK_ID"_s).AsInteger();
    const int serial = rows.FieldByName(u"TWP_SERIAL"_s).AsInteger();
    const TDateTime day = rows.FieldByName(u"TWP_DATE"_s).AsDateTime();
    QString reason;
    try {
        // Leaving the block without Commit undoes both the insert and the delete, while the rows
        // archived before in the same run are kept.
        TScoped_Transaction row(Main_Connection());
        TDRXQVQuery ins;
        ins.SQL.SetText(
            u"insert into ZU_TRC_WORK_PLAN_HIST (TWPH_DATE, TWPH_TRUCK_ID, TWPH_DISPATCHER, TWPH_CHECKIN_PLANT,"
            " TWPH_CHECKOUT_PLANT, TWPH_SERIAL, TWPH_TRANSPORTER, TWPH_DRIVER_CODE, TWPH_DRIVER_NAME,"
            " TWPH_SCHDLD_START_DATETIME, TWPH_SCHDLD_END_DATETIME, TWPH_START_DATETIME, TWPH_END_DATETIME,"
            " TWPH_TRIPS, TWPH_TOTAL_QTY) values (:TWPH_DATE, :TWPH_TRUCK_ID, :TWPH_DISPATCHER,"
            " :TWPH_CHECKIN_PLANT, :TWPH_CHECKOUT_PLANT, :TWPH_SERIAL, :TWPH_TRANSPORTER, :TWPH_DRIVER_CODE,"
            " :TWPH_DRIVER_NAME, :TWPH_SCHDLD_START_DATETIME, :TWPH_SCHDLD_END_DATETIME, :TWPH_START_DATETIME,"
            " :TWPH_END_DATETIME, :TWPH_TRIPS, :TWPH_TOTAL_QTY)"_s);
        const auto integer = [&](const char* param, const char* field) {
            ins.ParamByName(QLatin1String(param)).SetAsInteger(rows.FieldByName(QLatin1String(field)).AsInteger());
        };
        const auto date_time = [&](const char* param, const char* field) {
            ins.ParamByName(QLatin1String(param)).SetAsDateTime(rows.FieldByName(QLatin1String(field)).AsDateTime());
        };
        ins.ParamByName(u"TWPH_DATE"_s).SetAsDateTime(day);
        ins.ParamByName(u"TWPH_TRUCK_ID"_s).SetAsInteger(truck);
        integer("TWPH_DISPATCHER", "TWP_DISPATCHER");
        integer("TWPH_CHECKIN_PLANT", "TWP_CHECKIN_PLANT");
        integer("TWPH_CHECKOUT_PLANT", "TWP_PLANT");
        // The archive numbers its rows afresh per truck and day; the live TWP_SERIAL is not
        // carried over. The lookup runs on each insert, so two rows of one truck and day in the
        // same run get, say, 1 and then 2.
        ins.ParamByName(u"TWPH_SERIAL"_s).SetAsInteger(Next_Hist_Serial(truck, day));
        integer("TWPH_TRANSPORTER", "TWP_TRANSPORTER");
        integer("TWPH_DRIVER_CODE", "TWP_DRIVER_CODE");
        ins.ParamByName(u"TWPH_DRIVER_NAME"_s).SetAsString(rows.FieldSTRByName(u"TWP_DRIVER_NAME"_s).GetAsString());
        date_time("TWPH_SCHDLD_START_DATETIME", "TWP_SCHDLD_START_DATETIME");
        date_time("TWPH_SCHDLD_END_DATETIME", "TWP_SCHDLD_END_DATETIME");
        date_time("TWPH_START_DATETIME", "TWP_START_DATETIME");
        date_time("TWPH_END_DATETIME", "TWP_END_DATETIME");
        integer("TWPH_TRIPS", "TWP_TRIPS");
        ins.ParamByName(u"TWPH_TOTAL_QTY"_s).SetAsFloat(rows.FieldByName(u"TWP_TOTAL_QTY"_s).AsFloat());
        ins.ExecSQL();

        TDRXQVQuery del;
        del.SQL.SetText(u"delete from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = :TRUCK and TWP_SERIAL = :SERIAL"_s);
        del.ParamByName(u"TRUCK"_s).SetAsInteger(truck);
        del.ParamByName(u"SERIAL"_s).SetAsInteger(serial);
        del.ExecSQL();
        row.Commit();
        return true;
    } catch (const std::exception& e) {
        reason = Exception_Text(e);
    } catch (...) {
        reason = u"unknown exception"_s;
    }
    // insert reports true only for a key not yet in the set, so a row that failed in the previous
    // run too is not logged again.
    if (Failed_Keys.insert({truck, serial}).second)
        Write_Err_Log(u"Failed to write to ZU_TRC_WORK_PLAN_HIST truck:"_s + QString::number(truck) + u",serial:"_s +
                          QString::number(serial) + u" : "_s + reason,
                      Hist_Failed_Code);
    return false;
}

}  // namespace

void Close_Old_Work_Plans(int /*dispatcher*/)
{
    // On the 10th the limit is 23:58:33.6 of the 9th: a row dated the 9th at 08:00 is closed here,
    // one dated the 9th at 23:59 is left to Process_truck_work_plan, whose limit is midnight
    // itself.
    Close_Dated_Rows(Date() - Close_Margin_Days);
}

void dispatcher_daily_oper(int dispatcher)
{
    Close_Old_Work_Plans(dispatcher);
}

int Next_Hist_Serial(int truck, TDateTime day)
{
    const TDateTime from = Begin_Of_Day(day);
    TDRXQVQuery q;
    // The day is matched as a range because TWPH_DATE may carry a time. Gaps are not filled: with
    // serials 1, 2 and 5 the next one is 6.
    q.SQL.SetText(u"select max(TWPH_SERIAL) as LAST_SERIAL from ZU_TRC_WORK_PLAN_HIST"
                  " where TWPH_TRUCK_ID = :TRUCK and TWPH_DATE >= :DAY_FROM and TWPH_DATE < :DAY_TO"_s);
    q.ParamByName(u"TRUCK"_s).SetAsInteger(truck);
    q.ParamByName(u"DAY_FROM"_s).SetAsDateTime(from);
    q.ParamByName(u"DAY_TO"_s).SetAsDateTime(from + 1);
    q.Open();
    // A max over no rows still yields one row, holding null, so the first serial of a day normally
    // comes from a null read as 0, plus 1.
    return (q.IsEmpty() ? 0 : q.Fields(0).AsInteger()) + 1;
}

void Process_truck_work_plan(TTrck_Client* client)
{
    // Read once, so that closing and the test for today's rows use the same day even when the run
    // passes midnight.
    const TDateTime today = Date();
    // The write transaction only when a row is to close, archive or delete: those the
    // statements below take.
    TDRXQVQuery look;
    look.SQL.SetText(Main_Connection().Dialect().Select_First(
        1, u"1 from ZU_TRC_WORK_PLAN where (TWP_SERIAL > 0 and TWP_DATE < :BEFORE) or TWP_STATUS >= :CLOSED"_s));
    look.ParamByName(u"BEFORE"_s).SetAsDateTime(today);
    look.ParamByName(u"CLOSED"_s).SetAsInteger(Closed);
    look.Open();
    if (look.IsEmpty()) {
        Failed_Keys.clear();  // no closed row left to fail
        return;
    }
    std::vector<int> withdrawn;
    {
        TScoped_Transaction tx(Main_Connection());
        // Must come before the select below, so that rows closed now are archived in this same
        // run.
        Close_Dated_Rows(today);

        TDRXQVQuery rows;
        rows.SQL.SetText(u"select TWP_DATE, TWP_TRUCK_ID, TWP_DISPATCHER, TWP_CHECKIN_PLANT, TWP_PLANT, TWP_SERIAL,"
                         " TWP_TRANSPORTER, TWP_DRIVER_CODE, TWP_DRIVER_NAME, TWP_SCHDLD_START_DATETIME,"
                         " TWP_SCHDLD_END_DATETIME, TWP_START_DATETIME, TWP_END_DATETIME, TWP_TRIPS, TWP_TOTAL_QTY,"
                         " TWP_GPS_CODE from ZU_TRC_WORK_PLAN where TWP_STATUS = :CLOSED"
                         " order by TWP_TRUCK_ID, TWP_SERIAL"_s);
        rows.ParamByName(u"CLOSED"_s).SetAsInteger(Closed);
        rows.Open();
        std::set<std::pair<int, int>> failed;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            if (!Archive_Row(rows)) {
                failed.insert({rows.FieldByName(u"TWP_TRUCK_ID"_s).AsInteger(),
                               rows.FieldByName(u"TWP_SERIAL"_s).AsInteger()});
                continue;
            }
            // Rows closed by this run are dated before today and so never qualify; what remains
            // are rows of today that already stood at 100 when the run began.
            if (client && Truck_Tracking_Mode == 2 && Day_Number(rows.FieldByName(u"TWP_DATE"_s).AsDateTime()) ==
                                                           Day_Number(today) &&
                rows.FieldByName(u"TWP_GPS_CODE"_s).AsInteger() > 0)
                withdrawn.push_back(rows.FieldByName(u"TWP_TRUCK_ID"_s).AsInteger());
        }
        // Replaced rather than added to: a key that did not fail this time drops out, and a later
        // failure of the same key is logged again.
        Failed_Keys = std::move(failed);

        // Rows beyond closed (started planned rows) leave without an archive row; a closed row
        // goes only with its archive row, above.
        TDRXQVQuery del;
        del.SQL.SetText(u"delete from ZU_TRC_WORK_PLAN where TWP_STATUS > :CLOSED"_s);
        del.ParamByName(u"CLOSED"_s).SetAsInteger(Closed);
        del.ExecSQL();
        tx.Commit();
    }
    // The tracking server cannot take a withdrawal back: only what was committed.
    for (const int truck : withdrawn) client->remove_truck_2_truck_server(truck);
}

void Install_Work_Plan_Jobs()
{
    Set_Dispatcher_Operation(Job_Dispatcher_Daily,
                             [](TFrm_Wolk_Main&, int dispatcher) { dispatcher_daily_oper(dispatcher); });
    // Mode and client are looked up at each run, not at installation, so a later change of either
    // takes effect. The cast gives null when the client held is of another type, and then no truck
    // is withdrawn.
    Set_Job_Operation(Job_Truck_Work_Plan, [](TFrm_Wolk_Main& main) {
        Process_truck_work_plan(Truck_Tracking_Mode == 2 ? dynamic_cast<TTrck_Client*>(main.truck_trk_client.get())
                                                         : nullptr);
    });
}
