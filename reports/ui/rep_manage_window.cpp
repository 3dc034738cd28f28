/*
 * Puts the report manager on screen: the manager holds the state and does the work, while the
 * window lays out controls and carries values both ways. Typed text goes straight into the
 * manager's Fields, buttons call the manager's methods, and Show_Fields copies Fields back to the
 * controls. The group selector fills in its own code and label, so these are copied into Fields
 * after each lookup. The manager reaches the window through Ui, which is set at the end of
 * construction and cleared on destruction. The window runs modally, and the manager's FormShow
 * waits for the first show.
 */
#include "reports/ui/rep_manage_window.h"

#include "reports/ui/frm_decision.h"
#include "reports/ui/zuprint.h"
#include "reports/ui/zuqbf.h"

#include "foundation/db/main_db_object.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"
#include "foundation/text/translation.h"
#include "foundation/widgets/align_layout.h"
#include "foundation/widgets/ctrls_enabled.h"
#include "foundation/widgets/data_controls.h"
#include "foundation/widgets/form_builders.h"
#include "foundation/widgets/form_setup.h"
#include "foundation/widgets/mask_edit.h"
#include "foundation/widgets/select_edit.h"
#include "foundation/widgets/std_controls.h"
#include "foundation/widgets/zu_pic_btn.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>

using namespace Qt::StringLiterals;

namespace {

// A round light of one colour, as the status pictures show.
QPixmap Light(const QColor& color)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared first; the corners outside the circle
    // stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(160), 1));
    painter.setBrush(color);
    // The 1 pixel outline is centred on the edge: the circle runs from 1.5 to 14.5, the outline
    // from 1 to 15, so nothing is cut off at 16.
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return pixmap;
}

TLabel* Add_Picture(QWidget* parent, const QString& name, const QPixmap& pixmap, const QPoint& at, bool visible)
{
    auto* picture = new TLabel(parent);
    picture->setObjectName(name);
    picture->Set_Auto_Size(false);
    picture->setGeometry(QRect(at, pixmap.size()));
    picture->setPixmap(pixmap);
    picture->setVisible(visible);
    return picture;
}

void Show_Text(QLineEdit* edit, const QString& text)
{
    // Setting even an equal text would move the cursor to the end and clear the undo history,
    // which would disturb an operator typing while Show_Fields runs.
    if (edit->text() != text) edit->setText(text);
}

}  // namespace

TRep_Manage_Window::TRep_Manage_Window(Tfrm_rep_Manage& manager, QWidget* parent)
    : QDialog(parent), manager_(&manager)
{
    setObjectName(u"frm_rep_Manage"_s);
    setWindowTitle(u"Report Management"_s);
    resize(660, 470);

    DS_SELECT_REP = new TDataSource(this, &manager.QRY_SELECT_REP);
    DS_SELECT_REP->setObjectName(u"DS_SELECT_REP"_s);

    Pn_Edit = new TPanel(this);
    Pn_Edit->setObjectName(u"Pn_Edit"_s);
    Pn_Edit->Set_Bevel_Outer(TBevel_Cut::bvNone);
    Pn_Edit->resize(width(), 196);
    Set_Align(Pn_Edit, TAlign::alBottom);

    DG_SELECT_REP = New_Row_Grid(this, u"DG_SELECT_REP"_s,
        {{.FieldName = u"REP_NO"_s, .Title_Caption = u"#"_s, .Width = 40},
         {.FieldName = u"REP_DESC"_s, .Title_Caption = u"Description"_s, .Width = 170},
         {.FieldName = u"REP_NAME"_s, .Title_Caption = u"Name"_s, .Width = 140},
         {.FieldName = u"REP_EXCEL_FNAME"_s, .Title_Caption = u"EXCEL F.Name"_s, .Width = 160},
         {.FieldName = u"GROUP_NAME"_s, .Title_Caption = u"Group"_s, .Width = 120}},
        DS_SELECT_REP);

    using F = TRep_Manage_Fields;
    Edt_Description = Add_Edit(u"Edt_Description"_s, u" Description "_s, {140, 6, 200, 21}, 50, &F::Edt_Description);
    Edt_Name = Add_Edit(u"Edt_Name"_s, u" Name "_s, {440, 6, 200, 21}, 50, &F::Edt_Name);
    Edt_Excel_File_Path =
        Add_Edit(u"Edt_Excel_File_Path"_s, u"File Name and Path"_s, {140, 34, 340, 21}, 80, &F::Edt_Excel_File_Path);
    // Add_Edit has already connected its own handler to this signal, and Qt calls them in the
    // order of connection, so Fields holds the new path when the manager is told.
    connect(Edt_Excel_File_Path, &QLineEdit::textEdited, this, [this] {
        Run_Guarded([this] {
            if (manager_) manager_->Edt_Excel_File_PathChange();
        });
    });
    Edt_Excel_File_Path->OnDblClick = [this](QObject*) {
        Run_Guarded([this] {
            if (manager_) manager_->Edt_Excel_File_PathDblClick();
        });
    };
    Edt_From_Row = Add_Edit(u"Edt_From_Row"_s, u" Start Row "_s, {140, 62, 50, 21}, 9, &F::Edt_From_Row);
    Edt_From_Col = Add_Edit(u"Edt_From_Col"_s, u" Start Column "_s, {300, 62, 50, 21}, 9, &F::Edt_From_Col);

    // These three stay hidden and serve as a store of pictures: Show_Fields copies one of them to
    // Img_Excel_Status, which is the visible one.
    Img_Enabled_False = Add_Picture(Pn_Edit, u"Img_Enabled_False"_s, Light(QColor(160, 160, 160)), {540, 36}, false);
    Img_Green_Light = Add_Picture(Pn_Edit, u"Img_Green_Light"_s, Light(QColor(40, 180, 60)), {560, 36}, false);
    Img_Red_On = Add_Picture(Pn_Edit, u"Img_Red_On"_s, Light(QColor(220, 40, 30)), {580, 36}, false);
    Img_Excel_Status = Add_Picture(Pn_Edit, u"Img_Excel_Status"_s, Img_Enabled_False->pixmap(), {488, 36}, true);

    New_Label(Pn_Edit, u"Lb_Group"_s, u" Group "_s, {362, 64});
    Lb_Select_GRoup = New_Label(Pn_Edit, u"Lb_Select_GRoup"_s, u"(Empty)"_s, {466, 64});
    SELECT_GROUP = new TSlctAdo(Pn_Edit, Lb_Select_GRoup);
    SELECT_GROUP->setObjectName(u"SELECT_GROUP"_s);
    SELECT_GROUP->setGeometry(410, 62, 50, 21);
    // Loc_Sql starts with AND, so it fits only behind a query that already has a WHERE. The
    // aliases CODE and GROUP_NAME must match the two field names set below.
    SELECT_GROUP->Sel_Sql = {u"Select GROUPID as CODE ,GROUPNAME as GROUP_NAME FRom ZUGROUPS WHERE GROUPID>-1"_s};
    SELECT_GROUP->Loc_Sql = u"AND GROUPID="_s;
    SELECT_GROUP->Sel_Code_FNAME = u"CODE"_s;
    SELECT_GROUP->Sel_Desc_FNAME = u"GROUP_NAME"_s;
    SELECT_GROUP->Sel_DATAbaseNAME = Main_Db_Name;
    SELECT_GROUP->Sel_Str_Code = false;
    SELECT_GROUP->Sel_Accept_Not_Found = false;
    // Typing stores the raw code only; the label in Fields follows when the selector is left.
    connect(SELECT_GROUP, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (manager_) manager_->Fields.SELECT_GROUP = text;
    });
    // A text set by the program does not emit textEdited, so after a selection or a lookup
    // Group_Back has to carry the code and label into Fields.
    SELECT_GROUP->OnDblClick = [this](QObject* sender) {
        Run_Guarded([&] {
            SELECT_GROUP->Do_Select(sender);
            Group_Back();
        });
    };
    SELECT_GROUP->OnExit = [this](QObject* sender) {
        Run_Guarded([&] {
            SELECT_GROUP->Do_Tran(sender);
            Group_Back();
        });
    };

    Edt_dest = Add_Edit(u"Edt_dest"_s, u" Output "_s, {140, 90, 340, 21}, 255, &F::Edt_dest);

    using M = Tfrm_rep_Manage;
    bt_new = Add_Button(u"bt_new"_s, u"New"_s, {8, 124, 75, 25}, &M::Bt_NewClick);
    Bt_add = Add_Button(u"Bt_add"_s, u"Update"_s, {93, 124, 75, 25}, &M::Bt_ADDClick);
    bt_del = Add_Button(u"bt_del"_s, u"Delete"_s, {178, 124, 75, 25}, &M::Bt_DelClick);
    bt_design = Add_Button(u"bt_design"_s, u"Design"_s, {263, 124, 75, 25}, &M::Bt_DesignClick);
    bt_print = Add_Button(u"bt_print"_s, u"Print"_s, {348, 124, 75, 25}, &M::Bt_PrintClick);
    bt_print_pdf = Add_Button(u"bt_print_pdf"_s, u"Print PDF"_s, {8, 156, 75, 25}, &M::bt_print_pdfClick);
    Bt_Descicion = Add_Button(u"Bt_Descicion"_s, u"Decision"_s, {93, 156, 75, 25}, &M::Bt_DescicionClick);
    Bt_Execl = Add_Button(u"Bt_Execl"_s, u"Excel"_s, {178, 156, 75, 25}, &M::Bt_ExeclClick);
    btn_export_excel = Add_Button(u"btn_export_excel"_s, u"Export to Excel"_s, {263, 156, 160, 25}, &M::btn_export_excelClick);
    Bt_Exit = Add_Button(u"Bt_Exit"_s, u"Exit"_s, {565, 156, 75, 25}, &M::Bt_ExitClick);
    // The panel was given the window's width of 660 before this, so the anchor keeps a gap of 660
    // - (565 + 75) = 20 pixels at the right.
    Set_Anchors(Bt_Exit, akTop | akRight);

    Pb_Excel = new QProgressBar(Pn_Edit);
    Pb_Excel->setObjectName(u"Pb_Excel"_s);
    Pb_Excel->setGeometry(8, 186, 300, 8);
    Pb_Excel->setVisible(false);

    // Set once all controls exist, since from here on the manager can call back into the window.
    manager_->Ui = this;
    // A data module rebuilt while the window is open takes its manager along: the window goes too.
    connect(&manager, &QObject::destroyed, this, &QWidget::close);
    Setup_Form_Safe(this);
}

TRep_Manage_Window::~TRep_Manage_Window()
{
    // Ui is cleared only while it still points here, so another window that has taken it over
    // stays connected.
    if (manager_ && manager_->Ui == this) manager_->Ui = nullptr;
    // The data source is a child object and lives on into the base destructor; it lets go of the
    // manager's query before that.
    DS_SELECT_REP->Set_DataSet(nullptr);
}

// The caption's place follows from the edit's x: 140 puts it at 8, while 440 gives 340 and 300
// gives 200. A new first column at another x would need the test changed too.
TMaskEdit* TRep_Manage_Window::Add_Edit(const QString& name, const QString& caption, const QRect& rect, int max_length,
                                        QString TRep_Manage_Fields::*field)
{
    // The caption left of the edit: at the panel's edge for the first column.
    New_Label(Pn_Edit, u"Lb_"_s + name, caption, {rect.x() == 140 ? 8 : rect.x() - 100, rect.y() + 2});
    auto* edit = new TMaskEdit(Pn_Edit);
    edit->setObjectName(name);
    edit->setGeometry(rect);
    edit->setMaxLength(max_length);
    // textEdited fires for the operator's typing only, so the texts that Show_Fields sets are not
    // written back to Fields.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        if (manager_) manager_->Fields.*field = text;
    });
    return edit;
}

TZU_PIC_BTN* TRep_Manage_Window::Add_Button(const QString& name, const QString& caption, const QRect& rect,
                                            void (Tfrm_rep_Manage::*click)())
{
    // The method pointer is called on the manager at the time of the click, and a click without a
    // manager does nothing.
    TZU_PIC_BTN* button = New_Button(Pn_Edit, name, caption, rect, [this, click] {
        if (manager_) (manager_->*click)();
    });
    button->Btn_Kind = name;
    // As it is not standard, a shortcut finds the button by its object name, and the designer
    // binds it to this window instead of globally; Btn_Kind plays no part in that search.
    button->BTN_STANDART = false;
    return button;
}

void TRep_Manage_Window::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_) return;
    // Set before the call, so a further show event, even one that comes while FormShow is running,
    // does not start it again.
    shown_ = true;
    Run_Guarded([this] { manager_->FormShow(); });
}

void TRep_Manage_Window::Show_Fields()
{
    const TRep_Manage_Fields& f = manager_->Fields;
    setWindowTitle(f.Caption);
    Show_Text(Edt_Description, f.Edt_Description);
    Show_Text(Edt_Name, f.Edt_Name);
    Show_Text(Edt_Excel_File_Path, f.Edt_Excel_File_Path);
    Show_Text(Edt_From_Row, f.Edt_From_Row);
    Show_Text(Edt_From_Col, f.Edt_From_Col);
    Show_Text(SELECT_GROUP, f.SELECT_GROUP);
    Lb_Select_GRoup->Set_Caption(f.Lb_Select_GRoup);
    Show_Text(Edt_dest, f.Edt_dest);
    Bt_add->setText(f.Bt_add_Caption);
    bt_del->setText(f.bt_del_Caption);

    // The panel as a whole comes first because the buttons sit in it too; the loop below then
    // gives each button its own state. The other way round, the panel's setting would overwrite
    // them.
    Set_Ctrls_Enabled(Pn_Edit, f.Edits_Enabled);
    const TRep_Manage_Buttons& b = f.Enabled;
    const std::pair<TZU_PIC_BTN*, bool> buttons[] = {
        {bt_new, b.bt_new},       {Bt_add, b.Bt_add},     {bt_del, b.bt_del},
        {bt_design, b.bt_design}, {bt_print, b.bt_print}, {bt_print_pdf, b.bt_print_pdf},
        {Bt_Descicion, b.Bt_Descicion}, {Bt_Execl, b.Bt_Execl}, {btn_export_excel, b.btn_export_excel},
        {Bt_Exit, b.Bt_Exit}};
    for (const auto& [button, enabled] : buttons) button->setEnabled(enabled);

    // Any status other than Running or Ready shows the grey light.
    const TLabel* picture = f.Excel_Status == TExcel_Status::Running ? Img_Red_On
                            : f.Excel_Status == TExcel_Status::Ready ? Img_Green_Light
                                                                     : Img_Enabled_False;
    Img_Excel_Status->setPixmap(picture->pixmap());
    // A pixmap does not tell which light it came from, so the name is kept beside it.
    Img_Excel_Status->setProperty("Picture", picture->objectName());
    Pb_Excel->setVisible(f.Pb_Excel_Visible);
}

void TRep_Manage_Window::Group_Back()
{
    if (!manager_) return;
    manager_->Fields.SELECT_GROUP = SELECT_GROUP->Text();
    manager_->Fields.Lb_Select_GRoup = Lb_Select_GRoup->Caption();
}

void TRep_Manage_Window::Group_Tran()
{
    // Used for a code that the manager has put into Fields: it goes into the selector, is looked
    // up there, and comes back together with its label. The lookup is called directly because
    // setting the text does not trigger it.
    SELECT_GROUP->setText(manager_->Fields.SELECT_GROUP);
    SELECT_GROUP->Do_Tran(SELECT_GROUP);
    Group_Back();
}

// Paints at once instead of waiting for the event loop as update() would, so a change shows even
// while the manager is busy.
void TRep_Manage_Window::Repaint() { repaint(); }

QString TRep_Manage_Window::Ask_File(const TFile_Question& question, bool save)
{
    QFileDialog dialog(this, question.Title, question.Folder, question.Filter);
    dialog.setObjectName(save ? u"Save_Excel_Dialog"_s : u"Open_Excel_Dialog"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving takes a name that does not exist yet; opening insists on an existing file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(question.Default_Suffix);
    if (!question.File_Name.isEmpty()) dialog.selectFile(question.File_Name);
    // Cancel gives an empty string, so callers must read that as no choice. value(0) gives the
    // same for an empty list, where an index would be out of range.
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}

QString TRep_Manage_Window::Ask_Save_File(const TFile_Question& question) { return Ask_File(question, true); }

QString TRep_Manage_Window::Ask_Open_File(const TFile_Question& question) { return Ask_File(question, false); }

void TRep_Manage_Window::Show_Decision(const TDRXQVQuery& qry) { Show_Decision_Window(qry); }

void TRep_Manage_Window::Close() { close(); }

void Install_Rep_Manage_Window()
{
    Set_Rep_Manage_Window([](Tfrm_rep_Manage& manager) {
        // The window lives on the stack for as long as exec() runs, so its destructor has detached
        // it from the manager before control returns to the caller. Without an active window the
        // parent is null and it opens on its own.
        TRep_Manage_Window window(manager, QApplication::activeWindow());
        window.exec();
    });
    Install_Print_Button_Maker();
    Install_Range_Button_Maker();
}
