#include "general_routines.h"

#include "foundation/util/clock.h"
#include "foundation/util/conversions.h"
#include "foundation/util/format_settings.h"
#include "foundation/util/native_path.h"
#include "foundation/util/whole_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <sys/stat.h>

namespace {

constexpr double Ready_Age_Days = 0.00002;

bool Is_Digit(QChar c)
{
    return c >= '0' && c <= '9';
}

bool Is_Hex_Letter(QChar c)
{
    return c >= 'A' && c <= 'F';
}

QString Clean_Number(const QString& text, bool with_separator)
{
    const QChar sep = Format_Settings().DecimalSeparator;
    QString out;
    if (text.startsWith('$')) {
        out += '$';
        for (int i = 1; i < text.size(); ++i) {
            const QChar c = text[i];
            if (Is_Digit(c) || Is_Hex_Letter(c) || (with_separator && c == sep)) out += c;
        }
        return out;
    }
    for (const QChar c : text)
        if (Is_Digit(c) || c == '-' || (with_separator && c == sep)) out += c;
    return out;
}

// A file-name mask: "*" any run of characters, "?" one character, without regard to case.
bool Mask_Matches(const QString& mask, const QString& name)
{
    int m = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (m < mask.size() && (mask[m] == '?' || mask[m].toUpper() == name[n].toUpper())) {
            ++m;
            ++n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace

QString Clean_Float_Str(const QString& text)
{
    return Clean_Number(text, true);
}

QString Clean_Int_Str(const QString& text)
{
    return Clean_Number(text, false);
}

QString Format_Date_Digits(const QString& format, TDateTime date)
{
    if (!format.isEmpty()) return Format_Date_Time(format, date);
    return QString::number(Year_Of(date)) + Two_Digit_Month(date) + Two_Digit_Day(date);
}

QString Format_Time_Digits(const QString& format, TDateTime time)
{
    if (!format.isEmpty()) return Format_Date_Time(format, Time_Of(time));
    return Two_Digit_Hour(time) + Two_Digit_Minute(time) + Two_Digit_Second(time);
}

bool Match_Mask(const QString& mask, const QString& text)
{
    if (mask.size() > text.size()) return false;
    for (int i = 0; i < mask.size(); ++i)
        if (mask[i] != u'?' && mask[i] != text[i]) return false;
    return true;
}

QString Find_Ready_File(const QString& folder, const QString& mask)
{
    return Find_Ready_Files(folder, mask).join(',');
}

namespace {

// Walks the ready entries of a resolved folder (unsorted) until the visitor says stop; it is
// given the entry and its time. With entries, every entry of the folder is counted (as far as
// the walk went).
template <typename Fn>
void Walk_Ready_Names(const QString& dir, const QString& mask, Fn&& visit, int* entries = nullptr)
{
    // Windows has no hidden dot files, so they are ordinary names here; only a file still
    // being written is not taken. With a mask, regular files only (also through a link).
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const bool files_only = !mask.isEmpty();
    const QDir::Filters filters = files_only && !entries ? QDir::Files | QDir::Hidden : all;
    const bool every_name = mask.isEmpty() || mask == QLatin1String("*.*");
    const TDateTime ready_before = Now() - Ready_Age_Days;
    QDirIterator it(dir, filters);
    while (it.hasNext()) {
        it.next();
        if (entries) ++*entries;
        const QString name = it.fileName();
        if (name.size() <= 4 || Is_Partial_File_Name(name)) continue;
        if (!every_name && !Mask_Matches(mask, name)) continue;
        if (files_only && entries && !it.fileInfo().isFile()) continue;
        const TDateTime modified = From_QDateTime(it.fileInfo().lastModified());
        if (modified >= ready_before) continue;
        if (!visit(it.fileInfo(), modified)) return;
    }
}

// The same for a folder as the callers give it.
template <typename Fn>
void For_Ready_Names(const QString& folder, const QString& mask, Fn&& visit)
{
    const QString path = Resolve_Path(folder);
    const QString dir = path.isEmpty() ? QStringLiteral(".") : path;
    if (QFileInfo(dir).isDir()) Walk_Ready_Names(dir, mask, visit);
}

}  // namespace

QStringList Find_Ready_Files(const QString& folder, const QString& mask)
{
    QStringList names;
    For_Ready_Names(folder, mask, [&names](const QFileInfo& fi, TDateTime) {
        names << fi.fileName();
        return true;
    });
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

namespace {

// The ready file Has_Ready_File found last in a folder there as written, for a mask.
struct TReady_Memo {
    QByteArray path;     // folder + name, encoded
    timespec mtime{};
    TDateTime modified;  // the file's time as the listing compared it
};

thread_local QHash<QString, TReady_Memo> Ready_Memos;

QString Memo_Key(const QString& folder, const QString& mask)
{
    return mask + QChar(0) + folder;
}

// Whether the remembered file is still that ready file: the same regular file time (a file
// written again is listed afresh).
bool Memo_Still_Ready(const TReady_Memo& memo)
{
    struct stat st {};
    if (::stat(memo.path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (st.st_mtim.tv_sec != memo.mtime.tv_sec || st.st_mtim.tv_nsec != memo.mtime.tv_nsec) return false;
    return memo.modified < Now() - Ready_Age_Days;
}

}  // namespace

bool Has_Ready_File(const QString& folder, const QString& mask)
{
    // While the file found last is there and ready, one stat of it is the answer. Regular
    // files only: with an empty mask the folder is listed each time.
    const QString key = Memo_Key(folder, mask);
    if (!mask.isEmpty()) {
        const auto memo = Ready_Memos.constFind(key);
        if (memo != Ready_Memos.cend()) {
            if (Memo_Still_Ready(*memo)) return true;
            Ready_Memos.erase(memo);
        }
    }
    // A folder there as written is its own resolution: listed empty and unchanged since
    // (Look_At_Folder), it still holds nothing. Another spelling is resolved and listed.
    const QString native = Native_Path(folder);
    const QString look_key = QStringLiteral("\x1b ready file ") + key;
    const TFolder_Look look = Look_At_Folder(native, look_key);
    if (look == TFolder_Look::Still_Empty) return false;
    bool any = false;
    const auto first = [&](const QFileInfo& fi, TDateTime modified) {
        any = true;
        if (mask.isEmpty()) return false;
        struct stat st {};
        const QByteArray path = QFile::encodeName(fi.filePath());
        if (::stat(path.constData(), &st) == 0) Ready_Memos.insert(key, {path, st.st_mtim, modified});
        return false;
    };
    if (look == TFolder_Look::Missing || native.contains(QLatin1String("//"))) {
        For_Ready_Names(folder, mask, [&any](const QFileInfo&, TDateTime) {
            any = true;
            return false;
        });
        return any;
    }
    int entries = 0;
    Walk_Ready_Names(native, mask, first, &entries);
    Note_Folder_Listed(native, entries == 0, look_key);
    return any;
}

bool File_Can_Open(const QString& file_name)
{
    const QString path = Resolve_Path(file_name);
    // Regular files only: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    f.close();
    return true;
}
