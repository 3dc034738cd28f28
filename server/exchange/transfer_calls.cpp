#include "transfer_calls.h"

#include "foundation/log/log_files.h"
#include "foundation/params/tables_error.h"

namespace {

TExport_Xml_By_Def& Export_Fn()
{
    static TExport_Xml_By_Def fn;
    return fn;
}

}  // namespace

void Set_Export_Xml_By_Def(TExport_Xml_By_Def fn)
{
    Export_Fn() = std::move(fn);
}

bool Export_Xml_By_Def(int definition, const QStringList& params, const QString& folder, const QString& file_name)
{
    if (Export_Fn()) return Export_Fn()(definition, params, folder, file_name);
    Write_Log(QStringLiteral("EXPORT Xml : ") + file_name + QStringLiteral(" Tbl : ") + QString::number(definition),
              QStringLiteral("EXPORT_XML"));
    Tables_Error(QStringLiteral("Export_Xml_By_Def ") + QString::number(definition) + QStringLiteral(" FileName:") +
                 folder + file_name + QStringLiteral(" Error msg:the XML transfer is not installed"));
    return false;
}
