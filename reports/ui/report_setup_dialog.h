#pragma once

// The print-setup dialog of interactive report runs: report name, destination (preview,
// printer, file), printer and copies. The page range is hidden, the selection range and the
// output-file name are disabled (a file name is asked for on OK). With the PDF pseudo-printer
// preselected it confirms itself once shown.

#include "reports/rules/report_setup_dialog_rules.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QPushButton;

// The installed question, else a save dialog.
TReport_File_Question Report_File_Question();
// Installs a question (nullptr: the save dialog again); returns the one installed before.
TReport_File_Question Set_Report_File_Question(TReport_File_Question question);

class TRPSetupForm : public QDialog {
    Q_OBJECT

public:
    explicit TRPSetupForm(const TReport_Setup& setup, QWidget* parent = nullptr);

    TReport_Setup_Presenter& Presenter() { return presenter_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Ok_Clicked();

    TReport_Setup_Presenter presenter_;
    QButtonGroup* destinations_ = nullptr;
    QComboBox* printers_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool confirm_posted_ = false;
};
