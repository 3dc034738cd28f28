#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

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

// Within a scope, whole-file writes on this thread are put in place without waiting for the
// disk: each file's writeback is started and the file is noted under its folder, and
// Sync_Folder later syncs a folder's files and then the folder itself, once for all of them.
// Such a file counts as on disk only after its folder's sync succeeded; a crash before leaves
// it unsynced (it may be empty or missing after a power loss). TUnsynced_Writes_Scope inside
// wins (nothing noted). Scopes nest: the innermost notes the writes.
class TDeferred_Sync_Scope {
public:
    TDeferred_Sync_Scope();
    ~TDeferred_Sync_Scope();
    TDeferred_Sync_Scope(const TDeferred_Sync_Scope&) = delete;
    TDeferred_Sync_Scope& operator=(const TDeferred_Sync_Scope&) = delete;

    // The folders (native paths without the final slash) written into since the last call.
    QSet<QString> Take_Written_Folders();
    // The folders with files not synced yet.
    QStringList Unsynced_Folders() const;
    // Syncs every file written into the folder within the scope (a file already gone, taken by
    // its reader, needs none), then the folder; false with the reason, which names the file or
    // the folder. The folder's files are forgotten either way.
    bool Sync_Folder(const QString& folder, QString& error);

private:
    friend void Note_Deferred_File(const QString&);
    TDeferred_Sync_Scope* outer_;
    QHash<QString, QStringList> unsynced_;  // folder -> paths of the files written there
    QSet<QString> written_;
};

// Test seam: called at Sync_Folder for each file and then for the folder, with its path; a
// non-zero result fails the sync as the system would with that errno (ENOSPC, EIO). An empty
// function removes it.
using TFolder_Sync_Fault = std::function<int(const QString& path)>;
void Set_Folder_Sync_Fault(TFolder_Sync_Fault fault);

// The names those writes use while the file is not complete: a leading "." and the ending
// ".part", compared without regard to case. Folder readers skip them.
bool Is_Partial_File_Name(const QString& name);

// Test seam: called for each write, after the first half of the content is on the partial
// file, with the target path. A non-zero result fails the write as the system would with that
// errno (ENOSPC: the disk is full); it may also raise. An empty function removes it.
using TWhole_File_Fault = std::function<int(const QString& target)>;
void Set_Whole_File_Fault(TWhole_File_Fault fault);
