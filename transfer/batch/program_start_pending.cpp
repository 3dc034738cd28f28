// Stand-ins until the program starts land: nothing is started.
#include "program_start.h"
#include "plain_values.h"

#include "foundation/log/log_files.h"

int Exec_Windows_Program(const QString& L)
{
    Write_Log(QStringLiteral("not started: ") + L, QStringLiteral("ExecB"));
    return 2;
}

// Logs the operation's number alone; the lines and words are ignored and no script is written.
void ExecBatch(int ID_pa, const QStringList&, const QStringList&)
{
    Write_Log(QStringLiteral("not started: operation ") + QString::number(ID_pa), QStringLiteral("ExecB"));
}

bool Is_Plain_Command_Value(const QString& v)
{
    for (const QChar c : v)
        if (c < u' ' || QStringLiteral(";&|`$()<>\\'\"*?[]{}~#!").contains(c)) return false;
    return true;
}

bool Is_Plain_Word_Value(const QString& v)
{
    // Takes off one quote only: a second one is no listed character, so "a with one in front
    // passes and ""a with two does not.
    QString s = v.startsWith(u'"') ? v.mid(1) : v;
    if (s.contains(QStringLiteral("--")) || s.contains(QStringLiteral("/*"))) return false;
    for (const QChar c : s)
        if (!c.isLetterOrNumber() && c != u' ' && !QStringLiteral("_.:/,+@-").contains(c)) return false;
    return true;
}
