#pragma once

#include "foundation/util/date_time.h"

#include <QString>

// The date and time panels of a window's status bar: the short date and the long time of the
// format settings; with hours_and_minutes the time keeps only its first five characters.
struct TStatus_Clock_Texts {
    QString Date;
    QString Time;
};

TStatus_Clock_Texts Status_Clock_Texts(TDateTime now, bool hours_and_minutes = false);
