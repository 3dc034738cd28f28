#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Answers the modal windows a test opens: each step runs, from the event loop, on the next
// modal widget that opens (one no earlier step handled and not open when the steps were
// armed). A step may open another modal window; the following step answers that one.
class TModal_Answer {
public:
    using TStep = std::function<void(QWidget&)>;
    explicit TModal_Answer(std::vector<TStep> steps);
    explicit TModal_Answer(TStep step) : TModal_Answer(std::vector<TStep>{std::move(step)}) {}
    ~TModal_Answer();
    TModal_Answer(const TModal_Answer&) = delete;
    TModal_Answer& operator=(const TModal_Answer&) = delete;

    // How many steps have run.
    int Answered() const { return next_; }
    bool Done() const { return next_ == static_cast<int>(steps_.size()); }
    // The widgets the steps ran on, in order (null once closed and deleted).
    const std::vector<QPointer<QWidget>>& Widgets() const { return handled_; }

private:
    void Poll();
    std::vector<TStep> steps_;
    std::vector<QPointer<QWidget>> handled_;
    QPointer<QWidget> open_at_start_;
    int next_ = 0;
    std::unique_ptr<QObject> context_;
};

// Steps for TModal_Answer.
TModal_Answer::TStep Press_Key(Qt::Key key);
TModal_Answer::TStep Click_Button(QMessageBox::StandardButton button);
TModal_Answer::TStep Accept_Dialog();
// Records the text of a message box (or the window title of another widget), then runs next.
TModal_Answer::TStep Read_Text(QString& text, TModal_Answer::TStep next);
