/*
 * Tests a button bar built from a form's QMenuBar, the popups its buttons open, and a hook that
 * builds the bar when the form is first activated. INI keys decide whether the bar is built on
 * activation and whether it lies on top or stands at the right edge. A click on an entry goes
 * through the popup to the form's Main_Do_Operation, where the demo form records or refuses it.
 * Boxes shown on the way land in a list through a UI port. Popups are windows of their own, some
 * deleted later by the event loop, so the fixture clears them away before the form goes.
 */
#include "foundation/widgets/main_menu.h"

#include "foundation/config/ini_config.h"
#include "foundation/log/ui_port.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/data_controls.h"
#include "tests/support/temp_env.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

// Keeps the boxes shown through the UI port.
class TBox_Port : public TUi_Port {
public:
    explicit TBox_Port(QStringList& shown) : shown_(shown) {}
    using TUi_Port::Confirm;
    // The questions are all answered in the negative at once, so no test can stop and wait for a
    // user.
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList&) override { return false; }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    TUi_Answer Confirm(const QString&, TUi_Buttons, TUi_Icon) override { return TUi_Answer::No; }
    bool Show_Window(const QString&) override { return false; }
    void Show_Message(const QString& text) override { shown_.append(text); }

private:
    // Held by reference, so the list has to outlive the port. The fixture sees to that by removing
    // the port in its destructor body, before its members go.
    QStringList& shown_;
};

// A menu bar on the form: "File" (Open, Recent > One Two, a separator, Export > Csv, Reject)
// and "Help" without entries.
void Add_Menu(QWidget& form)
{
    auto* bar = new QMenuBar(&form);
    Set_Align(bar, TAlign::alTop);
    QMenu* file = bar->addMenu(u"File"_s);
    // The object names let the tests find the actions with findChild; entries without one are
    // reached by their caption.
    file->addAction(u"Open"_s)->setObjectName(u"Open"_s);
    QMenu* recent = file->addMenu(u"Recent"_s);
    recent->addAction(u"One"_s)->setObjectName(u"One"_s);
    recent->addAction(u"Two"_s);
    file->addSeparator();
    file->addMenu(u"Export"_s)->addAction(u"Csv"_s);
    file->addAction(u"Reject"_s)->setObjectName(u"Reject"_s);
    // Added as a bare action and not as a menu, which makes Help the case of a bar button with
    // nothing to open.
    bar->addAction(u"Help"_s);
}

// A form that carries out its entries and refuses "Reject"; it notes its own activations.
class TDemo_Form : public TGlobalForm {
public:
    TDemo_Form()
    {
        setObjectName(u"Demo_Form"_s);
        Add_Menu(*this);
        // Only the bar: the cursor reaches the first window under it, and the popups opening
        // under the bar must not lie over the form.
        setGeometry(200, 100, 560, 40);
    }
    void Main_Do_Operation(QAction* item) override
    {
        // Thrown before the entry is noted, so a refused entry leaves no trace in done.
        if (item->text() == u"Reject"_s) throw EDrxError(u"no such command"_s);
        done.push_back(item->text());
    }
    std::vector<QString> done;
    QStringList* events = nullptr;

protected:
    // Notes the activation before the base class handles it, so "form" stands ahead of whatever
    // follows from it. Nothing is noted until a test sets events.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::WindowActivate && events) events->append(u"form"_s);
        return TGlobalForm::event(e);
    }
};

// A popup that has been released can still exist until its deferred deletion is delivered, so the
// list goes by visibility and not by existence.
QList<TFrm_PopupMenu*> Visible_Popups()
{
    QList<TFrm_PopupMenu*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TFrm_PopupMenu*>(w); p && p->isVisible()) list.append(p);
    return list;
}

QStringList Captions(const QList<TMenu_Button*>& buttons)
{
    QStringList list;
    for (const TMenu_Button* b : buttons) list.append(b->text());
    return list;
}

// The user's click: the cursor moves onto the widget first.
void Click(QWidget* w)
{
    // A failed ASSERT returns from this function but not from the test that called it.
    ASSERT_NE(w, nullptr);
    // The move matters as well as the click, since entering an entry with entries of its own is
    // what opens its sub-popup.
    QTest::mouseMove(w);
    QTest::mouseClick(w, Qt::LeftButton);
}

// Compares the start of the text because entries with a sub-popup carry two spaces and an arrow
// after their caption. The first match wins, and null means there is none.
TMenu_Button* Entry(TFrm_PopupMenu* popup, const QString& caption)
{
    for (TMenu_Button* b : popup->Entry_Buttons())
        if (b->text().startsWith(caption)) return b;
    return nullptr;
}

// Gives an empty list when no bar has been built. Otherwise it takes just the direct children of
// the scrolled content, which are the bar's own buttons.
QList<TMenu_Button*> Bar_Buttons(const QWidget& form)
{
    auto* box = form.findChild<TScrollBox*>(u"New_Main_Menu"_s);
    return box ? box->Content()->findChildren<TMenu_Button*>(Qt::FindDirectChildrenOnly) : QList<TMenu_Button*>{};
}

class MainMenu : public ::testing::Test {
protected:
    MainMenu()
    {
        // The file holds none of the menu keys, so each test starts from their defaults and writes
        // the ones it needs.
        env.Write_Ini("[GENERAL]\nX=1\n");
        QCursor::setPos(0, 0);  // over no window
        Set_Ui_Port(std::make_unique<TBox_Port>(boxes));
    }
    // The body runs while the form and the list of boxes still exist. Popups are closed first,
    // then their pending deletions are delivered by hand because no event loop will run again, and
    // the port goes last, since it writes into boxes.
    ~MainMenu() override
    {
        TMenuPopupHelper::Destroy_All_Open_Menu_Popups_Forms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Set_Ui_Port(nullptr);
    }

    static void Show(QWidget& f)
    {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    }

    // Shows the form with its bar and presses the bar's button of that caption.
    TFrm_PopupMenu* Press(QWidget& f, const QString& caption)
    {
        Show(f);
        // A bar that is already there is kept, so a second Press in one test works on the same
        // buttons and meets the popup left open by the first.
        if (!f.findChild<TScrollBox*>(u"New_Main_Menu"_s)) Build_New_Main_Menu(&f, u"New_Main_Menu"_s);
        for (TMenu_Button* b : Bar_Buttons(f))
            if (b->text() == caption) Click(b);
        const QList<TFrm_PopupMenu*> open = Visible_Popups();
        // Null stands for anything but exactly one open popup. The Help button gives it because
        // nothing opens.
        if (open.size() != 1) return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(open[0]));
        return open[0];
    }

    TTemp_Env env;
    QStringList boxes;
    TDemo_Form form;
};

TEST_F(MainMenu, WithoutTheVerticalKeyTheBarIsWrittenFalseAndLaidOutOnTopFirstButtonRightmost)
{
    Show(form);
    Build_New_Main_Menu(&form, u"New_Main_Menu"_s);

    // The key was missing before the build, so building the bar also writes the default it used
    // into the file.
    EXPECT_EQ(Get_Ini(u"GENERAL"_s, u"MAIN_MENU_VERTICAL"_s), u"FALSE"_s);
    EXPECT_TRUE(env.Read_File(u"QV_WOLK.INI"_s).contains("MAIN_MENU_VERTICAL=FALSE"));
    EXPECT_TRUE(form.findChild<QMenuBar*>()->isHidden());
    auto* box = form.findChild<TScrollBox*>(u"New_Main_Menu"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), QRect(0, 0, 560, 40));

    const QList<TMenu_Button*> buttons = Bar_Buttons(form);
    ASSERT_EQ(Captions(buttons), (QStringList{u"File"_s, u"Help"_s}));
    // Buttons run from the right edge: with a form 560 wide and buttons 170 wide, File starts at
    // 390 and Help at 220.
    EXPECT_EQ(buttons[0]->geometry(), QRect(560 - 170, 0, 170, 40));
    EXPECT_EQ(buttons[1]->geometry(), QRect(560 - 340, 0, 170, 40));
    EXPECT_EQ(buttons[0]->layoutDirection(), Qt::RightToLeft);

    // The right-click menu does what the entries do.
    auto* context = buttons[0]->findChild<QMenu*>();
    ASSERT_NE(context, nullptr);
    QStringList texts;
    for (QAction* a : context->actions()) texts.append(a->text());
    // The separator is left out, and the captions come without the arrow that the popup adds.
    EXPECT_EQ(texts, (QStringList{u"Open"_s, u"Recent"_s, u"Export"_s, u"Reject"_s}));
    // The spy sits on the form's own Open action, so the context menu has to reach that very
    // action, and just once.
    QSignalSpy opened(form.findChild<QAction*>(u"Open"_s), &QAction::triggered);
    context->actions().at(0)->trigger();
    EXPECT_EQ(opened.count(), 1);

    // Building again replaces the bar.
    Build_New_Main_Menu(&form, u"New_Main_Menu"_s);
    EXPECT_EQ(form.findChildren<TScrollBox*>(u"New_Main_Menu"_s).size(), 1);
}

TEST_F(MainMenu, AVerticalBarStandsAtTheRightEdgeWithItsButtonsStacked)
{
    // Has to be written before the build, which reads it to choose the layout.
    Put_INI(u"GENERAL"_s, u"MAIN_MENU_VERTICAL"_s, u"TRUE"_s);
    form.resize(560, 300);
    Show(form);
    Build_New_Main_Menu(&form, u"New_Main_Menu"_s);
    auto* box = form.findChild<TScrollBox*>(u"New_Main_Menu"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), QRect(560 - 180, 0, 180, 300));
    const QList<TMenu_Button*> buttons = Bar_Buttons(form);
    ASSERT_EQ(buttons.size(), 2);
    // The width is taken from the scrolled content, while the places are fixed: 40 high each, at y
    // 0 and 40.
    EXPECT_EQ(buttons[0]->geometry(), QRect(0, 0, box->Content()->width(), 40));
    EXPECT_EQ(buttons[1]->geometry(), QRect(0, 40, box->Content()->width(), 40));
}

TEST_F(MainMenu, AFormWithoutAMenuBarGetsNoBar)
{
    QWidget plain;
    Build_New_Main_Menu(&plain, u"New_Main_Menu"_s);
    EXPECT_EQ(plain.findChild<TScrollBox*>(), nullptr);
    // No form at all must be accepted too; the check is that the call returns.
    Build_New_Main_Menu(nullptr, u"New_Main_Menu"_s);
}

TEST_F(MainMenu, PressingABarButtonOpensItsPopupUnderIt)
{
    TFrm_PopupMenu* popup = Press(form, u"File"_s);
    ASSERT_NE(popup, nullptr);
    const TMenu_Button* file = Bar_Buttons(form).at(0);
    const QPoint p = file->mapToGlobal(QPoint(0, 0));
    // The popup is centred under its button: 85 is half the button's 170 and 100 half the popup's
    // 200, so it starts 15 to the left of the button. Its top is the bar's lower edge at 40, and
    // four entries of 36 make it 144 high. The separator takes no room.
    EXPECT_EQ(popup->geometry(), QRect(p.x() + 85 - 100, p.y() + 40, 200, 4 * 36));
    EXPECT_EQ(popup->ParentForm.data(), &form);
    EXPECT_EQ(Captions(popup->Entry_Buttons()),
              (QStringList{u"Open"_s, u"Recent  \u25C0\uFE0E"_s, u"Export  \u25C0\uFE0E"_s, u"Reject"_s}));
    EXPECT_EQ(popup->Entry_Buttons().at(3)->geometry(), QRect(0, 108, popup->ScrollBox1->Content()->width(), 36));
    EXPECT_EQ(popup->ScrollBox1->Vert_Range(), 144);

    // An item without entries opens nothing; the press still releases the open popup.
    const QPointer<TFrm_PopupMenu> earlier(popup);
    EXPECT_EQ(Press(form, u"Help"_s), nullptr);
    EXPECT_TRUE(Visible_Popups().isEmpty());
    // The old popup is hidden at once but deleted through the event queue, so the deletion has to
    // be delivered before the QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(earlier.isNull());
}

TEST_F(MainMenu, HoveringAnEntryWithEntriesOpensItsSubPopupAndHoveringAnotherReplacesIt)
{
    TFrm_PopupMenu* popup = Press(form, u"File"_s);
    ASSERT_NE(popup, nullptr);
    TMenu_Button* recent = Entry(popup, u"Recent"_s);
    QTest::mouseMove(recent);
    const QPointer<TFrm_PopupMenu> sub = popup->FSubmenu;
    ASSERT_FALSE(sub.isNull());
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->parent(), popup);
    EXPECT_EQ(Captions(sub->Entry_Buttons()), (QStringList{u"One"_s, u"Two"_s}));
    const QPoint p = recent->mapToGlobal(QPoint(0, 0));
    // The sub-popup opens to the left, its right edge against the entry and its top level with it.
    // Two entries of 36 make 72.
    EXPECT_EQ(sub->geometry(), QRect(p.x() - 200, p.y(), 200, 72));

    // A plain entry opens nothing; entering the entry again keeps its popup.
    QTest::mouseMove(Entry(popup, u"Open"_s));
    EXPECT_EQ(popup->FSubmenu.data(), sub.data());
    QTest::mouseMove(recent);
    EXPECT_EQ(popup->FSubmenu.data(), sub.data());

    QTest::mouseMove(Entry(popup, u"Export"_s));
    // The earlier sub-popup is destroyed and not merely hidden, as the QPointer shows.
    EXPECT_TRUE(sub.isNull());
    ASSERT_FALSE(popup->FSubmenu.isNull());
    EXPECT_EQ(Captions(popup->FSubmenu->Entry_Buttons()), (QStringList{u"Csv"_s}));
    EXPECT_EQ(Visible_Popups().size(), 2);
}

TEST_F(MainMenu, ClickingAPlainEntryCarriesItOutAndClosesOnlyThatPopup)
{
    TFrm_PopupMenu* popup = Press(form, u"File"_s);
    ASSERT_NE(popup, nullptr);
    Click(Entry(popup, u"Recent"_s));
    TFrm_PopupMenu* sub = popup->FSubmenu;
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));

    Click(Entry(sub, u"One"_s));
    // Carrying out an entry closes the popup it stands in. The parent popup stays open and can
    // still be used, as the next click shows.
    EXPECT_EQ(form.done, (std::vector<QString>{u"One"_s}));
    EXPECT_FALSE(sub->isVisible());
    EXPECT_TRUE(popup->isVisible());

    Click(Entry(popup, u"Open"_s));
    EXPECT_EQ(form.done, (std::vector<QString>{u"One"_s, u"Open"_s}));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(MainMenu, AnEntryTheFormRejectsShowsTheBoxAndThePopupStays)
{
    TFrm_PopupMenu* popup = Press(form, u"File"_s);
    ASSERT_NE(popup, nullptr);
    Click(Entry(popup, u"Reject"_s));
    // The form's exception is caught and turned into this fixed text with the entry's caption; its
    // own message, "no such command", does not appear.
    EXPECT_EQ(boxes, (QStringList{u"Exeption on BtnClick_Operation: Can not access Main_Do_Operation abstract method "
                                  u"not set. Might also be Menu item ID do not exists \"Reject\"."_s}));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(form.done.empty());
}

TEST_F(MainMenu, AnEntryOnAFormThatIsNoGlobalFormDoesNothingAndThePopupStays)
{
    QWidget plain;
    // The same menu on a plain QWidget, which has no Main_Do_Operation to call. The click does not
    // fall back on triggering the action either, hence the count of 0.
    Add_Menu(plain);
    plain.setGeometry(200, 100, 560, 40);
    QSignalSpy opened(plain.findChild<QAction*>(u"Open"_s), &QAction::triggered);
    TFrm_PopupMenu* popup = Press(plain, u"File"_s);
    ASSERT_NE(popup, nullptr);
    Click(Entry(popup, u"Open"_s));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(opened.count(), 0);
}

// The hook on the demo form, by the INI keys.
class ActivationHook : public MainMenu {
protected:
    // Sends the event straight to the form, so the tests need no window manager and the work is
    // done when the call returns.
    void Activate()
    {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&form, &activate);
    }
    QStringList events;
};

TEST_F(ActivationHook, TheFirstActivationRunsTheFormsOwnWorkThenModernizesAndBuildsTheBarOnce)
{
    // The keys are written before the activation that reads them. The font name gives the grid a
    // visible sign of having been modernized.
    Put_INI(u"GENERAL"_s, u"MODERNIZE"_s, u"TRUE"_s);
    Put_INI(u"GENERAL"_s, u"NEW_MAIN_MENU"_s, u"TRUE"_s);
    Put_INI(u"GENERAL"_s, u"FONT_NAME"_s, u"DejaVu Serif"_s);
    auto* grid = new TDBGrid(&form);
    form.events = &events;
    THandleFormActivate hook;
    // The handler notes whether a bar exists at the moment it runs, which proves that the form's
    // own work comes before the building.
    hook.Attach(&form, [&](QObject* sender) {
        events.append(sender == &form ? u"handler"_s : u"other"_s);
        events.append(form.findChild<TScrollBox*>() ? u"bar already"_s : u"no bar yet"_s);
    });

    Activate();
    EXPECT_EQ(events, (QStringList{u"form"_s, u"handler"_s, u"no bar yet"_s}));
    auto* box = form.findChild<TScrollBox*>(u"New_Main_Menu"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(grid->font().family(), u"DejaVu Serif"_s);
    // The hook lets go of the form after the first activation, which is why the second adds "form"
    // alone and leaves the same bar in place.
    EXPECT_TRUE(hook.ParentForm.isNull());

    // Later activations run the form's own work only.
    Activate();
    EXPECT_EQ(events, (QStringList{u"form"_s, u"handler"_s, u"no bar yet"_s, u"form"_s}));
    EXPECT_EQ(form.findChild<TScrollBox*>(u"New_Main_Menu"_s), box);
}

// No keys are written here, so missing ones count as off. The hook still lets go of the form after
// one activation, and it is attached without a handler.
TEST_F(ActivationHook, WithTheKeysOffTheFormKeepsItsMenuBarAndGrids)
{
    auto* grid = new TDBGrid(&form);
    const QFont before = grid->font();
    THandleFormActivate hook;
    hook.Attach(&form);
    Activate();
    EXPECT_EQ(form.findChild<TScrollBox*>(), nullptr);
    EXPECT_FALSE(form.findChild<QMenuBar*>()->isHidden());
    EXPECT_EQ(grid->font(), before);
    EXPECT_TRUE(hook.ParentForm.isNull());
}

}  // namespace
