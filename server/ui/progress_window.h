#pragma once

#include "foundation/progress/progress_port.h"
#include "foundation/widgets/frm_progress.h"

#include <QPointer>

// The desktop's progress window for a run that drives it step by step: a Tfrm_Progress,
// repainted at once whenever its display changes (the run keeps the thread), closed and freed
// with this object. Closing it clears Global_Progress_On.
class TProgress_Dialog_Window : public TProgress_Window {
public:
    TProgress_Dialog_Window();
    ~TProgress_Dialog_Window() override;

    void Prg_Start(int total, const QString& status) override;
    void Prg_Add(int count) override;

    // Null once the window has been closed.
    Tfrm_Progress* Form() const { return form_; }

private:
    // The window frees itself when it closes.
    QPointer<Tfrm_Progress> form_;
};

// Installs the window for the runs of the desktop (none on a thread other than the window's).
void Install_Progress_Window();
