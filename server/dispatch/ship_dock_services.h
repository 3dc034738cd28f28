#pragma once

#include <QString>

#include <functional>

// Pricing and printing of a delivery ticket as the ticket run and the import call them. A
// function may be installed in place of each (tests do).

// Prices and costs the ticket (plant, number); raise_zero_status as the price run takes it.
// Without an installed function Price_Ship_Dock (ship_dock_pricing.h) runs.
using TCalc_Ship_Dock_Fn = std::function<void(int plant, int number, bool raise_zero_status)>;
void Set_Calc_Ship_Dock_Hook(TCalc_Ship_Dock_Fn fn);  // empty: back to the default
void Do_Perform_Calc_Ship_dock(int plant, int number, bool raise_zero_status);

// What a ticket print is asked for.
struct TPrint_Ship_Dock_Request {
    int Plant = 0;
    int Number = 0;
    int Mode = 0;
    int Printer_Index = 0;  // the printer number; 0: the one the ticket's format gives
    QString Printer_Key;   // the INI key naming the printer; empty for the default key
    QString Printer_Name;  // empty: taken from the key
    bool Design = false;
    int Copies = 0;         // the default copies, used when the format asks for none
    bool Original_Done = false;  // an earlier print got the original accepted: only the copies
    QString In_Flight;  // the job name an earlier print sent the run now due under, unconfirmed
    std::function<void(const QString& job_name)> Submitting;  // before each run goes to the printer
    std::function<void(bool all_done)> Accepted;  // after each run the printer accepted
};
using TPrint_Ship_Dock_Fn = std::function<void(const TPrint_Ship_Dock_Request&)>;
void Set_Print_Ship_Dock_Hook(TPrint_Ship_Dock_Fn fn);  // empty: back to the default
// The ticket run's print of a ticket. Without an installed function the report library's
// Print_Ship_Dock prints it: the request's copies are its default copies, its printer index its
// printer number, and a ticket it does not find with its site row is a failure of the print.
// Returns when the printer accepted the original and its copies; a failure of the print
// propagates.
void Print_Ship_Dock_Request(const TPrint_Ship_Dock_Request& request);
