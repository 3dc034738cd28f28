/*
 * Exercises keyboard shortcuts from the file to the click. Use_File writes a shortcut file and an
 * INI naming it, and Load_Shortcut_File brings the bindings into the global Shortcut_List. A key
 * pressed in the active window then looks for a binding and clicks the matching button, while in
 * Design_Key_Mode a click on a button first opens the designer, which changes the list and
 * rewrites the file. The remaining tests cover the window location saved from the status bar, and
 * edge cases called directly without the designer. All of this state is global, so the fixtures
 * clear it when they are destroyed.
 */
#include "reports/ui/frm_shortcuts.h"

#include "foundation/config/ini_config.h"
#include "foundation/params/shortcut_file.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/tform1.h"
#include "foundation/widgets/zu_pic_btn.h"
#include "reports/shortcuts/shortcut_bindings.h"
#include "app/tour/shortcut_demo.h"
#include "reports/ui/zuprint.h"
#include "reports/ui/zuqbf.h"

#include "tests/support/asking_ui_port.h"
#include "tests/support/modal_answer.h"
#include "tests/support/temp_env.h"

#include <QApplication>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A temp folder whose INI names an empty dictionary and the shortcut file keys.txt; the holder
// window installed and made by the load.
class Shortcuts : public ::testing::Test {
protected:
    // Installed before any window exists, so that the load in Use_File can already make the holder
    // window.
    Shortcuts() { Install_Shortcut_Form(); }
    // Undoes every global a test here may have touched: the holder window and its factory, the UI
    // port, the bindings, the file name, the busy list and the design mode. A leftover design mode
    // would make a later test's click open the designer.
    ~Shortcuts() override
    {
        Free_Shortcut_Form();
        Set_Shortcut_Form_Factory(nullptr);
        Set_Ui_Port(nullptr);
        Shortcut_List.Clear();
        Shortcut_File_Name.clear();
        Shortcut_Busy_Forms.clear();
        Design_Key_Mode = false;
    }
    // The load comes last because it finds the shortcut file through the INI written just before.
    // Calling this again in the same test replaces the file and loads it anew.
    void Use_File(const QByteArray& content)
    {
        env.Write_File(u"trans.txt"_s, {});
        env.Write_File(u"keys.txt"_s, content);
        env.Write_Ini("[GENERAL]\ntranfile=" + env.Path(u"trans.txt"_s).toUtf8() +
                      "\nShortcut_file=" + env.Path(u"keys.txt"_s).toUtf8() + "\n");
        Load_Shortcut_File();
    }
    QByteArray File() const { return env.Read_File(u"keys.txt"_s); }

    // A picture button that notes its clicks in `clicked`.
    TZU_PIC_BTN* Button(QWidget* parent, const QString& name, bool standard = false, const QString& kind = u"x"_s)
    {
        auto* b = new TZU_PIC_BTN(parent);
        b->setObjectName(name);
        b->Btn_Kind = kind;
        b->BTN_STANDART = standard;
        b->setText(name);
        b->OnClick = [this, name](QObject*) { clicked << name; };
        return b;
    }
    // For buttons that have an action of their own. It listens to Qt's clicked signal and leaves
    // that action in place, which is why the print button can still report "Query not Created".
    template <typename T>
    T* Noted(T* button, const QString& name)
    {
        button->setObjectName(name);
        QObject::connect(button, &QAbstractButton::clicked, [this, name] { clicked << name; });
        return button;
    }
    // A failed ASSERT in a helper leaves only the helper, so the calling test runs on with a
    // window that is not active.
    static void Activate(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    TTemp_Env env;
    QStringList clicked;
};

// Builds one tree that holds the different containers and runs all lookups on it. The order in
// which the children are created matters, since the first match wins.
TEST_F(Shortcuts, TheSearchClicksTheFirstMatchingButtonDepthFirstThroughTheSearchedContainers)
{
    QWidget window;
    window.setObjectName(u"FrmTest"_s);
    auto* frame = new QFrame(&window);
    // A plain QFrame is not searched, so this button must stay unfound although its name matches
    // exactly.
    Button(frame, u"Bt_Frame"_s);
    auto* panel = new TPanel(&window);
    // Placed ahead of Bt_Save to show that the name has to match in full and not just at its
    // start.
    Button(panel, u"Bt_Save2"_s);
    Button(panel, u"Bt_Save"_s);
    Button(panel, u"Std_Save"_s, true, u"Save"_s);
    auto* group = new QGroupBox(&window);
    // The ending _ZU11_3 is ignored in the comparison, so "Bt_Save" finds this button when the
    // search starts at the group. From the window the panel comes first and its Bt_Save wins.
    Button(group, u"Bt_Save_ZU11_3"_s);
    // A disabled button counts as found, yet notes no click; the result tells about the match, not
    // about the action.
    Button(group, u"Bt_Off"_s)->setEnabled(false);
    // Lies deeper than Qbf_2 but is reached first, because the group is searched to its end before
    // the window's next child.
    Noted(new TZUQBF(group), u"Qbf_1"_s);
    Noted(new TZUQBF(&window), u"Qbf_2"_s);
    Noted(new Tzuprint(&window), u"Print_1"_s);
    auto* pages = new TPageControl(&window);
    new TTabSheet(pages, u"One"_s);
    Button(new TTabSheet(pages, u"Two"_s), u"Bt_Page"_s);
    // Page One is in front, so Bt_Page sits on a page that is not showing and must be found all
    // the same.
    pages->Set_Active_Page_Index(0);
    auto* box = new TScrollBox(&window);
    Button(box->Content(), u"Bt_Scroll"_s);
    TMessage_Capture messages;  // the print and range buttons have no query

    struct TCase {
        const char* name;
        QWidget* root;
        bool want_found;
        QStringList want_clicked;
    };
    const TCase cases[] = {
        {.name = "Bt_Save", .root = &window, .want_found = true, .want_clicked = {u"Bt_Save"_s}},
        {.name = "Bt_Save", .root = group, .want_found = true, .want_clicked = {u"Bt_Save_ZU11_3"_s}},
        {.name = "Bt_Sav", .root = &window, .want_found = false, .want_clicked = {}},
        {.name = "Save", .root = &window, .want_found = true, .want_clicked = {u"Std_Save"_s}},
        {.name = "Std_Save", .root = &window, .want_found = false, .want_clicked = {}},
        {.name = "Bt_Off", .root = &window, .want_found = true, .want_clicked = {}},
        {.name = "Bt_Page", .root = &window, .want_found = true, .want_clicked = {u"Bt_Page"_s}},
        {.name = "Bt_Scroll", .root = &window, .want_found = true, .want_clicked = {u"Bt_Scroll"_s}},
        {.name = "Bt_Frame", .root = &window, .want_found = false, .want_clicked = {}},
        {.name = "ZUQBF", .root = &window, .want_found = true, .want_clicked = {u"Qbf_1"_s}},
        {.name = "ZUPRINT", .root = &window, .want_found = true, .want_clicked = {u"Print_1"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        clicked.clear();
        EXPECT_EQ(Click_Shortcut_Control(QString::fromUtf8(c.name), c.root), c.want_found);
        EXPECT_EQ(clicked, c.want_clicked);
    }
    // Starts from the button inside the scroll box and climbs through its containers up to the
    // name of the window.
    EXPECT_EQ(Get_Parent_Form_Name(box->Content()->findChild<QWidget*>()), u"FrmTest"_s);
}

// Sends keys to an edit inside the window, the way a user would type, and checks which button
// answers. The last parts check that the key is not swallowed, that a busy window ignores it and
// that an inactive window does too.
TEST_F(Shortcuts, AKeyOfTheActiveWindowClicksItsBindingOnceAndTheKeyGoesOn)
{
    // A line reads window>key=control, with Global_keys as the window name for bindings that hold
    // everywhere. Ctrl+S stands under both names so that the order of preference shows.
    Use_File("FrmKeys>Ctrl+S=Bt_Save\n"
             "Global_keys>Ctrl+S=Bt_Other\n"
             "Global_keys>Ctrl+O=Bt_Other\n"
             "Global_keys>Return=Bt_Save\n"
             "FrmKeys>Ctrl+Return=Bt_Go\n"
             "Global_keys>F9=ZUQBF\n");
    TMessage_Capture messages;
    Tform1 window;
    window.setObjectName(u"FrmKeys"_s);
    auto* edit = new QLineEdit(window.Panel1);
    edit->setObjectName(u"EdNote"_s);
    // The action presses its own key again: the busy window ignores it.
    Button(window.Panel1, u"Bt_Save"_s)->OnClick = [&](QObject*) {
        clicked << u"Bt_Save"_s;
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    };
    Button(window.Panel1, u"Bt_Other"_s);
    Button(window.Panel1, u"Bt_Go"_s);
    Noted(new TZUQBF(window.Panel1), u"Qbf_1"_s);
    Noted(new TZUQBF(window.Panel1), u"Qbf_2"_s);
    Setup_Form(&window);
    Activate(window);
    // The keys go to the edit, so a binding has to work while a child has the focus.
    edit->setFocus();

    struct TCase {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList want;
    };
    const TCase cases[] = {
        {.what = "the window's binding before the global one", .key = Qt::Key_S, .modifiers = Qt::ControlModifier,
         .want = {u"Bt_Save"_s}},
        {.what = "a global binding", .key = Qt::Key_O, .modifiers = Qt::ControlModifier, .want = {u"Bt_Other"_s}},
        {.what = "Enter alone", .key = Qt::Key_Return, .modifiers = Qt::NoModifier, .want = {}},
        {.what = "Ctrl+Enter", .key = Qt::Key_Return, .modifiers = Qt::ControlModifier, .want = {u"Bt_Go"_s}},
        {.what = "the first range button", .key = Qt::Key_F9, .modifiers = Qt::NoModifier, .want = {u"Qbf_1"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        clicked.clear();
        QTest::keyClick(edit, c.key, c.modifiers);
        EXPECT_EQ(clicked, c.want);
    }
    // The window's busy mark has to be gone after each action, or its next key would be ignored.
    EXPECT_TRUE(Shortcut_Busy_Forms.isEmpty());
    // Not consumed: a letter still reaches the edit.
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->text(), u"a"_s);

    clicked.clear();
    // An entry is "@" followed by the window name. Setting it by hand plays an action that is
    // still running.
    Shortcut_Busy_Forms = u"@FrmKeys"_s;
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicked, QStringList());
    Shortcut_Busy_Forms.clear();

    QWidget other;
    other.setObjectName(u"FrmOther"_s);
    Activate(other);
    // The event still reaches the edit, but its window is no longer the active one, so the binding
    // stays silent.
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicked, QStringList());
}

// Each case opens the designer by a click on a button, presses a key and the designer's own
// buttons, then compares the description, the file and the messages.
TEST_F(Shortcuts, TheDesignerChangesABindingOnlyWhenTheChoiceChangesSomething)
{
    // The line ends are CR LF on purpose. A rewrite produces plain LF, so a file that equals these
    // bytes was not written at all, not even with the same bindings.
    const QByteArray file = "FrmDesign>Ctrl+S=Bt_Save\r\nFrmDesign>F5=Bt_Load\r\nGlobal_keys>F10=ZUQBF\r\n";
    struct TCase {
        const char* what;
        QString button;
        Qt::Key key;  // pressed in the designer; 0: none
        Qt::KeyboardModifiers modifiers;
        // May name several buttons, separated by a blank and clicked in that order.
        QString press;  // the designer's button
        QString want_description;
        QByteArray want_file;  // empty: untouched
        QStringList want_messages;
    };
    const TCase cases[] = {
        {.what = "the same shortcut again", .button = u"Bt_Save"_s, .key = Qt::Key_S, .modifiers = Qt::ControlModifier,
         .press = u"Bt_Ok"_s, .want_description = u"FrmDesign->Bt_Save"_s, .want_file = {}, .want_messages = {}},
        {.what = "no shortcut", .button = u"Bt_Save_ZU11_2"_s, .key = Qt::Key(0), .modifiers = Qt::NoModifier,
         .press = u"Bt_No_Shortcut Bt_Ok"_s, .want_description = u"FrmDesign->Bt_Save"_s,
         .want_file = "FrmDesign>F5=Bt_Load\nGlobal_keys>F10=ZUQBF\n", .want_messages = {}},
        {.what = "cancelled", .button = u"Bt_Save"_s, .key = Qt::Key_F6, .modifiers = Qt::NoModifier,
         .press = u"Bt_Cancel"_s, .want_description = u"FrmDesign->Bt_Save"_s, .want_file = {}, .want_messages = {}},
        {.what = "another button's key", .button = u"Bt_Save"_s, .key = Qt::Key_F5, .modifiers = Qt::NoModifier,
         .press = u"Bt_Ok"_s, .want_description = u"FrmDesign->Bt_Save"_s, .want_file = {},
         .want_messages = {u"Shortcut Allredy Assigned To Another Button"_s}},
        {.what = "a standard button's global key", .button = u"Std_Save"_s, .key = Qt::Key_F10,
         .modifiers = Qt::NoModifier, .press = u"Bt_Ok"_s, .want_description = u"Global_keys->Save"_s, .want_file = {},
         .want_messages = {u"Global Shortcut Allredy Assigned To Another Global Button"_s}},
        {.what = "the print button's global key", .button = u"Print_1"_s, .key = Qt::Key_F11,
         .modifiers = Qt::NoModifier, .press = u"Bt_Ok"_s, .want_description = u"Global_keys->ZUPRINT"_s,
         .want_file = "FrmDesign>Ctrl+S=Bt_Save\nFrmDesign>F5=Bt_Load\nGlobal_keys>F10=ZUQBF\nGlobal_keys>F11=ZUPRINT\n",
         .want_messages = {u"Query not Created"_s}},
    };
    // The file, the bindings and the window are made afresh for each case, so no case sees the
    // changes of the one before.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Use_File(file);
        Design_Key_Mode = true;
        clicked.clear();
        Tform1 window;
        window.setObjectName(u"FrmDesign"_s);
        Button(window.Panel1, u"Bt_Save"_s);
        Button(window.Panel1, u"Bt_Save_ZU11_2"_s);
        Button(window.Panel1, u"Std_Save"_s, true, u"save"_s);
        Noted(new Tzuprint(window.Panel1), u"Print_1"_s);
        Setup_Form(&window);
        QString description;
        // Has to exist before the click below: the designer is modal, so that click does not
        // return until this answer has closed it.
        TModal_Answer answer([&](QWidget& w) {
            description = w.findChild<QLabel*>(u"Lb_description"_s)->text();
            if (c.key) QTest::keyClick(&w, c.key, c.modifiers);
            for (const QString& name : c.press.split(u' '))
                QTest::mouseClick(w.findChild<QPushButton*>(name), Qt::LeftButton);
        });
        TMessage_Capture messages;

        QTest::mouseClick(window.findChild<QPushButton*>(c.button), Qt::LeftButton);

        // Without this a designer that never opened could pass the cases that expect an untouched
        // file.
        EXPECT_TRUE(answer.Done());
        EXPECT_EQ(description, c.want_description);
        EXPECT_EQ(File(), c.want_file.isEmpty() ? file : c.want_file);
        EXPECT_EQ(messages.lines, c.want_messages);
        // The button's own click follows the designer.
        if (c.button != u"Print_1"_s) {
            // Print_1 is left out; its own click shows through the message "Query not Created" in
            // the list above.
            EXPECT_EQ(clicked, QStringList{c.button});
        }
    }
}

// The designer accepts F6 but the write fails. The user gets one message, the button's own click
// still follows, and the new binding stays in the list for this run.
TEST_F(Shortcuts, AFileThatCannotBeWrittenIsReportedAndTheButtonsClickStillRuns)
{
    Use_File({});
    Design_Key_Mode = true;
    Tform1 window;
    window.setObjectName(u"FrmDesign"_s);
    Button(window.Panel1, u"Bt_Save"_s);
    Setup_Form(&window);
    // Set after Use_File, whose load would otherwise name the file again. The folder "missing"
    // does not exist, so the write must fail.
    Shortcut_File_Name = env.Path(u"missing/keys.txt"_s);
    TModal_Answer answer([](QWidget& w) {
        QTest::keyClick(&w, Qt::Key_F6);
        QTest::mouseClick(w.findChild<QPushButton*>(u"Bt_Ok"_s), Qt::LeftButton);
    });
    TMessage_Capture messages;
    QTest::mouseClick(window.findChild<QPushButton*>(u"Bt_Save"_s), Qt::LeftButton);
    ASSERT_EQ(messages.lines.size(), 1);
    EXPECT_TRUE(messages.lines[0].startsWith(u"cannot write "_s)) << messages.lines[0].toStdString();
    EXPECT_EQ(clicked, QStringList{u"Bt_Save"_s});
    ASSERT_EQ(Shortcut_List.Count(), 1);
    EXPECT_EQ(Shortcut_List.Text(0), u"FrmDesign>F6"_s);
}

// The text holds top, height, left and width, each number between a capital and a small letter.
// Move(20, 10) and resize(800, 600) thus give T10tH600hL20lW800w.
TEST_F(Shortcuts, TheStatusBarSavesTheLocationThatTheSetupRestores)
{
    Use_File({});
    struct TCase {
        const char* what;
        TUi_Answer answer;
        Qt::WindowState state;
        QString want;
    };
    // Maximised is stored with 99999 for height and width, minimised with zeros throughout. Cancel
    // stores "*", and No leaves the earlier text alone.
    const TCase cases[] = {
        {.what = "normal", .answer = TUi_Answer::Yes, .state = Qt::WindowNoState, .want = u"T10tH600hL20lW800w"_s},
        {.what = "maximised", .answer = TUi_Answer::Yes, .state = Qt::WindowMaximized, .want = u"T0tH99999hL0lW99999w"_s},
        {.what = "minimised", .answer = TUi_Answer::Yes, .state = Qt::WindowMinimized, .want = u"T0tH0hL0lW0w"_s},
        {.what = "cancel", .answer = TUi_Answer::Cancel, .state = Qt::WindowNoState, .want = u"*"_s},
        {.what = "no", .answer = TUi_Answer::No, .state = Qt::WindowNoState, .want = u"T1tH2hL3lW4w"_s},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before each case so that No has a known text to keep, and so that the result of
        // the previous case is gone.
        Put_INI(u"GENERAL"_s, u"FRM_LOC_FrmLoc"_s, u"T1tH2hL3lW4w"_s);
        QStringList asked;
        Set_Ui_Port(std::make_unique<TAsking_Port>(asked, c.answer));
        Tform1 window;
        window.setObjectName(u"FrmLoc"_s);
        Setup_Form(&window);
        // Setup_Form has just applied the stored location, so the wanted position and size have to
        // be set after it.
        window.move(20, 10);
        window.resize(800, 600);
        window.setWindowState(c.state);

        QTest::mouseDClick(window.StatusBar1, Qt::LeftButton);

        EXPECT_EQ(asked, QStringList{u"Save New Location?"_s});
        EXPECT_EQ(Get_Ini(u"GENERAL"_s, u"FRM_LOC_FrmLoc"_s), c.want);
    }

    // What Yes wrote, the next window of that name gets.
    Put_INI(u"GENERAL"_s, u"FRM_LOC_FrmLoc"_s, u"T10tH600hL20lW800w"_s);
    Tform1 placed;
    // The name is part of the INI key FRM_LOC_FrmLoc, so it must be set before Setup_Form looks
    // the location up.
    placed.setObjectName(u"FrmLoc"_s);
    Setup_Form(&placed);
    EXPECT_EQ(QRect(placed.pos(), placed.size()), QRect(20, 10, 800, 600));
    Put_INI(u"GENERAL"_s, u"FRM_LOC_FrmLoc"_s, u"T0tH99999hL0lW99999w"_s);
    Tform1 maximised;
    maximised.setObjectName(u"FrmLoc"_s);
    Setup_Form(&maximised);
    // Tests the one flag, since windowState may carry others beside it.
    EXPECT_TRUE(maximised.windowState() & Qt::WindowMaximized);
}

// Goes the whole way with the demo window: design Ctrl+S, write the file, load it, then press the
// key in a second window.
TEST_F(Shortcuts, EndToEndAShortcutDesignedOnTheDemoWindowClicksItsButtonAfterTheReload)
{
    Use_File({});
    Design_Key_Mode = true;
    {
        const std::unique_ptr<QWidget> demo = Make_Shortcut_Demo_Form();
        Activate(*demo);
        QString description;
        TModal_Answer answer([&](QWidget& w) {
            description = w.findChild<QLabel*>(u"Lb_description"_s)->text();
            QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(w.findChild<QLabel*>(u"Lb_shortcut"_s)->text(), u"Ctrl+S"_s);
            QTest::mouseClick(w.findChild<QPushButton*>(u"Bt_Ok"_s), Qt::LeftButton);
        });
        QTest::mouseClick(demo->findChild<QPushButton*>(u"Bt_Save"_s), Qt::LeftButton);
        EXPECT_TRUE(answer.Done());
        EXPECT_EQ(description, u"FrmDemo->Bt_Save"_s);
        EXPECT_EQ(File(), "FrmDemo>Ctrl+S=Bt_Save\n");
        // The click that opened the designer also runs the button's own action once the designer
        // closes.
        EXPECT_EQ(demo->findChild<QLabel*>(u"Lb_Saved"_s)->text(), u"Saved 1 times"_s);
    }

    // Design mode has to end before the key is tried, or the click it causes would open the
    // designer again.
    Design_Key_Mode = false;
    Load_Shortcut_File();
    const std::unique_ptr<QWidget> demo = Make_Shortcut_Demo_Form();
    Activate(*demo);
    auto* save = demo->findChild<QPushButton*>(u"Bt_Save"_s);
    QSignalSpy clicks(save, &QAbstractButton::clicked);
    QTest::keyClick(demo.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(clicks.count(), 1);
    // The second window counts from zero, so one click reads "Saved 1 times" here as well.
    EXPECT_EQ(demo->findChild<QLabel*>(u"Lb_Saved"_s)->text(), u"Saved 1 times"_s);
}

// The designer is shown without being run as a modal dialog, so the labels can be read directly.
// F4 comes from the binding in the file, not from a key press.
TEST_F(Shortcuts, TheTourShowsTheDesignerForTheDemoButton)
{
    Use_File("FrmDemo>F4=Bt_Save\n");
    const std::unique_ptr<QWidget> window = Make_Shortcut_Design_Demo();
    window->show();
    EXPECT_EQ(window->findChild<QLabel*>(u"Lb_description"_s)->text(), u"FrmDemo->Bt_Save"_s);
    EXPECT_EQ(window->findChild<QLabel*>(u"lbl_pic_desc"_s)->text(), u"Pic:save"_s);
    EXPECT_EQ(window->findChild<QLabel*>(u"Lb_Instructions"_s)->text(), u"Please Type A Shortcut"_s);
    EXPECT_EQ(window->findChild<QLabel*>(u"Lb_shortcut"_s)->text(), u"F4"_s);
    EXPECT_EQ(window->findChild<QPushButton*>(u"btn_to_connect"_s)->text(), u"Save"_s);
}

// Shortcuts at their edges: a key ending in "=", hidden buttons, a control bound twice, a file that cannot be written.

class ShortcutEdges : public ::testing::Test {
protected:
    // No holder window is installed by this fixture, so only the bindings, the file name and the
    // busy list need clearing.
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
    // The file puts "=" between key and control, and this key ends in the same character. A reader
    // that stopped at the first "=" would be left with "Ctrl+" and the binding would be lost.
    const QString text = Shortcut_Text(Qt::Key_Equal, Qt::ControlModifier);
    ASSERT_EQ(Apply_Shortcut_Choice({.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_Save"_s,
                                     .New_Text = text, .Has_Shortcut = true, .Confirmed = true}),
              TShortcut_Outcome::Saved);
    Load_Shortcut_File();
    const TZu_SHORTCUT_OBJ* b = Shortcut_Key_Binding(
        {.Window_Name = u"FrmDemo"_s, .Key = Qt::Key_Equal, .Modifiers = Qt::ControlModifier, .Active = true});
    // The null check must come first, as the next line reads through the pointer.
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
    // Hidden differs from disabled: the disabled Bt_Off in the search test is found but not
    // clicked.
    EXPECT_TRUE(Click_Shortcut_Control(u"Bt_Hidden"_s, &window));
    EXPECT_EQ(clicks, 1);  // documents the behaviour
}

// A control bound twice in the file; "No Shortcut" + "Ok" in the designer: the control must
// answer neither key afterwards.
TEST_F(ShortcutEdges, RemovingTheShortcutOfAControlBoundTwice)
{
    Use_File("FrmDemo>Ctrl+S=Bt_Save\nFrmDemo>Ctrl+D=Bt_Save\n");
    const QString current = Find_Shortcut(u"FrmDemo"_s, u"Bt_Save"_s);
    // With two bindings for one control the later line is the one reported, so the designer knows
    // only about Ctrl+D.
    EXPECT_EQ(current, u"Ctrl+D"_s);
    ASSERT_EQ(Apply_Shortcut_Choice({.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_Save"_s,
                                     .Old_Shortcut = current, .New_Text = u"No Shortcut"_s,
                                     .Has_Shortcut = false, .Confirmed = true}),
              TShortcut_Outcome::Saved);
    // Taking out only the old shortcut Ctrl+D would leave the first line, and this lookup would
    // then return Ctrl+S.
    EXPECT_EQ(Find_Shortcut(u"FrmDemo"_s, u"Bt_Save"_s), QString()) << env.Read_File(u"keys.txt"_s).toStdString();
}
// The list is changed before the file is written and is not rolled back when the write throws. The
// caller has to handle the exception; in the designer's case it ends as the message "cannot
// write".
TEST_F(ShortcutEdges, AFileThatCannotBeWrittenRaisesAndTheListKeepsTheChange)
{
    Use_File({});
    Shortcut_File_Name = env.Path(u"gone/keys.txt"_s);
    EXPECT_ANY_THROW(Apply_Shortcut_Choice({.Window_Name = u"FrmDemo"_s, .Control_Name = u"Bt_Save"_s,
                                            .New_Text = u"Ctrl+S"_s, .Has_Shortcut = true, .Confirmed = true}));
    EXPECT_EQ(Find_Shortcut(u"FrmDemo"_s, u"Bt_Save"_s), u"Ctrl+S"_s);
}

}  // namespace
