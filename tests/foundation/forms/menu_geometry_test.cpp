/*
 * Checks the arithmetic that places and sizes popup menus and fits column widths, with plain
 * numbers and no window on the screen. The height from Popup_Scroll_Range is what Popup_Rect takes
 * as its range, which it then cuts to the room left in the work area. The column tests are
 * separate: one covers the width, the other which columns are fitted at all.
 */
#include "foundation/forms/menu_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuGeometry, APopupOfTwelveEntriesIsCutToTheWorkAreaLessForty)
{
    // Each entry takes 36 pixels: 12 * 36 = 432.
    EXPECT_EQ(Popup_Scroll_Range(12), 432);
    EXPECT_EQ(Popup_Scroll_Range(0), 0);
    // The bar button's bottom at 300 on a 700-pixel work area: 700 - 300 - 40.
    const QRect r = Popup_Rect({500, 260}, {170, 40}, false, 432, 700);
    // The popup starts where its control ends, 260 + 40 = 300.
    EXPECT_EQ(r.top(), 300);
    EXPECT_EQ(r.height(), 360);
}

TEST(MenuGeometry, APopupOpensCentredUnderItsControlOrBesideItOnTheLeft)
{
    struct TCase {
        QPoint pos;
        QSize size;
        bool beside;
        int range;
        QRect want;
    };
    // Centred, the left edge is 500 + 170 / 2 - 100 = 485 for a popup 200 wide; a control of 171
    // gives the same, as the half pixel is dropped. The ranges fit the work area here, so they are
    // the heights.
    const TCase cases[] = {
        {.pos = {500, 10}, .size = {170, 40}, .beside = false, .range = 108, .want = {485, 50, 200, 108}},
        {.pos = {500, 10}, .size = {171, 40}, .beside = false, .range = 108, .want = {485, 50, 200, 108}},
        // A sub-popup: 200 pixels left of its entry, at the entry's height.
        {.pos = {485, 86}, .size = {183, 36}, .beside = true, .range = 72, .want = {285, 86, 200, 72}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Popup_Rect(c.pos, c.size, c.beside, c.range, 700), c.want);
}

TEST(MenuGeometry, APopupAtTheBottomOfTheScreenKeepsOneEntry)
{
    // The room is 700 - 680 - 40 = -20, so the height is held at 36, one entry. A range of 20 is
    // smaller than that and stays 20: the minimum never makes a popup taller than its content.
    EXPECT_EQ(Popup_Rect({0, 680}, {100, 36}, true, 432, 700).height(), 36);
    EXPECT_EQ(Popup_Rect({0, 680}, {100, 36}, true, 20, 700).height(), 20);
}

TEST(MenuGeometry, AFittedColumnIsItsWidestTextAndTwelveButAtLeastThirty)
{
    struct TCase {
        int title;
        QList<int> texts;
        int want;
    };
    // The title counts as one of the texts. A widest text of 17 gives 29, raised to 30; 95 gives
    // 107; a title of 120 wins over a text of 95 and gives 132.
    const TCase cases[] = {
        {.title = 10, .texts = {7, 17}, .want = 30},
        {.title = 18, .texts = {}, .want = 30},
        {.title = 40, .texts = {12, 95, 60}, .want = 107},
        {.title = 120, .texts = {95}, .want = 132},
    };
    for (const TCase& c : cases) EXPECT_EQ(Fitted_Column_Width(c.title, c.texts), c.want) << c.title;
}

TEST(MenuGeometry, OnlyVisibleColumnsWithAFieldAndTenWideAreFitted)
{
    // Ten is the smallest width that passes. The last two lines turn off one flag each at a width
    // of 64, so the width cannot be the cause.
    EXPECT_TRUE(Column_Is_Fitted(true, true, 10));
    EXPECT_FALSE(Column_Is_Fitted(true, true, 9));
    EXPECT_FALSE(Column_Is_Fitted(false, true, 64));
    EXPECT_FALSE(Column_Is_Fitted(true, false, 64));
}

}  // namespace
