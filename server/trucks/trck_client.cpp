/*
 * Tells the truck-tracking server over the UDP link about trucks, plants, destinations, trips and
 * texts, by turning database rows into lists of NAME=value items. The Xmted_ lists remember what
 * was announced, so that a trip can name its places by reference strings without sending them
 * again. Start_Truck_Client fills the dispatcher list and starts the link. After that
 * Tracking_Dispatcher_Oper sends the texts that are due, a full repeat when Do_refresh_link is
 * set, and the dispatcher's trucks, while Tracking_Commands_Oper handles what was received. Both
 * run inside Guarded_Step, so their exceptions end in the log and not in the caller.
 */
#include "server/trucks/trck_client.h"

#include "server/dispatch/dispatch_settings.h"
#include "server/host/module_factories.h"
#include "server/host/wolk_main.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/log_files.h"
#include "foundation/params/code_tables.h"
#include "foundation/text/translation.h"
#include "foundation/util/conversions.h"
#include "foundation/util/drx_error.h"

#include <QMutexLocker>

namespace {

const QString Section = QStringLiteral("TR_SRVR");

constexpr int Tbl_States = 3;
constexpr int Tbl_Message_Types = 35;

QString Item(const char* name, const QString& value)
{
    return QLatin1String(name) + QLatin1Char('=') + value;
}

QString Item(const char* name, int value)
{
    return Item(name, QString::number(value));
}

// A line the table does not have gives an empty text, whatever the lookup left in desc.
QString Code_Desc(int table, int line)
{
    QString desc;
    if (!Get_Cached_Values_Desc(table, line, desc)) desc.clear();
    return desc;
}

// The ST item of a work-plan row: the status of the current row (98 when free), 99 for a
// planned row of today.
int Row_St(const TDRXQVQuery& q)
{
    // The serial is tested before the status, so a planned row with status 0 gives 99 and not 98.
    // With serial 0, status 0 gives 98 and status 12 gives 12.
    if (q.FieldByName(QStringLiteral("TWP_SERIAL")).AsInteger() != 0) return 99;
    const int status = q.FieldByName(QStringLiteral("TWP_STATUS")).AsInteger();
    return status == 0 ? 98 : status;
}

// Needs q to stand on a work-plan row. The single announcement and the link refresh both use it,
// so both describe a truck with the same items.
QStringList Truck_Items(const TDRXQVQuery& q)
{
    // A row without a GSM code is reported with provider 1, so TR_PROVIDER is never sent as 0.
    const int gsm = q.FieldByName(QStringLiteral("TWP_GSM_CODE")).AsInteger();
    return {QStringLiteral("CMD=21"),
            Item("TR", q.FieldByName(QStringLiteral("TWP_TRUCK_ID")).AsInteger()),
            Item("GPSID", q.FieldByName(QStringLiteral("TWP_GPS_CODE")).AsInteger()),
            Item("DRIVER", q.FieldByName(QStringLiteral("TWP_DRIVER_CODE")).AsInteger()),
            Item("ST", Row_St(q)),
            Item("TR_PROVIDER", gsm == 0 ? 1 : gsm)};
}

// LAT, LON, HSTYP, LATO, LONGO and GOFID of a fence row.
QStringList Fence_Items(const TDRXQVQuery& q)
{
    // Store_Fence reads the same items back into the same columns (LAT to GOF_LOCATION_NS, LATO to
    // GOF_FENCE_NS and so on), so a change of a name here must be made there too.
    return {Item("LAT", q.FieldByName(QStringLiteral("GOF_LOCATION_NS")).AsInteger()),
            Item("LON", q.FieldByName(QStringLiteral("GOF_LOCATION_EW")).AsInteger()),
            Item("HSTYP", q.FieldByName(QStringLiteral("GOF_STATUS_CODE")).AsInteger()),
            Item("LATO", q.FieldByName(QStringLiteral("GOF_FENCE_NS")).AsInteger()),
            Item("LONGO", q.FieldByName(QStringLiteral("GOF_FENCE_EW")).AsInteger()),
            Item("GOFID", q.FieldByName(QStringLiteral("GOF_CODE")).AsInteger())};
}

// One step of the tracking timer: an error is logged and ends only this step, so that the
// other dispatchers and the received messages still get their turn.
template <typename Fn>
void Guarded_Step(const QString& step, Fn&& fn)
{
    // The first exception skips the rest of fn, so later calls inside the same step wait for the
    // next tick. The second handler takes whatever is not derived from std::exception.
    try {
        fn();
    } catch (const std::exception& e) {
        Write_Err_Log(QStringLiteral("TR_CLI: %1: %2").arg(step, Exception_Text(e)), 0);
    } catch (...) {
        Write_Err_Log(QStringLiteral("TR_CLI: %1: unknown error").arg(step), 0);
    }
}

} // namespace

// Plant 12 gives "P12". Fence_Key reads the number back from the second character on.
QString Plant_Ref(int plant)
{
    return QLatin1Char('P') + QString::number(plant);
}

// Account 12, branch 0, site 3 and destination 4 give "A12aW0wS3sD4d". Each number stands between
// a capital and its small letter, which is how Ref_Number finds it again. The same string is the
// key in Xmted_Job_sites.
QString Destination_Ref(int account, int walkin_branch, int site, int destination)
{
    return QStringLiteral("A%1aW%2wS%3sD%4d").arg(account).arg(walkin_branch).arg(site).arg(destination);
}

TTrck_Client::TTrck_Client(QObject* owner)
    : TQV_UDP_Comm_obj(owner)
{
    // Gives the day comparison in send_job_destination_2_truck_server a real day to start from.
    last_destinations_activity = Now();
    comm_log_name = QStringLiteral("TR_CLI");
    Client_id = Get_Ini(Section, QStringLiteral("CLIENT_ID"));
    // A "*" from the ini file is replaced by a default, here client 1 and below the local host.
    if (Client_id == QLatin1String("*")) Client_id = QStringLiteral("1");
    // An id that is no number gives code 0. Tracking_Dispatcher_Oper passes this code as the
    // dispatcher whose trucks a link refresh repeats.
    Client_code = Str_To_Int_Def(Client_id, 0);
    host_ip = Get_Ini(Section, QStringLiteral("SERVER_IP"));
    if (host_ip == QLatin1String("*")) host_ip = QStringLiteral("127.0.0.1");
    host_port = Get_Ini_Int(Section, QStringLiteral("SERVER_PORT"), 2061, true);
    client_registered = false;
    Do_refresh_link = false;
}

TTrck_Client::~TTrck_Client()
{
    Xmted_plants.clear();
    Xmted_Job_sites.clear();
    Xmted_trucks.clear();
    dispatchers_list.clear();
}

// A positive truck id selects by truck and the dispatcher is ignored; otherwise the dispatcher's
// trucks are taken. The result counts the rows found, not the trucks sent, so 0 means that no row
// qualifies, while an already announced truck still gives at least 1. start_trip depends on this
// difference.
int TTrck_Client::send_truck_2_truck_server(int Truck_id_prm, int Dispatcher_prm)
{
    TDRXQVQuery q;
    // Takes the current row (serial 0) of whatever date and the planned rows of today. The order
    // puts serial 0 first: a truck with both rows is announced with the current row's driver and
    // status, and its planned row is then skipped because the id is already in the list.
    q.SQL.SetText(QStringLiteral("select * from ZU_TRC_WORK_PLAN where TWP_GPS_CODE > 0 and TWP_STATUS < 100"
                                 " and (TWP_SERIAL = 0 or TWP_DATE = :TODAY) and ") +
                  (Truck_id_prm > 0 ? QStringLiteral("TWP_TRUCK_ID = :KEY") : QStringLiteral("TWP_DISPATCHER = :KEY")) +
                  QStringLiteral(" order by TWP_TRUCK_ID, TWP_SERIAL"));
    q.ParamByName(QStringLiteral("TODAY")).SetAsDateTime(Date());
    q.ParamByName(QStringLiteral("KEY")).SetAsInteger(Truck_id_prm > 0 ? Truck_id_prm : Dispatcher_prm);
    q.Open();
    int rows = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++rows;
        const QString id = QString::number(q.FieldByName(QStringLiteral("TWP_TRUCK_ID")).AsInteger());
        if (Xmted_trucks.contains(id)) continue;
        Xmt_data_fields(Truck_Items(q));
        // Noted only after sending, so an exception from the link leaves the truck to be announced
        // at the next call.
        Xmted_trucks << id;
    }
    return rows;
}

// Forgetting the truck makes the next send_truck_2_truck_server announce it again instead of
// skipping it.
void TTrck_Client::remove_truck_2_truck_server(int Truck_id_prm)
{
    // "TR=*" withdraws every truck, so none of them counts as announced any more.
    if (Truck_id_prm == 0)
        Xmted_trucks.clear();
    else
        Xmted_trucks.removeAll(QString::number(Truck_id_prm));
    Xmt_data_fields({QStringLiteral("CMD=26"),
                     Truck_id_prm == 0 ? QStringLiteral("TR=*") : Item("TR", Truck_id_prm)});
}

// Returns the reference whether or not anything was sent, because the caller needs it for the trip
// message.
QString TTrck_Client::send_plant_location_2_truck_server(int plant_num_prm)
{
    const QString ref = Plant_Ref(plant_num_prm);
    if (Xmted_plants.contains(ref)) return ref;

    TDRXQVQuery q;
    // Plant fences are the rows with account 0 and walk-in 0 that carry the plant number as their
    // site. Fence_Key builds the same key when a plant fence is received.
    q.SQL.SetText(QStringLiteral("select * from ZU_GEO_FENCES where GOF_ACCOUNT_NUM = 0 and GOF_WALKIN_NUM = 0"
                                 " and GOF_SITE_NUM = :PLANT order by GOF_DEST_NUM, GOF_STATUS_CODE, GOF_CODE"));
    q.ParamByName(QStringLiteral("PLANT")).SetAsInteger(plant_num_prm);
    q.Open();
    // A plant without fences is still announced by its bare reference, so that a trip can name it.
    if (q.IsEmpty()) {
        Xmt_data_fields({QStringLiteral("CMD=31"), Item("REF", ref), QStringLiteral("REF_TYPE=P")});
    } else {
        for (q.First(); !q.Eof(); q.Next())
            Xmt_data_fields(QStringList{QStringLiteral("CMD=31")} + Fence_Items(q) +
                            QStringList{Item("REF", ref), QStringLiteral("REF_TYPE=P"),
                                        Item("FIX", Field_Text(q, QStringLiteral("GOF_FIXED")))});
    }
    Xmted_plants << ref;
    return ref;
}

QString TTrck_Client::send_job_destination_2_truck_server(int site_account_prm, int Site_walkin_id_prm,
                                                          int Site_number_prm, int Dest_number_prm)
{
    const QString ref = Destination_Ref(site_account_prm, Site_walkin_id_prm, Site_number_prm, Dest_number_prm);
    const TDateTime now = Now();
    // The first request of a new day empties the list, so that each destination is sent again with
    // its present address and fences. Day numbers are compared, not hours: a request at 23:59
    // followed by one at 00:01 clears the list, two requests on one day do not.
    if (Day_Number(now) > Day_Number(last_destinations_activity)) Xmted_Job_sites.clear();
    last_destinations_activity = now;
    if (Xmted_Job_sites.contains(ref)) return ref;

    QString zip;
    int state_line = 0;
    {
        TDRXQVQuery site;
        site.SQL.SetText(QStringLiteral("select SITE_ZIP, SITE_CSTATE_CODE from ZU_SITES where SITE_ACCOUNT_NO = :ACC"
                                        " and SITE_ACC_BRANCH = :BR and SITE_NUMBER = :SITE"));
        site.ParamByName(QStringLiteral("ACC")).SetAsInteger(site_account_prm);
        site.ParamByName(QStringLiteral("BR")).SetAsInteger(Site_walkin_id_prm);
        site.ParamByName(QStringLiteral("SITE")).SetAsInteger(Site_number_prm);
        site.Open();
        if (!site.IsEmpty()) {
            zip = Field_Text(site, QStringLiteral("SITE_ZIP"));
            state_line = site.FieldByName(QStringLiteral("SITE_CSTATE_CODE")).AsInteger();
        }
    }
    const QString state = Code_Desc(Tbl_States, state_line);

    QString customer;
    {
        TDRXQVQuery cust;
        // Branch 0 means that the account itself is the customer. Otherwise the branch number is
        // the key in ZU_WALKIN_CUST, and the name gets the translated "WalkIn" and a colon in
        // front.
        if (Site_walkin_id_prm == 0) {
            cust.SQL.SetText(QStringLiteral("select NAME from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = :NUM"));
            cust.ParamByName(QStringLiteral("NUM")).SetAsInteger(site_account_prm);
        } else {
            cust.SQL.SetText(QStringLiteral("select CUSTOMER_NAME from ZU_WALKIN_CUST where CUSTOMER_NO = :NUM"));
            cust.ParamByName(QStringLiteral("NUM")).SetAsInteger(Site_walkin_id_prm);
        }
        cust.Open();
        if (!cust.IsEmpty())
            customer = Site_walkin_id_prm == 0
                           ? Field_Text(cust, QStringLiteral("NAME"))
                           : Translate(QStringLiteral("WalkIn")) + QLatin1Char(':') +
                                 Field_Text(cust, QStringLiteral("CUSTOMER_NAME"));
    }

    // ADDR, CITY, STATE and ZIP (left out when empty) of a destination row.
    const auto place_items = [&](TDRXQVQuery& q) {
        QStringList items{Item("ADDR", Field_Text(q, QStringLiteral("DEST_ADDRESS"))),
                          Item("CITY", Field_Text(q, QStringLiteral("DEST_CITY_NAME"))), Item("STATE", state)};
        if (!zip.isEmpty()) items << Item("ZIP", zip);
        return items;
    };
    // Serves both the fence query and the destination query below, so both must keep these four
    // parameter names.
    const auto bind_key = [&](TDRXQVQuery& q) {
        q.ParamByName(QStringLiteral("ACC")).SetAsInteger(site_account_prm);
        q.ParamByName(QStringLiteral("WALKIN")).SetAsInteger(Site_walkin_id_prm);
        q.ParamByName(QStringLiteral("SITE")).SetAsInteger(Site_number_prm);
        q.ParamByName(QStringLiteral("DEST")).SetAsInteger(Dest_number_prm);
    };

    TDRXQVQuery fences;
    fences.SQL.SetText(QStringLiteral(
        "select G.*, D.DEST_DESCRIPTION, D.DEST_ADDRESS, D.DEST_CITY_NAME from ZU_GEO_FENCES G"
        " join ZU_SITE_DESTINATIONS D on G.GOF_ACCOUNT_NUM = D.DEST_ACCOUNT_NUM and G.GOF_WALKIN_NUM = D.DEST_WALKIN_NUM"
        " and G.GOF_SITE_NUM = D.DEST_SITE_NUM and G.GOF_DEST_NUM = D.DEST_NUMBER"
        " where G.GOF_ACCOUNT_NUM = :ACC and G.GOF_WALKIN_NUM = :WALKIN and G.GOF_SITE_NUM = :SITE"
        " and G.GOF_DEST_NUM = :DEST order by G.GOF_STATUS_CODE, G.GOF_CODE"));
    bind_key(fences);
    fences.Open();
    // Sends one message per fence, each with the full description and address. Three fences give
    // three messages with the same REF.
    for (fences.First(); !fences.Eof(); fences.Next())
        Xmt_data_fields(QStringList{QStringLiteral("CMD=31"), Item("REF", ref),
                                    Item("DESC", customer + QLatin1Char('@') + Field_Text(fences, QStringLiteral("DEST_DESCRIPTION"))),
                                    QStringLiteral("REF_TYPE=D")} +
                        Fence_Items(fences) + place_items(fences) +
                        QStringList{Item("FIX", Field_Text(fences, QStringLiteral("GOF_FIXED")))});

    // A destination without fences gives no row in the join above, so its description and address
    // are read here and sent without coordinates.
    if (fences.IsEmpty()) {
        TDRXQVQuery dest;
        dest.SQL.SetText(QStringLiteral("select DEST_DESCRIPTION, DEST_ADDRESS, DEST_CITY_NAME from ZU_SITE_DESTINATIONS"
                                        " where DEST_ACCOUNT_NUM = :ACC and DEST_WALKIN_NUM = :WALKIN"
                                        " and DEST_SITE_NUM = :SITE and DEST_NUMBER = :DEST"));
        bind_key(dest);
        dest.Open();
        if (!dest.IsEmpty())
            Xmt_data_fields(QStringList{Item("REF", ref),
                                        Item("DESC", Field_Text(dest, QStringLiteral("DEST_DESCRIPTION")) + QLatin1Char('@') + customer),
                                        QStringLiteral("REF_TYPE=D")} +
                            place_items(dest) + QStringList{QStringLiteral("CMD=31")});
    }
    Xmted_Job_sites << ref;
    return ref;
}

// Sends nothing when the ticket does not exist, when its truck number leads to no truck, or when a
// listed dispatcher's truck has no usable work-plan row.
void TTrck_Client::start_trip(int ticket_plant_prm, int Ticket_number_prm, bool first_time)
{
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select * from ZU_SHIP_DOCK where SHD_PLANT = :PLANT and SHD_NUMBER = :NUM"));
    q.ParamByName(QStringLiteral("PLANT")).SetAsInteger(ticket_plant_prm);
    q.ParamByName(QStringLiteral("NUM")).SetAsInteger(Ticket_number_prm);
    q.Open();
    if (q.IsEmpty()) return;

    int truck = 0;
    // The ticket holds the truck's number as text, while the messages and the work plan use the
    // truck's id.
    if (!Truck_Id_Of_Number(Field_Text(q, QStringLiteral("SHD_TRUCK_NO")), truck)) return;
    const QString dispatcher = QString::number(q.FieldByName(QStringLiteral("SHD_DISPATCHER")).AsInteger());
    // Announces the truck ahead of its trip. The call is made only for a ticket of a listed
    // dispatcher; for others the && skips it and the trip goes out without this check.
    if (dispatchers_list.contains(dispatcher) && send_truck_2_truck_server(truck, 0) == 0) return;

    // The places go out before the trip, because the trip message carries only their references.
    // When the return plant is the loading plant, the second plant call finds it in the list and
    // sends nothing.
    const QString dest = send_job_destination_2_truck_server(
        q.FieldByName(QStringLiteral("SHD_CUST_CODE")).AsInteger(),
        q.FieldByName(QStringLiteral("SHD_WALKIN_CUST_BR")).AsInteger(), q.FieldByName(QStringLiteral("SHD_SITE")).AsInteger(),
        q.FieldByName(QStringLiteral("SHD_DEST_NUM")).AsInteger());
    const QString from = send_plant_location_2_truck_server(q.FieldByName(QStringLiteral("SHD_PLANT")).AsInteger());
    const QString back = send_plant_location_2_truck_server(q.FieldByName(QStringLiteral("SHD_RET_PLANT_NUM")).AsInteger());

    Xmt_data_fields({first_time ? QStringLiteral("CMD=23") : QStringLiteral("CMD=33"), Item("TR", truck),
                     Item("REF_S", from), Item("TQTY", Float_To_Str(q.FieldByName(QStringLiteral("SHD_QNT")).AsFloat())),
                     Item("TITEM", Field_Text(q, QStringLiteral("SHD_ITEM"))), Item("REF_D", dest), Item("REF_R", back),
                     Item("TNUM", Ticket_number_prm)});
}

// Texts for trucks are the message rows with a negative destination: -17 is a text for truck 17.
void TTrck_Client::xmt_truck_msgs()
{
    // The select and the delete use this same moment, so a text that falls due between them is not
    // deleted unsent.
    const TDateTime t = Now();
    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select * from ZU_MESSAGES where MSG_DESTINATION < 0 and MSG_TO_DO_DATE <= :T"
                                 " order by MSG_NUMBER"));
    q.ParamByName(QStringLiteral("T")).SetAsDateTime(t);
    q.Open();
    int last_number = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const int truck = -q.FieldByName(QStringLiteral("MSG_DESTINATION")).AsInteger();
        const bool known = Xmted_trucks.contains(QString::number(truck));
        // A truck that is not announced yet is announced for its text and withdrawn right after
        // it.
        if (!known) send_truck_2_truck_server(truck, 0);
        // The highest number sent limits the delete below, so a text stored during the loop under
        // a higher number stays for the next call.
        last_number = std::max(last_number, q.FieldByName(QStringLiteral("MSG_NUMBER")).AsInteger());
        const int type = q.FieldByName(QStringLiteral("MSG_TYPE")).AsInteger();
        // Type 0 carries its own text; other types send the description of their line in the
        // message table.
        const QString text = type == 0 ? Field_Text(q, QStringLiteral("MSG_DESCRIPTION")) : Code_Desc(Tbl_Message_Types, type);
        Xmt_data_fields({QStringLiteral("CMD=22"), Item("TR", truck), Item("TR_MSG", text)});
        if (!known) remove_truck_2_truck_server(truck);
    }

    // Runs after the whole loop, so an exception while sending leaves the rows in place for the
    // next call.
    TDRXQVQuery del;
    del.SQL.SetText(QStringLiteral("delete from ZU_MESSAGES where MSG_NUMBER <= :LAST and MSG_DESTINATION < 0"
                                   " and MSG_TO_DO_DATE <= :T"));
    del.ParamByName(QStringLiteral("LAST")).SetAsInteger(last_number);
    del.ParamByName(QStringLiteral("T")).SetAsDateTime(t);
    del.ExecSQL();
}

void TTrck_Client::perform_Refresh_link(int dispatcher_prm)
{
    {
        // The lock covers only the reading of the flag and is released before the queries and the
        // sending.
        QMutexLocker locker(&lock_);
        if (!Do_refresh_link) return;
    }
    // The server is told below to drop all trucks, so the lists must be empty too; otherwise
    // start_trip would take the places as known and not send them again.
    Xmted_plants.clear();
    Xmted_Job_sites.clear();
    Xmted_trucks.clear();
    Xmt_data_string(QStringLiteral("CMD=12"));
    Xmt_data_string(QStringLiteral("CMD=26,TR=*"));

    TDRXQVQuery q;
    q.SQL.SetText(QStringLiteral("select * from ZU_TRC_WORK_PLAN where TWP_STATUS >= 0 and TWP_STATUS <= 99"
                                 " and (TWP_SERIAL = 0 or TWP_DATE = :TODAY) and TWP_GPS_CODE > 0"
                                 " and TWP_DISPATCHER = :DISP order by TWP_TRUCK_ID, TWP_SERIAL"));
    q.ParamByName(QStringLiteral("TODAY")).SetAsDateTime(Date());
    q.ParamByName(QStringLiteral("DISP")).SetAsInteger(dispatcher_prm);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // Current and planned rows are both sent here; only the entry in the list is made once per
        // truck.
        Xmt_data_fields(Truck_Items(q));
        const QString id = QString::number(q.FieldByName(QStringLiteral("TWP_TRUCK_ID")).AsInteger());
        // The entry comes before start_trip, which would otherwise announce the truck a second
        // time.
        if (!Xmted_trucks.contains(id)) Xmted_trucks << id;
        const int ticket = q.FieldByName(QStringLiteral("TWP_SD_NUMBER")).AsInteger();
        // A row with a ticket has its trip repeated too, as CMD=33 because it is not the first
        // report of it.
        if (ticket > 0) start_trip(q.FieldByName(QStringLiteral("TWP_SD_PLANT")).AsInteger(), ticket, false);
    }

    QMutexLocker locker(&lock_);
    // Reset only at the end: an exception on the way leaves the flag set, and the next tick
    // repeats the whole refresh.
    Do_refresh_link = false;
}

void Tracking_Dispatcher_Oper(int dispatcher, TTrck_Client& client)
{
    Guarded_Step(QStringLiteral("dispatcher %1").arg(dispatcher), [&] {
        if (!client.client_registered) return;
        client.xmt_truck_msgs();
        // Comes before the normal announcement because it empties the lists; trucks it has just
        // sent are then skipped by the call below. The refresh covers the trucks of Client_code,
        // the last call those of the given dispatcher.
        if (client.Do_refresh_link) client.perform_Refresh_link(client.Client_code);
        client.send_truck_2_truck_server(0, dispatcher);
    });
}

void Tracking_Commands_Oper(TTrck_Client& client)
{
    // A failing message stays unhandled and comes first at the next tick.
    Guarded_Step(QStringLiteral("received messages"), [&] { client.exec_server_commands(); });
}

std::unique_ptr<QObject> Start_Truck_Client(QObject* owner)
{
    // Owned by the main window through its truck_trk_client pointer.
    auto client = std::make_unique<TTrck_Client>();
    // An owner of another type, or none, leaves the dispatcher list empty. Status_Refusal then
    // refuses each report of a cycle status.
    if (const auto* main = dynamic_cast<const TFrm_Wolk_Main*>(owner))
        for (int i = 0; i < main->lst_controlled_dispatchers.Count(); ++i) {
            const TObj_Dispatcher* d = main->lst_controlled_dispatchers.Object(i);
            if (d && d->on_central_db) client->dispatchers_list << QString::number(d->Dispatcher);
        }
    // The list is complete before the link starts, since received status reports are judged by it.
    client->Start_client();
    return client;
}
