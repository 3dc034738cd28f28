#pragma once

// The panels of plain (not data-aware) controls over a field list (TInfo_List): the panel of a
// kind's fields filled from a packed text, the record-number panel of a code table, and the
// builder both use. Pack_Info_Values (dictionary/runtime/info_values.h) reads the values back
// through each entry's TInfo_Panel_Ctrls.

#include "dictionary/runtime/info_values.h"
#include "foundation/forms/form_handlers.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QWidget;
class TDateTimePicker;
class TLabel;
class TMyCB;
class TMyMe;
class TPanel;
class TPn_Tbl;
class TRadioGroup;
class TSlctAdo;
class TZU_DATETIMEPICKER;

// The controls Build_Var_Panel made for one entry (null where the type has none, or once
// freed).
class TInfo_Panel_Ctrls : public TInfo_Ctrls {
public:
    QPointer<TDateTimePicker> Dp;              // types 3 and 11
    QPointer<TZU_DATETIMEPICKER> Dp_Datetime;  // type 10
    QPointer<QCheckBox> ChkBx;                 // type 9
    QPointer<TRadioGroup> RdG;                 // type 13
    QPointer<TMyMe> ME;                        // masked edit
    QPointer<TMyCB> Cb;                        // code combo of types 7 and 24
    QPointer<TSlctAdo> My_select;              // type 25
    QPointer<TLabel> LB;                       // field label
    QPointer<TLabel> LBCB;                     // companion label
    QPointer<TPn_Tbl> Pn;                      // types 999 and 1000
    QPointer<TPanel> PnColor;                  // type 30

    QString Edit_Text() const override;
    bool Is_True() const override;
    TDateTime Date_Time() const override;
    int Color() const override;
    void Free_Own_Ctrls() override;
};

// The panel controls of an entry; null before its panel is built.
TInfo_Panel_Ctrls* Panel_Ctrls_Of(const TInfo& info);

// The controls of every entry of the list on the parent (a scroll box's content), in list
// order. Names are P + prefix + KindId + "X" + FieldId, P "D" for a field named DESCRIPTION
// and "C" for the others when FirstTab is 0, empty otherwise. The controls that take the tab
// get the numbers from FirstTab on (property "TabOrder") and the parent's focus chain follows
// the numbers; the masked edit numbered 0 takes the focus. File-name edits (type 5) get
// FileNameDblClick as double click; code edits and combos (types 7, 24) ValueChange as exit
// and change. Without KeepOverlapped a code edit that overlaps its combo is hidden. A font
// index beyond Font_List and a failing lookup raise; what was built stays with its entry.
void Build_Var_Panel(QWidget* Parent, TInfo_List& List, int FirstTab, bool KeepOverlapped,
                     const TNotify_Event& FileNameDblClick, const TNotify_Event& ValueChange);

// The kind's fields (all with All, else those not shown in the grid) with their values
// unpacked from Data, built on the parent from tab 2 with the engine's double-click and
// change handlers (Ev_MyOnDblClick, Ev_MyOnChange). Raises EDrxError without dm_Kind.
std::unique_ptr<TInfo_List> Load_Kind_Info_List(int KindId, const QString& Data, QWidget* Parent,
                                                bool KeepOverlapped, bool All);

// The parent shown and focused, with one entry: the record number of a code table ("LINEID",
// "Record No") at the kind's code geometry, built from tab 0 without handlers.
std::unique_ptr<TInfo_List> Build_Record_No_Ctrl(int KindId, int RecordNo, QWidget* Parent, bool KeepOverlapped);
