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

#include <algorithm>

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

// Walks the folder's ready names (unsorted) until the visitor says stop.
template <typename Fn>
void For_Ready_Names(const QString& folder, const QString& mask, Fn&& visit)
{
    const QString path = Resolve_Path(folder);
    const QString dir = path.isEmpty() ? QStringLiteral(".") : path;
    if (!QFileInfo(dir).isDir()) return;
    // Windows has no hidden dot files, so they are ordinary names here; only a file still
    // being written is not taken.
    const QDir::Filters filters = mask.isEmpty()
        ? QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot
        : QDir::Files | QDir::Hidden;
    const bool every_name = mask.isEmpty() || mask == QLatin1String("*.*");
    const TDateTime ready_before = Now() - Ready_Age_Days;
    QDirIterator it(dir, filters);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.size() <= 4 || Is_Partial_File_Name(name)) continue;
        if (!every_name && !Mask_Matches(mask, name)) continue;
        if (From_QDateTime(it.fileInfo().lastModified()) >= ready_before) continue;
        if (!visit(name)) return;
    }
}

}  // namespace

QStringList Find_Ready_Files(const QString& folder, const QString& mask)
{
    QStringList names;
    For_Ready_Names(folder, mask, [&names](const QString& name) {
        names << name;
        return true;
    });
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool Has_Ready_File(const QString& folder, const QString& mask)
{
    bool any = false;
    For_Ready_Names(folder, mask, [&any](const QString&) {
        any = true;
        return false;
    });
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
