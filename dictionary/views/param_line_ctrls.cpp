/*
 * Builds the controls of one parameter line and reads them back. The kind of input in the line's
 * definition decides which control is made, and its start value comes from Param_Default under the
 * policy. The finished line object keeps pointers to its controls, and Input, Read and Free_Ctrls
 * work by testing which of them are set. File edits ask through a replaceable chooser, with Qt's
 * own dialog as the fallback.
 */
#include "dictionary/views/param_line_ctrls.h"

#include "foundation/db/main_db_object.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/zu_datetimepicker.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLayout>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

TChoose_File_Fn& Choose_File()
{
    // One chooser shared by the whole program; being a local static, it exists by the first call,
    // whichever code makes it.
    static TChoose_File_Fn choose;
    return choose;
}

QString Ask_File(QWidget* parent, const QString& current)
{
    // The function is copied before the call, so replacing the chooser while its dialog is open
    // does not destroy the one running.
    if (const TChoose_File_Fn choose = Choose_File()) return choose(parent, current);
    return QFileDialog::getOpenFileName(parent, QString(), current);
}

void Apply_Option(TMaskEdit& edit, const TInput_Option& option)
{
    // A blank mask leaves the edit unmasked.
    if (!option.Mask.trimmed().isEmpty()) edit.Set_Edit_Mask(option.Mask);
    if (option.Password) edit.setEchoMode(QLineEdit::Password);
}

}  // namespace

QWidget* TParam_Line_Obj::Input() const
{
    // The builder makes at most one input per line, so the order of the tests does not matter. A
    // line without an input falls through to GRP_RADIO, which is then null.
    if (Ed_Val) return Ed_Val;
    if (Dt_Val) return Dt_Val;
    if (Dt_DateTime_Val) return Dt_DateTime_Val;
    if (Select_Val) return Select_Val;
    if (Check_box) return Check_box;
    return GRP_RADIO;
}

TParam_Input_Value TParam_Line_Obj::Read() const
{
    // Only the field that suits the control is filled; the others keep their defaults, so the
    // reader must go by the line's input kind.
    TParam_Input_Value v;
    if (Ed_Val) v.Text = Ed_Val->Text();
    if (Select_Val) v.Text = Select_Val->Text();
    if (Dt_Val) v.Date_Time = Dt_Val->Date_Time();
    if (Dt_DateTime_Val) v.Date_Time = Dt_DateTime_Val->Date_And_Time;
    if (Check_box) v.Is_True = Check_box->isChecked();
    // Item 0 is the "True" choice, in the order the builder adds the items; any other index, also
    // that of no selection, reads as false.
    if (GRP_RADIO) v.Is_True = GRP_RADIO->Item_Index() == 0;
    return v;
}

void TParam_Line_Obj::Free_Ctrls()
{
    delete Param_Label;
    delete Ed_Val;
    delete Dt_Val;
    delete Dt_DateTime_Val;
    delete Select_Val;
    delete Lb_Select;
    delete Check_box;
    delete GRP_RADIO;
    // With the pointers cleared, a second call deletes nothing and Input returns null.
    Param_Label = Lb_Select = nullptr;
    Ed_Val = nullptr;
    Dt_Val = nullptr;
    Dt_DateTime_Val = nullptr;
    Select_Val = nullptr;
    Check_box = nullptr;
    GRP_RADIO = nullptr;
}

std::unique_ptr<TParam_Line_Obj> Build_Param_Line_Ctrls(QWidget* box, int line_index, const TParam_Line_Def& def,
                                                        const TParam_Policy& policy, const TParam_Templates& t)
{
    auto line = std::make_unique<TParam_Line_Obj>();
    line->Def = def;
    // The position follows from the line's index alone, so a hidden line still takes up its place.
    const int top = Param_Line_Top(policy, line_index);
    const QString caption = Translate_No_Add(def.Label);
    const TParam_Input_Value start = Param_Default(def, policy);

    if (def.Has_Label) {
        auto* label = new TLabel(box);
        label->setObjectName(u"Lb_Param_"_s + QString::number(def.Param_No));
        if (policy.Label_As_Template) {
            label->Set_Auto_Size(t.Label_Auto_Size);
            label->Set_Alignment(t.Label_Alignment);
        } else {
            label->Set_Auto_Size(false);
            label->Set_Alignment(TText_Alignment::taRightJustify);
        }
        label->setGeometry(t.Label.x(), Param_Label_Top(policy, line_index), t.Label.width(), t.Label.height());
        label->Set_Caption(caption);
        line->Param_Label = label;
    }

    // The edits and selections take the input option.
    const TInput_Option option = Read_Input_Option(def.Option_Line);
    // Set only by the edit and the selection, the two kinds that take the input option; the other
    // kinds can't be hidden by it.
    bool optional = false;
    const QString name = QString::number(def.Param_No);
    switch (def.Input) {
    case TParam_Input::Edit: {
        auto* edit = new TMaskEdit(box);
        edit->setObjectName(u"Ed_Val_"_s + name);
        edit->setGeometry(t.Edit.x(), top, t.Edit.width(), t.Edit.height());
        Apply_Option(*edit, option);
        edit->setText(start.Text);
        if (def.File_Dialog)
            edit->OnDblClick = [](QObject* sender) {
                // The chooser runs its own loop: the dialog may be gone when it returns.
                const QPointer<TMaskEdit> e = qobject_cast<TMaskEdit*>(sender);
                if (!e) return;
                const QString file = Ask_File(e->window(), e->Text());
                // An empty name means that the choice was cancelled, and the old text then stays.
                if (e && !file.isEmpty()) e->setText(file);
            };
        line->Ed_Val = edit;
        optional = true;
        break;
    }
    case TParam_Input::Date:
    case TParam_Input::Time: {
        auto* picker = new TDateTimePicker(box);
        picker->setObjectName(u"Dt_Val_"_s + name);
        picker->Set_Kind(def.Input == TParam_Input::Date ? TDateTimeKind::dtkDate : TDateTimeKind::dtkTime);
        picker->Set_Date_Time(start.Date_Time);
        picker->setGeometry(t.Edit.x(), top, t.Edit.width(), t.Edit.height());
        line->Dt_Val = picker;
        break;
    }
    case TParam_Input::Date_Time: {
        auto* picker = new TZU_DATETIMEPICKER(box);
        picker->setObjectName(u"Dt_DateTime_Val_"_s + name);
        // The template's size is raised to at least 135 by 30: a template of 120 by 24 gives 135
        // by 30, while one of 160 by 32 is kept.
        picker->setGeometry(t.Date_Time.x(), top, std::max(t.Date_Time.width(), 135),
                            std::max(t.Date_Time.height(), 30));
        picker->setdateandtime(start.Date_Time);
        line->Dt_DateTime_Val = picker;
        break;
    }
    case TParam_Input::Select: {
        auto* desc = new TLabel(box);
        desc->setObjectName(u"Lb_Select_"_s + name);
        auto* select = new TSlctAdo(box, desc);
        select->setObjectName(u"Select_Val_"_s + name);
        select->setGeometry(t.Select.x(), top, t.Select.width(), t.Select.height());
        // The description takes the rest of the row: a selection at x = 100 and 80 wide puts it at
        // 188, and in a box 400 wide it gets 400 - 188 - 5 = 207 pixels. In a box too narrow the
        // width stops at 0 instead of going negative.
        const int desc_left = select->x() + select->width() + 8;
        desc->Set_Auto_Size(false);
        desc->setGeometry(desc_left, top + 3, std::max(0, box->width() - desc_left - 5), t.Select.height());
        select->Sel_Sql = def.Sel_Sql;
        select->Loc_Sql = def.Loc_Sql;
        select->Sel_Code_FNAME = def.Sel_Code_FNAME;
        select->Sel_Desc_FNAME = def.Sel_Desc_FNAME;
        select->Sel_DATAbaseNAME = Main_Db_Name;
        select->Sel_Str_Code = def.Is_String;
        Apply_Option(*select, option);
        // The start text and the statements have to be in place before Do_Tran is called below.
        select->setText(start.Text);
        line->Select_Val = select;
        line->Lb_Select = desc;
        // A statement that waits for the other lines' values is not run yet.
        if (!def.Sql_Uses_Params) select->Do_Tran(select);
        optional = true;
        break;
    }
    case TParam_Input::Check_Box: {
        auto* check = new QCheckBox(caption, box);
        check->setObjectName(u"Check_box_"_s + name);
        // The check box carries its own caption, so it starts at the label's left edge and spans
        // three edit widths plus 10: 310 pixels for an edit of 100.
        check->setGeometry(t.Label.x(), top, 3 * t.Edit.width() + 10, t.Edit.height() + 10);
        check->setChecked(start.Is_True);
        line->Check_box = check;
        break;
    }
    case TParam_Input::Radio: {
        auto* radio = new TRadioGroup(box);
        radio->setObjectName(u"GRP_RADIO_"_s + name);
        // The caption over one row of items fills the line's height.
        radio->setGeometry(t.Label.x(), top, 3 * t.Edit.width() + 10, std::max(t.Edit.height() + 10, 34));
        radio->layout()->setContentsMargins(6, 0, 6, 0);
        radio->setTitle(caption);
        radio->Set_Items({Translate(u"True"_s), Translate(u"False"_s)});
        radio->Set_Columns(2);
        // The same order as in Read: index 0 stands for true and 1 for false.
        radio->Set_Item_Index(start.Is_True ? 0 : 1);
        line->GRP_RADIO = radio;
        break;
    }
    case TParam_Input::None:
        break;
    }

    // Hiding affects only the display: the line keeps its control and its start value, which Read
    // still returns.
    line->Hidden = optional && Hides_Line(option, policy);
    // Visibility is set explicitly in both cases, because a child added to a box already on screen
    // stays invisible until it is shown. The label, the input and the description may each be
    // null.
    for (QWidget* w : {static_cast<QWidget*>(line->Param_Label), line->Input(), static_cast<QWidget*>(line->Lb_Select)})
        if (w) w->setVisible(!line->Hidden);
    return line;
}

void Set_Param_File_Dialog(TChoose_File_Fn choose)
{
    // Passing an empty function brings Qt's file dialog back.
    Choose_File() = std::move(choose);
}
