#pragma once

// Allocation of receipts to invoices through ZU_INV_RCT_LINK, and the branch lookups of
// ZU_BR_PL and ZU_SUP_CUS.

// The document at the far end of a link.
struct TRecordID {
    int Rec_TYPE = 0;
    int Rec_BRANCH = 0;
    int Rec_No = 0;
    int Rec_Line = 0;
    double Ammount = 0;
    int Curr = 0;
    int Rec_status = 0;
};

// Recalculates one receipt: its status, covered amount and remainder row; the invoices it
// is linked to are recalculated when its links were dropped or recalc_invoices is set.
// Returns the receipt amount less the covered amount (the amount itself for a closed
// receipt). Runs in one transaction (a savepoint when one is open); a failure rolls it back
// and raises EDrxError.
double Update_Rct_Links(int rct_type, int rct_branch, int rct_no, bool accounting_mark,
                        bool recalc_invoices, bool no_request);

// Recalculates one invoice: its paid total and status; when its receipts hold more than
// the invoice, its links are dropped and those receipts recalculated. Returns the total
// less the paid total (0 for a closed invoice). Transaction and failures as above.
double Update_Inv_Links(int inv_type, int inv_branch, int invoice_no, bool no_request);

// The branch itself when it is a company, else its company code; 0 without a row.
int Get_Company_Of_Branch(int branch);

// The factory branch of a customer and that branch's company (0 for a branch below 1);
// false with both 0 when the customer has no row.
bool Get_Cust_Factory_Branch(int customer_code, int& branch, int& company);
