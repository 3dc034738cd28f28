/*
 * Checks an edit that holds a code, shows the code's description in a label and lets the user pick
 * another from a modal list. The edit is bound to PLANT of a one-row order table, and its lookups
 * run against code table 900. Tran and Change look up the typed code, while Select opens the list
 * and writes the answer back to the bound row. A statement hook and a message capture record what
 * the edit does, so tests can also require that no query ran or no message appeared.
 */
#include "foundation/widgets/db_select.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/db_error.h"
#include "foundation/db/query.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Both texts end inside their where clause, because the edit appends its locate condition and an
// ORDER BY to them. A text with its own ORDER BY at the end would break that.
const QString Int_Sql = u"select LINEID as CODE, DESCRIPTION from ZUVALUES where TABLEID=900"_s;
// Uses the description itself as the code, for the lookups by text.
const QString Str_Sql = u"select DESCRIPTION as CODE, DESCRIPTION from ZUVALUES where TABLEID=900"_s;

// Code table 900 (with a line 0, as code tables have) and an order row whose PLANT is bound
// to the edit; the edit and its label sit on a form.
class DbSelect : public ::testing::Test {
protected:
    DbSelect()
    {
        env.Exec_Raw(u"create table T_ORDERS (ID INTEGER PRIMARY KEY, PLANT INTEGER);"
                     "insert into T_ORDERS (ID, PLANT) values (1, 3);"_s);
        Insert_Code_Line(900, 0, u"Chute"_s, {});
        Insert_Code_Line(900, 3, u"South desk"_s, {});
        Insert_Code_Line(900, 12, u"Pump"_s, {});
        Insert_Code_Line(900, 20, u"O'Brien"_s, {});
        orders.Name = u"Orders"_s;
        orders.RequestLive = true;
        orders.SQL.SetText(u"select ID, PLANT from T_ORDERS"_s);
        orders.Open();
        source.Set_DataSet(&orders);

        form.resize(400, 200);
        other = new QLineEdit(&form);
        other->setGeometry(10, 10, 100, 21);
        edit = new TDbSelect(&form);
        edit->setObjectName(u"EdPlant"_s);
        edit->setGeometry(10, 50, 100, 21);
        label = new TLabel(&form);
        label->setGeometry(120, 50, 200, 21);
        edit->Set_DataSource(&source);
        edit->Set_DataField(u"PLANT"_s);
        // Without this link the edit would have no place for the description; the tests read the
        // result of a lookup here.
        edit->Dbsel_Label = label;
        edit->Set_DbSel_Sql({Int_Sql});
        // The code goes directly behind this text: for 77 the condition becomes "and LINEID=77".
        edit->DbSel_Loc_Sql = u"and LINEID="_s;
        edit->DbSel_DATAbaseNAME = u"vorndb"_s;
        edit->DbSel_Code_FNAME = u"CODE"_s;
        edit->DbSel_Desc_FNAME = u"DESCRIPTION"_s;
        // Installed last, so the statements of the set-up itself are not recorded.
        Set_Statement_Hook([this](const QString& sql) { statements << sql; });
    }
    // The hook captures this fixture and outlives it unless removed, so a later test's statement
    // would write into a destroyed list.
    ~DbSelect() override
    {
        Set_Statement_Hook(nullptr);
        Reset_Ui_Settings();
    }

    // The statements the edit runs from here on.
    void Forget_Statements() { statements.clear(); }

    // The Empty_Select entry is the text the label must show for an empty code.
    TDb_Env env{TDb_Path::Native, "Empty_Select=(none)\n"};
    TMessage_Capture messages;
    QStringList statements;
    TDRXQVQuery orders;
    TDataSource source;
    // Owns the two edits and the label as child widgets; the pointers below are not deleted by
    // hand. It is declared after the source and the query, so the bound edit is gone before they
    // are.
    QWidget form;
    QLineEdit* other;
    TDbSelect* edit;
    TLabel* label;
};

}  // namespace

TEST_F(DbSelect, AnEditThatTakesNoTypingSaysReadOnlyFieldAndOpensNoList)
{
    // The message is looked up by its English key, so the German text in the results proves that
    // it passed through the translation.
    Trans_Keys << u"READ ONLY FIELD"_s;
    Trans_Values << u"Nur lesen"_s;
    struct TCase {
        const char* name;
        std::function<void()> make_read_only;
    };
    // Three different ways to make the edit refuse input: its own flag, a query that is not live,
    // and no bound field. They must have the same outcome.
    const TCase cases[] = {
        {.name = "read-only edit", .make_read_only = [this] { edit->setReadOnly(true); }},
        {.name = "result not live",
         .make_read_only = [this] {
             orders.Close();
             orders.RequestLive = false;
             orders.Open();
         }},
        {.name = "no field", .make_read_only = [this] { edit->Set_DataField(QString()); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.make_read_only();
        messages.lines.clear();
        Forget_Statements();
        // Stands by to close a list that opens against expectation, which would otherwise block
        // the test in its modal loop. Answered() staying 0 shows that none did.
        TModal_Answer answer(Press_Key(Qt::Key_Escape));
        edit->Db_Do_Select(edit);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.lines, QStringList{u"Nur lesen"_s});
        EXPECT_EQ(answer.Answered(), 0);
        EXPECT_TRUE(statements.isEmpty());
        // Back to an editable edit for the next case.
        edit->setReadOnly(false);
        // Undoes whichever of the three changes the case made. RequestLive is changed while the
        // query is closed, as in the case itself.
        edit->Set_DataField(u"PLANT"_s);
        orders.Close();
        orders.RequestLive = true;
        orders.Open();
    }
}

TEST_F(DbSelect, TheListOpensOnTheEditsCodeAndItsAnswerGoesToTheBoundRow)
{
    enum class TEnd { Ok_Button, Enter_On_Grid, Escape_On_Grid };
    struct TCase {
        const char* typed;
        TEnd end;
        TDataSet_State want_state;
        int want_plant;
        QString want_label;
    };
    // "pu" and "CH" differ in case from the descriptions they find, so the search must ignore
    // case. "CH" leads to code 0, which must be written as a real value. With Escape the row stays
    // in Browse with 3 and even the label is left as it was.
    const TCase cases[] = {
        {.typed = "pu", .end = TEnd::Ok_Button, .want_state = TDataSet_State::Edit, .want_plant = 12, .want_label = u"Pump"_s},
        {.typed = "CH", .end = TEnd::Enter_On_Grid, .want_state = TDataSet_State::Edit, .want_plant = 0, .want_label = u"Chute"_s},
        {.typed = "pu", .end = TEnd::Escape_On_Grid, .want_state = TDataSet_State::Browse, .want_plant = 3, .want_label = u"old"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // Drops the edit that the previous case left open, so PLANT is 3 again and the list must
        // start on "South desk".
        orders.Cancel();
        label->Set_Caption(u"old"_s);
        Forget_Statements();
        QString search_at_start;
        bool query_while_open = false;
        // Runs inside the modal loop, when the dialog and its query exist. What has to be compared
        // later is copied into the locals above, since both are gone once Db_Do_Select returns. A
        // window of another type makes the reference cast throw.
        TModal_Answer answer([&](QWidget& w) {
            auto& dialog = dynamic_cast<TFrmDbSelectForm&>(w);
            search_at_start = dialog.EdLocate->text();
            query_while_open = QryDbSelect != nullptr;
            QTest::keyClicks(dialog.EdLocate, QString::fromUtf8(c.typed));
            switch (c.end) {
            case TEnd::Ok_Button: QTest::mouseClick(dialog.BtOk, Qt::LeftButton); break;
            case TEnd::Enter_On_Grid: QTest::keyClick(dialog.DbQrySelect, Qt::Key_Return); break;
            case TEnd::Escape_On_Grid: QTest::keyClick(dialog.DbQrySelect, Qt::Key_Escape); break;
            }
        });
        edit->Db_Do_Select(edit);
        ASSERT_EQ(answer.Answered(), 1);
        EXPECT_EQ(search_at_start, u"South desk"_s);  // the row of code 3
        EXPECT_TRUE(query_while_open);
        ASSERT_FALSE(statements.isEmpty());
        // Int_Sql has no order of its own, so this ending must have been added for the list.
        EXPECT_TRUE(statements.first().endsWith(u"ORDER BY DESCRIPTION"_s)) << statements.first().toStdString();
        EXPECT_EQ(orders.State(), c.want_state);
        EXPECT_EQ(orders.FieldByName(u"PLANT"_s).AsInteger(), c.want_plant);
        EXPECT_EQ(edit->text(), QString::number(c.want_plant));
        EXPECT_EQ(label->Caption(), c.want_label);
        // The query is freed on closing and the dialog released.
        EXPECT_EQ(QryDbSelect, nullptr);
        // Deferred deletes wait for control to return to the event loop, which does not happen
        // within a test body. They are delivered by hand, after which the dialog pointer must have
        // become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(FrmDbSelectForm.isNull());
    }
    EXPECT_TRUE(messages.lines.isEmpty());
}

TEST_F(DbSelect, TranFindsTheTypedCodeAndLeavesTheTextAsTyped)
{
    struct TCase {
        const char* text;
        bool str_code = false;
        bool want_found;
        QString want_label;
    };
    // Blanks before the number do not prevent the match, but the text keeps them. "abc" must not
    // be converted to 0, which would find Chute. An empty text counts as not found, yet sets the
    // label to the configured "(none)" and not to blank.
    const TCase cases[] = {
        {.text = "  12", .want_found = true, .want_label = u"Pump"_s},
        {.text = "0", .want_found = true, .want_label = u"Chute"_s},
        // Not a number: no code, not line 0.
        {.text = "abc", .want_found = false, .want_label = u""_s},
        {.text = "77", .want_found = false, .want_label = u""_s},
        {.text = "", .want_found = false, .want_label = u"(none)"_s},
        {.text = "O'Brien", .str_code = true, .want_found = true, .want_label = u"O'Brien"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The kind of code, the select and the locate condition belong together; changing one
        // alone would compare a text with LINEID or a number with DESCRIPTION.
        edit->DbSel_Str_Code = c.str_code;
        edit->Set_DbSel_Sql({c.str_code ? Str_Sql : Int_Sql});
        edit->DbSel_Loc_Sql = c.str_code ? u"and DESCRIPTION="_s : u"and LINEID="_s;
        edit->setText(QString::fromUtf8(c.text));
        // A text that no lookup returns, so a label that was never updated cannot pass as cleared.
        label->Set_Caption(u"old"_s);
        EXPECT_EQ(edit->Db_Do_Tran(edit), c.want_found);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(label->Caption(), c.want_label);
    }
    EXPECT_TRUE(messages.lines.isEmpty());  // the edit is not shown
}

TEST_F(DbSelect, AnUnknownCodeIsReportedByTranOnAnEditableEditAndNeverByChange)
{
    enum class TOp { Tran, Change };
    struct TCase {
        const char* name;
        TOp op;
        bool read_only;
        bool want_message;
    };
    // The same unknown code in three settings: the lookup fails and clears the label in each, but
    // the message, the log entry and the jump back to the edit come from Tran on an editable edit
    // alone.
    const TCase cases[] = {
        {.name = "tran", .op = TOp::Tran, .read_only = false, .want_message = true},
        {.name = "tran, read-only", .op = TOp::Tran, .read_only = true, .want_message = false},
        {.name = "change", .op = TOp::Change, .read_only = false, .want_message = false},
    };
    // Tran stays silent on an edit that is not shown, so without this the first case would get no
    // message.
    form.show();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.lines.clear();
        edit->setReadOnly(c.read_only);
        edit->setText(u"77"_s);
        label->Set_Caption(u"old"_s);
        // Puts the focus elsewhere first, so finding it on the edit afterwards must be the work of
        // the call.
        other->setFocus();
        const bool found = c.op == TOp::Tran ? edit->Db_Do_Tran(edit) : edit->Db_Do_Change(edit);
        EXPECT_FALSE(found);
        EXPECT_EQ(label->Caption(), u""_s);
        // The message quotes the select and the condition on separate lines, with the code already
        // filled in.
        const QString message = u"Not In The Select List : "_s + Int_Sql + u"\nand LINEID=77"_s;
        EXPECT_EQ(messages.lines, c.want_message ? QStringList{message} : QStringList{});
        EXPECT_EQ(env.Error_Log().join(u'\n').contains(message + u" Code : 1"_s), c.want_message);
        EXPECT_EQ(form.focusWidget() == edit, c.want_message);
        // Empties the log, because the first case writes the very text that the next two require
        // to be missing.
        env.Write_File(u"DRX_ERR.LOG"_s, {});
    }
}

TEST_F(DbSelect, AMissingSettingIsReportedAndNoStatementRuns)
{
    struct TCase {
        std::function<void(TDbSelect&)> spoil;
        QString want_message;
    };
    const TCase cases[] = {
        {.spoil = [](TDbSelect& e) { e.DbSel_DATAbaseNAME.clear(); }, .want_message = u"DbSel_DATAbaseNAME Is Empty"_s},
        {.spoil = [](TDbSelect& e) { e.DbSel_Code_FNAME.clear(); }, .want_message = u"DbSel_Code_FNAME Is Empty"_s},
        {.spoil = [](TDbSelect& e) { e.DbSel_Desc_FNAME.clear(); }, .want_message = u"DbSel_Desc_FNAME Is Empty"_s},
        {.spoil = [](TDbSelect& e) { e.Set_DbSel_Sql({}); }, .want_message = u"DbSel_Sql Is Empty"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.want_message.toStdString());
        // A new edit for each case, with the settings copied from the fixture's. Exactly one is
        // then spoilt, so the message can be traced to it and the fixture's edit stays intact.
        TDbSelect spoilt(&form);
        spoilt.Set_DbSel_Sql(edit->DbSel_Sql());
        spoilt.DbSel_Loc_Sql = edit->DbSel_Loc_Sql;
        spoilt.DbSel_DATAbaseNAME = edit->DbSel_DATAbaseNAME;
        spoilt.DbSel_Code_FNAME = edit->DbSel_Code_FNAME;
        spoilt.DbSel_Desc_FNAME = edit->DbSel_Desc_FNAME;
        spoilt.setText(u"3"_s);
        c.spoil(spoilt);
        messages.lines.clear();
        Forget_Statements();
        EXPECT_FALSE(spoilt.Db_Do_Tran(&spoilt));
        EXPECT_FALSE(spoilt.Db_Do_Change(&spoilt));
        // One message from each of the two calls: Change keeps quiet about an unknown code but
        // does report a missing setting.
        EXPECT_EQ(messages.lines, (QStringList{c.want_message, c.want_message}));
        EXPECT_TRUE(statements.isEmpty());
    }

    // The list also needs the locate condition.
    edit->DbSel_Loc_Sql.clear();
    messages.lines.clear();
    TModal_Answer answer(Press_Key(Qt::Key_Escape));
    edit->Db_Do_Select(edit);
    QCoreApplication::processEvents();
    EXPECT_EQ(messages.lines, QStringList{u"FDbSelLoc_Sql Is Empty"_s});
    EXPECT_EQ(answer.Answered(), 0);
}

TEST_F(DbSelect, TranRaisesADatabaseErrorAndTheExitHandlerReportsIt)
{
    // The table does not exist, but the text still ends in a where clause, so the appended
    // condition is well formed and the error names the table.
    edit->Set_DbSel_Sql({u"select LINEID as CODE, DESCRIPTION from NO_SUCH_TABLE where 1=1"_s});
    edit->setText(u"3"_s);
    EXPECT_THROW(edit->Db_Do_Tran(edit), EDb_Error);

    // The same call, now made from the exit event. The exception must be caught and turned into
    // one message before it reaches Qt's event dispatch.
    edit->OnExit = [this](QObject* sender) { edit->Db_Do_Tran(sender); };
    // Sent directly to the edit, so the test needs neither a visible form nor a real change of
    // focus.
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit, &leave);
    ASSERT_EQ(messages.lines.size(), 1);
    EXPECT_TRUE(messages.lines.first().contains(u"NO_SUCH_TABLE"_s)) << messages.lines.first().toStdString();
}

TEST_F(DbSelect, OnlyTheConfiguredFunctionKeyActsAsADoubleClick)
{
    struct TCase {
        const char* select_key;
        Qt::Key key;
        bool want_open;
    };
    const TCase cases[] = {
        {.select_key = "F4", .key = Qt::Key_F4, .want_open = true},
        {.select_key = "F4", .key = Qt::Key_F5, .want_open = false},
        {.select_key = "F4", .key = Qt::Key_A, .want_open = false},
        // Without a configured key no key opens the list.
        {.select_key = "", .key = Qt::Key_A, .want_open = false},
        {.select_key = "", .key = Qt::Key_F4, .want_open = false},
    };
    int opened = 0;
    // Replaces opening the list with a counter, and checks that the key passes the edit itself as
    // sender, as a double click would.
    edit->OnDblClick = [&](QObject* sender) {
        EXPECT_EQ(sender, edit);
        ++opened;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.select_key << " / " << c.key);
        // Changed between key presses on the same edit, so the key must be read from the settings
        // when it is pressed and not kept from construction.
        Put_INI(u"General"_s, u"Select_Key"_s, QString::fromUtf8(c.select_key));
        opened = 0;
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(opened, c.want_open ? 1 : 0);
    }
}
