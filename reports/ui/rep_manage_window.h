#pragma once

// The report manager's window over its headless state (reports/manage/rep_manage.h): the list
// of definitions, their edits, the group selector, the output name, the buttons and the Excel
// status picture. It is made for one showing and shows the manager's fields; the texts typed
// go back into them.

#include "reports/manage/rep_manage.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>

#include <memory>

class QProgressBar;
class TDataSource;
class TDBGrid;
class TLabel;
class TMaskEdit;
class TPanel;
class TSlctAdo;
class TZU_PIC_BTN;

class TRep_Manage_Window : public QDialog, public TRep_Manage_Ui {
    Q_OBJECT
public:
    explicit TRep_Manage_Window(Tfrm_rep_Manage& manager, QWidget* parent = nullptr);
    ~TRep_Manage_Window() override;

    Tfrm_rep_Manage& Manager() const { return *manager_; }

    TDataSource* DS_SELECT_REP = nullptr;
    TDBGrid* DG_SELECT_REP = nullptr;
    TPanel* Pn_Edit = nullptr;
    TMaskEdit* Edt_Description = nullptr;
    TMaskEdit* Edt_Name = nullptr;
    TMaskEdit* Edt_Excel_File_Path = nullptr;
    TMaskEdit* Edt_From_Row = nullptr;
    TMaskEdit* Edt_From_Col = nullptr;
    TSlctAdo* SELECT_GROUP = nullptr;
    TLabel* Lb_Select_GRoup = nullptr;
    TMaskEdit* Edt_dest = nullptr;
    TZU_PIC_BTN* bt_new = nullptr;
    TZU_PIC_BTN* Bt_add = nullptr;
    TZU_PIC_BTN* bt_del = nullptr;
    TZU_PIC_BTN* bt_design = nullptr;
    TZU_PIC_BTN* bt_print = nullptr;
    TZU_PIC_BTN* bt_print_pdf = nullptr;
    TZU_PIC_BTN* Bt_Descicion = nullptr;
    TZU_PIC_BTN* Bt_Execl = nullptr;
    TZU_PIC_BTN* btn_export_excel = nullptr;
    TZU_PIC_BTN* Bt_Exit = nullptr;
    TLabel* Img_Excel_Status = nullptr;
    TLabel* Img_Enabled_False = nullptr;
    TLabel* Img_Green_Light = nullptr;
    TLabel* Img_Red_On = nullptr;
    QProgressBar* Pb_Excel = nullptr;

    // TRep_Manage_Ui
    void Show_Fields() override;
    void Group_Tran() override;
    void Repaint() override;
    QString Ask_Save_File(const TFile_Question& question) override;
    QString Ask_Open_File(const TFile_Question& question) override;
    void Show_Decision(const TDRXQVQuery& qry) override;
    void Close() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMaskEdit* Add_Edit(const QString& name, const QString& caption, const QRect& rect, int max_length,
                        QString TRep_Manage_Fields::*field);
    TZU_PIC_BTN* Add_Button(const QString& name, const QString& caption, const QRect& rect, void (Tfrm_rep_Manage::*click)());
    QString Ask_File(const TFile_Question& question, bool save);
    void Group_Back();

    QPointer<Tfrm_rep_Manage> manager_;
    bool shown_ = false;
};

// Shows the desktop's window over the manager at its openings, and makes the table runtime's
// print buttons.
void Install_Rep_Manage_Window();
