#include "zu_pic_btn.h"

TZU_PIC_BTN::TZU_PIC_BTN(QWidget* parent) : QPushButton(parent) {}
