#include "kept_files.h"

#include "foundation/util/date_time.h"
#include "foundation/util/native_path.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A name in the kept folder that holds no earlier file.
QString Free_Kept_Name(const QString& kept, const QString& name)
{
    if (!QFileInfo::exists(kept + name)) return name;
    const TDateTime now = Now();
    const QString stamp = Four_Digit_Year(now) + Two_Digit_Month(now) + Two_Digit_Day(now) + Two_Digit_Hour(now) +
                          Two_Digit_Minute(now) + Two_Digit_Second(now);
    QString candidate = Prefixed_File_Name(stamp + u'_', name);
    for (int n = 2; QFileInfo::exists(kept + candidate); ++n)
        candidate = Prefixed_File_Name(stamp + u'_' + QString::number(n) + u'_', name);
    return candidate;
}

}  // namespace

QString Prefixed_File_Name(const QString& prefix, const QString& name)
{
    // The longest name a file system takes, in bytes; a received name may be that long.
    constexpr qsizetype max_name_bytes = 255;
    QString tail = name;
    while (tail.size() > 1 && ((prefix + tail).toUtf8().size() > max_name_bytes || tail[0].isLowSurrogate()))
        tail.remove(0, 1);
    return prefix + tail;
}

QString Kept_Folder_Beside(const QString& folder)
{
    QString parent = folder;
    while (parent.endsWith('/') && parent.size() > 1) parent.chop(1);
    parent = Extract_File_Path(parent);
    const QString kept = Resolve_Path(parent + u"FAILED"_s);
    return kept.endsWith('/') ? kept : kept + u'/';
}

QString Keep_Failed_File(const QString& folder, const QString& name, const QString& kept)
{
    if (!Force_Directories(kept)) return QString();
    const QString source = folder + name;
    const QString target = kept + Free_Kept_Name(kept, name);
    if (QFile::rename(source, target)) return target;
    // Another file system: a copy, and the source goes only once the copy is whole.
    if (!QFile::copy(source, target)) return QString();
    if (QFile::remove(source)) return target;
    QFile::remove(target);
    return QString();
}
