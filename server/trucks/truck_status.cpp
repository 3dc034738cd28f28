/*
 * Moves a truck through the statuses of its work plan as the status schedule table lays them out,
 * and keeps the ticket in ZU_SHIP_DOCK in step. Update_Truck_Status reads the current plan row
 * with its ticket, looks up the next status and hands over to Move_On, or to Return_To_Plant when
 * the round ends. Move_On estimates when the new status will end and fills the ticket columns the
 * schedule names; Return_To_Plant frees the truck and records the measured trip times.
 * Set_Truck_Status repeats such steps until a target status is reached. The column list of the
 * ticket table is the state kept between calls.
 */
#include "truck_status.h"

#include "server/dispatch/dispatch_settings.h"
#include "server/trucks/status_schedule.h"

#include "pricing/price/site_trips.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_dialect.h"
#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/util/conversions.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Ends the stepping in Set_Truck_Status when the schedule does not lead to the target, for
// instance because it runs in a circle.
constexpr int Max_Set_Steps = 10;
constexpr int Return_Ship_Dock_Digit = 9;

// A missing entry reads as 0, which the callers take as no next status, no extra time or no
// calculation method.
int Schedule_Int(int status, const char* field)
{
    int value = 0;
    if (!Get_Int_Fld(Tbl_Truck_Status_Schedule, status, QString::fromLatin1(field), value)) return 0;
    return value;
}

// A missing entry reads as an empty name, which Ticket_Column turns into "no column to write".
QString Schedule_Str(int status, const char* field)
{
    QString value;
    if (!Get_Str_Fld(Tbl_Truck_Status_Schedule, status, QString::fromLatin1(field), value)) return QString();
    return value.trimmed();
}

bool Is_Return_Status(int status)
{
    bool value = false;
    // The flag counts only when the lookup itself succeeded, so a status without an entry is not a
    // return.
    return Get_Bool_Fld(Tbl_Truck_Status_Schedule, status, QStringLiteral("RETURNED_TO_PLANT"), value) && value;
}

// The ticket columns of the connection in use, read once per connection, and the schedule
// names already reported as unknown on it.
struct TShip_Dock_Columns {
    // A QPointer turns null when its object is destroyed, so a new connection at the same address
    // is not taken for the old one.
    QPointer<QObject> connection;
    QSet<QString> columns;
    QSet<QString> reported;
};

TShip_Dock_Columns& Ship_Dock_Columns()
{
    static TShip_Dock_Columns cache;
    // Without a connection the cache is returned as it stands. Before the first read it is empty,
    // and every name then counts as unknown.
    if (!Main_Db_Object) return cache;
    if (cache.connection.isNull() || cache.connection.data() != Main_Db_Object) {
        // Kept only once read: a failed read is tried again on the next step.
        const QStringList names = Main_Db_Object->Dialect().Column_Names(*Main_Db_Object, QStringLiteral("ZU_SHIP_DOCK"));
        cache.columns = QSet<QString>(names.begin(), names.end());
        // A new connection may have other columns, so unknown names are reported afresh.
        cache.reported.clear();
        cache.connection = Main_Db_Object;
    }
    return cache;
}

// A column name from table 3230 as it may reach the statement: names of 4 characters or fewer
// are unset, and so is SHD_STATUS; names that are no column of ZU_SHIP_DOCK are unset too
// (reported once), so only real column names are ever spliced into SQL.
QString Ticket_Column(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.length() <= 4) return QString();
    // The comparison is made in upper case, so the schedule may spell a name in any case; the
    // column set must hold upper-case names for this to match.
    const QString upper = trimmed.toUpper();
    // The statement sets the status itself; SQL Server refuses a column twice in one SET.
    if (upper == QLatin1String("SHD_STATUS")) return QString();
    TShip_Dock_Columns& cache = Ship_Dock_Columns();
    if (cache.columns.contains(upper)) return upper;
    if (!cache.reported.contains(upper)) {
        cache.reported.insert(upper);
        Write_Err_Log(QStringLiteral("Truck status schedule: column ") + trimmed +
                          QStringLiteral(" is not a column of ZU_SHIP_DOCK"),
                      0);
    }
    // The empty name makes Move_On leave the column out, so a wrong schedule entry costs one value
    // and not the whole status step.
    return QString();
}

// Whole minutes from one moment to another, truncated (taken from whole milliseconds, so that
// 25 minutes stored as a fraction of a day stay 25).
int Whole_Minutes(TDateTime from, TDateTime to)
{
    const double ms = std::round((to - from) * MSecs_Per_Day);
    // 25 minutes and 59 seconds are 1559000 ms, or 25.98 minutes, and count as 25.
    return static_cast<int>(std::trunc(ms / 60000.0));
}

// The current row of the truck's work plan with its ticket (step 2).
struct TTruck_Job {
    int status = 0;
    int plant = 0;
    double quantity = 0;
    int ticket_plant = 0;
    int ticket_number = 0;
    int order_plant = 0;
    int order_number = 0;
    // The planned end of the current status; Move_On measures the truck's delay against it.
    TDateTime next_status_time = 0;
    TDateTime last_return = 0;
    int phis_plant = 0;
    // The whole status number as it was read; its last three digits later serve to check that the
    // ticket has not changed.
    int ship_dock_status = 0;
};

bool Read_Truck_Job(int truck, TTruck_Job& job)
{
    TDRXQVQuery q;
    // The inner join makes a plan row without an existing ticket look the same as no row: both
    // give false, and the caller then answers -1.
    q.SQL.SetText(QStringLiteral(
        "select TWP_STATUS, TWP_PLANT, TWP_SD_QTY, TWP_SD_PLANT, TWP_SD_NUMBER, TWP_SD_ORDER_PLANT, "
        "TWP_SD_ORDER_NUMBER, TWP_NEXT_STATUS_TIME, TWP_LAST_RETURN, SHD_PHIS_PLANT, SHD_STATUS "
        "from ZU_TRC_WORK_PLAN join ZU_SHIP_DOCK on SHD_PLANT = TWP_SD_PLANT and SHD_NUMBER = TWP_SD_NUMBER "
        "where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    q.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    q.Open();
    if (q.IsEmpty()) return false;
    job.status = Field_Int(q, "TWP_STATUS");
    job.plant = Field_Int(q, "TWP_PLANT");
    job.quantity = q.FieldByName(QStringLiteral("TWP_SD_QTY")).AsFloat();
    job.ticket_plant = Field_Int(q, "TWP_SD_PLANT");
    job.ticket_number = Field_Int(q, "TWP_SD_NUMBER");
    job.order_plant = Field_Int(q, "TWP_SD_ORDER_PLANT");
    job.order_number = Field_Int(q, "TWP_SD_ORDER_NUMBER");
    job.next_status_time = Field_Date(q, "TWP_NEXT_STATUS_TIME");
    job.last_return = Field_Date(q, "TWP_LAST_RETURN");
    job.phis_plant = Field_Int(q, "SHD_PHIS_PLANT");
    job.ship_dock_status = Field_Int(q, "SHD_STATUS");
    return true;
}

// The expected end of the next status (step 6).
TDateTime Expected_End(int truck, const TTruck_Job& job, int next, TDateTime at)
{
    // The fixed time of the schedule is the start, to which the calculated parts are added.
    TDateTime end = at + Schedule_Int(next, "EXPECTED_TIME_TO_END") / Secs_Per_Day;
    // The method is a number whose decimal digits each name one part, taken from the right: 52
    // adds part 2 first and then part 5. The order matters because the trip time is asked for the
    // moment reached so far.
    for (int method = Schedule_Int(next, "EXPECTED_TIME_CALC_METHOD"); method != 0; method /= 10) {
        int batch_part = 0, load_part = 0;
        switch (method % 10) {
        case Comp_Load:
            // The two split times are not needed here; only the returned total counts.
            end += Get_Load_Time(truck, 0, 0, batch_part, load_part, job.quantity) / Secs_Per_Day;
            break;
        case Comp_Discharge: end += Get_Discharge_Time(truck, 0, 0, job.quantity) / Secs_Per_Day; break;
        case Comp_Clean: end += Get_Clean_Time(truck, job.phis_plant) / Secs_Per_Day; break;
        case Comp_Trip:
        case Comp_Return:
            // Outward and return trips share this call and differ in the flag. The result is in
            // minutes, while the other parts are in seconds, hence the other divisor.
            end += Get_Trip_Minutes(truck, job.phis_plant, method % 10 == Comp_Return, end, 0, 0, 0, 0,
                                    job.order_number, job.order_plant) /
                   Mins_Per_Day;
            break;
        case Comp_Pouring:
            end += Get_Pouring_Time(truck, job.order_plant, job.order_number, job.quantity) / Secs_Per_Day;
            break;
        case Comp_Washout:
            end += Get_Washout_Time(truck, job.order_plant, job.order_number, 0, 0, 0, 0) / Secs_Per_Day;
            break;
        default: break;
        }
    }
    return end;
}

// The ticket condition of steps 8 and 9b. The remainder is kept in SQL ("%" takes the sign of
// the dividend on both products) since the thousands may change elsewhere in the meantime.
const QString Ticket_Where = QStringLiteral(
    " where SHD_PLANT = :PL and SHD_NUMBER = :NU and SHD_STATUS % 1000 = :OLD");

// The status is bound as it was read: for 12034 the ticket must still end in 034. If it has
// changed since, the update matches no row and raises no error.
void Bind_Ticket(TDRXQVQuery& q, const TTruck_Job& job)
{
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(job.ticket_plant);
    q.ParamByName(QStringLiteral("NU")).SetAsInteger(job.ticket_number);
    q.ParamByName(QStringLiteral("OLD")).SetAsInteger(job.ship_dock_status % 1000);
}

// Steps 7 and 8: one status on.
int Move_On(int truck, const TTruck_Job& job, int next, TDateTime at, int location_ew, int location_ns)
{
    // The time column belongs to the status being left, since the moment given is its end; the
    // other columns and the ticket digit belong to the status being entered.
    const QString time_column = Ticket_Column(Schedule_Str(job.status, "UPDATE_FIELDS"));
    const int ship_dock_digit = Schedule_Int(next, "SHIP_DOCK_STATUS");
    const QString expected_column = Ticket_Column(Schedule_Str(next, "UPDATE_EXPCTD_FIELDS"));
    const QString ns_column = Ticket_Column(Schedule_Str(next, "LOCATION_NS_FN"));
    const QString ew_column = Ticket_Column(Schedule_Str(next, "LOCATION_EW_FN"));
    const TDateTime end = Expected_End(truck, job, next, at);

    TDRXQVQuery w;
    // On this status the last return already in the row stays untouched, so its parameter must be
    // left out together with its column.
    const bool keep_return = job.status == Truck_Status_On_New_Ticket;
    w.SQL.SetText(QStringLiteral("update ZU_TRC_WORK_PLAN set TWP_NEXT_STATUS_TIME = :NT, ") +
                  (keep_return ? QString() : QStringLiteral("TWP_LAST_RETURN = :LR, ")) +
                  QStringLiteral("TWP_STATUS = :NX where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    w.ParamByName(QStringLiteral("NT")).SetAsDateTime(end);
    // The last return shifts by the delay against the plan. If the status was planned to end at
    // 10:00 and ended at 10:12, a last return of 14:00 becomes 14:12; an early step moves it back
    // in the same way.
    if (!keep_return)
        w.ParamByName(QStringLiteral("LR")).SetAsDateTime(at - job.next_status_time + job.last_return);
    w.ParamByName(QStringLiteral("NX")).SetAsInteger(next);
    w.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    w.ExecSQL();

    // Each column once: a later name of the same column gives its value (a moment or a location).
    struct TSet {
        QString column;
        std::variant<TDateTime, int> value;
    };
    std::vector<TSet> sets;
    const auto set = [&sets](const QString& column, std::variant<TDateTime, int> value) {
        // Unset and unknown columns end here, so the list holds only names that Ticket_Column has
        // let through.
        if (column.isEmpty()) return;
        for (TSet& s : sets)
            if (s.column == column) {
                s.value = value;
                return;
            }
        sets.push_back({column, value});
    };
    set(time_column, at);
    set(ns_column, location_ns);
    set(ew_column, location_ew);
    set(expected_column, end);

    // Only the last digit changes: 2034 with digit 5 becomes 2035, and the thousands are kept.
    QString sql = QStringLiteral("update ZU_SHIP_DOCK set SHD_STATUS = SHD_STATUS - SHD_STATUS % 10 + :SD");
    for (std::size_t i = 0; i < sets.size(); ++i)
        sql += QStringLiteral(", ") + sets[i].column + QStringLiteral(" = :V") + QString::number(i);
    TSql_Statement update(sql + Ticket_Where);
    update.Int(QStringLiteral("SD"), ship_dock_digit);
    // The parameters are numbered by their place in the list, so the list must not change between
    // building the text and binding the values.
    for (std::size_t i = 0; i < sets.size(); ++i) {
        const QString name = QStringLiteral("V") + QString::number(i);
        // The variant decides the binding: moments go in as date and time, locations as integers.
        if (const auto* moment = std::get_if<TDateTime>(&sets[i].value))
            update.Date_Time(name, *moment);
        else
            update.Int(name, std::get<int>(sets[i].value));
    }
    Bind_Ticket(update.Query(), job);
    update.Exec();
    // The new status is returned even when the ticket condition matched no row; the work plan has
    // moved on by then.
    return next;
}

// Step 9: the truck is back in its plant.
int Return_To_Plant(int truck, const TTruck_Job& job, int next, TDateTime at)
{
    TDRXQVQuery w;
    // Frees the truck for its next ticket. The ticket numbers are cleared in the table here, so
    // the statements below rely on the copies in job.
    w.SQL.SetText(QStringLiteral(
        "update ZU_TRC_WORK_PLAN set TWP_STATUS = 0, TWP_OUT_OF_PLANT = 'F', TWP_NEXT_STATUS_TIME = :NT, "
        "TWP_LAST_RETURN = :LR, TWP_SD_PLANT = 0, TWP_SD_NUMBER = 0, TWP_SD_ORDER_PLANT = 0, "
        "TWP_SD_ORDER_NUMBER = 0 where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    w.ParamByName(QStringLiteral("NT")).SetAsDateTime(at);
    w.ParamByName(QStringLiteral("LR")).SetAsDateTime(at);
    w.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    w.ExecSQL();

    // Unlike a normal step, this drops the thousands as well: 2034 becomes 34 - 4 + 9 = 39.
    w.SQL.SetText(QStringLiteral("update ZU_SHIP_DOCK set SHD_STATUS = SHD_STATUS % 1000 - SHD_STATUS % 10 + ") +
                  QString::number(Return_Ship_Dock_Digit) +
                  QStringLiteral(", SHD_RET_PLANT_NUM = :RP, SHD_RET_TO_PLANT = :RT") + Ticket_Where);
    w.ParamByName(QStringLiteral("RP")).SetAsInteger(job.plant);
    w.ParamByName(QStringLiteral("RT")).SetAsDateTime(at);
    Bind_Ticket(w, job);
    w.ExecSQL();

    TDRXQVQuery t;
    // The ticket is read again so that the samples use the times that are really stored, including
    // the return just written.
    t.SQL.SetText(QStringLiteral(
        "select SHD_WALKIN_CUST_BR, SHD_CUST_CODE, SHD_SITE, SHD_DEST_NUM, SHD_LEAVE_PLANT, SHD_ARRIVE, "
        "SHD_LEAVE_SITE, SHD_RET_TO_PLANT from ZU_SHIP_DOCK where SHD_PLANT = :PL and SHD_NUMBER = :NU"));
    t.ParamByName(QStringLiteral("PL")).SetAsInteger(job.ticket_plant);
    t.ParamByName(QStringLiteral("NU")).SetAsInteger(job.ticket_number);
    t.Open();
    if (t.IsEmpty()) return next;
    const int walkin_branch = Field_Int(t, "SHD_WALKIN_CUST_BR");
    const int customer = Field_Int(t, "SHD_CUST_CODE");
    const int site = Field_Int(t, "SHD_SITE");
    const int destination = Field_Int(t, "SHD_DEST_NUM");
    const TDateTime leave_plant = Field_Date(t, "SHD_LEAVE_PLANT");
    const TDateTime arrive = Field_Date(t, "SHD_ARRIVE");
    const TDateTime leave_site = Field_Date(t, "SHD_LEAVE_SITE");
    const TDateTime returned = Field_Date(t, "SHD_RET_TO_PLANT");

    // The outward sample ends at the arrival on site (SHD_ARRIVE). A sample with an end unset or
    // before its start (a ticket left alone above, a time never written) would spoil the averages.
    const auto measured = [](TDateTime from, TDateTime to) { return from > 0 && to > 0 && to >= from; };
    // The outward trip is booked on the plant the load left from, in the time frame of its
    // departure. A negative frame means no sample. Leaving at 08:00 and arriving at 08:35 records
    // 35 minutes.
    const int trip_frame = get_time_frame_for_plant(job.phis_plant, leave_plant);
    if (trip_frame >= 0 && measured(leave_plant, arrive))
        Record_Trip_Time(job.phis_plant, walkin_branch, customer, site, destination, trip_frame,
                         Whole_Minutes(leave_plant, arrive));
    // The way back is booked on the plant of the work plan, which may be another than the loading
    // plant. It is judged on its own, so a missing arrival does not cost the return sample.
    const int return_frame = get_time_frame_for_plant(job.plant, leave_site);
    if (return_frame >= 0 && measured(leave_site, returned))
        Record_Return_Time(job.plant, walkin_branch, customer, site, destination, return_frame,
                           Whole_Minutes(leave_site, returned));
    // This is the status the schedule named, and it can be 0 when there was none, although the
    // plan row itself now holds 0.
    return next;
}

void Set_Work_Plan_Status(int truck, int status)
{
    TDRXQVQuery w;
    // Writes the status alone: the ticket, the expected time and the last return stay as they are.
    w.SQL.SetText(QStringLiteral(
        "update ZU_TRC_WORK_PLAN set TWP_STATUS = :ST where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    w.ParamByName(QStringLiteral("ST")).SetAsInteger(status);
    w.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    w.ExecSQL();
}

}  // namespace

int Update_Truck_Status(int truck, int requested_status, int location_ew, int location_ns, TDateTime at,
                        bool allow_return)
{
    const TDateTime now = Now();
    // A moment more than a day in the past, an unset 0 included, is replaced by the current time.
    if (at < now - 1) at = now;

    TTruck_Job job;
    if (!Read_Truck_Job(truck, job)) return -1;
    // A truck already at or past the requested status is left alone and the request counts as met.
    // A request of 0 asks for one step on from wherever the truck is.
    if (requested_status != 0 && job.status >= requested_status) return requested_status;

    const int next = Schedule_Int(job.status, "NEXT_STATUS");
    // The round ends when the schedule names no next status or names one marked as a return. A
    // caller that does not allow returns gets -1 and nothing is written.
    if (next <= 0 || Is_Return_Status(next)) {
        if (!allow_return) return -1;
        return Return_To_Plant(truck, job, next, at);
    }
    return Move_On(truck, job, next, at, location_ew, location_ns);
}

void Set_Truck_Status(int truck, int target_status, int location_ew, int location_ns, TDateTime at,
                      bool allow_return)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral(
        "select TWP_SD_NUMBER, TWP_STATUS from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    q.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    q.Open();
    if (q.IsEmpty()) return;
    const int ticket_number = Field_Int(q, "TWP_SD_NUMBER");
    const int current = Field_Int(q, "TWP_STATUS");
    // Without a ticket there is nothing to step through, as Read_Truck_Job needs one, so the
    // status is written directly.
    if (ticket_number < 1) {
        Set_Work_Plan_Status(truck, target_status);
        return;
    }
    const bool to_return = Is_Return_Status(target_status);
    // Going back, or staying, does not follow the schedule: the plan row is corrected and the
    // ticket keeps its times and its digit.
    if (!to_return && target_status <= current) {
        Set_Work_Plan_Status(truck, target_status);
        return;
    }
    // A return is tried once, since it clears the ticket from the plan and a further step would
    // find no job.
    const int steps = to_return ? 1 : Max_Set_Steps;
    // From status 1 to target 4 over 2 and 3 takes three steps, all with the same moment. If the
    // schedule jumps from 3 to 5, the next call finds 5 past the target, returns 4 without
    // writing, and the loop ends.
    for (int i = 0; i < steps; ++i)
        if (Update_Truck_Status(truck, target_status, location_ew, location_ns, at, allow_return) == target_status)
            break;
}
