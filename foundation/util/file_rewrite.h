#pragma once

#include <QByteArray>
#include <QString>

// Gives a file a new content in place: the file keeps its inode, owner, mode and links, and
// the folder need not be writable. Space for a longer content is reserved before any byte
// changes, only the bytes from the first difference on are written, and the file is synced.
// On any failure the old content is put back and false is returned with the reason. A file
// that does not exist is created (and removed again when it cannot be written whole).
bool Rewrite_File_In_Place(const QString& path, const QByteArray& content, QString* error = nullptr);
