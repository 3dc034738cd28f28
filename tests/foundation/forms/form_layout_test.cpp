/*
 * Checks the arithmetic behind form layout: mirroring for right-to-left forms, scaling by a
 * percentage, fitting grid columns, and placing a form from its saved value. The functions take
 * plain rectangles, sizes, names and strings and return new values, so no window is needed. Most
 * tests are tables of cases run in a loop, with a name or the input in the failure message. The
 * last test feeds a fitting function its own output, as repeated resizing would.
 */
#include "foundation/forms/form_layout.h"

#include "foundation/util/drx_error.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

TEST(FormLayout, AMirroredControlKeepsItsDistanceFromTheOtherEdge)
{
    struct TCase {
        const char* name;
        QRect rect;
        int container_width;
        QRect want;
    };
    // The new left edge is the container width less the old left edge and the width: 500 - 20 -
    // 100 = 380. A control wider than its container is not clamped and goes negative, 500 - 10 -
    // 600 = -110.
    const TCase cases[] = {
        {.name = "an edit at 20", .rect = {20, 30, 100, 21}, .container_width = 500, .want = {380, 30, 100, 21}},
        {.name = "touching the left edge", .rect = {0, 0, 500, 10}, .container_width = 500, .want = {0, 0, 500, 10}},
        {.name = "wider than its container", .rect = {10, 5, 600, 10}, .container_width = 500, .want = {-110, 5, 600, 10}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Mirrored_Rect(c.rect, c.container_width), c.want) << c.name;
}

TEST(FormLayout, MirroringSwapsASingleSideAndTheSideAlignments)
{
    struct TCase {
        THorz_Anchors anchors;
        THorz_Anchors want;
    };
    // Only a single anchor changes sides; with both or neither the control already behaves the
    // same in either direction.
    const TCase cases[] = {
        {.anchors = {.Left = true, .Right = false}, .want = {.Left = false, .Right = true}},
        {.anchors = {.Left = false, .Right = true}, .want = {.Left = true, .Right = false}},
        {.anchors = {.Left = true, .Right = true}, .want = {.Left = true, .Right = true}},
        {.anchors = {.Left = false, .Right = false}, .want = {.Left = false, .Right = false}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Mirrored_Anchors(c.anchors), c.want) << c.anchors.Left << c.anchors.Right;

    // Top, bottom, client and unaligned controls have no horizontal side to swap.
    const std::pair<TSide, TSide> sides[] = {
        {TSide::Left, TSide::Right}, {TSide::Right, TSide::Left}, {TSide::Top, TSide::Top},
        {TSide::Bottom, TSide::Bottom}, {TSide::Client, TSide::Client}, {TSide::None, TSide::None},
    };
    for (const auto& [side, want] : sides) EXPECT_EQ(Mirrored_Side(side), want) << int(side);
}

TEST(FormLayout, TheDesignDirectionComesFromTheNamesCapitalH)
{
    struct TCase {
        const char16_t* name;
        bool rtl_mode;
        bool want;
    };
    // A name decides by itself: a capital H first means right to left, and any other name means
    // left to right even in right-to-left mode. Only an empty name falls back to the mode. The
    // test is case-sensitive, so "hCustomers" does not count.
    const TCase cases[] = {
        {.name = u"HCustomers", .rtl_mode = false, .want = true},
        {.name = u"hCustomers", .rtl_mode = true, .want = false},
        {.name = u"FrmOrders", .rtl_mode = true, .want = false},
        {.name = u"", .rtl_mode = true, .want = true},
        {.name = u"", .rtl_mode = false, .want = false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Designed_Right_To_Left(QString::fromUtf16(c.name), c.rtl_mode), c.want) << QString::fromUtf16(c.name).toStdString();
}

TEST(FormLayout, AMirroredLabelIsTranslatedOnceAndEndsItsTagFromTheRightEdge)
{
    EXPECT_EQ(Mirrored_Label_Tag(12), (TLabel_Mirror{.Translate = true, .Tag = 10001}));
    // 9999 is the last tag that still gets translated. Such a label leaves with 10001, which is
    // beyond the limit, so a second pass finds nothing to translate.
    EXPECT_EQ(Mirrored_Label_Tag(9999), (TLabel_Mirror{.Translate = true, .Tag = 10001}));
    EXPECT_EQ(Mirrored_Label_Tag(10000), (TLabel_Mirror{.Translate = false, .Tag = 10000}));
    EXPECT_EQ(Mirrored_Label_Tag(10001), (TLabel_Mirror{.Translate = false, .Tag = 10001}));
    // 500 wide, 12 from the right, 88 wide: from 400 to 488.
    EXPECT_EQ(Mirrored_Label_Left(500, 12, 88), 400);
}

TEST(FormLayout, ButtonKindsSwapTheirArrowSideAndStandardOnesAreCapitalized)
{
    struct TCase {
        const char16_t* kind;
        const char16_t* mirrored;
        const char16_t* standard;
    };
    // Mirroring matches the exact upper-case kinds, so "l_arrow" stays as it is. The standard form
    // has its first letter in upper case and the rest in lower case.
    const TCase cases[] = {
        {.kind = u"L_ARROW", .mirrored = u"R_ARROW", .standard = u"L_arrow"},
        {.kind = u"R_ARROW", .mirrored = u"L_ARROW", .standard = u"R_arrow"},
        {.kind = u"l_arrow", .mirrored = u"l_arrow", .standard = u"L_arrow"},
        {.kind = u"SAVE", .mirrored = u"SAVE", .standard = u"Save"},
        {.kind = u"", .mirrored = u"", .standard = u""},
    };
    for (const TCase& c : cases) {
        const QString kind = QString::fromUtf16(c.kind);
        EXPECT_EQ(Mirrored_Button_Kind(kind), QString::fromUtf16(c.mirrored)) << kind.toStdString();
        EXPECT_EQ(Standard_Button_Kind(kind), QString::fromUtf16(c.standard)) << kind.toStdString();
    }
}

TEST(FormLayout, ScaledValuesAreTheProductTruncatedTowardZeroWithoutRoundingLoss)
{
    struct TCase {
        int value;
        double factor;
        int want;
    };
    // 100 x 0.29 in doubles is 28.999999999999996 and would be cut to 28; going through the
    // percentage 29 gives 29. Real fractions are still cut and not rounded: 10 x 1.15 = 11.5 gives
    // 11, and 29 x 0.29 = 8.41 gives 8.
    const TCase cases[] = {
        {.value = 29, .factor = 0.29, .want = 8},
        {.value = 100, .factor = 0.29, .want = 29},
        {.value = 21, .factor = 0.8, .want = 16},
        {.value = 50, .factor = 0.8, .want = 40},
        {.value = 10, .factor = 1.15, .want = 11},
        {.value = 7, .factor = 1.0, .want = 7},
        {.value = -5, .factor = 0.8, .want = -4},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Scaled(c.value, Factor_Percent(c.factor)), c.want) << c.value << " x " << c.factor;
}

TEST(FormLayout, ScalingKeepsTheExtentsThatTheAlignmentGivesAndMovesOnlyUnalignedControls)
{
    struct TCase {
        TSide side;
        QRect size;
        QRect position;
    };
    const QRect rect(50, 30, 100, 21);
    // At 80 percent the width 100 becomes 80 and the height 21 becomes 16, from 16.8. A top or
    // bottom control gets its width from its container and scales only in height, a left or right
    // one only in width, and a client control not at all. Scaled_Position moves only unaligned
    // controls, here from (50, 30) to (40, 24), and leaves the size alone.
    const TCase cases[] = {
        {.side = TSide::None, .size = {50, 30, 80, 16}, .position = {40, 24, 100, 21}},
        {.side = TSide::Top, .size = {50, 30, 100, 16}, .position = rect},
        {.side = TSide::Bottom, .size = {50, 30, 100, 16}, .position = rect},
        {.side = TSide::Left, .size = {50, 30, 80, 21}, .position = rect},
        {.side = TSide::Right, .size = {50, 30, 80, 21}, .position = rect},
        {.side = TSide::Client, .size = rect, .position = rect},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Scaled_Size(rect, c.side, 80), c.size) << int(c.side);
        EXPECT_EQ(Scaled_Position(rect, c.side, 80), c.position) << int(c.side);
    }
    EXPECT_EQ(Scaled_Edit_Font_Size(10, 80), 8);
    // Shrinking stops at 8, where 8 x 0.8 = 6.4 would be too small. A font already below 8 keeps
    // its size, and a factor above 100 does not enlarge it.
    EXPECT_EQ(Scaled_Edit_Font_Size(8, 80), 8);
    EXPECT_EQ(Scaled_Edit_Font_Size(7, 80), 7);
    EXPECT_EQ(Scaled_Edit_Font_Size(10, 100), 10);
    EXPECT_EQ(Scaled_Edit_Font_Size(10, 120), 10);
}

TEST(FormLayout, AClientGridStretchesItsColumnsOnlyWhenTheyFitWithRoomToSpare)
{
    struct TCase {
        const char* name;
        QList<int> widths;
        int grid_width;
        // nullopt means the columns are to be left as they are, which differs from an empty list,
        // the result for a grid without columns.
        std::optional<QList<int>> want;
    };
    // 40 of the grid's width is held back and the rest is shared in proportion: (440 - 40) x 100 /
    // 200 = 200. With 441 the shares 133.67 and 267.33 are cut to 133 and 267. At 240 the
    // remaining 200 only equals the columns, so nothing is stretched. Widths that add up to 0 must
    // not lead to a division by zero.
    const TCase cases[] = {
        {.name = "two of 100 in 440", .widths = {100, 100}, .grid_width = 440, .want = QList<int>{200, 200}},
        {.name = "truncated shares", .widths = {100, 200}, .grid_width = 441, .want = QList<int>{133, 267}},
        {.name = "no room beyond the columns", .widths = {100, 100}, .grid_width = 240, .want = std::nullopt},
        {.name = "wider columns than the grid", .widths = {300, 300}, .grid_width = 440, .want = std::nullopt},
        {.name = "no width to share", .widths = {0, 0}, .grid_width = 440, .want = QList<int>{0, 0}},
        {.name = "no columns", .widths = {}, .grid_width = 440, .want = QList<int>{}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Stretched_Grid_Columns(c.widths, c.grid_width), c.want) << c.name;
}

TEST(FormLayout, AResizedGridFitsItsColumnsCountingTheirLines)
{
    struct TCase {
        const char* name;
        QList<int> widths;
        int grid_width;
        QList<int> want;
    };
    // Here each column counts one more for its line, so two of 100 make 202 and each gets 100 x
    // 400 / 202 = 198. Unlike the stretching above, this also shrinks: a width of 100 leaves 60,
    // and 100 x 60 / 202 gives 29. At 30 nothing is left after the margin, so the widths stay.
    const TCase cases[] = {
        {.name = "two of 100 in 440", .widths = {100, 100}, .grid_width = 440, .want = {198, 198}},
        {.name = "narrower than the columns", .widths = {100, 100}, .grid_width = 100, .want = {29, 29}},
        {.name = "narrower than the margin keeps them", .widths = {100, 100}, .grid_width = 30, .want = {100, 100}},
        {.name = "no columns", .widths = {}, .grid_width = 440, .want = {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Fitted_Grid_Columns(c.widths, c.grid_width), c.want) << c.name;

    // A string grid: t = 101 + 1 + 101 = 203; 100 x 400 / 203 = 197, less the line.
    EXPECT_EQ(Fitted_String_Grid_Columns({100, 0, 100}, 440, 1), (QList<int>{196, 0, 196}));
    // Without lines the total is 200 and nothing is taken off, giving 100 x 400 / 200 = 200.
    EXPECT_EQ(Fitted_String_Grid_Columns({100, 100}, 440, 0), (QList<int>{200, 200}));
}

TEST(FormLayout, TheSetupPlacesCentresOrMaximizesAFormFromItsSavedValue)
{
    struct TCase {
        const char* name;
        QString value;
        QSize form = {800, 600};
        int percent = 100;
        TForm_Placement want;
    };
    const QSize screen(1920, 1080);
    // The saved text runs top, height, left, width, while Bounds lists left, top, width, height.
    // "*" centres the form: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. Scaling comes
    // before centring, so at 80 percent the form is 640 x 480 and starts at (640, 300). A form
    // wider than the screen is cut to the screen's width.
    const TCase cases[] = {
        {.name = "saved", .value = u"T10tH500hL20lW700w"_s, .want = {.Bounds = {20, 10, 700, 500}}},
        {.name = "maximized", .value = u"T0tH99999hL0lW99999w"_s, .want = {.Maximized = true, .Bounds = {}}},
        {.name = "centred", .value = u"*"_s, .want = {.Bounds = {560, 240, 800, 600}}},
        {.name = "wider than the screen", .value = u"*"_s, .form = {2000, 600}, .want = {.Bounds = {0, 240, 1920, 600}}},
        {.name = "as wide as the screen", .value = u"*"_s, .form = {1920, 600}, .want = {.Bounds = {0, 240, 1920, 600}}},
        {.name = "scaled and centred", .value = u"*"_s, .percent = 80, .want = {.Bounds = {640, 300, 640, 480}}},
        {.name = "odd room: halves truncated", .value = u"*"_s, .form = {801, 601}, .want = {.Bounds = {559, 239, 801, 601}}},
        {.name = "a saved value is not scaled", .value = u"T10tH500hL20lW700w"_s, .percent = 80,
         .want = {.Bounds = {20, 10, 700, 500}}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Setup_Form_Placement(c.value, c.form, screen, c.percent), c.want) << c.name;
}

TEST(FormLayout, RestoringFillsTheKnownScreenOrMaximizesAndAMalformedValueRaises)
{
    // When restoring, "*" fills the screen instead of centring the form, and with an unknown
    // screen of 0 x 0 it maximizes.
    EXPECT_EQ(Restored_Form_Placement(u"*"_s, {1920, 1080}), (TForm_Placement{.Bounds = {0, 0, 1920, 1080}}));
    EXPECT_EQ(Restored_Form_Placement(u"*"_s, {0, 0}), (TForm_Placement{.Maximized = true, .Bounds = {}}));
    EXPECT_EQ(Restored_Form_Placement(u"T10tH500hL20lW700w"_s, {0, 0}), (TForm_Placement{.Bounds = {20, 10, 700, 500}}));
    EXPECT_EQ(Restored_Form_Placement(u"T0tH99999hL0lW99999w"_s, {1920, 1080}), (TForm_Placement{.Maximized = true, .Bounds = {}}));

    for (const QString& value : {u"T10tH5x0hL20lW700w"_s, u""_s}) {
        // A try block is used instead of EXPECT_THROW because the message is checked too;
        // ADD_FAILURE is reached only when nothing was thrown.
        try {
            Setup_Form_Placement(value, {800, 600}, {1920, 1080}, 100);
            ADD_FAILURE() << "no error for " << value.toStdString();
        } catch (const EDrxError& e) {
            EXPECT_TRUE(e.Message().contains(u"is not a valid integer value"_s)) << e.Message().toStdString();
        }
        EXPECT_THROW(Restored_Form_Placement(value, {1920, 1080}), EDrxError) << value.toStdString();
    }
}

// A grid squeezed to its margin (a collapsed side panel, a window dragged narrow) and then given
// its room again gets its columns back in their old proportions: none stays 0 wide for good.
TEST(FormLayout, ColumnsFittedToAGridNarrowerThanItsMarginComeBackWhenItWidens)
{
    struct TCase {
        const char* name;
        std::function<QList<int>(const QList<int>&, int)> fit;
    };
    // The lambdas give both functions one signature, with the string grid's line width fixed at 1.
    const TCase cases[] = {
        {.name = "data grid", .fit = [](const QList<int>& w, int width) { return Fitted_Grid_Columns(w, width); }},
        {.name = "string grid", .fit = [](const QList<int>& w, int width) { return Fitted_String_Grid_Columns(w, width, 1); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> squeezed = c.fit({100, 100}, 0);
        // The new widths are computed from the squeezed ones, so a column once cut to 0 would stay
        // at 0 through every later fit.
        const QList<int> widened = c.fit(squeezed, 440);
        // Fatal, because the checks below index both columns.
        ASSERT_EQ(widened.size(), 2);
        EXPECT_GT(widened[0], 0) << "squeezed to " << squeezed[0];
        EXPECT_EQ(widened[0], widened[1]);
    }
}

}  // namespace
