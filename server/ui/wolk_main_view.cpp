#include "wolk_main_view.h"

#include <QCloseEvent>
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
    auto* splitter = new QSplitter(Qt::Vertical, central);
    lbx_system_log = new QListWidget(splitter);
    lbx_system_log->setObjectName(QStringLiteral("lbx_system_log"));
    lbx_console = new QListWidget(splitter);
    lbx_console->setObjectName(QStringLiteral("lbx_console"));
    lbx_console_detailed = new QListWidget(splitter);
    lbx_console_detailed->setObjectName(QStringLiteral("lbx_console_detailed"));
    layout->addWidget(splitter);
    setCentralWidget(central);

    Bind(main.lbx_system_log, lbx_system_log);
    Bind(main.lbx_console, lbx_console);
    Bind(main.lbx_console_detailed, lbx_console_detailed);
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
}

void TFrm_Wolk_Main_View::closeEvent(QCloseEvent* event)
{
    main_.FormClose();
    QMainWindow::closeEvent(event);
}
