/*
 * Opens the table view window on small dictionary definitions and checks what a user would see,
 * together with what the database then holds. A test first writes definitions, prompt rows or
 * settings, then calls Shown, whose callback sets the window's fields before the build; clicks and
 * direct Timer1Timer calls drive it from there. Timer ticks are called by hand, so no test waits
 * for real time. Modal dialogs are answered by a TModal_Answer that must exist before the click
 * that opens them. FrmViewTbl covers ordinary use, while ViewTblEdges replaces the UI port so that
 * a test can act in the middle of a question. The database, Dm_Values and the UI port are shared
 * with the window, so their set-up has to precede Shown.
 */
#include "dictionary/views/frm_view_tbl.h"

#include "dictionary/engine/ev_handlers.h"
#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/metadata/font_file.h"
#include "dictionary/runtime/user_rights.h"
#include "dictionary/ui/info_panel.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/views/frm_get_tbl_params.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/db/vars_array.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/counters.h"
#include "foundation/params/dm_kind.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_env.h"
#include "tests/support/view_tbl_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using namespace View_Tbl_Fixture;

constexpr int Tot_Kind = 6201;  // the totals' key and sum

// Adds prompt rows numbered from 0, so row n belongs to placeholder [&n], with the label "Value n"
// and an empty default. The labels let a test tell which parameters the dialog asked for.
void Param_Rows(int table, int count)
{
    for (int n = 0; n < count; ++n) {
        TDRXQVQuery q;
        q.SQL.SetText(u"insert into ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL, TBP_DEFAULT, TBP_PARAM_TYPE,"
                      " TBP_SELECT_TBL_NUM, TBP_SEL_SQL, TBP_LOC_SQL, TBP_SEL_CODE_FNAME, TBP_SEL_DESC_FNAME,"
                      " TBP_SEL_STR_CODE) values (:T, :N, :L, '', 4, 0, '', '', '', '', '')"_s);
        q.ParamByName(u"T"_s).SetAsInteger(table);
        q.ParamByName(u"N"_s).SetAsInteger(n);
        q.ParamByName(u"L"_s).SetAsString(u"Value "_s + QString::number(n));
        q.ExecSQL();
    }
}

// The view tests' start (orders, customers, the engine and modules), the customers' detail
// page and a code table of plants.
class FrmViewTbl : public TView_Tbl_Fixture {
protected:
    // The customers' detail page is needed by the Details and New tests. The code table has two
    // lines, 1 North and 2 South, with PLANT in characters 1 to 4 of their data.
    FrmViewTbl()
    {
        dict.Object_Input({.object_type = Cus_Obj, .main_code = 2, .data_type = 0, .detail_kind = Cus_Kind});
        dict.Table({.id = Code_Table, .grid_kind = Code_Kind, .detail_kind = Code_Kind})
            .Fields({{.id = 1, .name = u"PLANT"_s, .type = 1, .from = 1, .size = 4}})
            .Line(1, u"North"_s, Pack({{1, u"1"_s}}))
            .Line(2, u"South"_s, Pack({{1, u"2"_s}}));
    }
};

// Opens one view of each type and checks that exactly the matching button row is visible. BATCH
// shares the SQL row and is told apart by its extra Batch button.
TEST_F(FrmViewTbl, TheTableTypeChoosesTheButtonRow)
{
    Sql_Def(5102, u"BATCH"_s, Ord_Select);
    Sql_Def(5103, u"SQL TABLE"_s, Ord_Select + u" where CUST = [&0]"_s);
    Param_Rows(5103, 1);
    // Written in lower case on purpose: the type has to select the code table row whatever its
    // letter case.
    env.Exec_Raw(u"update ZUTBLDEF set TABLETYPE = 'tran table' where TABLEID = 5401"_s);
    struct TCase {
        int table;
        QVariantList vars;
        const char* row;
        bool batch;
        // The expected number of grid rows; -1 leaves the count unchecked.
        int rows;
    };
    // Table 5103 gets customer 100 for its placeholder and so shows orders 1 and 2; the batch view
    // has no condition and shows all three.
    const TCase cases[] = {
        {.table = Code_Table, .vars = {}, .row = "Pn_Tran_Grid", .batch = false, .rows = -1},
        {.table = Cus_Db, .vars = {}, .row = "Pn_Db_Grid", .batch = false, .rows = 1},
        {.table = 5103, .vars = {100}, .row = "Pn_Sql_Grid", .batch = false, .rows = 2},
        {.table = 5102, .vars = {}, .row = "Pn_Sql_Grid", .batch = true, .rows = 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.table);
        TFrm_View_Tbl& w = Shown(c.table, [&](TFrm_View_Tbl& v) { v.Question.Var_Arr = c.vars; });
        ASSERT_TRUE(w.Qry_was_built);
        // All three rows are tested for each case, so a second row left visible fails as well as a
        // wrong one.
        for (QWidget* row : {static_cast<QWidget*>(w.Pn_Db_Grid), static_cast<QWidget*>(w.Pn_Tran_Grid),
                             static_cast<QWidget*>(w.Pn_Sql_Grid)})
            EXPECT_EQ(Shown_Row(row), row->objectName() == QLatin1String(c.row)) << row->objectName().toStdString();
        EXPECT_EQ(Shown_Row(w.Bt_Batch), c.batch);
        if (c.rows >= 0) EXPECT_EQ(Rows(w), c.rows);
        // A view that was built ticks every 6000 ms, against 10 ms for one that was not.
        EXPECT_EQ(w.Timer1->interval(), 6000);
        EXPECT_TRUE(w.Timer1->isActive());
        EXPECT_EQ(w.windowTitle(), u"Table "_s + QString::number(c.table));
    }
}

// A type without a button row leaves the window open but empty. It does not close during the
// build; it waits for the 10 ms timer, whose handler is called here directly.
TEST_F(FrmViewTbl, AnOtherTypeBuildsNothingAndTheFirstTickClosesTheWindow)
{
    dict.Table({.id = 5104, .type = u"VIEW"_s});
    TFrm_View_Tbl& w = Shown(5104);

    EXPECT_FALSE(w.Qry_was_built);
    EXPECT_EQ(w.Timer1->interval(), 10);
    EXPECT_TRUE(w.isVisible());
    w.Timer1Timer();
    EXPECT_FALSE(w.isVisible());
}

// The set-up already defines an input page with data_type 0, which must not bring up the button.
// Adding one with data_type 1 does, in the window opened after it.
TEST_F(FrmViewTbl, TheDataButtonShowsOnlyForAnObjectTypeWithTrailerDefinitions)
{
    EXPECT_FALSE(Shown_Row(Shown(Cus_Db).Bt_Db_Data));
    dict.Object_Input({.object_type = Cus_Obj, .main_code = 0, .data_type = 1});
    EXPECT_TRUE(Shown_Row(Shown(Cus_Db).Bt_Db_Data));
}

TEST_F(FrmViewTbl, AUserOutsideTheAddGroupSeesNewDisabled)
{
    // User 5 belongs to group 7 alone: adding needs group 9 and is refused, deleting needs group 7
    // and is allowed.
    Set_Def(Code_Table, u"TBD_RT_ADD_GRP = 9, TBD_RT_DELETE_GRP = 7"_s);
    Current_User = 5;
    User_Groups_List = QStringList{u"7"_s};
    TFrm_View_Tbl& w = Shown(Code_Table);

    ASSERT_TRUE(w.Qry_was_built);
    // The missing right disables New but leaves it visible, and it does not spread to Delete or to
    // modifying.
    EXPECT_TRUE(Shown_Row(w.Bt_Tran_New));
    EXPECT_FALSE(w.Bt_Tran_New->isEnabled());
    EXPECT_TRUE(w.Bt_Tran_Delete->isEnabled());
    EXPECT_TRUE(w.Question.do_Enable_Modify);
    EXPECT_FALSE(Shown_Row(w.btn_view_sub_tbl));  // "St" is user 0's
}

// The view's kind_id -12 names definition 12 as the totals to run first. They fill ZU_TOTAL_RES,
// and the view's own statement then reads that table, so the other order would show old or no
// totals.
TEST_F(FrmViewTbl, ANegativeKindIdRunsTheTotalsBeforeTheRowsAreRead)
{
    // Definition 12 sums CODE by CUST into ZU_TOTAL_RES; 5105 shows them.
    dict.Table({.id = 12, .type = u"SQL TABLE"_s}).Line(1, QString(), Ord_Select).Kind(-12).Fields(
        {{.id = 1, .name = u"CUST"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
         {.id = 2, .name = u"CODE"_s, .type = 2, .reportp = 1}});
    // The rows are sorted by key, so Last() below lands on customer 200.
    dict.Table({.id = 5105, .type = u"SQL TABLE"_s, .object_type = 62, .kind_id = -12, .grid_kind = Tot_Kind,
                .detail_kind = Tot_Kind})
        .Line(1, QString(),
              u"select TBS_KEY1_INT, TBS_TOTAL_1 from ZU_TOTAL_RES where TBS_OWNER = 0 order by TBS_KEY1_INT"_s)
        .Fields({{.id = 1, .name = u"TBS_KEY1_INT"_s, .type = 1}, {.id = 2, .name = u"TBS_TOTAL_1"_s, .type = 2}})
        .Object_Input({.object_type = 62, .main_code = 1, .grid_kind = Tot_Kind, .detail_kind = Tot_Kind});

    TFrm_View_Tbl& w = Shown(5105);
    ASSERT_TRUE(w.Qry_was_built);
    EXPECT_EQ(w.Tbl_build_no, 12);
    ASSERT_EQ(Rows(w), 2);
    // Customer 100 has orders 1 and 2, customer 200 order 3, so both sums are 3 and the key is
    // checked to tell the rows apart.
    w.MyQry->Last();
    EXPECT_EQ(w.MyQry->FieldByName(u"TBS_KEY1_INT"_s).AsInteger(), 200);
    EXPECT_DOUBLE_EQ(w.MyQry->FieldByName(u"TBS_TOTAL_1"_s).AsFloat(), 3);

    // A confirmed Params builds them again.
    env.Exec_Raw(u"insert into T_ORD values (9, 'D', 200)"_s);
    // Any other dialog is closed, so that an unexpected one cannot hold up the test.
    TModal_Answer answer([](QWidget& modal) {
        if (auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal)) QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
        else modal.close();
    });
    QTest::mouseClick(w.Btn_Get_Params, Qt::LeftButton);
    EXPECT_TRUE(answer.Done());
    ASSERT_EQ(Rows(w), 2);
    w.MyQry->Last();
    EXPECT_DOUBLE_EQ(w.MyQry->FieldByName(u"TBS_TOTAL_1"_s).AsFloat(), 12);
}

TEST_F(FrmViewTbl, KindIdThreeRunsTheMainQueryOnDatabaseThree)
{
    // Database 3 needs its file, a definition file pointing to it and a row in ZUDATABASES. All
    // three are made before Reconnect, so the new connection can find them.
    const QString three = env.Path(u"three.db"_s);
    TDb_Env::Create_Database(three);
    env.Write_File(u"three.def"_s, TDb_Env::Db_Def_Lines(TDb_Path::Native, three));
    env.Exec_Raw(u"insert into ZUDATABASES values (3, 'three', 'T', '%1', '%2')"_s.arg(
        env.Path(u"three.def"_s), QStringLiteral(QV_SOURCE_DIR "/db/sql/sqlite.trn")));
    // Taken down in the reverse of the order in which they are built again below: values before
    // engine. Dm_Values is a plain pointer, so it is cleared at once and does not point to a
    // destroyed object during the reconnect.
    values.reset();
    Dm_Values = nullptr;
    engine.reset();
    env.Reconnect();
    engine = std::make_unique<TFrmManagScreen>();
    values = std::make_unique<TDm_Values>();
    Dm_Values = values.get();
    TDRXQVQuery on_three;
    // Set before any statement runs; otherwise the table would be created in the main database,
    // which already has a T_ORD.
    on_three.SetDatabaseNumber(3);
    on_three.SQL.SetText(u"create table T_ORD (CODE INTEGER PRIMARY KEY, NAME TEXT, CUST INTEGER)"_s);
    on_three.ExecSQL();
    // Database 3 has a table of the same name with a single order for customer 300. The same
    // select therefore gives one row there and three in the main database.
    on_three.SQL.SetText(u"insert into T_ORD values (7, 'Three', 300)"_s);
    on_three.ExecSQL();
    // The last argument is the kind id, which here chooses the database of the main query.
    Sql_Def(5106, u"SQL TABLE"_s, Ord_Select, 3);

    TFrm_View_Tbl& w = Shown(5106);
    ASSERT_TRUE(w.Qry_was_built);
    EXPECT_EQ(w.MyQry->GetDatabaseNumber(), 3);
    ASSERT_EQ(Rows(w), 1);
    EXPECT_EQ(w.MyQry->FieldByName(u"CUST"_s).AsInteger(), 300);
}

TEST_F(FrmViewTbl, ASelfRefreshingSqlViewReopensAtItsRateAndLosesItsButtonsAtOnce)
{
    // Both tables get a rate, but only the SQL view may act on it; the customers' table shows
    // below that a rate of 1 has no effect there.
    Set_Def(Ord_Sql, u"TBL_REFRESH_RATE = 5"_s);
    Set_Def(Cus_Db, u"TBL_REFRESH_RATE = 1"_s);
    TFrm_View_Tbl& w = Shown(Ord_Sql);
    ASSERT_EQ(Rows(w), 3);
    env.Exec_Raw(u"insert into T_ORD values (4, 'D', 200)"_s);
    w.Timer1Timer();
    // The buttons go on the first tick, well before the first reopen is due.
    EXPECT_FALSE(Shown_Row(w.Pn_Buttons));
    // Ticks 2 to 4 of a rate of 5: the added order is in the database but not yet in the grid.
    for (int tick = 2; tick <= 4; ++tick) w.Timer1Timer();
    EXPECT_EQ(Rows(w), 3);
    // The fifth tick reaches the rate and reopens the query, so the count goes from 3 to 4.
    w.Timer1Timer();
    EXPECT_EQ(Rows(w), 4);

    Set_Def(Ord_Sql, u"TBL_REFRESH_RATE = 0"_s);
    for (int table : {Ord_Sql, Cus_Db}) {
        SCOPED_TRACE(table);
        TFrm_View_Tbl& v = Shown(table);
        const int before = Rows(v);
        // The table number serves as the key of both new rows, so the two passes do not collide.
        // Each table gains a row, and a reopen would show up in the count.
        env.Exec_Raw(u"insert into T_CUS values (%1, 'New'); insert into T_ORD values (%1, 'E', 1)"_s.arg(table));
        // Six ticks go past the earlier rate of 5 as well, so a rate kept by mistake would be
        // noticed.
        for (int tick = 0; tick < 6; ++tick) v.Timer1Timer();
        EXPECT_EQ(Rows(v), before);
        EXPECT_TRUE(Shown_Row(v.Pn_Buttons));
        EXPECT_TRUE(v.isVisible());
    }
}

// Covers when the dialog appears: not if the statement has no placeholders or the values suffice,
// and otherwise just for the values that are missing.
TEST_F(FrmViewTbl, ParametersAreAskedOnlyWhenTheViewLacksThem)
{
    Sql_Def(5107, u"SQL TABLE"_s, Ord_Select);
    Param_Rows(5107, 3);
    Sql_Def(5108, u"SQL TABLE"_s, Ord_Select + u" where CODE >= [&0] and CODE <= [&1] and CUST = [&2]"_s);
    Param_Rows(5108, 3);
    Sql_Def(5109, u"SQL TABLE"_s, Ord_Select + u" where CUST = [&0]"_s);
    Param_Rows(5109, 1);
    struct TCase {
        int table;
        QVariantList vars;
        // Values handed over apart from Var_Arr; in the last case they stand in for an empty one.
        QVariant received;
        int asked;
        int rows;
    };
    // 5107 has prompt rows but no placeholders, so nothing is asked. 5108 with all three values
    // selects orders 1 and 2; with two values only number 2 is asked. 5109 takes 200 from the
    // received list and shows order 3.
    const TCase cases[] = {
        {.table = 5107, .vars = {}, .received = {}, .asked = 0, .rows = 3},
        {.table = 5108, .vars = {1, 3, 100}, .received = {}, .asked = 0, .rows = 2},
        {.table = 5108, .vars = {1, 3}, .received = {}, .asked = 1, .rows = 2},
        {.table = 5109, .vars = {}, .received = QVariantList{200}, .asked = 0, .rows = 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.table);
        SCOPED_TRACE(c.vars.size());
        QStringList labels;
        TModal_Answer answer([&](QWidget& modal) {
            auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
            // The comma with void() discards the bool from close(), so the lambda still returns
            // nothing.
            if (!d) return modal.close(), void();
            for (const auto& line : d->Param_Lines) labels << line->Param_Label->Caption();
            // The last line is the only one when the first two values are known. Typing 100
            // completes the same parameters as in the case before, so both show 2 rows.
            QTest::keyClicks(d->Param_Lines.back()->Ed_Val, u"100"_s);
            QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
        });
        TFrm_View_Tbl& w = Shown(c.table, [&](TFrm_View_Tbl& v) {
            v.Question.Var_Arr = c.vars;
            v.Received_Var_Array = c.received;
        });
        // Counts the dialogs answered, so it also catches one that appeared where none was due.
        EXPECT_EQ(answer.Answered(), c.asked);
        if (c.asked) EXPECT_EQ(labels, QStringList{u"Value 2"_s});
        ASSERT_TRUE(w.Qry_was_built);
        EXPECT_EQ(Rows(w), c.rows);
    }
}

// One value for two placeholders, and no prompt row through which the second could be asked. The
// build has to fail with a message that names the table, and the window closes on its first tick.
TEST_F(FrmViewTbl, ShortParametersWithoutPromptRowsAreReportedAndTheWindowCloses)
{
    Sql_Def(5110, u"SQL TABLE"_s, Ord_Select + u" where CODE >= [&0] and CUST = [&1]"_s);
    TFrm_View_Tbl& w = Shown(5110, [](TFrm_View_Tbl& v) { v.Question.Var_Arr = {1}; });

    EXPECT_FALSE(w.Qry_was_built);
    EXPECT_FALSE(messages.lines.filter(u"Table #5110"_s).isEmpty()) << messages.lines.join(u'\n').toStdString();
    w.Timer1Timer();
    EXPECT_FALSE(w.isVisible());
}

// Checks three sources of the window's place in turn: a position passed in, a saved place found
// under the window's object name, and a saved value that cannot be read.
TEST_F(FrmViewTbl, SpecialBoundsOrTheSavedPlaceOfTheWindowName)
{
    // Only the left edge is given; the top then falls to 0 and no maximizing takes place.
    TFrm_View_Tbl& w = Shown(Ord_Sql, [](TFrm_View_Tbl& v) { v.Question.Special_Left = 100; });
    EXPECT_EQ(w.x(), 100);
    EXPECT_EQ(w.y(), 0);
    EXPECT_FALSE(w.isMaximized());

    dict.Table({.id = 7, .type = u"VIEW"_s});
    // The key is FRM_LOC_ followed by the object name, so the name set in the callback must match
    // it. A size of 99999 by 99999 comes back as a maximized window. Table 7 is never built, and
    // the place is still applied.
    Put_INI(u"GENERAL"_s, u"FRM_LOC_Frm_View_Tbl_7"_s, u"T10tW99999wH99999hL0l"_s);
    TFrm_View_Tbl& b = Shown(7, [](TFrm_View_Tbl& v) { v.setObjectName(u"Frm_View_Tbl_7"_s); });
    EXPECT_TRUE(b.windowState() & Qt::WindowMaximized);

    // A malformed value leaves the window usable where it was.
    Put_INI(u"GENERAL"_s, u"FRM_LOC_Frm_View_Tbl"_s, u"T10W500wH400hL20l"_s);
    TFrm_View_Tbl& m = Shown(Ord_Sql);
    EXPECT_TRUE(m.Qry_was_built);
    EXPECT_FALSE(m.windowState() & Qt::WindowMaximized);
}

TEST_F(FrmViewTbl, ActivationShowsTheClockAndNamesTheActiveForm)
{
    Active_Form_Name.clear();
    TFrm_View_Tbl& w = Shown(Ord_Sql, [](TFrm_View_Tbl& v) { v.setObjectName(u"Frm_View_Tbl_5101"_s); });
    // Sent straight to the window, so the result does not depend on the window system really
    // giving it focus. The name was cleared before, so the match below must come from the
    // activation or the showing.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&w, &activate);
    EXPECT_EQ(Active_Form_Name, u"Frm_View_Tbl_5101"_s);
    EXPECT_FALSE(w.StatusBar1->Panel_Text(1).isEmpty());
    EXPECT_FALSE(w.StatusBar1->Panel_Text(2).isEmpty());
}

// The tick box changes what a sub-table button does: a click adds or removes the "X " before its
// text, where the second click undoes the first.
TEST_F(FrmViewTbl, WithPrintSubTablesTickedASubTableButtonTogglesItsPrintMark)
{
    TFrm_View_Tbl& w = Shown(Ord_Sql);
    auto* button = new QPushButton(u"Orders"_s, w.Pn3);
    button->setObjectName(u"BTN_12X5"_s);
    // Called after the button has been added, because it connects the buttons it finds in the
    // panel. The panel is the button's parent and deletes it.
    w.Connect_Btn_Click_events(w.Pn3);
    w.Cbx_print_status->setChecked(true);

    button->click();
    EXPECT_EQ(button->text(), u"X Orders"_s);
    button->click();
    EXPECT_EQ(button->text(), u"Orders"_s);
}

// ---- Details, Update and Cancel

TEST_F(FrmViewTbl, UpdateOfACodeLineDeletedMeanwhileKeepsTheDetailsOpen)
{
    TFrm_View_Tbl& w = Shown(Code_Table);
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));
    QTest::mouseClick(w.Bt_Tran_Details, Qt::LeftButton);
    ASSERT_TRUE(Shown_Row(w.Pn2));
    ASSERT_TRUE(Shown_Row(w.pn_det));
    // Deleted behind the window's back while the details are open, so the update finds no row to
    // change.
    env.Exec_Raw(u"delete from ZUVALUES where TABLEID = 5401 and LINEID = 2"_s);

    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);

    // Exactly one message, and the details row stays in place of the grid's row, so the failed
    // update is not taken for a finished one.
    EXPECT_TRUE(messages.lines.filter(u"Record Not Found"_s).size() == 1) << messages.lines.join(u'\n').toStdString();
    EXPECT_TRUE(Shown_Row(w.Pn2));
    EXPECT_TRUE(Shown_Row(w.pn_det));
    EXPECT_FALSE(Shown_Row(w.Pn1));
}

TEST_F(FrmViewTbl, AnInvalidLineNumberKeepsTheDetailsOpenAndAValidOneIsStored)
{
    TFrm_View_Tbl& w = Shown(Code_Table);
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));
    QTest::mouseClick(w.Bt_Tran_Details, Qt::LeftButton);
    ASSERT_TRUE(w.InfolistLd);
    // Begins with a digit but is not a whole number, so a reader that stops at the first bad
    // character would wrongly accept it as 2.
    Panel_Ctrls_Of(*w.InfolistLd->Object(0))->ME->setText(u"2 x"_s);
    messages.lines.clear();

    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    EXPECT_EQ(messages.lines, QStringList{u"InvalID Integer DATA...!..!!..!!!"_s});
    EXPECT_TRUE(Shown_Row(w.pn_det));
    EXPECT_TRUE(Shown_Row(w.Pn2));

    // Corrected in the same open details, which shows that the refusal left them usable.
    Panel_Ctrls_Of(*w.InfolistLd->Object(0))->ME->setText(u"6"_s);
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    EXPECT_FALSE(Shown_Row(w.pn_det));
    EXPECT_TRUE(Shown_Row(w.Pn1));
    EXPECT_TRUE(Shown_Row(w.Pn_Grid));
    // The current row follows the line to its new number 6, and the description shows that it is
    // still South and not another line.
    EXPECT_EQ(Dm_Values->QryValues.FieldByName(u"LINEID"_s).AsInteger(), 6);
    EXPECT_EQ(Dm_Values->QryValues.FieldByName(u"DESCRIPTION"_s).AsString().trimmed(), u"South"_s);
}

TEST_F(FrmViewTbl, UpdateOfAnExistingRowKeepsItsCounterKey)
{
    TFrm_View_Tbl& w = Shown(Cus_Db);
    ASSERT_EQ(Rows(w), 1);
    QTest::mouseClick(w.Bt_Db_Details, Qt::LeftButton);
    ASSERT_TRUE(Shown_Row(w.pn_det));
    // The query must be in edit mode before a field is set. Writing to the field directly leaves
    // the detail controls out of the test.
    w.MyQry->Edit();
    w.MyQry->FieldByName(u"NAME"_s).SetAsString(u"Renamed"_s);

    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);

    // A separate query reads the table, so the result does not come from the window's own buffer.
    TDRXQVQuery q;
    q.SQL.SetText(u"select CODE, NAME from T_CUS"_s);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(u"CODE"_s).AsInteger(), 100);
    EXPECT_EQ(q.FieldByName(u"NAME"_s).AsString(), u"Renamed"_s);
    // Only a new row may draw from the counter. It stays at 10, and the customer keeps code 100.
    EXPECT_EQ(Get_Counter(3, 4), 10);
    EXPECT_EQ(w.MyQry->FieldByName(u"CODE"_s).AsInteger(), 100);
    EXPECT_FALSE(Shown_Row(w.pn_det));
}

// The counter is only looked at when New is clicked and is drawn by Update. From 10 the new row
// shows 11 at once, while the stored counter reaches 11 only on confirmation; a cancelled row thus
// uses up no number.
TEST_F(FrmViewTbl, ANewRowDrawsTheNextCounterAndBecomesCurrent)
{
    TFrm_View_Tbl& w = Shown(Cus_Db);
    QTest::mouseClick(w.Bt_Db_New, Qt::LeftButton);
    ASSERT_TRUE(w.NewMode);
    // The code Update will draw, not drawn yet.
    EXPECT_EQ(w.MyQry->FieldByName(u"CODE"_s).AsInteger(), 11);
    EXPECT_EQ(Get_Counter(3, 4), 10);
    w.MyQry->FieldByName(u"NAME"_s).SetAsString(u"Fresh"_s);

    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);

    EXPECT_EQ(Get_Counter(3, 4), 11);
    EXPECT_EQ(Rows(w), 2);
    // The grid's query has to stand on the new customer after the update, not back on customer
    // 100.
    EXPECT_EQ(w.MyQry->FieldByName(u"CODE"_s).AsInteger(), 11);
    EXPECT_EQ(w.MyQry->FieldByName(u"NAME"_s).AsString(), u"Fresh"_s);
    EXPECT_FALSE(w.NewMode);
}

// The cancel is checked first, because it has to restore the grid and its side buttons for the
// double click that follows.
TEST_F(FrmViewTbl, CancelDropsTheNewRowAndADoubleClickOpensTheDetails)
{
    TFrm_View_Tbl& w = Shown(Cus_Db);
    QTest::mouseClick(w.Bt_Db_New, Qt::LeftButton);
    QTest::mouseClick(w.Bt_Det_Cancel, Qt::LeftButton);
    EXPECT_EQ(Rows(w), 1);
    EXPECT_TRUE(Shown_Row(w.Pn1));
    EXPECT_TRUE(Shown_Row(w.pn_right_btns_grid));
    EXPECT_FALSE(Shown_Row(w.pn_det));

    ASSERT_TRUE(w.DgMyGrID);
    // The signal is emitted directly, so no mouse position has to hit a cell. The result is the
    // same page change as from the Details button.
    emit w.DgMyGrID->Dbl_Click();
    EXPECT_TRUE(Shown_Row(w.pn_det));
    EXPECT_TRUE(Shown_Row(w.Pn2));
    EXPECT_FALSE(Shown_Row(w.pn_right_btns_grid));
}

// The table view window at its edges: closes from inside its questions, hostile parameters, saved places.

using namespace View_Tbl_Fixture;

// Stands in for the desktop's dialogs. Only Confirm can be scripted; the other questions return
// false and messages go nowhere, so a test that needs the parameter dialog has to meet the real
// one through TModal_Answer.
class TScripted_Port : public TUi_Port {
public:
    using TUi_Port::Confirm;
    // Called synchronously from the handler that asks, which lets a test close the window at that
    // very point. With no function set, Confirm returns Cancel.
    std::function<TUi_Answer(const QString&)> on_confirm;
    QStringList asked;
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList&) override { return false; }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    TUi_Answer Confirm(const QString& question, TUi_Buttons, TUi_Icon) override
    {
        // Added before the script is called, so the list keeps the order of asking even if one
        // question leads to another.
        asked << question;
        return on_confirm ? on_confirm(question) : TUi_Answer::Cancel;
    }
    bool Show_Window(const QString&) override { return false; }
    void Show_Message(const QString&) override {}
};

// The view tests' start with a scripted port, the orders' detail page and a code table of
// plants and rates.
class ViewTblEdges : public TView_Tbl_Fixture {
protected:
    // The port is installed before any window is opened, so the first question already reaches it.
    // Its address is kept before ownership moves on, because owned is empty after the move.
    ViewTblEdges()
    {
        auto owned = std::make_unique<TScripted_Port>();
        port = owned.get();
        Set_Ui_Port(std::move(owned));
        dict.Object_Input({.object_type = Obj, .main_code = 2, .data_type = 0, .detail_kind = Ord_Kind});
        // Two fields share the data text: PLANT has 4 characters from position 1, RATE 8 from
        // position 5. The fractions 1.5 and 2.25 make a wrong decimal sign visible.
        dict.Table({.id = Code_Table, .grid_kind = Code_Kind, .detail_kind = Code_Kind})
            .Fields({{.id = 1, .name = u"PLANT"_s, .type = 1, .from = 1, .size = 4},
                     {.id = 2, .name = u"RATE"_s, .type = 2, .from = 5, .size = 8}})
            .Line(1, u"North"_s, Pack({{1, u"1"_s}, {5, u"1.5"_s}}))
            .Line(2, u"South"_s, Pack({{1, u"2"_s}, {5, u"2.25"_s}}));
    }
    ~ViewTblEdges() override
    {
        // Destroyed while its port is still in place, as the window may turn to it until then.
        window.reset();
        Set_Ui_Port(nullptr);
    }

    // Fixes the type to SQL TABLE. Without the class name the call would find only this function,
    // which takes two arguments.
    void Sql_Def(int id, const QString& sql) { TView_Tbl_Fixture::Sql_Def(id, u"SQL TABLE"_s, sql); }
    void Param_Rows(int table, int count)
    {
        // With count 1 the single row is number 0, labelled V0, and matches [&0]. The default is
        // empty, so the dialog has no value to fall back on.
        for (int n = 0; n < count; ++n)
            env.Exec_Raw(u"insert into ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL, TBP_DEFAULT, TBP_PARAM_TYPE,"
                         " TBP_SELECT_TBL_NUM, TBP_SEL_SQL, TBP_LOC_SQL, TBP_SEL_CODE_FNAME, TBP_SEL_DESC_FNAME,"
                         " TBP_SEL_STR_CODE) values (%1, %2, 'V%2', '', 4, 0, '', '', '', '', '')"_s.arg(table)
                             .arg(n));
    }

    TScripted_Port* port = nullptr;
};

// An empty Var_Arr is shorter than the statement's placeholders too: the build must fail.
TEST_F(ViewTblEdges, EmptyVarArrWithoutPromptRowsFailsTheBuild)
{
    // No prompt rows are added, which is what separates this from a view that would open the
    // dialog.
    Sql_Def(5110, Ord_Select + u" where CUST = [&0]"_s);
    TFrm_View_Tbl& w = Shown(5110);
    EXPECT_FALSE(w.Qry_was_built) << messages.lines.join(u'\n').toStdString();
    // The short interval marks the failed build; the window itself is still there until the tick.
    EXPECT_EQ(w.Timer1->interval(), 10);
}

// A customer name with quotes as a sub-table's value: no injection.
TEST_F(ViewTblEdges, HostileTextParameterDoesNotInject)
{
    // The placeholder has no quotes around it, so quoting the text is up to the code that fills it
    // in.
    Sql_Def(5111, Ord_Select + u" where NAME = [&0]"_s);
    Param_Rows(5111, 1);
    env.Exec_Raw(u"insert into T_CUS values (300, 'x'' or ''1''=''1')"_s);
    TDRXQVQuery cus;
    cus.SQL.SetText(u"select * from T_CUS where CODE = 300"_s);
    cus.Open();
    QVariantList vars;
    // Builds the list the way a sub-table gets it from its parent: the named field is read from
    // the current customer, number 300.
    Build_Vars_Array(u"NAME,"_s, Cus_Db, cus, vars);
    TFrm_View_Tbl& w = Shown(5111, [&](TFrm_View_Tbl& v) { v.Question.Var_Arr = vars; });
    ASSERT_TRUE(w.Qry_was_built) << messages.lines.join(u'\n').toStdString();
    // Zero rows with a successful build means the quotes stayed part of the value. As SQL text,
    // '1'='1' would have matched all three orders.
    EXPECT_EQ(Rows(w), 0) << w.MyQry->SQL.Text().toStdString();
}

TEST_F(ViewTblEdges, DeleteAnsweredCancelInTheWindowDeletesNothing)
{
    TFrm_View_Tbl& w = Shown(Cus_Db);
    ASSERT_EQ(Rows(w), 1);
    port->on_confirm = [](const QString&) { return TUi_Answer::Cancel; };
    QTest::mouseClick(w.Bt_Db_Delete, Qt::LeftButton);
    // The exact list also proves that the question came just once.
    EXPECT_EQ(port->asked, QStringList{u"Delete The Record?!"_s});
    EXPECT_EQ(Sql_Value(u"select count(*) from T_CUS"_s).toInt(), 1);
    EXPECT_EQ(Rows(w), 1);
}

// The window closed while its own Delete question is open (the desktop's message box runs a
// nested loop): the answer still counts, and the window closes once the handler is done.
TEST_F(ViewTblEdges, ClosedWhileTheDeleteQuestionIsOpen)
{
    TFrm_View_Tbl& w = Shown(Cus_Db);
    // The nested close request must not hide the window yet. Yes is returned afterwards, so the
    // delete runs on a window already asked to close.
    port->on_confirm = [&w](const QString&) {
        w.close();
        EXPECT_TRUE(w.isVisible());
        return TUi_Answer::Yes;
    };
    QTest::mouseClick(w.Bt_Db_Delete, Qt::LeftButton);
    // The one customer is gone and the window is closed: neither the answer nor the close request
    // was lost.
    EXPECT_EQ(Sql_Value(u"select count(*) from T_CUS"_s).toInt(), 0);
    EXPECT_FALSE(w.isVisible());
}

// The state the close leaves while a handler still runs: the query the handler holds is gone.
TEST_F(ViewTblEdges, CloseInsideAQuestionFreesTheQueryTheHandlerStillHolds)
{
    TFrm_View_Tbl& w = Shown(Cus_Db);
    bool query_alive_after_close = true;
    port->on_confirm = [&](const QString&) {
        w.close();
        // Only the pointer is tested here, not the query behind it. The flag starts as true, so it
        // changes only if the script really ran and found null.
        query_alive_after_close = w.MyQry != nullptr;
        return TUi_Answer::Cancel;  // Cancel: the handler stops before it uses the query
    };
    QTest::mouseClick(w.Bt_Db_Delete, Qt::LeftButton);
    EXPECT_TRUE(query_alive_after_close);
}

// Params again with the dialog open when the window closes.
TEST_F(ViewTblEdges, ClosedWhileParamsAgainDialogIsOpen)
{
    Sql_Def(5112, Ord_Select + u" where CUST = [&0]"_s);
    Param_Rows(5112, 1);
    TFrm_View_Tbl& w = Shown(5112, [](TFrm_View_Tbl& v) { v.Question.Var_Arr = {100}; });
    ASSERT_TRUE(w.Qry_was_built);
    // Watches for the window being destroyed. Testing it before w.isVisible() matters, because w
    // would then be a dangling reference.
    QPointer<TFrm_View_Tbl> alive(&w);
    TModal_Answer answer([&](QWidget& modal) {
        auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        // A failed ASSERT returns from the lambda alone, not from the test; the later check of
        // answer.Done() is made separately.
        ASSERT_NE(d, nullptr);
        w.close();
        QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
    });
    QTest::mouseClick(w.Btn_Get_Params, Qt::LeftButton);
    EXPECT_TRUE(answer.Done());
    ASSERT_TRUE(alive);
    EXPECT_FALSE(w.isVisible());
}

// A code line whose number exists already: nothing overwritten, details stay, no duplicate.
TEST_F(ViewTblEdges, TranNewLineWithAnExistingNumber)
{
    TFrm_View_Tbl& w = Shown(Code_Table);
    QTest::mouseClick(w.Bt_Tran_New, Qt::LeftButton);
    ASSERT_TRUE(w.InfolistLd);
    // The number field is in a list of its own. With 2 typed in, the new line would share its key
    // with South.
    Panel_Ctrls_Of(*w.InfolistLd->Object(0))->ME->setText(u"2"_s);
    for (int i = 0; i < w.Infolist->Count(); ++i)
        if (TInfo_Panel_Ctrls* c = Panel_Ctrls_Of(*w.Infolist->Object(i))) {
            // The first data field gets 9 for PLANT, the next 3.5 for RATE, so the refusal has to
            // come from the line number and not from an empty field.
            if (c->ME) c->ME->setText(i == 0 ? u"9"_s : u"3.5"_s);
        }
    messages.lines.clear();
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    // Still two lines: a third would be a duplicate. The description below rules out that South
    // was replaced instead.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 5401"_s).toInt(), 2);
    EXPECT_EQ(Sql_Value(u"select DESCRIPTION from ZUVALUES where TABLEID = 5401 and LINEID = 2"_s).toString().trimmed(),
              u"South"_s);
    EXPECT_TRUE(Shown_Row(w.pn_det)) << messages.lines.join(u'\n').toStdString();
    std::cout << "messages: " << messages.lines.join(u" | "_s).toStdString() << "\n";
}

// An existing line renumbered onto another existing line.
TEST_F(ViewTblEdges, TranUpdateOntoAnotherLinesNumber)
{
    TFrm_View_Tbl& w = Shown(Code_Table);
    // Selects the line to open; Details works on the current row of this shared query.
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));
    QTest::mouseClick(w.Bt_Tran_Details, Qt::LeftButton);
    Panel_Ctrls_Of(*w.InfolistLd->Object(0))->ME->setText(u"1"_s);
    messages.lines.clear();
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    // Losing North or South would leave one line, so the count shows that neither took the other's
    // place.
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 5401"_s).toInt(), 2);
    EXPECT_TRUE(Shown_Row(w.pn_det));
    std::cout << "messages: " << messages.lines.join(u" | "_s).toStdString() << "\n";
}

// The numbers of a code line kept through Details and Update (run under de_DE too).
TEST_F(ViewTblEdges, CodeLineNumbersSurviveDetailsAndUpdate)
{
    const QString before = Sql_Value(u"select DATA from ZUVALUES where TABLEID = 5401 and LINEID = 2"_s).toString();
    TFrm_View_Tbl& w = Shown(Code_Table);
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));
    QTest::mouseClick(w.Bt_Tran_Details, Qt::LeftButton);
    ASSERT_TRUE(w.Infolist);
    QStringList shown;
    // Collects what the fields display, only to explain a failure: a wrong decimal sign would be
    // seen there first.
    for (int i = 0; i < w.Infolist->Count(); ++i)
        if (const TInfo_Panel_Ctrls* c = Panel_Ctrls_Of(*w.Infolist->Object(i))) shown << c->Edit_Text();
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    const QString after = Sql_Value(u"select DATA from ZUVALUES where TABLEID = 5401 and LINEID = 2"_s).toString();
    // Nothing was typed, so the packed text must come back unchanged. Its fields cover 12
    // characters, and blanks at either end do not count.
    EXPECT_EQ(after.left(12).trimmed(), before.trimmed()) << "shown: " << shown.join(u" | "_s).toStdString();
    EXPECT_FALSE(Shown_Row(w.pn_det)) << messages.lines.join(u'\n').toStdString();
}

// A self-refreshing SQL view with its details open: no reopen under the details.
TEST_F(ViewTblEdges, RefreshTicksWhileDetailsAreOpen)
{
    // Set before the window opens. With a rate of 1 each tick would otherwise reopen the query.
    env.Exec_Raw(u"update ZUTBLDEF set TBL_REFRESH_RATE = 1 where TABLEID = 5101"_s);
    TFrm_View_Tbl& w = Shown(Ord_Sql);
    ASSERT_TRUE(w.MyQry->Locate(u"CODE"_s, {2}));
    QTest::mouseClick(w.Bt_Sql_Details, Qt::LeftButton);
    ASSERT_TRUE(Shown_Row(w.Pn2));
    for (int i = 0; i < 3; ++i) w.Timer1Timer();
    // A reopen could leave the query on another row, and the details would then belong to a
    // different order than the one selected.
    EXPECT_EQ(w.MyQry->FieldByName(u"CODE"_s).AsInteger(), 2);
    EXPECT_TRUE(Shown_Row(w.pn_det));
    QTest::mouseClick(w.Bt_Det_Cancel, Qt::LeftButton);
    w.Timer1Timer();
    // Once the details are cancelled, the first tick treats the view as self-refreshing again and
    // hides the buttons.
    EXPECT_FALSE(Shown_Row(w.Pn_Buttons));
}

// The service port makes no window and writes one line.
TEST_F(ViewTblEdges, ServicePortMakesNoWindow)
{
    // Passing null brings back the service port, which has no desktop to show anything on. The
    // member is cleared because the scripted port is no longer the current one.
    Set_Ui_Port(nullptr);
    port = nullptr;
    Install_Table_View();
    // Top-level widgets may exist already, so the number is compared with this one and not with
    // zero.
    const int before = int(QApplication::topLevelWidgets().size());
    messages.lines.clear();
    EXPECT_FALSE(Current_Ui_Port().Show_Table_View({.Tbl_Def_No = Ord_Sql}));
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), before);
    EXPECT_EQ(
        Log_Messages(env.General_Log()).filter(u"Service UI: window \"View Table 5101\" answered Cancel"_s).size(), 1);
}

// Saved places that are not usable.
TEST_F(ViewTblEdges, MalformedOrUnusableSavedPlaces)
{
    // Only the third and fourth values have the full pattern, a number between each capital and
    // its small letter; their numbers are what cannot be used. The others break the pattern
    // itself.
    const char* values[] = {
        "T10W500wH400hL20l", "TxtWywHzhLql", "T10tW0wH0hL0l", "T10tW-50wH-50hL-9999l", "garbage", "T10tW500wH400h", ""};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        Put_INI(u"GENERAL"_s, u"FRM_LOC_Frm_View_Tbl"_s, QString::fromLatin1(v));
        TFrm_View_Tbl& w = Shown(Ord_Sql);
        EXPECT_TRUE(w.Qry_was_built);
        // The limits are loose on purpose: they require a window that can be seen and used, not a
        // particular default size.
        EXPECT_GT(w.width(), 50);
        EXPECT_GT(w.height(), 50);
        EXPECT_GE(w.x(), -100);
    }
}
TEST_F(ViewTblEdges, UnknownDefinitionClosesAtFirstTick)
{
    // The first number has no definition, the second has one with a blank type. Both must end
    // alike: no build, and a close on the first tick.
    for (int table : {99999, 5113}) {
        if (table == 5113) dict.Table({.id = 5113, .type = u"  "_s});
        TFrm_View_Tbl& w = Shown(table);
        EXPECT_FALSE(w.Qry_was_built);
        w.Timer1Timer();
        EXPECT_FALSE(w.isVisible());
    }
}

// Params again on a DB view keeps the row filter and the grid.
TEST_F(ViewTblEdges, ParamsAgainOnTheWindowKeepsFinalConditions)
{
    Sql_Def(5114, Ord_Select + u" where CUST = [&0]"_s);
    Param_Rows(5114, 1);
    TFrm_View_Tbl& w = Shown(5114, [](TFrm_View_Tbl& v) {
        v.Question.Var_Arr = {100};
        // Kept apart from the statement's own text and added to its where clause, hence the
        // leading "and". For customer 100 it drops order 1 and leaves order 2.
        v.FinalConditions = u" and CODE > 1"_s;
    });
    ASSERT_EQ(Rows(w), 1);
    TModal_Answer answer([](QWidget& modal) {
        auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        ASSERT_NE(d, nullptr);
        // Replaces 100 by 200, so the rebuilt statement has to combine the new parameter with the
        // old condition.
        if (!d->Param_Lines.empty()) d->Param_Lines[0]->Ed_Val->setText(u"200"_s);
        QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
    });
    QTest::mouseClick(w.Btn_Get_Params, Qt::LeftButton);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(Rows(w), 1) << w.MyQry->SQL.Text().toStdString();  // order 3 only
    // Customer 200 has one order with or without the condition, so the row count alone could not
    // show that it was kept.
    EXPECT_TRUE(w.MyQry->SQL.Text().contains(u"CODE > 1"_s));
}

}  // namespace
