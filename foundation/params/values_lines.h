#pragma once

#include <QStringList>

// The DATA of the code table's lines in line order, each cut to 253 characters without
// trailing blanks and with one blank appended; nothing for table 0. Errors rise.
void Load_Values_Lines(QStringList& memo, int table_id);
