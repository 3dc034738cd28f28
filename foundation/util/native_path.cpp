#include "native_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <atomic>

QString Native_Path(const QString& path)
{
    QString p = path;
    if (p.size() >= 2 && p[1] == ':' && p[0].isLetter()) p.remove(0, 2);
    p.replace('\\', '/');
    return p;
}

namespace {

const QDir::Filters Listed = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Part by part: each part that does not exist as written is looked up in its folder's listing.
QString Resolve_Walk(const QString& p)
{
    const bool absolute = p.startsWith('/');
    const QStringList parts = p.split('/', Qt::KeepEmptyParts);
    QString result = absolute ? QStringLiteral("/") : QString();
    bool missing = false;
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        QString chosen = part;
        if (!missing && part != "." && part != "..") {
            const QString dir = result.isEmpty() ? QStringLiteral(".") : result;
            if (!QFileInfo::exists(dir + (dir.endsWith('/') ? "" : "/") + part)) {
                bool found = false;
                for (const QString& e : QDir(dir).entryList(Listed)) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = e;
                        found = true;
                        break;
                    }
                }
                if (!found) missing = true;
            }
        }
        if (!result.isEmpty() && !result.endsWith('/')) result += '/';
        result += chosen;
    }
    if (p.endsWith('/') && !result.endsWith('/')) result += '/';
    return result;
}

}  // namespace

// The folders resolved and listed within a scope.
struct TPath_Cache {
    QHash<QString, QString> folders;                   // folder as given -> resolved, existing
    QHash<QString, QHash<QString, QString>> listings;  // resolved folder -> folded name -> name

    quint64 generation = 0;                            // of this scope, for the kept folders

    QString Folder(const QString& given)
    {
        const auto it = folders.constFind(given);
        if (it != folders.cend()) return *it;
        const QString resolved = QFileInfo(given).isDir() ? given : Resolve_Walk(given);
        if (!QFileInfo(resolved).isDir()) return {};  // a missing folder is looked for again
        folders.insert(given, resolved);
        return resolved;
    }

    const QHash<QString, QString>& Listing(const QString& folder)
    {
        auto it = listings.find(folder);
        if (it != listings.end()) return *it;
        QHash<QString, QString> names;
        for (const QString& e : QDir(folder).entryList(Listed)) {
            const QString folded = e.toCaseFolded();
            if (!names.contains(folded)) names.insert(folded, e);  // the first, as the walk takes it
        }
        return *listings.insert(folder, std::move(names));
    }

    QString Resolve(const QString& p)
    {
        const bool trailing = p.endsWith('/');
        const QString body = trailing ? p.chopped(1) : p;
        const int slash = body.lastIndexOf('/');
        const QString name = body.mid(slash + 1);
        const QString folder = Folder(slash == 0 ? QStringLiteral("/") : body.left(slash));
        if (folder.isEmpty()) return Resolve_Walk(p);
        const QString prefix = folder.endsWith('/') ? folder : folder + '/';
        // A name not listed is taken as given (as written or new); one listed in other letters
        // is that entry unless the name now exists as written.
        QString chosen = Listing(folder).value(name.toCaseFolded(), name);
        if (chosen != name && QFileInfo::exists(prefix + name)) chosen = name;
        return prefix + chosen + (trailing ? QStringLiteral("/") : QString());
    }
};

namespace {

thread_local TPath_Cache* Active_Cache = nullptr;
std::atomic<quint64> Scope_Generations{0};

// Whether the cache can take the path: absolute, no empty, "." or ".." parts.
bool Cacheable(const QString& p)
{
    if (!p.startsWith('/') || p.size() < 2) return false;
    const QString body = p.endsWith('/') ? p.chopped(1) : p;
    for (const QString& part : body.mid(1).split('/'))
        if (part.isEmpty() || part == "." || part == "..") return false;
    return true;
}

// The listing a native path's folder has in the active cache, if any.
QHash<QString, QString>* Listing_Of(const QString& path, QString& name)
{
    if (!Active_Cache) return nullptr;
    const int slash = path.lastIndexOf('/');
    if (slash < 0) return nullptr;
    name = path.mid(slash + 1);
    auto it = Active_Cache->listings.find(slash == 0 ? QStringLiteral("/") : path.left(slash));
    return it == Active_Cache->listings.end() ? nullptr : &*it;
}

}  // namespace

QString Resolve_Path(const QString& path)
{
    const QString p = Native_Path(path);
    if (p.isEmpty()) return p;
    if (Active_Cache && Cacheable(p)) return Active_Cache->Resolve(p);
    // A path that names an existing entry as written is its own resolution.
    if (!p.contains(QLatin1String("//")) && QFileInfo::exists(p)) return p;
    return Resolve_Walk(p);
}

TPath_Cache_Scope::TPath_Cache_Scope()
{
    if (Active_Cache) return;
    own_ = new TPath_Cache;
    own_->generation = ++Scope_Generations;
    Active_Cache = own_;
}

TPath_Cache_Scope::~TPath_Cache_Scope()
{
    if (!own_) return;
    Active_Cache = nullptr;
    delete own_;
}

void Note_Path_Added(const QString& path)
{
    QString name;
    if (QHash<QString, QString>* names = Listing_Of(path, name)) {
        const QString folded = name.toCaseFolded();
        if (!names->contains(folded)) names->insert(folded, name);
    }
}

void Note_Path_Removed(const QString& path)
{
    QString name;
    if (QHash<QString, QString>* names = Listing_Of(path, name)) {
        const auto it = names->find(name.toCaseFolded());
        if (it != names->end() && *it == name) names->erase(it);
    }
}

namespace {

// A kept folder by the path as its callers give it, so that a call finds it without converting
// the path again.
struct TKept_Folder {
    QString given;           // native, without a final slash
    QString resolved;        // with the spelling found on disk
    QString result;          // resolved as returned for this path (with its final slash)
    quint64 checked_in = 0;  // the scope in which it was last seen
    bool given_cacheable = false;
    bool resolved_cacheable = false;
};

QMutex Kept_Lock;
QHash<QString, TKept_Folder>& Kept_Folders()
{
    static QHash<QString, TKept_Folder> kept;
    return kept;
}

QString Without_Final_Slash(const QString& p)
{
    return p.size() > 1 && p.endsWith('/') ? p.chopped(1) : p;
}

bool Is_Dir(const QString& path, TFolder_Stat* look)
{
    if (!look) return QFileInfo(path).isDir();
    *look = Stat_Folder(path);
    return look->dir;
}

// Files inside are resolved against this folder without walking it again.
void Enter_In_Scope(const TKept_Folder& kept)
{
    if (!Active_Cache) return;
    if (kept.given_cacheable) Active_Cache->folders.insert(kept.given, kept.resolved);
    if (kept.resolved_cacheable) Active_Cache->folders.insert(kept.resolved, kept.resolved);
}

}  // namespace

TFolder_Stat Stat_Folder(const QString& native_path)
{
    TFolder_Stat look;
    clock_gettime(CLOCK_REALTIME, &look.looked);
    look.dir = ::stat(QFile::encodeName(native_path).constData(), &look.st) == 0 && S_ISDIR(look.st.st_mode);
    return look;
}

QString Resolve_Kept_Folder(const QString& path, bool* exists, TFolder_Stat* look)
{
    const quint64 scope = Active_Cache ? Active_Cache->generation : 0;
    {
        QMutexLocker lock(&Kept_Lock);
        const auto it = Kept_Folders().find(path);
        if (it != Kept_Folders().end()) {
            if (scope != 0 && it->checked_in == scope && !look) {
                if (exists) *exists = true;
                return it->result;
            }
            if (Is_Dir(it->resolved, look)) {
                if (it->checked_in != scope || scope == 0) {
                    it->checked_in = scope;
                    Enter_In_Scope(*it);
                }
                if (exists) *exists = true;
                return it->result;
            }
            Kept_Folders().erase(it);  // gone: walked again
        }
    }
    const QString p = Native_Path(path);
    const QString given = Without_Final_Slash(p);
    const QString resolved = Without_Final_Slash(Resolve_Path(given));
    const bool found = Is_Dir(resolved, look);
    const QString result = p.endsWith('/') && !resolved.endsWith('/') ? resolved + '/' : resolved;
    if (found) {
        const TKept_Folder kept{given, resolved, result, scope, Cacheable(given), Cacheable(resolved)};
        Enter_In_Scope(kept);
        QMutexLocker lock(&Kept_Lock);
        Kept_Folders().insert(path, kept);
    }
    if (exists) *exists = found;
    return result;
}

bool Is_Inside_Folder(const QString& path, const QString& folder)
{
    const QString target = QFileInfo(Resolve_Path(path)).canonicalFilePath();
    QString root = QFileInfo(Resolve_Path(folder)).canonicalFilePath();
    if (target.isEmpty() || root.isEmpty()) return false;
    if (!root.endsWith('/')) root += '/';
    return target.startsWith(root);
}

bool Force_Directories(const QString& path)
{
    const QString p = Resolve_Path(path);
    if (p.isEmpty()) return false;
    return QDir().mkpath(p);
}

QString Extract_File_Path(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString Extract_File_Name(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString Change_File_Ext(const QString& path, const QString& ext)
{
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    if (dot > slash) return path.left(dot) + ext;
    return path + ext;
}

bool File_Exists(const QString& path)
{
    const QFileInfo fi(Resolve_Path(path));
    return fi.exists() && !fi.isDir();
}

bool Directory_Exists(const QString& path)
{
    return QFileInfo(Resolve_Path(path)).isDir();
}

namespace {

struct TFolder_Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
    timespec looked{};  // system clock before the stat
    bool empty = false;

    bool Same(const TFolder_Stamp& o) const
    {
        return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

struct TFolder_Looks {
    QHash<QString, TFolder_Stamp> listed;  // the stamp of the last listing
    QHash<QString, TFolder_Stamp> seen;    // the last look, for the listing that follows it
};

// Per thread: a look spares only that thread's listing.
TFolder_Looks& Folder_Looks()
{
    thread_local TFolder_Looks looks;
    return looks;
}

}  // namespace

TFolder_Look Look_At_Folder(const QString& folder, const QString& key)
{
    return Look_At_Folder(Stat_Folder(folder), folder, key);
}

TFolder_Look Look_At_Folder(const TFolder_Stat& stat, const QString& folder, const QString& key)
{
    TFolder_Looks& looks = Folder_Looks();
    const QString& id = key.isEmpty() ? folder : key;
    if (!stat.dir) {
        looks.listed.remove(id);
        looks.seen.remove(id);
        return TFolder_Look::Missing;
    }
    TFolder_Stamp now;
    now.looked = stat.looked;
    now.dev = stat.st.st_dev;
    now.ino = stat.st.st_ino;
    now.mtime = stat.st.st_mtim;
    now.ctime = stat.st.st_ctim;
    const auto it = looks.listed.constFind(id);
    if (it != looks.listed.cend() && it->empty && it->Same(now)) {
        // An entry made or removed sets both times; the change time alone also moves with a
        // folder time set back, which the equality above catches.
        const bool settled = it->looked.tv_sec >= it->mtime.tv_sec + Empty_Folder_Margin_Secs + 1;
        const bool recent = now.looked.tv_sec >= it->looked.tv_sec &&
                            now.looked.tv_sec < it->looked.tv_sec + Empty_Folder_Relist_Secs;
        if (settled && recent) return TFolder_Look::Still_Empty;
    }
    looks.seen.insert(id, now);
    return TFolder_Look::To_List;
}

void Note_Folder_Listed(const QString& folder, bool empty, const QString& key)
{
    TFolder_Looks& looks = Folder_Looks();
    const QString id = key.isEmpty() ? folder : key;
    const auto it = looks.seen.constFind(id);
    if (it == looks.seen.cend()) return;
    TFolder_Stamp stamp = *it;
    looks.seen.erase(it);
    stamp.empty = empty;
    looks.listed.insert(id, stamp);
}

void Forget_Folder_Looks()
{
    Folder_Looks().listed.clear();
    Folder_Looks().seen.clear();
}
