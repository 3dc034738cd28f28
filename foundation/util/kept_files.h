#pragma once

// Received files whose import failed: they move to a kept folder beside the folder they came
// from and are never deleted there.

#include <QString>

// The folder beside `folder` (a native path ending in "/") that keeps the failed files: the
// parent's "FAILED/" (an existing folder of that name in other letters is used as it is).
QString Kept_Folder_Beside(const QString& folder);

// Moves folder + name into kept (made when missing). A name that the kept folder holds already
// gets the clock's yyyymmddhhnnss + "_" in front (and a number after that while it is taken),
// so the copy kept first stays. The path the file now has; empty when it could not be moved,
// and the file is where it was.
QString Keep_Failed_File(const QString& folder, const QString& name, const QString& kept);

// prefix + name as a file name: the name loses characters at its start when the whole would be
// longer than the 255 bytes a file system takes.
QString Prefixed_File_Name(const QString& prefix, const QString& name);
