#pragma once

#include "foundation/progress/progress_model.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

// The progress window of a long run, shown at creation and freed when it closes (closing clears
// Global_Progress_On). Driven directly (Prg_Start, Prg_Add) or, after start_global_progress,
// by its timer reading the global progress variables; what it shows comes from its model.
class Tfrm_Progress : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_Progress(QWidget* parent = nullptr);

    QProgressBar* ProgressBar = nullptr;
    QLabel* Lbl_Perc = nullptr;
    QLabel* Lbl_Elapsed = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Lbl_Remain = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Lbl_Status = nullptr;
    QTimer* Timer1 = nullptr;

    void Prg_Start(int total, const QString& status);
    void Prg_Add(int count);
    void start_global_progress(const QString& caption);
    void Timer1Timer();

    const TProgress_Model& Model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Show_Model();

    TProgress_Model model_;
};
