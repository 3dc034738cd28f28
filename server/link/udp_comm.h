#pragma once

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QRecursiveMutex>
#include <QStringList>

#include <memory>

class QTimer;
class QUdpSocket;

// One message of the UDP link.
class Tcommon_msg : public TList_Object {
public:
    QString msg_source_ip;
    QString msg_dispatch_system_id;
    int msg_number = 0;
    int packetType = 0;
    QStringList Msg_Fields;
    TDateTime msg_rcv_time = 0;
    TDateTime Msg_last_xmt = 0;
    int Msg_retries = 0;
    // Outgoing: 0 queued, 10 sent, 20 acknowledged. Incoming: 0 new, 1 handled.
    int Msg_status = 0;
    bool msg_valid = true;
    QString Xmt_str;   // the frame, without its terminator
    QString Truck_GPS_id;
    QString Truck_num;

    // A whole frame ("M:" ... ",CRC=XXXX", the terminator optional) with a MSGID, a CMD and a
    // right CRC item: true, and the message takes its number, command and items.
    bool check_msg(const QString& text);
};

// The endpoint of the UDP link: numbered data messages with one in flight, acknowledgements,
// resends, link request and keep-alive. Every operation, the receive handling and the
// watchdog take the one lock of the link for their whole run.
class TQV_UDP_Comm_obj : public QObject {
public:
    explicit TQV_UDP_Comm_obj(QObject* owner = nullptr);
    ~TQV_UDP_Comm_obj() override;

    bool Data_available = false;
    int Last_xmted_msg = 0;
    int Last_rcvd_msg = 0;
    int Last_acked_msg = 0;
    TDateTime Last_Xmt_Time = 0;
    bool in_comm_proc = false;
    int oper_counter = 0;
    QByteArray Temp_buffer;   // received bytes, UTF-16 low byte first
    int temp_buff_len = 0;
    QChar end_of_msg_char = QChar(13);
    bool Comm_trace_flag = false;
    QString comm_log_name = QStringLiteral("QV_UDP");
    int auto_trace_size = 0;
    QString last_rcvd_data;
    QStringList Comm_Trace;
    QString host_ip;
    int host_port = 0;
    int local_port_num = 0;
    QTimer* Wdog_Timer = nullptr;   // 100 ms, child of the link
    TOwned_String_List<Tcommon_msg> XMT_Buffer;
    TOwned_String_List<Tcommon_msg> RCV_Buffer;
    bool is_client = true;
    bool server_running = false;
    int Client_code = 0;
    QString Client_id = QStringLiteral("01");
    bool client_registered = false;
    Tcommon_msg* Current_xmted_msg = nullptr;   // stays owned by XMT_Buffer
    TDateTime Last_rcvd_time = 0;
    bool new_rcvd = false;
    bool Xmt_buff_empty = true;
    TDateTime time_of_last_data_trans = 0;
    int out_of_sync_counter = 0;
    int Comm_status = 0;
    int Read_Time_Out = 3000;
    bool Do_refresh_link = false;
    // Messages the transmit queue holds at most while the link is not registered.
    int xmt_queue_limit = 1000;

    void Start_client();
    int Xmt_data_string(const QString& items);
    int Xmt_data_fields(const QStringList& items);
    // The message number; 0 when the queue is full and the message was refused.
    int xmt_data_msg(std::unique_ptr<Tcommon_msg> msg);
    void Start_data_excheange();
    void add_Rcvd_msg(std::unique_ptr<Tcommon_msg> msg);
    void add_Rcvd_record(const QString& items);
    void Refresh_link();
    void add_to_trace(const QString& line);
    QString Read_from_trace();
    void re_activate_client();
    int was_msg_xmtd_ok(int msg_number);
    void clear_buffers();

    // The read event: one datagram from a sender.
    void Handle_Datagram(const QByteArray& datagram, const QHostAddress& sender, quint16 sender_port);
    // The handler of Wdog_Timer.
    void Wdog_Timer_Tick();

    // The local port the socket is bound to; 0 before Start_client.
    quint16 Bound_Port() const;

    static QString Msg_Key(int msg_number);

protected:
    // Guards all of the link's state; a derived client takes it too when it reads the queues.
    mutable QRecursiveMutex lock_;

private:
    void On_Ready_Read();
    bool Send_Frame(const QString& host, quint16 port, QChar kind, const QString& body);
    bool Send_Xmt_Str(const QString& host, quint16 port, const QString& xmt_str);
    QString Link_Body(const QString& cmd) const;
    void Handle_Link(const QString& body, const QHostAddress& sender, quint16 sender_port);
    void Handle_Data(const QString& body, const QString& peer, quint16 sender_port);
    void Handle_Nak(const QString& body, const QString& peer, quint16 sender_port);
    void Handle_Ack(const QString& body, const QString& peer, quint16 sender_port);
    Tcommon_msg* First_Unacked() const;

    QUdpSocket* socket_ = nullptr;   // child of the link
};
