#pragma once

#include <QPushButton>
#include <QString>

// The command button of the forms. A standard button of kind "OK" is the form's default
// button while it is enabled.
class TZU_PIC_BTN : public QPushButton {
    Q_OBJECT
public:
    explicit TZU_PIC_BTN(QWidget* parent = nullptr);

    QString Btn_Kind;
    bool BTN_STANDART = false;
};
