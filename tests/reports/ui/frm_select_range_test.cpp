/*
 * Opens the range selection window over demo rows plus a few ranges added here, and checks the
 * condition text it leaves in Filter_Result. A test sets the object number, type and range number,
 * lets In_Show or show build one entry of Range_Lines per field row, edits the controls and
 * presses Go. When the input is accepted, Qbf_was_activated turns true; a bad number brings a
 * message instead. Messages go through the global UI port, which both fixtures replace in SetUp
 * and give back in TearDown, so tests can compare the texts in shown_.
 */
#include "reports/ui/frm_select_range.h"

#include "foundation/log/ui_port.h"
#include "foundation/util/format_settings.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "tests/support/db_env.h"
#include "tests/support/recording_ui_port.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Range 2 of the customers: two OR lines, then a code line over table 3208, a number that may
// not change and a text. Range 3: only fields that may not change.
const QString Ranges_Sql = uR"(
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1101, 90, 'DESK_CODE', '', 7, 3208, 90, 'F');
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER)
    VALUES ('T', 1101, 2, 'Mixed', '', 0, 'F'), ('T', 1101, 3, 'Fixed', '', 0, 'F');
INSERT INTO ZU_QBF_FIELDS (QFF_TYPE, QFF_OBJ_NO, QFF_NO, QFF_FIELD_NO, QFF_FIELD_NAME, QFF_FIELD_LABEL,
    QFF_FIELDTYPE, QFF_DEF_MIN, QFF_DEF_MAX, QFF_OP1, QFF_OP2, QFF_LOGICAL_OP, QFF_GET_RNG, QFF_OR_AND) VALUES
    ('T', 1101, 2, 1, 'CUSTOMERS_STATUS', 'Status', 1, '0', '9999', '>=', '<=', 'AND', 'T', 'T'),
    ('T', 1101, 2, 2, 'IS_ACTIVE', 'Active', 8, 'F', 'T', '>=', '<=', 'AND', 'T', 'T'),
    ('T', 1101, 2, 3, 'DESK_CODE', 'Desk', 7, '1', '2', '>=', '<=', 'AND', 'T', 'F'),
    ('T', 1101, 2, 4, 'MAXIMUM_CREDIT', 'Credit', 2, '10000', '99999', '>=', '<=', 'AND', 'F', 'F'),
    ('T', 1101, 2, 5, 'NAME', 'Name', 4, 'A', 'M', '>=', '<=', 'AND', 'T', 'F'),
    ('T', 1101, 3, 1, 'MAXIMUM_CREDIT', 'Credit', 2, '10000', '99999', '>=', '<=', 'AND', 'F', 'F'),
    ('T', 1101, 3, 2, 'IS_ACTIVE', 'Active', 9, 'T', 'T', '>=', '<=', 'AND', 'F', 'F'),
    ('R', 55, 1, 1, 'DESK_CODE', 'Desk', 7, '1', '2', '>=', '<=', 'AND', 'T', 'F');
)"_s;

// The recording port writes into shown_, so it has to be gone before the fixture's members are
// destroyed; TearDown sees to that. Windows held by a test body die earlier still, while the
// recording port is in place.
class FrmSelectRange : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        env.Exec_Raw(Ranges_Sql);
        // Set_Ui_Port hands back the port it replaces. old_port_ owns that one until TearDown
        // moves it back.
        old_port_ = Set_Ui_Port(std::make_unique<TRecording_Ui_Port>(shown_));
    }
    void TearDown() override { Set_Ui_Port(std::move(old_port_)); }

    // Only sets the keys of the range; the lines are built later by In_Show or show. A test may
    // therefore still change the keys in between, as the one for type R does.
    std::unique_ptr<TFrm_Select_Range> Window(int range)
    {
        auto w = std::make_unique<TFrm_Select_Range>();
        w->QBF_OBJ_No = 1101;
        w->QBF_TYPE = u"T"_s;
        w->Old_Selected_Range = range;
        return w;
    }

    TDb_Env env;
    QStringList shown_;

private:
    std::unique_ptr<TUi_Port> old_port_;
};

// Rows with QFF_OR_AND 'T' are the OR lines. Range 2 has two of them, followed by three AND lines,
// and the indexes of Range_Lines follow that order.
TEST_F(FrmSelectRange, OrLinesLieAboveTheSeparatorAndAndLinesBelowWithTheirStartingValues)
{
    auto w = Window(2);
    w->In_Show(w.get());

    ASSERT_EQ(w->Range_Lines.size(), 5u);
    // Each line is 55 pixels below the one before, starting at 1: panel 3 lies at 1 + 3 * 55 =
    // 166.
    const int want_tops[] = {1, 56, 111, 166, 221};
    for (int k = 0; k < 5; ++k) {
        auto* panel = w->SB_Range->findChild<TPanel*>(u"Pn_all"_s + QString::number(k));
        ASSERT_NE(panel, nullptr) << k;
        EXPECT_EQ(panel->y(), want_tops[k]) << k;
    }
    // 82 lies between the top of the last OR line (56) and that of the first AND line (111).
    EXPECT_EQ(w->pN_sEPARATE_oR_aND->y(), 82);
    EXPECT_FALSE(w->Select_Range->isEnabled());
    EXPECT_EQ(w->Lb_Select_Range->Caption(), u"Mixed"_s);

    const TRange_Line_Ctrls& yes_no = *w->Range_Lines[1];
    ASSERT_NE(yes_no.GRP_RADIO, nullptr);
    EXPECT_EQ(yes_no.GRP_RADIO->Item_Index(), 2);  // "False"
    EXPECT_EQ(yes_no.GRP_RADIO->Columns(), 3);
    // A yes/no line asks for one choice, so its second side, the maximum, stays hidden.
    // isVisibleTo is used because the window itself is never shown here.
    EXPECT_FALSE(yes_no.Range_Panel.Sec_Side.Side_Panel->isVisibleTo(w.get()));

    const TRange_Line_Ctrls& code = *w->Range_Lines[2];
    ASSERT_NE(code.Select_Min, nullptr);
    // The stored limits are the codes 1 and 2; the captions show the texts looked up for them
    // through SELECTID 3208.
    EXPECT_EQ(code.Lb_Select_Min->Caption(), u"Central dispatch"_s);
    EXPECT_EQ(code.Lb_Select_Max->Caption(), u"North desk"_s);

    const TRange_Line_Ctrls& fixed = *w->Range_Lines[3];
    ASSERT_NE(fixed.Ed_Min, nullptr);
    // QFF_GET_RNG 'F' locks both edits but still shows the stored limits, so the user sees what
    // will be applied.
    EXPECT_FALSE(fixed.Ed_Min->isEnabled());
    EXPECT_FALSE(fixed.Ed_Max->isEnabled());
    EXPECT_EQ(fixed.Ed_Min->text(), u"10000"_s);
    EXPECT_TRUE(w->Range_Lines[4]->Ed_Min->isEnabled());
}

// Both rows of range 3 have QFF_GET_RNG 'F', so the user has nothing to enter and the condition
// comes from the stored limits alone.
TEST_F(FrmSelectRange, SilentUseWithoutAChangeableFieldYieldsTheDefaultsCondition)
{
    auto w = Window(3);
    w->In_Show(w.get());
    QTest::mouseClick(w->bt_go, Qt::LeftButton);

    EXPECT_TRUE(w->Qbf_was_activated);
    EXPECT_EQ(w->Old_Selected_Range, 3);
    // The credit row gives a pair of comparisons. The flag row, whose limits are both 'T', shrinks
    // to a single equality.
    EXPECT_EQ(w->Filter_Result, u"((MAXIMUM_CREDIT>=10000) AND (MAXIMUM_CREDIT<=99999)) And (IS_ACTIVE='T')"_s);
    EXPECT_TRUE(shown_.isEmpty());
}

// Changes three of the five lines; the desk and credit lines keep their stored limits and must
// still appear. The AND lines come first in the result, and the OR lines follow as one bracketed
// group joined by And.
TEST_F(FrmSelectRange, GoReadsTheTypedValuesOfTheLines)
{
    auto w = Window(2);
    w->In_Show(w.get());
    w->Range_Lines[0]->Ed_Min->setText(u"2"_s);
    // Entry 1 stands for true and gives IS_ACTIVE='T'; the line started at entry 2, false.
    w->Range_Lines[1]->GRP_RADIO->Set_Item_Index(1);
    // The apostrophe has to be doubled in the SQL text, or it would end the literal after the O.
    w->Range_Lines[4]->Ed_Max->setText(u"O'Brien"_s);
    w->Bt_GoClick(w->bt_go);

    EXPECT_TRUE(w->Qbf_was_activated);
    EXPECT_EQ(w->Filter_Result,
              u"((DESK_CODE>=1) AND (DESK_CODE<=2)) And ((MAXIMUM_CREDIT>=10000) AND (MAXIMUM_CREDIT<=99999))"
              " And ((NAME>='A') AND (NAME<='O''Brien')) And (((CUSTOMERS_STATUS>=2) AND (CUSTOMERS_STATUS<=9999))"
              " OR (IS_ACTIVE='T'))"_s);
}

// The desk row exists for type R and object 55, while the DESK_CODE definition added above belongs
// to KINDID -1101. With no lookup to offer, the line gets plain edits and Select_Min stays null.
TEST_F(FrmSelectRange, ACodeLineWithoutItsFieldDefinitionTakesTypedCodesInPlainEdits)
{
    auto w = Window(1);
    w->QBF_TYPE = u"R"_s;
    w->QBF_OBJ_No = 55;
    w->In_Show(w.get());
    ASSERT_EQ(w->Range_Lines.size(), 1u);
    const TRange_Line_Ctrls& code = *w->Range_Lines[0];
    ASSERT_NE(code.Ed_Min, nullptr);
    EXPECT_EQ(code.Select_Min, nullptr);
    code.Ed_Max->setText(u"3"_s);
    w->Bt_GoClick(w->bt_go);

    EXPECT_TRUE(w->Qbf_was_activated);
    EXPECT_EQ(w->Filter_Result, u"((DESK_CODE>=1) AND (DESK_CODE<=3))"_s);
}

TEST_F(FrmSelectRange, ANumberThatIsNotANumberKeepsTheWindowOpenWithTheFocusOnIt)
{
    auto w = Window(1);
    w->show();  // builds the lines
    // focusWidget reports a widget only for the active window, so the window must be shown and
    // active before Go moves the focus.
    QApplication::setActiveWindow(w.get());
    ASSERT_EQ(w->Range_Lines.size(), 2u);
    QLineEdit* max = w->Range_Lines[0]->Ed_Max;
    max->setText(u"12x"_s);
    w->Bt_GoClick(w->bt_go);

    EXPECT_EQ(shown_, QStringList{u"Invalid Number"_s});
    EXPECT_FALSE(w->Qbf_was_activated);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), max);
}

// Covers the two ways to leave without a condition: Go with no lines to read, and Exit although
// the lines are there.
TEST_F(FrmSelectRange, ExitAndGoWithoutLinesActivateNothing)
{
    auto empty = Window(0);
    empty->In_Show(empty.get());
    empty->Bt_GoClick(empty->bt_go);
    EXPECT_FALSE(empty->Qbf_was_activated);

    auto w = Window(1);
    w->In_Show(w.get());
    w->Btn_ExitClick(w->Btn_Exit);
    EXPECT_FALSE(w->Qbf_was_activated);
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_TRUE(w->Filter_Result.isEmpty());
}

// A lookup line reads its field definition's statements and field names without blanks at either
// end; a no-break space is part of a stored text (here at the end of the list statement's comment).
TEST_F(FrmSelectRange, ALookupLineReadsItsDefinitionsTextsWithoutBlanksAndKeepsNoBreakSpaces)
{
    // QString::trimmed would also strip U+00A0, since Qt counts it as a space, so this character
    // tells a cut of plain blanks from a general one. The adjacent literals below are joined
    // before arg runs, which puts it at the %1 behind "plants".
    const QString nbsp(QChar(0x00A0));
    env.Exec_Raw(u"INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, "
                 "GRIDP, IS_KEY, LOOKUP_SQL_1, LOOKUP_SQL_2, LOOKUPBYFIELD, LOOKUPRESULTBYFIELD, LOOKUP_STR_CODE) "
                 "VALUES (-1101, 91, 'PLANT_NO', '', 25, 0, 91, 'F', '  select B_P_NUM, B_P_NAME from ZU_BR_PL "
                 "-- plants%1  ', ' WHERE B_P_NUM=  ', ' B_P_NUM ', '  B_P_NAME  ', ' F ');"
                 "INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, "
                 "QBF_BY_FILTER) VALUES ('T', 1101, 4, 'Plants', '', 0, 'F');"
                 "INSERT INTO ZU_QBF_FIELDS (QFF_TYPE, QFF_OBJ_NO, QFF_NO, QFF_FIELD_NO, QFF_FIELD_NAME, "
                 "QFF_FIELD_LABEL, QFF_FIELDTYPE, QFF_DEF_MIN, QFF_DEF_MAX, QFF_OP1, QFF_OP2, QFF_LOGICAL_OP, "
                 "QFF_GET_RNG, QFF_OR_AND) VALUES ('T', 1101, 4, 1, 'PLANT_NO', 'Plant', 25, '1', '2', '>=', '<=', "
                 "'AND', 'T', 'F');"_s.arg(nbsp));
    auto w = Window(4);
    w->In_Show(w.get());

    ASSERT_EQ(w->Range_Lines.size(), 1u);
    const TRange_Line_Ctrls& line = *w->Range_Lines[0];
    ASSERT_NE(line.Select_Min, nullptr);
    EXPECT_EQ(line.Select_Min->Sel_Sql, QStringList{u"select B_P_NUM, B_P_NAME from ZU_BR_PL -- plants"_s + nbsp});
    EXPECT_EQ(line.Select_Min->Loc_Sql, u"WHERE B_P_NUM="_s);
    EXPECT_EQ(line.Select_Min->Sel_Code_FNAME, u"B_P_NUM"_s);
    EXPECT_EQ(line.Select_Min->Sel_Desc_FNAME, u"B_P_NAME"_s);
    // The stored flag is ' F '; it too must be read without its blanks to count as false.
    EXPECT_FALSE(line.Select_Min->Sel_Str_Code);
    EXPECT_EQ(line.Lb_Select_Min->Caption(), u"North plant"_s);
    EXPECT_EQ(line.Lb_Select_Max->Caption(), u"South plant"_s);
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join(u'\n').toStdString();
}

// Range 5 of the customers: one credit line the user fills in.
const QString Credit_Range_Sql = uR"(
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER)
    VALUES ('T', 1101, 5, 'Credit', '', 0, 'F');
INSERT INTO ZU_QBF_FIELDS (QFF_TYPE, QFF_OBJ_NO, QFF_NO, QFF_FIELD_NO, QFF_FIELD_NAME, QFF_FIELD_LABEL,
    QFF_FIELDTYPE, QFF_DEF_MIN, QFF_DEF_MAX, QFF_OP1, QFF_OP2, QFF_LOGICAL_OP, QFF_GET_RNG, QFF_OR_AND) VALUES
    ('T', 1101, 5, 1, 'MAXIMUM_CREDIT', 'Credit', 2, '0', '99999', '>=', '<=', 'AND', 'T', 'F');
)"_s;

// A UI port that runs a step while its message box is up.
class TStep_Ui_Port : public TRecording_Ui_Port {
public:
    // Keeps a reference to the step, not a copy, so a test can set during_box_ after SetUp has
    // already installed the port.
    TStep_Ui_Port(QStringList& shown, std::function<void()>& step) : TRecording_Ui_Port(shown), step_(step) {}
    void Show_Message(const QString& text) override
    {
        // Recorded before the step runs, so the text is in the list even if the step destroys the
        // window that raised it.
        TRecording_Ui_Port::Show_Message(text);
        if (step_) step_();
    }

private:
    std::function<void()>& step_;
};

class RangeWindowsEdges : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Exec_Raw(Demo_Sql());
        env.Exec_Raw(Credit_Range_Sql);
        old_port_ = Set_Ui_Port(std::make_unique<TStep_Ui_Port>(shown_, during_box_));
    }
    void TearDown() override
    {
        Set_Ui_Port(std::move(old_port_));
        // The separators are global; without the reset the comma format would leak into later
        // tests.
        Reset_Format_Settings();
    }

    // The caller owns the returned window. It is a bare pointer because one test has to delete it
    // in the middle of a click.
    TFrm_Select_Range* Credit_Window()
    {
        auto* w = new TFrm_Select_Range();
        w->QBF_OBJ_No = 1101;
        w->QBF_TYPE = u"T"_s;
        w->Old_Selected_Range = 5;
        w->In_Show(w);
        return w;
    }

    TDb_Env env;
    QStringList shown_;
    std::function<void()> during_box_;

private:
    std::unique_ptr<TUi_Port> old_port_;
};

}  // namespace

// With '.' as thousand separator and ',' as decimal separator, "1.000" must be refused with a
// message and never turn into the limit 1.
TEST_F(RangeWindowsEdges, UnderTheCommaFormatATypedDotThousandsNumberIsRefusedNotReadAsADecimal)
{
    Format_Settings().DecimalSeparator = u',';
    Format_Settings().ThousandSeparator = u'.';
    std::unique_ptr<TFrm_Select_Range> w(Credit_Window());
    ASSERT_EQ(w->Range_Lines.size(), 1u);
    // The user means one thousand; reading it as 1 would filter the wrong customers.
    w->Range_Lines[0]->Ed_Min->setText(u"1.000"_s);

    w->Bt_GoClick(w->bt_go);

    EXPECT_FALSE(w->Qbf_was_activated) << w->Filter_Result.toStdString();
    // The closing bracket matters: without it the search would also hit a limit such as 1000.
    EXPECT_FALSE(w->Filter_Result.contains(u"MAXIMUM_CREDIT>=1)"_s)) << w->Filter_Result.toStdString();
    EXPECT_EQ(shown_, QStringList{u"Invalid Number"_s});
}

// Go must not use any member of the window once the message call returns, because the step has
// deleted it by then.
TEST_F(RangeWindowsEdges, WindowFreedWhileTheInvalidNumberBoxIsUpIsNotTouchedAfterwards)
{
    TFrm_Select_Range* window = Credit_Window();
    // QPointer turns null when the window is destroyed, which gives the test a valid way to see
    // it; the plain pointer dangles after Go.
    QPointer<TFrm_Select_Range> w(window);
    ASSERT_EQ(window->Range_Lines.size(), 1u);
    window->Range_Lines[0]->Ed_Max->setText(u"12x"_s);
    // The owner closes and frees the window while the box is up.
    during_box_ = [&] { delete w.data(); };

    window->Bt_GoClick(window->bt_go);

    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(shown_, QStringList{u"Invalid Number"_s});
}
