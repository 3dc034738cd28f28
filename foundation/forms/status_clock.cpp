/*
 * Turns one moment into separate date and time texts for display.
 */
#include "status_clock.h"

TStatus_Clock_Texts Status_Clock_Texts(TDateTime now, bool hours_and_minutes)
{
    TStatus_Clock_Texts texts{Date_To_Str(now), Time_To_Str(now)};
    if (hours_and_minutes) texts.Time.truncate(5);
    return texts;
}
