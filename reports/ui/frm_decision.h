#pragma once

class TDRXQVQuery;

// Shows the decision window modally over the rows of a query: its SQL and database number are
// read again by the window's own query.
void Show_Decision_Window(const TDRXQVQuery& rep_qry);
