/*
 * Checks the rules that give a screen control its name, reading direction, bound field, input
 * mask, colour line and stored place. Many tests are tables of cases run through one free
 * function, with SCOPED_TRACE naming the case that failed. The mask, grid panel and declared-field
 * tests also need a database: they open a TDb_Env, fill dictionary rows through
 * TDictionary_Builder and then call the rule. Names and docked geometry are tested in both
 * directions, since what one function writes another has to recognise.
 */
#include "dictionary/engine/ctrl_rules.h"

#include "dictionary/runtime/dyn_fields.h"
#include "dictionary/runtime/tbl_object.h"
#include "foundation/db/query.h"
#include "foundation/params/code_tables.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The result is the prefix, the kind, an "X" and the field, joined without any separator of their
// own. The underscore in "Val_12X3" belongs to the prefix passed in, which is why "Pn_Tbl" runs
// straight into its number. A negative kind keeps its minus sign.
TEST(CtrlNames, AreBuiltFromPrefixKindAndField)
{
    EXPECT_EQ(Ctrl_Name(u"Val_"_s, 12, 3), u"Val_12X3"_s);
    EXPECT_EQ(Ctrl_Name(u"VAL_"_s, -1101, 5), u"VAL_-1101X5"_s);
    EXPECT_EQ(Ctrl_Name(u"Pn_Tbl"_s, 4, 10), u"Pn_Tbl4X10"_s);
}

// Reading is not the exact reverse of building. The prefix comes back without its underscore and
// what follows it, so "Pn_Tbl4X10" gives "Pn", and a name rebuilt from the parts would differ from
// the one read.
TEST(CtrlNames, AreReadBackIntoPrefixKindAndField)
{
    struct {
        QString name;
        // Left empty, this expects the name to be refused. That covers a missing "X" or field
        // number, a name without a prefix such as "12X3", and a kind such as 99999999999 that does
        // not fit a 32-bit int.
        std::optional<TCtrl_Name> want = {};
    } cases[] = {
        {.name = u"BTN_12X5"_s, .want = TCtrl_Name{.Prefix = u"BTN"_s, .Kind_Id = 12, .Field_Id = 5}},
        {.name = u"SVAL_7X10"_s, .want = TCtrl_Name{.Prefix = u"SVAL"_s, .Kind_Id = 7, .Field_Id = 10}},
        {.name = u"Val_12X3"_s, .want = TCtrl_Name{.Prefix = u"Val"_s, .Kind_Id = 12, .Field_Id = 3}},
        {.name = u"VAL_-1101X5"_s, .want = TCtrl_Name{.Prefix = u"VAL"_s, .Kind_Id = -1101, .Field_Id = 5}},
        {.name = u"Pn_Tbl4X10"_s, .want = TCtrl_Name{.Prefix = u"Pn"_s, .Kind_Id = 4, .Field_Id = 10}},
        {.name = u"LB_12"_s},
        {.name = u"Val_12X"_s},
        {.name = u"Label1"_s},
        {.name = u"12X3"_s},
        {.name = u"Val_99999999999X3"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(Parse_Ctrl_Name(c.name), c.want);
    }
}

// The panel is decided first: on a panel-grid panel both flags stay off, even for "T". Elsewhere
// "T" sets RightToLeft and "F" clears both. Empty, "x" and the lower-case "t" fall through to
// ParentBiDi, so the comparison is case-sensitive and an unknown value inherits from the parent.
TEST(CtrlBiDi, FollowsTheHebrewFlagExceptOnPanelGridPanels)
{
    struct {
        QString hebrew;
        bool on_grid_panel;
        TBiDi_Flags want;
    } cases[] = {
        {.hebrew = u"F"_s, .on_grid_panel = false, .want = {.RightToLeft = false, .ParentBiDi = false}},
        {.hebrew = u"T"_s, .on_grid_panel = true, .want = {.RightToLeft = false, .ParentBiDi = false}},
        {.hebrew = u""_s, .on_grid_panel = true, .want = {.RightToLeft = false, .ParentBiDi = false}},
        {.hebrew = u"T"_s, .on_grid_panel = false, .want = {.RightToLeft = true, .ParentBiDi = false}},
        {.hebrew = u""_s, .on_grid_panel = false, .want = {.RightToLeft = false, .ParentBiDi = true}},
        {.hebrew = u"x"_s, .on_grid_panel = false, .want = {.RightToLeft = false, .ParentBiDi = true}},
        {.hebrew = u"t"_s, .on_grid_panel = false, .want = {.RightToLeft = false, .ParentBiDi = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hebrew.toStdString() + (c.on_grid_panel ? " on a panel-grid panel" : ""));
        EXPECT_EQ(Get_BiDi_Flags(c.on_grid_panel, c.hebrew), c.want);
    }
}

// The type's hundred chooses the name pattern, and the round hundreds 100, 200, 300 and 400 stay
// outside the families and bind the plain field. Types 101 and 201 build the name from ZUDATA_FROM
// and SELECTFIELDNAME, 301 from ZUDATA_FROM and the two lookup fields. In the 400 family the type
// number takes the place of ZUDATA_FROM: type 450 gives "X_450_X" where type 301 gives "X_12_X".
TEST(CalcFieldCtrl, BindsTheCalculatedFieldOfItsFamilyOrTheFieldItself)
{
    struct {
        int type;
        QString want;
    } cases[] = {
        {.type = 101, .want = u"Calc_X_NAME_X_12_X_SEL"_s},
        {.type = 199, .want = u"Calc_X_NAME_X_12_X_SEL"_s},
        {.type = 201, .want = u"Calc_200_NAME_X_12_X_SEL"_s},
        {.type = 250, .want = u"Calc_200_NAME_X_12_X_SEL"_s},
        {.type = 301, .want = u"Calc_300_NAME_X_12_X_BY_X_RES"_s},
        {.type = 399, .want = u"Calc_300_NAME_X_12_X_BY_X_RES"_s},
        {.type = 450, .want = u"Calc_400_NAME_X_450_X_BY_X_RES"_s},
        {.type = 499, .want = u"Calc_400_NAME_X_499_X_BY_X_RES"_s},
        {.type = 200, .want = u"NAME"_s},
        {.type = 300, .want = u"NAME"_s},
        {.type = 400, .want = u"NAME"_s},
        {.type = 100, .want = u"NAME"_s},
        {.type = 4, .want = u"NAME"_s},
        {.type = 500, .want = u"NAME"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The field name carries two trailing blanks that no expected name contains, so they have
        // to be trimmed before the name is put together. Otherwise the control would be bound to a
        // field that does not exist.
        EXPECT_EQ(Calc_Field_Ctrl_Field({.FIELDTYPEID = c.type,
                                         .FIELDNAME = u"NAME  "_s,
                                         .ZUDATA_FROM = u"12"_s,
                                         .SELECTFIELDNAME = u"SEL"_s,
                                         .LOOKUPBYFIELD = u"BY"_s,
                                         .LOOKUPRESULTBYFIELD = u"RES"_s}),
                  c.want);
    }
}

// The name is composed in two places: Add_Dyn_Fields declares the calculated fields and
// Calc_Field_Ctrl_Field names the one to bind. This test takes one definition from each family and
// holds the two together, so a change of pattern on one side alone fails here.
TEST(CalcFieldCtrl, BindsTheFieldTheTableQueryDeclares)
{
    TDb_Env env;
    TDictionary_Builder dict;
    const TField_Def defs[] = {
        {.id = 1, .name = u"C_TBL"_s, .type = 104, .from = 7, .select_size = 9, .select_field_name = u"S"_s},
        {.id = 2, .name = u"C_VARS"_s, .type = 201, .from = 7, .select_field_name = u"S"_s},
        {.id = 3, .name = u"C_LOOK"_s, .type = 302, .from = 7, .lookup_by = u"B"_s, .lookup_result = u"R"_s},
        {.id = 4, .name = u"C_PRICE"_s, .type = 450, .from = 7, .lookup_by = u"B"_s, .lookup_result = u"R"_s},
    };
    // The fields belong to kind -30, the negated id of table 30, and the same number is handed to
    // Add_Dyn_Fields below.
    dict.Table({.id = 30});
    dict.Kind(-30).Fields({std::begin(defs), std::end(defs)});
    TDRXQVQuery q;
    q.SQL.SetText(u"select 1 as CODE"_s);
    q.Open();
    // Stops the test unless all four definitions became fields. With fewer, the lookups below
    // would fail without showing that the declaring side was the cause.
    ASSERT_EQ(Add_Dyn_Fields(-30, q, {}), 4);
    for (const TField_Def& d : defs) {
        SCOPED_TRACE(d.name.toStdString());
        // ZUDATA_FROM is passed as text although the definition holds it as a number, hence the
        // conversion of 7 to "7".
        const QString bound = Calc_Field_Ctrl_Field({.FIELDTYPEID = d.type,
                                                     .FIELDNAME = d.name,
                                                     .ZUDATA_FROM = QString::number(d.from),
                                                     .SELECTFIELDNAME = d.select_field_name,
                                                     .LOOKUPBYFIELD = d.lookup_by,
                                                     .LOOKUPRESULTBYFIELD = d.lookup_result});
        EXPECT_NE(q.FindField(bound), nullptr) << bound.toStdString() << " among "
                                               << q.FieldNames().join(u',').toStdString();
    }
}

// A picture that reads as a positive whole number is the number of a line in the input mask table;
// other text is the mask itself. So "3" gives the stored mask, while "0" and "-3" come back
// unchanged. A line that is not there, such as "4", gives an empty mask and a message, whereas an
// empty picture gives an empty mask silently.
TEST(PictureMask, NamesALineOfTheInputMaskTableOrIsTheMask)
{
    TDb_Env env;
    TDictionary_Builder dict;
    dict.Table({.id = Tbl_Input_Masks, .detail_kind = 600})
        .Field({.id = 1, .name = u"MASK"_s, .type = 4, .from = 1, .size = 20});
    dict.Line(3, u"day and month"_s, Pack({{1, u"!99/99;1;_"_s}}));
    struct {
        QString picture;
        QString want;
        bool reported = false;
    } cases[] = {
        {.picture = u"3"_s, .want = u"!99/99;1;_"_s},
        {.picture = u"!99/99"_s, .want = u"!99/99"_s},
        {.picture = u"0"_s, .want = u"0"_s},
        {.picture = u"-3"_s, .want = u"-3"_s},
        {.picture = u""_s, .want = u""_s},
        {.picture = u"4"_s, .want = u""_s, .reported = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.toStdString());
        // A new capture for each case keeps the message of one picture from being counted for the
        // next.
        TMessage_Capture messages;
        EXPECT_EQ(Picture_Mask(c.picture), c.want);
        EXPECT_EQ(!messages.lines.isEmpty(), c.reported) << messages.lines.join(u'|').toStdString();
    }
}

TEST(ColorRuleLine, IsTheFixedLineOrTheRowsValue)
{
    struct {
        const char* name;
        int color_num;
        bool is_boolean;
        QVariant value;
        std::optional<int> want = {};
    } cases[] = {
        {.name = "a fixed line whatever the row", .color_num = 5, .is_boolean = true, .value = u"T"_s, .want = 5},
        {.name = "fixed line 0", .color_num = 0, .is_boolean = false, .value = 9, .want = 0},
        {.name = "yes/no 'T'", .color_num = -1, .is_boolean = true, .value = u"T"_s, .want = 1},
        {.name = "yes/no 'T' with blanks after", .color_num = -1, .is_boolean = true, .value = u"T  "_s, .want = 1},
        {.name = "yes/no 'F'", .color_num = -1, .is_boolean = true, .value = u"F"_s, .want = 0},
        {.name = "yes/no empty", .color_num = -1, .is_boolean = true, .value = QVariant(), .want = 0},
        {.name = "an integer", .color_num = -1, .is_boolean = false, .value = qlonglong(7), .want = 7},
        {.name = "an integer text", .color_num = -1, .is_boolean = false, .value = u"7"_s, .want = 7},
        {.name = "a real, rounded", .color_num = -1, .is_boolean = false, .value = 6.6, .want = 7},
        {.name = "no value", .color_num = -1, .is_boolean = false, .value = QVariant(), .want = 0},
        {.name = "a text that is no number", .color_num = -1, .is_boolean = false, .value = u"red"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMyColor_Obj rule;
        rule.Color_Fld = u"STATUS"_s;
        rule.Color_Tbl = 4;
        rule.Color_num = c.color_num;
        rule.Is_Boolean = c.is_boolean;
        EXPECT_EQ(Color_Rule_Line(rule, c.value), c.want);
    }
}

// Zeros carry the meaning here. Only a height is kind 1, nothing at all kind 2, only a width kind
// 3. A height with a Top of at least 10000 is kind 4, so 10000 counts and 9999 does not. Any other
// mixture is kind 0, including a large Top without a height.
TEST(StoredGeometry, KindIsReadFromThePatternOfTheFourNumbers)
{
    struct {
        TStored_Geometry g;
        int want;
    } cases[] = {
        {.g = {.Top = 0, .Left = 0, .Width = 0, .Height = 120}, .want = 1},
        {.g = {.Top = 0, .Left = 0, .Width = 0, .Height = 0}, .want = 2},
        {.g = {.Top = 0, .Left = 0, .Width = 200, .Height = 0}, .want = 3},
        {.g = {.Top = 99999, .Left = 0, .Width = 0, .Height = 120}, .want = 4},
        {.g = {.Top = 10000, .Left = 0, .Width = 0, .Height = 5}, .want = 4},
        {.g = {.Top = 9999, .Left = 0, .Width = 0, .Height = 5}, .want = 0},
        {.g = {.Top = 99999, .Left = 0, .Width = 0, .Height = 0}, .want = 0},
        {.g = {.Top = 0, .Left = 0, .Width = 100, .Height = 50}, .want = 0},
        {.g = {.Top = 5, .Left = 0, .Width = 0, .Height = 50}, .want = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.g.Top << "," << c.g.Left << "," << c.g.Width << "," << c.g.Height);
        EXPECT_EQ(Geometry_Kind(c.g.Top, c.g.Left, c.g.Width, c.g.Height), c.want);
        // The overload taking the struct must agree with the one taking four numbers, whose order
        // is Top, Left, Width, Height.
        EXPECT_EQ(Geometry_Kind(c.g), c.want);
    }
}

// A docked area keeps only the size that docking leaves open: top and bottom keep the height 120,
// right keeps the width 200, and the position is dropped. Left docking is the exception, stored
// with its full bounds and read back as kind 0 like a free control. The side of a right-docked
// area cannot be recovered from the stored numbers.
TEST(StoredGeometry, DockedAreasAreStoredAsPatternsAndReadBackByKind)
{
    // QRect takes left before top while TStored_Geometry lists Top first. Four different numbers
    // make a swap show up.
    const QRect bounds(15, 30, 200, 120);  // left 15, top 30
    struct {
        const char* name;
        TDock dock;
        TStored_Geometry want;
        int kind;
    } cases[] = {
        {.name = "top", .dock = TDock::Top, .want = {.Top = 0, .Left = 0, .Width = 0, .Height = 120}, .kind = 1},
        {.name = "bottom", .dock = TDock::Bottom, .want = {.Top = 99999, .Left = 0, .Width = 0, .Height = 120},
         .kind = 4},
        {.name = "right: applied as left-docked", .dock = TDock::Right,
         .want = {.Top = 0, .Left = 0, .Width = 200, .Height = 0}, .kind = 3},
        {.name = "filling", .dock = TDock::Client, .want = {}, .kind = 2},
        {.name = "left: its own bounds", .dock = TDock::Left,
         .want = {.Top = 30, .Left = 15, .Width = 200, .Height = 120}, .kind = 0},
        {.name = "free", .dock = TDock::None, .want = {.Top = 30, .Left = 15, .Width = 200, .Height = 120},
         .kind = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TStored_Geometry g = Get_Ctrl_Geometry(c.dock, bounds);
        EXPECT_EQ(g, c.want);
        EXPECT_EQ(Geometry_Kind(g), c.kind);
    }
}

// Touching is not overlapping. A control at 0 with width 10 covers the points 0 to 9, so a
// neighbour starting at 10 shares none with it. Overlap is needed on both axes: the last case
// shares rows 5 to 14 but no column.
TEST(CtrlsOverlap, OnlyWhenTheRectanglesShareInnerPoints)
{
    struct {
        const char* name;
        QRect a;
        QRect b;
        bool want;
    } cases[] = {
        {.name = "side by side, a shared edge", .a = {0, 0, 10, 10}, .b = {10, 0, 10, 10}, .want = false},
        {.name = "one above the other, a shared edge", .a = {0, 0, 10, 10}, .b = {0, 10, 10, 10}, .want = false},
        {.name = "a shared corner", .a = {0, 0, 10, 10}, .b = {10, 10, 10, 10}, .want = false},
        {.name = "one inside the other", .a = {0, 0, 100, 100}, .b = {10, 10, 20, 20}, .want = true},
        {.name = "the other inside the one", .a = {10, 10, 20, 20}, .b = {0, 0, 100, 100}, .want = true},
        {.name = "crossing", .a = {0, 0, 10, 10}, .b = {5, 5, 10, 10}, .want = true},
        {.name = "the same place", .a = {3, 4, 10, 10}, .b = {3, 4, 10, 10}, .want = true},
        {.name = "apart", .a = {0, 0, 10, 10}, .b = {30, 0, 10, 10}, .want = false},
        {.name = "beside in one row, overlapping in the other", .a = {0, 0, 10, 50}, .b = {20, 5, 10, 10},
         .want = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ctrls_Overlap(c.a, c.b), c.want);
        // Swapping the two rectangles must not change the answer, so callers may pass them in
        // either order.
        EXPECT_EQ(Ctrls_Overlap(c.b, c.a), c.want);
    }
}

// The answer follows a chain: the object type's input definition with main code 1 names a grid
// kind, and that kind's GRD_PANEL_HEIGHT must be above 0. Each false case breaks one link or more,
// and a missing row means no panel, not an error.
TEST(GridPanel, IsShownByTheMainGridKindWithAPanelHeight)
{
    TDb_Env env;
    TDictionary_Builder dict;
    struct {
        const char* name;
        int object_type;
        int main_code = 1;
        std::optional<int> panel_height = {};  // none: the kind row is missing
        bool want;
    } cases[] = {
        {.name = "panel height 40", .object_type = 501, .panel_height = 40, .want = true},
        {.name = "panel height 0", .object_type = 502, .panel_height = 0, .want = false},
        {.name = "only a second input definition", .object_type = 503, .main_code = 2, .panel_height = 40,
         .want = false},
        {.name = "the grid kind is missing", .object_type = 504, .want = false},
        {.name = "no input definition", .object_type = 505, .main_code = 0, .want = false},
    };
    // All rows are written before the first check, so each lookup has to pick out its own object
    // type among the others.
    for (const auto& c : cases) {
        // Ten times the object type gives each case a kind of its own, for example 5010 for 501.
        const int kind = c.object_type * 10;
        if (c.panel_height) {
            dict.Kind(kind);
            Exec_Sql(u"update ZUKIND set GRD_PANEL_HEIGHT="_s + QString::number(*c.panel_height)
                     + u" where KINDID="_s + QString::number(kind));
        }
        // A main code of 0 leaves the input definition out. Object type 504 gets one that points
        // at kind 5040, for which no row was written.
        if (c.main_code > 0)
            dict.Object_Input({.object_type = c.object_type, .main_code = c.main_code, .grid_kind = kind});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Obj_Type_Has_Grid_Panel(c.object_type), c.want);
    }
}

}  // namespace
