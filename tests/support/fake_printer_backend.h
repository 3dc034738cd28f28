#pragma once

#include "reports/output/printer_backend.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A printer backend that records what it is asked to print; a printer it does not list raises as
// a real one would. Installed for a test's lifetime by TFake_Printer_Scope.
class TFake_Printer_Backend : public TPrinter_Backend {
public:
    struct TJob {
        QString Printer;
        int Copies = 0;
        TReport_Pages Pages;
        QString Name;  // the job's name
    };

    QStringList Printers{QStringLiteral("P0"), QStringLiteral("HP1"), QStringLiteral("HP2")};
    QString Current = QStringLiteral("P0");
    std::vector<TJob> Jobs;
    QStringList Selections;      // every Select_Printer call, in order
    // Sees each job before it is recorded; raising refuses it, as a printer that does not accept it.
    std::function<void(const TJob&)> Refuse;

    QString Current_Printer() const override { return Current; }
    bool Select_Printer(const QString& name) override;
    bool Printer_Exists(const QString& name) const override;
    QStringList Printer_Names() const override { return Printers; }
    void Print(const TReport_Pages& pages, const QString& printer, int copies) override;
    // Among the jobs recorded; Unanswered set: raises it as the reason.
    bool Job_Submitted(const QString& job_name) const override;
    QString Unanswered;
};

// Installs a fake for its lifetime and puts back the backend that was there.
class TFake_Printer_Scope {
public:
    TFake_Printer_Scope();
    ~TFake_Printer_Scope();
    TFake_Printer_Backend& Fake() { return *fake_; }

private:
    TFake_Printer_Backend* fake_ = nullptr;
    std::unique_ptr<TPrinter_Backend> previous_;
};
