#pragma once

#include "foundation/util/date_time.h"

#include <QString>
#include <QStringList>

#include <optional>

// The current user's right names and right-group numbers (decimal texts); absent until a
// log-in loads them, and so always absent in the server. Entries compare whole, without
// regard to case.
extern std::optional<QStringList> User_Rights_List;
extern std::optional<QStringList> User_Groups_List;

// True without a user (Current_User 0); false without a rights list; otherwise whether the
// list holds the name or today's master-right text.
bool Check_User_Right(const QString& right_name);

// True without a user or for group 0; false without a groups list; otherwise whether the list
// holds the group's decimal text.
bool Check_User_Group(int group_number);

// The master-right text of a date: the word of GENERAL/MASTER_RIGHT_WORD followed by eight
// digits keyed by the word on the date. Empty while the word is not set ("*"): then no list
// entry is a master right. Never logged nor shown.
QString Get_Master_Right_Code(TDateTime date);
