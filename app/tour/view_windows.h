#pragma once

// The dictionary's dialogs in the window tour (qv_window_tour), on the demo's definitions:
// "params:1102" the order export's parameters, "exec_sql:1401" the demo counter's statement,
// "batch_params:902" the demo operation's choice; the trailer windows of the demo customer 100
// ("trailers:1301:100" its record types, "trailer_edit:1301:100" its contact,
// "trailer_list:1301:100" its visits, "sort_groups:1301:100" its sort groups); the table views of
// the dispatcher destinations ("view:3208"; "view:3208:row:3" with line 3 current,
// "view:3208:details:3" with its details), the Customers ("view:1301", with the first
// customer's details "view:1301:details", customer 102's "view:1301:details:102", and the first
// customer's with the orders grid of demo/customer_orders_panel.sql "view:1301:details:orders")
// and the order export on order 1/1003 ("view:1102:1:1003").
void Register_Dictionary_View_Windows();
