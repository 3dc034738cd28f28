#pragma once

// A folder on a full file system, for tests of writes that meet a full disk: a small tmpfs
// mounted on the folder and filled to the last page, where the process may mount one (root
// with the right to mount); otherwise Mounted() is false and the test uses the write seam
// instead. Unmounted again with everything on it when it goes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class TFull_Disk {
public:
    explicit TFull_Disk(const QString& folder) : folder_(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) return;
        if (::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0777") != 0) return;
        mounted_ = true;
        Fill();
    }
    ~TFull_Disk()
    {
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    TFull_Disk(const TFull_Disk&) = delete;
    TFull_Disk& operator=(const TFull_Disk&) = delete;

    bool Mounted() const { return mounted_; }
    static constexpr const char* Filler_Name = ".filler";  // the file that takes the space
    // Space again: the filler goes.
    void Free() const
    {
        if (mounted_) ::unlink(Filler().constData());
    }

private:
    QByteArray Filler() const { return folder_ + '/' + Filler_Name; }
    void Fill() const
    {
        const int fd = ::open(Filler().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        // The last partial page too.
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
    }

    QByteArray folder_;
    bool mounted_ = false;
};
