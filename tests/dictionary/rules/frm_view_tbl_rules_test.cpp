/*
 * Checks the decision functions behind the table view window with plain values, without a database
 * or a window. They cover the steps from opening to use: the kind of table, the database or totals
 * build, the user's rights, received and missing parameters, the refresh timer and the placement,
 * then the names of sub-table buttons and the print mark. Outside facts such as group membership
 * or the number of parameter rows come in as lambdas, which lets the tests also see whether they
 * were asked for.
 */
#include "dictionary/rules/frm_view_tbl_rules.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(ViewTblWindowRules, TheTypeIsComparedInUpperCase)
{
    // Blanks at the end are ignored as well, as in "Db Table  ". A type that is not one of the
    // four kinds gives None and no error.
    EXPECT_EQ(View_Tbl_Kind_Of(u"tran table"_s), TView_Tbl_Kind::Tran);
    EXPECT_EQ(View_Tbl_Kind_Of(u"Db Table  "_s), TView_Tbl_Kind::Db);
    EXPECT_EQ(View_Tbl_Kind_Of(u"SQL TABLE"_s), TView_Tbl_Kind::Sql);
    EXPECT_EQ(View_Tbl_Kind_Of(u"Batch"_s), TView_Tbl_Kind::Batch);
    EXPECT_EQ(View_Tbl_Kind_Of(u"VIEW"_s), TView_Tbl_Kind::None);
    EXPECT_EQ(View_Tbl_Kind_Of(u"EXEC SQL"_s), TView_Tbl_Kind::None);
}

TEST(ViewTblWindowRules, ANegativeKindIdIsATotalsBuildAndKeepsTheDatabase)
{
    // The sign decides what the id means. -12 becomes build 12 and leaves database 4 alone, while
    // 3 replaces the database and leaves the build at 0. Zero counts as a database id, so 4 turns
    // into 0.
    EXPECT_EQ(Apply_View_Kind_Id(-12, 4).Tbl_build_no, 12);
    EXPECT_EQ(Apply_View_Kind_Id(-12, 4).db_Id, 4);
    EXPECT_EQ(Apply_View_Kind_Id(3, 4).Tbl_build_no, 0);
    EXPECT_EQ(Apply_View_Kind_Id(3, 4).db_Id, 3);
    EXPECT_EQ(Apply_View_Kind_Id(0, 4).db_Id, 0);
}

TEST(ViewTblWindowRules, RightsWithoutSecurityAreTheGroupChecks)
{
    // Stands for a user who belongs to group 7; group 0 passes for everybody.
    const auto user_in_7 = [](int group) { return group == 0 || group == 7; };
    // Groups 0: all three on whatever the caller gave.
    EXPECT_EQ(Enable_Rights_Design(false, {}, {}, user_in_7),
              (TView_Tbl_Rights{.do_Enable_Modify = true, .Do_Enable_Add = true, .Do_Enable_Delete = true}));
    // User outside the add group: New disabled.
    EXPECT_EQ(Enable_Rights_Design(false, {}, {.Modify = 7, .Add = 9, .Delete = 0}, user_in_7),
              (TView_Tbl_Rights{.do_Enable_Modify = true, .Do_Enable_Add = false, .Do_Enable_Delete = true}));
}

TEST(ViewTblWindowRules, WithSecurityARightNotGivenStaysOffAndIsNotChecked)
{
    // Records the groups asked about, in order. Modify was not given, so group 11 must be missing
    // from the list.
    std::vector<int> checked;
    const auto pass_all = [&](int group) {
        checked.push_back(group);
        return true;
    };
    const TView_Tbl_Rights got = Enable_Rights_Design(
        true, {.do_Enable_Modify = false, .Do_Enable_Add = true, .Do_Enable_Delete = true},
        {.Modify = 11, .Add = 12, .Delete = 13}, pass_all);
    EXPECT_EQ(got, (TView_Tbl_Rights{.do_Enable_Modify = false, .Do_Enable_Add = true, .Do_Enable_Delete = true}));
    EXPECT_EQ(checked, (std::vector<int>{12, 13}));

    // With security on, a right needs both the grant and the group: Add was granted but group 12
    // refuses it, and the other two stay on.
    const TView_Tbl_Rights failed = Enable_Rights_Design(
        true, {.do_Enable_Modify = true, .Do_Enable_Add = true, .Do_Enable_Delete = true},
        {.Modify = 11, .Add = 12, .Delete = 13}, [](int group) { return group != 12; });
    EXPECT_EQ(failed, (TView_Tbl_Rights{.do_Enable_Modify = true, .Do_Enable_Add = false, .Do_Enable_Delete = true}));
}

TEST(ViewTblWindowRules, ReceivedValuesNeedAListOfAtLeastOneElement)
{
    // An invalid value, an empty list and a plain number must be refused without touching the
    // values already held. An accepted list replaces them and is not appended.
    QVariantList vars{1, 2};
    EXPECT_FALSE(Take_Received_Vars(QVariant(), vars));
    EXPECT_FALSE(Take_Received_Vars(QVariant(QVariantList{}), vars));
    EXPECT_FALSE(Take_Received_Vars(QVariant(5), vars));
    EXPECT_EQ(vars, (QVariantList{1, 2}));
    EXPECT_TRUE(Take_Received_Vars(QVariant(QVariantList{1003}), vars));
    EXPECT_EQ(vars, (QVariantList{1003}));
}

TEST(ViewTblWindowRules, ParametersAreAskedOnlyWhenTheLastCountedOneIsMissing)
{
    // The field counted tells whether the row count was requested; a statement without a
    // placeholder must not ask for it, even when parameter rows exist.
    struct TCase {
        const char* sql;
        int rows;  // ZU_TBL_PARAM rows
        QVariantList vars;
        bool ask;
        bool counted;
    };
    // With 3 rows the last parameter has index 2: {1, 2, 3} holds it, {1, 2} does not and leads to
    // the question. A null QVariant in that place counts as present, and with 0 rows there is
    // nothing to ask.
    const TCase cases[] = {
        {.sql = "select * from T", .rows = 3, .vars = {}, .ask = false, .counted = false},
        {.sql = "select * from T where A=[&0]", .rows = 0, .vars = {}, .ask = false, .counted = true},
        {.sql = "select * from T where A=[&0]", .rows = 3, .vars = {1, 2, 3}, .ask = false, .counted = true},
        {.sql = "select * from T where A=[&0]", .rows = 3, .vars = {1, 2}, .ask = true, .counted = true},
        {.sql = "select * from T where A=[&0]", .rows = 1, .vars = {QVariant()}, .ask = false, .counted = true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sql);
        SCOPED_TRACE(c.vars.size());
        bool counted = false;
        EXPECT_EQ(Tbl_Params_Must_Ask(QString::fromLatin1(c.sql),
                                      [&] {
                                          counted = true;
                                          return c.rows;
                                      },
                                      c.vars),
                  c.ask);
        EXPECT_EQ(counted, c.counted);
    }
}

TEST(ViewTblWindowRules, ASelfRefreshingSqlViewLosesItsButtonsAtTheFirstTickAndReopensAtItsRate)
{
    int counter = 0;
    // At rate 5 the first four ticks only count and hide the buttons. The fifth also reopens the
    // view and sets the counter back to 0, so that the next round starts afresh.
    for (int tick = 1; tick <= 4; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(Refresh_Tick(TView_Tbl_Kind::Sql, true, 5, counter), (TView_Tbl_Tick{.Hide_Buttons = true}));
    }
    EXPECT_EQ(Refresh_Tick(TView_Tbl_Kind::Sql, true, 5, counter),
              (TView_Tbl_Tick{.Hide_Buttons = true, .Reopen = true}));
    EXPECT_EQ(counter, 0);

    // A rate of 0, a kind other than Sql, or a false flag gives an empty tick. The counter must
    // not move either, or a later refresh would come too early.
    int other = 0;
    EXPECT_EQ(Refresh_Tick(TView_Tbl_Kind::Sql, true, 0, other), TView_Tbl_Tick{});
    EXPECT_EQ(Refresh_Tick(TView_Tbl_Kind::Db, true, 1, other), TView_Tbl_Tick{});
    EXPECT_EQ(Refresh_Tick(TView_Tbl_Kind::Tran, true, 1, other), TView_Tbl_Tick{});
    EXPECT_EQ(Refresh_Tick(TView_Tbl_Kind::Sql, false, 1, other), TView_Tbl_Tick{});  // the details are shown
    EXPECT_EQ(other, 0);
}

TEST(ViewTblWindowRules, PlacementBySpecialBoundsOrTheSavedValue)
{
    using TKind = TView_Tbl_Placement::TKind;
    struct TCase {
        int top, left, width, height;
        const char* saved;
        TView_Tbl_Placement want;
    };
    // The saved text holds top, width, height and left, each between a capital and its small
    // letter, while QRect takes left, top, width, height. "T5tW500wH400hL7l" therefore becomes
    // QRect(7, 5, 500, 400). Bounds given by the caller win over the saved text, and text that
    // cannot be read leaves the window where it is.
    const TCase cases[] = {
        // One bound set applies all four.
        {0, 100, 0, 0, "T5tW500wH400hL7l", {.Kind = TKind::Normal, .Bounds = QRect(100, 0, 0, 0)}},
        {0, 0, 0, 0, "T10tW99999wH99999hL0l", {.Kind = TKind::Maximized, .Bounds = {}}},
        {0, 0, 0, 0, "T5tW500wH400hL7l", {.Kind = TKind::Normal, .Bounds = QRect(7, 5, 500, 400)}},
        {0, 0, 0, 0, "*", {.Kind = TKind::Keep, .Bounds = {}}},
        // Malformed: a closing letter missing, or no number between the letters.
        {0, 0, 0, 0, "T5W500wH400hL7l", {.Kind = TKind::Keep, .Bounds = {}}},
        {0, 0, 0, 0, "TxtW500wH400hL7l", {.Kind = TKind::Keep, .Bounds = {}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.saved);
        EXPECT_EQ(View_Tbl_Placement(c.top, c.left, c.width, c.height, QString::fromLatin1(c.saved)), c.want);
    }
}

TEST(ViewTblRules, ASubTableButtonNameGivesItsKindAndField)
{
    // The kind stands between the first "_" and the first X and may be negative: "BTN_-1101X30"
    // gives -1101 and 30. Both parts must be whole numbers.
    struct {
        const char* name;
        bool ok;
        int kind = 0;
        int field = 0;
    } cases[] = {
        {.name = "BTN_12X5", .ok = true, .kind = 12, .field = 5},
        {.name = "BTN_-1101X30", .ok = true, .kind = -1101, .field = 30},
        {.name = "BTN_12X5X", .ok = false},   // the field is all after the first X
        {.name = "BTN_12", .ok = false},      // no X
        {.name = "BTNX_12X5", .ok = false},   // the first X before the first "_"
        {.name = "BTN_X5", .ok = false},      // no kind
        {.name = "BTN_12X", .ok = false},     // no field
        {.name = "BTN_1a2X5", .ok = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // -7 occurs in none of the names, so finding it afterwards proves that a refused name
        // leaves both outputs unwritten, not even the kind when only the field is bad.
        int kind = -7;
        int field = -7;
        EXPECT_EQ(Parse_Sub_Table_Button(QString::fromLatin1(c.name), kind, field), c.ok);
        EXPECT_EQ(kind, c.ok ? c.kind : -7);
        EXPECT_EQ(field, c.ok ? c.field : -7);
    }
}

TEST(ViewTblRules, ThePrintMarkTogglesOnAndOff)
{
    EXPECT_EQ(Toggle_Print_Mark(u"Orders"_s), u"X Orders"_s);
    EXPECT_EQ(Toggle_Print_Mark(u"X Orders"_s), u"Orders"_s);
    EXPECT_TRUE(Has_Print_Mark(u"X Orders"_s));
    // Only "X" and a blank make the mark.
    EXPECT_FALSE(Has_Print_Mark(u"Xorders"_s));
    // Without the blank the X is part of the name, so toggling adds a mark instead of cutting off
    // a letter.
    EXPECT_EQ(Toggle_Print_Mark(u"Xorders"_s), u"X Xorders"_s);
    // An empty name can be marked too, and toggling again brings the empty name back.
    EXPECT_EQ(Toggle_Print_Mark(QString()), u"X "_s);
    EXPECT_EQ(Toggle_Print_Mark(u"X "_s), QString());
}

}  // namespace
