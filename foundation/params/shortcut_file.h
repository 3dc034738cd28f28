#pragma once

#include "foundation/util/owned_list.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// One shortcut binding: a key text of a window (or of "Global_keys") and the control it clicks.
class TZu_SHORTCUT_OBJ : public TList_Object {
public:
    QString Shrct;            // the key text, e.g. "Ctrl+S"
    QString Form_Name;        // the window's name or "Global_keys"
    QString Ctrl_Event_Name;  // the control's name (or a global button kind)
};

// Bindings in file order, each under "window>key" (a key may occur twice); Find and Index_Of
// compare without regard to case.
using TShortcut_List = TOwned_String_List<TZu_SHORTCUT_OBJ>;

extern TShortcut_List Shortcut_List;
// The file's path as General/Shortcut_file gives it ("*" when not set).
extern QString Shortcut_File_Name;
// "@" + window name for every window whose shortcut action runs.
extern QString Shortcut_Busy_Forms;

// The holder window of the shortcut handlers, while it lives (its maker owns it).
extern QPointer<QObject> Frm_Shortcuts;

// Makes the holder window; the desktop installs it. An empty function removes it.
using TShortcut_Form_Factory = std::function<QObject*()>;
void Set_Shortcut_Form_Factory(TShortcut_Form_Factory factory);

// One line of the shortcut file, trimmed: the window name before the first ">", the key text
// (trimmed) between the first ">" and the first "=", the control name (trimmed) after the first
// "="; Entry is the trimmed text before the first "=" (empty without one).
struct TShortcut_Line {
    QString Entry;
    QString Form_Name;
    QString Shrct;
    QString Ctrl_Event_Name;
};
TShortcut_Line Split_Shortcut_Line(const QString& line);

// Reads General/Shortcut_file into Shortcut_File_Name and refills Shortcut_List from that file
// (UTF-8), one binding per line, blank lines included; a file that cannot be opened leaves the
// list empty. Makes the holder window once, through the installed factory, and only while a
// widget application runs.
void Load_Shortcut_File();
