/*
 * Takes an flock on each lock file of an INI that can be opened, and gives up all of them once one
 * proves to be held elsewhere. Instance_Lock_Files names the candidates, TInstance_Lock holds the
 * open descriptors, and Lock_Desktop_Jobs turns the outcome into jobs switched off, a log line or
 * nothing.
 */
#include "instance_lock.h"

#include "wolk_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QStringList Instance_Lock_Files(const QString& ini_file)
{
    const QFileInfo info(ini_file);
    QString canonical = info.canonicalFilePath();
    // Qt gives an empty canonical path for a file that does not exist.
    if (canonical.isEmpty()) canonical = QDir::cleanPath(info.absoluteFilePath());
    // The hash part keeps INIs of the same file name in different folders apart.
    const QString name =
        QFileInfo(canonical).fileName() + '-' +
        QString::fromLatin1(QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)) +
        QStringLiteral(".lock");
    QStringList files{canonical + QStringLiteral(".lock")};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const QString& dir : {runtime, QStringLiteral("/run"), QStringLiteral("/tmp")})
        if (!dir.isEmpty()) files << QDir(dir).filePath(name);
    return files;
}

TInstance_Lock::TInstance_Lock(const QStringList& lock_files)
{
    // Every file that opens is locked: instances started with other environments (runtime
    // folder, user) try other first files, and meet only on a file both can open.
    for (const QString& file : lock_files) {
        const QByteArray name = QFile::encodeName(file);
        int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);  // another user's file
        if (fd < 0) continue;  // folder not writable: the next one
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fds_.push_back(fd);
            if (file_.isEmpty()) file_ = file;
            continue;
        }
        // Saved first, because close may change errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            // Locks already gained are dropped, so Acquired is false whenever Held_Elsewhere is
            // true.
            Release();
            held_elsewhere_ = true;
            file_ = file;
            return;
        }
    }
}

void TInstance_Lock::Release()
{
    // Closing the descriptor gives up its lock; the lock file itself stays.
    for (int fd : fds_) ::close(fd);
    fds_.clear();
}

TInstance_Lock::~TInstance_Lock()
{
    Release();
}

std::unique_ptr<TInstance_Lock> Lock_Desktop_Jobs(TFrm_Wolk_Main& main, const QString& ini_file)
{
    auto lock = std::make_unique<TInstance_Lock>(Instance_Lock_Files(ini_file));
    if (lock->Held_Elsewhere())
        main.Set_Jobs_Off(ini_file, lock->File());
    else if (!lock->Acquired())
        main.Log_srv(QStringLiteral("Desktop runs the jobs without the instance lock: ") + ini_file);
    return lock;
}
