/*
 * Turns a window's show state and normal placement into the text stored under GENERAL, and writes
 * it as the user's answer directs.
 */
#include "reports/shortcuts/window_location.h"

#include "foundation/config/ini_config.h"

using namespace Qt::StringLiterals;

QString Window_Location_Value(TWindow_Show_State state, const TForm_Location& normal)
{
    switch (state) {
    case TWindow_Show_State::Maximized: return Maximized_Form_Location_Text();
    case TWindow_Show_State::Minimized: return Form_Location_Text({});
    case TWindow_Show_State::Normal: break;
    }
    return Form_Location_Text(normal);
}

void Save_Window_Location(const QString& window_name, TUi_Answer answer, TWindow_Show_State state,
                          const TForm_Location& normal)
{
    const QString key = u"FRM_LOC_"_s + window_name;
    // An answer other than Yes or Cancel writes nothing, so a place saved earlier stays in force.
    if (answer == TUi_Answer::Yes) Put_INI(u"GENERAL"_s, key, Window_Location_Value(state, normal));
    else if (answer == TUi_Answer::Cancel) Put_INI(u"GENERAL"_s, key, u"*"_s);
}
