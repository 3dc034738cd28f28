#pragma once

// Report runs over a temp database, a report folder "rep" and a recording printer (current
// "P0"), with the run globals and the connection registry reset around each test.

#include "reports/engine/report_pages.h"
#include "reports/output/printer_backend.h"
#include "reports/runs/report_runs.h"
#include "reports/runs/report_ui.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/query.h"
#include "foundation/log/operator_messages.h"

#include "tests/support/db_env.h"
#include "tests/support/fake_printer_backend.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <variant>

// Every text of the pages, page by page, in the order they were laid out.
inline QStringList Page_Texts(const TReport_Pages& pages)
{
    QStringList texts;
    for (const TReport_Page& page : pages.Pages)
        for (const TPage_Item& item : page.Items)
            if (const auto* text = std::get_if<TPage_Text>(&item)) texts << text->Text;
    return texts;
}

class TReport_Run_Test : public ::testing::Test {
protected:
    TReport_Run_Test()
    {
        Reset_Run_State();
        QDir(env.Dir()).mkpath(QStringLiteral("rep"));
        Put_INI(QStringLiteral("General"), QStringLiteral("Rep_Dir"), env.Path(QStringLiteral("rep")));
        In_Service_Mode = true;
    }
    ~TReport_Run_Test() override
    {
        Reset_Run_State();
        Set_Report_Ui(nullptr);
    }

    static void Reset_Run_State()
    {
        Free_Rep_Connections();
        Report_Printer_Name.clear();
        Print_To_Pdf_Request = false;
    }

    QString Rep_Path(const QString& name) const { return env.Path(QStringLiteral("rep/") + name); }
    void Write_Project(const QString& name, const QByteArray& xml) const
    {
        env.Write_File(QStringLiteral("rep/") + name, xml);
    }

    // The general-log message parts.
    QStringList Log() const { return Log_Messages(env.General_Log()); }
    QStringList Errors() const { return env.Error_Log(); }

    TFake_Printer_Backend& Fake() { return printers.Fake(); }

    TDb_Env env;
    TFake_Printer_Scope printers;
};
