#include "transfer_calls.h"

#include "plant_import.h"

#include "transfer/ascii/ascii_import.h"
#include "transfer/xml/xml_export.h"

#include "pricing/price/supp_dock_cost.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/params/tables_error.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"

#include <QVariantList>

using namespace Qt::StringLiterals;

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

TCalc_Supp_Dock_Cost& Supp_Dock_Cost_Fn()
{
    static TCalc_Supp_Dock_Cost fn;
    return fn;
}

TImport_Received_Ascii& Import_Ascii_Fn()
{
    static TImport_Received_Ascii fn;
    return fn;
}

// A line that the costing found no price for keeps its stored amount: one of 0 is said, as
// an unpriced ticket is, so that it does not pass for a free delivery.
void Report_Unpriced_Supp_Dock(int docket_type, int branch, int docket_number)
{
    TDRXQVQuery q;
    q.SetDatabaseName(Main_Db_Name);
    q.SQL.SetText(u"select SPD_ACCOUNT, SPD_SITE, SPD_CONTRACT_NO, SPD_DATETIME, SPDL_LINE_NO, SPDL_ITEM_CODE "
                  "from ZU_SUPP_DOCK, ZU_SUPP_DOCK_LINES where SPDL_BRANCH = SPD_BRANCH_NO and "
                  "SPDL_DOCKET_NO = SPD_DOCKET_NO and SPD_PLANT > 0 and SPD_DOCKET_TYPE = :T and "
                  "SPD_BRANCH_NO = :B and SPD_DOCKET_NO = :N and SPDL_INV_BRANCH <= 0 and SPDL_COST = 0 and "
                  "SPDL_QNT <> 0 order by SPDL_LINE_NO"_s);
    q.ParamByName(u"T"_s).SetAsInteger(docket_type);
    q.ParamByName(u"B"_s).SetAsInteger(branch);
    q.ParamByName(u"N"_s).SetAsInteger(docket_number);
    q.Open();
    const QString docket = QString::number(docket_type) + u'/' + QString::number(branch) + u'/' +
                           QString::number(docket_number);
    for (q.First(); !q.Eof(); q.Next()) {
        const QString item = Trim_Both(Field_Text(q, u"SPDL_ITEM_CODE"_s));
        if (item.isEmpty()) continue;  // not costed
        const int contract = Field_Int(q, u"SPD_CONTRACT_NO"_s);
        const QString site = u"site "_s + QString::number(Field_Int(q, u"SPD_SITE"_s)) + u" of supplier "_s +
                             QString::number(Field_Int(q, u"SPD_ACCOUNT"_s));
        const QString why = contract == 0 ? u"no contract for "_s + site
                                          : u"no price for item "_s + item +
                                                u" under contract "_s + QString::number(contract) + u" on "_s +
                                                Date_To_Str(Field_Date(q, u"SPD_DATETIME"_s));
        Tables_Error(u"supplier docket "_s + docket + u" line "_s + QString::number(Field_Int(q, u"SPDL_LINE_NO"_s)) +
                     u" not priced: "_s + why);
    }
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
    Import_Received_Files(wolk);
}

void Set_Calc_Supp_Dock_Cost(TCalc_Supp_Dock_Cost fn)
{
    Supp_Dock_Cost_Fn() = std::move(fn);
}

void Cost_Received_Supp_Dock(int docket_type, int branch, int docket_number)
{
    if (Supp_Dock_Cost_Fn()) Supp_Dock_Cost_Fn()(docket_type, branch, docket_number);
    else Calc_Supp_Dock_Cost(docket_type, branch, docket_number);
    Report_Unpriced_Supp_Dock(docket_type, branch, docket_number);
}

void Set_Import_Received_Ascii(TImport_Received_Ascii fn)
{
    Import_Ascii_Fn() = std::move(fn);
}

bool Import_Received_Ascii(const QString& table_name, const QString& file_name, int branch, int definition,
                           const QString& params)
{
    if (Import_Ascii_Fn()) return Import_Ascii_Fn()(table_name, file_name, branch, definition, params);
    return Import_Received_Ascii_File(table_name, file_name, branch, definition, params);
}
