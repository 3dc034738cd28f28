#include "dictionary/rules/size_dialog_rules.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AllignItems, MapEveryDockButRightToItsItem)
{
    EXPECT_EQ(Allign_Items()[4].Text, u"Al Bottom"_s);
    struct {
        TDock dock;
        int want;
    } cases[] = {{TDock::None, 0}, {TDock::Top, 1}, {TDock::Client, 2}, {TDock::Left, 3}, {TDock::Bottom, 4},
                 {TDock::Right, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Allign_Item_Of(c.dock), c.want);
        if (c.want >= 0) EXPECT_EQ(Dock_Of_Allign_Item(c.want), c.dock);
    }
    EXPECT_EQ(Dock_Of_Allign_Item(-1), TDock::None);
    EXPECT_EQ(Dock_Of_Allign_Item(5), TDock::None);
}

TEST(BoundsEdits, FollowTheAlignmentOfTheItem)
{
    const QRect bounds(12, 34, 200, 80);  // left, top, width, height
    struct {
        int item;
        TBounds_Edits want;
    } cases[] = {
        {0, {.Top = u"34"_s, .Left = u"12"_s, .Height = u"80"_s, .Width = u"200"_s}},
        {1, {.Top = u"0"_s, .Left = u"0"_s, .Height = u"80"_s, .Width = u"0"_s,
             .Top_On = false, .Left_On = false, .Height_On = true, .Width_On = false}},
        {2, {.Top = u"0"_s, .Left = u"0"_s, .Height = u"0"_s, .Width = u"0"_s,
             .Top_On = false, .Left_On = false, .Height_On = false, .Width_On = false}},
        {3, {.Top = u"0"_s, .Left = u"0"_s, .Height = u"0"_s, .Width = u"200"_s,
             .Top_On = false, .Left_On = false, .Height_On = false, .Width_On = true}},
        {4, {.Top = u"99999"_s, .Left = u"0"_s, .Height = u"80"_s, .Width = u"0"_s,
             .Top_On = false, .Left_On = false, .Height_On = true, .Width_On = false}},
        {-1, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Bounds_Edits_For(c.item, bounds), c.want) << "item " << c.item;
}

TEST(BoundsEdits, OkStopsAtTheFirstEnabledEditWithoutAWholeNumber)
{
    struct {
        TBounds_Edits edits;
        TBound_Edit want;
    } cases[] = {
        {{.Top = u"1"_s, .Left = u"2"_s, .Height = u"3"_s, .Width = u"4"_s}, TBound_Edit::None},
        {{.Top = u" 7"_s, .Left = u"$10"_s, .Height = u"-3"_s, .Width = u"4"_s}, TBound_Edit::None},
        {{}, TBound_Edit::Top},  // no item: all empty and enabled
        {{.Top = u"1"_s, .Left = u"x"_s, .Height = u""_s, .Width = u"4"_s}, TBound_Edit::Left},
        {{.Top = u"1"_s, .Left = u"2"_s, .Height = u""_s, .Width = u"4.5"_s}, TBound_Edit::Width},
        {{.Top = u"1"_s, .Left = u"2"_s, .Height = u"abc"_s, .Width = u"4"_s}, TBound_Edit::Height},
        // a disabled edit is not read
        {{.Top = u"?"_s, .Left = u"?"_s, .Height = u"9"_s, .Width = u"?"_s,
          .Top_On = false, .Left_On = false, .Height_On = true, .Width_On = false}, TBound_Edit::None},
    };
    for (const auto& c : cases) EXPECT_EQ(First_Bad_Bound(c.edits), c.want);
}

TEST(WholeNumbers, FallBackWhenTheTextIsNone)
{
    TTemp_Env env;  // the process's format settings
    EXPECT_EQ(Whole_Or(u"abc"_s, Default_Field_Width), 121);
    EXPECT_EQ(Whole_Or(u""_s, Default_Field_Height), 21);
    EXPECT_EQ(Whole_Or(u"1,5"_s, Default_Panel_Height), 10);
    EXPECT_EQ(Whole_Or(u"x"_s, Default_Color_Table), 0);
    EXPECT_EQ(Whole_Or(u" 35"_s, 10), 35);

    int h = 0;
    EXPECT_TRUE(Panel_Height_Of(u"35"_s, h));
    EXPECT_EQ(h, 35);
    h = 7;
    EXPECT_FALSE(Panel_Height_Of(u"-1"_s, h));
    EXPECT_FALSE(Panel_Height_Of(u"3a"_s, h));
    EXPECT_FALSE(Panel_Height_Of(u""_s, h));
    EXPECT_EQ(h, 7);
    EXPECT_TRUE(Panel_Height_Of(u"0"_s, h));
}

TEST(SizeTargets, DependOnTheSenderAndWhereItLies)
{
    using P = TParent_Kind;
    struct {
        TSender_Place place;
        TSize_Target want;
    } cases[] = {
        {{.Name = u"myctrlgrid_to_design"_s, .Is_Panel = true}, TSize_Target::Panel_Grid},
        {{.Name = u"DBGrid1"_s, .Is_Data_Grid = true, .Parent = P::Panel}, TSize_Target::Data_Grid},
        {{.Is_Scroll_Box = true, .Parent = P::Panel}, TSize_Target::Panel_Scroll_Box},
        {{.Is_Scroll_Box = true, .Parent = P::Panel, .Parent_In_Panel_Grid = true}, TSize_Target::Row_Scroll_Box},
        {{.Is_Scroll_Box = true, .Parent = P::Tab_Sheet}, TSize_Target::Sheet_Scroll_Box},
        {{.Is_Scroll_Box = true, .Parent = P::Form}, TSize_Target::Form_Scroll_Box},
        {{.Is_Scroll_Box = true, .Parent = P::Other}, TSize_Target::None},
        {{.Name = u"Panel1"_s, .Is_Panel = true}, TSize_Target::None},
    };
    for (const auto& c : cases) EXPECT_EQ(Size_Target_Of(c.place), c.want) << c.place.Name.toStdString();
    EXPECT_TRUE(Is_Page_Panel_Name(u"Page2"_s));
    EXPECT_FALSE(Is_Page_Panel_Name(u"page2"_s));
    EXPECT_FALSE(Is_Page_Panel_Name(u"Pn_Page"_s));
}

TEST(Directions, AreShownAndSetByTheItem)
{
    const TBiDi_Flags following{.RightToLeft = true, .ParentBiDi = true};
    const TBiDi_Flags rtl{.RightToLeft = true, .ParentBiDi = false};
    const TBiDi_Flags ltr{.RightToLeft = false, .ParentBiDi = false};
    EXPECT_EQ(Direction_Item(true, following), 2);
    EXPECT_EQ(Direction_Item(true, rtl), 0);
    EXPECT_EQ(Direction_Item(true, ltr), 1);
    EXPECT_EQ(Direction_Item(false, rtl), -1);

    struct {
        int item;
        bool handled;
        TBiDi_Flags current;
        TBiDi_Flags want;
    } cases[] = {
        {0, true, following, rtl},
        {1, true, following, ltr},
        {2, true, ltr, {.RightToLeft = false, .ParentBiDi = true}},
        {-1, true, following, rtl},  // stops following, keeps the direction
        {0, false, following, rtl},
        {2, false, ltr, ltr},
        {-1, false, following, following},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Direction_After_Ok(c.item, c.handled, c.current), c.want) << c.item << " " << c.handled;
}

}  // namespace
