#include "ini_config.h"

#include "ini_file.h"

#include "../util/app_info.h"
#include "../util/conversions.h"
#include "../util/native_path.h"
#include "../util/process_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

QString Ini_File_Name;

namespace {

// References are followed this far; a longer chain, or one that comes back to itself, reads
// as not set.
constexpr int Max_Reference_Depth = 32;
constexpr int Too_Deep = Max_Reference_Depth + 1;

struct TEntry {
    TMyIni ini;
    int depth = 0;            // keys looked up beyond this one to give its value; Too_Deep: cut
    bool unreported = false;  // cut while another key was read; reported when read itself
};

// What a file was when it was parsed: a change of any of these parses it again.
struct TFile_Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    // Taken from our own write before the rename, which sets the change time: that time is not
    // compared (the inode, size and ns modification time still are).
    bool own_write = false;
};

bool Same_Time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file seen (by a stat) is the file a stamp was kept of.
bool Matches(const TFile_Stamp& kept, const TFile_Stamp& seen)
{
    if (kept.exists != seen.exists || kept.dev != seen.dev || kept.ino != seen.ino || kept.size != seen.size)
        return false;
    return Same_Time(kept.mtime, seen.mtime) && (kept.own_write || seen.own_write || Same_Time(kept.ctime, seen.ctime));
}

struct TParsed_File {
    TFile_Stamp stamp;
    std::shared_ptr<TIni_File> ini;
    bool as_written = false;  // the stamp is of our own last write: the file holds ini's Content()
};

// A descriptor kept open on the main file for the values written in place.
struct TKept_File {
    int fd = -1;
    QString path;
    dev_t dev = 0;
    ino_t ino = 0;

    void Close()
    {
        if (fd >= 0) ::close(fd);
        fd = -1;
        path.clear();
    }
    ~TKept_File() { Close(); }
};

using TSpelling = std::pair<QString, QString>;  // section and item as a caller wrote them

struct TIni_Cache {
    QHash<QString, TEntry*> index;
    QHash<TSpelling, TEntry*> spelled;             // the same entries, by the caller's spelling
    std::vector<std::unique_ptr<TEntry>> entries;  // insertion order
    QHash<QString, TParsed_File> files;            // resolved path -> parsed content
    TKept_File kept;
    // Whether a close on this device reports failures of the writes (Close_Reports_Errors).
    bool close_checked = false, close_reports = true;
    dev_t close_dev = 0;
};

std::unique_ptr<TIni_Cache> cache;
QString resolved_for, resolved;  // the main file's name as Put_INI resolved it last
QByteArray resolved_name;        // resolved, encoded for the system calls
int file_reads = 0;
std::atomic<int> generation{0};
std::atomic<TIni_Message_Fn> message_hook{nullptr};
bool reading_public_name = false;
// Reports wait until no key is being resolved: they write log lines, which read keys again.
int resolving = 0;
QStringList pending_reports;

void Ini_Message(const QString& text)
{
    if (const TIni_Message_Fn hook = message_hook.load()) hook(text);
    else std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void Report(const QString& text)
{
    pending_reports << text;
}

// Ends a resolution; the outermost sends the reports, once the cache holds every key read.
class TResolving_Scope {
public:
    TResolving_Scope() { ++resolving; }
    ~TResolving_Scope()
    {
        if (--resolving > 0) return;
        while (!pending_reports.isEmpty()) Ini_Message(pending_reports.takeFirst());
    }
    TResolving_Scope(const TResolving_Scope&) = delete;
    TResolving_Scope& operator=(const TResolving_Scope&) = delete;
};

QString Cache_Key(const QString& section, const QString& item)
{
    return section.toUpper() + QChar(27) + item.toUpper();
}

// The cached entry of a key, null when it is not cached; a spelling seen before is found
// without building the key.
TEntry* Find_Entry(const QString& section, const QString& item)
{
    TSpelling spelling{section, item};
    if (TEntry* e = cache->spelled.value(spelling, nullptr)) return e;
    TEntry* e = cache->index.value(Cache_Key(section, item), nullptr);
    if (e) cache->spelled.insert(std::move(spelling), e);
    return e;
}

void Ensure_Cache()
{
    if (!cache) {
        cache = std::make_unique<TIni_Cache>();
        Init_Ini_File_Name();
    }
}

TFile_Stamp Stamp_Of(const struct stat& st, bool exists)
{
    TFile_Stamp stamp;
    if (!exists) return stamp;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtime = st.st_mtim;
    stamp.ctime = st.st_ctim;
    return stamp;
}

TFile_Stamp Stamp_Of(const QString& path)
{
    struct stat st;
    const bool exists = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    return Stamp_Of(st, exists);
}

// Whether a parsed file is the file seen now.
bool Is_Current(const TParsed_File& parsed, const TFile_Stamp& seen)
{
    return Matches(parsed.stamp, seen);
}

// The parsed file, parsed again only when the file changed; null when it cannot be read.
std::shared_ptr<const TIni_File> Parsed(const QString& file_name)
{
    const QString path = Resolve_Path(file_name);
    const TFile_Stamp stamp = Stamp_Of(path);
    auto it = cache->files.find(path);
    if (it != cache->files.end() && Is_Current(*it, stamp)) return it->ini;
    ++file_reads;
    auto ini = std::make_shared<TIni_File>(path);
    if (!ini->Load()) {
        cache->files.remove(path);
        Report(QStringLiteral("Error reading INI file ") + file_name);
        return nullptr;
    }
    cache->files.insert(path, TParsed_File{stamp, ini});
    return ini;
}

QString Raw_Read(const TIni_File* ini, const QString& section, const QString& item)
{
    return ini ? ini->Read_String(section, item, QStringLiteral("*")) : QStringLiteral("*");
}

// The first "[%INI/section/item]" of a value: the item may hold further "/".
struct TReference {
    qsizetype start = -1;  // of "[%INI/"; -1: none
    qsizetype close = -1;  // of its "]"
    QString section;
    QString item;
};

TReference Find_Reference(const QString& value)
{
    static const QLatin1String marker("[%INI/");
    TReference ref;
    const qsizetype start = value.indexOf(marker);
    if (start < 0) return ref;
    const qsizetype close = value.indexOf(']', start + marker.size());
    if (close < 0) return ref;
    const QString text = value.mid(start + marker.size(), close - start - marker.size());
    const qsizetype slash = text.indexOf('/');
    ref.start = start;
    ref.close = close;
    ref.section = slash < 0 ? text : text.left(slash);
    ref.item = slash < 0 ? QString() : text.mid(slash + 1);
    return ref;
}

QString Too_Deep_Text(const TMyIni& ini)
{
    return QStringLiteral("INI references deeper than %1 or circular on :[").arg(Max_Reference_Depth) +
           ini.IniItm_Section + "]" + ini.IniItm_Item + QStringLiteral(", read as not set");
}

// The public INI's name: the cached value, or else a read of the main file that is not cached.
QString Public_Ini_Name()
{
    if (const TEntry* p = cache->index.value(Cache_Key(QStringLiteral("GENERAL"), QStringLiteral("PUBLIC_INI"))))
        return p->ini.Value;
    if (reading_public_name) return QStringLiteral("*");  // a public name that needs itself
    reading_public_name = true;
    const QString name = Read_Ini_Item(QStringLiteral("GENERAL"), QStringLiteral("PUBLIC_INI"), Ini_File_Name);
    reading_public_name = false;
    return name;
}

TEntry* Add_Entry(const QString& key, TMyIni ini, int depth)
{
    auto entry = std::make_unique<TEntry>();
    entry->ini = std::move(ini);
    entry->depth = std::min(depth, Too_Deep);
    if (entry->depth == Too_Deep) entry->ini.Value = QStringLiteral("*");
    entry->unreported = entry->depth == Too_Deep;
    TEntry* e = entry.get();
    cache->index.insert(key, e);
    cache->entries.push_back(std::move(entry));
    return e;
}

// Follows the chain of references from one key without recursion, to its end, a cached key
// or a key already on the chain (a cycle), and caches every key of it.
TEntry* Resolve(const QString& section, const QString& item)
{
    struct TLink {
        QString key;
        TMyIni ini;  // Value: the raw value
        TReference ref;
    };
    std::vector<TLink> chain;
    QSet<QString> on_chain;
    QString sec = section, itm = item;
    const TEntry* end = nullptr;  // null: a cycle
    // The files as they are when the walk starts.
    std::shared_ptr<const TIni_File> main_ini, public_ini;
    QString public_name;
    bool have_main = false, have_public = false;
    while (true) {
        const QString key = Cache_Key(sec, itm);
        if (const TEntry* e = cache->index.value(key, nullptr)) {
            end = e;
            break;
        }
        if (on_chain.contains(key)) break;

        if (!have_main) {
            main_ini = Parsed(Ini_File_Name);
            have_main = true;
        }
        TMyIni ini{Raw_Read(main_ini.get(), sec, itm), Ini_File_Name, sec, itm};
        if (ini.Value == QLatin1String("*")) {
            if (!have_public) {
                public_name = Public_Ini_Name();
                if (public_name != QLatin1String("*")) public_ini = Parsed(public_name);
                have_public = true;
            }
            const QString v = Raw_Read(public_ini.get(), sec, itm);
            if (v != QLatin1String("*")) {
                ini.Value = v;
                ini.IniItm_filename = public_name;
            }
        }
        // A key may be cached meanwhile by the read of the public name.
        if (const TEntry* e = cache->index.value(key, nullptr)) {
            end = e;
            break;
        }
        const TReference ref = Find_Reference(ini.Value);
        if (ref.start < 0) {
            end = Add_Entry(key, std::move(ini), 0);
            break;
        }
        on_chain.insert(key);
        chain.push_back(TLink{key, std::move(ini), ref});
        sec = ref.section;
        itm = ref.item;
    }

    // Back from the end: the first reference is replaced by the referenced value; a key not
    // set leaves it as written.
    const TEntry* next = end;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (TEntry* e = cache->index.value(it->key, nullptr)) {  // cached by the public name's read
            next = e;
            continue;
        }
        TMyIni ini = std::move(it->ini);
        int depth = Too_Deep;
        if (next && next->depth < Too_Deep) {
            depth = next->depth + 1;
            if (next->ini.Value != QLatin1String("*"))
                ini.Value = ini.Value.left(it->ref.start) + next->ini.Value + ini.Value.mid(it->ref.close + 1);
        }
        next = Add_Entry(it->key, std::move(ini), depth);
    }
    return cache->index.value(Cache_Key(section, item), nullptr);
}

// The entry of a key a caller reads; a key cut for its references is reported once.
const TEntry* Read_Entry(const QString& section, const QString& item)
{
    TEntry* e = Find_Entry(section, item);
    if (!e) {
        e = Resolve(section, item);
        cache->spelled.insert(TSpelling{section, item}, e);
    }
    if (e->unreported) {
        e->unreported = false;
        Report(Too_Deep_Text(e->ini));
    }
    return e;
}

}  // namespace

QString Default_Ini_File_Name()
{
    return Native_Path(QStringLiteral("C:\\vorn\\ini\\vorn.ini"));
}

QString Service_Switch_Name(const QString& param)
{
    QString p = param;
    if (p.startsWith('/') || p.startsWith('-')) p = p.mid(1);
    p = p.toUpper();
    for (const char* name : {"INSTALL", "UNINSTALL", "SILENT"})
        if (p == QLatin1String(name)) return p;
    return {};
}

QString Asked_Ini_File_Name(bool* window)
{
    QString name = Change_File_Ext(Application_Exe_Name(), QStringLiteral(".INI"));
    QStringList params = Command_Line_Params();
    params.removeIf([](const QString& p) { return !Service_Switch_Name(p).isEmpty(); });
    bool w = false;
    for (const QString& p : params) {
        if (p.toUpper() == QLatin1String("/W")) w = true;
        else name = p;
    }
    if (!params.isEmpty() && !w) name = params.first();
    if (window) *window = w;
    return name;
}

QString Missing_Ini_Text()
{
    const QString asked = Asked_Ini_File_Name();
    if (File_Exists(asked)) return QString();
    const auto absolute = [](const QString& path) { return QFileInfo(Native_Path(path)).absoluteFilePath(); };
    const QString in_use = Ini_File_Name.isEmpty() ? Default_Ini_File_Name() : Ini_File_Name;
    if (File_Exists(in_use))
        return QStringLiteral("INI file not found: ") + absolute(asked) + QStringLiteral(", reading ") + in_use;
    return QStringLiteral("No INI file: neither ") + absolute(asked) + QStringLiteral(" nor ") + absolute(in_use) +
           QStringLiteral(" exists");
}

bool Init_Ini_File_Name()
{
    TProcess_Guard guard(Process_Lock());
    if (!cache) cache = std::make_unique<TIni_Cache>();
    ++generation;
    bool window = false;
    Ini_File_Name = Asked_Ini_File_Name(&window);
    if (!File_Exists(Ini_File_Name)) Ini_File_Name = Default_Ini_File_Name();
    return window;
}

QString Read_Ini_Item(const QString& section, const QString& item, const QString& file_name)
{
    TProcess_Guard guard(Process_Lock());
    Ensure_Cache();
    TResolving_Scope scope;
    const QString value = Raw_Read(Parsed(file_name).get(), section, item);
    const TReference ref = Find_Reference(value);
    if (ref.start < 0) return value;
    const TEntry* referenced = Read_Entry(ref.section, ref.item);
    if (referenced->depth == Too_Deep) return QStringLiteral("*");
    if (referenced->ini.Value == QLatin1String("*")) return value;
    return value.left(ref.start) + referenced->ini.Value + value.mid(ref.close + 1);
}

QString Get_Ini(const QString& section, const QString& item)
{
    TProcess_Guard guard(Process_Lock());
    Ensure_Cache();
    TResolving_Scope scope;
    return Read_Entry(section, item)->ini.Value;
}

int Get_Ini_Int(const QString& section, const QString& item, int def, bool silent)
{
    const QString value = Get_Ini(section, item);
    if (silent) return Str_To_Int_Def(value, def);
    const int v = Str_To_Int_Def(value, -999999);
    if (v == -999999) {
        Ini_Message(QStringLiteral("Wrong integer definition on :[") + section + "]" + item);
        return def;
    }
    return v;
}

bool Get_Ini_Bool(const QString& section, const QString& item, bool def, bool silent)
{
    const QString value = Get_Ini(section, item);
    const QChar c = value.isEmpty() ? QChar() : value[0];
    if (c == 'T' || c == 't' || c == '1') return true;
    if (c == 'F' || c == 'f' || c == '0') return false;
    if (!silent)
        Ini_Message(QStringLiteral("Wrong Boolean definition on :[") + section + "]" + item);
    return def;
}

namespace {

// This process's id for the temporary name, read once (again in a forked child).
pid_t Own_Pid()
{
    static pid_t pid = [] {
        pthread_atfork(nullptr, nullptr, [] { pid = 0; });
        return ::getpid();
    }();
    if (pid == 0) pid = ::getpid();
    return pid;
}

// A line of the same length written over the file at its offset, its changed bytes only, with
// one write through the kept descriptor: a reader or a kill sees the old or the new value.
// st: the file at path now, holding the line's old bytes as our last write left it. False when
// it cannot be done (the caller writes the whole file); stamp: the file after the write (not
// set when unknown). The stamp is a stat after the write: the stat also makes the file system
// give a later write in the same clock tick a time of its own (a write by another process,
// which a span of time around our write would take for ours).
bool Write_In_Place(const QString& path, const struct stat& st, const TIni_File::TChange& change, TFile_Stamp& stamp)
{
    const QByteArray &old = change.old, &now = change.now;
    qsizetype first = 0;
    while (first < now.size() && now[first] == old[first]) ++first;
    if (first == now.size()) {
        stamp = Stamp_Of(st, true);
        return true;
    }
    qsizetype end = now.size();
    while (now[end - 1] == old[end - 1]) --end;
    TKept_File& kept = cache->kept;
    if (kept.fd >= 0 && (kept.path != path || kept.dev != st.st_dev || kept.ino != st.st_ino)) kept.Close();
    if (kept.fd < 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return false;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            ::close(fd);
            return false;
        }
        kept.fd = fd;
        kept.path = path;
        kept.dev = st.st_dev;
        kept.ino = st.st_ino;
    }
    const size_t count = size_t(end - first);
    ssize_t n;
    do n = ::pwrite(kept.fd, now.constData() + first, count, off_t(change.offset + first));
    while (n < 0 && errno == EINTR);
    if (n != ssize_t(count)) {
        kept.Close();
        return false;
    }
    struct stat after {};
    if (::fstat(kept.fd, &after) == 0) stamp = Stamp_Of(after, true);
    return true;
}

// The file in its folder replaced by content: a temporary file beside it, given the old file's
// mode and owner, renamed over it; not synced. False without a report when this is not the
// way to write it (the caller writes in place); failed: the write itself failed, with error.

// Whether closing a file on this device may report a failure of what was written (a network or
// user-space file system writes back on close); asked of the file system once per device.
bool Close_Reports_Errors(int fd, dev_t dev)
{
    if (cache->close_checked && cache->close_dev == dev) return cache->close_reports;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return true;
    // File systems without a flush on close.
    constexpr unsigned long Quiet[] = {0xEF53 /* ext2-4 */, 0x58465342 /* xfs */, 0x9123683E /* btrfs */,
                                       0x01021994 /* tmpfs */};
    cache->close_checked = true;
    cache->close_dev = dev;
    cache->close_reports =
        std::find(std::begin(Quiet), std::end(Quiet), static_cast<unsigned long>(fs.f_type)) == std::end(Quiet);
    return cache->close_reports;
}

bool Replace_Unsynced(const QString& path, bool symlink, const struct stat& old, const QByteArray& content,
                      bool& failed, QString& error, TFile_Stamp& stamp)
{
    failed = false;
    if (old.st_nlink != 1) return false;
    // A symbolic link is replaced at its target.
    const QString target = symlink ? QFileInfo(path).canonicalFilePath() : path;
    if (target.isEmpty()) return false;
    const QString temp = Extract_File_Path(target) + '.' + Extract_File_Name(target) +
                         QStringLiteral(".%1.tmp").arg(Own_Pid());
    const QByteArray temp_name = QFile::encodeName(temp);
    const mode_t mode = old.st_mode & 07777;
    int fd = ::open(temp_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (fd < 0 && errno == EEXIST && ::unlink(temp_name.constData()) == 0)  // left by a process of this id
        fd = ::open(temp_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
            failed = true;
            break;
        }
        done += n;
    }
    // After the write: the stat gives the stamp as well. Owner first: a change of owner may
    // clear the set-id bits of the mode.
    struct stat mine {};
    bool fixed = false;
    if (!failed) {
        bool ok = ::fstat(fd, &mine) == 0;
        const bool other_owner = ok && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid);
        if (other_owner) ok = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        // The umask may have taken bits away.
        fixed = other_owner || (ok && (mine.st_mode & 07777) != mode);
        if (ok && fixed) ok = ::fchmod(fd, mode) == 0;
        if (!ok) {
            ::close(fd);
            ::unlink(temp_name.constData());
            return false;
        }
    }
    // Kept open as the descriptor for the next value of the same length where a close would
    // report nothing that the write did not.
    const bool keep = !failed && !symlink && !Close_Reports_Errors(fd, mine.st_dev);
    if (!keep && ::close(fd) != 0 && !failed) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        failed = true;
    }
    if (!failed && ::rename(temp_name.constData(), QFile::encodeName(target).constData()) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        failed = true;
    }
    if (failed) {
        if (keep) ::close(fd);
        ::unlink(temp_name.constData());
        return true;
    }
    if (keep) {
        TKept_File& kept = cache->kept;
        kept.Close();
        kept.fd = fd;
        kept.path = path;
        kept.dev = mine.st_dev;
        kept.ino = mine.st_ino;
    }
    // A link keeps its own stamp; the target's is read at the path.
    stamp = symlink || fixed ? Stamp_Of(path) : Stamp_Of(mine, true);
    stamp.own_write = !symlink && !fixed;
    return true;
}

}  // namespace

void Put_INI(const QString& section, const QString& item, const QString& value, TIni_Write how)
{
    TProcess_Guard guard(Process_Lock());
    Ensure_Cache();
    // The name resolved before serves while it names a file.
    struct stat st {};
    const auto look = [&] { return ::lstat(resolved_name.constData(), &st) == 0; };
    bool exists = resolved_for == Ini_File_Name && look();
    if (!exists) {
        resolved = Resolve_Path(Ini_File_Name);
        resolved_name = QFile::encodeName(resolved);
        resolved_for = Ini_File_Name;
        exists = look();
    }
    const QString path = resolved;
    const bool symlink = exists && S_ISLNK(st.st_mode);
    if (symlink) exists = ::stat(resolved_name.constData(), &st) == 0;
    // The parsed file serves when it is current. Nothing below adds to the files until the
    // entry is updated or dropped.
    std::shared_ptr<TIni_File> ini;
    bool as_written = false;  // the file holds ini's content, as our last write left it
    auto it = cache->files.find(path);
    if (it != cache->files.end() && Is_Current(*it, Stamp_Of(st, exists))) {
        ini = it->ini;
        as_written = it->as_written;
    }
    QString error;
    bool ok = true;
    if (!ini) {
        ++file_reads;
        ini = std::make_shared<TIni_File>(path);
        ok = ini->Load(&error);
    }
    bool written = false;
    TFile_Stamp stamp;
    if (ok) {
        ini->Write_String(section, item, value);
        if (how == TIni_Write::Unsynced && exists) {
            // A value of the same length over a file as we left it: only its bytes.
            const TIni_File::TChange& change = ini->Last_Change();
            if (!symlink && st.st_nlink == 1 && as_written && change.offset >= 0 &&
                change.old.size() == change.now.size())
                written = Write_In_Place(path, st, change, stamp);
            if (!written) {
                bool failed = false;
                written = Replace_Unsynced(path, symlink, st, ini->Content(), failed, error, stamp);
                ok = !failed;
            }
        }
        if (!written) ok = ini->Save(&error);
    }
    // The next Put_INI writes from memory, over the file as this write left it.
    if (written && ok && stamp.exists) {
        if (it == cache->files.end()) it = cache->files.insert(path, {});
        *it = TParsed_File{stamp, std::move(ini), true};
    } else if (it != cache->files.end()) {
        cache->files.erase(it);
    }
    if (!ok) {
        Ini_Message(QStringLiteral("Error on Put_INI into: ") + Ini_File_Name +
                        QStringLiteral(" ,Item: ") + section + "/" + item +
                        QStringLiteral(", Error:") + error);
        return;
    }
    if (TEntry* e = Find_Entry(section, item)) {
        e->ini.Value = value;
        e->depth = 0;
        e->unreported = false;
    }
    if (how != TIni_Write::Unsynced) ++generation;
}

int Ini_Generation()
{
    return generation.load();
}

void Set_Ini_Message_Hook(TIni_Message_Fn hook)
{
    message_hook.store(hook);
}

void Reset_Ini_Cache()
{
    TProcess_Guard guard(Process_Lock());
    cache.reset();
    resolved_for.clear();
    resolved.clear();
    resolved_name.clear();
    ++generation;
    pending_reports.clear();
    reading_public_name = false;
    Ini_File_Name.clear();
    file_reads = 0;
}

int Ini_File_Reads()
{
    TProcess_Guard guard(Process_Lock());
    return file_reads;
}
