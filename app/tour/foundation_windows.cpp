/*
 * Registers the foundation's sample windows: the query debugger, the progress window, a menu bar,
 * the right-to-left form and a selection edit. Most are complete when their maker returns. The
 * menu and selection forms must first be on the screen, because a popup or list is placed relative
 * to a control, so they wait for their first paint in an event filter and do the rest from a zero
 * timer.
 */
#include "app/tour/foundation_windows.h"

#include "app/tour/form_setup_demo.h"
#include "app/tour/window_registry.h"
#include "foundation/db/query.h"
#include "foundation/log/ui_port.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/clock.h"
#include "foundation/util/date_time.h"
#include "foundation/util/process_lock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/frm_dbg_qry.h"
#include "foundation/widgets/frm_progress.h"
#include "foundation/widgets/main_menu.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"

#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<QWidget> Make_Dbg_Qry()
{
    auto window = std::make_unique<TFrm_Dbg_Qry>();
    // A child of the window, so the rows stay available for as long as they are shown.
    auto* query = new TDRXQVQuery(window.get());
    query->SQL.SetText(u"select * from ZU_BR_PL"_s);
    query->Open();
    window->DS->Set_DataSet(query);
    return window;
}

std::unique_ptr<QWidget> Make_Progress()
{
    auto window = std::make_unique<Tfrm_Progress>();
    // A stage of 100 steps that began 20 s ago and has 40 done.
    const TDateTime now = Now();
    // TDateTime counts in days, so 20 s is 20 / Secs_Per_Day. The clock is fixed at that earlier
    // moment while the stage is started.
    Set_Clock([begun = now - 20.0 / Secs_Per_Day] { return begun; });
    window->start_global_progress(u"Calc. Price for Tickets"_s);
    Global_Progress_Status = u"Tickets of the day"_s;
    Global_Progress_Id = 1;
    // The first tick sees the new stage id at the earlier time; the second one, below, sees the
    // present time with 40 of 100 steps done. That is 2 steps a second, at which pace the other 60
    // take 30 s. Without the first tick the stage would not be seen at its beginning.
    window->Timer1Timer();
    Set_Clock([now] { return now; });
    Global_Total_Operations = 100;
    Global_Executed_Operations = 40;
    window->Timer1Timer();
    // An empty function ends the fixed time; otherwise the whole program would stay at this
    // moment.
    Set_Clock({});
    return window;
}

// A form whose menu shows on the button bar; its entries only say what they are.
class TDemo_Menu_Form : public TGlobalForm {
public:
    TDemo_Menu_Form()
    {
        setObjectName(u"Demo_Menu_Form"_s);
        setWindowTitle(u"Menu"_s);
        auto* bar = new QMenuBar(this);
        QMenu* file = bar->addMenu(u"File"_s);
        file->addAction(u"Save"_s);
        file->addAction(u"Exit"_s);
        QMenu* orders = bar->addMenu(u"Orders"_s);
        orders->addAction(u"New order"_s);
        orders->addAction(u"Open orders"_s);
        QMenu* recent = orders->addMenu(u"Recent"_s);
        recent->addAction(u"Order 1001"_s);
        recent->addAction(u"Order 1002"_s);
        orders->addSeparator();
        orders->addAction(u"Close the day"_s);
        bar->addMenu(u"Help"_s)->addAction(u"About"_s);
        resize(640, 420);
        // Called last, when the menu bar holds all its entries.
        Build_New_Main_Menu(this, u"New_Main_Menu"_s);
    }

    void Main_Do_Operation(QAction* item) override { Current_Ui_Port().Show_Message(item->text()); }
};

// Presses the bar button of an item once the form has been painted, so that the popup opens
// under a button that is on the screen.
class TPress_After_Paint : public QObject {
public:
    // The form is the parent as well as the watched object, so the filter can't outlive it.
    TPress_After_Paint(QWidget* form, const QString& item) : QObject(form), item_(item) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // Removed at the first paint, so that later repaints do not press the button again.
            watched->removeEventFilter(this);
            // The zero timer lets the running paint finish first. With this object as its context,
            // the call is dropped if the form is gone by then.
            QTimer::singleShot(0, this, [this] {
                // Buttons are matched by their item's text, so the name passed in has to equal the
                // menu's caption exactly.
                for (TMenu_Button* b : parent()->findChildren<TMenu_Button*>())
                    if (b->Item && b->Item->text() == item_) b->click();
                deleteLater();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString item_;
};

std::unique_ptr<QWidget> Make_Menu()
{
    auto form = std::make_unique<TDemo_Menu_Form>();
    new TPress_After_Paint(form.get(), u"Orders"_s);
    return form;
}

// A form with one selection edit over the dispatcher destinations; once painted, the edit holds
// code 2 and its list is open below it.
class TSelect_Demo_Form : public QWidget {
public:
    TSelect_Demo_Form()
    {
        setObjectName(u"Select_Demo_Form"_s);
        setWindowTitle(u"Dispatcher destination"_s);
        resize(460, 420);
        auto* caption = new TLabel(u"Destination"_s, this);
        caption->move(20, 23);
        auto* label = new TLabel(this);
        label->setObjectName(u"Lbl_Destination"_s);
        label->move(200, 23);
        Edit = new TSlctAdo(this, label);
        Edit->setObjectName(u"Ed_Destination"_s);
        Edit->setGeometry(110, 20, 80, 21);
        Edit->Sel_Sql = {u"Select LINEID as CODE,DESCRIPTION from ZUVALUES WHERE TABLEID=3208"_s};
        // Begins with AND, so it relies on Sel_Sql ending in a WHERE clause.
        Edit->Loc_Sql = u"AND LINEID="_s;
        Edit->Sel_Code_FNAME = u"CODE"_s;
        Edit->Sel_Desc_FNAME = u"DESCRIPTION"_s;
        Edit->OnDblClick = [this](QObject* sender) { Edit->Do_Select(sender); };
        Edit->OnExit = [this](QObject* sender) { Edit->Do_Tran(sender); };
        installEventFilter(this);
    }

    TSlctAdo* Edit = nullptr;
    // A member as well as a Qt child of the form. Members are destroyed before the QWidget base
    // deletes its children, so the dialog is freed once, here.
    std::unique_ptr<TFrmSelectFormADO> Dialog;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == this && event->type() == QEvent::Paint && !Dialog) {
            removeEventFilter(this);
            // Run_Guarded wraps the call because it runs from the event loop, with no caller of
            // the maker left to take an exception.
            QTimer::singleShot(0, this, [this] { Run_Guarded([this] { Open_List(); }); });
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void Open_List()
    {
        Edit->setText(u"2"_s);
        // Setting the text from code does not leave the edit, so the handler of OnExit is called
        // directly to look up the description of code 2.
        Edit->Do_Tran(Edit);
        Dialog = Edit->Make_Select_Form(*Edit, Edit->Sel_Sql);
        // Kept above the form, and placed again as a window of it.
        Dialog->setParent(this, Dialog->windowFlags());
        // Needed again after setParent, which gives the dialog a new parent and hides it; only
        // then is it shown.
        Edit->Place_Select_Form(*Dialog, *Edit);
        Dialog->show();
    }
};

std::unique_ptr<QWidget> Make_Select_Demo_Window()
{
    return std::make_unique<TSelect_Demo_Form>();
}

}  // namespace

void Register_Foundation_Windows()
{
    Register_Window(u"dbg_qry"_s, Make_Dbg_Qry);
    Register_Window(u"progress"_s, Make_Progress);
    Register_Window(u"menu"_s, Make_Menu);
    Register_Window(u"form1:rtl"_s, Make_Form_Setup_Demo);
    Register_Window(u"select:3208"_s, Make_Select_Demo_Window);
}
