#pragma once

// The desktop's side of report runs: the print-setup dialog and the print preview.

#include "reports/runs/report_ui.h"

class TDesktop_Report_Ui : public TReport_Ui {
public:
    // TRPSetupForm, modal; on OK its answer fills the setup.
    bool Setup_Dialog(TReport_Setup& setup) override;
    // A print preview whose pages are painted from the laid-out pages.
    void Preview(const TReport_Pages& pages, const QString& report_name) override;
};

// Installs it as the process's report UI, with the report manager's window and print buttons,
// the range windows and the shortcuts' holder window.
void Install_Report_Ui();
