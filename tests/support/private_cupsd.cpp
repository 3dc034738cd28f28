/*
 * Runs a CUPS scheduler out of a temporary folder, so that tests can print and look at the result.
 * Start writes the configuration on its first run, points CUPS_SERVER at the folder's socket,
 * launches cupsd and polls until a connection succeeds. The queue methods come after that, as they
 * run the CUPS tools as child processes that inherit the variable. A job ends in the shell
 * backend, which leaves a file whose name carries queue, job id and copies. Printed_Jobs waits for
 * an idle server and rebuilds the job list from those names.
 */
#include "tests/support/private_cupsd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString Cupsd = u"/usr/sbin/cupsd"_s;
const QString Cups_Programs = u"/usr/lib/cups"_s;
constexpr int Start_Wait_Ms = 20000;
constexpr int Idle_Wait_Ms = 30000;
constexpr int Poll_Ms = 20;
// One byte stays free for the closing null: sun_path has 108 bytes on Linux, so 107 are left.
constexpr qsizetype Max_Socket_Path = sizeof(sockaddr_un::sun_path) - 1;

// The backend of the queues: the job's document (its file, else its input) into the folder of
// the device URI, under a partial name first.
const char* const Backend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct qvtest "Unknown" "Test output"'; exit 0; fi
out=${DEVICE_URI#qvtest:}
part="$out/.$1.part"
if [ -n "$6" ]; then cat "$6" > "$part" || exit 1; else cat > "$part" || exit 1; fi
mv "$part" "$out/$PRINTER-$1-$4.pdf"
)";

// A folder whose socket path fits a socket address.
QString Folder_Template()
{
    const QString in_temp = QDir::tempPath() + u"/qv_cupsd-XXXXXX"_s;
    // The 20 spare characters cover "/cups.sock" (10) and a margin. A temp path of 70 characters
    // gives 70 + 16 + 20 = 106 and is used; one of 71 reaches 107 and falls back to /tmp.
    return in_temp.size() + 20 < Max_Socket_Path ? in_temp : u"/tmp/qv_cupsd-XXXXXX"_s;
}

bool Socket_Answers(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::copy_n(name.constData(), std::min<qsizetype>(name.size(), Max_Socket_Path), address.sun_path);
    // Only a listening server lets connect succeed; a socket file that nobody listens on is
    // refused.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

QString Tool(const QString& name)
{
    return QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/usr/bin"_s, u"/sbin"_s, u"/bin"_s});
}

bool Write(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size() &&
           file.setPermissions(permissions);
}

}  // namespace

// The death signal is set in the child between fork and exec. Linux ties it to the thread that
// forked, so the thread that calls Start must live as long as the server is needed.
TPrivate_Cupsd::TPrivate_Cupsd() : dir_(Folder_Template())
{
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // a test process that dies takes its server along
    cupsd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

TPrivate_Cupsd::~TPrivate_Cupsd()
{
    // The server ends while its folder still exists: dir_ is the first member and so is destroyed
    // last.
    Stop();
    if (!server_set_) return;
    if (had_server_) qputenv("CUPS_SERVER", previous_server_);
    else qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

QString TPrivate_Cupsd::Socket() const
{
    return dir_.filePath(u"cups.sock"_s);
}

void TPrivate_Cupsd::Write_Setup()
{
    const QDir root(dir_.path());
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp", "out", "bin/backend"})
        root.mkpath(QString::fromLatin1(sub));
    // the server's user (lp) reaches the backend and writes the jobs' files
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                      QFile::ReadOther | QFile::ExeOther;
    // QTemporaryDir makes its folder for the owner alone; without this the user lp could not pass
    // through it.
    QFile::setPermissions(dir_.path(), open);
    QFile::setPermissions(root.filePath(u"bin"_s), open);
    QFile::setPermissions(root.filePath(u"bin/backend"_s), open);
    QFile::setPermissions(root.filePath(u"out"_s), open | QFile::WriteGroup | QFile::WriteOther);
    // the system's programs, but our backend folder
    for (const QString& entry : QDir(Cups_Programs).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry != u"backend"_s) QFile::link(Cups_Programs + u'/' + entry, root.filePath(u"bin/"_s + entry));
    // cupsd runs a backend that others may execute as its unprivileged user; one open to its owner
    // alone would run as root.
    Write(root.filePath(u"bin/backend/qvtest"_s), Backend, open);

    const QByteArray folder = QFile::encodeName(dir_.path());
    // The socket is the only Listen entry, so no TCP port is opened. The policy demands no login,
    // so the admin tools work without a password prompt.
    QByteArray conf = "Listen " + QFile::encodeName(Socket()) + "\n"
                      "LogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\nDirtyCleanInterval 0\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    QByteArray files = "ServerRoot " + folder + "/conf\nRequestRoot " + folder + "/spool\nCacheDir " + folder +
                       "/cache\nStateDir " + folder + "/state\nTempDir " + folder + "/tmp\nServerBin " + folder +
                       "/bin\nDataDir /usr/share/cups\nPrintcap " + folder + "/state/printcap\nErrorLog " + folder +
                       "/log/error_log\nAccessLog " + folder + "/log/access_log\nPageLog " + folder +
                       "/log/page_log\n";
    // cupsd does not run its jobs as root
    if (::geteuid() == 0) files += "User lp\nGroup lp\n";
    Write(root.filePath(u"conf/cupsd.conf"_s), conf, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    Write(root.filePath(u"conf/cups-files.conf"_s), files, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Later Starts skip the setup and find what cupsd itself stored in the folder.
    set_up_ = true;
}

bool TPrivate_Cupsd::Start()
{
    if (cupsd_.state() != QProcess::NotRunning) return true;
    skip_reason_.clear();
    if (!dir_.isValid()) skip_reason_ = u"no temporary folder for cupsd: "_s + dir_.errorString();
    else if (!QFile::exists(Cupsd)) skip_reason_ = u"cupsd is not installed (%1)"_s.arg(Cupsd);
    else if (::geteuid() == 0 && (!::getpwnam("lp") || !::getgrnam("lp")))
        skip_reason_ = u"cupsd runs as root only with a user and group lp, and there are none"_s;
    if (!skip_reason_.isEmpty()) return false;
    if (!set_up_) Write_Setup();

    // The caller's value is saved once. After a Stop the variable still names this socket, and a
    // second save would make the destructor restore that instead.
    if (!server_set_) {
        had_server_ = qEnvironmentVariableIsSet("CUPS_SERVER");
        previous_server_ = qgetenv("CUPS_SERVER");
        server_set_ = true;
    }
    qputenv("CUPS_SERVER", QFile::encodeName(Socket()));
    // libcups remembers the server it chose; null makes it look at the environment again.
    cupsSetServer(nullptr);

    QFile::remove(Socket());
    // With -f cupsd stays in the foreground. Otherwise it would fork away, QProcess would see its
    // child end, and Stop could not reach the server.
    cupsd_.start(Cupsd, {u"-f"_s, u"-c"_s, dir_.filePath(u"conf/cupsd.conf"_s), u"-s"_s,
                         dir_.filePath(u"conf/cups-files.conf"_s)});
    if (!cupsd_.waitForStarted()) {
        skip_reason_ = u"cupsd did not start: "_s + cupsd_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(Start_Wait_Ms);
    while (!Socket_Answers(Socket())) {
        // waitForFinished is also the pause between two tries: it returns false after 20 ms while
        // cupsd runs and true once it has ended, so a server that gives up early is reported
        // without waiting out the 20 s.
        if (cupsd_.waitForFinished(Poll_Ms) || deadline.hasExpired()) {
            QFile log(dir_.filePath(u"log/error_log"_s));
            log.open(QIODevice::ReadOnly);
            skip_reason_ = u"cupsd did not come up: "_s + QString::fromLocal8Bit(cupsd_.readAll()).trimmed() + u' ' +
                           QString::fromLocal8Bit(log.readAll().right(2000)).trimmed();
            Stop();
            return false;
        }
    }
    return true;
}

void TPrivate_Cupsd::Stop()
{
    if (cupsd_.state() == QProcess::NotRunning) return;
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(Start_Wait_Ms)) {
        cupsd_.kill();
        cupsd_.waitForFinished();
    }
}

void TPrivate_Cupsd::Admin(const QString& program, const QStringList& arguments)
{
    const QString path = Tool(program);
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString() << " is not installed";
        return;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, arguments);
    const bool done = p.waitForFinished(Start_Wait_Ms);
    const QString output = QString::fromLocal8Bit(p.readAll());
    // done is false for a program that could not be started and for one still running after 20 s;
    // the destructor of p kills the latter.
    if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << ' ' << arguments.join(u' ').toStdString() << ": "
                      << output.toStdString();
}

QString TPrivate_Cupsd::Add_Queue(const QString& name)
{
    // -E has to follow -p: there it enables the queue and lets it accept jobs, while before -p it
    // would ask for encryption. The URI's scheme selects the backend qvtest, and the rest is the
    // folder it writes to.
    Admin(u"lpadmin"_s, {u"-p"_s, name, u"-E"_s, u"-v"_s, u"qvtest:"_s + dir_.filePath(u"out"_s), u"-m"_s, u"raw"_s});
    return name;
}

void TPrivate_Cupsd::Set_Default(const QString& name)
{
    Admin(u"lpadmin"_s, {u"-d"_s, name});
}

void TPrivate_Cupsd::Reject(const QString& name)
{
    Admin(u"cupsreject"_s, {name});
}

void TPrivate_Cupsd::Accept(const QString& name)
{
    Admin(u"cupsaccept"_s, {name});
}

void TPrivate_Cupsd::Wait_Until_Idle() const
{
    if (cupsd_.state() == QProcess::NotRunning) return;
    const QDeadlineTimer deadline(Idle_Wait_Ms);
    const QByteArray socket = QFile::encodeName(Socket());
    while (!deadline.hasExpired()) {
        http_t* http = httpConnect2(socket.constData(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1,
                                    Poll_Ms * 50, nullptr);
        // -1 stands for no connection or a failed query, which must not pass for idle; only an
        // answer of 0 jobs ends the wait early.
        int active = -1;
        if (http) {
            cups_job_t* jobs = nullptr;
            // Without a queue name and with 0 for the user this asks for everyone's jobs. Held
            // jobs count as active, so one of them keeps the wait going for the full 30 s.
            active = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(active, jobs);
            httpClose(http);
        }
        if (active == 0) return;
        QThread::msleep(Poll_Ms);  // the server's jobs run on their own
    }
    ADD_FAILURE() << "the private cupsd still has jobs after " << Idle_Wait_Ms << " ms";
}

std::vector<TPrivate_Cupsd::TJob> TPrivate_Cupsd::Printed_Jobs() const
{
    Wait_Until_Idle();
    // The first group is greedy, so hyphens in a queue name stay with it: office-2-17-1.pdf gives
    // queue office-2, id 17 and 1 copy.
    static const QRegularExpression name(u"^(.+)-(\\d+)-(\\d+)\\.pdf$"_s);
    std::vector<TJob> jobs;
    const QDir out(dir_.filePath(u"out"_s));
    for (const QString& file : out.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch()) continue;
        jobs.push_back({.File = out.filePath(file), .Queue = m.captured(1), .Id = m.captured(2).toInt(),
                        .Copies = m.captured(3).toInt()});
    }
    // Sorted by number, as the folder listing goes by name and would put q-10-1.pdf before
    // q-9-1.pdf.
    std::sort(jobs.begin(), jobs.end(), [](const TJob& a, const TJob& b) { return a.Id < b.Id; });
    return jobs;
}

QStringList TPrivate_Cupsd::Printed_Files() const
{
    QStringList files;
    for (const TJob& job : Printed_Jobs()) files << job.File;
    return files;
}
