/*
 * Checks the switching of a whole tree of controls between enabled and disabled, with different
 * rules by type. Buttons and containers are disabled outright, line edits become read-only and
 * drop out of the tab order, and labels, check boxes and spin boxes are left as they are. TForm
 * builds one nested tree for the form tests, while the last test builds a frame of its own,
 * because the panel call also changes the container's state and text colour.
 */
#include "foundation/widgets/ctrls_enabled.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

template <typename T>
T* Make(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(name);
    return w;
}

TZU_PIC_BTN* Pic(QWidget* parent, const char* name, const char* kind, bool standard)
{
    auto* b = Make<TZU_PIC_BTN>(parent, name);
    b->Btn_Kind = kind;
    b->BTN_STANDART = standard;
    return b;
}

// A form with buttons, an edit, controls that stay as they are and a group box holding an
// edit and a frame with a button.
struct TForm {
    // Declared first because members are initialised in this order and the controls need it as
    // parent; likewise the group precedes its children and the frame its button. The form deletes
    // them all.
    QWidget form;
    TZU_PIC_BTN* ok = Pic(&form, "Btn_Ok", "OK", true);
    TZU_PIC_BTN* ok_custom = Pic(&form, "Btn_Ok_Custom", "OK", false);
    TZU_PIC_BTN* close = Pic(&form, "Btn_Close", "CLOSE", true);
    QPushButton* push = Make<QPushButton>(&form, "Btn_Push");
    QToolButton* tool = Make<QToolButton>(&form, "Btn_Tool");
    QLineEdit* edit = Make<QLineEdit>(&form, "Edt_Name");
    QLabel* label = Make<QLabel>(&form, "Lbl_Name");
    QCheckBox* check = Make<QCheckBox>(&form, "Chk_Flag");
    QSpinBox* spin = Make<QSpinBox>(&form, "Spn_Qty");
    QGroupBox* group = Make<QGroupBox>(&form, "Grp_Detail");
    QLineEdit* inner_edit = Make<QLineEdit>(group, "Edt_Inner");
    QFrame* frame = Make<QFrame>(group, "Pnl_Inner");
    QPushButton* deep_push = Make<QPushButton>(frame, "Btn_Deep");

    TForm()
    {
        // Both edits start with tab and click focus, so the loss of the tab half alone can be
        // seen.
        edit->setFocusPolicy(Qt::StrongFocus);
        inner_edit->setFocusPolicy(Qt::StrongFocus);
    }
};

bool Tab_Stop(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

}  // namespace

TEST(CtrlsEnabled, DisablesAndEnablesAWidgetTree)
{
    TForm f;
    Set_Ctrls_Enabled(&f.form, false);

    // The container passed in keeps its own state; only what it holds is switched.
    EXPECT_TRUE(f.form.isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{f.ok, f.ok_custom, f.close, f.push, f.tool, f.group, f.frame,
                                                       f.deep_push})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(f.ok->isDefault());
    for (QLineEdit* e : {f.edit, f.inner_edit}) {
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_FALSE(Tab_Stop(e)) << e->objectName().toStdString();
        EXPECT_TRUE(e->focusPolicy() & Qt::ClickFocus);
    }
    // Asked of the outer edit only: the inner one lies in a disabled group, and Qt reports a child
    // of a disabled parent as disabled.
    EXPECT_TRUE(f.edit->isEnabled());
    // Left alone: neither disabled nor looked into.
    EXPECT_TRUE(f.label->isEnabled());
    EXPECT_TRUE(f.check->isEnabled());
    EXPECT_TRUE(f.spin->isEnabled());
    // A spin box has a line edit of its own as a child, which a search through all descendants
    // would also reach and make read-only.
    EXPECT_FALSE(f.spin->findChild<QLineEdit*>()->isReadOnly());

    Set_Ctrls_Enabled(&f.form, true);
    for (QWidget* w : std::initializer_list<QWidget*>{f.ok, f.ok_custom, f.close, f.push, f.tool, f.group, f.frame,
                                                       f.deep_push})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QLineEdit* e : {f.edit, f.inner_edit}) {
        EXPECT_FALSE(e->isReadOnly());
        EXPECT_TRUE(Tab_Stop(e));
    }
}

TEST(CtrlsEnabled, OnlyTheStandardOkButtonFollowsAsDefault)
{
    TForm f;
    Set_Ctrls_Enabled(&f.form, true);
    // Being default needs both the OK kind and the standard flag; the custom OK button lacks the
    // flag and the close button the kind.
    EXPECT_TRUE(f.ok->isDefault());
    EXPECT_FALSE(f.ok_custom->isDefault());
    EXPECT_FALSE(f.close->isDefault());
    EXPECT_FALSE(f.push->isDefault());

    Set_Ctrls_Enabled(&f.form, false);
    EXPECT_FALSE(f.ok->isDefault());
}

TEST(CtrlsEnabled, PanelStateColourAndControls)
{
    QFrame panel;
    auto* button = Make<QPushButton>(&panel, "Btn_In_Panel");
    auto* edit = Make<QLineEdit>(&panel, "Edt_In_Panel");

    Set_Panel_Enabled(&panel, false);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_EQ(panel.palette().color(QPalette::WindowText), QColor(128, 128, 128));
    // With the panel disabled, isEnabled would be false for the button in either case. This
    // attribute shows that the button was disabled itself.
    EXPECT_TRUE(button->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_TRUE(edit->isReadOnly());

    Set_Panel_Enabled(&panel, true);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_EQ(panel.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(edit->isReadOnly());
}
