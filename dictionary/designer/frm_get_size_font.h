#pragma once

// The designer's field layout dialog "Size & Font": width, height, font, reading direction and,
// for a control with a caption, the caption of one control of the screen under design. The
// control changes only on OK.

#include "dictionary/metadata/font_file.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QEvent;
class QLineEdit;
class QPushButton;
class QTimer;
class TLabel;
class TPanel;
class TRadioGroup;
class TStatusBar;

class TFrm_Get_Size_Font : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Get_Size_Font(QWidget* parent = nullptr);
    ~TFrm_Get_Size_Font() override;

    QPointer<QWidget> TheSender;  // the clicked control, set before showing
    bool Local_changes = false;

    TPanel* pnl_info = nullptr;
    TLabel* LbWIDth = nullptr;
    QLineEdit* EdtWIDth = nullptr;
    TLabel* LbHeight = nullptr;
    QLineEdit* EdtHeight = nullptr;
    TLabel* Lb_Font = nullptr;
    QComboBox* CmbxGetFont = nullptr;
    TRadioGroup* RgHebrewEnabled = nullptr;
    TLabel* Lbl_Label = nullptr;
    QLineEdit* Edt_Label = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtCancel = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void FormActivate();
    void Timer1Timer();
    void BtOkClick();
    void BtCancelClick();
    void Show_HEBREW_ENABLED(QWidget* ctrl);

    // The fonts of the font file, the items of CmbxGetFont.
    const TFont_List& Fonts() const { return fonts_; }

protected:
    bool event(QEvent* event) override;

private:
    TFont_List fonts_;
};
