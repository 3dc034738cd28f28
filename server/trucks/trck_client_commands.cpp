/*
 * Applies the messages received from the tracking server to the database. exec_server_commands
 * walks the receive buffer under the link's lock and gives each unhandled message to
 * Process_server_msg, which chooses by packet type. A fence replaces its stored row, a status
 * report opens or closes the truck's day or enters the truck cycle, and an emergency call becomes
 * a message. Numeric items that cannot be read count as 0. A failure ends the walk and is counted,
 * so a bad message is tried again but cannot hold up the queue for good.
 */
#include "server/trucks/trck_client.h"

#include "server/link/udp_frame.h"
#include "server/trucks/truck_status.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/messages.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QMutexLocker>

namespace {

const QString Log_Category = QStringLiteral("TR_CLI");

int Item_Int(const Tcommon_msg& msg, const char* name)
{
    return Str_To_Int_Def(Item_Value(msg.Msg_Fields, QLatin1String(name)), 0);
}

QString Item_Text(const Tcommon_msg& msg, const char* name)
{
    return Item_Value(msg.Msg_Fields, QLatin1String(name));
}

// The number between the first `open` and the first `close` letter; 0 when either is missing,
// the close letter comes first or the text between is no number.
int Ref_Number(const QString& ref, QChar open, QChar close)
{
    // The case must count, or both letters would be found at the same place. In "A12aW0wS3sD4d"
    // the letters S and s stand at 7 and 9, so one character from 8 on is taken, which gives site
    // 3.
    const qsizetype from = ref.indexOf(open, 0, Qt::CaseSensitive);
    const qsizetype to = ref.indexOf(close, 0, Qt::CaseSensitive);
    if (from < 0 || to < 0 || to <= from) return 0;
    return Str_To_Int_Def(ref.mid(from + 1, to - from - 1), 0);
}

// Names the place a fence belongs to. For a plant only the site is set, to the plant number, and
// the other three stay 0, as send_plant_location_2_truck_server expects.
struct TFence_Key {
    int account = 0;
    int walkin = 0;
    int site = 0;
    int destination = 0;
};

TFence_Key Fence_Key(const QString& ref_type, const QString& ref)
{
    TFence_Key key;
    // Only type "P" is read as a plant, so "P12" gives site 12. Any other type is read as a
    // destination reference, in which a missing number becomes 0.
    if (ref_type == QLatin1String("P")) {
        key.site = Str_To_Int_Def(ref.mid(1), 0);
        return key;
    }
    key.account = Ref_Number(ref, QLatin1Char('A'), QLatin1Char('a'));
    key.walkin = Ref_Number(ref, QLatin1Char('W'), QLatin1Char('w'));
    key.site = Ref_Number(ref, QLatin1Char('S'), QLatin1Char('s'));
    key.destination = Ref_Number(ref, QLatin1Char('D'), QLatin1Char('d'));
    return key;
}

// Both statements of Store_Fence use these four parameter names.
void Bind_Key(TDRXQVQuery& q, const TFence_Key& key)
{
    q.ParamByName(QStringLiteral("AC")).SetAsInteger(key.account);
    q.ParamByName(QStringLiteral("WI")).SetAsInteger(key.walkin);
    q.ParamByName(QStringLiteral("SI")).SetAsInteger(key.site);
    q.ParamByName(QStringLiteral("DE")).SetAsInteger(key.destination);
}

void Store_Fence(const Tcommon_msg& msg)
{
    const int status_code = Item_Int(msg, "HSTYP");
    const int code = Item_Int(msg, "GOFID");
    const int lat = Item_Int(msg, "LAT");
    const int lon = Item_Int(msg, "LON");
    // Tested before the delete, so a message without a usable position leaves the stored fence as
    // it is. The message still counts as handled.
    if (lat == 0 || lon == 0) return;
    const TFence_Key key = Fence_Key(Item_Text(msg, "REF_TYPE"), Item_Text(msg, "REF"));

    TDRXQVQuery d;
    // Delete and insert together replace the fence with the same place, status and code. For a new
    // fence the delete finds nothing, and other fences of the place are not touched.
    d.SQL.SetText(QStringLiteral(
        "delete from ZU_GEO_FENCES where GOF_ACCOUNT_NUM = :AC and GOF_WALKIN_NUM = :WI and GOF_SITE_NUM = :SI "
        "and GOF_DEST_NUM = :DE and GOF_STATUS_CODE = :HS and GOF_CODE = :GC"));
    Bind_Key(d, key);
    d.ParamByName(QStringLiteral("HS")).SetAsInteger(status_code);
    d.ParamByName(QStringLiteral("GC")).SetAsInteger(code);
    d.ExecSQL();

    TDRXQVQuery i;
    i.SQL.SetText(QStringLiteral(
        "insert into ZU_GEO_FENCES (GOF_ACCOUNT_NUM, GOF_WALKIN_NUM, GOF_SITE_NUM, GOF_DEST_NUM, GOF_STATUS_CODE, "
        "GOF_CODE, GOF_LOCATION_NS, GOF_LOCATION_EW, GOF_FENCE_NS, GOF_FENCE_EW, GOF_FIXED) "
        "values (:AC, :WI, :SI, :DE, :HS, :GC, :NS, :EW, :FN, :FE, :FX)"));
    Bind_Key(i, key);
    i.ParamByName(QStringLiteral("HS")).SetAsInteger(status_code);
    i.ParamByName(QStringLiteral("GC")).SetAsInteger(code);
    i.ParamByName(QStringLiteral("NS")).SetAsInteger(lat);
    i.ParamByName(QStringLiteral("EW")).SetAsInteger(lon);
    i.ParamByName(QStringLiteral("FN")).SetAsInteger(Item_Int(msg, "LATO"));
    i.ParamByName(QStringLiteral("FE")).SetAsInteger(Item_Int(msg, "LONGO"));
    // Whatever is not exactly "T", a missing item included, is stored as "F".
    i.ParamByName(QStringLiteral("FX"))
        .SetAsString(Item_Text(msg, "FIX") == QLatin1String("T") ? QStringLiteral("T") : QStringLiteral("F"));
    i.ExecSQL();
}

// "yyyymmddhhnn"; now when that is no valid date and time.
TDateTime Report_Time(const QString& text)
{
    // A part that is missing or no number becomes -1, so a text that breaks off after the hour
    // gives the present time and not the full hour.
    const auto part = [&](int from, int len) { return Str_To_Int_Def(text.mid(from, len), -1); };
    TDateTime date = 0;
    TDateTime time = 0;
    if (!Try_Encode_Date(part(0, 4), part(4, 2), part(6, 2), date) || !Try_Encode_Time(part(8, 2), part(10, 2), 0, 0, time))
        return Now();
    return date + time;
}

// Why a reported status is not handed to the truck cycle; empty when it is.
QString Status_Refusal(int truck, int status, const QStringList& dispatchers)
{
    QString description;
    if (!Get_Cached_Values_Desc(3230, status, description)) return QStringLiteral("unknown status");
    TDRXQVQuery t;
    t.SQL.SetText(QStringLiteral("select TRU_ID from ZU_TRUCKS where TRU_ID = :TR"));
    t.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    t.Open();
    if (t.IsEmpty()) return QStringLiteral("unknown truck");
    TDRXQVQuery w;
    w.SQL.SetText(QStringLiteral(
        "select TWP_DISPATCHER from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    w.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    w.Open();
    if (w.IsEmpty()) return QStringLiteral("no current work plan");
    // The list holds the dispatcher numbers as text, so the number is converted before the
    // comparison.
    if (!dispatchers.contains(QString::number(Field_Int(w, QStringLiteral("TWP_DISPATCHER")))))
        return QStringLiteral("not a dispatcher of this server");
    return QString();
}

// Changes only the current row; a truck without one is left alone.
void Set_Current_Plant(int truck, int plant)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral(
        "update ZU_TRC_WORK_PLAN set TWP_PLANT = :PL where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(plant);
    q.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    q.ExecSQL();
}

// Today's planned row becomes the current row; the planned row is marked 101.
void Start_Day(int truck, TDateTime at)
{
    // The day comes from this machine's clock, not from the report. Planned rows carry their day
    // number as serial, so this value finds today's row.
    const int today = Day_Number(Now());
    TDRXQVQuery p;
    p.SQL.SetText(QStringLiteral(
        "select TWP_DATE, TWP_DISPATCHER, TWP_PLANT, TWP_CHECKIN_PLANT, TWP_SCHDLD_START_DATETIME, "
        "TWP_SCHDLD_END_DATETIME, TWP_TRANSPORTER, TWP_DRIVER_CODE, TWP_DRIVER_NAME, TWP_GSM_CODE, TWP_GPS_CODE "
        "from ZU_TRC_WORK_PLAN where TWP_TRUCK_ID = :TR and TWP_STATUS < 100 and TWP_SERIAL = :DN"));
    p.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    p.ParamByName(QStringLiteral("DN")).SetAsInteger(today);
    p.Open();
    // A second start report on the same day ends here, because the first one set the planned row
    // to 101 and the select wants a status below 100.
    if (p.IsEmpty()) return;
    const int xmt_status = Get_Ini_Int(QStringLiteral("CONCRETE"), QStringLiteral("DISPATCHER"), 0, true);

    try {
        TDRXQVQuery i;
        // The new row takes serial 0, copies the plan's values and starts with status 0 (free) and
        // without ticket, order, trips or quantity. The start and the last return both get the
        // reported time.
        i.SQL.SetText(QStringLiteral(
            "insert into ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_DATE, TWP_DISPATCHER, TWP_PLANT, "
            "TWP_CHECKIN_PLANT, TWP_SCHDLD_START_DATETIME, TWP_SCHDLD_END_DATETIME, TWP_TRANSPORTER, "
            "TWP_DRIVER_CODE, TWP_DRIVER_NAME, TWP_GSM_CODE, TWP_GPS_CODE, TWP_START_DATETIME, TWP_LAST_RETURN, "
            "TWP_END_DATETIME, TWP_DISTANCE, TWP_SD_PLANT, TWP_SD_NUMBER, TWP_ORDER_PLANT, TWP_ORDER_NUMBER, "
            "TWP_TRIPS, TWP_TOTAL_QTY, TWP_STATUS, TWP_OUT_OF_PLANT, TWP_XMT_STATUS) values (:TR, 0, :DT, :DI, "
            ":PL, :CP, :SS, :SE, :TP, :DC, :DN, :GS, :GP, :AT, :LR, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'F', :XS)"));
        i.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
        i.ParamByName(QStringLiteral("DT")).SetAsDateTime(Field_Date(p, QStringLiteral("TWP_DATE")));
        i.ParamByName(QStringLiteral("DI")).SetAsInteger(Field_Int(p, QStringLiteral("TWP_DISPATCHER")));
        i.ParamByName(QStringLiteral("PL")).SetAsInteger(Field_Int(p, QStringLiteral("TWP_PLANT")));
        i.ParamByName(QStringLiteral("CP")).SetAsInteger(Field_Int(p, QStringLiteral("TWP_CHECKIN_PLANT")));
        i.ParamByName(QStringLiteral("SS")).SetAsDateTime(Field_Date(p, QStringLiteral("TWP_SCHDLD_START_DATETIME")));
        i.ParamByName(QStringLiteral("SE")).SetAsDateTime(Field_Date(p, QStringLiteral("TWP_SCHDLD_END_DATETIME")));
        i.ParamByName(QStringLiteral("TP")).SetAsInteger(Field_Int(p, QStringLiteral("TWP_TRANSPORTER")));
        i.ParamByName(QStringLiteral("DC")).SetAsInteger(Field_Int(p, QStringLiteral("TWP_DRIVER_CODE")));
        i.ParamByName(QStringLiteral("DN")).SetAsString(p.FieldByName(QStringLiteral("TWP_DRIVER_NAME")).AsString());
        i.ParamByName(QStringLiteral("GS")).SetAsInteger(Field_Int(p, QStringLiteral("TWP_GSM_CODE")));
        i.ParamByName(QStringLiteral("GP")).SetAsInteger(Field_Int(p, QStringLiteral("TWP_GPS_CODE")));
        i.ParamByName(QStringLiteral("AT")).SetAsDateTime(at);
        i.ParamByName(QStringLiteral("LR")).SetAsDateTime(at);
        i.ParamByName(QStringLiteral("XS")).SetAsInteger(xmt_status);
        i.ExecSQL();
    } catch (const EDb_Error&) {
        // A current row that cannot be written (one exists already) leaves the planned row's
        // marking to go on.
    }

    TDRXQVQuery u;
    // Status 101 takes the planned row out of the selects that announce trucks, so it is no longer
    // sent with ST 99.
    u.SQL.SetText(QStringLiteral(
        "update ZU_TRC_WORK_PLAN set TWP_XMT_STATUS = :XS, TWP_STATUS = 101, TWP_START_DATETIME = :AT "
        "where TWP_TRUCK_ID = :TR and TWP_STATUS < 100 and TWP_SERIAL = :DN"));
    u.ParamByName(QStringLiteral("XS")).SetAsInteger(xmt_status);
    u.ParamByName(QStringLiteral("AT")).SetAsDateTime(at);
    u.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    u.ParamByName(QStringLiteral("DN")).SetAsInteger(today);
    u.ExecSQL();
}

// Status 100 closes the current row and takes it out of the selects that announce trucks. Without
// a current row nothing changes.
void End_Day(int truck, TDateTime at)
{
    TDRXQVQuery u;
    u.SQL.SetText(QStringLiteral(
        "update ZU_TRC_WORK_PLAN set TWP_XMT_STATUS = 0, TWP_STATUS = 100, TWP_END_DATETIME = :AT "
        "where TWP_TRUCK_ID = :TR and TWP_SERIAL = 0"));
    u.ParamByName(QStringLiteral("AT")).SetAsDateTime(at);
    u.ParamByName(QStringLiteral("TR")).SetAsInteger(truck);
    u.ExecSQL();
}

} // namespace

void TTrck_Client::exec_server_commands()
{
    // Held for the whole walk because msg points into the buffer, so whatever Process_server_msg
    // calls runs with lock_ held.
    QMutexLocker locker(&lock_);
    for (int i = 0; i < RCV_Buffer.Count(); ++i) {
        Tcommon_msg* msg = RCV_Buffer.Object(i);
        if (msg->Msg_status != 0) continue;
        try {
            Process_server_msg(*msg);
        } catch (const std::exception& e) {
            // The walk stops at the first failure, so only that message keeps a count.
            const int tries = failures_.value(msg->msg_number) + 1;
            // Drops older counts; only the message that failed now gets its count back.
            failures_.clear();
            // With a limit of 5, failures one to four rethrow and leave the message at status 0
            // for the next tick. The fifth is logged, the message is marked as handled below, and
            // the walk goes on to the next one.
            if (tries < Max_Msg_Tries) {
                failures_.insert(msg->msg_number, tries);
                // Needed here as well, because the throw skips the call at the end.
                add_Rcvd_msg(nullptr);
                throw;
            }
            Write_Err_Log(QStringLiteral("TR_CLI: message %1 dropped after %2 failures: %3")
                              .arg(msg->msg_number)
                              .arg(tries)
                              .arg(Exception_Text(e)),
                          0);
        }
        // Also marks a dropped message, for which Process_server_msg did not reach its own
        // marking.
        msg->Msg_status = 1;
    }
    // The walk got to its end, so no message is waiting for another try and old counts can go.
    failures_.clear();
    add_Rcvd_msg(nullptr);
}

void TTrck_Client::Process_server_msg(Tcommon_msg& msg_to_do)
{
    switch (msg_to_do.packetType) {
    case 31: Store_Fence(msg_to_do); break;
    case 51:
    case 52: {
        const TDateTime at = Report_Time(Item_Text(msg_to_do, "TIME"));
        const int truck = Item_Int(msg_to_do, "TR");
        const int status = Item_Int(msg_to_do, "ST");
        // In a received report 98 starts the day and 99 ends it, unlike the ST item sent by
        // Row_St. Both pass without the check; a start has to, because the check asks for a
        // current row that Start_Day may only now create.
        if (status != 98 && status != 99) {
            const QString refusal = Status_Refusal(truck, status, dispatchers_list);
            if (!refusal.isEmpty()) {
                Write_Log(QStringLiteral("Status report refused (%1): TR=%2 ST=%3").arg(refusal).arg(truck).arg(status),
                          Log_Category);
                // Leaves the switch, so a refused report is marked as handled and not tried again.
                break;
            }
        }
        // Done before the status is set, so the current row already has the reported plant when
        // Set_Truck_Status runs. "P12" sets plant 12; a number that is 0 or unreadable changes
        // nothing.
        if (Item_Text(msg_to_do, "REF_TYPE") == QLatin1String("P")) {
            const int plant = Str_To_Int_Def(Item_Text(msg_to_do, "REF").mid(1), 0);
            if (plant > 0) Set_Current_Plant(truck, plant);
        }
        if (status == 98)
            Start_Day(truck, at);
        else if (status == 99)
            End_Day(truck, at);
        else
            Set_Truck_Status(truck, status, Item_Int(msg_to_do, "LON"), Item_Int(msg_to_do, "LAT"), at, true);
        break;
    }
    case 53:
        // The truck goes into the text as received and is not looked up, so a call from an unknown
        // truck is reported too.
        Insert_Message(0, 0, Translate(QStringLiteral("Emergency Call From:")) + Item_Text(msg_to_do, "TR"), Now());
        break;
    default: break;
    }
    // Reached for unknown packet types and refused reports as well, so they are not walked again.
    // An exception skips it and leaves the message open.
    msg_to_do.Msg_status = 1;
}
