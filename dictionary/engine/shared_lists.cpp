/*
 * Defines the shared cache pointer, null until an engine sets it.
 */
#include "shared_lists.h"

TTbl_Sql_Info_List* Tbl_Sql_Info_List = nullptr;
