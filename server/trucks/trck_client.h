#pragma once

#include "server/link/udp_comm.h"

#include <QHash>
#include <QStringList>

class TFrm_Wolk_Main;

// The client of the truck-tracking server, on the UDP link: it announces trucks, plants,
// destinations, trips and truck texts, and handles the fences, status reports and emergency
// calls the tracking server sends.
class TTrck_Client : public TQV_UDP_Comm_obj {
public:
    // Reads TR_SRVR CLIENT_ID, SERVER_IP and SERVER_PORT; the link logs under "TR_CLI".
    explicit TTrck_Client(QObject* owner = nullptr);
    ~TTrck_Client() override;

    QStringList Xmted_plants;
    QStringList Xmted_Job_sites;
    QStringList Xmted_trucks;
    TDateTime last_destinations_activity = 0;
    QStringList dispatchers_list;   // dispatchers whose work plans are in this database

    // Sending (the tracking server is told each thing once between link refreshes).
    int send_truck_2_truck_server(int Truck_id_prm, int Dispatcher_prm);
    virtual void remove_truck_2_truck_server(int Truck_id_prm);
    QString send_plant_location_2_truck_server(int plant_num_prm);
    QString send_job_destination_2_truck_server(int site_account_prm, int Site_walkin_id_prm, int Site_number_prm,
                                                int Dest_number_prm);
    // Sends the ticket's trip ("CMD=23" when first_time, else "CMD=33").
    virtual void start_trip(int ticket_plant_prm, int Ticket_number_prm, bool first_time);
    void xmt_truck_msgs();
    void perform_Refresh_link(int dispatcher_prm);

    // Receiving: the walk over the received messages and one message's handling.
    void exec_server_commands();
    void Process_server_msg(Tcommon_msg& msg_to_do);

    // A received message whose handling failed this many times is dropped.
    static constexpr int Max_Msg_Tries = 5;

private:
    QHash<int, int> failures_;   // message number -> failed handlings
};

// The main window's tracking cycle: one dispatcher's operations, then the received messages.
void Tracking_Dispatcher_Oper(int dispatcher, TTrck_Client& client);
void Tracking_Commands_Oper(TTrck_Client& client);

// "P" + plant number; "A..a W..w S..s D..d" of a destination.
QString Plant_Ref(int plant);
QString Destination_Ref(int account, int walkin_branch, int site, int destination);

// The client the main window makes when TRUCK_TRACKING_MODE is 2 (Make_Truck_Client), started,
// with the owner's dispatchers that are on the central database.
std::unique_ptr<QObject> Start_Truck_Client(QObject* owner);
