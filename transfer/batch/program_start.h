#pragma once

// Outside programs and generated scripts of batch operations. Each runs under /bin/sh in a
// session of its own, with stdin on /dev/null and its output appended to the batch log
// "QV_BATCH_EXEC_LOG.log" of the batch folder; nothing waits for it. Ended programs are
// collected on the thread that started them (a timer, and a pass at each start), each with one
// "ExecB" line giving its pid and exit code or signal.

#include <QString>
#include <QStringList>

// The batch folder of a general/Batch_Location value, as a native path ending with "/": the
// value with a separator added when it is longer than 3 characters, else "c:\vomrak\".
QString Batch_Folder_Of(const QString& location);
// The batch folder of the INI in use, spelt as on disk and created when missing.
QString Batch_Folder();

// Starts "/bin/sh -c L": the started pid, else minus the error number of the failed start.
int Exec_Windows_Program(const QString& L);
// What a start gave, for the log: "started, pid N", "not started: <error>", or "not started" (0).
QString Program_Start_Text(int code);

// Writes the lines of a "B" operation into its script (general/Batch_command when 4 characters
// or longer, else the batch folder's "DRX_BAT.bat") and starts it with the non-empty words as
// its arguments (words: the operation's parameter text split at each blank). No lines: nothing
// is written and nothing starts.
void ExecBatch(int ID_pa, const QStringList& lines, const QStringList& words);

// Tests: the shell started (an empty path restores /bin/sh).
void Set_Batch_Shell_Path(const QString& path);
// Tests: blocks until every program started so far has ended, each collected as the timer
// would collect it.
void Wait_For_Started_Programs();
