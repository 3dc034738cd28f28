/*
 * Renders laid-out pages as a PDF, either onto a caller's open device or into a named file. The
 * file variant draws through the device variant, and a false result reaches the file's Fail with
 * its reason before Commit is called.
 */
#include "reports/output/output_file.h"
#include "reports/output/page_painter.h"
#include "reports/output/report_outputs.h"

#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace {
// PDF is vector output: the resolution only sets the precision of positions.
constexpr int Pdf_Resolution = 1200;
}  // namespace

bool Draw_Report_Pdf(const TReport_Pages& pages, QIODevice& device, QString& error)
{
    QPdfWriter writer(&device);
    writer.setResolution(Pdf_Resolution);
    writer.setCreator(u"QV_WOLK"_s);
    // The page size is set before painting begins, because the first page already takes its size
    // from the layout.
    if (!writer.setPageLayout(Report_Page_Layout(pages.Format, QPageSize::ExactMatch))) {
        error = u"page size %1 x %2 mm refused"_s.arg(pages.Format.Size.width()).arg(pages.Format.Size.height());
        return false;
    }
    return Paint_Report_Pages(writer, pages, 1, error);
}

void Write_Report_Pdf(const TReport_Pages& pages, const QString& file_name)
{
    TReport_Output_File file(file_name);
    QString error;
    if (!Draw_Report_Pdf(pages, file.Device(), error)) file.Fail(error);
    file.Commit();
}
