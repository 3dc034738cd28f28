#pragma once

#include <QObject>

// Loads the interface settings (Load_Ui_Settings("tranfile")) and the shortcut file, once per
// process: nothing happens while Ui_Settings_Loaded is set. An error is written to the error log
// as "Error on Load VORNDB:" + its text with code 8001, and the result is false.
bool Load_Ui_Settings_Once();

// Opens the data sets that are direct children of the owner, in child order (members built with
// the owner as parent come in declaration order): a table that is not open is opened; a query
// whose SQL text, trimmed, is longer than one character is closed and opened again. A data set
// that fails shows "can not open table :" + table name (or "can not open Query :" + SQL text)
// + "(" + its Name + ")", then "Message :" + the error text (Show_Or_Log_Msg), and the
// next one follows.
void Open_Datasets_Of(QObject& owner);

// The start of a data module: Load_Ui_Settings_Once, then Open_Datasets_Of. False when loading
// the settings failed; the data sets are opened all the same.
bool Open_Dm_Datasets(QObject& module);
