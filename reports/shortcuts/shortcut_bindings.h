#pragma once

// The rules of the button shortcuts over Shortcut_List (foundation/params/shortcut_file.h):
// the key text, which binding a key of a window uses, the designer's change of a binding and
// the rewrite of the shortcut file. The windows' side is in reports/ui/frm_shortcuts.h.

#include "foundation/params/shortcut_file.h"

#include <QString>
#include <QtCore/qnamespace.h>

class QKeyEvent;

// The pseudo-window of the bindings that every window answers.
inline const QString Global_Keys_Form = QStringLiteral("Global_keys");

// The one text form of a key with its modifiers, for the dispatch, the designer and the file:
// the portable text of the key combination ("Ctrl+S", "Ctrl+Return").
QString Shortcut_Text(int key, Qt::KeyboardModifiers modifiers);
QString Shortcut_Text(const QKeyEvent& event);

// Enter (either key) without Shift, Ctrl or Alt: the key the windows keep for themselves.
bool Is_Plain_Enter(int key, Qt::KeyboardModifiers modifiers);
// Shift, Ctrl, Alt and the like pressed alone: they make no shortcut.
bool Is_Modifier_Key(int key);

// A control's name as its bindings name it: cut before its first "_ZU11_".
QString Shortcut_Control_Name(const QString& name);
// Whether a (non-standard) picture button of that name answers a binding of control_name: its
// name equals it, or begins with it + "_ZU11_".
bool Shortcut_Name_Matches(const QString& button_name, const QString& control_name);

// A window counts as busy while one of its shortcut actions runs.
bool Shortcut_Window_Busy(const QString& window_name);

// Marks a window busy in Shortcut_Busy_Forms ("@" + name) for the scope's life; the mark goes
// however the scope ends.
class TShortcut_Busy_Mark {
public:
    explicit TShortcut_Busy_Mark(QString window_name);
    ~TShortcut_Busy_Mark();
    TShortcut_Busy_Mark(const TShortcut_Busy_Mark&) = delete;
    TShortcut_Busy_Mark& operator=(const TShortcut_Busy_Mark&) = delete;

private:
    QString name_;
};

// The binding a key pressed in a window uses: none for Enter alone, for a window that is not
// the active one or is busy; else the window's binding of the key, then the global one (null
// when neither exists).
struct TShortcut_Key {
    QString Window_Name{};
    int Key = 0;
    Qt::KeyboardModifiers Modifiers{};
    bool Active = false;
};
const TZu_SHORTCUT_OBJ* Shortcut_Key_Binding(const TShortcut_Key& key);

// The key text of the last binding of that window and control, in list order; empty when none.
QString Find_Shortcut(const QString& window_name, const QString& control_name);
// Whether another control of the window is bound to that key text.
bool Shortcut_Assigned_Elsewhere(const QString& window_name, const QString& control_name, const QString& shortcut);

// What the designer's user chose for one control.
struct TShortcut_Choice {
    QString Window_Name{};        // the window, or Global_Keys_Form
    QString Control_Name{};       // already cut (Shortcut_Control_Name)
    QString Old_Shortcut{};       // Find_Shortcut's answer when the designer opened
    QString New_Text{};           // the designer's shortcut text ("No Shortcut" when removed)
    bool Has_Shortcut = false;    // a key was chosen (false: the binding is removed)
    bool Confirmed = false;       // "Ok"
};
enum class TShortcut_Outcome {
    Unchanged,  // cancelled or the same shortcut again: nothing written
    Collision,  // another control has that key: the message, nothing changed
    Saved,      // the list changed and the file was rewritten
};
// Applies a choice: the control's binding found by Find_Shortcut goes, a new one (when a key
// was chosen) joins the end of the list, and the file is rewritten. A collision shows "Shortcut
// Allredy Assigned To Another Button" ("Global Shortcut Allredy Assigned To Another Global
// Button" for a global binding). A file that cannot be written raises EDrxError; the list keeps
// the change.
TShortcut_Outcome Apply_Shortcut_Choice(const TShortcut_Choice& choice);

// Rewrites the shortcut file (Shortcut_File_Name) whole, UTF-8: one line per item, in list
// order, item text + "=" + control name. The file keeps its owner and mode. Raises EDrxError
// when it cannot be written (or no file is set).
void Save_Shortcut_File(const TShortcut_List& list);
