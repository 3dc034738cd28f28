#pragma once

#include "server/link/udp_comm.h"

#include <QList>
#include <QStringList>
#include <QUdpSocket>

// A tracking server on 127.0.0.1 for the client's tests: it registers the link, acknowledges
// every data message it receives and sends numbered data messages of its own. The link's
// watchdog is driven by hand (its timer stopped).
class TTracking_Peer {
public:
    TTracking_Peer();

    // Points the link at this peer, starts it and stops its timer.
    void Attach(TQV_UDP_Comm_obj& link);
    // Sends the link acceptance and waits until the link is registered.
    bool Register(TQV_UDP_Comm_obj& link);
    // Drives the link until its queue is sent: the items (MSGID and CRC left out) of each data
    // message received, in order; keep-alives ("CMD=10") are acknowledged and left out.
    QList<QStringList> Drain(TQV_UDP_Comm_obj& link);
    // Sends one data message with the next number and waits for the link's acknowledgement.
    bool Send_Data(TQV_UDP_Comm_obj& link, const QStringList& items);

private:
    bool Next_Frame(QString& frame);
    void Send_Frame(TQV_UDP_Comm_obj& link, QChar kind, const QString& body);

    QUdpSocket socket_;
    int next_number_ = 1;
};
