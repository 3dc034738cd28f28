/*
 * Checks how key bindings are loaded from a text file, looked up for a window, changed by a
 * designer's choice and written back. The bindings, the file name and the busy windows live in
 * globals, so the fixture loads them through Use_File and empties them after each test. A lookup
 * reads the list and the busy string; a choice changes the list first and then rewrites the file.
 * Each line of the file has the form window>key=control, with Global_keys as the window for
 * bindings that hold everywhere.
 */
#include "reports/shortcuts/shortcut_bindings.h"

#include "foundation/util/drx_error.h"
#include "tests/support/temp_env.h"

#include <QFile>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The shortcut file keys.txt of a temp folder, named by the INI and loaded.
class ShortcutBindings : public ::testing::Test {
protected:
    void TearDown() override
    {
        // These globals outlive the fixture object, so bindings or busy marks left here would
        // reach the next test.
        Shortcut_List.Clear();
        Shortcut_File_Name.clear();
        Shortcut_Busy_Forms.clear();
    }
    void Use_File(const QByteArray& content)
    {
        // The order matters: the INI names the key file, and loading needs both on disk. Loading
        // replaces the list rather than adding to it, so a test may call this repeatedly.
        env.Write_File(u"keys.txt"_s, content);
        env.Write_Ini("[General]\nShortcut_file=" + env.Path(u"keys.txt"_s).toUtf8() + "\n");
        Load_Shortcut_File();
    }
    static QStringList Entries()
    {
        // Keeps the list order, so comparing two results also catches bindings that changed
        // places.
        QStringList l;
        for (const auto& e : Shortcut_List) l << e.Text + u'=' + e.Object->Ctrl_Event_Name;
        return l;
    }

    TTemp_Env env;
};

TEST_F(ShortcutBindings, TheKeyTextIsThePortableTextOfTheCombination)
{
    EXPECT_EQ(Shortcut_Text(Qt::Key_S, Qt::ControlModifier), u"Ctrl+S"_s);
    EXPECT_EQ(Shortcut_Text(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier), u"Ctrl+Shift+Return"_s);
    EXPECT_EQ(Shortcut_Text(Qt::Key_F9, Qt::NoModifier), u"F9"_s);
    const QKeyEvent event(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Shortcut_Text(event), Shortcut_Text(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier));
}

// Return and Enter are bound globally on purpose: their cases still expect no control, which shows
// that Enter alone is refused even when the file binds it. Ctrl+Return stays usable and clicks
// Bt_Go.
TEST_F(ShortcutBindings, AKeyTakesTheWindowsBindingBeforeTheGlobalOneAndNeverEnterAlone)
{
    Use_File("FrmOrders>Ctrl+S=Bt_Save\n"
             "Global_keys>Ctrl+S=Save\n"
             "Global_keys>F9=ZUQBF\n"
             "FrmOrders>Ctrl+Return=Bt_Go\n"
             "Global_keys>Return=Bt_Enter\n"
             "Global_keys>Enter=Bt_Enter\n");
    // The defaults describe Ctrl+S in an active, idle FrmOrders, so each case names only what
    // differs from that.
    struct TCase {
        const char* what;
        QString window = u"FrmOrders"_s;
        int key = Qt::Key_S;
        Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
        bool active = true;
        QString busy = {};
        QString want = {};  // the control clicked; empty: none
    };
    // Keypad Enter arrives with KeypadModifier set, yet it counts as Enter alone. Busy names are
    // compared whole: @FrmOrders2 does not block FrmOrders.
    const TCase cases[] = {
        {.what = "window binding first", .want = u"Bt_Save"_s},
        {.what = "another window: the global one", .window = u"FrmOther"_s, .want = u"Save"_s},
        {.what = "a global key", .key = Qt::Key_F9, .modifiers = Qt::NoModifier, .want = u"ZUQBF"_s},
        {.what = "Enter alone", .key = Qt::Key_Return, .modifiers = Qt::NoModifier},
        {.what = "keypad Enter alone", .key = Qt::Key_Enter, .modifiers = Qt::KeypadModifier},
        {.what = "Ctrl+Enter", .key = Qt::Key_Return, .want = u"Bt_Go"_s},
        {.what = "not the active window", .active = false},
        {.what = "busy window", .busy = u"@FrmOrders"_s},
        {.what = "another window busy", .busy = u"@FrmOrders2@FrmOther"_s, .want = u"Bt_Save"_s},
        {.what = "no binding", .key = Qt::Key_Q},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Shortcut_Busy_Forms = c.busy;
        // The lookup returns null when no binding applies; the check below turns that into an
        // empty name to match want.
        const TZu_SHORTCUT_OBJ* b =
            Shortcut_Key_Binding({.Window_Name = c.window, .Key = c.key, .Modifiers = c.modifiers, .Active = c.active});
        EXPECT_EQ(b ? b->Ctrl_Event_Name : QString(), c.want);
    }
}

// The mark adds its window to the busy string when constructed and takes it out when destroyed, so
// stack unwinding clears it after a throw. The entry for FrmOther must survive that.
TEST_F(ShortcutBindings, TheBusyMarkGoesAlsoWhenTheActionRaises)
{
    Shortcut_Busy_Forms = u"@FrmOther"_s;
    try {
        const TShortcut_Busy_Mark mark(u"FrmOrders"_s);
        EXPECT_TRUE(Shortcut_Window_Busy(u"FrmOrders"_s));
        EXPECT_FALSE(Shortcut_Window_Busy(u"FrmOrd"_s));
        throw std::runtime_error("action failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(Shortcut_Window_Busy(u"FrmOrders"_s));
    EXPECT_EQ(Shortcut_Busy_Forms, u"@FrmOther"_s);
    {
        // Marks for the same window can nest: the end of the inner one must not make the window
        // idle while the outer one still lives.
        const TShortcut_Busy_Mark outer(u"FrmOrders"_s);
        { const TShortcut_Busy_Mark inner(u"FrmOrders"_s); }
        EXPECT_TRUE(Shortcut_Window_Busy(u"FrmOrders"_s));
    }
    EXPECT_EQ(Shortcut_Busy_Forms, u"@FrmOther"_s);
}

// Bt_Save has both F5 and Ctrl+S in FrmDemo, and the later line wins. Window names are
// case-sensitive, so frmdemo finds nothing. F6 collides because Bt_Load holds it in the same
// window.
TEST_F(ShortcutBindings, FindShortcutTakesTheControlsLastBindingAndCollisionsAreOtherControlsOfTheWindow)
{
    Use_File("FrmDemo>F5=Bt_Save\n"
             "FrmDemo>F6=Bt_Load\n"
             "FrmDemo>Ctrl+S=Bt_Save\n"
             "FrmOther>F7=Bt_Save\n");
    EXPECT_EQ(Find_Shortcut(u"FrmDemo"_s, u"Bt_Save"_s), u"Ctrl+S"_s);
    EXPECT_EQ(Find_Shortcut(u"FrmDemo"_s, u"Bt_New"_s), QString());
    EXPECT_EQ(Find_Shortcut(u"frmdemo"_s, u"Bt_Save"_s), QString());
    EXPECT_TRUE(Shortcut_Assigned_Elsewhere(u"FrmDemo"_s, u"Bt_Save"_s, u"F6"_s));
    EXPECT_FALSE(Shortcut_Assigned_Elsewhere(u"FrmDemo"_s, u"Bt_Save"_s, u"F5"_s));  // its own
    EXPECT_FALSE(Shortcut_Assigned_Elsewhere(u"FrmDemo"_s, u"Bt_Save"_s, u"F7"_s));  // another window's
    // The generated suffix is cut off, while the underscore inside Bt_Save stays.
    EXPECT_EQ(Shortcut_Control_Name(u"Bt_Save_ZU11_3_ZU11_4"_s), u"Bt_Save"_s);
}

TEST_F(ShortcutBindings, TheDesignersChoiceChangesTheListAndRewritesTheFileOnlyWhenItChangesSomething)
{
    // CR LF line ends: a rewrite writes LF.
    const QByteArray file = "FrmDemo>Ctrl+S=Bt_Save\r\nFrmDemo>F5=Bt_Load\r\nGlobal_keys>F9=Save\r\nGlobal_keys>F10=ZUQBF\r\n";
    struct TCase {
        const char* what;
        QByteArray file;
        TShortcut_Choice choice;
        TShortcut_Outcome want;
        QByteArray want_file = {};  // empty: untouched
        QStringList want_messages = {};
    };
    const TShortcut_Choice save{.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_Save"_s,
                                .Old_Shortcut = u"Ctrl+S"_s, .Has_Shortcut = true, .Confirmed = true};
    // Takes the choice by value, so save stays unchanged as the base of several cases.
    const auto with = [](TShortcut_Choice c, const QString& text, bool has = true, bool ok = true) {
        c.New_Text = text;
        c.Has_Shortcut = has;
        c.Confirmed = ok;
        return c;
    };
    // A replaced binding is removed from its place and the new one goes to the end: moving Bt_Save
    // from Ctrl+S to F6 drops the first line and appends FrmDemo>F6=Bt_Save. With Has_Shortcut
    // false the old binding is only removed, and New_Text is not used as a key. A collision
    // reports a message and leaves the file alone.
    const TCase cases[] = {
        {.what = "the same shortcut again", .file = file, .choice = with(save, u"Ctrl+S"_s),
         .want = TShortcut_Outcome::Unchanged},
        {.what = "cancelled", .file = file, .choice = with(save, u"F6"_s, true, false), .want = TShortcut_Outcome::Unchanged},
        {.what = "a new key", .file = file, .choice = with(save, u"F6"_s), .want = TShortcut_Outcome::Saved,
         .want_file = "FrmDemo>F5=Bt_Load\nGlobal_keys>F9=Save\nGlobal_keys>F10=ZUQBF\nFrmDemo>F6=Bt_Save\n"},
        {.what = "no shortcut", .file = file, .choice = with(save, u"No Shortcut"_s, false),
         .want = TShortcut_Outcome::Saved,
         .want_file = "FrmDemo>F5=Bt_Load\nGlobal_keys>F9=Save\nGlobal_keys>F10=ZUQBF\n"},
        {.what = "a first key", .file = file,
         .choice = {.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_New"_s, .New_Text = u"Alt+N"_s,
                    .Has_Shortcut = true, .Confirmed = true},
         .want = TShortcut_Outcome::Saved,
         .want_file = "FrmDemo>Ctrl+S=Bt_Save\nFrmDemo>F5=Bt_Load\nGlobal_keys>F9=Save\nGlobal_keys>F10=ZUQBF\n"
                      "FrmDemo>Alt+N=Bt_New\n"},
        {.what = "another button's key", .file = file, .choice = with(save, u"F5"_s), .want = TShortcut_Outcome::Collision,
         .want_messages = {u"Shortcut Allredy Assigned To Another Button"_s}},
        {.what = "another global button's key", .file = file,
         .choice = {.Window_Name = u"Global_keys"_s, .Control_Name = u"Save"_s, .Old_Shortcut = u"F9"_s,
                    .New_Text = u"F10"_s, .Has_Shortcut = true, .Confirmed = true},
         .want = TShortcut_Outcome::Collision,
         .want_messages = {u"Global Shortcut Allredy Assigned To Another Global Button"_s}},
        // Two buttons on one key: the designed button's binding goes, the other stays.
        {.what = "a key bound twice", .file = "FrmDemo>Ctrl+S=Bt_A\nFrmDemo>Ctrl+S=Bt_B\n",
         .choice = {.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_B"_s, .Old_Shortcut = u"Ctrl+S"_s,
                    .New_Text = u"No Shortcut"_s, .Has_Shortcut = false, .Confirmed = true},
         .want = TShortcut_Outcome::Saved, .want_file = "FrmDemo>Ctrl+S=Bt_A\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores both file and list, so no case sees the result of the one before.
        Use_File(c.file);
        TMessage_Capture messages;
        EXPECT_EQ(Apply_Shortcut_Choice(c.choice), c.want);
        // Untouched files are compared with their CR LF ends, so even a rewrite with the same
        // bindings would show.
        EXPECT_EQ(env.Read_File(u"keys.txt"_s), c.want_file.isEmpty() ? c.file : c.want_file);
        EXPECT_EQ(messages.lines, c.want_messages);
        // The list is what the file says.
        const QStringList entries = Entries();
        // The entries were taken before this reload, so a list changed without its file, or a file
        // without its list, fails the comparison.
        Load_Shortcut_File();
        EXPECT_EQ(entries, Entries());
    }
}

TEST_F(ShortcutBindings, TheFileIsWrittenWholeInUtf8KeepingItsModeAndAFailureKeepsTheListsChange)
{
    Use_File("FrmDemo>Ctrl+S=Bt_Save\n");
    const QString path = env.Path(u"keys.txt"_s);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    EXPECT_EQ(Apply_Shortcut_Choice({.Window_Name = u"HFrm"_s, .Control_Name = u"Btn_\u05D0"_s,
                                     .New_Text = u"Alt+\u05E9"_s, .Has_Shortcut = true, .Confirmed = true}),
              TShortcut_Outcome::Saved);
    EXPECT_EQ(env.Read_File(u"keys.txt"_s), "FrmDemo>Ctrl+S=Bt_Save\nHFrm>Alt+\xD7\xA9=Btn_\xD7\x90\n");
    // Qt reports the current user's rights next to the owner's, so ReadUser and WriteUser appear
    // although only owner and group rights were set.
    EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadUser |
                                            QFile::WriteUser);

    // The folder does not exist, so the write fails after the list has changed; F2 is still found
    // afterwards.
    Shortcut_File_Name = env.Path(u"missing/keys.txt"_s);
    try {
        Apply_Shortcut_Choice({.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_New"_s, .New_Text = u"F2"_s,
                               .Has_Shortcut = true, .Confirmed = true});
        ADD_FAILURE() << "no error";
    } catch (const EDrxError& e) {
        EXPECT_TRUE(e.Message().startsWith(u"cannot write "_s)) << e.Message().toStdString();
    }
    EXPECT_EQ(Find_Shortcut(u"FrmDemo"_s, u"Bt_New"_s), u"F2"_s);

    // A file name of * is refused with the same exception type.
    Shortcut_File_Name = u"*"_s;
    EXPECT_THROW(Save_Shortcut_File(Shortcut_List), EDrxError);
}

}  // namespace
