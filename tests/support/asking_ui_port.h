/*
 * Serves tests that need a user's reply without any window: Confirm records the question and
 * returns the preset answer, parameter questions and windows are declined, and messages are
 * dropped.
 */
#pragma once

#include "foundation/log/ui_port.h"

#include <QStringList>

// A UI port that keeps the questions asked and gives one answer to all.
class TAsking_Port : public TUi_Port {
public:
    // The list stays the caller's and must outlive the port.
    TAsking_Port(QStringList& asked, TUi_Answer answer) : asked_(asked), answer_(answer) {}
    using TUi_Port::Confirm;
    bool Ask_Tbl_Params(const TTbl_Params_Question&, QVariantList&) override { return false; }
    bool Ask_Batch_Params(const TBatch_Params_Question&, QVariantList&) override { return false; }
    TUi_Answer Confirm(const QString& question, TUi_Buttons, TUi_Icon) override
    {
        asked_ << question;
        return answer_;
    }
    bool Show_Window(const QString&) override { return false; }
    void Show_Message(const QString&) override {}

private:
    QStringList& asked_;
    TUi_Answer answer_;
};
