#pragma once

// The range entry window: one line of controls per field of a stored range, the OR lines above
// the separator and the AND lines below; "Go" turns them into the condition and description.

#include "reports/ranges/range_conditions.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QLineEdit;
class QTimer;
class TDateTimePicker;
class TDRXQVQuery;
class TLabel;
class TPanel;
class TRadioGroup;
class TScrollBox;
class TSlctAdo;
class TStatusBar;
class TZU_DATETIMEPICKER;
class TZU_PIC_BTN;
struct TRange_Field_Row;

// One side of a line: the caption, the operator and the value control's panel.
struct TZu_Side {
    TPanel* Side_Panel = nullptr;
    TPanel* Pn_Fld_Name = nullptr;
    TPanel* Pn_Op = nullptr;
    TPanel* Pn_Val = nullptr;
};

// The panels of one line: the minimum side, the logical operator, the maximum side.
struct TZU_Range_Panel {
    TPanel* Pn_All_Line = nullptr;
    TZu_Side First_Side{};
    TPanel* Pn_Logical_Op = nullptr;
    TZu_Side Sec_Side{};
};

// A line's controls; only those of its kind exist. Values holds the stored field's settings;
// "Go" reads the controls into it.
struct TRange_Line_Ctrls {
    TRange_Line_Obj Values{};
    TZU_Range_Panel Range_Panel{};
    bool May_Change = true;
    QLineEdit* Ed_Min = nullptr;
    QLineEdit* Ed_Max = nullptr;
    TDateTimePicker* Dt_Min = nullptr;
    TDateTimePicker* Dt_Max = nullptr;
    TZU_DATETIMEPICKER* Dt_DateTime_Min = nullptr;
    TZU_DATETIMEPICKER* Dt_DateTime_Max = nullptr;
    TSlctAdo* Select_Min = nullptr;
    TSlctAdo* Select_Max = nullptr;
    TLabel* Lb_Select_Min = nullptr;
    TLabel* Lb_Select_Max = nullptr;
    TRadioGroup* GRP_RADIO = nullptr;

    // The plain line as the controls stand.
    TRange_Line_Obj Read_Controls() const;
};

class TFrm_Select_Range : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Select_Range(QWidget* parent = nullptr);
    ~TFrm_Select_Range() override;

    // In
    int QBF_OBJ_No = 0;
    QString QBF_TYPE;
    int Old_Selected_Range = 0;  // out: the range confirmed with "Go"
    bool Qbf_by_Filter = false;
    // Out
    bool Qbf_was_activated = false;
    QString Filter_Result;
    QString Desc_Condition;

    std::vector<std::unique_ptr<TRange_Line_Ctrls>> Range_Lines;
    int the_Kind = 0;
    std::unique_ptr<TDRXQVQuery> KNFLDDEF_QRY;  // open only for an owner with field definitions

    TSlctAdo* Select_Range = nullptr;
    TLabel* Lb_Select_Range = nullptr;
    TScrollBox* SB_Range = nullptr;
    TPanel* pN_sEPARATE_oR_aND = nullptr;
    TZU_PIC_BTN* bt_go = nullptr;
    TZU_PIC_BTN* Btn_Exit = nullptr;
    QLineEdit* Ed_Design_Min = nullptr;
    QLineEdit* Ed_Design_Max = nullptr;
    TSlctAdo* Select_Design = nullptr;
    TZU_DATETIMEPICKER* ZU_Dtp_Design_Min = nullptr;
    TZU_DATETIMEPICKER* ZU_Dtp_Design_Max = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Reads the owner's field definitions and builds the lines of the preset range.
    void In_Show(QObject* sender);
    // Rebuilds all lines of the range in the selector.
    void SelectRange(QObject* sender);
    void SelectRange_Or(int& count);
    void SelectRange_AND(int& count);
    void Build_Range_Line(int line_no, const TRange_Field_Row& row);
    void Clear_Old_Range();
    // Joins the lines into the results and closes; nothing without lines. A number or code that
    // is not a number shows "Invalid Number", takes the focus and keeps the window open.
    void Bt_GoClick(QObject* sender);
    void Btn_ExitClick(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Show_Clock();
    void Build_Code_Edits(TRange_Line_Ctrls& line, const TRange_Field_Row& row);
    bool shown_once_ = false;
};
