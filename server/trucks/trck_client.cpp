#include "server/trucks/trck_client.h"

#include "foundation/config/ini_config.h"
#include "foundation/util/conversions.h"

namespace {

const QString Section = QStringLiteral("TR_SRVR");

} // namespace

QString Plant_Ref(int plant)
{
    return QLatin1Char('P') + QString::number(plant);
}

QString Destination_Ref(int account, int walkin_branch, int site, int destination)
{
    return QStringLiteral("A%1aW%2wS%3sD%4d").arg(account).arg(walkin_branch).arg(site).arg(destination);
}

TTrck_Client::TTrck_Client(QObject* owner)
    : TQV_UDP_Comm_obj(owner)
{
    last_destinations_activity = Now();
    comm_log_name = QStringLiteral("TR_CLI");
    Client_id = Get_Ini(Section, QStringLiteral("CLIENT_ID"));
    if (Client_id == QLatin1String("*")) Client_id = QStringLiteral("1");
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

// Placeholders until the sending side is written.
int TTrck_Client::send_truck_2_truck_server(int, int) { return 0; }
void TTrck_Client::remove_truck_2_truck_server(int) {}
QString TTrck_Client::send_plant_location_2_truck_server(int) { return {}; }
QString TTrck_Client::send_job_destination_2_truck_server(int, int, int, int) { return {}; }
void TTrck_Client::start_trip(int, int, bool) {}
void TTrck_Client::xmt_truck_msgs() {}
void TTrck_Client::perform_Refresh_link(int) {}
void Tracking_Dispatcher_Oper(int, TTrck_Client&) {}
void Tracking_Commands_Oper(TTrck_Client&) {}
void Install_Truck_Client() {}
