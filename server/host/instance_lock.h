#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TFrm_Wolk_Main;

// The instance lock of an INI: an flock on a lock file, which the kernel drops when the process
// ends. Every file of the list that can be opened is locked; one held by another process means
// another instance works on the INI.
class TInstance_Lock {
public:
    explicit TInstance_Lock(const QStringList& lock_files);
    ~TInstance_Lock();
    TInstance_Lock(const TInstance_Lock&) = delete;
    TInstance_Lock& operator=(const TInstance_Lock&) = delete;

    bool Acquired() const { return !fds_.empty(); }
    bool Held_Elsewhere() const { return held_elsewhere_; }
    QString File() const { return file_; }

private:
    void Release();

    std::vector<int> fds_;
    bool held_elsewhere_ = false;
    QString file_;
};

// The lock files of an INI, in the order tried: beside the INI, then under $XDG_RUNTIME_DIR,
// /run and /tmp with a name made from the INI's canonical path.
QStringList Instance_Lock_Files(const QString& ini_file);

// The desktop takes the INI's lock as the service does, so that one instance runs the jobs:
// when another instance holds it, the main object's jobs stay off and it says so. The lock is
// held while the returned object lives.
std::unique_ptr<TInstance_Lock> Lock_Desktop_Jobs(TFrm_Wolk_Main& main, const QString& ini_file);
