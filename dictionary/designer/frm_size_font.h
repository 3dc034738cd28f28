#pragma once

// The designer's grid layout dialog "Size & Color": alignment, position, size and colour of the
// control a clicked data grid, design scroll box or panel grid stands for, a data grid's font,
// and a panel grid's row height and row-colour rule. The controls change only on OK, except
// the row height, which leaving "Panel Height" applies at once.

#include "dictionary/metadata/font_file.h"
#include "dictionary/rules/size_dialog_rules.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QComboBox;
class QEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TLabel;
class TMaskEdit;
class TPanel;
class TSlctAdo;
class TStatusBar;

class TFrmSizeFont : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSizeFont(QWidget* parent = nullptr);
    ~TFrmSizeFont() override;

    // Set by the caller before showing; the three grid values are read back after OK.
    QPointer<QWidget> TheSender;
    int KindId = 0;
    int GRD_Color_Tbl = 0;
    QString Grd_Color_Fld;
    int Grd_Panel_Height = 0;
    bool Local_changes = false;

    TLabel* LbTop = nullptr;
    QLineEdit* EdtTop = nullptr;
    TLabel* LbLeft = nullptr;
    QLineEdit* EdtLeft = nullptr;
    TLabel* LbWIDth = nullptr;
    QLineEdit* EdtWIDth = nullptr;
    TLabel* LbHeight = nullptr;
    QLineEdit* EdtHeight = nullptr;
    TLabel* LbColor = nullptr;
    TPanel* PnColor = nullptr;
    TLabel* Lb_Allign = nullptr;
    QComboBox* Cmb_Allign = nullptr;
    TLabel* lb_font = nullptr;
    QComboBox* CmbxGetFont = nullptr;
    QGroupBox* Grp_CTRL_Def = nullptr;
    TLabel* Lb_Panel_Height = nullptr;
    TMaskEdit* Edt_Panel_Height = nullptr;
    TLabel* Lb_Color_Fld = nullptr;
    QComboBox* Cmbx_Color_Fld = nullptr;
    TLabel* Lb_Color_Table = nullptr;
    TSlctAdo* Select_Color_Table = nullptr;
    TLabel* Lb_Select_Color_Table = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void FormActivate();
    void Timer1Timer();
    void Cmb_AllignChange();
    void Edt_Panel_HeightExit();
    void PnColorClick();
    void BtOkClick();
    void BtCancelClick();
    void Enable_Edit(bool top, bool left, bool height, bool width);

    // What the clicked control stands for (set when shown).
    TSize_Target Target_Kind() const { return kind_; }
    QWidget* Target() const { return target_.data(); }
    const TFont_List& Fonts() const { return fonts_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Resolve_Target();
    void Fill_Ctrl_Grid_Def();
    void Show_Bounds(int item);
    void Apply_Colors();
    QWidget* Row_Panel() const;

    TSize_Target kind_ = TSize_Target::None;
    QPointer<QWidget> target_;
    QPointer<QWidget> panel_grid_;  // the panel grid of a panel grid or of a row panel's box
    bool filling_ = false;
    bool exiting_ = false;
    TFont_List fonts_;
};
