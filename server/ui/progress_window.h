#pragma once

#include "foundation/util/progress_port.h"

#include <QProgressDialog>

#include <memory>

// The desktop's progress window: the status, the bar in percent and the elapsed and
// remaining seconds, repainted at once whenever its display changes (the run keeps the
// thread). Closing it clears Global_Progress_On.
class TProgress_Dialog_Window : public TProgress_Window {
public:
    TProgress_Dialog_Window();
    ~TProgress_Dialog_Window() override;

    void Prg_Start(int total, const QString& status) override;
    void Prg_Add(int count) override;

    QProgressDialog& Dialog() { return *dialog_; }

private:
    void Show_Display();

    std::unique_ptr<QProgressDialog> dialog_;
    TProgress_Display display_;
};

// Installs the window for the runs of the desktop (none on a thread other than the window's).
void Install_Progress_Window();
