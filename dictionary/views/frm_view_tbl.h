#pragma once

// The table view window: one table definition as a grid with its details panel, the New,
// Update and Delete of its rows, its sub-table buttons, the parameters asked again, ranges,
// printing and the batch run over its rows. What it builds depends on TABLETYPE: "TRAN TABLE"
// (the code table's lines), "DB TABLE", "SQL TABLE" and "BATCH"; any other type builds nothing
// and the window closes at the first tick of its clock.

#include "dictionary/rules/frm_view_tbl_rules.h"
#include "dictionary/runtime/info_values.h"
#include "foundation/log/ui_port.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class QCheckBox;
class QCloseEvent;
class QPushButton;
class QShowEvent;
class QTimer;
class TDBCtrlGrid;
class TDBGrid;
class TDRXQVQuery;
class TDataSource;
class TFrm_Get_Tbl_Params;
class TPageControl;
class TPanel;
class TPn_Tbl;
class TStatusBar;

class TFrm_View_Tbl : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_View_Tbl(QWidget* parent = nullptr);
    ~TFrm_View_Tbl() override;

    // Set by the caller before the window is shown: the table, its database and parameters, the
    // bounds and, with Security_set, the caller's rights. The build keeps in it what it settles:
    // the database of the definition's KINDID, the parameters asked, the effective rights.
    TTable_View_Question Question;
    // A list of at least one element is taken as the parameters: nothing is asked.
    QVariant Received_Var_Array;
    bool Bypass_Range_Selection = false;
    QString FinalConditions;

    // State.
    std::unique_ptr<TDRXQVQuery> QryTblDef;
    // The view the definition's TABLETYPE builds, decided once when the window is opened.
    TView_Tbl_Kind Kind = TView_Tbl_Kind::None;
    std::unique_ptr<TDRXQVQuery> MyQry;
    QPointer<TDataSource> MyDSource;
    QPointer<TDBGrid> DgMyGrID;
    QPointer<TDBCtrlGrid> DgMyCtrlGrid;
    std::unique_ptr<TDRXQVQuery> My_dtl_qry;
    int Tbl_Dtls_no = 0;
    int Tbl_build_no = 0;
    int Refresh_Rate = 0;
    int Refresh_Counter = 0;
    // The embedded table panels of the details, under their index in their container.
    QList<QPair<QString, QPointer<TPn_Tbl>>> Refresh_List;
    bool ValuesMode = false;
    bool SqlMode = false;
    bool NewMode = false;
    std::unique_ptr<TInfo_List> Infolist;
    std::unique_ptr<TInfo_List> InfolistLd;
    QString OldDATA;
    int Old_Line_Id = 0;
    bool Build_Success = false;
    bool Qry_was_built = false;
    // The parameter dialog, owned by the window (made at its first use by Params_Dialog).
    TFrm_Get_Tbl_Params* frm_get_params_view_tbl = nullptr;
    TFrm_Get_Tbl_Params& Params_Dialog();
    QPointer<QWidget> Frm_DATA_l;
    QPointer<QWidget> FRM_SORT_GROUP_ENTRY_OBJ_l;

    // Regions and controls.
    TPanel* Panel1 = nullptr;
    TPanel* Pn1 = nullptr;
    TPanel* Pn2 = nullptr;
    TPanel* Pn3 = nullptr;
    TPageControl* MyPage = nullptr;
    TPanel* Pn_Buttons = nullptr;
    TPanel* Pn_Grid = nullptr;
    TPanel* Pn_Db_Grid = nullptr;
    QPushButton* Bt_Db_Details = nullptr;
    QPushButton* Bt_Db_Sort = nullptr;
    QPushButton* Bt_Db_Data = nullptr;
    QPushButton* Bt_Db_New = nullptr;
    QPushButton* Bt_Db_Delete = nullptr;
    TPanel* Pn_Tran_Grid = nullptr;
    QPushButton* Bt_Tran_Details = nullptr;
    QPushButton* Bt_Tran_New = nullptr;
    QPushButton* Bt_Tran_Delete = nullptr;
    TPanel* Pn_Sql_Grid = nullptr;
    QPushButton* Bt_Sql_Details = nullptr;
    QPushButton* Bt_Sql_Close = nullptr;
    QPushButton* Bt_Batch = nullptr;
    QCheckBox* Cbx_print_status = nullptr;
    QPushButton* btn_view_sub_tbl = nullptr;
    TPanel* pn_right_btns_grid = nullptr;
    QPushButton* Btn_Get_Params = nullptr;
    QWidget* ZUQBF1 = nullptr;    // the reports' range button (null until they are installed)
    QWidget* zuprint1 = nullptr;  // the reports' print button (likewise)
    QPushButton* BtExit = nullptr;
    TPanel* pn_det = nullptr;
    QPushButton* Bt_Det_Confirm = nullptr;
    QPushButton* Bt_Det_Cancel = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The build (run by the show); true when the window is usable.
    bool Build_View_Tbl();
    // Whether the parameters are complete, asking them when they are not; false when the SQL
    // could not be loaded or the dialog was not confirmed.
    bool Check_Tbl_Params(int Db_Id, int Tbl_id, QVariantList& Vars);
    // The parameter dialog over the SQL text; true on OK with Vars its values.
    bool Show_Params_Form(int Db_Id, int Tbl_id, QVariantList& Vars, const QString& Sql_Text);
    // The embedded table panels of a container, filled by the types of their definitions.
    void Build_Pn_Tbl_Grid(QWidget* container);
    // Every button of the panel opens or marks its sub-table.
    void Connect_Btn_Click_events(QWidget* panel);
    void Dimentions_Of_Form();
    void Enable_Rights_Design();
    void Do_Hide_All_Panels();
    void Do_Exit();
    // The refresh clock (Timer1).
    void Timer1Timer();

    // The row actions.
    void Bt_Db_DetailsClick();
    void Bt_Sql_DetailsClick();
    void Bt_Tran_DetailsClick();
    void Bt_Db_NewClick();
    void Bt_Tran_NewClick();
    void Bt_Det_ConfirmClick();
    void Bt_Det_CancelClick();
    void Bt_Db_DeleteClick();
    void Bt_Tran_DeleteClick();
    void Bt_Db_DataClick();
    void Bt_Db_SortClick();
    void Bt_Sql_CloseClick();
    void Bt_BatchClick();
    void Btn_Get_ParamsClick();
    void zuprint1Click();
    void btn_view_sub_tblClick();
    void DBGrid1DblClick();
    void Tbl_Btn_Click(QObject* sender);
    void Bt_ExitClick();
    // Runs a handler of the window's controls or clock so that no exception leaves it; a close
    // asked for meanwhile happens when the outermost handler has finished.
    void Run_Handler(const std::function<void()>& handler);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormShow();
    void FormActivate();
    void Show_Date_Time();
    bool Build_Tran_View(int table_id);
    bool Build_Query_View(bool sql_view, int object_type);
    bool Build_Grid_And_Params(int object_type, const QString& extra_condition, bool bypass);
    void Build_Details_And_Totals();
    void Set_Report_Buttons(TDRXQVQuery* qry, TDRXQVQuery* qry_det);
    // Whether the definition has a detail kind; says so when it has none.
    bool Has_Details();
    void Open_Details(bool sql_view);
    void Refresh_Details_Ctrls(bool disable_inputs);
    // The details panel and the scroll box of each of its pages.
    QList<QWidget*> Detail_Containers() const;
    void Show_Details_Buttons(bool confirm_enabled);
    void Return_To_Grid();
    void Free_Refresh_List();
    bool Object_Has_Grid_Panel() const;
    int Object_Type() const;
    bool exited_ = false;
    int handlers_running_ = 0;
    bool close_pending_ = false;
};

// Makes the window the desktop's table view (desktop_ui_port.h Set_Table_View_Window): a
// question opens one window with its fields, shown modally; true once it was shown.
void Install_Table_View();
