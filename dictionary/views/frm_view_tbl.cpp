/*
 * Shows one table definition in a modal window and lets the user browse, edit, print and refresh
 * its rows. Install_Table_View hands over a Question and runs the window; its first show reads the
 * ZUTBLDEF row, settles the rights and the kind, and fills Pn1 with a grid and Pn3 with its
 * buttons. Details or New swap the grid for Pn2 and MyPage, and Update or Cancel frees those
 * controls and swaps back. Code tables work on the shared Dm_Values->QryValues, the other kinds on
 * the window's own MyQry. Clicks and timer ticks run through Run_Handler, so a close asked for in
 * the middle of one waits until it ends, and Do_Exit then releases the queries once.
 */
#include "dictionary/views/frm_view_tbl.h"

#include "dictionary/engine/ctrl_rules.h"
#include "dictionary/engine/tbl_sql.h"
#include "dictionary/metadata/dm_tables.h"
#include "dictionary/metadata/dm_values.h"
#include "dictionary/rules/frm_view_tbl_rules.h"
#include "dictionary/runtime/batch_tables.h"
#include "dictionary/runtime/kind_readers.h"
#include "dictionary/runtime/report_hooks.h"
#include "dictionary/runtime/table_query.h"
#include "dictionary/runtime/totals.h"
#include "dictionary/runtime/user_rights.h"
#include "dictionary/ui/code_table_grid.h"
#include "dictionary/ui/control_factory.h"
#include "dictionary/ui/db_ctrl_grid.h"
#include "dictionary/ui/info_panel.h"
#include "dictionary/ui/kind_panels.h"
#include "dictionary/ui/my_controls.h"
#include "dictionary/ui/panel_ctrls.h"
#include "dictionary/ui/screen_layout.h"
#include "dictionary/ui/tbl_grids.h"
#include "dictionary/views/frm_get_tbl_params.h"
#include "dictionary/views/view_tbl_actions.h"
#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/db/sql_macros.h"
#include "foundation/db/vars_array.h"
#include "foundation/forms/status_clock.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/params/dm_kind.h"
#include "foundation/progress/progress_globals.h"
#include "foundation/util/conversions.h"
#include "foundation/util/date_time.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/ctrls_enabled.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/desktop_ui_port.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/std_controls.h"

#include <QApplication>
#include <QCheckBox>

#include <QCloseEvent>
#include <QEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Refresh rates count these ticks, not seconds: an embedded panel with a rate of 10 is reopened
// every tenth tick, which is every 60 seconds.
constexpr int Tick_Ms = 6000;
// After a failed build the first tick closes the window, so this short interval lets the show
// event finish first and hardly leaves the empty window on screen.
constexpr int Failed_Tick_Ms = 10;
constexpr int Button_Width = 75;
constexpr int Button_Height = 25;

// The place of the next button of a row: at left, 8 from the top; left moves past it.
QRect Next_Button(int& left, int width = Button_Width)
{
    // With left at 4 and the default width, the button covers x 4 to 78 and left becomes 83, which
    // keeps four free pixels before the next one.
    const QRect rect(left, 8, width, Button_Height);
    left += width + 4;
    return rect;
}

// A click handler of the window (Run_Handler).
std::function<void()> Click(TFrm_View_Tbl* window, void (TFrm_View_Tbl::*handler)())
{
    // The member pointer is bound to its window here because Run_Handler takes a function without
    // arguments. Both pointers are copied into the closure, so nothing refers back to this call
    // once it has returned.
    return [window, handler] { window->Run_Handler([window, handler] { (window->*handler)(); }); };
}

// The window is the context object of the connection, so Qt drops the connection when the window
// goes, even if the button should live longer. The handler is copied into the lambda.
template <typename Fn>
void On_Click(QPushButton* button, TFrm_View_Tbl* window, Fn fn)
{
    QObject::connect(button, &QPushButton::clicked, window, [window, fn] { window->Run_Handler(fn); });
}

// The pages of a page control freed, the control kept.
void Clear_Pages(TPageControl* pages)
{
    while (pages->count() > 0) delete pages->widget(0);
}

// A column the query does not have gives an empty string and so reads the same as a blank one;
// callers need no separate check for it.
QString Fld(const TDRXQVQuery& qry, const QString& name)
{
    const TField* field = qry.FindField(name);
    return field ? Trim_Both(field->AsString()) : QString();
}

// A missing column gives 0, which the callers read as "none": a DETAILS_DEF_TABLE_ID of 0, for
// example, makes Build_Details_And_Totals stop before it creates a details query.
int Int_Fld(const TDRXQVQuery& qry, const QString& name)
{
    const TField* field = qry.FindField(name);
    return field ? field->AsInteger() : 0;
}

}  // namespace

// Makes the fixed frame only, since Question is filled in after construction and nothing about the
// table is known yet. Pn_Db_Grid, Pn_Tran_Grid and Pn_Sql_Grid share one place inside Pn_Grid, and
// pn_det shares the place of Pn_Grid itself. Which of them is on show is settled later by hiding
// and showing, so a new row of buttons must join that scheme or it will cover the others.
TFrm_View_Tbl::TFrm_View_Tbl(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Frm_View_Tbl"_s);
    setWindowTitle(u"View Table"_s);
    resize(800, 560);

    MyQry = std::make_unique<TDRXQVQuery>();
    MyQry->Name = u"MyQry"_s;

    StatusBar1 = New_Base_Status_Bar(this);

    Pn_Buttons = New_Panel(this, u"Pn_Buttons"_s, TAlign::alBottom);
    Pn_Buttons->resize(width(), 40);
    pn_right_btns_grid = New_Panel(Pn_Buttons, u"pn_right_btns_grid"_s, TAlign::alRight);
    // Room for four buttons: 4 * 79 + 8 is 324 pixels, and a row starting at 4 has used 320 of
    // them after its last gap. A fifth button needs a larger factor here.
    pn_right_btns_grid->resize(4 * (Button_Width + 4) + 8, 40);
    int left = 4;
    Btn_Get_Params = New_Button(pn_right_btns_grid, u"Btn_Get_Params"_s, u"Params"_s, Next_Button(left),
                                Click(this, &TFrm_View_Tbl::Btn_Get_ParamsClick));
    ZUQBF1 = Make_Range_Button(pn_right_btns_grid, nullptr, nullptr, u"T"_s, 0);
    if (ZUQBF1) {
        ZUQBF1->setObjectName(u"ZUQBF1"_s);
        ZUQBF1->move(left, 8);
    }
    // Moved on even when no range button was made, so the print button and Exit keep their places
    // in the row.
    left += Button_Width + 4;
    zuprint1 = Make_Print_Button(pn_right_btns_grid, nullptr, nullptr, u"T"_s, 0);
    if (auto* print = qobject_cast<QPushButton*>(zuprint1)) {
        print->setObjectName(u"zuprint1"_s);
        print->move(left, 8);
        // The window decides: the marked sub-tables' reports or the button's own click.
        QObject::disconnect(print, &QPushButton::clicked, nullptr, nullptr);
        // The button's own click was disconnected just above, so zuprint1Click has to call
        // ZU_Print_Click itself when no sub-tables are being marked. Without the disconnect one
        // press would run both.
        On_Click(print, this, [this] { zuprint1Click(); });
    }
    left += Button_Width + 4;
    BtExit = New_Button(pn_right_btns_grid, u"BtExit"_s, u"Exit"_s, Next_Button(left),
                        Click(this, &TFrm_View_Tbl::Bt_ExitClick));

    Pn_Grid = New_Panel(Pn_Buttons, u"Pn_Grid"_s, TAlign::alClient);
    Pn_Db_Grid = New_Panel(Pn_Grid, u"Pn_Db_Grid"_s, TAlign::alClient);
    left = 4;
    Bt_Db_Details = New_Button(Pn_Db_Grid, u"Bt_Db_Details"_s, u"Details"_s, Next_Button(left),
                               Click(this, &TFrm_View_Tbl::Bt_Db_DetailsClick));
    Bt_Db_Sort = New_Button(Pn_Db_Grid, u"Bt_Db_Sort"_s, u"Sort"_s, Next_Button(left),
                            Click(this, &TFrm_View_Tbl::Bt_Db_SortClick));
    Bt_Db_Data = New_Button(Pn_Db_Grid, u"Bt_Db_Data"_s, u"Data"_s, Next_Button(left),
                            Click(this, &TFrm_View_Tbl::Bt_Db_DataClick));
    Bt_Db_New = New_Button(Pn_Db_Grid, u"Bt_Db_New"_s, u"New"_s, Next_Button(left),
                           Click(this, &TFrm_View_Tbl::Bt_Db_NewClick));
    Bt_Db_Delete = New_Button(Pn_Db_Grid, u"Bt_Db_Delete"_s, u"Delete"_s, Next_Button(left),
                              Click(this, &TFrm_View_Tbl::Bt_Db_DeleteClick));
    Pn_Tran_Grid = New_Panel(Pn_Grid, u"Pn_Tran_Grid"_s, TAlign::alClient);
    left = 4;
    Bt_Tran_Details = New_Button(Pn_Tran_Grid, u"Bt_Tran_Details"_s, u"Details"_s, Next_Button(left),
                                 Click(this, &TFrm_View_Tbl::Bt_Tran_DetailsClick));
    Bt_Tran_New = New_Button(Pn_Tran_Grid, u"Bt_Tran_New"_s, u"New"_s, Next_Button(left),
                             Click(this, &TFrm_View_Tbl::Bt_Tran_NewClick));
    Bt_Tran_Delete = New_Button(Pn_Tran_Grid, u"Bt_Tran_Delete"_s, u"Delete"_s, Next_Button(left),
                                Click(this, &TFrm_View_Tbl::Bt_Tran_DeleteClick));
    Pn_Sql_Grid = New_Panel(Pn_Grid, u"Pn_Sql_Grid"_s, TAlign::alClient);
    left = 4;
    Bt_Sql_Details = New_Button(Pn_Sql_Grid, u"Bt_Sql_Details"_s, u"Details"_s, Next_Button(left),
                                Click(this, &TFrm_View_Tbl::Bt_Sql_DetailsClick));
    Bt_Sql_Close = New_Button(Pn_Sql_Grid, u"Bt_Sql_Close"_s, u"Close"_s, Next_Button(left),
                              Click(this, &TFrm_View_Tbl::Bt_Sql_CloseClick));
    Bt_Batch = New_Button(Pn_Sql_Grid, u"Bt_Batch"_s, u"Batch"_s, Next_Button(left),
                          Click(this, &TFrm_View_Tbl::Bt_BatchClick));
    Cbx_print_status = new QCheckBox(u"Print Sub Tables"_s, Pn_Sql_Grid);
    Cbx_print_status->setObjectName(u"Cbx_print_status"_s);
    // The box is at least 140 wide and grows with its text in the current font. The next button is
    // placed from the real width, so it does not overlap a longer caption.
    Cbx_print_status->setGeometry(left, 8, std::max(140, Cbx_print_status->sizeHint().width() + 8), Button_Height);
    left += Cbx_print_status->width() + 4;
    btn_view_sub_tbl = New_Button(Pn_Sql_Grid, u"btn_view_sub_tbl"_s, u"St"_s, Next_Button(left, 30),
                                  Click(this, &TFrm_View_Tbl::btn_view_sub_tblClick));

    pn_det = New_Panel(Pn_Buttons, u"pn_det"_s, TAlign::alClient);
    left = 4;
    Bt_Det_Confirm = New_Button(pn_det, u"Bt_Det_Confirm"_s, u"Update"_s, Next_Button(left),
                                Click(this, &TFrm_View_Tbl::Bt_Det_ConfirmClick));
    Bt_Det_Cancel = New_Button(pn_det, u"Bt_Det_Cancel"_s, u"Cancel"_s, Next_Button(left),
                               Click(this, &TFrm_View_Tbl::Bt_Det_CancelClick));

    Panel1 = New_Panel(this, u"Panel1"_s, TAlign::alClient);
    Pn1 = New_Panel(Panel1, u"Pn1"_s, TAlign::alClient);
    Pn2 = New_Panel(Panel1, u"Pn2"_s, TAlign::alClient);
    Pn3 = New_Panel(Panel1, u"Pn3"_s, TAlign::alNone);
    MyPage = new TPageControl(Panel1);
    MyPage->setObjectName(u"MyPage"_s);
    MyPage->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(Tick_Ms);
    // Ticks count as handlers too. A tick that calls close() is therefore refused at first by
    // closeEvent and closed by Run_Handler once the tick has returned. The timer is started in
    // FormShow, not here.
    connect(Timer1, &QTimer::timeout, this, [this] { Run_Handler([this] { Timer1Timer(); }); });

    Open_Form_Datasets(this);
}

TFrm_View_Tbl::~TFrm_View_Tbl()
{
    // Covers a window destroyed without having been closed. After a normal close exited_ is
    // already set and this call does nothing. It runs in the destructor body, while the members
    // and child widgets still exist.
    Do_Exit();
}

// ---- Lifecycle

void TFrm_View_Tbl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The build must happen once per window. Spontaneous show events come from the window system,
    // for instance when a minimized window is restored, and an active timer or a built query means
    // that FormShow has run. The timer test also covers a failed build, where Qry_was_built stays
    // false.
    if (event->spontaneous() || Timer1->isActive() || Qry_was_built || exited_) return;
    Run_Guarded([this] { FormShow(); });
}

void TFrm_View_Tbl::FormShow()
{
    // The result is needed before the timer starts, because it decides what the first tick does:
    // after a failure Timer1Timer closes the window, otherwise it refreshes and moves the clock.
    Qry_was_built = Build_View_Tbl();
    btn_view_sub_tbl->setVisible(Current_User == 0);
    if (!Qry_was_built) Timer1->setInterval(Failed_Tick_Ms);
    Timer1->start();
    // Shown is not always activated (no window manager): the clock is there from the start.
    Show_Date_Time();
}

bool TFrm_View_Tbl::event(QEvent* event)
{
    // The activation is handled in passing: the event still goes on to QDialog, whose answer is
    // returned, so the dialog's own treatment of it is kept.
    if (event->type() == QEvent::WindowActivate) Run_Guarded([this] { FormActivate(); });
    return QDialog::event(event);
}

void TFrm_View_Tbl::FormActivate()
{
    Show_Date_Time();
    Active_Form_Name = objectName();
}

void TFrm_View_Tbl::Show_Date_Time()
{
    // One reading of the clock feeds both panels, so a date from before midnight cannot stand
    // beside a time from after it.
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    StatusBar1->Set_Panel_Text(1, texts.Date);
    StatusBar1->Set_Panel_Text(2, texts.Time);
}

void TFrm_View_Tbl::closeEvent(QCloseEvent* event)
{
    // Closed from inside a handler (a question or dialog it waits for): the handler still holds
    // the window's queries, so the window closes once it has finished.
    if (handlers_running_ > 0) {
        close_pending_ = true;
        event->ignore();
        return;
    }
    // The timer stops before the queries are released, because a tick reads MyQry and Do_Exit sets
    // it to null.
    Timer1->stop();
    Run_Guarded([this] { Do_Exit(); });
    QDialog::closeEvent(event);
}

TFrm_Get_Tbl_Params& TFrm_View_Tbl::Params_Dialog()
{
    // Made at its first use: most views never ask.
    if (!frm_get_params_view_tbl) {
        // The window is its parent and frees it. Later calls get the same dialog, so both the
        // first question and Btn_Get_ParamsClick work with one instance.
        frm_get_params_view_tbl = new TFrm_Get_Tbl_Params(this);
        frm_get_params_view_tbl->setObjectName(u"frm_get_params_view_tbl"_s);
    }
    return *frm_get_params_view_tbl;
}

void TFrm_View_Tbl::Run_Handler(const std::function<void()>& handler)
{
    // Handlers can nest: while one waits in a dialog a timer tick may run, taking the count from 1
    // to 2 and back to 1. A close asked for meanwhile only sets close_pending_, and the window
    // closes when the outermost handler brings the count to 0. The flag is cleared before close(),
    // which then finds no handler running. The count stays right only as long as Run_Guarded
    // returns normally when the handler throws.
    ++handlers_running_;
    Run_Guarded(handler);
    if (--handlers_running_ == 0 && close_pending_) {
        close_pending_ = false;
        close();
    }
}

void TFrm_View_Tbl::Bt_ExitClick()
{
    close();
}

void TFrm_View_Tbl::Do_Exit()
{
    // Reached from closeEvent and again from the destructor. The flag is set before any work, so a
    // second or nested call returns at once and no query is released twice.
    if (exited_) return;
    exited_ = true;
    Free_Refresh_List();
    if (QryTblDef) {
        QryTblDef->Close();
        QryTblDef.reset();
    }
    if (MyQry) MyQry->Close();
    if (My_dtl_qry) {
        Clear_Tbl_Qry(*My_dtl_qry);
        My_dtl_qry.reset();
    }
    // The code-table query belongs to Dm_Values and outlives this window, so it is cleared and its
    // calculation handler taken off instead of being destroyed. The window's own query is cleared
    // here and freed at the end, after the grids and the data source have let go of it.
    if (ValuesMode) {
        if (Dm_Values) {
            Clear_Tbl_Qry(Dm_Values->QryValues);
            Dm_Values->QryValues.OnCalcFields = nullptr;
        }
    } else if (MyQry) {
        Clear_Tbl_Qry(*MyQry);
    }
    // The grids leave the query before it goes.
    if (DgMyGrID) DgMyGrID->Set_DataSource(nullptr);
    if (DgMyCtrlGrid) DgMyCtrlGrid->Set_DataSource(nullptr);
    delete MyDSource.data();
    MyQry.reset();
}

// ---- Build

bool TFrm_View_Tbl::Build_View_Tbl()
{
    // Puts the frame into its starting state, with all three button rows hidden, so it must come
    // before the builders show the row of their kind.
    Dimentions_Of_Form();
    QryTblDef = std::make_unique<TDRXQVQuery>();
    QryTblDef->SQL.SetText(u"Select * from ZUTBLDEF Where TABLEID="_s + QString::number(Question.Tbl_Def_No));
    QryTblDef->Open();
    // Needs the definition row opened just above, and must precede the builders, which read the
    // add, delete and modify flags it writes back into Question.
    Enable_Rights_Design();

    Kind = View_Tbl_Kind_Of(Fld(*QryTblDef, u"TABLETYPE"_s));
    Bt_Batch->setVisible(Kind == TView_Tbl_Kind::Batch);
    setWindowTitle(Fld(*QryTblDef, u"TABLEDESCRIPTION"_s));
    Refresh_Rate = Int_Fld(*QryTblDef, u"TBL_REFRESH_RATE"_s);
    Tbl_Dtls_no = Int_Fld(*QryTblDef, u"DETAILS_DEF_TABLE_ID"_s);
    // The definition's KINDID and the caller's database number are settled together into a build
    // number and a database number. The second goes back into Question because Build_Query_View
    // sets it on MyQry; a build number above 0 later makes Build_Details_And_Totals store totals.
    const TView_Tbl_Kind_Id kind_id = Apply_View_Kind_Id(Int_Fld(*QryTblDef, u"KINDID"_s), Question.db_Id);
    Tbl_build_no = kind_id.Tbl_build_no;
    Question.db_Id = kind_id.db_Id;

    Refresh_Counter = 0;
    Free_Refresh_List();
    ValuesMode = false;
    // The button panel is the grid builders' to place; it outlives the clearing of the grid panel.
    Pn3->setParent(Panel1);
    Free_Child_Ctrls(Pn1);
    Free_Child_Ctrls(Pn2);
    Free_Child_Ctrls(Pn3);

    Build_Success = false;
    try {
        switch (Kind) {
        case TView_Tbl_Kind::Tran: Build_Success = Build_Tran_View(Int_Fld(*QryTblDef, u"TABLEID"_s)); break;
        case TView_Tbl_Kind::Db: Build_Success = Build_Query_View(false, Object_Type()); break;
        case TView_Tbl_Kind::Sql:
        case TView_Tbl_Kind::Batch: Build_Success = Build_Query_View(true, Object_Type()); break;
        // An unknown table type leaves Build_Success false, so the window closes at the first tick
        // just as after a refused right or refused parameters.
        case TView_Tbl_Kind::None: break;
        }
    } catch (const std::exception& e) {
        // Short parameters among others: the statement's expansion raises; the window closes.
        Show_Or_Log_Msg(u"Table #"_s + QString::number(Question.Tbl_Def_No) + u": "_s + Exception_Text(e));
        Do_Hide_All_Panels();
        Build_Success = false;
    }
    return Build_Success;
}

int TFrm_View_Tbl::Object_Type() const
{
    // Gives 0 while no definition is loaded, so callers may ask before Build_View_Tbl has run and
    // after Do_Exit.
    return QryTblDef ? Int_Fld(*QryTblDef, u"OBJECTTYPE"_s) : 0;
}

bool TFrm_View_Tbl::Object_Has_Grid_Panel() const
{
    return Obj_Type_Has_Grid_Panel(Object_Type());
}

bool TFrm_View_Tbl::Build_Tran_View(int table_id)
{
    if (!Check_User_Group(Int_Fld(*QryTblDef, u"TBD_RT_VIEW_GRP"_s))) {
        Do_Hide_All_Panels();
        return false;
    }
    Pn2->hide();
    Pn_Tran_Grid->show();
    // From here on the window works on Dm_Values->QryValues instead of MyQry. Cancel, the double
    // click, the sub-table buttons and Do_Exit all choose their query by this flag.
    ValuesMode = true;
    auto* grid = new TDBGrid(Pn1);
    grid->setObjectName(u"DgMyGrID"_s);
    DgMyGrID = grid;
    connect(grid, &TDBGrid::Dbl_Click, this, [this] { Run_Handler([this] { DBGrid1DblClick(); }); });
    Prepare_Code_Table_Grid(grid, Pn1, Pn3, table_id);
    Refresh_Date_Or_Time_Ctrls(Pn3);
    Refresh_Check_Radio_Ctrls(Pn3);
    Set_Panel_Ctrls_Enabled(Pn3, false);
    // Has to follow Prepare_Code_Table_Grid, which is given Pn3 to fill: buttons added to the
    // panel after this call would have no click handler of the window.
    Connect_Btn_Click_events(Pn3);
    Set_Report_Buttons(&Dm_Values->QryValues, nullptr);
    Bt_Tran_New->setEnabled(Question.Do_Enable_Add);
    Bt_Tran_Delete->setEnabled(Question.Do_Enable_Delete);
    return true;
}

bool TFrm_View_Tbl::Build_Query_View(bool sql_view, int object_type)
{
    // Rows of a statement are shown, not edited. Clearing the flag here is what greys Update when
    // Open_Details shows a row, and RequestLive is switched off below for the same views.
    if (sql_view) {
        Question.do_Enable_Modify = false;
        Pn_Sql_Grid->show();
    } else {
        Pn_Db_Grid->show();
        TDRXQVQuery inputs;
        inputs.SQL.SetText(u" select * from ZU_OBJ_INPUT_DEF where OBJECT_TYPE_9001="_s + QString::number(object_type)
                           + u" and MAIN_CODE=0"_s);
        inputs.Open();
        // The Data button appears only when the object type has at least one input definition with
        // MAIN_CODE 0.
        Bt_Db_Data->setVisible(!inputs.IsEmpty());
    }
    Clear_Tbl_Qry(*MyQry);
    // The grid is taken off the old data source before that source is deleted, so a repeated build
    // does not leave it pointing at a freed object.
    if (DgMyGrID) DgMyGrID->Set_DataSource(nullptr);
    delete MyDSource.data();
    MyDSource = new TDataSource(this, MyQry.get());
    // Set before the parameters are asked, because Build_Grid_And_Params reads the database number
    // back from MyQry and passes it to the parameter check.
    MyQry->SetDatabaseNumber(Question.db_Id);
    MyQry->RequestLive = !sql_view;

    const bool ok = sql_view ? Build_Grid_And_Params(object_type, FinalConditions, Bypass_Range_Selection)
                             : Build_Grid_And_Params(object_type, QString(), false);
    if (!ok) {
        Do_Hide_All_Panels();
        return false;
    }
    // Creates My_dtl_qry, so it must run before Set_Report_Buttons takes the pointer. Batch views
    // share the Sql branch but get neither stored totals nor a details query.
    if (Kind == TView_Tbl_Kind::Sql) Build_Details_And_Totals();
    // A view with a panel grid has no DgMyGrID and keeps Pn3 hidden, so there are no sub-table
    // buttons to connect.
    if (DgMyGrID) Connect_Btn_Click_events(Pn3);
    Set_Report_Buttons(MyQry.get(), sql_view ? My_dtl_qry.get() : nullptr);
    if (!sql_view) {
        Bt_Db_New->setEnabled(Question.Do_Enable_Add);
        Bt_Db_Delete->setEnabled(Question.Do_Enable_Delete);
    }
    return true;
}

bool TFrm_View_Tbl::Build_Grid_And_Params(int object_type, const QString& extra_condition, bool bypass)
{
    // The object type picks the grid class, and just one of DgMyCtrlGrid and DgMyGrID is set here.
    // Code that uses either pointer must test it or ask Object_Has_Grid_Panel first.
    const bool panel_grid = Obj_Type_Has_Grid_Panel(object_type);
    if (panel_grid) {
        Pn2->hide();
        Pn3->hide();
        auto* grid = new TDBCtrlGrid(Pn1);
        grid->setObjectName(u"DgMyCtrlGrid"_s);
        DgMyCtrlGrid = grid;
    } else {
        Pn2->hide();
        auto* grid = new TDBGrid(Pn1);
        grid->setObjectName(u"DgMyGrID"_s);
        DgMyGrID = grid;
        connect(grid, &TDBGrid::Dbl_Click, this, [this] { Run_Handler([this] { DBGrid1DblClick(); }); });
    }
    // Values handed over by the caller come first, and the parameter check runs only when they
    // were not taken. If the check fails or the user gives no values, the build stops before any
    // SQL is run for the grid.
    if (!Take_Received_Vars(Received_Var_Array, Question.Var_Arr)
        && !Check_Tbl_Params(MyQry->GetDatabaseNumber(), Question.Tbl_Def_No, Question.Var_Arr))
        return false;
    if (panel_grid)
        return Build_Ctrl_Grid_Sql(DgMyCtrlGrid, Pn1, *MyQry, Question.Qbf_Before, QString(), extra_condition,
                                   Question.Var_Arr, Question.Tbl_Def_No, false, *MyDSource);
    return Build_GrID_Sql_API(DgMyGrID, Pn1, Pn3, bypass, Question.Qbf_Before, QString(), extra_condition,
                              Question.Var_Arr, Question.Tbl_Def_No, false, *MyDSource, *MyQry);
}

void TFrm_View_Tbl::Build_Details_And_Totals()
{
    if (Tbl_build_no > 0) {
        // The main query was set up before this call, so it is closed and opened again to read the
        // rows as they stand afterwards.
        Save_Total_Res(Tbl_build_no, Question.Var_Arr);
        MyQry->Close();
        MyQry->Open();
    }
    // Without a details table My_dtl_qry stays null, and Set_Report_Buttons passes that null on.
    // When a number is given but its definition is not found, the query exists but is left
    // unopened.
    if (Tbl_Dtls_no <= 0) return;
    My_dtl_qry = std::make_unique<TDRXQVQuery>();
    My_dtl_qry->Name = u"My_dtl_qry"_s;
    TDRXQVQuery def;
    def.SQL.SetText(u"Select * from ZUTBLDEF Where TABLEID="_s + QString::number(Tbl_Dtls_no));
    def.Open();
    if (def.IsEmpty()) return;
    // The details may live in another database than the main rows, so the number comes from their
    // own definition. The variables and FinalConditions are those of the main view, which keeps
    // both queries on the same selection.
    My_dtl_qry->SetDatabaseNumber(def.FieldByName(u"KINDID"_s).AsInteger());
    if (BuildSqlTable(*My_dtl_qry, Tbl_Dtls_no, false, Question.Var_Arr, FinalConditions)) My_dtl_qry->Open();
}

void TFrm_View_Tbl::Set_Report_Buttons(TDRXQVQuery* qry, TDRXQVQuery* qry_det)
{
    if (zuprint1) {
        // The buttons get plain pointers and own nothing. The queries must stay alive while a
        // button can still be pressed, and a query that is replaced has to be set here again.
        zuprint1->setProperty("ZU_REP_QRY", QVariant::fromValue(qry));
        zuprint1->setProperty("ZU_REP_QRY_DET", QVariant::fromValue(qry_det));
        zuprint1->setProperty("ZU_REP_TYPE", u"T"_s);
        zuprint1->setProperty("ZU_REP_OBJ_NO", Question.Tbl_Def_No);
    }
    if (ZUQBF1) {
        ZUQBF1->setProperty("ZU_QBF_QRY", QVariant::fromValue(qry));
        ZUQBF1->setProperty("ZU_QBF_QRY_DET", QVariant::fromValue(qry_det));
        ZUQBF1->setProperty("ZU_QBF_TYPE", u"T"_s);
        ZUQBF1->setProperty("ZU_QBF_OBJ_NO", Question.Tbl_Def_No);
    }
}

bool TFrm_View_Tbl::Check_Tbl_Params(int Db_Id, int Tbl_id, QVariantList& Vars)
{
    // The statement is loaded into MyQry just to obtain its text for the check and the form. The
    // parameter count is passed as a function, so it is taken only if the rule needs it. False
    // means either that no statement could be loaded or that the form was not completed.
    if (!Set_Tbl_Sql_To_Qry(Tbl_id, *MyQry)) return false;
    const QString sql = MyQry->SQL.Text();
    if (!Tbl_Params_Must_Ask(sql, [Tbl_id] { return No_Of_Tbl_Params(Tbl_id); }, Vars)) return true;
    return Show_Params_Form(Db_Id, Tbl_id, Vars, sql);
}

bool TFrm_View_Tbl::Show_Params_Form(int Db_Id, int Tbl_id, QVariantList& Vars, const QString& Sql_Text)
{
    // The leading :: is needed: inside the class the plain name finds this method with its four
    // parameters and hides the free function.
    return ::Show_Params_Form(Params_Dialog(), Db_Id, Tbl_id, Sql_Text, Vars);
}

void TFrm_View_Tbl::Build_Pn_Tbl_Grid(QWidget* container)
{
    if (!container) return;
    QWidget* host = container;
    if (auto* box = qobject_cast<TScrollBox*>(container)) host = box->Content();
    const QList<TPn_Tbl*> panels = host->findChildren<TPn_Tbl*>(Qt::FindDirectChildrenOnly);
    const QList<QWidget*> children = host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (TPn_Tbl* pn : panels) {
        // A panel without Information names no table, so it gets no grid.
        if (!pn->Information) continue;
        const int table_id = pn->Information->Tableid;
        auto* first = new TPanel(pn);
        auto* second = new TPanel(pn);
        // The main grid's double click is not theirs: it would rebuild the details.
        auto* grid = new TDBGrid(pn);
        if (Get_Tbl_Type(table_id).trimmed().toUpper() == u"TRAN TABLE"_s) {
            // A code table has no query of its own here and is not put in Refresh_List; a rate of
            // 0 states the same for anything that reads the panel's rate.
            pn->Information->Refresh_Rate = 0;
            Prepare_Code_Table_Grid(grid, first, second, table_id);
        } else {
            auto* source = new TDataSource(pn);
            auto* qry = new TDRXQVQuery(pn);
            source->Set_DataSet(qry);
            pn->Pnl_Qry = qry;
            QVariantList vars;
            // The embedded grid's variables are taken from MyQry as it stands now, so this must
            // run with the wanted row current. Moving to another row later does not change them.
            Build_Vars_Array(pn->Information->Vars, Question.Tbl_Def_No, *MyQry, vars);
            Build_GrID_Sql_API(grid, first, second, false, false, QString(), QString(), vars, table_id, false, *source,
                               *qry);
            // The key is the panel's place among the direct children of its host, counted with
            // widgets of every type. The QPointer turns null when the panel is deleted elsewhere,
            // which the timer and Free_Refresh_List both rely on.
            Refresh_List.append({QString::number(children.indexOf(pn)), QPointer<TPn_Tbl>(pn)});
        }
        Connect_Btn_Click_events(second);
    }
}

void TFrm_View_Tbl::Connect_Btn_Click_events(QWidget* panel)
{
    if (!panel) return;
    QWidget* host = panel;
    if (auto* box = qobject_cast<TScrollBox*>(panel)) host = box->Content();
    for (QPushButton* button : host->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        // Earlier connections to this window are removed first, so calling this twice on one panel
        // does not open a sub-table twice for one click. Connections to other receivers stay.
        QObject::disconnect(button, &QPushButton::clicked, this, nullptr);
        connect(button, &QPushButton::clicked, this,
                [this, button] { Run_Handler([this, button] { Tbl_Btn_Click(button); }); });
    }
}

void TFrm_View_Tbl::Free_Refresh_List()
{
    // Deletes the panels themselves, with the grids, sources and queries they own, the last added
    // first. After an Update, Return_To_Grid has already cleared Pn2, so entries may be null here,
    // and deleting null does nothing.
    for (auto it = Refresh_List.crbegin(); it != Refresh_List.crend(); ++it) delete it->second.data();
    Refresh_List.clear();
}

// ---- Position, rights, panels

void TFrm_View_Tbl::Dimentions_Of_Form()
{
    Pn_Buttons->resize(Pn_Buttons->width(), 40);
    Pn_Grid->show();
    Pn_Db_Grid->hide();
    Pn_Tran_Grid->hide();
    Pn_Sql_Grid->hide();
    pn_det->hide();
    using TKind = TView_Tbl_Placement::TKind;
    // A position given in Question wins. The "*" stands in for the saved place, so Keep means that
    // the caller asked for nothing special and the stored position is tried next.
    const TView_Tbl_Placement special = View_Tbl_Placement(Question.Special_Top, Question.Special_Left,
                                                           Question.Special_Width, Question.Special_Height, u"*"_s);
    QString saved = u"*"_s;
    if (special.Kind == TKind::Keep) {
        try {
            Load_Form_Location(this, u"M"_s);
        } catch (const std::exception& e) {
            // A stored position that cannot be used is logged and the build goes on; it is no
            // reason to refuse the table.
            Write_Log(objectName() + u": saved place not used: "_s + Exception_Text(e));
        }
        saved = Get_Ini(u"GENERAL"_s, u"FRM_LOC_"_s + objectName());
    }
    const TView_Tbl_Placement placement = special.Kind == TKind::Keep
                                              ? View_Tbl_Placement(0, 0, 0, 0, saved)
                                              : special;
    // Removes only the three size states and keeps the other bits. For Normal this state is set
    // before the size and place, so they apply to an ordinary window and not to a maximized one.
    const Qt::WindowStates plain = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    switch (placement.Kind) {
    case TKind::Keep: break;
    case TKind::Maximized: setWindowState(plain | Qt::WindowMaximized); break;
    case TKind::Normal:
        setWindowState(plain);
        resize(placement.Bounds.size());
        move(placement.Bounds.topLeft());
        break;
    }
}

void TFrm_View_Tbl::Enable_Rights_Design()
{
    // Combines the caller's flags with the groups named in the definition. The result overwrites
    // the flags in Question, so later code reads the settled rights there and need not check
    // groups again. The :: picks the free function over this method.
    const TView_Tbl_Rights rights = ::Enable_Rights_Design(
        Question.Security_set,
        {.do_Enable_Modify = Question.do_Enable_Modify,
         .Do_Enable_Add = Question.Do_Enable_Add,
         .Do_Enable_Delete = Question.Do_Enable_Delete},
        {.Modify = Int_Fld(*QryTblDef, u"TBD_RT_MODIFY_GRP"_s),
         .Add = Int_Fld(*QryTblDef, u"TBD_RT_ADD_GRP"_s),
         .Delete = Int_Fld(*QryTblDef, u"TBD_RT_DELETE_GRP"_s)},
        [](int group) { return Check_User_Group(group); });
    Question.do_Enable_Modify = rights.do_Enable_Modify;
    Question.Do_Enable_Add = rights.Do_Enable_Add;
    Question.Do_Enable_Delete = rights.Do_Enable_Delete;
}

void TFrm_View_Tbl::Do_Hide_All_Panels()
{
    Pn1->hide();
    Pn2->hide();
    Pn3->hide();
    MyPage->hide();
    Set_Panel_Enabled(Pn_Db_Grid, false);
    Set_Panel_Enabled(Pn_Sql_Grid, false);
    if (ZUQBF1) ZUQBF1->setEnabled(false);
    if (zuprint1) zuprint1->setEnabled(false);
    Btn_Get_Params->setEnabled(false);
    // Exit stays usable, so the user can leave at once without waiting for the tick that closes a
    // failed view.
    BtExit->setEnabled(true);
}

// ---- Refresh clock

void TFrm_View_Tbl::Timer1Timer()
{
    if (!Qry_was_built) {
        close();
        return;
    }
    // isHidden tells whether Pn1 itself was hidden, as it is while details are open, and does not
    // depend on the state of the window around it.
    const TView_Tbl_Tick tick = Refresh_Tick(Kind, !Pn1->isHidden(), Refresh_Rate, Refresh_Counter);
    if (tick.Hide_Buttons) Pn_Buttons->hide();
    if (tick.Reopen) {
        MyQry->Close();
        MyQry->Open();
    }
    if (Kind == TView_Tbl_Kind::Sql && !Pn2->isHidden()) {
        for (const auto& [index, pn] : Refresh_List) {
            // A null entry is a panel already freed with its details, and a rate of 0 or less
            // means that the panel is never reopened by the clock.
            if (!pn || !pn->Information || pn->Information->Refresh_Rate <= 0) continue;
            TPn_Information& info = *pn->Information;
            // With a rate of 3 the counter goes to 1 and 2 and is skipped; at 3 it returns to 0
            // and the query is reopened, so every 18 seconds.
            if (++info.Refresh_Counter < info.Refresh_Rate) continue;
            info.Refresh_Counter = 0;
            if (pn->Pnl_Qry) {
                pn->Pnl_Qry->Close();
                pn->Pnl_Qry->Open();
            }
        }
    }
    Show_Date_Time();
}

// ---- Details, new rows, Update and Cancel

void TFrm_View_Tbl::Show_Details_Buttons(bool confirm_enabled)
{
    // pn_det and Pn_Grid fill the same space, so one is shown as the other is hidden.
    // Return_To_Grid and Bt_Det_CancelClick do the reverse.
    pn_det->show();
    Pn_Grid->hide();
    Bt_Det_Confirm->setEnabled(confirm_enabled);
}

QList<QWidget*> TFrm_View_Tbl::Detail_Containers() const
{
    // Pn2 comes first, then the scroll box of each page in tab order; a page without one is
    // skipped. The list is made anew at each call because Build_Detail_Panel and Clear_Pages
    // change the pages.
    QList<QWidget*> containers{Pn2};
    for (int i = 0; i < MyPage->count(); ++i)
        if (auto* box = MyPage->widget(i)->findChild<TScrollBox*>()) containers << box;
    return containers;
}

void TFrm_View_Tbl::Refresh_Details_Ctrls(bool disable_inputs)
{
    for (QWidget* container : Detail_Containers()) {
        Refresh_Date_Or_Time_Ctrls(container);
        Refresh_Check_Radio_Ctrls(container);
        Refresh_Color_Panels(container);
        if (disable_inputs) Set_Panel_Ctrls_Enabled(container, false);
        // The embedded grids come last: they do not exist yet when the inputs are disabled, so a
        // read-only details view does not switch off their buttons as well.
        Build_Pn_Tbl_Grid(container);
    }
}

bool TFrm_View_Tbl::Has_Details()
{
    if (Tbl_Detail_Kind(Question.Tbl_Def_No) != 0) return true;
    // The grid and its buttons stay as they are.
    const QString description = QryTblDef ? QryTblDef->FieldByName(u"TABLEDESCRIPTION"_s).AsString().trimmed() : QString();
    Show_Or_Log_Msg(u"Table #"_s + QString::number(Question.Tbl_Def_No) +
                    (description.isEmpty() ? QString() : u" ("_s + description + u')') + u" has no details to show"_s);
    return false;
}

void TFrm_View_Tbl::Open_Details(bool sql_view)
{
    NewMode = false;
    // Does nothing for a view of another kind, which keeps the query and the button row of one
    // kind from being used with the panel of another.
    if (Kind != (sql_view ? TView_Tbl_Kind::Sql : TView_Tbl_Kind::Db)) return;
    if (!Has_Details()) return;
    SqlMode = sql_view;
    Pn1->hide();
    Pn3->hide();
    Pn2->show();
    pn_right_btns_grid->hide();
    Build_Detail_Panel(MyQry.get(), MyDSource, Pn2, Question.Tbl_Def_No, MyPage);
    if (Pn2->isHidden()) return;
    Refresh_Details_Ctrls(sql_view);
    Show_Details_Buttons(Question.do_Enable_Modify);
    if (!sql_view) Focus_First_Edit(Pn2);
}

void TFrm_View_Tbl::Bt_Db_DetailsClick()
{
    Open_Details(false);
}

void TFrm_View_Tbl::Bt_Sql_DetailsClick()
{
    Open_Details(true);
}

void TFrm_View_Tbl::Bt_Tran_DetailsClick()
{
    NewMode = false;
    if (!ValuesMode || !Dm_Values) return;
    TDRXQVQuery& lines = Dm_Values->QryValues;
    if (lines.IsEmpty()) return;
    // The row is remembered as it was. Bt_Det_ConfirmClick packs the new values over this data and
    // updates by this line number, even when the user has typed a different number.
    OldDATA = lines.FieldByName(u"DATA"_s).AsString();
    Old_Line_Id = lines.FieldByName(u"LINEID"_s).AsInteger();
    Pn1->hide();
    Pn3->hide();
    Pn2->show();
    pn_right_btns_grid->hide();
    Show_Details_Buttons(Question.do_Enable_Modify);
    Show_Code_Line_Panel(Pn2, Question.Tbl_Def_No, Old_Line_Id,
                         Trim_Both(lines.FieldByName(u"DESCRIPTION"_s).AsString()), OldDATA, InfolistLd, Infolist);
    Refresh_Date_Or_Time_Ctrls(Pn2);
    Refresh_Check_Radio_Ctrls(Pn2);
    Refresh_Color_Panels(Pn2);
    Build_Pn_Tbl_Grid(Pn2);
}

void TFrm_View_Tbl::Bt_Tran_NewClick()
{
    NewMode = true;
    pn_right_btns_grid->hide();
    if (Kind != TView_Tbl_Kind::Tran) return;
    // A new line starts from empty data, so nothing of a line viewed before is packed into it.
    OldDATA.clear();
    Free_Child_Ctrls(Pn2);
    Pn1->hide();
    Pn3->hide();
    Pn2->show();
    // Update can be enabled without asking for the modify right, since Build_Tran_View already
    // disables New for a user who may not add.
    Show_Details_Buttons(true);
    Show_Code_Line_Panel(Pn2, Question.Tbl_Def_No, 0, QString(), QString(), InfolistLd, Infolist);
}

void TFrm_View_Tbl::Bt_Db_NewClick()
{
    if (!Has_Details()) return;
    pn_right_btns_grid->hide();
    // A row still in the details is dropped, not posted by the Insert below.
    MyQry->Cancel();
    NewMode = true;
    MyPage->setParent(Panel1);
    Pn3->hide();
    Pn1->hide();
    Free_Child_Ctrls(Pn2);
    Pn2->show();
    try {
        Build_Detail_Panel(MyQry.get(), MyDSource, Pn2, Question.Tbl_Def_No, MyPage);
        // The controls are built first, then the row is opened and given its presets, and then the
        // controls get their defaults. Refresh_Details_Ctrls comes last, so dates, checks and
        // embedded grids start from those values.
        MyQry->Insert();
        MyQry->Edit();
        Preset_New_Record(Question.Tbl_Def_No, *MyQry);
        // The pages' controls have their defaults too (the credit limit of the demo's Balances).
        for (QWidget* container : Detail_Containers()) Set_Default_Values(container, Question.Var_Arr);
        Refresh_Details_Ctrls(false);
    } catch (const std::exception& e) {
        // No half-made row stays behind for the next Insert to post.
        Bt_Det_CancelClick();
        Show_Or_Log_Msg(u"Table #"_s + QString::number(Question.Tbl_Def_No) + u": new row cancelled: "_s
                        + Exception_Text(e));
        return;
    }
    Show_Details_Buttons(true);
    Focus_First_Edit(Pn2);
}

void TFrm_View_Tbl::Bt_Det_ConfirmClick()
{
    // A typed value that does not read keeps the details open on its edit.
    if (!Commit_Data_Edits(Detail_Containers())) return;
    pn_right_btns_grid->show();
    // Frees the embedded panels on every way out below, including the early returns and
    // exceptions.
    const auto free_panels = qScopeGuard([this] { Free_Refresh_List(); });
    if (Kind == TView_Tbl_Kind::Tran) {
        TDRXQVQuery& lines = Dm_Values->QryValues;
        if (!NewMode
            && !Dm_Values->FindValuesRecordBySql(Question.Tbl_Def_No, lines.FieldByName(u"LINEID"_s).AsInteger(),
                                                 QString(), QString())) {
            Show_Or_Log_Msg(u"Record Not Found"_s);
            return;
        }
        if (!Check_Code_Info(InfolistLd.get())) return;
        QString data = OldDATA;
        // Packing works on a copy, so a failure leaves OldDATA as it was and the user can correct
        // the entry and press Update again.
        if (!Infolist || !Pack_Info_Values(data, *Infolist)) return;
        // Entry 0 of the list is the line number and entry 1 the description. A missing entry or
        // one without controls gives an empty text instead of a null access.
        const auto entry_text = [this](int i) {
            const TInfo* info = InfolistLd && i < InfolistLd->Count() ? InfolistLd->Object(i) : nullptr;
            const TInfo_Panel_Ctrls* ctrls = info ? Panel_Ctrls_Of(*info) : nullptr;
            return ctrls ? ctrls->Edit_Text() : QString();
        };
        const QString line_text = entry_text(0);
        const QString description = entry_text(1);
        if (NewMode) Insert_Values_Line(Question.Tbl_Def_No, line_text, description, data);
        else Update_Values_Line(Question.Tbl_Def_No, Old_Line_Id, line_text, description, data);
        Dm_Values->ExecQryValues(Question.Tbl_Def_No);
        bool is_number = false;
        const int line_id = line_text.trimmed().toInt(&is_number);
        // The lines were just read again, so the cursor is put back on the stored one. A typed "
        // 12 " looks for 12; a text that is no number looks for 0.
        Dm_Values->QryValues.Locate(u"LINEID"_s, {is_number ? line_id : 0});
        Return_To_Grid();
    } else if (Kind == TView_Tbl_Kind::Db) {
        // The details of an empty view have no row: typing there must not insert one.
        if (!NewMode && (MyQry->IsEmpty() || MyQry->State() == TDataSet_State::Insert)) {
            Show_Or_Log_Msg(u"Table #"_s + QString::number(Question.Tbl_Def_No) + u": no current row to update"_s);
            return;
        }
        QString key_fields;
        QVariant key_values;
        {
            // The counters and keys are the detail kind's, whatever a page, an embedded panel or
            // a sub-table window loaded into dm_Kind since.
            Tdm_Kind detail_kind;
            detail_kind.ExecQryKind(Get_Detail_Kind(Object_Type()));
            // Code called below reads the global dm_Kind, so it is pointed at the local one for
            // this block. The restoring object is declared after detail_kind and therefore
            // destroyed before it, so the global never points to a dead object, even when an
            // exception leaves the block.
            Tdm_Kind* const shared = std::exchange(dm_Kind, &detail_kind);
            const auto restore = qScopeGuard([shared] { dm_Kind = shared; });
            // The codes New showed, before the counters are drawn.
            QList<QPair<QString, QString>> shown;
            if (NewMode) {
                TDRXQVQuery& kn = detail_kind.QryKnFld;
                for (kn.First(); !kn.Eof(); kn.Next())
                    if (kn.FieldByName(u"FIELDTYPEID"_s).AsInteger() == 23) {
                        const QString name = kn.FieldByName(u"FIELDNAME"_s).AsString().trimmed();
                        // The codes must be copied now, because Set_Counters_And_Key may change
                        // these fields in the row. If New showed 105 and the draw gives 106, the
                        // loop after it tells the user.
                        shown.append({name, MyQry->FieldByName(name).AsString().trimmed()});
                    }
            }
            // Only a new row draws its counters: an existing row keeps its key.
            Set_Counters_And_Key(*MyQry, NewMode, key_fields, key_values);
            // Another user drew the code shown meanwhile: the row takes the next one.
            for (const auto& [name, code] : shown) {
                const QString drawn = MyQry->FieldByName(name).AsString().trimmed();
                if (drawn != code)
                    Show_Or_Log_Msg(u"Table #"_s + QString::number(Question.Tbl_Def_No) + u": "_s + name + u' ' +
                                    code + u" was taken meanwhile; the new row is stored as "_s + drawn);
            }
        }
        MyQry->Edit();
        MyQry->Post();
        Return_To_Grid();
        Refresh_Date_Or_Time_Ctrls(Pn3);
        Refresh_Check_Radio_Ctrls(Pn3);
        Set_Panel_Ctrls_Enabled(Pn3, false);
        // The query is read again after the Post, which loses the position; the Locate below
        // returns to the stored row. With no key fields the cursor stays where Open left it.
        MyQry->Close();
        MyQry->Open();
        if (!key_fields.isEmpty())
            MyQry->Locate(key_fields,
                          key_values.typeId() == QMetaType::QVariantList ? key_values.toList() : QVariantList{key_values});
    } else {
        Return_To_Grid();
    }
    // Reached only when the work is done. The early returns leave NewMode set, so a second press
    // after a correction still inserts and does not update.
    NewMode = false;
}

void TFrm_View_Tbl::Return_To_Grid()
{
    Pn2->hide();
    MyPage->hide();
    Pn1->show();
    // Pn3 goes with a row grid only; a view with a panel grid keeps it hidden, as
    // Build_Grid_And_Params left it.
    if (!Object_Has_Grid_Panel()) Show_Entry_Container(Pn3, DgMyGrID);
    Clear_Pages(MyPage);
    MyPage->setParent(Panel1);
    pn_det->hide();
    Pn_Grid->show();
    // The lists are emptied before Pn2's controls are freed, because Panel_Ctrls_Of reaches those
    // controls through the list entries.
    Free_Info_List(InfolistLd.get());
    Free_Info_List(Infolist.get());
    Free_Child_Ctrls(Pn2);
}

// Also called by Bt_Db_NewClick when a new row fails halfway, so it must cope with details that
// are only partly built. The pending row is cancelled before its controls are freed, and the query
// chosen follows ValuesMode.
void TFrm_View_Tbl::Bt_Det_CancelClick()
{
    pn_det->hide();
    Pn_Grid->show();
    pn_right_btns_grid->show();
    if (ValuesMode) {
        if (Dm_Values) Dm_Values->TblValues.Cancel();
    } else {
        MyQry->Cancel();
    }
    Pn2->hide();
    MyPage->hide();
    Pn1->show();
    if (!Object_Has_Grid_Panel()) Show_Entry_Container(Pn3, DgMyGrID);
    Clear_Pages(MyPage);
    MyPage->setParent(Panel1);
    Free_Info_List(InfolistLd.get());
    Free_Info_List(Infolist.get());
    Free_Refresh_List();
    Free_Child_Ctrls(Pn2);
    NewMode = false;
}

void TFrm_View_Tbl::DBGrid1DblClick()
{
    TDRXQVQuery* rows = nullptr;
    // When a grid sent the signal, its own query is tested. Called any other way, the method falls
    // back to the main query of the view.
    if (auto* grid = qobject_cast<TDBGrid*>(sender())) rows = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    else if (ValuesMode && Dm_Values) rows = &Dm_Values->QryValues;
    else rows = MyQry.get();
    if (!rows || !rows->Active() || rows->IsEmpty()) return;
    // The visible button row tells the kind of view, so a double click does the same as the
    // Details button of that row. An empty or closed query was turned away above.
    if (!Pn_Db_Grid->isHidden()) Bt_Db_DetailsClick();
    else if (!Pn_Sql_Grid->isHidden()) Bt_Sql_DetailsClick();
    else if (!Pn_Tran_Grid->isHidden()) Bt_Tran_DetailsClick();
}

// ---- The other actions

void TFrm_View_Tbl::Bt_Db_DeleteClick()
{
    Delete_Db_Row(*MyQry);
}

void TFrm_View_Tbl::Bt_Tran_DeleteClick()
{
    if (ValuesMode) Delete_Tran_Line(Question.Tbl_Def_No);
}

void TFrm_View_Tbl::Bt_Db_DataClick()
{
    if (Kind != TView_Tbl_Kind::Db) return;
    Frm_DATA_l = Open_Object_Data(Object_Type(), Fld(*QryTblDef, u"OBJECT_BRANCH_FIELD"_s),
                                  Fld(*QryTblDef, u"OBJECT_NUMBER_FIELD"_s), *MyQry, Question.Tbl_Def_No);
}

void TFrm_View_Tbl::Bt_Db_SortClick()
{
    FRM_SORT_GROUP_ENTRY_OBJ_l = Open_Object_Sort(Object_Type(), Fld(*QryTblDef, u"OBJECT_BRANCH_FIELD"_s),
                                                  Fld(*QryTblDef, u"OBJECT_NUMBER_FIELD"_s), *MyQry);
}

void TFrm_View_Tbl::Bt_BatchClick()
{
    Exec_Batch_For_Rows(*MyQry, Question.Tbl_Def_No);
}

void TFrm_View_Tbl::Bt_Sql_CloseClick()
{
    if (Object_Has_Grid_Panel()) {
        if (DgMyCtrlGrid) DgMyCtrlGrid->hide();
    } else if (DgMyGrID) {
        DgMyGrID->hide();
    }
    Pn1->hide();
    Pn3->hide();
    Free_Child_Ctrls(Pn3);
    // Pn3 is moved back to Panel1 before Pn1's children are freed, since the grid builder may have
    // placed it inside Pn1 and it would be deleted with them.
    Pn3->setParent(Panel1);
    Free_Child_Ctrls(Pn1);
    // This runs inside a click handler, so closeEvent puts the close off and Run_Handler carries
    // it out after this method returns.
    close();
}

void TFrm_View_Tbl::Btn_Get_ParamsClick()
{
    if (Kind != TView_Tbl_Kind::Sql && Kind != TView_Tbl_Kind::Db) return;
    TParams_Again again{.Db_id = Question.db_Id,
                        .Tbl_Def_No = Question.Tbl_Def_No,
                        .Var_Arr = Question.Var_Arr,
                        .FinalConditions = Kind == TView_Tbl_Kind::Sql ? FinalConditions : QString(),
                        .Tbl_build_no = Tbl_build_no};
    // The dialog works on the copy in again. Question takes the new values only when the call
    // succeeds, so giving up leaves the old parameters in force.
    if (Ask_Params_Again(*MyQry, again, Params_Dialog())) Question.Var_Arr = again.Var_Arr;
}

void TFrm_View_Tbl::zuprint1Click()
{
    if (!Cbx_print_status->isChecked()) {
        // Called by name through the meta-object, so ZU_Print_Click must stay a slot or an
        // invokable method of the button. The direct connection makes it run before this method
        // returns.
        if (zuprint1) QMetaObject::invokeMethod(zuprint1, "ZU_Print_Click", Qt::DirectConnection);
        return;
    }
    Print_Marked_Sub_Tables(*MyQry, Pn3, Question.Tbl_Def_No);
}

void TFrm_View_Tbl::btn_view_sub_tblClick()
{
    Show_Details_Query(My_dtl_qry.get());
}

void TFrm_View_Tbl::Tbl_Btn_Click(QObject* sender)
{
    auto* button = qobject_cast<QPushButton*>(sender);
    if (!button) return;
    if (Cbx_print_status->isChecked()) {
        // While "Print Sub Tables" is ticked, a click marks or unmarks the button in its caption
        // and opens nothing. zuprint1Click then prints the sub-tables marked in Pn3.
        button->setText(Toggle_Print_Mark(button->text()));
        return;
    }
    int kind = 0;
    int field = 0;
    // The button's object name carries the kind and field of the sub-table. Renaming such a button
    // breaks the link, and a button whose name does not parse is ignored.
    if (!Parse_Sub_Table_Button(button->objectName(), kind, field)) return;
    Open_Sub_Table(kind, field, Question.Tbl_Def_No, ValuesMode && Dm_Values ? Dm_Values->QryValues : *MyQry);
}

// ---- The view factory

void Install_Table_View()
{
    Set_Table_View_Window([](const TTable_View_Question& question) {
        auto window = std::make_unique<TFrm_View_Tbl>(QApplication::activeWindow());
        // The suffix is added before the window is shown, because the saved position is looked up
        // under the object name.
        window->setObjectName(window->objectName() + question.Name_Suffix);
        window->Question = question;
        // Showing the window starts the build, so Question must be complete by now. exec returns
        // after the window has closed, and the unique_ptr then frees it without waiting for its
        // parent.
        window->exec();
        return true;
    });
}
