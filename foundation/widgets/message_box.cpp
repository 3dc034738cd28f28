/*
 * Shows each operator message as a modal information box without a parent window, titled with the
 * application title.
 */
#include "message_box.h"

#include "foundation/log/operator_messages.h"
#include "foundation/util/app_info.h"

#include <QMessageBox>

void Install_Widget_Message_Box()
{
    Set_Message_Box_Hook([](const QString& text) {
        QMessageBox::information(nullptr, Application_Title(), text, QMessageBox::Ok);
    });
}
