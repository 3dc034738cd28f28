#pragma once

// The batch parameter dialog: one input line per "[&n]" of a batch operation's parameter text,
// from the operation's ZU_BATCH_PARAM rows, by the batch rules of the parameter lines.

#include "dictionary/views/param_dialog.h"

#include <QString>
#include <QVariantList>

class QGroupBox;
class QPlainTextEdit;
class TLabel;
class TMaskEdit;
class TSlctAdo;

class TFrm_Get_Batch_Params : public TParam_Dialog {
    Q_OBJECT
public:
    explicit TFrm_Get_Batch_Params(QWidget* parent = nullptr);
    ~TFrm_Get_Batch_Params() override;

    // Set by the caller before the dialog is shown.
    int BatchId = 0;
    QString Batch_Param;
    // After OK: indices 0 to the highest placeholder number; after Cancel: empty.
    QVariantList Result_Vars;

    TSlctAdo* Select_Batch = nullptr;
    TLabel* Lb_Select_Batch = nullptr;
    QGroupBox* Grp_Batch_Param = nullptr;  // shown only when no user is logged in
    QPlainTextEdit* MM_Params = nullptr;
    TLabel* Lb_Design_Label = nullptr;
    TMaskEdit* Ed_Design = nullptr;
    TSlctAdo* Select_Design = nullptr;

    // The operation, its parameter text and the lines (on the first show).
    void FormShow() override;
    void GetParams();
    // The next line, below those built.
    void Build_Param_Line(const TParam_Prompt& prompt);
    void Btn_OkClick(QObject* sender) override;
    void reject() override;

protected:
    void Clear_Values() override { Result_Vars.clear(); }
    QString Log_Name() const override;
    bool Needs_Set_Up() const override { return !shown_once_; }

private:
    void Arrange();
    bool shown_once_ = false;
};
