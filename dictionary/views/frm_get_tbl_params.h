#pragma once

// The table parameter dialog: one input line per placeholder of a table definition's SQL that
// the caller has no value for, and for definitions over ZU_TOTAL_RES the periods of a periodic
// summary, written before the query runs.

#include "dictionary/runtime/param_lines.h"
#include "dictionary/views/param_line_ctrls.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QVariantList>

#include <exception>
#include <memory>
#include <vector>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class TDateTimePicker;
class TLabel;
class TMaskEdit;
class TScrollBox;
class TSlctAdo;
class TStatusBar;
class TZU_DATETIMEPICKER;
class TZU_PIC_BTN;

class TFrm_Get_Tbl_Params : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Get_Tbl_Params(QWidget* parent = nullptr);
    ~TFrm_Get_Tbl_Params() override;

    // Set by the caller before the dialog is shown.
    int TblDEfId = 0;
    int Db_id = 0;
    QString SqlText;
    QVariantList start_vars;
    // After OK: indices 0 to Max_Var_No; after Cancel: empty.
    QVariantList result_vars;
    // An error of the set-up or of OK; the dialog then closed with Cancel and Show_Modal raises it.
    std::exception_ptr Error;

    std::vector<std::unique_ptr<TParam_Line_Obj>> Param_Lines;
    QList<int> VarNumbers;
    int Max_Var_No = -1;
    int No_of_Rcvd_Params = 0;
    bool Get_period_params = false;
    // The set-up ran (it runs on the first show only; cleared, the next show builds anew).
    bool Fields_created = false;
    int form_width_original = 0;

    TSlctAdo* Select_TableId = nullptr;
    TLabel* Lb_Select_TableId = nullptr;
    QGroupBox* Grp_period_def = nullptr;
    TDateTimePicker* Dtp_start = nullptr;
    QLineEdit* Edt_steps = nullptr;
    QLineEdit* Edt_Step_months = nullptr;
    QLineEdit* Edt_Step_weeks = nullptr;
    QLineEdit* Edt_period_months = nullptr;
    QLineEdit* Edt_Period_Weeks = nullptr;
    QGroupBox* Grp_SqlText = nullptr;
    QPlainTextEdit* MM_SqlText = nullptr;
    TScrollBox* Sb_Params = nullptr;
    TLabel* Lb_Design_Label = nullptr;
    TMaskEdit* ed_design = nullptr;
    TSlctAdo* Select_Design = nullptr;
    TZU_DATETIMEPICKER* dtp_pnl = nullptr;
    TZU_PIC_BTN* Btn_Ok = nullptr;
    TZU_PIC_BTN* Btn_CANCEL = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // exec(), then raises Error when one was kept.
    int Show_Modal();

    // The set-up of the first show: the definition, the period and SQL groups, the lines.
    void FormShow();
    // Scans SqlText and builds a line for each placeholder start_vars lacks.
    void GetParams();
    // The next line, below those built.
    void Build_Param_Line(const TParam_Prompt& prompt);
    bool On_Screen(int number) const;
    void Clear_Old_params();
    // result_vars from the received values and the lines.
    void Param_Line_To_Sql_Value();
    void Focuse_first_Line();
    // A line whose value fails its check keeps the dialog open on it; then the periods, the
    // values, OK.
    void Btn_OkClick(QObject* sender);
    void Btn_CANCELClick(QObject* sender);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<TParam_Line_Def> Line_Defs() const;
    std::vector<TParam_Input_Value> Line_Inputs() const;
    void Arrange();
    void Scale_Templates();
    void Show_Clock();
    void Fail(std::exception_ptr error);
    bool show_sql_ = false;  // the debug mode when the dialog was made
    // A selection whose SQL waits for other lines: listed / looked up with the current values.
    void Select_DblClick(QObject* sender);
    void Select_Exit(QObject* sender);
};
