#pragma once

// A text typed for a field, read in the field's class as a whole: the rules the field's
// SetAsString applies, so an edit can tell before it writes whether its text stands for a value.

#include "foundation/db/query.h"

#include <QString>
#include <QVariant>

#include <optional>

// The value the text stands for in a field of the class: integers and floats by the platform's
// rules (the format settings' decimal separator, never the host's locale), date-times by the
// format settings, booleans by their first letter (T, Y, F, N). An empty text is null for
// numbers and date-times. None when the text does not read whole ("12a5", "1,5", "1.5.5",
// "1 or 1=1" in a number). Texts and blobs take any text as it stands.
std::optional<QVariant> Field_Text_Value(TField_Class cls, const QString& text);

// What a conversion error calls the values of the class ("integer value", "floating point
// value", "date and time", "boolean value"); empty for texts and blobs.
QString Field_Class_Value_Name(TField_Class cls);

// The message for a text that does not read in the field: "'12a5' is not a valid floating
// point value for field 'MAXIMUM_CREDIT'" (the field's display label).
QString Field_Text_Error(const TField& field, const QString& text);
