#pragma once

// The trailer windows of one record type of an object.

#include "dictionary/rules/trailer_windows_rules.h"

#include <QString>

class QWidget;

// Finds the records of the type; a single-record type ("T") opens the editing window on its
// record (number 0 and empty fields without one), any other type the list of its records.
// The window is shown (not modal), has no parent and releases itself when it closes; it owns
// the query module. Errors of the reads raise.
QWidget* Open_Trailer_Data(const TTrailer_Open_Request& request);
QWidget* Open_Trailer_Data(int branch, int code, int object_type, int record_type, int detail_kind, int grid_kind,
                           int view_id, const QString& single);
