#pragma once

// The button shortcuts of the windows: the holder window TFrm_Shortcuts, whose handlers the
// form setup gives every window (the key dispatch, the designer click of picture buttons in
// the design-key mode, the location saved from the status bar), and the shortcut designer.
// The rules are in reports/shortcuts.

#include "foundation/widgets/tform1.h"

#include <QDialog>
#include <QString>

class QPushButton;
class QTimer;
class TLabel;
class TStatusBar;

// Finds the button that answers a binding's control name under a control, depth first in
// child order, and clicks it when it is enabled: a standard picture button by its kind, another
// picture button by its name (or its name + "_ZU11_" and any ending), the print button by
// "ZUPRINT", the range button by "ZUQBF". Windows, panels, group boxes, scroll boxes, tab sheets
// and page controls with an active page are searched; other controls match nothing. True at the
// first match, clicked or (disabled) not.
bool Click_Shortcut_Control(const QString& control_name, QWidget* control);

// The name of the window the control sits in.
QString Get_Parent_Form_Name(const QWidget* control);

// The shortcut designer of one button: shows the button, the window and control, and takes
// the next key pressed (it sees every key before its controls do) as the shortcut.
class Tfrm_design_Shortcut : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_design_Shortcut(QWidget* parent = nullptr);
    ~Tfrm_design_Shortcut() override;

    QString Old_Shortcut;
    bool Has_Shortcut = false;
    bool save_short_cut = false;

    QPushButton* btn_to_connect = nullptr;
    TLabel* Lb_description = nullptr;
    TLabel* lbl_pic_desc = nullptr;
    TLabel* Lb_Instructions = nullptr;
    TLabel* Lb_shortcut = nullptr;
    QPushButton* Bt_No_Shortcut = nullptr;
    QPushButton* Bt_Cancel = nullptr;
    QPushButton* Bt_Ok = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Shows a button and its binding: the window and control, the picture kind of a picture
    // button, the caption, the current shortcut.
    void Fill(const QWidget* button, const QString& window_name, const QString& control_name, const QString& current);
    // Takes a key pressed in the dialog as the shortcut (modifier keys alone are not one).
    void Key_Pressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show_Clock();
};

class TFrm_Shortcuts : public Tform1 {
    Q_OBJECT
public:
    // FormCreate: fills Ev_ShrctFormKeyDown, Ev_Design_Shtct_Click and
    // Ev_Fix_loc_on_status_bar_Click, and the print and range buttons' designer hook.
    explicit TFrm_Shortcuts(QWidget* parent = nullptr);
    ~TFrm_Shortcuts() override;

    TLabel* Label1 = nullptr;

    // The key dispatch of a window: the binding of the key (Shortcut_Key_Binding) clicks its
    // button while the window is marked busy. The key then goes on as usual.
    void ShrctFormKeyDown(QWidget* window, int key, Qt::KeyboardModifiers modifiers);
    // The designer for one button; global_name: the binding's name under "Global_keys".
    // Raises EDrxError when the shortcut file cannot be written.
    void Design_Shortcut(QWidget* button, const QString& global_name);
    // The click of a picture button in the design-key mode: the designer (global by kind for a
    // standard button), then the button's own click (kept in its double-click slot).
    void Design_Shtct_Click(QObject* sender);
    // The double click of a status bar: "Save New Location?" of its window.
    void Fix_loc_on_status_bar_Click(QObject* sender);

protected:
    void BTN_EXITClick() override { close(); }
};

// Makes Load_Shortcut_File create the holder window (once, on the desktop); the window lives
// until the application ends.
void Install_Shortcut_Form();
// Frees the holder window (its handlers are emptied with it).
void Free_Shortcut_Form();
