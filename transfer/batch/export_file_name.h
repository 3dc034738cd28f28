#pragma once

// The file name of an export by a transfer definition, and the names an export refuses.

#include <QString>
#include <QVariantList>

// Whether a path has a ".." part (between "/" or "\" separators, blanks around ignored).
bool Has_Parent_Segment(const QString& name);

// Raises EDrxError for a name with a ".." part: an export never writes outside the folder named.
void Refuse_Parent_Segment(const QString& name);

// The name given, else the stored name with its "[&n]" placeholders replaced by the values.
// Raises EDrxError when the name has a ".." part, and when the stored name's placeholders would
// be filled while the values came from a received file (their sender never chooses where a
// file goes).
QString Export_File_Name(const QString& given, const QString& stored, const QVariantList& values);
