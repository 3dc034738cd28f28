/*
 * Turns a key pressed in a window into a click on one of its buttons, and lets the operator choose
 * that key in a dialog. A key is looked up as a binding of the window, and the binding's control
 * name is then searched for among the window's controls. The designer dialog only collects a
 * choice; Design_Shortcut reads it after the dialog closes and hands it on for storing. The holder
 * window publishes its handlers through shared events and a hook, so they must be filled and
 * emptied together with its own life.
 */
#include "reports/ui/frm_shortcuts.h"

#include "foundation/forms/form_handlers.h"
#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/shortcut_file.h"
#include "foundation/text/translation.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/shortcut_design_hook.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "reports/shortcuts/shortcut_bindings.h"
#include "reports/shortcuts/window_location.h"
#include "reports/ui/zuprint.h"
#include "reports/ui/zuqbf.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A disabled button still counts as found: the true result ends the search, so a later control of
// the same name is not clicked in its place.
bool Click_If_Enabled(QAbstractButton* button)
{
    if (button->isEnabled()) button->click();
    return true;
}

// The controls a control's search goes through, in child order; none for the kinds that are
// not searched.
QList<QWidget*> Searched_Controls(QWidget* control)
{
    QList<QWidget*> controls;
    if (auto* pages = qobject_cast<TPageControl*>(control)) {
        // Without an active page no sheet is searched; with one, all sheets are, so a button on a
        // page that is not in front can match too.
        if (!pages->Active_Page()) return controls;
        for (int i = 0; i < pages->Page_Count(); ++i) controls << pages->Pages(i);
        return controls;
    }
    QWidget* holder = control;
    // A scroll box is searched through its content widget. Any control that is neither a window
    // nor one of the listed containers leaves with an empty list, which ends the recursion.
    if (auto* box = qobject_cast<TScrollBox*>(control)) holder = box->Content();
    else if (!control->isWindow() && !qobject_cast<TPanel*>(control) && !qobject_cast<QGroupBox*>(control) &&
             !qobject_cast<TTabSheet*>(control))
        return controls;
    for (QObject* o : holder->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Timers, layouts and other plain objects fail the cast. A child dialog is a window of its
        // own and is left out, so a key does not click into it.
        if (w && !w->isWindow()) controls << w;
    }
    return controls;
}

TWindow_Show_State Show_State_Of(const QWidget* window)
{
    const Qt::WindowStates state = window->windowState();
    // Minimized is tested first because Qt can report a minimized window as maximized too. Full
    // screen counts as maximized.
    if (state & Qt::WindowMinimized) return TWindow_Show_State::Minimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return TWindow_Show_State::Maximized;
    return TWindow_Show_State::Normal;
}

// The designer as the buttons' clicks run it: a file that cannot be written is reported.
void Design_Reported(TFrm_Shortcuts& form, QWidget* button, const QString& global_name)
{
    // The hook and the picture button click both come through here, so a failed write ends as a
    // message and the caller carries on.
    try {
        form.Design_Shortcut(button, global_name);
    } catch (const std::exception& e) {
        Show_Or_Log_Msg(Exception_Text(e));
    }
}

std::unique_ptr<TFrm_Shortcuts>& Shortcut_Form()
{
    static std::unique_ptr<TFrm_Shortcuts> form;
    return form;
}

}  // namespace

bool Click_Shortcut_Control(const QString& control_name, QWidget* control)
{
    if (!control) return false;
    // Each of the three button kinds returns its own verdict, so a button that does not match is
    // not searched for children.
    if (auto* button = qobject_cast<TZU_PIC_BTN*>(control)) {
        const bool match = button->BTN_STANDART ? button->Btn_Kind == control_name
                                                : Shortcut_Name_Matches(button->objectName(), control_name);
        return match && Click_If_Enabled(button);
    }
    if (auto* print = qobject_cast<Tzuprint*>(control)) return control_name == u"ZUPRINT"_s && Click_If_Enabled(print);
    if (auto* qbf = qobject_cast<TZUQBF*>(control)) return control_name == u"ZUQBF"_s && Click_If_Enabled(qbf);
    // A child's whole subtree is tried before its next sibling, and the first true unwinds every
    // level, so one key gives at most one click. Leaving at once also matters because a click may
    // delete controls of this list.
    for (QWidget* child : Searched_Controls(control))
        if (Click_Shortcut_Control(control_name, child)) return true;
    return false;
}

QString Get_Parent_Form_Name(const QWidget* control)
{
    return control ? control->window()->objectName() : QString();
}

// The designer

Tfrm_design_Shortcut::Tfrm_design_Shortcut(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"frm_design_Shortcut"_s);
    setWindowTitle(u"Design Shortcut"_s);
    resize(420, 250);

    btn_to_connect = new QPushButton(this);
    btn_to_connect->setObjectName(u"btn_to_connect"_s);
    btn_to_connect->setGeometry(16, 16, 120, 30);
    btn_to_connect->setFocusPolicy(Qt::NoFocus);
    Lb_description = new TLabel(this);
    Lb_description->setObjectName(u"Lb_description"_s);
    Lb_description->move(150, 16);
    lbl_pic_desc = new TLabel(this);
    lbl_pic_desc->setObjectName(u"lbl_pic_desc"_s);
    lbl_pic_desc->move(150, 36);
    Lb_Instructions = new TLabel(this);
    Lb_Instructions->setObjectName(u"Lb_Instructions"_s);
    Lb_Instructions->move(16, 70);
    Lb_shortcut = new TLabel(this);
    Lb_shortcut->setObjectName(u"Lb_shortcut"_s);
    Lb_shortcut->move(16, 100);
    QFont big = Lb_shortcut->font();
    big.setPointSize(14);
    big.setBold(true);
    Lb_shortcut->setFont(big);

    const auto add_button = [this](const QString& name, const QString& caption, int left) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        button->setGeometry(left, 160, 110, 30);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    Bt_No_Shortcut = add_button(u"Bt_No_Shortcut"_s, u"No Shortcut"_s, 16);
    Bt_Cancel = add_button(u"Bt_Cancel"_s, u"Cancel"_s, 154);
    Bt_Ok = add_button(u"Bt_Ok"_s, u"Ok"_s, 292);
    // This changes only the pending choice; a key typed afterwards sets Has_Shortcut again.
    connect(Bt_No_Shortcut, &QPushButton::clicked, this, [this] {
        Has_Shortcut = false;
        Lb_shortcut->Set_Caption(Translate(u"No Shortcut"_s));
    });
    // Design_Shortcut ignores the result of exec() and reads save_short_cut instead. As showEvent
    // resets the flag, closing by the title bar counts as not confirmed.
    connect(Bt_Ok, &QPushButton::clicked, this, [this] {
        save_short_cut = true;
        accept();
    });
    connect(Bt_Cancel, &QPushButton::clicked, this, [this] {
        save_short_cut = false;
        reject();
    });

    StatusBar1 = New_Base_Status_Bar(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Guarded([this] { Show_Clock(); }); });

    Setup_Form_Safe(this);
    // Every key of the dialog comes here before its controls (and any shortcut) see it.
    qApp->installEventFilter(this);
}

Tfrm_design_Shortcut::~Tfrm_design_Shortcut()
{
    qApp->removeEventFilter(this);
}

void Tfrm_design_Shortcut::Fill(const QWidget* button, const QString& window_name, const QString& control_name,
                                const QString& current)
{
    Lb_description->Set_Caption(window_name + u"->"_s + control_name);
    const auto* picture = qobject_cast<const TZU_PIC_BTN*>(button);
    lbl_pic_desc->Set_Caption(picture ? u"Pic:"_s + picture->Btn_Kind : QString());
    const auto* b = qobject_cast<const QAbstractButton*>(button);
    btn_to_connect->setText(b ? b->text() : QString());
    // showEvent copies Old_Shortcut to the label, so Fill must come before the dialog is shown. Ok
    // without typing then hands back the same text and state.
    Old_Shortcut = current;
    Has_Shortcut = !current.isEmpty();
}

void Tfrm_design_Shortcut::Key_Pressed(int key, Qt::KeyboardModifiers modifiers)
{
    // For Ctrl+F5 the Ctrl press arrives first on its own; dropping it leaves the label as it was
    // until F5 comes with its modifiers.
    if (Is_Modifier_Key(key)) return;
    // The label is also the store of the choice: Design_Shortcut reads its text back as New_Text.
    Lb_shortcut->Set_Caption(Shortcut_Text(key, modifiers));
    Has_Shortcut = true;
}

void Tfrm_design_Shortcut::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, as on restoring a minimized dialog;
    // starting over then would lose a key already typed.
    if (event->spontaneous()) return;
    Lb_Instructions->Set_Caption(Translate(u"Please Type A Shortcut"_s));
    Lb_shortcut->Set_Caption(Old_Shortcut);
    save_short_cut = false;
    Show_Clock();
    Timer1->start();
}

void Tfrm_design_Shortcut::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Show_Clock();
}

bool Tfrm_design_Shortcut::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The filter sits on the application and sees the events of all objects. Keys sent to a
    // non-widget, such as the native window object, must pass, or the widget behind it would not
    // get them.
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType()) return false;
    if (static_cast<QWidget*>(watched)->window() != this || !isVisible()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the override keeps the key from any shortcut: it comes again as a key press.
    key->accept();
    // Only the press is recorded, as the override before it carries the same key. Returning true
    // for both keeps Esc and Enter from closing the dialog, so they can be chosen as shortcuts.
    if (type == QEvent::KeyPress) Run_Guarded([&] { Key_Pressed(key->key(), key->modifiers()); });
    return true;
}

void Tfrm_design_Shortcut::Show_Clock()
{
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
}

// The holder window

TFrm_Shortcuts::TFrm_Shortcuts(QWidget* parent) : Tform1(parent)
{
    setObjectName(u"Frm_Shortcuts"_s);
    setWindowTitle(u"Shortcuts"_s);
    Label1 = new TLabel(u"Shortcuts"_s, Panel1);
    Label1->setObjectName(u"Label1"_s);
    Label1->move(16, 16);

    // The handlers sit in shared events, so they hold a guarded pointer: once the window is gone
    // it reads null and a late call does nothing.
    const QPointer<TFrm_Shortcuts> self(this);
    Ev_ShrctFormKeyDown.Set(this, [self](QObject* sender, const QVariantList& args) {
        if (self)
            self->ShrctFormKeyDown(qobject_cast<QWidget*>(sender), args.value(0).toInt(),
                                   Qt::KeyboardModifiers(args.value(1).toInt()));
    });
    Ev_Design_Shtct_Click.Set(this, [self](QObject* sender, const QVariantList&) {
        if (self) self->Design_Shtct_Click(sender);
    });
    Ev_Fix_loc_on_status_bar_Click.Set(this, [self](QObject* sender, const QVariantList&) {
        if (self) self->Fix_loc_on_status_bar_Click(sender);
    });
    Set_Design_Shortcut_Hook([self](QWidget* button, const QString& global_name) {
        if (self) Design_Reported(*self, button, global_name);
    });
}

TFrm_Shortcuts::~TFrm_Shortcuts()
{
    // An event is emptied only if this window filled it, so a handler set since by another owner
    // stays.
    for (TEv_Event* ev : {&Ev_ShrctFormKeyDown, &Ev_Design_Shtct_Click, &Ev_Fix_loc_on_status_bar_Click})
        if (ev->Object == this) ev->Clear();
    Set_Design_Shortcut_Hook(nullptr);
}

void TFrm_Shortcuts::ShrctFormKeyDown(QWidget* window, int key, Qt::KeyboardModifiers modifiers)
{
    if (!window) return;
    const QString name = window->objectName();
    const TZu_SHORTCUT_OBJ* binding = Shortcut_Key_Binding(
        {.Window_Name = name, .Key = key, .Modifiers = modifiers, .Active = QApplication::activeWindow() == window});
    if (!binding) return;
    // The action may change the list: the name is taken first.
    const QString control_name = binding->Ctrl_Event_Name;
    // This must be a named variable: a temporary would end before the click, and the window would
    // no longer be marked while the action runs.
    const TShortcut_Busy_Mark busy(name);
    Click_Shortcut_Control(control_name, window);
}

void TFrm_Shortcuts::Design_Shortcut(QWidget* button, const QString& global_name)
{
    if (!button) return;
    // Made first: a dialog's setup may still load the shortcut file.
    Tfrm_design_Shortcut dialog;
    // An empty global_name ties the binding to the button's window and object name; a filled one
    // ties it to Global_Keys_Form and that name.
    const bool global = !global_name.isEmpty();
    const QString window_name = global ? Global_Keys_Form : Get_Parent_Form_Name(button);
    const QString control_name = Shortcut_Control_Name(global ? global_name : button->objectName());
    const QString current = Find_Shortcut(window_name, control_name);
    dialog.Fill(button, window_name, control_name, current);
    dialog.exec();
    // This is called after Cancel too, with Confirmed false. The dialog is closed but still alive
    // here, so its fields can be read.
    Apply_Shortcut_Choice({.Window_Name = window_name,
                           .Control_Name = control_name,
                           .Old_Shortcut = current,
                           .New_Text = dialog.Lb_shortcut->text(),
                           .Has_Shortcut = dialog.Has_Shortcut,
                           .Confirmed = dialog.save_short_cut});
}

void TFrm_Shortcuts::Design_Shtct_Click(QObject* sender)
{
    auto* button = qobject_cast<QWidget*>(sender);
    if (!button) return;
    auto* picture = qobject_cast<TZU_PIC_BTN*>(button);
    // A standard button with an empty kind falls back to a binding of its own window, since an
    // empty name means not global.
    const QString global_name =
        picture && picture->BTN_STANDART && !picture->Btn_Kind.isEmpty() ? picture->Btn_Kind : QString();
    // The designer runs its own event loop, in which the button may be deleted; alive then reads
    // null and guards picture, which is the same object.
    const QPointer<QWidget> alive(button);
    Design_Reported(*this, button, global_name);
    if (alive && picture && picture->OnDblClick) {
        // The call runs on a copy because the click may replace OnDblClick or delete the button,
        // destroying the function while it runs.
        const TNotify_Event own_click = picture->OnDblClick;
        own_click(picture);
    }
}

void TFrm_Shortcuts::Fix_loc_on_status_bar_Click(QObject* sender)
{
    auto* bar = qobject_cast<QWidget*>(sender);
    if (!bar) return;
    // The window may close while the question is open, so it is followed by a guarded pointer and
    // the bar is not touched again.
    const QPointer<QWidget> window(bar->window());
    const TUi_Answer answer = Current_Ui_Port().Confirm(u"Save New Location?"_s, TUi_Buttons::Yes_No_Cancel);
    if (!window) return;
    // No and Cancel are passed on as well. For a top-level window x() and y() include the frame
    // but width() and height() do not, which matches move() and resize(), not setGeometry().
    Save_Window_Location(window->objectName(), answer, Show_State_Of(window),
                         {.Top = window->y(), .Height = window->height(), .Left = window->x(), .Width = window->width()});
}

void Install_Shortcut_Form()
{
    Set_Shortcut_Form_Factory([]() -> QObject* {
        // The flag keeps the routine registered once, even if the factory runs again after a free.
        static bool freed_at_end = false;
        if (!freed_at_end) {
            // Widgets go before the application does.
            qAddPostRoutine(Free_Shortcut_Form);
            freed_at_end = true;
        }
        Shortcut_Form() = std::make_unique<TFrm_Shortcuts>();
        return Shortcut_Form().get();
    });
}

void Free_Shortcut_Form()
{
    // Resetting an empty holder does nothing, so an early free and the one at the application's
    // end can both happen.
    Shortcut_Form().reset();
}
