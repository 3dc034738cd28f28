#pragma once

#include "server/host/wolk_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>

#include <functional>

// A flat tool button that also reports double clicks.
class TSpeed_Button : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
signals:
    void Double_Clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The desktop face of the main window object: its log lists and manual controls.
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

    QPushButton* btn_optimization_process = nullptr;
    TSpeed_Button* SpeedButton1 = nullptr;  // debug switch
    TSpeed_Button* SpeedButton2 = nullptr;  // "Perform Timers"
    TSpeed_Button* SpeedButton3 = nullptr;  // "Import/Export"
    TSpeed_Button* SpeedButton4 = nullptr;  // "Exit"
    QPushButton* btn_open_comm_dir = nullptr;
    QPushButton* btn_open_main_ini_file = nullptr;
    QPushButton* open_qv_log = nullptr;
    QPushButton* open_error_log = nullptr;
    QPushButton* open_export_log = nullptr;
    QPushButton* open_import_log = nullptr;
    QPushButton* open_send_file_log = nullptr;

    // The dialogs the controls open (tests replace them): a Yes/No question, a message box.
    std::function<bool(const QString&)> Confirm;
    std::function<void(const QString&)> Show_Message;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Bind(TLog_List& list, QListWidget* widget);
    void Refresh_Texts();
    QWidget* Create_Controls(QWidget* parent);
    TFrm_Wolk_Main& main_;
    bool shown_once_ = false;
};
