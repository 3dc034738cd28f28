#include "reports/output/output_file.h"

#include "foundation/util/drx_error.h"
#include "foundation/util/native_path.h"

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void Raise(const QString& path, const QString& reason)
{
    throw EDrxError(u"Report file not written: %1: %2"_s.arg(path, reason));
}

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
    : path_(Prepared_Path(file_name)), file_(path_)
{
    if (!file_.open(QIODevice::WriteOnly)) Fail(file_.errorString());
}

void TReport_Output_File::Commit()
{
    // commit() does not see a failed write of what is still buffered
    if (!file_.flush() || !file_.commit()) Fail(file_.errorString());
}

void TReport_Output_File::Fail(const QString& reason) const { Raise(path_, reason); }

void Write_Report_File(const QString& file_name, const QByteArray& content)
{
    TReport_Output_File file(file_name);
    if (file.Device().write(content) != content.size()) file.Fail(file.Device().errorString());
    file.Commit();
}
