/*
 * Shows the state of the main object in a window and passes the operator's clicks back to it; the
 * view keeps no state of its own beyond whether it was shown. Data comes in by signals:
 * View_Changed refreshes captions, labels and button states, and each log list's Changed updates
 * its bound widget. Control goes out through guarded handlers that call the main object's methods.
 * The main object is held by reference and must outlive the view. The first show and each close
 * are forwarded to it as FormShow and FormClose.
 */
#include "wolk_main_view.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/app_info.h"
#include "foundation/widgets/form_builders.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString Optimization_Question = QStringLiteral(
    "Are you sure you want to continue? This includes blocking inactive clients and trucks! This process will "
    "take at least 15 minutes up to 30 minutes.");

}  // namespace

void TSpeed_Button::mouseDoubleClickEvent(QMouseEvent* event)
{
    QToolButton::mouseDoubleClickEvent(event);
    emit Double_Clicked();
}

TFrm_Wolk_Main_View::TFrm_Wolk_Main_View(TFrm_Wolk_Main& main, QWidget* parent)
    : QMainWindow(parent), main_(main)
{
    // No is the default button, so pressing Enter by habit does not confirm.
    Confirm = [this](const QString& text) {
        return QMessageBox::question(this, Application_Title(), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    Show_Message = [this](const QString& text) {
        QMessageBox::information(this, Application_Title(), text, QMessageBox::Ok);
    };

    setObjectName(QStringLiteral("Frm_Wolk_Main"));
    resize(main.Width, main.Height);
    QFont f(QStringLiteral("Tahoma"));
    setFont(f);

    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);
    auto* layout = new QVBoxLayout();
    outer->addLayout(layout, 1);
    txt_comm_dir = new QLabel(central);
    txt_comm_dir->setObjectName(QStringLiteral("txt_comm_dir"));
    layout->addWidget(txt_comm_dir);
    Edit1 = new QLineEdit(central);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    layout->addWidget(Edit1);
    auto* splitter = new QSplitter(Qt::Vertical, central);
    // A splitter takes its children in the order they are created, so the order of these
    // constructions is the order of the panes from top to bottom.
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
    outer->addWidget(Create_Controls(central));
    setCentralWidget(central);

    auto* status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar1"));
    // Four panels, as in the main object's Status_Panels that Refresh_Texts copies from. The
    // stretch is 2:1:1:1, so the first panel takes two of five parts.
    for (int i = 0; i < 4; ++i) {
        Status_Panels[i] = new QLabel(status);
        Status_Panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        status->addWidget(Status_Panels[i], i == 0 ? 2 : 1);
    }
    connect(&main, &TFrm_Wolk_Main::View_Changed, this, &TFrm_Wolk_Main_View::Refresh_Texts);
    connect(&main, &TFrm_Wolk_Main::Open_Failed, this, [this](const QString& message) {
        Run_Guarded([&] {
            if (Show_Message) Show_Message(message);
        });
    });
    // Only possible now: Refresh_Texts uses the labels and status panels without a null test, so
    // they must all have been created. It also fills in the state the main object had before the
    // signals were connected.
    Refresh_Texts();

    Bind(main.lbx_system_log, lbx_system_log);
    Bind(main.lbx_console, lbx_console);
    Bind(main.lbx_console_detailed, lbx_console_detailed);
    Bind(main.lbx_files_to_import, lbx_files_to_import);
    Bind(main.lbx_broadcast, lbx_broadcast);
}

QWidget* TFrm_Wolk_Main_View::Create_Controls(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    // Every handler runs guarded; an open button that fails tells so.
    const auto on_click = [this](QAbstractButton* b, auto handler) {
        // The handler is copied into the connection, since the parameter is gone long before the
        // first click. For the same reason handlers must not capture locals of Create_Controls by
        // reference.
        connect(b, &QAbstractButton::clicked, this, [handler] { Run_Guarded(handler); });
    };
    const auto open_button = [&](const char* name, const QString& caption, QString (TFrm_Wolk_Main::*open)()) {
        auto* b = Named(new QPushButton(caption, panel), QString::fromLatin1(name));
        on_click(b, [this, open] {
            // The method returns the text to show; an empty one means there is nothing to tell the
            // operator.
            const QString message = (main_.*open)();
            if (!message.isEmpty() && Show_Message) Show_Message(message);
        });
        column->addWidget(b);
        return b;
    };
    btn_open_comm_dir = open_button("btn_open_comm_dir", QStringLiteral("Open COMM Dir"),
                                    &TFrm_Wolk_Main::btn_open_comm_dirClick);
    btn_open_main_ini_file = open_button("btn_open_main_ini_file", QStringLiteral("Open Main INI"),
                                         &TFrm_Wolk_Main::btn_open_main_ini_fileClick);
    open_qv_log = open_button("open_qv_log", QStringLiteral("Open QV Log"), &TFrm_Wolk_Main::open_qv_logClick);
    open_error_log =
        open_button("open_error_log", QStringLiteral("Open Error Log"), &TFrm_Wolk_Main::open_error_logClick);
    open_export_log =
        open_button("open_export_log", QStringLiteral("Open Export Log"), &TFrm_Wolk_Main::open_export_logClick);
    open_import_log =
        open_button("open_import_log", QStringLiteral("Open Import Log"), &TFrm_Wolk_Main::open_import_logClick);
    open_send_file_log = open_button("open_send_file_log", QStringLiteral("Open Send File Log"),
                                     &TFrm_Wolk_Main::open_send_file_logClick);

    column->addSpacing(12);
    btn_optimization_process = Named(new QPushButton(QStringLiteral("Run Optimization Process"), panel),
                                     QStringLiteral("btn_optimization_process"));
    on_click(btn_optimization_process, [this] {
        // Without a Confirm function the process does not start either: a missing question counts
        // as No.
        if (!Confirm || !Confirm(Optimization_Question)) return;
        main_.btn_optimization_processClick();
    });
    column->addWidget(btn_optimization_process);
    column->addStretch(1);

    auto* speed = new QHBoxLayout();
    SpeedButton1 = Named(new TSpeed_Button(panel), QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(TFrm_Wolk_Main::Debug_Button_Caption());
    SpeedButton1->setMinimumWidth(24);
    // This button acts on a double click only, so a single stray click does not switch anything.
    // The other three speed buttons act on a single click, although two of the methods they call
    // are named DblClick.
    connect(SpeedButton1, &TSpeed_Button::Double_Clicked, this,
            [this] { Run_Guarded([this] { main_.Button3Click(); }); });
    SpeedButton2 = Named(new TSpeed_Button(panel), QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("Perform Timers"));
    on_click(SpeedButton2, [this] { main_.SpeedButton2DblClick(); });
    SpeedButton3 = Named(new TSpeed_Button(panel), QStringLiteral("SpeedButton3"));
    SpeedButton3->setText(QStringLiteral("Import/Export"));
    on_click(SpeedButton3, [this] { main_.SpeedButton3DblClick(); });
    SpeedButton4 = Named(new TSpeed_Button(panel), QStringLiteral("SpeedButton4"));
    SpeedButton4->setText(QStringLiteral("Exit"));
    on_click(SpeedButton4, [this] { main_.ZU_PIC_BTN1Click(); });
    for (TSpeed_Button* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) speed->addWidget(b);
    column->addLayout(speed);

    // close() goes through closeEvent, so a close asked for by the main object also reaches
    // FormClose.
    connect(&main_, &TFrm_Wolk_Main::Close_Requested, this, &QWidget::close);
    return panel;
}

// Copies everything afresh from the main object, so it can be called at any time after
// construction and as often as wanted.
void TFrm_Wolk_Main_View::Refresh_Texts()
{
    setWindowTitle(main_.Caption);
    // Another instance runs the jobs: nothing here may start them.
    QAbstractButton* const job_buttons[] = {btn_optimization_process, SpeedButton2, SpeedButton3};
    for (QAbstractButton* b : job_buttons)
        if (b) b->setEnabled(!main_.Jobs_Off);
    if (SpeedButton1) SpeedButton1->setText(TFrm_Wolk_Main::Debug_Button_Caption());
    txt_comm_dir->setText(main_.txt_comm_dir);
    lbl_file_name->setText(main_.lbl_file_name);
    Edit1->setText(main_.Edit1);
    for (int i = 0; i < 4; ++i) Status_Panels[i]->setText(main_.Status_Panels[i]);
}

void TFrm_Wolk_Main_View::Bind(TLog_List& list, QListWidget* widget)
{
    // Brings the widget level with the list while touching as few rows as possible. With a, b
    // shown and a, b, c in the list, only c is added. With a, b, c shown and b, c in the list, a
    // is taken off the front. With a, b, c shown and b, c, d in the list the counts are equal, the
    // first row differs, and the widget is refilled.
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
        // An index outside the rows, such as -1 for none, leaves the current row as it is.
        if (list.ItemIndex() >= 0 && list.ItemIndex() < widget->count())
            widget->setCurrentRow(list.ItemIndex());
    };
    // The widget is the context of the connection, so refresh is no longer called once either the
    // widget or the list is gone.
    connect(&list, &TLog_List::Changed, widget, refresh);
    refresh();
}

void TFrm_Wolk_Main_View::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets further show events, for example after being hidden and shown again; FormShow
    // and the placing belong to the first only. The flag is set before FormShow, so a show event
    // arriving during that call does not run it twice.
    if (shown_once_) return;
    shown_once_ = true;
    main_.FormShow();
    // At the top left; not taller than the screen.
    move(main_.Left, main_.Top);
    if (const QScreen* screen = this->screen()) {
        const int screen_height = screen->availableGeometry().height();
        // With Top 40, a height of 1050 and 1080 available, 1090 is too tall and the height
        // becomes 1080 - 40 - 20 = 1020. The 20 leaves room at the bottom.
        if (main_.Top + height() > screen_height) resize(width(), screen_height - main_.Top - 20);
    }
}

// Reached by the window's own close button as well as by close() calls. FormClose runs first,
// while the view and its widgets still exist.
void TFrm_Wolk_Main_View::closeEvent(QCloseEvent* event)
{
    main_.FormClose();
    QMainWindow::closeEvent(event);
}
