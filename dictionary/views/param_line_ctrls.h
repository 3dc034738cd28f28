#pragma once

// The controls of one input line of the parameter dialogs, built from its definition in the
// dialog's parameter box after the dialog's template controls.

#include "dictionary/runtime/param_lines.h"
#include "foundation/widgets/std_controls.h"

#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class TDateTimePicker;
class TMaskEdit;
class TSlctAdo;
class TZU_DATETIMEPICKER;

// A line: its definition (Param_No, Val, FieldTYPE, Is_String) and the controls of its type;
// the widgets belong to the parameter box.
struct TParam_Line_Obj {
    TParam_Line_Def Def;
    TLabel* Param_Label = nullptr;
    TMaskEdit* Ed_Val = nullptr;
    TDateTimePicker* Dt_Val = nullptr;
    TZU_DATETIMEPICKER* Dt_DateTime_Val = nullptr;
    TSlctAdo* Select_Val = nullptr;
    TLabel* Lb_Select = nullptr;
    QCheckBox* Check_box = nullptr;
    TRadioGroup* GRP_RADIO = nullptr;
    bool Hidden = false;  // READ_ONLY: the default is used

    // The input control (null for a label-only line).
    QWidget* Input() const;
    // The input as it stands.
    TParam_Input_Value Read() const;
    // Frees the line's widgets.
    void Free_Ctrls();
};

// Where the controls go: the template label's and edits' places in the parameter box.
struct TParam_Templates {
    QRect Label;
    TText_Alignment Label_Alignment = TText_Alignment::taLeftJustify;
    bool Label_Auto_Size = true;
    QRect Edit;
    QRect Select;
    QRect Date_Time;
};

// Builds line line_index of the box: label (translated), input with its default, input option
// (MASK, PASSWORD, READ_ONLY) on edits and selections, and for a selection whose SQL does not
// wait for other lines the description of the default code at once.
std::unique_ptr<TParam_Line_Obj> Build_Param_Line_Ctrls(QWidget* box, int line_index, const TParam_Line_Def& def,
                                                        const TParam_Policy& policy, const TParam_Templates& t);

// The file chosen for a type-5 line (empty: none); QFileDialog unless a test installs another.
using TChoose_File_Fn = std::function<QString(QWidget* parent, const QString& current)>;
void Set_Param_File_Dialog(TChoose_File_Fn choose);
