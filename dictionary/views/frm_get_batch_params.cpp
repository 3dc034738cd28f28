/*
 * Asks for the values of a batch operation's placeholders and returns them as a list indexed by
 * placeholder number. On the first show the dialog displays the operation, scans Batch_Param for
 * placeholders, matches them with the stored prompts and builds one input line for each planned
 * prompt. OK turns the inputs into Result_Vars, and cancelling empties it. BatchId and Batch_Param
 * must therefore be set before the dialog is shown. The hidden design controls supply the geometry
 * and handlers for the lines.
 */
#include "dictionary/views/frm_get_batch_params.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/sql_macros.h"
#include "foundation/log/log_files.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QEvent>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int Form_Width = 560;
constexpr int Form_Height = 440;

}  // namespace

TFrm_Get_Batch_Params::TFrm_Get_Batch_Params(QWidget* parent) : TParam_Dialog(parent)
{
    setObjectName(u"Frm_Get_Batch_Params"_s);
    setWindowTitle(u"Get Batch Params"_s);
    resize(Form_Width, Form_Height);

    auto* oper = new QGroupBox(u"Batch Operation"_s, this);
    oper->setObjectName(u"GroupBox1"_s);
    oper->setGeometry(Margin, Margin, Form_Width - 2 * Margin, 50);
    Lb_Select_Batch =
        New_Label(oper, u"Lb_Select_Batch"_s, QString(), {100, 23, 430, 22}, TText_Alignment::taLeftJustify);
    Select_Batch = new TSlctAdo(oper, Lb_Select_Batch);
    Select_Batch->setObjectName(u"Select_Batch"_s);
    Select_Batch->setGeometry(10, 20, 80, 22);
    // The WHERE clause is there even though it filters little, so that the locating condition,
    // which begins with AND, has something to follow.
    Select_Batch->Sel_Sql = {u"select ID,DESCRIPTION  from ZU_BATCH_OPER WHERE ID>-1"_s};
    Select_Batch->Loc_Sql = u"AND ID="_s;
    Select_Batch->Sel_Code_FNAME = u"ID"_s;
    Select_Batch->Sel_Desc_FNAME = u"DESCRIPTION"_s;
    Select_Batch->Sel_DATAbaseNAME = Main_Db_Name;

    Grp_Batch_Param = new QGroupBox(u"Params"_s, this);
    Grp_Batch_Param->setObjectName(u"Grp_Batch_Param"_s);
    MM_Params = new QPlainTextEdit(Grp_Batch_Param);
    MM_Params->setObjectName(u"MM_Params"_s);
    MM_Params->setReadOnly(true);
    // The raw text only where no user is logged in.
    Grp_Batch_Param->setVisible(Current_User == 0);

    Sb_Params = new TScrollBox(this);
    Sb_Params->setObjectName(u"Sb_Params"_s);

    // Templates the lines take their places from (never shown).
    Lb_Design_Label = new TLabel(u"Lb_Design_Label"_s, this);
    Lb_Design_Label->setObjectName(u"Lb_Design_Label"_s);
    Lb_Design_Label->Set_Auto_Size(false);
    // The label ends at 160 and the edits begin at 170, which leaves a gap of 10 pixels in each
    // line. The templates' y is 0, as only their column positions and sizes matter here.
    Lb_Design_Label->setGeometry(10, 0, 150, 22);
    Ed_Design = new TMaskEdit(this);
    Ed_Design->setObjectName(u"Ed_Design"_s);
    Ed_Design->setGeometry(170, 0, 160, 22);
    Select_Design = new TSlctAdo(this);
    Select_Design->setObjectName(u"Select_Design"_s);
    Select_Design->setGeometry(170, 0, 80, 22);
    // Both handlers act on the sender and not on Select_Design, because Build_Param_Line copies
    // them to the select edits of the lines.
    Select_Design->OnDblClick = [](QObject* sender) {
        if (auto* edit = qobject_cast<TSlctAdo*>(sender)) edit->Do_Select(sender);
    };
    Select_Design->OnExit = [](QObject* sender) {
        if (auto* edit = qobject_cast<TSlctAdo*>(sender)) edit->Do_Tran(sender);
    };
    for (QWidget* w : {static_cast<QWidget*>(Lb_Design_Label), static_cast<QWidget*>(Ed_Design),
                       static_cast<QWidget*>(Select_Design)})
        w->hide();

    Make_Buttons_And_Status(260);
    // Must follow the setVisible call on Grp_Batch_Param and the creation of the box and buttons,
    // since it places them by that visibility.
    Arrange();
}

TFrm_Get_Batch_Params::~TFrm_Get_Batch_Params() = default;

void TFrm_Get_Batch_Params::Arrange()
{
    const int w = width() - 2 * Margin;
    int y = Margin + 50 + Margin;
    // isHidden tells whether the group was explicitly hidden. isVisible would be false here for
    // either case, as the dialog itself is not yet on screen. The parameter box starts at 2 *
    // Margin + 50 without the group and at 3 * Margin + 130 with it.
    if (!Grp_Batch_Param->isHidden()) {
        Grp_Batch_Param->setGeometry(Margin, y, w, 80);
        MM_Params->setGeometry(8, 18, w - 16, 54);
        y += 80 + Margin;
    }
    Place_Box_And_Buttons(y);
}

QString TFrm_Get_Batch_Params::Log_Name() const
{
    return u"Frm_Get_Batch_Params "_s + QString::number(BatchId);
}

void TFrm_Get_Batch_Params::FormShow()
{
    // Set first, so that Needs_Set_Up answers false from here on, even if a later step throws.
    shown_once_ = true;
    Select_Batch->setText(QString::number(BatchId));
    // Do_Tran looks up the code just entered, with Lb_Select_Batch as the label for its
    // description. The edit is then disabled because the operation is the caller's choice.
    Select_Batch->Do_Tran(Select_Batch);
    Select_Batch->setEnabled(false);
    MM_Params->setPlainText(Batch_Param);
    GetParams();
    // Runs after GetParams so that the parameter lines already exist when the form is set up.
    Setup_Form_Safe(this);
}

void TFrm_Get_Batch_Params::GetParams()
{
    // -1 stands for no placeholder at all, since 0 is itself a valid number.
    Max_Var_No = -1;
    VarNumbers.clear();
    const std::vector<TParam_Prompt> prompts = Read_Batch_Param_Prompts(BatchId);
    Clear_Old_params();

    const TPlaceholders found = Scan_Placeholders(Batch_Param);
    VarNumbers = found.VarNumbers;
    Max_Var_No = found.Max_Var_No;
    // The plan joins the placeholders found in the text with the prompts read for the operation. A
    // number that already has a line is skipped, so a repeated one is asked for once.
    for (const TParam_Prompt& prompt : Plan_Param_Lines(found, prompts, 0, Batch_Param_Policy).Lines)
        if (!On_Screen(prompt.Param_No)) Build_Param_Line(prompt);
    // The content size and the tab order depend on the finished set of lines, so both come after
    // the loop.
    Sb_Params->Update_Content_Size();
    Chain_Line_Tabs(nullptr);
}

void TFrm_Get_Batch_Params::Build_Param_Line(const TParam_Prompt& prompt)
{
    const TParam_Templates templates{.Label = Lb_Design_Label->geometry(),
                                     .Label_Alignment = Lb_Design_Label->Alignment(),
                                     .Label_Auto_Size = Lb_Design_Label->Auto_Size(),
                                     .Edit = Ed_Design->geometry(),
                                     .Select = Select_Design->geometry(),
                                     .Date_Time = QRect(Ed_Design->x(), 0, 220, 30)};
    TParam_Line_Obj& line = Add_Param_Line(prompt, Batch_Param_Policy, templates);
    // Select_Val is set only on lines with a select edit; the others need no handlers from the
    // template.
    if (line.Select_Val) {
        line.Select_Val->OnDblClick = Select_Design->OnDblClick;
        line.Select_Val->OnExit = Select_Design->OnExit;
    }
}

void TFrm_Get_Batch_Params::Btn_OkClick(QObject*)
{
    try {
        // Indices run from 0 to Max_Var_No, so a highest placeholder of 2 gives three entries. If
        // reading an input throws, neither the assignment nor accept happens, and Result_Vars
        // keeps its earlier content.
        Result_Vars = Param_Result_Vars(Max_Var_No, {}, 0, Line_Defs(), Line_Inputs(), Batch_Param_Policy, 0);
        accept();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TFrm_Get_Batch_Params::reject()
{
    // QDialog also routes Escape and the title bar's close button here, so leaving by those ways
    // returns an empty list too.
    Result_Vars.clear();
    QDialog::reject();
}
