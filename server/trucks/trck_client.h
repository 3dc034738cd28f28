#pragma once

#include <QObject>

// The client of the truck-tracking server (on the UDP link). What the jobs need of it: the trip
// of a new ticket and the withdrawal of a truck.
class TTrck_Client : public QObject {
public:
    using QObject::QObject;
    // Sends the ticket's trip to the tracking server ("CMD=23" when new_trip).
    virtual void start_trip(int plant, int number, bool new_trip) = 0;
    // Tells the tracking server to drop the truck ("CMD=26"; 0: all trucks).
    virtual void remove_truck_2_truck_server(int truck) = 0;
};
