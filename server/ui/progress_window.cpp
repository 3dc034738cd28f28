/*
 * Gives a run a progress window through an installed factory, and turns the run's calls into
 * nothing once that window has been closed.
 */
#include "progress_window.h"

#include "foundation/progress/progress_globals.h"

#include <QCoreApplication>
#include <QThread>

TProgress_Dialog_Window::TProgress_Dialog_Window() : form_(new Tfrm_Progress) {}

TProgress_Dialog_Window::~TProgress_Dialog_Window()
{
    if (form_) {
        form_->close();
        // The run keeps the thread: the window goes now rather than at the next event loop.
        delete form_.data();
    }
    Global_Progress_On = false;
}

void TProgress_Dialog_Window::Prg_Start(int total, const QString& status)
{
    if (form_) form_->Prg_Start(total, status);
}

void TProgress_Dialog_Window::Prg_Add(int count)
{
    if (form_) form_->Prg_Add(count);
}

void Install_Progress_Window()
{
    Set_Progress_Window_Hook([]() -> std::unique_ptr<TProgress_Window> {
        // Widgets may only be used on the application's thread, so a run elsewhere gets no window.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) return nullptr;
        return std::make_unique<TProgress_Dialog_Window>();
    });
}
