#pragma once

#include <QObject>

// The client of the truck-tracking server (on the UDP link). What the ticket run needs of it:
// the trip of a new ticket.
class TTrck_Client : public QObject {
public:
    using QObject::QObject;
    // Sends the ticket's trip to the tracking server ("CMD=23" when new_trip).
    virtual void start_trip(int plant, int number, bool new_trip) = 0;
};
