#pragma once

// The text of an entry control's default value for a new row.

#include <QString>
#include <QVariantList>

// The default text with its "[&n]" markers replaced by the parameters as plain text: a default
// is a value, not SQL, so nothing is quoted or turned. An element goes in as it reads (a text
// marked with a leading '"' without its mark, a float in the process's format). A marker whose
// n is not a whole number of 0 or more stays. Without parameters a text with "[&" is empty; a
// marker beyond the parameters raises EDrxError naming it.
QString Expand_Default_Text(const QString& text, const QVariantList& parameters);
