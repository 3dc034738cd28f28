#pragma once

#include "foundation/db/sql_connection.h"
#include "foundation/db/vars_array.h"

// Days added to the date element of the price commands that count from 1 January 1900 (401 and
// 414): 2 for an element in SQL Server's numeric day form (a bracketed item, or a field not of
// the date class read on SQL Server), else 0 (a date field and the embedded database's numbers
// are already day numbers).
int Price_Date_Added_Days(TVar_Source source, TDb_Product product);
