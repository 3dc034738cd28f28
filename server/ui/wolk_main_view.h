#pragma once

#include "server/host/wolk_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>

// The desktop face of the main window object: its log lists.
class TFrm_Wolk_Main_View : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrm_Wolk_Main_View(TFrm_Wolk_Main& main, QWidget* parent = nullptr);

    QListWidget* lbx_system_log = nullptr;
    QListWidget* lbx_console = nullptr;
    QListWidget* lbx_console_detailed = nullptr;
    QListWidget* lbx_files_to_import = nullptr;
    QListWidget* lbx_broadcast = nullptr;
    QLabel* txt_comm_dir = nullptr;
    QLabel* lbl_file_name = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Status_Panels[4] = {nullptr, nullptr, nullptr, nullptr};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Bind(TLog_List& list, QListWidget* widget);
    void Refresh_Texts();
    TFrm_Wolk_Main& main_;
    bool shown_once_ = false;
};
