/*
 * Holds the decisions of a dialog that sets a control's alignment, bounds and reading direction.
 * An alignment is passed around as its item number, the position in Allign_Items, and that number
 * decides which bounds can be edited and what they show. Further functions check the typed
 * numbers, classify the control being sized by its own traits and its parent, and translate the
 * direction choice to and from flags.
 */
#include "dictionary/rules/size_dialog_rules.h"

#include "foundation/util/conversions.h"

using namespace Qt::StringLiterals;

// The position in this array is the item number the functions below exchange, so reordering it
// changes what a number means. None must stay first, because Bounds_Edits_For tests for item 0
// directly.
const std::array<TAllign_Item, 5>& Allign_Items()
{
    static const std::array<TAllign_Item, 5> items = {{
        {u"Al None"_s, TDock::None},
        {u"Al Top"_s, TDock::Top},
        {u"Al Client"_s, TDock::Client},
        {u"Al Left"_s, TDock::Left},
        {u"Al Bottom"_s, TDock::Bottom},
    }};
    return items;
}

int Allign_Item_Of(TDock dock)
{
    const auto& items = Allign_Items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (items[static_cast<size_t>(i)].Dock == dock) return i;
    // A dock without an entry gives -1, which Dock_Of_Allign_Item accepts and maps to None.
    return -1;
}

TDock Dock_Of_Allign_Item(int item)
{
    const auto& items = Allign_Items();
    if (item < 0 || item >= static_cast<int>(items.size())) return TDock::None;
    return items[static_cast<size_t>(item)].Dock;
}

TBounds_Edits Bounds_Edits_For(int item, const QRect& bounds)
{
    const QString top = QString::number(bounds.top());
    const QString left = QString::number(bounds.left());
    const QString height = QString::number(bounds.height());
    const QString width = QString::number(bounds.width());
    const QString zero = u"0"_s;
    // A docked control keeps only the extent its dock leaves free: the height for Top and Bottom,
    // the width for Left, nothing for Client.
    switch (Dock_Of_Allign_Item(item)) {
    case TDock::Top:
        return {.Top = zero, .Left = zero, .Height = height, .Width = zero,
                .Top_On = false, .Left_On = false, .Height_On = true, .Width_On = false};
    case TDock::Bottom:
        return {.Top = u"99999"_s, .Left = zero, .Height = height, .Width = zero,
                .Top_On = false, .Left_On = false, .Height_On = true, .Width_On = false};
    case TDock::Left:
        return {.Top = zero, .Left = zero, .Height = zero, .Width = width,
                .Top_On = false, .Left_On = false, .Height_On = false, .Width_On = true};
    case TDock::Client:
        return {.Top = zero, .Left = zero, .Height = zero, .Width = zero,
                .Top_On = false, .Left_On = false, .Height_On = false, .Width_On = false};
    default:
        break;
    }
    // Item 0 and an item outside the list both arrive here as None. Only item 0 shows the current
    // bounds, with the On flags at their defaults; an item of -1 gets wholly default edits.
    if (item == 0) return {.Top = top, .Left = left, .Height = height, .Width = width};
    return {};
}

TBound_Edit First_Bad_Bound(const TBounds_Edits& edits)
{
    int value = 0;
    // A bound that is switched off passes whatever its text. The parsed number is discarded, as
    // only the success of the parse counts.
    const auto bad = [&value](bool on, const QString& text) { return on && !Try_Str_To_Int(text, value); };
    // The order decides which bound is reported when several are bad: Top, Left, Width, then
    // Height.
    if (bad(edits.Top_On, edits.Top)) return TBound_Edit::Top;
    if (bad(edits.Left_On, edits.Left)) return TBound_Edit::Left;
    if (bad(edits.Width_On, edits.Width)) return TBound_Edit::Width;
    if (bad(edits.Height_On, edits.Height)) return TBound_Edit::Height;
    return TBound_Edit::None;
}

int Whole_Or(const QString& text, int fallback)
{
    int value = 0;
    return Try_Str_To_Int(text, value) ? value : fallback;
}

bool Panel_Height_Of(const QString& text, int& height)
{
    int value = 0;
    // -1 is refused although it parses as a whole number; height is written only on success.
    if (!Try_Str_To_Int(text, value) || value == -1) return false;
    height = value;
    return true;
}

bool Is_Panel_Grid_Name(const QString& name)
{
    return name.compare(u"MyCtrlGrid_To_Design"_s, Qt::CaseInsensitive) == 0;
}

bool Is_Page_Panel_Name(const QString& name)
{
    // Only the beginning counts, and case matters: "Page2" matches, "page2" does not.
    return name.startsWith(u"Page"_s, Qt::CaseSensitive);
}

TSize_Target Size_Target_Of(const TSender_Place& place)
{
    // A panel with another name falls through and ends as None unless it is also flagged as a data
    // grid or scroll box.
    if (place.Is_Panel && Is_Panel_Grid_Name(place.Name)) return TSize_Target::Panel_Grid;
    if (place.Is_Data_Grid) return TSize_Target::Data_Grid;
    if (!place.Is_Scroll_Box) return TSize_Target::None;
    switch (place.Parent) {
    case TParent_Kind::Panel:
        return place.Parent_In_Panel_Grid ? TSize_Target::Row_Scroll_Box : TSize_Target::Panel_Scroll_Box;
    case TParent_Kind::Tab_Sheet: return TSize_Target::Sheet_Scroll_Box;
    case TParent_Kind::Form: return TSize_Target::Form_Scroll_Box;
    case TParent_Kind::Other: break;
    }
    return TSize_Target::None;
}

int Direction_Item(bool shows_direction, const TBiDi_Flags& current)
{
    if (!shows_direction) return -1;
    // Following the parent is tested first, so item 2 is shown whichever way RightToLeft points.
    if (current.ParentBiDi) return 2;
    return current.RightToLeft ? 0 : 1;
}

TBiDi_Flags Direction_After_Ok(int item, bool handled, const TBiDi_Flags& current)
{
    // Items 0 and 1 set both flags whether or not handled is set; item 2 takes effect only with it
    // and keeps RightToLeft.
    switch (item) {
    case 0: return {.RightToLeft = true, .ParentBiDi = false};
    case 1: return {.RightToLeft = false, .ParentBiDi = false};
    case 2: return handled ? TBiDi_Flags{.RightToLeft = current.RightToLeft, .ParentBiDi = true} : current;
    default: break;
    }
    // With no direction item, such as -1 from Direction_Item, handled still clears ParentBiDi and
    // keeps RightToLeft; otherwise the flags come back unchanged.
    return handled ? TBiDi_Flags{.RightToLeft = current.RightToLeft, .ParentBiDi = false} : current;
}
