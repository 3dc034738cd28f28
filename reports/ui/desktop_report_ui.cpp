#include "reports/ui/desktop_report_ui.h"

#include "reports/output/report_outputs.h"
#include "reports/ui/report_setup_dialog.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

bool TDesktop_Report_Ui::Setup_Dialog(TReport_Setup& setup)
{
    TRPSetupForm form(setup, QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted) return false;
    form.Presenter().Fill(setup);
    return true;
}

void TDesktop_Report_Ui::Preview(const TReport_Pages& pages, const QString& report_name)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    // Qt keeps page sizes upright; a wide page is the upright size turned.
    const QSizeF size = pages.Format.Size;
    const bool wide = size.width() > size.height();
    printer.setPageSize(QPageSize(wide ? size.transposed() : size, QPageSize::Millimeter));
    printer.setPageOrientation(wide ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(report_name);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("Report_Preview"));
    dialog.setWindowTitle(report_name);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&pages](QPrinter* device) {
        QPainter painter(device);
        for (int i = 0; i < static_cast<int>(pages.Pages.size()); ++i) {
            if (i > 0) device->newPage();
            Paint_Report_Page(painter, pages, i, device->resolution());
        }
    });
    dialog.exec();
}

void Install_Report_Ui()
{
    Set_Report_Ui(std::make_unique<TDesktop_Report_Ui>());
}
