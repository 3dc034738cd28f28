/*
 * Replaces a file's content through one open descriptor, keeping the old bytes in memory until the
 * end. The order matters: read and compare, reserve the growth, write from the first difference,
 * cut any surplus, then sync. A failure up to the reservation returns before any content byte has
 * changed, while a later one up to the sync writes the old tail back. A missing file takes a
 * separate path that creates it and unlinks it on failure.
 */
#include "file_rewrite.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(QString* error, int err)
{
    if (error) *error = QString::fromLocal8Bit(std::strerror(err));
    return false;
}

bool Read_All(int fd, QByteArray* out, int* err)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *err = errno;
        return false;
    }
    // The extra byte leaves room for the read that reports the end of file: 100 bytes get a buffer
    // of 101. It also keeps the size above zero, so doubling works for an empty file or one that
    // grows meanwhile.
    out->resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype done = 0;
    while (true) {
        if (done == out->size()) out->resize(out->size() * 2);
        const ssize_t n = ::pread(fd, out->data() + done, out->size() - done, done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        if (n == 0) break;
        done += n;
    }
    out->resize(done);
    return true;
}

bool Write_At(int fd, const char* data, qint64 size, qint64 offset, int* err)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        // Without this a write that makes no progress would loop forever.
        if (n == 0) {
            *err = EIO;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Blocks for the bytes beyond the current end, so that a full disk fails here and not halfway
// through the write. File systems without the call leave it to the write.
bool Reserve(int fd, qint64 from, qint64 length, int* err)
{
#ifdef FALLOC_FL_KEEP_SIZE
    // fallocate rejects a length of zero, which an empty new file would pass.
    if (length <= 0) return true;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, from, length) == 0) return true;
    if (errno == EOPNOTSUPP || errno == ENOSYS) return true;
    *err = errno;
    return false;
#else
    (void)fd, (void)from, (void)length, (void)err;
    return true;
#endif
}

bool Sync_And_Close(int fd, int* err)
{
    bool ok = ::fsync(fd) == 0;
    if (!ok) *err = errno;
    // The descriptor is closed even after a failed sync, and the first error is the one reported.
    if (::close(fd) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    return ok;
}

bool Create_File(const QByteArray& name, const QByteArray& content, QString* error)
{
    // O_EXCL makes the open fail if the name has appeared meanwhile, so the unlink below only
    // follows a file created here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(error, errno);
    int err = 0;
    bool ok = Reserve(fd, 0, content.size(), &err) &&
              Write_At(fd, content.constData(), content.size(), 0, &err);
    if (ok) {
        ok = Sync_And_Close(fd, &err);
    } else {
        ::close(fd);
    }
    if (!ok) {
        ::unlink(name.constData());
        return Fail(error, err);
    }
    return true;
}

}  // namespace

bool Rewrite_File_In_Place(const QString& path, const QByteArray& content, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Create_File(name, content, error);
        return Fail(error, errno);
    }
    int err = 0;
    QByteArray current;
    if (!Read_All(fd, &current, &err)) {
        ::close(fd);
        return Fail(error, err);
    }
    // Equal content ends here without a write, so the modification time stays.
    if (current == content) {
        ::close(fd);
        return true;
    }
    const qint64 old_size = current.size();
    const qint64 new_size = content.size();
    // Changing "abcd" to "abXYZ" gives same = 2: one byte is reserved at offset 4 and three are
    // written at 2. Changing it to "ab" writes nothing and only truncates.
    qint64 same = 0;
    const qint64 shorter = std::min(old_size, new_size);
    while (same < shorter && current[same] == content[same]) ++same;

    if (new_size > old_size && !Reserve(fd, old_size, new_size - old_size, &err)) {
        ::close(fd);
        return Fail(error, err);
    }
    bool ok = Write_At(fd, content.constData() + same, new_size - same, same, &err);
    if (ok && new_size < old_size && ::ftruncate(fd, new_size) != 0) {
        err = errno;
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        // The old bytes fit where they were.
        int ignored = 0;
        // The result is ignored because the caller needs the first error, not one from the
        // restore.
        Write_At(fd, current.constData() + same, old_size - same, same, &ignored);
        (void)::ftruncate(fd, old_size);
        (void)::fsync(fd);
        ::close(fd);
        return Fail(error, err);
    }
    if (::close(fd) != 0) return Fail(error, errno);
    return true;
}
