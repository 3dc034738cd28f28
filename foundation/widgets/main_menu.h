#pragma once

// The button main menu: a bar of large buttons in place of a form's menu bar, whose entries
// open as stacks of buttons in borderless popups; and the activation hook that modernizes a
// form and gives it that bar on its first activation.

#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QAction>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QEnterEvent;

// A form that carries out the entries of its menu.
class TGlobalForm : public QWidget {
    Q_OBJECT
public:
    explicit TGlobalForm(QWidget* parent = nullptr);
    // Performs the command of a menu entry; raises when it cannot.
    virtual void Main_Do_Operation(QAction* item) = 0;
};

// Pictures by index; a form's "ImageListCmd" gives the bar's buttons theirs.
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* owner = nullptr);
    QList<QIcon> Images;
    int Count() const { return static_cast<int>(Images.size()); }
};

// A button of the bar or of a popup: it carries its menu item and tells when the mouse enters.
class TMenu_Button : public QPushButton {
    Q_OBJECT
public:
    explicit TMenu_Button(QWidget* parent = nullptr);
    QPointer<QAction> Item;

signals:
    void Mouse_Entered();

protected:
    void enterEvent(QEnterEvent* event) override;
};

// Whether a menu item has entries of its own (separators are no entries).
bool Has_Menu_Entries(const QAction* item);
// The entries of a menu item, in order, without separators.
QList<QAction*> Menu_Entries(const QAction* item);

// A borderless popup with one button per entry of a menu item. A top-level popup has no
// parent and lives until the next press of a bar button; a sub-popup is a window owned by
// the popup it was opened from.
class TFrm_PopupMenu : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_PopupMenu(TFrm_PopupMenu* owner = nullptr);

    TScrollBox* ScrollBox1 = nullptr;
    QPointer<TFrm_PopupMenu> FSubmenu;  // owned by this popup
    QPointer<QWidget> ParentForm;       // the form whose menu is shown and which carries it out

    // One 36-pixel button per entry; an entry with entries opens a sub-popup when clicked or
    // entered by the mouse, any other is carried out by the parent form.
    void PopulateFromMenuItem(QAction* item);
    // Shows the popup, not modally, under the control (centred) or, for a sub-popup or a
    // vertical bar, on its left.
    void ShowNear(QWidget* control);

    QList<TMenu_Button*> Entry_Buttons() const;
    bool Is_Sub_Popup() const;

    // The entry buttons' handlers.
    void ItemButtonClick(QObject* sender);
    void SubmenuButtonClick(QObject* sender);

private:
    void Set_Scroll_Bars();
    QPointer<QAction> submenu_item_;  // the entry FSubmenu shows
    bool opening_ = false;
};

// The bar buttons' handlers, called without an instance.
class TMenuPopupHelper {
public:
    TMenuPopupHelper() = delete;
    // Opens a popup of the item's entries near the control; nothing for an item without entries.
    static void ShowSimulatedPopup(QWidget* control, QAction* item);
    // Releases every open popup, then opens the pressed button's item.
    static void Btn_ShowSimulatedPopupClick(QObject* sender);
    static void Destroy_All_Open_Menu_Popups_Forms();
};

// Hides the form's menu bar and puts a scroll box of buttons of that name in its place, one
// per top-level item of the form's first menu bar (GENERAL/MAIN_MENU_VERTICAL: at the right
// edge, stacked; else at the top, the first item rightmost). A box of that name is replaced.
void Build_New_Main_Menu(QWidget* form, const QString& name);

// The activation hook: one form at a time is attached; on its first activation, after the
// form's own handling and its handler, the form is modernized (GENERAL/MODERNIZE) and given
// the button bar (GENERAL/NEW_MAIN_MENU), and is detached again.
class THandleFormActivate : public QObject {
    Q_OBJECT
public:
    explicit THandleFormActivate(QObject* owner = nullptr);  // reads the grids' font
    ~THandleFormActivate() override;

    QPointer<QWidget> ParentForm;
    TNotify_Event SaveFormActivate;

    // Routes the form's next activation here; own_handler runs first then.
    void Attach(QWidget* form, TNotify_Event own_handler = {});
    void DoOnFormActivate(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> routed_;
};
