#pragma once

// What the table and the batch parameter dialogs share: the input lines in the parameter box,
// OK and Cancel, the status bar with its clock, and an error of the set-up or of OK kept for
// the caller.

#include "dictionary/runtime/param_lines.h"
#include "dictionary/views/param_line_ctrls.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

class QTimer;
class TScrollBox;
class TStatusBar;
class TZU_PIC_BTN;

class TParam_Dialog : public QDialog {
    Q_OBJECT
public:
    // An error of the set-up or of OK; the dialog then closed with Cancel and Show_Modal raises it.
    std::exception_ptr Error;

    std::vector<std::unique_ptr<TParam_Line_Obj>> Param_Lines;
    QList<int> VarNumbers;
    int Max_Var_No = -1;

    TScrollBox* Sb_Params = nullptr;
    TZU_PIC_BTN* Btn_Ok = nullptr;
    TZU_PIC_BTN* Btn_CANCEL = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;  // the clock, every 6 seconds while shown

    // exec(), then raises Error when one was kept.
    int Show_Modal();

    bool On_Screen(int number) const;
    void Clear_Old_params();
    virtual void Btn_OkClick(QObject* sender) = 0;
    void Btn_CANCELClick(QObject* sender);

protected:
    static constexpr int Margin = 5;

    using QDialog::QDialog;
    // OK, Cancel, the status bar (its first panel this wide) and the clock.
    void Make_Buttons_And_Status(int first_panel_width);
    // The parameter box from y down to the buttons, then the buttons and the status bar.
    void Place_Box_And_Buttons(int y);
    // The next line of the box, by the policy, at the templates' places.
    TParam_Line_Obj& Add_Param_Line(const TParam_Prompt& prompt, const TParam_Policy& policy,
                                    const TParam_Templates& templates);
    // Tab from previous (none: from the first line) through the shown lines in order.
    void Chain_Line_Tabs(QWidget* previous);
    std::vector<TParam_Line_Def> Line_Defs() const;
    std::vector<TParam_Input_Value> Line_Inputs() const;
    // Keeps the error, logs it under Log_Name and closes with Cancel from the event loop.
    void Fail(std::exception_ptr error);
    virtual QString Log_Name() const = 0;
    // Empties the dialog's values (Cancel and a failure).
    virtual void Clear_Values() = 0;
    void Show_Clock();
    // The clock starts; the first show builds the lines.
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The set-up of a show (the first, or the next after Needs_Set_Up was set again).
    virtual void FormShow() = 0;
    virtual bool Needs_Set_Up() const = 0;
};
