#pragma once

#include "foundation/log/ui_port.h"

#include <QStringList>

// A UI port that keeps the messages shown through it and declines every question.
class TRecording_Ui_Port : public TUi_Port {
public:
    explicit TRecording_Ui_Port(QStringList& shown) : shown_(shown) {}
    using TUi_Port::Confirm;
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList&) override { return false; }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    TUi_Answer Confirm(const QString&, TUi_Buttons buttons, TUi_Icon) override { return Declining_Answer(buttons); }
    bool Show_Window(const QString&) override { return false; }
    void Show_Message(const QString& text) override { shown_ << text; }

private:
    QStringList& shown_;
};
