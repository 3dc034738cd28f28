// The tab control: tabs over one client area of its own controls, and the form setup through it.

#include "foundation/widgets/form_setup.h"

#include "foundation/text/translation.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/std_controls.h"
#include "tests/support/temp_env.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A form holding a 300x200 tab control with the tabs "Open" and "Closed", an edit at 20, 40 and
// a grid of two 100-wide columns filling the client area; the dictionary translates the tabs.
class TabControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        Screen_Width = 1920;
        Screen_Height = 1080;
        form = std::make_unique<QWidget>();
        form->setObjectName(u"FrmOrders"_s);
        form->resize(500, 300);
        tabs = new TTabControl(form.get());
        tabs->setObjectName(u"HTabs"_s);
        tabs->setGeometry(10, 10, 300, 200);
        tabs->Set_Tabs({u"Open"_s, u"Closed"_s});
        edit = new QLineEdit(tabs);
        edit->setGeometry(20, 40, 100, 21);
        grid = new TDBGrid(tabs);
        Set_Align(grid, TAlign::alClient);
        grid->Columns = {{.FieldName = u"CODE"_s, .Title_Caption = {}, .Width = 100},
                         {.FieldName = u"NAME"_s, .Title_Caption = {}, .Width = 100}};
        grid->Apply_Columns();
    }
    void TearDown() override
    {
        form.reset();
        Screen_Width = 0;
        Screen_Height = 0;
    }
    void Use_Settings(const QByteArray& general = {})
    {
        env.Write_File(u"trans.txt"_s, "Open==Offen\nClosed==Geschlossen\n");
        env.Write_Ini("[GENERAL]\ntranfile=" + env.Path(u"trans.txt"_s).toUtf8() + "\n" + general);
    }

    TTemp_Env env;
    std::unique_ptr<QWidget> form;
    TTabControl* tabs = nullptr;
    QLineEdit* edit = nullptr;
    TDBGrid* grid = nullptr;
};

}  // namespace

TEST_F(TabControl, ItsControlsFillTheAreaBelowTheTabsAndAClickOnATabSaysSo)
{
    EXPECT_EQ(tabs->Tabs(), QStringList({u"Open"_s, u"Closed"_s}));
    EXPECT_EQ(tabs->Tab_Index(), 0);
    const QRect area = tabs->Display_Rect();
    EXPECT_EQ(grid->geometry(), area);
    EXPECT_EQ(area.top(), tabs->Tab_Bar()->height() + 2);
    EXPECT_EQ(area.width(), 296);

    QSignalSpy changes(tabs, &TTabControl::Change);
    tabs->Set_Tab_Index(1);
    tabs->Set_Tab_Index(5);
    EXPECT_EQ(tabs->Tab_Index(), 1);
    EXPECT_EQ(changes.count(), 0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(tabs->Tab_Bar(), Qt::LeftButton, {}, tabs->Tab_Bar()->tabRect(0).center());
    EXPECT_EQ(tabs->Tab_Index(), 0);
    EXPECT_EQ(changes.count(), 1);
    // Nothing but the control shows: its own controls stay whatever tab is chosen.
    EXPECT_TRUE(grid->isVisible());
}

TEST_F(TabControl, TheFormSetupTranslatesTheTabsAndSetsUpTheControlsOnIt)
{
    Use_Settings();
    Setup_Form(form.get());

    EXPECT_EQ(tabs->Tabs(), QStringList({u"Offen"_s, u"Geschlossen"_s}));
    // Designed right to left ("H"), set up under a left-to-right dictionary: mirrored in its area.
    EXPECT_EQ(edit->x(), 300 - 20 - 100);
    EXPECT_EQ(tabs->Tab_Bar()->geometry().topLeft(), QPoint(0, 0));
    // The grid stretched over the client area less 40: 100 x 256 / 200.
    EXPECT_EQ(grid->Columns[0].Width, 128);
    EXPECT_EQ(grid->Columns[1].Width, 128);
}

TEST_F(TabControl, AControlWithItsOwnDirectionIsOnlyCaptionedAndGivenTheDirection)
{
    Use_Settings();
    tabs->setLayoutDirection(Qt::RightToLeft);
    Setup_Form(form.get());

    EXPECT_EQ(tabs->Tabs(), QStringList({u"Offen"_s, u"Geschlossen"_s}));
    EXPECT_EQ(tabs->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(edit->x(), 20);
    EXPECT_EQ(grid->Columns[0].Width, 100);
}

TEST_F(TabControl, ADisplayFactorScalesTheControlAndWhatIsOnItButNotItsTabBar)
{
    Use_Settings("Display_Factor=80\nFRM_LOC_FrmOrders=T0tH300hL0lW500w\n");
    tabs->setObjectName(u"TabsOrders"_s);
    Setup_Form(form.get());

    EXPECT_EQ(tabs->geometry(), QRect(8, 8, 240, 160));
    EXPECT_EQ(edit->geometry(), QRect(16, 32, 80, 16));
    EXPECT_EQ(tabs->Tab_Bar()->geometry(), QRect(0, 0, 240, tabs->Tab_Bar()->sizeHint().height()));
}

TEST_F(TabControl, FittingTheGridsTranslatesTheTabsAndFitsTheGridOnIt)
{
    Use_Settings();
    Load_Ui_Settings();
    Align_Child_Controls(form.get());

    EXPECT_EQ(tabs->Tabs(), QStringList({u"Offen"_s, u"Geschlossen"_s}));
    // 100 x (296 - 40) / ((100 + 1) x 2).
    EXPECT_EQ(grid->Columns[0].Width, 126);
    EXPECT_EQ(grid->Columns[1].Width, 126);
}
