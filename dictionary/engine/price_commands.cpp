#include "dictionary/engine/screen_engine.h"

// Placeholder until the price commands are built: every command gives 0.
double TFrmManagScreen::Price_Command(int, const QString&, int, TDRXQVQuery&)
{
    return 0;
}
