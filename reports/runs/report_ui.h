#pragma once

// What a report run asks of the desktop: the print-setup dialog and the preview. The desktop
// installs it (qv_reports_ui); in the service process (Run_As_Service) or with none installed a
// run never asks and prints at once on the printer the dialog would preselect.

#include "reports/engine/report_pages.h"

#include <QString>

#include <memory>

enum class TReport_Destination { Preview, Printer, File };

struct TReport_Setup {
    // Filled by the run.
    QString Report_Name;
    const TReport_Pages* Pages = nullptr;  // for the preview
    int Copies = 1;
    // The dialog's answer.
    TReport_Destination Destination = TReport_Destination::Printer;
    QString Printer;             // the printer chosen (may be Pdf_Printer_Name)
    QString File_Name;           // File, and Printer on the PDF pseudo-printer
};

class TReport_Ui {
public:
    virtual ~TReport_Ui() = default;
    // The setup dialog; false: Cancel (nothing is printed).
    virtual bool Setup_Dialog(TReport_Setup& setup) = 0;
    virtual void Preview(const TReport_Pages& pages, const QString& report_name) = 0;
};

// The installed one, or nullptr in the service process or when none is installed.
TReport_Ui* Report_Ui();
// Installs the desktop's (nullptr: none); returns the one installed before.
std::unique_ptr<TReport_Ui> Set_Report_Ui(std::unique_ptr<TReport_Ui> ui);
