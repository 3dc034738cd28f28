/*
 * Holds the process-wide formats in one object, built on first use.
 */
#include "format_settings.h"

TFormat_Settings& Format_Settings()
{
    static TFormat_Settings settings;
    return settings;
}

void Reset_Format_Settings()
{
    Format_Settings() = TFormat_Settings{};
}
