/*
 * Builds and serves the parts that the layout dialogs share. The dialogs create buttons and timer
 * in their constructors, pass their events to Dispatch_Show_Activate and refresh the clock from
 * the timer. Callbacks run through Run_Guarded.
 */
#include "dictionary/designer/size_dialog_parts.h"

#include "foundation/config/ini_config.h"
#include "foundation/forms/status_clock.h"
#include "foundation/log/operator_messages.h"
#include "foundation/util/date_time.h"
#include "foundation/widgets/std_controls.h"

#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;

TOk_Cancel New_Ok_Cancel(QDialog* dialog, int top, int cancel_left)
{
    auto* ok = Named(new QPushButton(u"OK"_s, dialog), u"BtOk"_s);
    ok->setGeometry(16, top, 90, 28);
    // The default button answers the Enter key.
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton(u"CANCEL"_s, dialog), u"BtCancel"_s);
    cancel->setGeometry(cancel_left, top, 90, 28);
    return {ok, cancel};
}

QTimer* New_Clock_Timer(QDialog* dialog, std::function<void()> tick)
{
    auto* timer = Named(new QTimer(dialog), u"Timer1"_s);
    timer->setInterval(6000);
    // The dialog is the timer's parent and the context of the connection, so ticks end with the
    // dialog and the captured callback is not run after it.
    QObject::connect(timer, &QTimer::timeout, dialog, [tick = std::move(tick)] { Run_Guarded(tick); });
    timer->start();
    return timer;
}

void Show_Status_Clock(TStatusBar* bar)
{
    const TStatus_Clock_Texts texts = Status_Clock_Texts(Now());
    bar->Set_Panel_Text(1, texts.Date);
    bar->Set_Panel_Text(2, texts.Time);
}

void Load_Font_Items(TFont_List& fonts, QComboBox* combo)
{
    // List and combo box are emptied together, so that combo index i stays the index of font i.
    fonts.Clear();
    combo->clear();
    Load_Font_File(Get_Ini(u"General"_s, u"Font_File"_s), fonts);
    for (int i = 0; i < fonts.Count(); ++i) combo->addItem(fonts.Text(i));
}

void Dispatch_Show_Activate(const QEvent* event, const std::function<void()>& show,
                            const std::function<void()>& activate)
{
    if (event->type() == QEvent::Show) {
        Run_Guarded(show);
        Run_Guarded(activate);
    } else if (event->type() == QEvent::WindowActivate) {
        Run_Guarded(activate);
    }
}
