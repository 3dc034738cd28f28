#pragma once

// The table parameter dialog: one input line per placeholder of a table definition's SQL that
// the caller has no value for, and for definitions over ZU_TOTAL_RES the periods of a periodic
// summary, written before the query runs.

#include "dictionary/views/param_dialog.h"

#include <QString>
#include <QVariantList>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class TDateTimePicker;
class TLabel;
class TMaskEdit;
class TSlctAdo;
class TZU_DATETIMEPICKER;

class TFrm_Get_Tbl_Params : public TParam_Dialog {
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
    TLabel* Lb_Design_Label = nullptr;
    TMaskEdit* ed_design = nullptr;
    TSlctAdo* Select_Design = nullptr;
    TZU_DATETIMEPICKER* dtp_pnl = nullptr;

    // The set-up of the first show: the definition, the period and SQL groups, the lines.
    void FormShow() override;
    // Scans SqlText and builds a line for each placeholder start_vars lacks.
    void GetParams();
    // The next line, below those built.
    void Build_Param_Line(const TParam_Prompt& prompt);
    // result_vars from the received values and the lines.
    void Param_Line_To_Sql_Value();
    void Focuse_first_Line();
    // A line whose value fails its check keeps the dialog open on it; then the periods, the
    // values, OK.
    void Btn_OkClick(QObject* sender) override;
    void reject() override;

protected:
    void Clear_Values() override { result_vars.clear(); }
    QString Log_Name() const override;
    bool Needs_Set_Up() const override { return !Fields_created; }

private:
    void Arrange();
    void Scale_Templates();
    bool show_sql_ = false;  // the debug mode when the dialog was made
    // A selection whose SQL waits for other lines: listed / looked up with the current values.
    void Select_DblClick(QObject* sender);
    void Select_Exit(QObject* sender);
};
