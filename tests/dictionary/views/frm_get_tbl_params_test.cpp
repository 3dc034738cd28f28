/*
 * Checks the dialog that asks for the values of a table statement's placeholders and hands them
 * back in result_vars, in the form the statement expansion expects. Tests store prompt rows first,
 * as the lines are built when the dialog is shown; then Shown opens it, and Type and Ok act as the
 * user. For the periodic summary definition, OK also writes the user's periods to ZU_TOTAL_RES
 * once the values have passed their checks. The port fixture asks through the desktop port with a
 * blocking call, and the last fixture covers hidden lines and windows deleted during a modal loop.
 */
#include "dictionary/views/frm_get_tbl_params.h"

#include "dictionary/views/param_dialogs.h"
#include "foundation/db/db_error.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/debug_messages.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/param_prompts.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A prompt row of a table definition.
void Prompt(int table, const TParam_Prompt& p)
{
    Insert_Tbl_Prompt(table, p);
}

// Definition 70 over the orders, 80 over the totals (periodic summaries); a code table of
// sites by plant and a table of names.
class FrmGetTblParams : public ::testing::Test {
protected:
    FrmGetTblParams()
    {
        TDictionary_Builder dict;
        dict.Table({.id = 70, .type = u"SQL TABLE"_s, .name = u"ZU_ORDERS"_s, .description = u"Orders"_s});
        dict.Table({.id = 80, .type = u"SQL TABLE"_s, .name = u"ZU_TOTAL_RES"_s, .description = u"Periods"_s});
        // Plant 1 has one site and plant 2 has two, so a row count tells which plant a selection
        // used. The doubled quote is SQL escaping: the stored name is O'Brien.
        env.Exec_Raw(u"create table T_SITES (PLANT INTEGER, CODE TEXT, NAME TEXT);"
                     "insert into T_SITES values (1, 'S1', 'First plant site'), (2, 'S2', 'Second plant site'),"
                     " (2, 'S3', 'Other second plant site');"
                     "create table T_NAMES (NAME TEXT);"
                     "insert into T_NAMES values ('O''Brien'), ('Other');"_s);
    }
    // The user, the debug mode and the file chooser are global, so they return here to the values
    // the other tests start from.
    ~FrmGetTblParams() override
    {
        Current_User = 0;
        Debug_Mode = -1;
        Set_Param_File_Dialog({});
    }

    // Opens the dialog without a modal loop. The start values are those the caller already holds,
    // and the dialog asks for the placeholders beyond them. Everything is set before show(), which
    // reads it, and the caller keeps ownership, so results remain readable after closing.
    std::unique_ptr<TFrm_Get_Tbl_Params> Shown(int table, const QString& sql, const QVariantList& start = {})
    {
        auto w = std::make_unique<TFrm_Get_Tbl_Params>();
        w->TblDEfId = table;
        w->Db_id = 0;
        w->SqlText = sql;
        w->start_vars = start;
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        return w;
    }
    // Selects the old content first, so the keys replace a default instead of being added to it.
    // Real key events are sent so that the edit handles the text as it would a user's.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Ok(TFrm_Get_Tbl_Params& w) { QTest::mouseClick(w.Btn_Ok, Qt::LeftButton); }

    TDb_Env env;
};

TEST_F(FrmGetTblParams, OnlyThePlaceholderTheCallerLacksIsAskedAndTheReceivedOneIsCopied)
{
    Prompt(70, {.Param_No = 2, .Label = u"Name"_s, .Param_Type = 4});
    // The caller supplies one value, which covers placeholder 0, so number 2 is the one left to
    // ask although it comes first in the statement.
    auto w = Shown(70, u"select * from ZU_ORDERS where COR_NAME = [&2] and COR_PLANT = [&0]"_s, {u"5"_s});

    ASSERT_EQ(w->Param_Lines.size(), 1u);
    const TParam_Line_Obj& line = *w->Param_Lines[0];
    EXPECT_EQ(line.Def.Param_No, 2);
    ASSERT_NE(line.Param_Label, nullptr);
    EXPECT_EQ(line.Param_Label->Caption(), u"Name"_s);
    EXPECT_EQ(w->No_of_Rcvd_Params, 1);
    EXPECT_EQ(w->Lb_Select_TableId->Caption(), u"Orders"_s);
    EXPECT_FALSE(w->Select_TableId->isEnabled());
    EXPECT_FALSE(w->Grp_period_def->isVisibleTo(w.get()));

    Type(line.Ed_Val, u"abc"_s);
    Ok(*w);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // Three elements for the highest number 2: the received 5, an invalid variant for number 1,
    // which the statement does not use, and the typed text.
    ASSERT_EQ(w->result_vars.size(), 3);
    EXPECT_EQ(w->result_vars[0].toString(), u"5"_s);
    EXPECT_FALSE(w->result_vars[1].isValid());
    // A text value carries a leading double quote as its mark; the quote was not typed by the
    // user.
    EXPECT_EQ(w->result_vars[2].toString(), u"\"abc"_s);
}

TEST_F(FrmGetTblParams, PlaceholdersThatAreNoWholeNumberOrUnclosedAskNothing)
{
    // [&x] has no number and [&3 has no closing bracket, which leaves [&1] as the one placeholder
    // to ask for.
    auto w = Shown(70, u"select [&x] from ZU_ORDERS where COR_PLANT = [&1] and COR_NUMBER = [&3"_s);
    ASSERT_EQ(w->Param_Lines.size(), 1u);
    EXPECT_EQ(w->Param_Lines[0]->Param_Label->Caption(), u"Param 1"_s);

    auto none = Shown(70, u"select [&x] from ZU_ORDERS where COR_NUMBER = [&3"_s);
    EXPECT_TRUE(none->Param_Lines.empty());
    Ok(*none);
    // Cancel hands back an empty array too, so the dialog's result is what tells an accepted
    // dialog with nothing to ask from a cancelled one.
    EXPECT_EQ(none->result(), QDialog::Accepted);
    EXPECT_TRUE(none->result_vars.isEmpty());
}

TEST_F(FrmGetTblParams, ACheckBoxLineWithDefaultTIsCheckedTakesTheFocusFirstAndHandsBackQuotedT)
{
    // Type 1008 gives a check box, while type 13 in the next test gives a radio group. Both hand
    // back the same quoted 'T'.
    Prompt(70, {.Param_No = 0, .Label = u"Active"_s, .Default = u"T"_s, .Param_Type = 1008});
    Prompt(70, {.Param_No = 1, .Label = u"Plant"_s, .Param_Type = 1});
    auto w = Shown(70, u"select * from ZU_ORDERS where A = [&0] and COR_PLANT = [&1]"_s);

    ASSERT_EQ(w->Param_Lines.size(), 2u);
    const TParam_Line_Obj& check = *w->Param_Lines[0];
    ASSERT_NE(check.Check_box, nullptr);
    // The check box carries its own text, so the line has no separate label and Param_Label must
    // be tested before use.
    EXPECT_EQ(check.Param_Label, nullptr);
    EXPECT_EQ(check.Check_box->text(), u"Active"_s);
    EXPECT_TRUE(check.Check_box->isChecked());
    EXPECT_EQ(w->focusWidget(), check.Check_box);

    Ok(*w);
    // Plant was left empty, and the array still has a place for it.
    ASSERT_EQ(w->result_vars.size(), 2);
    EXPECT_EQ(w->result_vars[0].toString(), u"'T'"_s);
}

TEST_F(FrmGetTblParams, EachLineHandsBackTheValueOfItsType)
{
    Prompt(70, {.Param_No = 0, .Label = u"Street"_s, .Param_Type = 4});
    Prompt(70, {.Param_No = 1, .Label = u"Day"_s, .Param_Type = 3});
    Prompt(70, {.Param_No = 2, .Label = u"Open"_s, .Default = u"T"_s, .Param_Type = 13});
    // A selection line looks a code up with Sel_Sql followed by Loc_Sql and the code. The code S2
    // is found by its CODE column and described by NAME.
    Prompt(70, {.Param_No = 3, .Label = u"Site"_s, .Default = u"S2"_s, .Param_Type = 25,
                .Sel_Sql = u"select CODE, NAME from T_SITES"_s, .Loc_Sql = u" where CODE="_s,
                .Sel_Code_Fname = u"CODE"_s, .Sel_Desc_Fname = u"NAME"_s, .Sel_Str_Code = u"T"_s});
    auto w = Shown(70, u"select * from ZU_ORDERS where A = [&0] and B = [&1] and C = [&2] and D = [&3]"_s);
    ASSERT_EQ(w->Param_Lines.size(), 4u);

    // Inputs and labels start at 1 and are 35 apart, so the fourth line sits at 35 * 3 + 1 = 106.
    // The radio group shows its label as its title and therefore skips the label checks.
    for (int n = 0; n < 4; ++n) {
        const TParam_Line_Obj& line = *w->Param_Lines[n];
        ASSERT_NE(line.Input(), nullptr) << n;
        EXPECT_EQ(line.Input()->y(), 35 * n + 1) << n;
        if (line.Param_Label) {
            EXPECT_EQ(line.Param_Label->y(), 35 * n + 1) << n;
            EXPECT_EQ(line.Param_Label->x(), w->Lb_Design_Label->x()) << n;
        }
    }
    const TParam_Line_Obj& radio = *w->Param_Lines[2];
    ASSERT_NE(radio.GRP_RADIO, nullptr);
    EXPECT_EQ(radio.GRP_RADIO->Item_Index(), 0);
    EXPECT_EQ(radio.GRP_RADIO->Button(0)->text(), u"True"_s);
    EXPECT_EQ(radio.GRP_RADIO->title(), u"Open"_s);
    // The default code's description is looked up at once.
    EXPECT_EQ(w->Param_Lines[3]->Lb_Select->Caption(), u"Second plant site"_s);

    Type(w->Param_Lines[0]->Ed_Val, u"Main st"_s);
    const TDateTime day = Encode_Date(2025, 1, 15);
    // Half a day is added, so the picker holds noon; the value expected below is that of the bare
    // day, so the time part must be dropped.
    w->Param_Lines[1]->Dt_Val->Set_Date_Time(day + 0.5);
    Ok(*w);
    ASSERT_EQ(w->result(), QDialog::Accepted);
    // One form for each kind of line: a marked text, a date written for the database, a quoted
    // letter and a marked text code.
    EXPECT_EQ(w->result_vars, (QVariantList{u"\"Main st"_s, Db_Trn_Sql_Date(day, 0), u"'T'"_s, u"\"S2"_s}));
}

TEST_F(FrmGetTblParams, ASelectionWaitingForAnotherLineUsesItsCurrentValueAndKeepsItsStatement)
{
    // The site list depends on placeholder 1, which is answered on the second line of the same
    // dialog.
    const QString stored = u"select CODE, NAME from T_SITES where PLANT = [&1]"_s;
    Prompt(70, {.Param_No = 0, .Label = u"Site"_s, .Param_Type = 25, .Sel_Sql = stored, .Loc_Sql = u" and CODE="_s,
                .Sel_Code_Fname = u"CODE"_s, .Sel_Desc_Fname = u"NAME"_s, .Sel_Str_Code = u"T"_s});
    Prompt(70, {.Param_No = 1, .Label = u"Plant"_s, .Default = u"1"_s, .Param_Type = 1});
    auto w = Shown(70, u"select * from ZU_ORDERS where S = [&0] and COR_PLANT = [&1]"_s);
    ASSERT_EQ(w->Param_Lines.size(), 2u);
    TSlctAdo* site = w->Param_Lines[0]->Select_Val;
    ASSERT_NE(site, nullptr);
    // Not looked up while the plant is unknown.
    EXPECT_TRUE(w->Param_Lines[0]->Lb_Select->Caption().isEmpty());

    // Replaces the default 1, so the list can show plant 2 only by reading the edit at the moment
    // it opens.
    Type(w->Param_Lines[1]->Ed_Val, u"2"_s);
    QStringList listed_sql;
    // Stays at -1 if the list opens without a query, which the row count check then reports.
    int listed_rows = -1;
    TModal_Answer answer([&](QWidget& modal) {
        if (auto* list = qobject_cast<TFrmSelectFormADO*>(&modal)) {
            listed_sql = list->Sel_Sql;
            if (list->QrySelect) listed_rows = list->QrySelect->RecordCount();
        }
        // Closed without a choice, so the site edit is still empty for the typing below. Closing
        // whatever window appears also keeps the modal loop from hanging the test.
        modal.close();
    });
    site->setFocus();
    QTest::mouseDClick(site, Qt::LeftButton);
    ASSERT_TRUE(answer.Done());
    // The list receives the expanded statement, with 2 in place of [&1].
    EXPECT_EQ(listed_sql, QStringList{u"select CODE, NAME from T_SITES where PLANT = 2"_s});
    EXPECT_EQ(listed_rows, 2);
    // The line itself keeps the placeholder. Had the expanded text been stored, a later change of
    // plant would no longer reach the list.
    EXPECT_EQ(site->Sel_Sql, QStringList{stored});

    // Leaving it looks the typed code up with the plant's value too.
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();
    site->setFocus();
    QTest::keyClicks(site, u"S2"_s);
    // Moving the focus away is what triggers the lookup of the typed code.
    w->Param_Lines[1]->Ed_Val->setFocus();
    EXPECT_EQ(w->Param_Lines[0]->Lb_Select->Caption(), u"Second plant site"_s);
    EXPECT_EQ(site->Sel_Sql, QStringList{stored});
}

// Gives each period row of one user as "key from until", in key order. Five decimals of a day are
// about a second, so the last second of a day, 86399 / 86400, prints as .99999.
QStringList Period_Rows_Of(int owner)
{
    TDRXQVQuery q;
    q.SQL.SetText(u"select * from ZU_TOTAL_RES where TBS_OWNER = :O order by TBS_KEY1_INT"_s);
    q.ParamByName(u"O"_s).SetAsInteger(owner);
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << QString::number(q.FieldByName(u"TBS_KEY1_INT"_s).AsInteger()) + u' ' +
                    QString::number(q.FieldByName(u"TBS_FROM_DATE"_s).AsFloat(), 'f', 5) + u' ' +
                    QString::number(q.FieldByName(u"TBS_UNTIL_DATE"_s).AsFloat(), 'f', 5);
    return rows;
}

TEST_F(FrmGetTblParams, APeriodicSummaryWritesTheUsersPeriodsBeforeHandingBackTheValues)
{
    // The periods are stored under the logged-in user, so the rows are read back for owner 6.
    Current_User = 6;
    Prompt(80, {.Param_No = 0, .Label = u"Plant"_s, .Default = u"1"_s, .Param_Type = 1});
    auto w = Shown(80, u"select * from ZU_TOTAL_RES where TBS_OWNER = [&0]"_s);
    // This definition is over ZU_TOTAL_RES, which makes the dialog ask for periods as well; the
    // definition over the orders keeps that group hidden.
    ASSERT_TRUE(w->Get_period_params);
    EXPECT_TRUE(w->Grp_period_def->isVisibleTo(w.get()));
    EXPECT_EQ(w->focusWidget(), w->Dtp_start);

    w->Dtp_start->Set_Date_Time(Encode_Date(2025, 1, 15));
    // Three periods of one month, each starting a month after the last: 15 January to 14 February
    // (45672 to 45702), 15 February to 14 March (45703 to 45730) and 15 March to 14 April (45731
    // to 45761).
    Type(w->Edt_steps, u"3"_s);
    Type(w->Edt_Step_months, u"1"_s);
    Type(w->Edt_period_months, u"1"_s);
    Type(w->Edt_Period_Weeks, u"x"_s);  // not a number: 0
    Ok(*w);
    ASSERT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->result_vars, QVariantList{u"1"_s});
    EXPECT_EQ(Period_Rows_Of(6), (QStringList{u"1 45672.00000 45702.99999"_s, u"2 45703.00000 45730.99999"_s,
                                              u"3 45731.00000 45761.99999"_s}));
}

TEST_F(FrmGetTblParams, AValueThatWouldChangeTheStatementKeepsTheDialogOpenOnItsLine)
{
    Current_User = 6;
    Prompt(80, {.Param_No = 0, .Label = u"Plant"_s, .Param_Type = 1});
    auto w = Shown(80, u"select * from ZU_TOTAL_RES where TBS_OWNER = [&0]"_s);
    Type(w->Edt_steps, u"2"_s);
    Type(w->Edt_Step_months, u"1"_s);
    TMaskEdit* plant = w->Param_Lines[0]->Ed_Val;
    // Put in place of [&0], this text would add a condition to the where clause, so a whole-number
    // line has to refuse it.
    Type(plant, u"1 OR 1=1"_s);

    TMessage_Capture shown;
    Ok(*w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_EQ(shown.lines, QStringList{u"InvalID Integer DATA...!..!!..!!!"_s});
    EXPECT_EQ(w->focusWidget(), plant);
    // The values are checked before the periods are written. In the other order, a refused OK
    // would already have changed the user's rows.
    EXPECT_TRUE(Period_Rows_Of(6).isEmpty());

    Type(plant, u"12"_s);
    Ok(*w);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(w->result_vars, QVariantList{u"12"_s});
    // The second OK writes the two steps entered before the refusal, so the period fields kept
    // their content.
    EXPECT_EQ(Period_Rows_Of(6).size(), 2);
}

TEST_F(FrmGetTblParams, ATextCodeWithAQuoteReachesTheStatementThatQuotesItAsOneText)
{
    Prompt(70, {.Param_No = 0, .Label = u"Name"_s, .Param_Type = 24,
                .Sel_Sql = u"select NAME as CODE, NAME as DESCR from T_NAMES"_s, .Sel_Code_Fname = u"CODE"_s,
                .Sel_Desc_Fname = u"DESCR"_s, .Sel_Str_Code = u"T"_s});
    const QString sql = u"select NAME from T_NAMES where NAME = '[&0]'"_s;
    auto w = Shown(70, sql);
    ASSERT_EQ(w->Param_Lines.size(), 1u);
    // The prompt row gives no Loc_Sql, so the dialog builds the condition from the code field's
    // name.
    EXPECT_EQ(w->Param_Lines[0]->Select_Val->Loc_Sql, u"WHERE CODE="_s);
    Type(w->Param_Lines[0]->Select_Val, u"O'Brien"_s);
    Ok(*w);
    ASSERT_EQ(w->result(), QDialog::Accepted);

    TDRXQVQuery q;
    // The statement brings its own quotes around [&0]. The expansion therefore drops the text
    // mark, doubles the quote inside the name and adds no second pair of quotes around it.
    q.SQL.SetText(Expand_Sql_Vars(sql, w->result_vars));
    EXPECT_EQ(q.SQL.Text(), u"select NAME from T_NAMES where NAME = 'O''Brien'"_s);
    q.Open();
    // One row found shows that the name reached the database as a single text.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(u"NAME"_s).AsString(), u"O'Brien"_s);
}

TEST_F(FrmGetTblParams, CancelAndEscapeHandBackAnEmptyArray)
{
    // The default would come back as 1 on OK, so an empty array really is the effect of leaving
    // the dialog.
    Prompt(70, {.Param_No = 0, .Label = u"Plant"_s, .Default = u"1"_s, .Param_Type = 1});
    for (const bool escape : {false, true}) {
        auto w = Shown(70, u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s);
        // The key goes to the edit, as it would with the focus there, and has to reach the dialog
        // from it.
        if (escape) QTest::keyClick(w->Param_Lines[0]->Ed_Val, Qt::Key_Escape);
        else QTest::mouseClick(w->Btn_CANCEL, Qt::LeftButton);
        EXPECT_EQ(w->result(), QDialog::Rejected) << escape;
        EXPECT_FALSE(w->isVisible()) << escape;
        EXPECT_TRUE(w->result_vars.isEmpty()) << escape;
    }
}

TEST_F(FrmGetTblParams, ShownAgainAfterCancelTheDialogKeepsItsLinesAndTheirValues)
{
    Prompt(70, {.Param_No = 0, .Label = u"Plant"_s, .Param_Type = 1});
    auto w = Shown(70, u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s);
    TMaskEdit* plant = w->Param_Lines[0]->Ed_Val;
    Type(plant, u"3"_s);
    QTest::mouseClick(w->Btn_CANCEL, Qt::LeftButton);
    // Still set after Cancel, which marks the lines as built, so the second show() must not build
    // them again.
    ASSERT_TRUE(w->Fields_created);

    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->Param_Lines.size(), 1u);
    // Comparing the pointers proves that this is the same edit and not a new one with the text
    // copied over.
    EXPECT_EQ(w->Param_Lines[0]->Ed_Val, plant);
    EXPECT_EQ(plant->text(), u"3"_s);
    Ok(*w);
    EXPECT_EQ(w->result_vars, QVariantList{u"3"_s});
}

TEST_F(FrmGetTblParams, InputOptionsMaskHideOrSecretTheInput)
{
    TDictionary_Builder dict;
    dict.Table({.id = Tbl_Input_Masks, .detail_kind = 600})
        .Fields({{.id = 1, .name = u"MASK"_s, .type = 4, .from = 1, .size = 20},
                 {.id = 2, .name = u"PASSWORD"_s, .type = 9, .from = 21, .size = 1},
                 {.id = 3, .name = u"READ_ONLY"_s, .type = 9, .from = 22, .size = 1}});
    // Each option line is packed at the positions declared above: the mask from 1, PASSWORD at 21
    // and READ_ONLY at 22.
    Insert_Code_Line(Tbl_Input_Masks, 1, u"Digits"_s, Pack({{1, u"0000;1;_"_s}, {21, u"F"_s}, {22, u"F"_s}}));
    Insert_Code_Line(Tbl_Input_Masks, 2, u"Secret"_s, Pack({{21, u"T"_s}, {22, u"F"_s}}));
    Insert_Code_Line(Tbl_Input_Masks, 3, u"Fixed"_s, Pack({{21, u"F"_s}, {22, u"T"_s}}));
    // The ten-thousands of the type pick the option and the rest is the input type: 10001 is
    // option 1 with type 1, 20004 is option 2 with type 4, and 30001 is option 3 with type 1.
    Prompt(70, {.Param_No = 0, .Label = u"Code"_s, .Param_Type = 10001});
    Prompt(70, {.Param_No = 1, .Label = u"Key"_s, .Param_Type = 20004});
    Prompt(70, {.Param_No = 2, .Label = u"Plant"_s, .Default = u"5"_s, .Param_Type = 30001});
    auto w = Shown(70, u"select * from ZU_ORDERS where A = [&0] and B = [&1] and COR_PLANT = [&2]"_s);
    ASSERT_EQ(w->Param_Lines.size(), 3u);

    EXPECT_EQ(w->Param_Lines[0]->Ed_Val->Edit_Mask(), u"0000;1;_"_s);
    EXPECT_EQ(w->Param_Lines[1]->Ed_Val->echoMode(), QLineEdit::Password);
    const TParam_Line_Obj& fixed = *w->Param_Lines[2];
    // Hidden records the state of the line itself; the edit still exists and holds the default
    // that OK hands back.
    EXPECT_TRUE(fixed.Hidden);
    EXPECT_FALSE(fixed.Ed_Val->isVisibleTo(w.get()));
    EXPECT_FALSE(fixed.Param_Label->isVisibleTo(w.get()));

    Type(w->Param_Lines[0]->Ed_Val, u"1234"_s);
    Type(w->Param_Lines[1]->Ed_Val, u"pw"_s);
    Ok(*w);
    ASSERT_EQ(w->result(), QDialog::Accepted);
    // The masked number comes back bare, the secret text with its leading mark, and the hidden
    // line with its default 5.
    EXPECT_EQ(w->result_vars, (QVariantList{u"1234"_s, u"\"pw"_s, u"5"_s}));
}

TEST_F(FrmGetTblParams, AFileLineTakesTheFileChosenOnDoubleClick)
{
    Prompt(70, {.Param_No = 0, .Label = u"File"_s, .Default = u"/in/old.txt"_s, .Param_Type = 5});
    QString offered;
    // Stands in for the file chooser and notes which name it was offered. It refers to a local
    // variable of this test, so it must not be called after the test; the fixture's destructor
    // removes it.
    Set_Param_File_Dialog([&](QWidget*, const QString& current) {
        offered = current;
        return u"/in/new.txt"_s;
    });
    auto w = Shown(70, u"select * from ZU_ORDERS where F = [&0]"_s);
    QTest::mouseDClick(w->Param_Lines[0]->Ed_Val, Qt::LeftButton);
    EXPECT_EQ(offered, u"/in/old.txt"_s);
    EXPECT_EQ(w->Param_Lines[0]->Ed_Val->text(), u"/in/new.txt"_s);
    Ok(*w);
    // A file name comes back marked as a text, like the values of the street and name lines.
    EXPECT_EQ(w->result_vars, QVariantList{u"\"/in/new.txt"_s});
}

TEST_F(FrmGetTblParams, TheStatementShowsInDebugModeOnly)
{
    // Mode -1 hides the statement and 0 shows it; the memo is filled either way.
    for (const int mode : {-1, 0}) {
        Debug_Mode = mode;
        auto w = Shown(70, u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s);
        EXPECT_EQ(w->Grp_SqlText->isVisibleTo(w.get()), mode == 0) << mode;
        EXPECT_EQ(w->MM_SqlText->toPlainText(), u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s);
        // The lines start below the groups shown.
        EXPECT_GE(w->Sb_Params->y(), w->Grp_SqlText->isVisibleTo(w.get()) ? w->Grp_SqlText->geometry().bottom() : 0);
    }
}

// The desktop's question as the table queries ask it.
class TblParamsPort : public FrmGetTblParams {
protected:
    // The base constructor has prepared the definitions and tables before the port and the dialogs
    // are installed.
    TblParamsPort()
    {
        Install_Desktop_Ui_Port();
        Install_Param_Dialogs();
    }
    // Removes what the constructor installed. This runs before the base destructor, which resets
    // the remaining globals.
    ~TblParamsPort() override
    {
        Set_Tbl_Params_Dialog({});
        Set_Batch_Params_Dialog({});
        Set_Ui_Port(nullptr);
    }
};

TEST_F(TblParamsPort, TheDesktopAsksThroughTheDialogAndHandsBackItsValues)
{
    Prompt(70, {.Param_No = 0, .Label = u"Plant"_s, .Default = u"1"_s, .Param_Type = 1});
    Prompt(70, {.Param_No = 1, .Label = u"Order"_s, .Param_Type = 1});
    QStringList labels;
    // Set up before the question, because the call blocks until the dialog has closed. A window of
    // another kind is closed so that the call can return and the checks can fail.
    TModal_Answer answer([&](QWidget& modal) {
        auto* w = qobject_cast<TFrm_Get_Tbl_Params*>(&modal);
        if (!w) {
            modal.close();
            return;
        }
        for (const auto& line : w->Param_Lines) labels << line->Param_Label->Caption();
        // Order has no default, so the keys can go into the empty edit without selecting its
        // content first.
        QTest::keyClicks(w->Param_Lines[1]->Ed_Val, u"1003"_s);
        QTest::mouseClick(w->Btn_Ok, Qt::LeftButton);
    });
    QVariantList values;
    EXPECT_TRUE(Current_Ui_Port().Ask_Tbl_Params(
        {.TblDEfId = 70, .SqlText = u"select * from ZU_ORDERS where COR_PLANT = [&0] and COR_NUMBER = [&1]"_s},
        values));
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(labels, (QStringList{u"Plant"_s, u"Order"_s}));
    // Plant was not touched and gives its default. Whole numbers come back without a mark or
    // quotes.
    EXPECT_EQ(values, (QVariantList{u"1"_s, u"1003"_s}));
}

TEST_F(TblParamsPort, CancelAnswersNoValues)
{
    TModal_Answer answer([](QWidget& modal) {
        if (auto* w = qobject_cast<TFrm_Get_Tbl_Params*>(&modal)) QTest::mouseClick(w->Btn_CANCEL, Qt::LeftButton);
        else modal.close();
    });
    // The old value must be gone after Cancel, so that the asking routine cannot mistake it for an
    // answer.
    QVariantList values{u"old"_s};
    EXPECT_FALSE(Current_Ui_Port().Ask_Tbl_Params({.TblDEfId = 70, .SqlText = u"select [&0]"_s}, values));
    EXPECT_TRUE(answer.Done());
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(TblParamsPort, APromptTableThatCannotBeReadRaisesToTheAskingRoutine)
{
    // Dropped after the fixture has set up the database, so reading the prompts is the step that
    // fails.
    env.Exec_Raw(u"drop table ZU_TBL_PARAM;"_s);
    QVariantList values;
    // The error has to pass through the port to the caller. Turned into a plain false, it would
    // look like the user pressing Cancel. No modal answer is prepared, as no dialog should open.
    EXPECT_THROW(Current_Ui_Port().Ask_Tbl_Params({.TblDEfId = 70, .SqlText = u"select [&0]"_s}, values), EDb_Error);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return qobject_cast<TFrm_Get_Tbl_Params*>(w) != nullptr; }));
}

// The table parameter dialog at its edges: a hidden line whose default fails the check, the file
// chooser outliving its dialog, the dialog's owner going away while it is modal.

void Prompt(int table, int no, const QString& label, const QString& def, int type)
{
    // The values are bound by name, so a label or default containing quotes needs no escaping.
    TDRXQVQuery q;
    q.SQL.SetText(u"insert into ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL, TBP_DEFAULT, TBP_PARAM_TYPE)"
                  " values (:T, :N, :L, :D, :TY)"_s);
    q.ParamByName(u"T"_s).SetAsInteger(table);
    q.ParamByName(u"N"_s).SetAsInteger(no);
    q.ParamByName(u"L"_s).SetAsString(label);
    q.ParamByName(u"D"_s).SetAsString(def);
    q.ParamByName(u"TY"_s).SetAsInteger(type);
    q.ExecSQL();
}

// Stands apart from FrmGetTblParams: it has no Shown helper, and its tests create their dialogs
// themselves because some of these are deleted in the middle of a call.
class TblParamsEdges : public ::testing::Test {
protected:
    TblParamsEdges()
    {
        TDictionary_Builder dict;
        dict.Table({.id = 70, .type = u"SQL TABLE"_s, .name = u"ZU_ORDERS"_s, .description = u"Orders"_s});
        dict.Table({.id = Tbl_Input_Masks, .detail_kind = 600})
            .Fields({{.id = 1, .name = u"MASK"_s, .type = 4, .from = 1, .size = 20},
                     {.id = 2, .name = u"PASSWORD"_s, .type = 9, .from = 21, .size = 1},
                     {.id = 3, .name = u"READ_ONLY"_s, .type = 9, .from = 22, .size = 1}});
        // Option 3 is read-only and not secret. The prompt type 30001 refers to it.
        Insert_Code_Line(Tbl_Input_Masks, 3, u"Fixed"_s, Pack({{21, u"F"_s}, {22, u"T"_s}}));
    }
    // The chooser hook is global, so it is cleared even after tests that did not set it.
    ~TblParamsEdges() override { Set_Param_File_Dialog({}); }
    TDb_Env env;
};

// A READ_ONLY line is hidden and uses its default: its check is left to the statement, OK is not
// refused over a line the user cannot see.
TEST_F(TblParamsEdges, AHiddenLineWhoseDefaultFailsLeavesNoWayOut)
{
    // The type is option 3 with the whole-number type 1, and "abc" is no whole number. On a
    // visible line such a value would keep the dialog open.
    Prompt(70, 0, u"Plant"_s, u"abc"_s, 30001);
    auto w = std::make_unique<TFrm_Get_Tbl_Params>();
    w->TblDEfId = 70;
    w->SqlText = u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s;
    w->show();
    QApplication::processEvents();
    ASSERT_EQ(w->Param_Lines.size(), 1u);
    EXPECT_TRUE(w->Param_Lines[0]->Hidden);
    // Captures messages during OK, so that a refusal shows its reason in the failure output.
    TMessage_Capture shown;
    QTest::mouseClick(w->Btn_Ok, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Accepted) << shown.lines.join(u'|').toStdString();
    EXPECT_EQ(w->result_vars, QVariantList{u"abc"_s});
}

// The file chooser is a nested modal loop: when the dialog is released meanwhile, the chosen
// name must not be written into the freed edit.
TEST_F(TblParamsEdges, TheFileChooserOutlivingItsDialogWritesIntoNothing)
{
    Prompt(70, 0, u"File"_s, u"/in/old.txt"_s, 5);
    // Held by a guarded pointer and not by an owner, because the chooser below deletes the dialog;
    // an owning pointer would delete it a second time.
    QPointer<TFrm_Get_Tbl_Params> w = new TFrm_Get_Tbl_Params;
    w->TblDEfId = 70;
    w->SqlText = u"select * from ZU_ORDERS where F = [&0]"_s;
    w->show();
    QApplication::processEvents();
    Set_Param_File_Dialog([](QWidget* parent, const QString&) {
        delete parent;  // the window goes while the chooser is open
        return u"/in/new.txt"_s;
    });
    // The double click runs the chooser to its end, so when it returns the dialog is gone and the
    // name has been handed back to code whose window no longer exists.
    QTest::mouseDClick(w->Param_Lines[0]->Ed_Val, Qt::LeftButton);
    EXPECT_TRUE(w.isNull());
}

// The dialog's owner (the active window) is closed away while the question is open.
TEST_F(TblParamsEdges, TheOwnerDeletedWhileModalAnswersCancel)
{
    Install_Desktop_Ui_Port();
    Install_Param_Dialogs();
    Prompt(70, 0, u"Plant"_s, u"1"_s, 1);
    auto* owner = new QWidget;
    owner->show();
    // The port takes the active window as the dialog's parent, which the handler verifies.
    QApplication::setActiveWindow(owner);
    QApplication::processEvents();
    QPointer<QWidget> owner_alive(owner);
    TModal_Answer answer([&](QWidget& modal) {
        EXPECT_EQ(modal.parentWidget(), owner_alive.data());
        // Deleting the owner also deletes its child, the dialog, while that dialog's modal loop is
        // still running.
        delete owner_alive.data();
    });
    // Both results start opposite to what is expected, so a call that left them untouched would
    // fail the checks.
    QVariantList values{u"old"_s};
    bool ok = true;
    EXPECT_NO_THROW(ok = Current_Ui_Port().Ask_Tbl_Params(
                        {.TblDEfId = 70, .SqlText = u"select * from ZU_ORDERS where COR_PLANT = [&0]"_s}, values));
    EXPECT_TRUE(answer.Done());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(values.isEmpty());
    // This fixture's destructor clears the file chooser alone, so the test removes the port and
    // the dialogs itself. The checks above do not return early, so these lines are reached even
    // when one fails.
    Set_Tbl_Params_Dialog({});
    Set_Batch_Params_Dialog({});
    Set_Ui_Port(nullptr);
}

}  // namespace
