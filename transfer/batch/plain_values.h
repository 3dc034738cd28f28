#pragma once

// Checks on values that came from outside (a received file, an imported file name) before a
// batch operation uses them.

#include <QString>

// A value placed into a command line: no shell metacharacter (; & | ` $ ( ) < > \ ' " * ? [ ] { }
// ~ # !) and no character below 32.
bool Is_Plain_Command_Value(const QString& v);

// A value handed to an operation: each blank-separated piece of letters, digits and
// _ . : / , + @ -, without "--" or "/*"; one leading '"' (the quoted-text mark) is allowed.
bool Is_Plain_Word_Value(const QString& v);

// Why a value would choose a path or an option as a word of a command line or a script's
// argument: a ".." segment, or a blank-separated piece that starts with "/", "\" or "-" (after
// one leading '"', the quoted-text mark). Empty when it does neither: "a.b", "a/b", "7.5" and
// "2024-06-01" pass.
QString Path_Word_Fault(const QString& v);

// Path_Word_Fault for the path of a received file in the folder its definition names: only the
// name was chosen outside. Its first piece stays joined to the folder (a "-" there is no option,
// ".." is a parent segment); a blank in the name starts a word of its own, which Path_Word_Fault
// refuses as it would a received text.
QString Received_Path_Word_Fault(const QString& path);
