#include "ui_direction.h"

#include "foundation/text/translation.h"

#include <QApplication>

void Install_Desktop_Ui_Hook()
{
    Set_Desktop_Ui_Hook([](bool rtl, const QString& title) {
        if (!qApp) return;
        // The settings may be loaded on another thread; widgets change on the GUI thread.
        QMetaObject::invokeMethod(qApp, [rtl, title] {
            if (rtl) QApplication::setLayoutDirection(Qt::RightToLeft);
            QApplication::setApplicationDisplayName(title);
        });
    });
}
