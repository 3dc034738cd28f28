/*
 * Runs the actions behind a table view: opening and printing sub-tables, deleting rows and code
 * table lines, showing the details query and asking for parameters again. A recording port and two
 * hooks stand in for the desktop, so a test sees which view, question or report an action asked
 * for, while modal dialogs are real and answered by a prepared step. The base fixture holds the
 * database, the dictionary and an open customer query whose current row supplies the sub-table
 * values. The port and hooks refer to fixture members and the actions read globals, so the
 * destructor detaches and resets them before the members go. The derived fixture adds a secured
 * table and one parameter dialog that is kept between the first question and the repeated one.
 */
#include "dictionary/views/view_tbl_actions.h"

#include "dictionary/engine/screen_engine.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/rules/frm_view_tbl_rules.h"
#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/table_query.h"
#include "dictionary/runtime/totals.h"
#include "dictionary/views/frm_exec_sql.h"
#include "dictionary/views/frm_get_tbl_params.h"
#include "foundation/db/debug_query.h"
#include "foundation/db/query.h"
#include "foundation/db/row_security.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/debug_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/modal_answer.h"

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A desktop port that keeps the questions and table views asked for and answers as told.
struct TPort_Record {
    // Questions are declined unless a test sets another answer, so nothing is deleted or executed
    // by default.
    TUi_Answer answer = TUi_Answer::Cancel;
    QStringList asked;
    std::vector<TTable_View_Question> views;
};

class TView_Port : public TUi_Port {
public:
    // Keeps a reference, not a copy: the record belongs to the fixture and must outlive the
    // installed port, which the fixture's destructor removes in time.
    explicit TView_Port(TPort_Record& r) : r_(r) {}
    using TUi_Port::Confirm;
    // Parameter questions are refused here; the tests that need them use the real dialog instead.
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList&) override { return false; }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    // The buttons and icon are ignored, so a test has to choose an answer that suits the question
    // asked.
    TUi_Answer Confirm(const QString& question, TUi_Buttons, TUi_Icon) override
    {
        r_.asked << question;
        return r_.answer;
    }
    bool Show_Window(const QString&) override { return false; }
    // The question is copied, so its values can be checked after the action has returned.
    bool Show_Table_View(const TTable_View_Question& question) override
    {
        r_.views.push_back(question);
        return true;
    }
    // Dropped, because the tests read messages from the fixture's message capture.
    void Show_Message(const QString&) override {}

private:
    TPort_Record& r_;
};

// One table report run through the hook.
struct TReport_Run {
    int table = 0;
    // Starts at -1, which differs from the mode 0 expected of a printed sub-table, so a run that
    // was never filled in can't pass for a real one.
    int mode = -1;
    QString desc;
    QStringList params;
    // Lets a test compare the whole list of runs at once, covering their number, order and
    // contents.
    bool operator==(const TReport_Run&) const = default;
};

constexpr int Main_Table = 1400;  // the view's definition, over T_CUS
constexpr int Orders = 1500;      // SQL TABLE on database 3, from field 12/5
constexpr int Other = 1600;       // from field 5/12: a swapped reading opens it
constexpr int Exec = 1700;        // EXEC SQL, from field 12/6
constexpr int Lines = 3300;       // a code table

// Customers 100 "Acme" and 200 "Bolt"; the sub-table fields of kind 12 and a decoy of kind 5;
// an engine and the dictionary module; the port above.
class ViewTblActions : public ::testing::Test {
protected:
    ViewTblActions()
    {
        env.Exec_Raw(u"create table T_CUS (CUS_CODE INTEGER PRIMARY KEY, CUS_NAME TEXT);"
                     "insert into T_CUS values (100, 'Acme'), (200, 'Bolt');"
                     "create table EXEC_LOG (N INTEGER PRIMARY KEY, V TEXT);"_s);
        // The kind_id of a table comes back as the database number of its view: 3 for Orders, 4
        // for the decoy.
        dict.Table({.id = Orders, .type = u"SQL TABLE"_s, .description = u"Orders"_s, .kind_id = 3});
        dict.Table({.id = Other, .type = u"SQL TABLE"_s, .kind_id = 4});
        dict.Table({.id = Exec, .type = u"EXEC SQL"_s, .description = u"Log the customer"_s})
            .Line(1, QString(), u"insert into EXEC_LOG (V) values ([&0])"_s);
        // The lookup text lists the values to pass, separated by commas: a plain name is read from
        // the current row and a bracketed one is taken literally. For customer 200, CUS_CODE,[7],
        // gives 200 and 7.
        dict.Kind(12)
            .Field({.id = 5, .name = u"ORDERS"_s, .type = 1000, .select_id = Orders, .label = u"Orders"_s,
                    .reportp = 2, .lookup_sql_1 = u"CUS_CODE,[7],"_s})
            .Field({.id = 6, .name = u"LOG"_s, .type = 1000, .select_id = Exec, .lookup_sql_1 = u"CUS_NAME,"_s});
        // Kind 5, field 12 mirrors kind 12, field 5. If the two numbers of a button name were
        // swapped, table 1600 would open and the check on the table number would fail.
        dict.Kind(5).Field({.id = 12, .name = u"OTHER"_s, .type = 1000, .select_id = Other});
        // The field's reportp of 2 selects report 2 of table 1500, so a printed run carries the
        // name Orders of a customer instead of the table's own description.
        env.Exec_Raw(u"update ZUKNFLDDEF set SELECTTOP = 10, SELECTLEFT = 20, SELECTHEIGHT = 300, SELECTWIDTH = 400"
                     " where KINDID = 12 and FIELDID = 5;"
                     "insert into ZU_REP_DEF (REP_TYPE, REP_OBJ_NO, REP_NO, REP_DESC, REP_NAME)"
                     " values ('T', 1500, 2, 'By customer', 'Orders of a customer');"_s);
        engine = std::make_unique<TFrmManagScreen>();
        values = std::make_unique<TDm_Values>();
        // The actions reach the values module through this global, while the fixture keeps
        // ownership; it has to be cleared before the module is destroyed.
        Dm_Values = values.get();
        Set_Ui_Port(std::make_unique<TView_Port>(port));
        // The hook captures the fixture and is stored outside it, so it must be removed before the
        // fixture ends. The values are kept as text, which makes runs comparable whatever type
        // each value had.
        Set_Table_Report_Hook([this](int table, int mode, const QString& desc, QVariantList& params) {
            TReport_Run run{.table = table, .mode = mode, .desc = desc};
            for (const QVariant& v : params) run.params << v.toString();
            runs.push_back(run);
        });
        // Opened in key order, so the tests start on customer 100 and one Next leads to customer
        // 200.
        customers.SQL.SetText(u"select * from T_CUS order by CUS_CODE"_s);
        customers.Open();
        messages.lines.clear();  // the engine's own
    }
    // The hooks and the port go first because they refer to members. The user, the debug mode and
    // the security list are global and would otherwise carry over into the next test.
    ~ViewTblActions() override
    {
        Set_Table_Report_Hook({});
        Set_Debug_Query_Window_Hook({});
        Set_Ui_Port(nullptr);
        Dm_Values = nullptr;
        values.reset();
        engine.reset();
        Current_User = 0;
        Debug_Mode = -1;
        Row_Security_List.reset();
    }

    // The statement under test inserts just V, so ordering by N gives the values in the order in
    // which the statements ran.
    static QStringList Logged()
    {
        TDRXQVQuery q;
        q.SQL.SetText(u"select V from EXEC_LOG order by N"_s);
        q.Open();
        QStringList v;
        for (; !q.Eof(); q.Next()) v << q.FieldByName(u"V"_s).AsString();
        return v;
    }

    // The environment comes first and the query last, and members are destroyed in reverse, so the
    // query is gone before its database.
    TDb_Env env;
    TDictionary_Builder dict;
    TMessage_Capture messages;
    TPort_Record port;
    std::vector<TReport_Run> runs;
    std::unique_ptr<TFrmManagScreen> engine;
    std::unique_ptr<TDm_Values> values;
    TDRXQVQuery customers;
};

TEST_F(ViewTblActions, ASubTableButtonOpensItsFieldsTableViewWithTheRowsValuesAndItsBounds)
{
    int kind = 0;
    int field = 0;
    ASSERT_TRUE(Parse_Sub_Table_Button(u"BTN_12X5"_s, kind, field));
    // Moves off the first row, so a value read from anywhere but the current record would show as
    // 100 instead of 200.
    customers.Next();  // customer 200
    Open_Sub_Table(kind, field, Main_Table, customers);

    ASSERT_EQ(port.views.size(), 1u);
    const TTable_View_Question& v = port.views[0];
    EXPECT_EQ(v.Tbl_Def_No, Orders);
    EXPECT_EQ(v.db_Id, 3);
    ASSERT_EQ(v.Var_Arr.size(), 2);
    EXPECT_EQ(v.Var_Arr[0].toString(), u"200"_s);
    EXPECT_EQ(v.Var_Arr[1].toString(), u"7"_s);
    EXPECT_FALSE(v.Qbf_Before);
    // The bounds come from the field, not from the table, so two fields that open the same table
    // can place it differently.
    EXPECT_EQ(v.Special_Top, 10);
    EXPECT_EQ(v.Special_Left, 20);
    EXPECT_EQ(v.Special_Height, 300);
    EXPECT_EQ(v.Special_Width, 400);
    EXPECT_TRUE(port.asked.isEmpty());
}

TEST_F(ViewTblActions, AFieldThatDoesNotExistOpensNothing)
{
    // Kind 12 exists but has no field 99; the call must return quietly without asking for a view.
    Open_Sub_Table(12, 99, Main_Table, customers);
    EXPECT_TRUE(port.views.empty());
}

TEST_F(ViewTblActions, AnExecSqlSubTableOpensTheDialogForUserZeroAndAsksNothing)
{
    // Collects what the dialog shows while it is open; the checks follow once Open_Sub_Table has
    // returned.
    struct TSeen {
        bool is_exec = false;
        int table = 0;
        int db = -1;
        bool visible_sql = false;
        QString description;
        QStringList vars;
    } seen;
    TModal_Answer answer([&seen](QWidget& w) {
        auto* d = qobject_cast<Tfrm_Exec_Sql*>(&w);
        seen.is_exec = d != nullptr;
        if (d) {
            seen = {true, d->Tbl_Def_No, d->Db_Id, d->Visible_Sql, d->lb_Sql_Descriptiom->Caption(), {}};
            for (const QVariant& v : d->Var_Arr) seen.vars << v.toString();
            d->Btn_ExitClick();
        } else {
            // An unexpected window is closed as well, so its modal loop ends and the test fails on
            // is_exec instead of hanging.
            w.close();
        }
    });
    Open_Sub_Table(12, 6, Main_Table, customers);

    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_TRUE(seen.is_exec);
    EXPECT_EQ(seen.table, Exec);
    EXPECT_EQ(seen.db, 0);
    EXPECT_TRUE(seen.visible_sql);
    EXPECT_EQ(seen.description, u"Log the customer"_s);
    // The text value arrives in the dialog with one leading double quote. The next test shows that
    // the quote is not stored: the executed statement logs plain Bolt.
    EXPECT_EQ(seen.vars, QStringList{u"\"Acme"_s});
    EXPECT_TRUE(port.asked.isEmpty());
    EXPECT_TRUE(Logged().isEmpty());  // closed without Execute
    EXPECT_TRUE(port.views.empty());
}

TEST_F(ViewTblActions, AnExecSqlSubTableAsksAnotherUserAndRunsTheStatementOnlyOnOk)
{
    // A user other than 0 gets a question instead of the dialog, and the statement runs directly
    // once it is answered with Ok.
    Current_User = 5;
    port.answer = TUi_Answer::Cancel;
    Open_Sub_Table(12, 6, Main_Table, customers);
    EXPECT_EQ(port.asked, QStringList{u"Are You Sure ?!"_s});
    EXPECT_TRUE(Logged().isEmpty());

    port.answer = TUi_Answer::Ok;
    customers.Next();
    Open_Sub_Table(12, 6, Main_Table, customers);
    // The list of questions isn't emptied in between, so 2 means one question for each call.
    EXPECT_EQ(port.asked.size(), 2);
    EXPECT_EQ(Logged(), QStringList{u"Bolt"_s});
    EXPECT_TRUE(port.views.empty());
}

TEST_F(ViewTblActions, PrintSubTablesRunsTheReportOfEachMarkedButtonForEachRow)
{
    QWidget pn3;
    // The leading X in the caption is the print mark, and the object name says which field the
    // button stands for.
    auto* orders = new QPushButton(u"X Orders"_s, &pn3);
    orders->setObjectName(u"BTN_12X5"_s);
    auto* log = new QPushButton(u"Log"_s, &pn3);  // not marked
    log->setObjectName(u"BTN_12X6"_s);

    Print_Marked_Sub_Tables(customers, &pn3, Main_Table);
    // One marked button and two customers make two runs, in row order, each with that row's code
    // and the literal 7. The unmarked Log button adds none and its statement is not run.
    const std::vector<TReport_Run> want = {
        {.table = Orders, .mode = 0, .desc = u"Orders of a customer"_s, .params = {u"100"_s, u"7"_s}},
        {.table = Orders, .mode = 0, .desc = u"Orders of a customer"_s, .params = {u"200"_s, u"7"_s}},
    };
    EXPECT_EQ(runs, want);
}

TEST_F(ViewTblActions, PrintSubTablesPrintsNothingWithoutAMarkedButtonOrWithoutRows)
{
    QWidget pn3;
    auto* orders = new QPushButton(u"Orders"_s, &pn3);
    orders->setObjectName(u"BTN_12X5"_s);
    Print_Marked_Sub_Tables(customers, &pn3, Main_Table);
    EXPECT_TRUE(runs.empty());

    // Now the button is marked, so the empty query alone is the reason that nothing is printed.
    orders->setText(Toggle_Print_Mark(orders->text()));
    TDRXQVQuery none;
    none.SQL.SetText(u"select * from T_CUS where CUS_CODE < 0"_s);
    none.Open();
    Print_Marked_Sub_Tables(none, &pn3, Main_Table);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ViewTblActions, DeleteAnsweredCancelDeletesNothingAndYesDeletesTheCurrentRow)
{
    TDRXQVQuery live;
    // Set before Open, because the row is deleted through this query; the fixture's customers
    // query is opened without it.
    live.RequestLive = true;
    live.SQL.SetText(u"select * from T_CUS order by CUS_CODE"_s);
    live.Open();

    port.answer = TUi_Answer::Cancel;
    EXPECT_FALSE(Delete_Db_Row(live));
    EXPECT_EQ(port.asked, QStringList{u"Delete The Record?!"_s});
    EXPECT_EQ(Sql_Value(u"select count(*) from T_CUS"_s).toInt(), 2);

    // The cursor still stands on the first row after the refusal, so customer 100 is the one to go
    // and 200 remains.
    port.answer = TUi_Answer::Yes;
    EXPECT_TRUE(Delete_Db_Row(live));
    EXPECT_EQ(Sql_Value(u"select count(*) from T_CUS where CUS_CODE = 100"_s).toInt(), 0);
    EXPECT_EQ(Sql_Value(u"select count(*) from T_CUS"_s).toInt(), 1);
}

TEST_F(ViewTblActions, DeletingACodeTableLineThatVanishedSaysSoAndDeletesNothing)
{
    dict.Table({.id = Lines}).Line(1, u"First"_s).Line(2, u"Second"_s);
    Dm_Values->ExecQryValues(Lines);
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));
    env.Exec_Raw(u"delete from ZUVALUES where TABLEID = 3300 and LINEID = 2"_s);

    port.answer = TUi_Answer::Yes;
    EXPECT_FALSE(Delete_Tran_Line(Lines));
    EXPECT_EQ(messages.lines, QStringList{u"Can Not Find The Record !"_s});
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 3300"_s).toInt(), 1);
}

TEST_F(ViewTblActions, DeletingACodeTableLineAsksThenDeletesItAndReadsTheLinesAgain)
{
    dict.Table({.id = Lines}).Line(1, u"First"_s).Line(2, u"Second"_s);
    Dm_Values->ExecQryValues(Lines);
    ASSERT_TRUE(Dm_Values->QryValues.Locate(u"LINEID"_s, {2}));

    port.answer = TUi_Answer::Cancel;
    EXPECT_FALSE(Delete_Tran_Line(Lines));
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 3300"_s).toInt(), 2);

    port.answer = TUi_Answer::Yes;
    EXPECT_TRUE(Delete_Tran_Line(Lines));
    // Both attempts ask, the cancelled one too; each must be answered before the table is touched.
    EXPECT_EQ(port.asked, (QStringList{u"Delete The Record?!"_s, u"Delete The Record?!"_s}));
    EXPECT_EQ(Sql_Value(u"select count(*) from ZUVALUES where TABLEID = 3300 and LINEID = 2"_s).toInt(), 0);
    // The count comes from the module's open query, so 1 shows that the lines were read again and
    // not just deleted in the table.
    EXPECT_EQ(Dm_Values->QryValues.RecordCount(), 1);
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(ViewTblActions, TheDetailsQueryIsShownWithDebugModeZeroThenPutBack)
{
    std::optional<int> mode_seen;
    bool fail = false;
    // The hook takes the place of the query window. It notes that it ran and, on demand, throws in
    // the middle of the call.
    Set_Debug_Query_Window_Hook([&](TDRXQVQuery&) {
        mode_seen = Debug_Mode;
        if (fail) throw std::runtime_error("window failed");
    });
    Debug_Mode = 2;
    Show_Details_Query(&customers);
    EXPECT_TRUE(mode_seen.has_value());
    EXPECT_EQ(Debug_Mode, 2);
    EXPECT_EQ(messages.lines.filter(u"select * from T_CUS"_s).size(), 1);

    // The debug mode must also be restored when the window fails, and the exception must still
    // reach the caller.
    fail = true;
    EXPECT_THROW(Show_Details_Query(&customers), std::runtime_error);
    EXPECT_EQ(Debug_Mode, 2);

    // Cleared first, so a value left by the earlier calls can't hide that a closed query and a
    // null one open no window.
    mode_seen.reset();
    customers.Close();
    Show_Details_Query(&customers);
    Show_Details_Query(nullptr);
    EXPECT_FALSE(mode_seen.has_value());
}

// Definition 1800 over T_BR, filtered by row-security profile 5 (this user sees branch 1 only),
// with placeholder 0 for X.
class ParamsAgain : public ViewTblActions {
protected:
    static constexpr int Secured = 1800;
    ParamsAgain()
    {
        // Two rows have X = 2, in branches 1 and 7. A query that lost the branch filter would
        // return two records where the tests expect one.
        env.Exec_Raw(u"create table T_BR (BR INTEGER, X INTEGER);"
                     "insert into T_BR values (1, 2), (7, 2), (1, 3);"
                     "insert into ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL, TBP_PARAM_TYPE)"
                     " values (1800, 0, 'X', 1);"_s);
        // The security macro and the placeholder stand on separate lines, and both must be
        // replaced before the text is opened.
        dict.Table({.id = Secured, .type = u"SQL TABLE"_s})
            .Line(1, QString(), u"select * from T_BR where [$SECURITY=5,FLD=BR]"_s)
            .Line(2, QString(), u"and X = [&0]"_s);
        // Replaces the global list with one that allows value 1 under profile 5, the number used
        // in the macro. The base destructor frees it.
        Row_Security_List = std::make_unique<TOwned_String_List<TRow_Security_Values>>();
        auto allowed = std::make_unique<TRow_Security_Values>();
        allowed->Values = {u"1"_s};
        Row_Security_List->Add(u"5=*"_s, std::move(allowed));
    }

    // The build of the view: its query prepared and opened with X = 3.
    void Build(TParams_Again& p)
    {
        // Var_Arr must already hold the value 3, which leaves the single row (1, 3). A failed
        // ASSERT here leaves just this helper, so the test itself goes on.
        ASSERT_TRUE(BuildSqlTable(qry, Secured, false, p.Var_Arr, p.FinalConditions));
        qry.Open();
        ASSERT_EQ(qry.RecordCount(), 1);
    }
    // A step that types into the dialog's only line and confirms.
    static TModal_Answer::TStep Type_And_Ok(const QString& text, int& lines)
    {
        // The text is copied into the step, but lines is held by reference and must outlive the
        // answer object that runs it.
        return [text, &lines](QWidget& w) {
            auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&w);
            ASSERT_NE(d, nullptr);
            lines = int(d->Param_Lines.size());
            // With another number of lines nothing is typed and the dialog is still confirmed, so
            // the caller can judge the count afterwards.
            if (lines == 1) d->Param_Lines[0]->Ed_Val->setText(text);
            QTest::mouseClick(d->Btn_Ok, Qt::LeftButton);
        };
    }

    TDRXQVQuery qry;
    // The same dialog serves both rounds: the line made by Show_Params_Form is what
    // Ask_Params_Again later shows, and without that first round it has none.
    TFrm_Get_Tbl_Params dialog;
};

TEST_F(ParamsAgain, NewValuesKeepTheRowFilterTheConditionsTheMarkerAndTheQuerysRecord)
{
    // The build asked X: the dialog built its line then.
    TParams_Again p{.Tbl_Def_No = Secured, .FinalConditions = u" and X > 0"_s, .Range_Marker = u"M"_s};
    int lines = -1;
    {
        // The block ends this answer before the next one is created, so the second dialog meets
        // its own step.
        TModal_Answer asked(Type_And_Ok(u"3"_s, lines));
        ASSERT_TRUE(Show_Params_Form(dialog, 0, Secured, u"select * from T_BR where X = [&0]"_s, p.Var_Arr));
    }
    ASSERT_EQ(lines, 1);
    Build(p);
    // Taken before the new values are applied; the same tag afterwards shows that the query keeps
    // its record instead of getting a new one.
    const int tag = qry.Tag;

    TModal_Answer again(Type_And_Ok(u"2"_s, lines));
    ASSERT_TRUE(Ask_Params_Again(qry, p, dialog));
    EXPECT_EQ(lines, 1);  // the same line, asked again
    ASSERT_EQ(p.Var_Arr.size(), 1);
    EXPECT_EQ(p.Var_Arr[0].toString(), u"2"_s);
    EXPECT_TRUE(qry.Active());
    // X = 2 matches (1, 2) and (7, 2), and the security filter leaves only the first.
    ASSERT_EQ(qry.RecordCount(), 1);  // (7, 2) stays out
    EXPECT_EQ(qry.FieldByName(u"BR"_s).AsInteger(), 1);
    EXPECT_EQ(qry.FieldByName(u"X"_s).AsInteger(), 2);
    EXPECT_FALSE(qry.SQL.Text().contains(u"[$SECURITY"_s));
    EXPECT_TRUE(qry.SQL.Text().contains(u"and X > 0"_s));
    // The range marker M is wrapped in a comment and must stay at the very end of the text, after
    // the extra conditions.
    EXPECT_TRUE(qry.SQL.Text().endsWith(u" /*O_M_O*/"_s));
    EXPECT_EQ(qry.Tag, tag);
}

TEST_F(ParamsAgain, AViewWhoseValuesWereAllReceivedGetsADialogWithoutLinesAndKeepsThem)
{
    // The value is supplied in advance and Show_Params_Form is never called, so the dialog has no
    // line to type into. Confirming it must leave 3 in place, not empty the array.
    TParams_Again p{.Tbl_Def_No = Secured, .Var_Arr = {3}};
    Build(p);
    int lines = -1;
    TModal_Answer again(Type_And_Ok(u"2"_s, lines));
    ASSERT_TRUE(Ask_Params_Again(qry, p, dialog));
    EXPECT_EQ(lines, 0);
    ASSERT_EQ(p.Var_Arr.size(), 1);
    EXPECT_EQ(p.Var_Arr[0].toInt(), 3);
    ASSERT_EQ(qry.RecordCount(), 1);
    EXPECT_EQ(qry.FieldByName(u"X"_s).AsInteger(), 3);
}

TEST_F(ParamsAgain, WithATotalsBuildTheTotalsOfTheNewValuesAreReadyBeforeTheQueryReopens)
{
    // 1900 sums T_SUM's Q by K1 for K1 = [&0]; 1901 reads the sums.
    env.Exec_Raw(u"create table T_SUM (K1 INTEGER, Q REAL);"
                 "insert into T_SUM values (1, 2), (2, 3), (2, 4);"_s);
    dict.Table({.id = 1900, .type = u"SQL TABLE"_s}).Line(1, QString(), u"select * from T_SUM where K1 = [&0]"_s);
    // The fields of the summed table are declared under its own number negated, -1900: K1 is the
    // key and Q the value to add up.
    dict.Kind(-1900).Fields({{.id = 1, .name = u"K1"_s, .type = 1, .reportp = 1, .is_key = u"T"_s},
                             {.id = 2, .name = u"Q"_s, .type = 2, .reportp = 1}});
    dict.Table({.id = 1901, .type = u"SQL TABLE"_s})
        .Line(1, QString(), u"select TBS_KEY1_INT K, TBS_TOTAL_1 T from ZU_TOTAL_RES"_s)
        .Line(2, QString(), u"where TBS_OWNER = 0 and TBS_KEY1_INT = [&0]"_s);
    TParams_Again p{.Tbl_Def_No = 1901, .Var_Arr = {1}, .Tbl_build_no = 1900};
    // The totals have to be saved before the query on 1901 opens, since that query reads them. For
    // K1 = 1 there is one row with the sum 2.
    Save_Total_Res(1900, p.Var_Arr);
    ASSERT_TRUE(BuildSqlTable(qry, 1901, false, p.Var_Arr, QString()));
    qry.Open();
    ASSERT_EQ(qry.RecordCount(), 1);

    int lines = -1;
    {
        TModal_Answer asked(Type_And_Ok(u"1"_s, lines));
        QVariantList none;
        // This round serves to give the dialog its line; its answer goes into a throwaway list, so
        // p keeps the value 1.
        ASSERT_TRUE(Show_Params_Form(dialog, 0, 1901, u"[&0]"_s, none));
    }
    TModal_Answer again(Type_And_Ok(u"2"_s, lines));
    // The new value 2 has no saved total yet. Were the query reopened before the totals were
    // built, it would find no row; in the right order it finds 3 + 4 = 7.
    ASSERT_TRUE(Ask_Params_Again(qry, p, dialog));
    ASSERT_EQ(qry.RecordCount(), 1);
    EXPECT_EQ(qry.FieldByName(u"K"_s).AsInteger(), 2);
    EXPECT_EQ(qry.FieldByName(u"T"_s).AsFloat(), 7.0);
}

TEST_F(ParamsAgain, CancelOrNoCachedSqlLeavesTheQueryAsItWas)
{
    TParams_Again p{.Tbl_Def_No = Secured, .Var_Arr = {3}};
    Build(p);
    const QString text = qry.SQL.Text();
    {
        TModal_Answer cancel([](QWidget& w) {
            if (auto* d = qobject_cast<TFrm_Get_Tbl_Params*>(&w)) QTest::mouseClick(d->Btn_CANCEL, Qt::LeftButton);
        });
        // Cancel must leave the query open with its text and values untouched, so the view can go
        // on showing the same records.
        EXPECT_FALSE(Ask_Params_Again(qry, p, dialog));
        EXPECT_EQ(cancel.Answered(), 1);
    }
    EXPECT_TRUE(qry.Active());
    EXPECT_EQ(qry.SQL.Text(), text);
    EXPECT_EQ(p.Var_Arr, QVariantList{3});

    // No SQL was ever built for 4242, so there is nothing to put new values into, and the call
    // must give up before it shows the dialog.
    TParams_Again unknown{.Tbl_Def_No = 4242, .Var_Arr = {3}};
    TModal_Answer none(Accept_Dialog());
    EXPECT_FALSE(Ask_Params_Again(qry, unknown, dialog));
    // Pending events run before the count is read, so a dialog that came up late would also be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(none.Answered(), 0);
    EXPECT_TRUE(qry.Active());
}

}  // namespace
