#include "dictionary/views/frm_get_batch_params.h"

#include "foundation/db/sql_macros.h"
#include "foundation/log/log_files.h"
#include "foundation/util/drx_error.h"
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
constexpr int Margin = 5;

}  // namespace

TFrm_Get_Batch_Params::TFrm_Get_Batch_Params(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Frm_Get_Batch_Params"_s);
    setWindowTitle(u"Get Batch Params"_s);
    resize(Form_Width, Form_Height);

    auto* oper = new QGroupBox(u"Batch Operation"_s, this);
    oper->setObjectName(u"GroupBox1"_s);
    oper->setGeometry(Margin, Margin, Form_Width - 2 * Margin, 50);
    Lb_Select_Batch = new TLabel(oper);
    Lb_Select_Batch->setObjectName(u"Lb_Select_Batch"_s);
    Lb_Select_Batch->Set_Auto_Size(false);
    Lb_Select_Batch->setGeometry(100, 23, 430, 22);
    Select_Batch = new TSlctAdo(oper, Lb_Select_Batch);
    Select_Batch->setObjectName(u"Select_Batch"_s);
    Select_Batch->setGeometry(10, 20, 80, 22);
    Select_Batch->Sel_Sql = {u"select ID,DESCRIPTION  from ZU_BATCH_OPER WHERE ID>-1"_s};
    Select_Batch->Loc_Sql = u"AND ID="_s;
    Select_Batch->Sel_Code_FNAME = u"ID"_s;
    Select_Batch->Sel_Desc_FNAME = u"DESCRIPTION"_s;
    Select_Batch->Sel_DATAbaseNAME = u"VornDb"_s;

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
    Lb_Design_Label->setGeometry(10, 0, 150, 22);
    Ed_Design = new TMaskEdit(this);
    Ed_Design->setObjectName(u"Ed_Design"_s);
    Ed_Design->setGeometry(170, 0, 160, 22);
    Select_Design = new TSlctAdo(this);
    Select_Design->setObjectName(u"Select_Design"_s);
    Select_Design->setGeometry(170, 0, 80, 22);
    Select_Design->OnDblClick = [](QObject* sender) {
        if (auto* edit = qobject_cast<TSlctAdo*>(sender)) edit->Do_Select(sender);
    };
    Select_Design->OnExit = [](QObject* sender) {
        if (auto* edit = qobject_cast<TSlctAdo*>(sender)) edit->Do_Tran(sender);
    };
    for (QWidget* w : {static_cast<QWidget*>(Lb_Design_Label), static_cast<QWidget*>(Ed_Design),
                       static_cast<QWidget*>(Select_Design)})
        w->hide();

    Btn_Ok = new TZU_PIC_BTN(this);
    Btn_Ok->setObjectName(u"Btn_Ok"_s);
    Btn_Ok->setText(u"OK"_s);
    Btn_Ok->Btn_Kind = u"OK"_s;
    Btn_Ok->setDefault(true);
    Btn_Ok->OnClick = [this](QObject* sender) { Btn_OkClick(sender); };
    Btn_CANCEL = new TZU_PIC_BTN(this);
    Btn_CANCEL->setObjectName(u"Btn_CANCEL"_s);
    Btn_CANCEL->setText(u"Cancel"_s);
    Btn_CANCEL->Btn_Kind = u"CANCEL"_s;
    Btn_CANCEL->OnClick = [this](QObject* sender) { Btn_CANCELClick(sender); };

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(u"StatusBar1"_s);
    StatusBar1->Add_Panel(260);
    StatusBar1->Add_Panel(140);
    StatusBar1->Add_Panel(140);
    Timer1 = new QTimer(this);
    Timer1->setInterval(6000);
    connect(Timer1, &QTimer::timeout, this, [this] { Show_Clock(); });
    Arrange();
}

TFrm_Get_Batch_Params::~TFrm_Get_Batch_Params() = default;

int TFrm_Get_Batch_Params::Show_Modal()
{
    const QPointer<TFrm_Get_Batch_Params> self(this);
    Error = nullptr;
    const int result = exec();
    if (!self) return QDialog::Rejected;
    if (Error) {
        const std::exception_ptr error = Error;
        Error = nullptr;
        std::rethrow_exception(error);
    }
    return result;
}

void TFrm_Get_Batch_Params::Arrange()
{
    const int w = width() - 2 * Margin;
    int y = Margin + 50 + Margin;
    if (!Grp_Batch_Param->isHidden()) {
        Grp_Batch_Param->setGeometry(Margin, y, w, 80);
        MM_Params->setGeometry(8, 18, w - 16, 54);
        y += 80 + Margin;
    }
    const int status_top = height() - 22;
    const int buttons_top = status_top - 36;
    Sb_Params->setGeometry(Margin, y, w, std::max(40, buttons_top - Margin - y));
    Btn_Ok->setGeometry(Margin, buttons_top, 90, 30);
    Btn_CANCEL->setGeometry(width() - Margin - 90, buttons_top, 90, 30);
    StatusBar1->setGeometry(0, status_top, width(), 22);
}

void TFrm_Get_Batch_Params::Show_Clock()
{
    const TDateTime now = Now();
    StatusBar1->Set_Panel_Text(1, Date_To_Str(now));
    StatusBar1->Set_Panel_Text(2, Time_To_Str(now));
}

void TFrm_Get_Batch_Params::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) Show_Clock();
}

void TFrm_Get_Batch_Params::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Show_Clock();
    Timer1->start();
    if (shown_once_) return;
    shown_once_ = true;
    try {
        FormShow();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TFrm_Get_Batch_Params::Fail(std::exception_ptr error)
{
    Error = std::move(error);
    Write_Log(u"Frm_Get_Batch_Params "_s + QString::number(BatchId) + u": "_s + Current_Exception_Log_Text());
    Result_Vars.clear();
    // Closed from the event loop: the dialog may be failing inside its own show.
    QMetaObject::invokeMethod(this, [this] { QDialog::done(QDialog::Rejected); }, Qt::QueuedConnection);
}

void TFrm_Get_Batch_Params::FormShow()
{
    Select_Batch->setText(QString::number(BatchId));
    Select_Batch->Do_Tran(Select_Batch);
    Select_Batch->setEnabled(false);
    MM_Params->setPlainText(Batch_Param);
    GetParams();
    Setup_Form_Safe(this);
}

void TFrm_Get_Batch_Params::GetParams()
{
    Max_Var_No = -1;
    VarNumbers.clear();
    const std::vector<TParam_Prompt> prompts = Read_Batch_Param_Prompts(BatchId);
    Clear_Old_params();

    const TPlaceholders found = Scan_Placeholders(Batch_Param);
    VarNumbers = found.VarNumbers;
    Max_Var_No = found.Max_Var_No;
    for (const TParam_Prompt& prompt : Plan_Param_Lines(found, prompts, 0, Batch_Param_Policy).Lines)
        if (!On_Screen(prompt.Param_No)) Build_Param_Line(prompt);
    Sb_Params->Update_Content_Size();

    QWidget* previous = nullptr;
    for (const auto& line : Param_Lines) {
        QWidget* input = line->Input();
        if (!input || line->Hidden) continue;
        if (previous) setTabOrder(previous, input);
        previous = input;
    }
}

void TFrm_Get_Batch_Params::Build_Param_Line(const TParam_Prompt& prompt)
{
    const TParam_Templates templates{.Label = Lb_Design_Label->geometry(),
                                     .Label_Alignment = Lb_Design_Label->Alignment(),
                                     .Label_Auto_Size = Lb_Design_Label->Auto_Size(),
                                     .Edit = Ed_Design->geometry(),
                                     .Select = Select_Design->geometry(),
                                     .Date_Time = QRect(Ed_Design->x(), 0, 220, 30)};
    auto line = Build_Param_Line_Ctrls(Sb_Params->Content(), int(Param_Lines.size()),
                                       Param_Line_Def(prompt, Batch_Param_Policy), Batch_Param_Policy, templates);
    if (line->Select_Val) {
        line->Select_Val->OnDblClick = Select_Design->OnDblClick;
        line->Select_Val->OnExit = Select_Design->OnExit;
    }
    Param_Lines.push_back(std::move(line));
}

bool TFrm_Get_Batch_Params::On_Screen(int number) const
{
    return std::any_of(Param_Lines.begin(), Param_Lines.end(),
                       [number](const auto& line) { return line->Def.Param_No == number; });
}

void TFrm_Get_Batch_Params::Clear_Old_params()
{
    for (auto& line : Param_Lines) line->Free_Ctrls();
    Param_Lines.clear();
}

void TFrm_Get_Batch_Params::Btn_OkClick(QObject*)
{
    try {
        std::vector<TParam_Line_Def> defs;
        std::vector<TParam_Input_Value> inputs;
        for (const auto& line : Param_Lines) {
            defs.push_back(line->Def);
            inputs.push_back(line->Read());
        }
        Result_Vars = Param_Result_Vars(Max_Var_No, {}, 0, defs, inputs, Batch_Param_Policy, 0);
        accept();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TFrm_Get_Batch_Params::Btn_CANCELClick(QObject*)
{
    reject();
}

void TFrm_Get_Batch_Params::reject()
{
    Result_Vars.clear();
    QDialog::reject();
}
