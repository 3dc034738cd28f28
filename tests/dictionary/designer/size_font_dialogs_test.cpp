// The designer's two layout dialogs driven offscreen on live controls: the field dialog on a
// label, a radio group and a colour panel; the grid dialog on data grids, scroll boxes and a
// panel grid over the demo's kinds.

#include "dictionary/designer/frm_get_size_font.h"
#include "dictionary/designer/frm_size_font.h"
#include "dictionary/designer/layout_ctrls.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/my_controls.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/operator_messages.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"

#include "tests/support/db_env.h"
#include "tests/support/modal_answer.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Types key by key, so the edit reacts as it does to a user; setText would not send textEdited.
// The keys go straight to the edit, while setFocus makes the later loss of focus count as leaving
// it.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Qt sets this attribute when setLayoutDirection is called on the widget itself and clears it on
// unsetLayoutDirection. Without it the widget takes its direction from the parent.
bool Follows_Parent(const QWidget* w)
{
    return !w->testAttribute(Qt::WA_SetLayoutDirection);
}

class SizeFontDialogs : public ::testing::Test {
protected:
    SizeFontDialogs()
    {
        env.Exec_Raw(Demo_Sql());
        // After the initialisation the messages are log lines.
        In_Service_Mode = true;
        // The host is the parent of the controls that the tests create with new, so those are
        // freed with it and no test deletes them.
        host.setObjectName(u"Host"_s);
        host.resize(600, 400);
        host.show();
    }
    // Tests replace the colour dialog for the whole process; resetting it here keeps one test's
    // colour out of the next.
    ~SizeFontDialogs() override { Set_Layout_Color_Dialog({}); }

    // Writes three fonts, whose positions the tests rely on: 0 is Small, 1 is Bold, 2 is Large.
    // The INI entry then leads the dialogs to the file, so this must run before a dialog is shown.
    void Write_Fonts()
    {
        env.Write_File(u"fonts.txt"_s, "a,Small,Arial,0,1,96,1,0,8,,\n"
                                       "b,Bold,Arial,255,1,96,1,0,12,1000,\n"
                                       "c,Large,Arial,0,1,96,1,0,14,,\n");
        Put_INI(u"General"_s, u"Font_File"_s, env.Path(u"fonts.txt"_s));
    }
    // Shows a dialog as the window the keys go to.
    void Show(QDialog& dialog)
    {
        // Shown without exec(), so the test can act and check step by step. Being the active
        // window is what makes hasFocus() and the leaving of an edit work.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QCoreApplication::processEvents();
    }
    QStringList Logged() const { return env.General_Log(); }
    // The log lines that end in the message.
    int Logged_Count(const QString& message) const
    {
        // Compares the end of each line, since a log line may have other text in front of the
        // message.
        int n = 0;
        for (const QString& line : Logged()) n += line.endsWith(message) ? 1 : 0;
        return n;
    }

    // Declared before host and so destroyed after it, which keeps the environment alive for the
    // controls on the host.
    TDb_Env env;
    TPanel host;
};

// ---- the field dialog ----

TEST_F(SizeFontDialogs, LabelTakesTheFallBackSizesAndTheEditedCaption)
{
    auto* label = new TLabel(u"Name"_s, &host);
    label->setObjectName(u"LB_1302X2"_s);
    // With automatic sizing the label would fit itself to its caption, and the 90 x 17 set below
    // would not last.
    label->Set_Auto_Size(false);
    label->setGeometry(10, 40, 90, 17);
    Set_Hint(label, u"Customer name"_s, true);

    TFrm_Get_Size_Font dialog;
    // The control must be handed over before the dialog is shown, because the edits are filled
    // from it by then.
    dialog.TheSender = label;
    Show(dialog);
    EXPECT_EQ(dialog.EdtWIDth->text(), u"90"_s);
    EXPECT_EQ(dialog.EdtHeight->text(), u"17"_s);
    EXPECT_EQ(dialog.Edt_Label->text(), u"Name"_s);
    EXPECT_TRUE(dialog.Edt_Label->isEnabled());
    EXPECT_TRUE(dialog.Lbl_Label->isEnabled());
    EXPECT_EQ(dialog.pnl_info->Caption(), u"Customer name"_s);

    // One edit gets a text that is no number and the other is left empty. Both take the fall-back
    // on OK, width 121 and height 21, and the edits show these values afterwards.
    Retype(dialog.EdtWIDth, u"abc"_s);
    dialog.EdtHeight->clear();
    Retype(dialog.Edt_Label, u"Customer"_s);
    dialog.BtOk->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Local_changes);
    EXPECT_EQ(label->size(), QSize(121, 21));
    EXPECT_EQ(dialog.EdtWIDth->text(), u"121"_s);
    EXPECT_EQ(dialog.EdtHeight->text(), u"21"_s);
    EXPECT_EQ(label->Caption(), u"Customer"_s);
}

TEST_F(SizeFontDialogs, ModalRunEndsWithOkAndTheChangeFlag)
{
    auto* edit = new TMyDbEdit(&host);
    edit->setGeometry(10, 10, 100, 21);
    TFrm_Get_Size_Font dialog;
    dialog.TheSender = edit;
    TModal_Answer answer([](QWidget& w) {
        // The static_cast holds because the dialog run by exec() below is the one modal window of
        // this test.
        auto& d = static_cast<TFrm_Get_Size_Font&>(w);
        d.EdtWIDth->setText(u"150"_s);
        d.BtOk->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(answer.Done());
    EXPECT_TRUE(dialog.Local_changes);
    EXPECT_EQ(edit->width(), 150);
}

TEST_F(SizeFontDialogs, EditWithoutCaptionLeavesTheCaptionEditDisabled)
{
    // This control has no caption of its own, so there is nothing for the caption edit to change;
    // the sizes work as usual.
    auto* edit = new TMyDbEdit(&host);
    edit->setGeometry(10, 10, 150, 21);
    TFrm_Get_Size_Font dialog;
    dialog.TheSender = edit;
    Show(dialog);
    EXPECT_FALSE(dialog.Edt_Label->isEnabled());
    EXPECT_EQ(dialog.EdtWIDth->text(), u"150"_s);
    Retype(dialog.EdtWIDth, u"200"_s);
    dialog.BtOk->click();
    EXPECT_EQ(edit->width(), 200);
}

TEST_F(SizeFontDialogs, RadioGroupFollowingItsParentShowsParentAndTakesRightToLeft)
{
    auto* radio = new TMyRadio(&host);
    radio->setGeometry(10, 10, 150, 60);
    ASSERT_TRUE(Follows_Parent(radio));

    TFrm_Get_Size_Font dialog;
    dialog.TheSender = radio;
    Show(dialog);
    // The entries of the group are told apart by position: 0 sets right to left and 2 means
    // following the parent.
    EXPECT_EQ(dialog.RgHebrewEnabled->Item_Index(), 2);
    EXPECT_EQ(dialog.RgHebrewEnabled->Items().at(2), u"Parent"_s);
    dialog.RgHebrewEnabled->Button(0)->click();
    EXPECT_EQ(dialog.RgHebrewEnabled->Item_Index(), 0);
    dialog.BtOk->click();

    EXPECT_EQ(radio->layoutDirection(), Qt::RightToLeft);
    EXPECT_FALSE(Follows_Parent(radio));
}

TEST_F(SizeFontDialogs, ColourPanelShowsNoDirectionAndStopsFollowingOnOk)
{
    // Set on the host, not on the panel, so the panel is right to left by inheritance alone.
    host.setLayoutDirection(Qt::RightToLeft);
    auto* panel = new TMyColorPanel(&host);
    ASSERT_TRUE(Follows_Parent(panel));
    TFrm_Get_Size_Font dialog;
    dialog.TheSender = panel;
    Show(dialog);
    // No entry is selected for this class. OK still writes the direction the panel has at that
    // time as its own, so it stays right to left but no longer follows the host.
    EXPECT_EQ(dialog.RgHebrewEnabled->Item_Index(), -1);
    dialog.BtOk->click();
    EXPECT_EQ(panel->layoutDirection(), Qt::RightToLeft);
    EXPECT_FALSE(Follows_Parent(panel));
}

TEST_F(SizeFontDialogs, FontOfTheControlIsSelectedAndTheChosenOneApplied)
{
    Write_Fonts();
    TFont_List fonts;
    // The test loads the same file as the dialog, so its positions can be compared with those in
    // the combo box.
    Load_Font_File(env.Path(u"fonts.txt"_s), fonts);
    auto* label = new TLabel(u"Code"_s, &host);
    Apply_Font_Desc(label, *fonts.Object(1));

    TFrm_Get_Size_Font dialog;
    dialog.TheSender = label;
    Show(dialog);
    ASSERT_EQ(dialog.CmbxGetFont->count(), 3);
    // The dialog finds the entry by matching the control's font against the list; the label was
    // given font 1 before.
    EXPECT_EQ(dialog.CmbxGetFont->currentIndex(), 1);
    dialog.CmbxGetFont->setCurrentIndex(2);
    dialog.BtOk->click();
    EXPECT_EQ(label->font().pointSize(), 14);
    EXPECT_FALSE(label->font().bold());
    // Looks the font up again from the label, which shows that the whole description of entry 2
    // was applied and not just its size.
    EXPECT_EQ(Ctrl_Font_Index(label, fonts), 2);
}

TEST_F(SizeFontDialogs, OkWithoutAFontFileKeepsTheControlsFont)
{
    auto* label = new TLabel(u"Code"_s, &host);
    // Size 17 in italics differs from the default, so a font put in its place by OK would be
    // noticed.
    QFont f = label->font();
    f.setPointSize(17);
    f.setItalic(true);
    label->setFont(f);
    TFrm_Get_Size_Font dialog;
    dialog.TheSender = label;
    Show(dialog);
    // Without a font file nothing is selected, and the message is logged once. OK then has no font
    // to apply and leaves the control's own.
    EXPECT_EQ(dialog.CmbxGetFont->currentIndex(), -1);
    EXPECT_EQ(Logged_Count(u" No Font file !!"_s), 1) << Logged().join(u'\n').toStdString();
    dialog.BtOk->click();
    EXPECT_EQ(label->font(), f);
}

TEST_F(SizeFontDialogs, FieldDialogCancelChangesNothing)
{
    auto* label = new TLabel(u"Name"_s, &host);
    label->Set_Auto_Size(false);
    label->setGeometry(10, 40, 90, 17);
    TFrm_Get_Size_Font dialog;
    dialog.TheSender = label;
    Show(dialog);
    Retype(dialog.EdtWIDth, u"300"_s);
    Retype(dialog.Edt_Label, u"Other"_s);
    // Typing raises the flag at once; Cancel lowers it again, so a caller that reads the flag
    // afterwards sees no change.
    EXPECT_TRUE(dialog.Local_changes);
    dialog.BtCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Local_changes);
    EXPECT_EQ(label->geometry(), QRect(10, 40, 90, 17));
    EXPECT_EQ(label->Caption(), u"Name"_s);
}

// ---- the grid dialog ----

struct TBounds_Shown {
    // The four texts as the dialog should show them, followed by whether each edit should be open
    // for input.
    QString Top, Left, Height, Width;
    bool Top_On, Left_On, Height_On, Width_On;
};

// The labels of top and height are checked along with their edits, since they are switched on and
// off together.
void Expect_Bounds(const TFrmSizeFont& d, const TBounds_Shown& want)
{
    EXPECT_EQ(d.EdtTop->text(), want.Top);
    EXPECT_EQ(d.EdtLeft->text(), want.Left);
    EXPECT_EQ(d.EdtHeight->text(), want.Height);
    EXPECT_EQ(d.EdtWIDth->text(), want.Width);
    EXPECT_EQ(d.EdtTop->isEnabled(), want.Top_On);
    EXPECT_EQ(d.LbTop->isEnabled(), want.Top_On);
    EXPECT_EQ(d.EdtLeft->isEnabled(), want.Left_On);
    EXPECT_EQ(d.EdtHeight->isEnabled(), want.Height_On);
    EXPECT_EQ(d.LbHeight->isEnabled(), want.Height_On);
    EXPECT_EQ(d.EdtWIDth->isEnabled(), want.Width_On);
}

TEST_F(SizeFontDialogs, BottomGridShowsItsHeightAloneAndStaysAtTheBottom)
{
    auto* grid = new TDBGrid(&host);
    grid->resize(600, 120);
    grid->show();
    // Aligning lays the grid out at once, so its width comes from the client area and no longer
    // from the resize above.
    Set_Align(grid, TAlign::alBottom);
    const QRect client = host.contentsRect();  // inside the bevel
    // QRect::bottom() is the last row inside, so the top is bottom + 1 - height: with a bottom of
    // 397 and a height of 120 the grid starts at 278.
    ASSERT_EQ(grid->geometry(), QRect(client.left(), client.bottom() + 1 - 120, client.width(), 120));

    TFrmSizeFont dialog;
    dialog.TheSender = grid;
    Show(dialog);
    EXPECT_EQ(dialog.Target_Kind(), TSize_Target::Data_Grid);
    EXPECT_EQ(dialog.Cmb_Allign->currentText(), u"Al Bottom"_s);
    // At the bottom the height is the one free bound. The others are closed and show fixed texts,
    // 99999 for the top and 0 for left and width, instead of the real geometry.
    Expect_Bounds(dialog, {u"99999"_s, u"0"_s, u"120"_s, u"0"_s, false, false, true, false});
    EXPECT_TRUE(dialog.CmbxGetFont->isEnabled());
    EXPECT_FALSE(dialog.Grp_CTRL_Def->isVisible());

    Retype(dialog.EdtHeight, u"150"_s);
    dialog.BtOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Align_Of(grid), TAlign::alBottom);
    // The lower edge stays where it was, so the 30 extra pixels move the top edge up.
    EXPECT_EQ(grid->geometry(), QRect(client.left(), client.bottom() + 1 - 150, client.width(), 150));
}

TEST_F(SizeFontDialogs, ClientItemDisablesTheBoundsAndFillsTheParent)
{
    auto* grid = new TDBGrid(&host);
    grid->setGeometry(20, 30, 200, 100);
    grid->show();
    TFrmSizeFont dialog;
    dialog.TheSender = grid;
    Show(dialog);
    Expect_Bounds(dialog, {u"30"_s, u"20"_s, u"100"_s, u"200"_s, true, true, true, true});
    // Lowered by hand, so the raised flag checked below has to come from choosing the alignment.
    dialog.Local_changes = false;

    dialog.Cmb_Allign->setCurrentIndex(2);
    // setCurrentIndex does not send activated, which Qt keeps for choices by the user, so the test
    // sends it to make the dialog react.
    emit dialog.Cmb_Allign->activated(2);
    Expect_Bounds(dialog, {u"0"_s, u"0"_s, u"0"_s, u"0"_s, false, false, false, false});
    EXPECT_TRUE(dialog.Local_changes);
    EXPECT_EQ(grid->geometry(), QRect(20, 30, 200, 100));  // not before OK

    dialog.BtOk->click();
    EXPECT_EQ(Align_Of(grid), TAlign::alClient);
    // On OK the alignment takes over, and the zeros shown in the closed edits are not used as a
    // size.
    EXPECT_EQ(grid->geometry(), host.contentsRect());
}

TEST_F(SizeFontDialogs, OkWithAnEnabledBoundThatIsNoNumberStaysOpenOnThatEdit)
{
    auto* grid = new TDBGrid(&host);
    grid->setGeometry(20, 30, 200, 100);
    TFrmSizeFont dialog;
    dialog.TheSender = grid;
    Show(dialog);
    Retype(dialog.EdtWIDth, u"wide"_s);
    // Moves the focus away first; finding it back in the width edit then proves that the refused
    // OK put it there.
    dialog.EdtTop->setFocus();
    dialog.BtOk->click();

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.EdtWIDth->hasFocus());
    EXPECT_EQ(Logged_Count(u"Invalid Number"_s), 1) << Logged().join(u'\n').toStdString();
    // The refused OK applied nothing, not even the other bounds, which were valid.
    EXPECT_EQ(grid->geometry(), QRect(20, 30, 200, 100));

    Retype(dialog.EdtWIDth, u"250"_s);
    dialog.BtOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The same dialog can be ended after the correction; the new width is the one change.
    EXPECT_EQ(grid->geometry(), QRect(20, 30, 250, 100));
}

// The panel grid of the designer: its first child the row panel, a scroll box on that.
class PanelGridDialog : public SizeFontDialogs {
protected:
    // Builds the structure the dialog recognises: the panel grid, on it the row panel as first
    // child, and the scroll box on that row. The order of creation sets the order of the children.
    PanelGridDialog()
    {
        ctrl_grid = new TPanel(&host);
        ctrl_grid->setObjectName(u"MyCtrlGrid_To_Design"_s);
        ctrl_grid->setGeometry(10, 10, 400, 300);
        ctrl_grid->Set_Color(QColor(u"#e0e0ff"_s));
        row = new TPanel(ctrl_grid);
        row->setObjectName(u"Panel0"_s);
        row->setGeometry(0, 0, 400, 20);
        row_box = new TScrollBox(row);
        row_box->setGeometry(0, 0, 400, 20);
    }
    // Reads the fields in the order the database returns them; the test compares whole lists, so
    // the combo box has to match in order as well as in content.
    QStringList Kind_Fields(int kind) const
    {
        QStringList names;
        TDRXQVQuery q;
        q.SQL.SetText(u"select FIELDNAME from ZUKNFLDDEF where KINDID = %1"_s.arg(kind));
        for (q.Open(); !q.Eof(); q.Next()) names << q.Fields(0).AsString().trimmed();
        return names;
    }
    TPanel* ctrl_grid = nullptr;
    TPanel* row = nullptr;
    TScrollBox* row_box = nullptr;
};

TEST_F(PanelGridDialog, RowHeightLeftIsAppliedAtOnceAndReturnedWithTheColourRule)
{
    TFrmSizeFont dialog;
    dialog.TheSender = ctrl_grid;
    // These fields carry data both ways: the caller fills them before the dialog is shown and
    // reads the new values from them after OK.
    dialog.KindId = 1302;
    dialog.GRD_Color_Tbl = 0;
    dialog.Grd_Color_Fld = u""_s;
    dialog.Grd_Panel_Height = 20;
    Show(dialog);

    EXPECT_TRUE(dialog.Grp_CTRL_Def->isVisible());
    QStringList items;
    for (int i = 0; i < dialog.Cmbx_Color_Fld->count(); ++i) items << dialog.Cmbx_Color_Fld->itemText(i);
    EXPECT_EQ(items, Kind_Fields(1302));
    EXPECT_TRUE(items.contains(u"NAME"_s));
    EXPECT_EQ(dialog.Edt_Panel_Height->text(), u"20"_s);
    EXPECT_EQ(dialog.Select_Color_Table->Text(), u"0"_s);

    Retype(dialog.Edt_Panel_Height, u"35"_s);
    // Leaving the edit applies the height to the row panel at once, before OK.
    dialog.EdtTop->setFocus();  // leaves the edit
    EXPECT_EQ(row->height(), 35);

    Retype(dialog.Select_Color_Table, u"3208"_s);
    dialog.Cmbx_Color_Fld->setCurrentText(u"NAME"_s);
    // Leaving the select edit makes the dialog look the number up and show the table's name next
    // to it.
    dialog.BtOk->setFocus();
    EXPECT_EQ(dialog.Lb_Select_Color_Table->Caption(), u"Dispatcher destinations"_s);
    dialog.BtOk->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Grd_Panel_Height, 35);
    EXPECT_EQ(dialog.GRD_Color_Tbl, 3208);
    EXPECT_EQ(dialog.Grd_Color_Fld, u"NAME"_s);
    EXPECT_EQ(row->height(), 35);
}

TEST_F(PanelGridDialog, PanelHeightThatIsNoNumberIsRefusedOnLeaving)
{
    TFrmSizeFont dialog;
    dialog.TheSender = ctrl_grid;
    dialog.KindId = 1302;
    dialog.Grd_Panel_Height = 20;
    Show(dialog);
    // Neither text is accepted, one for its sign and one for its letter. Each time the focus
    // returns to the edit, the row stays at 20 and one message is logged.
    for (const QString& text : {u"-1"_s, u"5a"_s}) {
        Retype(dialog.Edt_Panel_Height, text);
        dialog.EdtTop->setFocus();
        EXPECT_TRUE(dialog.Edt_Panel_Height->hasFocus()) << text.toStdString();
        EXPECT_EQ(row->height(), 20);
    }
    EXPECT_EQ(Logged_Count(u"Invalid Number"_s), 2) << Logged().join(u'\n').toStdString();
    // OK itself takes the fall-back.
    dialog.BtOk->click();
    // The edit still holds 5a. click() does not move the focus, so the check on leaving does not
    // step in, and OK falls back to a height of 10.
    EXPECT_EQ(row->height(), 10);
    EXPECT_EQ(dialog.Grd_Panel_Height, 10);
}

TEST_F(PanelGridDialog, RowScrollBoxEntersTheRowHeightAsHeight)
{
    TFrmSizeFont dialog;
    dialog.TheSender = row_box;
    dialog.KindId = 1302;
    dialog.GRD_Color_Tbl = 3208;
    dialog.Grd_Color_Fld = u"NAME"_s;
    dialog.Grd_Panel_Height = 20;
    Show(dialog);

    EXPECT_EQ(dialog.Target_Kind(), TSize_Target::Row_Scroll_Box);
    // The control handed over is the scroll box, but the changes go to the row panel below it, and
    // the colour shown is that of the panel grid.
    EXPECT_EQ(dialog.Target(), row);
    EXPECT_EQ(dialog.PnColor->Color(), ctrl_grid->Color());
    // The row height is entered as the ordinary height here, so the separate edit for it is closed
    // and shows 0.
    EXPECT_EQ(dialog.Edt_Panel_Height->text(), u"0"_s);
    EXPECT_FALSE(dialog.Edt_Panel_Height->isEnabled());
    EXPECT_FALSE(dialog.Lb_Panel_Height->isEnabled());
    EXPECT_EQ(dialog.Cmb_Allign->currentText(), u"Al Top"_s);
    EXPECT_FALSE(dialog.Cmb_Allign->isEnabled());
    Expect_Bounds(dialog, {u"0"_s, u"0"_s, u"20"_s, u"0"_s, false, false, true, false});

    Retype(dialog.EdtHeight, u"28"_s);
    dialog.BtOk->click();
    EXPECT_EQ(row->height(), 28);
    // Returned in the same field as for the panel grid, so the caller reads the row height from
    // one place in both cases.
    EXPECT_EQ(dialog.Grd_Panel_Height, 28);
    // The colour table and field were not edited and come back as they were handed in.
    EXPECT_EQ(dialog.GRD_Color_Tbl, 3208);
    EXPECT_EQ(dialog.Grd_Color_Fld, u"NAME"_s);
}

TEST_F(PanelGridDialog, CancelKeepsTheRowHeightAlreadyApplied)
{
    TFrmSizeFont dialog;
    dialog.TheSender = ctrl_grid;
    dialog.KindId = 1302;
    dialog.Grd_Panel_Height = 20;
    Show(dialog);
    // Stands in for the colour dialog: the chosen colour goes back through the reference, and true
    // means that the user accepted it.
    Set_Layout_Color_Dialog([](QWidget*, QColor& c) {
        c = Qt::red;
        return true;
    });
    QTest::mouseClick(dialog.PnColor, Qt::LeftButton);
    EXPECT_EQ(dialog.PnColor->Color(), QColor(Qt::red));
    Retype(dialog.Edt_Panel_Height, u"35"_s);
    dialog.EdtTop->setFocus();
    Retype(dialog.EdtWIDth, u"100"_s);
    dialog.BtCancel->click();

    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Local_changes);
    // The height was applied when the edit lost focus, and Cancel does not take it back. Width and
    // colour wait for OK, so they are dropped.
    EXPECT_EQ(row->height(), 35);
    EXPECT_EQ(ctrl_grid->geometry(), QRect(10, 10, 400, 300));
    EXPECT_EQ(ctrl_grid->Color(), QColor(u"#e0e0ff"_s));
}

TEST_F(SizeFontDialogs, ScrollBoxOnAPagePanelChangesThePageControlAndColoursPanelAndGrids)
{
    auto* pages = new TPageControl(&host);
    pages->setGeometry(0, 0, 500, 300);
    auto* sheet = new TTabSheet(pages, u"Page 2"_s);
    auto* page_panel = new TPanel(sheet);
    page_panel->setObjectName(u"Page2"_s);
    page_panel->setGeometry(0, 0, 480, 260);
    auto* box = new TScrollBox(page_panel);
    box->setGeometry(0, 0, 480, 260);
    auto* on_box = new TDBGrid(box->Content());
    // Lies on the page panel but not in the scroll box, so it serves as the counterexample: the
    // chosen colour must not reach it.
    auto* elsewhere = new TDBGrid(page_panel);
    const QColor before = Ctrl_Color_Of(elsewhere);
    Set_Layout_Color_Dialog([](QWidget*, QColor& c) {
        c = QColor(0, 128, 0);
        return true;
    });

    TFrmSizeFont dialog;
    dialog.TheSender = box;
    Show(dialog);
    EXPECT_EQ(dialog.Target_Kind(), TSize_Target::Panel_Scroll_Box);
    // The bounds shown and changed are those of the page control, two levels above the page panel;
    // the scroll box keeps its own size.
    EXPECT_EQ(dialog.Target(), pages);
    Expect_Bounds(dialog, {u"0"_s, u"0"_s, u"300"_s, u"500"_s, true, true, true, true});
    QTest::mouseClick(dialog.PnColor, Qt::LeftButton);
    Retype(dialog.EdtWIDth, u"450"_s);
    dialog.BtOk->click();

    EXPECT_EQ(pages->geometry(), QRect(0, 0, 450, 300));
    EXPECT_EQ(page_panel->Color(), QColor(0, 128, 0));
    // The colour goes to the page panel and to the grid on the scroll box's content.
    EXPECT_EQ(Ctrl_Color_Of(on_box), QColor(0, 128, 0));
    EXPECT_EQ(Ctrl_Color_Of(elsewhere), before);
    EXPECT_EQ(box->geometry(), QRect(0, 0, 480, 260));
}

TEST_F(SizeFontDialogs, ScrollBoxOnATabSheetShowsAndSetsNoColour)
{
    auto* pages = new TPageControl(&host);
    pages->setGeometry(0, 0, 500, 300);
    auto* sheet = new TTabSheet(pages, u"One"_s);
    // Here the box sits directly on the sheet, with no panel in between that could take a colour.
    auto* box = new TScrollBox(sheet);
    Set_Layout_Color_Dialog([](QWidget*, QColor& c) {
        c = Qt::blue;
        return true;
    });
    const QColor sheet_color = Ctrl_Color_Of(sheet);
    TFrmSizeFont dialog;
    dialog.TheSender = box;
    Show(dialog);
    EXPECT_EQ(dialog.Target(), pages);
    QTest::mouseClick(dialog.PnColor, Qt::LeftButton);
    // The click still counts as a change although OK then leaves the sheet's colour alone.
    EXPECT_TRUE(dialog.Local_changes);
    dialog.BtOk->click();
    EXPECT_EQ(Ctrl_Color_Of(sheet), sheet_color);
}

}  // namespace
