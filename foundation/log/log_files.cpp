#include "log_files.h"

#include "operator_messages.h"

#include "../config/ini_config.h"
#include "../util/app_info.h"
#include "../util/clock.h"
#include "../util/code_page.h"
#include "../util/date_time.h"
#include "../util/file_rewrite.h"
#include "../util/native_path.h"
#include "../util/process_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString Version_Text;

namespace {

// Line counts of undated logs, so that a write does not read the file again. A count is
// trusted only while the file still has the size it had after our last write. A trim that
// could not rewrite the file is reported once and tried again only when retry_at lines are
// reached.
struct TLog_Count {
    qint64 size = 0;
    qint64 lines = 0;
    qint64 retry_at = 0;
    bool reported = false;
};
QHash<QString, TLog_Count> line_counts;

// A failure while a log failure is being reported is dropped.
thread_local bool reporting_failure = false;

// A log that cannot be written gives its lost line to standard error (the journal), at most
// one a minute per file; the next such line counts the lines lost in between.
struct TJournal_State {
    TDateTime shown = 0;
    qint64 lost = 0;
};
QHash<QString, TJournal_State> journal;

void Journal_Lost_Line(const QString& file, const QString& error, QString line)
{
    const TDateTime now = Now();
    auto it = journal.find(file);
    if (it != journal.end() && now >= it->shown && now < it->shown + 60.0 / Secs_Per_Day) {
        ++it->lost;
        return;
    }
    const qint64 lost = it == journal.end() ? 0 : it->lost;
    journal.insert(file, TJournal_State{now, 0});
    if (line.endsWith('\n')) line.chop(1);
    QString text = QStringLiteral("Error on log into: ") + file + QStringLiteral(" ,Error: ") + error +
                   QStringLiteral(" ,Line: ") + line;
    if (lost > 0) text += QStringLiteral(" ,Not written before it: %1").arg(lost);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Makes the folder of a log file when it is missing, with the spelling the path gives.
bool Make_Log_Folder(const QString& path)
{
    const QString folder = Extract_File_Path(path);
    return !folder.isEmpty() && !Directory_Exists(folder) && Force_Directories(folder);
}

void Report_Log_Failure(const QString& text)
{
    if (reporting_failure) return;
    reporting_failure = true;
    Show_Or_Log_Msg(text);
    reporting_failure = false;
}

qint64 Count_Lines(QFile& f)
{
    qint64 lines = 0;
    char last = '\n';
    char buf[1 << 16];
    while (true) {
        const qint64 n = f.read(buf, sizeof buf);
        if (n <= 0) break;
        for (qint64 i = 0; i < n; ++i)
            if (buf[i] == '\n') ++lines;
        last = buf[n - 1];
    }
    if (last != '\n') ++lines;
    return lines;
}

QString Configured_Or_Default(const QString& key, const QString& default_name)
{
    const QString v = Get_Ini(QStringLiteral("GENERAL"), key).trimmed();
    if (v.size() < 4) return Application_Exe_Dir() + default_name;
    return v;
}

// The first "&DATE" of a configured path becomes the day number.
QString Dated_Path(QString path, TDateTime now)
{
    const int at = path.indexOf(QLatin1String("&DATE"));
    if (at >= 0) path.replace(at, 5, QString::number(Day_Number(now)));
    return path;
}

// The error log stays open between lines. Before each line the path is checked to still
// name the open file, so a log that was moved, deleted or replaced is opened again.
class TOpen_Log {
public:
    ~TOpen_Log() { Close(); }

    bool Append(const QString& path, const QByteArray& bytes, QString& error)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        if (fd_ < 0 || path != path_ || ::stat(native.constData(), &st) != 0 || st.st_dev != dev_ ||
            st.st_ino != ino_) {
            Close();
            // 0666 as QFile creates the other logs: the umask decides.
            fd_ = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno == ENOENT && Make_Log_Folder(path))
                fd_ = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
                error = qt_error_string(errno);  // worded as QFile words it for the other logs
                Close();
                return false;
            }
            path_ = path;
            dev_ = st.st_dev;
            ino_ = st.st_ino;
        }
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = qt_error_string(n < 0 ? errno : ENOSPC);
                Close();
                return false;
            }
            done += n;
        }
        return true;
    }

    void Close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        path_.clear();
    }

private:
    int fd_ = -1;
    QString path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};
TOpen_Log error_log;

}  // namespace

QString Log_Time_Text(double dt)
{
    int h, n, s, z;
    Decode_Time(dt, h, n, s, z);
    return Date_To_Str(dt) + ' ' + QString::number(h) + ':' + QString::number(n) + ':' +
           QString::number(s) + '.' + QString::number(z);
}

QString Escape_Log_Text(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u < 32 || u > 122) out += '<' + QString::number(u) + '>';
        else out += c;
    }
    return out;
}

QString Error_Log_File_Name()
{
    return Native_Path(Configured_Or_Default(QStringLiteral("LOG_DRX_ERR"), QStringLiteral("DRX_ERR.LOG")));
}

QString General_Log_File_Name()
{
    return Native_Path(Configured_Or_Default(QStringLiteral("LOG_DRX_QV"), QStringLiteral("DRX_log.LOG")));
}

void Write_Err_Log(const QString& message, int code)
{
    TProcess_Guard guard(Process_Lock());
    const TDateTime now = Now();
    const QString file_name = Resolve_Path(Dated_Path(Error_Log_File_Name(), now));
    const QString stamp = Log_Time_Text(now);
    QString error;
    const QString line = stamp + QStringLiteral("->") + message + QStringLiteral(" Code : ") +
                         QString::number(code) + '\n';
    if (!error_log.Append(file_name, Encode_Ansi(line), error)) {
        Journal_Lost_Line(file_name, error, line);
        Report_Log_Failure(QStringLiteral("Error on log into: ") + file_name + QStringLiteral(" ,Error: ") + error);
        return;
    }
    if (message.contains(QLatin1String("Out of memory"))) {
        Write_Log(QStringLiteral("Restart service"), QString());
        error_log.Append(file_name, Encode_Ansi(stamp + QStringLiteral("->Restart service Code : 8999\n")), error);
        error_log.Close();
        Restart_Program();
        return;
    }
}

void Write_Log(const QString& message, const QString& category)
{
    TProcess_Guard guard(Process_Lock());
    // The length rule applies to the path as written, before a drive is dropped.
    const QString written =
        category.isEmpty()
            ? Configured_Or_Default(QStringLiteral("LOG_DRX_QV"), QStringLiteral("DRX_log.LOG"))
            : Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("LOG_") + category).trimmed();
    if (written.size() <= 4) return;
    const QString configured = Native_Path(written);

    Trim_Log_File(configured);

    const TDateTime now = Now();
    const bool dated = configured.contains(QLatin1String("&DATE"));
    const QString path = Resolve_Path(Dated_Path(configured, now));

    QFile f(path);
    const bool exists = f.exists();
    bool opened = f.open(QIODevice::WriteOnly | QIODevice::Append);
    if (!opened && !exists && Make_Log_Folder(path)) opened = f.open(QIODevice::WriteOnly | QIODevice::Append);
    const QString line = Program_Tag() + '$' + Log_Time_Text(now) + ':' + category +
                         QStringLiteral("->") + Escape_Log_Text(message) + '\n';
    if (!opened) {
        Journal_Lost_Line(path, f.errorString(), line);
        if (!exists)
            Report_Log_Failure(QStringLiteral("Check log file location : ") + configured +
                               QStringLiteral(" ,Error: ") + f.errorString());
        else
            Report_Log_Failure(QStringLiteral("Error on log into: ") + configured +
                               QStringLiteral(" ,Error: ") + f.errorString());
        return;
    }
    qint64 added = 0;
    QByteArray out;
    if (!exists) {
        out += Encode_Ansi(QStringLiteral("Created by :") + Application_Exe_Name() + ' ' + Version_Text + '\n');
        ++added;
    }
    out += Encode_Ansi(line);
    ++added;
    if (f.write(out) != out.size()) {
        Journal_Lost_Line(path, f.errorString(), line);
        Report_Log_Failure(QStringLiteral("Error on log into: ") + configured +
                           QStringLiteral(" ,Error: ") + f.errorString());
        return;
    }
    const qint64 size_after = f.pos();
    f.close();

    if (!dated) {
        auto it = line_counts.find(path);
        if (it != line_counts.end()) {
            if (it->size == size_after - out.size()) {
                it->size = size_after;
                it->lines += added;
            } else {
                line_counts.erase(it);
            }
        }
    }

    if (!exists && dated) {
        const int history = Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("LOG_HISTORY"), 30, true);
        if (history > 0) {
            const int today = Day_Number(now);
            const int at = configured.indexOf(QLatin1String("&DATE"));
            for (int i = 0; i <= 100; ++i) {
                QString old = configured;
                old.replace(at, 5, QString::number(today - history - i));
                old = Resolve_Path(old);
                if (QFileInfo::exists(old)) QFile::remove(old);
            }
        }
    }
}

void Write_Grnt_Log(const QString& message, int code)
{
    Write_Log(message, QStringLiteral("GRNT"));
    if (code > 0) Write_Err_Log(message, code);
}

void Write_Grnt_Log_By_Title(const QString& message, int code)
{
    Write_Log(message, Application_Title() == QLatin1String("Zuder Aziruv") ? QStringLiteral("GRNT") : QString());
    if (code > 0) Write_Err_Log(message, code);
}

void Trim_Log_File(const QString& configured_path)
{
    TProcess_Guard guard(Process_Lock());
    const int max = Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("LOG_MAX_LINES"), 150000, true);
    if (max < 1) return;
    const QString path = Resolve_Path(configured_path);
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isDir()) return;

    auto it = line_counts.find(path);
    if (it == line_counts.end() || it->size != fi.size()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return;
        TLog_Count count;
        if (it != line_counts.end()) {
            count.retry_at = it->retry_at;
            count.reported = it->reported;
        }
        count.size = fi.size();
        count.lines = Count_Lines(f);
        it = line_counts.insert(path, count);
    }
    const qint64 lines = it->lines;
    if (lines <= max) return;

    int pct = Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("LOG_TRIM_EXTRA_PERCENT"), 15, true);
    pct = std::clamp(pct, 0, 100);
    qint64 keep = max - (static_cast<qint64>(max) * pct) / 100;
    if (keep < 1) keep = max / 2;
    if (keep < 1) keep = 1;
    if (lines <= keep) return;
    if (lines < it->retry_at) return;

    QString error;
    QByteArray tail;
    QFile in(path);
    bool ok = in.open(QIODevice::ReadOnly);
    if (ok) {
        const QByteArray all = in.readAll();
        ok = in.error() == QFileDevice::NoError;
        in.close();
        // Skip the oldest (lines - keep) lines.
        qint64 skip = lines - keep;
        qint64 pos = 0;
        while (skip > 0 && pos < all.size()) {
            const qint64 nl = all.indexOf('\n', pos);
            if (nl < 0) { pos = all.size(); break; }
            pos = nl + 1;
            --skip;
        }
        tail = all.mid(pos);
    }
    if (!ok) error = in.errorString();
    if (ok) ok = Rewrite_File_In_Place(path, tail, &error);
    if (ok) {
        line_counts.insert(path, TLog_Count{tail.size(), keep});
        return;
    }
    // The count stays valid; the state is set before the report, which writes a line itself.
    it->retry_at = lines + std::max<qint64>(1, max - keep);
    const bool first = !it->reported;
    it->reported = true;
    if (first)
        Report_Log_Failure(QStringLiteral("Error on log into: ") + configured_path +
                           QStringLiteral(" ,Error: ") + error);
}

void Reset_Log_State()
{
    TProcess_Guard guard(Process_Lock());
    line_counts.clear();
    journal.clear();
    error_log.Close();
}
