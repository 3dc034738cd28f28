#pragma once

// The dictionary's dialogs in the window tour (qv_window_tour), on the demo's definitions:
// "params:1102" the order export's parameters, "exec_sql:1401" the demo counter's statement,
// "batch_params:902" the demo operation's choice.
void Register_Dictionary_View_Windows();
