#pragma once

#include "foundation/util/date_time.h"

#include <QString>

// Longest message text stored in ZU_MESSAGES.
constexpr int Message_Text_Limit = 250;

// Leaves a message in ZU_MESSAGES for a terminal (a destination below 0 is a truck) and
// returns its number (counter 90 of branch 0). The text is cut to Message_Text_Limit
// characters and stored without trailing blanks. Database errors raise EDrxError.
int Insert_Message(int destination, int message_type, const QString& text, TDateTime to_do_date);
