#pragma once

#include <QString>

// A value from outside that a placeholder puts into a program's command line.
bool Is_Plain_Command_Value(const QString& v);
// A value from outside handed to a batch operation.
bool Is_Plain_Word_Value(const QString& v);
