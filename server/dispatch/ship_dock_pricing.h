#pragma once

#include "foundation/util/date_time.h"

#include <QString>

// The delivery-ticket price run of Do_Perform_Calc_Ship_dock: a ticket the run leaves unpriced
// is reported (Tables_Error) as "ticket P/N not priced: " + the reason.
void Price_Ship_Dock(int plant, int number, bool raise_zero_status);

// What a ticket holds after its price run.
struct TShd_Price_Outcome {
    bool Exists = false;
    // The keys that join the ticket to its site row; false where the column is empty (NULL).
    bool Has_Customer = false;
    bool Has_Walkin_Branch = false;
    bool Has_Site = false;
    int Customer = 0;
    int Walkin_Branch = 0;
    int Site = 0;
    bool Site_Found = false;  // the site row the run selects the ticket with
    bool Invoiced = false;    // SHD_INVOICE_NO > 0: the run keeps its prices
    bool Fixed_Price = false;
    double Qnt = 0;
    QString Item;
    TDateTime Date = 0;
    int Contract = 0;
    qint64 Item_Price = 0;  // hundredths
    qint64 Item_Base = 0;
};

// Why the price run left the ticket unpriced; empty when it priced it (or was to keep its prices).
QString Unpriced_Reason(const TShd_Price_Outcome& t);
