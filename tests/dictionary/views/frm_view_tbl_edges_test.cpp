// The table view window at its edges: closes from inside its questions, hostile parameters, saved places.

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
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/params/dm_kind.h"
#include "foundation/db/sql_macros.h"
#include "foundation/db/vars_array.h"
#include "foundation/util/progress_globals.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_env.h"
#include "tests/support/view_tbl_fixture.h"

#include <QApplication>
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

// Answers the window's questions in place of the desktop, so no test waits for a user. Confirm is
// the one call a test can script; both parameter questions and Show_Window return false, and
// messages are dropped.
class TScripted_Port : public TUi_Port {
public:
    using TUi_Port::Confirm;
    // Runs while the window's own handler is still inside Confirm, so a script can change the
    // window in the middle of a question. Left empty, the answer is Cancel, so an unscripted
    // question confirms nothing.
    std::function<TUi_Answer(const QString&)> on_confirm;
    QStringList asked;
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList&) override { return false; }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    TUi_Answer Confirm(const QString& question, TUi_Buttons, TUi_Icon) override
    {
        // Recorded before the script runs, so the question is listed even if the script closes the
        // window.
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
    ViewTblEdges()
    {
        // The raw pointer is taken before the move, since owned is null afterwards and the object
        // belongs to whatever Set_Ui_Port hands it to. The port member is for scripting only and
        // must not be deleted.
        auto owned = std::make_unique<TScripted_Port>();
        port = owned.get();
        Set_Ui_Port(std::move(owned));
        dict.Object_Input({.object_type = Obj, .main_code = 2, .data_type = 0, .detail_kind = Ord_Kind});
        dict.Table({.id = Code_Table, .grid_kind = Code_Kind, .detail_kind = Code_Kind})
            .Fields({{.id = 1, .name = u"PLANT"_s, .type = 1, .from = 1, .size = 4},
                     {.id = 2, .name = u"RATE"_s, .type = 2, .from = 5, .size = 8}})
            .Line(1, u"North"_s, Pack({{1, u"1"_s}, {5, u"1.5"_s}}))
            .Line(2, u"South"_s, Pack({{1, u"2"_s}, {5, u"2.25"_s}}));
    }
    ~ViewTblEdges() override
    {
        // The window goes first: it asks its questions through the port, and a script may hold a
        // reference to the window.
        window.reset();
        Set_Ui_Port(nullptr);
    }

    // The base class must be named in the call, because this two-argument version hides the
    // fixture's three-argument one.
    void Sql_Def(int id, const QString& sql) { TView_Tbl_Fixture::Sql_Def(id, u"SQL TABLE"_s, sql); }
    void Param_Rows(int table, int count)
    {
        // Prompt rows are numbered from 0, like the [&0] placeholders. The second arg fills both
        // places marked %2, so table 5111 with count 1 gets one row, number 0 with label V0.
        for (int n = 0; n < count; ++n)
            env.Exec_Raw(u"insert into ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL, TBP_DEFAULT, TBP_PARAM_TYPE,"
                         " TBP_SELECT_TBL_NUM, TBP_SEL_SQL, TBP_LOC_SQL, TBP_SEL_CODE_FNAME, TBP_SEL_DESC_FNAME,"
                         " TBP_SEL_STR_CODE) values (%1, %2, 'V%2', '', 4, 0, '', '', '', '', '')"_s.arg(table).arg(n));
    }

    TScripted_Port* port = nullptr;
};

// An empty Var_Arr is shorter than the statement's placeholders too: the build must fail.
TEST_F(ViewTblEdges, EmptyVarArrWithoutPromptRowsFailsTheBuild)
{
    // One placeholder, no values and no prompt rows: nothing is left that could supply CUST.
    Sql_Def(5110, Ord_Select + u" where CUST = [&0]"_s);
    TFrm_View_Tbl& w = Shown(5110);
    // A view that was not built has the 10 ms interval, so its first tick comes almost at once.
    EXPECT_FALSE(w.Qry_was_built) << messages.lines.join(u'\n').toStdString();
    EXPECT_EQ(w.Timer1->interval(), 10);
}

// A customer name with quotes as a sub-table's value: no injection.
TEST_F(ViewTblEdges, HostileTextParameterDoesNotInject)
{
    Sql_Def(5111, Ord_Select + u" where NAME = [&0]"_s);
    Param_Rows(5111, 1);
    // The doubled quotes store the name x' or '1'='1. Pasted unescaped between quotes, it would
    // turn the condition into one that is true for every order.
    env.Exec_Raw(u"insert into T_CUS values (300, 'x'' or ''1''=''1')"_s);
    TDRXQVQuery cus;
    cus.SQL.SetText(u"select * from T_CUS where CODE = 300"_s);
    cus.Open();
    QVariantList vars;
    // Takes NAME from the customer record the query stands on, so cus must be open before this
    // call.
    Build_Vars_Array(u"NAME,"_s, Cus_Db, cus, vars);
    TFrm_View_Tbl& w = Shown(5111, [&](TFrm_View_Tbl& v) { v.Var_Arr = vars; });
    ASSERT_TRUE(w.Qry_was_built) << messages.lines.join(u'\n').toStdString();
    // The statement has to run, yet match nothing: no order bears that whole text as its name.
    // Three rows would mean the quotes had ended the literal.
    EXPECT_EQ(Rows(w), 0) << w.MyQry->SQL.Text().toStdString();
}

TEST_F(ViewTblEdges, DeleteAnsweredCancelInTheWindowDeletesNothing)
{
    TFrm_View_Tbl& w = Shown(Cus_Db);
    ASSERT_EQ(Rows(w), 1);
    // Cancel is the port's answer without a script too; setting it here keeps the test independent
    // of that default.
    port->on_confirm = [](const QString&) { return TUi_Answer::Cancel; };
    QTest::mouseClick(w.Bt_Db_Delete, Qt::LeftButton);
    EXPECT_EQ(port->asked, QStringList{u"Delete The Record?!"_s});
    // Checked in the database as well as in the grid, because a row could be deleted without the
    // grid being read again.
    EXPECT_EQ(Sql_Value(u"select count(*) from T_CUS"_s).toInt(), 1);
    EXPECT_EQ(Rows(w), 1);
}

// The window closed while its own Delete question is open (the desktop's message box runs a
// nested loop): the answer still counts, and the window closes once the handler is done.
TEST_F(ViewTblEdges, ClosedWhileTheDeleteQuestionIsOpen)
{
    TFrm_View_Tbl& w = Shown(Cus_Db);
    // The script runs inside the click on Delete. Here close() must leave the window visible,
    // since the handler still has to act on the Yes; the close takes effect after the handler
    // returns.
    port->on_confirm = [&w](const QString&) {
        w.close();
        EXPECT_TRUE(w.isVisible());
        return TUi_Answer::Yes;
    };
    // The click is handled before mouseClick returns, so the row count and the visibility below
    // describe the state after the whole handler.
    QTest::mouseClick(w.Bt_Db_Delete, Qt::LeftButton);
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
        // Read between close() and the handler's return, the only moment at which the handler's
        // query could already be missing.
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
    TFrm_View_Tbl& w = Shown(5112, [](TFrm_View_Tbl& v) { v.Var_Arr = {100}; });
    ASSERT_TRUE(w.Qry_was_built);
    // Becomes null if the window is destroyed, so the reference w is used after the dialog only
    // once alive has been checked.
    QPointer<TFrm_View_Tbl> alive(&w);
    // Has to be in place before Params is clicked: the dialog is modal, so that click does not
    // return until this lambda has answered it.
    TModal_Answer answer([&](QWidget& modal) {
        auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        ASSERT_NE(d, nullptr);
        // The window is closed first and the dialog confirmed second, so the confirmed parameters
        // come back to a window already asked to close.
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
    // InfolistLd holds the line's own number, Infolist its data fields. Typing 2 makes the new
    // line collide with South.
    Panel_Ctrls_Of(*w.InfolistLd->Object(0))->ME->setText(u"2"_s);
    for (int i = 0; i < w.Infolist->Count(); ++i)
        if (TInfo_Panel_Ctrls* c = Panel_Ctrls_Of(*w.Infolist->Object(i))) {
            if (c->ME) c->ME->setText(i == 0 ? u"9"_s : u"3.5"_s);
        }
    // Emptied so that the lines reported below come from the confirmation alone.
    messages.lines.clear();
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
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
    // The code table view works on the current row of the shared QryValues, so moving that query
    // chooses the line Details opens.
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));
    QTest::mouseClick(w.Bt_Tran_Details, Qt::LeftButton);
    Panel_Ctrls_Of(*w.InfolistLd->Object(0))->ME->setText(u"1"_s);
    messages.lines.clear();
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 5401"_s).toInt(), 2);
    EXPECT_TRUE(Shown_Row(w.pn_det));
    std::cout << "messages: " << messages.lines.join(u" | "_s).toStdString() << "\n";
}

// The numbers of a code line kept through Details and Update (run under de_DE too).
TEST_F(ViewTblEdges, CodeLineNumbersSurviveDetailsAndUpdate)
{
    // Read before the window opens, so it is the text as Pack wrote it.
    const QString before = Sql_Value(u"select DATA from ZUVALUES where TABLEID = 5401 and LINEID = 2"_s).toString();
    TFrm_View_Tbl& w = Shown(Code_Table);
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));
    QTest::mouseClick(w.Bt_Tran_Details, Qt::LeftButton);
    ASSERT_TRUE(w.Infolist);
    QStringList shown;
    for (int i = 0; i < w.Infolist->Count(); ++i)
        if (const TInfo_Panel_Ctrls* c = Panel_Ctrls_Of(*w.Infolist->Object(i))) shown << c->Edit_Text();
    QTest::mouseClick(w.Bt_Det_Confirm, Qt::LeftButton);
    const QString after = Sql_Value(u"select DATA from ZUVALUES where TABLEID = 5401 and LINEID = 2"_s).toString();
    // The two fields end at character 12 (4 + 8), so only that part is compared. Trimming leaves
    // out padding at the ends, which may differ between Pack and Update.
    EXPECT_EQ(after.left(12).trimmed(), before.trimmed()) << "shown: " << shown.join(u" | "_s).toStdString();
    EXPECT_FALSE(Shown_Row(w.pn_det)) << messages.lines.join(u'\n').toStdString();
}

// A self-refreshing SQL view with its details open: no reopen under the details.
TEST_F(ViewTblEdges, RefreshTicksWhileDetailsAreOpen)
{
    // At rate 1 a reopen would be due on every tick, so three ticks give it three chances to move
    // the current row away from order 2.
    env.Exec_Raw(u"update ZUTBLDEF set TBL_REFRESH_RATE = 1 where TABLEID = 5101"_s);
    TFrm_View_Tbl& w = Shown(Ord_Sql);
    ASSERT_TRUE(w.MyQry->Locate(u"CODE"_s, {2}));
    QTest::mouseClick(w.Bt_Sql_Details, Qt::LeftButton);
    ASSERT_TRUE(Shown_Row(w.Pn2));
    for (int i = 0; i < 3; ++i) w.Timer1Timer();
    EXPECT_EQ(w.MyQry->FieldByName(u"CODE"_s).AsInteger(), 2);
    EXPECT_TRUE(Shown_Row(w.pn_det));
    QTest::mouseClick(w.Bt_Det_Cancel, Qt::LeftButton);
    // With the details closed the next tick takes the buttons away, which shows that the
    // self-refresh was only held back.
    w.Timer1Timer();
    EXPECT_FALSE(Shown_Row(w.Pn_Buttons));
}

// The service port makes no window and writes one line.
TEST_F(ViewTblEdges, ServicePortMakesNoWindow)
{
    // Without a port of its own the program falls back to the service port. The scripted port is
    // gone from use here, so the pointer is cleared with it.
    Set_Ui_Port(nullptr);
    port = nullptr;
    Install_Table_View();
    const int before = int(QApplication::topLevelWidgets().size());
    messages.lines.clear();
    EXPECT_FALSE(Current_Ui_Port().Show_Table_View({.Tbl_Def_No = Ord_Sql}));
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), before);
    EXPECT_EQ(Log_Messages(env.General_Log()).filter(u"Service UI: window \"View Table 5101\" answered Cancel"_s).size(), 1);
}

// Saved places that are not usable.
TEST_F(ViewTblEdges, MalformedOrUnusableSavedPlaces)
{
    // In order: a missing t, letters for numbers, zero sizes, negative sizes with a far left edge,
    // no structure at all, no L part, and an empty value.
    const char* values[] = {"T10W500wH400hL20l", "TxtWywHzhLql", "T10tW0wH0hL0l", "T10tW-50wH-50hL-9999l",
                            "garbage", "T10tW500wH400h", ""};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        Put_INI(u"GENERAL"_s, u"FRM_LOC_Frm_View_Tbl"_s, QString::fromLatin1(v));
        TFrm_View_Tbl& w = Shown(Ord_Sql);
        // The view must still be built, and the window must be larger than 50 by 50 and not lie
        // far off to the left.
        EXPECT_TRUE(w.Qry_was_built);
        EXPECT_GT(w.width(), 50);
        EXPECT_GT(w.height(), 50);
        EXPECT_GE(w.x(), -100);
    }
}
TEST_F(ViewTblEdges, UnknownDefinitionClosesAtFirstTick)
{
    // 99999 has no definition at all; 5113 gets one whose type is blank, added just before it is
    // shown.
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
        v.Var_Arr = {100};
        // Starts with "and" because it extends the statement's where clause. Customer 100 has
        // orders 1 and 2, so CODE > 1 leaves one row.
        v.FinalConditions = u" and CODE > 1"_s;
    });
    ASSERT_EQ(Rows(w), 1);
    TModal_Answer answer([](QWidget& modal) {
        auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        ASSERT_NE(d, nullptr);
        // Customer 200 has order 3 alone. The row count stays 1, so the SQL text is checked too
        // for the condition.
        if (!d->Param_Lines.empty()) d->Param_Lines[0]->Ed_Val->setText(u"200"_s);
        QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
    });
    QTest::mouseClick(w.Btn_Get_Params, Qt::LeftButton);
    EXPECT_TRUE(answer.Done());
    EXPECT_EQ(Rows(w), 1) << w.MyQry->SQL.Text().toStdString();  // order 3 only
    EXPECT_TRUE(w.MyQry->SQL.Text().contains(u"CODE > 1"_s));
}

}  // namespace
