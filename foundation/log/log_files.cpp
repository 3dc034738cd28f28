#include "log_files.h"

#include "operator_messages.h"

#include "../config/ini_config.h"
#include "../util/app_info.h"
#include "../util/clock.h"
#include "../util/code_page.h"
#include "../util/date_time.h"
#include "../util/file_rewrite.h"
#include "../util/format_settings.h"
#include "../util/native_path.h"
#include "../util/process_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString Version_Text;

namespace {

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

// A log's path as the INI gives it (trimmed, or the default) and after Native_Path, looked up
// again when the INI or the executable's name changed.
struct TConfigured_Path {
    int ini_generation = -1;
    int app_generation = -1;
    QString written;
    QString configured;
};

QHash<QString, TConfigured_Path> category_paths;  // "" for the general log
TConfigured_Path error_log_path;

bool Is_Current(const TConfigured_Path& path)
{
    return path.ini_generation == Ini_Generation() && path.app_generation == App_Info_Generation();
}

template <typename Read>
TConfigured_Path Read_Configured_Path(Read read)
{
    TConfigured_Path fresh{Ini_Generation(), App_Info_Generation(), QString(), QString()};
    fresh.written = read();
    fresh.configured = Native_Path(fresh.written);
    return fresh;
}

// Filled from locals: reading the INI may write log lines, which add entries.
TConfigured_Path Category_Path(const QString& category)
{
    const auto it = category_paths.constFind(category);
    if (it != category_paths.cend() && Is_Current(*it)) return *it;
    const TConfigured_Path path = Read_Configured_Path([&] {
        return category.isEmpty()
                   ? Configured_Or_Default(QStringLiteral("LOG_DRX_QV"), QStringLiteral("DRX_log.LOG"))
                   : Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("LOG_") + category).trimmed();
    });
    category_paths.insert(category, path);
    return path;
}

// The length rule applies to the path as written, before a drive is dropped.
bool Writes_Lines(const TConfigured_Path& path)
{
    return path.written.size() > 4;
}

// GENERAL/LOG_MAX_LINES, read again when the INI changed.
int Log_Max_Lines()
{
    static int generation = -1;
    static int max = 0;
    const int now = Ini_Generation();
    if (generation != now) {
        max = Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("LOG_MAX_LINES"), 150000, true);
        generation = now;
    }
    return max;
}

// The first "&DATE" of a configured path becomes the day number.
QString Dated_Path(QString path, TDateTime now)
{
    const int at = path.indexOf(QLatin1String("&DATE"));
    if (at >= 0) path.replace(at, 5, QString::number(Day_Number(now)));
    return path;
}

// One log file, kept open for appending, for one configured path (a path changed in the INI is
// another one). The name is resolved when the day of a dated name changed or the file has to
// be opened again. Before every line one stat of the path tells whether it still names the
// open file: a file deleted, replaced or moved away is closed and the line goes to the file now
// at the path (created when missing), so no line is written to a file that is no longer there.
// The stat also gives the size: the line count kept for the size limit is trusted only while
// the file has the size our own writes left.
struct TLog_File {
    QString configured;  // after Native_Path, "&DATE" not replaced
    bool dated = false;
    int day = 0;
    QString path;        // resolved
    QByteArray native;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 size = -1;    // after our last write; -1: unknown
    qint64 lines = -1;   // while size holds; -1: not counted
    qint64 retry_at = 0; // a trim that failed is tried again at this many lines
    bool reported = false;

    ~TLog_File() { Close(); }

    void Close()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    void Resolve(TDateTime now)
    {
        path = Resolve_Path(Dated_Path(configured, now));
        native = QFile::encodeName(path);
        day = Day_Number(now);
    }

    // Points at the file for a line at now; exists: whether the path names a file.
    void Check(TDateTime now, bool& exists, struct stat& st)
    {
        bool fresh = false;
        if (native.isEmpty() || (dated && day != Day_Number(now))) {
            Close();
            Resolve(now);
            fresh = true;
        }
        exists = ::stat(native.constData(), &st) == 0;
        if (fd >= 0 && exists && st.st_dev == dev && st.st_ino == ino) return;
        Close();
        if (!exists && !fresh) {
            // A folder may have appeared meanwhile in other letters.
            Resolve(now);
            exists = ::stat(native.constData(), &st) == 0;
        }
        if (!exists || st.st_dev != dev || st.st_ino != ino || st.st_size != size) lines = -1;
    }

    // Opens the file for appending; created: the file did not exist and is made now.
    bool Open(bool exists, bool& created, QString& error)
    {
        created = false;
        if (fd >= 0) return true;
        const auto open_log = [&](bool create) {
            // 0666 as QFile creates files: the umask decides.
            return ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | (create ? O_CREAT | O_EXCL : 0), 0666);
        };
        int err = 0;
        const auto attempt = [&](bool create) {
            fd = open_log(create);
            err = fd < 0 ? errno : 0;
        };
        attempt(!exists);
        if (fd < 0 && !exists && err == ENOENT && Make_Log_Folder(path)) attempt(true);
        if (fd < 0 && !exists && err == EEXIST) attempt(false);  // made by someone else meanwhile
        else created = fd >= 0 && !exists;
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) != 0) err = errno;
        if (fd < 0 || err != 0) {
            error = qt_error_string(err);  // worded as QFile words it
            Close();
            return false;
        }
        dev = st.st_dev;
        ino = st.st_ino;
        if (st.st_size != size) lines = -1;
        size = st.st_size;
        if (created) lines = 0;
        return true;
    }

    // A line cut short (a full disk) goes again, unless another writer has appended after it:
    // the next line starts a line of its own.
    void Drop_Part(qint64 written) const
    {
        if (written <= 0) return;
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        struct stat st;
        if (end < written || ::fstat(fd, &st) != 0 || st.st_size != end) return;
        while (::ftruncate(fd, end - written) != 0 && errno == EINTR) {
        }
    }

    bool Append(const QByteArray& bytes, qint64 added_lines, QString& error)
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = qt_error_string(n < 0 ? errno : ENOSPC);
                Drop_Part(done);
                Close();
                size = lines = -1;
                return false;
            }
            done += n;
        }
        size += done;
        if (lines >= 0) lines += added_lines;
        return true;
    }
};

std::map<QString, std::unique_ptr<TLog_File>> log_files;

TLog_File& Log_File(const QString& configured)
{
    auto& f = log_files[configured];
    if (!f) {
        f = std::make_unique<TLog_File>();
        f->configured = configured;
        f->dated = configured.contains(QLatin1String("&DATE"));
    }
    return *f;
}

// The size limit of an undated log, before a line is appended to it.
void Trim(TLog_File& log, bool exists, const struct stat& st)
{
    const int max = Log_Max_Lines();
    if (max < 1 || !exists || S_ISDIR(st.st_mode)) return;
    if (log.lines < 0 || log.size != st.st_size) {
        QFile f(log.path);
        if (!f.open(QIODevice::ReadOnly)) return;
        log.lines = Count_Lines(f);
        log.size = st.st_size;
    }
    const qint64 lines = log.lines;
    if (lines <= max) return;

    int pct = Get_Ini_Int(QStringLiteral("GENERAL"), QStringLiteral("LOG_TRIM_EXTRA_PERCENT"), 15, true);
    pct = std::clamp(pct, 0, 100);
    qint64 keep = max - (static_cast<qint64>(max) * pct) / 100;
    if (keep < 1) keep = max / 2;
    if (keep < 1) keep = 1;
    if (lines <= keep) return;
    if (lines < log.retry_at) return;

    QString error;
    QByteArray tail;
    QFile in(log.path);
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
    if (ok) ok = Rewrite_File_In_Place(log.path, tail, &error);
    if (ok) {
        // Opened again for the next line.
        log.Close();
        log.size = tail.size();
        log.lines = keep;
        log.retry_at = 0;
        log.reported = false;
        return;
    }
    // The count stays valid; the state is set before the report, which writes a line itself.
    log.retry_at = lines + std::max<qint64>(1, max - keep);
    const bool first = !log.reported;
    log.reported = true;
    if (first)
        Report_Log_Failure(QStringLiteral("Error on log into: ") + log.configured + QStringLiteral(" ,Error: ") + error);
}

// The date of the log lines of one day, made again for another day or other format settings.
struct TLog_Date {
    qint64 day = std::numeric_limits<qint64>::min();  // none
    QString format;
    QChar date_separator, time_separator;
    QString text;
};

void Append_Digits(char*& p, unsigned v)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *p++ = digits[--n];
}

void Append_Log_Time(QString& out, double dt)
{
    // Split into day and milliseconds as Decode_Date and Decode_Time split it.
    constexpr qint64 Ms_Per_Day = 86400000;
    const qint64 total = std::llround(dt * MSecs_Per_Day);
    const qint64 day = total / Ms_Per_Day;
    const qint64 ms = std::llabs(total % Ms_Per_Day);

    const TFormat_Settings& fs = Format_Settings();
    thread_local TLog_Date date;
    if (date.day != day || date.format != fs.ShortDateFormat || date.date_separator != fs.DateSeparator ||
        date.time_separator != fs.TimeSeparator) {
        date.text = Date_To_Str(dt);
        date.format = fs.ShortDateFormat;
        date.date_separator = fs.DateSeparator;
        date.time_separator = fs.TimeSeparator;
        date.day = Is_Day_Only_Format(date.format) ? day : std::numeric_limits<qint64>::min();
    }
    char time[24];
    char* p = time;
    *p++ = ' ';
    Append_Digits(p, unsigned(ms / 3600000));
    *p++ = ':';
    Append_Digits(p, unsigned(ms / 60000 % 60));
    *p++ = ':';
    Append_Digits(p, unsigned(ms / 1000 % 60));
    *p++ = '.';
    Append_Digits(p, unsigned(ms % 1000));
    out += date.text;
    out += QLatin1StringView(time, p - time);
}

bool Needs_Escape(char16_t u)
{
    return u < 32 || u > 122;
}

}  // namespace

QString Log_Time_Text(double dt)
{
    QString out;
    out.reserve(32);
    Append_Log_Time(out, dt);
    return out;
}

QString Escape_Log_Text(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return Needs_Escape(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (Needs_Escape(u)) out += '<' + QString::number(u) + '>';
        else out += c;
    }
    return out;
}

QString Error_Log_File_Name()
{
    TProcess_Guard guard(Process_Lock());
    if (!Is_Current(error_log_path))
        error_log_path = Read_Configured_Path([] {
            return Configured_Or_Default(QStringLiteral("LOG_DRX_ERR"), QStringLiteral("DRX_ERR.LOG"));
        });
    return error_log_path.configured;
}

QString General_Log_File_Name()
{
    TProcess_Guard guard(Process_Lock());
    return Category_Path(QString()).configured;
}

void Write_Err_Log(const QString& message, int code)
{
    TProcess_Guard guard(Process_Lock());
    const TDateTime now = Now();
    TLog_File& log = Log_File(Error_Log_File_Name());
    bool exists = false, created = false;
    struct stat st;
    log.Check(now, exists, st);
    const QString stamp = Log_Time_Text(now);
    QString error;
    QString line;
    line.reserve(stamp.size() + message.size() + 24);
    line += stamp;
    line += QLatin1StringView("->");
    line += message;
    line += QLatin1StringView(" Code : ");
    line += QString::number(code);
    line += '\n';
    if (!log.Open(exists, created, error) || !log.Append(Encode_Ansi(line), 1, error)) {
        Journal_Lost_Line(log.path, error, line);
        Report_Log_Failure(QStringLiteral("Error on log into: ") + log.path + QStringLiteral(" ,Error: ") + error);
        return;
    }
    if (message.contains(QLatin1String("Out of memory"))) {
        Write_Log(QStringLiteral("Restart service"), QString());
        log.Check(Now(), exists, st);
        if (log.Open(exists, created, error))
            log.Append(Encode_Ansi(stamp + QStringLiteral("->Restart service Code : 8999\n")), 1, error);
        log.Close();
        Restart_Program();
        return;
    }
}

bool Log_Category_Written(const QString& category)
{
    TProcess_Guard guard(Process_Lock());
    return Writes_Lines(Category_Path(category));
}

void Write_Log(const QString& message, const QString& category)
{
    TProcess_Guard guard(Process_Lock());
    const TConfigured_Path path = Category_Path(category);
    if (!Writes_Lines(path)) return;
    const QString& configured = path.configured;

    const TDateTime now = Now();
    TLog_File& log = Log_File(configured);
    const bool dated = log.dated;
    bool exists = false, created = false;
    struct stat st;
    log.Check(now, exists, st);
    // A dated path names no file before "&DATE" is replaced: dated files are never trimmed.
    if (!dated) {
        Trim(log, exists, st);
        if (log.fd < 0) log.Check(now, exists, st);
    }

    const QString tag = Program_Tag();
    const QString escaped = Escape_Log_Text(message);
    QString line;
    line.reserve(tag.size() + category.size() + escaped.size() + 40);
    line += tag;
    line += '$';
    Append_Log_Time(line, now);
    line += ':';
    line += category;
    line += QLatin1StringView("->");
    line += escaped;
    line += '\n';
    QString error;
    if (!log.Open(exists, created, error)) {
        Journal_Lost_Line(log.path, error, line);
        if (!exists)
            Report_Log_Failure(QStringLiteral("Check log file location : ") + configured +
                               QStringLiteral(" ,Error: ") + error);
        else
            Report_Log_Failure(QStringLiteral("Error on log into: ") + configured +
                               QStringLiteral(" ,Error: ") + error);
        return;
    }
    qint64 added = 0;
    QByteArray out;
    if (created) {
        out += Encode_Ansi(QStringLiteral("Created by :") + Application_Exe_Name() + ' ' + Version_Text + '\n');
        ++added;
    }
    out += Encode_Ansi(line);
    ++added;
    if (!log.Append(out, added, error)) {
        Journal_Lost_Line(log.path, error, line);
        Report_Log_Failure(QStringLiteral("Error on log into: ") + configured +
                           QStringLiteral(" ,Error: ") + error);
        return;
    }

    if (created && dated) {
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
    TLog_File& log = Log_File(Native_Path(configured_path));
    bool exists = false;
    struct stat st;
    log.Check(Now(), exists, st);
    Trim(log, exists, st);
}

void Reset_Log_State()
{
    TProcess_Guard guard(Process_Lock());
    log_files.clear();
    journal.clear();
    category_paths.clear();
    error_log_path = TConfigured_Path();
}
