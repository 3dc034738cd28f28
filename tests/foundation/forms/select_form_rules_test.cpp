/*
 * Checks the rules that place a selection dialog near its edit field, set its width and choose how
 * a typed text is looked up. Place_Select_Form gets the edit, the dialog's size, optional fixed
 * values and the reading direction, and returns the final rectangle. Select_Form_Width works from
 * the column widths and may change both these and the left edge. Ed_Locate_Search turns a text and
 * a field kind into a search value and a case rule. The tests pass in all sizes, the screen's
 * included, so none depends on a real display.
 */
#include "foundation/forms/select_form_rules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The expected numbers below are worked out from this size; another one would change most of the
// rows.
const QSize Screen{1024, 768};

TEST(SelectFormRules, TheDialogOpensBelowItsEditAndStaysOnTheScreen)
{
    struct TCase {
        const char* name;
        QRect edit;
        QSize dialog;
        // A value left out here is taken from the edit and the dialog, so a row can fix the width
        // alone.
        TSelect_Placement placement = {};
        bool rtl = false;
        QRect want;
    };
    // Below the edit, the top is 50 + 21 + 21 = 92, a gap of 21 under its lower edge. The lowest
    // end allowed is 768 - 25 = 743: 443 + 300 just fits, while an edit at 600 sends the dialog
    // above it, to 600 - 21 - 300 = 279. At the right the limit is 1024 - 20, hence 604 for a
    // width of 400 and 4 for a given width of 1000. A dialog 700 high fits neither below nor above
    // and starts at 0.
    const TCase cases[] = {
        {.name = "below the edit, left edges aligned",
         .edit = {100, 50, 300, 21}, .dialog = {400, 300}, .want = {100, 92, 400, 300}},
        {.name = "near the right edge: pulled left, 20 before the edge",
         .edit = {800, 50, 300, 21}, .dialog = {400, 300}, .want = {604, 92, 400, 300}},
        {.name = "right to left: right edges aligned",
         .edit = {500, 50, 300, 21}, .dialog = {400, 300}, .rtl = true, .want = {400, 92, 400, 300}},
        {.name = "near the bottom: above the edit",
         .edit = {100, 600, 300, 21}, .dialog = {400, 300}, .want = {100, 279, 400, 300}},
        {.name = "bottom exactly at the screen height less 25 stays below",
         .edit = {100, 401, 300, 21}, .dialog = {400, 300}, .want = {100, 443, 400, 300}},
        {.name = "wider than the screen: left 20, narrowed",
         .edit = {100, 50, 300, 21}, .dialog = {1100, 300}, .want = {20, 92, 954, 300}},
        {.name = "the edit's own size and place win",
         .edit = {100, 50, 300, 21}, .dialog = {400, 300},
         .placement = {.Sel_Top = 10, .Sel_Left = 30, .Sel_WIDth = 500, .Sel_Height = 200},
         .rtl = true, .want = {30, 10, 500, 200}},
        {.name = "a given width still keeps the screen",
         .edit = {100, 50, 300, 21}, .dialog = {400, 300}, .placement = {.Sel_WIDth = 1000},
         .want = {4, 92, 1000, 300}},
        {.name = "too tall for the room above keeps its title on the screen",
         .edit = {100, 100, 300, 21}, .dialog = {400, 700}, .want = {100, 0, 400, 700}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Place_Select_Form(c.edit, c.dialog, c.placement, c.rtl, Screen), c.want) << c.name;
}

TEST(SelectFormRules, TheDialogWidthFollowsItsColumnsAndTheScreen)
{
    struct TCase {
        const char* name;
        // Zero means that no width is given and the columns decide.
        int sel_width = 0;
        QList<int> columns;
        QString statement = u"select CODE, NAME from CUSTOMERS"_s;
        int left = 100;
        QList<int> want_columns;
        int want_left = 100;
        int want_width;
    };
    // The sum is compared with 1024 - 80 = 944 before the 40 is added: 944 gives 984, but 945 is
    // cut to 944. Only the statement on ZuValues has its columns cut to 200, and the cut comes
    // before the sum: 64 + 3 * 200 + 40 = 704. A dialog 640 wide at 500 would end at 1140, so it
    // moves to 1024 - 20 - 640 = 364.
    const TCase cases[] = {
        {.name = "sum of the columns + 40", .columns = {64, 250},
         .want_columns = {64, 250}, .want_width = 354},
        {.name = "code-table columns cut to 200",
         .columns = {64, 250, 201, 200},
         .statement = u"Select LINEID as CODE,DESCRIPTION from ZuValues WHERE TABLEID=3208"_s,
         .want_columns = {64, 200, 200, 200}, .want_width = 704},
        {.name = "a sum larger than the screen less 80", .columns = {500, 445}, .left = 0,
         .want_columns = {500, 445}, .want_left = 0, .want_width = 944},
        {.name = "a sum of exactly the screen less 80", .columns = {500, 444}, .left = 0,
         .want_columns = {500, 444}, .want_left = 0, .want_width = 984},
        {.name = "pulled left to end 20 before the edge", .columns = {300, 300}, .left = 500,
         .want_columns = {300, 300}, .want_left = 364, .want_width = 640},
        {.name = "a given width is kept", .sel_width = 300, .columns = {500, 500},
         .want_columns = {500, 500}, .want_width = 300},
        {.name = "a given width wider than the screen: left 0, screen less 20",
         .sel_width = 1100, .columns = {64}, .want_columns = {64}, .want_left = 0, .want_width = 1004},
    };
    for (const TCase& c : cases) {
        const TSelect_Form_Width got = Select_Form_Width(c.sel_width, c.columns, c.statement, c.left, 1024);
        EXPECT_EQ(got.Column_Widths, c.want_columns) << c.name;
        EXPECT_EQ(got.Left, c.want_left) << c.name;
        EXPECT_EQ(got.Width, c.want_width) << c.name;
    }
}

TEST(SelectFormRules, OnlyATextFromCapitalAToSmallZIsSearchedWithoutRegardToCase)
{
    struct TCase {
        TLocate_Kind kind;
        QString text;
        bool want_search = true;
        bool want_insensitive = false;
        QVariant want_value;
    };
    // The digit 1 comes before "A" in code order, and the Hebrew letters and the accented capital
    // come after "z", so these texts are searched with regard to case. A text that is no number
    // still starts a search in an integer field, for 0; a field of another kind gets no search and
    // no value.
    const TCase cases[] = {
        {.kind = TLocate_Kind::Text, .text = u"abc"_s, .want_insensitive = true, .want_value = u"abc"_s},
        {.kind = TLocate_Kind::Text, .text = u"Zeta"_s, .want_insensitive = true, .want_value = u"Zeta"_s},
        // "_" lies between "Z" and "a" in code order.
        {.kind = TLocate_Kind::Text, .text = u"_x"_s, .want_insensitive = true, .want_value = u"_x"_s},
        {.kind = TLocate_Kind::Text, .text = u"\u05E9\u05DC"_s, .want_value = u"\u05E9\u05DC"_s},
        {.kind = TLocate_Kind::Text, .text = u"\u00C9cole"_s, .want_value = u"\u00C9cole"_s},
        {.kind = TLocate_Kind::Text, .text = u"12"_s, .want_value = u"12"_s},
        {.kind = TLocate_Kind::Text, .text = u""_s, .want_value = u""_s},
        {.kind = TLocate_Kind::Integer, .text = u"42"_s, .want_value = 42},
        {.kind = TLocate_Kind::Integer, .text = u"so"_s, .want_value = 0},
        {.kind = TLocate_Kind::Other, .text = u"abc"_s, .want_search = false, .want_value = {}},
    };
    for (const TCase& c : cases) {
        const TLocate_Search got = Ed_Locate_Search(c.kind, c.text);
        EXPECT_EQ(got.Search, c.want_search) << c.text.toStdString();
        EXPECT_EQ(got.Case_Insensitive, c.want_insensitive) << c.text.toStdString();
        EXPECT_EQ(got.Value, c.want_value) << c.text.toStdString();
    }
}


// Right to left the list ends at its edit's right edge; an edit near the screen's left edge
// must not push the list off that edge (as the bottom edge does not push it off the top).
TEST(SelectFormRules, ARightToLeftListUnderAnEditNearTheLeftEdgeStaysOnTheScreen)
{
    // Aligned at the right edges, the list would start at 10 + 300 - 400 = -90. The test checks
    // only the limits, not an exact place.
    const QRect placed = Place_Select_Form(QRect(10, 100, 300, 21), QSize(400, 300), {}, true, QSize(1024, 768));
    EXPECT_GE(placed.left(), 0) << placed.left();
    EXPECT_LE(placed.right(), 1024);
}

}  // namespace
