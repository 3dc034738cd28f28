#pragma once

#include <QWidget>

#include <array>

class QFrame;
class QLabel;
class QStatusBar;
class QTimer;
class TZU_PIC_BTN;

// The shared base window: a panel filling the form with a status bar (four panels: a caption,
// the date, the time, a fourth) at the bottom, above it a bottom panel whose right panel holds
// the Exit button. The date and time panels follow the clock on activation and every 6 s. A
// derived form supplies BTN_EXITClick.
class Tform1 : public QWidget {
    Q_OBJECT
public:
    explicit Tform1(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QFrame* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    TZU_PIC_BTN* BTN_EXIT = nullptr;
    QTimer* Timer1 = nullptr;

    // The status bar's panels, 0 to 3.
    QLabel* Status_Panel(int index) const { return status_panels_.at(index); }

    void FormActivate();
    void Timer1Timer();

protected:
    virtual void BTN_EXITClick() {}
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show_Clock();
    void Lay_Out();

    std::array<QLabel*, 4> status_panels_{};
};
