/*
 * Asks the user for the values a table definition's SQL still lacks and hands them back in
 * result_vars. FormShow reads the definition's head, fits the groups to it and calls GetParams,
 * which scans SqlText, plans the missing parameters and has a line built for each planned one.
 * Hidden template controls carry the geometry the lines copy, so they must be scaled before the
 * lines are built. OK checks the lines, generates the periods if the definition has them, collects
 * the values and accepts; a rejection empties result_vars. TblDEfId, Db_id, SqlText and start_vars
 * must be set before the show.
 */
#include "dictionary/views/frm_get_tbl_params.h"

#include "foundation/db/sql_macros.h"
#include "foundation/log/debug_messages.h"
#include "foundation/log/log_files.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/drx_error.h"
#include "foundation/widgets/date_time_picker.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_datetimepicker.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int Form_Width = 600;
constexpr int Form_Height = 480;

// The templates' places in the parameter box as designed.
const QRect Design_Label(10, 1, 150, 22);
const QRect Design_Edit(170, 1, 160, 22);
const QRect Design_Select(170, 1, 80, 22);
const QRect Design_Date_Time(170, 1, 220, 30);

// The field starts at 0, so one the user leaves alone still gives Period_Number a number to read
// on OK.
QLineEdit* Make_Number_Edit(QWidget* parent, const QString& name, int x, int y)
{
    QLineEdit* edit = New_Edit(parent, name, {x, y, 50, 22});
    edit->setText(u"0"_s);
    return edit;
}

}  // namespace

TFrm_Get_Tbl_Params::TFrm_Get_Tbl_Params(QWidget* parent) : TParam_Dialog(parent)
{
    setObjectName(u"Frm_Get_Tbl_Params"_s);
    setWindowTitle(u"Get Table Params"_s);
    resize(Form_Width, Form_Height);
    // Taken right after the resize, as the width the template places were designed for.
    // Scale_Templates divides the current width by it.
    form_width_original = width();
    // Read once here, so a later change of Debug_Mode does not make the SQL group come or go in an
    // open dialog.
    show_sql_ = Debug_Mode >= 0;

    auto* table = new QGroupBox(u"Table"_s, this);
    table->setObjectName(u"GroupBox1"_s);
    table->setGeometry(Margin, Margin, Form_Width - 2 * Margin, 50);
    Lb_Select_TableId =
        New_Label(table, u"Lb_Select_TableId"_s, QString(), {100, 23, 470, 22}, TText_Alignment::taLeftJustify);
    Select_TableId = new TSlctAdo(table, Lb_Select_TableId);
    Select_TableId->setObjectName(u"Select_TableId"_s);
    Select_TableId->setGeometry(10, 20, 80, 22);
    Select_TableId->setEnabled(false);

    Grp_period_def = new QGroupBox(u"Periodic Summary Definition"_s, this);
    Grp_period_def->setObjectName(u"Grp_period_def"_s);
    New_Label(Grp_period_def, u"Lb_Start"_s, u"Start"_s, {10, 24});
    Dtp_start = new TDateTimePicker(Grp_period_def);
    Dtp_start->setObjectName(u"Dtp_start"_s);
    Dtp_start->setGeometry(110, 20, 120, 22);
    Dtp_start->Set_Date_Time(Date());
    New_Label(Grp_period_def, u"Lb_Steps"_s, u"Steps"_s, {260, 24});
    Edt_steps = Make_Number_Edit(Grp_period_def, u"Edt_steps"_s, 340, 20);
    New_Label(Grp_period_def, u"Lb_Step"_s, u"Step months / weeks"_s, {10, 54});
    Edt_Step_months = Make_Number_Edit(Grp_period_def, u"Edt_Step_months"_s, 150, 50);
    Edt_Step_weeks = Make_Number_Edit(Grp_period_def, u"Edt_Step_weeks"_s, 205, 50);
    New_Label(Grp_period_def, u"Lb_Period"_s, u"Period months / weeks"_s, {290, 54});
    Edt_period_months = Make_Number_Edit(Grp_period_def, u"Edt_period_months"_s, 440, 50);
    Edt_Period_Weeks = Make_Number_Edit(Grp_period_def, u"Edt_Period_Weeks"_s, 495, 50);
    // Stays hidden until FormShow knows whether the definition has periods. Arrange gives a hidden
    // group no height.
    Grp_period_def->hide();

    Grp_SqlText = new QGroupBox(u"S Q L"_s, this);
    Grp_SqlText->setObjectName(u"Grp_SqlText"_s);
    MM_SqlText = new QPlainTextEdit(Grp_SqlText);
    MM_SqlText->setObjectName(u"MM_SqlText"_s);
    MM_SqlText->setReadOnly(true);
    Grp_SqlText->setVisible(show_sql_);

    Sb_Params = new TScrollBox(this);
    Sb_Params->setObjectName(u"Sb_Params"_s);

    // Templates the lines take their places from (never shown).
    Lb_Design_Label = new TLabel(u"Lb_Design_Label"_s, this);
    Lb_Design_Label->setObjectName(u"Lb_Design_Label"_s);
    Lb_Design_Label->Set_Auto_Size(false);
    Lb_Design_Label->Set_Alignment(TText_Alignment::taLeftJustify);
    ed_design = new TMaskEdit(this);
    ed_design->setObjectName(u"ed_design"_s);
    Select_Design = new TSlctAdo(this);
    Select_Design->setObjectName(u"Select_Design"_s);
    dtp_pnl = new TZU_DATETIMEPICKER(this);
    dtp_pnl->setObjectName(u"dtp_pnl"_s);
    // Gives the templates their first geometry, at ratio 1. Hidden widgets keep their geometry, so
    // Build_Param_Line can still read it.
    Scale_Templates();
    for (QWidget* w : {static_cast<QWidget*>(Lb_Design_Label), static_cast<QWidget*>(ed_design),
                       static_cast<QWidget*>(Select_Design), static_cast<QWidget*>(dtp_pnl)})
        w->hide();

    Make_Buttons_And_Status(300);
    Arrange();
}

TFrm_Get_Tbl_Params::~TFrm_Get_Tbl_Params() = default;

// Stacks the parts from the top down, moving y past each group that is not hidden. With both
// groups shown the parameter box starts at 50 + 82 + 90 = 222 plus four margins; with neither, at
// 50 plus two. It must run again whenever a group's visibility or the dialog's width changes.
void TFrm_Get_Tbl_Params::Arrange()
{
    const int w = width() - 2 * Margin;
    int y = Margin + 50 + Margin;
    // isHidden asks about the group itself. isVisible would also be false while the dialog is not
    // yet on screen, as in the constructor, and the group would then get no place.
    if (!Grp_period_def->isHidden()) {
        Grp_period_def->setGeometry(Margin, y, w, 82);
        y += 82 + Margin;
    }
    if (!Grp_SqlText->isHidden()) {
        Grp_SqlText->setGeometry(Margin, y, w, 90);
        // 18 pixels stay free above for the group's title and 8 on the other sides: 90 - 18 - 8
        // leaves the height of 64.
        MM_SqlText->setGeometry(8, 18, w - 16, 64);
        y += 90 + Margin;
    }
    Place_Box_And_Buttons(y);
}

// Scales the label's width and the left edge of the inputs with the dialog, so that wider labels
// do not run under the inputs. Input widths, heights and tops stay as designed. At a width of 900
// against 600 the ratio is 1.5: the label grows from 150 to 225 and the edit moves from 170 to
// 255. Fractions are cut off, and an original width of 0 counts as ratio 1.
void TFrm_Get_Tbl_Params::Scale_Templates()
{
    const double ratio = form_width_original > 0 ? double(width()) / form_width_original : 1.0;
    const auto left = [ratio](const QRect& r) { return int(r.x() * ratio); };
    Lb_Design_Label->setGeometry(Design_Label.x(), Design_Label.y(), int(Design_Label.width() * ratio),
                                 Design_Label.height());
    ed_design->setGeometry(left(Design_Edit), Design_Edit.y(), Design_Edit.width(), Design_Edit.height());
    Select_Design->setGeometry(left(Design_Select), Design_Select.y(), Design_Select.width(), Design_Select.height());
    dtp_pnl->setGeometry(left(Design_Date_Time), Design_Date_Time.y(), Design_Date_Time.width(),
                         Design_Date_Time.height());
}

QString TFrm_Get_Tbl_Params::Log_Name() const
{
    return u"Frm_Get_Tbl_Params "_s + QString::number(TblDEfId);
}

void TFrm_Get_Tbl_Params::FormShow()
{
    // From here on Needs_Set_Up answers false, even if a later step of the set-up throws.
    Fields_created = true;
    const TTbl_Param_Head head = Read_Tbl_Param_Head(TblDEfId);
    Select_TableId->setText(QString::number(TblDEfId));
    Lb_Select_TableId->Set_Caption(head.Description);
    Get_period_params = head.Periods;
    Grp_period_def->setVisible(Get_period_params);
    MM_SqlText->setPlainText(SqlText);

    Scale_Templates();
    try {
        // A saved place that cannot be loaded is no reason to stop: the failure goes to the log
        // and the set-up goes on.
        Load_Form_Location(this, u"M"_s);
    } catch (const std::exception& e) {
        Write_Log(u"Frm_Get_Tbl_Params: saved place not used: "_s + Exception_Text(e));
    }
    // Comes after the period group was shown or hidden and after the saved place was loaded, since
    // both decide where the parts go.
    Arrange();
    GetParams();
    Setup_Form_Safe(this);

    if (Get_period_params) Dtp_start->setFocus();
    else Focuse_first_Line();
}

void TFrm_Get_Tbl_Params::GetParams()
{
    // Reset before the read, so that a read that throws leaves the dialog with no parameters
    // counted instead of the numbers of an earlier set-up.
    Max_Var_No = -1;
    VarNumbers.clear();
    No_of_Rcvd_Params = 0;
    const std::vector<TParam_Prompt> prompts = Read_Tbl_Param_Prompts(TblDEfId);
    Clear_Old_params();

    const TPlaceholders found = Scan_Placeholders(SqlText);
    VarNumbers = found.VarNumbers;
    Max_Var_No = found.Max_Var_No;
    // The plan gets the number of start_vars, not their values, so an empty value the caller
    // passed still counts as received.
    const TParam_Plan plan = Plan_Param_Lines(found, prompts, int(start_vars.size()), Tbl_Param_Policy);
    No_of_Rcvd_Params = plan.No_of_Rcvd_Params;
    // A parameter number that On_Screen already reports gets no second line.
    for (const TParam_Prompt& prompt : plan.Lines)
        if (!On_Screen(prompt.Param_No)) Build_Param_Line(prompt);
    Sb_Params->Update_Content_Size();

    // Tab: from the period group into the lines, then line after line.
    Chain_Line_Tabs(Edt_Period_Weeks);
    // One empty value for each index up to the highest number: a Max_Var_No of 4 gives five
    // entries, 0 to 4. Without placeholders it is -1 and the list is empty.
    result_vars = QVariantList(std::max(Max_Var_No + 1, 0));
}

// Reads the places from the hidden templates at the moment of the call, so a line follows the last
// Scale_Templates.
void TFrm_Get_Tbl_Params::Build_Param_Line(const TParam_Prompt& prompt)
{
    const TParam_Templates templates{.Label = Lb_Design_Label->geometry(),
                                     .Label_Alignment = Lb_Design_Label->Alignment(),
                                     .Label_Auto_Size = Lb_Design_Label->Auto_Size(),
                                     .Edit = ed_design->geometry(),
                                     .Select = Select_Design->geometry(),
                                     .Date_Time = dtp_pnl->geometry()};
    TParam_Line_Obj& line = Add_Param_Line(prompt, Tbl_Param_Policy, templates);
    // Only a line with a selection control needs handlers. They go through the dialog because the
    // selection's SQL may refer to values typed in other lines.
    if (line.Select_Val) {
        line.Select_Val->OnDblClick = [this](QObject* sender) { Select_DblClick(sender); };
        line.Select_Val->OnExit = [this](QObject* sender) { Select_Exit(sender); };
    }
}

// Builds the whole list anew from what the lines hold now. It therefore runs right before
// result_vars is used: on a double click, on leaving a selection and on OK.
void TFrm_Get_Tbl_Params::Param_Line_To_Sql_Value()
{
    result_vars = Param_Result_Vars(Max_Var_No, start_vars, No_of_Rcvd_Params, Line_Defs(), Line_Inputs(),
                                    Tbl_Param_Policy, Db_id);
}

// Skips lines that are hidden or have no input. If none is left, the focus stays where it was.
void TFrm_Get_Tbl_Params::Focuse_first_Line()
{
    for (const auto& line : Param_Lines) {
        QWidget* input = line->Input();
        if (!input || line->Hidden) continue;
        input->setFocus();
        return;
    }
}

void TFrm_Get_Tbl_Params::Select_DblClick(QObject* sender)
{
    auto* select = qobject_cast<TSlctAdo*>(sender);
    if (!select) return;
    // The mark [& in the first SQL line says that the selection depends on other parameters. An
    // empty Sel_Sql gives an empty string here and takes the plain way.
    if (!select->Sel_Sql.value(0).contains(u"[&"_s)) {
        select->Do_Select(select);
        return;
    }
    Param_Line_To_Sql_Value();
    select->Do_Select_with_vars(select, result_vars);
}

// Looks up the description for a typed code when the user leaves the field. Do_Tran takes no
// values, unlike Do_Select_with_vars, so the placeholders are replaced in Sel_Sql itself for the
// length of the call.
void TFrm_Get_Tbl_Params::Select_Exit(QObject* sender)
{
    auto* select = qobject_cast<TSlctAdo*>(sender);
    if (!select) return;
    if (!select->Sel_Sql.value(0).contains(u"[&"_s)) {
        select->Do_Tran(select);
        return;
    }
    // The first line with the other lines' values for the lookup, then the stored one again.
    Param_Line_To_Sql_Value();
    // This copy keeps the placeholders. Without putting it back, the values of the first lookup
    // would stay in the SQL and later changes in other lines would have no effect.
    const QStringList stored = select->Sel_Sql;
    QString expanded;
    try {
        expanded = Expand_Sql_Vars(stored.first(), result_vars);
    } catch (const std::exception& e) {
        // Sel_Sql has not been touched yet, so leaving here needs no restore.
        Show_Or_Log_Msg(Exception_Text(e));
        return;
    }
    select->Sel_Sql[0] = expanded;
    // Turns null if the selection is destroyed while Do_Tran runs; the restore is then skipped.
    const QPointer<TSlctAdo> alive(select);
    select->Do_Tran(select);
    if (alive) alive->Sel_Sql = stored;
}

void TFrm_Get_Tbl_Params::Btn_OkClick(QObject*)
{
    try {
        const QPointer<TFrm_Get_Tbl_Params> self(this);
        // Both lists run parallel to Param_Lines: index k means the same line in all three.
        const std::vector<TParam_Line_Def> defs = Line_Defs();
        const std::vector<TParam_Input_Value> inputs = Line_Inputs();
        for (std::size_t k = 0; k < defs.size(); ++k) {
            // A hidden line's default is not the user's to correct: the statement judges it.
            if (Param_Lines[k]->Hidden || Check_Param_Line_Value(defs[k], inputs[k], Tbl_Param_Policy)) continue;
            // The message box may have outlived the dialog.
            if (!self) return;
            if (QWidget* input = Param_Lines[k]->Input()) input->setFocus();
            return;
        }
        // Runs after every line has passed, so a refused value leaves no periods generated. If
        // this throws, neither the values are collected nor the dialog accepted.
        if (Get_period_params)
            Generate_Periods({.Start = Dtp_start->Date_Time(),
                              .Steps = Period_Number(Edt_steps->text()),
                              .Step_Months = Period_Number(Edt_Step_months->text()),
                              .Step_Weeks = Period_Number(Edt_Step_weeks->text()),
                              .Period_Months = Period_Number(Edt_period_months->text()),
                              .Period_Weeks = Period_Number(Edt_Period_Weeks->text())});
        Param_Line_To_Sql_Value();
        accept();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TFrm_Get_Tbl_Params::reject()
{
    // Selection lookups fill result_vars while the dialog is still open, so a cancel has to empty
    // it for the caller to see no values.
    result_vars.clear();
    QDialog::reject();
}
