#pragma once

// Rules of the table view's sub-table buttons that need no widget: the definition field a
// button names, and the print mark of its caption.

#include <QString>

// A sub-table button's name read back: the text between the first "_" and the first "X" is
// the kind, the text after that "X" the field ("BTN_12X5" -> 12, 5; "BTN_-1101X3" -> -1101,
// 3). False when either part is not a whole number or the "X" does not follow the "_".
bool Parse_Sub_Table_Button(const QString& button_name, int& kind, int& field);

// The caption marked for printing begins with "X ".
bool Has_Print_Mark(const QString& caption);
// "Orders" -> "X Orders" -> "Orders".
QString Toggle_Print_Mark(const QString& caption);
