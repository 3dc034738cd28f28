#pragma once

// What the designer's layout dialogs read from and write to a live control: its class as the
// dialogs handle it, caption, colour, reading direction, its font as an item of the font file,
// and the colour dialog (a seam tests answer).

#include "dictionary/engine/ctrl_rules.h"
#include "dictionary/metadata/font_file.h"

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

// The control classes the field layout dialog handles, and which of them it shows a caption
// or a reading direction for.
struct TLayout_Class {
    bool Handled = false;
    bool Has_Caption = false;
    bool Shows_Direction = false;
};
TLayout_Class Layout_Class_Of(const QWidget* ctrl);

// The caption of a button, radio group, check box or label; empty for others.
QString Caption_Of(const QWidget* ctrl);
void Set_Caption_Of(QWidget* ctrl, const QString& caption);

// A panel's fill, a grid's or edit's base colour, any other widget's window colour.
QColor Ctrl_Color_Of(const QWidget* ctrl);

// Following the parent's reading direction (none set of its own), and right to left.
TBiDi_Flags BiDi_Of(const QWidget* ctrl);

// The control's font (and text colour) as a font of the list: the list's character set, pitch
// and pixels per inch come from the list's font that shows the same, which a Qt font does not
// carry. Then Find_Font_Index.
int Ctrl_Font_Index(const QWidget* ctrl, const TFont_List& fonts);
// A copy of the font: face, size and style, and its colour as the text colour.
void Apply_Font_Desc(QWidget* ctrl, const TFont_Desc& font);

// The colour dialog: true with the chosen colour, false when cancelled. QColorDialog unless a
// test installs another (an empty function restores it).
using TChoose_Color_Fn = std::function<bool(QWidget* parent, QColor& color)>;
void Set_Layout_Color_Dialog(TChoose_Color_Fn choose);
bool Choose_Layout_Color(QWidget* parent, QColor& color);
