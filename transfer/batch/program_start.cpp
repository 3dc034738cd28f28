#include "program_start.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/native_path.h"
#include "foundation/util/whole_file.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

const QString Log_Name = u"QV_BATCH_EXEC_LOG.log"_s;
const QString Category = u"ExecB"_s;

QString& Shell_Path()
{
    static QString path = u"/bin/sh"_s;
    return path;
}

struct TStarted {
    pid_t pid = 0;
    QString what;  // the command line, for the line written when it ends
};

std::mutex started_mutex;
std::vector<TStarted> started;

// status < 0: the program was collected elsewhere and its status is unknown.
void Log_Ended(const TStarted& program, int status)
{
    QString how;
    if (status < 0) how = u"no exit status"_s;
    else if (WIFSIGNALED(status)) how = u"signal "_s + QString::number(WTERMSIG(status));
    else how = u"exit code "_s + QString::number(WEXITSTATUS(status));
    Write_Log(u"Program ended: pid "_s + QString::number(program.pid) + u", "_s + how + u": "_s + program.what,
              Category);
}

// Collects the programs that have ended; gives how many still run.
size_t Reap_Ended()
{
    std::vector<std::pair<TStarted, int>> ended;
    size_t running = 0;
    {
        std::lock_guard lock(started_mutex);
        for (auto it = started.begin(); it != started.end();) {
            int status = 0;
            const pid_t r = waitpid(it->pid, &status, WNOHANG);
            if (r == it->pid || (r < 0 && errno == ECHILD)) {
                ended.emplace_back(std::move(*it), r < 0 ? -1 : status);
                it = started.erase(it);
            } else {
                ++it;
            }
        }
        running = started.size();
    }
    for (const auto& [program, status] : ended) Log_Ended(program, status);
    return running;
}

// The reaper of the starting thread; it stops while nothing runs.
thread_local std::unique_ptr<QTimer> reaper_timer;

void Stop_Idle_Reaper(size_t running)
{
    if (running == 0 && reaper_timer) reaper_timer->stop();
}

void Run_Reaper()
{
    // A thread without an event loop collects at its next start only.
    if (!QAbstractEventDispatcher::instance()) return;
    if (!reaper_timer) {
        reaper_timer = std::make_unique<QTimer>();
        reaper_timer->setInterval(1000);
        QObject::connect(reaper_timer.get(), &QTimer::timeout, [] { Run_Guarded([] { Stop_Idle_Reaper(Reap_Ended()); }); });
    }
    if (!reaper_timer->isActive()) reaper_timer->start();
}

QString Errno_Text(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The batch log for appending, kept above the standard descriptors; -1 when it cannot be opened
// (one log line says so).
int Open_Batch_Log()
{
    const QString path = Batch_Folder() + Log_Name;
    int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0 && fd < 3) {
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        close(fd);
        fd = moved;
    }
    if (fd < 0)
        Write_Log(u"Batch log "_s + path + u" cannot be opened: "_s + Errno_Text(errno) +
                  u"; program output goes to /dev/null"_s);
    return fd;
}

// Starts argv in a session of its own: stdin /dev/null, stdout and stderr on the batch log, no
// other descriptor, the signals at their defaults, the server's environment and folder. 0 when
// started (its pid in *started_pid), else the error number.
int Start_In_Session(const QList<QByteArray>& args, const QString& what, pid_t* started_pid = nullptr)
{
    Stop_Idle_Reaper(Reap_Ended());

    std::vector<char*> argv;
    for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);

    const int log_fd = Open_Batch_Log();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (log_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, log_fd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attr, &all);  // a signal the server ignores (SIGPIPE) is not ignored there
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (log_fd >= 0) close(log_fd);
    if (rc != 0) return rc;
    if (started_pid) *started_pid = pid;

    {
        std::lock_guard lock(started_mutex);
        started.push_back({pid, what});
    }
    Run_Reaper();
    return 0;
}

// A text as one single-quoted shell word.
QString Shell_Quoted(QString text)
{
    return u"'"_s + text.replace(u"'"_s, u"'\\''"_s) + u"'"_s;
}

// One script line: a time-stamped "Running:" line, then the command in a shell of its own with
// the script's arguments, both appended to the log beside the script.
QString Script_Line(const QString& program)
{
    const QString q = Shell_Quoted(program);
    return u"printf '[%s] Running: %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" "_s + q +
           u" >>\"$L\"; /bin/sh -c "_s + q + u" \"$0\" \"$@\" >>\"$L\" 2>&1"_s;
}

}  // namespace

QString Batch_Folder_Of(const QString& location)
{
    QString folder = location;
    if (folder.size() > 3) {
        if (!folder.endsWith('\\') && !folder.endsWith('/')) folder += '\\';
    } else {
        folder = u"c:\\vomrak\\"_s;
    }
    return Native_Path(folder);
}

QString Batch_Folder()
{
    const QString folder = Batch_Folder_Of(Get_Ini(u"general"_s, u"Batch_Location"_s));
    Force_Directories(folder);
    return Resolve_Path(folder);
}

int Exec_Windows_Program(const QString& L)
{
    pid_t pid = 0;
    const int rc = Start_In_Session({QFile::encodeName(Shell_Path()), "-c", L.toUtf8()}, L, &pid);
    return rc == 0 ? int(pid) : -rc;
}

QString Program_Start_Text(int code)
{
    if (code > 0) return u"started, pid "_s + QString::number(code);
    if (code < 0) return u"not started: "_s + Errno_Text(-code);
    return u"not started"_s;
}

void ExecBatch(int ID_pa, const QStringList& lines, const QStringList& words)
{
    if (lines.isEmpty()) return;
    const QString command = Get_Ini(u"general"_s, u"Batch_command"_s);
    const QString folder = Batch_Folder();
    const QString script = command.size() >= 4 ? Resolve_Path(Native_Path(command)) : folder + u"DRX_BAT.bat"_s;

    QByteArray text = "#!/bin/sh\nL=\"$(dirname -- \"$0\")/" + Log_Name.toUtf8() + "\"\n";
    for (const QString& program : lines) {
        const QString line = Script_Line(program);
        text += line.toUtf8() + '\n';
        Write_Log(line, Category);
    }
    // A run still going reads the old file to its end: the new one takes its name whole.
    QString error;
    if (!Write_File_Whole(script, text, error)) {
        Write_Err_Log(u"ExecBatch: "_s + command + u" Error: "_s + error, 985631);
        return;
    }

    const QString P = words.join(' ');
    Write_Log(command + u"="_s + QString::number(ID_pa) + u"P->"_s + P, Category);
    QList<QByteArray> args = {QFile::encodeName(Shell_Path()), QFile::encodeName(script)};
    for (const QString& w : words)
        if (!w.isEmpty()) args.push_back(w.toUtf8());
    const int rc = Start_In_Session(args, script + ' ' + P);
    if (rc != 0) {
        const QString message = u"Executing: "_s + command + u" Error: "_s + Errno_Text(rc);
        Show_Or_Log_Msg(message);
        Write_Err_Log(message, 985632);
    }
}

void Set_Batch_Shell_Path(const QString& path)
{
    Shell_Path() = path.isEmpty() ? u"/bin/sh"_s : path;
}

void Wait_For_Started_Programs()
{
    std::vector<TStarted> all;
    {
        std::lock_guard lock(started_mutex);
        all.swap(started);
    }
    for (const TStarted& program : all) {
        int status = 0;
        pid_t r;
        do r = waitpid(program.pid, &status, 0);
        while (r < 0 && errno == EINTR);
        Log_Ended(program, r < 0 ? -1 : status);
    }
    std::lock_guard lock(started_mutex);
    Stop_Idle_Reaper(started.size());
}
