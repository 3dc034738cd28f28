/*
 * Checks the dialog that asks for the values of a batch operation's placeholders. It builds a line
 * per placeholder found in the parameter text, takes label, type and default from the stored
 * prompt rows, and on OK fills Result_Vars, indexed by placeholder number. Prompt rows therefore
 * have to be stored before Shown opens the dialog. The later fixture reaches the same dialog
 * through the desktop port, where the call blocks and a prepared handler plays the user.
 */
#include "dictionary/views/frm_get_batch_params.h"

#include "dictionary/views/param_dialogs.h"
#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/ui_port.h"
#include "foundation/params/code_tables.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_datetimepicker.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/db_env.h"
#include "tests/support/param_prompts.h"
#include "tests/support/dictionary_fixture.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A click on the item's circle.
void Click_Item(TRadioGroup* radio, int item)
{
    // QTest clicks the centre of a widget by default, which in a button stretched wider than its
    // text may miss the part that reacts. Five pixels from the left edge at half height hits the
    // circle.
    QTest::mouseClick(radio->Button(item), Qt::LeftButton, {}, QPoint(5, radio->Button(item)->height() / 2));
}

// A prompt row of batch operation 902.
void Prompt(const TParam_Prompt& p)
{
    Insert_Batch_Prompt(902, p);
}

class FrmGetBatchParams : public ::testing::Test {
protected:
    FrmGetBatchParams()
    {
        // The stored BATCH_PARAM is [&0], but the tests set the dialog's own Batch_Param and that
        // one decides: with "-plant [&1]" the dialog asks for number 1.
        env.Exec_Raw(u"insert into ZU_BATCH_OPER (ID, DESCRIPTION, BATCH_FILE, WINDOW_SIZE, BATCH_PARAM)"
                     " values (902, 'Send the day', 'P', 0, '[&0]');"_s);
    }
    // Both are process globals read by the dialog, so a test that changes them must not pass them
    // on to the next.
    ~FrmGetBatchParams() override
    {
        Current_User = 0;
        Edit_Read_Only_Params = false;
    }

    // Opens the dialog without a modal loop, so the test goes on and acts on it directly. The
    // identifiers are set before show(), which builds the lines from them. The caller owns the
    // dialog and can still read its result after OK has closed it.
    static std::unique_ptr<TFrm_Get_Batch_Params> Shown(const QString& param_text)
    {
        auto w = std::make_unique<TFrm_Get_Batch_Params>();
        w->BatchId = 902;
        w->Batch_Param = param_text;
        w->show();
        w->activateWindow();
        QApplication::processEvents();
        return w;
    }
    static void Ok(TFrm_Get_Batch_Params& w) { QTest::mouseClick(w.Btn_Ok, Qt::LeftButton); }

    TDb_Env env;
};

TEST_F(FrmGetBatchParams, ASolePlaceholderOneGivesIndicesZeroAndOneWithTheTextAsTyped)
{
    auto w = Shown(u"-plant [&1]"_s);
    // No prompt row is stored in this test, so the label falls back to "Param" and the number.
    ASSERT_EQ(w->Param_Lines.size(), 1u);
    const TParam_Line_Obj& line = *w->Param_Lines[0];
    EXPECT_EQ(line.Param_Label->Caption(), u"Param 1"_s);
    EXPECT_EQ(w->Lb_Select_Batch->Caption(), u"Send the day"_s);
    EXPECT_FALSE(w->Select_Batch->isEnabled());
    EXPECT_EQ(w->MM_Params->toPlainText(), u"-plant [&1]"_s);

    QTest::keyClicks(line.Ed_Val, u"north"_s);
    Ok(*w);
    ASSERT_EQ(w->result(), QDialog::Accepted);
    // The array reaches up to the highest placeholder: number 1 gives two elements, and element 0,
    // which the text does not mention, stays an invalid variant.
    ASSERT_EQ(w->Result_Vars.size(), 2);
    EXPECT_FALSE(w->Result_Vars[0].isValid());
    // The text comes back bare, without the leading double quote that the table parameter dialog
    // puts before a text.
    EXPECT_EQ(w->Result_Vars[1].toString(), u"north"_s);
}

TEST_F(FrmGetBatchParams, ATypeOfOneHundredOrMoreIsALabelWithoutValue)
{
    Prompt({.Param_No = 0, .Label = u"Note"_s, .Default = u"x"_s, .Param_Type = 108});
    auto w = Shown(u"[&0]"_s);
    ASSERT_EQ(w->Param_Lines.size(), 1u);
    const TParam_Line_Obj& line = *w->Param_Lines[0];
    ASSERT_NE(line.Param_Label, nullptr);
    EXPECT_EQ(line.Param_Label->Caption(), u"Note"_s);
    EXPECT_EQ(line.Input(), nullptr);
    Ok(*w);
    // The label still occupies its place in the array, so later numbers would not shift; its
    // default "x" is not handed back.
    ASSERT_EQ(w->Result_Vars.size(), 1);
    EXPECT_FALSE(w->Result_Vars[0].isValid());
}

// One true/false parameter type with the default stored for it, the item that should start
// selected and the letter that should come back.
struct TRadio_Case {
    int type;
    const char* stored_default;
    int want_index;
    const char* want_value;
};

TEST_F(FrmGetBatchParams, TrueFalseLinesAreRadioGroupsHandingBackTOrF)
{
    // An empty default selects "False", as the second row shows: index 1 and the value F.
    const TRadio_Case cases[] = {
        {.type = 13, .stored_default = "T", .want_index = 0, .want_value = "T"},
        {.type = 8, .stored_default = "", .want_index = 1, .want_value = "F"},
        {.type = 9, .stored_default = "T", .want_index = 0, .want_value = "T"},
    };
    int n = 0;
    QString text;
    for (const TRadio_Case& c : cases) {
        Prompt({.Param_No = n, .Label = u"Choice "_s + QString::number(n),
                .Default = QString::fromLatin1(c.stored_default), .Param_Type = c.type});
        // The counter moves on here, after the prompt row has used it, so the text becomes "[&0]
        // [&1] [&2] " with numbers matching the rows.
        text += u"[&"_s + QString::number(n++) + u"] "_s;
    }
    auto w = Shown(text);
    ASSERT_EQ(w->Param_Lines.size(), 3u);
    QVariantList want;
    for (int k = 0; k < 3; ++k) {
        const TParam_Line_Obj& line = *w->Param_Lines[k];
        ASSERT_NE(line.GRP_RADIO, nullptr) << cases[k].type;
        EXPECT_EQ(line.Check_box, nullptr);
        EXPECT_EQ(line.Param_Label, nullptr);
        EXPECT_EQ(line.GRP_RADIO->Items(), (QStringList{u"True"_s, u"False"_s}));
        EXPECT_EQ(line.GRP_RADIO->Columns(), 2);
        EXPECT_EQ(line.GRP_RADIO->Item_Index(), cases[k].want_index) << cases[k].type;
        want << QString::fromLatin1(cases[k].want_value);
    }
    Ok(*w);
    // The letters come back without SQL quotes, whereas the table parameter dialog returns 'T'
    // with them.
    EXPECT_EQ(w->Result_Vars, want);

    // "False" chosen by a click.
    auto again = Shown(text);
    Click_Item(again->Param_Lines[0]->GRP_RADIO, 1);
    Ok(*again);
    EXPECT_EQ(again->Result_Vars.value(0).toString(), u"F"_s);
}

TEST_F(FrmGetBatchParams, LinesSitThirtyFiveApartFromTenWithRightAlignedLabelsThreeLower)
{
    Prompt({.Param_No = 0, .Label = u"Plant"_s, .Param_Type = 1});
    Prompt({.Param_No = 1, .Label = u"Street"_s, .Param_Type = 4});
    Prompt({.Param_No = 2, .Label = u"From"_s, .Default = u"15/01/2025 10:30:00"_s, .Param_Type = 10});
    auto w = Shown(u"[&0] [&1] [&2]"_s);
    ASSERT_EQ(w->Param_Lines.size(), 3u);
    // For the third line, n = 2, the input sits at 35 * 2 + 10 = 80 and its label at 83. The
    // design label of the form supplies the column and the width of the labels.
    for (int n = 0; n < 3; ++n) {
        const TParam_Line_Obj& line = *w->Param_Lines[n];
        ASSERT_NE(line.Input(), nullptr) << n;
        EXPECT_EQ(line.Input()->y(), 35 * n + 10) << n;
        ASSERT_NE(line.Param_Label, nullptr) << n;
        EXPECT_EQ(line.Param_Label->y(), 35 * n + 13) << n;
        EXPECT_EQ(line.Param_Label->x(), w->Lb_Design_Label->x()) << n;
        EXPECT_EQ(line.Param_Label->width(), w->Lb_Design_Label->width()) << n;
        EXPECT_EQ(line.Param_Label->Alignment(), TText_Alignment::taRightJustify) << n;
        EXPECT_FALSE(line.Param_Label->Auto_Size()) << n;
    }
    // The date-and-time default is a text of the format settings.
    ASSERT_NE(w->Param_Lines[2]->Dt_DateTime_Val, nullptr);
    // Dates are counted in days, so a tolerance of 1e-8 is just under a millisecond.
    EXPECT_NEAR(w->Param_Lines[2]->Dt_DateTime_Val->Date_And_Time, Encode_Date_Time(2025, 1, 15, 10, 30, 0), 1e-8);
}

TEST_F(FrmGetBatchParams, TheParameterTextShowsOnlyWithoutALoggedInUser)
{
    for (const int user : {0, 3}) {
        Current_User = user;
        auto w = Shown(u"[&0]"_s);
        // isVisibleTo tests the widget's own state relative to the dialog, whether or not the
        // dialog itself is on screen.
        EXPECT_EQ(w->Grp_Batch_Param->isVisibleTo(w.get()), user == 0) << user;
    }
}

TEST_F(FrmGetBatchParams, CancelHandsBackAnEmptyArray)
{
    auto w = Shown(u"[&0] [&1]"_s);
    // Typed so that there is a value to throw away when Cancel is pressed.
    QTest::keyClicks(w->Param_Lines[0]->Ed_Val, u"a"_s);
    QTest::mouseClick(w->Btn_CANCEL, Qt::LeftButton);
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_TRUE(w->Result_Vars.isEmpty());
}

TEST_F(FrmGetBatchParams, ReadOnlyLinesShowOnlyWhereReadOnlyParametersMayBeEdited)
{
    TDictionary_Builder dict;
    dict.Table({.id = Tbl_Input_Masks, .detail_kind = 600})
        .Fields({{.id = 1, .name = u"MASK"_s, .type = 4, .from = 1, .size = 20},
                 {.id = 3, .name = u"READ_ONLY"_s, .type = 9, .from = 22, .size = 1}});
    // Position 22 is where the READ_ONLY field above starts, so this line marks input option 1 as
    // read-only.
    Insert_Code_Line(Tbl_Input_Masks, 1, u"Fixed"_s, Pack({{22, u"T"_s}}));
    // The type carries the option in its ten-thousands: 10001 is option 1 with the plain type 1.
    Prompt({.Param_No = 0, .Label = u"Plant"_s, .Default = u"5"_s, .Param_Type = 10001});
    for (const bool editable : {false, true}) {
        Edit_Read_Only_Params = editable;
        auto w = Shown(u"[&0]"_s);
        const TParam_Line_Obj& line = *w->Param_Lines[0];
        EXPECT_EQ(line.Ed_Val->isVisibleTo(w.get()), editable) << editable;
        EXPECT_EQ(line.Param_Label->isVisibleTo(w.get()), editable) << editable;
        Ok(*w);
        // The default 5 comes back whether the line was shown or hidden, so hiding an input does
        // not lose its value.
        EXPECT_EQ(w->Result_Vars, QVariantList{u"5"_s}) << editable;
    }
}

// The batch executor's question on the desktop.
class BatchParamsPort : public FrmGetBatchParams {
protected:
    // The base constructor has already prepared the database and batch operation 902 when the port
    // and the dialogs are installed.
    BatchParamsPort()
    {
        Install_Desktop_Ui_Port();
        Install_Param_Dialogs();
    }
    // Undoes the installation, since the port and the dialog hooks are global and would otherwise
    // stay in place for later tests.
    ~BatchParamsPort() override
    {
        Set_Tbl_Params_Dialog({});
        Set_Batch_Params_Dialog({});
        Set_Ui_Port(nullptr);
    }
};

TEST_F(BatchParamsPort, TheDesktopAsksThroughTheDialogAndHandsBackItsValues)
{
    Prompt({.Param_No = 0, .Label = u"Send to the plants"_s, .Default = u"T"_s, .Param_Type = 13});
    int shown_index = -1;
    // Prepared before the question is asked, because that call returns only after the dialog has
    // closed.
    TModal_Answer answer([&](QWidget& modal) {
        auto* w = qobject_cast<TFrm_Get_Batch_Params*>(&modal);
        // A different window, or a dialog without the expected radio group, is closed at once;
        // otherwise the modal loop would wait for input that never comes.
        if (!w || w->Param_Lines.empty() || !w->Param_Lines[0]->GRP_RADIO) {
            modal.close();
            return;
        }
        shown_index = w->Param_Lines[0]->GRP_RADIO->Item_Index();
        Click_Item(w->Param_Lines[0]->GRP_RADIO, 1);
        QTest::mouseClick(w->Btn_Ok, Qt::LeftButton);
    });
    QVariantList values;
    EXPECT_TRUE(Current_Ui_Port().Ask_Batch_Params({.BatchId = 902, .Batch_Param = u"[&0]"_s}, values));
    ASSERT_TRUE(answer.Done());
    EXPECT_EQ(shown_index, 0);
    EXPECT_EQ(values, QVariantList{u"F"_s});
}

TEST_F(BatchParamsPort, CancelAnswersNoValues)
{
    TModal_Answer answer([](QWidget& modal) {
        if (auto* w = qobject_cast<TFrm_Get_Batch_Params*>(&modal)) QTest::mouseClick(w->Btn_CANCEL, Qt::LeftButton);
        else modal.close();
    });
    // Filled beforehand, so the last check proves that Cancel empties the caller's array rather
    // than leaving it untouched.
    QVariantList values{u"old"_s};
    EXPECT_FALSE(Current_Ui_Port().Ask_Batch_Params({.BatchId = 902, .Batch_Param = u"[&0]"_s}, values));
    EXPECT_TRUE(answer.Done());
    EXPECT_TRUE(values.isEmpty());
}

}  // namespace
