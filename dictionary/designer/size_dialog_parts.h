#pragma once

// The pieces the designer's two layout dialogs ("Size & Font", "Size & Color") are made of:
// named labels and edits, the OK and CANCEL buttons, the status-bar clock and its timer, the
// font list of the font file in a combo box, and their show and activation handling.

#include "dictionary/metadata/font_file.h"
#include "foundation/widgets/form_builders.h"

#include <QString>

#include <functional>

class QComboBox;
class QDialog;
class QEvent;
class QLineEdit;
class QPushButton;
class QTimer;
class QWidget;
class TLabel;
class TStatusBar;

// "OK" (BtOk, the default button) at the left and "CANCEL" (BtCancel) at cancel_left, 90 x 28.
struct TOk_Cancel {
    QPushButton* Ok;
    QPushButton* Cancel;
};
TOk_Cancel New_Ok_Cancel(QDialog* dialog, int top, int cancel_left);

// Timer1, every 6 s running the tick (guarded), started.
QTimer* New_Clock_Timer(QDialog* dialog, std::function<void()> tick);
// The date and the time in panels 1 and 2 of the bar.
void Show_Status_Clock(TStatusBar* bar);

// The fonts of the INI's font file (General / Font_File) read anew and listed in the combo box.
void Load_Font_Items(TFont_List& fonts, QComboBox* combo);

// A show runs show then activate, a window activation activate; each guarded.
void Dispatch_Show_Activate(const QEvent* event, const std::function<void()>& show,
                            const std::function<void()>& activate);
