#include "transfer_calls.h"

#include "transfer/xml/xml_export.h"

#include "foundation/log/log_files.h"

#include <QVariantList>

namespace {

TExport_Xml_By_Def& Export_Fn()
{
    static TExport_Xml_By_Def fn;
    return fn;
}

TDo_Import& Import_Fn()
{
    static TDo_Import fn;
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
    QVariantList values;
    for (const QString& p : params) values << p;
    return Export_Xml_By_Def(definition, QVariant(values), folder, file_name);
}

void Set_Do_Import(TDo_Import fn)
{
    Import_Fn() = std::move(fn);
}

void Do_Import(TFrm_Wolk_Main& wolk)
{
    if (Import_Fn()) {
        Import_Fn()(wolk);
        return;
    }
    Write_Log(QStringLiteral("Do_Import: the import of received files is not installed"));
}
