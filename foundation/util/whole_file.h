#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Files that appear whole in their folder. The content is written under a name no reader takes
// (Is_Partial_File_Name, unique per call) in the target's own folder; it counts only when every
// byte was written, the size on disk is the content's, and it was flushed to disk and closed
// without error. Then one rename puts it over the target (at every moment the target is the old
// file or the new one). On any failure, an exception included, the partial file is removed,
// the target stays as it was and false is returned with the reason.
bool Write_File_Whole(const QString& target, const QByteArray& content, QString& error);
// The same for a file that must keep its mode, owner and group: an existing target passes them
// to the new file before the rename. Another user's file, whose owner this process cannot give,
// is rewritten in place instead (Rewrite_File_In_Place), which keeps them too.
bool Write_File_Whole_Keeping_Owner(const QString& target, const QByteArray& content, QString& error);
// The same with the content of the file source (native paths).
bool Copy_File_Whole(const QString& source, const QString& target, QString& error);

// A file written piece by piece that appears whole as Write_File_Whole's do: the same partial
// name, checks, sync and rename at Commit. Destroyed without a Commit that succeeded, the
// partial file is removed and the target stays as it was. The fault seam runs at the first Put.
class TWhole_File_Stream {
public:
    explicit TWhole_File_Stream(const QString& target);
    ~TWhole_File_Stream();
    TWhole_File_Stream(const TWhole_File_Stream&) = delete;
    TWhole_File_Stream& operator=(const TWhole_File_Stream&) = delete;

    bool Is_Open() const;
    bool Put(const char* data, qint64 size);
    bool Commit();
    // Why the opening, a Put or the Commit failed.
    const QString& Error() const { return error_; }

private:
    QString error_;
    struct TImpl;
    TImpl* impl_;
};

// Within a scope, whole-file writes on this thread are not synced to disk (everything else is
// checked as always): for staging files that are copied and removed again, where a crash leaves
// nothing that counted. Scopes nest.
class TUnsynced_Writes_Scope {
public:
    TUnsynced_Writes_Scope();
    ~TUnsynced_Writes_Scope();
    TUnsynced_Writes_Scope(const TUnsynced_Writes_Scope&) = delete;
    TUnsynced_Writes_Scope& operator=(const TUnsynced_Writes_Scope&) = delete;
};

// The names those writes use while the file is not complete: a leading "." and the ending
// ".part", compared without regard to case. Folder readers skip them.
bool Is_Partial_File_Name(const QString& name);

// Test seam: called for each write, after the first half of the content is on the partial
// file, with the target path. A non-zero result fails the write as the system would with that
// errno (ENOSPC: the disk is full); it may also raise. An empty function removes it.
using TWhole_File_Fault = std::function<int(const QString& target)>;
void Set_Whole_File_Fault(TWhole_File_Fault fault);
