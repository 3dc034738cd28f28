/*
 * Exercises the builder functions that create a named, placed control on a parent widget in one
 * call. Each test builds controls on a local QWidget, which owns them, then reads back name,
 * geometry, text and alignment. The button test also sends mouse clicks, because the handler
 * passed to New_Button runs inside error handling that can be seen only by clicking. That test
 * replaces the process-wide message box hook and has to put it back.
 */
#include "foundation/widgets/form_builders.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FormBuilders, APanelTakesItsExtentAcrossItsAlignmentAndKeepsItsSizeWithoutOne)
{
    struct {
        TAlign align;
        int extent;
        // The host is 400 x 300, so a bottom panel of extent 44 becomes 400 x 44 and a right one
        // of 120 becomes 120 x 300. Extent 0 means not given: the top panel then keeps its own
        // height of 41.
        QSize want;  // the sides the alignment does not set
    } cases[] = {
        {.align = TAlign::alBottom, .extent = 44, .want = {400, 44}},
        {.align = TAlign::alRight, .extent = 120, .want = {120, 300}},
        {.align = TAlign::alTop, .extent = 0, .want = {400, 41}},
    };
    for (const auto& c : cases) {
        QWidget host;
        host.resize(400, 300);
        TPanel* p = New_Panel(&host, u"Pn"_s, c.align, c.extent);
        host.show();
        EXPECT_EQ(p->objectName(), u"Pn"_s);
        EXPECT_EQ(p->Bevel_Outer(), TBevel_Cut::bvNone);
        EXPECT_EQ(p->size(), c.want) << int(c.align);
    }
}

TEST(FormBuilders, AButtonsClickRunsItsHandlerAndAnErrorInItIsShownNotThrown)
{
    QStringList shown;
    // Collects the text instead of opening a modal box, which would block the test. The hook
    // refers to the local list, so it is removed at the end of the test.
    Set_Message_Box_Hook([&](const QString& text) { shown << text; });
    QWidget form;
    int clicks = 0;
    TZU_PIC_BTN* ok = New_Button(&form, u"Bt_Ok"_s, u"OK"_s, {8, 7, 100, 30}, [&] { ++clicks; });
    TZU_PIC_BTN* bad =
        New_Button(&form, u"Bt_Bad"_s, u"Bad"_s, {120, 7, 100, 30}, [] { throw EDrxError(u"No such range"_s); });
    form.show();

    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::mouseClick(bad, Qt::LeftButton);

    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shown, QStringList{u"No such range"_s});
    EXPECT_EQ(ok->objectName(), u"Bt_Ok"_s);
    EXPECT_EQ(ok->text(), u"OK"_s);
    EXPECT_EQ(bad->geometry(), QRect(120, 7, 100, 30));
    Set_Message_Box_Hook({});
}

TEST(FormBuilders, LabelEditAndComboAreNamedAndPlaced)
{
    QWidget form;
    TLabel* label = New_Label(&form, u"Lb_Code"_s, u"Code"_s, {8, 10});
    QLineEdit* edit = New_Edit(&form, u"Ed_Code"_s, {100, 8, 60, 22}, 9);
    QComboBox* combo = New_Combo(&form, u"Cmbx_Op"_s, {u">"_s, u"<"_s}, {165, 24, 55, 24});
    QLineEdit* free_edit = New_Edit(&form, u"Ed_Free"_s, {0, 40, 60, 22});

    EXPECT_EQ(label->objectName(), u"Lb_Code"_s);
    EXPECT_EQ(label->Caption(), u"Code"_s);
    EXPECT_EQ(label->pos(), QPoint(8, 10));
    EXPECT_EQ(edit->objectName(), u"Ed_Code"_s);
    EXPECT_EQ(edit->geometry(), QRect(100, 8, 60, 22));
    // Ten digits are typed against a limit of nine, so the last one is dropped.
    QTest::keyClicks(edit, u"1234567890"_s);
    EXPECT_EQ(edit->text(), u"123456789"_s);
    // With the limit left out, the edit keeps Qt's own default length.
    EXPECT_EQ(free_edit->maxLength(), QLineEdit().maxLength());
    EXPECT_EQ(combo->objectName(), u"Cmbx_Op"_s);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), u">"_s);
    EXPECT_EQ(combo->geometry(), QRect(165, 24, 55, 24));
}

// A label of its own size follows its caption; one given a rect keeps it (a status text that
// changes does not move its neighbours), its text aligned as asked.
TEST(FormBuilders, ALabelGivenARectKeepsItsSizeWhenItsCaptionChanges)
{
    QWidget form;
    TLabel* own = New_Label(&form, u"Lb_Own"_s, u"Code"_s, QPoint{8, 10});
    TLabel* fixed =
        New_Label(&form, u"Lb_Elapsed"_s, u"Elapsed"_s, QRect{8, 40, 122, 17}, TText_Alignment::taRightJustify);
    // Copied before the caption changes, since the label resizes itself then.
    const QSize own_size = own->size();
    own->Set_Caption(u"A much longer code"_s);
    fixed->Set_Caption(u"A much longer caption than the label is wide"_s);

    EXPECT_GT(own->width(), own_size.width());
    EXPECT_EQ(fixed->objectName(), u"Lb_Elapsed"_s);
    EXPECT_EQ(fixed->geometry(), QRect(8, 40, 122, 17));
    EXPECT_EQ(fixed->Alignment(), TText_Alignment::taRightJustify);
    // No vertical alignment was passed, so the text sits at the top; the mask leaves out the other
    // flag bits.
    EXPECT_EQ(fixed->alignment() & (Qt::AlignRight | Qt::AlignVertical_Mask), Qt::AlignRight | Qt::AlignTop);
    TLabel* centred = New_Label(&form, u"Lb_Status"_s, QString(), QRect{8, 60, 403, 17},
                                TText_Alignment::taLeftJustify, Qt::AlignVCenter);
    EXPECT_EQ(centred->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
}

}  // namespace
