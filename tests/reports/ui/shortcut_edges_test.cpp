// Shortcuts at their edges: a key ending in "=", hidden buttons, a control bound twice, a file that cannot be written.

#include "reports/shortcuts/shortcut_bindings.h"
#include "reports/ui/frm_shortcuts.h"

#include "foundation/config/ini_config.h"
#include "foundation/params/shortcut_file.h"
#include "foundation/widgets/zu_pic_btn.h"

#include "tests/support/temp_env.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ShortcutEdges : public ::testing::Test {
protected:
    ~ShortcutEdges() override
    {
        Shortcut_List.Clear();
        Shortcut_File_Name.clear();
        Shortcut_Busy_Forms.clear();
    }
    void Use_File(const QByteArray& content)
    {
        env.Write_File(u"trans.txt"_s, {});
        env.Write_File(u"keys.txt"_s, content);
        env.Write_Ini("[GENERAL]\ntranfile=" + env.Path(u"trans.txt"_s).toUtf8() +
                      "\nShortcut_file=" + env.Path(u"keys.txt"_s).toUtf8() + "\n");
        Load_Shortcut_File();
    }
    TTemp_Env env;
};

// Ctrl+= assigned, the file written, read back: the binding must still answer Ctrl+=.
TEST_F(ShortcutEdges, AShortcutWithAnEqualsSignSurvivesTheFile)
{
    Use_File({});
    const QString text = Shortcut_Text(Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_EQ(Apply_Shortcut_Choice({.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_Save"_s,
                                     .New_Text = text, .Has_Shortcut = true, .Confirmed = true}),
              TShortcut_Outcome::Saved);
    Load_Shortcut_File();
    const TZu_SHORTCUT_OBJ* b = Shortcut_Key_Binding(
        {.Window_Name = u"FrmDemo"_s, .Key = Qt::Key_Equal, .Modifiers = Qt::ControlModifier, .Active = true});
    ASSERT_NE(b, nullptr) << "file: " << env.Read_File(u"keys.txt"_s).toStdString();
    EXPECT_EQ(b->Ctrl_Event_Name, u"Bt_Save"_s);
}

// A binding of a hidden (enabled) button: the user cannot see it; it is clicked all the same.
TEST_F(ShortcutEdges, AHiddenButtonIsClickedByItsBinding)
{
    QWidget window;
    window.setObjectName(u"FrmTest"_s);
    auto* b = new TZU_PIC_BTN(&window);
    b->setObjectName(u"Bt_Hidden"_s);
    b->BTN_STANDART = false;
    int clicks = 0;
    b->OnClick = [&](QObject*) { ++clicks; };
    b->hide();
    EXPECT_TRUE(Click_Shortcut_Control(u"Bt_Hidden"_s, &window));
    EXPECT_EQ(clicks, 1);  // documents the behaviour
}

// A control bound twice in the file; "No Shortcut" + "Ok" in the designer: the control must
// answer neither key afterwards.
TEST_F(ShortcutEdges, RemovingTheShortcutOfAControlBoundTwice)
{
    Use_File("FrmDemo>Ctrl+S=Bt_Save\nFrmDemo>Ctrl+D=Bt_Save\n");
    const QString current = Find_Shortcut(u"FrmDemo"_s, u"Bt_Save"_s);
    EXPECT_EQ(current, u"Ctrl+D"_s);
    ASSERT_EQ(Apply_Shortcut_Choice({.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_Save"_s,
                                     .Old_Shortcut = current, .New_Text = u"No Shortcut"_s,
                                     .Has_Shortcut = false, .Confirmed = true}),
              TShortcut_Outcome::Saved);
    EXPECT_EQ(Find_Shortcut(u"FrmDemo"_s, u"Bt_Save"_s), QString()) << env.Read_File(u"keys.txt"_s).toStdString();
}
TEST_F(ShortcutEdges, AFileThatCannotBeWrittenRaisesAndTheListKeepsTheChange)
{
    Use_File({});
    Shortcut_File_Name = env.Path(u"gone/keys.txt"_s);
    EXPECT_ANY_THROW(Apply_Shortcut_Choice({.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_Save"_s,
                                            .New_Text = u"Ctrl+S"_s, .Has_Shortcut = true, .Confirmed = true}));
    EXPECT_EQ(Find_Shortcut(u"FrmDemo"_s, u"Bt_Save"_s), u"Ctrl+S"_s);
}

}  // namespace
