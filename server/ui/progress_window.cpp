#include "progress_window.h"

#include "foundation/text/translation.h"
#include "foundation/util/progress_globals.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::StringLiterals;

TProgress_Dialog_Window::TProgress_Dialog_Window() : dialog_(std::make_unique<QProgressDialog>())
{
    QProgressDialog& d = *dialog_;
    d.setObjectName(u"frm_Progress"_s);
    d.setWindowTitle(u"frm_Progress"_s);
    d.setWindowModality(Qt::NonModal);
    d.setCancelButton(nullptr);
    d.setAutoClose(false);
    d.setAutoReset(false);
    d.setMinimumDuration(0);
    d.setRange(0, 100);
    d.setValue(0);
    d.setLabelText(Translate(u"Initilize"_s));
    d.show();
}

TProgress_Dialog_Window::~TProgress_Dialog_Window()
{
    dialog_->close();
    Global_Progress_On = false;
}

void TProgress_Dialog_Window::Prg_Start(int total, const QString& status)
{
    display_.Start(total, status);
    Show_Display();
}

void TProgress_Dialog_Window::Prg_Add(int count)
{
    if (display_.Add(count)) Show_Display();
}

void TProgress_Dialog_Window::Show_Display()
{
    QProgressDialog& d = *dialog_;
    d.setLabelText(display_.Status() + u"\n"_s + Translate(u"Elapsed (Sec)"_s) + u" "_s + display_.Elapsed_Text() +
                   u"    "_s + Translate(u"Remaining (Sec)"_s) + u" "_s + display_.Remaining_Text());
    d.setValue(display_.Percent());
    d.repaint();
}

void Install_Progress_Window()
{
    Set_Progress_Window_Hook([]() -> std::unique_ptr<TProgress_Window> {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) return nullptr;
        return std::make_unique<TProgress_Dialog_Window>();
    });
}
