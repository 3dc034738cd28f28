#pragma once

// The rules of the designer's two layout dialogs that need no widget: which control a clicked
// control stands for, the alignment items and the bound edits each shows, the whole numbers
// read from the edits with their fall-backs, and the reading direction chosen.

#include "dictionary/engine/ctrl_rules.h"

#include <QRect>
#include <QString>

#include <array>

// The alignment items of the grid layout dialog; right alignment has none.
struct TAllign_Item {
    QString Text;  // translated when shown
    TDock Dock;
};
const std::array<TAllign_Item, 5>& Allign_Items();
// The item of a docking; -1 for right.
int Allign_Item_Of(TDock dock);
// The docking of an item; none for an index without an item.
TDock Dock_Of_Allign_Item(int item);

// The four bound edits (texts and whether each pair is enabled) for an item and the target's
// current bounds: item 0 the bounds, top 0,0,h,0 with the height alone, bottom 99999,0,h,0 likewise,
// left 0,0,0,w with the width alone, client all "0" and nothing enabled; no item (-1): empty
// texts, all enabled.
struct TBounds_Edits {
    QString Top, Left, Height, Width;
    bool Top_On = true, Left_On = true, Height_On = true, Width_On = true;
    bool operator==(const TBounds_Edits&) const = default;
};
TBounds_Edits Bounds_Edits_For(int item, const QRect& bounds);

// Which bound edit an OK stops at: the first enabled one (top, left, width, height: the order
// OK applies them) whose text is no whole number.
enum class TBound_Edit { None, Top, Left, Width, Height };
TBound_Edit First_Bad_Bound(const TBounds_Edits& edits);

// The text as a whole number (leading blanks, "$" hex), the fall-back when it is none.
int Whole_Or(const QString& text, int fallback);
// The fall-backs: width and height of the field dialog, a row panel's height, a colour table.
inline constexpr int Default_Field_Width = 121;
inline constexpr int Default_Field_Height = 21;
inline constexpr int Default_Panel_Height = 10;
inline constexpr int Default_Color_Table = 0;
// A panel height the edit may apply when it is left: a whole number other than -1.
bool Panel_Height_Of(const QString& text, int& height);

// The control the grid layout dialog changes for the clicked control.
enum class TSize_Target {
    None,
    Panel_Grid,        // the panel grid itself
    Data_Grid,         // a data grid
    Panel_Scroll_Box,  // a scroll box on a panel outside the panel grid: the panel (its page control for "Page...")
    Row_Scroll_Box,    // a scroll box on a row panel of the panel grid: the row panel
    Sheet_Scroll_Box,  // a scroll box on a tab sheet: the page control, no colour
    Form_Scroll_Box,   // a scroll box on a form: the form
};
enum class TParent_Kind { Other, Panel, Tab_Sheet, Form };
struct TSender_Place {
    QString Name;
    bool Is_Data_Grid = false;
    bool Is_Scroll_Box = false;
    bool Is_Panel = false;
    TParent_Kind Parent = TParent_Kind::Other;
    bool Parent_In_Panel_Grid = false;  // the parent lies directly in the panel grid
};
TSize_Target Size_Target_Of(const TSender_Place& place);
// "MyCtrlGrid_To_Design" in any case.
bool Is_Panel_Grid_Name(const QString& name);
// A panel of the detail pages: its name begins with "Page" (in this case).
bool Is_Page_Panel_Name(const QString& name);

// The field layout dialog's direction item for a control: -1 when its class shows none, 2 while
// it follows its parent, 0 right to left, 1 left to right.
int Direction_Item(bool shows_direction, const TBiDi_Flags& current);
// The direction after OK: items 0 and 1 set it and stop the following; item 2 follows the parent
// (a handled class only); no item stops the following of a handled class and keeps the direction.
// A control of another class keeps its flags for item 2 and for none.
TBiDi_Flags Direction_After_Ok(int item, bool handled, const TBiDi_Flags& current);
