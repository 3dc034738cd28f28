/*
 * Shows a report's print setup and its preview as modal windows over the active window, and
 * installs that desktop implementation together with the manager, range and shortcut windows.
 */
#include "reports/ui/desktop_report_ui.h"

#include "foundation/log/operator_messages.h"
#include "reports/output/page_painter.h"
#include "reports/ui/frm_define_range.h"
#include "reports/ui/frm_shortcuts.h"
#include "reports/ui/rep_manage_window.h"
#include "reports/ui/report_setup_dialog.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>

bool TDesktop_Report_Ui::Setup_Dialog(TReport_Setup& setup)
{
    TRPSetupForm form(setup, QApplication::activeWindow());
    // Cancel returns before Fill runs, so a caller must take false as no answer given.
    if (form.exec() != QDialog::Accepted) return false;
    form.Presenter().Fill(setup);
    return true;
}

void TDesktop_Report_Ui::Preview(const TReport_Pages& pages, const QString& report_name)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(Report_Page_Layout(pages.Format, QPageSize::FuzzyMatch));
    printer.setDocName(report_name);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("Report_Preview"));
    dialog.setWindowTitle(report_name);
    // The handler holds pages by reference and can run again whenever the preview needs
    // repainting. That works because exec() below blocks until the dialog closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&pages](QPrinter* device) {
        QString error;
        if (!Paint_Report_Pages(*device, pages, 1, error)) Show_Or_Log_Msg(error);
    });
    dialog.exec();
}

void Install_Report_Ui()
{
    Set_Report_Ui(std::make_unique<TDesktop_Report_Ui>());
    Install_Rep_Manage_Window();
    Install_Range_Windows();
    Install_Shortcut_Form();
}
