/*
 * Writes files under a partial name and renames them over the target once complete. The one-call
 * writers, the copy and the stream all go through TPartial_File: open, Expect, Put, then Finish,
 * while its destructor clears up after any other ending. Two thread-local scope variables decide
 * in Finish whether the data is synced at once, later or not at all. Deferred files are collected
 * in the innermost TDeferred_Sync_Scope until Sync_Folder takes them.
 */
#include "whole_file.h"

#include "foundation/util/file_rewrite.h"
#include "foundation/util/native_path.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Declared at global scope because TPartial_File calls it before its definition and the header
// befriends this very function; inside the unnamed namespace it would be a different one without
// access to the scope's members.
void Note_Deferred_File(const QString& path);

namespace {

constexpr qint64 Chunk_Size = 64 * 1024;
constexpr int Max_Name_Part = 100;  // of the target's name inside the partial name
constexpr int Max_Name_Tries = 100;

TWhole_File_Fault& Fault()
{
    static TWhole_File_Fault fault;
    return fault;
}

std::atomic<quint64> Partial_Counter{0};
// A depth and not a flag, so that the end of an inner scope leaves the outer one in force.
thread_local int Unsynced_Scopes = 0;
thread_local TDeferred_Sync_Scope* Deferred_Scope = nullptr;

TFolder_Sync_Fault& Sync_Fault()
{
    static TFolder_Sync_Fault fault;
    return fault;
}

QString System_Error(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString Partial_Name(const QString& target_name)
{
    // For "a.txt" in process 42 the first name is ".a.txt.42-1.part". The process number separates
    // processes and the atomic counter separates threads and calls. The leading dot and the ending
    // must stay in step with Is_Partial_File_Name.
    return u'.' + target_name.left(Max_Name_Part) + u'.' + QString::number(::getpid()) + u'-' +
           QString::number(Partial_Counter.fetch_add(1) + 1) + u".part"_s;
}

// The partial file of one write: removed unless it was renamed over the target.
class TPartial_File {
public:
    TPartial_File(const QString& target, QString& error) : error_(error)
    {
        // Without a slash this is -1, and the whole target is then the name, with an empty folder
        // part.
        const int slash = target.lastIndexOf(u'/');
        const QString name = target.mid(slash + 1);
        if (name.isEmpty() || name == u"."_s || name == u".."_s) {
            error_ = u"cannot write "_s + target + u": no file name"_s;
            return;
        }
        target_ = QFile::encodeName(target);
        // A name taken is a leftover of an earlier process with this number: the next one.
        for (int tries = 0; fd_ < 0 && tries < Max_Name_Tries; ++tries) {
            path_ = QFile::encodeName(target.left(slash + 1) + Partial_Name(name));
            // O_EXCL makes the open fail on an existing name, so another write's partial file is
            // never opened or truncated. The umask narrows 0666 as for an ordinary new file.
            fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // Only a taken name is worth another try; a missing folder or a denied access would
            // fail the same way again.
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) {
            Fail(errno);
            // An empty path tells the destructor that there is nothing to unlink; the last name
            // tried may belong to another writer.
            path_.clear();
        }
    }
    ~TPartial_File()
    {
        if (fd_ >= 0) ::close(fd_);
        // Finish empties path_ after its rename, so this removes the file only when the write did
        // not get that far, also when an exception unwinds.
        if (!path_.isEmpty()) ::unlink(path_.constData());
    }
    TPartial_File(const TPartial_File&) = delete;
    TPartial_File& operator=(const TPartial_File&) = delete;

    bool Is_Open() const { return fd_ >= 0; }

    // Writes every byte or fails; the fault seam runs once the first half of expected is written.
    bool Put(const char* data, qint64 size)
    {
        while (size > 0) {
            qint64 step = size;
            if (!faulted_ && Fault()) {
                // With 10 bytes expected the first step is cut to 5, the seam runs, and the
                // remaining 5 follow. With 1 byte the half is 0, so the seam runs before anything
                // is written.
                const qint64 half = expected_ / 2;
                if (written_ >= half) {
                    // Set before the call, so the seam runs at most once for a file even when it
                    // raises.
                    faulted_ = true;
                    if (const int err = Fault()(QFile::decodeName(target_))) return Fail(err);
                    continue;
                }
                step = std::min(size, half - written_);
            }
            const ssize_t n = ::write(fd_, data, static_cast<size_t>(step));
            if (n < 0) {
                if (errno == EINTR) continue;
                return Fail(errno);
            }
            // Without this a write that takes nothing would repeat forever.
            if (n == 0) return Fail(EIO);
            // A write may take fewer bytes than asked; the loop goes on from where it stopped.
            data += n;
            size -= n;
            written_ += n;
        }
        return true;
    }

    void Expect(qint64 size) { expected_ = size; }

    // Gives the partial file the mode, owner and group of the file it replaces. Denied: false
    // with denied set (nothing else is wrong).
    bool Take_Owner_And_Mode(const struct stat& old, bool& denied)
    {
        denied = false;
        // fchmod is not narrowed by the umask, so the old permissions come over exactly. The mask
        // drops the file type bits of st_mode.
        if (::fchmod(fd_, old.st_mode & 07777) != 0) return Fail(errno);
        struct stat own {};
        if (::fstat(fd_, &own) != 0) return Fail(errno);
        if ((own.st_uid != old.st_uid || own.st_gid != old.st_gid) && ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Fail has filled the error text by the time the caller sees denied, so a caller that
            // goes on another way must clear it.
            denied = errno == EPERM;
            return Fail(errno);
        }
        // A change of owner may clear the set-id bits.
        if ((old.st_mode & 07000) != 0 && ::fchmod(fd_, old.st_mode & 07777) != 0) return Fail(errno);
        return true;
    }

    // Checks the size on disk, flushes, closes and renames over the target.
    bool Finish()
    {
        // Content of no bytes never enters the loop of Put, so its seam runs here.
        if (!faulted_ && Fault()) {
            faulted_ = true;
            if (const int err = Fault()(QFile::decodeName(target_))) return Fail(err);
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return Fail(errno);
        // Both counts must agree with the announced size: written_ catches a Put that stopped
        // early or a source that changed length, st_size what the file system really holds.
        if (written_ != expected_ || st.st_size != expected_) {
            error_ = u"cannot write "_s + QFile::decodeName(target_) + u": "_s + QString::number(st.st_size) +
                     u" of "_s + QString::number(expected_) + u" bytes written"_s;
            return false;
        }
        // Decided once, before the file is closed, because it steers both the flush here and the
        // noting after the rename.
        const bool deferred = Unsynced_Scopes == 0 && Deferred_Scope;
        if (deferred) {
            // Synced with its folder later; the writeback starts now (its errors show at the sync).
            ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
        } else if (Unsynced_Scopes == 0 && ::fsync(fd_) != 0) {
            // The flush comes before the rename, so that the target's name is not given to content
            // that failed to reach the disk.
            return Fail(errno);
        }
        // The descriptor is given up before the close, so the destructor does not close it a
        // second time when close reports an error.
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) return Fail(errno);
        if (::rename(path_.constData(), target_.constData()) != 0) return Fail(errno);
        // The partial name no longer exists after the rename; a failed rename returns earlier with
        // path_ still set, and the destructor removes the file.
        path_.clear();
        const QString target = QFile::decodeName(target_);
        Note_Path_Added(target);
        if (deferred) Note_Deferred_File(target);
        return true;
    }

private:
    bool Fail(int err)
    {
        error_ = u"cannot write "_s + QFile::decodeName(target_) + u": "_s + System_Error(err);
        return false;
    }

    QString& error_;
    QByteArray target_;
    QByteArray path_;
    int fd_ = -1;
    qint64 expected_ = 0;
    qint64 written_ = 0;
    bool faulted_ = false;
};

// Reads a source file whole, in chunks; closes it however the copy ends.
class TSource_File {
public:
    explicit TSource_File(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~TSource_File()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    TSource_File(const TSource_File&) = delete;
    TSource_File& operator=(const TSource_File&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

bool Write_File_Whole(const QString& target, const QByteArray& content, QString& error)
{
    TPartial_File out(target, error);
    if (!out.Is_Open()) return false;
    out.Expect(content.size());
    // Finish runs only after a complete Put; on either failure the partial file goes when out
    // leaves the function.
    return out.Put(content.constData(), content.size()) && out.Finish();
}

bool Write_File_Whole_Keeping_Owner(const QString& target, const QByteArray& content, QString& error)
{
    struct stat old {};
    // With no regular file to take an owner and mode from, the plain write does.
    if (::stat(QFile::encodeName(target).constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return Write_File_Whole(target, content, error);
    bool denied = false;
    {
        // The inner block destroys the partial file before the in-place rewrite below begins.
        TPartial_File out(target, error);
        if (!out.Is_Open()) return false;
        out.Expect(content.size());
        if (out.Take_Owner_And_Mode(old, denied))
            return out.Put(content.constData(), content.size()) && out.Finish();
        if (!denied) return false;
    }
    // Drops the message of the refused change of owner, as the rewrite may still succeed.
    error.clear();
    return Rewrite_File_In_Place(target, content, &error);
}

bool Copy_File_Whole(const QString& source, const QString& target, QString& error)
{
    TSource_File in(source);
    struct stat st {};
    if (in.Fd() < 0 || ::fstat(in.Fd(), &st) != 0) {
        error = u"cannot read "_s + source + u": "_s + System_Error(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = u"cannot read "_s + source + u": not a regular file"_s;
        return false;
    }
    TPartial_File out(target, error);
    if (!out.Is_Open()) return false;
    // The size is fixed before reading. A source of 100 bytes that grows to 120 during the copy
    // fails in Finish and leaves the target alone.
    out.Expect(st.st_size);
    QByteArray buffer(Chunk_Size, Qt::Uninitialized);
    while (true) {
        const ssize_t n = ::read(in.Fd(), buffer.data(), static_cast<size_t>(buffer.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            error = u"cannot read "_s + source + u": "_s + System_Error(errno);
            return false;
        }
        if (n == 0) break;
        if (!out.Put(buffer.constData(), n)) return false;
    }
    return out.Finish();
}

struct TWhole_File_Stream::TImpl {
    TImpl(const QString& target, QString& error) : out(target, error) {}
    TPartial_File out;
    // Sum of the sizes passed to Put so far.
    qint64 size = 0;
};

// The partial file keeps a reference to error_, which is declared before impl_ and therefore
// already constructed here.
TWhole_File_Stream::TWhole_File_Stream(const QString& target) : impl_(new TImpl(target, error_)) {}

TWhole_File_Stream::~TWhole_File_Stream()
{
    delete impl_;
}

bool TWhole_File_Stream::Is_Open() const
{
    return impl_->out.Is_Open();
}

bool TWhole_File_Stream::Put(const char* data, qint64 size)
{
    impl_->size += size;
    // The total is not known ahead, so the expected size grows with each piece: pieces of 10 and
    // 20 bytes expect 10, then 30. After a failed Put it stays ahead of the bytes written, so a
    // later Commit fails too.
    impl_->out.Expect(impl_->size);
    return impl_->out.Put(data, size);
}

bool TWhole_File_Stream::Commit()
{
    return impl_->out.Finish();
}

bool Is_Partial_File_Name(const QString& name)
{
    // The length check leaves out a file named just ".part", which meets both other conditions
    // with its 5 characters.
    return name.startsWith(u'.') && name.endsWith(u".part"_s, Qt::CaseInsensitive) && name.size() > 5;
}

TUnsynced_Writes_Scope::TUnsynced_Writes_Scope()
{
    ++Unsynced_Scopes;
}

TUnsynced_Writes_Scope::~TUnsynced_Writes_Scope()
{
    --Unsynced_Scopes;
}

void Note_Deferred_File(const QString& path)
{
    TDeferred_Sync_Scope* scope = Deferred_Scope;
    if (!scope) return;
    const int slash = path.lastIndexOf(u'/');
    // "/in/a.xml" is noted under "/in", and "/a.xml" under "/", the one key that keeps its slash.
    const QString folder = slash <= 0 ? u"/"_s : path.left(slash);
    QStringList& files = scope->unsynced_[folder];
    // A file written twice within the scope needs only one sync.
    if (!files.contains(path)) files << path;
    scope->written_.insert(folder);
}

TDeferred_Sync_Scope::TDeferred_Sync_Scope() : outer_(Deferred_Scope)
{
    Deferred_Scope = this;
}

TDeferred_Sync_Scope::~TDeferred_Sync_Scope()
{
    // Scopes must end in reverse order on their own thread. Files still noted here are dropped,
    // not passed to the outer scope, so Sync_Folder has to come first.
    Deferred_Scope = outer_;
}

QSet<QString> TDeferred_Sync_Scope::Take_Written_Folders()
{
    // Empties only this set; the files to sync stay in unsynced_, so a folder already taken here
    // can still be listed by Unsynced_Folders.
    return std::exchange(written_, {});
}

QStringList TDeferred_Sync_Scope::Unsynced_Folders() const
{
    QStringList folders = unsynced_.keys();
    // The hash gives its keys in no fixed order; sorting makes the result repeatable.
    folders.sort();
    return folders;
}

namespace {

// fsync of one path opened with flags; ENOENT is reported as such.
int Sync_Path(const QString& path, int flags)
{
    if (Sync_Fault())
        if (const int err = Sync_Fault()(path)) return err;
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    // An error of the fsync takes precedence over one of the close.
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

}  // namespace

bool TDeferred_Sync_Scope::Sync_Folder(const QString& folder, QString& error)
{
    // Brings "/in/" to the key "/in" used when noting, and leaves the root "/" whole.
    const QString dir = folder.size() > 1 && folder.endsWith(u'/') ? folder.chopped(1) : folder;
    // The list leaves the scope before the first sync, so a call repeated after a failure syncs
    // only the folder itself.
    const QStringList files = unsynced_.take(dir);
    for (const QString& file : files) {
        const int err = Sync_Path(file, O_RDONLY);
        if (err == ENOENT) continue;  // taken by its reader already: nothing left to sync
        if (err != 0) {
            error = u"cannot sync "_s + file + u": "_s + System_Error(err);
            return false;
        }
    }
    // The folder comes after its files, because its own sync is what makes the renamed entries
    // last. Unlike a missing file, a missing folder is an error.
    if (const int err = Sync_Path(dir, O_RDONLY | O_DIRECTORY)) {
        error = u"cannot sync folder "_s + dir + u": "_s + System_Error(err);
        return false;
    }
    return true;
}

void Set_Folder_Sync_Fault(TFolder_Sync_Fault fault)
{
    Sync_Fault() = std::move(fault);
}

void Set_Whole_File_Fault(TWhole_File_Fault fault)
{
    Fault() = std::move(fault);
}
