#pragma once

// The dictionary's dialogs in the window tour (qv_window_tour), on the demo's definitions:
// "params:1102" the order export's parameters, "exec_sql:1401" the demo counter's statement,
// "batch_params:902" the demo operation's choice; the trailer windows of the demo customer 100
// ("trailers:1301:100" its record types, "trailer_edit:1301:100" its contact,
// "trailer_list:1301:100" its visits, "sort_groups:1301:100" its sort groups).
void Register_Dictionary_View_Windows();
