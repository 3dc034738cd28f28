#pragma once

#include <QString>
#include <QStringList>

// 33 when the program was started, else the errno of the failed start.
int Exec_Windows_Program(const QString& L);
// Writes the operation's lines into its script and starts it with the words as arguments.
void ExecBatch(int ID_pa, const QStringList& lines, const QStringList& words);
