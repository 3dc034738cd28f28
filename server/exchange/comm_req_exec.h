#pragma once

#include <QSet>
#include <QString>

class TRead_Scope;

// Execution of the communication requests (ZU_COMM_REQ) and the cascaded deletes they ask for.

// CRQ_OP_CODE: the operations a request asks for.
enum CRQ_OP_CODE : int {
    Crq_Delete_Customer = 11,    // customer code
    Crq_Delete_Site = 12,        // walk-in branch, customer, site
    Crq_Delete_Price_List = 13,  // number (price list and contract)
    Crq_Report_Success = 101,
    Crq_Receipt_Xml = 201,       // receipt type, branch, number
    Crq_Nothing = 202,
    Crq_Invoice_Xml = 203,       // invoice type, branch, number
    Crq_Sent_To_Station = 1000,  // c + 1000: as c, and also sent to the station as an "R" file
    Crq_Station_Only = 2000,     // 2000 and above: for the station only
};

// Executes every request of ZU_COMM_REQ and closes each executed one through
// Finish_Comm_Request; a request of an unknown code below 1000 stays. With a station other
// than 0 the receipt and invoice files go to the broadcast folder, marked "#" + station; an
// export that fails (reported by the export, e.g. a parameter that would change its SQL)
// closes its request as failed (result 2).
// A failure ends the run with an error-log line (code 10002); the request being executed and
// the rest stay for the next run. With handed_over, a request of the station range (1000 and
// above) runs only when listed there (the exchange job lists those whose "R" file reached
// every station); the others stay untouched for the next run. With look, the caller's read
// scope, ended once there is a request. Raises nothing.
void Exec_Comm_Req(int station, const QString& root, const QSet<int>* handed_over = nullptr,
                   TRead_Scope* look = nullptr);

// The cascades, each in one transaction on the main database: all of their rows go or none.
// The last three statements of a customer's delete (distances, trip times, geo-fences) and
// of a site's (trip times, geo-fences, truck features) may fail alone: their failure is
// logged and the rest goes on. Database errors of the others raise EDb_Error.
void Delete_Customer(int customer);
void Delete_Site(int walkin_branch, int customer, int site);
void Delete_Price_List(int number);
