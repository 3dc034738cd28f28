#pragma once

#include "foundation/util/date_time.h"

#include <QString>

// The values of one temporary ticket (ZU_SHD_TEMP row) that the ticket rows are built from.
// Texts as read; they are right-trimmed when bound.
struct TTemp_Ticket {
    int SDT_DISPATCHER = 0;
    int SDT_DATE = 0;  // stamp, the second part of the key
    int SDT_SHD_PLANT = 0;
    int SDT_SHD_NUM = 0;
    TDateTime SDT_REQ_DATE = 0;
    int SDT_REQ_PLANT = 0;
    int SDT_PHYSICAL_NUM = 0;
    int SDT_WALKIN_CUST_BR = 0;
    int SDT_CUST_CODE = 0;
    int SDT_CONTRACT = 0;
    int SDT_SITE = 0;
    int SDT_DEST_NUM = 0;
    int SDT_ORDER_PLANT = 0;
    int SDT_ORDER_NO = 0;
    double SDT_ORDER_SUPP_QNT = 0;
    QString SDT_ITEM;
    QString SDT_ITEM_PROD;
    double SDT_QNT = 0;
    double SDT_QNT_PROD = 0;
    double SDT_TRIM_WATER = 0;         // the fixed unit price when SDT_FIXED_PRICE is "T"
    double SDT_ADD_WATER_ON_SITE = 0;  // the fixed transport price when SDT_FIXED_TRANS_PRICE is "T"
    double SDT_PROD_TRIM_WATER_RATIO = 0;
    int SDT_EXTRA_FACTOR = 0;
    TDateTime SDT_START_PROD = 0;
    TDateTime SDT_END_PROD = 0;
    int SDT_RET_PLANT_NUM = 0;
    QString SDT_TRUCK_NO;
    QString SDT_TRAILER_NO;
    int SDT_TRUCK_ID = 0;
    int SDT_DRIVER_CODE = 0;
    QString SDT_DRIVER_NAME;
    int SDT_TRANSPORTER = 0;
    QString SDT_TRANSPORT;
    int SDT_TARA_WGT = 0;
    int SDT_TOTAL_WGT = 0;
    int SDT_DISP_EMP_CODE = 0;
    int SDT_BATCHER = 0;
    int SDT_PROD_UNIT = 0;
    int SDT_STATUS = 0;
    int SDT_BATCH_BOOK = 0;
    int SDT_EXTERNAL_SUPP = 0;
    int SDT_RET_SHD_PLANT = 0;
    int SDT_RET_SHD_NO = 0;
    double SDT_RET_QNT = 0;
    QString SDT_FIXED_PRICE;
    QString SDT_FIXED_TRANS_PRICE;
    int SDT_ELEMENT = 0;
    TDateTime SDT_SCHDLD_LEAVE_PLANT = 0;
    TDateTime SDT_SCHDLD_ON_SITE = 0;
    TDateTime SDT_SCHDLD_START_POUR = 0;
    TDateTime SDT_SCHDLD_END_POUR = 0;
    TDateTime SDT_SCHDLD_LEAVE_SITE = 0;
    TDateTime SDT_SCHDLD_RETURN = 0;
    int SDT_FICTIVE = 0;
};

// What the ticket needs of its item (ZU_ITEMS row; no row: not weighed, unit 0).
struct TTicket_Item {
    bool Weighed = false;  // ITM_WEIGH_ON_ENTRY or ITM_WEIGH_ON_EXIT is "T"
    int ITM_UNIT_CODE = 0;
};

// The delivered quantity: for a weighed item the net weight (the truck's tare when the ticket
// has none) in tons, or in the item's unit when CONCRETE/SCALE_UOM_CODE is set; else SDT_QNT.
double Ticket_Quantity(const TTemp_Ticket& t, const TTicket_Item& item, int& tare);

// SHD_STATUS of a new ticket: 0 (1 when SDT_STATUS is 10000 or an external supply) with a
// transporter and a truck, else 9 (closed at once).
int Initial_Ship_Dock_Status(const TTemp_Ticket& t);

// The error line of a ticket closed at once (initial status 9); nothing for another ticket.
// Written by the caller once the ticket row is kept.
void Write_Closed_Ticket_Line(const TTemp_Ticket& t);

// Inserts the ZU_SHIP_DOCK row of the temporary ticket and returns the quantity Q (unrounded).
// prev_loads and supplied are the order's COR_LOAD_NUM and COR_QNT_SUPP (0 without an order);
// expected_secs the truck's expected cycle. A failed insert raises (the caller checks for an
// existing ticket first, and rolls its transaction back); so does a fixed price beyond 32-bit
// hundredths (EDrxError).
double Build_Ship_Dock(const TTemp_Ticket& t, const TTicket_Item& item, int prev_loads, double supplied,
                       double expected_secs);

// Moves the batch-quantity and raw-material rows kept under the negated temporary key to the
// ticket; each update ignores its failure.
void Renumber_Ticket_Rows(const TTemp_Ticket& t);

// The ZU_SHD_DRIVERS row of a driver with a name and no code; a failed insert is ignored.
void Insert_Driver_Row(const TTemp_Ticket& t);

// Copies the non-manual additions of the temporary ticket to the ticket; a row whose insert
// fails is skipped.
void Insert_Additions(int dispatcher, int stamp, int plant, int number);
