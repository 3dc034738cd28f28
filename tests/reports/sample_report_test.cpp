/*
 * Lays out the repository's demo customer report and checks the items placed on its single page.
 * The report folder comes from the demo INI, the project file from that folder, and the rows from
 * an open query attached under the connection name the project uses. The layout result is then
 * searched for texts, bar codes and the Hebrew title.
 */
#include "reports/engine/report_layout.h"
#include "reports/engine/report_project.h"
#include "reports/output/report_outputs.h"
#include "foundation/db/query.h"
#include "foundation/util/date_time.h"
#include "tests/support/db_env.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The report folder the demo INI names (General/Rep_Dir, relative to the repository folder).
QString Demo_Report_Dir()
{
    // An unreadable file or a missing key gives an empty string, which the test asserts against.
    // The first matching line wins in whatever section it stands; mid(8) skips the eight
    // characters of "rep_dir=", and trimming also removes a CR.
    QFile f(QStringLiteral(QV_SOURCE_DIR "/demo/QV_WOLK.INI"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.trimmed().toLower().startsWith("rep_dir="))
            return QStringLiteral(QV_SOURCE_DIR "/") + QString::fromUtf8(line.trimmed().mid(8)).trimmed() + u"/"_s;
    return {};
}

// The demo's sample report over the demo customers. QV_REPORT_PDF names a file for its PDF
// (scripts/screenshot.sh sample_report).
TEST(SampleReport, ListsTheDemoCustomersWithTheirBarCodesUnderTheHebrewTitle)
{
    TDb_Env env;
    env.Exec_Raw(Demo_Sql());
    const QString dir = Demo_Report_Dir();
    ASSERT_FALSE(dir.isEmpty());
    const TReport_Project project = Load_Report_Project(dir + u"Prj_T_1101.RAV"_s);
    const TReport_Def* report = project.Find_Report(u"zu_t_1101_1"_s);
    ASSERT_NE(report, nullptr);
    TDRXQVQuery customers;
    customers.SQL.SetText(u"select * from ZU_SUP_CUS order by SUPPLIER_CUSTOMER_CODE"_s);
    customers.Open();
    TReport_Data data;
    // The map holds only the query's address, so customers must outlive the layout.
    data.Connections.insert(u"RPQueryConnection1"_s, &customers);
    // A fixed date keeps the printed 05/03/2025 independent of the day of the run.
    data.Today = Encode_Date(2025, 3, 5);

    const TReport_Pages pages = Layout_Report(*report, data);
    ASSERT_EQ(pages.Pages.size(), 1u);
    QStringList texts;
    const TPage_Text* hebrew = nullptr;
    int bar_codes = 0;
    for (const TPage_Item& item : pages.Pages[0].Items) {
        if (const auto* text = std::get_if<TPage_Text>(&item)) {
            texts << text->Text;
            if (text->Text == u"רשימת לקוחות"_s) hebrew = text;
        } else if (const auto* code = std::get_if<TPage_Barcode>(&item)) {
            bar_codes += code->Symbol.Empty() ? 0 : 1;
        }
    }
    // contains compares whole items, so each text must be placed exactly as written.
    for (const QString& want : {u"Demo Builders"_s, u"Demo Paving"_s, u"Demo Precast"_s, u"Demo Cement Works"_s,
                                u"Demo Haulage"_s, u"50,000.00"_s, u"30 days"_s, u"5 customers"_s, u"05/03/2025"_s, u"Page 1 of 1"_s})
        EXPECT_TRUE(texts.contains(want)) << want.toStdString();
    ASSERT_NE(hebrew, nullptr);
    EXPECT_TRUE(hebrew->Rtl);
    EXPECT_EQ(hebrew->Align, TText_Align::Right);
    // Equality with the printable width puts the title flush against the right margin.
    EXPECT_DOUBLE_EQ(hebrew->Box.right(), pages.Format.Printable().width());
    EXPECT_EQ(bar_codes, 5);

    if (const QString pdf = qEnvironmentVariable("QV_REPORT_PDF"); !pdf.isEmpty()) Write_Report_Pdf(pages, pdf);
}

}  // namespace
