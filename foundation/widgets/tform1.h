#pragma once

#include <QWidget>

class QTimer;
class TPanel;
class TStatusBar;
class TZU_PIC_BTN;

// The shared base window: a panel filling the form with a status bar (four panels: a caption,
// the date, the time, a fourth) at the bottom, above it a bottom panel whose right panel holds
// the Exit button. The date and time panels follow the clock on activation and every 6 s. A
// derived form supplies BTN_EXITClick, which the button calls through its OnClick.
class Tform1 : public QWidget {
    Q_OBJECT
public:
    explicit Tform1(QWidget* parent = nullptr);

    TPanel* Panel1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TPanel* Panel2 = nullptr;
    TPanel* Panel3 = nullptr;
    TZU_PIC_BTN* BTN_EXIT = nullptr;
    QTimer* Timer1 = nullptr;

    void FormActivate();
    void Timer1Timer();

protected:
    virtual void BTN_EXITClick() {}
    bool event(QEvent* event) override;

private:
    void Show_Clock();
};
