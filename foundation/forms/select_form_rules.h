#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

// Where a selection edit wants its dialog; 0 or less leaves a value to the automatic rule.
struct TSelect_Placement {
    int Sel_Top = 0;
    int Sel_Left = 0;
    int Sel_WIDth = 0;
    int Sel_Height = 0;
};

// The selection dialog's rectangle. edit_on_form is the edit's rectangle in form coordinates
// (the tops and lefts of the edit and its parents up to the form, summed); dialog_size is the
// dialog's size before placement. The dialog opens below the edit (left edges aligned, right
// edges in right-to-left mode), moves above it when it would pass the screen's bottom less 25,
// and is pulled left, then narrowed, to stay inside the screen's width.
QRect Place_Select_Form(const QRect& edit_on_form, const QSize& dialog_size,
                        const TSelect_Placement& placement, bool rtl, const QSize& screen);

// The selection dialog's width and left once its rows are open, and its columns' widths.
struct TSelect_Form_Width {
    QList<int> Column_Widths;
    int Left = 0;
    int Width = 0;
};

// sel_width above 0 is the width; otherwise the columns' sum + 40 (columns over 200 cut to 200
// first when the statement reads the code-table rows), or the screen width - 80 when the sum is
// larger. Then the dialog is kept inside the screen's width.
TSelect_Form_Width Select_Form_Width(int sel_width, const QList<int>& column_widths,
                                     const QString& statement, int form_left, int screen_width);

// How the search box looks for its text in the description field.
enum class TLocate_Kind { Text, Integer, Other };
struct TLocate_Search {
    bool Search = false;            // other field kinds are not searched
    bool Case_Insensitive = false;  // the match is always on a prefix
    QVariant Value;
};

// A text beginning with a character from "A" to "z" (code order) matches without regard to case;
// any other text (Hebrew, digits, empty) in its exact case. An integer field gets the text as a
// number, 0 when it is not one.
TLocate_Search Ed_Locate_Search(TLocate_Kind kind, const QString& text);

// The name of a function key ("F1" to "F12"); empty for any other key.
QString Function_Key_Name(int key);
// Whether a released key is the one General/Select_Key names (compared without regard to case
// and surrounding blanks); no key is when the setting names none.
bool Is_Select_Key(int key, const QString& setting);
