#pragma once

// The batch parameter dialog: one input line per "[&n]" of a batch operation's parameter text,
// from the operation's ZU_BATCH_PARAM rows, by the batch rules of the parameter lines.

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
class QPlainTextEdit;
class QTimer;
class TLabel;
class TMaskEdit;
class TScrollBox;
class TSlctAdo;
class TStatusBar;
class TZU_PIC_BTN;

class TFrm_Get_Batch_Params : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Get_Batch_Params(QWidget* parent = nullptr);
    ~TFrm_Get_Batch_Params() override;

    // Set by the caller before the dialog is shown.
    int BatchId = 0;
    QString Batch_Param;
    // After OK: indices 0 to the highest placeholder number; after Cancel: empty.
    QVariantList Result_Vars;
    // An error of the set-up or of OK; the dialog then closed with Cancel and Show_Modal raises it.
    std::exception_ptr Error;

    std::vector<std::unique_ptr<TParam_Line_Obj>> Param_Lines;
    QList<int> VarNumbers;
    int Max_Var_No = -1;

    TSlctAdo* Select_Batch = nullptr;
    TLabel* Lb_Select_Batch = nullptr;
    QGroupBox* Grp_Batch_Param = nullptr;  // shown only when no user is logged in
    QPlainTextEdit* MM_Params = nullptr;
    TScrollBox* Sb_Params = nullptr;
    TLabel* Lb_Design_Label = nullptr;
    TMaskEdit* Ed_Design = nullptr;
    TSlctAdo* Select_Design = nullptr;
    TZU_PIC_BTN* Btn_Ok = nullptr;
    TZU_PIC_BTN* Btn_CANCEL = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // exec(), then raises Error when one was kept.
    int Show_Modal();

    // The operation, its parameter text and the lines (on the first show).
    void FormShow();
    void GetParams();
    // The next line, below those built.
    void Build_Param_Line(const TParam_Prompt& prompt);
    bool On_Screen(int number) const;
    void Clear_Old_params();
    void Btn_OkClick(QObject* sender);
    void Btn_CANCELClick(QObject* sender);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Arrange();
    void Show_Clock();
    void Fail(std::exception_ptr error);
    bool shown_once_ = false;
};
