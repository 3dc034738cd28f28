#pragma once

// Recomputes the balance columns of a customer in ZU_SUP_CUS (every customer when the code is
// 0 or less) from invoices, receipts, post-dated cheques and liens, and marks the customer for
// transmission to the plants when a balance moved by more than 1. Does nothing on a local copy
// of the database (GENERAL/LOCAL_DB).
void ReCalc_Inv_Rct_Debit(int customer_code);
