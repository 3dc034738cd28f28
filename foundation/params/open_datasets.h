#pragma once

#include <QObject>

// Opens the data sets of a data module: every TDRXQVQuery that is a direct child of the module,
// in child order (members built with the module as parent come in declaration order). A table
// is always opened; a query only when it has SQL text and is not open yet. The first failure
// shows "Error on Load VORNDB:" with the error text (Show_Or_Log_Msg) and gives false; the data
// sets after it stay closed.
bool Open_Dm_Datasets(QObject& module);
