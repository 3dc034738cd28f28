#include "wolk_main_view.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScreen>
#include <QStatusBar>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

TFrm_Wolk_Main_View::TFrm_Wolk_Main_View(TFrm_Wolk_Main& main, QWidget* parent)
    : QMainWindow(parent), main_(main)
{
    setObjectName(QStringLiteral("Frm_Wolk_Main"));
    setWindowTitle(main.Caption);
    resize(main.Width, main.Height);
    QFont f(QStringLiteral("Tahoma"));
    setFont(f);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    txt_comm_dir = new QLabel(central);
    txt_comm_dir->setObjectName(QStringLiteral("txt_comm_dir"));
    layout->addWidget(txt_comm_dir);
    Edit1 = new QLineEdit(central);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    layout->addWidget(Edit1);
    auto* splitter = new QSplitter(Qt::Vertical, central);
    lbx_system_log = new QListWidget(splitter);
    lbx_system_log->setObjectName(QStringLiteral("lbx_system_log"));
    lbx_console = new QListWidget(splitter);
    lbx_console->setObjectName(QStringLiteral("lbx_console"));
    lbx_console_detailed = new QListWidget(splitter);
    lbx_console_detailed->setObjectName(QStringLiteral("lbx_console_detailed"));
    auto* files = new QWidget(splitter);
    auto* files_layout = new QHBoxLayout(files);
    files_layout->setContentsMargins(0, 0, 0, 0);
    auto* import_box = new QVBoxLayout();
    lbl_file_name = new QLabel(files);
    lbl_file_name->setObjectName(QStringLiteral("lbl_file_name"));
    import_box->addWidget(lbl_file_name);
    lbx_files_to_import = new QListWidget(files);
    lbx_files_to_import->setObjectName(QStringLiteral("lbx_files_to_import"));
    import_box->addWidget(lbx_files_to_import);
    files_layout->addLayout(import_box);
    lbx_broadcast = new QListWidget(files);
    lbx_broadcast->setObjectName(QStringLiteral("lbx_broadcast"));
    files_layout->addWidget(lbx_broadcast);
    layout->addWidget(splitter);
    setCentralWidget(central);

    auto* status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 4; ++i) {
        Status_Panels[i] = new QLabel(status);
        Status_Panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        status->addWidget(Status_Panels[i], i == 0 ? 2 : 1);
    }
    connect(&main, &TFrm_Wolk_Main::View_Changed, this, &TFrm_Wolk_Main_View::Refresh_Texts);
    Refresh_Texts();

    Bind(main.lbx_system_log, lbx_system_log);
    Bind(main.lbx_console, lbx_console);
    Bind(main.lbx_console_detailed, lbx_console_detailed);
    Bind(main.lbx_files_to_import, lbx_files_to_import);
    Bind(main.lbx_broadcast, lbx_broadcast);
}

void TFrm_Wolk_Main_View::Refresh_Texts()
{
    txt_comm_dir->setText(main_.txt_comm_dir);
    lbl_file_name->setText(main_.lbl_file_name);
    Edit1->setText(main_.Edit1);
    for (int i = 0; i < 4; ++i) Status_Panels[i]->setText(main_.Status_Panels[i]);
}

void TFrm_Wolk_Main_View::Bind(TLog_List& list, QListWidget* widget)
{
    auto refresh = [&list, widget] {
        const QStringList& items = list.Items();
        // Lines are only appended at the end and removed from the front.
        while (widget->count() > items.size()) delete widget->takeItem(0);
        int common = widget->count();
        for (int i = 0; i < common; ++i) {
            if (widget->item(i)->text() != items[i]) {
                widget->clear();
                common = 0;
                break;
            }
        }
        for (int i = common; i < items.size(); ++i) widget->addItem(items[i]);
        if (list.ItemIndex() >= 0 && list.ItemIndex() < widget->count())
            widget->setCurrentRow(list.ItemIndex());
    };
    connect(&list, &TLog_List::Changed, widget, refresh);
    refresh();
}

void TFrm_Wolk_Main_View::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    main_.FormShow();
    // At the top left; not taller than the screen.
    move(main_.Left, main_.Top);
    if (const QScreen* screen = this->screen()) {
        const int screen_height = screen->availableGeometry().height();
        if (main_.Top + height() > screen_height) resize(width(), screen_height - main_.Top - 20);
    }
}

void TFrm_Wolk_Main_View::closeEvent(QCloseEvent* event)
{
    main_.FormClose();
    QMainWindow::closeEvent(event);
}
