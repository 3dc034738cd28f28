#pragma once

// The values of plain (not data-aware) entry panels, which code-table lines and trailer records
// keep packed into one text: their check by field type.

#include <QString>

// Whether the text, right-trimmed, is a value of the field type: types 1, 7 and 30 an integer
// (an empty text passes), 2 a real number in the process's format settings, 3 a number (the
// day), 9 and 13 "T" or "F"; any other type passes. A failure shows the translated
// "InvalID ... DATA" text of its kind (Show_Or_Log_Msg).
bool Validate_Info_Value(int FieldType, const QString& Text);
