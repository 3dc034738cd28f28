#pragma once

// Recomputes the balance columns of a customer in ZU_SUP_CUS (every customer when the code is
// 0 or less) from invoices, receipts, post-dated cheques and liens, and marks the customer for
// transmission to the plants when a balance moved by more than 1. Does nothing on a local copy
// of the database (GENERAL/LOCAL_DB). The customers are written in batches; a customer with a
// number that is not finite is left as it is, with an error line naming it and the field. A
// database error raises after the customers already written are committed.
void ReCalc_Inv_Rct_Debit(int customer_code);
