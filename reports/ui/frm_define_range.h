#pragma once

// The range definition window: the stored ranges of one owner (type and object number), their
// fields with operators, defaults and groups, their sort order; "Run" asks for the values in the
// entry window, rewrites and reopens the owner's query and prints the range's report, and
// "Check Continuity" walks the selected records for gaps in a running number.

#include "reports/ranges/continuity_check.h"
#include "reports/rules/frm_define_range_rules.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTableWidget;
class QTimer;
class TDataSource;
class TDBGrid;
class TDRXQVQuery;
class TFrm_Select_Range;
class TLabel;
class TPanel;
class TRadioGroup;
class TRange_Store;
class TSlctAdo;
class TStatusBar;
class TZU_PIC_BTN;
class TZuPrint_Stg;

class TFrm_Define_Range : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Define_Range(QWidget* parent = nullptr);
    ~TFrm_Define_Range() override;

    // Set by the opener before showing.
    QString QBF_TYPE;
    int QBF_OBJ_NO = 0;
    QPointer<TDRXQVQuery> QBF_QRY;
    QPointer<TDRXQVQuery> QBF_QRY_DET;
    bool QBF_BY_FILTER = false;  // a ticked "By Filter" at a run sets it too
    // Read afterwards: a range was run or "View All" pressed.
    bool Range_was_selected = false;

    bool Manag_Athorization = false;
    bool Enable_Btn = false;
    bool NewMode = false;
    int Qfs_No = 0;
    int btn_add_left = 0;
    int btn_add_sort_left = 0;
    bool Activate_qry = true;

    TDRXQVQuery* Qry_qbf = nullptr;
    TDRXQVQuery* Qry_qff = nullptr;
    TDRXQVQuery* Qry_Groups = nullptr;  // the group names of the range list
    TDataSource* DS_qbf = nullptr;
    TDataSource* DS_qff = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QWidget* Ts_QBF_List = nullptr;
    QWidget* Ts_Range_Fields = nullptr;
    QWidget* Ts_Sort_Fields = nullptr;
    QWidget* Tbs_Pers_Result = nullptr;

    // "QBF List"
    TDBGrid* DG_QBF = nullptr;
    QLineEdit* Ed_Range_Code = nullptr;
    QLineEdit* Ed_Range_DESCRIPTION = nullptr;
    QLineEdit* Ed_Report_Name = nullptr;
    QCheckBox* Cbx_Qbf_By_filter = nullptr;
    TSlctAdo* SELECT_GROUP = nullptr;
    TLabel* Lb_Select_GRoup = nullptr;
    TZU_PIC_BTN* Bt_New_Range = nullptr;
    TZU_PIC_BTN* Bt_Add_Range = nullptr;
    TZU_PIC_BTN* Bt_Delete_Range = nullptr;
    TZU_PIC_BTN* bt_run = nullptr;
    TZU_PIC_BTN* Bt_Check_Pers = nullptr;

    // "Range Fields"
    TPanel* Pnl_Range_Fields_Top = nullptr;
    QGroupBox* Grp_Fields = nullptr;
    QListWidget* Lst_Range_Fields = nullptr;
    TPanel* pnl_qff = nullptr;
    TDBGrid* DG_QFF = nullptr;
    TZU_PIC_BTN* Bt_Add = nullptr;
    TZU_PIC_BTN* Bt_Sub = nullptr;
    QGroupBox* Grp_Field_Range = nullptr;
    TLabel* Lb1_Field_NAME = nullptr;
    TLabel* Lb2_Field_NAME = nullptr;
    QComboBox* Cmbx_Op1 = nullptr;
    QComboBox* Cmbx_Op2 = nullptr;
    QComboBox* Cmbx_Logical_Op = nullptr;
    QLineEdit* Ed_Min = nullptr;
    QLineEdit* Ed_Max = nullptr;
    QComboBox* Cmbx_MinDate = nullptr;
    QComboBox* Cmbx_MaxDate = nullptr;
    QCheckBox* Cbx_Get_Range = nullptr;
    TRadioGroup* Rdg_Or_And = nullptr;
    TZU_PIC_BTN* Bt_Update_Fld_Rng = nullptr;

    // "Sort Fields"
    TPanel* Pn_Sort_Fields = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QListWidget* Lst_Sort_selected = nullptr;
    QListWidget* Lst_Sort_Unselected = nullptr;
    TZU_PIC_BTN* Bt_Ord_Up = nullptr;
    TZU_PIC_BTN* bt_Ord_dn = nullptr;
    TZU_PIC_BTN* bt_Update_Sort_Ord = nullptr;
    TZU_PIC_BTN* Bt_Add_Sort_Field = nullptr;
    TZU_PIC_BTN* Bt_Sub_Sort_Field = nullptr;
    TZU_PIC_BTN* Bt_Add_All = nullptr;
    TZU_PIC_BTN* Bt_Sub_All = nullptr;

    // "Continuity Check Results"
    QTableWidget* Pers_Res_Grid = nullptr;
    TLabel* lbl_missing = nullptr;
    TZuPrint_Stg* ZuPrint_Stg1 = nullptr;
    TContinuity_Results Pers_Results;

    TZU_PIC_BTN* btn_view_all = nullptr;
    TZU_PIC_BTN* btn_exit = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // The lists behind the three list boxes.
    TDefine_Range_Lists Lists;

    // The caption, the ranges of the owner and the first of them (runs once, on the first show
    // unless called before).
    void FormShow();
    void FormActivate();
    void FormResize();
    // Loads the current range of Qry_qbf: buttons, edits, fields and sort lists.
    void Qry_qbfAfterScroll();
    void QRY_QFFAfterScroll();
    void Bt_New_RangeClick();
    void Bt_Add_RangeClick();
    void Bt_Delete_RangeClick();
    void Bt_AddClick();
    void Bt_SubClick();
    void Bt_Update_Fld_RngClick();
    void Bt_Add_Sort_FieldClick();
    void Bt_Sub_Sort_FieldClick();
    void Bt_Add_AllClick();
    void Bt_Sub_AllClick();
    void Bt_Ord_UpClick();
    void bt_Ord_dnClick();
    void bt_Update_Sort_OrdClick();
    void Bt_RunClick();
    void Bt_Check_PersClick();
    void btn_view_allClick();
    void btn_exitClick();

    int Get_Next_Range_Code();
    void Insert_To_QFF(const TRange_Obj& field);
    void Delete_Fld_From_QFF(int field_no);
    QString Get_OrdStr() const;

    // Closes the range and field queries.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntry_Result {
        bool Has_Fields = false;
        QString Filter_Result;
        QString Desc_Condition;
    };
    // The values of the current range: asked in the entry window when a field may change,
    // taken silently when none may, nothing to ask without fields. None: not confirmed.
    std::optional<TEntry_Result> Ask_Range_Values();
    // The controls of the four pages.
    void Build_Range_List_Page();
    void Build_Range_Fields_Page();
    void Build_Sort_Fields_Page();
    void Build_Results_Page();
    void Apply_Buttons();
    void Fill_List_Widgets(int select_field = -1, int select_sorted = -1, int select_unsorted = -1);
    void Load_Owner_Fields(std::vector<TRange_Obj>& fields);
    void Reopen(TDRXQVQuery& q);
    // The stored ranges of the owner the window was opened for.
    TRange_Store Store() const;
    void Show_Clock();
    void Show_Pers_Results();
    bool shown_ = false;
    bool loading_ = false;
    bool sort_moved_ = false;
};

// Opens the definition window over a query of an owner: the range button's opener and the
// table runtime's range step (dictionary/runtime/report_hooks.h) both come here.
void Install_Range_Windows();
