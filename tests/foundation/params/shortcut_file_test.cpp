/*
 * Checks how one line of a key file is split, and then how a whole file becomes the process-wide
 * Shortcut_List. The load tests write a key file and an INI that names it, call
 * Load_Shortcut_File, and read back the list and Shortcut_File_Name. Because both of these outlive
 * a test, the fixture empties them afterwards.
 */
#include "foundation/params/shortcut_file.h"

#include "tests/support/temp_env.h"

#include <gtest/gtest.h>

#include <QObject>

using namespace Qt::StringLiterals;

namespace {

TEST(ShortcutFile, SplitsALineAtItsFirstMarks)
{
    struct TCase {
        const char16_t* line;
        const char16_t* entry;
        const char16_t* form;
        const char16_t* shrct;
        const char16_t* ctrl;
    };
    // The two marks are searched for independently. In "A=B>C" the first "=" ends the entry "A"
    // and starts the control "B>C", while the first ">" ends the form name "A=B"; no key text lies
    // between them in that order, so it is empty. Without any "=" the entry is empty and the whole
    // line becomes the control.
    const TCase cases[] = {
        {.line = u"FrmOrders>Ctrl+S=BtnSave", .entry = u"FrmOrders>Ctrl+S", .form = u"FrmOrders",
         .shrct = u"Ctrl+S", .ctrl = u"BtnSave"},
        // The key text and the control are trimmed; the window name only with the whole line.
        {.line = u"  FrmOrders > Ctrl+S = BtnSave \t", .entry = u"FrmOrders > Ctrl+S",
         .form = u"FrmOrders ", .shrct = u"Ctrl+S", .ctrl = u"BtnSave"},
        // A key text may hold the marks after the first ones.
        {.line = u"Global_keys>Shift+>=SAVE=X", .entry = u"Global_keys>Shift+>",
         .form = u"Global_keys", .shrct = u"Shift+>", .ctrl = u"SAVE=X"},
        {.line = u"FrmOrders>Ctrl+S", .entry = u"", .form = u"FrmOrders", .shrct = u"",
         .ctrl = u"FrmOrders>Ctrl+S"},
        {.line = u"Ctrl+S=BtnSave", .entry = u"Ctrl+S", .form = u"", .shrct = u"Ctrl+S",
         .ctrl = u"BtnSave"},
        {.line = u"A=B>C", .entry = u"A", .form = u"A=B", .shrct = u"", .ctrl = u"B>C"},
        // A key ending in "=" is followed by the separator.
        {.line = u"FrmDemo>Ctrl+==Bt_Save", .entry = u"FrmDemo>Ctrl+=", .form = u"FrmDemo", .shrct = u"Ctrl+=",
         .ctrl = u"Bt_Save"},
        {.line = u"   ", .entry = u"", .form = u"", .shrct = u"", .ctrl = u""},
    };
    for (const TCase& c : cases) {
        const QString line = QString::fromUtf16(c.line);
        const TShortcut_Line s = Split_Shortcut_Line(line);
        EXPECT_EQ(s.Entry, QString::fromUtf16(c.entry)) << line.toStdString();
        EXPECT_EQ(s.Form_Name, QString::fromUtf16(c.form)) << line.toStdString();
        EXPECT_EQ(s.Shrct, QString::fromUtf16(c.shrct)) << line.toStdString();
        EXPECT_EQ(s.Ctrl_Event_Name, QString::fromUtf16(c.ctrl)) << line.toStdString();
    }
}

class ShortcutFileLoad : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A factory installed by a test may hold references to that test's local variables, so it
        // must not stay installed after the test body has ended.
        Set_Shortcut_Form_Factory(nullptr);
        Shortcut_List.Clear();
        Shortcut_File_Name.clear();
    }

    // Must run before Load_Shortcut_File, which finds the key file through the INI written here. A
    // second call writes both files again under the same names, which is how a test changes the
    // content between two loads.
    void Use_File(const QByteArray& content)
    {
        env.Write_File(u"keys.txt"_s, content);
        env.Write_Ini("[General]\nShortcut_file=" + env.Path(u"keys.txt"_s).toUtf8() + "\n");
    }

    // Gives the entry texts in list order; a binding made from a blank line shows up as an empty
    // string.
    static QStringList Entries()
    {
        QStringList l;
        for (const auto& e : Shortcut_List) l << e.Text;
        return l;
    }

    TTemp_Env env;
};

// The literal is broken after \xBF because a hex escape swallows every hex digit that follows it,
// and the F of FrmOrders is one.
TEST_F(ShortcutFileLoad, EveryLineOfTheFileBecomesABindingInFileOrder)
{
    // A byte-order mark, CR LF and a lone LF, a blank line, a Hebrew key, no final line break.
    Use_File("\xEF\xBB\xBF" "FrmOrders>Ctrl+S=BtnSave\r\n"
             "\r\n"
             "Global_keys>F9=Save\n"
             "FRMORDERS>ctrl+s=BtnOther\n"
             "HFrm>\xD7\xA9+Alt=Btn_\xD7\x90");
    Load_Shortcut_File();

    EXPECT_EQ(Shortcut_File_Name, env.Path(u"keys.txt"_s));
    // The blank line keeps its place as an empty binding at index 1, so the Hebrew key is at index
    // 4. The byte-order mark must not become part of the first entry, or its form name would not
    // match.
    EXPECT_EQ(Entries(), (QStringList{u"FrmOrders>Ctrl+S"_s, u""_s, u"Global_keys>F9"_s,
                                      u"FRMORDERS>ctrl+s"_s, u"HFrm>\u05E9+Alt"_s}));
    const TZu_SHORTCUT_OBJ* blank = Shortcut_List.Object(1);
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->Form_Name.isEmpty() && blank->Shrct.isEmpty() && blank->Ctrl_Event_Name.isEmpty());

    // A lookup ignores case and finds the first of two equal keys.
    const TZu_SHORTCUT_OBJ* b = Shortcut_List.Find(u"frmorders>CTRL+S"_s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Form_Name, u"FrmOrders"_s);
    EXPECT_EQ(b->Shrct, u"Ctrl+S"_s);
    EXPECT_EQ(b->Ctrl_Event_Name, u"BtnSave"_s);
    EXPECT_EQ(Shortcut_List.Object(4)->Ctrl_Event_Name, u"Btn_\u05D0"_s);
}

TEST_F(ShortcutFileLoad, LoadingAgainReplacesTheList)
{
    Use_File("FrmA>F2=BtnA\nFrmA>F3=BtnB\n");
    Load_Shortcut_File();
    Use_File("FrmB>F4=BtnC\n");
    Load_Shortcut_File();
    // The second load drops both bindings of the first file; appending would have given three
    // entries.
    EXPECT_EQ(Entries(), QStringList{u"FrmB>F4"_s});
}

TEST_F(ShortcutFileLoad, AMissingOrUnsetFileLeavesTheListEmpty)
{
    // This entry makes the later check meaningful: the list has to be cleared even when there is
    // no file to read.
    Shortcut_List.Add(u"Old>F1"_s, std::make_unique<TZu_SHORTCUT_OBJ>());
    env.Write_Ini("[General]\nShortcut_file=" + env.Path(u"none.txt"_s).toUtf8() + "\n");
    Load_Shortcut_File();
    EXPECT_EQ(Shortcut_File_Name, env.Path(u"none.txt"_s));
    EXPECT_TRUE(Shortcut_List.Is_Empty());

    env.Write_Ini("[General]\nOther=1\n");
    Load_Shortcut_File();
    // A configured path is kept although its file does not exist, while a missing setting gives
    // "*".
    EXPECT_EQ(Shortcut_File_Name, u"*"_s);
    EXPECT_TRUE(Shortcut_List.Is_Empty());
}

TEST_F(ShortcutFileLoad, WithoutAWidgetApplicationTheListLoadsAndNoFormIsMade)
{
    int made = 0;
    // Counts its calls, so that a form requested during the load is noticed even though the
    // factory returns null.
    Set_Shortcut_Form_Factory([&]() -> QObject* {
        ++made;
        return nullptr;
    });
    Use_File("FrmOrders>Ctrl+S=BtnSave\n");
    Load_Shortcut_File();
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(Frm_Shortcuts.isNull());
    EXPECT_EQ(Entries(), QStringList{u"FrmOrders>Ctrl+S"_s});
}

}  // namespace
