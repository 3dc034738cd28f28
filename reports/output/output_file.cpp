/*
 * Gathers a report file in memory and puts it in place in a single step. The constructor settles
 * the path and makes the folder, callers write to Device(), and nothing reaches the target until
 * Commit. Failures go through Raise, so each error names the file.
 */
#include "reports/output/output_file.h"

#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"
#include "foundation/util/whole_file.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void Raise(const QString& path, const QString& reason)
{
    throw EDrxError(u"Report file not written: %1: %2"_s.arg(path, reason));
}

// Runs before the buffer opens, so a bad name or folder fails before any content is produced.
QString Prepared_Path(const QString& file_name)
{
    if (file_name.trimmed().isEmpty()) Raise(file_name, u"no file name"_s);
    const QString folder = Extract_File_Path(file_name);
    if (!folder.isEmpty() && !Force_Directories(folder))
        Raise(file_name, u"the folder cannot be created"_s);
    return Resolve_Path(file_name);
}

}  // namespace

TReport_Output_File::TReport_Output_File(const QString& file_name)
    : path_(Prepared_Path(file_name)), buffer_(&content_)
{
    buffer_.open(QIODevice::WriteOnly);
}

void TReport_Output_File::Commit()
{
    buffer_.close();
    QString error;
    if (Write_File_Whole(path_, content_, error)) return;
    // the whole-file error names the file already
    const QString named = u"cannot write "_s + path_ + u": "_s;
    Fail(error.startsWith(named) ? error.mid(named.size()) : error);
}

void TReport_Output_File::Fail(const QString& reason) const { Raise(path_, reason); }

void Write_Report_File(const QString& file_name, const QByteArray& content)
{
    TReport_Output_File file(file_name);
    // A short write must not reach Commit, which would store the truncated content.
    if (file.Device().write(content) != content.size()) file.Fail(file.Device().errorString());
    file.Commit();
}

QString Copy_File_Name(const QString& file_name, int copy)
{
    const qsizetype name_start = std::max(file_name.lastIndexOf(u'/'), file_name.lastIndexOf(u'\\')) + 1;
    qsizetype dot = file_name.lastIndexOf(u'.');
    // A dot in a folder or at the start of the name is no extension: "out.d/report" gives
    // "out.d/report-copy2".
    if (dot <= name_start) dot = file_name.size();
    return file_name.left(dot) + u"-copy"_s + QString::number(copy) + file_name.mid(dot);
}
