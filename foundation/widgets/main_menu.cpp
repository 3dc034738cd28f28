/*
 * Replaces a form's menu bar with large buttons and shows each item's entries in popups made of
 * further buttons. An activation hook waits for the form's first activation, lets the form handle
 * it, then modernizes the form and builds the bar as configured. A press on the bar releases the
 * open popups and opens a new one; entries with their own entries open sub-popups, the others go
 * to the form's Main_Do_Operation. The QAction objects of the hidden menu bar remain the source of
 * it all, and guarded pointers cover forms and popups that vanish during a command.
 */
#include "foundation/widgets/main_menu.h"

#include "foundation/config/ini_config.h"
#include "foundation/forms/menu_geometry.h"
#include "foundation/log/operator_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/modernize.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QScreen>
#include <QScopedValueRollback>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

const QString General = u"GENERAL"_s;
const QString Vertical_Key = u"MAIN_MENU_VERTICAL"_s;

bool Menu_Vertical()
{
    return Get_Ini_Bool(General, Vertical_Key, false, true);
}

// Both roles get the button colour because a scroll area's viewport paints with Base and plain
// widgets with Window.
void Set_Button_Face(QWidget* w)
{
    QPalette p = w->palette();
    const QColor face = p.color(QPalette::Button);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Base, face);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QString Operation_Failed_Text(const QString& caption)
{
    return u"Exeption on BtnClick_Operation: Can not access Main_Do_Operation abstract method not set. "
           u"Might also be Menu item ID do not exists \""_s
           + caption + u"\"."_s;
}

}  // namespace

// ---- TGlobalForm, TImageList, TMenu_Button

TGlobalForm::TGlobalForm(QWidget* parent) : QWidget(parent) {}

TImageList::TImageList(QObject* owner) : QObject(owner) {}

TMenu_Button::TMenu_Button(QWidget* parent) : QPushButton(parent) {}

void TMenu_Button::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    emit Mouse_Entered();
}

QList<QAction*> Menu_Entries(const QAction* item)
{
    QList<QAction*> entries;
    if (!item || !item->menu()) return entries;
    for (QAction* a : item->menu()->actions())
        if (!a->isSeparator()) entries.append(a);
    return entries;
}

// A menu holding nothing but separators counts as empty, so its item is treated as a plain
// command.
bool Has_Menu_Entries(const QAction* item)
{
    return !Menu_Entries(item).isEmpty();
}

// ---- TFrm_PopupMenu

TFrm_PopupMenu::TFrm_PopupMenu(TFrm_PopupMenu* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(u"Frm_PopupMenu"_s);
    // The form keeps the activation: its menu is what the popup shows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    QFont f = font();
    f.setFamily(u"Segoe UI"_s);
    f.setPixelSize(12);
    setFont(f);
    // The height is provisional: ShowNear replaces it with one worked out from the entries.
    resize(Popup_Width, 300);
    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->setObjectName(u"ScrollBox1"_s);
    Set_Scroll_Bars();
}

bool TFrm_PopupMenu::Is_Sub_Popup() const
{
    return qobject_cast<TFrm_PopupMenu*>(parent()) != nullptr;
}

// Runs at construction and again before each filling and showing, so it must stay repeatable.
void TFrm_PopupMenu::Set_Scroll_Bars()
{
    Set_Align(ScrollBox1, TAlign::alClient);
    Set_Button_Face(ScrollBox1);
    ScrollBox1->Set_Auto_Scroll(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);  // the entries fill the popup exactly
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);  // shown when the entries do not fit
    ScrollBox1->verticalScrollBar()->setTracking(true);
}

QList<TMenu_Button*> TFrm_PopupMenu::Entry_Buttons() const
{
    return ScrollBox1->Content()->findChildren<TMenu_Button*>(Qt::FindDirectChildrenOnly);
}

// Can be called again on the same popup: the old buttons go first. It must run before ShowNear,
// which takes the popup's size from the range set at the end.
void TFrm_PopupMenu::PopulateFromMenuItem(QAction* item)
{
    Set_Scroll_Bars();
    QWidget* content = ScrollBox1->Content();
    // A copy of the list, since each deletion changes the content's own one. Children that are not
    // widgets are kept.
    const QObjectList old = content->children();
    for (qsizetype i = old.size() - 1; i >= 0; --i)
        if (old[i]->isWidgetType()) delete old[i];

    int top = 0;
    for (QAction* entry : Menu_Entries(item)) {
        auto* b = new TMenu_Button(content);
        // Entries are stacked without gaps: with 36 pixels each, the third one starts at 72, and
        // three make a range of 108.
        b->setGeometry(0, top, content->width(), Popup_Entry_Height);
        Set_Anchors(b, TAnchors(akLeft | akTop | akRight));
        b->Item = entry;
        if (Has_Menu_Entries(entry)) {
            b->setText(entry->text() + u"  \u25C0\uFE0E"_s);
            connect(b, &QPushButton::clicked, this, [this, b] { Run_Guarded([&] { SubmenuButtonClick(b); }); });
            connect(b, &TMenu_Button::Mouse_Entered, this, [this, b] {
                // Showing or hiding a window sends the widget under the cursor another entry:
                // the entry whose popup is open keeps it.
                if (FSubmenu && FSubmenu->isVisible() && submenu_item_ == b->Item) return;
                Run_Guarded([&] { SubmenuButtonClick(b); });
            });
        } else {
            b->setText(entry->text());
            connect(b, &QPushButton::clicked, this, [this, b] { Run_Guarded([&] { ItemButtonClick(b); }); });
        }
        b->show();
        top += Popup_Entry_Height;
    }
    // The total height of the entries, used both for scrolling and by ShowNear.
    ScrollBox1->Set_Vert_Range(top);
}

// Without a screen the work area passed on is 0. A sub-popup goes beside its entry whatever the
// direction of the bar.
void TFrm_PopupMenu::ShowNear(QWidget* control)
{
    if (!control) return;
    const QPoint p = control->mapToGlobal(QPoint(0, 0));
    const QScreen* screen = control->screen();
    const int work_area = screen ? screen->availableGeometry().height() : 0;
    setGeometry(Popup_Rect(p, control->size(), Is_Sub_Popup() || Menu_Vertical(), ScrollBox1->Vert_Range(), work_area));
    Set_Scroll_Bars();
    show();
}

// At most one sub-popup is open per popup. While one is being exchanged, opening_ turns away the
// calls caused by the mouse entering buttons as windows come and go; the rollback resets it on an
// exception too.
void TFrm_PopupMenu::SubmenuButtonClick(QObject* sender)
{
    auto* b = qobject_cast<TMenu_Button*>(sender);
    if (!b || !Has_Menu_Entries(b->Item) || opening_) return;
    // Closing the old popup and showing the new one send entries of their own.
    const QScopedValueRollback<bool> opening(opening_, true);
    if (FSubmenu) {
        FSubmenu->close();
        delete FSubmenu.data();
    }
    auto* sub = new TFrm_PopupMenu(this);
    // Handed down at each level, so that an entry however deep still finds the form that carries
    // it out.
    sub->ParentForm = ParentForm;
    FSubmenu = sub;
    submenu_item_ = b->Item;
    sub->PopulateFromMenuItem(b->Item);
    sub->ShowNear(b);
}

void TFrm_PopupMenu::ItemButtonClick(QObject* sender)
{
    auto* b = qobject_cast<TMenu_Button*>(sender);
    if (!b || !b->Item) return;
    // A form that is gone or is no TGlobalForm leaves the click without effect, and the popup
    // stays open.
    auto* form = qobject_cast<TGlobalForm*>(ParentForm.data());
    if (!form) return;
    // This guard and the caption are taken before the command runs, because the command may delete
    // this popup together with the pressed button.
    const QPointer<TFrm_PopupMenu> self(this);
    const QString caption = b->Item->text();
    try {
        form->Main_Do_Operation(b->Item);
    } catch (...) {
        // Whatever was raised, the user gets the same text with the entry's caption; the popup
        // stays open.
        Current_Ui_Port().Show_Message(Operation_Failed_Text(caption));
        return;
    }
    // The operation may have released the popups meanwhile.
    if (self) close();
}

// ---- TMenuPopupHelper

void TMenuPopupHelper::ShowSimulatedPopup(QWidget* control, QAction* item)
{
    if (!Has_Menu_Entries(item)) return;
    auto* popup = new TFrm_PopupMenu(nullptr);
    // The form the pressed control is on; it is the active one when the user presses it.
    QWidget* form = control ? control->window() : QApplication::activeWindow();
    popup->ParentForm = form;
    // A popup does not outlive the form whose menu it shows.
    if (form) QObject::connect(form, &QObject::destroyed, popup, &QObject::deleteLater);
    // Filling comes before placing, as the position and height depend on the number of entries.
    popup->PopulateFromMenuItem(item);
    popup->ShowNear(control);
}

// The old popups are released first; in the other order the new popup would be released with them.
void TMenuPopupHelper::Btn_ShowSimulatedPopupClick(QObject* sender)
{
    Destroy_All_Open_Menu_Popups_Forms();
    auto* b = qobject_cast<TMenu_Button*>(sender);
    if (b) ShowSimulatedPopup(b, b->Item);
}

// Sub-popups are windows too, so the list contains them beside their owners. Hiding takes effect
// at once, while deletion waits for the event loop, since a handler of such a popup may still be
// running.
void TMenuPopupHelper::Destroy_All_Open_Menu_Popups_Forms()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        if (auto* popup = qobject_cast<TFrm_PopupMenu*>(windows[i])) {
            popup->hide();
            popup->deleteLater();
        }
    }
}

// ---- Build_New_Main_Menu

void Build_New_Main_Menu(QWidget* form, const QString& name)
{
    if (!form) return;
    // A stored "*" is replaced by FALSE before the direction is read in the next line.
    if (Get_Ini(General, Vertical_Key).trimmed() == u"*"_s) Put_INI(General, Vertical_Key, u"FALSE"_s);
    const bool vertical = Menu_Vertical();

    QMenuBar* menu = form->findChild<QMenuBar*>();
    // The menu bar is only hidden: its actions still feed the buttons, and a later call finds it
    // again.
    if (menu) menu->hide();
    // Done before the check for a menu bar, so a form that has lost its menu bar loses the old box
    // as well.
    if (auto* old = form->findChild<TScrollBox*>(name, Qt::FindDirectChildrenOnly)) delete old;
    if (!menu) return;

    auto* box = new TScrollBox(form);
    box->setObjectName(name);
    box->setFrameShape(QFrame::NoFrame);
    Set_Button_Face(box);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->verticalScrollBar()->setTracking(true);
    if (vertical) {
        box->resize(180, box->height());
        Set_Align(box, TAlign::alRight);
    } else {
        box->resize(box->width(), 40);
        Set_Align(box, TAlign::alTop);
    }
    box->show();

    const TImageList* images = form->findChild<TImageList*>(u"ImageListCmd"_s);
    QWidget* content = box->Content();
    // Counts buttons, not actions. With an item, a separator and a second item, the second item
    // has i = 1: it takes picture 1 and, in a vertical bar, starts at pixel 40.
    int i = 0;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) continue;
        auto* b = new TMenu_Button(content);
        b->setText(item->text());
        b->setLayoutDirection(Qt::RightToLeft);
        if (vertical) {
            b->setGeometry(0, 40 * i, content->width(), 40);
            Set_Anchors(b, TAnchors(akLeft | akTop | akRight));
        } else {
            b->resize(170, 40);
            Set_Align(b, TAlign::alRight);
        }
        // With fewer pictures than items, the remaining buttons have text only.
        if (images && images->Count() > i) b->setIcon(images->Images.at(i));

        // The right-click menu holds the item's entries, each doing what the entry does.
        auto* context = new QMenu(b);
        for (QAction* entry : Menu_Entries(item)) {
            QAction* copy = context->addAction(entry->text());
            // The entry is the connection's context, so the copy does nothing once the entry has
            // been deleted.
            QObject::connect(copy, &QAction::triggered, entry, [entry] { Run_Guarded([&] { entry->trigger(); }); });
        }
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(b, &QWidget::customContextMenuRequested, context,
                         [b, context](const QPoint& pos) { context->popup(b->mapToGlobal(pos)); });

        b->Item = item;
        QObject::connect(b, &QPushButton::clicked, b,
                         [b] { Run_Guarded([&] { TMenuPopupHelper::Btn_ShowSimulatedPopupClick(b); }); });
        b->show();
        ++i;
    }
}

// ---- THandleFormActivate

THandleFormActivate::THandleFormActivate(QObject* owner) : QObject(owner)
{
    Read_Modern_Font();
}

THandleFormActivate::~THandleFormActivate()
{
    if (routed_) routed_->removeEventFilter(this);
}

// The filter is taken off the previous form first, so only one form is routed at a time. A null
// form just detaches.
void THandleFormActivate::Attach(QWidget* form, TNotify_Event own_handler)
{
    if (routed_) routed_->removeEventFilter(this);
    ParentForm = form;
    SaveFormActivate = std::move(own_handler);
    routed_ = form;
    if (form) form->installEventFilter(this);
}

// The saved handler runs first, even when no form is attached. If it destroys the form, ParentForm
// has become null and the rest is skipped.
void THandleFormActivate::DoOnFormActivate(QObject* sender)
{
    if (SaveFormActivate) SaveFormActivate(sender);
    if (!ParentForm) return;
    QWidget* form = ParentForm;
    if (Get_Ini_Bool(General, u"MODERNIZE"_s, false, true)) Modernize_Form_Controls(form);
    // A form embedded in another widget is no window and gets no bar.
    if (Get_Ini_Bool(General, u"NEW_MAIN_MENU"_s, false, true) && form->isWindow())
        Build_New_Main_Menu(form, u"New_Main_Menu"_s);
    // Later activations run only the form's own handling.
    if (routed_) routed_->removeEventFilter(this);
    routed_ = nullptr;
    ParentForm = nullptr;
    SaveFormActivate = {};
}

bool THandleFormActivate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != routed_.data() || event->type() != QEvent::WindowActivate) return false;
    QWidget* form = routed_;
    // The form's own activation work comes first.
    form->removeEventFilter(this);
    // With the filter off and this cleared, the event sent again below reaches the form instead of
    // coming back here.
    routed_ = nullptr;
    const QPointer<QWidget> alive(form);
    QCoreApplication::sendEvent(form, event);
    // The form may have been destroyed by its own activation handling; the hook's work is then
    // dropped.
    if (alive) Run_Guarded([&] { DoOnFormActivate(form); });
    // The form has already received the event through sendEvent; returning false would deliver it
    // a second time.
    return true;
}
