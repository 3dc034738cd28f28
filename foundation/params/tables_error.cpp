#include "tables_error.h"

int Value_Err_Msg_Mode = 0;
